// The main frame against the simulated controller: connection commands and
// their messages, command enabling, the loss of the controller, auto read,
// the pause flag, versions, the status view, the stored auto-read switch,
// the sequence motion list and the shape of the window.
#include "frametest.h"

#include <csignal>
#include <functional>
#include <system_error>
#include <thread>

#include <QAccessible>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QPushButton>
#include <QSessionManager>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "../session/fakelink.h"
#include "config/drvparamdlg.h"
#include "config/trigsettingdlg.h"
#include "frame/aboutdlg.h"
#include "frame/devstatusdlg.h"
#include "frame/quintara.h"
#include "frame/sermotcsv.h"
#include "frame/sermotstatpane.h"
#include "motion/actionopdlg.h"
#include "motion/delayopdlg.h"
#include "motion/multmotopdlg.h"
#include "motionpages.h"
#include "motionparamfile.h"
#include "platform/dockpane.h"
#include "platform/gbk.h"
#include "platform/reportgrid.h"

namespace {

// Every command with a control, and whether it is enabled when disconnected
// (connected is the opposite for all but the always-enabled ones).
const struct CommandRule {
    int id;
    bool disconnected;
    bool connected;
} kCommandRules[] = {
    {res::ID_CONNECT_DEVICE, true, false},    {res::ID_DISCONNECT_DEVICE, false, true},
    {res::ID_SET_DRIVER_PARAM, true, true},   {res::ID_STOP_ALL_AXES, false, true},
    {res::ID_ACTION_OP, true, true},          {res::ID_SET_TRIGGER, false, true},
    {res::ID_EXEC_RESET_SERIAL, false, true}, {res::ID_READ_ALL_STATUS, false, true},
    {res::IDC_AUTO_READ, true, true},         {res::ID_READ_VERSION, false, true},
    {res::ID_READ_SERMOT_INFO, false, true},  {res::ID_SOFT_UPDATE, true, true},
};

class MainFrameTest : public FrameTest {
protected:
    // Checks every control bound to each command id against the rule for the given state, plus the
    // frame's stop-all action, which follows the connection alone.
    void ExpectCommands(bool connected) const
    {
        for (const CommandRule& rule : kCommandRules) {
            const bool expected = connected ? rule.connected : rule.disconnected;
            EXPECT_TRUE(ControlsEnabled(rule.id, expected))
                << "command " << rule.id << (connected ? " connected" : " disconnected");
        }
        EXPECT_EQ(m_frame->StopAllAction()->isEnabled(), connected);
    }
};

TEST_F(MainFrameTest, ConnectAndDisconnectReportAndSwitchEveryCommand)
{
    CMainFrame* frame = NewFrame();
    ExpectCommands(false);
    // Connecting reports success in exactly one message box, opens one simulator handle and starts
    // the device watcher. The status reader stays off because auto read has not been switched on.
    frame->OnCommand(res::ID_CONNECT_DEVICE);
    EXPECT_EQ(m_boxes.texts(), QStringList{"成功启动设备!"});
    EXPECT_EQ(m_boxes.records().at(0).caption, QStringLiteral("Quintara"));
    EXPECT_TRUE(frame->Session().IsConnected());
    EXPECT_EQ(zorvsim_open_handles(), 1);
    EXPECT_TRUE(frame->Session().Poller().IsWatchDeviceRunning());
    EXPECT_FALSE(frame->Session().Poller().IsReadStatusRunning());  // auto read is off
    ExpectCommands(true);

    frame->Session().ConnectDevice();  // connected already: nothing, no message
    EXPECT_EQ(m_boxes.records().size(), 1);
    EXPECT_EQ(zorvsim_open_count(), 1);

    // Disconnecting reports in a second box, closes the handle and stops the watcher.
    frame->OnCommand(res::ID_DISCONNECT_DEVICE);
    EXPECT_EQ(m_boxes.texts(), (QStringList{"成功启动设备!", "成功关闭设备!"}));
    EXPECT_FALSE(frame->Session().IsConnected());
    EXPECT_EQ(zorvsim_open_handles(), 0);
    EXPECT_FALSE(frame->Session().Poller().IsWatchDeviceRunning());
    ExpectCommands(false);
}

TEST_F(MainFrameTest, AFailedConnectLeavesEverythingDisconnected)
{
    CMainFrame* frame = NewFrame();
    frame->OnCommand(res::IDC_AUTO_READ);  // even with auto read on
    // With the simulated controller unplugged, the connect fails. Auto read was switched on just
    // before to show that a failed connect starts no read thread even when one is asked for.
    zorvsim_set_plugged(0);
    frame->OnCommand(res::ID_CONNECT_DEVICE);
    EXPECT_EQ(m_boxes.texts(), QStringList{"无法启动设备!"});
    EXPECT_FALSE(frame->Session().IsConnected());
    EXPECT_FALSE(frame->Session().Poller().IsReadStatusRunning());
    EXPECT_FALSE(frame->Session().Poller().IsWatchDeviceRunning());
    ExpectCommands(false);
    // Every id in the connected range stays disabled and every id in the always range stays
    // enabled, which also covers ids that have no control.
    for (int id = res::ID_CONNECTED_FIRST; id <= res::ID_CONNECTED_LAST; ++id)
        EXPECT_FALSE(frame->IsCommandEnabled(id)) << id;
    EXPECT_FALSE(frame->IsCommandEnabled(res::ID_DISCONNECT_DEVICE));
    for (int id = res::ID_ALWAYS_FIRST; id <= res::ID_ALWAYS_LAST; ++id)
        EXPECT_TRUE(frame->IsCommandEnabled(id)) << id;
}

TEST_F(MainFrameTest, UnpluggingEndsTheConnectionWithoutAMessageBox)
{
    CMainFrame* frame = NewFrame();
    // Auto read is on, so both threads run; waiting for two refreshes proves that reads reached
    // the view before the loss.
    frame->OnCommand(res::IDC_AUTO_READ);
    frame->OnCommand(res::ID_CONNECT_DEVICE);
    ASSERT_TRUE(frame->Session().Poller().IsReadStatusRunning());
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return frame->StatusViewRefreshes() >= 2; }, zorvtest::Events::Process));
    // Earlier boxes are cleared so the check below sees only what the loss itself produced.
    m_boxes.clear();

    // The loss is noticed by the background threads, so the test waits on the event loop for the
    // disconnection rather than checking at once.
    zorvsim_set_plugged(0);
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return !frame->Session().IsConnected(); }, zorvtest::Events::Process));
    // The loss is reported in the status pane, not in a message box.
    EXPECT_EQ(StatusPaneText(), QStringLiteral("设备断开，重新连接"));
    EXPECT_FALSE(frame->Session().Poller().IsReadStatusRunning());
    EXPECT_FALSE(frame->Session().Poller().IsWatchDeviceRunning());
    EXPECT_EQ(zorvsim_open_handles(), 0);
    EXPECT_TRUE(m_boxes.records().isEmpty());
    ExpectCommands(false);
    EXPECT_TRUE(frame->Session().IsAutoRead());  // the switch survives the loss

    // Plugged in again, the operator reconnects; both threads run again.
    zorvsim_set_plugged(1);
    // Reconnecting starts the read thread at once because the switch stayed on.
    frame->OnCommand(res::ID_CONNECT_DEVICE);
    EXPECT_TRUE(frame->Session().IsConnected());
    EXPECT_TRUE(frame->Session().Poller().IsReadStatusRunning());
    EXPECT_TRUE(frame->Session().Poller().IsWatchDeviceRunning());
    // The loss notice would be stale once the link is back.
    EXPECT_EQ(StatusPaneText(), QString());
}

