#include "simmodel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "simwire.h"

namespace zorvsim {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kTick = 0.001;            // seconds per model tick
constexpr double kPosLimit = 2000000000.0; // steps; keeps int32 reporting safe
constexpr int kInstantItemsPerTick = 64;
const uint32_t kPulsesPerRev[ZORV_MICROSTEP_MODES] = ZORV_MICROSTEP_PULSES_INIT;

/* Power-on driver parameters of every axis, packed: 25600 pulses per
 * revolution, 1800 mm travel, 100 mm per revolution, reset speed 100,
 * reset buffer 2, drive on, both limit stops on. */
std::array<uint8_t, Controller::kPackedParam> defaultParam()
{
    std::array<uint8_t, Controller::kPackedParam> p{};
    p[0] = 5;
    wrf(&p[1], 1800.0f);
    wrf(&p[5], 0.0f);
    wrf(&p[9], 100.0f);
    wr16(&p[13], 100);
    p[15] = 2;
    p[16] = 0x01 | 0x04 | 0x08;
    return p;
}

int signOf(double v) { return v < 0 ? -1 : 1; }

} // namespace

Motion unpackMotion(const uint8_t *p)
{
    Motion m;
    m.mode = p[0] & 0x3F;
    m.direction = (p[0] >> 6) & 1;
    m.valueType = (p[0] >> 7) & 1;
    m.target = rdf(p + 1);
    m.acc = rd16(p + 5);
    m.dec = rd16(p + 7);
    m.speed = rd16(p + 9);
    m.minSpeed = rd16(p + 11);
    return m;
}

Controller::Controller() { factoryReset(); }

void Controller::factoryReset()
{
    plugged_ = true;
    fwAway_ = false;
    departPending_ = false;
    fwReplyDeparts_ = false;
    reenumMs_ = 300;
    ++generation_;
    for (auto &p : params_)
        p = defaultParam();
    version_ = DevVersion{2015, 1000, 1000, 1000, 0};
    trigNor_ = PortInTrigNor{};
    trigAdv_ = {};
    trigAdvSet_ = {};
    for (auto &t : tables_)
        t = Table{};
    inputs_ = 0;
    fw_ = Fw::Idle;
    fwReject_ = 0;
    fwSize_ = 0;
    fwSum_ = 0;
    fwImage_.clear();
    fwLastImage_.clear();
    fwCompleted_ = 0;
    ignored_ = 0;
    lastIgnored_.clear();
    pulses_.clear();
    ++flashRev_;
    powerOnMotion();
}

/* ---------------------------------------------------------------- flash */

namespace {

constexpr size_t kFlashFixed = 9 + Controller::kAxes * Controller::kPackedParam + 16 + 2 + Controller::kAdvTriggers * 8;

bool validItemLength(size_t n) { return n == 1 || n == 3 || n == 15 || n == Controller::kPackedItem; }

} // namespace

std::vector<uint8_t> Controller::flashImage() const
{
    // versions (9), driver parameters (6 x 17), standard triggers (16),
    // mask of the stored extended triggers (uint16) and the ten of them
    // (8 each), then per table: item count (uint16) and per item its
    // packed length (byte) and bytes.
    std::vector<uint8_t> out;
    out.reserve(kFlashFixed + 4 + (tables_[0].items.size() + tables_[1].items.size()) * (1 + kPackedItem));
    const auto *v = reinterpret_cast<const uint8_t *>(&version_);
    out.insert(out.end(), v, v + sizeof version_);
    for (const auto &p : params_)
        out.insert(out.end(), p.begin(), p.end());
    const auto *tn = reinterpret_cast<const uint8_t *>(&trigNor_);
    out.insert(out.end(), tn, tn + sizeof trigNor_);
    uint16_t advMask = 0;
    for (int i = 0; i < kAdvTriggers; ++i)
        if (trigAdvSet_[i])
            advMask = static_cast<uint16_t>(advMask | (1u << i));
    out.push_back(static_cast<uint8_t>(advMask));
    out.push_back(static_cast<uint8_t>(advMask >> 8));
    for (const PortInTrigAdv &t : trigAdv_) {
        const auto *b = reinterpret_cast<const uint8_t *>(&t);
        out.insert(out.end(), b, b + sizeof t);
    }
    for (const Table &tb : tables_) {
        const size_t n = tb.items.size();
        out.push_back(static_cast<uint8_t>(n));
        out.push_back(static_cast<uint8_t>(n >> 8));
        for (size_t i = 0; i < n; ++i) {
            out.push_back(tb.itemLen[i]);
            out.insert(out.end(), tb.items[i].begin(), tb.items[i].begin() + tb.itemLen[i]);
        }
    }
    return out;
}

bool Controller::loadFlash(const uint8_t *d, size_t len, std::string *why)
{
    auto fail = [why](const char *text) {
        if (why)
            *why = text;
        return false;
    };
    if (len < kFlashFixed + 4)
        return fail("too short");
    size_t at = 0;
    DevVersion version;
    std::memcpy(&version, d, sizeof version);
    at += sizeof version;
    std::array<std::array<uint8_t, kPackedParam>, kAxes> params{};
    for (auto &p : params) {
        std::memcpy(p.data(), d + at, kPackedParam);
        at += kPackedParam;
    }
    PortInTrigNor nor;
    std::memcpy(&nor, d + at, sizeof nor);
    at += sizeof nor;
    const uint16_t advMask = rd16(d + at);
    at += 2;
    if (advMask >> kAdvTriggers)
        return fail("extended trigger mask out of range");
    std::array<PortInTrigAdv, kAdvTriggers> adv{};
    std::array<bool, kAdvTriggers> advSet{};
    for (int i = 0; i < kAdvTriggers; ++i) {
        std::memcpy(&adv[i], d + at, sizeof adv[i]);
        at += sizeof adv[i];
        advSet[i] = (advMask >> i) & 1;
    }
    std::array<Table, 2> tables;
    for (Table &tb : tables) {
        if (len - at < 2)
            return fail("table count missing");
        const size_t n = rd16(d + at);
        at += 2;
        if (n > kTableCapacity)
            return fail("table longer than the controller holds");
        tb.items.resize(n);
        tb.itemLen.resize(n);
        for (size_t i = 0; i < n; ++i) {
            if (len - at < 1)
                return fail("table item missing");
            const size_t il = d[at++];
            if (!validItemLength(il) || len - at < il)
                return fail("table item of a wrong length");
            tb.items[i].fill(0);
            std::memcpy(tb.items[i].data(), d + at, il);
            tb.itemLen[i] = static_cast<uint8_t>(il);
            at += il;
        }
    }
    if (at != len)
        return fail("trailing bytes");
    version_ = version;
    params_ = params;
    trigNor_ = nor;
    trigAdv_ = adv;
    trigAdvSet_ = advSet;
    tables_ = std::move(tables);
    if (run_.active)
        terminateRun();
    holdDisabledAxes();
    ++flashRev_;
    return true;
}

