// The device session without a display, against a scripted controller: what
// it publishes and when (connected only after the open, every signal on the
// session's thread, the polling threads' news posted to it), how it takes
// the link down on request, after a loss and at the end, the auto-read
// switch, and the sequence and firmware links that forward to the one link
// the session was given.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

#include <functional>
#include <system_error>
#include <thread>

#include "fakelink.h"
#include "seqtransfer.h"
#include "session/devicesession.h"
#include "softupdate.h"

#include "../support/qtprinters.h"
#include "../support/waituntil.h"

namespace {

// The scripted controller, recording the table and firmware calls with
// their arguments.
class RecordingLink : public FakeLink {
public:
    // Each call is stored as "Name(argument)", or as the bare name when there is no argument.
    QStringList calls;

    // Each override returns a fixed positive result; the forwarding test only checks that it is
    // above zero.
    int SetSerialAction(uint16_t index, const SerialAction*) override { return Record("SetSerialAction", index, 6); }
    int SetResetSerial(uint16_t index, const SerialAction*) override { return Record("SetResetSerial", index, 6); }
    int GetSerActCnt(uint16_t* count) override
    {
        *count = 12;
        return Record("GetSerActCnt", -1, 1);
    }
    int GetRstSerCnt(uint16_t* count) override
    {
        *count = 3;
        return Record("GetRstSerCnt", -1, 1);
    }
    int GetSerActItem(uint16_t index, SerialAction*) override { return Record("GetSerActItem", index, 1); }
    int GetRstSerItem(uint16_t index, SerialAction*) override { return Record("GetRstSerItem", index, 1); }
    int ExcSerailAction(uint16_t firstIndex) override { return Record("ExcSerailAction", firstIndex, 3); }
    int ExcResetSerail(uint16_t firstIndex) override { return Record("ExcResetSerail", firstIndex, 3); }
    int SerailActionStop(uint8_t mode) override { return Record("SerailActionStop", mode, 2); }
    int SerailActionContinue() override { return Record("SerailActionContinue", -1, 1); }
    int TransmitSoftUpdate(const SoftUpdFrame* frame, SoftUpdReply*, int timeoutMs) override
    {
        // The frame's stage and the timeout are recorded, so a test sees both passed through
        // unchanged.
        calls << QStringLiteral("TransmitSoftUpdate(%1,%2)").arg(frame->stage).arg(timeoutMs);
        return 1;
    }

private:
    int Record(const char* name, int argument, int result)
    {
        // A negative argument leaves out the parenthesis. Record("GetSerActCnt", -1, 1) gives
        // "GetSerActCnt", and Record("SetSerialAction", 7, 6) gives "SetSerialAction(7)".
        calls << (argument < 0 ? QString::fromLatin1(name)
                               : QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(argument));
        return result;
    }
};

// Every signal of the session in the order it came, with the connection
// state the session reported at that moment and the thread it came on.
class SignalLog : public QObject {
public:
    explicit SignalLog(CDeviceSession& session) : m_session(session)
    {
        // Each signal records its name and IsConnected() at that moment. onSessionThread is
        // and-ed, so one signal on another thread keeps it false.
        const auto add = [this](const QString& what) {
            names << what;
            connectedWhenSeen << m_session.IsConnected();
            onSessionThread = onSessionThread && QThread::currentThread() == m_session.thread();
        };
        connect(&session, &CDeviceSession::connectionChanged, this,
                [add](int connected) { add(QStringLiteral("connectionChanged(%1)").arg(connected)); });
        connect(&session, &CDeviceSession::connected, this, [add] { add(QStringLiteral("connected")); });
        connect(&session, &CDeviceSession::connectFailed, this, [add] { add(QStringLiteral("connectFailed")); });
        connect(&session, &CDeviceSession::threadStartFailed, this,
                [add] { add(QStringLiteral("threadStartFailed")); });
        connect(&session, &CDeviceSession::disconnected, this, [add] { add(QStringLiteral("disconnected")); });
        connect(&session, &CDeviceSession::disconnectFailed, this, [add] { add(QStringLiteral("disconnectFailed")); });
        connect(&session, &CDeviceSession::deviceLost, this, [add] { add(QStringLiteral("deviceLost")); });
        connect(&session, &CDeviceSession::aboutToClose, this, [add] { add(QStringLiteral("aboutToClose")); });
        connect(&session, &CDeviceSession::autoReadChanged, this,
                [add](int on) { add(QStringLiteral("autoReadChanged(%1)").arg(on)); });
        // Status updates are only counted and kept out of names, so the name lists stay the same
        // however often the polling reads.
        connect(&session, &CDeviceSession::statusUpdated, this, [this] {
            ++statusUpdates;
            onSessionThread = onSessionThread && QThread::currentThread() == m_session.thread();
        });
    }

