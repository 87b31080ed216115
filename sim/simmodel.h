/*
 * The model of the six-axis controller behind the simulated libusb.
 *
 * Pure state machine: it is fed OUT packets, hands out the pending IN block,
 * and is advanced in model time (milliseconds) by its owner. It takes no
 * lock and reads no clock; the libusb layer (simusb.cpp) serialises every
 * call under its one mutex and decides what "now" is.
 *
 * One class, its parts in files by concern: state, flash and time
 * (simmodel.cpp), command decoding and the tables' wire forms
 * (simcommands.cpp), motion and interpolation (simmotion.cpp), the sequence
 * runner and the input triggers (simsequence.cpp), the firmware loader
 * (simfirmware.cpp).
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "zorvrecords.h"

namespace zorvsim {

/* One axis's move parameters as unpacked from the 13-byte wire form. */
struct Motion {
    uint8_t mode = 0;
    uint8_t direction = 0;
    uint8_t valueType = 0;
    float target = 0.0f;
    uint16_t acc = 0;
    uint16_t dec = 0;
    uint16_t speed = 0;
    uint16_t minSpeed = 0;
};

Motion unpackMotion(const uint8_t* p13);

class Controller {
public:
    static constexpr int kAxes = ZORV_AXIS_COUNT;
    static constexpr size_t kTableCapacity = 4000;
    static constexpr size_t kPackedItem = 88;
    static constexpr size_t kPackedParam = 17;
    static constexpr int kAdvTriggers = 10;
    static constexpr uint32_t kMaxImage = ZORV_FW_MAX_IMAGE;

    Controller();

    /* Everything back to the state of a new unit: empty tables, default
     * parameters and versions, no triggers, plugged in, time kept. */
    void factoryReset();

    /* ---- flash: tables, driver parameters, triggers, versions ---- */
    /* Counts every change of the flash contents (never goes back). */
    uint64_t flashRevision() const { return flashRev_; }
    /* The flash contents in the state file's payload form. */
    std::vector<uint8_t> flashImage() const;
    /* Replaces the flash contents from flashImage() bytes; on malformed
     * bytes changes nothing, says why and returns false. */
    bool loadFlash(const uint8_t* data, size_t len, std::string* why);
    /* Flash back to the power-on defaults; a running sequence ends. */
    void eraseFlash();
    /* Power off and on: the device leaves the bus for the re-enumeration
     * delay and comes back with its flash only (no motion, outputs, runs,
     * positions; the loader, if it ran, is left). */
    void powerCycle();

    /* Runs the model forward to model time `ms` (never backwards). */
    void advanceTo(int64_t ms);
    int64_t now() const { return now_; }

    /* One OUT packet on endpoint 0x02. A query leaves a reply block
     * pending; any packet first discards an unread block. */
    void receive(const uint8_t* data, size_t len);
    bool hasReply() const { return replyPending_; }
    /* Takes the pending IN block (empty when nothing is pending). */
    std::vector<uint8_t> takeReply();

    /* ---- bus presence ---- */
    void setPlugged(bool plugged);
    bool plugged() const { return plugged_; }
    bool present() const { return plugged_ && !fwAway_; }
    /* Changes each time the device leaves the bus; handles opened in an
     * earlier generation no longer reach the device. */
    uint64_t generation() const { return generation_; }
    void setReenumerateMs(unsigned ms) { reenumMs_ = ms; }
    unsigned reenumerateMs() const { return reenumMs_; }
    /* Between firmware stage 1 and the restart after stage 5 the loader
     * runs: it answers firmware frames (0x80) only. */
    bool loaderRuns() const { return fw_ != Fw::Idle; }
    /* True while the device is away from the bus after a restart. */
    bool restarting() const { return fwAway_ || departPending_; }
    /* True while anything moves or waits for model time (the owner may
     * then advance the model in small steps). */
    bool wantsTime() const { return busy() || departPending_ || fwAway_ || !pulses_.empty(); }

