// Where a table takes the machine: for every item of an action table (and,
// through its reset-table calls, of the reset table) the path it moves
// through in millimetres per axis, and the step position where it ends.
//
// The rules are the controller's, as the simulated controller models them:
// - a target becomes whole steps where the item starts: "to" = round(target
//   x steps per millimetre), "by" = round(start + distance), the distance
//   negated when the direction is reverse (an arc's distance keeps its own
//   sign: its direction bit is its sense of rotation); reset goes to step 0;
// - steps per millimetre = pulses per revolution of the microstep code /
//   travel per revolution, in double precision (the controller's own ratio,
//   not the single-precision table of the driver parameter editor);
// - a synchronized item's arc plane is the two lowest axes in an arc mode
//   (X the lower), whatever the item names as its synchronized axes (those
//   never reach the controller); its third point is the centre (type 0,
//   forward direction of X = counter-clockwise) or a point the arc passes
//   through, relative to the start when X's mode is "arc by"; an end off the
//   circle makes a spiral from the start radius to the end radius; collinear
//   points, a zero radius or a single arc axis move as a line;
// - a move the controller ignores leaves its axis where it is: a mode
//   outside the item's coding, an axis whose drive is off, speed 0 (a reset
//   with speed 0 takes the axis's reset speed), an invalid microstep code, a
//   millimetre target on an axis without travel per revolution;
// - a continuous move does not hold the table up: the axis runs on, so its
//   position is unknown from then on until an absolute move (to, reset)
//   places it again.
//
// The planner never guesses: what it cannot know is NaN (millimetres) or
// outside the known mask (steps), and the item carries a flag saying why.
//
// Widget-free, with one vector of items and one of primitives: a table of
// 1200 items plans in about a millisecond (bench/pathplan).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "zorvrecords.h"

class CDrvParamRecords;

constexpr int kPathAxes = ZORV_AXIS_COUNT;

// Millimetres per axis (index 0 = axis 1). NaN: not known, or the axis has no
// millimetre scale.
using PathVec = std::array<double, kPathAxes>;
// Step positions per axis, valid where the matching bit of a known mask is set.
using PathSteps = std::array<int64_t, kPathAxes>;

enum class PathPrimKind : uint8_t {
    Line,   // from -> to (the axes of one item, drawn as a straight segment)
    Arc,    // from -> to along `arc` in its plane; other axes go from -> to
    Ray,    // from `from` in direction `dir`, without end (a continuous move)
    Marker  // an item that does not move, at `from`
};

enum class PathMarkerKind : uint8_t {
    None,         // not a marker
    PortOut,      // kind 2
    Delay,        // kind 3
    ResetCall,    // kind 4: where the reset table is called
    Pause,        // kind 5
    NoMotion,     // a move item that moves nothing (already there, or every axis "无运动")
    Unplaceable,  // a move item none of whose axes can be placed or moved
    Other         // an item kind outside 0-5, or one the reset table cannot hold
};

// A circular (or spiral) arc in the plane of two axes. Coordinates are in the
// arc's own units: millimetres for an axis whose target is in millimetres,
// steps for one whose target is in steps; mmPerUnit turns them into
// millimetres (1 for millimetres, NaN for an axis without millimetre scale).
struct PathArc {
    int axisX = -1, axisY = -1;  // 0-5, axisX < axisY
    double cx = 0.0, cy = 0.0;   // centre
    double r0 = 0.0, r1 = 0.0;   // radius at the start and at the end
    double startAngle = 0.0;     // radians, from +X towards +Y
    double sweep = 0.0;          // radians: > 0 counter-clockwise, < 0 clockwise; +-2 pi a full circle
    double mmPerUnitX = 1.0, mmPerUnitY = 1.0;

    // Point at fraction f (0 start, 1 end) of the way, in millimetres of the
    // two axes (angle and radius both advance linearly with f, as the
    // controller moves it).
    void PointAt(double f, double* xMm, double* yMm) const;
    // True when the arc is a true circle arc in millimetres: the same radius
    // at both ends and the same scale on both axes.
    bool IsCircularInMm() const;
};

struct PathPrimitive {
    PathPrimKind kind = PathPrimKind::Marker;
    PathMarkerKind marker = PathMarkerKind::None;
    int item = -1;       // index of the item in the planned table
    int resetItem = -1;  // index in the reset table when it belongs to a reset-table call
    PathVec from{};      // Line, Arc: start; Ray: origin; Marker: position
    PathVec to{};        // Line, Arc: end; Ray, Marker: equal to from
    PathVec dir{};       // Ray: millimetres per second at the commanded speed (0 on axes that stay)
    PathArc arc;         // Arc only

    // Position at fraction f (0-1): a line and the axes off an arc's plane
    // interpolate linearly, the arc's axes follow the arc; a ray gives
    // from + f * dir; a marker its position.
    PathVec PointAt(double f) const;
};

