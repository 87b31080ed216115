/*
 * Helpers shared by the simulator's tests: a fixture that starts from the
 * power-on state on the manual clock, opens the device through the libusb
 * calls, and sends packets as the link library would.
 */
#pragma once

#include <gtest/gtest.h>
#include <usb.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "zorvsim.h"

namespace simtest {

using Bytes = std::vector<uint8_t>;

inline struct usb_device* findController()
{
    usb_init();
    usb_find_busses();
    usb_find_devices();
    for (usb_bus* bus = usb_get_busses(); bus; bus = bus->next)
        for (struct usb_device* dev = bus->devices; dev; dev = dev->next)
            if (dev->descriptor.idVendor == 0x4152 && dev->descriptor.idProduct == 0x0120)
                return dev;
    return nullptr;
}

/* A copy of a field of a packed record: the test macros bind references,
 * which must not point at an unaligned member. */
template <typename T>
T val(T v)
{
    return v;
}

inline void put16(Bytes& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

inline void putF(Bytes& b, float f)
{
    uint8_t x[4];
    std::memcpy(x, &f, 4);
    b.insert(b.end(), x, x + 4);
}

inline float getF(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

inline uint16_t get16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline int32_t get32(const uint8_t* p)
{
    uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                 (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    int32_t i;
    std::memcpy(&i, &u, 4);
    return i;
}

/* The 13-byte packed axis motion. */
inline Bytes packedMotion(uint8_t mode, uint8_t direction, uint8_t valueType, float target, uint16_t acc, uint16_t dec,
                          uint16_t speed, uint16_t minSpeed)
{
    Bytes b;
    b.push_back(static_cast<uint8_t>((mode & 0x3F) | ((direction & 1) << 6) | ((valueType & 1) << 7)));
    putF(b, target);
    put16(b, acc);
    put16(b, dec);
    put16(b, speed);
    put16(b, minSpeed);
    return b;
}

inline Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

class SimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zorvsim_reset();
        zorvsim_set_latency_us(0);
        zorvsim_use_manual_clock(1);
        struct usb_device* dev = findController();
        ASSERT_NE(dev, nullptr);
        h = usb_open(dev);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(usb_set_configuration(h, 1), 0);
        ASSERT_EQ(usb_claim_interface(h, 0), 0);
        zorvsim_log_clear();
    }

    void TearDown() override
    {
        if (h)
            usb_close(h);
        zorvsim_reset();
    }

    int write(const Bytes& b)
    {
        return usb_bulk_write(h, 0x02, reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size()), 300);
    }

    /* Reads up to n bytes; returns the bytes, with the result in *res. */
    Bytes read(int n, int* res = nullptr)
    {
        Bytes b(static_cast<size_t>(n > 0 ? n : 1));
        int r = usb_bulk_read(h, 0x82, reinterpret_cast<char*>(b.data()), n, 100);
        if (res)
            *res = r;
        b.resize(r > 0 ? static_cast<size_t>(r) : 0);
        return b;
    }

    /* Write-then-read as the link library does it: returns only the reply
     * data that follows the echoed request, or an empty vector. */
    Bytes query(const Bytes& req, int replyLen)
    {
        EXPECT_EQ(write(req), static_cast<int>(req.size()));
        int res = 0;
        Bytes all = read(static_cast<int>(req.size()) + replyLen, &res);
        if (res < static_cast<int>(req.size()) + replyLen)
            return {};
        return Bytes(all.begin() + static_cast<long>(req.size()), all.end());
    }

    usb_dev_handle* h = nullptr;
};

}  // namespace simtest
