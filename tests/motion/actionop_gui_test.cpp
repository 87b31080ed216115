// The action operation window and its four motion pages in the main frame,
// against the simulated controller: what each button sends (read from the
// simulator's transfer log), what each page appends to the two tables, the
// settings and parameter files, the document's open and save, and moves that
// reach their targets in the status view.
#include "../frame/frametest.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <cmath>
#include <cstring>
#include <vector>

#include "editors/rstseractdlg.h"
#include "editors/seractiondlg.h"
#include "frame/devstatusdlg.h"
#include "frame/quintaradoc.h"
#include "motion/actionopdlg.h"
#include "motion/delayopdlg.h"
#include "motion/multmotopdlg.h"
#include "motion/portoutopdlg.h"
#include "motion/selfmotopdlg.h"
#include "platform/reportgrid.h"
#include "serialactionlist.h"

namespace {

// A copy of a field of a packed record: the test macros take their
// arguments by reference, which a packed field cannot give.
template <typename T>
T V(T value)
{
    // Returning the parameter by value turns a packed field into a plain temporary that EXPECT_EQ
    // can bind to by reference; the record itself is not touched.
    return value;
}

using Bytes = std::vector<uint8_t>;

// The OUT packets of the simulator's log that start with code.
std::vector<Bytes> OutPackets(uint8_t code)
{
    // Packets are collected in log order, so a test can compare the exact sequence one button
    // produced; the last Connect or zorvsim_log_clear decides where that sequence starts.
    std::vector<Bytes> packets;
    ZorvSimTransfer t;
    // zorvsim_log_get returns false past the last entry, which ends the loop; endpoint 0x02 keeps
    // only OUT transfers, and empty transfers are skipped before bytes[0] is read.
    for (size_t i = 0; zorvsim_log_get(i, &t); ++i) {
        if (t.endpoint == 0x02 && t.length > 0 && t.bytes[0] == code)
            packets.emplace_back(t.bytes, t.bytes + t.length);
    }
    return packets;
}

uint16_t U16(const Bytes& b, size_t at)
{
    // Little-endian: the byte at `at` is the low half, so {0x64, 0x00} gives 100. b.at throws
    // rather than reading past the end when a packet is shorter than expected, which fails the
    // test.
    return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}

float F32(const Bytes& b, size_t at)
{
    // memcpy reads the four bytes at `at` in host byte order and avoids a misaligned float read.
    float f;
    std::memcpy(&f, b.data() + at, sizeof f);
    return f;
}

// A profile struct value made by hand: upper-case hex and the byte sum.
QByteArray Hex(const Bytes& bytes)
{
    // Worked example: bytes {0x03, 0x1C} give "031C" and a sum of 0x1F, so the value is "031C1F";
    // only the low byte of the sum is appended.
    unsigned sum = 0;
    QByteArray text;
    for (uint8_t b : bytes) {
        // number(b, 16) gives lower-case digits without a leading zero, so 0x4 is padded to "04"
        // and then upper-cased to match the file's text.
        text += QByteArray::number(b, 16).rightJustified(2, '0').toUpper();
        sum += b;
    }
    return text + QByteArray::number(sum & 0xFF, 16).rightJustified(2, '0').toUpper();
}

// 15 bytes of an axis record: mode m, value type, target 0.0, acc/dec/speed
// 100, minimum speed 0, direction.
Bytes Axis(uint8_t mode, uint8_t valueType = 0, uint8_t direction = 1)
{
    // The target 0.0f is four zero bytes, and each 100 is written little-endian as 0x64 0x00;
    // seven such records make a SelfMotionInfo value, six plus tail bytes a SynMotionInfo value.
    return {mode, valueType, 0, 0, 0, 0, 0x64, 0, 0x64, 0, 0x64, 0, 0, 0, direction};
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    // Parts are appended in the order listed, so the record order in a hex value follows the
    // initializer list.
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, which lets the tests treat "nothing
    // written" and "no file" alike through isEmpty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // Truncate keeps a shorter new content from leaving the tail of an earlier file at the same
    // path; a failed open stops the calling test through ASSERT.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class ActionOpTest : public FrameTest {
protected:
    // The frame is made on first use, so anything that must exist before it (the settings file, a
    // removed AppInfo folder) has to be prepared before the first accessor is called;
    // m_frame.reset() makes the next call build a fresh frame.
    CMainFrame* Frame(bool show = true) { return m_frame ? m_frame.get() : NewFrame(nullptr, show); }
    // Every page accessor goes through Window() and Frame(), so calling any of them creates the
    // frame if it does not exist yet.
    CActionOpDlg* Window() { return Frame()->ActionOpDlg(); }
    CSelfMotOpDlg* Self() { return Window()->SelfMotOpDlg(); }
    CMultMotOpDlg* Mult() { return Window()->MultMotOpDlg(); }
    CPortOutOpDlg* Port() { return Window()->PortOutOpDlg(); }
    CDelayOpDlg* Delay() { return Window()->DelayOpDlg(); }
    plat::CReportGrid* SelfGrid() { return Self()->Grid(); }
    plat::CReportGrid* MultGrid() { return Mult()->Grid(); }

    void Connect()
    {
        // The log is cleared after connecting so the connect's own packets never reach OutPackets;
        // each test then sees only what its clicks sent.
        Frame()->Session().ConnectDevice();
        ASSERT_TRUE(Frame()->Session().IsConnected());
        zorvsim_log_clear();
    }

    // Writes the settings file before the frame (and its pages) is made.
    void Settings(const QByteArray& lines)
    {
        // Only writes the file; it takes effect when Frame() next builds a frame, so it must be
        // called before any accessor in a test.
        WriteAll(AppInfoFile(QStringLiteral("SetInfo.ini")), "[MotionInfo]\r\n" + lines);
    }

    QString PositionText(int axis)
    {
        static const int ids[] = {1012, 1014, 1016, 1018, 1020, 1022};
        // One position edit of the status view per axis index 0-5; an index outside that range
        // reads past the array.
        return Frame()->DevStatusDlg()->Edit(ids[axis])->text();
    }

    // Runs the model until every axis stands still (with a generous bound),
    // then reads the status once into the status view.
    void RunToStandstill()
    {
        // 600 steps of 100 ms bound the wait at 60 s of simulated time; a move still running then
        // is read anyway, so the position check fails instead of the test hanging.
        for (int step = 0; step < 600; ++step) {
            zorvsim_advance_ms(100);
            DevStatus s;
            zorvsim_get_dev_status(&s);
            bool moving = false;
            // moving becomes true as soon as any axis reports a motionState other than 0, so the
            // loop ends only when all axes stand still.
            for (const AxisStatus& a : s.axis)
                moving = moving || a.motionState != 0;
            if (!moving)
                break;
        }
        // The status view shows nothing new until this command reads the controller, which is why
        // PositionText is checked only after it.
        Frame()->OnCommand(res::ID_READ_ALL_STATUS);
    }

    void SetPositions(std::initializer_list<float> positions)
    {
        // The write goes under the poller's status mutex, the lock that guards m_stDevStatus, so
        // the read-position buttons see a whole snapshot.
        std::lock_guard<std::mutex> lock(Frame()->Session().Poller().m_csDevStatus);
        // Axes are filled from index 0 in list order; the lists given here hold six values.
        int i = 0;
        for (float p : positions)
            Frame()->Session().Poller().m_stDevStatus.axis[i++].position = p;
    }
};

// ---- the window -----------------------------------------------------------------------

TEST_F(ActionOpTest, SixTabsInOrderFourButtonsAndOnePageAtATime)
{
    // The tab and button checks use the window made with the frame; it is shown only later, by the
    // command below.
    CActionOpDlg* window = Window();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("动作设置"));
    QTabWidget* tab = window->TabCtrl();
    ASSERT_EQ(tab->count(), 6);
    const QStringList texts{"单轴运动", "多轴运动", "端口输出", "延时", "动作列表", "复位列表"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(tab->tabText(i), texts.at(i));
        EXPECT_FALSE(tab->tabIcon(i).isNull()) << i;
    }
    EXPECT_EQ(tab->widget(0), Self());
    EXPECT_EQ(tab->widget(1), Mult());
    EXPECT_EQ(tab->widget(2), Port());
    EXPECT_EQ(tab->widget(3), Delay());
    EXPECT_EQ(tab->widget(4), window->SerActionDlg());
    EXPECT_EQ(tab->widget(5), window->RstSerActDlg());
    EXPECT_EQ(tab->currentIndex(), 0);