void Controller::eraseFlash()
{
    terminateRun();
    for (auto &p : params_)
        p = defaultParam();
    version_ = DevVersion{2015, 1000, 1000, 1000, 0};
    trigNor_ = PortInTrigNor{};
    trigAdv_ = {};
    trigAdvSet_ = {};
    for (auto &t : tables_)
        t = Table{};
    ++flashRev_;
}

void Controller::powerCycle()
{
    fw_ = Fw::Idle;
    fwImage_.clear();
    fwSize_ = 0;
    fwSum_ = 0;
    pulses_.clear();
    depart();
}

void Controller::setVersions(const DevVersion &v)
{
    version_ = v;
    ++flashRev_;
}

void Controller::powerOnMotion()
{
    run_ = Run{};
    axes_ = {};
    arc_ = Arc{};
    outputs_ = 0;
    synPartPending_ = false;
    for (auto &t : tables_)
        t.partPending = false;
    replyPending_ = false;
    reply_.clear();
}

void Controller::ignore(const char *what, const uint8_t *data, size_t len)
{
    ++ignored_;
    char head[64];
    int n = std::snprintf(head, sizeof head, "%s (%zu bytes", what, len);
    std::string s(head, n > 0 ? static_cast<size_t>(n) : 0);
    for (size_t i = 0; i < len && i < 8; ++i) {
        std::snprintf(head, sizeof head, "%s%02X", i == 0 ? ": " : " ", data[i]);
        s += head;
    }
    s += len > 8 ? " ...)" : ")";
    lastIgnored_ = s;
}

void Controller::reply(const uint8_t *req, size_t reqLen, const uint8_t *data, size_t len)
{
    // The controller answers a query with one block: the request as it
    // arrived, then the reply data. Hosts skip the leading part.
    reply_.assign(req, req + reqLen);
    reply_.insert(reply_.end(), data, data + len);
    replyPending_ = true;
}

std::vector<uint8_t> Controller::takeReply()
{
    std::vector<uint8_t> out;
    if (!replyPending_)
        return out;
    out.swap(reply_);
    replyPending_ = false;
    if (fwReplyDeparts_)
        depart();
    return out;
}

/* ---------------------------------------------------------------- time */

bool Controller::busy() const
{
    for (const Axis &ax : axes_)
        if (ax.kind != Kind::Idle)
            return true;
    return run_.active && !run_.paused;
}

void Controller::handleEvents()
{
    if (departPending_ && now_ >= departAt_)
        depart();
    if (fwAway_ && now_ >= returnAt_)
        fwAway_ = false;
    while (!pulses_.empty() && pulses_.front().at <= now_) {
        const uint16_t bit = pulses_.front().bit;
        pulses_.erase(pulses_.begin());
        setInputs(static_cast<uint16_t>(inputs_ ^ bit));
    }
}

bool Controller::pulseInput(int port, unsigned widthMs)
{
    if (port < 0 || port >= ZORV_PORT_COUNT)
        return false;
    const uint16_t bit = static_cast<uint16_t>(1u << port);
    setInputs(static_cast<uint16_t>(inputs_ ^ bit));
    Pulse p{now_ + std::max(1u, widthMs), bit};
    auto at = std::upper_bound(pulses_.begin(), pulses_.end(), p.at,
                               [](int64_t t, const Pulse &q) { return t < q.at; });
    pulses_.insert(at, p);
    return true;
}

void Controller::depart()
{
    // The controller restarts (into or out of its loader): it drops off the
    // bus, loses its motion state and comes back after the re-enumeration
    // delay. The update's progress lives on.
    departPending_ = false;
    fwReplyDeparts_ = false;
    powerOnMotion();
    fwAway_ = true;
    ++generation_;
    returnAt_ = now_ + reenumMs_;
}

void Controller::advanceTo(int64_t ms)
{
    handleEvents();
    while (now_ < ms) {
        if (busy()) {
            ++now_;
            tick();
            handleEvents();
            continue;
        }
        int64_t next = ms;
        if (departPending_)
            next = std::min(next, departAt_);
        if (fwAway_)
            next = std::min(next, returnAt_);
        if (!pulses_.empty())
            next = std::min(next, pulses_.front().at);
        now_ = std::max(next, now_ + 1);
        handleEvents();
    }
}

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
    uint8_t code = params_[a][0];
    return code < ZORV_MICROSTEP_MODES ? kPulsesPerRev[code] : 0.0;
}

double Controller::stepsPerMm(int a) const
{
    double travel = rdf(&params_[a][9]);
    if (!std::isfinite(travel) || travel <= 0.0)
        return 0.0;
    return stepsPerRev(a) / travel;
}

double Controller::kFactor(int a) const
{
    // Speed is counted in 0.01 rad/s of the motor shaft, so one speed unit
    // moves stepsPerRev / (100 * 2 pi) steps per second.
    return stepsPerRev(a) / (100.0 * kTwoPi);
}

int32_t Controller::stepPos(int a) const
{
    return static_cast<int32_t>(std::lround(axes_[a].pos));
}

void Controller::detach(int a)
{
    Axis &ax = axes_[a];
    if (ax.onArc)
        endArc();
    ax.lead = -1;
    for (int f = 0; f < kAxes; ++f) {
        if (axes_[f].lead == a) {
            // A follower whose lead takes a new command brakes on its own.
            Axis &fx = axes_[f];
            fx.lead = -1;
            fx.stopping = true;
            if (fx.dec <= 0.0)
                fx.dec = fx.acc;
        }
    }
}

