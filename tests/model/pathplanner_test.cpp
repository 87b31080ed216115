// The path planner against geometry worked out by hand. Unless a test says
// otherwise every axis has 25600 pulses per revolution and 100 mm per
// revolution: 256 steps per millimetre.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "drvparamfile.h"
#include "pathplanner.h"
#include "pathtestutil.h"

namespace {

using namespace pathtest;

constexpr double kPi = 3.14159265358979323846;
constexpr double kEps = 1e-9;

// The single primitive of item i (the test's items have one).
const PathPrimitive& Prim(const PathPlan& plan, int i, int k = 0)
{
    // The at() calls check both indices, so a plan with too few items or primitives fails the test
    // with an exception instead of reading past the end.
    const PathItem& it = plan.items.at(static_cast<size_t>(i));
    // This check does not stop the test: the lookup still goes ahead. An item's primitives sit
    // next to each other from firstPrimitive, so k picks the k-th one.
    EXPECT_LT(k, it.primitiveCount) << "item " << i;
    return plan.primitives.at(static_cast<size_t>(it.firstPrimitive + k));
}

bool Known(const PathItem& it, int axis)
{
    // endKnown is a bit mask with bit a for axis a, counted from zero. 0x3F means all six axes
    // have a known end.
    return (it.endKnown >> axis) & 1;
}

// ---- single-axis modes ---------------------------------------------------------

struct SelfCase {
    const char* what;
    SerialAction item;
    // This is the expected end on the axis that moves, in whole steps counted from zero.
    int64_t endSteps;  // axis 1
    double endMm;
};

TEST(PathPlanner, SingleAxisModesEndOnWholeSteps)
{
    // All rows are planned as one program, so each expected end counts from the row above. For
    // example, 22.5 mm less 4 mm gives 18.5 mm, which is 4736 steps. Adding 100 steps gives 4836
    // steps, which is 4836/256 = 18.890625 mm. The reset ignores its value of 55 and ends on 0.
    const std::vector<SelfCase> cases = {
        {"to 12.5 mm", Self(0, ZORV_SELF_MOVE_TO, 12.5f), 3200, 12.5},
        {"by 10 mm forward", Self(0, ZORV_SELF_MOVE_BY, 10.0f, 1), 5760, 22.5},
        {"by 4 mm reverse", Self(0, ZORV_SELF_MOVE_BY, 4.0f, 0), 4736, 18.5},
        {"by 100 steps forward", Self(0, ZORV_SELF_MOVE_BY, 100.0f, 1, 1), 4836, 18.890625},
        // Half a step rounds away from zero, both ways.
        {"to half a step", Self(0, ZORV_SELF_MOVE_TO, 0.001953125f), 1, 0.00390625},
        {"to minus half a step", Self(0, ZORV_SELF_MOVE_TO, -0.001953125f), -1, -0.00390625},
        {"reset", Self(0, ZORV_SELF_RESET, 55.0f), 0, 0.0},
        // A negative distance forward goes back; reverse turns it round again.
        {"by -3 mm forward", Self(0, ZORV_SELF_MOVE_BY, -3.0f, 1), -768, -3.0},
        {"by -3 mm reverse", Self(0, ZORV_SELF_MOVE_BY, -3.0f, 0), 0, 0.0},
        // What reaches the controller: six mode bits, one direction and one
        // value-type bit (0x41 is "move by", direction 2 is reverse,
        // value type 3 is steps).
        {"mode 0x41, direction 2", Self(0, 0x41, 10.0f, 2), -2560, -10.0},
        {"mode 0x42, value type 3", Self(0, 0x42, 256.0f, 1, 3), 256, 1.0},
    };
    std::vector<SerialAction> items;
    for (const SelfCase& c : cases)
        items.push_back(c.item);
    // The whole case list goes to one Plan call from the zero start. Item i of the plan then
    // matches case i.
    const PathPlan plan = CPathPlanner().Plan(items, PathStart::Zero());
    ASSERT_EQ(plan.items.size(), cases.size());
    // This holds the previous row's end, because each line must start exactly where the item
    // before it stopped.
    double before = 0.0;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const PathItem& it = plan.items[i];
        EXPECT_EQ(it.flags, 0u);
        // Even the reset and the negative moves leave every axis known. Only axis 1 may change.
        EXPECT_EQ(it.endKnown, 0x3F);
        EXPECT_EQ(it.endSteps[0], cases[i].endSteps);
        EXPECT_NEAR(it.endMm[0], cases[i].endMm, kEps);
        for (int a = 1; a < kPathAxes; ++a)
            EXPECT_EQ(it.endSteps[a], 0);
        const PathPrimitive& p = Prim(plan, static_cast<int>(i));
        EXPECT_EQ(p.kind, PathPrimKind::Line);
        EXPECT_NEAR(p.from[0], before, kEps);
        EXPECT_NEAR(p.to[0], cases[i].endMm, kEps);
        before = cases[i].endMm;
    }
}

