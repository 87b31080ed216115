/*
 * Keeps the motion pages' rules as free functions over the SelfMotion and SynMotion records. The
 * order of each choice list is the code mapping that SelectionCode and CodeSelection rely on. The
 * Initial functions give a fresh record, and the Check functions repair a record just read from a
 * file. AxisRowOf and ReadAxisRow move one axis between its record and the grid's texts. The
 * PortOut functions pack an operation field and ten port bits into one 16-bit word.
 */
#include "motionpages.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include "platform/ddx.h"

namespace motionpage {

QStringList SelfModeTexts()
{
    // The position of each entry is the mode code stored in the record, so entries must not be
    // reordered.
    const QStringList texts{
        QCoreApplication::translate("motionpage", "移动"), QCoreApplication::translate("motionpage", "移动距离"),
        QCoreApplication::translate("motionpage", "移动到"), QCoreApplication::translate("motionpage", "复位")};
    return texts;
}

QStringList SynModeTexts()
{
    const QStringList texts{QCoreApplication::translate("motionpage", "无运动"),
                            QCoreApplication::translate("motionpage", "移动"),
                            QCoreApplication::translate("motionpage", "移动距离"),
                            QCoreApplication::translate("motionpage", "移动到"),
                            QCoreApplication::translate("motionpage", "复位"),
                            QCoreApplication::translate("motionpage", "直线移动距离"),
                            QCoreApplication::translate("motionpage", "直线移动到"),
                            QCoreApplication::translate("motionpage", "圆弧移动距离"),
                            QCoreApplication::translate("motionpage", "圆弧移动到")};
    return texts;
}

QStringList ValueTypeTexts()
{
    const QStringList texts{QCoreApplication::translate("motionpage", "毫米"),
                            QCoreApplication::translate("motionpage", "步进值")};
    return texts;
}

QStringList DirectionTexts()
{
    const QStringList texts{QCoreApplication::translate("motionpage", "反向"),
                            QCoreApplication::translate("motionpage", "正向")};
    return texts;
}

QStringList SyncAxisTexts()
{
    // Axis names are numbered from 0 so that an entry's index equals the axis row it selects.
    const QStringList texts = [] {
        QStringList list;
        for (int axis = 0; axis < kAxisRows; ++axis)
            list << QCoreApplication::translate("motionpage", "轴%1").arg(axis);
        return list;
    }();
    return texts;
}

QStringList ThirdPointTypeTexts()
{
    const QStringList texts{QCoreApplication::translate("motionpage", "圆心点"),
                            QCoreApplication::translate("motionpage", "经过点")};
    return texts;
}

QStringList PortTexts()
{
    const QStringList texts = [] {
        QStringList list;
        // Labels count from 1 while the list index counts from 0, so "PO1" is index 0 and
        // therefore bit 0.
        for (int port = 1; port <= kPortCount; ++port)
            list << QStringLiteral("PO%1").arg(port);
        return list;
    }();
    return texts;
}

QStringList PortOpTexts()
{
    const QStringList texts{
        QCoreApplication::translate("motionpage", "无操作"),   QCoreApplication::translate("motionpage", "设置操作"),
        QCoreApplication::translate("motionpage", "或操作"),   QCoreApplication::translate("motionpage", "与操作"),
        QCoreApplication::translate("motionpage", "异或操作"), QCoreApplication::translate("motionpage", "取反操作"),
        QCoreApplication::translate("motionpage", "清零操作")};
    return texts;
}

// ---- initial values ---------------------------------------------------------------

SelfMotion InitialSelfMotion()
{
    SelfMotion motion{};
    motion.mode = 2;
    motion.valueType = 0;
    motion.targetPos = 0.0f;
    motion.acc = 100;
    motion.dec = 100;
    motion.speed = 100;
    motion.minSpeed = 0;
    motion.direction = 1;
    return motion;
}

SelfMotionRecords InitialSelfMotions()
{
    SelfMotionRecords records;
    // All seven records, including the one that is not shown, start from the same defaults.
    records.fill(InitialSelfMotion());
    return records;
}

SynMotion InitialSynMotion()
{
    SynMotion motion{};
    for (SelfMotion& axis : motion.axis) {
        // Each axis takes the single-axis defaults first, so only the mode differs from them.
        axis = InitialSelfMotion();
        axis.mode = 0;
    }
    motion.thirdPointX = 0.0f;
    motion.thirdPointY = 0.0f;
    motion.thirdPointType = 0;
    motion.syncAxisX = 0;
    // Y starts on axis 1 so it never equals X at start, which the SyncXAfterPick/SyncYAfterPick
    // rules keep true.
    motion.syncAxisY = 1;
    return motion;
}

// ---- checks ------------------------------------------------------------------------

void CheckSelfModes(SelfMotionRecords* records)
{
    for (SelfMotion& record : *records) {
        if (record.mode > kMaxSelfMode)
            record.mode = 2;
    }
}

void CheckSynModes(SynMotion* motion)
{
    for (SelfMotion& axis : motion->axis) {
        if (axis.mode > kMaxSynMode)
            axis.mode = 0;
    }
}

void CheckSynSettings(SynMotion* motion)
{
    // Modes are repaired first, then the fields that exist only in the settings file.
    CheckSynModes(motion);
    if (motion->syncAxisX >= kAxisRows)
        motion->syncAxisX = 0;
    if (motion->syncAxisY >= kAxisRows)
        motion->syncAxisY = 1;
    if (motion->thirdPointType > 1)
        motion->thirdPointType = 0;
}

uint16_t CheckPortOutSettings(uint16_t portOut)
{
    // Operation 7 has no entry in PortOpTexts (codes 0-6). Only bits 10-12 are replaced: 0x1C05
    // becomes 0x0405.
    if (PortOutOperation(portOut) == 7)
        portOut = static_cast<uint16_t>((portOut & ~(7u << 10)) | (1u << 10));
    return portOut;
}

uint32_t CheckDelaySettings(uint32_t delay)
{
    return (delay == 0 || delay > kMaxDelay) ? kInitialDelay : delay;
}

// ---- grid texts ----------------------------------------------------------------------

AxisRow AxisRowOf(const SelfMotion& record)
{
    AxisRow row;
    row.mode = record.mode;
    row.valueType = record.valueType;
    row.target = plat::FloatToText(record.targetPos);
    row.acc = plat::IntToText(record.acc);
    row.dec = plat::IntToText(record.dec);
    row.speed = plat::IntToText(record.speed);
    row.direction = record.direction;
    return row;
}

void ReadAxisRow(const AxisRow& row, SelfMotion* record)
{
    // A -1 selection is stored as 255, which CodeSelection later maps back to -1 for a list
    // shorter than 255.
    record->mode = SelectionCode(row.mode);
    record->valueType = SelectionCode(row.valueType);
    record->targetPos = plat::LeadingFloat(row.target);
    record->acc = plat::LeadingUInt16(row.acc);
    record->dec = plat::LeadingUInt16(row.dec);
    record->speed = plat::LeadingUInt16(row.speed);
    record->direction = SelectionCode(row.direction);
}

// ---- multi-axis page ---------------------------------------------------------------------

bool IsSynModeAllowed(int mode, int axis, int syncX, int syncY)
{
    // Modes 0-4 need no sync axis and are allowed on every axis.
    if (mode <= kLastPlainSynMode)
        return true;
    // For example, mode 5 on axis 2 with X = 0 and Y = 1 is refused.
    return axis == syncX || axis == syncY;
}

int SyncXAfterPick(int picked, int syncY)
{
    if (picked != syncY)
        return picked;
    // The clash is resolved by stepping X down with wrap-around: picking 3 while Y is 3 gives X 2,
    // and picking 0 while Y is 0 gives 5.
    return syncY == 0 ? kAxisRows - 1 : syncY - 1;
}

int SyncYAfterPick(int picked, int syncX)
{
    if (picked != syncX)
        return picked;
    // The mirror of SyncXAfterPick, stepping up with wrap-around: picking 5 while X is 5 gives Y
    // 0.
    return syncX == kAxisRows - 1 ? 0 : syncX + 1;
}

SynMotion ResetAllMotion(const SynMotion& current)
{
    // Value-initialisation zeroes every field that the loop below does not copy.
    SynMotion reset{};
    for (int axis = 0; axis < kAxisRows; ++axis) {
        reset.axis[axis].mode = kSynModeReset;
        reset.axis[axis].acc = current.axis[axis].acc;
        reset.axis[axis].dec = current.axis[axis].dec;
        reset.axis[axis].speed = current.axis[axis].speed;
    }
    return reset;
}

uint8_t SelectionCode(int selection)
{
    // The conversion to 8 bits maps -1 to 255.
    return static_cast<uint8_t>(selection);
}

int CodeSelection(uint8_t code, int count)
{
    // For example, with the nine synchronized modes, code 9 gives -1 and code 8 gives 8.
    return code < count ? code : -1;
}

// ---- port output page ------------------------------------------------------------------

int PortOutOperation(uint16_t portOut)
{
    // For example, 0x0405 gives operation 1.
    return (portOut >> 10) & 7;
}

uint16_t ComposePortOut(uint16_t portOut, int operationIndex, const std::array<bool, kPortCount>& ports)
{
    // Masking drops the old operation field and the old port bits, so unchecked ports end up
    // cleared.
    unsigned word = portOut & 0xE000u;  // bits 13-15 keep their value
    // AND 7 keeps the field within its three bits, whatever index is passed.
    word |= (static_cast<unsigned>(operationIndex) & 7u) << 10;
    for (int port = 0; port < kPortCount; ++port) {
        if (ports[static_cast<size_t>(port)])
            word |= 1u << port;
    }
    return static_cast<uint16_t>(word);
}

bool PortBit(uint16_t portOut, int port)
{
    // The range check keeps the shift within the ten port bits.
    return port >= 0 && port < kPortCount && (portOut >> port) & 1u;
}

// ---- delay page ------------------------------------------------------------------------

DelayReading ReadDelayText(const QString& text, uint32_t* delay)
{
    // The static expression is compiled once, and it only matches a text that is entirely one
    // optionally signed integer.
    static const QRegularExpression wholeInteger(QStringLiteral("^\\s*[+-]?[0-9]+\\s*$"));
    if (!wholeInteger.match(text).hasMatch())
        return DelayReading::NotANumber;
    const long long value = plat::LeadingInt(text);
    // As typed, in 32 bits: the next check of the settings file turns a value
    // outside the range into the initial delay.
    *delay = static_cast<uint32_t>(value);
    if (value < kMinDelay || value > kMaxDelay)
        return DelayReading::OutOfRange;
    return DelayReading::Ok;
}

}  // namespace motionpage
