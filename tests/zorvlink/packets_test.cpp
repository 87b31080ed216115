// Packing and parsing rules of the wire format, without USB.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../support/recordbuilders.h"
#include "packets.h"

using namespace zorv;

namespace {

using Bytes = std::vector<uint8_t>;

// Only the first len bytes of the packet buffer are kept.
Bytes ToBytes(const Packet& p)
{
    return Bytes(p.bytes, p.bytes + p.len);
}

// Concatenates the parts in order, to build an expected payload out of runs of bytes.
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

TEST(WireAxis, SixAndAboveAddressAllAxes)
{
    // Axes 0 to 5 go out unchanged; any value from 6 up, up to 255, becomes 0xFF.
    const struct {
        uint8_t in, out;
    } cases[] = {{0, 0}, {3, 3}, {5, 5}, {6, 0xFF}, {7, 0xFF}, {200, 0xFF}, {255, 0xFF}};
    for (const auto& c : cases)
        EXPECT_EQ(WireAxis(c.in), c.out) << "axis " << int(c.in);
}

TEST(PackSelfMotion, FirstByteKeepsSixModeBitsAndOneBitOfEachFlag)
{
    // The first byte keeps the low 6 bits of mode, bit 0 of direction as bit 6, and bit 0 of
    // valueType as bit 7. For example, mode 64 masks to 0, direction 2 adds nothing, and 0x3F with
    // both flags set gives 0xFF.
    const struct {
        uint8_t mode, direction, valueType, packed;
    } cases[] = {
        {1, 1, 0, 0x41}, {2, 0, 1, 0x82}, {64, 0, 0, 0x00}, {65, 0, 0, 0x01},
        {3, 2, 0, 0x03}, {0, 3, 1, 0xC0}, {0, 0, 2, 0x00},  {0x3F, 1, 1, 0xFF},
    };
    for (const auto& c : cases) {
        uint8_t out[kPackedMotionLen];
        PackSelfMotion(Motion(c.mode, c.valueType, 0, 0, 0, 0, 0, c.direction), out);
        EXPECT_EQ(out[0], c.packed) << "mode " << int(c.mode) << " dir " << int(c.direction) << " type "
                                    << int(c.valueType);
    }
}

TEST(PackSelfMotion, FieldsFollowTheFirstByteLittleEndian)
{
    // After the flag byte come the float target (1.5f as 00 00 C0 3F), then acc, dec, speed and
    // minSpeed as 16-bit little-endian words.
    uint8_t out[kPackedMotionLen];
    PackSelfMotion(Motion(2, 1, 1.5f, 0x0102, 0x0304, 0x0506, 0x0708, 1), out);
    const Bytes expected = {0xC2, 0x00, 0x00, 0xC0, 0x3F, 0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x08, 0x07};
    EXPECT_EQ(Bytes(out, out + sizeof out), expected);
}

TEST(UnpackSelfMotion, SplitsTheFirstByteAndCopiesTheRest)
{
    // 0xC5 splits into mode 5, direction 1 and value type 1; the next four bytes are -10.0f, and
    // the four words that follow read 0x10, 0x20, 0x30 and 0x40.
    const uint8_t in[kPackedMotionLen] = {0xC5, 0x00, 0x00, 0x20, 0xC1, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40, 0x00};
    SelfMotion m;
    // Filling the record with 0xEE first means that any field the unpacker does not write would
    // show up as a wrong value.
    std::memset(&m, 0xEE, sizeof m);
    UnpackSelfMotion(in, &m);
    EXPECT_EQ(m.mode, 5);
    EXPECT_EQ(m.direction, 1);
    EXPECT_EQ(m.valueType, 1);
    EXPECT_EQ(+m.targetPos, -10.0f);
    // The unary plus copies each field into a temporary before EXPECT_EQ binds it to a reference,
    // which a field of a packed struct cannot take directly.
    EXPECT_EQ(+m.acc, 0x10);
    EXPECT_EQ(+m.dec, 0x20);
    EXPECT_EQ(+m.speed, 0x30);
    EXPECT_EQ(+m.minSpeed, 0x40);
}

// The packed form is six 13-byte axes, then X and Y of the third point as floats, then its type:
// 87 bytes.
TEST(PackSynMotion, SixPackedAxesThenTheThirdPoint)
{
    SynMotion s;
    std::memset(&s, 0, sizeof s);
    for (int i = 0; i < ZORV_AXIS_COUNT; ++i)
        s.axis[i] = Motion(uint8_t(i + 1), 0, float(i), uint16_t(100 + i), 0, 0, 0, 1);
    s.thirdPointX = 2.0f;
    s.thirdPointY = -2.0f;
    s.thirdPointType = 1;
    s.syncAxisX = 0xAA;
    s.syncAxisY = 0xBB;
    uint8_t out[kPackedSynLen];
    PackSynMotion(s, out);
    // Per axis: direction bit 0x40 | mode, target (float i), acc (100 + i),
    // then dec, speed and minimum speed (all 0), little-endian.
    const Bytes expected = {
        0x41, 0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 0.0f
        0x42, 0x00, 0x00, 0x80, 0x3F, 0x65, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 1.0f
        0x43, 0x00, 0x00, 0x00, 0x40, 0x66, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 2.0f
        0x44, 0x00, 0x00, 0x40, 0x40, 0x67, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 3.0f
        0x45, 0x00, 0x00, 0x80, 0x40, 0x68, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 4.0f
        0x46, 0x00, 0x00, 0xA0, 0x40, 0x69, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 5.0f
        0x00, 0x00, 0x00, 0x40,                                                        // third point X 2.0f
        0x00, 0x00, 0x00, 0xC0,                                                        // third point Y -2.0f
        0x01,  // its type; the synchronized axes do not travel
    };
    EXPECT_EQ(Bytes(out, out + sizeof out), expected);

    SynMotion back;
    // 0x5A in the two synchronized axis fields after unpacking proves that UnpackSynMotion leaves
    // them alone.
    std::memset(&back, 0x5A, sizeof back);
    UnpackSynMotion(out, &back);
    EXPECT_EQ(back.axis[5].mode, 6);
    EXPECT_EQ(+back.axis[5].targetPos, 5.0f);
    EXPECT_EQ(+back.thirdPointY, -2.0f);
    EXPECT_EQ(back.thirdPointType, 1);
    // The two synchronized axis numbers never travel; unpacking keeps them.
    EXPECT_EQ(back.syncAxisX, 0x5A);
    EXPECT_EQ(back.syncAxisY, 0x5A);
}

TEST(BuildSynMotion, AlwaysTwoPacketsOf64And27Bytes)
{
    // All-zero axes pack to zero bytes, so the only nonzero payload byte is the third point's type
    // at the very end.
    SynMotion s;
    std::memset(&s, 0, sizeof s);  // all axes "no motion"
    s.thirdPointType = 1;
    Packet parts[2];
    BuildSynMotion(s, parts);
    // The 87 packed bytes are split 62 and 25 after a two-byte header of 0x53 and the part number
    // 0 or 1; the lengths stay 64 and 27 for any content.
    ASSERT_EQ(parts[0].len, 64);
    ASSERT_EQ(parts[1].len, 27);
    EXPECT_EQ(parts[0].bytes[0], 0x53);
    EXPECT_EQ(parts[0].bytes[1], 0);
    EXPECT_EQ(parts[1].bytes[0], 0x53);
    EXPECT_EQ(parts[1].bytes[1], 1);
    // 87 packed bytes: 86 zeros, then the third point's type.
    EXPECT_EQ(Bytes(parts[0].bytes + 2, parts[0].bytes + 64), Bytes(62, 0x00));
    EXPECT_EQ(Bytes(parts[1].bytes + 2, parts[1].bytes + 27), Cat({Bytes(24, 0x00), {0x01}}));
}

TEST(BuildSerialItem, PacketSizesByKind)
{
    // Kinds 0 to 3 go to both tables. Kinds 4 and 5 go to the serial table only, and 6 and 255 are
    // not sent at all. An empty lengths list means BuildSerialItem returns 0.
    const struct {
        uint8_t kind;
        bool resetTable;
        std::vector<int> lengths;  // empty: not sent
    } cases[] = {
        {0, false, {18}}, {1, false, {64, 33}}, {2, false, {6}},  {3, false, {6}}, {4, false, {4}},
        {5, false, {4}},  {6, false, {}},       {255, false, {}}, {0, true, {18}}, {1, true, {64, 33}},
        {2, true, {6}},   {3, true, {6}},       {4, true, {}},    {5, true, {}},
    };
    for (const auto& c : cases) {
        SerialAction item;
        std::memset(&item, 0, sizeof item);
        item.kind = c.kind;
        Packet parts[2];
        const int n =
            BuildSerialItem(c.resetTable ? kCmdSetResetItem : kCmdSetSerialItem, 7, item, c.resetTable, parts);
        ASSERT_EQ(n, int(c.lengths.size())) << "kind " << int(c.kind) << " reset " << c.resetTable;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(parts[i].len, c.lengths[i]) << "kind " << int(c.kind);
            EXPECT_EQ(parts[i].bytes[0], c.resetTable ? 0x5A : 0x54);
            EXPECT_EQ(parts[i].bytes[1], 7);
            EXPECT_EQ(parts[i].bytes[2], 0);
            EXPECT_EQ(parts[i].bytes[3], c.kind);
        }
    }
}