TEST(PathPlanner, StepsPerMillimetreAreTheControllersRatio)
{
    // 800 pulses over 3 mm: 266.67 steps per millimetre; 10 mm is 2666.67
    // steps, so the axis stops on step 2667 = 10.00125 mm.
    CPathPlanner planner;
    // SetAxis takes a zero-based index, so this sets up the axis that Self(1, ...) moves and
    // endSteps[1] reports.
    planner.SetAxis(1, Drive(0, 3.0f));
    const PathPlan plan = planner.Plan({Self(1, ZORV_SELF_MOVE_TO, 10.0f)}, PathStart::Zero());
    // 10 mm times 800/3 steps per mm is 2666.67, which rounds to the nearest step, 2667.
    EXPECT_EQ(plan.items[0].endSteps[1], 2667);
    EXPECT_NEAR(plan.items[0].endMm[1], 10.00125, kEps);
}

TEST(PathPlanner, AnAxisNumberOfSixOrMoreMovesEveryAxis)
{
    // 6 is the first number past the last axis, and 200 is far past it. Both must give the same
    // move on all six axes.
    for (uint8_t axis : {uint8_t(6), uint8_t(200)}) {
        const PathPlan plan = CPathPlanner().Plan({Self(axis, ZORV_SELF_MOVE_TO, 1.0f)}, PathStart::Zero());
        for (int a = 0; a < kPathAxes; ++a)
            EXPECT_EQ(plan.items[0].endSteps[a], 256) << "axis byte " << int(axis) << ", axis " << a + 1;
        // Six axes on their own speed profiles: not one straight line.
        EXPECT_EQ(plan.items[0].flags, kPathIndependentAxes);
    }
}

TEST(PathPlanner, ContinuousMoveIsARayAndLeavesTheAxisUnknownUntilAnAbsoluteMove)
{
    // The plan is traced item by item. Item 0 ends at 2 mm. Item 1 runs axis 1 on with no end.
    // Item 2 moves relative to an unknown start. Item 3 places the axis again at 5 mm, which is
    // 1280 steps. Item 4 adds 1 mm to reach 1536. Item 5 runs axis 2 in reverse.
    const PathPlan plan = CPathPlanner().Plan(
        {
            Self(0, ZORV_SELF_MOVE_TO, 2.0f), Self(0, ZORV_SELF_MOVE, 0.0f, 1),  // runs on forward
            Self(0, ZORV_SELF_MOVE_BY, 5.0f),                                    // from where? unknown
            Self(0, ZORV_SELF_MOVE_TO, 5.0f),                                    // placed again
            Self(0, ZORV_SELF_MOVE_BY, 1.0f), Self(1, ZORV_SELF_MOVE, 0.0f, 0),  // axis 2 in reverse
        },
        PathStart::Zero());
    // Speed 100 is 1 rad/s of the motor: 100 mm / (2 pi) per second.
    const double mmPerSecond = 100.0 / (2.0 * kPi);

    const PathPrimitive& ray = Prim(plan, 1);
    EXPECT_EQ(ray.kind, PathPrimKind::Ray);
    EXPECT_NEAR(ray.from[0], 2.0, kEps);
    // dir holds a velocity in millimetres per second, not a unit vector. Here that is about 15.915
    // mm/s along axis 1 only.
    EXPECT_NEAR(ray.dir[0], mmPerSecond, 1e-9);
    for (int a = 1; a < kPathAxes; ++a)
        EXPECT_EQ(ray.dir[a], 0.0);
    EXPECT_EQ(plan.items[1].flags, kPathContinuous);
    EXPECT_FALSE(Known(plan.items[1], 0));
    // A lost axis reports NaN millimetres rather than its last known position.
    EXPECT_TRUE(std::isnan(plan.items[1].endMm[0]));
    // Only the axis that runs on becomes unknown. Axis 2 keeps its known end.
    EXPECT_TRUE(Known(plan.items[1], 1));

    EXPECT_EQ(plan.items[2].flags, kPathStartUnknown);
    EXPECT_FALSE(Known(plan.items[2], 0));

    // The absolute target still counts as starting from an unknown place, so the flag stays set.
    // Its end, though, is known again.
    EXPECT_EQ(plan.items[3].flags, kPathStartUnknown);
    EXPECT_TRUE(Known(plan.items[3], 0));
    EXPECT_EQ(plan.items[3].endSteps[0], 1280);

    // With the start known again, the relative move is plain: 1280 + 256 = 1536.
    EXPECT_EQ(plan.items[4].flags, 0u);
    EXPECT_EQ(plan.items[4].endSteps[0], 1536);

    EXPECT_NEAR(Prim(plan, 5).dir[1], -mmPerSecond, 1e-9);
    // A reverse continuous move flips the sign of the velocity and loses that axis in turn.
    EXPECT_FALSE(Known(plan.items[5], 1));
}