    const struct {
        int id;
        const char* text;
    } buttons[] = {{1075, "停止所有轴"}, {1076, "清除端口输出"}, {1078, "保存数据"}, {1079, "导入数据"}};
    for (const auto& b : buttons) {
        // The window's buttons are found by the object name "ctl" followed by their numeric id.
        auto* button = window->findChild<QPushButton*>(QStringLiteral("ctl%1").arg(b.id));
        ASSERT_NE(button, nullptr) << b.id;
        EXPECT_EQ(button->text(), QString::fromUtf8(b.text));
        EXPECT_FALSE(button->icon().isNull());
    }

    // The command shows the window; page visibility is checked only after this, since no widget of
    // a hidden window counts as visible.
    Frame()->OnCommand(res::ID_ACTION_OP);
    ASSERT_TRUE(window->isVisible());
    tab->setCurrentIndex(3);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(tab->widget(i)->isVisible(), i == 3) << i;
    tab->setCurrentIndex(5);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(tab->widget(i)->isVisible(), i == 5) << i;

    // The tab control starts 20 pixels below the buttons and keeps its
    // insets when the window is resized.
    auto* stopAll = window->findChild<QPushButton*>(QStringLiteral("ctl1075"));
    window->resize(900, 600);
    // QRect::bottom() is top + height - 1, hence the + 1 before the 20-pixel gap; the right and
    // bottom insets use the same offset.
    EXPECT_EQ(tab->geometry().top(), stopAll->geometry().bottom() + 1 + 20);
    EXPECT_EQ(tab->geometry().left(), 4);
    EXPECT_EQ(window->width() - tab->geometry().right() - 1, 6);
    EXPECT_EQ(window->height() - tab->geometry().bottom() - 1, 4);
}

TEST_F(ActionOpTest, StopAllAndClearPortsReachTheController)
{
    Connect();
    Window()->findChild<QPushButton*>(QStringLiteral("ctl1075"))->click();
    Window()->findChild<QPushButton*>(QStringLiteral("ctl1076"))->click();
    // Stop-all sends its stop packet with 0xFF where a row's stop sends that row's axis index, as
    // the stop test below shows.
    EXPECT_EQ(OutPackets(0x56), (std::vector<Bytes>{{0x56, 0xFF}}));
    EXPECT_EQ(OutPackets(0x59), (std::vector<Bytes>{{0x59, 0x00, 0x04}}));
}

// ---- single-axis page ---------------------------------------------------------------------

TEST_F(ActionOpTest, SingleAxisRowsWithoutASettingsFile)
{
    plat::CReportGrid* grid = SelfGrid();
    // Six rows, one per axis, and twelve columns; the two add columns are 120 pixels wide, the
    // other ten 116.
    ASSERT_EQ(grid->rowCount(), 6);
    ASSERT_EQ(grid->columnCount(), 12);
    const QStringList headers{"运动模式", "数值类型", "目标位置", "加速度", "减速度",       "速度",
                              "运动方向", "执行运动", "停止",     "软停止", "添加到动作表", "添加到复位表"};
    for (int col = 0; col < 12; ++col) {
        EXPECT_EQ(grid->column(col).header, headers.at(col));
        EXPECT_EQ(grid->column(col).width, col < 10 ? 116 : 120) << col;
    }
    for (int row = 0; row < 6; ++row) {
        const QString n = QString::number(row + 1);
        const QStringList expected{"移动到", "毫米",       "0.000",      "100",          "100",        "100",
                                   "正向",   "执行轴" + n, "停止轴" + n, "软停止轴" + n, "添加轴" + n, "添加轴" + n};
        for (int col = 0; col < 12; ++col)
            EXPECT_EQ(grid->text(row, col), expected.at(col)) << row << "," << col;
    }
}

TEST_F(ActionOpTest, TypedIntegersGoOutModulo65536)
{
    // Worked cases: 70000 - 65536 = 4464, -1 wraps to 65535, and "12abc" keeps only its leading
    // digits, 12.
    const struct {
        const char* typed;
        uint16_t sent;
    } cases[] = {{"70000", 4464}, {"-1", 65535}, {"12abc", 12}};
    Connect();
    for (const auto& c : cases) {
        zorvsim_log_clear();
        // Column 3 is the acceleration of row 0, axis index 0.
        ASSERT_TRUE(SelfGrid()->enterText(0, 3, QString::fromUtf8(c.typed)));
        ASSERT_TRUE(SelfGrid()->pressButton(0, CSelfMotOpDlg::kColExec));
        const std::vector<Bytes> sent = OutPackets(0x52);
        ASSERT_EQ(sent.size(), 1u) << c.typed;
        EXPECT_EQ(sent[0].size(), 15u);
        EXPECT_EQ(sent[0][1], 0);  // axis index 0
        // In the 15-byte single-axis packet byte 1 is the axis index, and offset 7 holds the
        // acceleration, read little-endian.
        EXPECT_EQ(U16(sent[0], 7), c.sent) << c.typed;
    }
}

TEST_F(ActionOpTest, ATypedTargetIsStoredAsAFloatAndShownWithThreeDecimalsAfterARebuild)
{
    Connect();
    ASSERT_TRUE(SelfGrid()->enterText(1, 2, QStringLiteral("1.23456")));
    ASSERT_TRUE(SelfGrid()->pressButton(1, CSelfMotOpDlg::kColExec));
    const std::vector<Bytes> sent = OutPackets(0x52);
    ASSERT_EQ(sent.size(), 1u);
    // The exact float comparison holds because the packet carries the float parsed from "1.23456";
    // the cell keeps the typed text until ShowData rebuilds the rows with three decimals.
    EXPECT_EQ(F32(sent[0], 3), 1.23456f);
    EXPECT_EQ(SelfGrid()->text(1, 2), QStringLiteral("1.23456"));  // the typed text stays
    Self()->ShowData();
    EXPECT_EQ(SelfGrid()->text(1, 2), QStringLiteral("1.235"));
}

TEST_F(ActionOpTest, ReadPositionsBeforeAnyReadGivesZeroAndLaterTheSnapshot)
{
    for (int row = 0; row < 6; ++row)
        ASSERT_TRUE(SelfGrid()->enterText(row, 2, QStringLiteral("5")));
    // The poller's snapshot is still all zero here, so every target reads 0.000 and the typed 5s
    // are overwritten.
    Self()->ReadPositionsButton()->click();
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(SelfGrid()->text(row, 2), QStringLiteral("0.000")) << row;

    SetPositions({1.5f, -2.25f, 3.0f, 4.125f, 0.0f, 12.5f});
    ASSERT_TRUE(SelfGrid()->enterText(0, 3, QStringLiteral("700")));  // other input is taken too
    // The button first collects the grid's input into the records, which is why the typed
    // acceleration 700 reaches Record(0) while only the targets are replaced.
    Self()->ReadPositionsButton()->click();
    const QStringList expected{"1.500", "-2.250", "3.000", "4.125", "0.000", "12.500"};
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(SelfGrid()->text(row, 2), expected.at(row)) << row;
    EXPECT_EQ(SelfGrid()->text(0, 3), QStringLiteral("700"));
    EXPECT_EQ(V(Self()->Record(0).acc), 700);
}

