// A controller that is slow to answer never keeps the window waiting: the
// polling thread reads into a record of its own and takes the status lock
// only to copy it, never across the USB transfer. The simulated controller
// holds every transfer back (its latency switch) while the window's thread
// takes the lock as the status view and the "获取读取的位置" commands do;
// a link wrapper marks the transfers, so the test sees that the window's
// acquisitions happen while a status transfer is under way.
//
// Beside it, the same rule without any clock: a link that checks, inside
// every call to the controller, that the status lock is free.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>

#include "../frame/frametest.h"
#include "../support/forwardinglink.h"
#include "session/devlink.h"

namespace {

// The real link, with the status transfers marked: how many are under way,
// and a number for each one begun.
class MarkingLink : public ForwardingLink {
public:
    int GetAllStatus(DevStatus* status) override
    {
        ++begun;
        ++underWay;
        const int r = ForwardingLink::GetAllStatus(status);
        --underWay;
        ++ended;
        return r;
    }

    std::atomic<int> begun{0}, underWay{0}, ended{0};
};

// The real link that checks, inside every call it forwards, that no thread
// holds the status lock. Another thread tries the lock (a thread must not
// try a mutex it may hold itself) until it gets it: a thread that takes the
// lock for a copy lets it go at once, but a thread that holds it across this
// call never does, since it waits here for the answer.
class LockCheckingLink : public ForwardingLink {
public:
    // The lock to check; calls before this are not checked.
    void Watch(std::mutex* statusLock) { m_lock = statusLock; }

    std::atomic<int> checked{0}, heldAcross{0};
    std::atomic<int> statusReads{0}, dummies{0};

    int GetAllStatus(DevStatus* status) override
    {
        ++statusReads;
        return ForwardingLink::GetAllStatus(status);
    }
    int SendDummy() override
    {
        ++dummies;
        return ForwardingLink::SendDummy();
    }

protected:
    void BeforeCall() override
    {
        std::mutex* lock = m_lock.load();
        if (!lock)
            return;
        const bool free = std::async(std::launch::async, [lock] {
                              return zorvtest::WaitUntil(
                                  [lock] {
                                      if (!lock->try_lock())
                                          return false;
                                      lock->unlock();
                                      return true;
                                  },
                                  zorvtest::Events::Leave, std::chrono::seconds(5));
                          }).get();
        if (!free)
            ++heldAcross;
        ++checked;
    }

private:
    std::atomic<std::mutex*> m_lock{nullptr};
};

class StalledControllerTest : public FrameTest {};

TEST_F(StalledControllerTest, TheStatusLockIsFreeInsideEveryCallToTheController)
{
    LockCheckingLink link;
    CMainFrame* frame = NewFrame(&link, /*show=*/false);
    link.Watch(&frame->Session().Poller().m_csDevStatus);
    frame->OnCommand(res::IDC_AUTO_READ);
    frame->OnCommand(res::ID_CONNECT_DEVICE);
    ASSERT_TRUE(frame->Session().IsConnected());
    // "读取所有状态" on the window's thread, then the polling threads' own
    // calls (status reads, presence checks, dummy writes) while the window
    // refreshes the view from them under the lock.
    for (int i = 0; i < 3; ++i)
        frame->OnCommand(res::ID_READ_ALL_STATUS);
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return (link.statusReads >= 8 && link.dummies >= 2) || link.heldAcross > 0; },
                                    zorvtest::Events::Process));
    frame->OnCommand(res::ID_DISCONNECT_DEVICE);
    EXPECT_FALSE(frame->Session().IsConnected());

    EXPECT_EQ(link.heldAcross.load(), 0) << "of " << link.checked.load() << " calls";
    EXPECT_GE(link.checked.load(), 8 + 2 + 2);
    EXPECT_GT(frame->StatusViewRefreshes(), 0);
}

TEST_F(StalledControllerTest, TheWindowNeverWaitsForATransferOnTheStatusLock)
{
    MarkingLink link;
    CMainFrame* frame = NewFrame(&link, /*show=*/false);
    frame->OnCommand(res::IDC_AUTO_READ);
    frame->OnCommand(res::ID_CONNECT_DEVICE);
    ASSERT_TRUE(frame->Session().IsConnected());
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return frame->StatusViewRefreshes() > 0; }, zorvtest::Events::Process));

    // Every bulk transfer now takes 0.4 s: a status read (a write and a
    // read) holds the polling thread for 0.8 s.
    constexpr unsigned kLatencyUs = 400000;
    zorvsim_set_latency_us(kLatencyUs);
    const int endedBefore = link.ended.load();
    int acquisitions = 0, duringATransfer = 0;
    std::chrono::steady_clock::duration longestWait{};
    ASSERT_TRUE(zorvtest::WaitUntil(
        [&] {
            // The window's side: the status view's refresh comes with the
            // events; the copy of a position is taken here, as the motion pages
            // and the editors take it.
            const int transfer = link.begun.load();
            const bool before = link.underWay.load() > 0;
            const auto t0 = std::chrono::steady_clock::now();
            DevStatus copy;
            {
                std::lock_guard<std::mutex> lock(frame->Session().Poller().m_csDevStatus);
                copy = frame->Session().Poller().m_stDevStatus;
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
        },
        zorvtest::Events::Process));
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
    ASSERT_TRUE(
        zorvtest::WaitUntil([&] { return frame->StatusViewRefreshes() > refreshes; }, zorvtest::Events::Process));

    frame->OnCommand(res::ID_DISCONNECT_DEVICE);
    EXPECT_FALSE(frame->Session().IsConnected());
}

}  // namespace
