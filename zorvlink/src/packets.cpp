/*
 * Converts the library's records to and from the controller's byte layouts and builds each command
 * packet. Every builder starts from Start, which zeroes a 64-byte Packet and puts the command byte
 * first. Arguments then follow through AppendByte, AppendU16 or Append, each of which advances
 * len; the Pack functions write at p.bytes + p.len, and the caller then adds the packed size to
 * len. Multi-byte values go out little-endian, either as a memcpy of the host value or byte by
 * byte through PutU16. Packet totals follow from the fixed sizes in packets.h, and no function
 * here does any I/O.
 */
#include "packets.h"

#include <cstring>

// The records are little-endian in memory (zorvrecords.h refuses a
// big-endian host), so multi-byte fields are copied with memcpy as they are.

namespace zorv {
namespace {

// By value: the record fields are packed and may sit at odd addresses, so
// they must not be bound to references.
template <typename T>
void Put(uint8_t* out, T value)
{
    // Copies sizeof(T) bytes, so the declared type of the field passed in decides how many bytes
    // land at that offset.
    std::memcpy(out, &value, sizeof value);
}

template <typename T>
T Get(const uint8_t* in)
{
    T value;
    std::memcpy(&value, in, sizeof value);
    return value;
}

void PutU16(uint8_t* out, uint16_t value)
{
    // Writes the low byte first whatever the host order is, so 0x1234 goes out as 34 12.
    out[0] = static_cast<uint8_t>(value & 0xFF);
    out[1] = static_cast<uint8_t>(value >> 8);
}

Packet Start(uint8_t command)
{
    Packet p;
    // Zeroing leaves every byte past len at 0.
    std::memset(p.bytes, 0, sizeof p.bytes);
    p.bytes[0] = command;
    p.len = 1;
    return p;
}

void Append(Packet& p, const void* data, size_t n)
{
    // Callers keep p.len + n within the 64-byte buffer; len is a uint8_t.
    std::memcpy(p.bytes + p.len, data, n);
    p.len = static_cast<uint8_t>(p.len + n);
}

void AppendByte(Packet& p, uint8_t b)
{
    p.bytes[p.len++] = b;
}

void AppendU16(Packet& p, uint16_t value)
{
    PutU16(p.bytes + p.len, value);
    p.len = static_cast<uint8_t>(p.len + 2);
}

}  // namespace

uint8_t WireAxis(uint8_t axis)
{
    // Example: 3 stays 3, while 6 or 200 become ZORV_AXIS_ALL.
    return axis >= ZORV_AXIS_COUNT ? ZORV_AXIS_ALL : axis;
}

void PackSelfMotion(const SelfMotion& m, uint8_t out[kPackedMotionLen])
{
    // Example: mode 5, direction 1 and valueType 0 give 0x45. A mode of 0x45 would lose bit 6 and
    // unpack as 5.
    out[0] = static_cast<uint8_t>((m.mode & 0x3F) | ((m.direction & 1) << 6) | ((m.valueType & 1) << 7));
    // The multi-byte fields sit at fixed offsets: the target position at 1-4, then four 2-byte
    // values at 5, 7, 9 and 11, ending at byte 12.
    Put(out + 1, m.targetPos);
    Put(out + 5, m.acc);
    Put(out + 7, m.dec);
    Put(out + 9, m.speed);
    Put(out + 11, m.minSpeed);
}

void UnpackSelfMotion(const uint8_t in[kPackedMotionLen], SelfMotion* m)
{
    m->mode = in[0] & 0x3F;
    m->direction = (in[0] >> 6) & 1;
    m->valueType = (in[0] >> 7) & 1;
    m->targetPos = Get<float>(in + 1);
    m->acc = Get<uint16_t>(in + 5);
    m->dec = Get<uint16_t>(in + 7);
    m->speed = Get<uint16_t>(in + 9);
    m->minSpeed = Get<uint16_t>(in + 11);
}

void PackSynMotion(const SynMotion& m, uint8_t out[kPackedSynLen])
{
    // Each axis takes the next 13 bytes, and the axis blocks fill bytes 0-77. The third-point
    // fields then add 4 + 4 + 1 bytes to reach 87, which is kPackedSynLen.
    for (int i = 0; i < ZORV_AXIS_COUNT; ++i)
        PackSelfMotion(m.axis[i], out + kPackedMotionLen * i);
    Put(out + 78, m.thirdPointX);
    Put(out + 82, m.thirdPointY);
    out[86] = m.thirdPointType;
}

void UnpackSynMotion(const uint8_t in[kPackedSynLen], SynMotion* m)
{
    for (int i = 0; i < ZORV_AXIS_COUNT; ++i)
        UnpackSelfMotion(in + kPackedMotionLen * i, &m->axis[i]);
    m->thirdPointX = Get<float>(in + 78);
    m->thirdPointY = Get<float>(in + 82);
    m->thirdPointType = in[86];
}

size_t PackSerialItem(const SerialAction& item, uint8_t out[kPackedItemMax])
{
    // The kind byte is written even for an unknown kind, which then returns 0.
    out[0] = item.kind;
    switch (item.kind) {
    case ZORV_ITEM_SELF:
        out[1] = item.self.axis;
        PackSelfMotion(item.self.motion, out + 2);
        return 2 + kPackedMotionLen;
    case ZORV_ITEM_SYN: PackSynMotion(item.syn.motion, out + 1); return 1 + kPackedSynLen;
    case ZORV_ITEM_PORTOUT:
    // Both kinds carry one 16-bit value, which is taken from portOut.value for either kind.
    case ZORV_ITEM_DELAY: PutU16(out + 1, item.portOut.value); return 3;
    case ZORV_ITEM_RESET:
    // Reset and pause items carry nothing but the kind byte.
    case ZORV_ITEM_PAUSE: return 1;
    default: return 0;
    }
}

void UnpackSerialItem(const uint8_t in[kPackedItemMax], SerialAction* item)
{
    item->kind = in[0];
    switch (in[0]) {
    case ZORV_ITEM_SELF:
        item->self.axis = in[1];
        UnpackSelfMotion(in + 2, &item->self.motion);
        break;
    case ZORV_ITEM_SYN: UnpackSynMotion(in + 1, &item->syn.motion); break;
    case ZORV_ITEM_PORTOUT:
    case ZORV_ITEM_DELAY: item->portOut.value = Get<uint16_t>(in + 1); break;
    default: break;
    }
}

void PackDriverParam(const DriverParam& p, uint8_t out[kPackedDriverParamLen])
{
    out[0] = p.microstepMode;
    Put(out + 1, p.maxTravel);
    Put(out + 5, p.spareValue);
    Put(out + 9, p.travelPerRev);
    Put(out + 13, p.resetSpeed);
    out[15] = p.resetBuffer;
    // The flag byte holds driveEnable in bit 0 through autoRepeatTable in bit 7, in the order
    // listed. For example, only driveEnable and stopAtNegLimit set gives 0x05.
    out[16] = static_cast<uint8_t>((p.driveEnable & 1) | ((p.dirReversed & 1) << 1) | ((p.stopAtNegLimit & 1) << 2) |
                                   ((p.stopAtPosLimit & 1) << 3) | ((p.negLimitInverted & 1) << 4) |
                                   ((p.posLimitInverted & 1) << 5) | ((p.autoResetOnPower & 1) << 6) |
                                   ((p.autoRepeatTable & 1) << 7));
}

void UnpackDriverParam(const uint8_t in[kPackedDriverParamLen], DriverParam* p)
{
    p->microstepMode = in[0];
    p->maxTravel = Get<float>(in + 1);
    p->spareValue = Get<float>(in + 5);
    p->travelPerRev = Get<float>(in + 9);
    p->resetSpeed = Get<uint16_t>(in + 13);
    p->resetBuffer = in[15];
    const uint8_t f = in[16];
    p->driveEnable = f & 1;
    p->dirReversed = (f >> 1) & 1;
    p->stopAtNegLimit = (f >> 2) & 1;
    p->stopAtPosLimit = (f >> 3) & 1;
    p->negLimitInverted = (f >> 4) & 1;
    p->posLimitInverted = (f >> 5) & 1;
    p->autoResetOnPower = (f >> 6) & 1;
    p->autoRepeatTable = (f >> 7) & 1;
}

void UnpackStatus(const uint8_t in[kStatusReplyLen], DevStatus* s)
{
    for (int i = 0; i < ZORV_AXIS_COUNT; ++i) {
        // Each axis has a 10-byte block: a status word, a 4-byte position and a 4-byte step
        // position. The input-port word follows at 60 and the extra status byte at 62.
        const uint8_t* block = in + 10 * i;
        const uint16_t w = Get<uint16_t>(block);
        AxisStatus& a = s->axis[i];
        // The status word holds the state in bits 0-1, the direction in bit 2 and the speed in
        // bits 3-15. For example, 0x0015 gives state 1, direction 1 and speed 2.
        a.motionState = w & 3;
        a.direction = (w >> 2) & 1;
        a.speed = (w >> 3) & 0x1FFF;
        a.position = Get<float>(block + 2);
        a.stepPosition = Get<int32_t>(block + 6);
    }
    s->inputPorts = Get<uint16_t>(in + 60);
    // Only the low three bits of byte 62 are kept.
    s->extraStatus = in[62] & 7;
}

Packet BuildCommandOnly(uint8_t command)
{
    return Start(command);
}

Packet BuildSelfMotion(uint8_t command, uint8_t axis, const SelfMotion& motion)
{
    Packet p = Start(command);
    AppendByte(p, WireAxis(axis));
    PackSelfMotion(motion, p.bytes + p.len);
    // len becomes 2 + 13 = 15.
    p.len = static_cast<uint8_t>(p.len + kPackedMotionLen);
    return p;
}

void BuildSynMotion(const SynMotion& motion, Packet out[2])
{
    uint8_t packed[kPackedSynLen];
    PackSynMotion(motion, packed);
    constexpr size_t kFirst = kMaxPacket - 2;  // 62 payload bytes in part 0
    out[0] = Start(kCmdSynMotion);
    // Part index 0 and the first 62 packed bytes fill this packet to exactly 64 bytes. Part 1
    // carries index 1 and the remaining 25 bytes, 27 in all.
    AppendByte(out[0], 0);
    Append(out[0], packed, kFirst);
    out[1] = Start(kCmdSynMotion);
    AppendByte(out[1], 1);
    Append(out[1], packed + kFirst, kPackedSynLen - kFirst);
}

Packet BuildStop(uint8_t command, uint8_t axis)
{
    Packet p = Start(command);
    AppendByte(p, WireAxis(axis));
    return p;
}

Packet BuildImmedStop(uint8_t axis, bool soft)
{
    Packet p = Start(kCmdImmedStop);
    AppendByte(p, WireAxis(axis));
    AppendByte(p, soft ? 1 : 0);
    return p;
}

Packet BuildPortOut(uint16_t word)
{
    Packet p = Start(kCmdSetPortOut);
    AppendU16(p, word);
    return p;
}

int BuildSerialItem(uint8_t command, uint16_t index, const SerialAction& item, bool resetTable, Packet out[2])
{
    // The reset table accepts no kind ordered after ZORV_ITEM_DELAY. Returning 0 leaves out
    // untouched, and SetItem then sends nothing.
    if (resetTable && item.kind > ZORV_ITEM_DELAY)
        return 0;
    uint8_t packed[kPackedItemMax];
    const size_t n = PackSerialItem(item, packed);
    if (n == 0)
        return 0;
    out[0] = Start(command);
    // Every item starts with the same 3-byte header: the command and the little-endian index.
    AppendU16(out[0], index);
    if (item.kind != ZORV_ITEM_SYN) {
        Append(out[0], packed, n);
        return 1;
    }
    // Kind 1 does not fit one packet: header, kind, part index, then 59 and
    // 28 bytes of the packed move.
    constexpr size_t kFirst = kMaxPacket - 5;
    // The copy is taken before the kind byte is appended, so both parts start with the same 3-byte
    // header.
    out[1] = out[0];
    AppendByte(out[0], ZORV_ITEM_SYN);
    AppendByte(out[0], 0);
    // packed + 1 skips the kind byte that PackSerialItem wrote, since each part writes its own
    // kind byte and part index. That gives 3 + 2 + 59 = 64 bytes, then 3 + 2 + 28 = 33.
    Append(out[0], packed + 1, kFirst);
    AppendByte(out[1], ZORV_ITEM_SYN);
    AppendByte(out[1], 1);
    Append(out[1], packed + 1 + kFirst, kPackedSynLen - kFirst);
    return 2;
}

Packet BuildRunTable(uint8_t command, uint16_t firstIndex)
{
    Packet p = Start(command);
    AppendU16(p, firstIndex);
    return p;
}

Packet BuildSerialStop(uint8_t mode)
{
    Packet p = Start(kCmdSerialStop);
    AppendByte(p, mode);
    return p;
}

Packet BuildSetDriverParam(uint8_t axis, const DriverParam& param)
{
    Packet p = Start(kCmdSetDriverParam);
    AppendByte(p, WireAxis(axis));
    PackDriverParam(param, p.bytes + p.len);
    p.len = static_cast<uint8_t>(p.len + kPackedDriverParamLen);
    return p;
}

Packet BuildTrigNor(const PortInTrigNor& trig)
{
    Packet p = Start(kCmdSetTrigNor);
    // The record's in-memory bytes are sent unchanged, so its layout is the wire layout.
    Append(p, &trig, sizeof trig);
    return p;
}

Packet BuildTrigAdv(uint8_t index, const PortInTrigAdv& trig)
{
    Packet p = Start(kCmdSetTrigAdv);
    AppendByte(p, index);
    Append(p, &trig, sizeof trig);
    return p;
}

Packet BuildSoftUpdate(const SoftUpdFrame& frame)
{
    Packet p = Start(kCmdSoftUpdate);
    Append(p, &frame, sizeof frame);
    return p;
}

Packet BuildGetDriverParam(uint8_t axis)
{
    Packet p = Start(kCmdGetDriverParam);
    // Unlike the setters, this request sends the axis without passing it through WireAxis.
    AppendByte(p, axis);
    return p;
}

Packet BuildGetSerMotStatus(uint8_t part)
{
    Packet p = Start(kCmdGetSerMotStatus);
    AppendByte(p, part);
    return p;
}

Packet BuildGetItem(uint8_t command, uint16_t index, uint8_t part)
{
    Packet p = Start(command);
    AppendU16(p, index);
    AppendByte(p, part);
    return p;
}

bool ParseSoftUpdReply(const uint8_t* in, int count, uint8_t stage, SoftUpdReply* reply)
{
    // A negative count from a failed read fails the first test, so in is only inspected once at
    // least 3 bytes have arrived.
    if (count < static_cast<int>(kSoftUpdReplyReadLen) || in[0] != kSoftUpdReplyMarker || in[1] != stage)
        return false;
    reply->stage = in[1];
    reply->status = in[2];
    return true;
}

}  // namespace zorv
