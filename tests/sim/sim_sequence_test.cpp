// Running the stored tables on model time, and the input triggers.
#include "simtestutil.h"

using simtest::Bytes;
using simtest::cat;
using simtest::get16;
using simtest::get32;
using simtest::packedMotion;
using simtest::put16;
using simtest::SimTest;

namespace {

// Builds a 3-byte output item: the kind byte, then the op and port word low byte first.
Bytes portOut(unsigned op, uint16_t ports)
{
    Bytes b{ZORV_ITEM_PORTOUT};
    put16(b, ZORV_PORTOUT_MAKE(op, ports));
    return b;
}

// Builds a 3-byte delay item holding the time in milliseconds, low byte first.
Bytes delay(uint16_t ms)
{
    Bytes b{ZORV_ITEM_DELAY};
    put16(b, ms);
    return b;
}

class SimRun : public SimTest {
protected:
    // Writes the items to consecutive indexes from 0, one packet each, so every item must fit a
    // single packet; the two-part synchronized kind is not split here.
    void load(uint8_t cmd, const std::vector<Bytes>& items)
    {
        for (size_t i = 0; i < items.size(); ++i) {
            Bytes head{cmd};
            put16(head, static_cast<uint16_t>(i));
            ASSERT_EQ(write(cat({head, items[i]})), static_cast<int>(3 + items[i].size()));
        }
    }

    // Starts the table named by cmd at index from.
    void run(uint8_t cmd, uint16_t from)
    {
        Bytes b{cmd};
        put16(b, from);
        ASSERT_EQ(write(b), 3);
    }

    /* The progress record, read in its two parts as the link library does. */
    SerMotStatus progress()
    {
        // The parts of 62 and 37 bytes must add up to sizeof(SerMotStatus); the raw bytes are
        // copied in, so the struct layout must match the wire order. On a short reply the failure
        // is recorded and a zeroed record returned.
        Bytes a = query({0x63, 0x00}, 62);
        Bytes b = query({0x63, 0x01}, 37);
        SerMotStatus s{};
        EXPECT_EQ(a.size() + b.size(), sizeof s);
        if (a.size() + b.size() == sizeof s) {
            Bytes all = cat({a, b});
            std::memcpy(&s, all.data(), sizeof s);
        }
        return s;
    }

    void setTriggers(const PortInTrigNor& t)
    {
        Bytes b{0x5F};
        // Sends the struct's raw 16 bytes as the eight 16-bit wire fields, 17 bytes with the
        // command.
        const auto* p = reinterpret_cast<const uint8_t*>(&t);
        b.insert(b.end(), p, p + sizeof t);
        ASSERT_EQ(write(b), 17);
    }

