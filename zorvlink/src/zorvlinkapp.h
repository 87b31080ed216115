/*
 * CZorvlinkApp: the library's single application object. It owns the one
 * driver object on which every exported function acts; there is no way to
 * talk to two controllers at once.
 */
#pragma once

#include "usbdriver.h"

namespace zorv {

class CZorvlinkApp {
public:
    CZorvlinkApp() = default;
    CZorvlinkApp(const CZorvlinkApp&) = delete;
    CZorvlinkApp& operator=(const CZorvlinkApp&) = delete;

    CUSBDriver& Driver() { return m_usbDriver; }

private:
    CUSBDriver m_usbDriver;
};

// Constructed when the library is loaded, before any export can be called,
// so the driver's lock exists before the first transfer.
extern CZorvlinkApp theApp;

}  // namespace zorv
