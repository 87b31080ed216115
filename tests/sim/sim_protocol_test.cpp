// The controller model behind the simulated bus: replies, motion, ports,
// driver parameters and the stored tables.
#include "simtestutil.h"

#include <cmath>

using simtest::Bytes;
using simtest::cat;
using simtest::get16;
using simtest::get32;
using simtest::getF;
using simtest::packedMotion;
using simtest::put16;
using simtest::putF;
using simtest::SimTest;

namespace {

// Builds the 17-byte parameter block an axis reports before anything changes it: a leading byte,
// three floats, a 16-bit value and two single bytes. Seventeen bytes is what the parameter query
// returns, and with its two-byte header it makes the 19-byte parameter write used below.
Bytes defaultParamBytes()
{
    // Braces make a one-byte block holding 5, not five zero bytes; odd{14} further down works the
    // same way.
    Bytes b{5};
    putF(b, 1800.0f);
    putF(b, 0.0f);
    putF(b, 100.0f);
    put16(b, 100);
    b.push_back(2);
    b.push_back(0x0D);
    return b;
}

// One scripted step of the transcript below: the packet written and, unless readSize is 0, the
// size asked for on the read that follows.
struct Exchange {
    const char* what;
    Bytes packet;
    int readSize;    // 0: no read
    Bytes expected;  // the whole block; empty: the read times out
};

// Steps run in order and share the model's state, so later entries depend on earlier ones: the
// count after the write sees the stored item, and the part-1 read returns that item. Six requests
// get no reply but the ignored counter must rise by only five, so not every silent request counts
// as ignored.
TEST_F(SimTest, TranscriptOfQueriesAndCommands)
{
    // Expected status body: six 10-byte axis slots from byte 0, then the input bits at byte 60;
    // the echoed command byte in front makes the 64 bytes read. Decoded as SimMotion::axis does,
    // 0x04 is state 0, direction 1, speed 0.
    Bytes status(63, 0);
    for (int a = 0; a < 6; ++a)
        status[10 * a] = 0x04;  // stopped, forward
    status[60] = 0x05;          // PI1 and PI3
    // Progress is all zeros because no table has run; its parts of 62 and 37 bytes plus two header
    // bytes each give the 64 and 39 read.
    Bytes progress0(62, 0), progress1(37, 0);

    // The item write stores a 3-byte item at index 0. Items come back padded to 88 bytes, 58 in
    // part 0 and 30 in part 1, so part 1 of this short item is 30 zero bytes and, with four header
    // bytes, a 34-byte read.
    const Exchange script[] = {
        {"versions", {0x5E}, 10, {0x5E, 0xDF, 0x07, 0xE8, 0x03, 0xE8, 0x03, 0xE8, 0x03, 0x00}},
        {"action count", {0x65}, 3, {0x65, 0x00, 0x00}},
        {"reset count", {0x67}, 3, {0x67, 0x00, 0x00}},
        {"driver parameters", {0x62, 0x03}, 19, cat({{0x62, 0x03}, defaultParamBytes()})},
        {"status", {0x58}, 64, cat({{0x58}, status})},
        {"progress part 0", {0x63, 0x00}, 64, cat({{0x63, 0x00}, progress0})},
        {"progress part 1", {0x63, 0x01}, 39, cat({{0x63, 0x01}, progress1})},
        {"dummy", {0xFF}, 64, {}},
        {"item write", {0x54, 0x00, 0x00, 0x03, 0xF4, 0x01}, 0, {}},
        {"count after write", {0x65}, 3, {0x65, 0x01, 0x00}},
        {"item read part 1", {0x66, 0x00, 0x00, 0x01}, 34, cat({{0x66, 0x00, 0x00, 0x01}, Bytes(30, 0)})},
        {"item not stored", {0x66, 0x01, 0x00, 0x00}, 62, {}},
        {"parameters of no axis", {0x62, 0x06}, 19, {}},
        {"unknown command", {0x70}, 64, {}},
        {"status with a stray byte", {0x58, 0x00}, 64, {}},
        {"progress of part 2", {0x63, 0x02}, 64, {}},
    };
    // Inputs 0x05 make the status's input byte match status[60].
    zorvsim_set_inputs(0x05);
    // Counting from a snapshot keeps the check independent of anything ignored before the script.
    const uint64_t ignoredBefore = zorvsim_ignored_count();
    for (const Exchange& x : script) {
        SCOPED_TRACE(x.what);
        // Every packet is taken in full, including those the model then ignores; only the reply
        // tells them apart.
        ASSERT_EQ(write(x.packet), static_cast<int>(x.packet.size()));
        // The item write sends no reply, so there is nothing to read.
        if (x.readSize == 0)
            continue;
        int res = 0;
        Bytes got = read(x.readSize, &res);
        if (x.expected.empty()) {
            // -110 is what read gives when nothing arrives in time, the case the Exchange comment
            // describes for an empty expected block.
            EXPECT_EQ(res, -110);
        } else {
            // The reply is compared whole, echoed command bytes included.
            EXPECT_EQ(res, static_cast<int>(x.expected.size()));
            EXPECT_EQ(got, x.expected);
        }
    }
    EXPECT_EQ(zorvsim_ignored_count(), ignoredBefore + 5);
}

TEST_F(SimTest, VersionsAreConfigurable)
{
    const DevVersion v{2107, 1203, 1000, 999, 0x5A};
    zorvsim_set_versions(&v);
    // Version fields go out as 16-bit little-endian words plus a final byte: 2107 is 0x083B, sent
    // 3B 08, and 999 is 0x03E7, sent E7 03. query leaves out the echoed command byte, so 9 bytes
    // here against the 10 read in the transcript.
    EXPECT_EQ(query({0x5E}, 9), (Bytes{0x3B, 0x08, 0xB3, 0x04, 0xE8, 0x03, 0xE7, 0x03, 0x5A}));
}

// One axis slot of the status reply, as decoded by SimMotion::axis.
struct AxisReading {
    int state, direction, speed;
    float position;
    int32_t steps;
};

class SimMotion : public SimTest {
protected:
    // Reads the whole status on each call and decodes the 10-byte slot at 10*a: bits 0-1 of the
    // first word are the state, bit 2 the direction, the bits above the speed; a float position
    // follows at offset 2 and the step count at offset 6. A short reply records a failure and
    // returns zeros, so no slot is read past the block.
    AxisReading axis(int a)
    {
        Bytes r = query({0x58}, 63);
        EXPECT_EQ(r.size(), 63u);
        if (r.size() != 63)
            return {};
        const uint8_t* b = r.data() + 10 * a;
        uint16_t w = get16(b);
        return {w & 3, (w >> 2) & 1, w >> 3, getF(b + 2), get32(b + 6)};
    }

