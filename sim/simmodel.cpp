/*
 * The controller's state: power-on and factory state, the flash and its
 * state-file form, model time and the events it brings (re-enumeration,
 * input pulses), bus presence, and the records the control API reads.
 */
#include "simmodel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "simwire.h"

namespace zorvsim {

namespace {

/* Power-on driver parameters of every axis, packed: 25600 pulses per
 * revolution, 1800 mm travel, 100 mm per revolution, reset speed 100,
 * reset buffer 2, drive on, both limit stops on. */
std::array<uint8_t, Controller::kPackedParam> defaultParam()
{
    // The 17 bytes are the microstep mode at 0, floats at 1, 5 and 9 (max travel, spare value,
    // travel per revolution), a 16-bit reset speed at 13, the reset buffer at 15 and a flag byte
    // at 16, the same layout driverParam() reads.
    std::array<uint8_t, Controller::kPackedParam> p{};
    p[0] = 5;
    wrf(&p[1], 1800.0f);
    wrf(&p[5], 0.0f);
    wrf(&p[9], 100.0f);
    wr16(&p[13], 100);
    p[15] = 2;
    // The flags are 0x0D: bit 0 drive on and bits 2 and 3 stop at the limits; direction, limit
    // inversion, auto reset and auto repeat stay off.
    p[16] = 0x01 | 0x04 | 0x08;
    return p;
}

}  // namespace

Controller::Controller()
{
    factoryReset();
}

void Controller::factoryReset()
{
    plugged_ = true;
    fwAway_ = false;
    departPending_ = false;
    fwReplyDeparts_ = false;
    reenumMs_ = 300;
    // A new generation cuts off handles opened before the reset.
    ++generation_;
    for (auto& p : params_)
        p = defaultParam();
    version_ = DevVersion{2015, 1000, 1000, 1000, 0};
    trigNor_ = PortInTrigNor{};
    trigAdv_ = {};
    trigAdvSet_ = {};
    for (auto& t : tables_)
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
    // The revision only rises, so an owner comparing it notices the reset even when the contents
    // match the previous ones.
    ++flashRev_;
    powerOnMotion();
}

/* ---------------------------------------------------------------- flash */

namespace {

// With six axes this is 9 + 102 + 16 + 2 + 80 = 209 bytes; adding the two 2-byte table counts
// gives the smallest valid image, both tables empty.
constexpr size_t kFlashFixed = 9 + Controller::kAxes * Controller::kPackedParam + 16 + 2 + Controller::kAdvTriggers * 8;

bool validItemLength(size_t n)
{
    // These are the only packed item lengths accepted in a loaded image; any other length rejects
    // the whole image.
    return n == 1 || n == 3 || n == 15 || n == Controller::kPackedItem;
}

}  // namespace

std::vector<uint8_t> Controller::flashImage() const
{
    // versions (9), driver parameters (6 x 17), standard triggers (16),
    // mask of the stored extended triggers (uint16) and the ten of them
    // (8 each), then per table: item count (uint16) and per item its
    // packed length (byte) and bytes.
    std::vector<uint8_t> out;
    // The reservation assumes every item at its full 88 bytes plus its length byte, an upper
    // bound.
    out.reserve(kFlashFixed + 4 + (tables_[0].items.size() + tables_[1].items.size()) * (1 + kPackedItem));
    // Records are copied byte for byte as they lie in memory, in the same order loadFlash reads
    // them back.
    const auto* v = reinterpret_cast<const uint8_t*>(&version_);
    out.insert(out.end(), v, v + sizeof version_);
    for (const auto& p : params_)
        out.insert(out.end(), p.begin(), p.end());
    const auto* tn = reinterpret_cast<const uint8_t*>(&trigNor_);
    out.insert(out.end(), tn, tn + sizeof trigNor_);
    // Bit i is set when extended trigger i is stored; all ten records are written whether set or
    // not.
    uint16_t advMask = 0;
    for (int i = 0; i < kAdvTriggers; ++i)
        if (trigAdvSet_[i])
            advMask = static_cast<uint16_t>(advMask | (1u << i));
    out.push_back(static_cast<uint8_t>(advMask));
    out.push_back(static_cast<uint8_t>(advMask >> 8));
    for (const PortInTrigAdv& t : trigAdv_) {
        const auto* b = reinterpret_cast<const uint8_t*>(&t);
        out.insert(out.end(), b, b + sizeof t);
    }
    for (const Table& tb : tables_) {
        const size_t n = tb.items.size();
        out.push_back(static_cast<uint8_t>(n));
        out.push_back(static_cast<uint8_t>(n >> 8));
        for (size_t i = 0; i < n; ++i) {
            // Only itemLen bytes are written, not the padding, so a 3-byte item takes 4 bytes in
            // the image.
            out.push_back(tb.itemLen[i]);
            out.insert(out.end(), tb.items[i].begin(), tb.items[i].begin() + tb.itemLen[i]);
        }
    }
    return out;
}

bool Controller::loadFlash(const uint8_t* d, size_t len, std::string* why)
{
    auto fail = [why](const char* text) {
        if (why)
            *why = text;
        return false;
    };
    // Reading the fixed part needs no further length checks after this one; only the variable
    // tables are checked step by step.
    if (len < kFlashFixed + 4)
        return fail("too short");
    size_t at = 0;
    DevVersion version;
    std::memcpy(&version, d, sizeof version);
    at += sizeof version;
    // Everything is parsed into locals first and committed only after every check passes, so a
    // failed load leaves the controller unchanged.
    std::array<std::array<uint8_t, kPackedParam>, kAxes> params{};
    for (auto& p : params) {
        std::memcpy(p.data(), d + at, kPackedParam);
        at += kPackedParam;
    }
    PortInTrigNor nor;
    std::memcpy(&nor, d + at, sizeof nor);
    at += sizeof nor;
    const uint16_t advMask = rd16(d + at);
    at += 2;
    // Any bit above bit 9 fails, for example a mask of 0x0400.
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
    for (Table& tb : tables) {
        if (len - at < 2)
            return fail("table count missing");
        const size_t n = rd16(d + at);
        at += 2;
        // A count over 4000 is refused before any item is read.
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
            // Zero padding lets tableItem() hand back the full 88 bytes of a short item.
            tb.items[i].fill(0);
            std::memcpy(tb.items[i].data(), d + at, il);
            tb.itemLen[i] = static_cast<uint8_t>(il);
            at += il;
        }
    }
    // The image must be consumed exactly; a single extra byte fails it.
    if (at != len)
        return fail("trailing bytes");
    version_ = version;
    params_ = params;
    trigNor_ = nor;
    trigAdv_ = adv;
    trigAdvSet_ = advSet;
    tables_ = std::move(tables);
    // A running sequence ends because the table under it may have changed.
    if (run_.active)
        terminateRun();
    // The new parameters may switch a drive off while its axis moves; that axis stops and holds.
    holdDisabledAxes();
    ++flashRev_;
    return true;
}