void Controller::softStop(int a)
{
    Axis &ax = axes_[a];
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

void Controller::hardStop(int a)
{
    Axis &ax = axes_[a];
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
    Axis &ax = axes_[a];
    if (ax.kind == Kind::Idle) {
        ax.v = 0.0;
        ax.state = 0;
        return;
    }
    const double k = kFactor(a);
    const double vPrev = ax.v;
    bool finished = false;
    double step = 0.0;

    if (ax.stopping) {
        ax.v = ax.dec > 0.0 ? ax.v - ax.dec * dt : 0.0;
        if (ax.v <= ax.vmin || ax.v <= 0.0) {
            ax.v = 0.0;
            finished = true;
        } else {
            step = ax.v * k * dt;
            if (ax.kind == Kind::Target) {
                double rem = std::fabs(ax.target - ax.pos);
                if (step >= rem) {
                    step = rem;
                    finished = true;
                }
            }
        }
    } else if (ax.kind == Kind::Continuous) {
        if (ax.v > ax.vmax)
            ax.v = ax.dec > 0.0 ? std::max(ax.vmax, ax.v - ax.dec * dt) : ax.vmax;
        else
            ax.v = ax.acc > 0.0 ? std::min(ax.vmax, ax.v + ax.acc * dt) : ax.vmax;
        step = ax.v * k * dt;
    } else {
        double rem = std::fabs(ax.target - ax.pos);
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
        if (step >= rem) {
            step = rem;
            finished = true;
        }
    }

    ax.pos += ax.dir * step;
    if (ax.pos > kPosLimit || ax.pos < -kPosLimit) {
        ax.pos = std::max(-kPosLimit, std::min(kPosLimit, ax.pos));
        finished = true;
    }
    if (finished) {
        if (ax.kind == Kind::Target && !ax.stopping)
            ax.pos = ax.target;
        ax.kind = Kind::Idle;
        ax.stopping = false;
        ax.v = 0.0;
        ax.state = 0;
        return;
    }
    if (ax.v > vPrev + 1e-9)
        ax.state = 1;
    else if (ax.v < vPrev - 1e-9)
        ax.state = 2;
    else
        ax.state = 3;
}

void Controller::tickFollower(int a)
{
    Axis &ax = axes_[a];
    const Axis &ld = axes_[ax.lead];
    double frac = ld.leadDist > 0.0 ? std::fabs(ld.pos - ld.leadStart) / ld.leadDist : 1.0;
    frac = std::min(1.0, frac);
    ax.pos = ax.startPos + frac * (ax.endPos - ax.startPos);
    ax.v = ld.v * ax.ratio;
    ax.state = ld.state;
    if (ld.kind == Kind::Idle) {
        if (frac >= 1.0)
            ax.pos = ax.endPos;
        ax.lead = -1;
        ax.kind = Kind::Idle;
        ax.v = 0.0;
        ax.state = 0;
    }
}

bool Controller::buildPlanAxis(Plan &plan, int a, const Motion &m, bool syn)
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
        case ZORV_SYN_LINE_BY: case ZORV_SYN_ARC_BY: op = By; linear = true; break;
        case ZORV_SYN_LINE_TO: case ZORV_SYN_ARC_TO: op = To; linear = true; break;
        default: op = Bad; break;
        }
    }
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
    if (op == Reset && speed == 0)
        speed = rd16(&params_[a][13]);
    if (speed == 0 || kFactor(a) <= 0.0) {
        uint8_t b[2] = {static_cast<uint8_t>(a), m.mode};
        ignore(speed == 0 ? "motion with speed 0" : "axis has no valid microstep setting", b, 2);
        return false;
    }
    double target = 0.0;
    if (op == By || op == To) {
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
        if (op == By)
            target = axes_[a].pos + (m.direction || arcMode ? v : -v);
        else
            target = v;
        target = std::max(-kPosLimit, std::min(kPosLimit, std::round(target)));
    }
    plan.mask |= static_cast<uint8_t>(1u << a);
    plan.continuous[a] = op == Cont;
    plan.linear[a] = linear; // arcs fall back to lines unless buildSynPlan finds a circle
    plan.arc[a] = syn && (m.mode == ZORV_SYN_ARC_BY || m.mode == ZORV_SYN_ARC_TO);
    plan.target[a] = target;
    plan.dirSign[a] = m.direction ? 1 : -1;
    plan.motion[a] = m;
    plan.motion[a].speed = speed;
    plan.motion[a].minSpeed = std::min(m.minSpeed, speed);
    return true;
}

uint8_t Controller::executePlan(const Plan &plan)
{
    for (int a = 0; a < kAxes; ++a)
        if (plan.mask & (1u << a))
            detach(a);

    auto setParams = [](Axis &ax, const Motion &m) {
        ax.acc = m.acc;
        ax.dec = m.dec > 0 ? m.dec : m.acc;
        ax.vmax = m.speed;
        ax.vmin = m.minSpeed;
        ax.stopping = false;
        ax.lead = -1;
    };
    auto startSpeed = [](Axis &ax, int dir) {
        // Keep the current speed when already running the same way (also
        // while braking); a reversal starts again from the start speed.
        if (ax.kind != Kind::Idle && ax.dir == dir)
            return; // faster than the new speed: the profile brakes down to it
        else
            ax.v = ax.vmin;
    };

    int lead = -1;
    double leadTime = -1.0;
    for (int a = 0; a < kAxes; ++a) {
        if (!(plan.mask & (1u << a)))
            continue;
        if (plan.arcValid && (a == plan.arcX || a == plan.arcY))
            continue;
        Axis &ax = axes_[a];
        if (plan.continuous[a]) {
            setParams(ax, plan.motion[a]);
            startSpeed(ax, plan.dirSign[a]);
            ax.dir = plan.dirSign[a];
            ax.kind = Kind::Continuous;
            continue;
        }
        double dist = plan.target[a] - ax.pos;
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
        Axis &ld = axes_[lead];
        ld.leadStart = ld.pos;
        ld.leadDist = std::fabs(ld.target - ld.pos);
        for (int a = 0; a < kAxes; ++a) {
            if (a == lead || !(plan.mask & (1u << a)) || !plan.linear[a] || axes_[a].kind != Kind::Target)
                continue;
            Axis &ax = axes_[a];
            ax.lead = lead;
            ax.startPos = ax.pos;
            ax.endPos = ax.target;
            ax.ratio = kFactor(lead) * std::fabs(ax.target - ax.pos) / (ld.leadDist * kFactor(a));
        }
    }
    if (plan.arcValid)
        startArc(plan);
    uint8_t wait = 0;
    for (int a = 0; a < kAxes; ++a)
        if ((plan.mask & (1u << a)) && !plan.continuous[a] && axes_[a].kind != Kind::Idle)
            wait |= static_cast<uint8_t>(1u << a);
    return wait;
}

