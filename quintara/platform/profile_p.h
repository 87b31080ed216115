// Internal to the platform layer and its tests: the profile-file rules on a
// file's text in memory, without the file.
#pragma once

#include <QByteArray>
#include <QString>

namespace plat {
namespace detail {

// The trimmed, still GBK-encoded value of [section] key= in the text of a
// profile file, as GetPrivateProfileString finds it. Returns false when the
// section or key is absent.
bool ProfileTextValue(const QByteArray& text, const QString& section, const QString& key, QByteArray* value);

// The text of the file after WritePrivateProfileString(section, key, value)
// in *out. Returns false (and leaves *out alone) when the names are refused.
bool ProfileTextWithValue(const QByteArray& text, const QString& section, const QString& key, const QString& value,
                          QByteArray* out);

}  // namespace detail
}  // namespace plat