TEST(BuildSerialItem, DelayItemBytes)
{
    // A delay item of 500: the header 54 02 00 03, then 500 = 0x01F4 little-endian as F4 01, 6
    // bytes in all.
    SerialAction item;
    std::memset(&item, 0, sizeof item);
    item.delay.kind = ZORV_ITEM_DELAY;
    item.delay.value = 500;
    Packet parts[2];
    ASSERT_EQ(BuildSerialItem(kCmdSetSerialItem, 2, item, false, parts), 1);
    EXPECT_EQ(ToBytes(parts[0]), (Bytes{0x54, 0x02, 0x00, 0x03, 0xF4, 0x01}));
}

TEST(BuildSerialItem, SynchronizedItemSplitsAfter59PayloadBytes)
{
    SerialAction item;
    std::memset(&item, 0, sizeof item);
    item.syn.kind = ZORV_ITEM_SYN;
    for (int i = 0; i < ZORV_AXIS_COUNT; ++i)
        item.syn.motion.axis[i] = Motion(5, 1, 10.0f * i, 1, 2, 3, 4, 1);
    item.syn.motion.thirdPointX = 7.0f;
    item.syn.motion.thirdPointType = 1;
    Packet parts[2];
    // Index 0x0102 goes out as 02 01, then kind 1, then the part number. The 5-byte header leaves
    // 59 payload bytes in the 64-byte first packet, and the remaining 28 go into the 33-byte
    // second packet.
    ASSERT_EQ(BuildSerialItem(kCmdSetSerialItem, 0x0102, item, false, parts), 2);
    EXPECT_EQ(Bytes(parts[0].bytes, parts[0].bytes + 5), (Bytes{0x54, 0x02, 0x01, 0x01, 0x00}));
    EXPECT_EQ(Bytes(parts[1].bytes, parts[1].bytes + 5), (Bytes{0x54, 0x02, 0x01, 0x01, 0x01}));
    // Per axis: 0x80 (value type 1) | 0x40 (direction 1) | mode 5, the
    // target 10 * i, then acc 1, dec 2, speed 3, minimum speed 4.
    const Bytes packed = {
        0xC5, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00,  //  0.0f
        0xC5, 0x00, 0x00, 0x20, 0x41, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00,  // 10.0f
        0xC5, 0x00, 0x00, 0xA0, 0x41, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00,  // 20.0f
        0xC5, 0x00, 0x00, 0xF0, 0x41, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00,  // 30.0f
        0xC5, 0x00, 0x00, 0x20, 0x42, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00,  // 40.0f
        0xC5, 0x00, 0x00, 0x48, 0x42, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00,  // 50.0f
        0x00, 0x00, 0xE0, 0x40,                                                        // third point X 7.0f
        0x00, 0x00, 0x00, 0x00,                                                        // third point Y 0.0f
        0x01,
    };
    EXPECT_EQ(Bytes(parts[0].bytes + 5, parts[0].bytes + 64), Bytes(packed.begin(), packed.begin() + 59));
    EXPECT_EQ(Bytes(parts[1].bytes + 5, parts[1].bytes + 33), Bytes(packed.begin() + 59, packed.end()));
}