TEST_F(ActionOpTest, AddButtonsAppendToTheirOwnTableOnly)
{
    CSerialActionList* actions = Window()->ActionList();
    CSerialActionList* resets = Window()->ResetList();
    // Choosing 移动距离 stores mode 1 in the appended record, as the check of self.motion.mode shows.
    ASSERT_TRUE(SelfGrid()->pickChoiceText(2, 0, QStringLiteral("移动距离")));
    ASSERT_TRUE(SelfGrid()->pressButton(2, CSelfMotOpDlg::kColAddReset));  // "添加轴3", column 11
    EXPECT_EQ(actions->GetCount(), 0);
    ASSERT_EQ(resets->GetCount(), 1);
    EXPECT_EQ(resets->GetAt(0).kind, 0);
    EXPECT_EQ(resets->GetAt(0).self.axis, 2);
    EXPECT_EQ(resets->GetAt(0).self.motion.mode, 1);
    // Appended items are named by their kind with a counter per table, starting at 1.
    EXPECT_EQ(resets->Model().GetName(0), QStringLiteral("序列单轴运动1"));

    ASSERT_TRUE(SelfGrid()->pressButton(5, CSelfMotOpDlg::kColAddAction));  // "添加轴6", column 10
    ASSERT_EQ(actions->GetCount(), 1);
    EXPECT_EQ(actions->GetAt(0).self.axis, 5);
    EXPECT_EQ(resets->GetCount(), 1);
}

