// Numbers entered by the operator: leading-number conversion (the C rule,
// '.' as decimal point in every locale) and the checked exchange that shows
// the framework's prompts.
#include "../support/testhooks.h"
#include "platform/ddx.h"

#include <QLocale>

#include <gtest/gtest.h>

#include "../support/germanlocale.h"

#include <cfloat>
#include <climits>
#include <clocale>
#include <string>

#include "../support/qtprinters.h"

using namespace plat;

namespace {

// Runs every test of the fixture under a German locale (decimal comma), in
// Qt and in the C library; skipped where the locale cannot be set.
class GermanLocale : public zorvtest::WithGermanNumbers<> {};

}  // namespace

// These rows fix the parsing rule: optional whitespace, an optional sign directly before the
// digits ("- 5" gives 0), and decimal digits only ("0x1F" stops after the 0). Values beyond the
// range saturate at LLONG_MAX or LLONG_MIN.
TEST_F(GermanLocale, LeadingIntTakesTheLeadingDigits)
{
    struct Case {
        const char* text;
        long long expected;
    } cases[] = {
        {"12abc", 12},
        {"  -7", -7},
        {"+5", 5},
        {"\t 300 mm", 300},
        {"1.9", 1},
        {"1,9", 1},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"- 5", 0},
        {"0x1F", 0},
        {"007", 7},
        {"9223372036854775807", LLONG_MAX},
        {"99999999999999999999", LLONG_MAX},
        {"-9223372036854775808", LLONG_MIN},
        {"-99999999999999999999", LLONG_MIN},
    };
    // Each row streams its text into the failure message, so a failing row names itself.
    for (const Case& c : cases)
        EXPECT_EQ(LeadingInt(QString::fromUtf8(c.text)), c.expected) << c.text;
}

// "1,5" gives 1.0 under a German locale, so the comma never counts as a decimal point. In "1e" and
// "1e+" the incomplete exponent is dropped and 1.0 is left. "inf" and "nan" are not read as
// numbers. 1e999 saturates at DBL_MAX, and 1e-999 gives 0.
TEST_F(GermanLocale, LeadingDoubleUsesThePointWhateverTheLocale)
{
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"1.5mm", 1.5},   {"1,5", 1.0}, {"-.5", -0.5},      {"3.", 3.0},          {"  2.25 ", 2.25}, {"1e3x", 1000.0},
        {"2.5E-1", 0.25}, {"1e", 1.0},  {"1e+", 1.0},       {".", 0.0},           {"abc", 0.0},      {"", 0.0},
        {"inf", 0.0},     {"nan", 0.0}, {"1e999", DBL_MAX}, {"-1e999", -DBL_MAX}, {"1e-999", 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(LeadingDouble(QString::fromUtf8(c.text)), c.expected) << c.text;
}

// A plain TEST without the locale fixture: the prompts take their bounds as strings and place them
// into fixed text.
TEST(DdxPrompts, AreTheFrameworkTexts)
{
    EXPECT_EQ(DdxNumberPrompt(), QStringLiteral("请输入一个数字。"));
    EXPECT_EQ(DdxRangePrompt("1", "500"), QStringLiteral("请输入一个 1 至 500 之间的数字。"));
}

// Unlike LeadingInt, DdxInt wants the whole trimmed text to be a number: " 7 " passes, but "5x"
// and "1.5" get the number prompt. Both bounds are inclusive (10 in 0..10 passes). A number too
// large for long long gets the number prompt, not the range prompt.
TEST_F(GermanLocale, DdxIntAcceptsWholeNumbersInRangeOnly)
{
    struct Case {
        const char* text;
        long long min, max;
        bool ok;
        long long value;     // when ok
        const char* prompt;  // when not ok
    } cases[] = {
        {"5", 0, 10, true, 5, ""},
        {" 7 ", 0, 10, true, 7, ""},
        {"-3", -5, 5, true, -3, ""},
        {"10", 0, 10, true, 10, ""},
        {"11", 0, 10, false, 0, "请输入一个 0 至 10 之间的数字。"},
        {"-1", 0, 10, false, 0, "请输入一个 0 至 10 之间的数字。"},
        {"abc", 0, 10, false, 0, "请输入一个数字。"},
        {"5x", 0, 10, false, 0, "请输入一个数字。"},
        {"1.5", 0, 10, false, 0, "请输入一个数字。"},
        {"", 0, 10, false, 0, "请输入一个数字。"},
        {"99999999999999999999", 0, 10, false, 0, "请输入一个数字。"},
    };
    for (const Case& c : cases) {
        // A new spy for each row, so its records hold only the boxes of that row.
        MessageBoxSpy spy;
        // The value -999 is a marker: it must survive a failed check, proving that the output is
        // written only on success.
        long long out = -999;
        EXPECT_EQ(DdxInt(nullptr, QString::fromUtf8(c.text), c.min, c.max, &out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out, c.value) << c.text;
            EXPECT_TRUE(spy.records().isEmpty()) << c.text;
        } else {
            EXPECT_EQ(out, -999) << c.text;
            // ASSERT here stops the test before records()[0] is indexed when no box was recorded.
            ASSERT_EQ(spy.records().size(), 1) << c.text;
            EXPECT_EQ(spy.records()[0].text, QString::fromUtf8(c.prompt)) << c.text;
            // Every prompt box carries the same fixed caption, whatever the field.
            EXPECT_EQ(spy.records()[0].caption, QStringLiteral("Quintara"));
        }
    }
}

