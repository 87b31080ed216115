// Shows the action operation window in the main frame, against the simulated
// controller, one picture per page, to look at it as an operator would:
//   actionop_look OUTDIR    saves the screen with each of the six pages and quits
// Not a test: run it by hand under Xvfb, e.g. (one line)
//   xvfb-run -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb
//   LD_LIBRARY_PATH=build/simlib build/tests/motion/actionop_look /tmp/look
#include <QApplication>
#include <QTabWidget>
#include <QTimer>

#include "../support/lookshot.h"
#include "../support/testhooks.h"
#include "frame/mainfrm.h"
#include "motion/actionopdlg.h"
#include "resource.h"
#include "session/devicesession.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = look::OutputFolder(argc, argv, "actionop_look");
    if (out.isEmpty())
        return 2;
    look::AppFolder folder;
    plat::MessageBoxSpy boxes;  // "成功启动设备!" needs no answer here

    CDeviceSession session;
    CMainFrame frame(session);
    frame.resize(1280, 800);
    frame.showMaximized();
    frame.Session().ConnectDevice();

    int page = -1;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        CActionOpDlg* dlg = frame.ActionOpDlg();
        if (page < 0) {
            frame.OnCommand(res::ID_ACTION_OP);
        } else if (page < CActionOpDlg::kPageCount) {
            look::SaveScreen(out + QStringLiteral("/actionop-%1.png").arg(page));
        }
        ++page;
        if (dlg && page < CActionOpDlg::kPageCount) {
            dlg->TabCtrl()->setCurrentIndex(page);
        } else if (page >= CActionOpDlg::kPageCount) {
            timer.stop();
            frame.close();
            app.quit();
        }
    });
    timer.start(700);
    return app.exec();
}
