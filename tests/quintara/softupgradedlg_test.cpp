// The firmware update dialog against the simulated controller: the hex view
// of an image, the frames of an update on the wire, the three ends of an
// update and what they do to the frame's connection and polling, closing the
// dialog during an update, the tool bar's rules, file errors, and the ribbon
// command that runs the dialog modally.
//
// The simulator runs on its manual clock; the dialog's waits advance it, so
// the restarts of the controller take no wall time.
#include "frametest.h"

#include <QAccessible>
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <atomic>
#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "hexdumpmodel.h"
#include "softupdate.h"
#include "softupgradedlg.h"
#include "zorvfirmwarelink.h"

namespace {

// One firmware frame (command 0x80) as the controller received it.
struct WireFrame {
    // Byte 1 of the frame, the update stage.
    int stage;
    // Little-endian 32-bit value from bytes 2 to 5; the tests read it as the image size in stage
    // 2, the offset in stage 3 and the checksum in stage 4.
    uint32_t value;
    // Byte 6, the number of image bytes the frame carries.
    int length;
    QByteArray data;   // the `length` image bytes
    QByteArray rest;   // bytes 1-61 of the frame
};

// Walks the simulator's transfer log in order and keeps only 63-byte transfers to endpoint 0x02
// whose first byte is 0x80, decoding each into a WireFrame; all other traffic in the log is
// skipped.
std::vector<WireFrame> FirmwareFrames()
{
    std::vector<WireFrame> frames;
    ZorvSimTransfer t;
    // zorvsim_log_get returns false past the last entry, which ends the loop.
    for (size_t i = 0; zorvsim_log_get(i, &t); ++i) {
        if (t.endpoint != 0x02 || t.length != 63 || t.bytes[0] != 0x80)
            continue;
        WireFrame f;
        f.stage = t.bytes[1];
        f.value = uint32_t(t.bytes[2]) | uint32_t(t.bytes[3]) << 8 | uint32_t(t.bytes[4]) << 16 |
                  uint32_t(t.bytes[5]) << 24;
        f.length = t.bytes[6];
        // At most 56 bytes, the room left after the 7 header bytes of a 63-byte frame, so a length
        // byte above 56 cannot read past the transfer.
        f.data = QByteArray(reinterpret_cast<const char*>(t.bytes + 7), qMin(f.length, 56));
        // Bytes 2 to 62, used to check that the stage 1 and stage 5 frames carry only zeros after
        // their stage code.
        f.rest = QByteArray(reinterpret_cast<const char*>(t.bytes + 2), 61);
        frames.push_back(f);
    }
    return frames;
}

// The stage codes in frame order, so whole sequences can be compared at once.
std::vector<int> Stages(const std::vector<WireFrame>& frames)
{
    std::vector<int> stages;
    for (const WireFrame& f : frames)
        stages.push_back(f.stage);
    return stages;
}

// Bytes 0, 1, 2, …: sums and hex lines can be written down by hand.
QByteArray Counting(int n)
{
    // i & 0xFF wraps after 255, so in Counting(1000) byte 256 is 0 again.
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<char>(i & 0xFF);
    return b;
}

// The engine's link, held at one data frame until the dialog asks the update
// to stop: "the dialog is closed while frame n is under way", without any
// clock.
class HoldingLink : public IFirmwareLink {
public:
    // holdAtDataFrame counts from 1: HoldingLink(2) holds the second data frame.
    explicit HoldingLink(int holdAtDataFrame) : m_nHoldAt(holdAtDataFrame) {}
    // Must be set before the update starts, because the hold loop polls it.
    const CSoftUpgradeDlg* dialog = nullptr;
    // Set by the transmitting thread once it starts holding; tests wait on it to know the update
    // is parked.
    std::atomic<bool> holding{false};

