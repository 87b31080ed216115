/*
 * Simulates how the controller runs a table of SerialAction items, tracking each axis's step
 * position and whether it is known. Each item becomes drawable primitives in millimetres, plus
 * flags for whatever could not be placed exactly. PlanInto seeds a State from the PathStart and
 * snapshots positions before and after each item. PlanItem in between appends primitives and
 * advances the State. Motion items go to PlanMotion, which asks PrepareAxis for each axis's move,
 * finds an arc when two axes are in arc modes, and emits an Arc, Line, Ray or Marker. A reset call
 * replays the stored reset table under the caller's item. Both constructors give all six axes
 * their DriverParam scaling.
 */
#include "pathplanner.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "drvderive.h"
#include "drvparamfile.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
// The controller keeps step positions within +-2e9 (int32 reporting).
constexpr double kPosLimit = 2000000000.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool IsArcMode(uint8_t mode)
{
    return mode == ZORV_SYN_ARC_BY || mode == ZORV_SYN_ARC_TO;
}

// A record field as the controller receives it: six mode bits, one bit each
// of direction and value type.
SelfMotion OnTheWire(const SelfMotion& in)
{
    // Masking to the bits the wire carries plans a record the way the controller reads it; e.g. a
    // mode byte of 0x41 plans as mode 1, and a direction of 2 plans as 0.
    SelfMotion m = in;
    m.mode = static_cast<uint8_t>(in.mode & 0x3F);
    m.direction = static_cast<uint8_t>(in.direction & 1);
    m.valueType = static_cast<uint8_t>(in.valueType & 1);
    return m;
}

PathMarkerKind MarkerOfKind(uint8_t kind)
{
    switch (kind) {
    case ZORV_ITEM_PORTOUT: return PathMarkerKind::PortOut;
    case ZORV_ITEM_DELAY: return PathMarkerKind::Delay;
    case ZORV_ITEM_RESET: return PathMarkerKind::ResetCall;
    case ZORV_ITEM_PAUSE: return PathMarkerKind::Pause;
    default: return PathMarkerKind::Other;
    }
}

}  // namespace

// ---- names -------------------------------------------------------------------

const char* PathFlagName(int bit)
{
    static const char* const kNames[kPathFlagCount] = {"unplaceable",  "speed-zero",        "drive-off",
                                                       "unknown-mode", "start-unknown",     "continuous",
                                                       "arc-as-line",  "arc-plane-differs", "reset-table-unknown",
                                                       "no-mm-scale",  "independent-axes",  "not-in-reset-table"};
    // Names are indexed by flag bit number; a bit out of range yields an empty name.
    return bit >= 0 && bit < kPathFlagCount ? kNames[bit] : "";
}

const char* PathKindName(uint8_t kind)
{
    static const char* const kNames[] = {"single-axis", "multi-axis", "port-output", "delay", "reset-table", "pause"};
    return kind <= ZORV_ITEM_PAUSE ? kNames[kind] : "unknown";
}

// ---- geometry ----------------------------------------------------------------

void PathArc::PointAt(double f, double* xMm, double* yMm) const
{
    // Angle and radius both move linearly with f, so an arc whose end radius differs from its
    // start radius comes out as a spiral. The centre is in the arc's own units and is turned into
    // millimetres per axis at the end. E.g. startAngle 0, sweep π and r0 = r1 = 10 at f = 0.5 give
    // (cx, cy + 10) before scaling.
    const double th = startAngle + sweep * f;
    const double r = r0 + (r1 - r0) * f;
    *xMm = (cx + r * std::cos(th)) * mmPerUnitX;
    *yMm = (cy + r * std::sin(th)) * mmPerUnitY;
}

bool PathArc::IsCircularInMm() const
{
    // The tolerance grows with the radius and is never below 1e-9. The arc is circular in
    // millimetres only if both radii match and both axes share the same millimetres per unit;
    // otherwise it is drawn stretched.
    const double tol = 1e-9 * std::max(1.0, std::fabs(r0));
    return std::fabs(r0 - r1) <= tol && mmPerUnitX == mmPerUnitY;
}