    // packedMotion gives a 13-byte block, so with the command and axis bytes every write must be
    // 15 bytes.
    void selfMotion(uint8_t cmd, uint8_t axisNo, const Bytes& motion)
    {
        ASSERT_EQ(write(cat({{cmd, axisNo}, motion})), 15);
    }
};

TEST_F(SimMotion, MoveByTenMillimetresRampsAndLandsOnTheStep)
{
    // 25600 pulses per revolution, 100 mm per revolution: 256 steps per mm.
    selfMotion(0x52, 0, packedMotion(ZORV_SELF_MOVE_BY, 1, 0, 10.0f, 1000, 1000, 500, 0));
    // The 10 mm target is 2560 steps; after 20 ms the axis must be accelerating (state 1) with
    // speed and steps both still below their final values.
    zorvsim_advance_ms(20);
    AxisReading early = axis(0);
    EXPECT_EQ(early.state, 1);
    EXPECT_EQ(early.direction, 1);
    EXPECT_GT(early.speed, 0);
    EXPECT_LT(early.speed, 500);
    EXPECT_GT(early.steps, 0);
    EXPECT_LT(early.steps, 2560);

    // Braking before the target, without overshooting it.
    bool sawBraking = false;
    // Polls every 5 ms of model time for at most 2000 rounds, 10 s, until the state reads 0; each
    // sample must stay at or below 2560, so any overshoot fails.
    for (int i = 0; i < 2000 && axis(0).state != 0; ++i) {
        AxisReading r = axis(0);
        sawBraking = sawBraking || r.state == 2;
        EXPECT_LE(r.steps, 2560);
        zorvsim_advance_ms(5);
    }
    EXPECT_TRUE(sawBraking);
    AxisReading end = axis(0);
    EXPECT_EQ(end.state, 0);
    EXPECT_EQ(end.speed, 0);
    // The ramp has to land exactly on the target step, and the position in mm is that count over
    // 256.
    EXPECT_EQ(end.steps, 2560);
    EXPECT_FLOAT_EQ(end.position, 10.0f);
    // The other axes did not move.
    EXPECT_EQ(axis(1).steps, 0);
}

// One single-axis case: where the axis is placed first, the motion then sent, and the step count
// it must end on.
struct MoveCase {
    const char* what;
    uint8_t mode, direction, valueType;
    float target;
    int32_t startSteps;  // reached first with a move-to in steps
    int32_t endSteps;
};

// Worked cases: reverse by 2.5 mm from 0 ends at -640; forward by -1 mm from 100 ends at 100 - 256
// = -156; 1000 steps from 100 ends at 1100; move-to ignores the start, giving 1280 for 5 mm and
// -77 for -77 steps; reset ends at 0 whatever target it carries.
TEST_F(SimMotion, SingleAxisModesEndWhereExpected)
{
    const MoveCase cases[] = {
        {"move by, reverse", ZORV_SELF_MOVE_BY, 0, 0, 2.5f, 0, -640},
        {"move by a negative distance forward", ZORV_SELF_MOVE_BY, 1, 0, -1.0f, 100, -156},
        {"move by steps", ZORV_SELF_MOVE_BY, 1, 1, 1000.0f, 100, 1100},
        {"move to millimetres", ZORV_SELF_MOVE_TO, 0, 0, 5.0f, 3000, 1280},
        {"move to steps", ZORV_SELF_MOVE_TO, 1, 1, -77.0f, 50, -77},
        {"reset", ZORV_SELF_RESET, 0, 0, 123.0f, -4000, 0},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Places axis 2 at startSteps with a move-to in steps (value type 1) and zero ramps; 5000
        // ms covers every start used here.
        selfMotion(0x52, 2, packedMotion(ZORV_SELF_MOVE_TO, 0, 1, static_cast<float>(c.startSteps), 0, 0, 800, 0));
        zorvsim_advance_ms(5000);
        ASSERT_EQ(axis(2).steps, c.startSteps);
        // The case's motion goes out with command 0x60, not the 0x52 used to place the axis.
        selfMotion(0x60, 2, packedMotion(c.mode, c.direction, c.valueType, c.target, 2000, 2000, 800, 50));
        zorvsim_advance_ms(5000);
        AxisReading r = axis(2);
        EXPECT_EQ(r.state, 0);
        EXPECT_EQ(r.steps, c.endSteps);
        // The position follows the steps, e.g. -640 steps is -2.5 mm.
        EXPECT_FLOAT_EQ(r.position, static_cast<float>(c.endSteps / 256.0));
    }
}

TEST_F(SimMotion, ContinuousMoveRunsUntilStopped)
{
    // Continuous move in direction 0 with acceleration 500, deceleration 0 and speed 500.
    const Bytes jog = packedMotion(ZORV_SELF_MOVE, 0, 0, 0.0f, 500, 0, 500, 0);
    // Soft stop brakes at the acceleration when no deceleration is given.
    selfMotion(0x60, 1, jog);
    // 3000 ms is enough to reach cruising (state 3) at the full 500.
    zorvsim_advance_ms(3000);
    AxisReading cruising = axis(1);
    EXPECT_EQ(cruising.state, 3);
    EXPECT_EQ(cruising.direction, 0);
    EXPECT_EQ(cruising.speed, 500);
    // A slower move the same way brakes down to the new speed.
    selfMotion(0x60, 1, packedMotion(ZORV_SELF_MOVE, 0, 0, 0.0f, 500, 0, 200, 0));
    zorvsim_advance_ms(100);
    AxisReading slowing = axis(1);
    EXPECT_EQ(slowing.state, 2);
    EXPECT_GT(slowing.speed, 200);
    EXPECT_LT(slowing.speed, 500);
    zorvsim_advance_ms(1000);
    EXPECT_EQ(axis(1).state, 3);
    EXPECT_EQ(axis(1).speed, 200);
    cruising = axis(1);

    // Direction 0 counts steps downward, so steps below the cruising sample show the axis still
    // moving while it brakes under 200 instead of halting at once; 2000 ms more brings it to rest.
    ASSERT_EQ(write({0x61, 0x01, 0x01}), 3);
    zorvsim_advance_ms(100);
    AxisReading braking = axis(1);
    EXPECT_EQ(braking.state, 2);
    EXPECT_LT(braking.speed, 200);
    EXPECT_LT(braking.steps, cruising.steps);
    zorvsim_advance_ms(2000);
    EXPECT_EQ(axis(1).state, 0);

    // A hard stop of all axes ends the motion at once.
    selfMotion(0x52, 0xFF, jog);
    zorvsim_advance_ms(500);
    ASSERT_EQ(write({0x56, 0xFF}), 2);
    for (int a = 0; a < 6; ++a) {
        AxisReading r = axis(a);
        EXPECT_EQ(r.state, 0);
        EXPECT_EQ(r.speed, 0);
        EXPECT_LT(r.steps, 0);
    }
}

// Lays six 13-byte axis blocks end to end, 78 bytes, then two zero floats and a zero byte: the
// fields the arc test fills with its centre or point and arc type.
Bytes synPacked(const Bytes axes[6])
{
    Bytes p;
    for (int a = 0; a < 6; ++a)
        p.insert(p.end(), axes[a].begin(), axes[a].end());
    putF(p, 0.0f);
    putF(p, 0.0f);
    p.push_back(0);
    return p;  // 87 bytes
}

TEST_F(SimMotion, LinearInterpolationArrivesTogether)
{
    const Bytes none = packedMotion(ZORV_SYN_NONE, 0, 0, 0.0f, 0, 0, 0, 0);
    // Axes 0 and 1 move by 20 mm forward and 5 mm back, axis 3 moves to 1000 steps, and axes 2, 4
    // and 5 carry a none block and must stay put.
    const Bytes axes[6] = {packedMotion(ZORV_SYN_LINE_BY, 1, 0, 20.0f, 1000, 1000, 500, 0),
                           packedMotion(ZORV_SYN_LINE_BY, 0, 0, 5.0f, 1000, 1000, 500, 0),
                           none,
                           packedMotion(ZORV_SYN_LINE_TO, 0, 1, 1000.0f, 1000, 1000, 500, 0),
                           none,
                           none};
    const Bytes p = synPacked(axes);
    ASSERT_EQ(p.size(), 87u);

    // A part 1 on its own is not a move.
    ASSERT_EQ(write(cat({{0x53, 0x01}, Bytes(p.begin() + 62, p.end())})), 27);
    zorvsim_advance_ms(100);
    EXPECT_EQ(axis(0).state, 0);
    EXPECT_EQ(axis(0).steps, 0);

    // Part 0 and then part 1 start all the listed axes together.
    ASSERT_EQ(write(cat({{0x53, 0x00}, Bytes(p.begin(), p.begin() + 62)})), 64);
    ASSERT_EQ(write(cat({{0x53, 0x01}, Bytes(p.begin() + 62, p.end())})), 27);
    zorvsim_advance_ms(150);
    AxisReading x = axis(0), y = axis(1), z = axis(3);
    EXPECT_NE(x.state, 0);
    // All interpolated axes share one state; axis 1 reports direction 0 because its move runs
    // backwards.
    EXPECT_EQ(y.state, x.state);
    EXPECT_EQ(y.direction, 0);
    // Proportional progress: 5120 : -1280 : 1000 steps in all.
    EXPECT_NEAR(static_cast<double>(y.steps) / x.steps, -0.25, 0.01);
    EXPECT_NEAR(static_cast<double>(z.steps) / x.steps, 1000.0 / 5120.0, 0.01);
    zorvsim_advance_ms(5000);
    EXPECT_EQ(axis(0).steps, 5120);
    EXPECT_EQ(axis(1).steps, -1280);
    EXPECT_EQ(axis(3).steps, 1000);
    EXPECT_EQ(axis(2).steps, 0);
}

TEST_F(SimMotion, ArcsKeepTheirRadiusAndEndOnTheTarget)
{
    // X (axis 1) by 20 mm, Y (axis 2) by 0: a half circle of radius 10 mm
    // around (10, 0) relative to the start, 256 steps per mm.
    struct Case {
        const char* what;
        uint8_t type, direction;
        float px, py;
        int ySign;  // side of the start-end chord the arc runs on
    } const cases[] = {
        {"centre, counter-clockwise", 0, 1, 10.0f, 0.0f, -1},
        {"centre, clockwise", 0, 0, 10.0f, 0.0f, +1},
        {"through a point above", 1, 0, 10.0f, 10.0f, +1},
        {"through a point below", 1, 1, 10.0f, -10.0f, -1},
    };
    const Bytes none = packedMotion(ZORV_SYN_NONE, 0, 0, 0.0f, 0, 0, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Resetting before each case puts both axes back at step 0, so every arc starts at the
        // origin of the circle described above.
        ASSERT_EQ(write({0x50}), 1);
        Bytes p;
        Bytes axes[6] = {none,
                         packedMotion(ZORV_SYN_ARC_BY, c.direction, 0, 20.0f, 2000, 2000, 400, 0),
                         packedMotion(ZORV_SYN_ARC_BY, c.direction, 0, 0.0f, 2000, 2000, 400, 0),
                         none,
                         none,
                         none};
        // Six 13-byte axis blocks, then the centre (type 0) or a point on the arc (type 1) as two
        // floats and the type byte: 87 bytes, sent in the same 62/25 split as the linear move.
        for (const Bytes& a : axes)
            p.insert(p.end(), a.begin(), a.end());
        putF(p, c.px);
        putF(p, c.py);
        p.push_back(c.type);
        ASSERT_EQ(write(cat({{0x53, 0x00}, Bytes(p.begin(), p.begin() + 62)})), 64);
        ASSERT_EQ(write(cat({{0x53, 0x01}, Bytes(p.begin() + 62, p.end())})), 27);
        int samples = 0;
        // Samples every 10 ms for at most 500 rounds, 5 s, while either axis still moves.
        for (int i = 0; i < 500 && axis(1).state + axis(2).state != 0; ++i) {
            zorvsim_advance_ms(10);
            const double x = axis(1).steps / 256.0, y = axis(2).steps / 256.0;
            // Once X has stopped, the final sample is left to the end checks.
            if (axis(1).state == 0)
                break;
            // Every sample must lie within 0.05 mm of the circle of radius 10 around (10, 0).
            EXPECT_NEAR(std::hypot(x - 10.0, y), 10.0, 0.05);
            // The side is checked only between x = 5 and 15, where y is well away from 0. E.g.
            // counter-clockwise from (0, 0) to (20, 0) around (10, 0) passes (10, -10), hence
            // ySign -1.
            if (x > 5.0 && x < 15.0) {
                EXPECT_EQ(y > 0 ? 1 : -1, c.ySign);
                ++samples;
            }
        }
        // At least one sample must fall in that band, or the side check would have tested nothing.
        EXPECT_GT(samples, 0);
        EXPECT_EQ(axis(1).steps, 5120);
        EXPECT_EQ(axis(2).steps, 0);
        EXPECT_EQ(axis(1).state, 0);
    }
}

TEST_F(SimMotion, ResetCommandStopsEverythingButKeepsTheConfiguration)
{
    Bytes param = defaultParamBytes();
    param[0] = 0;  // 800 pulses per revolution
    // Changes axis 4's parameters, stores a one-item action table and sets outputs 0x003 with the
    // port write the port test uses; the reset below must keep the first two and clear the last.
    ASSERT_EQ(write(cat({{0x51, 0x04}, param})), 19);
    ASSERT_EQ(write({0x54, 0x00, 0x00, 0x04}), 4);
    ASSERT_EQ(write({0x59, 0x03, 0x04}), 3);
    // All axes jog forward at speed 300 with no ramps, so axis 4 moves under its changed
    // parameters within 200 ms.
    selfMotion(0x52, 0xFF, packedMotion(ZORV_SELF_MOVE, 1, 0, 0.0f, 0, 0, 300, 0));
    zorvsim_advance_ms(200);
    ASSERT_GT(axis(4).steps, 0);

    // The reset clears motion, step counts and outputs without advancing time, while the table
    // length and axis 4's block stay as written.
    ASSERT_EQ(write({0x50}), 1);
    for (int a = 0; a < 6; ++a) {
        EXPECT_EQ(axis(a).state, 0);
        EXPECT_EQ(axis(a).steps, 0);
    }
    EXPECT_EQ(zorvsim_get_outputs(), 0);
    EXPECT_EQ(zorvsim_table_count(0), 1);
    EXPECT_EQ(query({0x62, 0x04}, 17), param);
}

TEST_F(SimTest, PortOutputOperations)
{
    // Each op applies operand 0x033 to outputs 0x00F: SET gives 0x033, OR 0x03F, AND 0x003, XOR
    // 0x03C, CLEAR 0x00F & ~0x033 = 0x00C. INVERT flips all ten outputs and ignores the operand,
    // 0x3FF ^ 0x00F = 0x3F0. NONE and the unnamed op 7 leave 0x00F.
    struct Op {
        unsigned op;
        uint16_t expected;
    } const ops[] = {
        {ZORV_PORTOP_NONE, 0x00F}, {ZORV_PORTOP_SET, 0x033},    {ZORV_PORTOP_OR, 0x03F},    {ZORV_PORTOP_AND, 0x003},
        {ZORV_PORTOP_XOR, 0x03C},  {ZORV_PORTOP_INVERT, 0x3F0}, {ZORV_PORTOP_CLEAR, 0x00C}, {7, 0x00F},
    };
    for (const Op& o : ops) {
        SCOPED_TRACE(o.op);
        ASSERT_EQ(write({0x59, 0x0F, 0x04}), 3);  // set PO1-PO4
        const uint16_t w = ZORV_PORTOUT_MAKE(o.op, 0x033);
        // The op and port bits go out as one 16-bit word, low byte first.
        ASSERT_EQ(write({0x59, static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)}), 3);
        EXPECT_EQ(zorvsim_get_outputs(), o.expected);
    }
    // A set with no ports clears every output.
    ASSERT_EQ(write({0x59, 0x00, 0x04}), 3);
    EXPECT_EQ(zorvsim_get_outputs(), 0);
}