    // Counts data-stage frames and, at the chosen one, raises holding and spins until the dialog
    // reports a stop request; the held frame is then still passed to the real link, so it goes out
    // on the wire.
    int TransmitSoftUpdate(const SoftUpdFrame* frame, SoftUpdReply* reply, int timeoutMs) override
    {
        if (frame->stage == ZORV_FW_DATA && ++m_nDataFrames == m_nHoldAt) {
            holding.store(true);
            while (!dialog->UpdateStopRequested())
                std::this_thread::yield();
        }
        // This is why a hold at data frame 2 still logs stages 1, 2, 3, 3.
        return m_real.TransmitSoftUpdate(frame, reply, timeoutMs);
    }
    bool GetStatus() override { return m_real.GetStatus(); }
    int CloseDevice() override { return m_real.CloseDevice(); }
    int OpenDevice() override { return m_real.OpenDevice(); }

private:
    CZorvFirmwareLink m_real;
    int m_nHoldAt;
    int m_nDataFrames = 0;
};

// Adds the dialog and helpers over FrameTest's frame, message box recorder, file dialog answers
// and temporary directory.
class SoftUpgradeTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // With the manual clock, simulated time moves only through zorvsim_advance_ms.
        zorvsim_use_manual_clock(1);
    }

    void TearDown() override
    {
        // The dialog is destroyed before FrameTest tears down the frame it was created over.
        m_dlg.reset();
        FrameTest::TearDown();
    }

    // A shown frame, connected (one "成功启动设备!" box), with auto read on
    // or off.
    CMainFrame* ConnectedFrame(bool autoRead)
    {
        CMainFrame* frame = NewFrame();
        if (autoRead)
            frame->OnCommand(res::IDC_AUTO_READ);
        frame->OnCommand(res::ID_CONNECT_DEVICE);
        EXPECT_EQ(frame->m_bDevConnected, 1);
        // Clears the connect box so each test counts only the boxes it causes itself.
        m_boxes.clear();
        return frame;
    }

    // The dialog over the frame, shown (not modal: the test drives it).
    // Its waits advance the simulator's clock; a stop ends them.
    CSoftUpgradeDlg* NewDialog(IFirmwareLink* link = nullptr)
    {
        // Replaces any previous dialog. The tests pass a link only when they need HoldingLink.
        m_dlg = std::make_unique<CSoftUpgradeDlg>(m_frame.get(), link);
        // The sleep never blocks: it advances the simulated clock by ms unless the stop predicate
        // is already true, so the controller's restarts cost no wall time.
        m_dlg->SetSleepFunction([](int ms, const std::function<bool()>& stop) {
            if (!stop())
                zorvsim_advance_ms(static_cast<unsigned>(ms));
        });
        m_dlg->show();
        return m_dlg.get();
    }

    QString WriteImage(const QString& name, const QByteArray& bytes)
    {
        // Image files go into the fixture's temporary directory m_dir.
        const QString path = m_dir.path() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // "打开文件" with the file dialog answered by path.
    void Open(const QString& path)
    {
        // The queued path is what the next file dialog returns; an empty path answers it as
        // cancelled.
        m_files.queueAnswer(path);
        m_dlg->CommandAction(res::ID_SOFTUPD_OPEN_FILE)->trigger();
    }

    // "更新软件", then waits for the end of the update.
    void UpdateToTheEnd()
    {
        // The trigger returns while the update runs on, so IsUpdating must already be true;
        // WaitFor then waits until it clears.
        m_dlg->CommandAction(res::ID_SOFTUPD_UPDATE)->trigger();
        ASSERT_TRUE(m_dlg->IsUpdating());
        ASSERT_TRUE(WaitFor([&] { return !m_dlg->IsUpdating(); }));
    }

    bool PollingRuns(bool autoRead) const
    {
        // The watch polling must run, and the status reading must run exactly when autoRead is
        // set.
        return m_frame->Poller().IsWatchDeviceRunning() && m_frame->Poller().IsReadStatusRunning() == autoRead;
    }

    bool PollingStopped() const
    {
        return !m_frame->Poller().IsWatchDeviceRunning() && !m_frame->Poller().IsReadStatusRunning();
    }

    std::unique_ptr<CSoftUpgradeDlg> m_dlg;
};

// ---- the window ----------------------------------------------------------------------

