// "下载" of the action table editor in the main frame, with auto read on,
// against the simulated controller: the polling thread leaves the link
// alone from the first item to the last, and a download that fails part-way
// (the controller unplugged, or writes refused, after k items) ends as the
// operator must see it: the progress dialog gone, reading resumed, and for a
// lost controller the frame's notice.
//
// The polling threads are brought to a known place before each download, so
// that what the transfer log shows depends on the code, never on where the
// threads happened to be: the watch thread waits inside its presence check
// (the frame's link holds it) and the read thread in its sleep after a
// status read, which ends once the download has begun (the pause flag set,
// or a request to the controller, which nothing else makes meanwhile).
#include "../frame/frametest.h"

#include <QProgressBar>

#include <atomic>
#include <functional>
#include <ostream>
#include <thread>
#include <vector>

#include "../customclass/actiontestutil.h"
#include "../support/forwardinglink.h"
#include "editors/downloadprogressdlg.h"
#include "editors/seractiondlg.h"
#include "motion/actionopdlg.h"
#include "serialactionlist.h"

namespace {

constexpr uint8_t kStatusRead = 0x58;  // ZORV_USB_GetAllStatus
constexpr uint8_t kActionItem = 0x54;  // ZORV_USB_SetSerialAction
constexpr int kDownloadButton = 1115;

// Index in the simulator's log of every OUT packet whose first byte is code.
std::vector<size_t> OutPacketIndexes(uint8_t code)
{
    std::vector<size_t> at;
    ZorvSimTransfer t;
    for (size_t i = 0; zorvsim_log_get(i, &t); ++i)
        if (t.endpoint == 0x02 && t.length > 0 && t.bytes[0] == code)
            at.push_back(i);
    return at;
}

// The real link; while the watch thread is held it waits at the start of
// its presence check or dummy write, before anything reaches the bus.
class WatchHoldingLink : public ForwardingLink {
public:
    void HoldWatch(bool hold) { m_hold = hold; }
    bool WatchWaiting() const { return m_waiting; }
    // While set, each status read lingers on its thread before it goes to
    // the bus, until a table item has gone out or 30 ms have passed (a read
    // thread held up between its look at the pause flag and its transfer,
    // for as long as a download that began meanwhile could be under way),
    // and each item waits a moment before it goes (the window's thread busy
    // between two items), which lets such a read in.
    void Linger(bool linger) { m_linger = linger; }

    int GetAllStatus(DevStatus* status) override
    {
        if (m_linger) {
            const size_t items = OutPacketIndexes(kActionItem).size();
            (void)zorvtest::WaitUntil([items] { return OutPacketIndexes(kActionItem).size() > items; },
                                      zorvtest::Events::Leave, std::chrono::milliseconds(30));
        }
        return ForwardingLink::GetAllStatus(status);
    }
    int SetSerialAction(uint16_t index, const SerialAction* action) override
    {
        if (m_linger)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return ForwardingLink::SetSerialAction(index, action);
    }

    bool GetStatus() override
    {
        WaitWhileHeld();
        return ForwardingLink::GetStatus();
    }
    int SendDummy() override
    {
        WaitWhileHeld();
        return ForwardingLink::SendDummy();
    }

private:
    void WaitWhileHeld()
    {
        if (!m_hold)
            return;
        m_waiting = true;
        if (!zorvtest::WaitUntil([this] { return !m_hold; }))
            ADD_FAILURE() << "the watch thread was never let go";
        m_waiting = false;
    }

