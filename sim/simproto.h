/*
 * Messages between the drop-in libusb (or the zorvsim tool) and the
 * simulated controller: one request, one reply, each one datagram of a
 * SOCK_SEQPACKET Unix socket. In the in-process mode the library hands the
 * same request to its own Device without a socket.
 *
 * Request: header (20 bytes) followed by the payload.
 * Reply:   header (16 bytes) followed by the payload.
 * Integers are host order: both ends are the same machine.
 */
#pragma once

#include <cstddef>
#include <cstdint>

namespace zorvsim {
namespace proto {

/* Raised whenever a message changes its meaning. */
constexpr int32_t kVersion = 1;
/* Largest payload either way. */
constexpr size_t kMaxPayload = 60000;

enum Op : uint16_t {
    // the bus, as the libusb calls see it
    Hello = 1,         // a = protocol version -> result = protocol version
    FindDevices,       // -> result 1 when the device is on the bus
    Open,              // -> result = handle id (> 0), or 0
    Close,             // a = handle
    SetConfiguration,  // a = handle, b = configuration
    Claim,             // a = handle, b = interface
    Release,           // a = handle, b = interface
    BulkWrite,         // a = handle, b = endpoint, c = size, d = time-out; payload = bytes
    BulkRead,          // a = handle, b = endpoint, c = size, d = time-out -> payload = bytes
    CheckHandle,       // a = handle -> 0 or the error a transfer would get

    // the control interface of zorvsim.h
    Reset = 32,
    SetPlugged,  // a
    IsPlugged,
    FailOpen,  // a = n
    FailConfig,
    FailClaim,
    FailClose,
    OpenCount,
    OpenHandles,
    SetLatency,     // a = microseconds
    FailWrites,     // a = n, b = result
    ShortWrites,    // a = n, b = bytes
    FailReads,      // a = n, b = result
    ShortReads,     // a = n, b = drop
    OverrideReply,  // payload = bytes
    LogEnable,      // a
    LogClear,
    LogCount,            // -> value
    LogGet,              // e = index -> payload = one ZorvSimTransfer
    LogSince,            // e = first seq, a = most entries -> payload = entries
    ManualClock,         // a
    AdvanceMs,           // a
    NowMs,               // -> value
    SetInputs,           // a
    GetInputs,           // -> result
    GetOutputs,          // -> result
    PulseInput,          // a = port 0-9, b = width in ms
    GetDevStatus,        // -> payload = DevStatus
    SetVersions,         // payload = DevVersion
    GetVersions,         // -> payload = DevVersion
    TableCount,          // a = reset table -> result
    TableItem,           // a = reset table, b = index -> payload = packed item
    GetDriverParam,      // a = axis -> payload = DriverParam
    SetDriverParam,      // a = axis, payload = DriverParam
    GetTrigNor,          // -> payload = PortInTrigNor
    GetTrigAdv,          // a = index -> result 1 and payload = PortInTrigAdv
    GetSerMotStatus,     // -> payload = SerMotStatus
    SequenceRunning,     // -> result
    IgnoredCount,        // -> value
    LastIgnored,         // -> payload = text
    RejectFwStage,       // a
    SetFwReenumerate,    // a = ms
    FwImage,             // e = offset, a = most bytes -> value = size, payload = bytes
    FwUpdatesCompleted,  // -> result
    PowerCycle,
    Erase,
    ClaimHolder,  // -> result = pid of the process holding the interface, 0 none
    Info,         // -> payload = DeviceInfo, then the state file path, and when the
                  //    flash could not be saved there, a NUL and why
    ClearFaults,
    UnplugBeforeRequest,  // a = requests to let through first, negative = disarm
    RequestCount,         // -> value = requests seen since the last reset
};

#pragma pack(push, 1)
struct Request {
    uint16_t op;
    uint16_t reserved;
    int32_t a, b, c, d;
    int64_t e;
};

struct Reply {
    int32_t result;
    /* The caller sleeps this long before it returns: the bus latency, and
     * for a read that found nothing pending, its time-out. */
    uint32_t sleepUs;
    int64_t value;
};

/* What `zorvsim status` shows beyond the controller's own status. */
struct DeviceInfo {
    uint8_t plugged;
    uint8_t present;
    uint8_t loader;      // the firmware loader runs
    uint8_t restarting;  // away from the bus until the re-enumeration ends
    uint8_t manualClock;
    uint8_t runTable;  // 0 idle, 1 action table, 2 reset table
    uint8_t runPaused;
    uint8_t reserved;
    uint16_t runItem;
    uint16_t inputs;
    uint16_t outputs;
    uint8_t driveOn;  // bit a: axis a's drive is on
    uint8_t reserved2;
    int32_t claimPid;   // 0: nobody holds the interface
    int32_t serverPid;  // 0: in-process
    uint32_t clients;
    uint32_t latencyUs;
    int64_t nowMs;
    uint64_t ignored;
    int32_t fwCompleted;
    int32_t openHandles;
};
#pragma pack(pop)

constexpr size_t kMaxRequest = sizeof(Request) + kMaxPayload;
constexpr size_t kMaxReply = sizeof(Reply) + kMaxPayload;

}  // namespace proto
}  // namespace zorvsim
