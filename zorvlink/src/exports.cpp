// The 32 exported functions: each packs its arguments with the pure
// functions of packets.cpp and runs one or two transfers on the driver.

#include "zorvlink.h"

#include <cstring>

#include "packets.h"
#include "zorvlinkapp.h"

using namespace zorv;

namespace {

CUSBDriver& Driver()
{
    return theApp.Driver();
}

int Send(const Packet& p)
{
    return Driver().Write(p.bytes, p.len);
}

// Two-part commands: the second packet goes out only after the whole first
// packet was written, so the device never sees a lone second half (it would
// join it with any first half still pending from an earlier command whose
// second packet was lost). A failed or short first write is the result.
int SendParts(const Packet* parts, int count)
{
    int result = 0;
    for (int i = 0; i < count; ++i) {
        result = Send(parts[i]);
        if (result < int(parts[i].len))
            break;
    }
    return result;
}

// Runs one request/reply pair and maps the byte count to the query result:
// 1 when the whole block (request echo + reply) arrived and `reply` holds the
// reply; 0 for a short read (reply untouched); -1 for a failed transfer or
// no connection.
int Query(const Packet& request, uint8_t* reply, uint8_t replyLen)
{
    const int n = Driver().Transact(request.bytes, request.len, reply, &replyLen);
    if (n < 0)
        return -1;
    return n >= request.len + replyLen ? 1 : 0;
}

int GetCount(uint8_t command, uint16_t* count)
{
    uint8_t reply[kCountReplyLen];
    const int r = Query(BuildCommandOnly(command), reply, kCountReplyLen);
    if (r == 1)
        std::memcpy(count, reply, sizeof reply);
    return r;
}

int GetItem(uint8_t command, uint16_t index, SerialAction* action)
{
    // Both halves land in buffers of this call, so the item queries may run
    // on several threads at once.
    uint8_t packed[kPackedItemMax];
    int r = Query(BuildGetItem(command, index, 0), packed, kItemPart0Len);
    if (r != 1)
        return r;
    r = Query(BuildGetItem(command, index, 1), packed + kItemPart0Len, kItemPart1Len);
    if (r != 1)
        return r;
    UnpackSerialItem(packed, action);
    return 1;
}

// Without a connection the result is -1 as for every command; an item of a
// kind the table does not hold is then not sent and gives 0 (nothing
// written).
int SetItem(uint8_t command, bool resetTable, uint16_t index, const SerialAction* action)
{
    if (!Driver().IsOpen())
        return -1;
    Packet parts[2];
    const int count = BuildSerialItem(command, index, *action, resetTable, parts);
    if (count == 0)
        return 0;
    return SendParts(parts, count);
}

}  // namespace

