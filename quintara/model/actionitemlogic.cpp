/*
 * Builds the item panel's data for one action of a CSerialActionModel. PanelLayout decides the
 * categories and typed items for each action kind. ShowItem copies the action's fields into a map
 * keyed by panel id, and for a multi-axis action into the text grid. SetValue and SetGridText take
 * the operator's edits, and CommitItem writes map and grid back into the action, found again by
 * its id. Choices travel as indices into translated text lists, so each list's order must follow
 * the record's codes, and entered numbers are cut to their field widths by Store16 and the plat
 * helpers.
 */
#include "actionitemlogic.h"

#include <QCoreApplication>

#include <cstring>

#include "platform/ddx.h"

namespace {

QStringList AxisChoices()
{
    QStringList out;
    // The texts are numbered from 1 while a choice's value is its 0-based index, so the first text
    // has value 0.
    for (int i = 1; i <= ZORV_AXIS_COUNT; ++i)
        out.append(QCoreApplication::translate("itemlogic", "轴%1").arg(i));
    return out;
}

PanelItem Item(int id, PanelItemType type, QStringList choices = {})
{
    PanelItem it;
    it.id = id;
    it.caption = PanelCaption(id);
    it.type = type;
    it.choices = std::move(choices);
    return it;
}

int IndexIn(const QStringList& list, const QString& text)
{
    const qsizetype i = list.indexOf(text);
    // A text that is not found yields the list's size, one past the last index, rather than -1.
    // Stored into a uint8_t field, that code lies outside the list and shows no text on the next
    // AxisGridFromSyn; for example, an unknown direction text gives 2.
    return i < 0 ? static_cast<int>(list.size()) : static_cast<int>(i);
}

QString Entry(const QStringList& list, int code)
{
    // Codes outside 0..size-1 give an empty text, the mirror of IndexIn.
    return code >= 0 && code < list.size() ? list.at(code) : QString();
}

QString Float3(double v)
{
    // Three decimals: a target of 12.5 shows as "12.500".
    return QString::asprintf("%.3f", v);
}

}  // namespace

QString PanelCaption(int id)
{
    using namespace panelid;
    // Port ids form a run of ZORV_PORT_COUNT ids starting at kPort1 and are tested before the
    // switch; kPort1 + 2 gets the caption numbered 3.
    if (id >= kPort1 && id < kPort1 + ZORV_PORT_COUNT)
        return QCoreApplication::translate("itemlogic", "端口输出%1").arg(id - kPort1 + 1);
    switch (id) {
    case kMode: return QCoreApplication::translate("itemlogic", "运行模式");
    case kTarget: return QCoreApplication::translate("itemlogic", "步进值");
    case kAcc: return QCoreApplication::translate("itemlogic", "加速度");
    case kDec: return QCoreApplication::translate("itemlogic", "减速度");
    case kSpeed: return QCoreApplication::translate("itemlogic", "运行速度");
    case kDirection: return QCoreApplication::translate("itemlogic", "运行方向");
    case kDelay: return QCoreApplication::translate("itemlogic", "延时");
    case kPortOp: return QCoreApplication::translate("itemlogic", "输出操作");
    case kAxis: return QCoreApplication::translate("itemlogic", "轴序号");
    case kSyncX: return QCoreApplication::translate("itemlogic", "同步X轴序号");
    case kSyncY: return QCoreApplication::translate("itemlogic", "同步Y轴序号");
    case kThirdX: return QCoreApplication::translate("itemlogic", "第三点X轴坐标");
    case kThirdY: return QCoreApplication::translate("itemlogic", "第三点Y轴坐标");
    case kThirdType: return QCoreApplication::translate("itemlogic", "第三点类型");
    case kValueType: return QCoreApplication::translate("itemlogic", "数值类型");
    default: return QString();
    }
}