    QStringList names;
    QList<bool> connectedWhenSeen;
    int statusUpdates = 0;
    bool onSessionThread = true;

private:
    // The log must not outlive the session. In the fixture it is declared after the session, so it
    // is destroyed first.
    CDeviceSession& m_session;
};

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The threads' sleeps are short, so the tests follow them quickly;
        // a stop ends them at once.
        m_session.Poller().SetSleepFunction([](int, const std::function<bool()>& stop) {
            for (int i = 0; i < 2 && !stop(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }

    // Both polling threads must have stopped.
    bool PollingStopped()
    {
        return !m_session.Poller().IsReadStatusRunning() && !m_session.Poller().IsWatchDeviceRunning();
    }

    RecordingLink m_link;
    CDeviceSession m_session{&m_link};
    SignalLog m_log{m_session};
};

TEST_F(SessionTest, ConnectOpensStartsThePollingAndPublishesOnlyThen)
{
    m_session.SetAutoRead(true);
    // SetAutoRead may itself publish autoReadChanged, so the log is cleared to see only what the
    // connect publishes.
    m_log.names.clear();
    m_log.connectedWhenSeen.clear();

    EXPECT_EQ(m_session.ConnectDevice(), CDeviceSession::ConnectResult::Connected);
    EXPECT_EQ(m_link.opens.load(), 1);
    EXPECT_TRUE(m_session.IsConnected());
    EXPECT_TRUE(m_session.Poller().IsReadStatusRunning());
    EXPECT_TRUE(m_session.Poller().IsWatchDeviceRunning());
    // The two signals arrive in this order, and the session already reports connected at both.
    EXPECT_EQ(m_log.names, (QStringList{"connectionChanged(1)", "connected"}));
    EXPECT_EQ(m_log.connectedWhenSeen, (QList<bool>{true, true}));

    // Connected already: nothing at all.
    EXPECT_EQ(m_session.ConnectDevice(), CDeviceSession::ConnectResult::AlreadyConnected);
    EXPECT_EQ(m_link.opens.load(), 1);
    EXPECT_EQ(m_log.names.size(), 2);
}

TEST_F(SessionTest, AFailedOpenPublishesOnlyTheFailure)
{
    m_session.SetAutoRead(true);
    m_log.names.clear();
    m_log.connectedWhenSeen.clear();
    // An open result of zero fails the connect.
    m_link.openResult = 0;
    EXPECT_EQ(m_session.ConnectDevice(), CDeviceSession::ConnectResult::OpenFailed);
    EXPECT_FALSE(m_session.IsConnected());
    EXPECT_TRUE(PollingStopped());
    EXPECT_EQ(m_log.names, QStringList{"connectFailed"});
    EXPECT_EQ(m_log.connectedWhenSeen, QList<bool>{false});
    // A failed open leaves the auto-read switch as the operator set it.
    EXPECT_TRUE(m_session.IsAutoRead());
}

TEST_F(SessionTest, ThreadsThatCannotBeCreatedLeaveTheConnectionAndSwitchAutoReadOff)
{
    m_session.SetAutoRead(true);
    m_log.names.clear();
    // Every thread start now throws, as a thread creation refused by the system would.
    m_session.Poller().SetThreadStarterForTesting([](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    EXPECT_EQ(m_session.ConnectDevice(), CDeviceSession::ConnectResult::Connected);
    EXPECT_TRUE(m_session.IsConnected());
    EXPECT_FALSE(m_session.IsAutoRead());
    EXPECT_TRUE(PollingStopped());
    // The connection stands even though no polling thread could start. The switch is turned off
    // before the two start failures are reported, and connected still comes last.
    EXPECT_EQ(m_log.names, (QStringList{"connectionChanged(1)", "autoReadChanged(0)", "threadStartFailed",
                                        "threadStartFailed", "connected"}));

    // Switching it on again tries once more; it stays off when that fails.
    m_log.names.clear();
    // Toggling on tries the start again, reports one more failure and returns false, with the
    // switch still off.
    EXPECT_FALSE(m_session.ToggleAutoRead());
    EXPECT_FALSE(m_session.IsAutoRead());
    EXPECT_EQ(m_log.names, QStringList{"threadStartFailed"});
    // Clearing the starter restores normal thread creation, so the same toggle now succeeds.
    m_session.Poller().SetThreadStarterForTesting(nullptr);
    EXPECT_TRUE(m_session.ToggleAutoRead());
    EXPECT_TRUE(m_session.Poller().IsReadStatusRunning());
}

TEST_F(SessionTest, StatusReadsArePostedToTheSessionsThread)
{
    DevStatus status{};
    status.axis[0].position = 12.5f;
    status.axis[5].position = -3.25f;
    status.inputPorts = 0x0201;
    m_link.SetStatus(status);
    m_session.SetAutoRead(true);
    ASSERT_EQ(m_session.ConnectDevice(), CDeviceSession::ConnectResult::Connected);
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return m_log.statusUpdates >= 3; }, zorvtest::Events::Process));
    EXPECT_TRUE(m_log.onSessionThread);
    EXPECT_EQ(m_session.Snapshot().inputPorts, 0x0201);
    // The positions come back in axis order, with axes that were never set read as zero.
    EXPECT_EQ(m_session.ReadPositions(), (std::array<float, ZORV_AXIS_COUNT>{12.5f, 0, 0, 0, 0, -3.25f}));
    EXPECT_STREQ(m_session.DisplayFields().axis[0].positionText, "12.500");
}

TEST_F(SessionTest, ALossClosesTheLinkOnceAndIsReportedOnTheSessionsThread)
{
    m_session.SetAutoRead(true);
    ASSERT_EQ(m_session.ConnectDevice(), CDeviceSession::ConnectResult::Connected);
    m_log.names.clear();
    m_log.connectedWhenSeen.clear();

    // The watch thread's presence check now fails, which starts the loss handling.
    m_link.present = false;
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return m_log.names.contains("deviceLost"); }, zorvtest::Events::Process));
    // The session warns before it closes, then publishes the new state, then the loss.
    EXPECT_EQ(m_log.names, (QStringList{"aboutToClose", "connectionChanged(0)", "deviceLost"}));
    // The link is still open when the windows hear it is about to close.
    EXPECT_EQ(m_log.connectedWhenSeen, (QList<bool>{true, false, false}));
    EXPECT_TRUE(m_log.onSessionThread);
    EXPECT_FALSE(m_session.IsConnected());
    EXPECT_TRUE(PollingStopped());
    // The loss closes the link once, and the polling is stopped as well.
    EXPECT_EQ(m_link.closes.load(), 1);
    EXPECT_TRUE(m_session.IsAutoRead());  // the switch is the operator's, not the link's

    // Lost again while disconnected (the firmware dialog's report): told,
    // nothing closed.
    m_log.names.clear();
    // A loss reported while disconnected is passed on as deviceLost but closes nothing.
    m_session.OnDeviceLost();
    EXPECT_EQ(m_log.names, QStringList{"deviceLost"});
    EXPECT_EQ(m_link.closes.load(), 1);
}

