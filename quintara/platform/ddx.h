// Data exchange of numbers entered in edit controls and grid cells.
#pragma once

#include <QString>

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

// Parses text as a whole integer (surrounding blanks allowed). On a text that
// is no integer shows DdxNumberPrompt(), on a value outside [min, max] shows
// DdxRangePrompt(min, max), both through MessageBox with parent, and returns
// false leaving *out untouched. Otherwise stores the value and returns true.
bool DdxInt(QWidget* parent, const QString& text, long long min, long long max,
            long long* out);

// As DdxInt for a decimal number ('.' is the decimal point); the range prompt
// shows min and max in their shortest form ("0.5", "100").
bool DdxDouble(QWidget* parent, const QString& text, double min, double max,
               double* out);

}  // namespace plat