// ---- synchronized moves ----------------------------------------------------------

TEST(PathPlanner, LinesInterpolateAndRelativeLinesKeepTheirDirections)
{
    // The items chain as follows. Item 0 goes to (30, 40). Item 1 moves 10 mm back on axis 1 and
    // 10 mm on on axis 2, reaching (20, 50). Item 2 returns axis 1 to 0 and moves axis 3 to 10 mm.
    // Item 3 runs axis 4 on during a line to (1, 1). Item 4 resets axis 3.
    const PathPlan plan = CPathPlanner().Plan(
        {
            Syn({{0, ZORV_SYN_LINE_TO, 30.0f}, {1, ZORV_SYN_LINE_TO, 40.0f}}),
            Syn({{0, ZORV_SYN_LINE_BY, 10.0f, 0}, {1, ZORV_SYN_LINE_BY, 10.0f, 1}}),
            Syn({{0, ZORV_SYN_LINE_TO, 0.0f}, {2, ZORV_SYN_MOVE_TO, 10.0f}}),
            Syn({{0, ZORV_SYN_LINE_TO, 1.0f}, {1, ZORV_SYN_LINE_TO, 1.0f}, {3, ZORV_SYN_MOVE, 0.0f}}),
            Syn({{2, ZORV_SYN_RESET, 0.0f}}),
        },
        PathStart::Zero());
    const PathPrimitive& l0 = Prim(plan, 0);
    EXPECT_EQ(l0.kind, PathPrimKind::Line);
    EXPECT_NEAR(l0.to[0], 30.0, kEps);
    EXPECT_NEAR(l0.to[1], 40.0, kEps);
    EXPECT_EQ(plan.items[0].flags, 0u);

    // The reverse direction bit makes the relative distance negative on axis 1 only: 30 - 10 = 20
    // mm, while axis 2 goes 40 + 10 = 50 mm.
    EXPECT_EQ(plan.items[1].endSteps[0], 20 * 256);
    EXPECT_EQ(plan.items[1].endSteps[1], 50 * 256);
    EXPECT_EQ(plan.items[1].flags, 0u);

    // A line and a plain move beside it: each on its own profile.
    EXPECT_EQ(plan.items[2].flags, kPathIndependentAxes);
    EXPECT_EQ(plan.items[2].endSteps[2], 2560);

    // A line with a continuous axis: the line, and a ray from its start.
    EXPECT_EQ(plan.items[3].flags, kPathContinuous);
    ASSERT_EQ(plan.items[3].primitiveCount, 2);
    EXPECT_EQ(Prim(plan, 3, 0).kind, PathPrimKind::Line);
    EXPECT_EQ(Prim(plan, 3, 1).kind, PathPrimKind::Ray);
    // The ray starts where the line starts. Axis 1 is at 0 there, from item 2.
    EXPECT_NEAR(Prim(plan, 3, 1).from[0], 0.0, kEps);

    // The reset takes axis 3 from 2560 steps back to 0.
    EXPECT_EQ(plan.items[4].endSteps[2], 0);
}

// Start at (10, 0) on axes 1 and 2, then one arc.
PathPlan ArcFrom(double x, double y, const SerialAction& arc, CPathPlanner planner = CPathPlanner())
{
    // Item 0 is a line to (x, y) and item 1 is the arc under test. The checks therefore always
    // read item 1 and primitive 1.
    return planner.Plan(
        {Syn({{0, ZORV_SYN_LINE_TO, static_cast<float>(x)}, {1, ZORV_SYN_LINE_TO, static_cast<float>(y)}}), arc},
        PathStart::Zero());
}

// The sweep's sign gives the turn: positive is counter-clockwise and negative is clockwise. r0 and
// r1 are the radii at the start and at the end.
struct ArcCase {
    const char* what;
    double x0, y0;  // start (mm)
    SerialAction item;
    double cx, cy, r0, r1;  // centre and radii (mm)
    double sweep;           // radians
    double midX, midY;      // point half way
    double endX, endY;
};