TEST_F(SessionTest, DisconnectStopsThePollingBeforeItClosesAndCanBeRepeatedAfterAFailure)
{
    m_session.SetAutoRead(true);
    ASSERT_EQ(m_session.ConnectDevice(), CDeviceSession::ConnectResult::Connected);
    m_log.names.clear();

    // A close result of zero fails the disconnect.
    m_link.closeResult = 0;
    EXPECT_EQ(m_session.DisconnectDevice(), CDeviceSession::DisconnectResult::CloseFailed);
    EXPECT_TRUE(m_session.IsConnected());
    // The polling is stopped before the close is tried, so it stays stopped even though the close
    // failed and the session still counts as connected.
    EXPECT_TRUE(PollingStopped());
    EXPECT_EQ(m_log.names, (QStringList{"aboutToClose", "disconnectFailed"}));

    m_log.names.clear();
    m_link.closeResult = 1;
    EXPECT_EQ(m_session.DisconnectDevice(), CDeviceSession::DisconnectResult::Closed);
    EXPECT_FALSE(m_session.IsConnected());
    // The retry publishes the full disconnect sequence.
    EXPECT_EQ(m_log.names, (QStringList{"aboutToClose", "connectionChanged(0)", "disconnected"}));
    // Both closes are counted, including the one that failed.
    EXPECT_EQ(m_link.closes.load(), 2);

    m_log.names.clear();
    // Disconnecting while disconnected returns NotConnected and publishes nothing.
    EXPECT_EQ(m_session.DisconnectDevice(), CDeviceSession::DisconnectResult::NotConnected);
    EXPECT_TRUE(m_log.names.isEmpty());
}