TEST_F(ActionOpTest, AFullResetTableRefusesTheEleventhAppend)
{
    // Eleven presses against a table of ten: the first ten append, the eleventh shows one error
    // box and changes nothing.
    for (int i = 0; i < 11; ++i)
        ASSERT_TRUE(SelfGrid()->pressButton(0, CSelfMotOpDlg::kColAddReset));
    EXPECT_EQ(Window()->ResetList()->GetCount(), 10);
    ASSERT_EQ(m_boxes.records().size(), 1);
    EXPECT_EQ(m_boxes.records()[0].text, QStringLiteral("数量超过限制！"));
    EXPECT_EQ(m_boxes.records()[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(Window()->ResetList()->Model().GetName(9), QStringLiteral("序列单轴运动10"));
}

TEST_F(ActionOpTest, StopAndSoftStopAddressTheirRow)
{
    Connect();
    ASSERT_TRUE(SelfGrid()->pressButton(3, CSelfMotOpDlg::kColStop));
    ASSERT_TRUE(SelfGrid()->pressButton(4, CSelfMotOpDlg::kColSoftStop));
    // Each stop and soft stop carries only its row's axis index after the code byte.
    EXPECT_EQ(OutPackets(0x56), (std::vector<Bytes>{{0x56, 3}}));
    EXPECT_EQ(OutPackets(0x57), (std::vector<Bytes>{{0x57, 4}}));
}

TEST_F(ActionOpTest, SettingsModeFourLoadsAsMoveToAndDamagedCodesAreKept)
{
    // Row 2 (record 1) with mode 4; record 3 with value type 5 and
    // direction 7, which the loads do not check.
    Settings("SelfMotionInfo=" + Hex(Concat({Axis(1), Axis(4), Axis(3), Axis(0, 5, 7), Axis(2), Axis(2), Axis(9)})) +
             "\r\n");
    // Saving the defaults writes mode 2 for every record, and that mode shows as 移动到; mode 4 on
    // record 1 and mode 9 on record 6 both end up as it, while 1 and 3 keep 移动距离 and 复位.
    EXPECT_EQ(SelfGrid()->text(0, 0), QStringLiteral("移动距离"));
    EXPECT_EQ(SelfGrid()->text(1, 0), QStringLiteral("移动到"));
    EXPECT_EQ(SelfGrid()->text(2, 0), QStringLiteral("复位"));
    EXPECT_EQ(Self()->Record(6).mode, 2);  // the seventh record is checked too
    // The damaged codes are shown as such and kept until the operator picks.
    EXPECT_EQ(SelfGrid()->index(3, 1), 5);
    EXPECT_EQ(SelfGrid()->index(3, 6), 7);
    EXPECT_EQ(SelfGrid()->text(3, 1), QStringLiteral("未知(5)"));
    EXPECT_EQ(SelfGrid()->text(3, 6), QStringLiteral("未知(7)"));
    // The choice index keeps an unlisted code itself, so collecting writes 5 and 7 back unchanged
    // until the operator picks another entry.
    Self()->CollectInput();
    EXPECT_EQ(Self()->Record(3).valueType, 5);
    EXPECT_EQ(Self()->Record(3).direction, 7);
    ASSERT_TRUE(SelfGrid()->pickChoiceText(3, 6, QStringLiteral("反向")));
    Self()->CollectInput();
    // 反向 is stored as direction 0, the counterpart of the default 正向, direction 1.
    EXPECT_EQ(Self()->Record(3).direction, 0);
}

// ---- multi-axis page --------------------------------------------------------------------------

TEST_F(ActionOpTest, SyncAxisListsMoveAwayFromEachOther)
{
    // Each sync list holds six entries, 轴0 to 轴5, and an entry's index is its axis index.
    QComboBox* x = Mult()->SyncXList();
    QComboBox* y = Mult()->SyncYList();
    EXPECT_EQ(x->count(), 6);
    EXPECT_EQ(x->itemText(5), QStringLiteral("轴5"));
    auto pick = [](QComboBox* list, int index) {
        list->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, so the handler that moves the other list
        // is triggered by hand.
        emit list->activated(index);  // what the operator's pick does
    };
    const struct {
        int x, y;  // before
        bool pickY;
        int picked;
        int xAfter, yAfter;
    } cases[] = {
        {2, 4, true, 2, 2, 3},   // X = 轴2, pick 轴2 in Y -> 轴3
        {5, 1, true, 5, 5, 0},   // X = 轴5, pick 轴5 in Y -> 轴0
        {3, 0, false, 0, 5, 0},  // Y = 轴0, pick 轴0 in X -> 轴5
        {3, 1, false, 4, 4, 1},  // no clash
    };
    // From the cases: a pick equal to the other list moves Y one up or X one down, wrapping over
    // the six entries (Y from 5 to 0, X from 0 to 5); without a clash both lists stay.
    for (const auto& c : cases) {
        x->setCurrentIndex(c.x);
        y->setCurrentIndex(c.y);
        pick(c.pickY ? y : x, c.picked);
        EXPECT_EQ(x->currentIndex(), c.xAfter);
        EXPECT_EQ(y->currentIndex(), c.yAfter);
    }
}

TEST_F(ActionOpTest, InterpolatedModesOnlyOnTheSyncAxes)
{
    // By default the sync axes are rows 0 and 1, the only rows that accept linear and arc modes.
    ASSERT_EQ(Mult()->SyncXList()->currentIndex(), 0);
    ASSERT_EQ(Mult()->SyncYList()->currentIndex(), 1);
    plat::CReportGrid* grid = MultGrid();
    // Row 3 is not a sync axis, so an arc picked there becomes 无运动, while a plain 移动到 is kept.
    ASSERT_TRUE(grid->pickChoiceText(3, 0, QStringLiteral("圆弧移动到")));
    EXPECT_EQ(grid->text(3, 0), QStringLiteral("无运动"));
    ASSERT_TRUE(grid->pickChoiceText(3, 0, QStringLiteral("移动到")));
    EXPECT_EQ(grid->text(3, 0), QStringLiteral("移动到"));
    ASSERT_TRUE(grid->pickChoiceText(0, 0, QStringLiteral("圆弧移动到")));
    EXPECT_EQ(grid->text(0, 0), QStringLiteral("圆弧移动到"));
    ASSERT_TRUE(grid->pickChoiceText(1, 0, QStringLiteral("直线移动距离")));
    EXPECT_EQ(grid->text(1, 0), QStringLiteral("直线移动距离"));
}

TEST_F(ActionOpTest, ResetAllSendsModeFourWithTheRowsSpeedsAndLeavesTheGrid)
{
    Connect();
    plat::CReportGrid* grid = MultGrid();
    ASSERT_TRUE(grid->pickChoiceText(0, 0, QStringLiteral("直线移动到")));
    for (int row = 0; row < 6; ++row) {
        ASSERT_TRUE(grid->enterText(row, 3, QString::number(200 + row)));  // acceleration
        ASSERT_TRUE(grid->enterText(row, 5, QString::number(300 + row)));  // speed
    }
    // The reset-all packet arrives as two transfers of 64 and 27 bytes; after stripping each one's
    // first two bytes, 87 bytes remain, six 13-byte axes starting at 13 * axis.
    Mult()->Button(res::IDC_MULT_RESET_ALL)->click();
    const std::vector<Bytes> parts = OutPackets(0x53);
    ASSERT_EQ(parts.size(), 2u);
    ASSERT_EQ(parts[0].size(), 64u);
    ASSERT_EQ(parts[1].size(), 27u);
    Bytes packed(parts[0].begin() + 2, parts[0].end());
    packed.insert(packed.end(), parts[1].begin() + 2, parts[1].end());
    ASSERT_EQ(packed.size(), 87u);
    for (size_t axis = 0; axis < 6; ++axis) {
        const size_t at = 13 * axis;
        // Only the low six bits of an axis's first byte are its mode; every axis gets mode 4 here,
        // whatever its row shows.
        EXPECT_EQ(packed[at] & 0x3F, 4) << axis;
        // Offset 5 holds the acceleration and offset 9 the speed of each axis, for example 201 and
        // 301 for axis 1.
        EXPECT_EQ(U16(packed, at + 5), 200 + axis) << axis;
        EXPECT_EQ(U16(packed, at + 9), 300 + axis) << axis;
    }
    EXPECT_EQ(grid->text(0, 0), QStringLiteral("直线移动到"));
    EXPECT_EQ(grid->text(1, 0), QStringLiteral("无运动"));
    // Mode 6 is what 直线移动到 stores; the reset sends mode 4 without writing it into the page's
    // record.
    EXPECT_EQ(Mult()->Record().axis[0].mode, 6);  // the page's record keeps its modes
}

TEST_F(ActionOpTest, ExecuteAndAddSendTheWholeRecord)
{
    Connect();
    Mult()->PointXEdit()->setText(QStringLiteral("2.5"));
    Mult()->PointTypeList()->setCurrentIndex(1);
    ASSERT_TRUE(MultGrid()->pickChoiceText(1, 0, QStringLiteral("圆弧移动距离")));
    Mult()->Button(res::IDC_MULT_EXEC)->click();
    const std::vector<Bytes> parts = OutPackets(0x53);
    ASSERT_EQ(parts.size(), 2u);
    Bytes packed(parts[0].begin() + 2, parts[0].end());
    packed.insert(packed.end(), parts[1].begin() + 2, parts[1].end());
    // Axis 1's record starts at byte 13, and mode 7 is what 圆弧移动距离 stores; after the six axes the
    // third point's X float starts at 6 * 13 = 78, and byte 86 follows the type list's index 1.
    EXPECT_EQ(packed[13] & 0x3F, 7);
    EXPECT_EQ(F32(packed, 78), 2.5f);
    EXPECT_EQ(packed[86], 1);

    Mult()->Button(res::IDC_MULT_ADD_ACTION)->click();
    Mult()->Button(res::IDC_MULT_ADD_RESET)->click();
    ASSERT_EQ(Window()->ActionList()->GetCount(), 1);
    ASSERT_EQ(Window()->ResetList()->GetCount(), 1);
    // Both add buttons append a kind-1 item carrying the whole record, third point and sync axes
    // included.
    const SynMotion& added = Window()->ResetList()->GetAt(0).syn.motion;
    EXPECT_EQ(Window()->ResetList()->GetAt(0).kind, 1);
    EXPECT_EQ(added.axis[1].mode, 7);
    EXPECT_EQ(V(added.thirdPointX), 2.5f);
    EXPECT_EQ(added.syncAxisY, 1);
}

TEST_F(ActionOpTest, ReadPositionsFillTargetsOrTheThirdPoint)
{
    SetPositions({1.0f, 2.0f, 3.0f, 4.5f, 5.0f, 6.0f});
    Mult()->SyncXList()->setCurrentIndex(3);
    Mult()->SyncYList()->setCurrentIndex(5);
    // Read point fills the point edits from the positions of the chosen sync axes, X from axis
    // index 3 and Y from index 5, printed without trailing zeros.
    Mult()->Button(res::IDC_MULT_READ_POINT)->click();
    EXPECT_EQ(Mult()->PointXEdit()->text(), QStringLiteral("4.5"));  // the fourth axis
    EXPECT_EQ(Mult()->PointYEdit()->text(), QStringLiteral("6"));
    EXPECT_EQ(MultGrid()->text(3, 2), QStringLiteral("0.000"));  // the grid is not touched
    EXPECT_EQ(V(Mult()->Record().thirdPointX), 0.0f);            // nor the record

    // Read position first collects input, so the 4.5 in the point edit reaches the record, and
    // then every row's target takes its axis's position.
    Mult()->Button(res::IDC_MULT_READ_POS)->click();
    EXPECT_EQ(MultGrid()->text(3, 2), QStringLiteral("4.500"));
    EXPECT_EQ(V(Mult()->Record().axis[5].targetPos), 6.0f);
    EXPECT_EQ(V(Mult()->Record().thirdPointX), 4.5f);  // taken by the collect before
}

TEST_F(ActionOpTest, AThirdPointThatIsNoNumberKeepsItsValueAfterThePrompt)
{
    Mult()->PointXEdit()->setText(QStringLiteral("1.25"));
    Mult()->CollectInput();
    ASSERT_EQ(V(Mult()->Record().thirdPointX), 1.25f);
    Mult()->PointXEdit()->setText(QStringLiteral("abc"));
    Mult()->PointYEdit()->setText(QStringLiteral("-3"));
    // The bad X shows one number prompt and keeps the stored 1.25, while the valid Y is still
    // taken.
    Mult()->CollectInput();
    EXPECT_EQ(m_boxes.texts(), QStringList{"请输入一个数字。"});
    EXPECT_EQ(V(Mult()->Record().thirdPointX), 1.25f);
    EXPECT_EQ(V(Mult()->Record().thirdPointY), -3.0f);
}

TEST_F(ActionOpTest, SyncAxesAndKindFromTheSettingsAreCheckedFromAParameterFileNot)
{
    // Six idle axes, eight zero bytes, and three trailing bytes that are each beyond what the sync
    // and type lists offer.
    const Bytes syn =
        Concat({Axis(0), Axis(0), Axis(0), Axis(0), Axis(0), Axis(0), {0, 0, 0, 0, 0, 0, 0, 0}, {2, 7, 9}});
    Settings("SynMotionInfo=" + Hex(syn) + "\r\n");
    // Loaded from the settings file, these out-of-range choices fall back to 轴0, 轴1 and the first
    // point type.
    EXPECT_EQ(Mult()->SyncXList()->currentText(), QStringLiteral("轴0"));
    EXPECT_EQ(Mult()->SyncYList()->currentText(), QStringLiteral("轴1"));
    EXPECT_EQ(Mult()->PointTypeList()->currentText(), QStringLiteral("圆心点"));

    const QString path = m_dir.path() + QStringLiteral("/syn.zqd");
    WriteAll(path, "[MotionInfo]\r\nSynMotionInfo=" + Hex(syn) + "\r\n");
    // A parameter file loads the same value without that check, so no entry is selected and each
    // list reports index -1.
    EXPECT_EQ(Window()->LoadParameterFile(path), 1);
    EXPECT_EQ(Mult()->SyncXList()->currentIndex(), -1);
    EXPECT_EQ(Mult()->SyncYList()->currentIndex(), -1);
    EXPECT_EQ(Mult()->PointTypeList()->currentIndex(), -1);
    Mult()->CollectInput();
    // Collecting an index of -1 into a uint8_t field stores 255.
    EXPECT_EQ(Mult()->Record().syncAxisX, 255);
    EXPECT_EQ(Mult()->Record().syncAxisY, 255);
    EXPECT_EQ(Mult()->Record().thirdPointType, 255);
}

// ---- port output page ---------------------------------------------------------------------------

TEST_F(ActionOpTest, PortsOneAndTenWithOrMakeTheWordThatIsSent)
{
    Connect();
    QListWidget* ports = Port()->PortList();
    ASSERT_EQ(ports->count(), 10);
    // Ten ports, the last one shown as PO10.
    EXPECT_EQ(ports->item(9)->text(), QStringLiteral("PO10"));
    ports->item(0)->setCheckState(Qt::Checked);
    ports->item(9)->setCheckState(Qt::Checked);
    Port()->OperationList()->setCurrentIndex(Port()->OperationList()->findText(QStringLiteral("或操作")));
    Port()->PortOutButton()->click();
    // Ports 1 and 10 with the OR operation give the 16-bit word 0x0A01, sent low byte first after
    // the code byte.
    EXPECT_EQ(OutPackets(0x59), (std::vector<Bytes>{{0x59, 0x01, 0x0A}}));
    EXPECT_EQ(Port()->PortOut(), 0x0A01);

    // Both buttons append a kind-2 item that carries the same word.
    Port()->AddActionButton()->click();
    Port()->AddResetButton()->click();
    ASSERT_EQ(Window()->ActionList()->GetCount(), 1);
    EXPECT_EQ(Window()->ActionList()->GetAt(0).kind, 2);
    EXPECT_EQ(V(Window()->ActionList()->GetAt(0).portOut.value), 0x0A01);
    EXPECT_EQ(Window()->ResetList()->Model().GetName(0), QStringLiteral("序列端口输出1"));
}

TEST_F(ActionOpTest, OperationSevenIsSetFromTheSettingsAndKeptFromAParameterFile)
{
    // The value is the bytes 0x03 and 0x1C followed by their sum, 0x1F.
    Settings("PortOutInfo=031C1F\r\n");  // ports 1 and 2, operation 7
    EXPECT_EQ(Port()->OperationList()->currentText(), QStringLiteral("设置操作"));
    EXPECT_EQ(Port()->PortList()->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(Port()->PortList()->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(Port()->PortList()->item(2)->checkState(), Qt::Unchecked);

    const QString path = m_dir.path() + QStringLiteral("/p.zqd");
    WriteAll(path, "[MotionInfo]\r\nPortOutInfo=031C1F\r\n");
    EXPECT_EQ(Window()->LoadParameterFile(path), 1);
    // From a parameter file operation 7 is kept instead of being matched to an entry, so nothing
    // is selected, and collecting still gives the word 0x1C03.
    EXPECT_EQ(Port()->OperationList()->currentIndex(), -1);
    Port()->CollectInput();
    EXPECT_EQ(Port()->PortOut(), 0x1C03);
}

TEST_F(ActionOpTest, PortOutInfoIsCheckedForLengthAndSumOnImport)
{
    Port()->PortList()->item(4)->setCheckState(Qt::Checked);
    Port()->OperationList()->setCurrentIndex(3);
    const struct {
        const char* value;
        int keys;
    } cases[] = {{"000405", 0}, {"0004", 0}, {"000404", 1}};
    for (const auto& c : cases) {
        const QString path = m_dir.path() + QStringLiteral("/p.zqd");
        WriteAll(path, QByteArray("[MotionInfo]\r\nPortOutInfo=") + c.value + "\r\n");
        // The queued answer becomes the path returned by the open dialog the import button shows.
        m_files.queueAnswer(path);
        Window()->findChild<QPushButton*>(QStringLiteral("ctl1079"))->click();
        // Only the valid value changes the page; the other two leave port 5 checked and the
        // operation picked before.
        const bool loaded = c.keys == 1;
        EXPECT_EQ(Port()->OperationList()->currentText(),
                  loaded ? QStringLiteral("设置操作") : QStringLiteral("与操作"))
            << c.value;
        EXPECT_EQ(Port()->PortList()->item(4)->checkState(), loaded ? Qt::Unchecked : Qt::Checked) << c.value;
    }
}

// ---- delay page --------------------------------------------------------------------------------------

TEST_F(ActionOpTest, SettingsDelayOutsideTheRangeLoadsAsTen)
{
    const struct {
        const char* value;
        const char* shown;
    } cases[] = {{"0000000000", "10"}, {"30750000A5", "10"}, {"204E00006E", "20000"}};
    for (const auto& c : cases) {
        // Destroying the frame makes the next Delay() build a new one that reads the settings just
        // written.
        m_frame.reset();
        Settings(QByteArray("DelayInfo=") + c.value + "\r\n");
        EXPECT_EQ(Delay()->DelayEdit()->text(), QString::fromUtf8(c.shown)) << c.value;
    }
}

TEST_F(ActionOpTest, ADelayThatFailsTheReadingIsRefusedWithThePrompt)
{
    const struct {
        const char* typed;
        const char* prompt;
    } refused[] = {{"20001", "请输入一个 1 至 20000 之间的数字。"},
                   {"abc", "请输入一个数字。"},
                   {"0", "请输入一个 1 至 20000 之间的数字。"}};
    for (const auto& r : refused) {
        m_boxes.clear();
        Delay()->DelayEdit()->setText(QString::fromUtf8(r.typed));
        Delay()->AddActionButton()->click();
        Delay()->AddResetButton()->click();
        // Each button checks the edit on its own, so a refused value gives two prompts and appends
        // to neither table.
        EXPECT_EQ(m_boxes.texts(), (QStringList{r.prompt, r.prompt})) << r.typed;
        EXPECT_EQ(Window()->ActionList()->GetCount(), 0) << r.typed;
        EXPECT_EQ(Window()->ResetList()->GetCount(), 0) << r.typed;
    }
    m_boxes.clear();
    // Both ends of the range, 20000 and 1, are accepted without a prompt.
    Delay()->DelayEdit()->setText(QStringLiteral("20000"));
    Delay()->AddActionButton()->click();
    Delay()->DelayEdit()->setText(QStringLiteral("1"));
    Delay()->AddResetButton()->click();
    EXPECT_TRUE(m_boxes.records().isEmpty());
    ASSERT_EQ(Window()->ActionList()->GetCount(), 1);
    EXPECT_EQ(Window()->ActionList()->GetAt(0).kind, 3);
    EXPECT_EQ(V(Window()->ActionList()->GetAt(0).delay.value), 20000);
    EXPECT_EQ(Window()->ActionList()->Model().GetName(0), QStringLiteral("序列延时1"));
    ASSERT_EQ(Window()->ResetList()->GetCount(), 1);
    EXPECT_EQ(V(Window()->ResetList()->GetAt(0).delay.value), 1);
}

// ---- parameter file ----------------------------------------------------------------------------------

TEST_F(ActionOpTest, SaveDataWritesFourKeysOnlyUnderTheExactExtension)
{
    QPushButton* save = Window()->findChild<QPushButton*>(QStringLiteral("ctl1078"));
    Delay()->DelayEdit()->setText(QStringLiteral("500"));
    Port()->OperationList()->setCurrentIndex(1);
    const struct {
        const char* typed;
        const char* written;  // nullptr: nothing anywhere
    } cases[] = {{"a.zqd", "a.zqd"}, {"b.ZQD", nullptr}, {"c.txt", nullptr}, {"d", "d.zqd"}};
    for (const auto& c : cases) {
        m_files.queueAnswer(m_dir.filePath(QString::fromUtf8(c.typed)));
        save->click();
        if (!c.written) {
            EXPECT_FALSE(QFile::exists(m_dir.filePath(QString::fromUtf8(c.typed)))) << c.typed;
            continue;
        }
        const QByteArray text = ReadAll(m_dir.filePath(QString::fromUtf8(c.written)));
        const QList<QByteArray> lines = text.split('\n');
        // Splitting on '\n' leaves the '\r' at the end of each line, as the expected lines show.
        ASSERT_EQ(lines.size(), 6) << c.typed;  // section, four keys, nothing after the last CR LF
        EXPECT_EQ(lines[0], "[MotionInfo]\r");
        EXPECT_EQ(lines[1], "SelfMotionInfo=" +
                                Hex(Concat({Axis(2), Axis(2), Axis(2), Axis(2), Axis(2), Axis(2), Axis(2)})) + "\r");
        EXPECT_EQ(
            lines[2],
            "SynMotionInfo=" +
                Hex(Concat(
                    {Axis(0), Axis(0), Axis(0), Axis(0), Axis(0), Axis(0), {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 1}})) +
                "\r");
        EXPECT_EQ(lines[3], "PortOutInfo=000404\r");
        // 500 is 0x01F4, written low byte first as F4 01 and followed by the sum 0xF5.
        EXPECT_EQ(lines[4], "DelayInfo=F401F5\r");  // two bytes in a parameter file
    }
    const QList<plat::FileDialogRecord> asked = m_files.records();
    // One save dialog for each of the four cases, including the two refused names.
    ASSERT_EQ(asked.size(), 4);
    EXPECT_TRUE(asked[0].save);
    EXPECT_EQ(asked[0].filter, QStringLiteral("多轴运动参数文件(*.zqd)|*.zqd||"));
    EXPECT_EQ(asked[0].defaultSuffix, QStringLiteral("zqd"));
}

TEST_F(ActionOpTest, ImportDataReadsEachKeyOnItsOwn)
{
    // A good SelfMotionInfo, a SynMotionInfo with a wrong sum, a DelayInfo
    // of the settings file's length: only the first is taken.
    QByteArray synValue =
        Hex(Concat({Axis(3), Axis(0), Axis(0), Axis(0), Axis(0), Axis(0), {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 1}}));
    // Flipping the last hex digit between '0' and '1' always changes it, so the appended sum no
    // longer matches.
    synValue[synValue.size() - 1] = synValue.endsWith('0') ? '1' : '0';
    const QString path = m_dir.path() + QStringLiteral("/in.zqd");
    WriteAll(path, "[MotionInfo]\r\nSelfMotionInfo=" +
                       Hex(Concat({Axis(5), Axis(1), Axis(0), Axis(3), Axis(2), Axis(2), Axis(2)})) +
                       "\r\nSynMotionInfo=" + synValue + "\r\nDelayInfo=F4010000F5\r\n");
    Delay()->DelayEdit()->setText(QStringLiteral("77"));
    m_files.queueAnswer(path);
    Window()->findChild<QPushButton*>(QStringLiteral("ctl1079"))->click();
    const QStringList modes{"移动到", "移动距离", "移动", "复位", "移动到", "移动到"};
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(SelfGrid()->text(row, 0), modes.at(row)) << row;
    EXPECT_EQ(MultGrid()->text(0, 0), QStringLiteral("无运动"));
    // The DelayInfo value has five bytes, the settings file's length, so the parameter file reader
    // refuses it and the typed 77 stays.
    EXPECT_EQ(Delay()->DelayEdit()->text(), QStringLiteral("77"));
    ASSERT_EQ(m_files.records().size(), 1);
    EXPECT_FALSE(m_files.records()[0].save);
}

// ---- the document ----------------------------------------------------------------------------------------

TEST_F(ActionOpTest, TheDocumentOpensAndSavesThePagesData)
{
    const QString path = m_dir.path() + QStringLiteral("/a.zqd");
    ASSERT_TRUE(SelfGrid()->enterText(0, 2, QStringLiteral("12.5")));
    ASSERT_TRUE(MultGrid()->pickChoiceText(1, 0, QStringLiteral("直线移动到")));
    Port()->PortList()->item(6)->setCheckState(Qt::Checked);
    Delay()->DelayEdit()->setText(QStringLiteral("1234"));
    m_files.queueAnswer(path);
    // Saving through the page's button with a queued answer writes the four keys that the File
    // Open below reads back.
    Window()->findChild<QPushButton*>(QStringLiteral("ctl1078"))->click();
    const QByteArray saved = ReadAll(path);
    ASSERT_FALSE(saved.isEmpty());

    // Change every page, then open the file through the file menu.
    ASSERT_TRUE(SelfGrid()->enterText(0, 2, QStringLiteral("99")));
    ASSERT_TRUE(MultGrid()->pickChoiceText(1, 0, QStringLiteral("复位")));
    Port()->PortList()->item(6)->setCheckState(Qt::Unchecked);
    Delay()->DelayEdit()->setText(QStringLiteral("5"));
    m_files.queueAnswer(path);
    // Opening through the frame's file menu asks its own dialog, the second record in m_files.
    Frame()->OnCommand(res::ID_FILE_OPEN);
    EXPECT_EQ(SelfGrid()->text(0, 2), QStringLiteral("12.500"));
    EXPECT_EQ(MultGrid()->text(1, 0), QStringLiteral("直线移动到"));
    EXPECT_EQ(Port()->PortList()->item(6)->checkState(), Qt::Checked);
    EXPECT_EQ(Delay()->DelayEdit()->text(), QStringLiteral("1234"));
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("a.zqd - Velmora——外部驱动器"));

    // Ctrl+S after the open writes the same four keys back.
    Frame()->OnCommand(res::ID_FILE_SAVE);
    // The document keeps the opened path, so Save writes the same bytes back to it.
    EXPECT_EQ(ReadAll(path), saved);
    EXPECT_EQ(m_files.records().size(), 2);  // saved under the document's name, no dialog

    // New keeps the pages; a file without the keys changes nothing.
    Frame()->OnCommand(res::ID_FILE_NEW);
    // The page still shows the saved target after New.
    EXPECT_EQ(SelfGrid()->text(0, 2), QStringLiteral("12.500"));
    const QString empty = m_dir.path() + QStringLiteral("/empty.zqd");
    WriteAll(empty, "");
    // An empty file opens successfully and changes only the title; a missing file is refused.
    EXPECT_TRUE(Frame()->OpenDocumentFile(empty));
    EXPECT_EQ(SelfGrid()->text(0, 2), QStringLiteral("12.500"));
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("empty.zqd - Velmora——外部驱动器"));
    EXPECT_FALSE(Frame()->OpenDocumentFile(m_dir.path() + QStringLiteral("/missing.zqd")));
}

// ---- settings at the end -----------------------------------------------------------------------------------

TEST_F(ActionOpTest, ClosingSavesTheMotionPagesAndDestroyingThePortAndDelayPages)
{
    const QString settings = AppInfoFile(QStringLiteral("SetInfo.ini"));
    // A key of another panel is written first to check that saving keeps it in place.
    Settings("RTOPInfo=0101\r\n");
    ASSERT_TRUE(SelfGrid()->pickChoiceText(0, 0, QStringLiteral("复位")));
    ASSERT_TRUE(MultGrid()->pickChoiceText(0, 0, QStringLiteral("直线移动到")));
    Port()->OperationList()->setCurrentIndex(2);
    Delay()->DelayEdit()->setText(QStringLiteral("30000"));  // saved as typed, without a prompt
    // Closing writes only the single- and multi-axis keys; the port and delay keys are written
    // when the frame is destroyed.
    Frame()->close();
    QByteArray text = ReadAll(settings);
    EXPECT_TRUE(text.contains("SelfMotionInfo=" +
                              Hex(Concat({Axis(3), Axis(2), Axis(2), Axis(2), Axis(2), Axis(2), Axis(2)}))));
    EXPECT_TRUE(text.contains(
        "SynMotionInfo=" +
        Hex(Concat({Axis(6), Axis(0), Axis(0), Axis(0), Axis(0), Axis(0), {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 1}}))));
    EXPECT_FALSE(text.contains("PortOutInfo"));
    // After the reset, the next accessor builds a new frame, which loads what was just saved.
    m_frame.reset();
    text = ReadAll(settings);
    EXPECT_TRUE(text.startsWith("[MotionInfo]\r\nRTOPInfo="));  // the jog panel's key keeps its place
    EXPECT_TRUE(text.contains("PortOutInfo=000808\r\n"));
    // 30000 is 0x7530, written as the four bytes 30 75 00 00 and their sum A5.
    EXPECT_TRUE(text.contains("DelayInfo=30750000A5\r\n"));
    EXPECT_TRUE(m_boxes.records().isEmpty());

    // The next start loads them (the delay outside the range as 10).
    EXPECT_EQ(SelfGrid()->text(0, 0), QStringLiteral("复位"));
    EXPECT_EQ(MultGrid()->text(0, 0), QStringLiteral("直线移动到"));
    EXPECT_EQ(Port()->OperationList()->currentText(), QStringLiteral("或操作"));
    EXPECT_EQ(Delay()->DelayEdit()->text(), QStringLiteral("10"));
}

TEST_F(ActionOpTest, WithoutTheAppInfoFolderThePagesKeepTheirInitialValuesSilently)
{
    // The folder is removed before any accessor in this test builds the frame; neither closing nor
    // destroying creates it again, and no message box appears.
    ASSERT_TRUE(QDir(m_dir.path() + QStringLiteral("/AppInfo")).removeRecursively());
    EXPECT_EQ(SelfGrid()->text(0, 0), QStringLiteral("移动到"));
    EXPECT_EQ(Delay()->DelayEdit()->text(), QStringLiteral("10"));
    Frame()->close();
    m_frame.reset();
    EXPECT_FALSE(QDir(m_dir.path() + QStringLiteral("/AppInfo")).exists());
    EXPECT_TRUE(m_boxes.records().isEmpty());
}

// ---- moves on the simulated controller ------------------------------------------------------------------------

TEST_F(ActionOpTest, ASingleAxisMoveByTenMillimetresReachesItsTarget)
{
    // Switches the simulator to the manual clock driven by zorvsim_advance_ms, so the moves below
    // progress only as the test advances time.
    zorvsim_use_manual_clock(1);
    Connect();
    plat::CReportGrid* grid = SelfGrid();
    // Row 1 drives axis index 1: a relative move of 10 mm with acceleration, deceleration and
    // speed of 1000.
    ASSERT_TRUE(grid->pickChoiceText(1, 0, QStringLiteral("移动距离")));
    ASSERT_TRUE(grid->enterText(1, 2, QStringLiteral("10")));
    ASSERT_TRUE(grid->enterText(1, 3, QStringLiteral("1000")));
    ASSERT_TRUE(grid->enterText(1, 4, QStringLiteral("1000")));
    ASSERT_TRUE(grid->enterText(1, 5, QStringLiteral("1000")));
    ASSERT_TRUE(grid->pressButton(1, CSelfMotOpDlg::kColExec));
    RunToStandstill();
    EXPECT_EQ(PositionText(1), QStringLiteral("10.000"));
    // Axis index 0 is left where it was by a single-axis move on another row.
    EXPECT_EQ(PositionText(0), QStringLiteral("0.000"));
}

class SyncMoveTest : public ActionOpTest {
protected:
    void SetRow(int row, const char* mode, const char* target)
    {
        plat::CReportGrid* grid = MultGrid();
        // Mode and target, then acceleration, deceleration and speed all set to 1000, so both axes
        // of a synchronized move share one profile.
        ASSERT_TRUE(grid->pickChoiceText(row, 0, QString::fromUtf8(mode)));
        ASSERT_TRUE(grid->enterText(row, 2, QString::fromUtf8(target)));
        for (int col : {3, 4, 5})
            ASSERT_TRUE(grid->enterText(row, col, QStringLiteral("1000")));
    }
    // Runs 0.7 s of the move and returns axis 2's position then.
    float MidwayY()
    {
        // Called right after the execute click, so the 700 ms count from the start of the move on
        // the manual clock.
        zorvsim_advance_ms(700);
        DevStatus s;
        zorvsim_get_dev_status(&s);
        return s.axis[1].position;
    }
};

TEST_F(SyncMoveTest, ALinearTwoAxisMoveLandsOnBothTargets)
{
    zorvsim_use_manual_clock(1);
    Connect();
    SetRow(0, "直线移动到", "40");
    SetRow(1, "直线移动到", "10");
    Mult()->Button(res::IDC_MULT_EXEC)->click();
    DevStatus s;
    zorvsim_advance_ms(700);
    zorvsim_get_dev_status(&s);
    // On the line: Y stays a quarter of X.
    EXPECT_GT(s.axis[0].position, 1.0f);
    // From (0, 0) to (40, 10), Y is a quarter of X anywhere on the line, checked within 0.05.
    EXPECT_NEAR(s.axis[1].position * 4.0f, s.axis[0].position, 0.05f);
    RunToStandstill();
    EXPECT_EQ(PositionText(0), QStringLiteral("40.000"));
    EXPECT_EQ(PositionText(1), QStringLiteral("10.000"));
}

TEST_F(SyncMoveTest, AnArcAboutItsCentreLandsOnItsEndPoint)
{
    zorvsim_use_manual_clock(1);
    Connect();
    // With the centre at (10, 0), the arc from (0, 0) to (20, 0) is a half circle of radius 10, so
    // Y leaves 0 on the way where a straight line would not.
    SetRow(0, "圆弧移动到", "20");
    SetRow(1, "圆弧移动到", "0");
    Mult()->PointXEdit()->setText(QStringLiteral("10"));
    Mult()->PointYEdit()->setText(QStringLiteral("0"));
    Mult()->PointTypeList()->setCurrentIndex(0);  // "圆心点"
    Mult()->Button(res::IDC_MULT_EXEC)->click();
    EXPECT_GT(std::fabs(MidwayY()), 1.0f);  // off the straight line: an arc
    RunToStandstill();
    EXPECT_EQ(PositionText(0), QStringLiteral("20.000"));
    EXPECT_EQ(PositionText(1), QStringLiteral("0.000"));
}

TEST_F(SyncMoveTest, AnArcThroughAThirdPointLandsOnItsEndPoint)
{
    zorvsim_use_manual_clock(1);
    Connect();
    SetRow(0, "圆弧移动到", "20");
    SetRow(1, "圆弧移动到", "0");
    // The circle through (0, 0), (10, 10) and (20, 0) has its centre at (10, 0); passing (10, 10)
    // puts the middle of the move at positive Y, which MidwayY checks.
    Mult()->PointXEdit()->setText(QStringLiteral("10"));
    Mult()->PointYEdit()->setText(QStringLiteral("10"));
    Mult()->PointTypeList()->setCurrentIndex(1);  // "经过点"
    Mult()->Button(res::IDC_MULT_EXEC)->click();
    EXPECT_GT(MidwayY(), 1.0f);  // bulging towards the point passed
    RunToStandstill();
    EXPECT_EQ(PositionText(0), QStringLiteral("20.000"));
    EXPECT_EQ(PositionText(1), QStringLiteral("0.000"));
}

// ---- assistive technology ---------------------------------------------------------------------------------------

QString AccessibleName(QWidget* widget)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    // A widget without an accessible interface reads as an empty name, which fails the comparison
    // instead of dereferencing null.
    return iface ? iface->text(QAccessible::Name) : QString();
}

// The visible caption that labels widget for assistive technology (the
// "labelled by" relation of its label).
QString AccessibleLabel(QWidget* widget)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    if (!iface)
        return QString();
    // Only the first labelling widget's name is returned; with no Label relation the result is an
    // empty string.
    for (const auto& relation : iface->relations(QAccessible::Label))
        return relation.first->text(QAccessible::Name);
    return QString();
}