TEST_F(SoftUpgradeTest, TheWindowHasItsToolBarGridStatusAndProgressBar)
{
    // NewDialog parents the dialog on m_frame, so a frame must exist first.
    NewFrame();
    CSoftUpgradeDlg* dlg = NewDialog();
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("软件更新"));
    // The dialog id is exposed as the dynamic property dialogId.
    EXPECT_EQ(dlg->property("dialogId").toInt(), 336);

    QToolBar* bar = dlg->ToolBar();
    EXPECT_EQ(bar->objectName(), QStringLiteral("MainToolBar"));
    EXPECT_FALSE(bar->isMovable());
    EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_EQ(bar->iconSize(), QSize(16, 16));
    const struct {
        int id;
        const char* caption;
    } buttons[] = {{33151, "打开文件"}, {33152, "更新软件"}, {33153, "连接USB"}};
    // Exactly three actions, in order: open file, update and connect USB, each with its command id
    // in data(), a caption, an icon and a matching accessible name.
    ASSERT_EQ(bar->actions().size(), 3);
    for (int i = 0; i < 3; ++i) {
        QAction* action = bar->actions().at(i);
        EXPECT_EQ(action->data().toInt(), buttons[i].id);
        EXPECT_EQ(action->text(), QString::fromUtf8(buttons[i].caption));
        EXPECT_FALSE(action->icon().isNull());
        QWidget* button = bar->widgetForAction(action);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->accessibleName(), QString::fromUtf8(buttons[i].caption));
    }

    QTableView* grid = dlg->HexGrid();
    EXPECT_EQ(grid->objectName(), QStringLiteral("ctl1101"));
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("地址"));
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("数据"));
    // Address column 90 pixels and data column 410 pixels wide, under a 30-pixel header.
    EXPECT_EQ(grid->columnWidth(0), 90);
    EXPECT_EQ(grid->columnWidth(1), 410);
    EXPECT_EQ(grid->horizontalHeader()->height(), 30);
    EXPECT_TRUE(grid->horizontalHeader()->isVisible());
    EXPECT_FALSE(grid->verticalHeader()->isVisible());
    // A light yellow base colour; the grid is read-only.
    EXPECT_EQ(grid->palette().color(QPalette::Base), QColor(255, 255, 224));
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(grid->accessibleName().isEmpty());

    EXPECT_EQ(dlg->StatusLabel()->objectName(), QStringLiteral("ctl1104"));
    QProgressBar* progress = dlg->ProgressBar();
    EXPECT_EQ(progress->objectName(), QStringLiteral("ctl1102"));
    EXPECT_EQ(progress->minimum(), 0);
    EXPECT_EQ(progress->maximum(), 100);
    EXPECT_FALSE(progress->accessibleName().isEmpty());
}

TEST_F(SoftUpgradeTest, LayoutStacksToolBarGridTextAndBarAndFollowsEverySize)
{
    NewFrame();
    CSoftUpgradeDlg* dlg = NewDialog();
    // A larger, a shorter and a narrower but taller size, all checked the same way.
    for (const QSize size : {QSize(560, 460), QSize(700, 300), QSize(400, 600)}) {
        dlg->resize(size);
        const QRect bar = dlg->ToolBar()->geometry();
        const QRect grid = dlg->HexGrid()->geometry();
        const QRect text = dlg->StatusLabel()->geometry();
        const QRect progress = dlg->ProgressBar()->geometry();
        EXPECT_EQ(bar.top(), 0);
        EXPECT_EQ(grid.top(), bar.bottom() + 1);
        // A 5-pixel gap separates the grid from the status text and the text from the progress
        // bar, and the bar reaches the bottom edge.
        EXPECT_EQ(text.top(), grid.bottom() + 1 + 5);
        EXPECT_EQ(progress.top(), text.bottom() + 1 + 5);
        EXPECT_EQ(progress.bottom() + 1, size.height());
        for (const QRect& r : {bar, grid, text, progress}) {
            EXPECT_EQ(r.left(), 0);
            EXPECT_EQ(r.width(), size.width());
        }
    }
}