TEST(PathPlanner, ArcsByCentreAndByThirdPointInBothDirections)
{
    // On the spiral from radius 10 to 20, the half-way point lies at 45 degrees with radius 15.
    // Its two coordinates are each 15 times the square root of one half, about 10.607.
    const double s45 = 15.0 * std::sqrt(0.5);
    // The last three Syn arguments are the helper point's x and y and its meaning. 0 means the
    // point is a centre; 1 means it is a point on the arc. With the through-point (10, 10) between
    // (0, 0) and (20, 0), the centre comes out at (10, 0). The turn there is half a circle
    // clockwise.
    const std::vector<ArcCase> cases = {
        {"centre, forward: counter-clockwise", 10, 0,
         Syn({{0, ZORV_SYN_ARC_TO, 0.0f, 1}, {1, ZORV_SYN_ARC_TO, 10.0f}}, 0.0f, 0.0f, 0), 0, 0, 10, 10, kPi / 2,
         10 * std::sqrt(0.5), 10 * std::sqrt(0.5), 0, 10},
        {"centre, reverse: clockwise the long way", 10, 0,
         Syn({{0, ZORV_SYN_ARC_TO, 0.0f, 0}, {1, ZORV_SYN_ARC_TO, 10.0f}}, 0.0f, 0.0f, 0), 0, 0, 10, 10, -1.5 * kPi,
         -10 * std::sqrt(0.5), -10 * std::sqrt(0.5), 0, 10},
        // "By": distances keep their sign whatever the direction bits; the
        // centre is relative to the start.
        {"centre, by, reverse", 10, 0,
         Syn({{0, ZORV_SYN_ARC_BY, -10.0f, 0}, {1, ZORV_SYN_ARC_BY, 10.0f, 0}}, -10.0f, 0.0f, 0), 0, 0, 10, 10,
         -1.5 * kPi, -10 * std::sqrt(0.5), -10 * std::sqrt(0.5), 0, 10},
        {"through (10, 10): clockwise over the top", 0, 0,
         Syn({{0, ZORV_SYN_ARC_TO, 20.0f}, {1, ZORV_SYN_ARC_TO, 0.0f}}, 10.0f, 10.0f, 1), 10, 0, 10, 10, -kPi, 10, 10,
         20, 0},
        {"through (10, -10): counter-clockwise underneath", 0, 0,
         Syn({{0, ZORV_SYN_ARC_TO, 20.0f}, {1, ZORV_SYN_ARC_TO, 0.0f}}, 10.0f, -10.0f, 1), 10, 0, 10, 10, kPi, 10, -10,
         20, 0},
        {"through a point relative to the start", 5, 5,
         Syn({{0, ZORV_SYN_ARC_BY, 20.0f}, {1, ZORV_SYN_ARC_BY, 0.0f}}, 10.0f, -10.0f, 1), 15, 5, 10, 10, kPi, 15, -5,
         25, 5},
        // The end off the circle: the radius grows from 10 to 20 on the way.
        {"spiral", 10, 0, Syn({{0, ZORV_SYN_ARC_TO, 0.0f, 1}, {1, ZORV_SYN_ARC_TO, 20.0f}}, 0.0f, 0.0f, 0), 0, 0, 10,
         20, kPi / 2, s45, s45, 0, 20},
        // Back to the start: a full circle.
        {"full circle", 10, 0, Syn({{0, ZORV_SYN_ARC_TO, 10.0f, 1}, {1, ZORV_SYN_ARC_TO, 0.0f}}, 0.0f, 0.0f, 0), 0, 0,
         10, 10, 2 * kPi, -10, 0, 10, 0},
    };
    // Each case is planned on its own, so nothing carries over between the arcs.
    for (const ArcCase& c : cases) {
        SCOPED_TRACE(c.what);
        const PathPlan plan = ArcFrom(c.x0, c.y0, c.item);
        const PathItem& it = plan.items[1];
        EXPECT_EQ(it.flags, 0u);
        const PathPrimitive& p = Prim(plan, 1);
        ASSERT_EQ(p.kind, PathPrimKind::Arc);
        EXPECT_EQ(p.arc.axisX, 0);
        EXPECT_EQ(p.arc.axisY, 1);
        EXPECT_NEAR(p.arc.cx, c.cx, kEps);
        EXPECT_NEAR(p.arc.cy, c.cy, kEps);
        EXPECT_NEAR(p.arc.r0, c.r0, kEps);
        EXPECT_NEAR(p.arc.r1, c.r1, kEps);
        EXPECT_NEAR(p.arc.sweep, c.sweep, kEps);
        // PointAt takes a fraction of the primitive from 0 to 1. At 0.5 this gives half the sweep,
        // with the radius half way between r0 and r1.
        const PathVec mid = p.PointAt(0.5);
        EXPECT_NEAR(mid[0], c.midX, 1e-9);
        EXPECT_NEAR(mid[1], c.midY, 1e-9);
        const PathVec end = p.PointAt(1.0);
        EXPECT_NEAR(end[0], c.endX, 1e-9);
        EXPECT_NEAR(end[1], c.endY, 1e-9);
        // The end in steps is the end in millimetres times 256, rounded. For example, (0, 10)
        // becomes (0, 2560).
        EXPECT_EQ(it.endSteps[0], std::llround(c.endX * 256));
        EXPECT_EQ(it.endSteps[1], std::llround(c.endY * 256));
    }
}

