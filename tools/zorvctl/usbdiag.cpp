/*
 * Finds the controller by vendor and product on the libusb 0.1 busses and repeats the steps of an
 * open (open, configuration, claim) to learn which one fails. The failing step's errno becomes a
 * UsbDiagnosis. Whatever it opens is released and closed before it returns.
 */
#include "usbdiag.h"

#include <usb.h>

#include <cerrno>

namespace {

constexpr unsigned short kVendor = 0x4152;
constexpr unsigned short kProduct = 0x0120;

// libusb 0.1 reports a refused step as -errno; its usb_open returns null and
// leaves errno from the open(2) of the node.
UsbDiagnosis FromErrno(int err)
{
    if (err == EACCES || err == EPERM)
        return UsbDiagnosis::NoPermission;
    if (err == EBUSY)
        return UsbDiagnosis::Busy;
    return UsbDiagnosis::OtherError;
}

}  // namespace

UsbDiagResult DiagnoseUsbOpen()
{
    UsbDiagResult r;
    usb_init();
    usb_find_busses();
    usb_find_devices();
    struct usb_device* found = nullptr;
    // The inner break ends the device list, and the outer loop then stops on found, so the first
    // match wins.
    for (struct usb_bus* bus = usb_get_busses(); bus && !found; bus = bus->next)
        for (struct usb_device* dev = bus->devices; dev; dev = dev->next)
            if (dev->descriptor.idVendor == kVendor && dev->descriptor.idProduct == kProduct) {
                found = dev;
                r.node = std::string("/dev/bus/usb/") + bus->dirname + "/" + dev->filename;
                break;
            }
    if (!found) {
        r.what = UsbDiagnosis::NotOnBus;
        return r;
    }

    // errno is cleared first, so a null open that sets no errno gives error 0 and OtherError.
    errno = 0;
    usb_dev_handle* h = usb_open(found);
    if (!h) {
        r.error = errno;
        r.what = FromErrno(errno);
        return r;
    }
    int res = usb_set_configuration(h, 1);
    if (res >= 0) {
        res = usb_claim_interface(h, 0);
        if (res >= 0)
            usb_release_interface(h, 0);
    }
    usb_close(h);
    if (res < 0) {
        r.error = -res;
        r.what = FromErrno(-res);
        return r;
    }
    r.what = UsbDiagnosis::Opens;
    return r;
}
