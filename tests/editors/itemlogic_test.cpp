// The item panel without widgets: what each kind shows, the conversions of
// CommitItem, the axis grid's mode rule, "获取读取的位置", and the binding
// that follows the action itself.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <string>

#include "../customclass/actiontestutil.h"
#include "actionitemlogic.h"
#include "serialactioncsv.h"
#include "serialactionmodel.h"

namespace {

using namespace panelid;

// Builds a multi-axis motion whose six axes all hold the same plain values (minimum speed 7,
// direction 1), so a test can tell which fields a commit or a grid edit changed; x and y become
// the stored sync axes that the mode rule checks.
SynMotion SynXY(uint8_t x, uint8_t y)
{
    SynMotion s = ZeroSyn();
    for (int i = 0; i < ZORV_AXIS_COUNT; ++i)
        s.axis[i] = Motion(0, 0, 0.0f, 100, 100, 100, 7, 1);
    s.syncAxisX = x;
    s.syncAxisY = y;
    return s;
}

// One row of the per-kind table: the action to show, the category captions expected in order, the
// item ids flattened across those categories, and whether the axis grid and the read-positions
// button appear.
struct CategoryCase {
    SerialAction action;
    std::vector<const char*> categories;
    std::vector<int> ids;
    bool grid;
    bool readButton;
};

class PanelPerKind : public ::testing::TestWithParam<CategoryCase> {};

// Shows the single appended action, then flattens the layout into captions and ids so that both
// order and count are compared; every category is also expected to start expanded.
TEST_P(PanelPerKind, ShowsTheCategoriesItemsGridAndButtonOfTheKind)
{
    const CategoryCase& c = GetParam();
    CSerialActionModel m;
    m.AppendRaw(QStringLiteral("a"), c.action);
    CActionItemLogic p;
    ASSERT_TRUE(p.ShowItem(m, m.IdAt(0)));
    std::vector<QString> cats;
    std::vector<int> ids;
    for (const PanelCategory& cat : p.Layout()) {
        cats.push_back(cat.caption);
        EXPECT_TRUE(cat.expanded);
        for (const PanelItem& it : cat.items)
            ids.push_back(it.id);
    }
    // Comparing sizes first keeps the caption loop below from indexing past the expected list.
    ASSERT_EQ(cats.size(), c.categories.size());
    for (size_t i = 0; i < cats.size(); ++i)
        EXPECT_EQ(cats[i], QString::fromUtf8(c.categories[i]));
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(p.ShowsAxisGrid(), c.grid);
    EXPECT_EQ(p.ShowsReadPositions(), c.readButton);
}

// Reset and pause actions have a category but no items, so their id lists are empty and neither
// shows the grid or the button.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PanelPerKind,
    ::testing::Values(CategoryCase{MakeSelfAction(2, Motion(1, 0, 1.0f, 1, 2, 3, 4, 1)),
                                   {"单轴运动设置"},
                                   {31518, 31500, 31571, 31501, 31502, 31503, 31504, 31505},
                                   false,
                                   true},
                      CategoryCase{MakeSynAction(SynXY(0, 1)),
                                   {"多轴运动设置", "同步X/Y轴", "圆弧移动第三参数"},
                                   {31560, 31561, 31568, 31569, 31570},
                                   true,
                                   true},
                      CategoryCase{MakeWordAction(ZORV_ITEM_PORTOUT, 0x0A01),
                                   {"端口输出"},
                                   {31507, 31508, 31509, 31510, 31511, 31512, 31513, 31514, 31515, 31516, 31517},
                                   false,
                                   false},
                      CategoryCase{MakeWordAction(ZORV_ITEM_DELAY, 500), {"延时"}, {31506}, false, false},
                      CategoryCase{MakeBareAction(ZORV_ITEM_RESET), {"复位列表"}, {}, false, false},
                      CategoryCase{MakeBareAction(ZORV_ITEM_PAUSE), {"暂停"}, {}, false, false}));

