/*
 * Translates between the trigger editor's list selections and the controller's trigger records,
 * and keeps those records in one profile section. BuildNor and ShowNor turn port entries into
 * single bits of 16-bit mask and level words and back, with CheckNor bounding a stored record
 * before it is shown. BuildAdv and ControlsOfEntry do the same for one extended entry, whose type
 * sits in bits 13-15 of control. The Read and Write pairs move packed structs through plat's
 * profile struct calls, and the extended-entry readers bound what they load.
 */
#include "trigsettings.h"

#include <QCoreApplication>

#include <cstring>

#include "platform/appfolder.h"
#include "platform/profile.h"

namespace trig {

namespace {

#pragma pack(push, 1)
// Packed to one byte so the struct's bytes are exactly the stored 14-byte value; port and edge
// hold port bits, not list entries.
struct StoredAdvInfo {
    uint16_t edge;
    uint16_t port;
    uint8_t type;
    uint8_t unused1;
    uint16_t poBits;
    int16_t offset;
    int16_t jump;
    uint8_t op;
    uint8_t unused2;
};
// One count byte, then ten slots: 1 + 10 * 8 = 81 bytes, which holds only while PortInTrigAdv is 8
// bytes.
struct StoredAdvList {
    uint8_t count;
    PortInTrigAdv entries[kMaxAdvEntries];
};
#pragma pack(pop)
// A read fails on a key of another length, so a layout change here would make every stored value
// unreadable.
static_assert(sizeof(StoredAdvInfo) == 14, "PITrgAdvInfo is 14 bytes");
static_assert(sizeof(StoredAdvList) == 81, "PITrgAdvList is 81 bytes");

const QString kSection = QStringLiteral("PITrgInfo");
const QString kNorKey = QStringLiteral("PITrgNorInfo");
const QString kAdvInfoKey = QStringLiteral("PITrgAdvInfo");
const QString kAdvListKey = QStringLiteral("PITrgAdvList");

// Entry 10 ("无") is still in range and gives 0x0400, not 0; only entries outside 0-10 give 0.
// Entry 3 gives 0x0008.
uint16_t PortBit(int entry)
{
    return entry >= 0 && entry < kPortEntries ? static_cast<uint16_t>(1u << entry) : 0;
}

// Lowest set bit among bits from..10 of word, or -1.
int LowestPortBit(uint16_t word, int from = 0)
{
    // Bits 11-15 are never looked at, so 0x0800 alone gives -1.
    for (int s = from; s < kPortEntries; ++s) {
        if (word & (1u << s))
            return s;
    }
    return -1;
}

// Compares the low 11 bits as a number, not bit by bit, but returns the whole word: with bound
// 0x400, 0x0401 is replaced, while 0x8400 is kept with its bit 15.
uint16_t Bounded(uint16_t word, uint16_t bound, uint16_t replacement)
{
    return (word & 0x7FF) > bound ? replacement : word;
}

}  // namespace

// List index equals port entry, so index 10 is kPortNone.
QStringList PortTexts()
{
    QStringList texts;
    for (int k = 1; k <= 10; ++k)
        texts << QStringLiteral("PI%1").arg(k);
    texts << QCoreApplication::translate("trig", "无");
    return texts;
}

QStringList EdgeTexts()
{
    return {QCoreApplication::translate("trig", "从1到0"), QCoreApplication::translate("trig", "从0到1")};
}

QStringList ActionTypeTexts()
{
    return {QCoreApplication::translate("trig", "端口输出"), QCoreApplication::translate("trig", "动作序列偏移"),
            QCoreApplication::translate("trig", "动作序列跳转")};
}

QStringList PortOpTexts()
{
    return {QCoreApplication::translate("trig", "设置操作"), QCoreApplication::translate("trig", "或操作"),
            QCoreApplication::translate("trig", "与操作")};
}

bool NorSelection::operator==(const NorSelection& o) const
{
    for (int r = 0; r < kRuleCount; ++r) {
        if (port[r] != o.port[r] || edge[r] != o.edge[r])
            return false;
    }
    return true;
}

PortInTrigNor BuildNor(const NorSelection& sel)
{
    uint16_t mask[kRuleCount];
    uint16_t level[kRuleCount];
    // A rule left on "无" still sets bit 10 in its mask. When start and and-start pick ports PI2
    // (0->1) and PI3 (1->0), startMask is 0x0006 and startLevel 0x0002.
    for (int r = 0; r < kRuleCount; ++r) {
        mask[r] = PortBit(sel.port[r]);
        level[r] = sel.edge[r] == 1 ? mask[r] : 0;
    }
    PortInTrigNor nor;
    nor.startMask = mask[kStart] | mask[kAndStart];
    nor.startLevel = level[kStart] | level[kAndStart];
    nor.pauseMask = mask[kPause];
    nor.pauseLevel = level[kPause];
    nor.stopMask = mask[kStop];
    nor.stopLevel = level[kStop];
    nor.resetMask = mask[kReset];
    nor.resetLevel = level[kReset];
    return nor;
}

PortInTrigNor CheckNor(const PortInTrigNor& in)
{
    PortInTrigNor nor = in;
    // The start words get the larger bound because they carry two rules' bits.
    nor.startMask = Bounded(nor.startMask, 0x600, 0x600);
    nor.startLevel = Bounded(nor.startLevel, 0x600, 0);
    nor.pauseMask = Bounded(nor.pauseMask, 0x400, 0x400);
    nor.pauseLevel = Bounded(nor.pauseLevel, 0x400, 0);
    nor.stopMask = Bounded(nor.stopMask, 0x400, 0x400);
    nor.stopLevel = Bounded(nor.stopLevel, 0x400, 0);
    nor.resetMask = Bounded(nor.resetMask, 0x400, 0x400);
    nor.resetLevel = Bounded(nor.resetLevel, 0x400, 0);
    return nor;
}

void ShowNor(const PortInTrigNor& nor, NorSelection* sel)
{
    if (!sel)
        return;
    // Returns the bit found so the and-start lookup can begin just above it.
    auto show = [sel](int rule, uint16_t mask, uint16_t level, int from) {
        const int s = LowestPortBit(mask, from);
        if (s >= 0) {
            sel->port[rule] = s;
            sel->edge[rule] = (level & (1u << s)) ? 1 : 0;
        }
        return s;
    };
    const int first = show(kStart, nor.startMask, nor.startLevel, 0);
    // Searching from first + 1 gives the second-lowest start bit: mask 0x0006 shows start PI2 and
    // and-start PI3. A start mask with one bit leaves the and-start lists unchanged.
    if (first >= 0)
        show(kAndStart, nor.startMask, nor.startLevel, first + 1);
    show(kPause, nor.pauseMask, nor.pauseLevel, 0);
    show(kStop, nor.stopMask, nor.stopLevel, 0);
    show(kReset, nor.resetMask, nor.resetLevel, 0);
}

bool AdvControls::operator==(const AdvControls& o) const
{
    return port == o.port && edge == o.edge && type == o.type && poBits == o.poBits && offset == o.offset &&
           jump == o.jump && op == o.op;
}

PortInTrigAdv BuildAdv(const AdvControls& c)
{
    PortInTrigAdv entry;
    // Unlike BuildNor, "无" gives mask 0 here.
    const uint16_t bit = c.port >= 0 && c.port < kPortNone ? PortBit(c.port) : 0;
    entry.mask = bit;
    entry.level = c.edge == 1 ? bit : 0;
    switch (c.type) {
    // Going through int16_t stores -5 as 0xFFFB, which ControlsOfEntry casts back.
    case ZORV_TRIGADV_OFFSET: entry.actionValue = static_cast<uint16_t>(static_cast<int16_t>(c.offset)); break;
    case ZORV_TRIGADV_JUMP: entry.actionValue = static_cast<uint16_t>(c.jump); break;
    // Every type other than offset and jump, including 3-7, is built as a port output.
    default: entry.actionValue = ZORV_PORTOUT_MAKE(c.op + 1, c.poBits); break;
    }
    // Only the low three bits of type fit; type 9 would store as 1.
    entry.control = static_cast<uint16_t>((c.type & 7) << 13);
    return entry;
}

AdvControls ControlsOfEntry(const PortInTrigAdv& entry)
{
    AdvControls c;
    const int s = LowestPortBit(entry.mask);
    // Mask bit 10 and an empty mask both give kPortNone, so both show as "无".
    c.port = s >= 0 && s < kPortNone ? s : kPortNone;
    c.edge = c.port != kPortNone && (entry.level & (1u << c.port)) ? 1 : 0;
    c.type = static_cast<int>(ZORV_TRIGADV_TYPE(entry.control));
    // Fields the type does not use keep their AdvControls defaults.
    switch (c.type) {
    case ZORV_TRIGADV_PORTOUT: {
        const unsigned op = ZORV_PORTOUT_OP(entry.actionValue);
        c.op = op >= 1 && op <= 3 ? static_cast<int>(op) - 1 : 0;
        c.poBits = static_cast<uint16_t>(ZORV_PORTOUT_PORTS(entry.actionValue));
        break;
    }
    case ZORV_TRIGADV_OFFSET: c.offset = static_cast<int16_t>(entry.actionValue); break;
    case ZORV_TRIGADV_JUMP: c.jump = entry.actionValue; break;
    default: break;
    }
    return c;
}

QString Binary10(uint16_t word)
{
    // Pads but never cuts: 0x0400 gives the eleven digits "10000000000".
    return QString::number(word, 2).rightJustified(10, QLatin1Char('0'));
}

AdvRowTexts RowTexts(const PortInTrigAdv& entry)
{
    AdvRowTexts row;
    row.level = Binary10(entry.level);
    row.mask = Binary10(entry.mask);
    const unsigned type = ZORV_TRIGADV_TYPE(entry.control);
    const QStringList types = ActionTypeTexts();
    switch (type) {
    case ZORV_TRIGADV_PORTOUT: {
        const unsigned op = ZORV_PORTOUT_OP(entry.actionValue);
        const QStringList ops = PortOpTexts();
        // Codes 0 and 4-7 show as entry 0, the way ControlsOfEntry selects them.
        const QString opText = (op >= 1 && op <= 3) ? ops.at(int(op) - 1) : ops.at(0);
        row.type = types.at(0);
        row.value = opText + QLatin1Char(':') + Binary10(ZORV_PORTOUT_PORTS(entry.actionValue));
        break;
    }
    case ZORV_TRIGADV_OFFSET:
        row.type = types.at(1);
        row.value = QString::number(static_cast<int16_t>(entry.actionValue));
        break;
    case ZORV_TRIGADV_JUMP:
        row.type = types.at(2);
        row.value = QString::number(entry.actionValue);
        break;
    default:
        row.type = QCoreApplication::translate("trig", "类型%1").arg(type);
        row.value = QString::number(entry.actionValue);
        break;
    }
    return row;
}

// ---- settings file ---------------------------------------------------------------------

QString SettingsFile()
{
    return plat::AppInfoPath(QStringLiteral("PITrgInfo.ini"));
}

bool ReadNor(const QString& file, PortInTrigNor* nor)
{
    // Reads into a local so that a failed read leaves *nor as it was; no bounds are applied here.
    PortInTrigNor read;
    if (!nor || !plat::GetPrivateProfileStruct(kSection, kNorKey, &read, sizeof read, file))
        return false;
    *nor = read;
    return true;
}

bool WriteNor(const QString& file, const PortInTrigNor& nor, int* error)
{
    return plat::WritePrivateProfileStruct(kSection, kNorKey, &nor, sizeof nor, file, error);
}

bool ReadAdvInfo(const QString& file, AdvControls* c)
{
    StoredAdvInfo s;
    if (!c || !plat::GetPrivateProfileStruct(kSection, kAdvInfoKey, &s, sizeof s, file))
        return false;
    // Bit 10 yields port 10, "无"; a word with no bit 0-10 keeps the previous port and edge, while
    // the other fields below are still replaced.
    const int port = LowestPortBit(s.port);
    if (port >= 0) {
        c->port = port;
        c->edge = (s.edge & (1u << port)) ? 1 : 0;
    }
    c->type = s.type > 2 ? 0 : s.type;
    c->offset = (s.offset < kMinOffset || s.offset > kMaxOffset) ? 0 : s.offset;
    c->jump = (s.jump < kMinJump || s.jump > kMaxJump) ? 0 : s.jump;
    // Keeps only PO1-PO10; higher bits are dropped.
    c->poBits = s.poBits & 0x03FF;
    c->op = s.op > 2 ? 0 : s.op;
    return true;
}

bool WriteAdvInfo(const QString& file, const AdvControls& c)
{
    StoredAdvInfo s;
    // Zeroing first makes unused1, unused2 and any unset bytes stored as 0.
    std::memset(&s, 0, sizeof s);
    // "无" is stored as 0x0400, which ReadAdvInfo maps back to entry 10.
    s.port = PortBit(c.port);
    s.edge = c.edge == 1 ? s.port : 0;
    s.type = static_cast<uint8_t>(c.type);
    s.poBits = c.poBits;
    s.offset = static_cast<int16_t>(c.offset);
    s.jump = static_cast<int16_t>(c.jump);
    s.op = static_cast<uint8_t>(c.op);
    return plat::WritePrivateProfileStruct(kSection, kAdvInfoKey, &s, sizeof s, file);
}

bool ReadAdvList(const QString& file, std::vector<PortInTrigAdv>* entries)
{
    StoredAdvList s;
    if (!entries || !plat::GetPrivateProfileStruct(kSection, kAdvListKey, &s, sizeof s, file))
        return false;
    // A damaged count loads an empty list rather than ten slots.
    const int count = s.count > kMaxAdvEntries ? 0 : s.count;
    entries->assign(s.entries, s.entries + count);
    return true;
}

bool WriteAdvList(const QString& file, const std::vector<PortInTrigAdv>& entries, int* error)
{
    StoredAdvList s;
    std::memset(&s, 0, sizeof s);
    // Entries past the tenth are dropped without an error, which keeps the count within one byte.
    const size_t count = entries.size() < size_t(kMaxAdvEntries) ? entries.size() : size_t(kMaxAdvEntries);
    s.count = static_cast<uint8_t>(count);
    for (size_t i = 0; i < count; ++i)
        s.entries[i] = entries[i];
    return plat::WritePrivateProfileStruct(kSection, kAdvListKey, &s, sizeof s, file, error);
}

}  // namespace trig
