// Every export against the simulated controller: the packets on the wire,
// the replies, the results and what reaches the caller's records.

#include <functional>
#include <string>

#include "../support/recordbuilders.h"
#include "readfault.h"
#include "simlink.h"
#include "writefault.h"

namespace {

// Endpoint numbers as the simulator logs them: OUT packets on 0x02, IN reads on 0x82.
constexpr int kOut = 0x02;
constexpr int kIn = 0x82;

// A single-axis move and its 13 packed bytes, written out by hand.
const SelfMotion kMotion = {2, 1, 1.5f, 0x0102, 0x0304, 0x0506, 0x0708, 1};
// Compared byte for byte with what the library packs after the command and axis bytes.
const Bytes kMotionPacked = {0xC2, 0x00, 0x00, 0xC0, 0x3F, 0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x08, 0x07};
// Mode 64 and direction 2 lose their high bits; valueType 3 keeps bit 0.
const SelfMotion kWideMotion = {64, 3, 0.0f, 0, 0, 0, 0, 2};
// All other fields of kWideMotion are zero, so every byte after the first must be 0.
const Bytes kWideMotionPacked = {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Each axis gets its own mode and direction 1, with every other motion field zero, so SynPacked
// can build the expected bytes by rule. The sync axes hold a value that must not appear on the
// wire.
SynMotion MakeSyn()
{
    SynMotion s;
    std::memset(&s, 0, sizeof s);
    for (int i = 0; i < ZORV_AXIS_COUNT; ++i) {
        s.axis[i].mode = uint8_t(i + 1);
        s.axis[i].direction = 1;
    }
    s.thirdPointX = 2.0f;
    s.thirdPointY = -2.0f;
    s.thirdPointType = 1;
    s.syncAxisX = 9;  // never sent
    s.syncAxisY = 9;
    return s;
}

// The 87 packed bytes of MakeSyn().
Bytes SynPacked()
{
    // One 13-byte block per axis: a first byte combining 0x40 with that axis's mode, then 12 zero
    // bytes. 78 axis bytes plus 4 + 4 + 1 give the 87.
    Bytes b;
    for (int i = 0; i < ZORV_AXIS_COUNT; ++i) {
        b.push_back(uint8_t(0x40 | (i + 1)));
        b.insert(b.end(), 12, 0);
    }
    // The two groups of four are thirdPointX and thirdPointY as little-endian floats, followed by
    // thirdPointType.
    return Cat({b, {0x00, 0x00, 0x00, 0x40}, {0x00, 0x00, 0x00, 0xC0}, {0x01}});
}

// Half-open range [from, to) with no bounds check, so callers must stay inside b.
Bytes Slice(const Bytes& b, size_t from, size_t to)
{
    return Bytes(b.begin() + from, b.begin() + to);
}

// Items start zeroed so that a memcmp against a read-back copy also compares the bytes the item
// does not use.
SerialAction SelfItem(uint8_t axis, const SelfMotion& m)
{
    SerialAction a;
    std::memset(&a, 0, sizeof a);
    a.self.kind = ZORV_ITEM_SELF;
    a.self.axis = axis;
    a.self.motion = m;
    return a;
}

SerialAction SynItem()
{
    SerialAction a;
    std::memset(&a, 0, sizeof a);
    a.syn.kind = ZORV_ITEM_SYN;
    a.syn.motion = MakeSyn();
    return a;
}

// Used for delay items as well. The "item kind 3" case shows a delay going out as kind then
// little-endian value, the same as a port-out item.
SerialAction WordItem(uint8_t kind, uint16_t value)
{
    SerialAction a;
    std::memset(&a, 0, sizeof a);
    a.portOut.kind = kind;
    a.portOut.value = value;
    return a;
}

// Only the kind byte is set. Used for reset and pause items and for kinds the library must refuse.
SerialAction KindItem(uint8_t kind)
{
    SerialAction a;
    std::memset(&a, 0, sizeof a);
    a.kind = kind;
    return a;
}

// The 17 bytes expected for SampleDriverParam() after the command and axis bytes: 1 + 4 + 4 + 4 +
// 3 + 1.
const Bytes kParamPacked = Cat(
    {{0x03}, {0x00, 0x00, 0xC8, 0x42}, {0x00, 0x00, 0x00, 0x3F}, {0x00, 0x00, 0xA0, 0x40}, {0x34, 0x12, 0x09}, {0xA5}});

// The standard triggers are expected on the wire as the struct's raw bytes (see LeBytes below).
const PortInTrigNor kTrigNor = {0x0001, 0x0001, 0x0002, 0x0000, 0x0400, 0x0000, 0x0008, 0x0008};
// On the wire the extended trigger's four words appear little-endian after the command and the
// trigger number.
const PortInTrigAdv kTrigAdv = {0x0004, 0x0004, 0x0405, 0x0000};

// One write-only export: the call, and every OUT packet it must produce, in order.
struct CommandCase {
    std::string name;
    std::function<int()> call;
    std::vector<Bytes> packets;
};

// The records live in static locals because the lambdas capture nothing and are called after
// CommandCases has returned.
std::vector<CommandCase> CommandCases()
{
    static const SynMotion syn = MakeSyn();
    static const SerialAction synItem = SynItem();
    static const DriverParam param = SampleDriverParam();
    const Bytes sp = SynPacked();
    // For motions, stops and driver parameters, an axis of 6 or more is expected as 0xFF, while an
    // item's axis and the extended trigger number go out as given. Two-packet commands split the
    // 87 synchronized bytes so that each first packet is 64 bytes: 2 + 62 for a move, 5 + 59 for
    // an item.
    return {
        {"dummy", [] { return ZORV_USB_SendDummy(); }, {{0xFF}}},
        {"reset", [] { return ZORV_USB_ResetDevice(); }, {{0x50}}},
        {"self motion axis 2",
         [] { return ZORV_USB_ExcSelfMotion(2, &kMotion); },
         {Cat({{0x52, 0x02}, kMotionPacked})}},
        {"self motion axis 6",
         [] { return ZORV_USB_ExcSelfMotion(6, &kMotion); },
         {Cat({{0x52, 0xFF}, kMotionPacked})}},
        {"self motion axis 7",
         [] { return ZORV_USB_ExcSelfMotion(7, &kMotion); },
         {Cat({{0x52, 0xFF}, kMotionPacked})}},
        {"self motion wide fields",
         [] { return ZORV_USB_ExcSelfMotion(0, &kWideMotion); },
         {Cat({{0x52, 0x00}, kWideMotionPacked})}},
        {"immediate motion axis 5",
         [] { return ZORV_USB_ExcImmedMotion(5, &kMotion); },
         {Cat({{0x60, 0x05}, kMotionPacked})}},
        {"immediate motion axis 200",
         [] { return ZORV_USB_ExcImmedMotion(200, &kMotion); },
         {Cat({{0x60, 0xFF}, kMotionPacked})}},
        {"synchronized move",
         [] { return ZORV_USB_ExcSynMotion(&syn); },
         {Cat({{0x53, 0x00}, Slice(sp, 0, 62)}), Cat({{0x53, 0x01}, Slice(sp, 62, 87)})}},
        {"stop axis 3", [] { return ZORV_USB_StopMotion(3); }, {{0x56, 0x03}}},
        {"stop axis 6", [] { return ZORV_USB_StopMotion(6); }, {{0x56, 0xFF}}},
        {"soft stop axis 255", [] { return ZORV_USB_SoftStopMotion(255); }, {{0x57, 0xFF}}},
        {"soft stop axis 0", [] { return ZORV_USB_SoftStopMotion(0); }, {{0x57, 0x00}}},
        {"immediate stop axis 1", [] { return ZORV_USB_ImmedStop(1); }, {{0x61, 0x01, 0x00}}},
        {"immediate stop axis 7", [] { return ZORV_USB_ImmedStop(7); }, {{0x61, 0xFF, 0x00}}},
        {"immediate soft stop axis 4", [] { return ZORV_USB_ImmedSoftStop(4); }, {{0x61, 0x04, 0x01}}},
        {"immediate soft stop axis 6", [] { return ZORV_USB_ImmedSoftStop(6); }, {{0x61, 0xFF, 0x01}}},
        {"outputs off", [] { return ZORV_USB_SetPortOut(0x0400); }, {{0x59, 0x00, 0x04}}},
        {"outputs OR", [] { return ZORV_USB_SetPortOut(0x0A05); }, {{0x59, 0x05, 0x0A}}},
        {"item kind 0",
         [] {
             const SerialAction a = SelfItem(6, kMotion);  // an item's axis byte is not rewritten
             return ZORV_USB_SetSerialAction(0x0201, &a);
         },
         {Cat({{0x54, 0x01, 0x02, 0x00, 0x06}, kMotionPacked})}},
        {"item kind 1",
         [] { return ZORV_USB_SetSerialAction(4, &synItem); },
         {Cat({{0x54, 0x04, 0x00, 0x01, 0x00}, Slice(sp, 0, 59)}),
          Cat({{0x54, 0x04, 0x00, 0x01, 0x01}, Slice(sp, 59, 87)})}},
        {"item kind 2",
         [] {
             const SerialAction a = WordItem(ZORV_ITEM_PORTOUT, 0x0403);
             return ZORV_USB_SetSerialAction(1, &a);
         },
         {{0x54, 0x01, 0x00, 0x02, 0x03, 0x04}}},
        {"item kind 3",
         [] {
             const SerialAction a = WordItem(ZORV_ITEM_DELAY, 500);
             return ZORV_USB_SetSerialAction(2, &a);
         },
         {{0x54, 0x02, 0x00, 0x03, 0xF4, 0x01}}},
        {"item kind 4",
         [] {
             const SerialAction a = KindItem(ZORV_ITEM_RESET);
             return ZORV_USB_SetSerialAction(3, &a);
         },
         {{0x54, 0x03, 0x00, 0x04}}},
        {"item kind 5",
         [] {
             const SerialAction a = KindItem(ZORV_ITEM_PAUSE);
             return ZORV_USB_SetSerialAction(0x1234, &a);
         },
         {{0x54, 0x34, 0x12, 0x05}}},
        {"reset item kind 0",
         [] {
             const SerialAction a = SelfItem(1, kWideMotion);
             return ZORV_USB_SetResetSerial(0, &a);
         },
         {Cat({{0x5A, 0x00, 0x00, 0x00, 0x01}, kWideMotionPacked})}},
        {"reset item kind 1",
         [] { return ZORV_USB_SetResetSerial(1, &synItem); },
         {Cat({{0x5A, 0x01, 0x00, 0x01, 0x00}, Slice(sp, 0, 59)}),
          Cat({{0x5A, 0x01, 0x00, 0x01, 0x01}, Slice(sp, 59, 87)})}},
        {"reset item kind 3",
         [] {
             const SerialAction a = WordItem(ZORV_ITEM_DELAY, 0xFFFF);
             return ZORV_USB_SetResetSerial(2, &a);
         },
         {{0x5A, 0x02, 0x00, 0x03, 0xFF, 0xFF}}},
        {"run action table from 0x0102", [] { return ZORV_USB_ExcSerailAction(0x0102); }, {{0x55, 0x02, 0x01}}},
        {"run reset table", [] { return ZORV_USB_ExcResetSerail(0); }, {{0x5B, 0x00, 0x00}}},
        {"pause", [] { return ZORV_USB_SerailActionStop(0); }, {{0x5C, 0x00}}},
        {"terminate", [] { return ZORV_USB_SerailActionStop(1); }, {{0x5C, 0x01}}},
        {"continue", [] { return ZORV_USB_SerailActionContinue(); }, {{0x5D}}},
        {"driver parameters axis 2",
         [] { return ZORV_USB_SetDriverParam(2, &param); },
         {Cat({{0x51, 0x02}, kParamPacked})}},
        {"driver parameters axis 6",
         [] { return ZORV_USB_SetDriverParam(6, &param); },
         {Cat({{0x51, 0xFF}, kParamPacked})}},
        {"standard triggers", [] { return ZORV_USB_SetPortInTrigNor(&kTrigNor); }, {Cat({{0x5F}, LeBytes(kTrigNor)})}},
        {"extended trigger 3",
         [] { return ZORV_USB_SetPortInTrigAdv(3, &kTrigAdv); },
         {{0x64, 0x03, 0x04, 0x00, 0x04, 0x00, 0x05, 0x04, 0x00, 0x00}}},
        {"extended trigger 12",
         [] { return ZORV_USB_SetPortInTrigAdv(12, &kTrigAdv); },
         {{0x64, 0x0C, 0x04, 0x00, 0x04, 0x00, 0x05, 0x04, 0x00, 0x00}}},
    };
}

using WireCommands = SimLinkTest;

// Each case starts from an empty log. Only OUT transfers may appear, each with a 300 ms time-out
// and exactly its expected bytes.
TEST_F(WireCommands, PacketsLengthsAndResults)
{
    for (const CommandCase& c : CommandCases()) {
        SCOPED_TRACE(c.name);
        zorvsim_log_clear();
        // For a two-packet command the result is the length of the second packet, not the sum: 2 +
        // 25 = 27 for a synchronized move.
        EXPECT_EQ(c.call(), int(c.packets.back().size()));
        const std::vector<ZorvSimTransfer> log = SimLog();
        ASSERT_EQ(log.size(), c.packets.size());  // write-only: no reply is read
        for (size_t i = 0; i < log.size(); ++i) {
            EXPECT_EQ(log[i].endpoint, kOut);
            EXPECT_EQ(log[i].requested, int(c.packets[i].size()));
            EXPECT_EQ(log[i].timeoutMs, 300);
            EXPECT_EQ(Data(log[i]), c.packets[i]);
        }
    }
}

// Covers every two-packet write. A first packet that fails or writes nothing is returned as the
// result, and no second packet follows.
TEST_F(WireCommands, SecondPacketOnlyAfterASuccessfulFirst)
{
    static const SynMotion syn = MakeSyn();
    static const SerialAction item = SynItem();
    const struct {
        const char* name;
        uint8_t command;
        std::function<int()> call;
    } calls[] = {
        {"synchronized move", 0x53, [] { return ZORV_USB_ExcSynMotion(&syn); }},
        {"action item kind 1", 0x54, [] { return ZORV_USB_SetSerialAction(0, &item); }},
        {"reset item kind 1", 0x5A, [] { return ZORV_USB_SetResetSerial(0, &item); }},
    };
    for (const auto& c : calls) {
        for (int failure : {0, -5, -110}) {
            SCOPED_TRACE(std::string(c.name) + " first write " + std::to_string(failure));
            zorvsim_log_clear();
            // Makes the first write return failure; 0 means nothing was written.
            zorvsim_fail_writes(1, failure);
            EXPECT_EQ(c.call(), failure);
            const std::vector<ZorvSimTransfer> log = SimLog();
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0].bytes[0], c.command);
            // The part byte comes right after the 0x53 command, but for items it comes after the
            // index and kind bytes, at offset 4.
            EXPECT_EQ(log[0].bytes[c.command == 0x53 ? 1 : 4], 0);  // part 0
        }
    }
}