// Checks the layout texts without showing any action: the choice lists fix the integer codes that
// the panel stores, since a choice's index is the stored value.
TEST(PanelLayoutTexts, CaptionsChoicesAndTheThirdPointNote)
{
    const auto self = PanelLayout(ZORV_ITEM_SELF);
    const auto& items = self.at(0).items;
    EXPECT_EQ(items[0].caption, QStringLiteral("轴序号"));
    EXPECT_EQ(items[0].choices, (QStringList{"轴1", "轴2", "轴3", "轴4", "轴5", "轴6"}));
    EXPECT_EQ(items[1].caption, QStringLiteral("运行模式"));
    EXPECT_EQ(items[1].choices, (QStringList{"移动", "移动距离", "移动到", "复位"}));
    EXPECT_EQ(items[2].caption, QStringLiteral("数值类型"));
    EXPECT_EQ(items[3].caption, QStringLiteral("步进值"));
    EXPECT_EQ(items[3].type, PanelItemType::Double);
    EXPECT_EQ(items[6].caption, QStringLiteral("运行速度"));
    EXPECT_EQ(items[6].type, PanelItemType::Integer);
    EXPECT_EQ(items[7].choices, (QStringList{"反向", "正向"}));

    const auto syn = PanelLayout(ZORV_ITEM_SYN);
    // The third-point category is the third in the multi-axis layout; its X coordinate is
    // read-only while the sync-axis items in the second category stay editable.
    const PanelItem& third = syn.at(2).items.at(0);
    EXPECT_EQ(third.caption, QStringLiteral("第三点X轴坐标"));
    EXPECT_TRUE(third.readOnly);
    EXPECT_EQ(third.description, QStringLiteral("仅对圆弧移动有效。不可编辑，请在画线区电机并拖动鼠标画圆弧"));
    EXPECT_FALSE(syn.at(1).items.at(0).readOnly);
    EXPECT_EQ(syn.at(2).items.at(2).choices, (QStringList{"圆心点", "经过点"}));

    const auto port = PanelLayout(ZORV_ITEM_PORTOUT);
    EXPECT_EQ(port.at(0).items.at(9).caption, QStringLiteral("端口输出10"));
    EXPECT_EQ(port.at(0).items.at(10).choices,
              (QStringList{"无操作", "设置操作", "或操作", "与操作", "异或操作", "取反操作", "清零操作"}));
    // A kind code with no layout gives no categories at all, not an empty category.
    EXPECT_TRUE(PanelLayout(9).empty());
}

// The delay action after the single-axis one is there to show that committing one item leaves its
// neighbour alone.
TEST(ItemPanel, SingleAxisShowsItsValuesAndCommitsSpeedModulo65536)
{
    CSerialActionModel m;
    m.AppendRaw(QStringLiteral("a"), MakeSelfAction(2, Motion(1, 1, 2.5f, 10, 20, 30, 44, 0)));
    m.AppendRaw(QStringLiteral("b"), MakeWordAction(ZORV_ITEM_DELAY, 5));
    CActionItemLogic p;
    ASSERT_TRUE(p.ShowItem(m, m.IdAt(0)));
    // "轴3" and "移动距离"
    EXPECT_EQ(p.Value(kAxis).toInt(), 2);
    EXPECT_EQ(p.Value(kMode).toInt(), 1);
    EXPECT_EQ(p.Value(kValueType).toInt(), 1);
    EXPECT_DOUBLE_EQ(p.Value(kTarget).toDouble(), 2.5);
    // Speed is kept in 16 bits: 70000 − 65536 gives the 4464 expected below.
    p.SetValue(kSpeed, qlonglong(70000));
    // A negative count wraps the same way: −1 becomes 65535.
    p.SetValue(kAcc, qlonglong(-1));
    p.SetValue(kTarget, 1.0 / 3.0);
    ASSERT_TRUE(p.CommitItem(m));
    const SelfMotion& s = m.GetAt(0).self.motion;
    EXPECT_EQ(V(s.speed), 4464);
    EXPECT_EQ(V(s.acc), 65535);
    EXPECT_EQ(V(s.dec), 20);
    EXPECT_EQ(V(s.minSpeed), 44);  // no item, never changed
    // The double 1/3 is narrowed to float on commit, so the check compares against the float cast,
    // not the double.
    EXPECT_EQ(V(s.targetPos), static_cast<float>(1.0 / 3.0));
    EXPECT_EQ(V(m.GetAt(1).delay.value), 5);
}

