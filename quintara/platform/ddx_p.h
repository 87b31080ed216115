// Internal to the platform layer: whole-text number parsing shared by the
// data exchange functions.
#pragma once

#include <QString>

namespace plat {
namespace detail {

// True when text (blanks around allowed) is one integer that fits long long.
bool ParseWholeInt(const QString& text, long long* out);
// True when text (blanks around allowed) is one finite decimal number with
// '.' as the decimal point.
bool ParseWholeDouble(const QString& text, double* out);

}  // namespace detail
}  // namespace plat
