/*
 * Builds the batch edit dialog's rows from the action table and applies one arithmetic change to
 * one axis target across the selected rows. BuildBatchRows gives each motion action a row of
 * kColumns texts and records its ItemId. ApplyBatch looks each selected row's action up again by
 * that id, changes the model's target in place and rewrites the row's cells. The rows therefore
 * have to come from the same model that ApplyBatch is given.
 */
#include "batcheditlogic.h"

#include <QCoreApplication>

#include "actionitemlogic.h"

namespace {

QString Float3(float v)
{
    // The float is widened to double and printed with three decimals; 12.5f gives "12.500".
    return QString::asprintf("%.3f", static_cast<double>(v));
}

QStringList SelfModeTexts()
{
    return {QCoreApplication::translate("batchedit", "移动"), QCoreApplication::translate("batchedit", "移动距离"),
            QCoreApplication::translate("batchedit", "移动到"), QCoreApplication::translate("batchedit", "复位")};
}

QString Entry(const QStringList& list, int code)
{
    // A mode code outside the list leaves the cell empty instead of indexing past the end.
    return code >= 0 && code < list.size() ? list.at(code) : QString();
}

float Applied(float target, BatchOp op, float value)
{
    switch (op) {
    case BatchOp::Subtract: return target - value;
    case BatchOp::Add: return target + value;
    case BatchOp::Set: return value;
    }
    // Reached only for a value outside the three enumerators, and then the target is left as it
    // was.
    return target;
}

}  // namespace

QStringList batchedit::Headers()
{
    QStringList h{QCoreApplication::translate("batchedit", "序号"),
                  QCoreApplication::translate("batchedit", "序列名称"),
                  QCoreApplication::translate("batchedit", "动作类型")};
    // Three fixed columns plus a mode and a target column per axis; with six axes that is 15, the
    // value of kColumns.
    for (int k = 1; k <= ZORV_AXIS_COUNT; ++k) {
        h.append(QCoreApplication::translate("batchedit", "轴%1模式").arg(k));
        h.append(QCoreApplication::translate("batchedit", "轴%1位置").arg(k));
    }
    return h;
}

std::vector<int> batchedit::Widths()
{
    std::vector<int> w{50, 120, 80};
    for (int k = 0; k < ZORV_AXIS_COUNT; ++k) {
        w.push_back(120);
        w.push_back(70);
    }
    return w;
}

bool BatchQualifiesSyn(uint8_t mode)
{
    return mode == ZORV_SYN_MOVE_TO || mode == ZORV_SYN_LINE_TO || mode == ZORV_SYN_ARC_TO;
}

bool BatchQualifiesSelf(uint8_t mode)
{
    return mode == ZORV_SELF_MOVE_TO;
}

std::vector<BatchRow> BuildBatchRows(const CSerialActionModel& model)
{
    std::vector<BatchRow> rows;
    const QStringList synModes = axisgrid::ModeTexts();
    const QStringList selfModes = SelfModeTexts();
    for (int i = 0; i < model.GetCount(); ++i) {
        const SerialAction& a = model.GetAt(i);
        // Only single-axis and multi-axis motion actions get a row. Other kinds are skipped, so
        // the row index and the table position can differ, which is why column 0 holds i.
        if (a.kind != ZORV_ITEM_SELF && a.kind != ZORV_ITEM_SYN)
            continue;
        BatchRow row;
        row.id = model.IdAt(i);
        // Columns are pre-filled with empty texts, so axes that an action does not use stay blank.
        row.cells = QStringList(batchedit::kColumns, QString());
        row.cells[0] = QString::number(i);
        row.cells[1] = model.GetName(i);
        if (a.kind == ZORV_ITEM_SYN) {
            row.cells[2] = QCoreApplication::translate("batchedit", "多轴运动");
            for (int k = 1; k <= ZORV_AXIS_COUNT; ++k) {
                const SelfMotion& m = a.syn.motion.axis[k - 1];
                row.cells[batchedit::ModeColumn(k)] = Entry(synModes, m.mode);
                row.cells[batchedit::TargetColumn(k)] = Float3(m.targetPos);
            }
        } else {
            row.cells[2] = QCoreApplication::translate("batchedit", "分散运动");
            const SelfMotion& m = a.self.motion;
            for (int k = 1; k <= ZORV_AXIS_COUNT; ++k) {
                // A single-axis action fills only the columns of its own axis (0-based index). An
                // axis index of ZORV_AXIS_COUNT or more fills every axis with the same mode and
                // target.
                if (a.self.axis < ZORV_AXIS_COUNT && a.self.axis != k - 1)
                    continue;
                row.cells[batchedit::ModeColumn(k)] = Entry(selfModes, m.mode);
                row.cells[batchedit::TargetColumn(k)] = Float3(m.targetPos);
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

int ApplyBatch(CSerialActionModel& model, std::vector<BatchRow>& rows, const std::vector<int>& selectedRows, int axis,
               BatchOp op, float value)
{
    // An axis outside 1 to ZORV_AXIS_COUNT changes nothing and returns 0.
    if (axis < 1 || axis > ZORV_AXIS_COUNT)
        return 0;
    int changed = 0;
    for (int r : selectedRows) {
        // Indexes that do not name a row are skipped. An index listed twice applies the operation
        // twice and is counted twice.
        if (r < 0 || r >= static_cast<int>(rows.size()))
            continue;
        BatchRow& row = rows[static_cast<size_t>(r)];
        // Null when the row's action has left the table since the rows were built.
        SerialAction* a = model.FindById(row.id);
        if (!a)
            continue;
        SelfMotion* m = nullptr;
        if (a->kind == ZORV_ITEM_SYN) {
            // For a multi-axis action, only the chosen axis is considered, and only if its mode is
            // an absolute move.
            if (BatchQualifiesSyn(a->syn.motion.axis[axis - 1].mode))
                m = &a->syn.motion.axis[axis - 1];
        } else if (a->kind == ZORV_ITEM_SELF) {
            // A single-axis action qualifies when it drives the chosen axis or all axes.
            const bool axisMatches = a->self.axis == axis - 1 || a->self.axis >= ZORV_AXIS_COUNT;
            if (axisMatches && BatchQualifiesSelf(a->self.motion.mode))
                m = &a->self.motion;
        }
        if (!m)
            continue;
        // Computed in float: Subtract 10 from 12.5 gives 2.5, shown as "2.500".
        m->targetPos = Applied(m->targetPos, op, value);
        row.cells[batchedit::TargetColumn(axis)] = Float3(m->targetPos);
        // An all-axes action shows its one target under every axis.
        if (a->kind == ZORV_ITEM_SELF && a->self.axis >= ZORV_AXIS_COUNT)
            for (int k = 1; k <= ZORV_AXIS_COUNT; ++k)
                row.cells[batchedit::TargetColumn(k)] = Float3(m->targetPos);
        // Counts targets actually changed. Rows skipped for any reason above are not counted.
        ++changed;
    }
    return changed;
}
