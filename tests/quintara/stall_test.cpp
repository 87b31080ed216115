// A controller that is slow to answer never keeps the window waiting: the
// polling thread reads into a record of its own and takes the status lock
// only to copy it, never across the USB transfer. The simulated controller
// holds every transfer back (its latency switch) while the window's thread
// takes the lock as the status view and the "获取读取的位置" commands do;
// a link wrapper marks the transfers, so the test sees that the window's
// acquisitions happen while a status transfer is under way.
#include <algorithm>
#include <atomic>
#include <chrono>

#include "../support/forwardinglink.h"
#include "devlink.h"
#include "frametest.h"

namespace {

// The real link, with the status transfers marked: how many are under way,
// and a number for each one begun.
class MarkingLink : public ForwardingLink {
public:
    int GetAllStatus(DevStatus* status) override
    {
        ++begun;
        ++underWay;
        const int r = ZorvLink().GetAllStatus(status);
        --underWay;
        ++ended;
        return r;
    }

    std::atomic<int> begun{0}, underWay{0}, ended{0};
};

class StalledControllerTest : public FrameTest {};

TEST_F(StalledControllerTest, TheWindowNeverWaitsForATransferOnTheStatusLock)
{
    MarkingLink link;
    CMainFrame* frame = NewFrame(&link, /*show=*/false);
    frame->OnCommand(res::IDC_AUTO_READ);
    frame->OnCommand(res::ID_CONNECT_DEVICE);
    ASSERT_EQ(frame->m_bDevConnected, 1);
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return frame->StatusViewRefreshes() > 0; }, zorvtest::Events::Process));

    // Every bulk transfer now takes 0.4 s: a status read (a write and a
    // read) holds the polling thread for 0.8 s.
    constexpr unsigned kLatencyUs = 400000;
    zorvsim_set_latency_us(kLatencyUs);
    const int endedBefore = link.ended.load();
    int acquisitions = 0, duringATransfer = 0;
    std::chrono::steady_clock::duration longestWait{};
    ASSERT_TRUE(zorvtest::WaitUntil([&] {
        // The window's side: the status view's refresh comes with the
        // events; the copy of a position is taken here, as the motion pages
        // and the editors take it.
        const int transfer = link.begun.load();
        const bool before = link.underWay.load() > 0;
        const auto t0 = std::chrono::steady_clock::now();
        DevStatus copy;
        {
            std::lock_guard<std::mutex> lock(frame->m_csDevStatus);
            copy = frame->m_stDevStatus;
        }
        const auto waited = std::chrono::steady_clock::now() - t0;
        (void)copy;
        ++acquisitions;
        longestWait = std::max(longestWait, waited);
        // Had the polling thread held the lock across its transfer, the lock
        // would only have come after that transfer ended.
        if (before && link.underWay.load() > 0 && link.begun.load() == transfer)
            ++duringATransfer;
        return link.ended.load() >= endedBefore + 3;
    }, zorvtest::Events::Process));
    zorvsim_set_latency_us(0);

    EXPECT_GT(acquisitions, 20);
    // Most of the time a transfer is under way; the window got the lock in
    // the middle of them.
    EXPECT_GT(duringATransfer, acquisitions / 4) << duringATransfer << " of " << acquisitions;
    // A generous bound, far below one stalled transfer: the lock is only
    // ever held for a copy.
    EXPECT_LT(longestWait, std::chrono::microseconds(kLatencyUs / 2))
        << std::chrono::duration_cast<std::chrono::milliseconds>(longestWait).count() << " ms";
    // And the view went on being refreshed from the stalled reads.
    const int refreshes = frame->StatusViewRefreshes();
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return frame->StatusViewRefreshes() > refreshes; },
                                    zorvtest::Events::Process));

    frame->OnCommand(res::ID_DISCONNECT_DEVICE);
    EXPECT_EQ(frame->m_bDevConnected, 0);
}

}  // namespace