TEST_F(SoftUpgradeTest, AHundredByteImageShowsTheHeaderAndSevenLines)
{
    NewFrame();
    CSoftUpgradeDlg* dlg = NewDialog();
    // 100 counting bytes, so the hex lines can be written out by hand.
    Open(WriteImage(QStringLiteral("fw.bin"), Counting(100)));
    ASSERT_EQ(m_files.records().size(), 1);
    EXPECT_FALSE(m_files.records().at(0).save);
    // The filter uses the pipe-separated form ending in "||".
    EXPECT_EQ(m_files.records().at(0).filter, QStringLiteral("Data Files(*.bin)|*.bin||"));

    QAbstractItemModel* model = dlg->HexGrid()->model();
    // Eight grid rows: the header row and seven lines of 16 bytes.
    EXPECT_EQ(model->rowCount(), 7);
    // Row 0 shows address 00000000 and bytes 00 to 0F in upper-case hex separated by spaces.
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("00000000"));
    EXPECT_EQ(model->index(0, 1).data().toString(),
              QStringLiteral("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"));
    // 100 bytes fill six lines of 16 (96 bytes), so the seventh line starts at address 0x60 and
    // holds bytes 96 to 99 (hex 60 to 63); its text keeps a trailing space.
    EXPECT_EQ(model->index(6, 0).data().toString(), QStringLiteral("00000060"));
    EXPECT_EQ(model->index(6, 1).data().toString(), QStringLiteral("60 61 62 63 "));
    EXPECT_TRUE(m_boxes.records().isEmpty());

    // A cancelled file dialog changes nothing.
    Open(QString());
    // After the cancel, the grid still has 7 rows and the image still has 100 bytes.
    EXPECT_EQ(model->rowCount(), 7);
    EXPECT_EQ(dlg->Image().size(), 100);
}

// ---- updates -------------------------------------------------------------------------

struct SizeCase {
    int size;
    // The offset of each data frame, in stage 3 order.
    std::vector<uint32_t> offsets;
    // The byte count of each data frame.
    std::vector<int> lengths;
    uint32_t checksum;   // 0 + 1 + … + (size - 1), worked out by hand
};

// gtest uses this PrintTo to describe the parameter in failure messages.
void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.size << " bytes";
}

class SoftUpgradeSizes : public SoftUpgradeTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SoftUpgradeSizes, ACompletedUpdateSendsTheImageAndPollsAgain)
{
    const SizeCase& c = GetParam();
    CMainFrame* frame = ConnectedFrame(true);
    CSoftUpgradeDlg* dlg = NewDialog();
    const QByteArray image = Counting(c.size);
    Open(WriteImage(QStringLiteral("fw.bin"), image));
    std::vector<int> positions;
    // Records every progress value, so the test can check that they never go back and end at 100.
    QObject::connect(dlg->ProgressBar(), &QProgressBar::valueChanged, [&](int v) { positions.push_back(v); });
    // Clearing the log after the open leaves FirmwareFrames only this update's frames.
    zorvsim_log_clear();

    UpdateToTheEnd();
    EXPECT_EQ(dlg->StatusText(), QStringLiteral("软件更新结束"));
    EXPECT_EQ(dlg->StatusLabel()->accessibleName(), QStringLiteral("软件更新结束"));
    EXPECT_EQ(dlg->ProgressPos(), 100);
    ASSERT_FALSE(positions.empty());
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(positions.back(), 100);

    const std::vector<WireFrame> frames = FirmwareFrames();
    // Expected sequence: 1, 2, one 3 per data frame, then 4 and 5; for 113 bytes that is 1, 2, 3,
    // 3, 3, 4, 5.
    std::vector<int> expectedStages{1, 2};
    expectedStages.insert(expectedStages.end(), c.offsets.size(), 3);
    expectedStages.push_back(4);
    expectedStages.push_back(5);
    ASSERT_EQ(Stages(frames), expectedStages);
    // The stage 2 frame carries the image size.
    EXPECT_EQ(frames[1].value, uint32_t(c.size));
    for (size_t i = 0; i < c.offsets.size(); ++i) {
        const WireFrame& f = frames[2 + i];
        EXPECT_EQ(f.value, c.offsets[i]) << "data frame " << i;
        EXPECT_EQ(f.length, c.lengths[i]) << "data frame " << i;
        EXPECT_EQ(f.data, image.mid(int(c.offsets[i]), c.lengths[i])) << "data frame " << i;
    }
    // The second-last frame (stage 4) carries the byte sum; for 100 bytes that is 0 + 1 + … + 99 =
    // 4950.
    EXPECT_EQ(frames[frames.size() - 2].value, c.checksum);
    // Stages 1 and 5 carry nothing but their code.
    EXPECT_EQ(frames.front().rest, QByteArray(61, '\0'));
    EXPECT_EQ(frames.back().rest, QByteArray(61, '\0'));

