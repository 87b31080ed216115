/*
 * Keeps the jog panel's rules as plain functions plus CJogSession, which holds one owed stop per
 * pressed button. The panel calls Started on a press that started a jog, then Released on the
 * button's release, or TakeAll when no release can arrive; whichever comes first removes the
 * entry, so a stop is handed out at most once. The settings are a packed binary struct stored in
 * the INI file.
 */
#include "joglogic.h"

#include <cstring>

#include "platform/appfolder.h"
#include "platform/profile.h"

namespace jog {

namespace {

#pragma pack(push, 1)
// Packing keeps the stored layout at the byte counts written to the file, with no padding between
// the speeds and the flag.
struct StoredSettings {
    uint16_t speeds[kAxisCount];
    int32_t softStop;
};
#pragma pack(pop)
static_assert(sizeof(StoredSettings) == 16, "RTOPInfo is 16 bytes");

const QString kSection = QStringLiteral("MotionInfo");
const QString kKey = QStringLiteral("RTOPInfo");

}  // namespace

bool ButtonFromId(int id, Button* out)
{
    for (int axis = 0; axis < kAxisCount; ++axis) {
        if (id == kNegativeIds[axis] || id == kPositiveIds[axis]) {
            // out may be null when the caller only needs to know whether id is a jog button.
            if (out)
                *out = Button{axis, id == kPositiveIds[axis] ? 1 : 0};
            return true;
        }
    }
    return false;
}

SelfMotion JogMotion(uint16_t speed, uint8_t direction)
{
    SelfMotion m;
    // The record is zeroed first, so padding and any field not set below hold 0 rather than
    // whatever was on the stack.
    std::memset(&m, 0, sizeof m);
    m.mode = ZORV_SELF_MOVE;
    m.valueType = 0;
    m.targetPos = 0.0f;
    m.acc = speed;
    m.dec = speed;
    m.speed = speed;
    m.minSpeed = 0;
    m.direction = direction;
    return m;
}

bool ApplySpeedCeiling(int* speed, uint16_t ceiling)
{
    // For example, a speed of 800 with a ceiling of 600 becomes 600, while 400 with a ceiling of
    // 300 stays 400 because it does not exceed kCeilingFloor.
    if (!speed || *speed <= kCeilingFloor || *speed <= ceiling)
        return false;
    *speed = ceiling;
    return true;
}

QString SettingsFile()
{
    return plat::AppInfoPath(QStringLiteral("SetInfo.ini"));
}

bool LoadSettings(const QString& file, Settings* s)
{
    StoredSettings stored;
    // When the value cannot be read into the 16-byte struct, *s is left untouched and the caller
    // keeps its defaults.
    if (!s || !plat::GetPrivateProfileStruct(kSection, kKey, &stored, sizeof stored, file))
        return false;
    for (int axis = 0; axis < kAxisCount; ++axis)
        s->speeds[axis] = stored.speeds[axis] > kMaxSpeed ? kInitialSpeed : stored.speeds[axis];
    s->softStop = stored.softStop == 0 ? 0 : 1;
    return true;
}

bool SaveSettings(const QString& file, const Settings& s)
{
    StoredSettings stored;
    for (int axis = 0; axis < kAxisCount; ++axis)
        stored.speeds[axis] = static_cast<uint16_t>(s.speeds[axis]);
    stored.softStop = s.softStop;
    return plat::WritePrivateProfileStruct(kSection, kKey, &stored, sizeof stored, file);
}

void CJogSession::Started(int buttonId, int axis, bool soft)
{
    // operator[] overwrites the entry of a button that is already held instead of adding a second
    // one.
    m_held[buttonId] = Stop{axis, soft};
}

bool CJogSession::Released(int buttonId, Stop* stop)
{
    const auto it = m_held.find(buttonId);
    if (it == m_held.end())
        return false;
    if (stop)
        *stop = it->second;
    // Erasing the entry makes a second release of the same button return false, so it owes no
    // second stop.
    m_held.erase(it);
    return true;
}

std::vector<CJogSession::Stop> CJogSession::TakeAll()
{
    std::vector<Stop> stops;
    stops.reserve(m_held.size());
    // std::map iterates in ascending key order, which gives the button-id order of the returned
    // stops.
    for (const auto& entry : m_held)
        stops.push_back(entry.second);
    m_held.clear();
    return stops;
}

}  // namespace jog