TEST_F(ActionOpTest, EveryButtonListAndEditIsNamedByItsVisibleText)
{
    Frame()->OnCommand(res::ID_ACTION_OP);
    // Buttons anywhere under the window, on every page, must carry their caption as their
    // accessible name.
    for (QPushButton* button : Window()->findChildren<QPushButton*>())
        EXPECT_EQ(AccessibleName(button), button->text()) << button->objectName().toStdString();
    // Drop-down lists and edit boxes are labelled by their captions (on
    // Linux a drop-down list's own name is its current entry).
    const struct {
        QWidget* widget;
        const char* caption;
    } labelled[] = {
        {Mult()->SyncXList(), "X轴"},           {Mult()->SyncYList(), "Y轴"},    {Mult()->PointTypeList(), "类型"},
        {Mult()->PointXEdit(), "X坐标"},        {Mult()->PointYEdit(), "Y坐标"}, {Port()->OperationList(), "输出操作"},
        {Delay()->DelayEdit(), "延时时间(ms)"},
    };
    for (const auto& l : labelled)
        EXPECT_EQ(AccessibleLabel(l.widget), QString::fromUtf8(l.caption)) << l.caption;
    EXPECT_EQ(AccessibleName(Mult()->PointXEdit()), QStringLiteral("X坐标"));
    EXPECT_EQ(AccessibleName(Mult()->SyncXList()), QStringLiteral("轴0"));
    EXPECT_EQ(AccessibleName(Port()->PortList()), QStringLiteral("输出端口"));  // its caption above it

    // The check list's items carry their texts and check states.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(Port()->PortList());
    ASSERT_NE(list, nullptr);
    QStringList items;
    // Each port item is a child of the list's interface; checking that every PortTexts entry is
    // among their names covers all ports.
    for (int i = 0; i < list->childCount(); ++i)
        items << list->child(i)->text(QAccessible::Name);
    for (const QString& port : motionpage::PortTexts())
        EXPECT_TRUE(items.contains(port)) << port.toStdString();
}

