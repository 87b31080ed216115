// Small pieces the commands of zorvctl share: number parsing, text, and the
// messages for a file that cannot be read or written.
#pragma once

#include <QString>

#include <cstddef>
#include <string>

#include "numberparse.h"
#include "platform/boundedread.h"

namespace ctl {

// Whole numbers as zorvsim reads them too (numberparse.h).
using zorv::ParseSigned;
using zorv::ParseUnsigned;
// A decimal number with '.' as the decimal point, whatever the locale.
bool ParseDecimal(const std::string& text, double& value);
// An axis as the operator numbers it, "1" to "6": axis becomes 0-5.
bool ParseAxis(const std::string& text, int& axis);

std::string Str(const QString& s);
std::string Num(long long v);
// Now as ISO 8601, UTC, with milliseconds.
std::string NowIso();
// "2.5" for 2500 ms.
std::string Seconds(long long ms);
// The system's text for an errno; never "Success": 0 gives "no reason given".
std::string ErrorText(int error);

// What went wrong reading `file`, for "zorvctl: ..." messages: "cannot open
// FILE: reason", "FILE is a folder, not KIND", "cannot read FILE: reason",
// or, beyond the bound, "FILE is N bytes (at least N, for a device or a
// pipe); KIND holds at most MAX bytes". Empty for a file that was read.
std::string FileReadProblem(const std::string& file, const plat::BoundedRead& r, const std::string& kind,
                            unsigned long long maxBytes);
// True when path names a folder: an existing one (links followed), or any
// path that ends in '/'.
bool NamesFolder(const std::string& path);
// The same for a file that cannot be written; error is the errno.
std::string FileWriteProblem(const std::string& file, int error, const std::string& kind);

}  // namespace ctl