// Why an item is drawn as it is (bits of PathItem::flags).
enum PathItemFlag : uint32_t {
    kPathUnplaceable = 1u << 0,        // an axis's target cannot become steps: millimetres on an axis without
                                       // travel per revolution, an invalid microstep code, a target that is no
                                       // number; the controller ignores that axis's move (it holds)
    kPathSpeedZero = 1u << 1,          // a move with speed 0 (a reset: and reset speed 0); ignored, the axis holds
    kPathDriveOff = 1u << 2,           // a move of an axis whose drive is off; ignored, the axis holds
    kPathUnknownMode = 1u << 3,        // a mode code outside the item's coding; ignored, the axis holds
    kPathStartUnknown = 1u << 4,       // an axis the item moves has no known position at its start
    kPathContinuous = 1u << 5,         // a continuous move: drawn as a ray, the axis's position unknown afterwards
    kPathArcAsLine = 1u << 6,          // arc modes that move as a line (one arc axis, collinear points, zero radius)
    kPathArcPlaneDiffers = 1u << 7,    // the arc's plane (its two lowest arc axes) is not the item's
                                       // synchronized X and Y axes in that order
    kPathResetTableUnknown = 1u << 8,  // a reset-table call without a known reset table: every axis unknown after it
    kPathNoMmScale = 1u << 9,          // an axis it moves has no millimetre scale: known in steps only
    kPathIndependentAxes = 1u << 10,   // several axes move without interpolating together: the segment joins
                                       // start and end, the real path between may bend
    kPathNotInResetTable = 1u << 11    // a kind the reset table cannot hold (the controller refuses it); skipped
};
constexpr int kPathFlagCount = 12;

// "unplaceable", "speed-zero", "drive-off", "unknown-mode", "start-unknown",
// "continuous", "arc-as-line", "arc-plane-differs", "reset-table-unknown",
// "no-mm-scale", "independent-axes", "not-in-reset-table" for bits 0-11; ""
// beyond.
const char* PathFlagName(int bit);
// "single-axis", "multi-axis", "port-output", "delay", "reset-table",
// "pause" for kinds 0-5, "unknown" beyond.
const char* PathKindName(uint8_t kind);

struct PathItem {
    int index = -1;
    uint8_t kind = 0;
    uint32_t flags = 0;           // PathItemFlag bits, of its reset-table items too for a call
    uint8_t unplaceableAxes = 0;  // bit a: axis a+1's move could not be placed
    PathVec startMm{}, endMm{};
    PathSteps startSteps{}, endSteps{};
    uint8_t startKnown = 0, endKnown = 0;  // bit a: the step position of axis a+1 is known
    int firstPrimitive = 0;                // its primitives: PathPlan::primitives[first, first + count)
    int primitiveCount = 0;
};

struct PathPlan {
    std::vector<PathItem> items;
    std::vector<PathPrimitive> primitives;
    PathVec startMm{};
    PathSteps startSteps{};
};

// The lowest and highest known position (mm) of any axis at the plan's start
// and at any item's start or end; false when no position is known.
bool PathPositionRange(const PathPlan& plan, double* lo, double* hi);

// What the planner knows of one axis, from its driver parameters.
struct PathAxisConfig {
    uint32_t pulsesPerRev = 0;  // 0: invalid microstep code
    double stepsPerMm = 0.0;    // 0: no millimetre scale (travel per revolution not above 0, or invalid code)
    bool driveOn = true;
    uint16_t resetSpeed = 0;

    static PathAxisConfig FromDriverParam(const DriverParam& p);
    // Millimetres of a step position (NaN without a scale).
    double Mm(double steps) const;
};

// Where the axes stand when the table starts.
struct PathStart {
    PathSteps steps{};
    uint8_t known = 0x3F;

    static PathStart Zero() { return PathStart{}; }
    // The step positions of a status record (the axes' current positions).
    static PathStart FromStatus(const DevStatus& status);
};

enum class PathTable { Action, Reset };

class CPathPlanner {
public:
    // Every axis with the driver parameters of CDrvParamRecords::DefaultRecord
    // (25600 pulses per revolution, 100 mm per revolution), drive on.
    CPathPlanner();
    // Axes 1-6 from records 0-5.
    explicit CPathPlanner(const CDrvParamRecords& records);

    void SetAxis(int axis, const DriverParam& param);
    const PathAxisConfig& Axis(int axis) const { return m_axes[static_cast<size_t>(axis)]; }

    // When false, the drive-enable switch of the parameters is not looked at
    // (every drive taken as on): for parameters that were never written to
    // the controller. Default true.
    void SetHonourDriveEnable(bool honour) { m_honourDriveEnable = honour; }

    // The reset table that reset-table calls (kind 4) run. Without one, a
    // call makes every axis unknown.
    void SetResetTable(const std::vector<SerialAction>& items);
    void ClearResetTable();
    bool HasResetTable() const { return m_hasResetTable; }

    // Millimetres per axis as step positions (rounded as the controller
    // rounds targets; an axis without millimetre scale starts at step 0).
    PathStart StartFromMm(const PathVec& mm) const;

    // Plans the items of a table in order from `start`. For PathTable::Reset
    // items of kinds 4 and 5 are skipped (flag kPathNotInResetTable).
    PathPlan Plan(const std::vector<SerialAction>& items, const PathStart& start,
                  PathTable table = PathTable::Action) const;
    // The same into *plan, whose vectors keep their memory: a view that plans
    // again on every change of its table allocates nothing once warm.
    void PlanInto(const std::vector<SerialAction>& items, const PathStart& start, PathPlan* plan,
                  PathTable table = PathTable::Action) const;

private:
    struct State;
    struct AxisMove;
    void PlanItem(const SerialAction& action, int index, int resetIndex, bool resetTable, State& st, PathPlan& plan,
                  PathItem& item) const;
    void PlanMotion(const SerialAction& action, int index, int resetIndex, State& st, PathPlan& plan,
                    PathItem& item) const;
    bool PrepareAxis(int a, const SelfMotion& m, bool syn, const State& st, AxisMove& mv, uint32_t& flags,
                     uint8_t& unplaceable) const;
    PathVec MmOf(const State& st) const;

    std::array<PathAxisConfig, kPathAxes> m_axes;
    bool m_honourDriveEnable = true;
    bool m_hasResetTable = false;
    std::vector<SerialAction> m_resetTable;
};