// A first packet written only in part is no complete first half either: the
// second one stays back, and the result is the short write's byte count.
// Sent after it, the second half would be joined with whatever first half
// the controller still holds from an earlier command whose second packet
// was lost. Both halves of each case are set up that way here: an earlier
// call's second packet fails, then the first packet of the next call is cut.
TEST_F(WireCommands, AShortFirstPacketKeepsTheSecondBack)
{
    SynMotion move;  // axis 1 moves 1000 steps
    std::memset(&move, 0, sizeof move);
    move.axis[0] = Motion(ZORV_SYN_MOVE_BY, 1, 1000.0f, 100, 100, 500, 10, 1);
    // Static so that the capture-less item lambdas can reach it; it is assigned again on every
    // run.
    static SerialAction item;
    item = SynItem();
    item.syn.motion = move;
    const struct {
        const char* name;
        uint8_t command;
        std::function<int()> call;
        std::function<bool()> carriedOut;  // whether the controller acted on a joined pair
    } calls[] = {
        {"synchronized move", 0x53, [&] { return ZORV_USB_ExcSynMotion(&move); },
         [] {
             // 100 ms of model time is enough for a started move to change axis 0's step position,
             // so a nonzero position shows that a joined pair was executed.
             zorvsim_advance_ms(100);
             DevStatus st;
             zorvsim_get_dev_status(&st);
             return st.axis[0].stepPosition != 0;
         }},
        {"action item kind 1", 0x54, [] { return ZORV_USB_SetSerialAction(3, &item); },
         [] { return zorvsim_table_count(0) > 0; }},
        {"reset item kind 1", 0x5A, [] { return ZORV_USB_SetResetSerial(3, &item); },
         [] { return zorvsim_table_count(1) > 0; }},
    };
    for (const auto& c : calls) {
        // Cut lengths range from one byte up to 63, one short of the 64-byte first packet.
        for (int written : {1, 10, 63}) {
            SCOPED_TRACE(std::string(c.name) + ", first packet cut to " + std::to_string(written));
            // A fresh simulator for every run, and the link is reopened against it.
            zorvsim_reset();
            zorvsim_use_manual_clock(1);
            ASSERT_EQ(ZORV_USB_CloseDevice(), 1);
            ASSERT_EQ(ZORV_USB_OpenDevice(), 1);
            // The earlier call: its first half reaches the controller, its
            // second is lost.
            writefault::ArmFail(1, -110);
            EXPECT_EQ(c.call(), -110);
            writefault::Disarm();
            // The first half on its own must not have made the controller act.
            ASSERT_FALSE(c.carriedOut());

            // Only the second call's transfers are logged and checked.
            zorvsim_log_clear();
            zorvsim_short_writes(1, written);
            EXPECT_EQ(c.call(), written);
            const std::vector<ZorvSimTransfer> log = SimLog();
            EXPECT_FALSE(c.carriedOut()) << "the second half was joined with the earlier first half";
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0].bytes[0], c.command);
            EXPECT_EQ(log[0].result, written);
        }
    }
}

