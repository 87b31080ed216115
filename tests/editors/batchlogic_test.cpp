// The batch edit dialog without widgets: which actions get a row, what the
// rows show, and the three operations on the qualifying modes.
#include <gtest/gtest.h>

#include "../customclass/actiontestutil.h"
#include "batcheditlogic.h"

namespace {

// Checks the batch-edit rows and the operations applied through them. BuildBatchRows makes one row
// for each motion action, holding the action's id and its text cells. ApplyBatch takes the model,
// the rows, the chosen row indexes, an axis numbered from 1, an operation and a value. It changes
// only the targets whose mode qualifies, rewrites the matching cells, and returns how many actions
// changed. Syn gives a multi-axis motion whose axes all have mode ZORV_SYN_NONE and target 0, so
// each test sets only the axes it needs.
SynMotion Syn()
{
    SynMotion s = ZeroSyn();
    for (int i = 0; i < ZORV_AXIS_COUNT; ++i)
        s.axis[i] = Motion(ZORV_SYN_NONE, 0, 0.0f, 1, 1, 1, 0, 1);
    return s;
}

TEST(BatchRows, OnlyMotionActionsGetRowsWithTheirTablePosition)
{
    CSerialActionModel m;
    m.AppendRaw(QStringLiteral("d"), MakeWordAction(ZORV_ITEM_DELAY, 5));
    SynMotion s = Syn();
    s.axis[0] = Motion(ZORV_SYN_MOVE_TO, 0, 10.0f, 1, 1, 1, 0, 1);
    // Axis 1 has an absolute move and axis 2 a relative one; the other four axes stay NONE.
    s.axis[1] = Motion(ZORV_SYN_MOVE_BY, 0, 5.0f, 1, 1, 1, 0, 1);
    m.AppendRaw(QStringLiteral("多"), MakeSynAction(s));
    m.AppendRaw(QStringLiteral("单"), MakeSelfAction(2, Motion(ZORV_SELF_MOVE_TO, 0, -1.5f, 1, 1, 1, 0, 1)));
    m.AppendRaw(QStringLiteral("p"), MakeBareAction(ZORV_ITEM_PAUSE));
    const auto rows = BuildBatchRows(m);
    // The delay and the pause get no row. The row number in cell 0 counts rows only, while the id
    // still names the model item at index 1.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].cells[0], QStringLiteral("1"));
    EXPECT_EQ(rows[1].cells[0], QStringLiteral("2"));
    EXPECT_EQ(rows[0].cells[1], QStringLiteral("多"));
    EXPECT_EQ(rows[0].cells[2], QStringLiteral("多轴运动"));
    EXPECT_EQ(rows[1].cells[2], QStringLiteral("分散运动"));
    EXPECT_EQ(rows[0].cells[3], QStringLiteral("移动到"));
    EXPECT_EQ(rows[0].cells[4], QStringLiteral("10.000"));
    EXPECT_EQ(rows[0].cells[5], QStringLiteral("移动距离"));
    // A multi-axis row fills every pair, including axes with mode NONE, so axis 6's position shows
    // its target 0.
    EXPECT_EQ(rows[0].cells[14], QStringLiteral("0.000"));
    // the single-axis action fills axis 3's pair only, with the single-axis names
    EXPECT_EQ(rows[1].cells[batchedit::ModeColumn(3)], QStringLiteral("移动到"));
    EXPECT_EQ(rows[1].cells[batchedit::TargetColumn(3)], QStringLiteral("-1.500"));
    EXPECT_EQ(rows[1].cells[batchedit::ModeColumn(1)], QString());
    EXPECT_EQ(rows[1].cells[batchedit::TargetColumn(4)], QString());
    EXPECT_EQ(rows[0].id, m.IdAt(1));
}

TEST(BatchRows, HeadersAndWidths)
{
    const QStringList h = batchedit::Headers();
    // Column 0 is the number, 1 the name and 2 the type, followed by a mode and a position column
    // for each axis from 1 to 6, so axis 1's mode is at 3 and axis 6's position at 14.
    ASSERT_EQ(h.size(), 15);
    EXPECT_EQ(h[0], QStringLiteral("序号"));
    EXPECT_EQ(h[1], QStringLiteral("序列名称"));
    EXPECT_EQ(h[2], QStringLiteral("动作类型"));
    EXPECT_EQ(h[3], QStringLiteral("轴1模式"));
    EXPECT_EQ(h[14], QStringLiteral("轴6位置"));
    // One width for each of the 15 headers, in the same order.
    EXPECT_EQ(batchedit::Widths(),
              (std::vector<int>{50, 120, 80, 120, 70, 120, 70, 120, 70, 120, 70, 120, 70, 120, 70}));
}

TEST(BatchRows, AnAllAxesActionShowsEveryPairWithSingleAxisModeNames)
{
    CSerialActionModel m;
    m.AppendRaw(QStringLiteral("all"), MakeSelfAction(6, Motion(ZORV_SELF_MOVE_TO, 0, 3.0f, 1, 1, 1, 0, 1)));
    auto rows = BuildBatchRows(m);
    ASSERT_EQ(rows.size(), 1u);
    for (int k = 1; k <= 6; ++k) {
        EXPECT_EQ(rows[0].cells[batchedit::ModeColumn(k)], QStringLiteral("移动到"));
        EXPECT_EQ(rows[0].cells[batchedit::TargetColumn(k)], QStringLiteral("3.000"));
    }
    // Axis index 6 drives all axes with one shared target. An Add on axis 5 therefore changes that
    // target from 3 to 4, and all six position cells show 4.000.
    EXPECT_EQ(ApplyBatch(m, rows, {0}, 5, BatchOp::Add, 1.0f), 1);
    EXPECT_EQ(V(m.GetAt(0).self.motion.targetPos), 4.0f);
    for (int k = 1; k <= 6; ++k)
        EXPECT_EQ(rows[0].cells[batchedit::TargetColumn(k)], QStringLiteral("4.000"));
}

TEST(BatchApply, AddShiftsAbsoluteTargetsAndLeavesRelativeOnes)
{
    CSerialActionModel m;
    SynMotion s = Syn();
    s.axis[0] = Motion(ZORV_SYN_MOVE_TO, 0, 10.0f, 1, 1, 1, 0, 1);
    s.axis[1] = Motion(ZORV_SYN_MOVE_BY, 0, 5.0f, 1, 1, 1, 0, 1);
    m.AppendRaw(QStringLiteral("s"), MakeSynAction(s));
    auto rows = BuildBatchRows(m);
    EXPECT_EQ(ApplyBatch(m, rows, {0}, 1, BatchOp::Add, 2.5f), 1);
    EXPECT_EQ(rows[0].cells[batchedit::TargetColumn(1)], QStringLiteral("12.500"));
    // The relative axis does not qualify: the return value is 0, and both its model target and its
    // cell keep 5.
    EXPECT_EQ(ApplyBatch(m, rows, {0}, 2, BatchOp::Add, 100.0f), 0);
    EXPECT_EQ(rows[0].cells[batchedit::TargetColumn(2)], QStringLiteral("5.000"));
    EXPECT_EQ(V(m.GetAt(0).syn.motion.axis[0].targetPos), 12.5f);
    EXPECT_EQ(V(m.GetAt(0).syn.motion.axis[1].targetPos), 5.0f);
    // Subtract works on the already shifted target: 12.5 - 20 = -7.5.
    EXPECT_EQ(ApplyBatch(m, rows, {0}, 1, BatchOp::Subtract, 20.0f), 1);
    EXPECT_EQ(V(m.GetAt(0).syn.motion.axis[0].targetPos), -7.5f);
}

struct QualifyCase {
    bool syn;
    uint8_t mode;
    bool changes;
};

class BatchQualify : public ::testing::TestWithParam<QualifyCase> {};

TEST_P(BatchQualify, SetChangesQualifyingModesOnly)
{
    const QualifyCase& c = GetParam();
    CSerialActionModel m;
    if (c.syn) {
        SynMotion s = Syn();
        s.axis[2] = Motion(c.mode, 0, 1.0f, 1, 1, 1, 0, 1);
        m.AppendRaw(QStringLiteral("s"), MakeSynAction(s));
    } else {
        m.AppendRaw(QStringLiteral("a"), MakeSelfAction(2, Motion(c.mode, 0, 1.0f, 1, 1, 1, 0, 1)));
    }
    auto rows = BuildBatchRows(m);
    // Axis 3 addresses axis[2] of a multi-axis action, and also the single-axis action built for
    // axis index 2.
    ApplyBatch(m, rows, {0}, 3, BatchOp::Set, 100.0f);
    const float t = c.syn ? m.GetAt(0).syn.motion.axis[2].targetPos : m.GetAt(0).self.motion.targetPos;
    EXPECT_EQ(t, c.changes ? 100.0f : 1.0f);
    EXPECT_EQ(rows[0].cells[batchedit::TargetColumn(3)],
              c.changes ? QStringLiteral("100.000") : QStringLiteral("1.000"));
}

// Only multi-axis modes 3, 6 and 8 and single-axis mode 2 take the new target. Every other mode
// keeps 1.0 in both the model and the cell.
INSTANTIATE_TEST_SUITE_P(Modes, BatchQualify,
                         ::testing::Values(QualifyCase{true, 0, false}, QualifyCase{true, 1, false},
                                           QualifyCase{true, 2, false}, QualifyCase{true, 3, true},
                                           QualifyCase{true, 4, false}, QualifyCase{true, 5, false},
                                           QualifyCase{true, 6, true}, QualifyCase{true, 7, false},
                                           QualifyCase{true, 8, true}, QualifyCase{false, 0, false},
                                           QualifyCase{false, 1, false}, QualifyCase{false, 2, true},
                                           QualifyCase{false, 3, false}));

TEST(BatchApply, OnlySelectedRowsAndTheMatchingAxisChange)
{
    CSerialActionModel m;
    for (int i = 0; i < 3; ++i)
        m.AppendRaw(QStringLiteral("a%1").arg(i), MakeSelfAction(0, Motion(ZORV_SELF_MOVE_TO, 0, 1.0f, 1, 1, 1, 0, 1)));
    m.AppendRaw(QStringLiteral("b"), MakeSelfAction(1, Motion(ZORV_SELF_MOVE_TO, 0, 1.0f, 1, 1, 1, 0, 1)));
    auto rows = BuildBatchRows(m);
    // Rows 0 and 2 drive axis index 0, which is batch axis 1, so they change. Row 3 drives axis
    // index 1 (pair 2) and stays, which gives a count of 2.
    EXPECT_EQ(ApplyBatch(m, rows, {0, 2, 3}, 1, BatchOp::Set, 7.0f), 2);
    EXPECT_EQ(V(m.GetAt(0).self.motion.targetPos), 7.0f);
    EXPECT_EQ(V(m.GetAt(1).self.motion.targetPos), 1.0f);
    EXPECT_EQ(V(m.GetAt(2).self.motion.targetPos), 7.0f);
    EXPECT_EQ(V(m.GetAt(3).self.motion.targetPos), 1.0f);  // axis 2, not axis 1
    // With no rows chosen, nothing changes and the count is 0.
    EXPECT_EQ(ApplyBatch(m, rows, {}, 1, BatchOp::Set, 9.0f), 0);
}

TEST(BatchApply, StaleRowsNeverAddressAnotherAction)
{
    CSerialActionModel m;
    m.AppendRaw(QStringLiteral("a"), MakeSelfAction(0, Motion(ZORV_SELF_MOVE_TO, 0, 1.0f, 1, 1, 1, 0, 1)));
    m.AppendRaw(QStringLiteral("b"), MakeSelfAction(0, Motion(ZORV_SELF_MOVE_TO, 0, 2.0f, 1, 1, 1, 0, 1)));
    auto rows = BuildBatchRows(m);
    // The table changes behind the rows: "a" is deleted, an action is inserted
    // before "b".
    m.SetSelected(0, true);
    // After this, "b" is at 0 and is selected again, so the next insertion goes in front of it.
    m.DeleteSelected();
    m.SetSelected(0, true);
    m.InsertSelfMotion(0, Motion(ZORV_SELF_MOVE_TO, 0, 50.0f, 1, 1, 1, 0, 1));
    // Rows find their actions by id. The row for the deleted "a" matches nothing, and the row for
    // "b" finds it at its new index 1 (2 + 1 = 3). The inserted action has no row, so it is
    // untouched.
    EXPECT_EQ(ApplyBatch(m, rows, {0, 1}, 1, BatchOp::Add, 1.0f), 1);
    EXPECT_EQ(V(m.GetAt(0).self.motion.targetPos), 50.0f);  // the inserted one: untouched
    EXPECT_EQ(V(m.GetAt(1).self.motion.targetPos), 3.0f);   // "b", through its row
}

TEST(BatchApply, ArithmeticIsInSinglePrecision)
{
    CSerialActionModel m;
    // 2^24 is where neighbouring floats lie 2 apart, so adding 1 cannot change the stored target.
    m.AppendRaw(QStringLiteral("a"), MakeSelfAction(0, Motion(ZORV_SELF_MOVE_TO, 0, 16777216.0f, 1, 1, 1, 0, 1)));
    auto rows = BuildBatchRows(m);
    ApplyBatch(m, rows, {0}, 1, BatchOp::Add, 1.0f);
    EXPECT_EQ(V(m.GetAt(0).self.motion.targetPos), 16777216.0f);  // 2^24 + 1 is not a float
}

}  // namespace
