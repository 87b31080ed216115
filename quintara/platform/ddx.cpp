#include "platform/ddx.h"
#include "platform/ddx_p.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace plat {

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\v') || c == QLatin1Char('\f');
}

// Length of the decimal number at text[from] (sign, digits, '.', digits,
// exponent with at least one digit), 0 when there is none.
int numberLength(const QString& text, int from, bool allowFraction)
{
    int i = from;
    const int n = text.size();
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    int digits = 0;
    while (i < n && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (allowFraction && i < n && text[i] == QLatin1Char('.')) {
        int j = i + 1;
        int fraction = 0;
        while (j < n && isDigit(text[j])) {
            ++j;
            ++fraction;
        }
        if (digits + fraction > 0) {
            i = j;
            digits += fraction;
        }
    }
    if (digits == 0)
        return 0;
    if (allowFraction && i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        int j = i + 1;
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            ++j;
        int exp = 0;
        while (j < n && isDigit(text[j])) {
            ++j;
            ++exp;
        }
        if (exp > 0)
            i = j;
    }
    return i - from;
}

int skipSpace(const QString& text, int i)
{
    while (i < text.size() && isSpace(text[i]))
        ++i;
    return i;
}

long long intValue(const QString& number, bool* overflow = nullptr)
{
    if (overflow)
        *overflow = false;
    bool negative = number.startsWith(QLatin1Char('-'));
    unsigned long long limit =
        negative ? static_cast<unsigned long long>(LLONG_MAX) + 1 : static_cast<unsigned long long>(LLONG_MAX);
    unsigned long long v = 0;
    for (QChar c : number) {
        if (!isDigit(c))
            continue;
        unsigned d = static_cast<unsigned>(c.unicode() - '0');
        if (v > (limit - d) / 10) {
            v = limit;
            if (overflow)
                *overflow = true;
            break;
        }
        v = v * 10 + d;
    }
    if (negative)
        return v == static_cast<unsigned long long>(LLONG_MAX) + 1 ? LLONG_MIN : -static_cast<long long>(v);
    return static_cast<long long>(v);
}

double doubleValue(const QString& number)
{
    // numberLength has checked the form; it is plain ASCII.
    const QByteArray latin = number.toLatin1();
    return LeadingDecimal(latin.constData(), latin.constData() + latin.size());
}

}  // namespace

QString DdxNumberPrompt()
{
    return QCoreApplication::translate("plat::ddx", "请输入一个数字。");
}

QString DdxRangePrompt(const QString& min, const QString& max)
{
    return QCoreApplication::translate("plat::ddx", "请输入一个 %1 至 %2 之间的数字。").arg(min, max);
}

long long LeadingInt(const QString& text)
{
    int from = skipSpace(text, 0);
    int len = numberLength(text, from, false);
    return len == 0 ? 0 : intValue(text.mid(from, len));
}

double LeadingDouble(const QString& text)
{
    int from = skipSpace(text, 0);
    int len = numberLength(text, from, true);
    return len == 0 ? 0.0 : doubleValue(text.mid(from, len));
}

quint16 LeadingUInt16(const QString& text)
{
    // Reduce while reading the digits, so that no width limits the result:
    // the field keeps the value modulo 65536 whatever its size.
    int i = skipSpace(text, 0);
    const int len = numberLength(text, i, false);
    if (len == 0)
        return 0;
    const bool negative = text[i] == QLatin1Char('-');
    unsigned v = 0;
    for (int k = i; k < i + len; ++k)
        if (isDigit(text[k]))
            v = (v * 10 + static_cast<unsigned>(text[k].unicode() - '0')) % 65536u;
    if (negative)
        v = (65536u - v) % 65536u;
    return static_cast<quint16>(v);
}

quint8 LeadingUInt8(const QString& text)
{
    // 256 divides 65536, so the low byte of the 16-bit value is the value
    // modulo 256.
    return static_cast<quint8>(LeadingUInt16(text) & 0xFFu);
}

float LeadingFloat(const QString& text)
{
    return ClampToFloat(LeadingDouble(text));
}

