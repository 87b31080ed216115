/*
 * The simulated controller as a device on a bus: the model, its clock, the
 * handles opened on it and who holds its interface, the armed faults and
 * the transfer log. Every request of simproto.h is answered here, whether
 * it came over the daemon's socket or from the drop-in libusb in the same
 * process. Thread-safe: one mutex around each request.
 */
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "simmodel.h"
#include "simproto.h"
#include "zorvsim.h"

namespace zorvsim {

class Device {
public:
    Device();

    /* Answers one request of client `client`. rp and out are overwritten. */
    void handle(uint32_t client, const proto::Request& rq, const uint8_t* payload, size_t n, proto::Reply& rp,
                std::vector<uint8_t>& out);

    /* A process came or went. A client that goes closes its handles, and
     * with them its claim, as the kernel does for a process that ends. */
    void addClient(uint32_t client, int pid);
    void removeClient(uint32_t client);

    /* For the daemon: the flash and the clock. */
    uint64_t flashRevision();
    std::vector<uint8_t> flashImage();
    bool loadFlash(const std::vector<uint8_t>& image, std::string* why);
    /* Brings the model to now; true when it still wants time to pass. */
    bool sync();
    void setServerPid(int pid);
    void setStatePath(const std::string& path);
    /* Why the flash could not be saved to the state file; empty once it was. */
    void setSaveError(const std::string& error);

private:
    struct Handle {
        uint32_t client = 0;
        uint64_t generation = 0;
        bool orphan = false;
        bool claimed = false;
    };

    struct Counter {
        int n = 0;
        int value = 0;
        bool take()
        {
            if (n <= 0)
                return false;
            --n;
            return true;
        }
    };

    int64_t nowMs() const;
    void syncLocked() { model_.advanceTo(nowMs()); }
    int check(int32_t handle) const;
    int claimHolderPid() const;
    void record(uint32_t client, int ep, const uint8_t* bytes, int size, int timeout, int result, int carried);
    void receive(const uint8_t* d, size_t n);
    void resetLocked();
    void clearFaults();
    void fillInfo(std::vector<uint8_t>& out);

    void unplugIfDue();
    int bulkWrite(uint32_t client, const proto::Request& rq, const uint8_t* payload, size_t n);
    int bulkRead(uint32_t client, const proto::Request& rq, std::vector<uint8_t>& out, uint32_t* waitUs);

    std::mutex mu_;
    Controller model_;
    bool manual_ = false;
    int64_t manualMs_ = 0;
    int64_t wallOffsetMs_ = 0;
    std::map<int32_t, Handle> handles_;
    int32_t nextHandle_ = 1;
    std::map<uint32_t, int> clients_;  // client -> pid
    int serverPid_ = 0;
    std::string statePath_;
    std::string saveError_;
    int openCount_ = 0;
    Counter failOpen_, failConfig_, failClaim_, failClose_;
    Counter failWrites_, shortWrites_, failReads_, shortReads_;
    int unplugCountdown_ = -1;  // requests before the device leaves the bus; -1 none
    uint64_t requests_ = 0;     // requests counted by unplugIfDue since the last reset
    bool overrideReply_ = false;
    std::vector<uint8_t> overrideBytes_;
    unsigned latencyUs_;
    bool logOn_ = true;
    std::deque<ZorvSimTransfer> log_;
    uint64_t seq_ = 0;
    bool debug_;
};

/* ZORVSIM_LATENCY_US from the environment, else 1000. */
unsigned defaultLatencyUs();

}  // namespace zorvsim
