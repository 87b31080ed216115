// The real link to the library, as a base for test links that watch or hold
// some of its calls: every call goes to ZorvLink(), and a test link
// overrides only the calls it cares about.
#pragma once

#include "devlink.h"

class ForwardingLink : public IZorvLink {
public:
    int OpenDevice() override { return ZorvLink().OpenDevice(); }
    int CloseDevice() override { return ZorvLink().CloseDevice(); }
    bool GetStatus() override { return ZorvLink().GetStatus(); }
    int SendDummy() override { return ZorvLink().SendDummy(); }
    int GetAllStatus(DevStatus* status) override { return ZorvLink().GetAllStatus(status); }
    int GetDevVersion(DevVersion* version) override { return ZorvLink().GetDevVersion(version); }
    int GetCurSerMotStatus(SerMotStatus* status) override { return ZorvLink().GetCurSerMotStatus(status); }
    int StopMotion(uint8_t axis) override { return ZorvLink().StopMotion(axis); }
    int ExcResetSerail(uint16_t firstIndex) override { return ZorvLink().ExcResetSerail(firstIndex); }
    int ExcImmedMotion(uint8_t axis, const SelfMotion* motion) override
    {
        return ZorvLink().ExcImmedMotion(axis, motion);
    }
    int ImmedStop(uint8_t axis) override { return ZorvLink().ImmedStop(axis); }
    int ImmedSoftStop(uint8_t axis) override { return ZorvLink().ImmedSoftStop(axis); }
    int SetDriverParam(uint8_t axis, const DriverParam* param) override
    {
        return ZorvLink().SetDriverParam(axis, param);
    }
    int GetDriverParam(uint8_t axis, DriverParam* param) override { return ZorvLink().GetDriverParam(axis, param); }
    int SetPortInTrigNor(const PortInTrigNor* trig) override { return ZorvLink().SetPortInTrigNor(trig); }
    int SetPortInTrigAdv(uint8_t index, const PortInTrigAdv* trig) override
    {
        return ZorvLink().SetPortInTrigAdv(index, trig);
    }
    int ExcSelfMotion(uint8_t axis, const SelfMotion* motion) override
    {
        return ZorvLink().ExcSelfMotion(axis, motion);
    }
    int SoftStopMotion(uint8_t axis) override { return ZorvLink().SoftStopMotion(axis); }
    int ExcSynMotion(const SynMotion* motion) override { return ZorvLink().ExcSynMotion(motion); }
    int SetPortOut(uint16_t portOut) override { return ZorvLink().SetPortOut(portOut); }
};
