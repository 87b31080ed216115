// Window messages posted from worker threads: delivered in order in the
// receiver's thread, never waited for, dropped when the receiver is gone.
#include "platform/winmsg.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "../support/waituntil.h"

using namespace plat;

namespace {

// One delivered message as the receiver saw it, with the thread whose event loop ran customEvent,
// which the tests compare with the application's thread.
struct Received {
    int message;
    quintptr wParam;
    qintptr lParam;
    QThread* thread;
};

class Receiver : public QObject {
public:
    // When given, deleted is a counter the destructor increments, so a test can confirm the
    // receiver was really destroyed while messages for it were still queued.
    explicit Receiver(std::atomic<int>* deleted = nullptr) : m_pDeleted(deleted) {}
    ~Receiver() override
    {
        if (m_pDeleted)
            ++*m_pDeleted;
    }
    std::vector<Received> received;

protected:
    // Events that WindowMessageEvent::From does not recognise come back as null and are ignored;
    // the rest are recorded in arrival order.
    void customEvent(QEvent* e) override
    {
        const auto* m = WindowMessageEvent::From(e);
        if (!m)
            return;
        received.push_back({m->message(), m->wParam(), m->lParam(), QThread::currentThread()});
    }

private:
    std::atomic<int>* m_pDeleted;
};

}  // namespace

TEST(WindowMessages, WorkerPostsArriveInOrderInTheReceiversThread)
{
    Receiver receiver;
    const int count = 2000;
    // Alternates between two message codes, with wParam i and lParam -i, so order and both
    // parameters can be checked for each index.
    std::thread worker([&receiver] {
        for (int i = 0; i < count; ++i)
            PostWindowMessage(&receiver, 0x1001 + (i % 2), quintptr(i), -qintptr(i));
    });
    // The user-interface thread handles no events meanwhile: the worker must
    // finish posting without waiting for it.
    worker.join();
    // Nothing has arrived before the posted events are processed, so posting only queued the
    // messages.
    EXPECT_TRUE(receiver.received.empty());
    QCoreApplication::sendPostedEvents(&receiver);

    ASSERT_EQ(receiver.received.size(), size_t(count));
    for (int i = 0; i < count; ++i) {
        const Received& r = receiver.received[size_t(i)];
        EXPECT_EQ(r.message, 0x1001 + (i % 2));
        EXPECT_EQ(r.wParam, quintptr(i));
        EXPECT_EQ(r.lParam, -qintptr(i));
        // Each message runs in the application's thread, not in the worker that posted it.
        EXPECT_EQ(r.thread, QCoreApplication::instance()->thread());
    }
}

TEST(WindowMessages, MessagesForADestroyedReceiverAreDropped)
{
    std::atomic<int> deleted{0};
    auto* doomed = new Receiver(&deleted);
    Receiver survivor;
    std::thread worker([doomed, &survivor] {
        for (int i = 0; i < 100; ++i) {
            PostWindowMessage(doomed, 0x1002, quintptr(i));
            PostWindowMessage(&survivor, 0x1001, quintptr(i));
        }
    });
    worker.join();
    delete doomed;  // with 100 messages still queued for it
    // The destructor ran exactly once before any event was processed.
    EXPECT_EQ(deleted.load(), 1);
    // Flushes every queued event; the 100 addressed to the deleted receiver must not be delivered,
    // so only the survivor's codes appear.
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(survivor.received.size(), 100u);
    for (const Received& r : survivor.received)
        EXPECT_EQ(r.message, 0x1001);
}

TEST(WindowMessages, ManyWorkersPostConcurrently)
{
    Receiver receiver;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&receiver, t] {
            for (int i = 0; i < 500; ++i)
                PostWindowMessage(&receiver, 100 + t, quintptr(i));
        });
    for (std::thread& w : workers)
        w.join();
    QCoreApplication::sendPostedEvents(&receiver);
    ASSERT_EQ(receiver.received.size(), 2000u);
    // Each worker's own messages keep their order.
    int next[4] = {0, 0, 0, 0};
    // next[t] counts the messages seen so far from worker t, and each wParam must match it; for
    // example, worker 2's fifth message must carry 4.
    for (const Received& r : receiver.received) {
        // Subtracting 100 from the message code gives the index of the worker that sent it, which
        // must lie in 0 to 3.
        int t = r.message - 100;
        ASSERT_GE(t, 0);
        ASSERT_LT(t, 4);
        EXPECT_EQ(r.wParam, quintptr(next[t]++));
    }
}

TEST(WindowMessages, NullTargetIsIgnored)
{
    // A null target must be accepted and produce no event at all.
    PostWindowMessage(nullptr, 1);
    QCoreApplication::sendPostedEvents();
    SUCCEED() << "no crash";
}

TEST(WindowMessagePortTest, WorkerOutlivingItsTargetStopsPostingSafely)
{
    std::atomic<int> deleted{0};
    auto* target = new Receiver(&deleted);
    // The port is copied into the worker lambda by value; the copy still reports the target's
    // death.
    WindowMessagePort port(target);
    std::atomic<int> posted{0};
    std::atomic<bool> sawGone{false};
    std::thread worker([port, &posted, &sawGone] {
        // Posts until the port reports the target gone.
        for (;;) {
            // post returns false once the target is gone; the worker records that and stops
            // instead of looping on.
            if (!port.post(0x1001, quintptr(posted.load()))) {
                sawGone = true;
                return;
            }
            ++posted;
        }
    });
    // Waits for at least 200 successful posts, so the delete below happens while the worker is
    // still in its loop.
    EXPECT_TRUE(zorvtest::WaitUntil([&posted] { return posted.load() >= 200; })) << posted.load() << " posted";
    delete target;  // while the worker is still posting (it ends once it sees the target gone)
    worker.join();
    EXPECT_TRUE(sawGone.load());
    EXPECT_FALSE(port.isAlive());
    EXPECT_EQ(deleted.load(), 1);
    QCoreApplication::sendPostedEvents();  // nothing left for the dead target
}

TEST(WindowMessagePortTest, DeliversWhileTheTargetLives)
{
    Receiver receiver;
    WindowMessagePort port(&receiver);
    std::thread worker([port] {
        for (int i = 0; i < 50; ++i)
            EXPECT_TRUE(port.post(0x1002, quintptr(i), 7));
    });
    worker.join();
    QCoreApplication::sendPostedEvents(&receiver);
    ASSERT_EQ(receiver.received.size(), 50u);
    // The last of the 50 messages carries wParam 49 and the lParam 7 passed with every post.
    EXPECT_EQ(receiver.received.back().wParam, 49u);
    EXPECT_EQ(receiver.received.back().lParam, 7);
    // A default-constructed port has no target, so its post fails.
    EXPECT_FALSE(WindowMessagePort().post(1));
}
