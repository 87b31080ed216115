// Firmware updates against the simulated controller, with the frame's
// polling threads and SoftUpdateThread: the frames on the wire, the three
// ends of an update and what they do to the frame's connection and polling,
// the tool bar's rules while disconnected or updating, and closing the
// dialog during an update. Also run under ThreadSanitizer; the windows stay
// hidden (see ConnectedFrame).
#include "softupgradetest.h"

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTableView>

#include <algorithm>
#include <ostream>
#include <string>

namespace {

// ---- updates -------------------------------------------------------------------------

struct SizeCase {
    int size;
    std::vector<uint32_t> offsets;
    std::vector<int> lengths;
    uint32_t checksum;  // 0 + 1 + … + (size - 1), worked out by hand
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.size << " bytes";
}

class SoftUpgradeSizes : public SoftUpgradeTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SoftUpgradeSizes, ACompletedUpdateSendsTheImageAndPollsAgain)
{
    const SizeCase& c = GetParam();
    CMainFrame* frame = ConnectedFrame(true);
    CSoftUpgradeDlg* dlg = m_dlg.get();
    const QByteArray image = Counting(c.size);
    Open(WriteImage(QStringLiteral("fw.bin"), image));
    std::vector<int> positions;
    QObject::connect(dlg->ProgressBar(), &QProgressBar::valueChanged, [&](int v) { positions.push_back(v); });
    zorvsim_log_clear();

    UpdateToTheEnd();
    EXPECT_EQ(dlg->StatusText(), QStringLiteral("软件更新结束"));
    EXPECT_EQ(dlg->StatusLabel()->accessibleName(), QStringLiteral("软件更新结束"));
    EXPECT_EQ(dlg->ProgressPos(), 100);
    ASSERT_FALSE(positions.empty());
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(positions.back(), 100);

    const std::vector<WireFrame> frames = FirmwareFrames();
    std::vector<int> expectedStages{1, 2};
    expectedStages.insert(expectedStages.end(), c.offsets.size(), 3);
    expectedStages.push_back(4);
    expectedStages.push_back(5);
    ASSERT_EQ(Stages(frames), expectedStages);
    EXPECT_EQ(frames[1].value, uint32_t(c.size));
    for (size_t i = 0; i < c.offsets.size(); ++i) {
        const WireFrame& f = frames[2 + i];
        EXPECT_EQ(f.value, c.offsets[i]) << "data frame " << i;
        EXPECT_EQ(f.length, c.lengths[i]) << "data frame " << i;
        EXPECT_EQ(f.data, image.mid(int(c.offsets[i]), c.lengths[i])) << "data frame " << i;
    }
    EXPECT_EQ(frames[frames.size() - 2].value, c.checksum);
    // Stages 1 and 5 carry nothing but their code.
    EXPECT_EQ(frames.front().rest, QByteArray(61, '\0'));
    EXPECT_EQ(frames.back().rest, QByteArray(61, '\0'));

    QByteArray received(c.size, '\0');
    EXPECT_EQ(zorvsim_fw_image(reinterpret_cast<uint8_t*>(received.data()), size_t(c.size)), size_t(c.size));
    EXPECT_EQ(received, image);
    EXPECT_EQ(zorvsim_fw_updates_completed(), 1);

    // The link was reopened twice; the frame is still connected and polls.
    EXPECT_TRUE(frame->Session().IsConnected());
    EXPECT_EQ(zorvsim_open_handles(), 1);
    EXPECT_TRUE(PollingRuns(true));
    EXPECT_FALSE(dlg->CommandAction(res::ID_SOFTUPD_CONNECT_USB)->isEnabled());
    EXPECT_TRUE(m_boxes.records().isEmpty());

    // The same image can be sent again.
    zorvsim_log_clear();
    UpdateToTheEnd();
    EXPECT_EQ(dlg->StatusText(), QStringLiteral("软件更新结束"));
    EXPECT_EQ(zorvsim_fw_updates_completed(), 2);
}

INSTANTIATE_TEST_SUITE_P(Images, SoftUpgradeSizes,
                         ::testing::Values(SizeCase{100, {0, 56}, {56, 44}, 4950},
                                           SizeCase{112, {0, 56}, {56, 56}, 6216},
                                           SizeCase{113, {0, 56, 112}, {56, 56, 1}, 6328}),
                         [](const auto& info) { return "Bytes" + std::to_string(info.param.size); });

// A stage the controller answers with status 0 ends the update as refused,
// also the prepare stage and the finish stage, whose missing reply (a
// controller that restarts at once) is no failure.
struct RefusedCase {
    int stage;
    std::vector<int> sent;  // stages on the wire
    int progress;
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << "stage " << c.stage;
}

