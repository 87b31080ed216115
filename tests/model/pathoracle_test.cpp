// The path planner against the simulated controller: for generated tables
// of mixed moves (seeded, so every run checks the same tables) each item's
// planned end equals, to the step, where the controller's axes stand when
// it has finished that item.
//
// The controller is the in-process simulator on its manual clock, reached
// through the link library as the program reaches it: driver parameters set,
// both tables downloaded item by item, the action table run from item 0.
// "When it has finished item k" is observed from outside: the table is cut
// to its first k+1 items (writing item k makes the table k+1 items long),
// the axes are put back to the start, and the run is followed to its end.
// Only what the planner claims to know is compared: an axis after a
// continuous move runs on and is unknown to the planner, and is left out.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pathplanner.h"
#include "pathtestutil.h"
#include "zorvlink.h"
#include "zorvsim.h"

namespace {

using namespace pathtest;

struct Scenario {
    std::array<DriverParam, kPathAxes> params{};
    std::vector<SerialAction> action;
    std::vector<SerialAction> reset;
    PathVec startMm{};
};

class Gen {
public:
    explicit Gen(unsigned seed) : m_rng(seed), m_seed(seed) {}

    Scenario Make()
    {
        Scenario s;
        static const float kTravel[] = {5.0f, 8.0f, 10.0f, 12.7f, 20.0f, 50.0f};
        for (int a = 0; a < kPathAxes; ++a) {
            const uint8_t code = static_cast<uint8_t>(Int(0, 14));
            const uint16_t resetSpeed = static_cast<uint16_t>(Pick({0, 3000, 6000}));
            s.params[a] = Drive(code, kTravel[Int(0, 5)], 1, resetSpeed);
        }
        // Axes the controller cannot place or will not move, in some tables.
        if (m_seed % 3 == 0)
            s.params[m_seed / 3 % kPathAxes].travelPerRev = 0.0f;
        if (m_seed % 4 == 1)
            s.params[Int(0, 5)].microstepMode = 15;
        if (m_seed % 5 == 2)
            s.params[Int(0, 5)].driveEnable = 0;
        for (int a = 0; a < kPathAxes; ++a)
            s.startMm[a] = Chance(0.5) ? 0.0 : Mm(-30, 30);

        const int resetItems = Int(0, 4);
        for (int i = 0; i < resetItems; ++i)
            s.reset.push_back(Item(true));
        const int n = Int(10, 30);
        for (int i = 0; i < n; ++i)
            s.action.push_back(Item(false));
        return s;
    }

private:
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_rng) < p; }
    int Pick(std::initializer_list<int> v) { return *(v.begin() + Int(0, static_cast<int>(v.size()) - 1)); }
    // Millimetres with three decimals, as an operator types them.
    float Mm(double lo, double hi)
    {
        return static_cast<float>(std::round(std::uniform_real_distribution<double>(lo, hi)(m_rng) * 1000) / 1000);
    }

    SelfMotion MotionOf(uint8_t mode, bool inMm, float target)
    {
        SelfMotion m = Motion(mode, inMm ? 0 : 1, target, static_cast<uint16_t>(Int(10000, 60000)),
                              static_cast<uint16_t>(Chance(0.2) ? 0 : Int(10000, 60000)),
                              static_cast<uint16_t>(Chance(0.03) ? 0 : Int(3000, 8000)),
                              static_cast<uint16_t>(Int(0, 200)), static_cast<uint8_t>(Int(0, 1)));
        return m;
    }
    float Target(bool inMm, bool relative)
    {
        if (inMm)
            return relative ? Mm(-20, 20) : Mm(-40, 40);
        return static_cast<float>(relative ? Int(-4000, 4000) : Int(-8000, 8000));
    }

    SerialAction SingleAxis()
    {
        const int r = Int(0, 99);
        const uint8_t mode = r < 4    ? ZORV_SELF_MOVE
                             : r < 5  ? 4
                             : r < 40 ? ZORV_SELF_MOVE_BY
                             : r < 85 ? ZORV_SELF_MOVE_TO
                                      : ZORV_SELF_RESET;
        const bool inMm = Chance(0.8);
        const uint8_t axis = static_cast<uint8_t>(Chance(0.04) ? 6 : Int(0, 5));
        SerialAction a = Self(axis, mode, 0.0f);
        a.self.motion = MotionOf(mode, inMm, Target(inMm, mode == ZORV_SELF_MOVE_BY));
        return a;
    }

    SerialAction Synchronized()
    {
        SerialAction a = Syn({});
        SynMotion& s = a.syn.motion;
        if (Chance(0.45)) {
            // An arc on two axes, perhaps with others beside it.
            const int x = Int(0, 4), y = Int(x + 1, 5);
            // Both in millimetres or both in steps (mixed units make a
            // circle of mixed scales, whose path may run for hours).
            const bool xBy = Chance(0.6);
            const bool inMm = Chance(0.85);
            for (int ax : {x, y}) {
                const bool by = ax == x ? xBy : Chance(0.6);
                s.axis[ax] = MotionOf(by ? ZORV_SYN_ARC_BY : ZORV_SYN_ARC_TO, inMm, Target(inMm, by));
            }
            s.thirdPointType = static_cast<uint8_t>(Int(0, 1));
            const float scale = inMm ? 1.0f : 100.0f;
            s.thirdPointX = (xBy ? Mm(-15, 15) : Mm(-40, 40)) * scale;
            s.thirdPointY = (xBy ? Mm(-15, 15) : Mm(-40, 40)) * scale;
            s.syncAxisX = static_cast<uint8_t>(Chance(0.8) ? x : y);
            s.syncAxisY = static_cast<uint8_t>(s.syncAxisX == x ? y : x);
            if (Chance(0.25)) {
                int z = Int(0, 5);
                if (z != x && z != y)
                    s.axis[z] = MotionOf(ZORV_SYN_LINE_TO, true, Target(true, false));
            }
            return a;
        }
        // Lines and plain moves.
        const bool line = Chance(0.6);
        for (int ax = 0; ax < kPathAxes; ++ax) {
            if (Chance(0.5))
                continue;
            const int r = Int(0, 99);
            uint8_t mode;
            if (line)
                mode = r < 50 ? ZORV_SYN_LINE_BY : ZORV_SYN_LINE_TO;
            else
                mode = r < 4    ? ZORV_SYN_MOVE
                       : r < 6  ? 9
                       : r < 40 ? ZORV_SYN_MOVE_BY
                       : r < 85 ? ZORV_SYN_MOVE_TO
                                : ZORV_SYN_RESET;
            const bool inMm = Chance(0.8);
            const bool by = mode == ZORV_SYN_LINE_BY || mode == ZORV_SYN_MOVE_BY;
            s.axis[ax] = MotionOf(mode, inMm, Target(inMm, by));
        }
        return a;
    }

    SerialAction Item(bool resetTable)
    {
        const int r = Int(0, 99);
        if (r < 38)
            return SingleAxis();
        if (r < 76)
            return Synchronized();
        if (r < 84)
            return Word(ZORV_ITEM_PORTOUT, static_cast<uint16_t>(0x0400 | Int(0, 1023)));
        if (r < 92 || resetTable)
            return Word(ZORV_ITEM_DELAY, static_cast<uint16_t>(Int(0, 150)));
        if (r < 96)
            return Word(ZORV_ITEM_PAUSE);
        return Word(ZORV_ITEM_RESET);
    }

    std::mt19937 m_rng;
    unsigned m_seed;
};