TEST_F(MainFrameTest, AutoReadStartsAndStopsTheReadThreadOnlyWhileConnected)
{
    CMainFrame* frame = NewFrame();
    // Among the controls bound to the auto-read id, the loop keeps the QCheckBox and ignores any
    // other kind.
    QCheckBox* check = nullptr;
    for (QAbstractButton* b : frame->Ribbon()->controls(res::IDC_AUTO_READ))
        check = qobject_cast<QCheckBox*>(b) ? qobject_cast<QCheckBox*>(b) : check;
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->text(), QStringLiteral("自动读取"));
    EXPECT_FALSE(check->isChecked());

    check->click();  // disconnected: only the switch changes
    EXPECT_TRUE(frame->Session().IsAutoRead());
    EXPECT_TRUE(check->isChecked());
    EXPECT_FALSE(frame->Session().Poller().IsReadStatusRunning());

    frame->OnCommand(res::ID_CONNECT_DEVICE);
    EXPECT_TRUE(frame->Session().Poller().IsReadStatusRunning());
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return frame->StatusViewRefreshes() >= 1; }, zorvtest::Events::Process));

    check->click();  // connected: the read thread stops, the view stays
    EXPECT_FALSE(frame->Session().IsAutoRead());
    EXPECT_FALSE(check->isChecked());
    EXPECT_FALSE(frame->Session().Poller().IsReadStatusRunning());
    EXPECT_TRUE(frame->Session().Poller().IsWatchDeviceRunning());

    // Switching on again while connected restarts the read thread at once. A disconnect then stops
    // it but keeps the switch on for the next connect.
    check->click();
    EXPECT_TRUE(frame->Session().Poller().IsReadStatusRunning());
    frame->OnCommand(res::ID_DISCONNECT_DEVICE);
    EXPECT_FALSE(frame->Session().Poller().IsReadStatusRunning());
    EXPECT_TRUE(frame->Session().IsAutoRead());
}

