// zorvctl: the controller from the command line, on the same library code as
// the program (the action list model and its CSV files, the firmware engine,
// zorvlink). The logic is a library function so that tests run it in-process
// against the simulated controller.
#ifndef ZORVCTL_H
#define ZORVCTL_H

#include <functional>
#include <ostream>

// Exit codes (also in README.md).
enum ZorvctlExit {
    kZorvctlOk = 0,
    kZorvctlUsage = 2,           // unknown command or option, bad argument
    kZorvctlNoController = 3,    // no controller could be opened
    kZorvctlLost = 4,            // a transfer to or from the controller failed
    kZorvctlBadFile = 5,         // unreadable, malformed or unwritable file
    kZorvctlFirmwareFailed = 6,  // the controller refused a firmware stage or did not come back after stage 1
    kZorvctlFirmwareNoUsb = 7    // firmware accepted, but the link could not be reopened afterwards
};

struct ZorvctlHooks {
    // Sleeps ms milliseconds (status --watch, firmware waits). Empty: the
    // wall clock.
    std::function<void(int ms)> sleep;
};

int zorvctlMain(int argc, char** argv, std::ostream& out, std::ostream& err);
int zorvctlMain(int argc, char** argv, std::ostream& out, std::ostream& err, const ZorvctlHooks& hooks);

#endif // ZORVCTL_H
