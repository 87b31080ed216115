// Shows the main frame and the action operation window in a language, against
// the simulated controller, one picture each, to look for clipped texts as an
// operator would:
//   language_look OUTDIR [en|zh]   saves the screen with the frame, each of
//                                  the six pages (the editors with an item
//                                  shown), the driver parameters and the
//                                  triggers, and quits (en by default)
// Not a test: run it by hand under Xvfb, e.g. (one line)
//   xvfb-run -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb
//   LD_LIBRARY_PATH=build/simlib build/tests/i18n/language_look /tmp/look en
#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <functional>
#include <vector>

#include "../support/lookshot.h"
#include "../support/testhooks.h"
#include "config/drvparamdlg.h"
#include "config/trigsettingdlg.h"
#include "editors/actionitempanel.h"
#include "editors/rstseractdlg.h"
#include "editors/seractiondlg.h"
#include "editors/seractoveralleditdlg.h"
#include "frame/language.h"
#include "frame/mainfrm.h"
#include "motion/actionopdlg.h"
#include "platform/ribbon.h"
#include "resource.h"
#include "serialactionlist.h"
#include "session/devicesession.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = look::OutputFolder(argc, argv, "language_look");
    if (out.isEmpty())
        return 2;
    language::Language lang = language::Language::English;
    if (argc > 2 && !language::FromCode(QString::fromLatin1(argv[2]), &lang))
        return 2;
    if (!language::Install(lang))
        return 1;
    look::AppFolder folder;
    plat::MessageBoxSpy boxes;  // the connect message needs no answer here

    CDeviceSession session;
    CMainFrame frame(session);
    frame.resize(1280, 800);
    frame.showMaximized();
    frame.Session().ConnectDevice();
    CActionOpDlg* dlg = frame.ActionOpDlg();
    SelfMotion self{};
    SynMotion syn{};
    dlg->ActionList()->AddSelfMotion(0, self);
    dlg->ActionList()->AddSynMotion(syn);
    dlg->ResetList()->AddPortOut(3);

    const QString code = language::Code(lang);
    std::vector<std::function<void()>> steps;
    const auto shot = [&](const QString& name) {
        steps.push_back([&, name] { look::SaveScreen(out + QStringLiteral("/%1-%2.png").arg(code, name)); });
    };
    shot(QStringLiteral("frame"));
    // The ribbon's other tabs.
    for (int tab : {1, 2}) {
        steps.push_back([&, tab] { frame.Ribbon()->findChild<QTabBar*>()->setCurrentIndex(tab); });
        shot(QStringLiteral("ribbon-%1").arg(tab));
    }
    steps.push_back([&] { frame.Ribbon()->findChild<QTabBar*>()->setCurrentIndex(0); });
    steps.push_back([&] { frame.OnCommand(res::ID_ACTION_OP); });
    for (int page = 0; page < CActionOpDlg::kPageCount; ++page) {
        steps.push_back([&, page] {
            dlg->TabCtrl()->setCurrentIndex(page);
            if (page == CActionOpDlg::kSerActionPage)
                dlg->SerActionDlg()->ItemPanel()->ShowItem(1);
            if (page == CActionOpDlg::kRstSerActPage)
                dlg->RstSerActDlg()->ItemPanel()->ShowItem(0);
        });
        shot(QStringLiteral("actionop-%1").arg(page));
    }
    // The action list's first item: a single-axis move.
    steps.push_back([&] {
        dlg->TabCtrl()->setCurrentIndex(CActionOpDlg::kSerActionPage);
        dlg->SerActionDlg()->ItemPanel()->ShowItem(0);
    });
    shot(QStringLiteral("actionop-4-single"));
    steps.push_back([&] {
        dlg->SerActionDlg()->OnCommand(1121);  // batch edit
    });
    shot(QStringLiteral("batch"));
    steps.push_back([&] {
        dlg->SerActionDlg()->BatchEditDlg()->hide();
        dlg->hide();
        frame.OnCommand(res::ID_SET_DRIVER_PARAM);
    });
    shot(QStringLiteral("drvparam"));
    steps.push_back([&] {
        frame.DrvParamDlg()->hide();
        frame.OnCommand(res::ID_SET_TRIGGER);
    });
    shot(QStringLiteral("trigger"));

    size_t next = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (next < steps.size()) {
            steps[next++]();
            return;
        }
        timer.stop();
        frame.close();
        app.quit();
    });
    timer.start(500);
    return app.exec();
}
