// A scripted controller for the program's tests: answers the session's and
// the polling threads' library calls from fields a test sets, and counts
// them.
// Everything is atomic or locked because the polling threads call it.
#pragma once

#include <atomic>
#include <mutex>

#include "session/devlink.h"

// Stands in for the controller library behind IZorvLink, so tests can drive the session without
// hardware. Each scripted call bumps its own counter and then returns the value loaded from its
// public result field, so a test steers outcomes by storing into those fields and checks traffic
// by reading the counters. The device status and version come from private structs that the test
// fills through SetStatus and SetVersion, and the reads copy them out under one mutex. The
// configuration, table and firmware calls return fixed values and share the single otherCalls
// counter.
class FakeLink : public IZorvLink {
public:
    int OpenDevice() override
    {
        ++opens;
        return openResult.load();
    }
    int CloseDevice() override
    {
        ++closes;
        return closeResult.load();
    }
    bool GetStatus() override
    {
        ++statusChecks;
        return present.load();
    }
    int SendDummy() override
    {
        ++dummies;
        return dummyResult.load();
    }
    int GetAllStatus(DevStatus* status) override
    {
        ++statusReads;
        // readResult is loaded once, so the copy decision and the returned value agree even if a
        // test stores a new result mid-call; a result of 0 or below leaves the caller's struct
        // untouched.
        const int result = readResult.load();
        if (result > 0) {
            std::lock_guard<std::mutex> lock(m_mutex);
            *status = m_status;
        }
        return result;
    }
    int GetDevVersion(DevVersion* version) override
    {
        // Unlike GetAllStatus, the version is copied whatever versionResult holds.
        std::lock_guard<std::mutex> lock(m_mutex);
        *version = m_version;
        return versionResult.load();
    }
    int GetCurSerMotStatus(SerMotStatus* status) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        *status = m_serMot;
        // No setter exists for m_serMot, so callers always get its zero-initialised value and a
        // result of 1.
        return 1;
    }
    int StopMotion(uint8_t axis) override
    {
        // The axis is an unsigned byte, so if lastStopAxis still holds its initial -1, StopMotion
        // was never called.
        lastStopAxis = axis;
        return 2;
    }
    int ExcResetSerail(uint16_t) override { return 3; }
    // The configuration and jog calls only count; their tests run against
    // the simulated controller.
    int ExcImmedMotion(uint8_t, const SelfMotion*) override
    {
        ++otherCalls;
        return 15;
    }
    int ImmedStop(uint8_t) override
    {
        ++otherCalls;
        return 3;
    }
    int ImmedSoftStop(uint8_t) override
    {
        ++otherCalls;
        return 3;
    }
    int SetDriverParam(uint8_t, const DriverParam*) override
    {
        ++otherCalls;
        return 19;
    }
    int GetDriverParam(uint8_t, DriverParam*) override
    {
        ++otherCalls;
        return 0;
    }
    int SetPortInTrigNor(const PortInTrigNor*) override
    {
        ++otherCalls;
        return 17;
    }
    int SetPortInTrigAdv(uint8_t, const PortInTrigAdv*) override
    {
        ++otherCalls;
        return 10;
    }
    // These four neither count nor record their arguments.
    int ExcSelfMotion(uint8_t, const SelfMotion*) override { return 15; }
    int SoftStopMotion(uint8_t) override { return 2; }
    int ExcSynMotion(const SynMotion*) override { return 27; }
    int SetPortOut(uint16_t) override { return 3; }
    // The tables and the firmware: their tests run against the simulated
    // controller or record the calls themselves.
    int SetSerialAction(uint16_t, const SerialAction*) override
    {
        ++otherCalls;
        return 6;
    }
    int SetResetSerial(uint16_t, const SerialAction*) override
    {
        ++otherCalls;
        return 6;
    }
    int GetSerActCnt(uint16_t*) override
    {
        ++otherCalls;
        return 0;
    }
    int GetRstSerCnt(uint16_t*) override
    {
        ++otherCalls;
        return 0;
    }
    int GetSerActItem(uint16_t, SerialAction*) override
    {
        ++otherCalls;
        return 0;
    }
    int GetRstSerItem(uint16_t, SerialAction*) override
    {
        ++otherCalls;
        return 0;
    }
    int ExcSerailAction(uint16_t) override
    {
        ++otherCalls;
        return 3;
    }
    int SerailActionStop(uint8_t) override
    {
        ++otherCalls;
        return 2;
    }
    int SerailActionContinue() override
    {
        ++otherCalls;
        return 1;
    }
    int TransmitSoftUpdate(const SoftUpdFrame*, SoftUpdReply*, int) override
    {
        ++otherCalls;
        return 0;
    }

    // Takes the same lock as GetAllStatus, so a polling thread's copy never sees a half-written
    // status; the next positive read returns the new value.
    void SetStatus(const DevStatus& status)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_status = status;
    }
    void SetVersion(const DevVersion& version)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_version = version;
    }

    // With these defaults a fresh fake is a present device whose open, close, dummy write and
    // reads all succeed with 1.
    std::atomic<int> openResult{1};
    std::atomic<int> closeResult{1};
    std::atomic<bool> present{true};
    std::atomic<int> dummyResult{1};
    std::atomic<int> readResult{1};
    std::atomic<int> versionResult{1};
    // Counters only grow; no method resets them.
    std::atomic<int> opens{0}, closes{0}, statusChecks{0}, dummies{0}, statusReads{0};
    std::atomic<int> lastStopAxis{-1};
    std::atomic<int> otherCalls{0};

private:
    // Guards the three structs below; the public fields need no lock because each is atomic.
    std::mutex m_mutex;
    DevStatus m_status{};
    DevVersion m_version{};
    SerMotStatus m_serMot{};
};