class SoftUpgradeRefused : public SoftUpgradeTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(SoftUpgradeRefused, EndsTheUpdateAndPollsAgain)
{
    const RefusedCase& c = GetParam();
    CMainFrame* frame = ConnectedFrame(true);
    CSoftUpgradeDlg* dlg = m_dlg.get();
    Open(WriteImage(QStringLiteral("fw.bin"), Counting(100)));
    zorvsim_reject_fw_stage(c.stage);
    zorvsim_log_clear();

    UpdateToTheEnd();
    EXPECT_EQ(dlg->StatusText(), QStringLiteral("软件更新终止"));
    EXPECT_EQ(Stages(FirmwareFrames()), c.sent);
    EXPECT_EQ(dlg->ProgressPos(), c.progress);
    EXPECT_EQ(zorvsim_fw_updates_completed(), 0);
    if (c.stage < 5) {
        EXPECT_TRUE(frame->Session().IsConnected());
        EXPECT_TRUE(PollingRuns(true));
    }
    EXPECT_TRUE(m_boxes.records().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Stages, SoftUpgradeRefused,
                         ::testing::Values(RefusedCase{1, {1}, 0}, RefusedCase{2, {1, 2}, 0},
                                           RefusedCase{5, {1, 2, 3, 3, 4, 5}, 100}),
                         [](const auto& info) { return "Stage" + std::to_string(info.param.stage); });

struct LostCase {
    const char* name;
    bool unplug;  // otherwise the controller is back but cannot be opened
};

void PrintTo(const LostCase& c, std::ostream* os)
{
    *os << c.name;
}

class SoftUpgradeLost : public SoftUpgradeTest, public ::testing::WithParamInterface<LostCase> {};

TEST_P(SoftUpgradeLost, AControllerNotBackAfterStageFiveDisconnectsTheFrame)
{
    CMainFrame* frame = ConnectedFrame(false);
    CSoftUpgradeDlg* dlg = m_dlg.get();
    Open(WriteImage(QStringLiteral("fw.bin"), Counting(100)));
    const bool unplug = GetParam().unplug;
    bool armed = false;
    // Once the controller has taken stage 5 it does not come back, or it
    // comes back but refuses to be opened.
    dlg->SetSleepFunction([&](int ms, const std::function<bool()>& stop) {
        if (!armed && zorvsim_fw_updates_completed() > 0) {
            armed = true;
            if (unplug)
                zorvsim_set_plugged(0);
            else
                zorvsim_fail_open(1);
        }
        if (!stop())
            zorvsim_advance_ms(static_cast<unsigned>(ms));
    });

    UpdateToTheEnd();
    EXPECT_TRUE(armed);
    EXPECT_EQ(dlg->StatusText(), QStringLiteral("软件更新结束，USB重启失败！"));
    EXPECT_EQ(dlg->ProgressPos(), 100);
    EXPECT_FALSE(frame->Session().IsConnected());
    EXPECT_EQ(StatusPaneText(), QStringLiteral("设备断开，重新连接"));
    EXPECT_TRUE(PollingStopped());
    EXPECT_EQ(zorvsim_open_handles(), 0);
    EXPECT_EQ(dlg->LinkOpenCopy(), 0);
    EXPECT_TRUE(dlg->CommandAction(res::ID_SOFTUPD_CONNECT_USB)->isEnabled());
    EXPECT_TRUE(ControlsEnabled(res::ID_CONNECT_DEVICE, true));
    EXPECT_TRUE(m_boxes.records().isEmpty());

    // Back on the bus, "连接USB" connects again.
    zorvsim_set_plugged(1);
    dlg->CommandAction(res::ID_SOFTUPD_CONNECT_USB)->trigger();
    EXPECT_EQ(m_boxes.texts(), QStringList{QStringLiteral("成功启动设备!")});
    EXPECT_TRUE(frame->Session().IsConnected());
    EXPECT_FALSE(dlg->CommandAction(res::ID_SOFTUPD_CONNECT_USB)->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Ends, SoftUpgradeLost,
                         ::testing::Values(LostCase{"unplugged", true}, LostCase{"open fails", false}),
                         [](const auto& info) { return info.param.unplug ? "Unplugged" : "OpenFails"; });

TEST_F(SoftUpgradeTest, AnEmptyFileShowsOnlyTheHeaderAndIsNotSent)
{
    CMainFrame* frame = ConnectedFrame(false);
    CSoftUpgradeDlg* dlg = m_dlg.get();
    Open(WriteImage(QStringLiteral("empty.bin"), QByteArray()));
    EXPECT_TRUE(dlg->IsImageLoaded());
    EXPECT_EQ(dlg->HexGrid()->model()->rowCount(), 0);
    EXPECT_FALSE(dlg->HexGrid()->horizontalHeader()->isHidden());
    zorvsim_log_clear();

    dlg->CommandAction(res::ID_SOFTUPD_UPDATE)->trigger();
    EXPECT_FALSE(dlg->IsUpdating());
    EXPECT_TRUE(FirmwareFrames().empty());
    EXPECT_EQ(dlg->StatusText(), QString());
    EXPECT_TRUE(frame->Session().IsConnected());
    EXPECT_TRUE(PollingRuns(false));  // never stopped
    EXPECT_TRUE(m_boxes.records().isEmpty());
}

TEST_F(SoftUpgradeTest, DisconnectedUpdateDoesNothingAndConnectUsbConnects)
{
    CMainFrame* frame = NewFrame(nullptr, /*show=*/false);
    CSoftUpgradeDlg* dlg = NewDialog(/*show=*/false);
    EXPECT_EQ(dlg->LinkOpenCopy(), 0);
    QAction* connectUsb = dlg->CommandAction(res::ID_SOFTUPD_CONNECT_USB);
    EXPECT_TRUE(connectUsb->isEnabled());
    Open(WriteImage(QStringLiteral("fw.bin"), Counting(100)));

    dlg->CommandAction(res::ID_SOFTUPD_UPDATE)->trigger();
    EXPECT_FALSE(dlg->IsUpdating());
    EXPECT_TRUE(FirmwareFrames().empty());
    EXPECT_TRUE(m_boxes.records().isEmpty());

    connectUsb->trigger();
    EXPECT_EQ(m_boxes.texts(), QStringList{QStringLiteral("成功启动设备!")});
    EXPECT_TRUE(frame->Session().IsConnected());
    EXPECT_TRUE(frame->Session().Poller().IsWatchDeviceRunning());
    EXPECT_EQ(dlg->LinkOpenCopy(), 1);
    EXPECT_FALSE(connectUsb->isEnabled());
    EXPECT_TRUE(ControlsEnabled(res::ID_DISCONNECT_DEVICE, true));

    // Connected already: the command itself does nothing either.
    dlg->OnCommand(res::ID_SOFTUPD_CONNECT_USB);
    EXPECT_EQ(m_boxes.records().size(), 1);
    EXPECT_EQ(zorvsim_open_count(), 1);
}

// The controller goes away while the dialog waits for the operator: the
// frame's watch thread reports it, and "连接USB" is enabled again.
TEST_F(SoftUpgradeTest, AControllerLostWhileTheDialogIsIdleEnablesConnectUsbAgain)
{
    CMainFrame* frame = ConnectedFrame(false);
    CSoftUpgradeDlg* dlg = m_dlg.get();
    QAction* connectUsb = dlg->CommandAction(res::ID_SOFTUPD_CONNECT_USB);
    ASSERT_FALSE(connectUsb->isEnabled());

    zorvsim_set_plugged(0);
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return !frame->Session().IsConnected(); }, zorvtest::Events::Process));
    EXPECT_EQ(dlg->LinkOpenCopy(), 0);
    EXPECT_TRUE(connectUsb->isEnabled());
    EXPECT_TRUE(m_boxes.records().isEmpty());

    // Plugged in again: "连接USB" connects, and is disabled once more.
    zorvsim_set_plugged(1);
    connectUsb->trigger();
    EXPECT_EQ(m_boxes.texts(), QStringList{QStringLiteral("成功启动设备!")});
    EXPECT_TRUE(frame->Session().IsConnected());
    EXPECT_EQ(dlg->LinkOpenCopy(), 1);
    EXPECT_FALSE(connectUsb->isEnabled());
}