void Controller::stopCommand(uint8_t axis, bool soft)
{
    if (axis == ZORV_AXIS_ALL) {
        for (int a = 0; a < kAxes; ++a)
            soft ? softStop(a) : hardStop(a);
    } else if (axis < kAxes) {
        soft ? softStop(axis) : hardStop(axis);
    }
}


/* ----------------------------------------------------------------- arcs */

double Controller::unitScale(int a, const Motion &m) const
{
    return m.valueType ? 1.0 : stepsPerMm(a);
}

Controller::Plan Controller::buildSynPlan(const uint8_t *p)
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
    if (ax < 0 || ay < 0)
        return plan;
    const Motion &mx = plan.motion[ax];
    const Motion &my = plan.motion[ay];
    const double sx = unitScale(ax, mx), sy = unitScale(ay, my);
    const float px = rdf(p + 78), py = rdf(p + 82);
    if (sx <= 0.0 || sy <= 0.0 || !std::isfinite(px) || !std::isfinite(py))
        return plan;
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
    if (p[86] == 0) {
        cx = tx;
        cy = ty;
        ccw = mx.direction != 0; // forward: counter-clockwise
    } else {
        // Circle through start, third point and end.
        const double d = 2.0 * (x0 * (ty - y1) + tx * (y1 - y0) + x1 * (y0 - ty));
        const double span = std::max({std::fabs(tx - x0), std::fabs(ty - y0), std::fabs(x1 - x0), std::fabs(y1 - y0), 1e-9});
        if (std::fabs(d) < 1e-9 * span * span)
            return plan; // collinear: a line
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
        ccw = toMid < toEnd || toEnd == 0.0;
    }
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

void Controller::startArc(const Plan &plan)
{
    const int ax = plan.arcX, ay = plan.arcY;
    const Motion &mx = plan.motion[ax];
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
    if (plan.ccw) {
        if (sweep < 0)
            sweep += kTwoPi;
    } else if (sweep > 0) {
        sweep -= kTwoPi;
    }
    if (std::fabs(sweep) < 1e-9 && std::hypot(x1 - x0, y1 - y0) < 1e-9)
        sweep = plan.ccw ? kTwoPi : -kTwoPi; // back to the start: a full circle
    a.sweep = sweep;
    a.len = std::fabs(sweep) * (a.r0 + a.r1) / 2.0;
    a.acc = mx.acc;
    a.dec = mx.dec > 0 ? mx.dec : mx.acc;
    a.vmax = mx.speed;
    a.vmin = mx.minSpeed;
    a.v = a.vmin;
    a.k = kFactor(ax) / a.scaleX;
    if (a.len <= 0.0 || a.k <= 0.0) {
        axes_[ax].pos = a.endX;
        axes_[ay].pos = a.endY;
        return;
    }
    a.active = true;
    arc_ = a;
    for (int i : {ax, ay}) {
        Axis &x = axes_[i];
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
        Axis &x = axes_[i];
        x.onArc = false;
        x.kind = Kind::Idle;
        x.v = 0.0;
        x.state = 0;
        x.stopping = false;
    }
    arc_.active = false;
}