    std::atomic<bool> m_hold{false};
    std::atomic<bool> m_waiting{false};
    std::atomic<bool> m_linger{false};
};

class EditorDownloadTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        if (HasFatalFailure())
            return;
        CMainFrame* frame = NewFrame(&m_link, /*show=*/false);
        std::atomic<int>& pause = frame->Session().Poller().m_bPauseReadStatus;
        // The read thread's sleep after a status read (100 ms) waits, while
        // asked, until a download has begun; every other sleep is an
        // ordinary one that a stop request ends.
        frame->Session().Poller().SetSleepFunction([this, &pause](int ms, const std::function<bool()>& stop) {
            if (ms == 100 && m_readFreely)
                return;  // the next read at once
            if (ms == 100 && m_parkRead) {
                const unsigned long requests = zorvsim_request_count();
                m_readParked = true;
                if (!zorvtest::WaitUntil(
                        [&] { return stop() || pause.load() == 1 || zorvsim_request_count() > requests; }))
                    ADD_FAILURE() << "no download began";
                m_parkRead = false;
                m_readParked = false;
                return;
            }
            (void)zorvtest::WaitUntil(stop, zorvtest::Events::Leave, std::chrono::milliseconds(ms));
        });
        frame->OnCommand(res::IDC_AUTO_READ);
        frame->OnCommand(res::ID_CONNECT_DEVICE);
        ASSERT_TRUE(frame->Session().IsConnected());
        ASSERT_TRUE(frame->Session().Poller().IsReadStatusRunning());
        m_boxes.clear();  // "成功启动设备!"
        m_editor = frame->ActionOpDlg()->SerActionDlg();
        m_editor->ActionList()->ClearAll();
    }

    void TearDown() override
    {
        m_link.HoldWatch(false);
        m_link.Linger(false);
        m_readFreely = false;
        m_parkRead = false;
        FrameTest::TearDown();
    }

    void FillDelays(int n)
    {
        CSerialActionList* list = m_editor->ActionList();
        for (int i = 0; i < n; ++i)
            list->Model().AppendRaw(QStringLiteral("d%1").arg(i), MakeWordAction(ZORV_ITEM_DELAY, uint16_t(i)));
        list->Refresh();
    }

    // "下载" with both polling threads at their known places and the log
    // cleared; the watch thread is let go afterwards.
    void Download()
    {
        m_link.HoldWatch(true);
        ASSERT_TRUE(zorvtest::WaitUntil([&] { return m_link.WatchWaiting(); }, zorvtest::Events::Process));
        m_parkRead = true;
        ASSERT_TRUE(zorvtest::WaitUntil([&] { return m_readParked.load(); }, zorvtest::Events::Process));
        zorvsim_log_clear();
        m_editor->OnCommand(kDownloadButton);
        m_link.HoldWatch(false);
    }

    WatchHoldingLink m_link;
    CSerActionDlg* m_editor = nullptr;
    std::atomic<bool> m_parkRead{false};
    std::atomic<bool> m_readParked{false};
    std::atomic<bool> m_readFreely{false};
};

TEST_F(EditorDownloadTest, WithAutoReadNoStatusReadComesBetweenTheFirstAndTheLastItem)
{
    // 200 items, each write held back a little: the download lasts long
    // enough for a polling thread that ignored the pause to read many times.
    constexpr int kItems = 200;
    FillDelays(kItems);
    zorvsim_set_latency_us(200);
    Download();
    zorvsim_set_latency_us(0);

    const std::vector<size_t> items = OutPacketIndexes(kActionItem);
    ASSERT_EQ(items.size(), size_t(kItems));
    EXPECT_EQ(zorvsim_table_count(0), kItems);
    for (size_t at : OutPacketIndexes(kStatusRead)) {
        EXPECT_FALSE(at > items.front() && at < items.back())
            << "status read at log entry " << at << ", items at " << items.front() << " to " << items.back();
    }
    EXPECT_EQ(m_frame->Session().Poller().m_bPauseReadStatus.load(), 0);
    EXPECT_FALSE(m_editor->ProgressDlg()->isVisible());
    // Reading resumes after the last item.
    ASSERT_TRUE(zorvtest::WaitUntil(
        [&] {
            const std::vector<size_t> reads = OutPacketIndexes(kStatusRead);
            return !reads.empty() && reads.back() > items.back();
        },
        zorvtest::Events::Process));
}