// ---- closing during an update ----------------------------------------------------------

TEST_F(SoftUpgradeTest, ClosingWhileWaitingForTheControllerLetsPollingFindItGone)
{
    CMainFrame* frame = ConnectedFrame(true);
    CSoftUpgradeDlg* dlg = m_dlg.get();
    Open(WriteImage(QStringLiteral("fw.bin"), Counting(100)));
    // The controller left the bus after stage 1; time stands still until the
    // dialog is closed, so it is still away then.
    std::atomic<bool> waiting{false};
    dlg->SetSleepFunction([&](int, const std::function<bool()>& stop) {
        waiting.store(true);
        if (!zorvtest::WaitUntil(stop))
            ADD_FAILURE() << "the update was never stopped";
    });
    dlg->CommandAction(res::ID_SOFTUPD_UPDATE)->trigger();
    ASSERT_TRUE(dlg->IsUpdating());
    EXPECT_TRUE(PollingStopped());
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return waiting.load(); }, zorvtest::Events::Process));

    dlg->reject();
    EXPECT_FALSE(dlg->IsUpdating());
    // Polling again, the watch thread reports the missing controller.
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return !frame->Session().IsConnected(); }, zorvtest::Events::Process));
    EXPECT_EQ(StatusPaneText(), QStringLiteral("设备断开，重新连接"));
    EXPECT_TRUE(PollingStopped());
    EXPECT_EQ(Stages(FirmwareFrames()), std::vector<int>{1});
}

