// Speed ceilings and steps per millimetre derived from driver parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "drvderive.h"

namespace {

// Builds a zeroed record with only the microstep code and travel per revolution set, the two
// inputs these tests vary.
DriverParam Param(uint8_t code, float travel)
{
    DriverParam p;
    std::memset(&p, 0, sizeof p);
    p.microstepMode = code;
    p.travelPerRev = travel;
    return p;
}

struct CeilingCase {
    uint8_t code;
    uint16_t ceiling;
};

class Ceiling : public ::testing::TestWithParam<CeilingCase> {};

TEST_P(Ceiling, FollowsTheTruncatedFormula)
{
    CDrvDerive d;
    d.Derive(2, Param(GetParam().code, 5.0f));
    EXPECT_EQ(d.SpeedCeiling(2), GetParam().ceiling);
    // Only record 2 was derived, so record 1 keeps kInitialSpeedCeiling; Derive touches no other
    // index.
    EXPECT_EQ(d.SpeedCeiling(1), CDrvDerive::kInitialSpeedCeiling);
}

// Ceilings for travel 5.0 over codes 0 to 14. Code 5 gives 490, code 9 gives 3141 and code 2 gives
// 3926, values the editor tests rely on as well.
INSTANTIATE_TEST_SUITE_P(AllCodes, Ceiling,
                         ::testing::Values(CeilingCase{0, 15707}, CeilingCase{1, 7853}, CeilingCase{2, 3926},
                                           CeilingCase{3, 1963}, CeilingCase{4, 981}, CeilingCase{5, 490},
                                           CeilingCase{6, 245}, CeilingCase{7, 12566}, CeilingCase{8, 6283},
                                           CeilingCase{9, 3141}, CeilingCase{10, 2513}, CeilingCase{11, 1570},
                                           CeilingCase{12, 1256}, CeilingCase{13, 628}, CeilingCase{14, 314}));

TEST(DrvDerive, StartsAt500AndZero)
{
    CDrvDerive d;
    for (int r = 0; r < CDrvDerive::kRecordCount; ++r) {
        EXPECT_EQ(d.SpeedCeiling(r), 500);
        EXPECT_EQ(d.StepsPerMm(r), 0.0f);
    }
}

TEST(DrvDerive, StepsPerMillimetreInSinglePrecision)
{
    CDrvDerive d;
    d.Derive(0, Param(0, 5.0f));
    // Code 0 means 800 steps per revolution, so 800 / 5 = 160.
    EXPECT_EQ(d.StepsPerMm(0), 160.0f);
    d.Derive(6, Param(5, 3.0f));  // the seventh record is derived like the others
    // 25600 / 3 = 8533.333..., in single precision 8533.3330078125.
    EXPECT_EQ(d.StepsPerMm(6), 8533.3330078125f);
    d.Derive(2, Param(7, 0.3f));  // 1000 steps over 0.3f (0.300000011920929)
    EXPECT_EQ(d.StepsPerMm(2), 3333.333251953125f);
    d.Derive(1, Param(2, 0.0f));
    // A travel of 0 yields infinity from the float division rather than an error.
    EXPECT_TRUE(std::isinf(d.StepsPerMm(1)));
}

TEST(DrvDerive, CodeAbove14ChangesNothing)
{
    CDrvDerive d;
    d.Derive(0, Param(0, 5.0f));
    // Codes 15 and 255 leave the values derived from code 0 in place.
    d.Derive(0, Param(15, 1.0f));
    d.Derive(0, Param(255, 1.0f));
    EXPECT_EQ(d.SpeedCeiling(0), 15707);
    EXPECT_EQ(d.StepsPerMm(0), 160.0f);
}

}  // namespace