// Kinds above 5 are refused for both tables, and kinds 4 and 5 for the reset table. The call
// returns 0 and nothing goes on the wire.
TEST_F(WireCommands, ItemKindsOutsideTheTableAreNotSent)
{
    const struct {
        bool resetTable;
        uint8_t kind;
    } cases[] = {{false, 6}, {false, 255}, {true, 4}, {true, 5}, {true, 6}};
    for (const auto& c : cases) {
        const SerialAction a = KindItem(c.kind);
        zorvsim_log_clear();
        const int r = c.resetTable ? ZORV_USB_SetResetSerial(0, &a) : ZORV_USB_SetSerialAction(0, &a);
        EXPECT_EQ(r, 0) << "kind " << int(c.kind) << " reset " << c.resetTable;
        EXPECT_EQ(zorvsim_log_count(), 0u);
    }
}

// ---- queries ----------------------------------------------------------------

// Checks one request/reply pair of the log: the request, then a read of the
// request's length plus the reply length, with the query time-outs.
void ExpectQueryPair(const ZorvSimTransfer& out, const ZorvSimTransfer& in, const Bytes& request, int replyLen)
{
    // A reply starts with an echo of the request, so the read asks for both; all status reads 1 +
    // 63 = 64 bytes. Queries use 50 ms for the write and 100 ms for the read, where commands use
    // 300 ms.
    EXPECT_EQ(out.endpoint, kOut);
    EXPECT_EQ(Data(out), request);
    EXPECT_EQ(out.requested, int(request.size()));
    EXPECT_EQ(out.timeoutMs, 50);
    EXPECT_EQ(in.endpoint, kIn);
    EXPECT_EQ(in.requested, int(request.size()) + replyLen);
    EXPECT_EQ(in.timeoutMs, 100);
}

using WireQueries = SimLinkTest;