PathVec PathPrimitive::PointAt(double f) const
{
    // Line and Arc move every axis linearly from `from` to `to`; for Arc the two plane axes are
    // then overwritten with the arc point, so any other axes move linearly beside it. Ray grows
    // from `from` along `dir` in proportion to f. Marker stays at `from`.
    PathVec p = from;
    switch (kind) {
    case PathPrimKind::Line:
    case PathPrimKind::Arc:
        for (int a = 0; a < kPathAxes; ++a)
            p[a] = from[a] + (to[a] - from[a]) * f;
        if (kind == PathPrimKind::Arc)
            arc.PointAt(f, &p[arc.axisX], &p[arc.axisY]);
        break;
    case PathPrimKind::Ray:
        for (int a = 0; a < kPathAxes; ++a)
            p[a] = from[a] + dir[a] * f;
        break;
    case PathPrimKind::Marker: break;
    }
    return p;
}

// ---- axes --------------------------------------------------------------------

PathAxisConfig PathAxisConfig::FromDriverParam(const DriverParam& p)
{
    PathAxisConfig c;
    // Steps per millimetre are pulses per revolution over travel per revolution; e.g. 3200 pulses
    // and 5 mm give 640. A non-finite or non-positive travel gives 0, which Mm and the planner
    // treat as having no millimetre scale. Only bit 0 of driveEnable counts.
    c.pulsesPerRev = CDrvDerive::PulsesPerRev(p.microstepMode);
    const double travel = static_cast<double>(p.travelPerRev);
    c.stepsPerMm = std::isfinite(travel) && travel > 0.0 ? static_cast<double>(c.pulsesPerRev) / travel : 0.0;
    c.driveOn = (p.driveEnable & 1) != 0;
    c.resetSpeed = p.resetSpeed;
    return c;
}

double PathAxisConfig::Mm(double steps) const
{
    // A NaN turns an unscaled axis into a gap in the drawings.
    return stepsPerMm > 0.0 ? steps / stepsPerMm : kNaN;
}

PathStart PathStart::FromStatus(const DevStatus& status)
{
    PathStart s;
    for (int a = 0; a < kPathAxes; ++a)
        s.steps[a] = status.axis[a].stepPosition;
    return s;
}

// ---- planner -----------------------------------------------------------------

// Step positions as the controller holds them while the table runs.
struct CPathPlanner::State {
    // Positions are in steps and mean something only where known is set; unknown axes hold 0.
    std::array<double, kPathAxes> pos{};
    std::array<bool, kPathAxes> known{};
};

// One axis's part of an item, reduced to what moves it.
struct CPathPlanner::AxisMove {
    bool active = false;  // the controller takes the move
    bool continuous = false;
    bool linear = false;  // interpolated (line, or arc until a circle is found)
    bool arc = false;     // in an arc mode
    bool targetKnown = true;
    double target = 0.0;  // steps
    // Used only to orient a continuous move's ray.
    int dirSign = 1;
    SelfMotion m{};
};

CPathPlanner::CPathPlanner()
{
    // The default record with the drive forced on, so drive-off checks never stop a move.
    DriverParam p = CDrvParamRecords::DefaultRecord();
    p.driveEnable = 1;
    for (int a = 0; a < kPathAxes; ++a)
        SetAxis(a, p);
}

CPathPlanner::CPathPlanner(const CDrvParamRecords& records)
{
    for (int a = 0; a < kPathAxes; ++a)
        SetAxis(a, records[a]);
}

void CPathPlanner::SetAxis(int axis, const DriverParam& param)
{
    if (axis >= 0 && axis < kPathAxes)
        m_axes[static_cast<size_t>(axis)] = PathAxisConfig::FromDriverParam(param);
}

void CPathPlanner::SetResetTable(const std::vector<SerialAction>& items)
{
    m_resetTable = items;
    // The flag separates an empty stored table, whose reset calls change nothing, from having no
    // table, in which case a reset makes every axis unknown.
    m_hasResetTable = true;
}

void CPathPlanner::ClearResetTable()
{
    m_resetTable.clear();
    m_hasResetTable = false;
}