TEST(UnpackSerialItem, WritesOnlyWhatTheKindCarries)
{
    // Packed items of each kind, read into a record filled with 0xEE: the
    // bytes beyond what the kind carries must keep 0xEE.
    const struct {
        // A packed item as it comes from the controller, with the kind byte first.
        Bytes packed;
        // The record bytes below this count are the only ones the unpacker may write; kind 4 sets
        // 1 byte, kinds 2 and 3 set 3 bytes.
        size_t written;  // record bytes 0..written-1 are set from the item
    } cases[] = {
        {{0x04}, 1}, {{0x05, 0x11, 0x22}, 1}, {{0x09, 0x11, 0x22}, 1}, {{0x02, 0x01, 0x05}, 3}, {{0x03, 0xF4, 0x01}, 3},
    };
    for (const auto& c : cases) {
        uint8_t in[kPackedItemMax] = {};
        std::memcpy(in, c.packed.data(), c.packed.size());
        SerialAction item;
        std::memset(&item, 0xEE, sizeof item);
        UnpackSerialItem(in, &item);
        EXPECT_EQ(item.kind, c.packed[0]);
        if (c.written == 3) {
            // For the 3-byte kinds the two bytes after the kind are read as a little-endian word:
            // 0x05 0x01 gives 0x0105.
            EXPECT_EQ(+item.portOut.value, uint16_t(c.packed[1] | c.packed[2] << 8));
        }
        // ASSERT stops at the first changed byte, so one kind does not flood the output with every
        // byte after it.
        for (size_t i = c.written; i < sizeof item.raw; ++i)
            ASSERT_EQ(item.raw[i], 0xEE) << "kind " << int(c.packed[0]) << " byte " << i;
    }
}

