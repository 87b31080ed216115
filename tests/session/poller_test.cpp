// The polling threads against a scripted controller. Their sleeps are
// replaced by a test sleep that counts the cycles, so the tests follow the
// threads' progress without depending on real time.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <future>
#include <thread>

#include "../support/waituntil.h"
#include "fakelink.h"
#include "platform/winmsg.h"
#include "resource.h"
#include "session/statuspoller.h"

namespace {

// Counts the window messages it receives.
class MessageSink : public QObject {
public:
    // Both counters change only inside event(), which runs when the test thread's event loop
    // delivers a posted message. The tests therefore wait with Events::Process or call
    // processEvents() before they read them.
    int updated = 0;
    int disconnected = 0;

protected:
    bool event(QEvent* e) override
    {
        // An event that is not a window message goes to the base handler unchanged.
        const auto* posted = plat::WindowMessageEvent::From(e);
        if (!posted)
            return QObject::event(e);
        const int message = posted->message();
        if (message == res::WM_DEVSTATUS_UPDATED)
            ++updated;
        else if (message == res::WM_DEV_DISCONNECTED)
            ++disconnected;
        // Any window message is marked handled, including messages with other numbers. Those are
        // neither counted nor passed on.
        return true;
    }
};

// The members are constructed in declaration order, so the link and the sink exist before the
// poller that is given them. They are destroyed in reverse order, so the poller goes first.
class PollerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counts per duration let a test follow one loop by its sleep length. The watch-thread
        // test reads m_sleeps80 to count its idle cycles.
        m_poller.SetSleepFunction([this](int ms, const std::function<bool()>& stop) {
            if (ms == 50)
                ++m_sleeps50;
            else if (ms == 80)
                ++m_sleeps80;
            else if (ms == 100)
                ++m_sleeps100;
            // Yield briefly so the test thread runs; a stop ends the wait.
            for (int i = 0; i < 2 && !stop(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }

    FakeLink m_link;
    MessageSink m_sink;
    CStatusPoller m_poller{m_link, &m_sink};
    // These are atomic because the sleep function runs on the poller's threads while the test
    // thread reads the counts.
    std::atomic<int> m_sleeps50{0}, m_sleeps80{0}, m_sleeps100{0};
};

TEST_F(PollerTest, ReadThreadConvertsAndPostsEachSuccessfulRead)
{
    DevStatus status{};
    status.axis[0].position = 12.5f;
    status.axis[2].stepPosition = -42;
    // 0x0201 is 0x200 | 0x1, so bits 9 and 0 are set and bit 1 is clear. That is why inputPort[9]
    // and inputPort[0] are true below and inputPort[1] is false.
    status.inputPorts = 0x0201;
    m_link.SetStatus(status);
    ASSERT_TRUE(m_poller.StartReadStatusThread());
    EXPECT_TRUE(m_poller.IsReadStatusRunning());
    // Waiting for three updates shows that reads keep being posted, not just the first one.
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return m_sink.updated >= 3; }, zorvtest::Events::Process));
    m_poller.StopReadStatusThread();
    EXPECT_FALSE(m_poller.IsReadStatusRunning());

    const DevStatusFields fields = m_poller.DisplayFields();
    // 12.5f comes out with three decimals as "12.500".
    EXPECT_STREQ(fields.axis[0].positionText, "12.500");
    EXPECT_EQ(fields.axis[2].stepPosition, -42);
    EXPECT_TRUE(fields.inputPort[0]);
    EXPECT_TRUE(fields.inputPort[9]);
    EXPECT_FALSE(fields.inputPort[1]);
    EXPECT_EQ(m_poller.Snapshot().inputPorts, 0x0201);
}

TEST_F(PollerTest, FailedReadsKeepTheSnapshotAndPostNothing)
{
    DevStatus status{};
    status.axis[1].position = 3.0f;
    m_link.SetStatus(status);
    // A good snapshot is taken first, synchronously on this thread, so each failure has something
    // to leave untouched.
    ASSERT_TRUE(m_poller.ReadStatusOnce());

    // A result of zero and two negative results are each treated as a failed read.
    for (int failure : {0, -1, -110}) {
        DevStatus other{};
        other.axis[1].position = 99.0f;
        m_link.SetStatus(other);
        m_link.readResult = failure;
        // The wait counts reads on the link rather than messages, because a failed read posts
        // nothing to wait for.
        const int readsBefore = m_link.statusReads;
        // Each pass starts the thread again after the previous pass stopped it.
        ASSERT_TRUE(m_poller.StartReadStatusThread());
        ASSERT_TRUE(
            zorvtest::WaitUntil([&] { return m_link.statusReads >= readsBefore + 3; }, zorvtest::Events::Process));
        m_poller.StopReadStatusThread();
        // Any message that the failed reads had posted reaches the sink here, before the count is
        // checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(m_sink.updated, 0) << failure;
        // The 99.0 from the failing link never replaces the 3.0 from the good read.
        EXPECT_EQ(m_poller.Snapshot().axis[1].position, 3.0f) << failure;
        EXPECT_STREQ(m_poller.DisplayFields().axis[1].positionText, "3.000") << failure;
    }
}