std::vector<PanelCategory> PanelLayout(uint8_t kind)
{
    using namespace panelid;
    std::vector<PanelCategory> out;
    // The push order inside each category is the order the panel shows. SetValue accepts only ids
    // that ShowItem filled, so an item added here also needs a value in ShowItem.
    switch (kind) {
    case ZORV_ITEM_SELF: {
        PanelCategory c{QCoreApplication::translate("itemlogic", "单轴运动设置"), true, {}};
        c.items.push_back(Item(kAxis, PanelItemType::Choice, AxisChoices()));
        // This mode choice has four texts and lacks the leading no-motion text of ModeTexts, so
        // its index k does not mean ModeTexts index k.
        c.items.push_back(Item(
            kMode, PanelItemType::Choice,
            {QCoreApplication::translate("itemlogic", "移动"), QCoreApplication::translate("itemlogic", "移动距离"),
             QCoreApplication::translate("itemlogic", "移动到"), QCoreApplication::translate("itemlogic", "复位")}));
        c.items.push_back(Item(kValueType, PanelItemType::Choice, axisgrid::ValueTypeTexts()));
        c.items.push_back(Item(kTarget, PanelItemType::Double));
        c.items.push_back(Item(kAcc, PanelItemType::Integer));
        c.items.push_back(Item(kDec, PanelItemType::Integer));
        c.items.push_back(Item(kSpeed, PanelItemType::Integer));
        c.items.push_back(Item(kDirection, PanelItemType::Choice, axisgrid::DirectionTexts()));
        out.push_back(std::move(c));
        break;
    }
    case ZORV_ITEM_SYN: {
        // The multi-axis kind's first category has no items; its per-axis settings are edited in
        // the axis grid.
        out.push_back(PanelCategory{QCoreApplication::translate("itemlogic", "多轴运动设置"), true, {}});
        PanelCategory sync{QCoreApplication::translate("itemlogic", "同步X/Y轴"), true, {}};
        sync.items.push_back(Item(kSyncX, PanelItemType::Choice, AxisChoices()));
        sync.items.push_back(Item(kSyncY, PanelItemType::Choice, AxisChoices()));
        out.push_back(std::move(sync));
        PanelCategory third{QCoreApplication::translate("itemlogic", "圆弧移动第三参数"), true, {}};
        const QString note =
            QCoreApplication::translate("itemlogic", "仅对圆弧移动有效。不可编辑，请在画线区电机并拖动鼠标画圆弧");
        for (int id : {kThirdX, kThirdY}) {
            // The read-only mark is for the widgets only; SetValue does not check it.
            PanelItem it = Item(id, PanelItemType::Double);
            it.readOnly = true;
            it.description = note;
            third.items.push_back(it);
        }
        third.items.push_back(Item(
            kThirdType, PanelItemType::Choice,
            {QCoreApplication::translate("itemlogic", "圆心点"), QCoreApplication::translate("itemlogic", "经过点")}));
        out.push_back(std::move(third));
        break;
    }
    case ZORV_ITEM_PORTOUT: {
        PanelCategory c{QCoreApplication::translate("itemlogic", "端口输出"), true, {}};
        for (int k = 0; k < ZORV_PORT_COUNT; ++k)
            c.items.push_back(Item(kPort1 + k, PanelItemType::Check));
        // The chosen index is the three-bit code that CommitItem puts into bits 10-12 of the port
        // word; the seven texts cover codes 0-6.
        c.items.push_back(Item(
            kPortOp, PanelItemType::Choice,
            {QCoreApplication::translate("itemlogic", "无操作"), QCoreApplication::translate("itemlogic", "设置操作"),
             QCoreApplication::translate("itemlogic", "或操作"), QCoreApplication::translate("itemlogic", "与操作"),
             QCoreApplication::translate("itemlogic", "异或操作"), QCoreApplication::translate("itemlogic", "取反操作"),
             QCoreApplication::translate("itemlogic", "清零操作")}));
        out.push_back(std::move(c));
        break;
    }
    case ZORV_ITEM_DELAY: {
        PanelCategory c{QCoreApplication::translate("itemlogic", "延时"), true, {}};
        c.items.push_back(Item(kDelay, PanelItemType::Integer));
        out.push_back(std::move(c));
        break;
    }
    // Reset-list and pause actions get a category caption with no items, and other kinds get an
    // empty layout.
    case ZORV_ITEM_RESET:
        out.push_back(PanelCategory{QCoreApplication::translate("itemlogic", "复位列表"), true, {}});
        break;
    case ZORV_ITEM_PAUSE:
        out.push_back(PanelCategory{QCoreApplication::translate("itemlogic", "暂停"), true, {}});
        break;
    default: break;
    }
    return out;
}