// The inputs and a running jog make some status fields nonzero, so the memcmp checks real content.
TEST_F(WireQueries, AllStatusMatchesTheController)
{
    zorvsim_set_inputs(0x0205);
    SelfMotion jog = {ZORV_SELF_MOVE, 1, 0.0f, 100, 100, 800, 10, 1};
    ASSERT_GT(ZORV_USB_ExcSelfMotion(1, &jog), 0);
    zorvsim_advance_ms(300);
    zorvsim_log_clear();

    DevStatus got;
    // The 0xEE fill shows that every byte of the record was written.
    std::memset(&got, 0xEE, sizeof got);
    ASSERT_EQ(ZORV_USB_GetAllStatus(&got), 1);
    DevStatus want;
    zorvsim_get_dev_status(&want);
    EXPECT_EQ(0, std::memcmp(&got, &want, sizeof got));
    EXPECT_EQ(+got.inputPorts, 0x0205);
    // Unary plus passes the field as a value instead of binding a reference to it.
    EXPECT_NE(+got.axis[1].stepPosition, 0);
    const std::vector<ZorvSimTransfer> log = SimLog();
    ASSERT_EQ(log.size(), 2u);
    ExpectQueryPair(log[0], log[1], {0x58}, 63);
    // The read returns all 64 bytes: the echoed command and 63 bytes of status.
    EXPECT_EQ(log[1].length, 64);
}

TEST_F(WireQueries, VersionMatchesTheController)
{
    const DevVersion v = {1234, 2001, 3010, 4999, 7};
    zorvsim_set_versions(&v);
    DevVersion got;
    std::memset(&got, 0xEE, sizeof got);
    ASSERT_EQ(ZORV_USB_GetDevVersion(&got), 1);
    EXPECT_EQ(0, std::memcmp(&got, &v, sizeof v));
    const std::vector<ZorvSimTransfer> log = SimLog();
    ASSERT_EQ(log.size(), 2u);
    // The version reply is 9 bytes after the echoed command, so the read asks for 10.
    ExpectQueryPair(log[0], log[1], {0x5E}, 9);
}

// Sequence progress takes two pairs, part 0 with a 62-byte reply and part 1 with 37, filling the
// record in that order.
TEST_F(WireQueries, SequenceProgressInTwoParts)
{
    const SerialAction move = SelfItem(0, {ZORV_SELF_MOVE_BY, 1, 5000.0f, 200, 200, 1000, 50, 1});
    ASSERT_GT(ZORV_USB_SetSerialAction(0, &move), 0);
    ASSERT_GT(ZORV_USB_ExcSerailAction(0), 0);
    // 200 ms into a long move, so the sequence is still running when it is queried.
    zorvsim_advance_ms(200);
    zorvsim_log_clear();

    SerMotStatus got;
    std::memset(&got, 0xEE, sizeof got);
    ASSERT_EQ(ZORV_USB_GetCurSerMotStatus(&got), 1);
    SerMotStatus want;
    zorvsim_get_sermot_status(&want);
    EXPECT_EQ(0, std::memcmp(&got, &want, sizeof got));
    EXPECT_NE(got.running, 0);
    const std::vector<ZorvSimTransfer> log = SimLog();
    ASSERT_EQ(log.size(), 4u);
    // The part number is the request's second byte.
    ExpectQueryPair(log[0], log[1], {0x63, 0x00}, 62);
    ExpectQueryPair(log[2], log[3], {0x63, 0x01}, 37);
}

TEST_F(WireQueries, TableCountsAndItemsReadBack)
{
    const SerialAction items[] = {
        SelfItem(3, kMotion),
        SynItem(),
        WordItem(ZORV_ITEM_PORTOUT, 0x0401),
        WordItem(ZORV_ITEM_DELAY, 500),
        KindItem(ZORV_ITEM_RESET),
        KindItem(ZORV_ITEM_PAUSE),
    };
    // Each table starts empty, is filled, and is read back through its own count and item
    // commands.
    for (int table = 0; table < 2; ++table) {
        SCOPED_TRACE(table ? "reset table" : "action table");
        const int n = table ? 4 : 6;  // the reset table holds kinds 0-3
        uint16_t count = 0xEEEE;
        // An empty table counts 0 before anything is written.
        ASSERT_EQ(table ? ZORV_USB_GetRstSerCnt(&count) : ZORV_USB_GetSerActCnt(&count), 1);
        EXPECT_EQ(count, 0);
        for (int i = 0; i < n; ++i)
            ASSERT_GT(table ? ZORV_USB_SetResetSerial(uint16_t(i), &items[i])
                            : ZORV_USB_SetSerialAction(uint16_t(i), &items[i]),
                      0);
        zorvsim_log_clear();
        ASSERT_EQ(table ? ZORV_USB_GetRstSerCnt(&count) : ZORV_USB_GetSerActCnt(&count), 1);
        EXPECT_EQ(count, n);
        std::vector<ZorvSimTransfer> log = SimLog();
        ASSERT_EQ(log.size(), 2u);
        ExpectQueryPair(log[0], log[1], {uint8_t(table ? 0x67 : 0x65)}, 2);

        // The log is cleared per item so that each read's four transfers can be checked alone.
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE("item " + std::to_string(i));
            SerialAction got;
            std::memset(&got, 0, sizeof got);
            got.raw[100] = 9;  // syncAxisX/Y of kind 1: the program's own bytes, never read
            got.raw[101] = 9;
            zorvsim_log_clear();
            ASSERT_EQ(table ? ZORV_USB_GetRstSerItem(uint16_t(i), &got) : ZORV_USB_GetSerActItem(uint16_t(i), &got), 1);
            SerialAction want = items[i];
            want.raw[100] = 9;
            want.raw[101] = 9;
            EXPECT_EQ(0, std::memcmp(&got, &want, sizeof got));
            log = SimLog();
            ASSERT_EQ(log.size(), 4u);
            const uint8_t cmd = table ? 0x68 : 0x66;
            // Every item read takes two pairs whatever the item's kind: part 0 with a 58-byte
            // reply, part 1 with 30. The index goes little-endian in bytes 1 and 2, and the part
            // in byte 3.
            ExpectQueryPair(log[0], log[1], {cmd, uint8_t(i), 0x00, 0x00}, 58);
            ExpectQueryPair(log[2], log[3], {cmd, uint8_t(i), 0x00, 0x01}, 30);
        }
    }
}

// A kind-4 reply fills only byte 0, and the rest of the caller's record keeps its 0xEE fill.
TEST_F(WireQueries, KindFourReadBackStoresOnlyTheKindByte)
{
    const SerialAction reset = KindItem(ZORV_ITEM_RESET);
    ASSERT_GT(ZORV_USB_SetSerialAction(0, &reset), 0);
    SerialAction got;
    std::memset(&got, 0xEE, sizeof got);
    ASSERT_EQ(ZORV_USB_GetSerActItem(0, &got), 1);
    EXPECT_EQ(got.kind, ZORV_ITEM_RESET);
    // Starts at 1 because byte 0 holds the kind.
    for (size_t i = 1; i < sizeof got.raw; ++i)
        ASSERT_EQ(got.raw[i], 0xEE) << "byte " << i;
}