    QByteArray received(c.size, '\0');
    // The image the simulator stored matches what was sent, byte for byte.
    EXPECT_EQ(zorvsim_fw_image(reinterpret_cast<uint8_t*>(received.data()), size_t(c.size)), size_t(c.size));
    EXPECT_EQ(received, image);
    EXPECT_EQ(zorvsim_fw_updates_completed(), 1);

    // The link was reopened twice; the frame is still connected and polls.
    EXPECT_EQ(frame->m_bDevConnected, 1);
    // After the two reopenings, exactly one handle is open.
    EXPECT_EQ(zorvsim_open_handles(), 1);
    EXPECT_TRUE(PollingRuns(true));
    // Connect USB stays disabled while the frame is connected.
    EXPECT_FALSE(dlg->CommandAction(res::ID_SOFTUPD_CONNECT_USB)->isEnabled());
    EXPECT_TRUE(m_boxes.records().isEmpty());

    // The same image can be sent again.
    zorvsim_log_clear();
    // A second full update raises the simulator's completed count to 2.
    UpdateToTheEnd();
    EXPECT_EQ(dlg->StatusText(), QStringLiteral("软件更新结束"));
    EXPECT_EQ(zorvsim_fw_updates_completed(), 2);
}

// 100 bytes split into 56 + 44; 112 fills exactly two frames of 56; 113 needs a third, one-byte
// frame at offset 112. Checksums: 100·99/2 = 4950, 112·111/2 = 6216, 113·112/2 = 6328.
INSTANTIATE_TEST_SUITE_P(Images, SoftUpgradeSizes,
                         ::testing::Values(SizeCase{100, {0, 56}, {56, 44}, 4950},
                                           SizeCase{112, {0, 56}, {56, 56}, 6216},
                                           SizeCase{113, {0, 56, 112}, {56, 56, 1}, 6328}),
                         [](const auto& info) { return "Bytes" + std::to_string(info.param.size); });

TEST_F(SoftUpgradeTest, ARefusedStageTwoEndsTheUpdateAndPollsAgain)
{
    CMainFrame* frame = ConnectedFrame(true);
    CSoftUpgradeDlg* dlg = NewDialog();
    Open(WriteImage(QStringLiteral("fw.bin"), Counting(100)));
    // The simulator refuses stage 2, so nothing after it is sent and the progress stays at 0.
    zorvsim_reject_fw_stage(2);
    zorvsim_log_clear();

    UpdateToTheEnd();
    EXPECT_EQ(dlg->StatusText(), QStringLiteral("软件更新终止"));
    EXPECT_EQ(Stages(FirmwareFrames()), (std::vector<int>{1, 2}));
    EXPECT_EQ(dlg->ProgressPos(), 0);
    EXPECT_EQ(frame->m_bDevConnected, 1);
    EXPECT_TRUE(PollingRuns(true));
    EXPECT_TRUE(m_boxes.records().isEmpty());
}

struct LostCase {
    const char* name;
    bool unplug;   // otherwise the controller is back but cannot be opened
};

void PrintTo(const LostCase& c, std::ostream* os)
{
    *os << c.name;
}

class SoftUpgradeLost : public SoftUpgradeTest, public ::testing::WithParamInterface<LostCase> {};

