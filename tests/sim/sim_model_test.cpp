// The model as a real controller behaves: interpolated moves brake along
// their path on a pause or a soft stop and resume on it, an axis whose drive
// is off holds, only firmware frames are answered while the loader runs, a
// read with nothing pending takes its time-out on the wall clock, and an
// input pulse makes its two edges.
#include <chrono>
#include <cmath>

#include "simtestutil.h"

using simtest::Bytes;
using simtest::cat;
using simtest::get16;
using simtest::get32;
using simtest::packedMotion;
using simtest::put16;
using simtest::putF;
using simtest::SimTest;

namespace {

struct Reading {
    int32_t steps;
    int state;
};

class SimModel : public SimTest {
protected:
    Reading axis(int a)
    {
        Bytes st = query({0x58}, 63);
        EXPECT_EQ(st.size(), 63u);
        if (st.size() != 63)
            return {0, -1};
        const uint8_t* b = st.data() + 10 * a;
        return {get32(b + 6), get16(b) & 3};
    }

    /* 87 bytes of a synchronized move: six packed axes and the third point. */
    static Bytes syn(const Bytes axes[6], float px = 0.0f, float py = 0.0f, uint8_t type = 0)
    {
        Bytes p;
        for (int a = 0; a < 6; ++a)
            p.insert(p.end(), axes[a].begin(), axes[a].end());
        putF(p, px);
        putF(p, py);
        p.push_back(type);
        return p;
    }

    void moveNow(const Bytes& p)
    {
        ASSERT_EQ(write(cat({{0x53, 0x00}, Bytes(p.begin(), p.begin() + 62)})), 64);
        ASSERT_EQ(write(cat({{0x53, 0x01}, Bytes(p.begin() + 62, p.end())})), 27);
    }

    /* Stores the move as item 0 of the action table (kind 1, two parts). */
    void storeItem(const Bytes& p)
    {
        ASSERT_EQ(write(cat({{0x54, 0x00, 0x00, 0x01, 0x00}, Bytes(p.begin(), p.begin() + 59)})), 64);
        ASSERT_EQ(write(cat({{0x54, 0x00, 0x00, 0x01, 0x01}, Bytes(p.begin() + 59, p.end())})), 33);
    }

    /* Advances in 1 ms steps while check() holds for every reading, until
     * both axes stand; fails when they do not stop on the same tick. */
    template <typename Check>
    void brakeTogether(int ax, int ay, Check check)
    {
        for (int ms = 0; ms < 20000; ++ms) {
            zorvsim_advance_ms(1);
            const Reading x = axis(ax), y = axis(ay);
            check(x.steps, y.steps);
            ASSERT_EQ(x.state == 0, y.state == 0) << "after " << ms + 1 << " ms of braking";
            if (x.state == 0)
                return;
        }
        FAIL() << "the axes never stopped";
    }