TEST_F(EditorDownloadTest, ADownloadWaitsForTheStatusReadUnderWayBeforeItsFirstItem)
{
    // Nothing is parked here: the read thread reads over and over, each read
    // lingering between the thread's look at the pause flag and the bus (see
    // WatchHoldingLink::Linger), so that a download usually begins while a
    // read is under way. Setting the pause waits for that read to end; none
    // may land among the items.
    constexpr int kItems = 20, kDownloads = 8;
    FillDelays(kItems);
    zorvsim_set_latency_us(200);
    m_link.Linger(true);
    m_readFreely = true;
    for (int d = 0; d < kDownloads; ++d) {
        zorvsim_log_clear();
        ASSERT_TRUE(
            zorvtest::WaitUntil([] { return OutPacketIndexes(kStatusRead).size() >= 2; }, zorvtest::Events::Process))
            << "reading under way again before download " << d;
        m_editor->OnCommand(kDownloadButton);

        const std::vector<size_t> items = OutPacketIndexes(kActionItem);
        ASSERT_EQ(items.size(), size_t(kItems)) << d;
        for (size_t at : OutPacketIndexes(kStatusRead)) {
            EXPECT_FALSE(at > items.front() && at < items.back())
                << "download " << d << ": status read at log entry " << at << ", items at " << items.front() << " to "
                << items.back();
        }
    }
    m_readFreely = false;
    m_link.Linger(false);
    zorvsim_set_latency_us(0);
    EXPECT_EQ(zorvsim_table_count(0), kItems);
    EXPECT_TRUE(m_boxes.records().isEmpty()) << m_boxes.texts().join(QLatin1Char('|')).toStdString();
}

struct FaultCase {
    const char* name;
    bool unplug;  // otherwise the writes from item k on are refused
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class EditorDownloadFault : public EditorDownloadTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(EditorDownloadFault, AFailureAfterFourOfTenItemsEndsTheDownloadAsTheOperatorMustSeeIt)
{
    constexpr int kItems = 10, kSent = 4;
    FillDelays(kItems);
    const bool unplug = GetParam().unplug;
    // The bar stands at (i + 1) * 100 / 10 after item i: at 40 four items
    // have gone out.
    bool armed = false;
    QObject::connect(m_editor->ProgressDlg()->ProgressBar(), &QProgressBar::valueChanged, [&](int value) {
        if (armed || value != kSent * 100 / kItems)
            return;
        armed = true;
        if (unplug)
            zorvsim_set_plugged(0);
        else
            zorvsim_fail_writes(kItems - kSent, -5);
    });
    Download();
    ASSERT_TRUE(armed);

    // The controller holds the four items that reached it.
    EXPECT_EQ(zorvsim_table_count(0), kSent);
    // The download is over: the dialog is gone, the pause flag down, and no
    // message box was shown.
    EXPECT_FALSE(m_editor->ProgressDlg()->isVisible());
    EXPECT_EQ(m_frame->Session().Poller().m_bPauseReadStatus.load(), 0);
    EXPECT_TRUE(m_boxes.records().isEmpty()) << m_boxes.texts().join(QLatin1Char('|')).toStdString();

    if (unplug) {
        // The watch thread finds the controller gone: the frame's notice,
        // both threads stopped, "连接设备" offered again.
        ASSERT_TRUE(zorvtest::WaitUntil([&] { return !m_frame->Session().IsConnected(); }, zorvtest::Events::Process));
        EXPECT_EQ(StatusPaneText(), QStringLiteral("设备断开，重新连接"));
        EXPECT_FALSE(m_frame->Session().Poller().IsReadStatusRunning());
        EXPECT_FALSE(m_frame->Session().Poller().IsWatchDeviceRunning());
        EXPECT_TRUE(ControlsEnabled(res::ID_CONNECT_DEVICE, true));
    } else {
        // Still connected; the status view is refreshed again from new reads.
        const std::vector<size_t> items = OutPacketIndexes(kActionItem);
        ASSERT_FALSE(items.empty());
        QCoreApplication::processEvents();  // whatever was posted before
        const int refreshes = m_frame->StatusViewRefreshes();
        ASSERT_TRUE(zorvtest::WaitUntil(
            [&] {
                const std::vector<size_t> reads = OutPacketIndexes(kStatusRead);
                return !reads.empty() && reads.back() > items.back() && m_frame->StatusViewRefreshes() > refreshes;
            },
            zorvtest::Events::Process));
        EXPECT_TRUE(m_frame->Session().IsConnected());
        EXPECT_TRUE(m_frame->Session().Poller().IsWatchDeviceRunning());
    }
    EXPECT_TRUE(m_boxes.records().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Faults, EditorDownloadFault,
                         ::testing::Values(FaultCase{"Unplugged", true}, FaultCase{"WritesRefused", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