PathStart CPathPlanner::StartFromMm(const PathVec& mm) const
{
    PathStart s;
    for (int a = 0; a < kPathAxes; ++a) {
        const double spm = m_axes[a].stepsPerMm;
        // Millimetres are rounded to whole steps and clamped to ±kPosLimit. An axis with no scale
        // or a non-finite value starts at step 0. E.g. 12.3456 mm at 640 steps/mm gives 7901.
        const double v = spm > 0.0 && std::isfinite(mm[a]) ? std::round(mm[a] * spm) : 0.0;
        s.steps[a] = static_cast<int64_t>(std::max(-kPosLimit, std::min(kPosLimit, v)));
    }
    return s;
}

PathVec CPathPlanner::MmOf(const State& st) const
{
    PathVec v;
    for (int a = 0; a < kPathAxes; ++a)
        v[a] = st.known[a] ? m_axes[a].Mm(st.pos[a]) : kNaN;
    return v;
}

namespace {

void Snapshot(const std::array<double, kPathAxes>& pos, const std::array<bool, kPathAxes>& known, PathSteps& steps,
              uint8_t& mask)
{
    // Unknown axes are written as step 0 with their bit clear in the mask.
    mask = 0;
    for (int a = 0; a < kPathAxes; ++a) {
        steps[a] = known[a] ? static_cast<int64_t>(pos[a]) : 0;
        if (known[a])
            mask |= static_cast<uint8_t>(1u << a);
    }
}

}  // namespace

bool PathPositionRange(const PathPlan& plan, double* lo, double* hi)
{
    // Only finite values are taken, so NaN gaps are skipped. The test below fails only when
    // nothing finite was found, and then *lo and *hi are left untouched.
    double low = INFINITY, high = -INFINITY;
    auto take = [&](double v) {
        if (std::isfinite(v)) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    };
    for (int a = 0; a < kPathAxes; ++a)
        take(plan.startMm[a]);
    for (const PathItem& it : plan.items)
        for (int a = 0; a < kPathAxes; ++a) {
            take(it.startMm[a]);
            take(it.endMm[a]);
        }
    if (!(low <= high))
        return false;
    *lo = low;
    *hi = high;
    return true;
}

PathPlan CPathPlanner::Plan(const std::vector<SerialAction>& items, const PathStart& start, PathTable table) const
{
    PathPlan plan;
    PlanInto(items, start, &plan, table);
    return plan;
}

void CPathPlanner::PlanInto(const std::vector<SerialAction>& items, const PathStart& start, PathPlan* out,
                            PathTable table) const
{
    PathPlan& plan = *out;
    // Clearing keeps capacity, so planning again into the same PathPlan avoids reallocation.
    // Primitives are reserved at 1.25 per item because reset calls and rays can add more than one
    // each.
    plan.items.clear();
    plan.primitives.clear();
    plan.items.reserve(items.size());
    plan.primitives.reserve(items.size() + items.size() / 4);
    State st;
    for (int a = 0; a < kPathAxes; ++a) {
        // Bit a of start.known marks axis a as known; unknown axes start at 0 steps, which shows
        // as NaN in millimetres.
        st.known[a] = (start.known >> a) & 1;
        st.pos[a] = st.known[a] ? std::max(-kPosLimit, std::min(kPosLimit, static_cast<double>(start.steps[a]))) : 0.0;
    }
    plan.startMm = MmOf(st);
    uint8_t knownMask = 0;
    Snapshot(st.pos, st.known, plan.startSteps, knownMask);

    for (size_t i = 0; i < items.size(); ++i) {
        PathItem item;
        item.index = static_cast<int>(i);
        item.kind = items[i].kind;
        item.startMm = MmOf(st);
        Snapshot(st.pos, st.known, item.startSteps, item.startKnown);
        item.firstPrimitive = static_cast<int>(plan.primitives.size());
        // A resetIndex of -1 marks primitives of the table itself. Planning the reset table
        // directly applies the controller's reset-table rules from the start.
        PlanItem(items[i], item.index, -1, table == PathTable::Reset, st, plan, item);
        // This count includes primitives from a replayed reset table, so each item owns a
        // contiguous slice of plan.primitives.
        item.primitiveCount = static_cast<int>(plan.primitives.size()) - item.firstPrimitive;
        item.endMm = MmOf(st);
        Snapshot(st.pos, st.known, item.endSteps, item.endKnown);
        plan.items.push_back(item);
    }
}

