// The two files in which the action operation window keeps the state of its
// four motion pages: a parameter file ("*.zqd") that the operator names, and
// the settings file AppInfo/SetInfo.ini read when the pages are made and
// written when the program closes. Both are profile files with the section
// "MotionInfo" and one key per page, each value a profile struct of the
// page's records byte for byte:
//
//   "SelfMotionInfo"  105 bytes  the single-axis page's seven SelfMotion
//   "SynMotionInfo"   101 bytes  the multi-axis page's SynMotion
//   "PortOutInfo"       2 bytes  the port output page's PortOut word
//   "DelayInfo"         2 bytes  parameter file: the delay's low 16 bits
//                       4 bytes  settings file: the whole 32-bit delay
//
// A value of the wrong length or with a wrong checksum counts as absent.
// Each key is read on its own: a missing or damaged key leaves its page's
// record untouched and the other keys are still read. The two files differ
// in the checks applied after a successful read (see each reader).
#pragma once

#include <QString>

#include <cstdint>

#include "motionpages.h"

namespace motionfile {

enum class FileKind {
    Settings,  // AppInfo/SetInfo.ini
    Parameter  // a "*.zqd" file
};

QString Section();        // "MotionInfo"
QString SelfMotionKey();  // "SelfMotionInfo"
QString SynMotionKey();   // "SynMotionInfo"
QString PortOutKey();     // "PortOutInfo"
QString DelayKey();       // "DelayInfo"

constexpr int kSelfMotionInfoSize = 105;
constexpr int kSynMotionInfoSize = 101;
constexpr int kPortOutInfoSize = 2;
constexpr int kParameterDelaySize = 2;
constexpr int kSettingsDelaySize = 4;

// plat::AppInfoPath("SetInfo.ini"). The jog panel keeps its own key in the
// same section; the writers here change only their own lines.
QString SettingsFile();

// True when path's extension (the part of the file name after its last
// '.') is exactly "zqd": upper case or any other extension does not count.
bool HasParameterFileExtension(const QString& path);

// ---- readers: true when the key was read; on false nothing is changed ----
// Both files: every mode above 3 becomes 2, in all seven records.
bool ReadSelfMotionInfo(const QString& file, motionpage::SelfMotionRecords* records);
// Both files: every axis mode above 8 becomes 0. The settings file also
// replaces an X axis above 5 by 0, a Y axis above 5 by 1 and a third-point
// kind above 1 by 0; a parameter file keeps them as stored.
bool ReadSynMotionInfo(const QString& file, FileKind kind, SynMotion* motion);
// The settings file turns operation 7 into 1 ("设置操作"); a parameter file
// keeps it.
bool ReadPortOutInfo(const QString& file, FileKind kind, uint16_t* portOut);
// Settings file: 4 bytes, the whole delay; 0 or above 20000 becomes 10.
// Parameter file: 2 bytes into the low 16 bits of *delay (the upper 16 bits
// keep their value); the range is not checked.
bool ReadDelayInfo(const QString& file, FileKind kind, uint32_t* delay);

// ---- writers: false when the file cannot be written (for instance its
// folder does not exist; no folder is ever created) ----
bool WriteSelfMotionInfo(const QString& file, const motionpage::SelfMotionRecords& records);
bool WriteSynMotionInfo(const QString& file, const SynMotion& motion);
bool WritePortOutInfo(const QString& file, uint16_t portOut);
// Writes the whole delay to the settings file, its low 16 bits
// (little-endian) to a parameter file.
bool WriteDelayInfo(const QString& file, FileKind kind, uint32_t delay);

}  // namespace motionfile