// ---- axis grid ---------------------------------------------------------------

QStringList axisgrid::Headers()
{
    return {QCoreApplication::translate("itemlogic", "运动模式"), QCoreApplication::translate("itemlogic", "数值类型"),
            QCoreApplication::translate("itemlogic", "目标位置"), QCoreApplication::translate("itemlogic", "加速度"),
            QCoreApplication::translate("itemlogic", "减速度"),   QCoreApplication::translate("itemlogic", "速度"),
            QCoreApplication::translate("itemlogic", "运动方向")};
}

QStringList axisgrid::ModeTexts()
{
    // SetGridText takes the text at ZORV_SYN_NONE and compares indices with ZORV_SYN_RESET, so
    // this order must follow the synchronized mode codes.
    return {QCoreApplication::translate("itemlogic", "无运动"),
            QCoreApplication::translate("itemlogic", "移动"),
            QCoreApplication::translate("itemlogic", "移动距离"),
            QCoreApplication::translate("itemlogic", "移动到"),
            QCoreApplication::translate("itemlogic", "复位"),
            QCoreApplication::translate("itemlogic", "直线移动距离"),
            QCoreApplication::translate("itemlogic", "直线移动到"),
            QCoreApplication::translate("itemlogic", "圆弧移动距离"),
            QCoreApplication::translate("itemlogic", "圆弧移动到")};
}

QStringList axisgrid::ValueTypeTexts()
{
    return {QCoreApplication::translate("itemlogic", "毫米"), QCoreApplication::translate("itemlogic", "步进值")};
}

QStringList axisgrid::DirectionTexts()
{
    return {QCoreApplication::translate("itemlogic", "反向"), QCoreApplication::translate("itemlogic", "正向")};
}

QStringList axisgrid::ChoicesOf(int column)
{
    switch (column) {
    case kMode: return ModeTexts();
    case kValueType: return ValueTypeTexts();
    case kDirection: return DirectionTexts();
    default: return {};
    }
}

AxisGridTexts AxisGridFromSyn(const SynMotion& syn)
{
    const QStringList modes = axisgrid::ModeTexts();
    const QStringList types = axisgrid::ValueTypeTexts();
    const QStringList dirs = axisgrid::DirectionTexts();
    AxisGridTexts g;
    for (int i = 0; i < axisgrid::kRows; ++i) {
        const SelfMotion& m = syn.axis[i];
        auto& row = g[static_cast<size_t>(i)];
        row[axisgrid::kMode] = Entry(modes, m.mode);
        row[axisgrid::kValueType] = Entry(types, m.valueType);
        row[axisgrid::kTarget] = Float3(m.targetPos);
        row[axisgrid::kAcc] = QString::number(m.acc);
        row[axisgrid::kDec] = QString::number(m.dec);
        row[axisgrid::kSpeed] = QString::number(m.speed);
        row[axisgrid::kDirection] = Entry(dirs, m.direction);
    }
    return g;
}

void AxisGridToSyn(const AxisGridTexts& grid, SynMotion& syn)
{
    const QStringList modes = axisgrid::ModeTexts();
    const QStringList types = axisgrid::ValueTypeTexts();
    const QStringList dirs = axisgrid::DirectionTexts();
    for (int i = 0; i < axisgrid::kRows; ++i) {
        const auto& row = grid[static_cast<size_t>(i)];
        SelfMotion& m = syn.axis[i];
        // A grid made by AxisGridFromSyn and written back unchanged restores the in-range mode,
        // value type and direction codes. A target comes back rounded to three decimals, since the
        // cell holds only those.
        m.mode = static_cast<uint8_t>(IndexIn(modes, row[axisgrid::kMode]));
        m.valueType = static_cast<uint8_t>(IndexIn(types, row[axisgrid::kValueType]));
        m.targetPos = plat::LeadingFloat(row[axisgrid::kTarget]);
        // The entry is parsed as an integer and then reduced modulo 65536: "70000" stores 4464 and
        // "-1" stores 65535.
        m.acc = Store16(plat::LeadingInt(row[axisgrid::kAcc]));
        m.dec = Store16(plat::LeadingInt(row[axisgrid::kDec]));
        m.speed = Store16(plat::LeadingInt(row[axisgrid::kSpeed]));
        m.direction = static_cast<uint8_t>(IndexIn(dirs, row[axisgrid::kDirection]));
    }
}