TEST_F(ActionOpTest, EveryGridCellIsReachableUnderItsText)
{
    Frame()->OnCommand(res::ID_ACTION_OP);
    for (plat::CReportGrid* grid : {SelfGrid(), MultGrid()}) {
        // Makes the grid's page the current tab, so the grid is shown before its cells are
        // queried.
        Window()->TabCtrl()->setCurrentWidget(grid->parentWidget());
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
        ASSERT_NE(table, nullptr);
        QAccessibleTableInterface* cells = table->tableInterface();
        ASSERT_NE(cells, nullptr);
        ASSERT_EQ(cells->rowCount(), 6);
        ASSERT_EQ(cells->columnCount(), grid->columnCount());
        for (int row = 0; row < 6; ++row) {
            for (int col = 0; col < grid->columnCount(); ++col) {
                QAccessibleInterface* cell = cells->cellAt(row, col);
                ASSERT_NE(cell, nullptr) << row << "," << col;
                // The single-axis page's two "添加轴N" say which table they add to.
                QString name = grid->text(row, col);
                // Only the add columns of the single-axis grid extend their caption; every other
                // cell, and each cell of the multi-axis grid, is named by its text alone.
                if (grid == SelfGrid() && col == CSelfMotOpDlg::kColAddAction)
                    name += QStringLiteral("到动作表");
                else if (grid == SelfGrid() && col == CSelfMotOpDlg::kColAddReset)
                    name += QStringLiteral("到复位表");
                EXPECT_EQ(cell->text(QAccessible::Name), name) << row << "," << col;
            }
        }
    }
}