// A through-point on the line (0,0)–(20,0) defines no circle. A single arc axis has no plane. In
// both cases the planner draws a line to the target and sets kPathArcAsLine.
TEST(PathPlanner, ArcModesThatMakeNoCircleMoveAsALine)
{
    // Collinear third point; a single axis in an arc mode.
    const PathPlan collinear =
        ArcFrom(0, 0, Syn({{0, ZORV_SYN_ARC_TO, 20.0f}, {1, ZORV_SYN_ARC_TO, 0.0f}}, 10.0f, 0.0f, 1));
    EXPECT_EQ(collinear.items[1].flags, kPathArcAsLine);
    EXPECT_EQ(Prim(collinear, 1).kind, PathPrimKind::Line);
    // 20 mm is 5120 steps, so the line still reaches the arc's target.
    EXPECT_EQ(collinear.items[1].endSteps[0], 20 * 256);

    const PathPlan single = ArcFrom(0, 0, Syn({{0, ZORV_SYN_ARC_TO, 5.0f}}, 1.0f, 1.0f, 0));
    EXPECT_EQ(single.items[1].flags, kPathArcAsLine);
    EXPECT_EQ(Prim(single, 1).kind, PathPrimKind::Line);
}

// The plan axes given to Syn are X = 1 and Y = 0. The planner still puts X on axis 1, so the sweep
// matches the unswapped quarter circle.
TEST(PathPlanner, TheArcPlaneIsTheTwoLowestArcAxes)
{
    // The item names Y as its synchronized X axis: the controller never
    // sees that and takes axis 1 as X all the same.
    const PathPlan swapped =
        ArcFrom(10, 0, Syn({{0, ZORV_SYN_ARC_TO, 0.0f, 1}, {1, ZORV_SYN_ARC_TO, 10.0f}}, 0.0f, 0.0f, 0, 1, 0));
    EXPECT_EQ(swapped.items[1].flags, kPathArcPlaneDiffers);
    EXPECT_EQ(Prim(swapped, 1).arc.axisX, 0);
    EXPECT_NEAR(Prim(swapped, 1).arc.sweep, kPi / 2, kEps);

    // Axes 3 and 5, with a line of axis 2 beside the arc (a helix).
    const PathPlan plan = CPathPlanner().Plan(
        {Syn({{2, ZORV_SYN_ARC_TO, 10.0f, 1}, {4, ZORV_SYN_ARC_TO, 10.0f}, {1, ZORV_SYN_LINE_TO, 4.0f}}, 10.0f, 0.0f, 0,
             2, 4)},
        PathStart::Zero());
    const PathPrimitive& p = Prim(plan, 0);
    ASSERT_EQ(p.kind, PathPrimKind::Arc);
    EXPECT_EQ(p.arc.axisX, 2);
    EXPECT_EQ(p.arc.axisY, 4);
    EXPECT_NEAR(p.arc.cx, 10.0, kEps);
    EXPECT_NEAR(p.arc.sweep, -kPi / 2 + 2 * kPi, kEps);  // (0,0) -> (10,10) about (10,0), counter-clockwise
    EXPECT_EQ(plan.items[0].flags, kPathIndependentAxes);
    // The line beside the arc moves in step with it. Half way round the arc, axis 2 is at half of
    // 4 mm.
    EXPECT_NEAR(p.PointAt(0.5)[1], 2.0, kEps);
}

TEST(PathPlanner, ArcInStepsIsScaledToMillimetres)
{
    // Targets and centre in steps: the arc's units are steps, 1/256 mm each.
    const PathPlan plan =
        ArcFrom(10, 0, Syn({{0, ZORV_SYN_ARC_TO, 0.0f, 1, 1}, {1, ZORV_SYN_ARC_TO, 2560.0f, 1, 1}}, 0.0f, 0.0f, 0));
    const PathPrimitive& p = Prim(plan, 1);
    ASSERT_EQ(p.kind, PathPrimKind::Arc);
    EXPECT_NEAR(p.arc.r0, 2560.0, kEps);
    // 1/256 mm per step on each arc axis keeps the circle round when it is drawn in millimetres.
    EXPECT_NEAR(p.arc.mmPerUnitX, 1.0 / 256, 1e-15);
    EXPECT_TRUE(p.arc.IsCircularInMm());
    // PointAt returns millimetres even though the arc is stored in steps.
    EXPECT_NEAR(p.PointAt(1.0)[1], 10.0, 1e-9);
}

// ---- moves the controller ignores --------------------------------------------------

