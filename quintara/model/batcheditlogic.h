// The batch edit dialog without its widgets: the rows it lists (the motion
// actions of the action table) and the three operations that shift or set
// the target of one axis in every selected row at once.
//
// A row keeps the id of its action (CSerialActionModel::ItemId), so an
// operation never addresses an action that moved or left the table: it
// changes the action the row was built from, or nothing.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "serialactionmodel.h"

namespace batchedit {
constexpr int kColumns = 15;
// Largest value an edit box accepts (the smallest is 0).
constexpr double kMaxValue = 4194303.0;
QStringList Headers();      // "序号", "序列名称", "动作类型", "轴1模式", "轴1位置", ...
std::vector<int> Widths();  // 50, 120, 80, then 120 and 70 per axis
constexpr int ModeColumn(int axis)
{
    return 3 + 2 * (axis - 1);
}  // axis 1-6
constexpr int TargetColumn(int axis)
{
    return 4 + 2 * (axis - 1);
}
}  // namespace batchedit

enum class BatchOp { Subtract, Add, Set };  // "整体减", "整体加", "整体设置"

struct BatchRow {
    CSerialActionModel::ItemId id = CSerialActionModel::kNoItem;
    QStringList cells;  // kColumns texts
};

// One row per single-axis or multi-axis motion action, in table order.
// Column 0 holds the action's position, 1 its name, 2 "分散运动" or
// "多轴运动"; a multi-axis action fills every axis's mode (nine-entry list)
// and target ("%.03f"); a single-axis action fills the pair of its axis
// with the four single-axis mode names, or every pair when its axis index is
// 6 or more (the all-axes code).
std::vector<BatchRow> BuildBatchRows(const CSerialActionModel& model);

// Whether a target of this mode is changed: the absolute moves. Multi-axis:
// "移动到" (3), "直线移动到" (6), "圆弧移动到" (8). Single-axis: "移动到" (2).
bool BatchQualifiesSyn(uint8_t mode);
bool BatchQualifiesSelf(uint8_t mode);

// Applies op with value to axis (1-6) of the actions behind the selected
// rows (indexes into rows), in 32-bit floating point, and writes each new
// target into its row's target column of that axis. Rows whose action left
// the table are skipped. Returns the number of targets changed.
int ApplyBatch(CSerialActionModel& model, std::vector<BatchRow>& rows, const std::vector<int>& selectedRows, int axis,
               BatchOp op, float value);
