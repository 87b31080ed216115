// The program's view of the link library: every controller call of the
// program goes through this interface (the device session holds the one the
// program uses), so tests can put a scripted controller in its place.
// ZorvLink() is the real one, which calls the zorvlink exports unchanged
// (results as documented in zorvlink.h).
#pragma once

#include "zorvrecords.h"

class IZorvLink {
public:
    virtual ~IZorvLink() = default;

    virtual int OpenDevice() = 0;
    virtual int CloseDevice() = 0;
    virtual bool GetStatus() = 0;
    virtual int SendDummy() = 0;
    virtual int GetAllStatus(DevStatus* status) = 0;
    virtual int GetDevVersion(DevVersion* version) = 0;
    virtual int GetCurSerMotStatus(SerMotStatus* status) = 0;
    virtual int StopMotion(uint8_t axis) = 0;
    virtual int ExcResetSerail(uint16_t firstIndex) = 0;

    // Jog panel.
    virtual int ExcImmedMotion(uint8_t axis, const SelfMotion* motion) = 0;
    virtual int ImmedStop(uint8_t axis) = 0;
    virtual int ImmedSoftStop(uint8_t axis) = 0;
    // Driver parameter and input trigger editors.
    virtual int SetDriverParam(uint8_t axis, const DriverParam* param) = 0;
    virtual int GetDriverParam(uint8_t axis, DriverParam* param) = 0;
    virtual int SetPortInTrigNor(const PortInTrigNor* trig) = 0;
    virtual int SetPortInTrigAdv(uint8_t index, const PortInTrigAdv* trig) = 0;
    // Motion and output commands of the action operation window and of the
    // action table editor's "执行选择项".
    virtual int ExcSelfMotion(uint8_t axis, const SelfMotion* motion) = 0;
    virtual int SoftStopMotion(uint8_t axis) = 0;
    virtual int ExcSynMotion(const SynMotion* motion) = 0;
    virtual int SetPortOut(uint16_t portOut) = 0;
    // The sequence tables of the two editors.
    virtual int SetSerialAction(uint16_t index, const SerialAction* action) = 0;
    virtual int SetResetSerial(uint16_t index, const SerialAction* action) = 0;
    virtual int GetSerActCnt(uint16_t* count) = 0;
    virtual int GetRstSerCnt(uint16_t* count) = 0;
    virtual int GetSerActItem(uint16_t index, SerialAction* action) = 0;
    virtual int GetRstSerItem(uint16_t index, SerialAction* action) = 0;
    virtual int ExcSerailAction(uint16_t firstIndex) = 0;
    virtual int SerailActionStop(uint8_t mode) = 0;
    virtual int SerailActionContinue() = 0;
    // The firmware update.
    virtual int TransmitSoftUpdate(const SoftUpdFrame* frame, SoftUpdReply* reply, int timeoutMs) = 0;
};

// Returns the process-wide link that calls the library's exports.
IZorvLink& ZorvLink();