TEST(PathPlanner, UnplaceableAndIgnoredMovesAreFlaggedAndTheAxisHolds)
{
    // Axis 2 without travel per revolution, axis 3 with an invalid microstep
    // code, axis 4's drive off, axis 5 with reset speed 0.
    CPathPlanner planner;
    planner.SetAxis(1, Drive(5, 0.0f));
    planner.SetAxis(2, Drive(15, 100.0f));
    planner.SetAxis(3, Drive(5, 100.0f, 0));
    planner.SetAxis(4, Drive(5, 100.0f, 1, 0));
    // A NaN target gives the planner no number to place on axis 1.
    SerialAction nan = Self(0, ZORV_SELF_MOVE_TO, std::numeric_limits<float>::quiet_NaN());

    struct Case {
        const char* what;
        SerialAction item;
        uint32_t flags;
        // This is a bit mask of the axes that could not be placed, with bit a for axis a counted
        // from zero. For example, 0x02 is axis 2.
        uint8_t unplaceable;
        PathMarkerKind marker;  // None: the item draws a line
    };
    // In the last two rows, axes 1 and 2 move together while axis 2 cannot be placed. Axis 1 still
    // draws its part. The arc row also falls back to a line.
    const std::vector<Case> cases = {
        {"mm on an axis without travel", Self(1, ZORV_SELF_MOVE_TO, 10.0f), kPathUnplaceable, 0x02,
         PathMarkerKind::Unplaceable},
        {"invalid microstep code, even in steps", Self(2, ZORV_SELF_MOVE_TO, 10.0f, 1, 1), kPathUnplaceable, 0x04,
         PathMarkerKind::Unplaceable},
        {"no number", nan, kPathUnplaceable, 0x01, PathMarkerKind::Unplaceable},
        {"drive off", Self(3, ZORV_SELF_MOVE_TO, 10.0f), kPathDriveOff, 0, PathMarkerKind::NoMotion},
        {"speed 0", Self(0, ZORV_SELF_MOVE_TO, 10.0f, 1, 0, 0), kPathSpeedZero, 0, PathMarkerKind::NoMotion},
        {"reset with speed 0 and reset speed 0", Self(4, ZORV_SELF_RESET, 0.0f, 1, 0, 0), kPathSpeedZero, 0,
         PathMarkerKind::NoMotion},
        {"mode 4 in the single-axis coding", Self(0, 4, 10.0f), kPathUnknownMode, 0, PathMarkerKind::NoMotion},
        {"mode 9 in the synchronized coding", Syn({{0, 9, 10.0f}}), kPathUnknownMode, 0, PathMarkerKind::NoMotion},
        {"an unplaceable axis beside a moving one", Syn({{0, ZORV_SYN_LINE_TO, 10.0f}, {1, ZORV_SYN_LINE_TO, 10.0f}}),
         kPathUnplaceable, 0x02, PathMarkerKind::None},
        {"an arc that loses an axis", Syn({{0, ZORV_SYN_ARC_TO, 10.0f}, {1, ZORV_SYN_ARC_TO, 10.0f}}, 5.0f, 0.0f, 0),
         kPathUnplaceable | kPathArcAsLine, 0x02, PathMarkerKind::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again from zero, so one case's held axis cannot affect the next.
        const PathPlan plan = planner.Plan({c.item}, PathStart::Zero());
        const PathItem& it = plan.items[0];
        EXPECT_EQ(it.flags, c.flags);
        EXPECT_EQ(it.unplaceableAxes, c.unplaceable);
        // A move that cannot be made or is ignored leaves every axis known and unchanged.
        EXPECT_EQ(it.endKnown, 0x3F);
        for (int a = 1; a < kPathAxes; ++a)
            EXPECT_EQ(it.endSteps[a], 0) << "axis " << a + 1;
        const PathPrimitive& p = Prim(plan, 0);
        if (c.marker == PathMarkerKind::None) {
            EXPECT_EQ(p.kind, PathPrimKind::Line);
            // The axis that can be placed still reaches 10 mm, which is 2560 steps.
            EXPECT_EQ(it.endSteps[0], 2560);
        } else {
            EXPECT_EQ(p.kind, PathPrimKind::Marker);
            EXPECT_EQ(p.marker, c.marker);
            // A marker means axis 1 stayed at step 0.
            EXPECT_EQ(it.endSteps[0], 0);
        }
    }

    // Steps on the axis without travel: it moves, but has no millimetres.
    const PathPlan steps = planner.Plan({Self(1, ZORV_SELF_MOVE_TO, 500.0f, 1, 1)}, PathStart::Zero());
    EXPECT_EQ(steps.items[0].flags, kPathNoMmScale);
    EXPECT_TRUE(Known(steps.items[0], 1));
    EXPECT_EQ(steps.items[0].endSteps[1], 500);
    EXPECT_TRUE(std::isnan(steps.items[0].endMm[1]));

    // A reset with speed 0 takes the axis's reset speed.
    const PathPlan reset =
        planner.Plan({Self(0, ZORV_SELF_MOVE_TO, 1.0f), Self(0, ZORV_SELF_RESET, 0.0f, 1, 0, 0)}, PathStart::Zero());
    EXPECT_EQ(reset.items[1].flags, 0u);
    EXPECT_EQ(reset.items[1].endSteps[0], 0);

    // Drives not looked at: axis 4 moves.
    planner.SetHonourDriveEnable(false);
    EXPECT_EQ(planner.Plan({Self(3, ZORV_SELF_MOVE_TO, 10.0f)}, PathStart::Zero()).items[0].endSteps[3], 2560);
}

// ---- items that do not move, reset-table calls --------------------------------------

TEST(PathPlanner, ItemsThatDoNotMoveAreMarkersWhereTheyHappen)
{
    // Between the two moves to 3 mm sit a port write, a delay, a pause and an item of kind 7. The
    // second move then finds axis 1 already at 3 mm.
    const PathPlan plan = CPathPlanner().Plan({Self(0, ZORV_SELF_MOVE_TO, 3.0f), Word(ZORV_ITEM_PORTOUT, 0x0405),
                                               Word(ZORV_ITEM_DELAY, 500), Word(ZORV_ITEM_PAUSE), Word(7),
                                               Self(0, ZORV_SELF_MOVE_TO, 3.0f)},
                                              PathStart::Zero());
    // Kind 7 falls under Other. The repeated move to the same place becomes a NoMotion marker.
    const PathMarkerKind expected[] = {PathMarkerKind::PortOut, PathMarkerKind::Delay, PathMarkerKind::Pause,
                                       PathMarkerKind::Other, PathMarkerKind::NoMotion};
    for (int i = 1; i <= 5; ++i) {
        const PathPrimitive& p = Prim(plan, i);
        EXPECT_EQ(p.kind, PathPrimKind::Marker) << i;
        EXPECT_EQ(p.marker, expected[i - 1]) << i;
        // Every marker is placed at the position where it happens: 3 mm on axis 1, which is 768
        // steps.
        EXPECT_NEAR(p.from[0], 3.0, kEps) << i;
        EXPECT_EQ(plan.items[i].flags, 0u) << i;
        EXPECT_EQ(plan.items[i].endSteps[0], 768) << i;
    }
}

TEST(PathPlanner, ResetTableCallsFollowTheResetTableWhenKnown)
{
    const std::vector<SerialAction> table = {Self(0, ZORV_SELF_MOVE_TO, 20.0f), Word(ZORV_ITEM_RESET),
                                             Self(1, ZORV_SELF_MOVE_BY, 1.0f)};
    CPathPlanner planner;
    // With no reset table set, the call's outcome is not known. It leaves every axis unknown, and
    // the relative move after it stays unknown too.
    const PathPlan unknown = planner.Plan(table, PathStart::Zero());
    EXPECT_EQ(unknown.items[1].flags, kPathResetTableUnknown);
    EXPECT_EQ(unknown.items[1].endKnown, 0);
    EXPECT_EQ(Prim(unknown, 1).marker, PathMarkerKind::ResetCall);
    EXPECT_EQ(unknown.items[2].endKnown, 0);

    // The table resets axis 1, moves axis 2 to 5 mm (1280 steps) and delays. The call's end must
    // take these values.
    planner.SetResetTable(
        {Self(0, ZORV_SELF_RESET, 0.0f), Syn({{1, ZORV_SYN_MOVE_TO, 5.0f}}), Word(ZORV_ITEM_DELAY, 10)});
    const PathPlan known = planner.Plan(table, PathStart::Zero());
    const PathItem& call = known.items[1];
    EXPECT_EQ(call.flags, 0u);
    EXPECT_EQ(call.endKnown, 0x3F);
    EXPECT_EQ(call.endSteps[0], 0);
    EXPECT_EQ(call.endSteps[1], 1280);
    // resetItem is -1 for the call's own marker. Otherwise it is the index within the reset table.
    ASSERT_EQ(call.primitiveCount, 4);  // the call's marker, then one per reset-table item
    EXPECT_EQ(Prim(known, 1, 0).resetItem, -1);
    EXPECT_EQ(Prim(known, 1, 1).resetItem, 0);
    // The first reset-table primitive starts where the program stood before the call, at 20 mm.
    EXPECT_NEAR(Prim(known, 1, 1).from[0], 20.0, kEps);
    EXPECT_EQ(Prim(known, 1, 2).resetItem, 1);
    EXPECT_EQ(Prim(known, 1, 3).marker, PathMarkerKind::Delay);
    // All four primitives belong to program item 1, the call.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(Prim(known, 1, k).item, 1);
    // The relative move after the call counts from the table's end: 5 + 1 mm = 1536 steps.
    EXPECT_EQ(known.items[2].endSteps[1], 1536);

    // The reset table itself holds kinds 0-3 only.
    const PathPlan reset =
        planner.Plan({Word(ZORV_ITEM_PAUSE), Word(ZORV_ITEM_RESET)}, PathStart::Zero(), PathTable::Reset);
    EXPECT_EQ(reset.items[0].flags, kPathNotInResetTable);
    EXPECT_EQ(reset.items[1].flags, kPathNotInResetTable);
}

// ---- start ---------------------------------------------------------------------------

TEST(PathPlanner, StartsWhereTheAxesStand)
{
    CPathPlanner planner;
    // 12.3 mm is 3148.8 steps: the axis stands on step 3149.
    const PathStart s = planner.StartFromMm({12.3, -1.0, 0, 0, 0, 0});
    EXPECT_EQ(s.steps[0], 3149);
    EXPECT_EQ(s.steps[1], -256);
    const PathPlan plan = planner.Plan({Self(0, ZORV_SELF_MOVE_BY, 1.0f)}, s);
    EXPECT_EQ(plan.startSteps[0], 3149);
    // The plan's start in millimetres comes back from the rounded step, 3149/256 = 12.30078 mm,
    // not from 12.3.
    EXPECT_NEAR(plan.startMm[0], 3149.0 / 256, kEps);
    // 3149 + 256 = 3405.
    EXPECT_EQ(plan.items[0].endSteps[0], 3405);

    DevStatus st{};
    st.axis[2].stepPosition = -77;
    st.axis[5].stepPosition = 123456;
    // A status snapshot gives exact step positions, so all six axes start known.
    const PathStart fromStatus = PathStart::FromStatus(st);
    EXPECT_EQ(fromStatus.steps[2], -77);
    EXPECT_EQ(fromStatus.steps[5], 123456);
    EXPECT_EQ(fromStatus.known, 0x3F);
}

TEST(PathPlanner, TargetsStayWithinTheControllersStepRange)
{
    // 1e7 mm would be 2.56e9 steps; the controller holds +-2e9.
    const PathPlan plan =
        CPathPlanner().Plan({Self(0, ZORV_SELF_MOVE_TO, 1e7f), Self(0, ZORV_SELF_MOVE_TO, -1e7f)}, PathStart::Zero());
    EXPECT_EQ(plan.items[0].endSteps[0], 2000000000);
    EXPECT_EQ(plan.items[1].endSteps[0], -2000000000);
}

TEST(PathPlanner, ParametersComeFromTheDriverParameterRecords)
{
    CDrvParamRecords records;
    // These are zero-based record indices, read as axes 1 and 2.
    records[0] = Drive(7, 4.0f);       // 1000 pulses / 4 mm = 250 steps per mm
    records[1] = Drive(5, 100.0f, 0);  // drive off
    const CPathPlanner planner(records);
    EXPECT_EQ(planner.Axis(0).pulsesPerRev, 1000u);
    // steps per millimetre is pulses per revolution divided by travel per revolution: 1000 / 4 =
    // 250.
    EXPECT_EQ(planner.Axis(0).stepsPerMm, 250.0);
    EXPECT_FALSE(planner.Axis(1).driveOn);
    // The records' defaults keep their drives off.
    EXPECT_FALSE(planner.Axis(2).driveOn);
    // 2 mm at 250 steps per mm is 500 steps.
    EXPECT_EQ(planner.Plan({Self(0, ZORV_SELF_MOVE_TO, 2.0f)}, PathStart::Zero()).items[0].endSteps[0], 500);
}

TEST(PathPlanner, PlanningAgainIntoTheSamePlanReplacesIt)
{
    // PlanInto is called on a const planner, so one set of axes can plan into a plan supplied by
    // the caller.
    const CPathPlanner planner;
    PathPlan plan;
    planner.PlanInto({Self(0, ZORV_SELF_MOVE_TO, 1.0f), Word(ZORV_ITEM_DELAY, 5)}, PathStart::Zero(), &plan);
    planner.PlanInto({Self(1, ZORV_SELF_MOVE_TO, 2.0f)}, planner.StartFromMm({1, 0, 0, 0, 0, 0}), &plan);
    // The earlier plan had two items and two primitives. None of them may remain.
    ASSERT_EQ(plan.items.size(), 1u);
    ASSERT_EQ(plan.primitives.size(), 1u);
    EXPECT_EQ(plan.startSteps[0], 256);
    // Axis 1 keeps its start of 256 steps from StartFromMm. Only axis 2 goes to 2 mm = 512.
    EXPECT_EQ(plan.items[0].endSteps[0], 256);
    EXPECT_EQ(plan.items[0].endSteps[1], 512);
    // Primitive item indices count from zero again in the replacing plan.
    EXPECT_EQ(plan.primitives[0].item, 0);
}

TEST(PathPlanner, FlagAndKindNames)
{
    // The flag names are looked up by bit index, from 0 to kPathFlagCount - 1.
    EXPECT_STREQ(PathFlagName(0), "unplaceable");
    EXPECT_STREQ(PathFlagName(kPathFlagCount - 1), "not-in-reset-table");
    // An index past the last flag yields an empty name rather than failing.
    EXPECT_STREQ(PathFlagName(kPathFlagCount), "");
    EXPECT_STREQ(PathKindName(1), "multi-axis");
    // A kind number with no name falls back to "unknown".
    EXPECT_STREQ(PathKindName(6), "unknown");
}

}  // namespace