// The check box shows whether status reading really runs: when its thread
// cannot be created it stays (or becomes) clear, and checking it again
// tries once more.
TEST_F(MainFrameTest, TheAutoReadCheckBoxFollowsAThreadThatCouldNotBeCreated)
{
    CMainFrame* frame = NewFrame();
    QCheckBox* check = nullptr;
    for (QAbstractButton* b : frame->Ribbon()->controls(res::IDC_AUTO_READ))
        check = qobject_cast<QCheckBox*>(b) ? qobject_cast<QCheckBox*>(b) : check;
    ASSERT_NE(check, nullptr);
    // Thread creation fails as long as failures is positive.
    int failures = 0;
    // The starter replaces the poller's thread creation. Throwing std::system_error, as
    // std::thread does when creation fails, lets the test fail a chosen number of creations.
    frame->Session().Poller().SetThreadStarterForTesting([&failures](std::function<void()> body) {
        if (failures > 0) {
            --failures;
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        return std::thread(std::move(body));
    });

    // Switched on while connected: the thread does not start.
    frame->OnCommand(res::ID_CONNECT_DEVICE);
    m_boxes.clear();
    // Only the next thread creation fails.
    failures = 1;
    check->click();
    // The failure is reported, and the switch falls back to off so the check box matches a reader
    // that is not running.
    EXPECT_EQ(m_boxes.texts(), QStringList{"无法创建读取状态线程！"});
    EXPECT_FALSE(frame->Session().Poller().IsReadStatusRunning());
    EXPECT_FALSE(frame->Session().IsAutoRead());
    EXPECT_FALSE(check->isChecked());
    check->click();  // a second try that works
    EXPECT_TRUE(frame->Session().Poller().IsReadStatusRunning());
    EXPECT_TRUE(check->isChecked());

    // Switched on, then a connect whose read thread does not start (the
    // watcher does).
    frame->OnCommand(res::ID_DISCONNECT_DEVICE);
    EXPECT_TRUE(check->isChecked());
    m_boxes.clear();
    failures = 1;
    frame->OnCommand(res::ID_CONNECT_DEVICE);
    // The thread failure is reported before the connect success message. The connection still
    // stands with the watcher running, and the switch is turned off.
    EXPECT_EQ(m_boxes.texts(), (QStringList{"无法创建读取状态线程！", "成功启动设备!"}));
    EXPECT_TRUE(frame->Session().IsConnected());
    EXPECT_FALSE(frame->Session().Poller().IsReadStatusRunning());
    EXPECT_TRUE(frame->Session().Poller().IsWatchDeviceRunning());
    EXPECT_FALSE(frame->Session().IsAutoRead());
    EXPECT_FALSE(check->isChecked());
    // Restores the default starter, since the lambda captures a local that dies with this test.
    frame->Session().Poller().SetThreadStarterForTesting(nullptr);
}

TEST_F(MainFrameTest, ThePauseFlagKeepsStatusReadsOffTheWire)
{
    CMainFrame* frame = NewFrame();
    frame->OnCommand(res::IDC_AUTO_READ);
    frame->OnCommand(res::ID_CONNECT_DEVICE);
    // Waits for two status read packets, code 0x58, so the read thread is known to be in its loop
    // before the pause is set.
    ASSERT_TRUE(zorvtest::WaitUntil([] { return CountOutPackets(0x58) >= 2; }, zorvtest::Events::Process));

    frame->Session().SetPauseReadStatus(1);
    // Once the read thread has begun a pause cycle, any read it had under
    // way is over; from then on it must stay off the wire.
    const unsigned seen = frame->Session().Poller().PauseCycles();
    ASSERT_TRUE(
        zorvtest::WaitUntil([&] { return frame->Session().Poller().PauseCycles() > seen; }, zorvtest::Events::Process));
    // The log is cleared only after a pause cycle has begun, so a read started before the pause
    // cannot be counted.
    zorvsim_log_clear();
    // The watcher goes on meanwhile: wait for two of its dummy writes and a
    // few more pause cycles of the read thread, whatever their pace.
    ASSERT_TRUE(zorvtest::WaitUntil(
        [&] { return CountOutPackets(0xFF) >= 2 && frame->Session().Poller().PauseCycles() >= seen + 4; },
        zorvtest::Events::Process));
    // With two watcher writes (code 0xFF) and four more pause cycles logged, the absence of any
    // 0x58 packet shows the pause held over several passes while the link was live.
    EXPECT_EQ(CountOutPackets(0x58), 0);

    // Clearing the flag lets status reads go out again.
    frame->Session().SetPauseReadStatus(0);
    ASSERT_TRUE(zorvtest::WaitUntil([] { return CountOutPackets(0x58) >= 1; }, zorvtest::Events::Process));
}

TEST_F(MainFrameTest, VersionsGoToTheVersionPane)
{
    const struct {
        DevVersion version;
        const char* text;
    } cases[] = {
        {{2015, 0, 0, 0, 0}, "软件版本V2.1.5 主板版本V0.0.0 驱动板版本V0.0.0 通信板版本V0.0.0"},
        {{1000, 1000, 1000, 1000, 0}, "软件版本V1.0.0 主板版本V1.0.0 驱动板版本V1.0.0 通信板版本V1.0.0"},
    };
    CMainFrame* frame = NewFrame();
    frame->OnCommand(res::ID_CONNECT_DEVICE);
    for (const auto& c : cases) {
        // The simulator reports these versions, and each read replaces the version pane text.
        zorvsim_set_versions(&c.version);
        frame->OnCommand(res::ID_READ_VERSION);
        EXPECT_EQ(frame->CaptionStatusBar()->paneText(res::ID_INDICATOR_VERSION), QString::fromUtf8(c.text));
    }
    // A failed read leaves the pane as it was.
    zorvsim_fail_reads(1, -5);
    frame->OnCommand(res::ID_READ_VERSION);
    EXPECT_EQ(frame->CaptionStatusBar()->paneText(res::ID_INDICATOR_VERSION), QString::fromUtf8(cases[1].text));
}

TEST_F(MainFrameTest, ReadOnceShowsTheInputPortsOfTheController)
{
    CMainFrame* frame = NewFrame();
    frame->OnCommand(res::ID_CONNECT_DEVICE);
    // 0x0201 sets ports 1 and 10, as in the conversion test. Both the view's check boxes and the
    // poller's stored status are checked.
    zorvsim_set_inputs(0x0201);
    frame->OnCommand(res::ID_READ_ALL_STATUS);
    CDevStatusDlg* view = frame->DevStatusDlg();
    for (int k = 1; k <= 10; ++k)
        EXPECT_EQ(view->PortCheck(k)->isChecked(), k == 1 || k == 10) << k;
    EXPECT_EQ(frame->Session().Poller().m_stDevStatus.inputPorts, 0x0201);
}

TEST_F(MainFrameTest, TheStatusViewShowsEveryAxisField)
{
    // A FakeLink replaces the simulator, so exact float and code values can be fed to the frame.
    FakeLink link;
    DevStatus status{};
    status.axis[0].position = 12.5f;
    status.axis[0].stepPosition = 2500;
    status.axis[0].speed = 800;
    status.axis[0].motionState = 3;
    status.axis[0].direction = 0;
    status.axis[5].position = -0.125f;
    status.axis[5].motionState = 1;
    status.axis[5].direction = 1;
    link.SetStatus(status);
    CMainFrame* frame = NewFrame(&link);
    CDevStatusDlg* view = frame->DevStatusDlg();
    EXPECT_EQ(view->Edit(1012)->text(), QStringLiteral("0.0"));  // before any read
    frame->OnCommand(res::ID_CONNECT_DEVICE);
    frame->OnCommand(res::ID_READ_ALL_STATUS);
    // Axis 1, with state 3 and direction 0, shows "匀速" and "反向"; axis 6, with state 1 and
    // direction 1, shows "加速" and "正向", matching the conversion tables.
    EXPECT_EQ(view->Edit(1012)->text(), QStringLiteral("12.500"));
    EXPECT_EQ(view->Edit(1013)->text(), QStringLiteral("2500"));
    EXPECT_EQ(view->Edit(1026)->text(), QStringLiteral("800"));
    EXPECT_EQ(view->Edit(1035)->text(), QStringLiteral("匀速"));
    EXPECT_EQ(view->Edit(1041)->text(), QStringLiteral("反向"));
    EXPECT_EQ(view->Edit(1022)->text(), QStringLiteral("-0.125"));
    EXPECT_EQ(view->Edit(1040)->text(), QStringLiteral("加速"));
    EXPECT_EQ(view->Edit(1046)->text(), QStringLiteral("正向"));
    // Edit 1012 carries the accessible name "轴1位置", which ties that id to axis 1's position.
    EXPECT_EQ(view->Edit(1012)->accessibleName(), QStringLiteral("轴1位置"));

    // A failed read changes nothing.
    link.readResult = 0;
    // readResult 0 makes the fake's read fail. A changed position is fed, so the unchanged text
    // proves that the failed read did not reach the view.
    status.axis[0].position = 1.0f;
    link.SetStatus(status);
    frame->OnCommand(res::ID_READ_ALL_STATUS);
    EXPECT_EQ(view->Edit(1012)->text(), QStringLiteral("12.500"));
    frame->OnCommand(res::ID_DISCONNECT_DEVICE);
}

TEST_F(MainFrameTest, TheAutoReadSwitchIsStoredAtTheEndAndReadAtTheStart)
{
    const QString ini = AppInfoFile(QStringLiteral("MainInfo.ini"));
    for (int on : {0, 1}) {
        // Removing the file makes each round start from the default, off.
        QFile::remove(ini);
        CMainFrame* frame = NewFrame();
        EXPECT_FALSE(frame->Session().IsAutoRead());  // no file: off
        if (on)
            frame->OnCommand(res::IDC_AUTO_READ);
        // Destroying the frame writes the switch, so the file is read back only after the reset.
        m_frame.reset();
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // This is the same layout WriteStoredAutoRead produces: "0101" for on and "0000" for off.
        EXPECT_EQ(file.readAll(), QByteArray("[MainInfo]\r\nMainFrameInfo=") + (on ? "0101" : "0000") + "\r\n");
        file.close();

        // A new frame reads the stored switch at start and checks the ribbon box to match.
        frame = NewFrame();
        EXPECT_EQ(frame->Session().IsAutoRead(), on != 0);
        EXPECT_EQ(frame->Ribbon()->isChecked(res::IDC_AUTO_READ), on == 1);
    }
    // Stored values that are not exactly a valid 1 all start with auto read off: a value of 2, a
    // wrong checksum and a short value.
    for (const char* stored : {"0202", "01FF", "01"}) {
        // The frame is destroyed before writing, so its own end-of-life write cannot overwrite the
        // planted value.
        m_frame.reset();
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("[MainInfo]\r\nMainFrameInfo=") + stored + "\r\n");
        file.close();
        EXPECT_FALSE(NewFrame()->Session().IsAutoRead()) << stored;
    }
}