void Controller::eraseFlash()
{
    // Unlike factoryReset this leaves the loader state, the bus presence and the axes' motion as
    // they are; only the run ends.
    terminateRun();
    for (auto& p : params_)
        p = defaultParam();
    version_ = DevVersion{2015, 1000, 1000, 1000, 0};
    trigNor_ = PortInTrigNor{};
    trigAdv_ = {};
    trigAdvSet_ = {};
    for (auto& t : tables_)
        t = Table{};
    ++flashRev_;
}

void Controller::powerCycle()
{
    // The loader's work in progress is dropped, but the last verified image and the completed
    // count survive, and so does the current level of each input.
    fw_ = Fw::Idle;
    fwImage_.clear();
    fwSize_ = 0;
    fwSum_ = 0;
    // Pending back edges are discarded, so an input pulsed just before stays at its toggled level.
    pulses_.clear();
    depart();
}

void Controller::setVersions(const DevVersion& v)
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
    // Half-received multi-packet writes are dropped with the motion state.
    synPartPending_ = false;
    for (auto& t : tables_)
        t.partPending = false;
    replyPending_ = false;
    reply_.clear();
}

/* ---------------------------------------------------------------- time */

bool Controller::busy() const
{
    // A paused run needs no ticks, so only moving axes or a running, unpaused sequence make the
    // model busy.
    for (const Axis& ax : axes_)
        if (ax.kind != Kind::Idle)
            return true;
    return run_.active && !run_.paused;
}