// In 0xEA01, bit 0 (port 1) and bit 9 (port 10) are set, and ports 2 to 9 are clear.
TEST(ItemPanel, PortOutputShowsBitsAndOperationAndKeepsTheTopBits)
{
    CSerialActionModel m;
    m.AppendRaw(QStringLiteral("p"), MakeWordAction(ZORV_ITEM_PORTOUT, 0xEA01));
    CActionItemLogic p;
    ASSERT_TRUE(p.ShowItem(m, m.IdAt(0)));
    EXPECT_TRUE(p.Value(kPort1).toBool());
    EXPECT_TRUE(p.Value(kPort1 + 9).toBool());
    for (int k = 1; k < 9; ++k)
        EXPECT_FALSE(p.Value(kPort1 + k).toBool()) << k;
    EXPECT_EQ(p.Value(kPortOp).toInt(), 2);  // "或操作"
    // Clearing port 1 removes only bit 0; every other bit of the word, the operation bits and
    // those above them included, survives the commit, giving 0xEA00.
    p.SetValue(kPort1, false);
    ASSERT_TRUE(p.CommitItem(m));
    EXPECT_EQ(V(m.GetAt(0).portOut.value), 0xEA00);
}

TEST(ItemPanel, PortOutput0x0A01ClearedPort1Gives0x0A00)
{
    CSerialActionModel m;
    m.AppendRaw(QStringLiteral("p"), MakeWordAction(ZORV_ITEM_PORTOUT, 0x0A01));
    CActionItemLogic p;
    ASSERT_TRUE(p.ShowItem(m, m.IdAt(0)));
    p.SetValue(kPort1, false);
    p.CommitItem(m);
    EXPECT_EQ(V(m.GetAt(0).portOut.value), 0x0A00);
}

// The delay is stored modulo 65536, with no clamp to a range: 65536 + 30000 leaves 30000.
TEST(ItemPanel, DelayIsStoredIn16BitsWithoutTheDelayPagesRange)
{
    CSerialActionModel m;
    m.AppendRaw(QStringLiteral("d"), MakeWordAction(ZORV_ITEM_DELAY, 10));
    CActionItemLogic p;
    p.ShowItem(m, m.IdAt(0));
    EXPECT_EQ(p.Value(kDelay).toLongLong(), 10);
    p.SetValue(kDelay, qlonglong(65536 + 30000));
    p.CommitItem(m);
    EXPECT_EQ(V(m.GetAt(0).delay.value), 30000);
}

// Row 2 of the grid is axis 3 of the action; it gets values that differ from the other rows so
// that the shown texts can only come from that row.
TEST(ItemPanel, MultiAxisCommitsItemsAndGridRows)
{
    CSerialActionModel m;
    SynMotion s = SynXY(0, 1);
    s.thirdPointX = 1.5f;
    s.thirdPointY = -2.0f;
    s.thirdPointType = 1;
    s.axis[2] = Motion(3, 1, 10.0f, 1, 2, 3, 99, 0);
    m.AppendRaw(QStringLiteral("s"), MakeSynAction(s));
    CActionItemLogic p;
    ASSERT_TRUE(p.ShowItem(m, m.IdAt(0)));
    EXPECT_EQ(p.GridText(2, axisgrid::kMode), QStringLiteral("移动到"));
    EXPECT_EQ(p.GridText(2, axisgrid::kValueType), QStringLiteral("步进值"));
    EXPECT_EQ(p.GridText(2, axisgrid::kTarget), QStringLiteral("10.000"));
    EXPECT_EQ(p.GridText(2, axisgrid::kSpeed), QStringLiteral("3"));
    EXPECT_EQ(p.GridText(2, axisgrid::kDirection), QStringLiteral("反向"));
    EXPECT_DOUBLE_EQ(p.Value(kThirdY).toDouble(), -2.0);

    // abc in "目标位置" of row 2 gives 0.0; 70000 in speed gives 4464.
    p.SetGridText(m, 2, axisgrid::kTarget, QStringLiteral("abc"));
    p.SetGridText(m, 2, axisgrid::kSpeed, QStringLiteral("70000"));
    // Per the expectation below, the acceleration text "12.9x" is stored as 12, and the speed text
    // 70000 wraps to 4464 like the property grid's value.
    p.SetGridText(m, 2, axisgrid::kAcc, QStringLiteral("12.9x"));
    p.SetValue(kSyncX, 4);
    p.SetValue(kThirdType, 0);
    ASSERT_TRUE(p.CommitItem(m));
    const SynMotion& r = m.GetAt(0).syn.motion;
    EXPECT_EQ(V(r.axis[2].targetPos), 0.0f);
    EXPECT_EQ(V(r.axis[2].speed), 4464);
    EXPECT_EQ(V(r.axis[2].acc), 12);
    EXPECT_EQ(r.axis[2].mode, 3);
    EXPECT_EQ(V(r.axis[2].minSpeed), 99);
    EXPECT_EQ(r.syncAxisX, 4);
    // The Y sync axis and the third point's X were not edited, so the commit keeps their stored
    // values.
    EXPECT_EQ(r.syncAxisY, 1);
    EXPECT_EQ(r.thirdPointType, 0);
    EXPECT_EQ(V(r.thirdPointX), 1.5f);
}

