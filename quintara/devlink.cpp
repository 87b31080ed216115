/*
 * Adapts the device library's exported ZORV_USB_ functions to the IZorvLink interface, so callers
 * can work through the interface. Each override passes its arguments straight to the export of the
 * same name and returns that export's result unchanged. ZorvLink hands out one shared instance.
 */
#include "devlink.h"

#include "zorvlink.h"

namespace {

class CZorvLinkExports final : public IZorvLink {
public:
    int OpenDevice() override { return ZORV_USB_OpenDevice(); }
    int CloseDevice() override { return ZORV_USB_CloseDevice(); }
    bool GetStatus() override { return ZORV_USB_GetStatus(); }
    int SendDummy() override { return ZORV_USB_SendDummy(); }
    int GetAllStatus(DevStatus* status) override { return ZORV_USB_GetAllStatus(status); }
    int GetDevVersion(DevVersion* version) override { return ZORV_USB_GetDevVersion(version); }
    int GetCurSerMotStatus(SerMotStatus* status) override
    {
        return ZORV_USB_GetCurSerMotStatus(status);
    }
    int StopMotion(uint8_t axis) override { return ZORV_USB_StopMotion(axis); }
    int ExcResetSerail(uint16_t firstIndex) override { return ZORV_USB_ExcResetSerail(firstIndex); }
    int ExcSelfMotion(uint8_t axis, const SelfMotion* motion) override
    {
        return ZORV_USB_ExcSelfMotion(axis, motion);
    }
    int SoftStopMotion(uint8_t axis) override { return ZORV_USB_SoftStopMotion(axis); }
    int ExcSynMotion(const SynMotion* motion) override { return ZORV_USB_ExcSynMotion(motion); }
    int SetPortOut(uint16_t portOut) override { return ZORV_USB_SetPortOut(portOut); }
};

}  // namespace

IZorvLink& ZorvLink()
{
    // Function-local static: built on the first call, once even when first calls run concurrently,
    // and every caller shares this one adapter.
    static CZorvLinkExports link;
    return link;
}
