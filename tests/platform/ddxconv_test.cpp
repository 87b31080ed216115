// The conversions of values entered in grids: leading numeric part, modulo
// the field width, "%.03f" and "%d", all in the C rule whatever the locale.
#include "platform/ddx.h"

#include <QLocale>

#include <gtest/gtest.h>

#include "../support/germanlocale.h"

#include <cfloat>
#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "../support/qtprinters.h"

using namespace plat;

namespace {

// The application object sets the C library's locale from the environment;
// an operator with a German locale has the decimal comma there and in Qt.
// Skipped where the locale cannot be set.
class GridConversions : public zorvtest::WithGermanNumbers<> {};

}  // namespace

TEST_F(GridConversions, UInt16KeepsTheLeadingIntegerModulo65536)
{
    struct Case {
        const char* text;
        unsigned expected;
    } cases[] = {
        {"70000", 4464},
        {"-1", 65535},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"   ", 0},
        {"65535", 65535},
        {"65536", 0},
        {"131073", 1},
        {"-65536", 0},
        {"-65537", 65535},
        {"+7", 7},
        {" \t42 ", 42},
        {"1.9", 1},
        {"1,9", 1},
        {"-0", 0},
        {"0x10", 0},
        // Beyond every integer type: still the value modulo 65536.
        // 10^20 = 65536 * 1525878906250000 + 0, and 10^20 - 1 gives 65535.
        {"100000000000000000000", 0},
        {"99999999999999999999", 65535},
        {"-99999999999999999999", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LeadingUInt16(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST_F(GridConversions, UInt8KeepsTheLeadingIntegerModulo256)
{
    struct Case {
        const char* text;
        unsigned expected;
    } cases[] = {
        {"300", 44}, {"-1", 255}, {"2", 2}, {"256", 0}, {"x", 0}, {"70000", 112},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LeadingUInt8(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST_F(GridConversions, FloatTakesTheLeadingNumberWithThePoint)
{
    struct Case {
        const char* text;
        float expected;
    } cases[] = {
        {"1.23456", 1.23456f}, {"12abc", 12.0f},    {"-0.5mm", -0.5f},  {"1,5", 1.0f},
        {".25", 0.25f},        {"1e3", 1000.0f},    {"abc", 0.0f},      {"", 0.0f},
        {"1e39", FLT_MAX},     {"-1e39", -FLT_MAX}, {"1e400", FLT_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LeadingFloat(QString::fromUtf8(c.text)), c.expected) << c.text;
}

// The one conversion behind every number read from a file or typed in: it
// never gives an infinity, and a value too small for a double is 0 (the C++
// library only says "out of range" for both).
TEST_F(GridConversions, LeadingDecimalSaturatesAndUnderflowsToZero)
{
    const std::string tiny = "0." + std::string(323, '0') + "1";
    const std::string tinyNegative = "-0." + std::string(400, '0') + "5";
    const std::string huge = std::string(400, '9');
    struct Case {
        std::string text;
        double expected;
    } cases[] = {
        {"1.5-2", 1.5},
        {"+2.25e2x", 225.0},
        {"-.5", -0.5},
        {"7.", 7.0},
        {"1e", 1.0},
        {".", 0.0},
        {"-", 0.0},
        {"", 0.0},
        {tiny, 0.0},
        {tinyNegative, -0.0},
        {huge, DBL_MAX},
        {"-" + huge, -DBL_MAX},
        {"1e400", DBL_MAX},
        {"0.001e-400", 0.0},
        {"123456789e-400", 0.0},
        {"1e99999999999999999999999", DBL_MAX},
        {"0.000000000000000000000000000000000000000000000000000000000000001e-300", 0.0},
    };
    for (const Case& c : cases) {
        const double v = LeadingDecimal(c.text.data(), c.text.data() + c.text.size());
        EXPECT_EQ(v, c.expected) << c.text;
        EXPECT_EQ(std::signbit(v), std::signbit(c.expected)) << c.text;
    }
    // And through the text conversions of the grids.
    EXPECT_EQ(LeadingDouble(QString::fromStdString(tiny)), 0.0);
    EXPECT_EQ(LeadingFloat(QString::fromStdString(huge)), FLT_MAX);
}

TEST_F(GridConversions, ClampToFloatKeepsEveryValueFinite)
{
    EXPECT_EQ(ClampToFloat(1e300), FLT_MAX);
    EXPECT_EQ(ClampToFloat(-1e300), -FLT_MAX);
    EXPECT_EQ(ClampToFloat(std::numeric_limits<double>::infinity()), FLT_MAX);
    EXPECT_EQ(ClampToFloat(std::nan("")), 0.0f);
    EXPECT_EQ(ClampToFloat(1e-300), 0.0f);
    EXPECT_EQ(ClampToFloat(2.5), 2.5f);
}

TEST_F(GridConversions, FloatTextHasThreeDecimalsAndThePoint)
{
    struct Case {
        double value;
        const char* expected;
    } cases[] = {
        {static_cast<double>(1.23456f), "1.235"},
        {0.0, "0.000"},
        {-0.5, "-0.500"},
        {1800.0, "1800.000"},
        {static_cast<double>(0.1f), "0.100"},
        {2.0005, "2.001"},  // 2.0005 is stored above the half: rounds up
        {2.0625, "2.062"},  // exactly half: to even, as printf does
        {-0.0001, "-0.000"},
        {1e10, "10000000000.000"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::nan(""), "nan"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToText(c.value), QString::fromLatin1(c.expected)) << c.expected;
    EXPECT_EQ(FloatToText(static_cast<double>(FLT_MAX)).size(), 39 + 4);
}

TEST_F(GridConversions, IntTextIsPlainDecimal)
{
    EXPECT_EQ(IntToText(100), QStringLiteral("100"));
    EXPECT_EQ(IntToText(-7), QStringLiteral("-7"));
    EXPECT_EQ(IntToText(65535), QStringLiteral("65535"));
    EXPECT_EQ(IntToText(1234567), QStringLiteral("1234567"));  // no group separator
}