TEST_F(MainFrameTest, WithoutTheAppInfoFolderNothingIsWritten)
{
    // QDir::rmdir removes only an empty folder, so this also confirms nothing had been written
    // into AppInfo yet.
    ASSERT_TRUE(QDir(m_dir.path()).rmdir(QStringLiteral("AppInfo")));
    NewFrame()->OnCommand(res::IDC_AUTO_READ);
    m_frame.reset();
    // The frame's end-of-life write fails without creating the folder.
    EXPECT_FALSE(QFileInfo::exists(m_dir.path() + QStringLiteral("/AppInfo")));
}

TEST_F(MainFrameTest, ClosingWhileConnectedClosesTheControllerSilently)
{
    CMainFrame* frame = NewFrame();
    frame->OnCommand(res::IDC_AUTO_READ);
    frame->OnCommand(res::ID_CONNECT_DEVICE);
    m_boxes.clear();
    // Closing with a live connection and auto read on shows no message box, and after destruction
    // no simulator handle is open.
    EXPECT_TRUE(frame->close());
    m_frame.reset();
    EXPECT_EQ(zorvsim_open_handles(), 0);
    EXPECT_TRUE(m_boxes.records().isEmpty());
}

TEST_F(MainFrameTest, ClosingStoresTheCommandBarsAndTheNextFrameRestoresThem)
{
    // The command bar layout is kept in the default QSettings store, so it is removed first.
    QSettings().remove(QStringLiteral("ZORVCommandBars"));
    CMainFrame* frame = NewFrame();
    frame->Ribbon()->setCurrentTab(2);
    frame->Ribbon()->setMinimized(true);
    m_frame.reset();  // destroyed without closing: nothing is stored
    EXPECT_FALSE(QSettings().contains(QStringLiteral("ZORVCommandBars/Ribbon")));
    // A frame built afterwards starts on the first tab.
    EXPECT_EQ(NewFrame()->Ribbon()->currentTab(), 0);

    frame = NewFrame();
    frame->Ribbon()->setCurrentTab(2);
    frame->Ribbon()->setMinimized(true);
    // Only a real close stores the ribbon state and the pane layout.
    EXPECT_TRUE(frame->close());
    m_frame.reset();
    EXPECT_TRUE(QSettings().contains(QStringLiteral("ZORVCommandBars/Ribbon")));
    EXPECT_TRUE(QSettings().contains(QStringLiteral("ZORVCommandBars/Panes")));

    frame = NewFrame();
    // The next frame restores tab 2 and the minimised ribbon.
    EXPECT_EQ(frame->Ribbon()->currentTab(), 2);
    EXPECT_TRUE(frame->Ribbon()->isMinimized());
}

TEST_F(MainFrameTest, AFailedCloseKeepsTheConnectionWithTheThreadsStopped)
{
    CMainFrame* frame = NewFrame();
    frame->OnCommand(res::IDC_AUTO_READ);
    frame->OnCommand(res::ID_CONNECT_DEVICE);
    m_boxes.clear();
    // Only the next close of the controller fails.
    zorvsim_fail_close(1);
    frame->OnCommand(res::ID_DISCONNECT_DEVICE);
    // The failed close still stops both threads but keeps the connection, so disconnect stays
    // enabled and can be retried.
    EXPECT_EQ(m_boxes.texts(), QStringList{"无法关闭设备!"});
    EXPECT_TRUE(frame->Session().IsConnected());
    EXPECT_FALSE(frame->Session().Poller().IsReadStatusRunning());
    EXPECT_FALSE(frame->Session().Poller().IsWatchDeviceRunning());
    EXPECT_TRUE(ControlsEnabled(res::ID_DISCONNECT_DEVICE, true));

    frame->OnCommand(res::ID_DISCONNECT_DEVICE);  // can be repeated
    EXPECT_EQ(m_boxes.texts(), (QStringList{"无法关闭设备!", "成功关闭设备!"}));
    EXPECT_FALSE(frame->Session().IsConnected());
}

TEST_F(MainFrameTest, StopAllAndResetSequenceReachTheController)
{
    CMainFrame* frame = NewFrame();
    frame->OnCommand(res::ID_CONNECT_DEVICE);
    zorvsim_log_clear();
    // The stop action and the ribbon command each send one packet with code 0x56; the reset
    // command sends one with code 0x5B.
    frame->StopAllAction()->trigger();  // the one key, F12
    EXPECT_EQ(CountOutPackets(0x56), 1);
    frame->OnCommand(res::ID_STOP_ALL_AXES);
    EXPECT_EQ(CountOutPackets(0x56), 2);
    frame->OnCommand(res::ID_EXEC_RESET_SERIAL);
    EXPECT_EQ(CountOutPackets(0x5B), 1);
    EXPECT_EQ(frame->StopAllAction()->shortcut(), QKeySequence(Qt::Key_F12));
    // An application-wide shortcut fires from any window of the program, which the next test
    // relies on.
    EXPECT_EQ(frame->StopAllAction()->shortcutContext(), Qt::ApplicationShortcut);
    EXPECT_TRUE(frame->Ribbon()->controls(res::ID_STOP_ALL_AXES).at(0)->toolTip().contains("F12"));

    frame->OnCommand(res::ID_DISCONNECT_DEVICE);
    zorvsim_log_clear();
    // While disconnected the action is disabled, so triggering it sends nothing at all.
    frame->StopAllAction()->trigger();  // disabled while disconnected
    EXPECT_EQ(zorvsim_log_count(), 0u);
}

