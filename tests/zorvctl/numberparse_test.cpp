// Numbers on the command lines of zorvctl and zorvsim: the whole text is the
// number, in its base, within its range; anything else leaves the value as
// it was.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "numberparse.h"

namespace {

TEST(ParseUnsigned, TakesHexBinaryAndDecimalUpToTheLimit)
{
    struct Case {
        const char* text;
        unsigned long max;
        bool ok;
        unsigned long value;
    };
    // Each row gives the text, the largest value allowed, whether it parses and the value then
    // stored. 0x3FF against 0x400 and 65535 against 65536 test the limit exactly; 4294967296 is
    // one past 32 bits and 18446744073709551616 one past a 64-bit unsigned long. Leading zeros as
    // in 007 are taken, while any sign, surrounding white space, empty prefix or stray character
    // is refused.
    const Case cases[] = {
        {"0", 10, true, 0},
        {"10", 10, true, 10},
        {"11", 10, false, 0},
        {"007", 10, true, 7},
        {"0x3FF", 0x3FF, true, 1023},
        {"0x400", 0x3FF, false, 0},
        {"0X1f", 255, true, 31},
        {"0b101", 255, true, 5},
        {"0B1", 1, true, 1},
        {"65535", 65535, true, 65535},
        {"65536", 65535, false, 0},
        {"4294967296", 0xFFFFFFFFul, false, 0},
        {"18446744073709551616", ULONG_MAX, false, 0},
        // Not numbers of this kind at all.
        {"", 10, false, 0},
        {"-1", 10, false, 0},
        {"+1", 10, false, 0},
        {" 1", 10, false, 0},
        {"\t1", 10, false, 0},
        {"1 ", 10, false, 0},
        {"0x", 10, false, 0},
        {"0b", 10, false, 0},
        {"0x0x5", 255, false, 0},
        {"0b2", 10, false, 0},
        {"12a", 1000, false, 0},
        {"0xG", 255, false, 0},
        {"a", 255, false, 0},
        {"1.5", 10, false, 0},
    };
    for (const Case& c : cases) {
        // 4242 is no row's value, so the second check shows that a refused text leaves v exactly
        // as it was.
        unsigned long v = 4242;
        EXPECT_EQ(zorv::ParseUnsigned(c.text, c.max, v), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(v, c.ok ? c.value : 4242ul) << '"' << c.text << '"';
    }
}

TEST(ParseSigned, TakesADecimalWithItsSignWithinItsRange)
{
    struct Case {
        const char* text;
        long lo, hi;
        bool ok;
        long value;
    };
    // lo and hi are both inclusive, as the -1000 and 1000 rows show. 0x5 is refused because only
    // decimal is taken here, and 9223372036854775808 is one past LONG_MAX of a 64-bit long, so it
    // fails even with the widest range.
    const Case cases[] = {
        {"-1000", -1000, 1000, true, -1000},
        {"+5", -1000, 1000, true, 5},
        {"0", 0, 0, true, 0},
        {"1000", -1000, 1000, true, 1000},
        {"-1001", -1000, 1000, false, 0},
        {"1001", -1000, 1000, false, 0},
        {"", 0, 10, false, 0},
        {"-", -10, 10, false, 0},
        {" 5", 0, 10, false, 0},
        {"5 ", 0, 10, false, 0},
        {"5x", 0, 10, false, 0},
        {"0x5", 0, 10, false, 0},
        {"9223372036854775808", LONG_MIN, LONG_MAX, false, 0},
    };
    for (const Case& c : cases) {
        // The same sentinel as in ParseUnsigned: a refusal must not write v.
        long v = 4242;
        EXPECT_EQ(zorv::ParseSigned(c.text, c.lo, c.hi, v), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(v, c.ok ? c.value : 4242l) << '"' << c.text << '"';
    }
}

}  // namespace