void Controller::tickArc(double dt)
{
    Arc &a = arc_;
    if (!a.active)
        return;
    const double vPrev = a.v;
    bool finished = false;
    bool arrived = false;
    const double rem = a.len - a.s;
    if (a.stopping) {
        a.v = a.dec > 0.0 ? a.v - a.dec * dt : 0.0;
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
    const double nx = arrived ? a.endX : (a.cx + r * std::cos(th)) * a.scaleX;
    const double ny = arrived ? a.endY : (a.cy + r * std::sin(th)) * a.scaleY;
    const uint8_t state = a.v > vPrev + 1e-9 ? 1 : a.v < vPrev - 1e-9 ? 2 : 3;
    for (int i : {a.ax, a.ay}) {
        Axis &x = axes_[i];
        const double np = i == a.ax ? nx : ny;
        const double d = np - x.pos;
        if (std::fabs(d) > 1e-12)
            x.dir = d > 0 ? 1 : -1;
        const double kk = kFactor(i);
        x.v = kk > 0.0 ? std::fabs(d) / dt / kk : 0.0;
        x.pos = np;
        x.state = state;
    }
    if (finished || arrived)
        endArc();
}

/* ------------------------------------------------------------- packets */

void Controller::receive(const uint8_t *d, size_t n)
{
    replyPending_ = false;
    reply_.clear();
    if (departPending_) {
        // The controller was about to restart; this packet is lost.
        depart();
        return;
    }
    if (!present())
        return;
    if (n == 0) {
        ignore("empty packet", d, n);
        return;
    }
    if (loaderRuns() && d[0] != 0x80) {
        // The loader runs between the update's stages 1 and 5: it knows
        // firmware frames only.
        ignore("not a firmware frame while the loader runs", d, n);
        return;
    }
    auto lengthIs = [&](size_t want) {
        if (n == want)
            return true;
        ignore("wrong length", d, n);
        return false;
    };

    switch (d[0]) {
    case 0x50:
        if (lengthIs(1)) {
            powerOnMotion();
            fw_ = Fw::Idle;
        }
        break;
    case 0x51:
        if (!lengthIs(19))
            break;
        if (d[1] == ZORV_AXIS_ALL) {
            for (int a = 0; a < kAxes; ++a)
                setParamBytes(a, d + 2);
        } else if (d[1] < kAxes) {
            setParamBytes(d[1], d + 2);
        } else {
            ignore("driver parameters for no axis", d, n);
        }
        break;
    case 0x52:
    case 0x60:
        if (lengthIs(15))
            cmdSelfMotion(d, n);
        break;
    case 0x53:
        cmdSynMotion(d, n);
        break;
    case 0x54:
    case 0x5A:
        cmdTableWrite(d[0] == 0x5A, d, n);
        break;
    case 0x55:
    case 0x5B:
        if (lengthIs(3))
            startRun(d[0] == 0x5B, rd16(d + 1));
        break;
    case 0x56:
    case 0x57:
        if (!lengthIs(2))
            break;
        if (d[1] == ZORV_AXIS_ALL && run_.active) {
            // Stopping every axis also ends the running sequence.
            run_.active = false;
            run_.paused = false;
        }
        stopCommand(d[1], d[0] == 0x57);
        break;
    case 0x58:
        if (lengthIs(1)) {
            uint8_t st[63];
            statusReply(st);
            reply(d, n, st, sizeof st);
        }
        break;
    case 0x59:
        if (lengthIs(3))
            applyPortOut(rd16(d + 1));
        break;
    case 0x5C:
        if (!lengthIs(2))
            break;
        if (d[1] == 1)
            terminateRun();
        else if (d[1] == 0)
            pauseRun();
        else
            ignore("unknown sequence stop mode", d, n);
        break;
    case 0x5D:
        if (lengthIs(1))
            continueRun();
        break;
    case 0x5E:
        if (lengthIs(1)) {
            uint8_t v[9];
            std::memcpy(v, &version_, 9);
            reply(d, n, v, 9);
        }
        break;
    case 0x5F:
        if (lengthIs(17)) {
            std::memcpy(&trigNor_, d + 1, 16);
            ++flashRev_;
        }
        break;
    case 0x61:
        if (!lengthIs(3))
            break;
        if (d[2] > 1)
            ignore("unknown stop kind", d, n);
        else
            stopCommand(d[1], d[2] == 1);
        break;
    case 0x62:
        if (!lengthIs(2))
            break;
        if (d[1] < kAxes)
            reply(d, n, params_[d[1]].data(), kPackedParam);
        else
            ignore("driver parameters of no axis", d, n);
        break;
    case 0x63: {
        if (!lengthIs(2))
            break;
        SerMotStatus s = serMotStatus();
        const uint8_t *b = reinterpret_cast<const uint8_t *>(&s);
        if (d[1] == 0)
            reply(d, n, b, 62);
        else if (d[1] == 1)
            reply(d, n, b + 62, 37);
        else
            ignore("unknown part index", d, n);
        break;
    }
    case 0x64:
        if (!lengthIs(10))
            break;
        if (d[1] < kAdvTriggers) {
            std::memcpy(&trigAdv_[d[1]], d + 2, 8);
            trigAdvSet_[d[1]] = true;
            ++flashRev_;
        } else {
            ignore("extended trigger index out of range", d, n);
        }
        break;
    case 0x65:
    case 0x67:
        if (lengthIs(1)) {
            uint8_t c[2];
            wr16(c, static_cast<uint16_t>(tables_[d[0] == 0x67].items.size()));
            reply(d, n, c, 2);
        }
        break;
    case 0x66:
    case 0x68:
        cmdTableRead(d[0] == 0x68, d, n);
        break;
    case 0x80:
        if (lengthIs(63))
            cmdFirmware(d, n);
        break;
    case 0xFF:
        lengthIs(1);
        break;
    default:
        ignore("unknown command", d, n);
        break;
    }
}

void Controller::cmdSelfMotion(const uint8_t *d, size_t n)
{
    Motion m = unpackMotion(d + 2);
    Plan plan;
    if (d[1] == ZORV_AXIS_ALL) {
        for (int a = 0; a < kAxes; ++a)
            buildPlanAxis(plan, a, m, false);
    } else if (d[1] < kAxes) {
        buildPlanAxis(plan, d[1], m, false);
    } else {
        ignore("motion for no axis", d, n);
        return;
    }
    executePlan(plan);
}

void Controller::cmdSynMotion(const uint8_t *d, size_t n)
{
    if (n == 64 && d[1] == 0) {
        std::memcpy(synPart0_.data(), d + 2, 62);
        synPartPending_ = true;
    } else if (n == 27 && d[1] == 1) {
        if (!synPartPending_) {
            ignore("synchronized move part 1 without part 0", d, n);
            return;
        }
        uint8_t packed[87];
        std::memcpy(packed, synPart0_.data(), 62);
        std::memcpy(packed + 62, d + 2, 25);
        synPartPending_ = false;
        startSyn(packed);
    } else {
        ignore("malformed synchronized move", d, n);
    }
}

void Controller::startSyn(const uint8_t packed[87])
{
    executePlan(buildSynPlan(packed));
}

void Controller::applyPortOut(uint16_t word)
{
    uint16_t ports = ZORV_PORTOUT_PORTS(word);
    switch (ZORV_PORTOUT_OP(word)) {
    case ZORV_PORTOP_SET: outputs_ = ports; break;
    case ZORV_PORTOP_OR: outputs_ |= ports; break;
    case ZORV_PORTOP_AND: outputs_ &= ports; break;
    case ZORV_PORTOP_XOR: outputs_ ^= ports; break;
    case ZORV_PORTOP_INVERT: outputs_ = static_cast<uint16_t>(~outputs_ & 0x3FF); break;
    case ZORV_PORTOP_CLEAR: outputs_ &= static_cast<uint16_t>(~ports); break;
    default: break; // 0 and 7: no operation
    }
}

/* -------------------------------------------------------------- tables */

void Controller::cmdTableWrite(int t, const uint8_t *d, size_t n)
{
    if (n < 4) {
        ignore("malformed table item", d, n);
        return;
    }
    const uint16_t index = rd16(d + 1);
    const uint8_t kind = d[3];
    const uint8_t maxKind = t ? ZORV_ITEM_DELAY : ZORV_ITEM_PAUSE;
    if (kind > maxKind) {
        ignore(t ? "kind not allowed in the reset table" : "unknown item kind", d, n);
        return;
    }
    Table &tb = tables_[t];
    switch (kind) {
    case ZORV_ITEM_SELF:
        if (n == 18)
            storeItem(t, index, d + 3, 15);
        else
            ignore("wrong length", d, n);
        break;
    case ZORV_ITEM_SYN:
        if (n == 64 && d[4] == 0) {
            std::memcpy(tb.part0.data(), d + 5, 59);
            tb.partPending = true;
            tb.partIndex = index;
        } else if (n == 33 && d[4] == 1) {
            if (!tb.partPending || tb.partIndex != index) {
                ignore("item part 1 without its part 0", d, n);
                return;
            }
            uint8_t packed[kPackedItem];
            packed[0] = ZORV_ITEM_SYN;
            std::memcpy(packed + 1, tb.part0.data(), 59);
            std::memcpy(packed + 60, d + 5, 28);
            tb.partPending = false;
            storeItem(t, index, packed, kPackedItem);
        } else {
            ignore("malformed two-part item", d, n);
        }
        break;
    case ZORV_ITEM_PORTOUT:
    case ZORV_ITEM_DELAY:
        if (n == 6)
            storeItem(t, index, d + 3, 3);
        else
            ignore("wrong length", d, n);
        break;
    default:
        if (n == 4)
            storeItem(t, index, d + 3, 1);
        else
            ignore("wrong length", d, n);
        break;
    }
}

void Controller::storeItem(int t, uint16_t index, const uint8_t *packed, size_t len)
{
    // Writing index i makes the table i+1 items long: a download that starts
    // at 0 replaces the table, and a write past the end (a gap) is refused.
    Table &tb = tables_[t];
    if (index > tb.items.size() || index >= kTableCapacity) {
        uint8_t b[3] = {static_cast<uint8_t>(t), static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8)};
        ignore("item index beyond the end of the table", b, 3);
        return;
    }
    tb.items.resize(index + 1u);
    tb.itemLen.resize(index + 1u);
    tb.items[index].fill(0);
    std::memcpy(tb.items[index].data(), packed, len);
    tb.itemLen[index] = static_cast<uint8_t>(len);
    ++flashRev_;
}