TEST_F(MainFrameTest, TheStopKeyWorksFromTheModelessWindows)
{
    CMainFrame* frame = NewFrame();
    frame->OnCommand(res::ID_CONNECT_DEVICE);
    // The driver parameter window is modeless, so it can be the active window while the frame
    // still handles the key.
    frame->OnCommand(res::ID_SET_DRIVER_PARAM);
    QWidget* other = frame->DrvParamDlg();
    other->activateWindow();
    // Window activation happens asynchronously, so the test waits for it on the event loop.
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return QApplication::activeWindow() == other; }, zorvtest::Events::Process));
    zorvsim_log_clear();
    QTest::keyClick(other, Qt::Key_F12);
    EXPECT_EQ(CountOutPackets(0x56), 1);
    frame->OnCommand(res::ID_DISCONNECT_DEVICE);
}

TEST_F(MainFrameTest, TheSequenceListNumbersClearsAndSavesItsRows)
{
    CMainFrame* frame = NewFrame();
    frame->OnCommand(res::ID_CONNECT_DEVICE);
    CSerMotStatPane* list = frame->SerMotStatPane();
    // Each read appends one row, and rows are numbered from 0 in the first column.
    for (int i = 0; i < 3; ++i)
        frame->OnCommand(res::ID_READ_SERMOT_INFO);
    ASSERT_EQ(list->topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list->RowTexts(i).at(0), QString::number(i));

    const QString path = m_dir.path() + QStringLiteral("/info.csv");
    // The queued answer is what the faked save dialog returns.
    m_files.queueAnswer(path);
    list->OnCommand(res::ID_SAVE_SERMOT_INFO);
    ASSERT_EQ(m_files.records().size(), 1);
    EXPECT_TRUE(m_files.records().at(0).save);
    // The filter string is passed in the description|pattern|| form.
    EXPECT_EQ(m_files.records().at(0).filter, QStringLiteral("运动列表文件(*.csv)|*.csv||"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file holds exactly the CSV text built from all rows of the list.
    EXPECT_EQ(bytes, SerMotCsvBytes(list->AllRows()));
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 5);  // header, three rows, nothing after the last CR LF
    EXPECT_TRUE(lines[1].startsWith("0,") && lines[2].startsWith("1,") && lines[3].startsWith("2,"));
    EXPECT_TRUE(lines[4].isEmpty());

    // Clearing also restarts the numbering, so the next row is 0 again.
    list->OnCommand(res::ID_CLEAR_SERMOT_INFO);
    EXPECT_EQ(list->topLevelItemCount(), 0);
    frame->OnCommand(res::ID_READ_SERMOT_INFO);
    EXPECT_EQ(list->RowTexts(0).at(0), QStringLiteral("0"));

    // A failed read adds nothing.
    zorvsim_fail_reads(1, -5);
    frame->OnCommand(res::ID_READ_SERMOT_INFO);
    EXPECT_EQ(list->topLevelItemCount(), 1);
    // The failed read adds no message; the last box is still the one from connecting.
    EXPECT_TRUE(m_boxes.texts().endsWith(QStringLiteral("成功启动设备!")));
}

TEST_F(MainFrameTest, TheSequenceListStartsAgainAfterTenThousandAndOneRows)
{
    // This frame has no connection; rows are added directly to the list.
    CSerMotStatPane* list = NewFrame()->SerMotStatPane();
    SerMotStatus status{};
    status.running = 1;
    // 10001 rows fit, numbered 0 to 10000.
    for (int i = 0; i < 10001; ++i)
        list->AddSerMotStatus(status);
    ASSERT_EQ(list->topLevelItemCount(), 10001);
    EXPECT_EQ(list->RowTexts(10000).at(0), QStringLiteral("10000"));
    list->AddSerMotStatus(status);  // the 10002nd
    // The next row first clears the list and then becomes row 0, leaving the counter at 1.
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->RowTexts(0).at(0), QStringLiteral("0"));
    EXPECT_EQ(list->RowCounter(), 1);
}