TEST_F(SessionTest, AutoReadStartsAndStopsTheReadThreadOnlyWhileConnected)
{
    EXPECT_TRUE(m_session.ToggleAutoRead());
    EXPECT_TRUE(m_session.IsAutoRead());
    // The switch turns on while disconnected, but no thread starts until the connect.
    EXPECT_FALSE(m_session.Poller().IsReadStatusRunning());  // disconnected: nothing starts
    ASSERT_EQ(m_session.ConnectDevice(), CDeviceSession::ConnectResult::Connected);
    EXPECT_TRUE(m_session.Poller().IsReadStatusRunning());
    EXPECT_TRUE(m_session.ToggleAutoRead());
    // Switching off stops only the read thread; the watch thread goes on.
    EXPECT_FALSE(m_session.Poller().IsReadStatusRunning());
    EXPECT_TRUE(m_session.Poller().IsWatchDeviceRunning());
    m_session.SetAutoRead(true);
    EXPECT_TRUE(m_session.Poller().IsReadStatusRunning());
    // filter() keeps every name containing the text, so these are the switch's three changes in
    // order.
    EXPECT_EQ(m_log.names.filter("autoReadChanged"),
              (QStringList{"autoReadChanged(1)", "autoReadChanged(0)", "autoReadChanged(1)"}));
}

TEST_F(SessionTest, TheEndClosesAConnectedLinkWithoutASignal)
{
    {
        // These sessions share the fixture's link, so its close count covers them as well. The
        // fixture's own session is never connected in this test.
        CDeviceSession session(&m_link);
        SignalLog log(session);
        session.SetAutoRead(true);
        ASSERT_EQ(session.ConnectDevice(), CDeviceSession::ConnectResult::Connected);
        log.names.clear();
        // Shutdown closes the link without publishing anything.
        session.Shutdown();
        EXPECT_FALSE(session.IsConnected());
        EXPECT_TRUE(log.names.isEmpty());
        EXPECT_EQ(m_link.closes.load(), 1);
    }
    EXPECT_EQ(m_link.closes.load(), 1);  // the destructor closes nothing twice

    {
        CDeviceSession session(&m_link);
        ASSERT_EQ(session.ConnectDevice(), CDeviceSession::ConnectResult::Connected);
    }
    EXPECT_EQ(m_link.closes.load(), 2);
}