TEST(UnpackSerialItem, SingleAndSynchronizedItemsRoundTrip)
{
    SerialAction self;
    std::memset(&self, 0, sizeof self);
    self.self.kind = ZORV_ITEM_SELF;
    self.self.axis = 4;
    self.self.motion = Motion(2, 1, -3.25f, 10, 20, 30, 40, 0);
    uint8_t packed[kPackedItemMax] = {};
    // A single-axis item packs to 15 bytes: the kind, the axis and 13 bytes of motion. The record
    // comparison covers 17 bytes.
    ASSERT_EQ(PackSerialItem(self, packed), 15u);
    SerialAction back;
    std::memset(&back, 0, sizeof back);
    UnpackSerialItem(packed, &back);
    EXPECT_EQ(0, std::memcmp(back.raw, self.raw, 17));

    SerialAction syn;
    std::memset(&syn, 0, sizeof syn);
    syn.syn.kind = ZORV_ITEM_SYN;
    for (int i = 0; i < ZORV_AXIS_COUNT; ++i)
        syn.syn.motion.axis[i] = Motion(uint8_t(i + 3), uint8_t(i & 1), 1.0f + i, uint16_t(i), 2, 3, 4, 1);
    syn.syn.motion.thirdPointX = 1.5f;
    syn.syn.motion.thirdPointY = 2.5f;
    syn.syn.motion.thirdPointType = 1;
    syn.syn.motion.syncAxisX = 2;
    syn.syn.motion.syncAxisY = 3;
    // A synchronized item packs to 88 bytes: the kind and the 87 bytes of the motion.
    ASSERT_EQ(PackSerialItem(syn, packed), 88u);
    std::memset(&back, 0, sizeof back);
    // The synchronized axes never travel, so they are preset in the target record and the 102-byte
    // comparison can still cover them.
    back.syn.motion.syncAxisX = 2;
    back.syn.motion.syncAxisY = 3;
    UnpackSerialItem(packed, &back);
    EXPECT_EQ(0, std::memcmp(back.raw, syn.raw, 102));
}