TEST_F(MainFrameTest, SavingTheSequenceListRespectsFilesHeldOpen)
{
    CSerMotStatPane* list = NewFrame()->SerMotStatPane();
    const QString held = m_dir.path() + QStringLiteral("/held.csv");
    // An empty lock file named after the target is enough to mark it as held open.
    QFile lock(m_dir.path() + QStringLiteral("/.~lock.held.csv#"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();
    m_files.queueAnswer(held);
    list->OnCommand(res::ID_SAVE_SERMOT_INFO);
    // The operator is asked to close the file, and nothing is written.
    EXPECT_EQ(m_boxes.texts(), QStringList{"请先关闭文件!"});
    EXPECT_FALSE(QFile::exists(held));

    // Cancelled and wrong extension: nothing at all.
    m_boxes.clear();
    // No answer is queued here, so the dialog comes back cancelled. The .txt path after it is
    // refused without any message.
    list->OnCommand(res::ID_SAVE_SERMOT_INFO);
    m_files.queueAnswer(m_dir.path() + QStringLiteral("/x.txt"));
    list->OnCommand(res::ID_SAVE_SERMOT_INFO);
    EXPECT_TRUE(m_boxes.records().isEmpty());
    EXPECT_FALSE(QFile::exists(m_dir.path() + QStringLiteral("/x.txt")));

    // An empty list writes the header line only.
    const QString empty = m_dir.path() + QStringLiteral("/empty.csv");
    m_files.queueAnswer(empty);
    list->OnCommand(res::ID_SAVE_SERMOT_INFO);
    QFile file(empty);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // There is only one CR LF, the header's.
    EXPECT_EQ(bytes.count("\r\n"), 1);
    EXPECT_FALSE(bytes.contains("轴6移动编码值"));  // GBK, not UTF-8
    EXPECT_EQ(plat::fromGbk(bytes), SerMotColumnHeadings().join(',') + QStringLiteral("\r\n"));
}

// A save into a folder where no file can be created (or a missing one) is
// reported, where it used to end silently with nothing saved.
TEST_F(MainFrameTest, ASequenceListThatCannotBeSavedIsReported)
{
    CSerMotStatPane* list = NewFrame()->SerMotStatPane();
    m_files.queueAnswer(m_dir.path() + QStringLiteral("/no/such/folder/info.csv"));
    list->OnCommand(res::ID_SAVE_SERMOT_INFO);
    // The box shows the cause number from the failed save.
    EXPECT_EQ(m_boxes.texts(), QStringList{"文件操作失败的原因是:2"});
}

TEST_F(MainFrameTest, TheWindowHasItsRibbonPanesAndStatusBar)
{
    CMainFrame* frame = NewFrame();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Velmora——外部驱动器"));
    EXPECT_EQ(frame->Ribbon()->objectName(), QStringLiteral("MainRibbon"));
    QStringList tabs;
    for (plat::RibbonTab* tab : frame->Ribbon()->tabs())
        tabs << tab->caption();
    EXPECT_EQ(tabs, (QStringList{"主页", "设备信息", "软件下载"}));
    // Connect and reset sequence each have two controls, one on the ribbon and one in the quick
    // access bar.
    EXPECT_EQ(frame->Ribbon()->controls(res::ID_CONNECT_DEVICE).size(), 2);  // ribbon + quick access
    EXPECT_EQ(frame->Ribbon()->controls(res::ID_EXEC_RESET_SERIAL).size(), 2);
    // Each control's accessible name is its visible text, or its tool tip when it shows no text,
    // so controls showing only an icon are still named.
    for (const CommandRule& rule : kCommandRules) {
        for (QAbstractButton* control : frame->Ribbon()->controls(rule.id)) {
            const QString shown = control->text().isEmpty() ? control->toolTip() : control->text();
            EXPECT_EQ(control->accessibleName(), shown) << rule.id;
            EXPECT_FALSE(shown.isEmpty()) << rule.id;
        }
    }

    const struct {
        int id;
        const char* title;
        Qt::DockWidgetArea area;
        bool autoHide;
    } panes[] = {
        {res::IDP_REALTIMEOP, "即时操作", Qt::RightDockWidgetArea, false},
        {res::IDP_DEVSTATUS, "设备状态", Qt::BottomDockWidgetArea, false},
        {res::IDP_SERMOTINFO, "序列运动信息", Qt::BottomDockWidgetArea, true},
    };
    // Docked panes are checked for their area and for refusing to close; the auto-hidden pane has
    // no fixed dock area to check.
    for (const auto& p : panes) {
        plat::CDockPane* pane = frame->PaneManager()->pane(p.id);
        ASSERT_NE(pane, nullptr) << p.id;
        EXPECT_EQ(pane->windowTitle(), QString::fromUtf8(p.title));
        EXPECT_EQ(frame->PaneManager()->isAutoHide(pane), p.autoHide) << p.id;
        if (!p.autoHide) {
            EXPECT_EQ(frame->dockWidgetArea(pane), p.area) << p.id;
            EXPECT_FALSE(pane->close()) << p.id;  // panes cannot be closed
            EXPECT_TRUE(pane->isVisible()) << p.id;
        }
    }
    EXPECT_EQ(frame->PaneManager()->pane(res::IDP_DEVSTATUS)->widget(), frame->DevStatusDlg());

    // The auto-hidden pane opens from its tab with the list in it.
    plat::CDockPane* serMot = frame->PaneManager()->pane(res::IDP_SERMOTINFO);
    EXPECT_EQ(serMot->widget(), nullptr);  // attached when first opened
    // Expanding the auto-hidden pane attaches the list when it is first shown, and the test waits
    // for that on the event loop.
    frame->PaneManager()->expand(serMot);
    ASSERT_TRUE(
        zorvtest::WaitUntil([&] { return serMot->widget() == frame->SerMotStatPane(); }, zorvtest::Events::Process));

    EXPECT_EQ(frame->CaptionStatusBar()->paneCaption(res::ID_INDICATOR_STATUS), QStringLiteral("状态"));
    EXPECT_EQ(frame->CaptionStatusBar()->paneCaption(res::ID_INDICATOR_VERSION), QStringLiteral("版本信息"));
    EXPECT_TRUE(StatusPaneText().isEmpty());

    // Simulated mode appends a marker to the title.
    frame->SetSimulatedController(true);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Velmora——外部驱动器 [模拟控制器]"));
}

TEST_F(MainFrameTest, TheApplicationMenuHoldsTheAboutBox)
{
    CMainFrame* frame = NewFrame();
    QMenu* menu = frame->Ribbon()->applicationButton()->menu();
    ASSERT_NE(menu, nullptr);
    // The about box first; the language choice comes after it.
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("关于 Velmora-步进电机(&A)..."));
    EXPECT_EQ(menu->actions().at(1)->text(), QStringLiteral("语言 / Language"));

    CAboutDlg about(frame);
    EXPECT_EQ(about.windowTitle(), QStringLiteral("关于 Velmora-步进电机"));
    QStringList lines;
    // Only labels with text are counted; the icon label has none and is checked separately below.
    for (QLabel* label : about.findChildren<QLabel*>()) {
        if (!label->text().isEmpty())
            lines << label->text();
    }
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(0), QStringLiteral("Velmora-外部驱动器V2.0.1"));
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral("2026")));
    const QList<QPushButton*> buttons = about.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.at(0)->text(), QStringLiteral("确定"));
    // findChild returns the first QLabel, which is expected to carry the application icon.
    EXPECT_FALSE(about.findChild<QLabel*>()->pixmap().isNull());  // the application icon
}

TEST_F(MainFrameTest, CommandsShowTheModelessWindows)
{
    CMainFrame* frame = NewFrame();
    // The modeless windows exist from the start but stay hidden until their command.
    EXPECT_FALSE(frame->DrvParamDlg()->isVisible());
    EXPECT_FALSE(frame->ActionOpDlg()->isVisible());
    EXPECT_FALSE(frame->TrigSettingDlg()->isVisible());
    frame->OnCommand(res::ID_SET_DRIVER_PARAM);
    frame->OnCommand(res::ID_ACTION_OP);
    EXPECT_TRUE(frame->DrvParamDlg()->isVisible());
    EXPECT_TRUE(frame->ActionOpDlg()->isVisible());
    EXPECT_FALSE(frame->DrvParamDlg()->isModal());
    frame->OnCommand(res::ID_CONNECT_DEVICE);
    // The trigger command is enabled only while connected, so its window is opened after
    // connecting.
    frame->OnCommand(res::ID_SET_TRIGGER);
    EXPECT_TRUE(frame->TrigSettingDlg()->isVisible());
    frame->OnCommand(res::ID_DISCONNECT_DEVICE);
}