// Assistive technology tells the two "添加轴N" buttons of a row apart by
// their names (the captions stay as they are), and pressing one by its name
// appends to its own table only.
TEST_F(ActionOpTest, TheTwoAddButtonsOfARowHaveDistinctAccessibleNames)
{
    Frame()->OnCommand(res::ID_ACTION_OP);
    CSerialActionList* actions = Window()->ActionList();
    CSerialActionList* resets = Window()->ResetList();
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(SelfGrid());
    ASSERT_NE(table, nullptr);
    // Every child of the grid with the name, by the path a screen reader takes.
    const auto findButton = [table](const QString& name) {
        QAccessibleInterface* found = nullptr;
        int matches = 0;
        for (int i = 0; i < table->childCount(); ++i) {
            QAccessibleInterface* child = table->child(i);
            if (child && child->role() == QAccessible::Button && child->text(QAccessible::Name) == name) {
                found = child;
                ++matches;
            }
        }
        // More than one match also gives nullptr, so a name shared by the two buttons of a row
        // counts as not found.
        return matches == 1 ? found : nullptr;
    };
    for (int row = 0; row < 6; ++row) {
        const QString n = QString::number(row + 1);
        EXPECT_EQ(SelfGrid()->text(row, CSelfMotOpDlg::kColAddAction), QStringLiteral("添加轴") + n);
        EXPECT_EQ(SelfGrid()->text(row, CSelfMotOpDlg::kColAddReset), QStringLiteral("添加轴") + n);
        EXPECT_EQ(findButton(QStringLiteral("添加轴") + n), nullptr) << row;  // no longer ambiguous

        QAccessibleInterface* toActions = findButton(QStringLiteral("添加轴%1到动作表").arg(n));
        QAccessibleInterface* toResets = findButton(QStringLiteral("添加轴%1到复位表").arg(n));
        ASSERT_NE(toActions, nullptr) << row;
        ASSERT_NE(toResets, nullptr) << row;
        // The button found by name is the cell in this row's add-to-action column, so name and
        // position agree.
        EXPECT_EQ(toActions->tableCellInterface()->rowIndex(), row);
        EXPECT_EQ(toActions->tableCellInterface()->columnIndex(), int(CSelfMotOpDlg::kColAddAction));
        EXPECT_EQ(toResets->tableCellInterface()->columnIndex(), int(CSelfMotOpDlg::kColAddReset));
        // The column header still tells the table as well.
        EXPECT_EQ(toResets->text(QAccessible::Description), QStringLiteral("添加到复位表"));

        // Pressing through the accessibility action appends to the reset table only: after row r
        // it holds r + 1 items while the action table still holds r.
        toResets->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        ASSERT_EQ(resets->GetCount(), row + 1);
        EXPECT_EQ(resets->GetAt(row).self.axis, row);
        EXPECT_EQ(actions->GetCount(), row);
        // The action-table press then brings both tables to r + 1 items, each new one on the row's
        // axis.
        toActions->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        ASSERT_EQ(actions->GetCount(), row + 1);
        EXPECT_EQ(actions->GetAt(row).self.axis, row);
        EXPECT_EQ(resets->GetCount(), row + 1);
    }
}

}  // namespace