TEST_F(SimTest, DriverParametersComeBackByteForByte)
{
    // The block pairs an odd leading byte and a NaN bit pattern with flag bytes far from the
    // defaults, so only an exact byte copy passes.
    Bytes odd{14};
    const uint8_t nanBits[4] = {0x01, 0x00, 0xC0, 0x7F};  // a quiet NaN with payload
    putF(odd, 1234.5f);
    odd.insert(odd.end(), nanBits, nanBits + 4);
    putF(odd, 2.5f);
    put16(odd, 0xBEEF);
    odd.push_back(0x99);
    odd.push_back(0xA5);

    // Only axis 2 is written; axis 1 must still report the defaults.
    ASSERT_EQ(write(cat({{0x51, 0x02}, odd})), 19);
    EXPECT_EQ(query({0x62, 0x02}, 17), odd);
    EXPECT_EQ(query({0x62, 0x01}, 17), defaultParamBytes());

    DriverParam p{};
    zorvsim_get_driver_param(2, &p);
    // The struct view of the same block: the leading byte is the microstep mode, the 16-bit field
    // the reset speed, and the flag fields read from the two trailing bytes come out as 1, 0 and
    // 1.
    EXPECT_EQ(p.microstepMode, 14);
    EXPECT_EQ(simtest::val(p.resetSpeed), 0xBEEF);
    EXPECT_EQ(p.driveEnable, 1);
    EXPECT_EQ(p.dirReversed, 0);
    EXPECT_EQ(p.autoRepeatTable, 1);

    // Axis byte 0xFF writes the block to all six axes.
    ASSERT_EQ(write(cat({{0x51, 0xFF}, odd})), 19);
    for (uint8_t a = 0; a < 6; ++a)
        EXPECT_EQ(query({0x62, a}, 17), odd);
    // An axis byte between 6 and 0xFE addresses nothing.
    ASSERT_EQ(write(cat({{0x51, 0x07}, defaultParamBytes()})), 19);
    // Axis 0 still holds odd after the write to axis 7.
    EXPECT_EQ(query({0x62, 0x00}, 17), odd);
}

