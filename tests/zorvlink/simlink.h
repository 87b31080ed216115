/*
 * Shared helpers of the link tests that run against the simulated
 * controller: a fixture with an open connection and readers of the
 * simulator's transfer log.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "zorvlink.h"
#include "zorvsim.h"

using Bytes = std::vector<uint8_t>;

inline std::vector<ZorvSimTransfer> SimLog()
{
    std::vector<ZorvSimTransfer> log(zorvsim_log_count());
    for (size_t i = 0; i < log.size(); ++i)
        zorvsim_log_get(i, &log[i]);
    return log;
}

inline Bytes Data(const ZorvSimTransfer& t)
{
    return Bytes(t.bytes, t.bytes + t.length);
}

// The OUT packets of the log, in order.
inline std::vector<Bytes> SimOutPackets()
{
    std::vector<Bytes> out;
    for (const ZorvSimTransfer& t : SimLog())
        if (t.endpoint == 0x02)
            out.push_back(Data(t));
    return out;
}

template <typename T>
Bytes LeBytes(const T& v)
{
    Bytes b(sizeof v);
    std::memcpy(b.data(), &v, sizeof v);
    return b;
}

inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Power-on simulator, model time frozen, connection open, log empty.
class SimLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zorvsim_reset();
        zorvsim_set_latency_us(0);
        zorvsim_use_manual_clock(1);
        ASSERT_EQ(ZORV_USB_OpenDevice(), 1);
        zorvsim_log_clear();
    }
    void TearDown() override
    {
        zorvsim_fail_close(0);
        ZORV_USB_CloseDevice();
    }
};
