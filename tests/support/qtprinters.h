// GoogleTest printers for Qt's text types: a failed comparison shows the text
// itself ("轴1位置\r\n") instead of a dump of the object's bytes. Included by
// every test file that compares QString or QByteArray values (directly or
// through the shared fixture headers), so all of them print alike.
#pragma once

#include <cstdio>
#include <ostream>
#include <string>

#include <QByteArray>
#include <QString>

namespace zorvtest {

// Quotes bytes, escaping quotes, backslashes and control characters; bytes of
// 0x80 and above go out unchanged when utf8 (the text of a QString), as \xNN
// otherwise (raw bytes, e.g. GBK file contents).
inline void PrintQuoted(const std::string& bytes, bool utf8, std::ostream* os)
{
    *os << '"';
    for (const char c : bytes) {
        const unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': *os << "\\\""; break;
        case '\\': *os << "\\\\"; break;
        case '\r': *os << "\\r"; break;
        case '\n': *os << "\\n"; break;
        case '\t': *os << "\\t"; break;
        default:
            if (u < 0x20 || u == 0x7F || (u >= 0x80 && !utf8)) {
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02X", u);
                *os << hex;
            } else {
                *os << c;
            }
        }
    }
    *os << '"';
}

}  // namespace zorvtest

// Found by argument-dependent lookup: QString and QByteArray live in the
// global namespace.
inline void PrintTo(const QString& text, std::ostream* os)
{
    if (text.isNull()) {
        *os << "null QString";
        return;
    }
    zorvtest::PrintQuoted(text.toStdString(), true, os);
}

inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    zorvtest::PrintQuoted(bytes.toStdString(), false, os);
}