TEST_F(SimTest, TriggerRecordsAreStored)
{
    // Sixteen bytes, eight little-endian 16-bit fields: the first is the start mask 0x0012, the
    // second the start level 0x0002, the fifth the stop mask 0x0200.
    const Bytes nor{0x12, 0x00, 0x02, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00};
    ASSERT_EQ(write(cat({{0x5F}, nor})), 17);
    PortInTrigNor n{};
    zorvsim_get_trig_nor(&n);
    EXPECT_EQ(simtest::val(n.startMask), 0x0012);
    EXPECT_EQ(simtest::val(n.startLevel), 0x0002);
    EXPECT_EQ(simtest::val(n.stopMask), 0x0200);

    // Each extended record is an index byte and then mask, level, action value and type word, all
    // 16-bit little-endian; bytes 05 08 give action value 0x0805.
    ASSERT_EQ(write({0x64, 9, 0x08, 0x00, 0x08, 0x00, 0x05, 0x08, 0x00, 0x00}), 10);
    ASSERT_EQ(write({0x64, 12, 0x08, 0x00, 0x08, 0x00, 0x05, 0x08, 0x00, 0x00}), 10);
    PortInTrigAdv a{};
    // Index 9 is kept; index 0 was never written; index 12 was written but reads back as absent,
    // so it is not stored.
    ASSERT_EQ(zorvsim_get_trig_adv(9, &a), 1);
    EXPECT_EQ(simtest::val(a.mask), 0x0008);
    EXPECT_EQ(simtest::val(a.actionValue), 0x0805);
    EXPECT_EQ(zorvsim_get_trig_adv(0, &a), 0);
    EXPECT_EQ(zorvsim_get_trig_adv(12, &a), 0);
}