TEST_F(MainFrameTest, DocumentCommandsKeepTheTitleAndWriteTheMotionPages)
{
    CMainFrame* frame = NewFrame();
    const QString path = m_dir.path() + QStringLiteral("/plan.zqd");
    m_files.queueAnswer(path);
    // Saving with no name asks for a file through the dialog. The file is written as an ini
    // section [MotionInfo] with CR LF line ends and one key per motion page, in a fixed order.
    frame->OnCommand(res::ID_FILE_SAVE);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines.at(0), QByteArray("[MotionInfo]\r"));
    EXPECT_TRUE(lines.at(1).startsWith("SelfMotionInfo="));
    EXPECT_TRUE(lines.at(2).startsWith("SynMotionInfo="));
    EXPECT_TRUE(lines.at(3).startsWith("PortOutInfo="));
    EXPECT_TRUE(lines.at(4).startsWith("DelayInfo="));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("plan.zqd - Velmora——外部驱动器"));
    // New drops the name from the title. Open asks the dialog again, which makes two dialog
    // records in all.
    frame->OnCommand(res::ID_FILE_NEW);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Velmora——外部驱动器"));
    m_files.queueAnswer(path);
    frame->OnCommand(res::ID_FILE_OPEN);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("plan.zqd - Velmora——外部驱动器"));
    EXPECT_EQ(m_files.records().size(), 2);
}

}  // namespace

namespace {

TEST_F(MainFrameTest, DroppedAndCommandLineDocumentsAreOpened)
{
    const QString dropped = m_dir.path() + QStringLiteral("/dropped.zqd");
    const QString given = m_dir.path() + QStringLiteral("/given.zqd");
    {
        QFile file(dropped);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    {
        // What the desktop's "quintara %f" hands over: a delay of 1234 ms
        // (D2 04, sum D6) for the delay page.
        QFile file(given);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[MotionInfo]\r\nDelayInfo=D204D6\r\n");
    }

    CMainFrame* frame = NewFrame();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(dropped)});
    // Qt hands a drop to the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The drag entry must be accepted first; only then is the drop delivered to the frame, which
    // opens the file and names the title after it.
    QApplication::sendEvent(frame, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("dropped.zqd - Velmora——外部驱动器"));

    // A full application start with the path as its argument. ExitInstance returns 0 and leaves no
    // main frame.
    CQuintaraApp app;
    ASSERT_TRUE(app.InitInstance({given}));
    EXPECT_EQ(app.MainFrame()->windowTitle(), QStringLiteral("given.zqd - Velmora——外部驱动器"));
    EXPECT_EQ(app.MainFrame()->ActionOpDlg()->DelayOpDlg()->DelayEdit()->text(), QStringLiteral("1234"));
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_EQ(app.MainFrame(), nullptr);
}

// The desktop opens a driver parameter file with "quintara FILE.zqddp": its
// records go into the driver parameter window, shown over the frame. An
// upper-case extension is no driver parameter file for the program.
TEST_F(MainFrameTest, ACommandLineDriverParameterFileOpensInItsWindow)
{
    CDrvParamRecords records;
    // Three axes get distinct values, and the other records keep their defaults.
    records[2].microstepMode = 3;
    records[2].maxTravel = 250.5f;
    records[4].resetSpeed = 1234;
    records[5].microstepMode = 20;  // loads as 5
    const QString given = m_dir.path() + QStringLiteral("/machine.zqddp");
    const QString upper = m_dir.path() + QStringLiteral("/OTHER.ZQDDP");
    ASSERT_TRUE(WriteDrvParamFile(given, records));
    ASSERT_TRUE(WriteDrvParamFile(upper, records));

    CQuintaraApp app;
    // With the upper-case file, the frame is shown but the driver parameter window stays hidden;
    // processEvents runs anything queued after the frame was shown.
    ASSERT_TRUE(app.InitInstance({upper}));
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return app.MainFrame()->isVisible(); }, zorvtest::Events::Process));
    QApplication::processEvents();
    EXPECT_FALSE(app.MainFrame()->DrvParamDlg()->isVisible());
    EXPECT_EQ(app.ExitInstance(), 0);

    // The same application object starts again after ExitInstance, this time with the lower-case
    // file.
    ASSERT_TRUE(app.InitInstance({given}));
    CDrvParamDlg* dlg = app.MainFrame()->DrvParamDlg();
    ASSERT_TRUE(zorvtest::WaitUntil([dlg] { return dlg->isVisible(); }, zorvtest::Events::Process));
    // Copies of the packed records' fields (no reference to a misaligned one).
    const DriverParam axis3 = dlg->Records()[2];
    const DriverParam axis5 = dlg->Records()[4];
    const DriverParam axis6 = dlg->Records()[5];
    const float travel = axis3.maxTravel;
    const uint16_t resetSpeed = axis5.resetSpeed;
    EXPECT_EQ(axis3.microstepMode, 3);
    EXPECT_EQ(travel, 250.5f);
    EXPECT_EQ(resetSpeed, 1234);
    EXPECT_EQ(axis6.microstepMode, 5);
    EXPECT_EQ(app.ExitInstance(), 0);
}

TEST_F(MainFrameTest, ACommandLineDocumentThatCannotBeOpenedIsReportedAndEndsTheStart)
{
    const QString missing = m_dir.path() + QStringLiteral("/missing.zqd");
    CQuintaraApp app;
    // A missing command-line document is reported in one box naming its path, and the start fails
    // without a main frame.
    EXPECT_FALSE(app.InitInstance({missing}));
    EXPECT_EQ(m_boxes.texts(), QStringList{QStringLiteral("无法打开文档 %1。").arg(missing)});
    EXPECT_EQ(app.MainFrame(), nullptr);
}

// ---- closing with nobody to answer ----------------------------------------------------

struct UnattendedEnd {
    const char* name;
    std::function<void()> end;
};

// Lets gtest print a parameter by its name rather than as raw bytes.
void PrintTo(const UnattendedEnd& c, std::ostream* os)
{
    *os << c.name;
}

