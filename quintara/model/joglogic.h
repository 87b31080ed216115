// Rules of the jog panel without its widgets: the jog motion record, the
// button ids, the speed ceiling, the stored "RTOPInfo" value and the
// bookkeeping that makes sure every jog started by a held button is stopped
// exactly once, whether its release arrives or not.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <QString>

#include "zorvrecords.h"

namespace jog {

constexpr int kAxisCount = ZORV_AXIS_COUNT;
constexpr int kMinSpeed = 1;
constexpr int kMaxSpeed = 8192;
constexpr int kInitialSpeed = 500;
// Speeds up to this value are never lowered to the axis's ceiling.
constexpr int kCeilingFloor = 500;

// Control ids of the twelve buttons, by axis 0-5.
constexpr int kNegativeIds[kAxisCount] = {1000, 1002, 1003, 1004, 1005, 1006};
constexpr int kPositiveIds[kAxisCount] = {1001, 1007, 1008, 1009, 1010, 1011};
// Control ids of the six speed edits and of the check box "软停止".
constexpr int kSpeedEditIds[kAxisCount] = {1026, 1027, 1028, 1029, 1030, 1031};
constexpr int kSoftStopId = 1050;

// The message a jog button sends to its panel: wParam = the button's id,
// lParam = kPressed or kReleased.
constexpr int WM_RTOP_BUTTON = 9999;
constexpr int kPressed = 0;
constexpr int kReleased = 1;

struct Button {
    int axis;       // 0-5
    int direction;  // 0 reverse (left column), 1 forward (right column)
};

// Maps a button id to its axis and direction; false for any other id.
bool ButtonFromId(int id, Button* out);

// The continuous move of one jog: mode 0, value type 0, target 0, both
// acceleration and deceleration equal to the speed, minimum speed 0.
// Every field is defined, so nothing left over in memory reaches the wire.
SelfMotion JogMotion(uint16_t speed, uint8_t direction);

// The ceiling rule of a speed edit: a speed above 500 that is also above the
// axis's ceiling becomes the ceiling. Returns true when *speed changed.
bool ApplySpeedCeiling(int* speed, uint16_t ceiling);

// "RTOPInfo" in section "MotionInfo" of AppInfo/SetInfo.ini: six uint16
// speeds, then the soft-stop flag as int32 (16 bytes).
struct Settings {
    int speeds[kAxisCount] = {kInitialSpeed, kInitialSpeed, kInitialSpeed, kInitialSpeed, kInitialSpeed, kInitialSpeed};
    int softStop = 1;
};

QString SettingsFile();  // plat::AppInfoPath("SetInfo.ini")

// Reads "RTOPInfo". On a missing or damaged value returns false and leaves
// *s as it is. Otherwise a speed above 8192 becomes 500 and a soft-stop
// value other than 0 or 1 becomes 1 (speeds are not compared with any
// ceiling here).
bool LoadSettings(const QString& file, Settings* s);

// Stores the low 16 bits of each speed and the soft-stop flag. Returns false
// when the file cannot be written.
bool SaveSettings(const QString& file, const Settings& s);

// The jogs that held buttons have started and that no stop has ended yet.
// Whatever way a jog ends (its release, or one of the cases in which the
// release can no longer arrive: the button losing the mouse, the panel or
// the window deactivated or hidden, the link going down, the program
// closing), the panel asks this object for the stop, so each jog gets
// exactly one.
class CJogSession {
public:
    struct Stop {
        int axis;
        bool soft;
        bool operator==(const Stop& o) const { return axis == o.axis && soft == o.soft; }
    };

    // A press of buttonId started a jog of axis; soft is the stop kind the
    // panel had when it started (and that ends it). A repeated press of a
    // held button keeps one entry with the new values.
    void Started(int buttonId, int axis, bool soft);

    // The release of buttonId: the stop owed for its jog, if it holds one
    // (then forgotten). Returns false when the button holds no jog (its
    // press started nothing, or its jog has been stopped already).
    bool Released(int buttonId, Stop* stop);

    // Every held jog ends: one stop each, in button-id order; all forgotten.
    std::vector<Stop> TakeAll();

    bool IsHeld(int buttonId) const { return m_held.count(buttonId) != 0; }
    bool IsEmpty() const { return m_held.empty(); }

private:
    std::map<int, Stop> m_held;
};

}  // namespace jog