TEST_P(SoftUpgradeLost, AControllerNotBackAfterStageFiveDisconnectsTheFrame)
{
    CMainFrame* frame = ConnectedFrame(false);
    CSoftUpgradeDlg* dlg = NewDialog();
    Open(WriteImage(QStringLiteral("fw.bin"), Counting(100)));
    const bool unplug = GetParam().unplug;
    // armed makes the fault happen only once, at the first sleep after the simulator counts a
    // completed update, that is, after stage 5 was accepted.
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
        // The clock still advances, so the dialog's waits for the controller run out.
        if (!stop())
            zorvsim_advance_ms(static_cast<unsigned>(ms));
    });

    UpdateToTheEnd();
    EXPECT_TRUE(armed);
    EXPECT_EQ(dlg->StatusText(), QStringLiteral("软件更新结束，USB重启失败！"));
    EXPECT_EQ(dlg->ProgressPos(), 100);
    // The frame ends up disconnected, polling stops, no handle stays open, the dialog's open copy
    // is 0, and both the dialog's connect USB and the frame's connect command are enabled again.
    EXPECT_EQ(frame->m_bDevConnected, 0);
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
    // Reconnecting shows exactly the one success box, and connect USB is disabled again.
    EXPECT_EQ(m_boxes.texts(), QStringList{QStringLiteral("成功启动设备!")});
    EXPECT_EQ(frame->m_bDevConnected, 1);
    EXPECT_FALSE(dlg->CommandAction(res::ID_SOFTUPD_CONNECT_USB)->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Ends, SoftUpgradeLost,
                         ::testing::Values(LostCase{"unplugged", true}, LostCase{"open fails", false}),
                         [](const auto& info) { return info.param.unplug ? "Unplugged" : "OpenFails"; });

TEST_F(SoftUpgradeTest, AnEmptyFileShowsOnlyTheHeaderAndIsNotSent)
{
    CMainFrame* frame = ConnectedFrame(false);
    CSoftUpgradeDlg* dlg = NewDialog();
    // A zero-byte file still counts as loaded but gives no rows under the visible header.
    Open(WriteImage(QStringLiteral("empty.bin"), QByteArray()));
    EXPECT_TRUE(dlg->IsImageLoaded());
    EXPECT_EQ(dlg->HexGrid()->model()->rowCount(), 0);
    EXPECT_TRUE(dlg->HexGrid()->horizontalHeader()->isVisible());
    zorvsim_log_clear();

    // With an empty image the update never starts: no frames, no status text, and polling is left
    // as it was.
    dlg->CommandAction(res::ID_SOFTUPD_UPDATE)->trigger();
    EXPECT_FALSE(dlg->IsUpdating());
    EXPECT_TRUE(FirmwareFrames().empty());
    EXPECT_EQ(dlg->StatusText(), QString());
    EXPECT_EQ(frame->m_bDevConnected, 1);
    EXPECT_TRUE(PollingRuns(false));   // never stopped
    EXPECT_TRUE(m_boxes.records().isEmpty());
}

TEST_F(SoftUpgradeTest, DisconnectedUpdateDoesNothingAndConnectUsbConnects)
{
    CMainFrame* frame = NewFrame();
    CSoftUpgradeDlg* dlg = NewDialog();
    // The open copy is 0 while the frame is disconnected.
    EXPECT_EQ(dlg->LinkOpenCopy(), 0);
    QAction* connectUsb = dlg->CommandAction(res::ID_SOFTUPD_CONNECT_USB);
    EXPECT_TRUE(connectUsb->isEnabled());
    Open(WriteImage(QStringLiteral("fw.bin"), Counting(100)));

    // An update while disconnected sends nothing and shows no box.
    dlg->CommandAction(res::ID_SOFTUPD_UPDATE)->trigger();
    EXPECT_FALSE(dlg->IsUpdating());
    EXPECT_TRUE(FirmwareFrames().empty());
    EXPECT_TRUE(m_boxes.records().isEmpty());

    connectUsb->trigger();
    EXPECT_EQ(m_boxes.texts(), QStringList{QStringLiteral("成功启动设备!")});
    EXPECT_EQ(frame->m_bDevConnected, 1);
    EXPECT_TRUE(frame->Poller().IsWatchDeviceRunning());
    EXPECT_EQ(dlg->LinkOpenCopy(), 1);
    EXPECT_FALSE(connectUsb->isEnabled());
    EXPECT_TRUE(ControlsEnabled(res::ID_DISCONNECT_DEVICE, true));

    // Connected already: the command itself does nothing either.
    dlg->OnCommand(res::ID_SOFTUPD_CONNECT_USB);
    EXPECT_EQ(m_boxes.records().size(), 1);
    EXPECT_EQ(zorvsim_open_count(), 1);
}