void Controller::cmdTableRead(int t, const uint8_t *d, size_t n)
{
    if (n != 4) {
        ignore("wrong length", d, n);
        return;
    }
    const uint16_t index = rd16(d + 1);
    const Table &tb = tables_[t];
    if (index >= tb.items.size()) {
        ignore("item not stored", d, n);
        return;
    }
    if (d[3] == 0)
        reply(d, n, tb.items[index].data(), 58);
    else if (d[3] == 1)
        reply(d, n, tb.items[index].data() + 58, 30);
    else
        ignore("unknown part index", d, n);
}

size_t Controller::tableCount(int resetTable) const { return tables_[resetTable ? 1 : 0].items.size(); }

std::vector<uint8_t> Controller::tableItem(int resetTable, size_t i) const
{
    const Table &tb = tables_[resetTable ? 1 : 0];
    if (i >= tb.items.size())
        return {};
    return std::vector<uint8_t>(tb.items[i].begin(), tb.items[i].begin() + tb.itemLen[i]);
}

/* ----------------------------------------------------------- sequences */

void Controller::startRun(int table, size_t from)
{
    if (from >= tables_[table].items.size()) {
        uint8_t b[3] = {static_cast<uint8_t>(table), static_cast<uint8_t>(from), static_cast<uint8_t>(from >> 8)};
        ignore("run from an index beyond the table", b, 3);
        return;
    }
    if (run_.active)
        abortItem();
    run_ = Run{};
    run_.active = true;
    run_.table = table;
    run_.index = from;
    run_.currentItem = static_cast<uint16_t>(from);
    stepRun();
}

void Controller::abortItem()
{
    if (run_.itemStarted && run_.hasPlan)
        for (int a = 0; a < kAxes; ++a)
            if (run_.plan.mask & (1u << a))
                softStop(a);
    run_.itemStarted = false;
    run_.waitMask = 0;
    run_.delayLeft = 0;
    run_.hasPlan = false;
}

void Controller::terminateRun()
{
    if (!run_.active)
        return;
    if (run_.itemStarted && run_.hasPlan)
        for (int a = 0; a < kAxes; ++a)
            if (run_.plan.mask & (1u << a))
                hardStop(a);
    run_.active = false;
    run_.paused = false;
    run_.itemStarted = false;
}

void Controller::pauseRun()
{
    if (!run_.active || run_.paused)
        return;
    run_.paused = true;
    if (run_.itemStarted && run_.hasPlan)
        for (int a = 0; a < kAxes; ++a)
            if (run_.plan.mask & (1u << a))
                softStop(a);
}

void Controller::continueRun()
{
    if (!run_.active || !run_.paused)
        return;
    run_.paused = false;
    if (run_.pausedAtItem) {
        run_.pausedAtItem = false;
        run_.itemStarted = false;
        ++run_.index;
        stepRun();
    } else if (run_.itemStarted && run_.hasPlan) {
        // Resume the interrupted move towards the item's own targets.
        // Targets are absolute, so a move by a distance ends where it would have.
        run_.waitMask = executePlan(run_.plan);
    }
}

void Controller::jumpRun(long index)
{
    if (!run_.active || run_.paused || run_.table != 0)
        return;
    abortItem();
    if (index < 0 || static_cast<size_t>(index) >= tables_[0].items.size()) {
        run_.active = false;
        return;
    }
    run_.index = static_cast<size_t>(index);
    stepRun();
}