TEST_F(PollerTest, PauseKeepsTheReadThreadAwayFromTheController)
{
    ASSERT_TRUE(m_poller.StartReadStatusThread());
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return m_link.statusReads >= 1; }, zorvtest::Events::Process));
    // The flag is written directly, with no wait for a read under way. A read that had already
    // passed the check may still finish after this.
    m_poller.m_bPauseReadStatus = 1;
    // Once a pause cycle has begun, no read may follow while paused.
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return m_poller.PauseCycles() >= 1; }, zorvtest::Events::Process));
    const int reads = m_link.statusReads;
    // Twenty pause cycles with an unchanged count show the pause holds across many cycles, not
    // just one.
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return m_poller.PauseCycles() >= 20; }, zorvtest::Events::Process));
    EXPECT_EQ(m_link.statusReads, reads);
    m_poller.m_bPauseReadStatus = 0;
    // Clearing the flag lets reads resume on the same thread.
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return m_link.statusReads > reads; }, zorvtest::Events::Process));
    m_poller.StopReadStatusThread();
}

TEST_F(PollerTest, StoppingClearsThePauseAndStartingTwiceKeepsOneThread)
{
    ASSERT_TRUE(m_poller.StartReadStatusThread());
    // A second start while the thread runs still reports success.
    ASSERT_TRUE(m_poller.StartReadStatusThread());
    m_poller.m_bPauseReadStatus = 1;
    m_poller.StopReadStatusThread();
    // Stopping resets the pause, so the next start reads at once.
    EXPECT_EQ(m_poller.m_bPauseReadStatus.load(), 0);
    m_poller.StopReadStatusThread();  // not running: nothing happens
    EXPECT_FALSE(m_poller.IsReadStatusRunning());
}

TEST_F(PollerTest, WatchThreadReportsALossOncePerStart)
{
    const struct {
        bool present;
        int dummyResult;
    } losses[] = {{false, 1}, {true, 0}, {true, -19}};
    for (const auto& loss : losses) {
        // The previous pass left the link lost, so each pass starts from a present link with a
        // succeeding dummy.
        m_sink.disconnected = 0;
        m_link.present = true;
        m_link.dummyResult = 1;
        ASSERT_TRUE(m_poller.StartWatchDeviceThread());
        ASSERT_TRUE(zorvtest::WaitUntil([&] { return m_link.dummies >= 2; }, zorvtest::Events::Process));
        // Two healthy cycles post no disconnect.
        EXPECT_EQ(m_sink.disconnected, 0);

        m_link.present = loss.present;
        m_link.dummyResult = loss.dummyResult;
        ASSERT_TRUE(zorvtest::WaitUntil([&] { return m_sink.disconnected >= 1; }, zorvtest::Events::Process));
        // Afterwards the thread only idles: more cycles, no more reports.
        const int idle = m_sleeps80;
        ASSERT_TRUE(zorvtest::WaitUntil([&] { return m_sleeps80 >= idle + 10; }, zorvtest::Events::Process));
        QCoreApplication::processEvents();
        EXPECT_EQ(m_sink.disconnected, 1);
        m_poller.StopWatchDeviceThread();
        EXPECT_FALSE(m_poller.IsWatchDeviceRunning());
    }
}

TEST_F(PollerTest, WatchThreadChecksPresenceThenSendsTheDummy)
{
    ASSERT_TRUE(m_poller.StartWatchDeviceThread());
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return m_link.dummies >= 5; }, zorvtest::Events::Process));
    m_poller.StopWatchDeviceThread();
    // One presence check per cycle, each followed by one dummy write (the
    // last cycle may have been stopped between the two).
    EXPECT_GE(m_link.statusChecks.load(), m_link.dummies.load());
    EXPECT_LE(m_link.statusChecks.load(), m_link.dummies.load() + 1);
    EXPECT_EQ(m_link.statusReads.load(), 0);
}

// The scripted controller whose status reads wait, while the gate is shut,
// until the test opens it: a read under way for as long as the test wants.
class GatedReadLink : public FakeLink {
public:
    // The gate is open by default, so reads pass straight through to the scripted status.
    std::atomic<bool> gateOpen{true};
    // This is set while a read is held at the gate, so a test knows a read is under way inside the
    // link.
    std::atomic<bool> waiting{false};