/* ---------------------------------------------------------------- tables */

class SimTables : public SimTest {
protected:
    /* Writes one item as the link library does; kind 1 in two packets. */
    void writeItem(uint8_t cmd, uint16_t index, const Bytes& packed)
    {
        Bytes head{cmd};
        put16(head, index);
        // Kinds other than the synchronized one go in a single packet: command, 16-bit index,
        // item.
        if (packed[0] != ZORV_ITEM_SYN) {
            ASSERT_EQ(write(cat({head, packed})), static_cast<int>(3 + packed.size()));
            return;
        }
        // A synchronized item is 88 bytes, its kind byte plus 87. After the index come the kind
        // 0x01 and the part number; part 0 carries item bytes 1-59 (5 + 59 = 64), part 1 bytes
        // 60-87 (5 + 28 = 33).
        ASSERT_EQ(packed.size(), 88u);
        ASSERT_EQ(write(cat({head, {0x01, 0x00}, Bytes(packed.begin() + 1, packed.begin() + 60)})), 64);
        ASSERT_EQ(write(cat({head, {0x01, 0x01}, Bytes(packed.begin() + 60, packed.end())})), 33);
    }

    // Reads an item in its two parts, 58 and 30 bytes, which join into the 88-byte padded form; if
    // either part gets no reply, as past the stored length, the result is empty.
    Bytes readItem(uint8_t cmd, uint16_t index)
    {
        Bytes req{cmd};
        put16(req, index);
        req.push_back(0);
        Bytes a = query(req, 58);
        req[3] = 1;
        Bytes b = query(req, 30);
        if (a.size() != 58 || b.size() != 30)
            return {};
        return cat({a, b});
    }

