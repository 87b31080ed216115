// The library called from three threads at once, as the program does: a
// status poller, the link watcher and a table download. Every request must
// meet its own reply, and the table must read back as it was written.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "simlink.h"
#include "../support/waituntil.h"

namespace {

constexpr int kItems = 1200;

SerialAction TableItem(int i)
{
    SerialAction a;
    std::memset(&a, 0, sizeof a);
    a.kind = uint8_t(i % 6);
    switch (a.kind) {
    case ZORV_ITEM_SELF:
        a.self.axis = uint8_t(i % ZORV_AXIS_COUNT);
        a.self.motion = {ZORV_SELF_MOVE_BY, uint8_t(i & 1), 0.5f * i, uint16_t(100 + i), 200, uint16_t(i), 10, 1};
        break;
    case ZORV_ITEM_SYN:
        for (int ax = 0; ax < ZORV_AXIS_COUNT; ++ax)
            a.syn.motion.axis[ax] = {uint8_t((i + ax) % 9), 1, float(i - ax), 50, 60, uint16_t(i), 5, uint8_t(ax & 1)};
        a.syn.motion.thirdPointX = float(i);
        a.syn.motion.thirdPointY = -float(i);
        a.syn.motion.thirdPointType = uint8_t(i & 1);
        break;
    case ZORV_ITEM_PORTOUT: a.portOut.value = ZORV_PORTOUT_MAKE(ZORV_PORTOP_OR, i); break;
    case ZORV_ITEM_DELAY: a.delay.value = uint16_t(i); break;
    default: break;
    }
    return a;
}

// Reply length that a query request asks for, or -1 for a write-only
// command.
int ReplyLength(const ZorvSimTransfer& out)
{
    switch (out.bytes[0]) {
    case 0x58: return 63;
    case 0x65: return 2;
    case 0x66: return out.bytes[3] == 0 ? 58 : 30;
    default: return -1;
    }
}

TEST(LinkThreads, PollWatchAndDownloadEachMeetTheirOwnReplies)
{
    zorvsim_reset();
    zorvsim_set_latency_us(0);
    zorvsim_use_manual_clock(1);
    ASSERT_EQ(ZORV_USB_OpenDevice(), 1);
    zorvsim_log_clear();

    std::atomic<bool> done{false};
    std::atomic<int> pollFailures{0}, watchFailures{0}, writeFailures{0}, readMismatches{0};
    std::atomic<int> pollRounds{0}, watchRounds{0};
    std::atomic<bool> metOthersWriting{true}, metOthersReading{true};
    std::atomic<int> countRead{-1};
    auto pause = [] { std::this_thread::yield(); };

    std::thread poller([&] {
        DevStatus s;
        do {
            if (ZORV_USB_GetAllStatus(&s) != 1)
                ++pollFailures;
            ++pollRounds;
            pause();
        } while (!done);
    });
    std::thread watcher([&] {
        do {
            if (!ZORV_USB_GetStatus())
                ++watchFailures;
            if (ZORV_USB_SendDummy() != 1)
                ++watchFailures;
            ++watchRounds;
            pause();
        } while (!done);
    });
    // Halfway through each half of its work the loader waits until the other
    // two threads have each made two whole rounds since it stopped, so the
    // transfers of all three certainly mix, however the threads are
    // scheduled. (A round counts when it ends; the one under way when the
    // loader stops may have made its transfers before, hence three.)
    auto letOthersIn = [&] {
        const int p = pollRounds, w = watchRounds;
        return zorvtest::WaitUntil([&] { return pollRounds >= p + 3 && watchRounds >= w + 3; });
    };
    std::thread loader([&] {
        for (int i = 0; i < kItems; ++i) {
            const SerialAction a = TableItem(i);
            if (ZORV_USB_SetSerialAction(uint16_t(i), &a) <= 0)
                ++writeFailures;
            if (i == kItems / 2 && !letOthersIn())
                metOthersWriting = false;
        }
        uint16_t count = 0;
        if (ZORV_USB_GetSerActCnt(&count) == 1)
            countRead = count;
        for (int i = 0; i < kItems; ++i) {
            SerialAction got;
            std::memset(&got, 0, sizeof got);
            const SerialAction want = TableItem(i);
            if (ZORV_USB_GetSerActItem(uint16_t(i), &got) != 1 || std::memcmp(&got, &want, sizeof got) != 0)
                ++readMismatches;
            if (i == kItems / 2 && !letOthersIn())
                metOthersReading = false;
        }
        done = true;
    });
    loader.join();
    watcher.join();
    poller.join();

    EXPECT_TRUE(metOthersWriting);
    EXPECT_TRUE(metOthersReading);
    EXPECT_EQ(pollFailures, 0);
    EXPECT_EQ(watchFailures, 0);
    EXPECT_EQ(writeFailures, 0);
    EXPECT_EQ(countRead, kItems);
    EXPECT_EQ(readMismatches, 0);

    // In the log every read directly follows the request it answers, and
    // every query request is directly followed by its read.
    const std::vector<ZorvSimTransfer> log = SimLog();
    size_t reads = 0, polls = 0, itemReads = 0;
    for (size_t i = 0; i < log.size(); ++i) {
        const ZorvSimTransfer& t = log[i];
        if (t.endpoint == 0x82) {
            ++reads;
            ASSERT_GT(i, 0u);
            const ZorvSimTransfer& req = log[i - 1];
            ASSERT_EQ(req.endpoint, 0x02) << "read " << t.seq << " follows no request";
            ASSERT_EQ(req.seq + 1, t.seq);
            const int replyLen = ReplyLength(req);
            ASSERT_GT(replyLen, 0) << "read " << t.seq << " follows command " << int(req.bytes[0]);
            ASSERT_EQ(t.requested, req.length + replyLen);
            ASSERT_EQ(t.result, t.requested);
            if (req.bytes[0] == 0x58)
                ++polls;
            // An item reply carries the kind of the item that was asked for.
            if (req.bytes[0] == 0x66 && req.bytes[3] == 0) {
                ++itemReads;
                const int index = req.bytes[1] | req.bytes[2] << 8;
                ASSERT_EQ(t.bytes[req.length], TableItem(index).kind) << "item " << index;
            }
        } else if (ReplyLength(t) > 0) {
            ASSERT_LT(i + 1, log.size());
            ASSERT_EQ(log[i + 1].endpoint, 0x82) << "request " << t.seq << " not followed by its read";
        }
    }
    RecordProperty("polls", int(polls));
    RecordProperty("transfers", int(log.size()));
    EXPECT_GT(polls, 0u);

    // The three really interleaved: between the first and the last item
    // written, and between the first and the last item read back, the log
    // holds status polls and the watcher's dummy writes.
    auto requestsBetween = [&](uint8_t span, uint8_t other) {
        size_t first = log.size(), last = 0;
        for (size_t i = 0; i < log.size(); ++i) {
            if (log[i].endpoint == 0x02 && log[i].bytes[0] == span) {
                first = std::min(first, i);
                last = i;
            }
        }
        int n = 0;
        for (size_t i = first; i < last; ++i)
            n += log[i].endpoint == 0x02 && log[i].bytes[0] == other;
        return n;
    };
    EXPECT_GE(requestsBetween(0x54, 0x58), 2) << "no status poll during the download";
    EXPECT_GE(requestsBetween(0x54, 0xFF), 2) << "no dummy write during the download";
    EXPECT_GE(requestsBetween(0x66, 0x58), 2) << "no status poll during the read-back";
    EXPECT_GE(requestsBetween(0x66, 0xFF), 2) << "no dummy write during the read-back";
    EXPECT_EQ(itemReads, size_t(kItems));
    EXPECT_GE(reads, polls + 2 * kItems + 1);
    ZORV_USB_CloseDevice();
}

// Closing and reopening the link while three other threads keep using it:
// every call either works (the link was open) or returns -1 (it was closed);
// none ever reaches a handle that is being closed, which the simulator would
// answer with a different error. Run under ThreadSanitizer as well.
TEST(LinkThreads, CloseAndReopenWhileOtherThreadsPoll)
{
    zorvsim_reset();
    // Each transfer spends a little while in the simulated controller before
    // the handle is looked at, so a close that did not wait for transfers
    // under way would often overtake one (it then gets -22 for a handle the
    // simulator no longer knows). Nothing here depends on how long it takes.
    zorvsim_set_latency_us(200);
    zorvsim_use_manual_clock(1);
    ASSERT_EQ(ZORV_USB_OpenDevice(), 1);
    for (int i = 0; i < 4; ++i) {
        const SerialAction a = TableItem(i);
        ASSERT_GT(ZORV_USB_SetSerialAction(uint16_t(i), &a), 0);
    }

    // Per thread: calls that worked, calls refused as closed, anything else.
    struct Tally {
        std::atomic<int> worked{0}, closed{0}, other{0};
        void Count(int result)
        {
            if (result == 1)
                ++worked;
            else if (result == -1)
                ++closed;
            else
                ++other;
        }
    };
    Tally polls, dummies, items;
    std::atomic<int> presenceChecks{0};
    std::atomic<bool> done{false};

    std::thread poller([&] {
        DevStatus s;
        while (!done) {
            polls.Count(ZORV_USB_GetAllStatus(&s));
            std::this_thread::yield();
        }
    });
    std::thread watcher([&] {
        while (!done) {
            (void)ZORV_USB_GetStatus();  // a bus scan: either answer is right
            ++presenceChecks;
            dummies.Count(ZORV_USB_SendDummy());
            std::this_thread::yield();
        }
    });
    std::thread reader([&] {
        uint16_t i = 0;
        while (!done) {
            SerialAction got;
            std::memset(&got, 0, sizeof got);
            const int r = ZORV_USB_GetSerActItem(i, &got);
            items.Count(r);
            const SerialAction want = TableItem(i);
            if (r == 1 && std::memcmp(&got, &want, sizeof got) != 0)
                ++items.other;  // a reply that is not this item's
            i = uint16_t((i + 1) % 4);
            std::this_thread::yield();
        }
    });

    bool progressed = true;
    for (int round = 0; round < 20 && progressed; ++round) {
        // Open: wait until each thread has had a call work, then close.
        const int p = polls.worked, d = dummies.worked, it = items.worked;
        progressed = zorvtest::WaitUntil([&] { return polls.worked > p && dummies.worked > d && items.worked > it; });
        EXPECT_EQ(ZORV_USB_CloseDevice(), 1) << "round " << round;
        // Closed: wait until each has had a call refused, then reopen.
        const int pc = polls.closed, dc = dummies.closed, ic = items.closed;
        progressed = progressed &&
                     zorvtest::WaitUntil([&] { return polls.closed > pc && dummies.closed > dc && items.closed > ic; });
        EXPECT_EQ(ZORV_USB_OpenDevice(), 1) << "round " << round;
        EXPECT_EQ(zorvsim_open_handles(), 1) << "round " << round;
    }
    EXPECT_TRUE(progressed) << "a thread made no progress for a minute";
    done = true;
    poller.join();
    watcher.join();
    reader.join();

    EXPECT_EQ(polls.other, 0);
    EXPECT_EQ(dummies.other, 0);
    EXPECT_EQ(items.other, 0);
    EXPECT_GE(polls.closed, 20);
    EXPECT_GT(presenceChecks, 0);
    EXPECT_EQ(ZORV_USB_CloseDevice(), 1);
    EXPECT_EQ(zorvsim_open_handles(), 0);
}

}  // namespace