// Numbers beyond the float range, as the panel holds them after typing (the
// property grid keeps a double, the axis grid the text), are stored as the
// largest float of their sign: an infinity would be saved as "inf", and the
// next load of the table would stop at that item.
TEST(ItemPanel, NumbersBeyondTheFloatRangeSaturateAndTheTableRoundTrips)
{
    // Each case feeds one number through three paths: the single-axis target from the property
    // grid, a grid row's target as text, and both third-point coordinates.
    struct Case {
        std::string text;  // as typed into "目标位置" of the axis grid
        double value;      // the same number as the property grid holds it
        float stored;
    };
    // Forty nines is about 1e40, above the float range like 1e39; 1e400 overflows even a double,
    // so the property grid holds DBL_MAX instead.
    const Case cases[] = {
        {"1e39", 1e39, FLT_MAX},
        {std::string(40, '9'), 9.999999999999999e39, FLT_MAX},
        {"-1e39", -1e39, -FLT_MAX},
        {"1e400", DBL_MAX, FLT_MAX},  // what the property grid makes of it
    };
    // A fresh model per case keeps one case's saturated values out of the next case's CSV.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CSerialActionModel m;
        m.AppendRaw(QStringLiteral("a"), MakeSelfAction(1, Motion(2, 0, 1.0f, 1, 1, 1, 0, 1)));
        m.AppendRaw(QStringLiteral("b"), MakeSynAction(SynXY(0, 1)));
        m.AppendRaw(QStringLiteral("c"), MakeWordAction(ZORV_ITEM_DELAY, 9));
        CActionItemLogic p;
        ASSERT_TRUE(p.ShowItem(m, m.IdAt(0)));
        // The single-axis target goes through the property-grid path and is committed before the
        // panel moves to the multi-axis action.
        p.SetValue(kTarget, c.value);  // "步进值"
        ASSERT_TRUE(p.CommitItem(m));
        ASSERT_TRUE(p.ShowItem(m, m.IdAt(1)));
        p.SetGridText(m, 3, axisgrid::kTarget, QString::fromStdString(c.text));  // "目标位置"
        // The third point gets opposite signs, so one case checks saturation to both FLT_MAX and
        // −FLT_MAX.
        p.SetValue(kThirdX, c.value);                                            // the third point
        p.SetValue(kThirdY, -c.value);
        ASSERT_TRUE(p.CommitItem(m));

        EXPECT_EQ(V(m.GetAt(0).self.motion.targetPos), c.stored);
        EXPECT_EQ(V(m.GetAt(1).syn.motion.axis[3].targetPos), c.stored);
        EXPECT_EQ(V(m.GetAt(1).syn.motion.thirdPointX), c.stored);
        EXPECT_EQ(V(m.GetAt(1).syn.motion.thirdPointY), -c.stored);

        // The file holds finite numbers only, and reads back whole.
        const QByteArray csv = FormatActionsCsv(m);
        EXPECT_FALSE(csv.contains("inf")) << csv.constData();
        // That digit string is FLT_MAX written with three decimals, so at least one saturated
        // value must reach the file.
        EXPECT_TRUE(csv.contains("340282346638528859811704183484516925440.000")) << csv.constData();
        CSerialActionModel back;
        const CsvLoadResult r = ParseActionsCsv(back, csv);
        // A stop line of 0 means the whole table parsed; the delay after the multi-axis item
        // proves nothing was cut short.
        EXPECT_EQ(r.stopLine, 0) << r.stopReason.toStdString();
        ASSERT_EQ(back.GetCount(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(SameItem(back.GetAt(i), m.GetAt(i))) << i;
    }
}

// Text that matches no entry of a choice list is stored as the list's length: 9 mode entries, 2
// value types and 2 directions, per the expectations.
TEST(ItemPanel, GridTextsInNoListGiveTheListsLength)
{
    AxisGridTexts g = AxisGridFromSyn(SynXY(0, 1));
    // An empty string counts as unmatched like any other unknown text.
    g[0][axisgrid::kMode] = QStringLiteral("?");
    g[0][axisgrid::kValueType] = QString();
    g[0][axisgrid::kDirection] = QStringLiteral("x");
    SynMotion s = SynXY(0, 1);
    AxisGridToSyn(g, s);
    EXPECT_EQ(s.axis[0].mode, 9);
    EXPECT_EQ(s.axis[0].valueType, 2);
    EXPECT_EQ(s.axis[0].direction, 2);
    // A code outside a list shows no text.
    SynMotion bad = SynXY(0, 1);
    // Mode 12 lies beyond the 9-entry mode list, so the grid shows empty text rather than an
    // entry.
    bad.axis[1].mode = 12;
    EXPECT_EQ(AxisGridFromSyn(bad)[1][axisgrid::kMode], QString());
}

// One edit of the mode cell: the grid row, the mode text typed, and the text the grid then shows.
struct ModeRuleCase {
    int row;
    const char* mode;
    const char* shown;
};

class ModeRule : public ::testing::TestWithParam<ModeRuleCase> {};

// With X on axis 0 and Y on axis 1, arc and line modes stay only on rows 0 and 1; on any other row
// they show as the no-motion entry, while plain modes such as move-to and reset pass on every row.
TEST_P(ModeRule, InterpolatedModesOnlyForTheStoredSyncAxes)
{
    const ModeRuleCase& c = GetParam();
    CSerialActionModel m;
    m.AppendRaw(QStringLiteral("s"), MakeSynAction(SynXY(0, 1)));
    CActionItemLogic p;
    p.ShowItem(m, m.IdAt(0));
    p.SetGridText(m, c.row, axisgrid::kMode, QString::fromUtf8(c.mode));
    EXPECT_EQ(p.GridText(c.row, axisgrid::kMode), QString::fromUtf8(c.shown));
}

INSTANTIATE_TEST_SUITE_P(XAxis0YAxis1, ModeRule,
                         ::testing::Values(ModeRuleCase{3, "圆弧移动到", "无运动"}, ModeRuleCase{3, "移动到", "移动到"},
                                           ModeRuleCase{1, "直线移动到", "直线移动到"},
                                           ModeRuleCase{0, "圆弧移动距离", "圆弧移动距离"},
                                           ModeRuleCase{5, "直线移动距离", "无运动"}, ModeRuleCase{4, "复位", "复位"}));

// Setting the X sync axis to 3 only changes the panel's value; the rule still judges row 3 against
// the stored axes 0 and 1 until CommitItem writes 3 into the action.
TEST(ItemPanel, ModeRuleCountsAChangedSyncAxisOnlyAfterCommit)
{
    CSerialActionModel m;
    m.AppendRaw(QStringLiteral("s"), MakeSynAction(SynXY(0, 1)));
    CActionItemLogic p;
    p.ShowItem(m, m.IdAt(0));
    p.SetValue(kSyncX, 3);
    EXPECT_TRUE(p.SetGridText(m, 3, axisgrid::kMode, QStringLiteral("直线移动到")));
    p.CommitItem(m);
    // After the commit, row 3 is a sync axis, so the line mode is shown there; the two return
    // values differ as the expectations pin them.
    EXPECT_FALSE(p.SetGridText(m, 3, axisgrid::kMode, QStringLiteral("直线移动到")));
    EXPECT_EQ(p.GridText(3, axisgrid::kMode), QStringLiteral("直线移动到"));
}

// Reading positions writes all six grid targets into the action and leaves the sync axes and the
// third point alone.
TEST(ItemPanel, TakeReadPositionsOnMultiAxisRefreshesTargetsOnly)
{
    CSerialActionModel m;
    SynMotion s = SynXY(2, 3);
    s.thirdPointX = 7.0f;
    m.AppendRaw(QStringLiteral("s"), MakeSynAction(s));
    CActionItemLogic p;
    p.ShowItem(m, m.IdAt(0));
    // The pending Y sync axis of 5 is written before the positions are taken, so taking positions
    // commits what the panel holds.
    p.SetValue(kSyncY, 5);  // committed first
    const std::array<float, 6> pos{1.5f, -2.25f, 3.0f, 4.0f, 5.0f, 6.125f};
    ASSERT_TRUE(p.TakeReadPositions(m, pos));
    const SynMotion& r = m.GetAt(0).syn.motion;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(V(r.axis[i].targetPos), pos[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(r.syncAxisY, 5);
    EXPECT_EQ(V(r.thirdPointX), 7.0f);
    // Targets are shown with three decimals: −2.25 appears as "-2.250".
    EXPECT_EQ(p.GridText(1, axisgrid::kTarget), QStringLiteral("-2.250"));
    EXPECT_EQ(p.Value(kSyncX).toInt(), 2);
    EXPECT_DOUBLE_EQ(p.Value(kThirdX).toDouble(), 7.0);
}

// A single-axis action takes only the position of its own axis: axis 4 gets pos[4], 5.5.
TEST(ItemPanel, TakeReadPositionsOnSingleAxisTakesItsAxisAndNothingBeyondSix)
{
    CSerialActionModel m;
    m.AppendRaw(QStringLiteral("a"), MakeSelfAction(4, Motion(2, 1, 0.0f, 1, 1, 1, 0, 1)));
    m.AppendRaw(QStringLiteral("all"), MakeSelfAction(6, Motion(2, 0, 9.0f, 1, 1, 1, 0, 1)));
    m.AppendRaw(QStringLiteral("p"), MakeWordAction(ZORV_ITEM_PORTOUT, 3));
    const std::array<float, 6> pos{1, 2, 3, 4, 5.5f, 6};
    CActionItemLogic p;
    p.ShowItem(m, m.IdAt(0));
    ASSERT_TRUE(p.TakeReadPositions(m, pos));
    EXPECT_EQ(V(m.GetAt(0).self.motion.targetPos), 5.5f);
    EXPECT_EQ(m.GetAt(0).self.motion.valueType, 1);  // unchanged
    EXPECT_DOUBLE_EQ(p.Value(kTarget).toDouble(), 5.5);

    p.ShowItem(m, m.IdAt(1));
    // Axis 6 has no entry in the six-item axis choice list and no position to take, so nothing is
    // written and the call returns false.
    EXPECT_FALSE(p.TakeReadPositions(m, pos));
    EXPECT_EQ(V(m.GetAt(1).self.motion.targetPos), 9.0f);
    EXPECT_EQ(m.GetAt(1).self.axis, 6);  // the commit keeps the axis it has no choice for

    p.ShowItem(m, m.IdAt(2));
    // A port-output action has no position to take, so its word stays 3.
    EXPECT_FALSE(p.TakeReadPositions(m, pos));
    EXPECT_EQ(V(m.GetAt(2).portOut.value), 3);
}

// The panel binds to the action's id, not its index, so rows added before it move the target while
// the commit still finds it.
TEST(ItemPanel, BindingFollowsTheActionAcrossInsertsAppendsAndPastes)
{
    CSerialActionModel m;
    m.AddDelay(100);
    m.AddDelay(200);
    m.AddDelay(300);
    CActionItemLogic p;
    p.ShowItem(m, m.IdAt(1));  // the 200 ms delay
    m.SetSelected(0, true);
    m.InsertPause();  // before it
    m.AddPause();     // after it
    m.CopySelected();
    m.SetSelected(0, true);
    m.InsertCopied();
    // After the inserted pause and the pasted item, two rows sit before the 200 ms delay, moving
    // it from index 1 to index 3.
    ASSERT_EQ(m.GetCount(), 6);
    p.SetValue(kDelay, qlonglong(222));
    ASSERT_TRUE(p.CommitItem(m));
    int found = -1;
    for (int i = 0; i < m.GetCount(); ++i)
        if (m.GetAt(i).kind == ZORV_ITEM_DELAY && m.GetAt(i).delay.value == 222)
            found = i;
    // Index 3 is where the 200 ms delay ended up; finding 222 there and nowhere else shows the
    // commit went to the bound item only.
    EXPECT_EQ(found, 3);
    EXPECT_EQ(m.GetName(3), QStringLiteral("序列延时2"));
    // the other delays are untouched
    EXPECT_EQ(V(m.GetAt(2).delay.value), 100);
    EXPECT_EQ(V(m.GetAt(4).delay.value), 300);
}

// Two ways a commit writes nothing: an ended binding, and a bound action that was deleted from the
// list.
TEST(ItemPanel, NothingIsWrittenAfterEndBindingOrWhenTheActionLeftTheList)
{
    CSerialActionModel m;
    m.AddDelay(100);
    m.AddDelay(200);
    CActionItemLogic p;
    p.ShowItem(m, m.IdAt(0));
    p.SetValue(kDelay, qlonglong(5));
    p.EndBinding();
    EXPECT_FALSE(p.IsBound());
    EXPECT_FALSE(p.CommitItem(m));
    EXPECT_EQ(V(m.GetAt(0).delay.value), 100);
    EXPECT_EQ(p.ShownKind(), ZORV_ITEM_DELAY);  // the panel keeps what it shows

    p.ShowItem(m, m.IdAt(0));
    p.SetValue(kDelay, qlonglong(5));
    m.SetSelected(0, true);
    // Deleting index 0 removes the bound action itself; the 200 ms delay moves up to index 0 and
    // must keep its value.
    m.DeleteSelected();
    EXPECT_FALSE(p.CommitItem(m));
    EXPECT_EQ(V(m.GetAt(0).delay.value), 200);
    // An id that no item has is refused by ShowItem.
    EXPECT_FALSE(p.ShowItem(m, 12345));
}

// Ids stay with their items through inserts and deletes, and Revision counts only structural
// changes.
TEST(ModelIds, IdsFollowItemsAndAreNeverReused)
{
    CSerialActionModel m;
    m.AddDelay(1);
    m.AddDelay(2);
    const auto first = m.IdAt(0);
    const auto second = m.IdAt(1);
    EXPECT_NE(first, second);
    const uint64_t rev = m.Revision();
    m.SetSelected(0, true);
    m.InsertPause();
    // An insert shifts the first two items down by one, so their ids now map to indices 1 and 2.
    EXPECT_GT(m.Revision(), rev);
    EXPECT_EQ(m.IndexOfId(first), 1);
    EXPECT_EQ(m.IndexOfId(second), 2);
    m.SetSelected(1, true);
    m.DeleteSelected();
    EXPECT_EQ(m.IndexOfId(first), -1);
    EXPECT_EQ(m.IndexOfId(second), 1);
    m.ClearAll();
    m.AddDelay(3);
    // After ClearAll the new item gets a fresh id, so an id kept from before the clear cannot find
    // a new item.
    EXPECT_NE(m.IdAt(0), first);
    EXPECT_NE(m.IdAt(0), second);
    EXPECT_EQ(m.IndexOfId(CSerialActionModel::kNoItem), -1);
    const uint64_t before = m.Revision();
    // Renaming and writing through GetAt leave Revision unchanged; only inserts, deletes and
    // clears raised it above.
    m.Rename(0, QStringLiteral("x"));
    m.GetAt(0).delay.value = 9;
    EXPECT_EQ(m.Revision(), before);
}

}  // namespace