// The record is stored in the simulator directly, so the only traffic is the query and the write
// that follows it.
TEST_F(WireQueries, DriverParametersRoundTripByteExact)
{
    DriverParam stored = SampleDriverParam();
    // Fields changed from the sample so that the round trip checks values other than the defaults.
    stored.dirReversed = 1;
    stored.spareValue = -1234.5678f;
    zorvsim_set_driver_param(4, &stored);
    zorvsim_log_clear();

    DriverParam got;
    std::memset(&got, 0xEE, sizeof got);
    ASSERT_EQ(ZORV_USB_GetDriverParam(4, &got), 1);
    EXPECT_EQ(0, std::memcmp(&got, &stored, sizeof got));
    // 19 = command + axis + 17 parameter bytes.
    ASSERT_EQ(ZORV_USB_SetDriverParam(4, &got), 19);
    const std::vector<ZorvSimTransfer> log = SimLog();
    ASSERT_EQ(log.size(), 3u);
    ExpectQueryPair(log[0], log[1], {0x62, 0x04}, 17);
    ASSERT_EQ(log[1].length, 19);
    ASSERT_EQ(log[2].length, 19);
    // The parameters written back are the 17 bytes that were received.
    EXPECT_EQ(Bytes(log[2].bytes + 2, log[2].bytes + 19), Bytes(log[1].bytes + 2, log[1].bytes + 19));
    // The axis byte of the write is the one asked for.
    EXPECT_EQ(log[2].bytes[1], 0x04);
}

// Unlike SetDriverParam, which sends 0xFF for axis 6, the query sends the axis byte unchanged.
TEST_F(WireQueries, DriverParameterAxisIsSentUnchanged)
{
    for (uint8_t axis : {uint8_t(6), uint8_t(7), uint8_t(255)}) {
        zorvsim_log_clear();
        DriverParam p;
        // The result is not checked; only the request bytes matter here.
        ZORV_USB_GetDriverParam(axis, &p);
        const std::vector<Bytes> out = SimOutPackets();
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0], (Bytes{0x62, axis}));
    }
}

// ---- short, failed and missing replies --------------------------------------

struct QueryCase {
    const char* name;
    std::function<int(void*)> call;
    // Bytes of the record the export fills. The test buffers are sized for a SerialAction, so no
    // size may exceed it.
    size_t size;
    // Number of request/reply pairs the query makes.
    int parts;
};

// Each call takes its record as void* so that one loop can run every query against the same byte
// buffer.
const QueryCase kQueries[] = {
    {"all status", [](void* r) { return ZORV_USB_GetAllStatus(static_cast<DevStatus*>(r)); }, sizeof(DevStatus), 1},
    {"version", [](void* r) { return ZORV_USB_GetDevVersion(static_cast<DevVersion*>(r)); }, sizeof(DevVersion), 1},
    {"sequence progress", [](void* r) { return ZORV_USB_GetCurSerMotStatus(static_cast<SerMotStatus*>(r)); },
     sizeof(SerMotStatus), 2},
    {"action count", [](void* r) { return ZORV_USB_GetSerActCnt(static_cast<uint16_t*>(r)); }, 2, 1},
    {"reset count", [](void* r) { return ZORV_USB_GetRstSerCnt(static_cast<uint16_t*>(r)); }, 2, 1},
    {"action item", [](void* r) { return ZORV_USB_GetSerActItem(0, static_cast<SerialAction*>(r)); },
     sizeof(SerialAction), 2},
    {"reset item", [](void* r) { return ZORV_USB_GetRstSerItem(0, static_cast<SerialAction*>(r)); },
     sizeof(SerialAction), 2},
    {"driver parameters", [](void* r) { return ZORV_USB_GetDriverParam(1, static_cast<DriverParam*>(r)); },
     sizeof(DriverParam), 1},
};

// Fills item 0 of both tables so that the item queries have something to read.
class WireQueryFaults : public SimLinkTest {
protected:
    void SetUp() override
    {
        SimLinkTest::SetUp();
        const SerialAction item = SelfItem(2, kMotion);
        ASSERT_GT(ZORV_USB_SetSerialAction(0, &item), 0);
        ASSERT_GT(ZORV_USB_SetResetSerial(0, &item), 0);
        zorvsim_log_clear();
    }
    // Disarms readfault so that a plan that never fired cannot hit a read in the next test.
    void TearDown() override
    {
        readfault::Disarm();
        SimLinkTest::TearDown();
    }
};

// True when all n bytes still hold the 0xEE fill; n of 0 gives true.
bool Untouched(const uint8_t* rec, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (rec[i] != 0xEE)
            return false;
    return true;
}

// A short reply or a read of 0 gives 0, and a failed read or write gives -1. A write that moves
// nothing gives 0 and no read is tried. In each case the record is left as it was.
TEST_F(WireQueryFaults, FirstTransferShortFailedOrUnwritten)
{
    const struct {
        const char* name;
        std::function<void()> arm;
        int result;
        // Whether a read follows the request.
        bool readTried;
    } faults[] = {
        {"one byte short", [] { zorvsim_short_reads(1, 1); }, 0, true},
        {"half the bytes", [] { zorvsim_short_reads(1, 20); }, 0, true},
        {"read returns 0", [] { zorvsim_fail_reads(1, 0); }, 0, true},
        {"read fails", [] { zorvsim_fail_reads(1, -110); }, -1, true},
        {"write fails", [] { zorvsim_fail_writes(1, -5); }, -1, false},
        {"write returns 0", [] { zorvsim_fail_writes(1, 0); }, 0, false},
    };
    for (const QueryCase& q : kQueries) {
        for (const auto& f : faults) {
            SCOPED_TRACE(std::string(q.name) + ": " + f.name);
            uint8_t rec[sizeof(SerialAction)];
            std::memset(rec, 0xEE, sizeof rec);
            zorvsim_log_clear();
            f.arm();
            // The buffer is sized for the largest record, and only q.size bytes are checked.
            EXPECT_EQ(q.call(rec), f.result);
            EXPECT_TRUE(Untouched(rec, q.size));
            // No second request after a bad first part; no read after a
            // failed write.
            const std::vector<ZorvSimTransfer> log = SimLog();
            // Even for two-part queries the call stops after the first pair, so no second request
            // is logged.
            ASSERT_EQ(log.size(), f.readTried ? 2u : 1u);
            EXPECT_EQ(log[0].endpoint, kOut);
        }
    }
}

TEST_F(WireQueryFaults, ExactlyOneByteShortIsIncomplete)
{
    // A 63-byte answer to 0x58 and 9 of the 10 bytes of a version reply are
    // short replies: result 0, record untouched.
    DevStatus status;
    std::memset(&status, 0xEE, sizeof status);
    zorvsim_short_reads(1, 1);
    EXPECT_EQ(ZORV_USB_GetAllStatus(&status), 0);
    std::vector<ZorvSimTransfer> log = SimLog();
    ASSERT_EQ(log.size(), 2u);
    // One short of the 64 requested.
    EXPECT_EQ(log[1].result, 63);
    EXPECT_TRUE(Untouched(reinterpret_cast<uint8_t*>(&status), sizeof status));

    zorvsim_log_clear();
    DevVersion version;
    std::memset(&version, 0xEE, sizeof version);
    zorvsim_short_reads(1, 1);
    EXPECT_EQ(ZORV_USB_GetDevVersion(&version), 0);
    log = SimLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].result, 9);
    EXPECT_TRUE(Untouched(reinterpret_cast<uint8_t*>(&version), sizeof version));
}