bool Controller::startItem()
{
    for (int hop = 0; hop < 4; ++hop) {
        Table &tb = tables_[run_.table];
        if (run_.index < tb.items.size())
            break;
        if (run_.table == 1 && run_.returnToAction) {
            run_.table = 0;
            run_.index = run_.returnIndex;
            run_.returnToAction = false;
            continue;
        }
        const bool repeat = (params_[0][16] & 0x80) != 0;
        if (run_.table == 0 && repeat && !tb.items.empty()) {
            run_.index = 0;
            continue;
        }
        run_.active = false;
        return false;
    }
    if (run_.index >= tables_[run_.table].items.size()) {
        run_.active = false;
        return false;
    }

    const uint8_t *p = tables_[run_.table].items[run_.index].data();
    run_.currentItem = static_cast<uint16_t>(run_.index);
    for (int a = 0; a < kAxes; ++a)
        run_.startStep[a] = stepPos(a);
    run_.itemStarted = true;
    run_.waitMask = 0;
    run_.delayLeft = 0;
    run_.hasPlan = false;

    switch (p[0]) {
    case ZORV_ITEM_SELF: {
        Plan plan;
        Motion m = unpackMotion(p + 2);
        if (p[1] < kAxes) {
            buildPlanAxis(plan, p[1], m, false);
        } else {
            for (int a = 0; a < kAxes; ++a)
                buildPlanAxis(plan, a, m, false);
        }
        run_.plan = plan;
        run_.hasPlan = true;
        run_.waitMask = executePlan(plan);
        break;
    }
    case ZORV_ITEM_SYN: {
        Plan plan = buildSynPlan(p + 1);
        run_.plan = plan;
        run_.hasPlan = true;
        run_.waitMask = executePlan(plan);
        break;
    }
    case ZORV_ITEM_PORTOUT:
        applyPortOut(rd16(p + 1));
        break;
    case ZORV_ITEM_DELAY:
        run_.delayLeft = rd16(p + 1);
        break;
    case ZORV_ITEM_RESET:
        // Run the reset table, then go on after this item.
        run_.returnToAction = true;
        run_.returnIndex = run_.index + 1;
        run_.table = 1;
        run_.index = 0;
        run_.itemStarted = false;
        return true;
    case ZORV_ITEM_PAUSE:
        run_.paused = true;
        run_.pausedAtItem = true;
        return false;
    default:
        break;
    }
    return true;
}

void Controller::stepRun()
{
    if (!run_.active || run_.paused)
        return;
    auto axesBusy = [this]() {
        uint8_t m = 0;
        for (int a = 0; a < kAxes; ++a)
            if (axes_[a].kind != Kind::Idle)
                m |= static_cast<uint8_t>(1u << a);
        return m;
    };
    if (run_.itemStarted) {
        if (run_.delayLeft > 0 && --run_.delayLeft > 0)
            return;
        if (run_.waitMask & axesBusy())
            return;
        run_.itemStarted = false;
        ++run_.index;
    }
    for (int guard = 0; guard < kInstantItemsPerTick; ++guard) {
        if (!startItem())
            return;
        if (!run_.itemStarted)
            continue; // a call of the reset table: start its first item
        if (run_.delayLeft > 0 || (run_.waitMask & axesBusy()))
            return;
        run_.itemStarted = false;
        ++run_.index;
    }
}

int Controller::sequenceRunning() const
{
    if (!run_.active)
        return 0;
    return run_.table == 0 ? 1 : 2;
}

SerMotStatus Controller::serMotStatus() const
{
    SerMotStatus s{};
    s.running = run_.active ? 1 : 0;
    s.currentItem = run_.currentItem;
    for (int a = 0; a < kAxes; ++a) {
        int32_t now = stepPos(a);
        s.axis[a].startStep = run_.startStep[a];
        s.axis[a].startEncoder = run_.startStep[a];
        s.axis[a].moveStep = static_cast<int32_t>(static_cast<int64_t>(now) - run_.startStep[a]);
        s.axis[a].moveEncoder = s.axis[a].moveStep;
    }
    return s;
}

/* ------------------------------------------------------------ triggers */

bool Controller::ruleFires(uint16_t mask, uint16_t level, uint16_t before, uint16_t after) const
{
    // A rule fires when one of its ports makes its edge while every port of
    // the rule stands at the level its edge leads to. With one port that is
    // simply the edge; with the two start ports it is "this edge, and the
    // other port already there" (both edges in one change also fire).
    const uint16_t ports = mask & 0x3FF;
    if (ports == 0)
        return false;
    if ((after & ports) != (level & ports))
        return false;
    return ((before ^ after) & ports) != 0;
}

void Controller::setInputs(uint16_t in)
{
    in &= 0x3FF;
    const uint16_t before = inputs_;
    inputs_ = in;
    if (before == in || !present() || loaderRuns())
        return;
    if (ruleFires(trigNor_.stopMask, trigNor_.stopLevel, before, in))
        terminateRun();
    if (ruleFires(trigNor_.pauseMask, trigNor_.pauseLevel, before, in))
        pauseRun();
    if (ruleFires(trigNor_.startMask, trigNor_.startLevel, before, in)) {
        if (!run_.active && !tables_[0].items.empty())
            startRun(0, 0);
        else if (run_.paused)
            continueRun();
    }
    if (ruleFires(trigNor_.resetMask, trigNor_.resetLevel, before, in)) {
        terminateRun();
        if (!tables_[1].items.empty())
            startRun(1, 0);
    }
    for (int i = 0; i < kAdvTriggers; ++i) {
        const PortInTrigAdv &t = trigAdv_[i];
        if (!trigAdvSet_[i] || !ruleFires(t.mask, t.level, before, in))
            continue;
        switch (ZORV_TRIGADV_TYPE(t.control)) {
        case ZORV_TRIGADV_PORTOUT:
            applyPortOut(t.actionValue);
            break;
        case ZORV_TRIGADV_OFFSET:
            if (run_.active && run_.table == 0)
                jumpRun(static_cast<long>(run_.index) + static_cast<int16_t>(t.actionValue));
            break;
        case ZORV_TRIGADV_JUMP:
            jumpRun(t.actionValue);
            break;
        default:
            break;
        }
    }
}

bool Controller::trigAdv(int index, PortInTrigAdv *out) const
{
    if (index < 0 || index >= kAdvTriggers || !trigAdvSet_[index])
        return false;
    *out = trigAdv_[index];
    return true;
}

/* ------------------------------------------------------------ firmware */