class UnattendedCloseTest : public MainFrameTest, public ::testing::WithParamInterface<UnattendedEnd> {};

// A signal or the session's end closes the program without a prompt: the
// multi-axis page's third-point box that holds no number keeps the stored
// value, the rest of the page is saved as typed.
TEST_P(UnattendedCloseTest, SavesThePagesWithoutAPromptKeepingTheStoredValueOfAnInvalidBox)
{
    // The stored multi-axis record has nonzero values for every axis and a known third point and
    // sync axis.
    SynMotion stored{};
    for (SelfMotion& axis : stored.axis) {
        axis.acc = axis.dec = axis.speed = 100;
        axis.direction = 1;
    }
    stored.thirdPointX = 2.5f;
    stored.thirdPointY = -1.25f;
    stored.syncAxisY = 1;
    // It is written to the settings file before the start, so the page loads it.
    ASSERT_TRUE(motionfile::WriteSynMotionInfo(motionfile::SettingsFile(), stored));

    CQuintaraApp app;
    ASSERT_TRUE(app.InitInstance({}));
    CMainFrame* frame = app.MainFrame();
    ASSERT_TRUE(zorvtest::WaitUntil([frame] { return frame->isVisible(); }, zorvtest::Events::Process));
    CMultMotOpDlg* page = frame->ActionOpDlg()->MultMotOpDlg();
    // The page shows the stored point as "2.5", proving the planted record was loaded.
    ASSERT_EQ(page->PointXEdit()->text(), QStringLiteral("2.5"));
    // X becomes invalid text, Y a valid number, and axis 2's acceleration cell (row 1) is edited,
    // so the save after an unattended end can be checked field by field.
    page->PointXEdit()->setText(QStringLiteral("abc"));
    page->PointYEdit()->setText(QStringLiteral("7.5"));
    ASSERT_TRUE(page->Grid()->enterText(1, motionpage::kColAcc, QStringLiteral("321")));
    m_boxes.clear();

    // Runs this parameter's way of ending: a raised signal or a session commit.
    GetParam().end();
    ASSERT_TRUE(zorvtest::WaitUntil([frame] { return !frame->isVisible(); }, zorvtest::Events::Process));
    // No box appears at all, not even the prompt for a number.
    EXPECT_EQ(m_boxes.texts(), QStringList());
    app.ExitInstance();

    SynMotion saved{};
    ASSERT_TRUE(motionfile::ReadSynMotionInfo(motionfile::SettingsFile(), motionfile::FileKind::Settings, &saved));
    // Copies of the packed record's fields (no reference to a misaligned one).
    const float pointX = saved.thirdPointX;
    const float pointY = saved.thirdPointY;
    const uint16_t acc2 = saved.axis[1].acc;
    // X keeps the stored 2.5 because "abc" is no number, while Y and axis 2's acceleration are
    // saved as typed.
    EXPECT_EQ(pointX, 2.5f);
    EXPECT_EQ(pointY, 7.5f);
    EXPECT_EQ(acc2, 321);
}

// One entry per way the program can end with nobody to answer. Each raise must succeed for the
// test to go on.
const UnattendedEnd kUnattendedEnds[] = {
    {"SIGTERM", [] { ASSERT_EQ(::raise(SIGTERM), 0); }},
    {"SIGINT", [] { ASSERT_EQ(::raise(SIGINT), 0); }},
    {"SIGHUP", [] { ASSERT_EQ(::raise(SIGHUP), 0); }},
    {"the desktop session ends",
     [] {
         // The application's own session manager, as the window system's
         // session management hands it over.
         auto* manager = qApp->findChild<QSessionManager*>();
         ASSERT_NE(manager, nullptr);
         emit qApp->commitDataRequest(*manager);
     }},
};

// Test names are built from the index because gtest accepts only letters, digits and underscores
// in them, and the entry names contain spaces.
INSTANTIATE_TEST_SUITE_P(Ends, UnattendedCloseTest, ::testing::ValuesIn(kUnattendedEnds),
                         [](const ::testing::TestParamInfo<UnattendedEnd>& info) {
                             return "End" + std::to_string(info.index);
                         });

// Closed by the operator, the same box still gets its prompt (and the
// program still closes).
TEST_F(MainFrameTest, ClosedByTheOperatorAnInvalidBoxIsStillPrompted)
{
    CQuintaraApp app;
    ASSERT_TRUE(app.InitInstance({}));
    CMainFrame* frame = app.MainFrame();
    // The same invalid third-point box as in the unattended case.
    frame->ActionOpDlg()->MultMotOpDlg()->PointXEdit()->setText(QStringLiteral("abc"));
    m_boxes.clear();
    frame->close();
    // Exactly one prompt asks for a number, and the close still completes.
    EXPECT_EQ(m_boxes.texts(), QStringList{QStringLiteral("请输入一个数字。")});
    EXPECT_FALSE(frame->isVisible());
    app.ExitInstance();
}

}  // namespace

// SIGTERM while a modal window runs its own loop (the firmware dialog, a
// message box): the window is dismissed and the frame closes, so the program
// ends instead of waiting for someone to close the window.
TEST(QuintaraAppSignals, TermDismissesAModalWindowAndClosesTheFrame)
{
    CQuintaraApp app;
    ASSERT_TRUE(app.InitInstance({}));
    CMainFrame* frame = app.MainFrame();
    ASSERT_TRUE(zorvtest::WaitUntil([frame] { return frame->isVisible(); }, zorvtest::Events::Process));

    bool returned = false;
    bool timedOut = false;
    int result = -1;
    // The modal dialog runs inside a zero-delay timer, so its nested exec loop starts while
    // WaitUntil is processing events; the test then waits for exec to return.
    QTimer::singleShot(0, frame, [&] {
        QDialog modal(frame);
        modal.setModal(true);
        // SIGTERM is raised from inside the modal loop, while only that nested loop is running.
        QTimer::singleShot(0, &modal, [] { ::raise(SIGTERM); });
        // Never a hung test: without the fix the dialog goes after a while.
        QTimer::singleShot(30000, &modal, [&] {
            timedOut = true;
            modal.accept();
        });
        // exec blocks here until the dialog ends.
        result = modal.exec();
        returned = true;
    });
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return returned; }, zorvtest::Events::Process));
    EXPECT_FALSE(timedOut);
    // The signal rejects the dialog rather than accepting it, and the frame is closed as well.
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(frame->isVisible());
    app.ExitInstance();
}
