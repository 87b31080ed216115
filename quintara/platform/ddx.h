// Data exchange of numbers entered in edit controls and grid cells.
#pragma once

#include <cstddef>

#include <QString>
#include <QtGlobal>

class QWidget;

namespace plat {

// The framework's prompt for a text that is no number: "请输入一个数字。"
QString DdxNumberPrompt();

// The framework's range prompt "请输入一个 %1 至 %2 之间的数字。" filled with
// min and max.
QString DdxRangePrompt(const QString& min, const QString& max);

// Returns the value of the leading integer of text (blanks skipped, optional
// sign, decimal digits; "12abc" gives 12). No number gives 0. Values beyond
// the range of long long saturate.
long long LeadingInt(const QString& text);

// Returns the value of the leading decimal number of text (blanks skipped,
// optional sign, digits, '.', exponent; "1.5mm" gives 1.5). '.' is the
// decimal point whatever the locale. No number gives 0.
double LeadingDouble(const QString& text);

// Grid and edit-box conversions. They follow the C library's rules in the C
// locale, whatever the operator's locale: '.' is the decimal point, and the
// leading numeric part of a text counts (blanks skipped; "12abc" gives 12).

// Returns the leading integer of text modulo 65536, exactly as stored in an
// unsigned 16-bit field: "70000" gives 4464, "-1" gives 65535, "12abc" 12,
// a text without a number 0. Digits beyond any integer width still count
// ("99999999999999999999" gives 65535).
quint16 LeadingUInt16(const QString& text);

// Returns the leading integer of text modulo 256 ("300" gives 44, "-1" 255,
// no number 0), for unsigned 8-bit fields.
quint8 LeadingUInt8(const QString& text);

// Returns LeadingDouble(text) as a 32-bit float (the nearest float).
// Values beyond the float range saturate at -FLT_MAX or FLT_MAX.
float LeadingFloat(const QString& text);

// The conversions every number read from a file or typed in goes through,
// so that none of them ever yields an infinity or NaN:

// Returns the decimal number at the start of the bytes [begin, end):
// optional sign, digits with at most one '.', optional exponent ("e-3");
// whatever follows it is ignored ("1.5-2" gives 1.5). '.' is the decimal
// point whatever the locale. No number at the start gives 0. A value beyond
// the double range saturates at -DBL_MAX or DBL_MAX; one too small for a
// double (0.000...01 with 400 zeros) gives 0 with the number's sign.
double LeadingDecimal(const char* begin, const char* end);

// Returns value as the nearest finite float: beyond the float range
// -FLT_MAX or FLT_MAX, NaN 0. (A plain conversion of such a double is
// undefined behaviour.)
float ClampToFloat(double value);

// Returns value with three decimals, as "%.03f" does in the C locale:
// 1.23456 gives "1.235", 0 gives "0.000", -0.5 gives "-0.500". A float
// argument is promoted to double first, as printf does. Infinities and NaN
// give "inf", "-inf" and "nan".
QString FloatToText(double value);

// FloatToText into a caller's buffer, for callers that must not allocate
// (the status polling thread): writes the text and a terminating NUL and
// returns the text's length. A buffer too small for the number gets an
// empty text (48 bytes hold any float).
size_t FloatToChars(double value, char* out, size_t size);

// Returns value as "%d" does: decimal digits with a leading '-' when negative.
QString IntToText(long long value);

// The unattended mode of the data exchange: while an object of this class
// lives, nobody is asked. A check that fails shows no prompt and returns
// false as it does after its prompt, so the field keeps its previous value
// and the rest is still taken. The program enters it when it ends without an
// operator to answer (a signal, the end of the session) and when windows
// store their settings on destruction. User-interface thread only; the
// objects nest.
class CDdxUnattended {
public:
    CDdxUnattended();
    ~CDdxUnattended();
    CDdxUnattended(const CDdxUnattended&) = delete;
    CDdxUnattended& operator=(const CDdxUnattended&) = delete;
};

// True while a CDdxUnattended lives.
bool DdxUnattended();

// Shows a data exchange prompt (DdxNumberPrompt(), DdxRangePrompt()) in a
// warning box with parent and returns true; in the unattended mode shows
// nothing and returns false.
bool DdxPrompt(QWidget* parent, const QString& text);

// Parses text as a whole integer (surrounding blanks allowed). On a text that
// is no integer shows DdxNumberPrompt(), on a value outside [min, max] shows
// DdxRangePrompt(min, max), both through DdxPrompt with parent, and returns
// false leaving *out untouched. Otherwise stores the value and returns true.
bool DdxInt(QWidget* parent, const QString& text, long long min, long long max, long long* out);

// As DdxInt for a decimal number ('.' is the decimal point); the range prompt
// shows min and max in their shortest form ("0.5", "100").
bool DdxDouble(QWidget* parent, const QString& text, double min, double max, double* out);

}  // namespace plat
