/*
 * Reads and writes the four motion pages' records as fixed-length profile structs under one
 * section of a profile file, through plat::GetPrivateProfileStruct and
 * plat::WritePrivateProfileStruct. Each reader copies the caller's value, lets the read fill the
 * copy, applies that page's checks for the file kind, and only then copies it back. A failed read
 * therefore leaves the caller's value as it was. Writers pass the bytes through unchecked. Delay
 * is the only key whose stored length depends on the file kind.
 */
#include "motionparamfile.h"

#include <QFileInfo>

#include "platform/appfolder.h"
#include "platform/profile.h"

// These compile-time checks stop the build if a padding or field change in SelfMotion or SynMotion
// alters the byte count, so the stored values can never take a length that readers would reject as
// wrong.
static_assert(sizeof(SelfMotion) * motionpage::kSelfRecords == motionfile::kSelfMotionInfoSize,
              "SelfMotionInfo holds seven packed SelfMotion records");
static_assert(sizeof(SynMotion) == motionfile::kSynMotionInfoSize, "SynMotionInfo holds one packed SynMotion record");

namespace motionfile {

QString Section()
{
    return QStringLiteral("MotionInfo");
}
QString SelfMotionKey()
{
    return QStringLiteral("SelfMotionInfo");
}
QString SynMotionKey()
{
    return QStringLiteral("SynMotionInfo");
}
QString PortOutKey()
{
    return QStringLiteral("PortOutInfo");
}
QString DelayKey()
{
    return QStringLiteral("DelayInfo");
}

QString SettingsFile()
{
    return plat::AppInfoPath(QStringLiteral("SetInfo.ini"));
}

bool HasParameterFileExtension(const QString& path)
{
    // suffix() is the text after the last '.', and the comparison is case-sensitive, so "a.ZQD"
    // gives false.
    return QFileInfo(path).suffix() == QLatin1String("zqd");
}

// Multi-byte values are stored in memory order, which on the program's
// hosts is little-endian, the order the files have always used.

bool ReadSelfMotionInfo(const QString& file, motionpage::SelfMotionRecords* records)
{
    // The read fills a copy seeded with the current records and the mode checks run before
    // anything reaches the caller, so *records never holds a partial or unchecked read.
    motionpage::SelfMotionRecords read = *records;
    if (!plat::GetPrivateProfileStruct(Section(), SelfMotionKey(), read.data(), kSelfMotionInfoSize, file))
        return false;
    motionpage::CheckSelfModes(&read);
    *records = read;
    return true;
}

bool ReadSynMotionInfo(const QString& file, FileKind kind, SynMotion* motion)
{
    SynMotion read = *motion;
    if (!plat::GetPrivateProfileStruct(Section(), SynMotionKey(), &read, kSynMotionInfoSize, file))
        return false;
    // The two file kinds store identical bytes and differ only in which check runs after the read.
    if (kind == FileKind::Settings)
        motionpage::CheckSynSettings(&read);
    else
        motionpage::CheckSynModes(&read);
    *motion = read;
    return true;
}

bool ReadPortOutInfo(const QString& file, FileKind kind, uint16_t* portOut)
{
    uint16_t read = *portOut;
    if (!plat::GetPrivateProfileStruct(Section(), PortOutKey(), &read, kPortOutInfoSize, file))
        return false;
    *portOut = kind == FileKind::Settings ? motionpage::CheckPortOutSettings(read) : read;
    return true;
}

bool ReadDelayInfo(const QString& file, FileKind kind, uint32_t* delay)
{
    if (kind == FileKind::Settings) {
        uint32_t read = 0;
        // In the settings file the whole 32-bit delay is stored, so it is read into a zeroed word
        // and then replaced by the checked value.
        if (!plat::GetPrivateProfileStruct(Section(), DelayKey(), &read, kSettingsDelaySize, file))
            return false;
        *delay = motionpage::CheckDelaySettings(read);
        return true;
    }
    uint8_t low[kParameterDelaySize] = {};
    if (!plat::GetPrivateProfileStruct(Section(), DelayKey(), low, kParameterDelaySize, file))
        return false;
    *delay = (*delay & 0xFFFF0000u) | low[0] | (static_cast<uint32_t>(low[1]) << 8);
    return true;
}

bool WriteSelfMotionInfo(const QString& file, const motionpage::SelfMotionRecords& records)
{
    return plat::WritePrivateProfileStruct(Section(), SelfMotionKey(), records.data(), kSelfMotionInfoSize, file);
}

bool WriteSynMotionInfo(const QString& file, const SynMotion& motion)
{
    return plat::WritePrivateProfileStruct(Section(), SynMotionKey(), &motion, kSynMotionInfoSize, file);
}

bool WritePortOutInfo(const QString& file, uint16_t portOut)
{
    return plat::WritePrivateProfileStruct(Section(), PortOutKey(), &portOut, kPortOutInfoSize, file);
}

bool WriteDelayInfo(const QString& file, FileKind kind, uint32_t delay)
{
    if (kind == FileKind::Settings)
        return plat::WritePrivateProfileStruct(Section(), DelayKey(), &delay, kSettingsDelaySize, file);
    // The split is explicit, so the byte order does not depend on the host; e.g. 10000 (0x2710) is
    // stored as 0x10, 0x27, and anything above 0xFFFF loses its upper half.
    const uint8_t low[kParameterDelaySize] = {static_cast<uint8_t>(delay & 0xFF),
                                              static_cast<uint8_t>((delay >> 8) & 0xFF)};
    return plat::WritePrivateProfileStruct(Section(), DelayKey(), low, kParameterDelaySize, file);
}

}  // namespace motionfile