// ---- the controller ---------------------------------------------------------------

class PathOracle : public ::testing::Test {
protected:
    void TearDown() override { ZORV_USB_CloseDevice(); }

    void PowerOn(const Scenario& s)
    {
        ZORV_USB_CloseDevice();
        zorvsim_reset();
        zorvsim_set_latency_us(0);
        zorvsim_use_manual_clock(1);
        zorvsim_log_enable(0);
        ASSERT_EQ(ZORV_USB_OpenDevice(), 1);
        for (int a = 0; a < kPathAxes; ++a)
            zorvsim_set_driver_param(a, &s.params[static_cast<size_t>(a)]);
        for (size_t i = 0; i < s.reset.size(); ++i)
            ASSERT_GT(ZORV_USB_SetResetSerial(static_cast<uint16_t>(i), const_cast<SerialAction*>(&s.reset[i])), 0);
        for (size_t i = 0; i < s.action.size(); ++i)
            ASSERT_GT(ZORV_USB_SetSerialAction(static_cast<uint16_t>(i), const_cast<SerialAction*>(&s.action[i])), 0);
        ASSERT_EQ(zorvsim_table_count(0), static_cast<int>(s.action.size()));
    }

    // Clears the positions and drives the axes to their start steps, within a
    // bound of model time.
    void GoToStart(const PathStart& start)
    {
        ASSERT_GT(ZORV_USB_ResetDevice(), 0);
        for (int a = 0; a < kPathAxes; ++a) {
            if (start.steps[a] == 0)
                continue;
            SelfMotion m = Motion(ZORV_SELF_MOVE_TO, 1, static_cast<float>(start.steps[a]), 60000, 60000, 8000, 0, 1);
            ASSERT_GT(ZORV_USB_ExcSelfMotion(static_cast<uint8_t>(a), &m), 0);
        }
        for (int ms = 0; ms < 600000; ms += 10) {
            DevStatus st;
            zorvsim_get_dev_status(&st);
            bool there = true;
            for (int a = 0; a < kPathAxes; ++a)
                there = there && st.axis[a].motionState == 0 && st.axis[a].stepPosition == start.steps[a];
            if (there)
                return;
            zorvsim_advance_ms(10);
        }
        FAIL() << "the axes did not reach their start within 10 minutes of model time";
    }