// "1e999" is refused with the number prompt instead of saturating as LeadingDouble does. The range
// prompt prints bounds such as 0.5 and 1.5 with a point, even under the German locale.
TEST_F(GermanLocale, DdxDoubleAcceptsFiniteNumbersInRangeOnly)
{
    struct Case {
        const char* text;
        double min, max;
        bool ok;
        double value;
        const char* prompt;
    } cases[] = {
        {"0.5", 0, 1, true, 0.5, ""},
        {" 1e-1 ", 0, 1, true, 0.1, ""},
        {"-.25", -1, 1, true, -0.25, ""},
        {"1,5", 0, 10, false, 0, "请输入一个数字。"},
        {"2", 0.5, 1.5, false, 0, "请输入一个 0.5 至 1.5 之间的数字。"},
        {"-1", 0, 100, false, 0, "请输入一个 0 至 100 之间的数字。"},
        {"inf", 0, 10, false, 0, "请输入一个数字。"},
        {"1e999", 0, 10, false, 0, "请输入一个数字。"},
        {"", 0, 10, false, 0, "请输入一个数字。"},
    };
    for (const Case& c : cases) {
        MessageBoxSpy spy;
        double out = -999;
        EXPECT_EQ(DdxDouble(nullptr, QString::fromUtf8(c.text), c.min, c.max, &out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(out, c.value) << c.text;
            EXPECT_TRUE(spy.records().isEmpty()) << c.text;
        } else {
            EXPECT_EQ(out, -999) << c.text;
            ASSERT_EQ(spy.records().size(), 1) << c.text;
            EXPECT_EQ(spy.records()[0].text, QString::fromUtf8(c.prompt)) << c.text;
        }
    }
}

// Unattended, a check that fails asks nobody and leaves the field as it was;
// a good text is still taken. The mode nests and ends with its last object.
TEST(DdxUnattendedMode, FailedChecksAskNobodyAndKeepTheField)
{
    // A single spy covers the whole test, so any box shown in any step is recorded.
    MessageBoxSpy spy;
    long long i = -999;
    double d = -999;
    {
        CDdxUnattended outer;
        {
            CDdxUnattended inner;
            EXPECT_FALSE(DdxInt(nullptr, QStringLiteral("abc"), 0, 10, &i));
        }
        EXPECT_TRUE(DdxUnattended());
        // In this mode, out-of-range and non-numeric text fail alike and quietly.
        EXPECT_FALSE(DdxInt(nullptr, QStringLiteral("11"), 0, 10, &i));
        EXPECT_FALSE(DdxDouble(nullptr, QStringLiteral("x"), 0, 1, &d));
        EXPECT_FALSE(DdxDouble(nullptr, QStringLiteral("2"), 0, 1, &d));
        EXPECT_FALSE(DdxPrompt(nullptr, DdxNumberPrompt()));
        EXPECT_EQ(i, -999);
        EXPECT_EQ(d, -999);
        // Good input is still taken while unattended.
        EXPECT_TRUE(DdxInt(nullptr, QStringLiteral("7"), 0, 10, &i));
        EXPECT_TRUE(DdxDouble(nullptr, QStringLiteral("0.5"), 0, 1, &d));
        EXPECT_EQ(i, 7);
        EXPECT_EQ(d, 0.5);
        EXPECT_TRUE(spy.records().isEmpty());
    }
    EXPECT_FALSE(DdxUnattended());
    EXPECT_FALSE(DdxInt(nullptr, QStringLiteral("abc"), 0, 10, &i));
    EXPECT_TRUE(DdxPrompt(nullptr, DdxRangePrompt("1", "2")));
    EXPECT_EQ(spy.texts(), (QStringList{"请输入一个数字。", "请输入一个 1 至 2 之间的数字。"}));
}