// ---- file errors ---------------------------------------------------------------------

TEST_F(SoftUpgradeTest, AnUnreadableFileNamesTheReasonAndKeepsTheImageShown)
{
    NewFrame();
    CSoftUpgradeDlg* dlg = NewDialog();
    Open(WriteImage(QStringLiteral("good.bin"), Counting(40)));
    // 40 bytes give three lines: 16 + 16 + 8.
    ASSERT_EQ(dlg->HexGrid()->model()->rowCount(), 3);

    const QString folder = m_dir.path() + QStringLiteral("/folder.bin");
    ASSERT_TRUE(QDir().mkdir(folder));
    QFile huge(m_dir.path() + QStringLiteral("/huge.bin"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // 4294967296 + 5 = 4294967301 bytes, above the 4294967295-byte limit the message names; resize
    // makes the file sparse, so it takes little disk space.
    ASSERT_TRUE(huge.resize(4294967296ll + 5));   // sparse
    huge.close();

    // The first two messages pair an error number with the matching strerror text, ENOENT for the
    // missing file and EISDIR for the folder.
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {m_dir.path() + QStringLiteral("/missing.bin"),
         QStringLiteral("文件操作失败的原因是:2（%1）").arg(QString::fromLocal8Bit(std::strerror(ENOENT)))},
        {folder, QStringLiteral("文件操作失败的原因是:21（%1）").arg(QString::fromLocal8Bit(std::strerror(EISDIR)))},
        {huge.fileName(), QStringLiteral("文件太大，无法更新：4294967301 字节，固件最多 4294967295 字节。")},
    };
    for (const auto& c : cases) {
        m_boxes.clear();
        Open(c.path);
        // Each failure shows exactly one box captioned Quintara, and the earlier 40-byte image and
        // its three rows stay in place.
        ASSERT_EQ(m_boxes.records().size(), 1) << c.path.toStdString();
        EXPECT_EQ(m_boxes.records().at(0).text, c.message);
        EXPECT_EQ(m_boxes.records().at(0).caption, QStringLiteral("Quintara"));
        EXPECT_EQ(dlg->Image(), Counting(40));
        EXPECT_EQ(dlg->HexGrid()->model()->rowCount(), 3);
    }
}

// ---- closing during an update ----------------------------------------------------------

TEST_F(SoftUpgradeTest, ClosingWhileWaitingForTheControllerLetsPollingFindItGone)
{
    CMainFrame* frame = ConnectedFrame(true);
    CSoftUpgradeDlg* dlg = NewDialog();
    Open(WriteImage(QStringLiteral("fw.bin"), Counting(100)));
    // The controller left the bus after stage 1; time stands still until the
    // dialog is closed, so it is still away then.
    std::atomic<bool> waiting{false};
    // This sleep never advances the clock; it spins until the stop predicate is true, so the
    // update stays parked in its first wait, after only stage 1 was sent.
    dlg->SetSleepFunction([&](int, const std::function<bool()>& stop) {
        waiting.store(true);
        while (!stop())
            std::this_thread::yield();
    });
    dlg->CommandAction(res::ID_SOFTUPD_UPDATE)->trigger();
    ASSERT_TRUE(dlg->IsUpdating());
    // Polling is paused as soon as the update starts.
    EXPECT_TRUE(PollingStopped());
    ASSERT_TRUE(WaitFor([&] { return waiting.load(); }));

    // Rejecting ends the update before it returns: IsUpdating is false at once and the dialog is
    // hidden.
    dlg->reject();
    EXPECT_FALSE(dlg->IsUpdating());
    EXPECT_FALSE(dlg->isVisible());
    // Polling again, the watch thread reports the missing controller.
    ASSERT_TRUE(WaitFor([&] { return frame->m_bDevConnected == 0; }));
    EXPECT_EQ(StatusPaneText(), QStringLiteral("设备断开，重新连接"));
    EXPECT_TRUE(PollingStopped());
    EXPECT_EQ(Stages(FirmwareFrames()), std::vector<int>{1});
}

TEST_F(SoftUpgradeTest, ClosingDuringTheDataStageStopsItAndPollsTheOpenLink)
{
    CMainFrame* frame = ConnectedFrame(true);
    // Holds the second data frame.
    HoldingLink link(2);
    CSoftUpgradeDlg* dlg = NewDialog(&link);
    link.dialog = dlg;
    // 1000 bytes need many data frames, so most of the image is still unsent when the hold begins.
    Open(WriteImage(QStringLiteral("fw.bin"), Counting(1000)));
    zorvsim_log_clear();
    dlg->CommandAction(res::ID_SOFTUPD_UPDATE)->trigger();
    ASSERT_TRUE(WaitFor([&] { return link.holding.load(); }));

    // Meanwhile the other commands are ignored.
    m_files.clear();
    // While an update runs, the open command shows no file dialog, and the update command neither
    // starts a second update nor changes the image.
    dlg->CommandAction(res::ID_SOFTUPD_OPEN_FILE)->trigger();
    EXPECT_TRUE(m_files.records().isEmpty());
    dlg->CommandAction(res::ID_SOFTUPD_UPDATE)->trigger();
    EXPECT_EQ(dlg->Image().size(), 1000);

    // close stops the update and restores the polling that ran before it.
    dlg->close();
    EXPECT_FALSE(dlg->IsUpdating());
    EXPECT_TRUE(PollingRuns(true));
    // The held frame went out; none after it.
    EXPECT_EQ(Stages(FirmwareFrames()), (std::vector<int>{1, 2, 3, 3}));
    // The link is open and the controller there: the watch thread keeps
    // writing its dummy packets and the frame stays connected.
    const int dummies = CountOutPackets(0xFF);
    // Three more dummy packets show that the watch thread is really writing again.
    ASSERT_TRUE(WaitFor([&] { return CountOutPackets(0xFF) >= dummies + 3; }));
    EXPECT_EQ(frame->m_bDevConnected, 1);
    EXPECT_TRUE(PollingRuns(true));
}

TEST_F(SoftUpgradeTest, DestroyingTheDialogDuringAnUpdateAlsoRestartsPolling)
{
    ConnectedFrame(false);
    // Holds the very first data frame.
    HoldingLink link(1);
    CSoftUpgradeDlg* dlg = NewDialog(&link);
    link.dialog = dlg;
    Open(WriteImage(QStringLiteral("fw.bin"), Counting(200)));
    dlg->CommandAction(res::ID_SOFTUPD_UPDATE)->trigger();
    ASSERT_TRUE(WaitFor([&] { return link.holding.load(); }));
    EXPECT_TRUE(PollingStopped());
    // Destroying the dialog while its update is held must stop the update and restart polling;
    // TearDown's reset then has nothing left to destroy.
    m_dlg.reset();
    EXPECT_TRUE(PollingRuns(false));
}

// ---- the ribbon command ----------------------------------------------------------------

TEST_F(SoftUpgradeTest, DeviceSoftwareUpdateRunsANewModalDialogEachTime)
{
    CMainFrame* frame = NewFrame();
    for (int round = 0; round < 2; ++round) {
        CSoftUpgradeDlg* seen = nullptr;
        bool modal = false;
        // OnCommand runs the dialog modally and blocks, so this 5 ms timer fires inside the
        // dialog's event loop, records whether the dialog is modal with the frame as parent, and
        // rejects it so the command can return.
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<CSoftUpgradeDlg*>(QApplication::activeModalWidget());
            if (!dlg || !dlg->isVisible())
                return;
            seen = dlg;
            modal = dlg->isModal() && dlg->parentWidget() == frame;
            dlg->reject();
        });
        poll.start();
        // Returns only after the timer has rejected the dialog.
        frame->OnCommand(res::ID_SOFT_UPDATE);
        poll.stop();
        EXPECT_NE(seen, nullptr) << "round " << round;
        EXPECT_TRUE(modal) << "round " << round;
        // Gone with the command: the next one makes a new dialog.
        EXPECT_TRUE(frame->findChildren<CSoftUpgradeDlg*>().isEmpty());
    }
    // Neither round showed a message box.
    EXPECT_TRUE(m_boxes.records().isEmpty());
}

}  // namespace