    /* ---- ports ---- */
    void setInputs(uint16_t inputs);
    /* Toggles input port `port` (0-9) now and back after widthMs of model
     * time: one edge and the opposite one, for triggers. */
    bool pulseInput(int port, unsigned widthMs);
    uint16_t inputs() const { return inputs_; }
    uint16_t outputs() const { return outputs_; }

    /* ---- state for the control API ---- */
    DevStatus devStatus() const;
    void statusReply(uint8_t out[63]) const;
    void setVersions(const DevVersion& v);
    DevVersion versions() const { return version_; }
    size_t tableCount(int resetTable) const;
    /* Packed bytes of stored item i (88, zero-padded), or empty. */
    std::vector<uint8_t> tableItem(int resetTable, size_t i) const;
    void driverParam(int axis, DriverParam* out) const;
    void setDriverParam(int axis, const DriverParam& in);
    PortInTrigNor trigNor() const { return trigNor_; }
    bool trigAdv(int index, PortInTrigAdv* out) const;
    SerMotStatus serMotStatus() const;
    int sequenceRunning() const;
    bool sequencePaused() const { return run_.active && run_.paused; }
    bool driveEnabled(int axis) const { return axis >= 0 && axis < kAxes && (params_[axis][16] & 1) != 0; }
    void rejectFwStage(int stage) { fwReject_ = stage; }
    const std::vector<uint8_t>& fwImage() const { return fwLastImage_; }
    int fwUpdatesCompleted() const { return fwCompleted_; }

    /* Commands ignored as unknown or malformed, with the last reason. */
    uint64_t ignoredCount() const { return ignored_; }
    const std::string& lastIgnored() const { return lastIgnored_; }

private:
    enum class Kind { Idle, Continuous, Target };

    struct Axis {
        double pos = 0.0;  // steps
        double v = 0.0;    // speed units
        int dir = 1;       // +1 / -1
        Kind kind = Kind::Idle;
        bool stopping = false;
        double target = 0.0;  // steps
        double acc = 0.0, dec = 0.0, vmax = 0.0, vmin = 0.0;
        // Linear interpolation: a follower's position is slaved to its
        // lead's progress, so the group arrives together.
        int lead = -1;
        double startPos = 0.0, endPos = 0.0, ratio = 0.0;
        double leadStart = 0.0, leadDist = 0.0;
        bool onArc = false;  // position set by the arc below
        uint8_t state = 0;
    };

    /* A circular interpolation of two axes, driven along its path length
     * with the first arc axis's speed profile. Geometry is in the axes'
     * own units (millimetres or steps). */
    struct Arc {
        bool active = false;
        int ax = -1, ay = -1;
        double cx = 0.0, cy = 0.0;
        double r0 = 0.0, r1 = 0.0;
        double th0 = 0.0, sweep = 0.0;
        double len = 0.0, s = 0.0;
        double v = 0.0, acc = 0.0, dec = 0.0, vmax = 0.0, vmin = 0.0;
        double k = 0.0;  // path units per second per speed unit
        double scaleX = 1.0, scaleY = 1.0;
        double endX = 0.0, endY = 0.0;
        bool stopping = false;
        uint8_t state = 0;
    };

    /* What one move command (immediate or a table item) asks of the axes;
     * kept by the running sequence so that a paused item can resume. */
    struct Plan {
        uint8_t mask = 0;
        std::array<bool, kAxes> continuous{};
        std::array<bool, kAxes> linear{};
        std::array<double, kAxes> target{};
        std::array<int, kAxes> dirSign{};
        std::array<Motion, kAxes> motion{};
        std::array<bool, kAxes> arc{};
        bool arcValid = false;
        int arcX = -1, arcY = -1;
        double cx = 0.0, cy = 0.0;  // absolute, in the arc axes' units
        bool ccw = true;
    };

    struct Table {
        std::vector<std::array<uint8_t, kPackedItem>> items;
        std::vector<uint8_t> itemLen;
        bool partPending = false;
        uint16_t partIndex = 0;
        std::array<uint8_t, 59> part0{};
    };

