// The firmware engine's link on zorvlink's exports. Header-only, so that the
// widget-free model does not depend on the link library; users link
// zorv::zorvlink themselves.
#pragma once

#include "softupdate.h"
#include "zorvlink.h"

class CZorvFirmwareLink : public IFirmwareLink {
public:
    int TransmitSoftUpdate(const SoftUpdFrame* frame, SoftUpdReply* reply, int timeoutMs) override
    {
        return ZORV_USB_TransmitSoftUpdate(frame, reply, timeoutMs);
    }
    bool GetStatus() override { return ZORV_USB_GetStatus(); }
    int CloseDevice() override { return ZORV_USB_CloseDevice(); }
    int OpenDevice() override { return ZORV_USB_OpenDevice(); }
};
