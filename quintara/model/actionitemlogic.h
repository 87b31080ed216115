// The item panel of the two sequence editors without its widgets: which
// categories and typed items each kind of action shows, the values the
// operator edits, the six rows of the axis grid as texts, and the moments
// at which those values go back into the action (CommitItem).
//
// The panel is bound to at most one action of its editor's list. It keeps
// the action's id (CSerialActionModel::ItemId), so the binding follows the
// action itself when other actions are inserted, appended, pasted or
// removed around it; an action that left the list is never written.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <map>
#include <vector>

#include "serialactionmodel.h"
#include "zorvrecords.h"

// Item identifiers: the numbers of the captions in the program's string
// table.
namespace panelid {
constexpr int kMode = 31500;       // "运行模式"
constexpr int kTarget = 31501;     // "步进值"
constexpr int kAcc = 31502;        // "加速度"
constexpr int kDec = 31503;        // "减速度"
constexpr int kSpeed = 31504;      // "运行速度"
constexpr int kDirection = 31505;  // "运行方向"
constexpr int kDelay = 31506;      // "延时"
constexpr int kPort1 = 31507;      // "端口输出1" .. 31516 "端口输出10"
constexpr int kPortOp = 31517;     // "输出操作"
constexpr int kAxis = 31518;       // "轴序号"
constexpr int kSyncX = 31560;      // "同步X轴序号"
constexpr int kSyncY = 31561;      // "同步Y轴序号"
constexpr int kThirdX = 31568;     // "第三点X轴坐标"
constexpr int kThirdY = 31569;     // "第三点Y轴坐标"
constexpr int kThirdType = 31570;  // "第三点类型"
constexpr int kValueType = 31571;  // "数值类型"
}  // namespace panelid

// The caption of an item id, as the string table holds it (empty for an
// unknown id).
QString PanelCaption(int id);

enum class PanelItemType {
    Choice,   // value: int, the index of the chosen text (a value outside the list shows no text)
    Integer,  // value: qlonglong, shown with "%d"
    Double,   // value: double, shown with "%.03f"
    Check     // value: bool
};

struct PanelItem {
    int id = 0;
    QString caption;
    PanelItemType type = PanelItemType::Integer;
    QStringList choices;  // Choice only; value k is choices[k]
    bool readOnly = false;
    QString description;
};

struct PanelCategory {
    QString caption;
    bool expanded = true;
    std::vector<PanelItem> items;
};

// The categories and items a kind shows, in order. Kinds above 5 show none.
std::vector<PanelCategory> PanelLayout(uint8_t kind);

// The texts of the axis grid's columns and of its choice cells.
namespace axisgrid {
constexpr int kRows = ZORV_AXIS_COUNT;
constexpr int kColumns = 7;
enum Column { kMode = 0, kValueType = 1, kTarget = 2, kAcc = 3, kDec = 4, kSpeed = 5, kDirection = 6 };
QStringList Headers();         // "运动模式" .. "运动方向"
QStringList ModeTexts();       // the nine synchronized modes, "无运动" .. "圆弧移动到"
QStringList ValueTypeTexts();  // "毫米", "步进值"
QStringList DirectionTexts();  // "反向", "正向"
// Texts of a column's choice cells, empty for a text column.
QStringList ChoicesOf(int column);
}  // namespace axisgrid

using AxisGridTexts = std::array<std::array<QString, axisgrid::kColumns>, axisgrid::kRows>;

// The six rows of a SynMotion as the grid shows them: a choice cell the
// entry at the record's code (empty when the code is outside the list), a
// number cell the formatted value.
AxisGridTexts AxisGridFromSyn(const SynMotion& syn);
// Writes the rows into syn (minimum speeds unchanged): choices by the index
// of their text (a text in no list gives the list's length), the target by
// its leading decimal number (none gives 0.0) as a float (beyond the float
// range -FLT_MAX or FLT_MAX), acceleration,
// deceleration and speed by their leading integer stored in 16 bits.
void AxisGridToSyn(const AxisGridTexts& grid, SynMotion& syn);

// A 16-bit field from an entered integer: the value modulo 65536.
uint16_t Store16(long long value);

class CActionItemLogic {
public:
    using ItemId = CSerialActionModel::ItemId;

    // Binds the panel to the item of the model with the id and takes its
    // values (the items of its kind; for a multi-axis action also the grid).
    // Returns false, leaving the panel as it was, when the id is not listed.
    bool ShowItem(const CSerialActionModel& model, ItemId id);
    // Writes the values into the bound action by its kind. Does nothing and
    // returns false when the panel is unbound or the action left the list.
    bool CommitItem(CSerialActionModel& model) const;
    // Forgets the bound action without writing anything; the values and the
    // layout stay (the widgets keep showing them).
    void EndBinding() { m_id = CSerialActionModel::kNoItem; }

    // The rows of the grid anew from a SynMotion (the items stay).
    void FillAxisGrid(const SynMotion& syn) { m_grid = AxisGridFromSyn(syn); }

    // "获取读取的位置": commits, then copies the current axis positions into
    // the bound action's targets (the raw float; the value type is not
    // changed). Multi-axis: every axis's target, then the grid anew.
    // Single-axis: the target of the action's axis, then ShowItem. An action
    // for axis index 6 or more (all axes) takes no position: the snapshot
    // holds six axes only. Returns true when a target was set.
    bool TakeReadPositions(CSerialActionModel& model, const std::array<float, ZORV_AXIS_COUNT>& positions);

    // The operator changed the mode cell of a grid row to text. A mode above
    // 4 (an interpolated one) is kept only for the synchronized X or Y axis
    // stored in the bound action; otherwise the cell becomes "无运动" and
    // the function returns true. Other columns are taken as they are.
    bool SetGridText(const CSerialActionModel& model, int row, int column, const QString& text);

    // The operator's edit of an item (see PanelItemType for the value types).
    // Unknown ids are ignored.
    void SetValue(int id, const QVariant& value);
    QVariant Value(int id) const;

    bool IsBound() const { return m_id != CSerialActionModel::kNoItem; }
    ItemId BoundId() const { return m_id; }
    // Kind last shown, or -1 before the first ShowItem.
    int ShownKind() const { return m_kind; }
    const std::vector<PanelCategory>& Layout() const { return m_layout; }
    const AxisGridTexts& Grid() const { return m_grid; }
    QString GridText(int row, int column) const
    {
        return m_grid[static_cast<size_t>(row)][static_cast<size_t>(column)];
    }
    // What the editor shows beside the property grid for the kind last shown.
    bool ShowsAxisGrid() const { return m_kind == ZORV_ITEM_SYN; }
    bool ShowsReadPositions() const { return m_kind == ZORV_ITEM_SELF || m_kind == ZORV_ITEM_SYN; }

private:
    ItemId m_id = CSerialActionModel::kNoItem;
    int m_kind = -1;
    std::vector<PanelCategory> m_layout;
    std::map<int, QVariant> m_values;
    AxisGridTexts m_grid;
};