    // Returns the 16-bit count, or 0xFFFF when the reply is missing or short, a value no check
    // here expects.
    uint16_t count(uint8_t cmd)
    {
        Bytes r = query({cmd}, 2);
        return r.size() == 2 ? get16(r.data()) : 0xFFFF;
    }
};

// Reads always give 88 bytes: the item followed by zeros.
Bytes padded(Bytes b)
{
    b.resize(88, 0);
    return b;
}

// Fills the 87 bytes after the kind with i * 7 + 3 cut to a byte, so neighbouring bytes differ and
// a shifted or swapped part changes the comparison.
Bytes synItem()
{
    Bytes p{ZORV_ITEM_SYN};
    for (int i = 1; i < 88; ++i)
        p.push_back(static_cast<uint8_t>(i * 7 + 3));
    return p;
}

TEST_F(SimTables, ItemsOfEveryKindReadBackByteExactly)
{
    // One item of each kind; the first carries axis byte 0x03 ahead of its 13-byte motion block.
    const Bytes items[] = {
        cat({{ZORV_ITEM_SELF, 0x03}, packedMotion(2, 1, 1, -12.25f, 10, 20, 30, 5)}),
        synItem(),
        {ZORV_ITEM_PORTOUT, 0x05, 0x08},
        {ZORV_ITEM_DELAY, 0xF4, 0x01},
        {ZORV_ITEM_RESET},
        {ZORV_ITEM_PAUSE},
    };
    for (uint16_t i = 0; i < 6; ++i)
        writeItem(0x54, i, items[i]);
    // Only the action table was written, so the reset table's count stays 0.
    EXPECT_EQ(count(0x65), 6);
    EXPECT_EQ(count(0x67), 0);
    for (uint16_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(readItem(0x66, i), padded(items[i]));
        uint8_t raw[88];
        // The model keeps each item at its own length, e.g. 3 for the delay and 1 for the pause,
        // while reads pad to 88.
        EXPECT_EQ(zorvsim_table_item(0, i, raw, 88), static_cast<int>(items[i].size()));
    }
    // The same for the reset table, which takes kinds 0-3 only.
    for (uint16_t i = 0; i < 4; ++i)
        writeItem(0x5A, i, items[i]);
    // The reset table refuses this reset-kind item, so its count stays 4.
    writeItem(0x5A, 4, items[4]);
    EXPECT_EQ(count(0x67), 4);
    EXPECT_EQ(readItem(0x68, 1), padded(items[1]));
}