void Controller::cmdFirmware(const uint8_t *d, size_t)
{
    const uint8_t *f = d + 1;
    const uint8_t stage = f[0];
    const uint32_t value = rd32(f + 1);
    const uint8_t length = f[5];
    uint8_t status = 0;
    bool departs = false;

    if (fwReject_ != 0 && stage == fwReject_) {
        status = 0;
    } else {
        switch (stage) {
        case ZORV_FW_PREPARE:
            fw_ = Fw::Prepared;
            fwImage_.clear();
            fwSize_ = 0;
            fwSum_ = 0;
            status = 1;
            departs = true;
            break;
        case ZORV_FW_BEGIN:
            if ((fw_ == Fw::Prepared || fw_ == Fw::Announced) && value > 0 && value <= kMaxImage) {
                fw_ = Fw::Announced;
                fwSize_ = value;
                fwSum_ = 0;
                fwImage_.clear();
                fwImage_.reserve(value);
                status = 1;
            }
            break;
        case ZORV_FW_DATA:
            if (fw_ == Fw::Announced && value == fwImage_.size() && length >= 1 && length <= ZORV_FW_CHUNK &&
                fwImage_.size() + length <= fwSize_) {
                for (int i = 0; i < length; ++i)
                    fwSum_ += f[6 + i];
                fwImage_.insert(fwImage_.end(), f + 6, f + 6 + length);
                status = 1;
            }
            break;
        case ZORV_FW_VERIFY:
            if (fw_ == Fw::Announced && fwImage_.size() == fwSize_ && value == fwSum_) {
                fw_ = Fw::Verified;
                fwLastImage_ = fwImage_;
                status = 1;
            }
            break;
        case ZORV_FW_FINISH:
            if (fw_ == Fw::Verified) {
                fw_ = Fw::Idle;
                ++fwCompleted_;
                status = 1;
                departs = true;
            }
            break;
        default:
            break;
        }
    }
    const uint8_t out[3] = {0xC0, stage, status};
    reply_.assign(out, out + 3);
    replyPending_ = true;
    if (departs) {
        // Leaves the bus once its answer is read, or shortly after anyway.
        fwReplyDeparts_ = true;
        departPending_ = true;
        departAt_ = now_ + 100;
    }
}

/* --------------------------------------------------------------- state */

void Controller::setPlugged(bool plugged)
{
    if (plugged == plugged_)
        return;
    plugged_ = plugged;
    if (!plugged) {
        ++generation_;
        departPending_ = false;
        fwReplyDeparts_ = false;
        fwAway_ = false;
        fw_ = Fw::Idle;
    }
    powerOnMotion();
}

DevStatus Controller::devStatus() const
{
    DevStatus s{};
    for (int a = 0; a < kAxes; ++a) {
        const Axis &ax = axes_[a];
        double spm = stepsPerMm(a);
        s.axis[a].position = spm > 0.0 ? static_cast<float>(std::lround(ax.pos) / spm) : 0.0f;
        s.axis[a].stepPosition = stepPos(a);
        s.axis[a].speed = static_cast<uint16_t>(std::min<long>(8191, std::lround(ax.v)));
        s.axis[a].motionState = ax.kind == Kind::Idle ? 0 : ax.state;
        s.axis[a].direction = ax.dir > 0 ? 1 : 0;
    }
    s.inputPorts = inputs_;
    uint8_t extra = 0;
    if (run_.active)
        extra |= 1;
    if (run_.active && run_.paused)
        extra |= 2;
    if (fw_ != Fw::Idle)
        extra |= 4;
    s.extraStatus = extra;
    return s;
}

void Controller::statusReply(uint8_t out[63]) const
{
    DevStatus s = devStatus();
    for (int a = 0; a < kAxes; ++a) {
        uint8_t *b = out + 10 * a;
        uint16_t w = static_cast<uint16_t>((s.axis[a].motionState & 3) | ((s.axis[a].direction & 1) << 2) |
                                           ((s.axis[a].speed & 0x1FFF) << 3));
        wr16(b, w);
        wrf(b + 2, s.axis[a].position);
        wr32(b + 6, static_cast<uint32_t>(s.axis[a].stepPosition));
    }
    wr16(out + 60, s.inputPorts);
    out[62] = s.extraStatus;
}

void Controller::driverParam(int axis, DriverParam *out) const
{
    if (axis < 0 || axis >= kAxes)
        return;
    const uint8_t *p = params_[axis].data();
    DriverParam r{};
    r.microstepMode = p[0];
    r.maxTravel = rdf(p + 1);
    r.spareValue = rdf(p + 5);
    r.travelPerRev = rdf(p + 9);
    r.resetSpeed = rd16(p + 13);
    r.resetBuffer = p[15];
    const uint8_t f = p[16];
    r.driveEnable = f & 1;
    r.dirReversed = (f >> 1) & 1;
    r.stopAtNegLimit = (f >> 2) & 1;
    r.stopAtPosLimit = (f >> 3) & 1;
    r.negLimitInverted = (f >> 4) & 1;
    r.posLimitInverted = (f >> 5) & 1;
    r.autoResetOnPower = (f >> 6) & 1;
    r.autoRepeatTable = (f >> 7) & 1;
    *out = r;
}

void Controller::setParamBytes(int a, const uint8_t *p17)
{
    std::memcpy(params_[a].data(), p17, kPackedParam);
    ++flashRev_;
    holdDisabledAxes();
}

void Controller::holdDisabledAxes()
{
    // An axis whose drive is switched off stops at once and holds.
    for (int a = 0; a < kAxes; ++a)
        if (!driveEnabled(a) && axes_[a].kind != Kind::Idle)
            hardStop(a);
}

void Controller::setDriverParam(int axis, const DriverParam &in)
{
    if (axis < 0 || axis >= kAxes)
        return;
    uint8_t p[kPackedParam];
    p[0] = in.microstepMode;
    wrf(p + 1, in.maxTravel);
    wrf(p + 5, in.spareValue);
    wrf(p + 9, in.travelPerRev);
    wr16(p + 13, in.resetSpeed);
    p[15] = in.resetBuffer;
    p[16] = static_cast<uint8_t>((in.driveEnable & 1) | ((in.dirReversed & 1) << 1) | ((in.stopAtNegLimit & 1) << 2) |
                                 ((in.stopAtPosLimit & 1) << 3) | ((in.negLimitInverted & 1) << 4) |
                                 ((in.posLimitInverted & 1) << 5) | ((in.autoResetOnPower & 1) << 6) |
                                 ((in.autoRepeatTable & 1) << 7));
    setParamBytes(axis, p);
}

} // namespace zorvsim