TEST(DriverParamPacking, LayoutAndFlagBits)
{
    // The flag fields travel as single bits: only bit 0 of each is sent, so 2 goes out as 0, 3 as
    // 1, and 0xFE as 0.
    DriverParam p = SampleDriverParam();  // dirReversed 2 goes out as 0
    p.stopAtPosLimit = 3;                 // bit 0 set: goes out as 1
    p.autoResetOnPower = 0xFE;
    uint8_t out[kPackedDriverParamLen];
    PackDriverParam(p, out);
    // After the first byte come three floats, little-endian: 100.0f, 0.5f and 5.0f; then 0x1234 as
    // 34 12, then 9, then the flag byte.
    const Bytes expected = {3,    0x00, 0x00, 0xC8,
                            0x42,                    // 100.0f
                            0x00, 0x00, 0x00, 0x3F,  // 0.5f
                            0x00, 0x00, 0xA0, 0x40,  // 5.0f
                            0x34, 0x12, 9,    0x01 | 0x04 | 0x08 | 0x20 | 0x80};
    EXPECT_EQ(Bytes(out, out + sizeof out), expected);
}

TEST(DriverParamPacking, UnpackThenPackGivesTheSameBytes)
{
    // The samples include odd floats and a flag byte with mixed bits; in each of them every flag
    // field holds only its bit 0, so unpacking and packing again reproduces the bytes.
    const Bytes samples[] = {
        {14, 0x00, 0x00, 0x48, 0x43, 0x01, 0x00, 0xC0, 0x7F, 0x00, 0x00, 0xA0, 0x40, 0xFF, 0xFF, 0xFF, 0x00},
        {0, 0xDE, 0xAD, 0xBE, 0xEF, 0x12, 0x34, 0x56, 0x78, 0x00, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00, 0xFF},
        {7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0x5A},
    };
    for (const Bytes& in : samples) {
        DriverParam p;
        std::memset(&p, 0xCC, sizeof p);
        UnpackDriverParam(in.data(), &p);
        // driveEnable comes from bit 0 of the last byte. The seven fields from dirReversed on are
        // taken as consecutive bytes, filled from bits 1 to 7.
        const uint8_t* flags = &p.dirReversed;
        EXPECT_EQ(p.driveEnable, in[16] & 1);
        for (int bit = 1; bit < 8; ++bit)
            EXPECT_EQ(flags[bit - 1], (in[16] >> bit) & 1) << "flag bit " << bit;
        uint8_t out[kPackedDriverParamLen];
        PackDriverParam(p, out);
        EXPECT_EQ(Bytes(out, out + sizeof out), in);
    }
}

