/*
 * Numbers typed on a command line, read the same way by zorvctl and by the
 * simulator's zorvsim: the whole text is the number (no blank, no trailing
 * character), whatever the locale. Plain C++, no library behind it, so that
 * the simulator stays apart from the program's code.
 */
#pragma once

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace zorv {

/* 0x... (hexadecimal), 0b... (binary) or decimal digits, 0..max. Returns
 * false, leaving value as it is, for an empty text, a sign, a blank, a
 * character that is no digit of the base, or a value above max. */
inline bool ParseUnsigned(const std::string& text, unsigned long max, unsigned long& value)
{
    unsigned base = 10;
    size_t i = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        i = 2;
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'b' || text[1] == 'B')) {
        base = 2;
        i = 2;
    }
    if (i >= text.size())
        return false;
    unsigned long v = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        unsigned d = 16;
        if (c >= '0' && c <= '9')
            d = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = static_cast<unsigned>(c - 'A' + 10);
        // v * base + d must stay within max (and so within unsigned long).
        if (d >= base || d > max || v > (max - d) / base)
            return false;
        v = v * base + d;
    }
    value = v;
    return true;
}

/* A decimal integer with an optional sign, lo..hi. Returns false, leaving
 * value as it is, for an empty text, a leading blank, a trailing character
 * or a value outside lo..hi. */
inline bool ParseSigned(const std::string& text, long lo, long hi, long& value)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0' || v < lo || v > hi)
        return false;
    value = v;
    return true;
}

}  // namespace zorv
