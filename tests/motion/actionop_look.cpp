// Shows the action operation window in the main frame, against the simulated
// controller, one picture per page, to look at it as an operator would:
//   actionop_look OUTDIR    saves the screen with each of the six pages and quits
// Not a test: run it by hand under Xvfb, e.g. (one line)
//   xvfb-run -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb
//   LD_LIBRARY_PATH=build/simlib build/tests/motion/actionop_look /tmp/look
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

#include "actionopdlg.h"
#include "mainfrm.h"
#include "platform/appfolder.h"
#include "platform/testhooks.h"
#include "resource.h"

namespace {

bool SaveScreen(const QString& path)
{
    QApplication::processEvents();
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    const bool ok = shot.save(path);
    std::printf("%s %s (%dx%d)\n", ok ? "saved" : "FAILED", qPrintable(path), shot.width(), shot.height());
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: actionop_look OUTDIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    QTemporaryDir folder;
    QDir(folder.path()).mkdir(QStringLiteral("AppInfo"));
    plat::SetAppFolderForTesting(folder.path());
    plat::MessageBoxSpy boxes;   // "成功启动设备!" needs no answer here

    CMainFrame frame;
    frame.resize(1280, 800);
    frame.showMaximized();
    frame.ConnectDevice();

    int page = -1;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        CActionOpDlg* dlg = frame.ActionOpDlg();
        if (page < 0) {
            frame.OnCommand(res::ID_ACTION_OP);
        } else if (page < CActionOpDlg::kPageCount) {
            SaveScreen(out + QStringLiteral("/actionop-%1.png").arg(page));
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
