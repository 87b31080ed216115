/*
 * Motion: the axes' speed profiles, stops, the plans of single-axis and
 * synchronized moves with linear and circular interpolation, and the model
 * tick that drives them (and the running sequence) forward.
 */
#include "simmodel.h"

#include <algorithm>
#include <cmath>

#include "simwire.h"

namespace zorvsim {

namespace {

// Moves the simulated axes in fixed 1 ms model ticks, converting speed units into steps with
// kFactor and keeping positions as fractional steps within ±kPosLimit. Commands become a Plan:
// buildPlanAxis turns each Motion into a step target, buildSynPlan may turn two arc axes into a
// circle, and executePlan loads the plan into axes_ and arc_. In linear moves the axis with the
// longest travel time leads and the other axes follow its progress. Each tick first moves the
// single shared arc, then the free axes along their speed ramps, then the followers, then the
// running sequence. Soft stops brake with the deceleration; hard stops idle an axis at once.
constexpr double kTwoPi = 6.283185307179586;
constexpr double kTick = 0.001;             // seconds per model tick
constexpr double kPosLimit = 2000000000.0;  // steps; keeps int32 reporting safe
// Indexed by the microstep code in each axis's first parameter byte; stepsPerRev checks the range
// before reading it.
const uint32_t kPulsesPerRev[ZORV_MICROSTEP_MODES] = ZORV_MICROSTEP_PULSES_INIT;

// Zero counts as positive; executePlan calls this only once a distance is at least half a step.
int signOf(double v)
{
    return v < 0 ? -1 : 1;
}

}  // namespace

// The order matters: followers read their lead's position after the lead has moved this tick, and
// stepRun sees this tick's final positions.
void Controller::tick()
{
    tickArc(kTick);
    for (int a = 0; a < kAxes; ++a)
        if (axes_[a].lead < 0 && !axes_[a].onArc)
            tickAxis(a, kTick);
    for (int a = 0; a < kAxes; ++a)
        if (axes_[a].lead >= 0)
            tickFollower(a);
    stepRun();
}

/* ---------------------------------------------------------------- axes */

double Controller::stepsPerRev(int a) const
{
    // An unknown microstep code gives 0, which makes kFactor 0, and buildPlanAxis then refuses
    // motion for the axis.
    uint8_t code = params_[a][0];
    return code < ZORV_MICROSTEP_MODES ? kPulsesPerRev[code] : 0.0;
}

// Divides steps per revolution by the travel float at parameter offset 9, for example 3200 / 5.0 =
// 640 steps per mm; a non-finite or non-positive travel gives 0, which callers treat as not
// convertible.
double Controller::stepsPerMm(int a) const
{
    double travel = rdf(&params_[a][9]);
    if (!std::isfinite(travel) || travel <= 0.0)
        return 0.0;
    return stepsPerRev(a) / travel;
}

// For example, 3200 steps per revolution gives 3200 / 628.32, about 5.09 steps per second for each
// speed unit.
double Controller::kFactor(int a) const
{
    // Speed is counted in 0.01 rad/s of the motor shaft, so one speed unit
    // moves stepsPerRev / (100 * 2 pi) steps per second.
    return stepsPerRev(a) / (100.0 * kTwoPi);
}

// Rounds to the nearest step; kPosLimit keeps the result within int32.
int32_t Controller::stepPos(int a) const
{
    return static_cast<int32_t>(std::lround(axes_[a].pos));
}

// Clears the arc and lead links before a new command; followers of this axis brake on their own,
// using acc when no dec is set.
void Controller::detach(int a)
{
    Axis& ax = axes_[a];
    if (ax.onArc)
        endArc();
    ax.lead = -1;
    for (int f = 0; f < kAxes; ++f) {
        if (axes_[f].lead == a) {
            // A follower whose lead takes a new command brakes on its own.
            Axis& fx = axes_[f];
            fx.lead = -1;
            fx.stopping = true;
            if (fx.dec <= 0.0)
                fx.dec = fx.acc;
        }
    }
}

// An idle axis ignores the stop, and every other case ends in the braking branch of tickAxis or
// tickArc.
void Controller::softStop(int a)
{
    Axis& ax = axes_[a];
    if (ax.kind == Kind::Idle)
        return;
    if (ax.onArc) {
        // Either arc axis brakes the whole arc along its path.
        arc_.stopping = true;
        return;
    }
    if (ax.lead >= 0) {
        // A line brakes as one: the lead brakes and its followers keep
        // their share of its progress, so the ratio holds and all stop
        // together on the line.
        softStop(ax.lead);
        return;
    }
    ax.stopping = true;
    if (ax.dec <= 0.0)
        ax.dec = ax.acc;
}

// Stops at once with no ramp, together with any followers, and leaves every position where it is.
void Controller::hardStop(int a)
{
    Axis& ax = axes_[a];
    if (ax.onArc)
        endArc();
    for (int f = 0; f < kAxes; ++f)
        if (axes_[f].lead == a) {
            axes_[f].lead = -1;
            axes_[f].kind = Kind::Idle;
            axes_[f].v = 0.0;
            axes_[f].state = 0;
            axes_[f].stopping = false;
        }
    ax.lead = -1;
    ax.kind = Kind::Idle;
    ax.v = 0.0;
    ax.state = 0;
    ax.stopping = false;
}

void Controller::tickAxis(int a, double dt)
{
    Axis& ax = axes_[a];
    if (ax.kind == Kind::Idle) {
        ax.v = 0.0;
        ax.state = 0;
        return;
    }
    const double k = kFactor(a);
    const double vPrev = ax.v;
    bool finished = false;
    double step = 0.0;

    // Braking lowers v by dec each tick; with no dec the speed drops to zero at once, and reaching
    // vmin ends the move where it stands.
    if (ax.stopping) {
        ax.v = ax.dec > 0.0 ? ax.v - ax.dec * dt : 0.0;
        if (ax.v <= ax.vmin || ax.v <= 0.0) {
            ax.v = 0.0;
            finished = true;
        } else {
            step = ax.v * k * dt;
            if (ax.kind == Kind::Target) {
                double rem = std::fabs(ax.target - ax.pos);
                // A target move that is still braking never passes its target.
                if (step >= rem) {
                    step = rem;
                    finished = true;
                }
            }
        }
    } else if (ax.kind == Kind::Continuous) {
        // A speed above vmax (after a new, lower speed) brakes down to it; otherwise the axis
        // accelerates, and zero acc or dec jumps straight to vmax.
        if (ax.v > ax.vmax)
            ax.v = ax.dec > 0.0 ? std::max(ax.vmax, ax.v - ax.dec * dt) : ax.vmax;
        else
            ax.v = ax.acc > 0.0 ? std::min(ax.vmax, ax.v + ax.acc * dt) : ax.vmax;
        step = ax.v * k * dt;
    } else {
        double rem = std::fabs(ax.target - ax.pos);
        // Steps needed to fall from v to vmin: (v² − vmin²) / (2·dec) times k, for example v 1000,
        // vmin 0, dec 10000 and k 5.09 give 50 × 5.09, about 255 steps.
        double brake = ax.dec > 0.0 ? std::max(0.0, ax.v * ax.v - ax.vmin * ax.vmin) / (2.0 * ax.dec) * k : 0.0;
        if (ax.v > ax.vmax) {
            ax.v = ax.dec > 0.0 ? std::max(ax.vmax, ax.v - ax.dec * dt) : ax.vmax;
        } else if (brake > 0.0 && rem <= brake) {
            ax.v = ax.v - ax.dec * dt;
        } else if (ax.v < ax.vmax) {
            ax.v = ax.acc > 0.0 ? std::min(ax.vmax, ax.v + ax.acc * dt) : ax.vmax;
        }
        // Never stall short of the target through rounding of the ramp.
        ax.v = std::max(ax.v, std::max(ax.vmin, 1.0));
        step = ax.v * k * dt;
        // The last step is clipped to the remainder, so the axis never overshoots.
        if (step >= rem) {
            step = rem;
            finished = true;
        }
    }

    ax.pos += ax.dir * step;
    // Hitting the position limit clamps and ends the move, even a continuous one.
    if (ax.pos > kPosLimit || ax.pos < -kPosLimit) {
        ax.pos = std::max(-kPosLimit, std::min(kPosLimit, ax.pos));
        finished = true;
    }
    if (finished) {
        // A completed target move lands exactly on its target and drops any fractional drift; a
        // braked move keeps the position where it stopped.
        if (ax.kind == Kind::Target && !ax.stopping)
            ax.pos = ax.target;
        ax.kind = Kind::Idle;
        ax.stopping = false;
        ax.v = 0.0;
        ax.state = 0;
        return;
    }
    // State codes: 1 speeding up, 2 slowing down, 3 steady (0 is idle), with a small tolerance
    // against rounding.
    if (ax.v > vPrev + 1e-9)
        ax.state = 1;
    else if (ax.v < vPrev - 1e-9)
        ax.state = 2;
    else
        ax.state = 3;
}

// A follower's position is its lead's fraction of travel applied to its own start and end: if the
// lead has done 1000 of 4000 steps and the follower goes from 0 to 200, it sits at 50.
void Controller::tickFollower(int a)
{
    Axis& ax = axes_[a];
    const Axis& ld = axes_[ax.lead];
    // A lead with no distance counts as finished.
    double frac = ld.leadDist > 0.0 ? std::fabs(ld.pos - ld.leadStart) / ld.leadDist : 1.0;
    frac = std::min(1.0, frac);
    ax.pos = ax.startPos + frac * (ax.endPos - ax.startPos);
    ax.v = ld.v * ax.ratio;
    ax.state = ld.state;
    // When the lead idles, the follower stops too and snaps to its end only if the lead covered
    // its full distance, so a stopped line stays proportional.
    if (ld.kind == Kind::Idle) {
        if (frac >= 1.0)
            ax.pos = ax.endPos;
        ax.lead = -1;
        ax.kind = Kind::Idle;
        ax.v = 0.0;
        ax.state = 0;
    }
}

// Returns false, leaving the plan without this axis, when the axis has nothing to do or the
// command is rejected.
bool Controller::buildPlanAxis(Plan& plan, int a, const Motion& m, bool syn)
{
    // Both codings reduced to: continuous move, relative, absolute, reset;
    // linear (and, approximated as straight lines, arc) interpolation.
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
    // None means no motion for this axis and is dropped silently; Bad is reported.
    if (op == None)
        return false;
    if (op == Bad) {
        uint8_t b[2] = {static_cast<uint8_t>(a), m.mode};
        ignore("unknown motion mode", b, 2);
        return false;
    }
    if (!driveEnabled(a)) {
        // The drive is off: the axis holds where it is.
        uint8_t b[2] = {static_cast<uint8_t>(a), m.mode};
        ignore("motion of an axis whose drive is off", b, 2);
        return false;
    }
    uint16_t speed = m.speed;
    // A reset without a speed takes the default speed from parameter offset 13.
    if (op == Reset && speed == 0)
        speed = rd16(&params_[a][13]);
    if (speed == 0 || kFactor(a) <= 0.0) {
        uint8_t b[2] = {static_cast<uint8_t>(a), m.mode};
        ignore(speed == 0 ? "motion with speed 0" : "axis has no valid microstep setting", b, 2);
        return false;
    }
    double target = 0.0;
    if (op == By || op == To) {
        // A non-zero valueType means the target is already in steps; otherwise it is in mm.
        double scale = m.valueType ? 1.0 : stepsPerMm(a);
        if (!std::isfinite(m.target) || scale <= 0.0) {
            uint8_t b[2] = {static_cast<uint8_t>(a), m.mode};
            ignore("motion target not convertible to steps", b, 2);
            return false;
        }
        double v = static_cast<double>(m.target) * scale;
        // An arc's direction bit is its sense of rotation; its distances
        // carry their own sign.
        const bool arcMode = syn && (m.mode == ZORV_SYN_ARC_BY || m.mode == ZORV_SYN_ARC_TO);
        // Relative targets start from the current position and the direction bit picks the sign,
        // for example 100 with 50 backwards gives 50; absolute targets ignore the bit.
        if (op == By)
            target = axes_[a].pos + (m.direction || arcMode ? v : -v);
        else
            target = v;
        // Targets are whole steps within the position limit.
        target = std::max(-kPosLimit, std::min(kPosLimit, std::round(target)));
    }
    plan.mask |= static_cast<uint8_t>(1u << a);
    plan.continuous[a] = op == Cont;
    plan.linear[a] = linear;  // arcs fall back to lines unless buildSynPlan finds a circle
    plan.arc[a] = syn && (m.mode == ZORV_SYN_ARC_BY || m.mode == ZORV_SYN_ARC_TO);
    plan.target[a] = target;
    plan.dirSign[a] = m.direction ? 1 : -1;
    plan.motion[a] = m;
    plan.motion[a].speed = speed;
    // The start speed is capped at the top speed so the ramps never start above it.
    plan.motion[a].minSpeed = std::min(m.minSpeed, speed);
    return true;
}

// Returns the mask of axes with a finite move still running, which are the ones a caller can wait
// for.
uint8_t Controller::executePlan(const Plan& plan)
{
    // Every commanded axis is freed first so that old lead, follower or arc links cannot steer the
    // new move.
    for (int a = 0; a < kAxes; ++a)
        if (plan.mask & (1u << a))
            detach(a);

    auto setParams = [](Axis& ax, const Motion& m) {
        ax.acc = m.acc;
        ax.dec = m.dec > 0 ? m.dec : m.acc;
        ax.vmax = m.speed;
        ax.vmin = m.minSpeed;
        ax.stopping = false;
        ax.lead = -1;
    };
    auto startSpeed = [](Axis& ax, int dir) {
        // Keep the current speed when already running the same way (also
        // while braking); a reversal starts again from the start speed.
        if (ax.kind != Kind::Idle && ax.dir == dir)
            return;  // faster than the new speed: the profile brakes down to it
        else
            ax.v = ax.vmin;
    };

    // The lead is the linear axis that needs the longest time at its own top speed; the others are
    // slaved to it.
    int lead = -1;
    double leadTime = -1.0;
    for (int a = 0; a < kAxes; ++a) {
        if (!(plan.mask & (1u << a)))
            continue;
        // Arc axes are set up by startArc instead.
        if (plan.arcValid && (a == plan.arcX || a == plan.arcY))
            continue;
        Axis& ax = axes_[a];
        if (plan.continuous[a]) {
            setParams(ax, plan.motion[a]);
            startSpeed(ax, plan.dirSign[a]);
            ax.dir = plan.dirSign[a];
            ax.kind = Kind::Continuous;
            continue;
        }
        double dist = plan.target[a] - ax.pos;
        // A move of less than half a step just snaps to the target and is not waited for.
        if (std::fabs(dist) < 0.5) {
            hardStop(a);
            ax.pos = plan.target[a];
            continue;
        }
        setParams(ax, plan.motion[a]);
        int dir = signOf(dist);
        startSpeed(ax, dir);
        ax.dir = dir;
        ax.kind = Kind::Target;
        ax.target = plan.target[a];
        if (plan.linear[a]) {
            double t = std::fabs(dist) / (ax.vmax * kFactor(a));
            if (t > leadTime) {
                leadTime = t;
                lead = a;
            }
        }
    }
    if (lead >= 0) {
        Axis& ld = axes_[lead];
        ld.leadStart = ld.pos;
        ld.leadDist = std::fabs(ld.target - ld.pos);
        for (int a = 0; a < kAxes; ++a) {
            if (a == lead || !(plan.mask & (1u << a)) || !plan.linear[a] || axes_[a].kind != Kind::Target)
                continue;
            Axis& ax = axes_[a];
            ax.lead = lead;
            ax.startPos = ax.pos;
            ax.endPos = ax.target;
            // Follower speed relative to the lead, in each axis's own units, so both finish
            // together: lead 4000 steps and follower 1000 steps with equal k give 0.25.
            ax.ratio = kFactor(lead) * std::fabs(ax.target - ax.pos) / (ld.leadDist * kFactor(a));
        }
    }
    if (plan.arcValid)
        startArc(plan);
    // Continuous moves never finish on their own, so they are left out of the wait mask.
    uint8_t wait = 0;
    for (int a = 0; a < kAxes; ++a)
        if ((plan.mask & (1u << a)) && !plan.continuous[a] && axes_[a].kind != Kind::Idle)
            wait |= static_cast<uint8_t>(1u << a);
    return wait;
}

void Controller::stopCommand(uint8_t axis, bool soft)
{
    // Any axis number that is neither ALL nor below kAxes is ignored.
    if (axis == ZORV_AXIS_ALL) {
        for (int a = 0; a < kAxes; ++a)
            soft ? softStop(a) : hardStop(a);
    } else if (axis < kAxes) {
        soft ? softStop(axis) : hardStop(axis);
    }
}

/* ----------------------------------------------------------------- arcs */

double Controller::unitScale(int a, const Motion& m) const
{
    return m.valueType ? 1.0 : stepsPerMm(a);
}

// Reads one 13-byte Motion per axis, then the third point as two floats at 78 and 82 and the mode
// byte at 86; a rejected circle leaves the arc axes moving as straight lines.
Controller::Plan Controller::buildSynPlan(const uint8_t* p)
{
    Plan plan;
    for (int a = 0; a < kAxes; ++a)
        buildPlanAxis(plan, a, unpackMotion(p + 13 * a), true);

    // The two lowest axes in an arc mode form the plane (X, Y). Anything
    // else in arc modes moves as a line.
    int ax = -1, ay = -1;
    for (int a = 0; a < kAxes; ++a) {
        if (!(plan.mask & (1u << a)) || !plan.arc[a])
            continue;
        if (ax < 0)
            ax = a;
        else if (ay < 0)
            ay = a;
    }
    // Fewer than two arc axes means no plane, so everything stays linear.
    if (ax < 0 || ay < 0)
        return plan;
    const Motion& mx = plan.motion[ax];
    const Motion& my = plan.motion[ay];
    const double sx = unitScale(ax, mx), sy = unitScale(ay, my);
    const float px = rdf(p + 78), py = rdf(p + 82);
    if (sx <= 0.0 || sy <= 0.0 || !std::isfinite(px) || !std::isfinite(py))
        return plan;
    // The circle is solved in the command's units (mm or steps) so it is round in those units even
    // when the axes have different scales.
    const double x0 = axes_[ax].pos / sx, y0 = axes_[ay].pos / sy;
    const double x1 = plan.target[ax] / sx, y1 = plan.target[ay] / sy;
    double tx = px, ty = py;
    if (mx.mode == ZORV_SYN_ARC_BY) {
        // The third point of a relative arc is relative to its start.
        tx += x0;
        ty += y0;
    }
    double cx, cy;
    bool ccw;
    // A zero mode byte means the point is the centre and the direction bit gives the sense;
    // otherwise the circle passes through start, point and end.
    if (p[86] == 0) {
        cx = tx;
        cy = ty;
        ccw = mx.direction != 0;  // forward: counter-clockwise
    } else {
        // Circle through start, third point and end.
        const double d = 2.0 * (x0 * (ty - y1) + tx * (y1 - y0) + x1 * (y0 - ty));
        const double span =
            std::max({std::fabs(tx - x0), std::fabs(ty - y0), std::fabs(x1 - x0), std::fabs(y1 - y0), 1e-9});
        // The tolerance grows with the square of the largest span, so it does not depend on the
        // size of the coordinates.
        if (std::fabs(d) < 1e-9 * span * span)
            return plan;  // collinear: a line
        const double a2 = x0 * x0 + y0 * y0, b2 = tx * tx + ty * ty, c2 = x1 * x1 + y1 * y1;
        cx = (a2 * (ty - y1) + b2 * (y1 - y0) + c2 * (y0 - ty)) / d;
        cy = (a2 * (x1 - tx) + b2 * (x0 - x1) + c2 * (tx - x0)) / d;
        auto norm = [](double t) {
            t = std::fmod(t, kTwoPi);
            return t < 0 ? t + kTwoPi : t;
        };
        const double th0 = std::atan2(y0 - cy, x0 - cx);
        const double toEnd = norm(std::atan2(y1 - cy, x1 - cx) - th0);
        const double toMid = norm(std::atan2(ty - cy, tx - cx) - th0);
        // Counter-clockwise when turning that way from the start reaches the middle point before
        // the end; an end equal to the start counts as counter-clockwise.
        ccw = toMid < toEnd || toEnd == 0.0;
    }
    // A start on the centre has no radius, so the move stays a line.
    if (std::hypot(x0 - cx, y0 - cy) < 1e-6)
        return plan;
    plan.arcValid = true;
    plan.arcX = ax;
    plan.arcY = ay;
    plan.cx = cx;
    plan.cy = cy;
    plan.ccw = ccw;
    plan.linear[ax] = plan.linear[ay] = false;
    return plan;
}

// The radius blends from r0 to r1 along the sweep, so an end off the start's circle is reached by
// a spiral, and its length is approximated with the mean radius.
void Controller::startArc(const Plan& plan)
{
    const int ax = plan.arcX, ay = plan.arcY;
    const Motion& mx = plan.motion[ax];
    Arc a;
    a.ax = ax;
    a.ay = ay;
    a.scaleX = unitScale(ax, mx);
    a.scaleY = unitScale(ay, plan.motion[ay]);
    a.cx = plan.cx;
    a.cy = plan.cy;
    a.endX = plan.target[ax];
    a.endY = plan.target[ay];
    const double x0 = axes_[ax].pos / a.scaleX, y0 = axes_[ay].pos / a.scaleY;
    const double x1 = a.endX / a.scaleX, y1 = a.endY / a.scaleY;
    a.r0 = std::hypot(x0 - a.cx, y0 - a.cy);
    a.r1 = std::hypot(x1 - a.cx, y1 - a.cy);
    a.th0 = std::atan2(y0 - a.cy, x0 - a.cx);
    double sweep = std::atan2(y1 - a.cy, x1 - a.cx) - a.th0;
    sweep = std::fmod(sweep, kTwoPi);
    // Puts the sweep in the chosen sense: a start angle of 0 and an end at −π/2 give 3π/2
    // counter-clockwise and −π/2 clockwise.
    if (plan.ccw) {
        if (sweep < 0)
            sweep += kTwoPi;
    } else if (sweep > 0) {
        sweep -= kTwoPi;
    }
    if (std::fabs(sweep) < 1e-9 && std::hypot(x1 - x0, y1 - y0) < 1e-9)
        sweep = plan.ccw ? kTwoPi : -kTwoPi;  // back to the start: a full circle
    a.sweep = sweep;
    a.len = std::fabs(sweep) * (a.r0 + a.r1) / 2.0;
    a.acc = mx.acc;
    a.dec = mx.dec > 0 ? mx.dec : mx.acc;
    a.vmax = mx.speed;
    a.vmin = mx.minSpeed;
    a.v = a.vmin;
    // Path speed uses the X axis's steps per second per speed unit, divided by its scale, so it
    // comes out in command units.
    a.k = kFactor(ax) / a.scaleX;
    // A zero-length arc jumps both axes to their ends.
    if (a.len <= 0.0 || a.k <= 0.0) {
        axes_[ax].pos = a.endX;
        axes_[ay].pos = a.endY;
        return;
    }
    a.active = true;
    arc_ = a;
    // Marking both axes onArc keeps them out of the per-axis tick, and kind Target keeps them in
    // the wait mask.
    for (int i : {ax, ay}) {
        Axis& x = axes_[i];
        x.lead = -1;
        x.onArc = true;
        x.kind = Kind::Target;
        x.stopping = false;
        x.target = i == ax ? a.endX : a.endY;
        x.v = 0.0;
        x.state = 1;
    }
}

void Controller::endArc()
{
    for (int i : {arc_.ax, arc_.ay}) {
        if (i < 0)
            continue;
        Axis& x = axes_[i];
        x.onArc = false;
        x.kind = Kind::Idle;
        x.v = 0.0;
        x.state = 0;
        x.stopping = false;
    }
    arc_.active = false;
}

// Runs the same ramp as tickAxis along the path length s, then places both axes on the curve.
void Controller::tickArc(double dt)
{
    Arc& a = arc_;
    if (!a.active)
        return;
    const double vPrev = a.v;
    bool finished = false;
    bool arrived = false;
    const double rem = a.len - a.s;
    if (a.stopping) {
        a.v = a.dec > 0.0 ? a.v - a.dec * dt : 0.0;
        // A braked arc keeps the last point it reached instead of jumping to the end.
        if (a.v <= a.vmin || a.v <= 0.0)
            finished = true;
    } else {
        const double brake = a.dec > 0.0 ? std::max(0.0, a.v * a.v - a.vmin * a.vmin) / (2.0 * a.dec) * a.k : 0.0;
        if (brake > 0.0 && rem <= brake)
            a.v -= a.dec * dt;
        else if (a.v < a.vmax)
            a.v = a.acc > 0.0 ? std::min(a.vmax, a.v + a.acc * dt) : a.vmax;
        a.v = std::max(a.v, std::max(a.vmin, 1.0));
    }
    if (!finished) {
        const double ds = a.v * a.k * dt;
        if (ds >= rem) {
            a.s = a.len;
            arrived = true;
        } else {
            a.s += ds;
        }
    }
    const double f = a.s / a.len;
    const double th = a.th0 + a.sweep * f;
    const double r = a.r0 + (a.r1 - a.r0) * f;
    // Arrival uses the exact end steps rather than the trigonometric point, which may be off by
    // rounding.
    const double nx = arrived ? a.endX : (a.cx + r * std::cos(th)) * a.scaleX;
    const double ny = arrived ? a.endY : (a.cy + r * std::sin(th)) * a.scaleY;
    const uint8_t state = a.v > vPrev + 1e-9 ? 1 : a.v < vPrev - 1e-9 ? 2 : 3;
    for (int i : {a.ax, a.ay}) {
        Axis& x = axes_[i];
        const double np = i == a.ax ? nx : ny;
        const double d = np - x.pos;
        if (std::fabs(d) > 1e-12)
            x.dir = d > 0 ? 1 : -1;
        const double kk = kFactor(i);
        // Each axis's reported speed comes from its motion this tick, converted back into speed
        // units.
        x.v = kk > 0.0 ? std::fabs(d) / dt / kk : 0.0;
        x.pos = np;
        x.state = state;
    }
    if (finished || arrived)
        endArc();
}

}  // namespace zorvsim
