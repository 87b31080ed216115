// The polling threads and the user-interface thread together, against the
// simulated controller: connect, poll, toggle auto read, unplug, over and
// over. Also run under ThreadSanitizer.
#include "../frame/frametest.h"

namespace {

class FrameThreadsTest : public FrameTest {};

TEST_F(FrameThreadsTest, ConnectPollToggleAndUnplugRepeatedly)
{
    CMainFrame* frame = NewFrame(nullptr, /*show=*/false);
    frame->OnCommand(res::IDC_AUTO_READ);
    for (int round = 0; round < 4; ++round) {
        zorvsim_set_plugged(1);
        frame->OnCommand(res::ID_CONNECT_DEVICE);
        ASSERT_TRUE(frame->Session().IsConnected()) << round;
        int refreshes = frame->StatusViewRefreshes();
        ASSERT_TRUE(zorvtest::WaitUntil([&] { return frame->StatusViewRefreshes() >= refreshes + 2; },
                                        zorvtest::Events::Process))
            << round;

        // Off and on again while the watcher keeps running; a read once in
        // between from the user-interface thread.
        frame->OnCommand(res::IDC_AUTO_READ);
        EXPECT_FALSE(frame->Session().Poller().IsReadStatusRunning());
        frame->OnCommand(res::ID_READ_ALL_STATUS);
        frame->OnCommand(res::IDC_AUTO_READ);
        EXPECT_TRUE(frame->Session().Poller().IsReadStatusRunning());
        refreshes = frame->StatusViewRefreshes();
        ASSERT_TRUE(zorvtest::WaitUntil([&] { return frame->StatusViewRefreshes() >= refreshes + 2; },
                                        zorvtest::Events::Process))
            << round;

        // A short pause as a table download would make.
        frame->Session().SetPauseReadStatus(1);
        const unsigned paused = frame->Session().Poller().PauseCycles();
        ASSERT_TRUE(zorvtest::WaitUntil([&] { return frame->Session().Poller().PauseCycles() > paused; },
                                        zorvtest::Events::Process))
            << round;
        frame->Session().SetPauseReadStatus(0);

        if (round % 2 == 0) {
            zorvsim_set_plugged(0);
            ASSERT_TRUE(zorvtest::WaitUntil([&] { return !frame->Session().IsConnected(); }, zorvtest::Events::Process))
                << round;
            EXPECT_FALSE(frame->Session().Poller().IsWatchDeviceRunning());
        } else {
            frame->OnCommand(res::ID_DISCONNECT_DEVICE);
            EXPECT_FALSE(frame->Session().IsConnected());
        }
        EXPECT_FALSE(frame->Session().Poller().IsReadStatusRunning());
        EXPECT_EQ(zorvsim_open_handles(), 0);
    }
    // The last connection is left open: destroying the frame closes it.
    zorvsim_set_plugged(1);
    frame->OnCommand(res::ID_CONNECT_DEVICE);
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return frame->StatusViewRefreshes() > 0; }, zorvtest::Events::Process));
    m_frame.reset();
    EXPECT_EQ(zorvsim_open_handles(), 0);
}

}  // namespace
