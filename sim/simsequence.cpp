/*
 * The sequence runner: the action and reset tables run item by item, with
 * pause, continue, terminate and jumps, and the input triggers that start,
 * pause, stop and steer them.
 */
#include "simmodel.h"

#include <algorithm>

#include "simwire.h"

namespace zorvsim {

namespace {

// Caps how many items stepRun may start and finish within one call, so a table of items that
// finish at once, repeated endlessly, still returns.
constexpr int kInstantItemsPerTick = 64;

}  // namespace

/* ----------------------------------------------------------- sequences */

void Controller::startRun(int table, size_t from)
{
    // A start index beyond the table is logged and ignored. The table and the index are logged
    // with the index split low byte first: index 300 gives bytes 0x2C and 0x01.
    if (from >= tables_[table].items.size()) {
        uint8_t b[3] = {static_cast<uint8_t>(table), static_cast<uint8_t>(from), static_cast<uint8_t>(from >> 8)};
        ignore("run from an index beyond the table", b, 3);
        return;
    }
    // A running item's axes are soft-stopped before the run state is replaced.
    if (run_.active)
        abortItem();
    // Clears pause flags, the reset-table return and the plan left by any earlier run.
    run_ = Run{};
    run_.active = true;
    run_.table = table;
    run_.index = from;
    run_.currentItem = static_cast<uint16_t>(from);
    stepRun();
}

// Ends the current item without ending the run: its axes are soft-stopped and its waits cleared.
// The callers then set the next index themselves.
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

// Unlike abortItem, the axes of the running item are hard-stopped.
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

// Soft-stops the item's axes but keeps itemStarted and the plan, so continueRun can send the same
// plan again.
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

// A run paused by a PAUSE item goes on with the next item. One paused mid-move resends the item's
// plan. A paused delay simply counts on at the next stepRun.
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

// Acts only on a running, unpaused action table. An index outside it ends the run: with 5 items,
// both -1 and 5 stop it.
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

// Returns false when the run has ended or stopped at a PAUSE item. Returns true when an item
// started or a call of the reset table was set up.
bool Controller::startItem()
{
    // Past the end of a table, hops back to the action table after a called reset table, or wraps
    // the action table to item 0 when repeat is set. Otherwise the run ends.
    for (int hop = 0; hop < 4; ++hop) {
        Table& tb = tables_[run_.table];
        if (run_.index < tb.items.size())
            break;
        if (run_.table == 1 && run_.returnToAction) {
            run_.table = 0;
            run_.index = run_.returnIndex;
            run_.returnToAction = false;
            continue;
        }
        // Bit 0x80 of byte 16 of the first parameter block is what this code treats as repeat.
        const bool repeat = (params_[0][16] & 0x80) != 0;
        if (run_.table == 0 && repeat && !tb.items.empty()) {
            run_.index = 0;
            continue;
        }
        run_.active = false;
        return false;
    }
    // Catches an index still beyond the table once every hop is used up.
    if (run_.index >= tables_[run_.table].items.size()) {
        run_.active = false;
        return false;
    }

    const uint8_t* p = tables_[run_.table].items[run_.index].data();
    run_.currentItem = static_cast<uint16_t>(run_.index);
    // Item start positions feed serMotStatus, which reports motion since the item began.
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
        // An axis number of kAxes or above applies the same motion to every axis.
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
    // Port outputs and unknown item types finish at once: no axes to wait for and no delay.
    case ZORV_ITEM_PORTOUT: applyPortOut(rd16(p + 1)); break;
    // Counted down once per stepRun call. A delay of 0 finishes at once; a delay of 3 ends on the
    // third later call.
    case ZORV_ITEM_DELAY: run_.delayLeft = rd16(p + 1); break;
    case ZORV_ITEM_RESET:
        // Run the reset table, then go on after this item.
        run_.returnToAction = true;
        // The reset table runs from item 0; its end brings the run back to the action item after
        // this one.
        run_.returnIndex = run_.index + 1;
        run_.table = 1;
        run_.index = 0;
        // Leaving itemStarted false tells stepRun to start the reset table's first item without
        // moving the index.
        run_.itemStarted = false;
        return true;
    case ZORV_ITEM_PAUSE:
        run_.paused = true;
        run_.pausedAtItem = true;
        // itemStarted stays true, so continueRun knows to step past this item.
        return false;
    default: break;
    }
    return true;
}

// First finishes the current item once its delay has run out and every axis it waits for is idle.
// It then starts following items for as long as each one finishes at once.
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
        // Pre-decrement: a delay of 1 is finished on the first call after the item started.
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
            continue;  // a call of the reset table: start its first item
        // This item still runs, so the next call picks it up.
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
    // 1 for the action table, 2 for the reset table.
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
        // The encoder fields repeat the step values.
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
    // Only the 10 input ports count. Example with two ports: mask 0b11, level 0b01, before 0b00
    // and after 0b01 fires. Before 0b01 and after 0b11 does not, because port 1 leaves its level.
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
    // The new inputs are stored even when no rule is checked: no change, device absent, or loader
    // running.
    if (before == in || !present() || loaderRuns())
        return;
    // Rules are checked in the order stop, pause, start, reset. Stop and start in one change end
    // the run and then start the action table afresh.
    if (ruleFires(trigNor_.stopMask, trigNor_.stopLevel, before, in))
        terminateRun();
    if (ruleFires(trigNor_.pauseMask, trigNor_.pauseLevel, before, in))
        pauseRun();
    if (ruleFires(trigNor_.startMask, trigNor_.startLevel, before, in)) {
        // Start begins the action table from item 0 when idle, or continues a paused run. A run
        // that is going is left alone.
        if (!run_.active && !tables_[0].items.empty())
            startRun(0, 0);
        else if (run_.paused)
            continueRun();
    }
    // Reset ends any run and runs the reset table on its own, with no return to the action table.
    if (ruleFires(trigNor_.resetMask, trigNor_.resetLevel, before, in)) {
        terminateRun();
        if (!tables_[1].items.empty())
            startRun(1, 0);
    }
    for (int i = 0; i < kAdvTriggers; ++i) {
        const PortInTrigAdv& t = trigAdv_[i];
        if (!trigAdvSet_[i] || !ruleFires(t.mask, t.level, before, in))
            continue;
        switch (ZORV_TRIGADV_TYPE(t.control)) {
        case ZORV_TRIGADV_PORTOUT: applyPortOut(t.actionValue); break;
        case ZORV_TRIGADV_OFFSET:
            // The offset is signed 16 bits from the current item: 0xFFFE goes back two items.
            if (run_.active && run_.table == 0)
                jumpRun(static_cast<long>(run_.index) + static_cast<int16_t>(t.actionValue));
            break;
        // An absolute index. jumpRun ignores it unless the action table runs unpaused.
        case ZORV_TRIGADV_JUMP: jumpRun(t.actionValue); break;
        default: break;
        }
    }
}

bool Controller::trigAdv(int index, PortInTrigAdv* out) const
{
    // out is left untouched when the slot is out of range or was never set.
    if (index < 0 || index >= kAdvTriggers || !trigAdvSet_[index])
        return false;
    *out = trigAdv_[index];
    return true;
}

}  // namespace zorvsim