    void setAdvTrigger(uint8_t index, uint16_t mask, uint16_t level, uint16_t value, unsigned type)
    {
        Bytes b{0x64, index};
        put16(b, mask);
        put16(b, level);
        put16(b, value);
        // The trigger type sits in the top three bits of the last word.
        put16(b, static_cast<uint16_t>(type << 13));
        ASSERT_EQ(write(b), 10);
    }
};

TEST_F(SimRun, ItemsTakeTheirTimeThroughDelayPauseAndOutputs)
{
    // Traced: item 0 sets 0x001 as the run starts and item 1 delays 100 ms; item 2 then ORs in
    // 0x002 and item 3 pauses. Continue runs item 4's XOR, 0x003 ^ 0x001 = 0x002, and item 5
    // delays 50 ms before item 6, the last, sets 0x200 and the run ends.
    load(0x54, {portOut(ZORV_PORTOP_SET, 0x001),
                delay(100),
                portOut(ZORV_PORTOP_OR, 0x002),
                {ZORV_ITEM_PAUSE},
                portOut(ZORV_PORTOP_XOR, 0x001),
                delay(50),
                portOut(ZORV_PORTOP_SET, 0x200)});
    run(0x55, 0);
    EXPECT_EQ(zorvsim_get_outputs(), 0x001);
    SerMotStatus s = progress();
    EXPECT_EQ(s.running, 1);
    EXPECT_EQ(simtest::val(s.currentItem), 1);

    // Model time moves only when advanced, so at 99 ms the delay is still current and the 100th ms
    // runs items 2 and 3 together.
    zorvsim_advance_ms(99);
    EXPECT_EQ(simtest::val(progress().currentItem), 1);
    EXPECT_EQ(zorvsim_get_outputs(), 0x001);
    zorvsim_advance_ms(1);
    EXPECT_EQ(zorvsim_get_outputs(), 0x003);
    EXPECT_EQ(simtest::val(progress().currentItem), 3);

    // The pause item holds until continue.
    zorvsim_advance_ms(10000);
    s = progress();
    EXPECT_EQ(s.running, 1);
    EXPECT_EQ(simtest::val(s.currentItem), 3);
    ASSERT_EQ(write({0x5D}), 1);
    EXPECT_EQ(zorvsim_get_outputs(), 0x002);
    EXPECT_EQ(simtest::val(progress().currentItem), 5);
    zorvsim_advance_ms(50);
    EXPECT_EQ(zorvsim_get_outputs(), 0x200);
    EXPECT_EQ(progress().running, 0);
    EXPECT_EQ(zorvsim_sequence_running(), 0);
}

TEST_F(SimRun, PauseFreezesADelayAndTerminateEndsTheRun)
{
    load(0x54, {delay(100), portOut(ZORV_PORTOP_SET, 0x010)});
    run(0x55, 0);
    zorvsim_advance_ms(40);
    // Pausing at 40 ms freezes the delay with 60 ms left: nothing happens in 500 ms, and after
    // continue the output comes at 59 + 1 ms.
    ASSERT_EQ(write({0x5C, 0x00}), 2);
    zorvsim_advance_ms(500);
    EXPECT_EQ(zorvsim_get_outputs(), 0);
    EXPECT_EQ(progress().running, 1);
    ASSERT_EQ(write({0x5D}), 1);
    zorvsim_advance_ms(59);
    EXPECT_EQ(zorvsim_get_outputs(), 0);
    zorvsim_advance_ms(1);
    EXPECT_EQ(zorvsim_get_outputs(), 0x010);

    // Run again from the delay and terminate it.
    ASSERT_EQ(write({0x59, 0x00, 0x04}), 3);
    run(0x55, 0);
    zorvsim_advance_ms(10);
    // Terminate ends the run at once, before its delay is over, so the output is never set.
    ASSERT_EQ(write({0x5C, 0x01}), 2);
    EXPECT_EQ(progress().running, 0);
    zorvsim_advance_ms(500);
    EXPECT_EQ(zorvsim_get_outputs(), 0);
    // Continue does not revive a terminated run.
    ASSERT_EQ(write({0x5D}), 1);
    zorvsim_advance_ms(500);
    EXPECT_EQ(zorvsim_get_outputs(), 0);
}

TEST_F(SimRun, ResetItemRunsTheResetTableThenGoesOn)
{
    // The reset item runs the reset table, reported as 2, then the action table goes on: 10 ms
    // delay, SET 0x008, then OR 0x004 gives 0x00C.
    load(0x5A, {delay(10), portOut(ZORV_PORTOP_SET, 0x008)});
    load(0x54, {{ZORV_ITEM_RESET}, portOut(ZORV_PORTOP_OR, 0x004)});
    run(0x55, 0);
    EXPECT_EQ(zorvsim_sequence_running(), 2);
    zorvsim_advance_ms(5);
    EXPECT_EQ(zorvsim_get_outputs(), 0);
    zorvsim_advance_ms(5);
    EXPECT_EQ(zorvsim_get_outputs(), 0x00C);
    EXPECT_EQ(zorvsim_sequence_running(), 0);

    // The reset table on its own, from an index.
    ASSERT_EQ(write({0x59, 0x00, 0x04}), 3);
    // Starting the reset table at index 1 skips its delay and sets 0x008 at once.
    run(0x5B, 1);
    EXPECT_EQ(zorvsim_get_outputs(), 0x008);
    // A start index beyond the table runs nothing.
    ASSERT_EQ(write({0x59, 0x00, 0x04}), 3);
    // Index 2 equals the reset table's length of two items.
    run(0x5B, 2);
    EXPECT_EQ(zorvsim_sequence_running(), 0);
    EXPECT_EQ(zorvsim_get_outputs(), 0);
}

TEST_F(SimRun, MoveItemsWaitForTheAxisAndReportProgress)
{
    // Item 0 moves axis 1 forward 3000 steps and item 1 back 1000, so the axis ends at 2000 before
    // item 2 sets 0x001.
    load(0x54, {cat({{ZORV_ITEM_SELF, 0x01}, packedMotion(ZORV_SELF_MOVE_BY, 1, 1, 3000.0f, 2000, 2000, 600, 0)}),
                cat({{ZORV_ITEM_SELF, 0x01}, packedMotion(ZORV_SELF_MOVE_BY, 0, 1, 1000.0f, 2000, 2000, 600, 0)}),
                portOut(ZORV_PORTOP_SET, 0x001)});
    run(0x55, 0);
    zorvsim_advance_ms(30);
    SerMotStatus s = progress();
    EXPECT_EQ(simtest::val(s.currentItem), 0);
    EXPECT_EQ(simtest::val(s.axis[1].startStep), 0);
    EXPECT_GT(simtest::val(s.axis[1].moveStep), 0);
    EXPECT_LT(simtest::val(s.axis[1].moveStep), 3000);
    // The model reports the encoder count equal to the commanded steps.
    EXPECT_EQ(simtest::val(s.axis[1].moveEncoder), simtest::val(s.axis[1].moveStep));

    // Pausing brakes the axis; continuing finishes the same move.
    ASSERT_EQ(write({0x5C, 0x00}), 2);
    zorvsim_advance_ms(3000);
    DevStatus d{};
    zorvsim_get_dev_status(&d);
    EXPECT_EQ(d.axis[1].motionState, 0);
    EXPECT_LT(simtest::val(d.axis[1].stepPosition), 3000);
    // Both low bits of extraStatus read set while the run is paused.
    EXPECT_EQ(d.extraStatus & 3, 3);
    ASSERT_EQ(write({0x5D}), 1);
    zorvsim_advance_ms(3000);
    s = progress();
    EXPECT_EQ(s.running, 0);
    EXPECT_EQ(simtest::val(s.currentItem), 2);
    // After the run, progress still shows the last item, index 2, and axis 1 with start step 2000
    // and no move left.
    EXPECT_EQ(simtest::val(s.axis[1].startStep), 2000);
    EXPECT_EQ(simtest::val(s.axis[1].moveStep), 0);
    zorvsim_get_dev_status(&d);
    EXPECT_EQ(simtest::val(d.axis[1].stepPosition), 2000);
    EXPECT_EQ(zorvsim_get_outputs(), 0x001);
}

TEST_F(SimRun, StandardTriggersFireOnTheirEdges)
{
    // Both tables hold one 1000 ms delay, so a run started by a trigger is still going when
    // checked.
    load(0x54, {delay(1000)});
    load(0x5A, {delay(1000)});

    // Fields pair up as mask and level for start, pause, stop and reset; a mask bit selects an
    // input and its level bit picks a rising (1) or falling (0) edge. A mask of 0x0400 matches
    // none of the inputs driven here.
    struct Case {
        const char* what;
        PortInTrigNor trig;
        std::vector<uint16_t> inputs;  // applied in turn from 0
        int runningAfter;              // 0 idle, 1 action table, 2 reset table
    } const cases[] = {
        {"start on PI1 rising", {0x0001, 0x0001, 0x400, 0, 0x400, 0, 0x400, 0}, {0x001}, 1},
        {"start on PI1 falling", {0x0001, 0x0000, 0x400, 0, 0x400, 0, 0x400, 0}, {0x001}, 0},
        {"start on PI1 falling, after it rose", {0x0001, 0x0000, 0x400, 0, 0x400, 0, 0x400, 0}, {0x001, 0x000}, 1},
        {"no port never fires", {0x0400, 0x0400, 0x400, 0x400, 0x400, 0x400, 0x400, 0x400}, {0x3FF, 0x000, 0x3FF}, 0},
        {"start with PI2 rising and PI5 falling: PI2 rises first",
         {0x0012, 0x0002, 0x400, 0, 0x400, 0, 0x400, 0},
         {0x010, 0x012},
         0},
        {"start with PI2 rising and PI5 falling: then PI5 falls",
         {0x0012, 0x0002, 0x400, 0, 0x400, 0, 0x400, 0},
         {0x010, 0x012, 0x002},
         1},
        {"start with both edges in one change", {0x0012, 0x0002, 0x400, 0, 0x400, 0, 0x400, 0}, {0x010, 0x002}, 1},
        {"stop on PI3 rising ends the run", {0x0001, 0x0001, 0x400, 0, 0x0004, 0x0004, 0x400, 0}, {0x001, 0x005}, 0},
        {"reset on PI10 rising runs the reset table", {0x400, 0, 0x400, 0, 0x400, 0, 0x0200, 0x0200}, {0x200}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case begins from inputs 0 with any run terminated and all axes stopped, so edges
        // count from a clean state.
        zorvsim_set_inputs(0);
        ASSERT_EQ(write({0x5C, 0x01}), 2);
        ASSERT_EQ(write({0x56, 0xFF}), 2);
        setTriggers(c.trig);
        // Worked, mask 0x0012 and level 0x0002: 0x010 raises PI5, 0x012 raises PI2 while PI5 has
        // not fallen, so nothing starts; 0x002 then drops PI5 and the run starts, so the earlier
        // edge of PI2 still counts.
        for (uint16_t in : c.inputs)
            zorvsim_set_inputs(in);
        EXPECT_EQ(zorvsim_sequence_running(), c.runningAfter);
    }
}

TEST_F(SimRun, PauseTriggerHoldsAndStartTriggerContinues)
{
    load(0x54, {delay(100), portOut(ZORV_PORTOP_SET, 0x001)});
    // Start on PI1 rising, pause on PI2 rising.
    setTriggers({0x0001, 0x0001, 0x0002, 0x0002, 0x400, 0, 0x400, 0});
    zorvsim_set_inputs(0x001);
    ASSERT_EQ(zorvsim_sequence_running(), 1);
    zorvsim_advance_ms(50);
    // PI2 rises 50 ms into the delay, holding it with 50 ms left.
    zorvsim_set_inputs(0x003);
    zorvsim_advance_ms(1000);
    EXPECT_EQ(zorvsim_get_outputs(), 0);
    EXPECT_EQ(zorvsim_sequence_running(), 1);
    // A fresh PI1 rising edge continues the paused run, and the remaining 50 ms then set 0x001.
    zorvsim_set_inputs(0x002);
    zorvsim_set_inputs(0x003);
    zorvsim_advance_ms(50);
    EXPECT_EQ(zorvsim_get_outputs(), 0x001);
}

TEST_F(SimRun, ExtendedTriggersActOnOutputsAndTheRunningTable)
{
    load(0x54, {delay(100), portOut(ZORV_PORTOP_OR, 0x001), delay(100), portOut(ZORV_PORTOP_OR, 0x002), delay(100),
                portOut(ZORV_PORTOP_OR, 0x004)});
    // Trigger 0 ORs 0x300 into the outputs on PI3 rising, trigger 1 jumps to item 4 on PI1 rising,
    // and trigger 2 moves 4 items back on PI2 falling (mask 0x0002, level 0).
    setAdvTrigger(0, 0x0004, 0x0004, ZORV_PORTOUT_MAKE(ZORV_PORTOP_OR, 0x300), ZORV_TRIGADV_PORTOUT);
    setAdvTrigger(1, 0x0001, 0x0001, static_cast<uint16_t>(4), ZORV_TRIGADV_JUMP);
    setAdvTrigger(2, 0x0002, 0x0000, static_cast<uint16_t>(-4), ZORV_TRIGADV_OFFSET);

    // Port output, on PI3 rising only.
    zorvsim_set_inputs(0x004);
    EXPECT_EQ(zorvsim_get_outputs(), 0x300);
    zorvsim_set_inputs(0x000);
    EXPECT_EQ(zorvsim_get_outputs(), 0x300);
    ASSERT_EQ(write({0x59, 0x00, 0x04}), 3);

    // Jump without a running table does nothing.
    zorvsim_set_inputs(0x001);
    EXPECT_EQ(zorvsim_sequence_running(), 0);
    zorvsim_set_inputs(0x000);

    // Jump to item 4 skips the first outputs.
    run(0x55, 0);
    // The jump lands on the last delay, skipping outputs 0x001 and 0x002, so after 100 ms only
    // 0x004 is set and the table ends.
    zorvsim_set_inputs(0x001);
    SerMotStatus s = progress();
    EXPECT_EQ(simtest::val(s.currentItem), 4);
    zorvsim_advance_ms(100);
    EXPECT_EQ(zorvsim_get_outputs(), 0x004);
    EXPECT_EQ(zorvsim_sequence_running(), 0);

    // Offset -4 from item 4 goes back to item 0; from item 2 it leaves the
    // table, which ends the run.
    ASSERT_EQ(write({0x59, 0x00, 0x04}), 3);
    // PI2 is raised before the run, so its fall once the run sits at item 4 fires the offset.
    zorvsim_set_inputs(0x002);
    run(0x55, 4);
    zorvsim_set_inputs(0x000);
    EXPECT_EQ(simtest::val(progress().currentItem), 0);
    zorvsim_advance_ms(100);
    EXPECT_EQ(zorvsim_get_outputs(), 0x001);
    EXPECT_EQ(simtest::val(progress().currentItem), 2);
    zorvsim_set_inputs(0x002);
    zorvsim_set_inputs(0x000);
    EXPECT_EQ(zorvsim_sequence_running(), 0);
}

TEST_F(SimRun, PowerLossEndsMotionButKeepsTablesAndParameters)
{
    // Axis 3's travel per revolution is changed in the model directly, without a protocol write.
    DriverParam p{};
    zorvsim_get_driver_param(3, &p);
    p.travelPerRev = 5.0f;
    zorvsim_set_driver_param(3, &p);
    // Output set, a continuous forward move on axis 3, then a long delay, so the run is still
    // going when power drops.
    load(0x54,
         {portOut(ZORV_PORTOP_SET, 0x0F0),
          cat({{ZORV_ITEM_SELF, 0x03}, packedMotion(ZORV_SELF_MOVE, 1, 0, 0.0f, 100, 100, 300, 0)}), delay(5000)});
    run(0x55, 0);
    zorvsim_advance_ms(200);
    DevStatus d{};
    zorvsim_get_dev_status(&d);
    ASSERT_GT(simtest::val(d.axis[3].stepPosition), 0);

    // One second unplugged ends the run, clears outputs and zeroes the step count, while the three
    // stored items and the changed parameter survive.
    zorvsim_set_plugged(0);
    zorvsim_advance_ms(1000);
    zorvsim_set_plugged(1);
    EXPECT_EQ(zorvsim_sequence_running(), 0);
    EXPECT_EQ(zorvsim_get_outputs(), 0);
    zorvsim_get_dev_status(&d);
    EXPECT_EQ(simtest::val(d.axis[3].stepPosition), 0);
    EXPECT_EQ(d.axis[3].motionState, 0);
    EXPECT_EQ(zorvsim_table_count(0), 3);
    DriverParam q{};
    zorvsim_get_driver_param(3, &q);
    EXPECT_EQ(simtest::val(q.travelPerRev), 5.0f);
}

TEST_F(SimRun, AutoRepeatStartsTheActionTableOver)
{
    DriverParam p{};
    zorvsim_get_driver_param(0, &p);
    // Auto-repeat is switched on in axis 0's parameters.
    p.autoRepeatTable = 1;
    zorvsim_set_driver_param(0, &p);
    // Each pass XORs output 0x001 and waits 10 ms; the table then starts over at once, so the
    // output flips every 10 ms, 0x001, 0x000, 0x001, and the run keeps going.
    load(0x54, {portOut(ZORV_PORTOP_XOR, 0x001), delay(10)});
    run(0x55, 0);
    EXPECT_EQ(zorvsim_get_outputs(), 0x001);
    zorvsim_advance_ms(10);
    EXPECT_EQ(zorvsim_get_outputs(), 0x000);
    zorvsim_advance_ms(10);
    EXPECT_EQ(zorvsim_get_outputs(), 0x001);
    EXPECT_EQ(zorvsim_sequence_running(), 1);
}

}  // namespace