uint16_t Store16(long long value)
{
    // Two's complement truncation: the value modulo 65536, also for
    // negative entries.
    return static_cast<uint16_t>(static_cast<unsigned long long>(value) & 0xFFFFu);
}

// ---- the panel -----------------------------------------------------------------

bool CActionItemLogic::ShowItem(const CSerialActionModel& model, ItemId id)
{
    const int index = model.IndexOfId(id);
    if (index < 0)
        return false;
    const SerialAction& a = model.GetAt(index);
    using namespace panelid;
    // The map is cleared first so that ids of the kind shown before disappear and SetValue ignores
    // them from now on.
    m_values.clear();
    m_layout = PanelLayout(a.kind);
    m_kind = a.kind;
    switch (a.kind) {
    case ZORV_ITEM_SELF: {
        const SelfMotion& m = a.self.motion;
        // Values are stored with the QVariant types PanelItemType names: int for choices,
        // qlonglong for integers, double for decimals and bool for checks.
        m_values[kAxis] = int(a.self.axis);
        m_values[kMode] = int(m.mode);
        m_values[kValueType] = int(m.valueType);
        m_values[kTarget] = double(m.targetPos);
        m_values[kAcc] = qlonglong(m.acc);
        m_values[kDec] = qlonglong(m.dec);
        m_values[kSpeed] = qlonglong(m.speed);
        m_values[kDirection] = int(m.direction);
        break;
    }
    case ZORV_ITEM_SYN: {
        const SynMotion& s = a.syn.motion;
        m_values[kSyncX] = int(s.syncAxisX);
        m_values[kSyncY] = int(s.syncAxisY);
        m_values[kThirdX] = double(s.thirdPointX);
        m_values[kThirdY] = double(s.thirdPointY);
        m_values[kThirdType] = int(s.thirdPointType);
        // The grid is rebuilt as well, so grid text not yet committed for the previous action is
        // dropped.
        FillAxisGrid(s);
        break;
    }
    case ZORV_ITEM_PORTOUT:
        // Bit k of the port word is port k+1.
        for (int k = 0; k < ZORV_PORT_COUNT; ++k)
            m_values[kPort1 + k] = bool((a.portOut.value >> k) & 1u);
        m_values[kPortOp] = int(ZORV_PORTOUT_OP(a.portOut.value));
        break;
    case ZORV_ITEM_DELAY: m_values[kDelay] = qlonglong(a.delay.value); break;
    default: break;
    }
    // The binding is set last, after the values match the new action's kind.
    m_id = id;
    return true;
}

void CActionItemLogic::SetValue(int id, const QVariant& value)
{
    auto it = m_values.find(id);
    // Only ids that ShowItem filled are accepted, so an edit for an item of another kind never
    // enters the map.
    if (it != m_values.end())
        it->second = value;
}

QVariant CActionItemLogic::Value(int id) const
{
    const auto it = m_values.find(id);
    return it == m_values.end() ? QVariant() : it->second;
}