double LeadingDecimal(const char* begin, const char* end)
{
    const char* p = begin;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // The decimal exponent of the number's leading digit, for telling an
    // overflow from an underflow below: the position of the first nonzero
    // digit relative to the point, plus the written exponent.
    const char* const numberStart = p;
    long long intDigits = 0;  // integer digits after leading zeros
    long long fracZeros = 0;  // zeros after the point before the first nonzero digit
    bool seenNonZero = false, anyDigit = false;
    for (; p != end && *p >= '0' && *p <= '9'; ++p) {
        anyDigit = true;
        if (*p != '0')
            seenNonZero = true;
        if (seenNonZero)
            ++intDigits;
    }
    if (p != end && *p == '.') {
        for (++p; p != end && *p >= '0' && *p <= '9'; ++p) {
            anyDigit = true;
            if (seenNonZero)
                continue;
            if (*p != '0')
                seenNonZero = true;
            else
                ++fracZeros;
        }
    }
    if (!anyDigit)
        return 0.0;
    long long exponent = 0;
    if (p != end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool expNegative = false;
        if (q != end && (*q == '+' || *q == '-')) {
            expNegative = *q == '-';
            ++q;
        }
        if (q != end && *q >= '0' && *q <= '9') {
            for (; q != end && *q >= '0' && *q <= '9'; ++q)
                exponent = std::min(exponent * 10 + (*q - '0'), 1000000000LL);
            if (expNegative)
                exponent = -exponent;
            p = q;
        }
    }
    if (!seenNonZero)
        return negative ? -0.0 : 0.0;

    double v = 0.0;
    const auto r = std::from_chars(numberStart, p, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // The library does not say which way: the magnitude does.
        const long long leading = (intDigits > 0 ? intDigits - 1 : -(fracZeros + 1)) + exponent;
        if (leading < 0)
            return negative ? -0.0 : 0.0;
        return negative ? -DBL_MAX : DBL_MAX;
    }
    if (r.ec != std::errc() || !std::isfinite(v))
        return 0.0;
    return negative ? -v : v;
}

float ClampToFloat(double value)
{
    if (std::isnan(value))
        return 0.0f;
    if (value > static_cast<double>(FLT_MAX))
        return FLT_MAX;
    if (value < -static_cast<double>(FLT_MAX))
        return -FLT_MAX;
    return static_cast<float>(value);
}

size_t FloatToChars(double value, char* out, size_t size)
{
    if (size == 0)
        return 0;
    const char* special = std::isnan(value) ? "nan" : !std::isinf(value) ? nullptr : value < 0 ? "-inf" : "inf";
    size_t n = 0;
    if (special) {
        n = std::min(std::strlen(special), size - 1);
        std::memcpy(out, special, n);
    } else {
        // std::to_chars ignores the C library's locale (which the
        // application object sets from the environment), and rounds as
        // printf does.
        const auto r = std::to_chars(out, out + size - 1, value, std::chars_format::fixed, 3);
        n = r.ec == std::errc() ? static_cast<size_t>(r.ptr - out) : 0;
    }
    out[n] = '\0';
    return n;
}

QString FloatToText(double value)
{
    char buf[400];  // DBL_MAX has 309 integer digits
    const size_t n = FloatToChars(value, buf, sizeof buf);
    return QString::fromLatin1(buf, static_cast<qsizetype>(n));
}

QString IntToText(long long value)
{
    return QString::number(value);
}

namespace detail {

// Used by DdxInt/DdxDouble: the whole text (blanks around allowed) must be a
// number. Returns false otherwise.
bool ParseWholeInt(const QString& text, long long* out)
{
    QString t = text.trimmed();
    int len = numberLength(t, 0, false);
    if (len == 0 || len != t.size())
        return false;
    bool overflow = false;
    long long v = intValue(t, &overflow);
    if (overflow)
        return false;
    *out = v;
    return true;
}

bool ParseWholeDouble(const QString& text, double* out)
{
    QString t = text.trimmed();
    int len = numberLength(t, 0, true);
    if (len == 0 || len != t.size())
        return false;
    bool ok = false;
    double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

}  // namespace detail

}  // namespace plat