TEST(UnpackStatus, StatusWordFieldsAndRanges)
{
    uint8_t reply[kStatusReplyLen] = {};
    // The status word holds the motion state in bits 0 to 1, the direction in bit 2 and the speed
    // in bits 3 to 15, so the speed is at most 8191. For example, 0x000D gives state 1, direction
    // 1, speed 1, and 0xFFF8 gives state 0, direction 0, speed 8191.
    const uint16_t words[6] = {0xFFFF, 0x000D, 0x0000, 0x0012, 0xFFF8, 0x0007};
    for (int i = 0; i < 6; ++i) {
        // Each axis takes 10 bytes: the word, the float position, then the signed step count.
        std::memcpy(reply + 10 * i, &words[i], 2);
        const float pos = 1.25f * (i + 1);
        const int32_t steps = -1000 * (i + 1);
        std::memcpy(reply + 10 * i + 2, &pos, 4);
        std::memcpy(reply + 10 * i + 6, &steps, 4);
    }
    // Bytes 60 and 61 form the input ports low byte first, which gives 0x8205. Only the low 3 bits
    // of byte 62 reach extraStatus, so 0xFF reads as 7.
    reply[60] = 0x05;
    reply[61] = 0x82;
    reply[62] = 0xFF;
    DevStatus s;
    std::memset(&s, 0xEE, sizeof s);
    UnpackStatus(reply, &s);
    const struct {
        uint8_t state, dir;
        uint16_t speed;
    } expected[6] = {{3, 1, 8191}, {1, 1, 1}, {0, 0, 0}, {2, 0, 2}, {0, 0, 8191}, {3, 1, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(s.axis[i].motionState, expected[i].state) << "axis " << i;
        EXPECT_EQ(s.axis[i].direction, expected[i].dir) << "axis " << i;
        EXPECT_EQ(+s.axis[i].speed, expected[i].speed) << "axis " << i;
        EXPECT_EQ(+s.axis[i].position, 1.25f * (i + 1));
        EXPECT_EQ(+s.axis[i].stepPosition, -1000 * (i + 1));
    }
    EXPECT_EQ(+s.inputPorts, 0x8205);
    EXPECT_EQ(s.extraStatus, 7);
}

TEST(SmallPackets, BytesAndLengths)
{
    // Each trigger word travels low byte first.
    const PortInTrigNor nor = {0x0101, 0x0202, 0x0303, 0x0404, 0x0505, 0x0606, 0x0707, 0x0808};
    PortInTrigAdv adv = {0x0004, 0x0004, 0xFFFF, 0x4000};
    const struct {
        const char* name;
        Packet packet;
        Bytes bytes;
    } cases[] = {
        {"stop all", BuildStop(kCmdStop, 6), {0x56, 0xFF}},
        {"soft stop 2", BuildStop(kCmdSoftStop, 2), {0x57, 0x02}},
        {"immed stop", BuildImmedStop(255, false), {0x61, 0xFF, 0x00}},
        {"immed soft stop", BuildImmedStop(1, true), {0x61, 0x01, 0x01}},
        {"outputs off", BuildPortOut(0x0400), {0x59, 0x00, 0x04}},
        {"run table", BuildRunTable(kCmdRunSerial, 0x0203), {0x55, 0x03, 0x02}},
        {"run reset", BuildRunTable(kCmdRunReset, 0), {0x5B, 0x00, 0x00}},
        {"terminate", BuildSerialStop(1), {0x5C, 0x01}},
        {"continue", BuildCommandOnly(kCmdSerialContinue), {0x5D}},
        {"driver param axis 9", BuildGetDriverParam(9), {0x62, 0x09}},
        {"sermot part 1", BuildGetSerMotStatus(1), {0x63, 0x01}},
        {"item request", BuildGetItem(kCmdGetResetItem, 0x0302, 1), {0x68, 0x02, 0x03, 0x01}},
        {"trig nor",
         BuildTrigNor(nor),
         {0x5F, 0x01, 0x01, 0x02, 0x02, 0x03, 0x03, 0x04, 0x04, 0x05, 0x05, 0x06, 0x06, 0x07, 0x07, 0x08, 0x08}},
        {"trig adv 12", BuildTrigAdv(12, adv), {0x64, 12, 0x04, 0x00, 0x04, 0x00, 0xFF, 0xFF, 0x00, 0x40}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToBytes(c.packet), c.bytes) << c.name;
}

TEST(ParseSoftUpdReply, AcceptsOnlyMarkerAndOwnStage)
{
    const struct {
        Bytes in;
        int count;
        uint8_t stage;
        bool ok;
    } cases[] = {
        {{0xC0, 3, 1}, 3, 3, true},     {{0xC0, 3, 0}, 3, 3, true},  {{0xC0, 2, 1}, 3, 3, false},
        {{0xC1, 3, 1}, 3, 3, false},    {{0xC0, 3, 1}, 2, 3, false}, {{0xC0, 3, 1}, 0, 3, false},
        {{0xC0, 3, 1}, -110, 3, false},
    };
    for (const auto& c : cases) {
        // 0xAA and 0xBB show that a rejected reply leaves the output record untouched.
        SoftUpdReply reply = {0xAA, 0xBB};
        EXPECT_EQ(ParseSoftUpdReply(c.in.data(), c.count, c.stage, &reply), c.ok);
        if (c.ok) {
            // An accepted reply copies byte 1 into stage and byte 2 into status; a status byte of
            // 0 is accepted like 1.
            EXPECT_EQ(reply.stage, c.in[1]);
            EXPECT_EQ(reply.status, c.in[2]);
        } else {
            EXPECT_EQ(reply.stage, 0xAA);
            EXPECT_EQ(reply.status, 0xBB);
        }
    }
}
