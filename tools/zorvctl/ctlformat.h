// What zorvctl prints for the status, version and sequence progress records:
// English text tables and one-line JSON objects. Numbers never depend on the
// locale: '.' is the decimal point and integers carry no grouping.
#pragma once

#include <string>

#include "zorvrecords.h"

// Names of the three status bits, bit 0 first ("sequence running",
// "sequence paused", "firmware update"), and their JSON keys.
const char* StatusBitName(int bit);
const char* StatusBitKey(int bit);
// "stopped", "accelerating", "decelerating", "constant"; "unknown" beyond.
const char* MotionStateName(unsigned state);
// "reverse" (0), "forward" (1).
const char* DirectionName(unsigned direction);
// V(v/1000).((v%1000)/10).(v%10)
std::string VersionText(uint16_t v);

// v with the given decimals and '.' as the decimal point, whatever the locale.
std::string FixedText(double v, int decimals);
// s as a JSON string literal (quotes included).
std::string JsonString(const std::string& s);
// v with the given decimals, or null when it is no finite number.
std::string JsonNumber(double v, int decimals);

// Text tables, each line ending in '\n'.
std::string StatusText(const DevStatus& st);
std::string VersionTextTable(const DevVersion& v);
std::string ProgressText(const SerMotStatus& s);

// One JSON object each, without the line end. `time` (ISO 8601, UTC) is
// added as "time" when not empty.
std::string StatusJson(const DevStatus& st, const std::string& time);
// The six axes' driver parameters (records of axes 1-6), each with the speed
// ceiling and steps per millimetre derived from it; the two controller-wide
// switches are shown from axis 1, as the program's editor shows them.
std::string ParamsText(const DriverParam* axes);
std::string ParamsJson(const DriverParam* axes);
std::string VersionJson(const DevVersion& v);
std::string ProgressJson(const SerMotStatus& s, const std::string& time);
