// INI settings files with the semantics of the Windows profile functions:
// 8-bit GBK text, CR LF line ends (LF accepted on read), "[section]" and
// "key=value" lines, section and key names compared case-insensitively, the
// first matching section and key win, values trimmed of surrounding blanks.
// A write changes only its own line: every other section, key, comment and
// blank line keeps its text and its place. A missing file is created on
// write; a missing folder never is (the write then fails and returns false).
#pragma once

#include <QByteArray>
#include <QString>

#include "platform/boundedread.h"

namespace plat {

// The largest profile file read. The program's own settings and parameter
// files hold a few kilobytes at most (the largest value is 168 bytes as
// 338 digits); a larger file is no profile file of ours and is treated as
// unreadable: its values count as absent, and a write never replaces it.
constexpr qint64 kProfileMaxBytes = 64 * 1024;

// Reads a profile file whole with the bounded reader (kProfileMaxBytes).
BoundedRead ReadProfileFile(const QString& file, QByteArray* text);

// Decodes [section] key= of a profile file's text as GetPrivateProfileStruct
// does for a file.
bool GetProfileStructFromText(const QByteArray& text, const QString& section, const QString& key, void* data, int size);

// Returns the text form of a binary record: each byte in memory order as two
// upper-case hexadecimal digits, then two digits holding the sum of all bytes
// modulo 256. The one-byte record 01 gives "0101".
QByteArray EncodeProfileStruct(const void* data, int size);

// Decodes text made by EncodeProfileStruct into data. Returns false and leaves
// data untouched unless text holds exactly 2*size+2 hexadecimal digits (upper
// or lower case) whose last two match the byte sum.
bool DecodeProfileStruct(const QByteArray& text, void* data, int size);

// Writes a record under [section] key= in file. Returns false if the file
// cannot be written (e.g. its folder does not exist), with the errno in
// *error when error is not null (see WritePrivateProfileString).
bool WritePrivateProfileStruct(const QString& section, const QString& key, const void* data, int size,
                               const QString& file, int* error = nullptr);

// Reads a record written by WritePrivateProfileStruct. Returns false and
// leaves data untouched when the file, section or key is missing or the value
// is not a valid encoding of exactly size bytes.
bool GetPrivateProfileStruct(const QString& section, const QString& key, void* data, int size, const QString& file);

// Returns the trimmed value of [section] key=, or def when the file, section
// or key is missing.
QString GetPrivateProfileString(const QString& section, const QString& key, const QString& def, const QString& file);

// Sets [section] key=value, adding the section at the end of the file and the
// key at the end of its section when missing. A null value deletes the key,
// a null key the whole section (deleting what is absent succeeds).
// The file is written whole through a temporary file beside it that is then
// renamed over it, so an interrupted write never leaves half a file. Returns
// false if the file cannot be written; an existing file that cannot be read
// (a folder, one beyond kProfileMaxBytes, one without read permission) is
// never replaced. *error, when error is not null, gets the errno of the
// failure (EISDIR for a folder, EFBIG for a file beyond the bound, EINVAL
// for refused names), 0 on success.
bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value, const QString& file,
                               int* error = nullptr);

// Returns the leading integer of [section] key= (no digits give 0), or def
// when the file, section or key is missing.
int GetPrivateProfileInt(const QString& section, const QString& key, int def, const QString& file);

}  // namespace plat
