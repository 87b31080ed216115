// zorvctl: the controller from the command line, on the same library code as
// the program (the action list model and its CSV files, the firmware engine,
// zorvlink). The logic is a library function so that tests run it in-process
// against the simulated controller.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

// Exit codes (also in README.md, zorvctl.1 and --help).
enum ZorvctlExit {
    kZorvctlOk = 0,
    kZorvctlUsage = 2,           // unknown command or option, bad argument
    kZorvctlNoController = 3,    // no controller on the bus, or it could not be opened
    kZorvctlLost = 4,            // a transfer to or from the controller failed
    kZorvctlBadFile = 5,         // unreadable, malformed, empty or unwritable file
    kZorvctlFirmwareFailed = 6,  // the controller refused a firmware stage, did not come back after stage 1, or Ctrl+C
    kZorvctlFirmwareNoUsb = 7,   // firmware accepted, but the link could not be reopened afterwards
    kZorvctlTimeout = 8,         // wait (or --wait) ran out of time
    kZorvctlVerifyFailed = 9,    // download --verify: the table read back differs from the file
    kZorvctlNoPermission = 10,   // the device node may not be opened (udev rule missing)
    kZorvctlBusy = 11,           // another program holds the controller
    kZorvctlSpeedRefused = 12,   // a speed above the axis's ceiling
    kZorvctlTableCount = 13      // the controller's table holds another number of items than the command
                                 // needs: fewer (or more) than download sent, none at run --from N
    // 128 + signal number: a wait, download, read-back or verify ended by SIGINT, SIGTERM or SIGHUP
};

struct ZorvctlHooks {
    // Sleeps ms milliseconds (--watch, wait, firmware waits). Empty: the wall
    // clock.
    std::function<void(int ms)> sleep;
    // Monotonic milliseconds for time-outs. Empty: the steady clock.
    std::function<int64_t()> nowMs;
    // Progress of download, read-back, verify and firmware ("downloading",
    // "reading", "verifying": items done of total; "firmware": percent of 100).
    // Empty: a line on standard error when it is a terminal.
    std::function<void(const std::string& what, int done, int total)> progress;
    // The dead-man input of jog: its end stops the axis.
    int stdinFd = 0;
};

int zorvctlMain(int argc, char** argv, std::ostream& out, std::ostream& err);
int zorvctlMain(int argc, char** argv, std::ostream& out, std::ostream& err, const ZorvctlHooks& hooks);