void Controller::handleEvents()
{
    // With a re-enumeration delay of 0, returnAt_ equals now_ right after depart(), so the device
    // leaves and returns within this one call.
    if (departPending_ && now_ >= departAt_)
        depart();
    if (fwAway_ && now_ >= returnAt_)
        fwAway_ = false;
    // pulses_ is sorted by time, so due edges are popped from the front; each toggles its bit back
    // through setInputs like any other input change.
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
    // Port 3, for example, is bit 0x0008.
    const uint16_t bit = static_cast<uint16_t>(1u << port);
    setInputs(static_cast<uint16_t>(inputs_ ^ bit));
    // A width of 0 becomes 1 ms, so the back edge always lies in the future.
    Pulse p{now_ + std::max(1u, widthMs), bit};
    // upper_bound places pulses with equal times after the earlier-armed ones, keeping arming
    // order.
    auto at =
        std::upper_bound(pulses_.begin(), pulses_.end(), p.at, [](int64_t t, const Pulse& q) { return t < q.at; });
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
    // Events due at the current time happen before any step is taken.
    handleEvents();
    while (now_ < ms) {
        // While busy, time advances 1 ms per tick; when idle it jumps to the next event. Idle at 0
        // with ms 500, a departure due at 100 and a 300 ms delay: jump to 100 and depart, jump to
        // 400 and return, then jump to 500.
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
        // next never exceeds ms and the +1 keeps the loop moving, so now_ ends exactly at ms.
        now_ = std::max(next, now_ + 1);
        handleEvents();
    }
}

size_t Controller::tableCount(int resetTable) const
{
    // Any non-zero resetTable selects the reset table.
    return tables_[resetTable ? 1 : 0].items.size();
}

std::vector<uint8_t> Controller::tableItem(int resetTable, size_t i) const
{
    const Table& tb = tables_[resetTable ? 1 : 0];
    if (i >= tb.items.size())
        return {};
    return std::vector<uint8_t>(tb.items[i].begin(), tb.items[i].begin() + tb.itemLen[i]);
}

/* --------------------------------------------------------------- state */

void Controller::setPlugged(bool plugged)
{
    // Repeating the same state does nothing, so there is no generation bump and no motion reset.
    if (plugged == plugged_)
        return;
    plugged_ = plugged;
    // Unplugging cancels a pending restart and the loader; plugging back in keeps the generation.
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
        const Axis& ax = axes_[a];
        double spm = stepsPerMm(a);
        // Position is rounded steps over steps per mm, or 0 when the axis has no positive scale.
        s.axis[a].position = spm > 0.0 ? static_cast<float>(std::lround(ax.pos) / spm) : 0.0f;
        s.axis[a].stepPosition = stepPos(a);
        // Speed is capped at 8191 to fit the 13 bits of the status word.
        s.axis[a].speed = static_cast<uint16_t>(std::min<long>(8191, std::lround(ax.v)));
        s.axis[a].motionState = ax.kind == Kind::Idle ? 0 : ax.state;
        s.axis[a].direction = ax.dir > 0 ? 1 : 0;
    }
    s.inputPorts = inputs_;
    // Bit 0 means a run is active, bit 1 that it is paused, bit 2 that the loader runs.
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
        // Each axis takes 10 bytes: the word, the float position and the 32-bit step position; six
        // axes fill bytes 0-59, then inputs at 60-61 and the extra status at 62.
        uint8_t* b = out + 10 * a;
        // Bits 0-1 hold the state, bit 2 the direction and bits 3-15 the speed; state 1, direction
        // 1 and speed 100 give 1 | 4 | 800 = 805.
        uint16_t w = static_cast<uint16_t>((s.axis[a].motionState & 3) | ((s.axis[a].direction & 1) << 2) |
                                           ((s.axis[a].speed & 0x1FFF) << 3));
        wr16(b, w);
        wrf(b + 2, s.axis[a].position);
        wr32(b + 6, static_cast<uint32_t>(s.axis[a].stepPosition));
    }
    wr16(out + 60, s.inputPorts);
    out[62] = s.extraStatus;
}

void Controller::driverParam(int axis, DriverParam* out) const
{
    // An out-of-range axis leaves *out untouched.
    if (axis < 0 || axis >= kAxes)
        return;
    const uint8_t* p = params_[axis].data();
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

void Controller::setParamBytes(int a, const uint8_t* p17)
{
    // The bytes are taken unchecked and `a` must already be in range; setDriverParam checks it
    // before calling.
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

void Controller::setDriverParam(int axis, const DriverParam& in)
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
    // Each flag is masked to one bit, so any non-zero field other than 1 packs by its lowest bit
    // only.
    p[16] = static_cast<uint8_t>((in.driveEnable & 1) | ((in.dirReversed & 1) << 1) | ((in.stopAtNegLimit & 1) << 2) |
                                 ((in.stopAtPosLimit & 1) << 3) | ((in.negLimitInverted & 1) << 4) |
                                 ((in.posLimitInverted & 1) << 5) | ((in.autoResetOnPower & 1) << 6) |
                                 ((in.autoRepeatTable & 1) << 7));
    setParamBytes(axis, p);
}
}  // namespace zorvsim