// skip 1 hits the second read, the reply to part 1, because the reply to part 0 is the first read.
TEST_F(WireQueryFaults, ItemSecondPartShortOrFailedLeavesTheRecord)
{
    const struct {
        const char* name;
        std::function<void()> arm;
        int result;
    } faults[] = {
        {"short", [] { readfault::ArmShort(1, 1); }, 0},
        {"failed", [] { readfault::ArmFail(1, -110); }, -1},
    };
    for (const QueryCase& q : kQueries) {
        // Only the two item queries: two parts into a SerialAction record.
        if (q.parts != 2 || q.size != sizeof(SerialAction))
            continue;
        for (const auto& f : faults) {
            SCOPED_TRACE(std::string(q.name) + ": " + f.name);
            uint8_t rec[sizeof(SerialAction)];
            std::memset(rec, 0xEE, sizeof rec);
            zorvsim_log_clear();
            f.arm();
            EXPECT_EQ(q.call(rec), f.result);
            // The good part 0 reaches the record no more than the bad part 1: item reads fill all
            // or nothing.
            EXPECT_TRUE(Untouched(rec, sizeof rec));
            // Both requests were sent before the fault showed.
            EXPECT_EQ(SimOutPackets().size(), 2u);
        }
    }
}

// Unlike the item reads, sequence progress keeps the 62 bytes of a good part 0 even when part 1 is
// short or fails.
TEST_F(WireQueryFaults, SequenceProgressSecondPartUpdatesOnlyTheFirstPart)
{
    const struct {
        const char* name;
        std::function<void()> arm;
        int result;
    } faults[] = {
        {"short", [] { readfault::ArmShort(1, 1); }, 0},
        {"failed", [] { readfault::ArmFail(1, -110); }, -1},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.name);
        SerMotStatus got;
        std::memset(&got, 0xEE, sizeof got);
        f.arm();
        EXPECT_EQ(ZORV_USB_GetCurSerMotStatus(&got), f.result);
        SerMotStatus want;
        zorvsim_get_sermot_status(&want);
        const uint8_t* g = reinterpret_cast<const uint8_t*>(&got);
        // The first part matches the controller's own status.
        EXPECT_EQ(0, std::memcmp(g, &want, 62));
        // The 37 bytes of part 1 keep their fill.
        EXPECT_TRUE(Untouched(g + 62, 37));
    }
}

// ---- connection -------------------------------------------------------------

TEST(WireBeforeOpen, EveryExportFailsWithoutTraffic)
{
    // The link is closed before any case runs. CloseDevice and GetStatus then answer 0 and false,
    // and every other export answers -1.
    zorvsim_reset();
    zorvsim_use_manual_clock(1);
    // Makes sure no handle from an earlier test is open.
    ZORV_USB_CloseDevice();
    zorvsim_log_clear();
    const SynMotion syn = MakeSyn();
    const SerialAction item = SelfItem(0, kMotion);
    const DriverParam param = SampleDriverParam();
    // A frame with a valid stage, so only the closed link can refuse it.
    const SoftUpdFrame frame = {ZORV_FW_BEGIN, 100, 0, {}};
    uint8_t rec[sizeof(SerialAction)];
    std::memset(rec, 0xEE, sizeof rec);
    const struct {
        const char* name;
        std::function<int()> call;
        int result;
    } cases[] = {
        {"CloseDevice", [] { return ZORV_USB_CloseDevice(); }, 0},
        {"GetStatus", [] { return ZORV_USB_GetStatus() ? 1 : 0; }, 0},
        {"SendDummy", [] { return ZORV_USB_SendDummy(); }, -1},
        {"ResetDevice", [] { return ZORV_USB_ResetDevice(); }, -1},
        {"ReadRxData", [&] { return ZORV_USB_ReadRxData(rec, 64, 10); }, -1},
        {"GetAllStatus", [&] { return ZORV_USB_GetAllStatus(reinterpret_cast<DevStatus*>(rec)); }, -1},
        {"GetDevVersion", [&] { return ZORV_USB_GetDevVersion(reinterpret_cast<DevVersion*>(rec)); }, -1},
        {"GetCurSerMotStatus", [&] { return ZORV_USB_GetCurSerMotStatus(reinterpret_cast<SerMotStatus*>(rec)); }, -1},
        {"ExcSelfMotion", [] { return ZORV_USB_ExcSelfMotion(0, &kMotion); }, -1},
        {"ExcImmedMotion", [] { return ZORV_USB_ExcImmedMotion(0, &kMotion); }, -1},
        {"ExcSynMotion", [&] { return ZORV_USB_ExcSynMotion(&syn); }, -1},
        {"StopMotion", [] { return ZORV_USB_StopMotion(6); }, -1},
        {"SoftStopMotion", [] { return ZORV_USB_SoftStopMotion(6); }, -1},
        {"ImmedStop", [] { return ZORV_USB_ImmedStop(0); }, -1},
        {"ImmedSoftStop", [] { return ZORV_USB_ImmedSoftStop(0); }, -1},
        {"SetPortOut", [] { return ZORV_USB_SetPortOut(0x0400); }, -1},
        {"SetSerialAction", [&] { return ZORV_USB_SetSerialAction(0, &item); }, -1},
        {"SetSerialAction bad kind",
         [] {
             // With the link open this kind would be refused with 0 (see
             // ItemKindsOutsideTheTableAreNotSent); closed, the -1 comes first.
             const SerialAction bad = KindItem(9);
             return ZORV_USB_SetSerialAction(0, &bad);
         },
         -1},
        {"SetResetSerial", [&] { return ZORV_USB_SetResetSerial(0, &item); }, -1},
        {"GetSerActCnt", [&] { return ZORV_USB_GetSerActCnt(reinterpret_cast<uint16_t*>(rec)); }, -1},
        {"GetRstSerCnt", [&] { return ZORV_USB_GetRstSerCnt(reinterpret_cast<uint16_t*>(rec)); }, -1},
        {"GetSerActItem", [&] { return ZORV_USB_GetSerActItem(0, reinterpret_cast<SerialAction*>(rec)); }, -1},
        {"GetRstSerItem", [&] { return ZORV_USB_GetRstSerItem(0, reinterpret_cast<SerialAction*>(rec)); }, -1},
        {"ExcSerailAction", [] { return ZORV_USB_ExcSerailAction(0); }, -1},
        {"ExcResetSerail", [] { return ZORV_USB_ExcResetSerail(0); }, -1},
        {"SerailActionStop", [] { return ZORV_USB_SerailActionStop(1); }, -1},
        {"SerailActionContinue", [] { return ZORV_USB_SerailActionContinue(); }, -1},
        {"SetDriverParam", [&] { return ZORV_USB_SetDriverParam(0, &param); }, -1},
        {"GetDriverParam", [&] { return ZORV_USB_GetDriverParam(0, reinterpret_cast<DriverParam*>(rec)); }, -1},
        {"SetPortInTrigNor", [] { return ZORV_USB_SetPortInTrigNor(&kTrigNor); }, -1},
        {"SetPortInTrigAdv", [] { return ZORV_USB_SetPortInTrigAdv(0, &kTrigAdv); }, -1},
        {"TransmitSoftUpdate",
         [&] { return ZORV_USB_TransmitSoftUpdate(&frame, reinterpret_cast<SoftUpdReply*>(rec), 100); }, -1},
    };
    // Every export runs against the same 0xEE buffer.
    for (const auto& c : cases)
        EXPECT_EQ(c.call(), c.result) << c.name;
    // A closed link makes no transfer of any kind.
    EXPECT_EQ(zorvsim_log_count(), 0u);
    EXPECT_TRUE(Untouched(rec, sizeof rec));
}