    // Runs the stored action table from item 0 to its end (continuing at its
    // pauses) and returns the step positions there.
    std::array<int32_t, kPathAxes> RunToEnd()
    {
        std::array<int32_t, kPathAxes> pos{};
        EXPECT_GT(ZORV_USB_ExcSerailAction(0), 0);
        for (int ms = 0;; ms += 5) {
            DevStatus st;
            zorvsim_get_dev_status(&st);
            if (zorvsim_sequence_running() == 0) {
                for (int a = 0; a < kPathAxes; ++a)
                    pos[a] = st.axis[a].stepPosition;
                return pos;
            }
            if (ms > 3600000) {
                SerMotStatus sm;
                zorvsim_get_sermot_status(&sm);
                std::ostringstream o;
                for (int a = 0; a < kPathAxes; ++a)
                    o << " [" << a << " st " << int(st.axis[a].motionState) << " v " << st.axis[a].speed << " pos "
                      << st.axis[a].stepPosition << "]";
                ADD_FAILURE() << "the table did not end within an hour of model time; item " << sm.currentItem
                              << " table " << zorvsim_sequence_running() << o.str();
                return pos;
            }
            if (st.extraStatus & 2)
                ZORV_USB_SerailActionContinue();
            zorvsim_advance_ms(5);
        }
    }
};

std::string Describe(const SerialAction& a)
{
    std::ostringstream o;
    o << "kind " << int(a.kind);
    if (a.kind == ZORV_ITEM_SELF) {
        const SelfMotion m = a.self.motion;
        o << " axis " << int(a.self.axis) << " mode " << int(m.mode) << " vt " << int(m.valueType) << " target "
          << m.targetPos << " dir " << int(m.direction) << " speed " << m.speed;
    } else if (a.kind == ZORV_ITEM_SYN) {
        for (int i = 0; i < kPathAxes; ++i) {
            const SelfMotion m = a.syn.motion.axis[i];
            if (m.mode)
                o << " [" << i << ": mode " << int(m.mode) << " vt " << int(m.valueType) << " " << m.targetPos
                  << " dir " << int(m.direction) << " speed " << m.speed << "]";
        }
        o << " third " << a.syn.motion.thirdPointX << "," << a.syn.motion.thirdPointY << " type "
          << int(a.syn.motion.thirdPointType);
    }
    return o.str();
}

TEST_F(PathOracle, EveryItemEndsWhereTheControllerStops)
{
    int compared = 0, skipped = 0, arcs = 0;
    uint32_t flagsSeen = 0;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Scenario s = Gen(seed).Make();
        CPathPlanner planner;
        for (int a = 0; a < kPathAxes; ++a)
            planner.SetAxis(a, s.params[static_cast<size_t>(a)]);
        planner.SetResetTable(s.reset);
        PathStart start = planner.StartFromMm(s.startMm);
        for (int a = 0; a < kPathAxes; ++a)
            if (!s.params[static_cast<size_t>(a)].driveEnable || s.params[static_cast<size_t>(a)].microstepMode > 14)
                start.steps[a] = 0;  // such an axis cannot be driven to its start
        const PathPlan plan = planner.Plan(s.action, start);
        for (const PathPrimitive& p : plan.primitives)
            arcs += p.kind == PathPrimKind::Arc;

        PowerOn(s);
        if (HasFatalFailure())
            return;
        const int n = static_cast<int>(s.action.size());
        for (int k = n - 1; k >= 0; --k) {
            // Cut the table to items 0..k.
            ASSERT_GT(ZORV_USB_SetSerialAction(static_cast<uint16_t>(k), const_cast<SerialAction*>(&s.action[k])), 0);
            ASSERT_EQ(zorvsim_table_count(0), k + 1);
            GoToStart(start);
            if (HasFatalFailure())
                return;
            const std::array<int32_t, kPathAxes> at = RunToEnd();
            const PathItem& it = plan.items[static_cast<size_t>(k)];
            flagsSeen |= it.flags;
            for (int a = 0; a < kPathAxes; ++a) {
                if (!((it.endKnown >> a) & 1)) {
                    ++skipped;
                    continue;
                }
                ++compared;
                EXPECT_EQ(it.endSteps[a], at[a])
                    << "item " << k << " (" << Describe(s.action[k]) << "), axis " << a + 1;
            }
        }
    }
    // The tables exercise what they are meant to: arcs, and the moves the
    // controller ignores or cannot place, and only a small part of the
    // positions is unknown to the planner.
    EXPECT_GT(arcs, 20);
    for (uint32_t f : {kPathUnplaceable, kPathSpeedZero, kPathDriveOff, kPathUnknownMode, kPathContinuous,
                       kPathArcPlaneDiffers, kPathNoMmScale, kPathIndependentAxes})
        EXPECT_TRUE(flagsSeen & f) << "no item with flag " << PathFlagName(__builtin_ctz(f));
    EXPECT_GT(compared, 8 * skipped);
    RecordProperty("compared", compared);
    RecordProperty("unknown", skipped);
}

}  // namespace