TEST_F(SimTables, StoredLengthFollowsTheLastIndexWritten)
{
    const Bytes delay{ZORV_ITEM_DELAY, 0x01, 0x00};
    for (uint16_t i = 0; i < 5; ++i)
        writeItem(0x54, i, delay);
    EXPECT_EQ(count(0x65), 5);
    // A gap is refused.
    writeItem(0x54, 7, delay);
    EXPECT_EQ(count(0x65), 5);
    // Appending and rewriting.
    writeItem(0x54, 5, delay);
    EXPECT_EQ(count(0x65), 6);
    // Writing index i sets the length to i + 1, so rewriting index 0 cuts the table to one item
    // and index 1 no longer reads back.
    writeItem(0x54, 0, {ZORV_ITEM_PAUSE});
    EXPECT_EQ(count(0x65), 1);
    EXPECT_EQ(readItem(0x66, 0), padded({ZORV_ITEM_PAUSE}));
    EXPECT_TRUE(readItem(0x66, 1).empty());
}

TEST_F(SimTables, TwoPartItemNeedsBothPartsOfTheSameIndex)
{
    const Bytes p = synItem();
    Bytes head{0x54, 0x00, 0x00};
    // Part 1 alone.
    ASSERT_EQ(write(cat({head, {0x01, 0x01}, Bytes(p.begin() + 60, p.end())})), 33);
    EXPECT_EQ(count(0x65), 0);
    // Part 0 of index 0, then part 1 for index 1.
    ASSERT_EQ(write(cat({head, {0x01, 0x00}, Bytes(p.begin() + 1, p.begin() + 60)})), 64);
    Bytes head1{0x54, 0x01, 0x00};
    // A part 1 for an index other than the pending part 0's stores nothing.
    ASSERT_EQ(write(cat({head1, {0x01, 0x01}, Bytes(p.begin() + 60, p.end())})), 33);
    EXPECT_EQ(count(0x65), 0);
    // Both parts: stored.
    writeItem(0x54, 0, p);
    EXPECT_EQ(count(0x65), 1);
    EXPECT_EQ(readItem(0x66, 0), p);
}