// Closes before resetting so that no handle from an earlier test outlives the reset.
class WireConnection : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZORV_USB_CloseDevice();
        zorvsim_reset();
        zorvsim_use_manual_clock(1);
    }
    // Clears a close fault first so that the final close can succeed.
    void TearDown() override
    {
        zorvsim_fail_close(0);
        ZORV_USB_CloseDevice();
    }
};

// Each failure along the open path leaves no open handle and a link that reports itself closed.
TEST_F(WireConnection, OpenFailuresLeaveTheLinkClosed)
{
    const struct {
        const char* name;
        std::function<void()> arm;
    } cases[] = {
        {"unplugged", [] { zorvsim_set_plugged(0); }},
        {"usb_open fails", [] { zorvsim_fail_open(1); }},
        {"configuration fails", [] { zorvsim_fail_set_configuration(1); }},
        {"claim fails", [] { zorvsim_fail_claim(1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zorvsim_reset();
        zorvsim_use_manual_clock(1);
        c.arm();
        // 0 for a failed open, 1 for success.
        EXPECT_EQ(ZORV_USB_OpenDevice(), 0);
        EXPECT_EQ(zorvsim_open_handles(), 0);
        EXPECT_FALSE(ZORV_USB_GetStatus());
        EXPECT_EQ(ZORV_USB_SendDummy(), -1);
        EXPECT_EQ(ZORV_USB_CloseDevice(), 0);
    }
    // With the fault gone the next attempt opens.
    zorvsim_reset();
    // Without a fault armed after the reset, the open succeeds.
    EXPECT_EQ(ZORV_USB_OpenDevice(), 1);
    EXPECT_TRUE(ZORV_USB_GetStatus());
}

TEST_F(WireConnection, ReopenClosesTheFirstHandleBeforeTheScan)
{
    ASSERT_EQ(ZORV_USB_OpenDevice(), 1);
    ASSERT_EQ(ZORV_USB_OpenDevice(), 1);
    // Two opens on the simulator but one live handle, so the first was closed.
    EXPECT_EQ(zorvsim_open_count(), 2);
    EXPECT_EQ(zorvsim_open_handles(), 1);
    EXPECT_EQ(ZORV_USB_SendDummy(), 1);

    // When the new scan finds nothing to open, the old handle is gone too.
    zorvsim_fail_open(1);
    EXPECT_EQ(ZORV_USB_OpenDevice(), 0);
    EXPECT_EQ(zorvsim_open_handles(), 0);
    EXPECT_EQ(ZORV_USB_SendDummy(), -1);
}

// A close that fails returns 0 and keeps the link usable. The next close succeeds, and a third,
// with nothing open, returns 0.
TEST_F(WireConnection, CloseFailureKeepsTheConnection)
{
    ASSERT_EQ(ZORV_USB_OpenDevice(), 1);
    zorvsim_fail_close(1);
    // The close is made to fail once.
    EXPECT_EQ(ZORV_USB_CloseDevice(), 0);
    EXPECT_TRUE(ZORV_USB_GetStatus());
    EXPECT_EQ(ZORV_USB_SendDummy(), 1);
    // The second close succeeds.
    EXPECT_EQ(ZORV_USB_CloseDevice(), 1);
    EXPECT_EQ(zorvsim_open_handles(), 0);
    EXPECT_FALSE(ZORV_USB_GetStatus());
    // Nothing is open now, so the close returns 0.
    EXPECT_EQ(ZORV_USB_CloseDevice(), 0);
}

// While unplugged, GetStatus reports false and transfers may fail with any non-positive result;
// the status record stays untouched.
TEST_F(WireConnection, UnplugWhileOpen)
{
    ASSERT_EQ(ZORV_USB_OpenDevice(), 1);
    ASSERT_TRUE(ZORV_USB_GetStatus());
    zorvsim_set_plugged(0);
    EXPECT_FALSE(ZORV_USB_GetStatus());
    // EXPECT_LE: a write failure of any kind is accepted here.
    EXPECT_LE(ZORV_USB_SendDummy(), 0);
    EXPECT_LE(ZORV_USB_StopMotion(6), 0);
    DevStatus s;
    std::memset(&s, 0xEE, sizeof s);
    EXPECT_LE(ZORV_USB_GetAllStatus(&s), 0);
    EXPECT_TRUE(Untouched(reinterpret_cast<uint8_t*>(&s), sizeof s));

    // Plugged in again, the old handle still does not reach the device; a
    // reopen does.
    zorvsim_set_plugged(1);
    // GetStatus follows the bus, so it is true again before the reopen.
    EXPECT_TRUE(ZORV_USB_GetStatus());
    ASSERT_EQ(ZORV_USB_OpenDevice(), 1);
    EXPECT_EQ(ZORV_USB_SendDummy(), 1);
    EXPECT_EQ(ZORV_USB_GetAllStatus(&s), 1);
}

// ReadRxData makes one IN read with the caller's length and time-out and returns that read's
// result.
TEST_F(WireConnection, RawReadPassesLengthAndTimeOut)
{
    ASSERT_EQ(ZORV_USB_OpenDevice(), 1);
    zorvsim_log_clear();
    uint8_t buf[64];
    // Nothing is queued, so the result is whatever the simulator's read returns; only its
    // pass-through is checked.
    const int r = ZORV_USB_ReadRxData(buf, 64, 25);
    const std::vector<ZorvSimTransfer> log = SimLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].endpoint, kIn);
    EXPECT_EQ(log[0].requested, 64);
    EXPECT_EQ(log[0].timeoutMs, 25);
    // Passed through unchanged.
    EXPECT_EQ(r, log[0].result);
}

// ---- firmware frames ----------------------------------------------------------

class WireFirmware : public SimLinkTest {
protected:
    // Disarms readfault so that a plan that never fired cannot reach the next test.
    void TearDown() override
    {
        readfault::Disarm();
        SimLinkTest::TearDown();
    }
    // Zeroed first, so unused data bytes go out as 0; the BEGIN packet below expects 57 of them.
    SoftUpdFrame Frame(uint8_t stage, uint32_t value)
    {
        SoftUpdFrame f;
        std::memset(&f, 0, sizeof f);
        f.stage = stage;
        f.value = value;
        return f;
    }
};

TEST_F(WireFirmware, FramesOfAnUpdate)
{
    // Prepare: the controller answers, then leaves the bus and comes back.
    SoftUpdReply reply = {0xEE, 0xEE};
    SoftUpdFrame f = Frame(ZORV_FW_PREPARE, 0);
    // A frame gives 3, the length of a complete reply.
    ASSERT_EQ(ZORV_USB_TransmitSoftUpdate(&f, &reply, 100), 3);
    EXPECT_EQ(reply.stage, ZORV_FW_PREPARE);
    EXPECT_EQ(reply.status, 1);
    // Five seconds of model time for the controller to come back on the bus.
    zorvsim_advance_ms(5000);
    ASSERT_TRUE(ZORV_USB_GetStatus());
    // Closed and reopened so that the link talks to the controller that came back.
    ZORV_USB_CloseDevice();
    ASSERT_EQ(ZORV_USB_OpenDevice(), 1);

    // The loop copies ZORV_FW_CHUNK bytes per frame, so the image size must be a multiple of it.
    Bytes image(112);
    uint32_t sum = 0;
    for (size_t i = 0; i < image.size(); ++i) {
        image[i] = uint8_t(i * 7 + 3);
        // The 32-bit sum of the bytes goes out as the VERIFY frame's value.
        sum += image[i];
    }
    zorvsim_log_clear();
    f = Frame(ZORV_FW_BEGIN, uint32_t(image.size()));
    reply = {0xEE, 0xEE};
    EXPECT_EQ(ZORV_USB_TransmitSoftUpdate(&f, &reply, 3000), 3);
    EXPECT_EQ(reply.stage, ZORV_FW_BEGIN);
    EXPECT_EQ(reply.status, 1);
    const std::vector<ZorvSimTransfer> log = SimLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].endpoint, kOut);
    // 63 bytes: 0x80, the stage, the 32-bit value little-endian (112 = 0x70), then zero padding.
    EXPECT_EQ(Data(log[0]), Cat({{0x80, ZORV_FW_BEGIN, 112, 0, 0, 0}, Bytes(57, 0)}));
    EXPECT_EQ(log[0].requested, 63);
    EXPECT_EQ(log[0].timeoutMs, 300);
    EXPECT_EQ(log[1].endpoint, kIn);
    EXPECT_EQ(log[1].requested, 3);
    // The reply read uses the caller's time-out, while the frame's write keeps 300 ms.
    EXPECT_EQ(log[1].timeoutMs, 3000);
    EXPECT_EQ(Data(log[1]), (Bytes{0xC0, ZORV_FW_BEGIN, 1}));

    // Each chunk's offset goes in the frame's value.
    for (uint32_t offset = 0; offset < image.size(); offset += ZORV_FW_CHUNK) {
        f = Frame(ZORV_FW_DATA, offset);
        f.length = ZORV_FW_CHUNK;
        std::memcpy(f.data, image.data() + offset, ZORV_FW_CHUNK);
        reply = {0xEE, 0xEE};
        ASSERT_EQ(ZORV_USB_TransmitSoftUpdate(&f, &reply, 1000), 3) << "offset " << offset;
        EXPECT_EQ(reply.status, 1);
    }
    // The controller checks the sum it was given against what it received.
    f = Frame(ZORV_FW_VERIFY, sum);
    ASSERT_EQ(ZORV_USB_TransmitSoftUpdate(&f, &reply, 1000), 3);
    EXPECT_EQ(reply.stage, ZORV_FW_VERIFY);
    EXPECT_EQ(reply.status, 1);
    // One byte of room beyond the image lets an image longer than expected show in the returned
    // count.
    Bytes received(image.size() + 1);
    ASSERT_EQ(zorvsim_fw_image(received.data(), received.size()), image.size());
    received.resize(image.size());
    EXPECT_EQ(received, image);
}