    template <typename Pred>
    void advanceUntil(Pred done)
    {
        for (int i = 0; i < 20000 && !done(); ++i)
            zorvsim_advance_ms(1);
        ASSERT_TRUE(done());
    }
};

const Bytes kNone = packedMotion(ZORV_SYN_NONE, 0, 0, 0.0f, 0, 0, 0, 0);

// Axis 1 by 40 mm, axis 2 by 10 mm (256 steps per mm: 10240 and 2560
// steps). Axis 2's own deceleration is far weaker than the leader's, so an
// axis braking on its own would leave the line.
Bytes line40by10()
{
    const Bytes axes[6] = {packedMotion(ZORV_SYN_LINE_BY, 1, 0, 40.0f, 1000, 1000, 500, 0),
                           packedMotion(ZORV_SYN_LINE_BY, 1, 0, 10.0f, 1000, 50, 500, 0),
                           kNone,
                           kNone,
                           kNone,
                           kNone};
    Bytes p;
    for (const Bytes& a : axes)
        p.insert(p.end(), a.begin(), a.end());
    putF(p, 0.0f);
    putF(p, 0.0f);
    p.push_back(0);
    return p;
}

TEST_F(SimModel, InterpolatedLineBrakesAlongItsPathAndResumesOnIt)
{
    struct Case {
        const char* what;
        bool fromTable;
        Bytes stop;
    } const cases[] = {
        {"pause of the running table", true, {0x5C, 0x00}},
        {"soft stop of the following axis", false, {0x57, 0x01}},
        {"immediate soft stop of the following axis", false, {0x61, 0x01, 0x01}},
        {"soft stop of every axis", false, {0x57, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(write({0x50}), 1);
        const Bytes p = line40by10();
        if (c.fromTable) {
            storeItem(p);
            ASSERT_EQ(write({0x55, 0x00, 0x00}), 3);
        } else {
            moveNow(p);
        }
        advanceUntil([&] { return axis(0).steps >= 5000; });
        ASSERT_EQ(write(c.stop), static_cast<int>(c.stop.size()));
        brakeTogether(0, 1, [](int32_t x, int32_t y) { EXPECT_LE(std::fabs(y - x / 4.0), 1.0) << x << " " << y; });
        const int32_t xs = axis(0).steps, ys = axis(1).steps;
        EXPECT_LT(xs, 10240);
        EXPECT_LT(ys, 2560);
        zorvsim_advance_ms(500);
        EXPECT_EQ(axis(0).steps, xs) << "stands after the stop";
        if (!c.fromTable)
            continue;
        EXPECT_EQ(zorvsim_sequence_running(), 1);
        ASSERT_EQ(write({0x5D}), 1);
        zorvsim_advance_ms(20);
        advanceUntil([&] {
            const Reading x = axis(0), y = axis(1);
            EXPECT_LE(std::fabs(y.steps - x.steps / 4.0), 1.0);
            return x.state == 0 && y.state == 0;
        });
        EXPECT_EQ(axis(0).steps, 10240);
        EXPECT_EQ(axis(1).steps, 2560);
        EXPECT_EQ(zorvsim_sequence_running(), 0);
    }
}

TEST_F(SimModel, InterpolatedArcBrakesOnItsCircleAndResumesOnIt)
{
    // X (axis 1) by 20 mm around the centre 10 mm ahead, counter-clockwise:
    // a half circle of radius 10 mm = 2560 steps, ending at (5120, 0).
    const Bytes axes[6] = {packedMotion(ZORV_SYN_ARC_BY, 1, 0, 20.0f, 1000, 1000, 400, 0),
                           packedMotion(ZORV_SYN_ARC_BY, 1, 0, 0.0f, 1000, 1000, 400, 0),
                           kNone,
                           kNone,
                           kNone,
                           kNone};
    storeItem(syn(axes, 10.0f, 0.0f, 0));
    ASSERT_EQ(write({0x55, 0x00, 0x00}), 3);
    advanceUntil([&] { return axis(0).steps >= 2560; });
    const auto onCircle = [](int32_t x, int32_t y) {
        EXPECT_LE(std::fabs(std::hypot(x - 2560.0, static_cast<double>(y)) - 2560.0), 1.0) << x << " " << y;
        EXPECT_LE(y, 0) << "counter-clockwise from the start runs below the chord";
    };
    ASSERT_EQ(write({0x5C, 0x00}), 2);
    brakeTogether(0, 1, onCircle);
    const int32_t xs = axis(0).steps;
    EXPECT_LT(xs, 5120);
    zorvsim_advance_ms(300);
    EXPECT_EQ(axis(0).steps, xs);

    ASSERT_EQ(write({0x5D}), 1);
    zorvsim_advance_ms(10);
    advanceUntil([&] {
        const Reading x = axis(0), y = axis(1);
        onCircle(x.steps, y.steps);
        return x.state == 0 && y.state == 0;
    });
    EXPECT_EQ(axis(0).steps, 5120);
    EXPECT_EQ(axis(1).steps, 0);
    EXPECT_EQ(zorvsim_sequence_running(), 0);
}

Bytes paramBytes(bool driveOn)
{
    // 25600 pulses per revolution, 1800 mm, 100 mm per revolution.
    Bytes p{5};
    putF(p, 1800.0f);
    putF(p, 0.0f);
    putF(p, 100.0f);
    put16(p, 100);
    p.push_back(2);
    p.push_back(static_cast<uint8_t>((driveOn ? 0x01 : 0x00) | 0x0C));
    return p;
}

TEST_F(SimModel, AxisWithItsDriveOffHolds)
{
    const Bytes jog = packedMotion(ZORV_SELF_MOVE, 1, 0, 0.0f, 0, 0, 300, 0);
    ASSERT_EQ(write(cat({{0x51, 0x02}, paramBytes(false)})), 19);
    ASSERT_EQ(write(cat({{0x52, 0x02}, jog})), 15);
    ASSERT_EQ(write(cat({{0x52, 0x03}, jog})), 15);
    zorvsim_advance_ms(200);
    // Held: stopped, no speed, where it was; the other axis runs.
    EXPECT_EQ(axis(2).state, 0);
    EXPECT_EQ(axis(2).steps, 0);
    EXPECT_NE(axis(3).state, 0);
    const int32_t moving = axis(3).steps;
    EXPECT_GT(moving, 0);

    // Switched off while it runs, the drive stops the axis at once.
    ASSERT_EQ(write(cat({{0x51, 0x03}, paramBytes(false)})), 19);
    const int32_t held = axis(3).steps;
    EXPECT_EQ(axis(3).state, 0);
    zorvsim_advance_ms(200);
    EXPECT_EQ(axis(3).steps, held);
    Bytes st = query({0x58}, 63);
    ASSERT_EQ(st.size(), 63u);
    EXPECT_EQ(get16(st.data() + 30) >> 3, 0) << "speed of a held axis";

    // Switched on again, it moves on command.
    ASSERT_EQ(write(cat({{0x51, 0x02}, paramBytes(true)})), 19);
    ASSERT_EQ(write(cat({{0x52, 0x02}, jog})), 15);
    zorvsim_advance_ms(100);
    EXPECT_GT(axis(2).steps, 0);
}

class SimLoader : public SimModel {
protected:
    int frame(uint8_t stage, uint32_t value, const Bytes& data = {})
    {
        Bytes p(63, 0);
        p[0] = 0x80;
        p[1] = stage;
        for (int i = 0; i < 4; ++i)
            p[2 + i] = static_cast<uint8_t>(value >> (8 * i));
        p[6] = static_cast<uint8_t>(data.size());
        std::copy(data.begin(), data.end(), p.begin() + 7);
        if (write(p) != 63)
            return -1;
        int res = 0;
        Bytes r = read(3, &res);
        return res == 3 && r[0] == 0xC0 && r[1] == stage ? r[2] : -1;
    }

    void restart()
    {
        zorvsim_advance_ms(300);
        usb_close(h);
        h = usb_open(simtest::findController());
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(usb_claim_interface(h, 0), 0);
    }

    /* A query's read result after the query was written. */
    int queryResult(const Bytes& req, int replyLen)
    {
        EXPECT_EQ(write(req), static_cast<int>(req.size()));
        int res = 0;
        read(static_cast<int>(req.size()) + replyLen, &res);
        return res;
    }
};

TEST_F(SimLoader, OnlyFirmwareFramesAreAnsweredFromPrepareToTheRestart)
{
    ASSERT_EQ(queryResult({0x58}, 63), 64);
    ASSERT_EQ(frame(ZORV_FW_PREPARE, 0), 1);
    restart();

    // The loader runs: no status, no versions, no outputs.
    EXPECT_EQ(queryResult({0x58}, 63), -110);
    EXPECT_EQ(queryResult({0x5E}, 9), -110);
    EXPECT_EQ(write({0x59, 0x03, 0x04}), 3);
    EXPECT_EQ(zorvsim_get_outputs(), 0);

    const Bytes image{1, 2, 3};
    ASSERT_EQ(frame(ZORV_FW_BEGIN, 3), 1);
    ASSERT_EQ(frame(ZORV_FW_DATA, 0, image), 1);
    EXPECT_EQ(queryResult({0x58}, 63), -110) << "between the stages as well";
    ASSERT_EQ(frame(ZORV_FW_VERIFY, 6), 1);
    ASSERT_EQ(frame(ZORV_FW_FINISH, 0), 1);
    restart();

    // The new firmware answers everything again.
    EXPECT_EQ(queryResult({0x58}, 63), 64);
    EXPECT_EQ(write({0x59, 0x03, 0x04}), 3);
    EXPECT_EQ(zorvsim_get_outputs(), 3);
}

TEST_F(SimModel, ReadWithNothingPendingTakesItsTimeOutOnTheWallClock)
{
    using Clock = std::chrono::steady_clock;
    char buf[64];
    // Manual clock (the fixture's): at once, whatever the time-out.
    auto t0 = Clock::now();
    EXPECT_EQ(usb_bulk_read(h, 0x82, buf, 64, 60000), -110);
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(30));

    // Wall clock: the caller's time-out passes first, as on the bus.
    zorvsim_use_manual_clock(0);
    t0 = Clock::now();
    EXPECT_EQ(usb_bulk_read(h, 0x82, buf, 64, 150), -110);
    EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(150));
    // A pending reply is there at once.
    EXPECT_EQ(write({0x65}), 1);
    EXPECT_EQ(usb_bulk_read(h, 0x82, buf, 64, 100), 3);
}

TEST_F(SimModel, PulseMakesAnEdgeAndTheOppositeOneAfterItsWidth)
{
    // Start trigger on a rising PI1; the table is one long delay.
    PortInTrigNor trig{};
    trig.startMask = 0x001;
    trig.startLevel = 0x001;
    Bytes req{0x5F};
    const auto* t = reinterpret_cast<const uint8_t*>(&trig);
    req.insert(req.end(), t, t + sizeof trig);
    ASSERT_EQ(write(req), 17);
    ASSERT_EQ(write({0x54, 0x00, 0x00, 0x03, 0x10, 0x27}), 6);

    EXPECT_EQ(zorvsim_pulse_input(0, 50), 0);
    EXPECT_EQ(zorvsim_pulse_input(11, 50), 0);
    EXPECT_EQ(zorvsim_sequence_running(), 0);
    ASSERT_EQ(zorvsim_pulse_input(1, 50), 1);
    EXPECT_EQ(zorvsim_get_inputs(), 0x001);
    EXPECT_EQ(zorvsim_sequence_running(), 1);
    zorvsim_advance_ms(49);
    EXPECT_EQ(zorvsim_get_inputs(), 0x001);
    zorvsim_advance_ms(1);
    EXPECT_EQ(zorvsim_get_inputs(), 0x000);
    // A port that stands high pulses low and back.
    zorvsim_set_inputs(0x200);
    ASSERT_EQ(zorvsim_pulse_input(10, 20), 1);
    EXPECT_EQ(zorvsim_get_inputs(), 0x000);
    zorvsim_advance_ms(20);
    EXPECT_EQ(zorvsim_get_inputs(), 0x200);
}

TEST_F(SimModel, PowerCycleKeepsTheFlashOnlyAndEraseEmptiesIt)
{
    ASSERT_EQ(write({0x54, 0x00, 0x00, 0x03, 0xF4, 0x01}), 6);
    ASSERT_EQ(write(cat({{0x51, 0x01}, paramBytes(false)})), 19);
    ASSERT_EQ(write({0x59, 0x05, 0x04}), 3);
    ASSERT_EQ(write(cat({{0x52, 0x00}, packedMotion(ZORV_SELF_MOVE, 1, 0, 0.0f, 0, 0, 300, 0)})), 15);
    zorvsim_advance_ms(100);
    ASSERT_GT(axis(0).steps, 0);

    zorvsim_power_cycle();
    EXPECT_EQ(write({0xFF}), -19) << "the old handle is gone";
    EXPECT_EQ(simtest::findController(), nullptr);
    zorvsim_advance_ms(300);
    ASSERT_NE(simtest::findController(), nullptr);
    usb_close(h);
    h = usb_open(simtest::findController());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(axis(0).steps, 0);
    EXPECT_EQ(axis(0).state, 0);
    EXPECT_EQ(zorvsim_get_outputs(), 0);
    EXPECT_EQ(zorvsim_table_count(0), 1);
    EXPECT_EQ(query({0x62, 0x01}, 17), paramBytes(false));

    zorvsim_erase_flash();
    EXPECT_EQ(zorvsim_table_count(0), 0);
    EXPECT_EQ(query({0x62, 0x01}, 17), paramBytes(true));
}

}  // namespace
