// Shows the configuration windows in the main frame, against the simulated
// controller, to look at them as an operator would:
//   config_look OUTDIR    saves the screen with the jog panel, the driver
//                         parameter editor and the trigger editor (one PNG
//                         each) and quits
// Not a test: run it by hand under Xvfb, e.g. (one line)
//   xvfb-run -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb
//   LD_LIBRARY_PATH=build/simlib build/tests/config/config_look /tmp/look
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "../support/lookshot.h"
#include "../support/testhooks.h"
#include "config/drvparamdlg.h"
#include "config/realtimeopdlg.h"
#include "config/trigsettingdlg.h"
#include "frame/mainfrm.h"
#include "platform/reportgrid.h"
#include "resource.h"
#include "session/devicesession.h"
#include "zorvsim.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = look::OutputFolder(argc, argv, "config_look");
    if (out.isEmpty())
        return 2;
    look::AppFolder folder;
    plat::MessageBoxSpy boxes;  // "成功启动设备!" needs no answer here

    DriverParam p;
    zorvsim_get_driver_param(2, &p);
    p.microstepMode = 9;  // 4000 steps: a code the choice list does not offer
    zorvsim_set_driver_param(2, &p);

    CDeviceSession session;
    CMainFrame frame(session);
    frame.resize(1280, 800);
    frame.showMaximized();
    frame.Session().ConnectDevice();

    int step = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        switch (step++) {
        case 0: {
            CRealTimeOpDlg* panel = frame.RealTimeOpDlg();
            panel->SpeedEdit(2)->setText(QStringLiteral("1200"));
            look::SaveScreen(out + QStringLiteral("/1-frame-jog.png"));
            frame.OnCommand(res::ID_SET_DRIVER_PARAM);
            frame.DrvParamDlg()->OnReadParams();
            break;
        }
        case 1:
            look::SaveScreen(out + QStringLiteral("/2-drvparam.png"));
            frame.DrvParamDlg()->close();
            frame.OnCommand(res::ID_SET_TRIGGER);
            {
                CTrigSettingDlg* trig = frame.TrigSettingDlg();
                trig->Combo(CTrigSettingDlg::IDC_START_PORT)->setCurrentIndex(1);
                trig->Combo(CTrigSettingDlg::IDC_START_EDGE)->setCurrentIndex(1);
                trig->Combo(CTrigSettingDlg::IDC_ADV_PORT)->setCurrentIndex(3);
                trig->Combo(CTrigSettingDlg::IDC_ADV_EDGE)->setCurrentIndex(1);
                trig->Combo(CTrigSettingDlg::IDC_PORT_OP)->setCurrentIndex(1);
                trig->PoCheck(0)->setChecked(true);
                trig->PoCheck(2)->setChecked(true);
                trig->OnAddAdv();
                trig->Combo(CTrigSettingDlg::IDC_ADV_TYPE)->setCurrentIndex(1);
                trig->OffsetEdit()->setText(QStringLiteral("-7"));
                trig->OnAddAdv();
                trig->Combo(CTrigSettingDlg::IDC_ADV_TYPE)->setCurrentIndex(2);
                trig->JumpEdit()->setText(QStringLiteral("25"));
                trig->OnAddAdv();
            }
            break;
        case 2:
            look::SaveScreen(out + QStringLiteral("/3-trigger.png"));
            frame.TrigSettingDlg()->close();
            break;
        default:
            timer.stop();
            frame.close();
            app.quit();
            break;
        }
    });
    timer.start(700);
    return app.exec();
}