// The session's link, counting the engine's calls (made on the update
// thread).
class EngineCountingLink : public ForwardingLink {
public:
    std::atomic<int> frames{0}, closes{0}, opens{0};

    int TransmitSoftUpdate(const SoftUpdFrame* frame, SoftUpdReply* reply, int timeoutMs) override
    {
        ++frames;
        return ForwardingLink::TransmitSoftUpdate(frame, reply, timeoutMs);
    }
    int CloseDevice() override
    {
        ++closes;
        return ForwardingLink::CloseDevice();
    }
    int OpenDevice() override
    {
        ++opens;
        return ForwardingLink::OpenDevice();
    }
};

TEST_F(SoftUpgradeTest, TheUpdateGoesThroughTheSessionsLink)
{
    EngineCountingLink link;
    ConnectedFrame(false, &link);
    ASSERT_EQ(link.opens.load(), 1);  // "连接USB"
    Open(WriteImage(QStringLiteral("fw.bin"), Counting(100)));
    zorvsim_log_clear();
    UpdateToTheEnd();
    EXPECT_EQ(m_dlg->StatusText(), QStringLiteral("软件更新结束"));
    // Every firmware frame on the bus went through the link, and so did the
    // two restarts of the controller (closed and opened again after stages
    // 1 and 5).
    EXPECT_EQ(Stages(FirmwareFrames()), (std::vector<int>{1, 2, 3, 3, 4, 5}));
    EXPECT_EQ(link.frames.load(), 6);
    EXPECT_EQ(link.closes.load(), 2);
    EXPECT_EQ(link.opens.load(), 3);
    m_dlg.reset();
    CloseFrame();  // before the link the session uses
}

TEST_F(SoftUpgradeTest, ClosingDuringTheDataStageStopsItAndPollsTheOpenLink)
{
    HoldingLink link(2);
    CMainFrame* frame = ConnectedFrame(true, &link);
    CSoftUpgradeDlg* dlg = m_dlg.get();
    link.dialog = dlg;
    Open(WriteImage(QStringLiteral("fw.bin"), Counting(1000)));
    zorvsim_log_clear();
    dlg->CommandAction(res::ID_SOFTUPD_UPDATE)->trigger();
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return link.holding.load(); }, zorvtest::Events::Process));

    // Meanwhile the other commands are ignored.
    m_files.clear();
    dlg->CommandAction(res::ID_SOFTUPD_OPEN_FILE)->trigger();
    EXPECT_TRUE(m_files.records().isEmpty());
    dlg->CommandAction(res::ID_SOFTUPD_UPDATE)->trigger();
    EXPECT_EQ(dlg->Image().size(), 1000);

    dlg->reject();  // Escape, or the close button of the shown dialog
    EXPECT_FALSE(dlg->IsUpdating());
    EXPECT_TRUE(PollingRuns(true));
    // The held frame went out; none after it.
    EXPECT_EQ(Stages(FirmwareFrames()), (std::vector<int>{1, 2, 3, 3}));
    // The link is open and the controller there: the watch thread keeps
    // writing its dummy packets and the frame stays connected.
    const int dummies = CountOutPackets(0xFF);
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return CountOutPackets(0xFF) >= dummies + 3; }, zorvtest::Events::Process));
    EXPECT_TRUE(frame->Session().IsConnected());
    EXPECT_TRUE(PollingRuns(true));
    m_dlg.reset();
    CloseFrame();  // before the link the session uses
}

TEST_F(SoftUpgradeTest, DestroyingTheDialogDuringAnUpdateAlsoRestartsPolling)
{
    HoldingLink link(1);
    ConnectedFrame(false, &link);
    CSoftUpgradeDlg* dlg = m_dlg.get();
    link.dialog = dlg;
    Open(WriteImage(QStringLiteral("fw.bin"), Counting(200)));
    dlg->CommandAction(res::ID_SOFTUPD_UPDATE)->trigger();
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return link.holding.load(); }, zorvtest::Events::Process));
    EXPECT_TRUE(PollingStopped());
    m_dlg.reset();
    EXPECT_TRUE(PollingRuns(false));
    CloseFrame();  // before the link the session uses
}

}  // namespace
