/*
 * Holds the seven driver parameter records, reads and writes them as one 168-byte profile struct,
 * and converts one record to and from the texts of one grid row. Reading goes into a copy, so a
 * failed read leaves the caller's records unchanged. Loading adds NormaliseCodes and then
 * DeriveAll, only after a read succeeds. DrvParamRowToRecord works with DrvParamRowFromRecord: a
 * cell whose text still matches what FromRecord shows keeps the stored value exactly.
 */
#include "drvparamfile.h"

#include <QCoreApplication>

#include <cstring>

#include "drvderive.h"
#include "platform/appfolder.h"
#include "platform/ddx.h"
#include "platform/profile.h"

// The profile value is the raw bytes of the array, so its size has to stay seven 24-byte records.
static_assert(CDrvParamRecords::kBytes == 168, "seven 24-byte records");

CDrvParamRecords::CDrvParamRecords()
{
    for (DriverParam& p : m_records)
        p = DefaultRecord();
}

DriverParam CDrvParamRecords::DefaultRecord()
{
    DriverParam p;
    // Every byte is zeroed first, including any field not named below, so the bytes that are
    // written and compared are fully set.
    std::memset(&p, 0, sizeof p);
    p.driveEnable = 0;
    p.microstepMode = 5;
    p.maxTravel = 1800.0f;
    p.spareValue = 0.0f;
    p.travelPerRev = 100.0f;
    p.resetSpeed = 100;
    p.resetBuffer = 2;
    p.dirReversed = 0;
    p.stopAtNegLimit = 1;
    p.stopAtPosLimit = 1;
    p.negLimitInverted = 0;
    p.posLimitInverted = 0;
    p.autoResetOnPower = 0;
    p.autoRepeatTable = 0;
    return p;
}

void CDrvParamRecords::NormaliseCodes()
{
    for (DriverParam& p : m_records) {
        if (p.microstepMode >= ZORV_MICROSTEP_MODES)
            p.microstepMode = kFallbackMicrostep;
    }
}

void CDrvParamRecords::DeriveAll(CDrvDerive& derive) const
{
    // Records whose code is out of range keep their earlier derived values in derive.
    for (int r = 0; r < kRecordCount; ++r)
        derive.Derive(r, m_records[r]);
}

bool CDrvParamRecords::operator==(const CDrvParamRecords& other) const
{
    // Byte for byte, as the files and the controller see the records (a
    // float NaN read from a file then still equals itself).
    return std::memcmp(m_records, other.m_records, sizeof m_records) == 0;
}

// ---- files ------------------------------------------------------------------

QString DrvParamSection()
{
    return QStringLiteral("MotionInfo");
}

QString DrvParamKey()
{
    return QStringLiteral("DrviverParam");
}

QString DriverInfoFile()
{
    return plat::AppInfoPath(QStringLiteral("DriverInfo.ini"));
}

bool IsDrvParamFileName(const QString& path)
{
    // Only '/' separates folders here. A dot in a folder name ("d.x/file") is ignored because it
    // comes before the last slash.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < slash)
        return false;
    return path.mid(dot + 1) == QLatin1String("zqddp");
}

namespace {

// ReadDrvParamFile with how reading the file went.
DrvParamFileRead ReadReporting(const QString& path, CDrvParamRecords* records)
{
    DrvParamFileRead r;
    QByteArray text;
    r.file = plat::ReadProfileFile(path, &text);
    // A null records pointer still reports how the file read went, but hasValue stays false, so
    // the result is never ok.
    if (!records || !r.file.ok())
        return r;
    // Read into a copy so a damaged value can never leave half a set.
    CDrvParamRecords read = *records;
    r.hasValue =
        plat::GetProfileStructFromText(text, DrvParamSection(), DrvParamKey(), read.data(), CDrvParamRecords::kBytes);
    // The caller's records change only when a whole valid value was read.
    if (r.hasValue)
        *records = read;
    return r;
}

}  // namespace

bool ReadDrvParamFile(const QString& path, CDrvParamRecords* records)
{
    return ReadReporting(path, records).ok();
}

bool WriteDrvParamFile(const QString& path, const CDrvParamRecords& records, int* error)
{
    return plat::WritePrivateProfileStruct(DrvParamSection(), DrvParamKey(), records.data(), CDrvParamRecords::kBytes,
                                           path, error);
}

DrvParamFileRead LoadDrvParamFileReporting(const QString& path, CDrvParamRecords* records, CDrvDerive* derive)
{
    const DrvParamFileRead r = ReadReporting(path, records);
    // On failure records are left as they were and derive is not touched.
    if (!r.ok())
        return r;
    // records cannot be null here, because an ok result needs hasValue, which is set only when
    // records is non-null.
    records->NormaliseCodes();
    if (derive)
        records->DeriveAll(*derive);
    return r;
}