TEST_F(SimTables, MalformedItemWritesAreIgnored)
{
    // Each packet below must be counted as ignored and leave both tables empty.
    const uint64_t before = zorvsim_ignored_count();
    const Bytes bad[] = {
        {0x54, 0x00, 0x00, 0x03, 0xF4},  // delay one byte short
        {0x54, 0x00, 0x00, 0x04, 0x00},  // kind 4 with a stray byte
        {0x54, 0x00, 0x00, 0x06},        // no such kind
        {0x5A, 0x00, 0x00, 0x05},        // pause in the reset table
        {0x54, 0x00},                    // no index
        {0x66, 0x00, 0x00},              // read without part index
    };
    for (const Bytes& b : bad)
        ASSERT_EQ(write(b), static_cast<int>(b.size()));
    EXPECT_EQ(zorvsim_ignored_count(), before + 6);
    EXPECT_EQ(count(0x65), 0);
    EXPECT_EQ(count(0x67), 0);
}

TEST_F(SimTables, HoldsAtLeastTwelveHundredItems)
{
    zorvsim_log_enable(0);
    for (uint16_t i = 0; i < 1200; ++i)
        writeItem(0x5A, i, {ZORV_ITEM_DELAY, static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)});
    EXPECT_EQ(count(0x67), 1200);
    // Item 1199 is 0x04AF, stored low byte first as AF 04 after the kind byte.
    EXPECT_EQ(readItem(0x68, 1199), padded({ZORV_ITEM_DELAY, 0xAF, 0x04}));
}

}  // namespace
