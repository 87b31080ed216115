/*
 * Puts the link library's exports behind IZorvLink. Each override calls the export of the same
 * name with its arguments untouched and returns its result as is, adding no state, locking or
 * checks. ZorvLink() hands out one instance for the whole process, which the device session uses
 * unless a test supplies its own link.
 */
#include "session/devlink.h"

#include "zorvlink.h"

namespace {

// Holds no data members, so sharing the one instance across the session's threads adds no shared
// state of its own.
class CZorvLinkExports final : public IZorvLink {
public:
    int OpenDevice() override { return ZORV_USB_OpenDevice(); }
    int CloseDevice() override { return ZORV_USB_CloseDevice(); }
    bool GetStatus() override { return ZORV_USB_GetStatus(); }
    int SendDummy() override { return ZORV_USB_SendDummy(); }
    // The caller's record pointer goes straight to the export; no copy is made here.
    int GetAllStatus(DevStatus* status) override { return ZORV_USB_GetAllStatus(status); }
    int GetDevVersion(DevVersion* version) override { return ZORV_USB_GetDevVersion(version); }
    int GetCurSerMotStatus(SerMotStatus* status) override { return ZORV_USB_GetCurSerMotStatus(status); }
    int StopMotion(uint8_t axis) override { return ZORV_USB_StopMotion(axis); }
    int ExcResetSerail(uint16_t firstIndex) override { return ZORV_USB_ExcResetSerail(firstIndex); }

    int ExcImmedMotion(uint8_t axis, const SelfMotion* motion) override
    {
        return ZORV_USB_ExcImmedMotion(axis, motion);
    }
    int ImmedStop(uint8_t axis) override { return ZORV_USB_ImmedStop(axis); }
    int ImmedSoftStop(uint8_t axis) override { return ZORV_USB_ImmedSoftStop(axis); }
    int SetDriverParam(uint8_t axis, const DriverParam* param) override { return ZORV_USB_SetDriverParam(axis, param); }
    int GetDriverParam(uint8_t axis, DriverParam* param) override { return ZORV_USB_GetDriverParam(axis, param); }
    int SetPortInTrigNor(const PortInTrigNor* trig) override { return ZORV_USB_SetPortInTrigNor(trig); }
    int SetPortInTrigAdv(uint8_t index, const PortInTrigAdv* trig) override
    {
        return ZORV_USB_SetPortInTrigAdv(index, trig);
    }

    int ExcSelfMotion(uint8_t axis, const SelfMotion* motion) override { return ZORV_USB_ExcSelfMotion(axis, motion); }
    int SoftStopMotion(uint8_t axis) override { return ZORV_USB_SoftStopMotion(axis); }
    int ExcSynMotion(const SynMotion* motion) override { return ZORV_USB_ExcSynMotion(motion); }
    int SetPortOut(uint16_t portOut) override { return ZORV_USB_SetPortOut(portOut); }

    int SetSerialAction(uint16_t index, const SerialAction* action) override
    {
        return ZORV_USB_SetSerialAction(index, action);
    }
    int SetResetSerial(uint16_t index, const SerialAction* action) override
    {
        return ZORV_USB_SetResetSerial(index, action);
    }
    int GetSerActCnt(uint16_t* count) override { return ZORV_USB_GetSerActCnt(count); }
    int GetRstSerCnt(uint16_t* count) override { return ZORV_USB_GetRstSerCnt(count); }
    int GetSerActItem(uint16_t index, SerialAction* action) override { return ZORV_USB_GetSerActItem(index, action); }
    int GetRstSerItem(uint16_t index, SerialAction* action) override { return ZORV_USB_GetRstSerItem(index, action); }
    int ExcSerailAction(uint16_t firstIndex) override { return ZORV_USB_ExcSerailAction(firstIndex); }
    int SerailActionStop(uint8_t mode) override { return ZORV_USB_SerailActionStop(mode); }
    int SerailActionContinue() override { return ZORV_USB_SerailActionContinue(); }

    // The time-out goes to the library unchanged; this layer neither waits nor retries.
    int TransmitSoftUpdate(const SoftUpdFrame* frame, SoftUpdReply* reply, int timeoutMs) override
    {
        return ZORV_USB_TransmitSoftUpdate(frame, reply, timeoutMs);
    }
};

}  // namespace

// Returns a reference, never a copy, so every caller works through the same object.
IZorvLink& ZorvLink()
{
    // A function-local static is built on the first call, its initialisation is safe against
    // concurrent first calls since C++11, and it is destroyed at program exit.
    static CZorvLinkExports link;
    return link;
}
