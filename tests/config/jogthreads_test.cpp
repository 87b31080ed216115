// The jog panel and the frame's link watcher together: a jog held while the
// watcher finds the link broken is stopped exactly once, before the link is
// closed. The frame is not shown (Qt's painting threads are not
// instrumented for ThreadSanitizer).
#include "configtest.h"

#include "config/realtimeopdlg.h"
#include "drvderive.h"
#include "drvparamfile.h"
#include "joglogic.h"

namespace {

class JogThreadsTest : public FrameTest {};

TEST_F(JogThreadsTest, ALinkLostByTheWatcherStopsAHeldJogOnce)
{
    CMainFrame* frame = NewFrame(nullptr, false);
    frame->Session().ConnectDevice();
    ASSERT_TRUE(frame->Session().IsConnected());
    ASSERT_TRUE(frame->Session().Poller().IsWatchDeviceRunning());
    CRealTimeOpDlg* panel = frame->RealTimeOpDlg();
    zorvsim_log_clear();

    panel->OnRtopButton(1008, jog::kPressed);  // axis 3 forward at 500
    ASSERT_EQ(OutPackets(0x60).size(), 1u);

    // The watcher's next dummy write fails while the controller is still
    // there: the frame ends the link, and the stop goes out first.
    zorvsim_fail_writes(1, -5);
    ASSERT_TRUE(zorvtest::WaitUntil([frame] { return !frame->Session().IsConnected(); }, zorvtest::Events::Process));
    EXPECT_FALSE(frame->Session().Poller().IsWatchDeviceRunning());
    panel->OnRtopButton(1008, jog::kReleased);  // a late release owes nothing
    frame->close();

    EXPECT_EQ(OutPackets(0x61), std::vector<QByteArray>{Bytes({0x61, 0x02, 0x01})});
    // The stop is the last packet: the link is closed after it.
    ZorvSimTransfer t;
    size_t stopAt = 0, lastOut = 0;
    for (size_t i = 0; zorvsim_log_get(i, &t); ++i) {
        if (t.endpoint != 0x02)
            continue;
        lastOut = i;
        if (t.length > 0 && t.bytes[0] == 0x61)
            stopAt = i;
    }
    EXPECT_EQ(stopAt, lastOut);
}

}  // namespace