void CPathPlanner::PlanItem(const SerialAction& action, int index, int resetIndex, bool resetTable, State& st,
                            PathPlan& plan, PathItem& item) const
{
    // A marker is placed at the current position and moves nothing.
    auto marker = [&](PathMarkerKind kind) {
        PathPrimitive p;
        p.kind = PathPrimKind::Marker;
        p.marker = kind;
        p.item = index;
        p.resetItem = resetIndex;
        p.from = p.to = MmOf(st);
        plan.primitives.push_back(p);
    };
    const uint8_t kind = action.kind;
    // While inside a reset table, kinds above ZORV_ITEM_DELAY only get a marker and a flag, and
    // positions do not change.
    if (resetTable && kind > ZORV_ITEM_DELAY) {
        // The controller refuses these in its reset table; they never run.
        item.flags |= kPathNotInResetTable;
        marker(PathMarkerKind::Other);
        return;
    }
    switch (kind) {
    case ZORV_ITEM_SELF:
    case ZORV_ITEM_SYN: PlanMotion(action, index, resetIndex, st, plan, item); return;
    case ZORV_ITEM_RESET:
        marker(PathMarkerKind::ResetCall);
        // With no stored table the result of a reset cannot be known, so every axis stays unknown
        // until an absolute move places it.
        if (!m_hasResetTable) {
            item.flags |= kPathResetTableUnknown;
            st.known.fill(false);
            return;
        }
        // Each reset-table entry is planned into this same item, with its own index as resetItem.
        // Positions carry on in the shared State and flags gather on the calling item.
        for (size_t j = 0; j < m_resetTable.size(); ++j)
            PlanItem(m_resetTable[j], index, static_cast<int>(j), true, st, plan, item);
        return;
    default: marker(MarkerOfKind(kind)); return;
    }
}

bool CPathPlanner::PrepareAxis(int a, const SelfMotion& m, bool syn, const State& st, AxisMove& mv, uint32_t& flags,
                               uint8_t& unplaceable) const
{
    // None leaves an axis out of a multi-axis item; Bad is an unrecognised mode.
    enum { Cont, By, To, Reset, None, Bad } op = Bad;
    bool linear = false;
    if (!syn) {
        switch (m.mode) {
        case ZORV_SELF_MOVE: op = Cont; break;
        case ZORV_SELF_MOVE_BY: op = By; break;
        case ZORV_SELF_MOVE_TO: op = To; break;
        case ZORV_SELF_RESET: op = Reset; break;
        default: op = Bad; break;
        }
    } else {
        switch (m.mode) {
        case ZORV_SYN_NONE: op = None; break;
        case ZORV_SYN_MOVE: op = Cont; break;
        case ZORV_SYN_MOVE_BY: op = By; break;
        case ZORV_SYN_MOVE_TO: op = To; break;
        case ZORV_SYN_RESET: op = Reset; break;
        case ZORV_SYN_LINE_BY:
        case ZORV_SYN_ARC_BY:
            op = By;
            linear = true;
            break;
        case ZORV_SYN_LINE_TO:
        case ZORV_SYN_ARC_TO:
            op = To;
            linear = true;
            break;
        default: op = Bad; break;
        }
    }
    // An axis marked ZORV_SYN_NONE is left out without any flag.
    if (op == None)
        return false;
    const uint8_t bit = static_cast<uint8_t>(1u << a);
    // Each failure from here returns with mv inactive, so the axis keeps its position. Only the
    // first failing check, in this order, sets its flag: mode, drive, speed, pulses, target.
    if (op == Bad) {
        flags |= kPathUnknownMode;
        return false;
    }
    const PathAxisConfig& ax = m_axes[static_cast<size_t>(a)];
    if (m_honourDriveEnable && !ax.driveOn) {
        flags |= kPathDriveOff;
        return false;
    }
    uint16_t speed = m.speed;
    // E.g. a reset at speed 0 with a resetSpeed of 500 runs at 500, while any other mode at speed
    // 0 is flagged speed-zero.
    if (op == Reset && speed == 0)
        speed = ax.resetSpeed;
    if (speed == 0) {
        flags |= kPathSpeedZero;
        return false;
    }
    if (ax.pulsesPerRev == 0) {
        flags |= kPathUnplaceable;
        unplaceable |= bit;
        return false;
    }
    double target = 0.0;
    bool targetKnown = true;
    if (op == By || op == To) {
        // With valueType set the value is already in steps; otherwise it is millimetres times
        // steps per millimetre. E.g. 2.5 mm at 640 steps/mm gives 1600 steps.
        const double scale = m.valueType ? 1.0 : ax.stepsPerMm;
        const float t = m.targetPos;
        if (!std::isfinite(t) || scale <= 0.0) {
            flags |= kPathUnplaceable;
            unplaceable |= bit;
            return false;
        }
        const double v = static_cast<double>(t) * scale;
        const bool arcMode = syn && IsArcMode(m.mode);
        // A relative move adds to the current position, so its target is known only if the start
        // is. The direction bit sets the sign, except in arc modes, which always add. E.g.
        // position 1000 with v = 1600 and direction 0 gives -600. An absolute target is known even
        // from an unknown start.
        if (op == By) {
            targetKnown = st.known[a];
            target = st.pos[a] + (m.direction || arcMode ? v : -v);
        } else {
            target = v;
        }
        // Targets are whole steps within ±kPosLimit.
        target = std::max(-kPosLimit, std::min(kPosLimit, std::round(target)));
    }
    mv.active = true;
    mv.continuous = op == Cont;
    mv.linear = linear;
    mv.arc = syn && IsArcMode(m.mode);
    mv.target = target;
    mv.targetKnown = targetKnown;
    mv.dirSign = m.direction ? 1 : -1;
    mv.m = m;
    mv.m.speed = speed;
    // Without a millimetre scale the move is still planned in steps; only its millimetres are NaN.
    if (ax.stepsPerMm <= 0.0)
        flags |= kPathNoMmScale;
    return true;
}