    struct Run {
        bool active = false;
        int table = 0;  // 0 action table, 1 reset table
        size_t index = 0;
        bool paused = false;
        bool pausedAtItem = false;
        bool itemStarted = false;
        uint8_t waitMask = 0;
        int64_t delayLeft = 0;
        bool hasPlan = false;
        Plan plan;
        bool returnToAction = false;
        size_t returnIndex = 0;
        uint16_t currentItem = 0;
        std::array<int32_t, kAxes> startStep{};
    };

    void ignore(const char* what, const uint8_t* data, size_t len);
    void reply(const uint8_t* req, size_t reqLen, const uint8_t* data, size_t len);

    void powerOnMotion();
    void tick();
    bool busy() const;
    void handleEvents();
    void depart();

    // axes
    double stepsPerRev(int a) const;
    double stepsPerMm(int a) const;
    double kFactor(int a) const;
    int32_t stepPos(int a) const;
    void detach(int a);
    void softStop(int a);
    void hardStop(int a);
    void holdDisabledAxes();
    void setParamBytes(int a, const uint8_t* p17);
    void tickAxis(int a, double dt);
    void tickFollower(int a);
    bool buildPlanAxis(Plan& plan, int a, const Motion& m, bool syn);
    uint8_t executePlan(const Plan& plan);
    Plan buildSynPlan(const uint8_t* packed87);
    double unitScale(int a, const Motion& m) const;
    void startArc(const Plan& plan);
    void endArc();
    void tickArc(double dt);
    void stopCommand(uint8_t axis, bool soft);

    // commands
    void cmdSelfMotion(const uint8_t* d, size_t n);
    void cmdSynMotion(const uint8_t* d, size_t n);
    void startSyn(const uint8_t packed[87]);
    void cmdTableWrite(int t, const uint8_t* d, size_t n);
    void storeItem(int t, uint16_t index, const uint8_t* packed, size_t len);
    void cmdTableRead(int t, const uint8_t* d, size_t n);
    void cmdFirmware(const uint8_t* d, size_t n);
    void applyPortOut(uint16_t word);

    // sequences
    void startRun(int table, size_t from);
    void terminateRun();
    void pauseRun();
    void continueRun();
    void stepRun();
    bool startItem();
    void abortItem();
    void jumpRun(long index);

    // triggers
    bool ruleFires(uint16_t mask, uint16_t level, uint16_t before, uint16_t after) const;

    int64_t now_ = 0;
    bool plugged_ = true;
    bool fwAway_ = false;
    bool departPending_ = false;
    int64_t departAt_ = 0;
    int64_t returnAt_ = 0;
    unsigned reenumMs_ = 300;
    uint64_t generation_ = 0;

    std::array<Axis, kAxes> axes_{};
    Arc arc_;
    std::array<std::array<uint8_t, kPackedParam>, kAxes> params_{};
    uint16_t inputs_ = 0;
    uint16_t outputs_ = 0;
    DevVersion version_{};
    PortInTrigNor trigNor_{};
    std::array<PortInTrigAdv, kAdvTriggers> trigAdv_{};
    std::array<bool, kAdvTriggers> trigAdvSet_{};
    std::array<Table, 2> tables_;
    Run run_;
    bool synPartPending_ = false;
    std::array<uint8_t, 62> synPart0_{};

    bool replyPending_ = false;
    std::vector<uint8_t> reply_;

    // firmware
    enum class Fw { Idle, Prepared, Announced, Verified };
    Fw fw_ = Fw::Idle;
    int fwReject_ = 0;
    uint32_t fwSize_ = 0;
    uint32_t fwSum_ = 0;
    std::vector<uint8_t> fwImage_;
    std::vector<uint8_t> fwLastImage_;
    int fwCompleted_ = 0;
    bool fwReplyDeparts_ = false;

    uint64_t ignored_ = 0;
    std::string lastIgnored_;

    uint64_t flashRev_ = 0;
    struct Pulse {
        int64_t at;
        uint16_t bit;
    };
    std::vector<Pulse> pulses_;  // pending second edges, by time
};

}  // namespace zorvsim
