/*
 * Packet building and reply parsing for the controller's protocol.
 *
 * Pure functions over byte buffers: nothing here touches USB, so every rule
 * of the wire format is tested without a device. The exported functions of
 * the library only combine these with the driver's transfers.
 */
#pragma once

#include <cstddef>
#include <cstdint>

#include "zorvrecords.h"

namespace zorv {

// Command bytes (first byte of every packet to the device).
enum Command : uint8_t {
    kCmdReset = 0x50,
    kCmdSetDriverParam = 0x51,
    kCmdSelfMotion = 0x52,
    kCmdSynMotion = 0x53,
    kCmdSetSerialItem = 0x54,
    kCmdRunSerial = 0x55,
    kCmdStop = 0x56,
    kCmdSoftStop = 0x57,
    kCmdGetAllStatus = 0x58,
    kCmdSetPortOut = 0x59,
    kCmdSetResetItem = 0x5A,
    kCmdRunReset = 0x5B,
    kCmdSerialStop = 0x5C,
    kCmdSerialContinue = 0x5D,
    kCmdGetVersion = 0x5E,
    kCmdSetTrigNor = 0x5F,
    kCmdImmedMotion = 0x60,
    kCmdImmedStop = 0x61,
    kCmdGetDriverParam = 0x62,
    kCmdGetSerMotStatus = 0x63,
    kCmdSetTrigAdv = 0x64,
    kCmdGetSerialCount = 0x65,
    kCmdGetSerialItem = 0x66,
    kCmdGetResetCount = 0x67,
    kCmdGetResetItem = 0x68,
    kCmdSoftUpdate = 0x80,
    kCmdDummy = 0xFF,
};

constexpr size_t kMaxPacket = 64;
constexpr size_t kPackedMotionLen = 13;
constexpr size_t kPackedSynLen = 87;
constexpr size_t kPackedItemMax = 88;  // a packed item of kind 1
constexpr size_t kPackedDriverParamLen = 17;
constexpr size_t kStatusReplyLen = 63;
constexpr size_t kVersionReplyLen = 9;
constexpr size_t kSerMotPart0Len = 62;  // SerMotStatus bytes 0-61
constexpr size_t kSerMotPart1Len = 37;  // SerMotStatus bytes 62-98
constexpr size_t kItemPart0Len = 58;    // packed item bytes 0-57
constexpr size_t kItemPart1Len = 30;    // packed item bytes 58-87
constexpr size_t kCountReplyLen = 2;
constexpr size_t kSoftUpdReplyReadLen = 3;  // 0xC0, stage, status
constexpr uint8_t kSoftUpdReplyMarker = 0xC0;

// One packet to the device: at most 64 bytes, never padded.
struct Packet {
    uint8_t bytes[kMaxPacket];
    uint8_t len;
};

// Axis byte of the commands that address "all axes" with 0xFF: 6 or more
// becomes 0xFF, 0-5 go out unchanged.
uint8_t WireAxis(uint8_t axis);

// SelfMotion <-> 13-byte packed axis motion. Only the low six bits of mode
// and bit 0 of direction and valueType survive the packing.
void PackSelfMotion(const SelfMotion& motion, uint8_t out[kPackedMotionLen]);
void UnpackSelfMotion(const uint8_t in[kPackedMotionLen], SelfMotion* motion);

// SynMotion <-> 87-byte packed synchronized move. syncAxisX/syncAxisY are
// never sent, and unpacking leaves them as they were.
void PackSynMotion(const SynMotion& motion, uint8_t out[kPackedSynLen]);
void UnpackSynMotion(const uint8_t in[kPackedSynLen], SynMotion* motion);

// Packed sequence item by kind: 15 (kind 0), 88 (kind 1), 3 (kinds 2, 3) or
// 1 byte (kinds 4, 5). Returns the packed length, 0 for an unknown kind.
size_t PackSerialItem(const SerialAction& item, uint8_t out[kPackedItemMax]);
// Unpacks an 88-byte packed item into the record. Only the bytes that the
// item's kind carries are written; for kinds other than 0-3 only the kind
// byte is stored and the rest of the record keeps its contents.
void UnpackSerialItem(const uint8_t in[kPackedItemMax], SerialAction* item);

// DriverParam (24 bytes) <-> 17-byte packed form with one flag byte.
void PackDriverParam(const DriverParam& param, uint8_t out[kPackedDriverParamLen]);
void UnpackDriverParam(const uint8_t in[kPackedDriverParamLen], DriverParam* param);

// 63-byte status reply -> DevStatus (every field written).
void UnpackStatus(const uint8_t in[kStatusReplyLen], DevStatus* status);

// ---- packet builders ------------------------------------------------------

// Commands with no argument (0x50, 0x5D, 0xFF, and the one-byte requests).
Packet BuildCommandOnly(uint8_t command);
// 0x52 / 0x60: command, axis', packed motion - 15 bytes.
Packet BuildSelfMotion(uint8_t command, uint8_t axis, const SelfMotion& motion);
// 0x53 in two parts: 64 bytes (part 0, payload 0-61), 27 bytes (part 1).
void BuildSynMotion(const SynMotion& motion, Packet out[2]);
// 0x56 / 0x57: command, axis' - 2 bytes.
Packet BuildStop(uint8_t command, uint8_t axis);
// 0x61: axis', 0 = hard / 1 = soft - 3 bytes.
Packet BuildImmedStop(uint8_t axis, bool soft);
// 0x59: the word, low byte first - 3 bytes.
Packet BuildPortOut(uint16_t word);
// 0x54 / 0x5A: command, index, packed item. Kinds 0, 2-5 give one packet
// (18, 6 or 4 bytes); kind 1 gives two (64 and 33 bytes, each with the kind
// byte and a part index behind the header). Returns the number of packets,
// 0 when the kind is not accepted (`resetTable` accepts kinds 0-3 only).
int BuildSerialItem(uint8_t command, uint16_t index, const SerialAction& item, bool resetTable, Packet out[2]);
// 0x55 / 0x5B: command, first index - 3 bytes.
Packet BuildRunTable(uint8_t command, uint16_t firstIndex);
// 0x5C: mode (1 terminate, 0 pause) - 2 bytes.
Packet BuildSerialStop(uint8_t mode);
// 0x51: axis', packed parameters - 19 bytes.
Packet BuildSetDriverParam(uint8_t axis, const DriverParam& param);
// 0x5F: the record as it is - 17 bytes.
Packet BuildTrigNor(const PortInTrigNor& trig);
// 0x64: index (unchanged), the record as it is - 10 bytes.
Packet BuildTrigAdv(uint8_t index, const PortInTrigAdv& trig);
// 0x80: the frame as it is - 63 bytes.
Packet BuildSoftUpdate(const SoftUpdFrame& frame);

// ---- requests of the queries ----------------------------------------------

// 0x62, axis (unchanged) - 2 bytes.
Packet BuildGetDriverParam(uint8_t axis);
// 0x63, part - 2 bytes.
Packet BuildGetSerMotStatus(uint8_t part);
// 0x66 / 0x68, index, part - 4 bytes.
Packet BuildGetItem(uint8_t command, uint16_t index, uint8_t part);

// Checks the raw acknowledgement of a firmware frame: `count` bytes were read
// into `in`; accepted when more than 2 arrived, the first is 0xC0 and the
// second echoes `stage`. On acceptance writes the echoed stage and the
// status byte into `reply` and returns true; otherwise leaves it untouched.
bool ParseSoftUpdReply(const uint8_t* in, int count, uint8_t stage, SoftUpdReply* reply);

}  // namespace zorv