void CPathPlanner::PlanMotion(const SerialAction& action, int index, int resetIndex, State& st, PathPlan& plan,
                              PathItem& item) const
{
    std::array<AxisMove, kPathAxes> mv{};
    uint32_t flags = 0;
    uint8_t unplaceable = 0;
    const bool syn = action.kind == ZORV_ITEM_SYN;
    if (!syn) {
        const SelfMotion m = OnTheWire(action.self.motion);
        const uint8_t axis = action.self.axis;
        // An axis number of 6 or more addresses every axis.
        for (int a = 0; a < kPathAxes; ++a)
            if (axis >= kPathAxes || a == axis)
                PrepareAxis(a, m, false, st, mv[a], flags, unplaceable);
    } else {
        for (int a = 0; a < kPathAxes; ++a)
            PrepareAxis(a, OnTheWire(action.syn.motion.axis[a]), true, st, mv[a], flags, unplaceable);
    }

    const PathVec from = MmOf(st);

    // The arc: the two lowest axes in an arc mode form the plane.
    int ax = -1, ay = -1;
    // The lowest two axes form the plane with ax < ay; a third axis in an arc mode keeps moving
    // linearly.
    bool anyArc = false;
    for (int a = 0; a < kPathAxes; ++a) {
        if (!mv[a].active || !mv[a].arc)
            continue;
        anyArc = true;
        if (ax < 0)
            ax = a;
        else if (ay < 0)
            ay = a;
    }
    bool arcValid = false;
    bool arcUnknown = false;
    PathArc arc;
    if (ax >= 0 && ay >= 0) {
        // An arc needs both start positions and both targets known; otherwise the axes still reach
        // their targets and the item is flagged start-unknown.
        if (!st.known[ax] || !st.known[ay] || !mv[ax].targetKnown || !mv[ay].targetKnown) {
            arcUnknown = true;
        } else {
            const SynMotion& sm = action.syn.motion;
            const SelfMotion& mx = mv[ax].m;
            const SelfMotion& my = mv[ay].m;
            // Geometry is worked in the units each value was given in (steps or millimetres); sx
            // and sy are steps per unit, and mmPerUnit converts back below.
            const double sx = mx.valueType ? 1.0 : m_axes[ax].stepsPerMm;
            const double sy = my.valueType ? 1.0 : m_axes[ay].stepsPerMm;
            const float px = sm.thirdPointX, py = sm.thirdPointY;
            if (sx > 0.0 && sy > 0.0 && std::isfinite(px) && std::isfinite(py)) {
                const double x0 = st.pos[ax] / sx, y0 = st.pos[ay] / sy;
                const double x1 = mv[ax].target / sx, y1 = mv[ay].target / sy;
                double tx = px, ty = py;
                // In arc-by mode the third point is relative to the start; the X axis's mode
                // decides this.
                if (mx.mode == ZORV_SYN_ARC_BY) {
                    tx += x0;
                    ty += y0;
                }
                double cx = 0.0, cy = 0.0;
                bool ccw = true;
                bool circle = true;
                // Type 0 makes the third point the centre, and the X record's direction bit sets
                // the rotation (set means counter-clockwise). Any other type makes it a point on
                // the arc, and the circle runs through start, point and end.
                if (sm.thirdPointType == 0) {
                    cx = tx;
                    cy = ty;
                    ccw = mx.direction != 0;
                } else {
                    // A d near zero relative to the squared span means the three points lie on a
                    // line, so there is no circle; e.g. (0,0), (1,1), (2,2) give d = 0, and the
                    // item is drawn as a line.
                    const double d = 2.0 * (x0 * (ty - y1) + tx * (y1 - y0) + x1 * (y0 - ty));
                    const double span = std::max(
                        {std::fabs(tx - x0), std::fabs(ty - y0), std::fabs(x1 - x0), std::fabs(y1 - y0), 1e-9});
                    if (std::fabs(d) < 1e-9 * span * span) {
                        circle = false;
                    } else {
                        const double a2 = x0 * x0 + y0 * y0, b2 = tx * tx + ty * ty, c2 = x1 * x1 + y1 * y1;
                        // The circumcentre; e.g. start (1,0), point (0,1), end (-1,0) give d = 4
                        // and a centre of (0,0).
                        cx = (a2 * (ty - y1) + b2 * (y1 - y0) + c2 * (y0 - ty)) / d;
                        cy = (a2 * (x1 - tx) + b2 * (x0 - x1) + c2 * (tx - x0)) / d;
                        auto norm = [](double t) {
                            t = std::fmod(t, kTwoPi);
                            return t < 0 ? t + kTwoPi : t;
                        };
                        const double th0 = std::atan2(y0 - cy, x0 - cx);
                        const double toEnd = norm(std::atan2(y1 - cy, x1 - cx) - th0);
                        const double toMid = norm(std::atan2(ty - cy, tx - cx) - th0);
                        // The arc turns counter-clockwise if the point comes before the end when
                        // turning counter-clockwise from the start; in the example above toMid =
                        // π/2 < toEnd = π. An end at the start's angle counts as
                        // counter-clockwise.
                        ccw = toMid < toEnd || toEnd == 0.0;
                    }
                }
                // A start on the centre has radius zero and gives no arc.
                if (circle && std::hypot(x0 - cx, y0 - cy) >= 1e-6) {
                    arc.axisX = ax;
                    arc.axisY = ay;
                    arc.cx = cx;
                    arc.cy = cy;
                    arc.r0 = std::hypot(x0 - cx, y0 - cy);
                    arc.r1 = std::hypot(x1 - cx, y1 - cy);
                    arc.startAngle = std::atan2(y0 - cy, x0 - cx);
                    // The sweep is forced into (0, 2π) for counter-clockwise and (-2π, 0) for
                    // clockwise; e.g. end at -π/2 from the start, turning counter-clockwise, gives
                    // 3π/2.
                    double sweep = std::fmod(std::atan2(y1 - cy, x1 - cx) - arc.startAngle, kTwoPi);
                    if (ccw) {
                        if (sweep < 0)
                            sweep += kTwoPi;
                    } else if (sweep > 0) {
                        sweep -= kTwoPi;
                    }
                    if (std::fabs(sweep) < 1e-9 && std::hypot(x1 - x0, y1 - y0) < 1e-9)
                        sweep = ccw ? kTwoPi : -kTwoPi;  // back to the start: a full circle
                    arc.sweep = sweep;
                    // The factor is 1/stepsPerMm for values in steps and 1 for values in
                    // millimetres; an axis with no scale gives NaN.
                    arc.mmPerUnitX = m_axes[ax].stepsPerMm > 0.0 ? sx / m_axes[ax].stepsPerMm : kNaN;
                    arc.mmPerUnitY = m_axes[ay].stepsPerMm > 0.0 ? sy / m_axes[ay].stepsPerMm : kNaN;
                    // A zero-length arc (no sweep, the end on the start's ray)
                    // is a jump to the end: drawn as a line.
                    arcValid = std::fabs(sweep) * (arc.r0 + arc.r1) / 2.0 > 0.0;
                    // Both plane axes now follow the arc, so they no longer count as linear
                    // interpolation.
                    mv[ax].linear = mv[ay].linear = false;
                }
            }
        }
    }
    // An arc mode that produced no arc (one arc axis only, collinear points, zero radius, no
    // scale) is drawn as a line and flagged.
    if (anyArc && !arcValid && !arcUnknown)
        flags |= kPathArcAsLine;
    if (arcValid || arcUnknown) {
        const SynMotion& sm = action.syn.motion;
        // The flag is set when the plane chosen here differs from the record's
        // syncAxisX/syncAxisY.
        if (sm.syncAxisX != ax || sm.syncAxisY != ay)
            flags |= kPathArcPlaneDiffers;
    }

    // Where the item ends, and what it moves.
    PathVec to = from;
    PathVec dir{};
    bool anyRay = false;
    int moving = 0, movingLinear = 0, movingOffArc = 0;
    for (int a = 0; a < kPathAxes; ++a) {
        const AxisMove& m = mv[a];
        if (!m.active)
            continue;
        if (!st.known[a])
            flags |= kPathStartUnknown;
        if (m.continuous) {
            // Runs on: unknown from now until an absolute move places it.
            anyRay = true;
            flags |= kPathContinuous;
            const PathAxisConfig& c = m_axes[static_cast<size_t>(a)];
            // E.g. speed 628 with 3200 pulses/rev gives about 3198 steps/s, which is about 5 mm/s
            // at 640 steps/mm. The value is NaN without a scale.
            const double stepsPerSecond = m.m.speed * (c.pulsesPerRev / (100.0 * kTwoPi));
            dir[a] = m.dirSign * c.Mm(stepsPerSecond);
            st.known[a] = false;
            continue;
        }
        // An axis counts as moving only if its start or target is unknown or they differ. Its end
        // is known only if its target is known.
        if (!st.known[a] || !m.targetKnown || m.target != st.pos[a]) {
            ++moving;
            if (m.linear)
                ++movingLinear;
            if (!arcValid || (a != ax && a != ay))
                ++movingOffArc;
        }
        st.known[a] = m.targetKnown;
        st.pos[a] = m.targetKnown ? m.target : 0.0;
        to[a] = st.known[a] ? m_axes[static_cast<size_t>(a)].Mm(st.pos[a]) : kNaN;
    }
    if (arcUnknown)
        flags |= kPathStartUnknown;
    // Interpolated axes arrive together; anything else beside them runs on
    // its own speed profile (beside an arc, even other interpolated axes).
    if (arcValid ? movingOffArc > 0 : (moving > 1 && movingLinear != moving))
        flags |= kPathIndependentAxes;
    item.flags |= flags;
    item.unplaceableAxes |= unplaceable;

    // The item gets one Arc, or else one Line if any axis moves. A Ray is added when any axis runs
    // on. With none of these it gets a Marker, Unplaceable if any axis failed placement and
    // NoMotion otherwise.
    PathPrimitive p;
    p.item = index;
    p.resetItem = resetIndex;
    p.from = from;
    bool any = false;
    if (arcValid) {
        p.kind = PathPrimKind::Arc;
        p.to = to;
        p.arc = arc;
        plan.primitives.push_back(p);
        any = true;
    } else if (moving > 0) {
        p.kind = PathPrimKind::Line;
        p.to = to;
        plan.primitives.push_back(p);
        any = true;
    }
    if (anyRay) {
        PathPrimitive r;
        r.kind = PathPrimKind::Ray;
        r.item = index;
        r.resetItem = resetIndex;
        r.from = r.to = from;
        r.dir = dir;
        plan.primitives.push_back(r);
        any = true;
    }
    if (!any) {
        PathPrimitive mk;
        mk.kind = PathPrimKind::Marker;
        mk.marker = (flags & kPathUnplaceable) ? PathMarkerKind::Unplaceable : PathMarkerKind::NoMotion;
        mk.item = index;
        mk.resetItem = resetIndex;
        mk.from = mk.to = from;
        plan.primitives.push_back(mk);
    }
}
