// The real link to the library, as a base for test links that watch or hold
// some of its calls: every call goes to ZorvLink(), and a test link
// overrides only the calls it cares about, or BeforeCall() to see every one.
#pragma once

#include "session/devlink.h"

// A derived link that overrides one of these calls and does not call the base version also skips
// BeforeCall(), so a hook meant to see every call has to be called by that override itself.
class ForwardingLink : public IZorvLink {
protected:
    // Runs on the calling thread just before each call below goes to the
    // library (not before the calls a derived link makes itself).
    virtual void BeforeCall() {}

public:
    int OpenDevice() override
    {
        // The hook runs before the forward, so a BeforeCall() that blocks or waits holds the call
        // back before the library sees it, and one that throws means the library is never called.
        BeforeCall();
        // The library's result comes back unchanged, so a test sees the same return codes the
        // program would.
        return ZorvLink().OpenDevice();
    }
    int CloseDevice() override
    {
        BeforeCall();
        return ZorvLink().CloseDevice();
    }
    bool GetStatus() override
    {
        BeforeCall();
        return ZorvLink().GetStatus();
    }
    int SendDummy() override
    {
        BeforeCall();
        return ZorvLink().SendDummy();
    }
    // The status pointer is handed on as given: the library fills it, and this layer neither
    // checks it for null nor reads it.
    int GetAllStatus(DevStatus* status) override
    {
        BeforeCall();
        return ZorvLink().GetAllStatus(status);
    }
    int GetDevVersion(DevVersion* version) override
    {
        BeforeCall();
        return ZorvLink().GetDevVersion(version);
    }
    int GetCurSerMotStatus(SerMotStatus* status) override
    {
        BeforeCall();
        return ZorvLink().GetCurSerMotStatus(status);
    }
    // The axis number is not checked here; whatever range rule applies is left to the library.
    int StopMotion(uint8_t axis) override
    {
        BeforeCall();
        return ZorvLink().StopMotion(axis);
    }
    int ExcResetSerail(uint16_t firstIndex) override
    {
        BeforeCall();
        return ZorvLink().ExcResetSerail(firstIndex);
    }
    // The motion record goes through untouched, so a test that wants to inspect or alter a motion
    // overrides this call rather than relying on BeforeCall(), which sees no arguments.
    int ExcImmedMotion(uint8_t axis, const SelfMotion* motion) override
    {
        BeforeCall();
        return ZorvLink().ExcImmedMotion(axis, motion);
    }
    int ImmedStop(uint8_t axis) override
    {
        BeforeCall();
        return ZorvLink().ImmedStop(axis);
    }
    int ImmedSoftStop(uint8_t axis) override
    {
        BeforeCall();
        return ZorvLink().ImmedSoftStop(axis);
    }
    int SetDriverParam(uint8_t axis, const DriverParam* param) override
    {
        BeforeCall();
        return ZorvLink().SetDriverParam(axis, param);
    }
    int GetDriverParam(uint8_t axis, DriverParam* param) override
    {
        BeforeCall();
        return ZorvLink().GetDriverParam(axis, param);
    }
    int SetPortInTrigNor(const PortInTrigNor* trig) override
    {
        BeforeCall();
        return ZorvLink().SetPortInTrigNor(trig);
    }
    int SetPortInTrigAdv(uint8_t index, const PortInTrigAdv* trig) override
    {
        BeforeCall();
        return ZorvLink().SetPortInTrigAdv(index, trig);
    }
    int ExcSelfMotion(uint8_t axis, const SelfMotion* motion) override
    {
        BeforeCall();
        return ZorvLink().ExcSelfMotion(axis, motion);
    }
    int SoftStopMotion(uint8_t axis) override
    {
        BeforeCall();
        return ZorvLink().SoftStopMotion(axis);
    }
    int ExcSynMotion(const SynMotion* motion) override
    {
        BeforeCall();
        return ZorvLink().ExcSynMotion(motion);
    }
    // The whole output word goes through in one call; a test that watches outputs sees each write
    // as a single call, not one per bit.
    int SetPortOut(uint16_t portOut) override
    {
        BeforeCall();
        return ZorvLink().SetPortOut(portOut);
    }
    int SetSerialAction(uint16_t index, const SerialAction* action) override
    {
        BeforeCall();
        return ZorvLink().SetSerialAction(index, action);
    }
    int SetResetSerial(uint16_t index, const SerialAction* action) override
    {
        BeforeCall();
        return ZorvLink().SetResetSerial(index, action);
    }
    // As with the other read-backs, the count is written only by the library, and the pointer is
    // forwarded even if null.
    int GetSerActCnt(uint16_t* count) override
    {
        BeforeCall();
        return ZorvLink().GetSerActCnt(count);
    }
    int GetRstSerCnt(uint16_t* count) override
    {
        BeforeCall();
        return ZorvLink().GetRstSerCnt(count);
    }
    int GetSerActItem(uint16_t index, SerialAction* action) override
    {
        BeforeCall();
        return ZorvLink().GetSerActItem(index, action);
    }
    int GetRstSerItem(uint16_t index, SerialAction* action) override
    {
        BeforeCall();
        return ZorvLink().GetRstSerItem(index, action);
    }
    int ExcSerailAction(uint16_t firstIndex) override
    {
        BeforeCall();
        return ZorvLink().ExcSerailAction(firstIndex);
    }
    int SerailActionStop(uint8_t mode) override
    {
        BeforeCall();
        return ZorvLink().SerailActionStop(mode);
    }
    int SerailActionContinue() override
    {
        BeforeCall();
        return ZorvLink().SerailActionContinue();
    }
    // The reply pointer and the timeout are passed as they are; any time spent in BeforeCall()
    // passes before the library call starts.
    int TransmitSoftUpdate(const SoftUpdFrame* frame, SoftUpdReply* reply, int timeoutMs) override
    {
        BeforeCall();
        return ZorvLink().TransmitSoftUpdate(frame, reply, timeoutMs);
    }
};