bool LoadDrvParamFile(const QString& path, CDrvParamRecords* records, CDrvDerive* derive)
{
    return LoadDrvParamFileReporting(path, records, derive).ok();
}

// ---- grid texts ---------------------------------------------------------------

QStringList DrvParamHeaders()
{
    return {QCoreApplication::translate("drvparam", "轴序号"),
            QCoreApplication::translate("drvparam", "驱动开启"),
            QCoreApplication::translate("drvparam", "控制方向相反"),
            QCoreApplication::translate("drvparam", "到达反向限位停止"),
            QCoreApplication::translate("drvparam", "到达正向限位停止"),
            QCoreApplication::translate("drvparam", "反向限位极性反转"),
            QCoreApplication::translate("drvparam", "正向限位极性反转"),
            QCoreApplication::translate("drvparam", "细分模式"),
            QCoreApplication::translate("drvparam", "最大行程"),
            QCoreApplication::translate("drvparam", "转一圈行程"),
            QCoreApplication::translate("drvparam", "开机复位速度"),
            QCoreApplication::translate("drvparam", "复位缓冲")};
}

int DrvParamColumnWidth(int column)
{
    static const int kWidths[kDrvParamColumnCount] = {116, 115, 160, 210, 210, 210, 210, 115, 160, 160, 160, 115};
    // A column outside 0-11 gets width 0.
    return column >= 0 && column < kDrvParamColumnCount ? kWidths[column] : 0;
}

QString DrvParamAxisButtonText(int axisNumber)
{
    return QCoreApplication::translate("drvparam", "轴%1设置").arg(axisNumber);
}

QStringList MicrostepChoices()
{
    QStringList texts;
    // Only codes 0-6 are offered; codes 7-14 are valid but can appear only as a kept value.
    for (unsigned code = 0; code < 7; ++code)
        texts << QString::number(CDrvDerive::PulsesPerRev(code));
    return texts;
}

QString MicrostepCellText(int code)
{
    if (code >= 0 && code < ZORV_MICROSTEP_MODES)
        return QString::number(CDrvDerive::PulsesPerRev(code));
    // A code outside the table is shown as its number, because it has no steps value.
    return QCoreApplication::translate("drvparam", "代码%1").arg(code);
}

namespace {

QString FloatText(float v)
{
    return plat::FloatToText(v);
}

}  // namespace

DrvParamRow DrvParamRowFromRecord(const DriverParam& p)
{
    DrvParamRow row;
    row.checks[0] = p.driveEnable != 0;
    row.checks[1] = p.dirReversed != 0;
    row.checks[2] = p.stopAtNegLimit != 0;
    row.checks[3] = p.stopAtPosLimit != 0;
    row.checks[4] = p.negLimitInverted != 0;
    row.checks[5] = p.posLimitInverted != 0;
    row.microstep = p.microstepMode;
    row.maxTravel = FloatText(p.maxTravel);
    row.travelPerRev = FloatText(p.travelPerRev);
    row.resetSpeed = QString::number(p.resetSpeed);
    row.resetBuffer = QString::number(p.resetBuffer);
    return row;
}

void DrvParamRowToRecord(const DrvParamRow& row, bool autoResetOnPower, bool autoRepeatTable, DriverParam* p)
{
    if (!p)
        return;
    p->driveEnable = row.checks[0] ? 1 : 0;
    p->dirReversed = row.checks[1] ? 1 : 0;
    p->stopAtNegLimit = row.checks[2] ? 1 : 0;
    p->stopAtPosLimit = row.checks[3] ? 1 : 0;
    p->negLimitInverted = row.checks[4] ? 1 : 0;
    p->posLimitInverted = row.checks[5] ? 1 : 0;
    // -1 means no choice was made, and the record's code is kept.
    if (row.microstep >= 0)
        p->microstepMode = static_cast<uint8_t>(row.microstep);
    // Text is compared, not values: for 12.3456 the cell shows "12.346". If that text is
    // unchanged, 12.3456 stays; if it is edited to "12.35", the new value is 12.35.
    if (row.maxTravel != FloatText(p->maxTravel))
        p->maxTravel = plat::LeadingFloat(row.maxTravel);
    if (row.travelPerRev != FloatText(p->travelPerRev))
        p->travelPerRev = plat::LeadingFloat(row.travelPerRev);
    // These are always overwritten from the text, edited or not; out-of-range numbers wrap as the
    // plat helpers narrow them.
    p->resetSpeed = plat::LeadingUInt16(row.resetSpeed);
    p->resetBuffer = plat::LeadingUInt8(row.resetBuffer);
    p->autoResetOnPower = autoResetOnPower ? 1 : 0;
    p->autoRepeatTable = autoRepeatTable ? 1 : 0;
}