    int GetAllStatus(DevStatus* status) override
    {
        if (!gateOpen) {
            waiting = true;
            // If the wait gives up, a failure is recorded but the read still goes on.
            if (!zorvtest::WaitUntil([this] { return gateOpen.load(); }))
                ADD_FAILURE() << "the gate was never opened";
            waiting = false;
        }
        // The base read, which statusReads counts, runs only after the gate. A held read is
        // therefore not counted yet, as the pause test checks.
        return FakeLink::GetAllStatus(status);
    }
};

class PollerPauseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Here the sleep function does not count cycles; it only yields and ends early on a stop.
        m_poller.SetSleepFunction([](int, const std::function<bool()>& stop) {
            for (int i = 0; i < 2 && !stop(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }
    void TearDown() override
    {
        // Opening the gate first lets a read held there return before the read thread is stopped.
        m_link.gateOpen = true;
        m_poller.StopReadStatusThread();
    }

    GatedReadLink m_link;
    MessageSink m_sink;
    CStatusPoller m_poller{m_link, &m_sink};
};

TEST_F(PollerPauseTest, SettingThePauseWaitsForTheReadUnderWayAndNoReadFollows)
{
    m_link.gateOpen = false;
    ASSERT_TRUE(m_poller.StartReadStatusThread());
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return m_link.waiting.load(); }));

    // The read thread looked at the flag before it was set and is inside its
    // read: the pause returns only once that read has.
    std::future<bool> paused = std::async(std::launch::async, [&] { return m_poller.SetPauseReadStatus(1); });
    EXPECT_EQ(paused.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
        << "the pause returned while a status read was under way";
    EXPECT_EQ(m_link.statusReads.load(), 0);
    m_link.gateOpen = true;
    // Once the gate opens, the held read finishes and the pause returns true. That read is the
    // only one counted.
    EXPECT_TRUE(paused.get());
    EXPECT_EQ(m_link.statusReads.load(), 1);

    // From here on the thread only idles.
    const unsigned cycles = m_poller.PauseCycles();
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return m_poller.PauseCycles() >= cycles + 10; }));
    EXPECT_EQ(m_link.statusReads.load(), 1);
    EXPECT_TRUE(m_poller.SetPauseReadStatus(0));
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return m_link.statusReads.load() > 1; }));
}

TEST_F(PollerPauseTest, WithoutAReadUnderWayThePauseReturnsAtOnce)
{
    // No thread at all, then a thread that idles in its sleep.
    EXPECT_TRUE(m_poller.SetPauseReadStatus(1));
    EXPECT_TRUE(m_poller.SetPauseReadStatus(0));
    ASSERT_TRUE(m_poller.StartReadStatusThread());
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return m_link.statusReads.load() >= 2; }));
    // The thread is between reads in its short sleep, so nothing needs to be waited for.
    EXPECT_TRUE(m_poller.SetPauseReadStatus(1));
    EXPECT_EQ(m_poller.m_bPauseReadStatus.load(), 1);
}

TEST_F(PollerPauseTest, AReadThatDoesNotReturnIsWaitedForOnlySoLong)
{
    m_link.gateOpen = false;
    ASSERT_TRUE(m_poller.StartReadStatusThread());
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return m_link.waiting.load(); }));
    // The wait ends (after CStatusPoller::kPauseAckTimeoutMs) with the
    // pause set all the same.
    EXPECT_FALSE(m_poller.SetPauseReadStatus(1));
    EXPECT_EQ(m_poller.m_bPauseReadStatus.load(), 1);
}

TEST(PollerRealSleep, StopEndsTheSleepsAndTheThreads)
{
    FakeLink link;
    MessageSink sink;
    for (int round = 0; round < 5; ++round) {
        // No sleep function is set, so the poller's own sleeps run. The stops must end them for
        // each round to finish.
        CStatusPoller poller(link, &sink);
        ASSERT_TRUE(poller.StartReadStatusThread());
        ASSERT_TRUE(poller.StartWatchDeviceThread());
        // sink.updated adds up across rounds, so round n waits until more than n updates have
        // arrived in all.
        ASSERT_TRUE(zorvtest::WaitUntil([&] { return sink.updated > round; }, zorvtest::Events::Process));
        poller.StopReadStatusThread();
        poller.StopWatchDeviceThread();
        EXPECT_FALSE(poller.IsReadStatusRunning());
        EXPECT_FALSE(poller.IsWatchDeviceRunning());
    }
}

}  // namespace