TEST_F(WireFirmware, RejectedStageIsStillAReply)
{
    // The status byte is the program's business: a refusal comes back as a
    // complete reply with status 0.
    zorvsim_reject_fw_stage(ZORV_FW_PREPARE);
    const SoftUpdFrame f = Frame(ZORV_FW_PREPARE, 0);
    SoftUpdReply reply = {0xEE, 0xEE};
    EXPECT_EQ(ZORV_USB_TransmitSoftUpdate(&f, &reply, 100), 3);
    EXPECT_EQ(reply.stage, ZORV_FW_PREPARE);
    EXPECT_EQ(reply.status, 0);
}

// A reply must be exactly 0xC0, the echoed stage and a status byte. A bad reply or a failed read
// gives 0, while a failed write returns its own error without a read. The reply is untouched in
// every case.
TEST_F(WireFirmware, ReplyChecks)
{
    const struct {
        const char* name;
        std::function<void()> arm;
        int result;
        bool readTried;
    } cases[] = {
        {"other stage echoed", [] { readfault::ArmPatch(0, 1, ZORV_FW_DATA); }, 0, true},
        {"no 0xC0 marker", [] { readfault::ArmPatch(0, 0, 0xC1); }, 0, true},
        {"two bytes only", [] { zorvsim_short_reads(1, 1); }, 0, true},
        {"read fails", [] { zorvsim_fail_reads(1, -110); }, 0, true},
        {"write fails", [] { zorvsim_fail_writes(1, -5); }, -5, false},
        {"write returns 0", [] { zorvsim_fail_writes(1, 0); }, 0, false},
    };
    // ArmPatch with skip 0 alters the frame's only read: byte 1 is the echoed stage, byte 0 the
    // marker.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SoftUpdFrame f = Frame(ZORV_FW_BEGIN, 1000);
        SoftUpdReply reply = {0xEE, 0xEE};
        zorvsim_log_clear();
        c.arm();
        EXPECT_EQ(ZORV_USB_TransmitSoftUpdate(&f, &reply, 1000), c.result);
        // No part of a rejected reply reaches the caller.
        EXPECT_EQ(reply.stage, 0xEE);
        EXPECT_EQ(reply.status, 0xEE);
        EXPECT_EQ(SimLog().size(), c.readTried ? 2u : 1u);
        // Clears any plan before the next case, since only some cases arm readfault.
        readfault::Disarm();
    }
}

}  // namespace
