// Why the controller could not be opened. zorvlink only says "no"; after a
// failed open zorvctl looks at the bus itself, through the same libusb 0.1,
// to tell a missing controller from a device node it may not open and from a
// controller another program holds.
#pragma once

#include <string>

enum class UsbDiagnosis {
    NotOnBus,      // no device 4152:0120 in the scan
    NoPermission,  // open, configuration or claim refused with EACCES / EPERM
    Busy,          // configuration or claim refused with EBUSY: another program holds it
    Opens,         // everything worked this time (the failure was passing)
    OtherError     // on the bus, but opening failed for another reason
};

struct UsbDiagResult {
    UsbDiagnosis what = UsbDiagnosis::NotOnBus;
    std::string node;  // /dev/bus/usb/BUS/DEV of the controller found, if any
    int error = 0;     // errno of the failed step (positive), for OtherError
};

// Scans the bus and walks the steps of an open (open, configuration 1, claim
// of interface 0) on the first controller found, then releases and closes
// what it opened. Call it only while zorvlink holds no connection.
UsbDiagResult DiagnoseUsbOpen();
