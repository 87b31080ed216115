/*
 * Reads and writes the main frame's auto-read switch as a single byte under the "MainInfo" section
 * and "MainFrameInfo" key of the frame's settings file.
 */
#include "frame/mainprofile.h"

#include <cstdint>

#include "platform/appfolder.h"
#include "platform/profile.h"

namespace {
const QString kSection = QStringLiteral("MainInfo");
const QString kKey = QStringLiteral("MainFrameInfo");
}  // namespace

QString MainInfoFile()
{
    return plat::AppInfoPath(QStringLiteral("MainInfo.ini"));
}

int ReadStoredAutoRead(const QString& file)
{
    // Zero-initialised, so the switch reads as off unless the profile read stores a byte into it.
    uint8_t stored = 0;
    plat::GetPrivateProfileStruct(kSection, kKey, &stored, 1, file);
    return stored == 1 ? 1 : 0;
}

bool WriteStoredAutoRead(const QString& file, int autoRead)
{
    // Folds any non-zero switch to byte 1, so ReadStoredAutoRead reads it back as on.
    const uint8_t stored = autoRead ? 1 : 0;
    return plat::WritePrivateProfileStruct(kSection, kKey, &stored, 1, file);
}