// Each call of the editors' and the firmware engine's links, and the call it
// must make on the session's link.
struct ForwardCase {
    const char* name;
    std::function<int(CDeviceSession&)> call;
    const char* expected;
};

TEST_F(SessionTest, TheSequenceAndFirmwareLinksForwardToTheSessionsLink)
{
    const SerialAction item{};
    // The first value is the stage, which the expected text shows as 3.
    const SoftUpdFrame frame{3, 0, 0, {}};
    const ForwardCase cases[] = {
        {"action item", [&](CDeviceSession& s) { return s.SequenceLink().SetItem(SeqTable::Action, 7, &item); },
         "SetSerialAction(7)"},
        {"reset item", [&](CDeviceSession& s) { return s.SequenceLink().SetItem(SeqTable::Reset, 2, &item); },
         "SetResetSerial(2)"},
        {"action count",
         [](CDeviceSession& s) {
             uint16_t n = 0;
             const int r = s.SequenceLink().GetCount(SeqTable::Action, &n);
             // If the count was not passed back through the out parameter, -100 makes the
             // positive-result check fail.
             return n == 12 ? r : -100;
         },
         "GetSerActCnt"},
        {"reset count",
         [](CDeviceSession& s) {
             uint16_t n = 0;
             const int r = s.SequenceLink().GetCount(SeqTable::Reset, &n);
             return n == 3 ? r : -100;
         },
         "GetRstSerCnt"},
        {"action read",
         [](CDeviceSession& s) {
             SerialAction a{};
             return s.SequenceLink().GetItem(SeqTable::Action, 4, &a);
         },
         "GetSerActItem(4)"},
        {"reset read",
         [](CDeviceSession& s) {
             SerialAction a{};
             return s.SequenceLink().GetItem(SeqTable::Reset, 1, &a);
         },
         "GetRstSerItem(1)"},
        {"run actions", [](CDeviceSession& s) { return s.SequenceLink().Run(SeqTable::Action, 5); },
         "ExcSerailAction(5)"},
        {"run resets", [](CDeviceSession& s) { return s.SequenceLink().Run(SeqTable::Reset, 0); }, "ExcResetSerail(0)"},
        {"terminate", [](CDeviceSession& s) { return s.SequenceLink().Stop(1); }, "SerailActionStop(1)"},
        {"pause", [](CDeviceSession& s) { return s.SequenceLink().Stop(0); }, "SerailActionStop(0)"},
        {"continue", [](CDeviceSession& s) { return s.SequenceLink().Continue(); }, "SerailActionContinue"},
        {"firmware frame",
         [&](CDeviceSession& s) {
             SoftUpdReply reply{};
             return s.FirmwareLink().TransmitSoftUpdate(&frame, &reply, 1000);
         },
         "TransmitSoftUpdate(3,1000)"},
    };
    for (const ForwardCase& c : cases) {
        m_link.calls.clear();
        EXPECT_GT(c.call(m_session), 0) << c.name;
        // Exactly one recorded call per case shows that each call is forwarded once, with no extra
        // calls to the link.
        EXPECT_EQ(m_link.calls, QStringList{QString::fromLatin1(c.expected)}) << c.name;
    }

    // The firmware engine's presence check, close and open are the link's.
    m_link.present = false;
    // The firmware link's presence check reports the link's present flag.
    EXPECT_FALSE(m_session.FirmwareLink().GetStatus());
    m_link.present = true;
    EXPECT_TRUE(m_session.FirmwareLink().GetStatus());
    EXPECT_EQ(m_session.FirmwareLink().CloseDevice(), 1);
    EXPECT_EQ(m_session.FirmwareLink().OpenDevice(), 1);
    // Each of these calls reaches the session's link once.
    EXPECT_EQ(m_link.closes.load(), 1);
    EXPECT_EQ(m_link.opens.load(), 1);
}

}  // namespace