extern "C" {

ZORV_API int ZORV_USB_OpenDevice(void)
{
    return Driver().Open();
}

ZORV_API int ZORV_USB_CloseDevice(void)
{
    return Driver().Close();
}

ZORV_API bool ZORV_USB_GetStatus(void)
{
    return Driver().IsDevicePresent() != 0;
}

ZORV_API int ZORV_USB_SendDummy(void)
{
    return Send(BuildCommandOnly(kCmdDummy));
}

ZORV_API int ZORV_USB_ResetDevice(void)
{
    return Send(BuildCommandOnly(kCmdReset));
}

ZORV_API int ZORV_USB_ReadRxData(unsigned char* buffer, uint16_t len, int timeoutMs)
{
    return Driver().Read(buffer, len, timeoutMs);
}

ZORV_API int ZORV_USB_GetAllStatus(DevStatus* status)
{
    uint8_t reply[kStatusReplyLen];
    const int r = Query(BuildCommandOnly(kCmdGetAllStatus), reply, kStatusReplyLen);
    if (r == 1)
        UnpackStatus(reply, status);
    return r;
}

ZORV_API int ZORV_USB_GetDevVersion(DevVersion* version)
{
    uint8_t reply[kVersionReplyLen];
    const int r = Query(BuildCommandOnly(kCmdGetVersion), reply, kVersionReplyLen);
    if (r == 1)
        std::memcpy(version, reply, sizeof reply);
    return r;
}

ZORV_API int ZORV_USB_GetCurSerMotStatus(SerMotStatus* status)
{
    uint8_t* bytes = reinterpret_cast<uint8_t*>(status);
    // Each part is copied as soon as it is complete; a failed second part
    // leaves bytes 62-98 as they were while bytes 0-61 are already new.
    const int r = Query(BuildGetSerMotStatus(0), bytes, kSerMotPart0Len);
    if (r != 1)
        return r;
    return Query(BuildGetSerMotStatus(1), bytes + kSerMotPart0Len, kSerMotPart1Len);
}

ZORV_API int ZORV_USB_ExcSelfMotion(uint8_t axis, const SelfMotion* motion)
{
    return Send(BuildSelfMotion(kCmdSelfMotion, axis, *motion));
}

ZORV_API int ZORV_USB_ExcImmedMotion(uint8_t axis, const SelfMotion* motion)
{
    return Send(BuildSelfMotion(kCmdImmedMotion, axis, *motion));
}

ZORV_API int ZORV_USB_ExcSynMotion(const SynMotion* motion)
{
    Packet parts[2];
    BuildSynMotion(*motion, parts);
    return SendParts(parts, 2);
}

ZORV_API int ZORV_USB_StopMotion(uint8_t axis)
{
    return Send(BuildStop(kCmdStop, axis));
}

ZORV_API int ZORV_USB_SoftStopMotion(uint8_t axis)
{
    return Send(BuildStop(kCmdSoftStop, axis));
}

ZORV_API int ZORV_USB_ImmedStop(uint8_t axis)
{
    return Send(BuildImmedStop(axis, false));
}

ZORV_API int ZORV_USB_ImmedSoftStop(uint8_t axis)
{
    return Send(BuildImmedStop(axis, true));
}

ZORV_API int ZORV_USB_SetPortOut(uint16_t portOut)
{
    return Send(BuildPortOut(portOut));
}

ZORV_API int ZORV_USB_SetSerialAction(uint16_t index, const SerialAction* action)
{
    return SetItem(kCmdSetSerialItem, false, index, action);
}

ZORV_API int ZORV_USB_SetResetSerial(uint16_t index, const SerialAction* action)
{
    return SetItem(kCmdSetResetItem, true, index, action);
}

ZORV_API int ZORV_USB_GetSerActCnt(uint16_t* count)
{
    return GetCount(kCmdGetSerialCount, count);
}

ZORV_API int ZORV_USB_GetRstSerCnt(uint16_t* count)
{
    return GetCount(kCmdGetResetCount, count);
}

ZORV_API int ZORV_USB_GetSerActItem(uint16_t index, SerialAction* action)
{
    return GetItem(kCmdGetSerialItem, index, action);
}

ZORV_API int ZORV_USB_GetRstSerItem(uint16_t index, SerialAction* action)
{
    return GetItem(kCmdGetResetItem, index, action);
}

ZORV_API int ZORV_USB_ExcSerailAction(uint16_t firstIndex)
{
    return Send(BuildRunTable(kCmdRunSerial, firstIndex));
}

ZORV_API int ZORV_USB_ExcResetSerail(uint16_t firstIndex)
{
    return Send(BuildRunTable(kCmdRunReset, firstIndex));
}

ZORV_API int ZORV_USB_SerailActionStop(uint8_t mode)
{
    return Send(BuildSerialStop(mode));
}

ZORV_API int ZORV_USB_SerailActionContinue(void)
{
    return Send(BuildCommandOnly(kCmdSerialContinue));
}

ZORV_API int ZORV_USB_SetDriverParam(uint8_t axis, const DriverParam* param)
{
    return Send(BuildSetDriverParam(axis, *param));
}

ZORV_API int ZORV_USB_GetDriverParam(uint8_t axis, DriverParam* param)
{
    uint8_t reply[kPackedDriverParamLen];
    const int r = Query(BuildGetDriverParam(axis), reply, kPackedDriverParamLen);
    if (r == 1)
        UnpackDriverParam(reply, param);
    return r;
}

ZORV_API int ZORV_USB_SetPortInTrigNor(const PortInTrigNor* trig)
{
    return Send(BuildTrigNor(*trig));
}

ZORV_API int ZORV_USB_SetPortInTrigAdv(uint8_t index, const PortInTrigAdv* trig)
{
    return Send(BuildTrigAdv(index, *trig));
}

ZORV_API int ZORV_USB_TransmitSoftUpdate(const SoftUpdFrame* frame, SoftUpdReply* reply, int timeoutMs)
{
    const int written = Send(BuildSoftUpdate(*frame));
    if (written <= 0)
        return written;
    uint8_t ack[kSoftUpdReplyReadLen];
    const int n = Driver().Read(ack, sizeof ack, timeoutMs);
    return ParseSoftUpdReply(ack, n, frame->stage, reply) ? n : 0;
}

}  // extern "C"
