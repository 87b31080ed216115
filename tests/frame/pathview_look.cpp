// Not a test: the main window at 1280 x 800 with a 1200-item action table
// running in the simulated controller, the path preview showing the running
// item, an item picked in the editor and the live position with its trail;
// saves a picture of the screen in the plane and one in the six-axes view
// into the folder given.
//   xvfb-run -s "-screen 0 1280x800x24" build/tests/frame/pathview_look /tmp/looks
#include <QApplication>
#include <QElapsedTimer>
#include <QToolButton>

#include "../../bench/pathplan/pathbenchtable.h"
#include "../support/lookshot.h"
#include "editors/seractiondlg.h"
#include "frame/mainfrm.h"
#include "frame/pathview.h"
#include "motion/actionopdlg.h"
#include "platform/msgbox.h"
#include "resource.h"
#include "seqtransfer.h"
#include "serialactionlist.h"
#include "session/devicesession.h"
#include "zorvsim.h"

namespace {

// Runs the event loop for about `ms` milliseconds.
void Pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = look::OutputFolder(argc, argv, "pathview_look");
    if (out.isEmpty())
        return 2;
    look::AppFolder folder;
    plat::SetMessageBoxHook([](const plat::MessageBoxRecord&) { return plat::IDOK; });
    zorvsim_reset();
    zorvsim_use_manual_clock(1);

    CDeviceSession session;
    CMainFrame frame(session);
    const std::vector<SerialAction> table = pathbench::Table();
    CSerialActionList* list = frame.ActionOpDlg()->ActionList();
    for (const SerialAction& a : table)
        list->AppendItem(QStringLiteral("动作"), a);
    list->Refresh();
    // Bare Xvfb has no window manager to maximize it: the screen's size by hand.
    frame.setGeometry(0, 0, 1280, 800);
    frame.show();
    Pump(300);

    frame.OnCommand(res::ID_CONNECT_DEVICE);
    DownloadSequence(session.SequenceLink(), SeqTable::Action, table);
    frame.OnCommand(res::IDC_AUTO_READ);
    session.Link().ExcSerailAction(0);
    // Well into the table at once, then the last seconds at the pace of the
    // status, so that the trail shows them.
    for (int i = 0; i < 150; ++i)
        zorvsim_advance_ms(100);
    for (int i = 0; i < 40; ++i) {
        zorvsim_advance_ms(100);
        Pump(100);
    }
    frame.ActionOpDlg()->SerActionDlg()->SelectItem(150);
    frame.OnCommand(res::ID_READ_SERMOT_INFO);
    Pump(300);
    bool ok = look::SaveScreen(out + QStringLiteral("/pathview_plane.png"));
    frame.PathView()->AxesViewButton()->click();
    Pump(300);
    ok = look::SaveScreen(out + QStringLiteral("/pathview_axes.png")) && ok;
    frame.OnCommand(res::ID_DISCONNECT_DEVICE);
    zorvsim_use_manual_clock(0);
    return ok ? 0 : 1;
}