bool CActionItemLogic::CommitItem(CSerialActionModel& model) const
{
    // The action is looked up by id on each call; if it was removed since ShowItem, FindById fails
    // and nothing is written.
    SerialAction* a = model.FindById(m_id);
    if (!a)
        return false;
    using namespace panelid;
    // i8 keeps the low 8 bits, so 300 becomes 44; an id without a value converts to 0.
    auto i8 = [this](int id) { return static_cast<uint8_t>(Value(id).toLongLong()); };
    // A typed number beyond the float range saturates at the largest float:
    // an infinity would be saved as "inf", which no reader takes back.
    auto f32 = [this](int id) { return plat::ClampToFloat(Value(id).toDouble()); };
    // The values are those of the kind last shown, which is the bound
    // action's kind (ShowItem sets both); the record's kind decides.
    switch (a->kind) {
    case ZORV_ITEM_SELF: {
        SelfMotion& m = a->self.motion;
        a->self.axis = i8(kAxis);
        m.mode = i8(kMode);
        m.valueType = i8(kValueType);
        m.targetPos = f32(kTarget);
        m.acc = Store16(Value(kAcc).toLongLong());
        m.dec = Store16(Value(kDec).toLongLong());
        m.speed = Store16(Value(kSpeed).toLongLong());
        m.direction = i8(kDirection);
        break;
    }
    case ZORV_ITEM_SYN: {
        SynMotion& s = a->syn.motion;
        s.syncAxisX = i8(kSyncX);
        s.syncAxisY = i8(kSyncY);
        s.thirdPointX = f32(kThirdX);
        s.thirdPointY = f32(kThirdY);
        s.thirdPointType = i8(kThirdType);
        AxisGridToSyn(m_grid, s);
        break;
    }
    case ZORV_ITEM_PORTOUT: {
        // Example: with ports 1 and 3 checked and operation 2, the new bits are 0x0005 | 0x0800 =
        // 0x0805, joined to whatever bits 13-15 held.
        uint16_t w = a->portOut.value & 0xE000u;  // bits 13-15 keep their value
        for (int k = 0; k < ZORV_PORT_COUNT; ++k)
            if (Value(kPort1 + k).toBool())
                w |= static_cast<uint16_t>(1u << k);
        // The code is masked to three bits so that a larger value cannot spill into the bits kept
        // above.
        w |= static_cast<uint16_t>((static_cast<unsigned>(Value(kPortOp).toLongLong()) & 7u) << 10);
        a->portOut.value = w;
        break;
    }
    case ZORV_ITEM_DELAY: a->delay.value = Store16(Value(kDelay).toLongLong()); break;
    default: break;
    }
    return true;
}

bool CActionItemLogic::TakeReadPositions(CSerialActionModel& model, const std::array<float, ZORV_AXIS_COUNT>& positions)
{
    // The commit comes first so that the panel's edits are not lost to the refresh that follows.
    // Its result is ignored because the FindById below repeats the check.
    CommitItem(model);
    SerialAction* a = model.FindById(m_id);
    if (!a)
        return false;
    if (a->kind == ZORV_ITEM_SYN) {
        // Only the grid is refreshed after this loop; the items in the map stay as committed.
        for (int i = 0; i < ZORV_AXIS_COUNT; ++i)
            a->syn.motion.axis[i].targetPos = positions[static_cast<size_t>(i)];
        FillAxisGrid(a->syn.motion);
        return true;
    }
    if (a->kind == ZORV_ITEM_SELF) {
        const uint8_t axis = a->self.axis;
        // An axis index at or past ZORV_AXIS_COUNT would read beyond the positions array, so it is
        // refused.
        if (axis >= ZORV_AXIS_COUNT)
            return false;
        a->self.motion.targetPos = positions[axis];
        ShowItem(model, m_id);
        return true;
    }
    return false;
}

bool CActionItemLogic::SetGridText(const CSerialActionModel& model, int row, int column, const QString& text)
{
    if (row < 0 || row >= axisgrid::kRows || column < 0 || column >= axisgrid::kColumns)
        return false;
    // The text is stored before any check, so a non-mode column or an accepted mode keeps exactly
    // what was typed.
    QString& cell = m_grid[static_cast<size_t>(row)][static_cast<size_t>(column)];
    cell = text;
    if (column != axisgrid::kMode)
        return false;
    const QStringList modes = axisgrid::ModeTexts();
    // indexOf gives -1 for an unlisted text, which also passes this test; only a listed mode above
    // ZORV_SYN_RESET goes on.
    if (modes.indexOf(text) <= ZORV_SYN_RESET)
        return false;
    // Tested against the axes stored in the action: a change of the X or Y
    // choice counts only after the next CommitItem.
    const int index = model.IndexOfId(m_id);
    if (index >= 0 && model.GetAt(index).kind == ZORV_ITEM_SYN) {
        const SynMotion& s = model.GetAt(index).syn.motion;
        // The row number is compared with the stored axis indices, so row i stands for axis i.
        if (row == s.syncAxisX || row == s.syncAxisY)
            return false;
    }
    cell = modes.at(ZORV_SYN_NONE);
    return true;
}
