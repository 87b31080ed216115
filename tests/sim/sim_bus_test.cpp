// The simulated controller's bus: scan, open, claim, unplug, transfer
// errors, fault switches and the transfer log.
#include "simtestutil.h"

#include <cerrno>
#include <functional>
#include <string>

using simtest::Bytes;
using simtest::findController;
using simtest::SimTest;

namespace {

TEST(SimBus, ScanListsTheControllerOnlyWhilePluggedIn)
{
    zorvsim_reset();
    struct usb_device* dev = findController();
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(dev->descriptor.idVendor, 0x4152);
    EXPECT_EQ(dev->descriptor.idProduct, 0x0120);
    ASSERT_NE(dev->config, nullptr);
    EXPECT_EQ(dev->config->bConfigurationValue, 1);
    EXPECT_NE(usb_busses, nullptr);

    zorvsim_set_plugged(0);
    // The list is rebuilt by the scan, as libusb does it.
    EXPECT_EQ(usb_find_devices(), 1);
    EXPECT_EQ(findController(), nullptr);
    EXPECT_EQ(usb_open(dev), nullptr);

    zorvsim_set_plugged(1);
    EXPECT_NE(findController(), nullptr);
    zorvsim_reset();
}

TEST_F(SimTest, UnplugMakesOpenHandlesFailWithNoDevice)
{
    const Bytes status{0x58};
    ASSERT_EQ(write(status), 1);
    zorvsim_set_plugged(0);

    int res = 0;
    read(64, &res);
    EXPECT_EQ(res, -19);
    EXPECT_EQ(write(status), -19);
    EXPECT_EQ(usb_claim_interface(h, 0), -19);

    zorvsim_set_plugged(1);
    // The old handle stays dead after the device comes back; closing it works.
    EXPECT_EQ(write(status), -19);
    EXPECT_EQ(usb_close(h), 0);
    h = nullptr;
    EXPECT_EQ(zorvsim_open_handles(), 0);

    struct usb_device* dev = findController();
    ASSERT_NE(dev, nullptr);
    h = usb_open(dev);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(simtest::SimTest::query(status, 63).size(), 63u);
    EXPECT_EQ(zorvsim_open_count(), 2);
}

struct OpenFault {
    const char* name;
    void (*arm)(int);
    std::function<int(struct usb_device*, usb_dev_handle**)> step;
};

TEST(SimBus, OpenConfigurationClaimAndCloseFailOnRequestOnce)
{
    const OpenFault faults[] = {
        {"open", zorvsim_fail_open,
         [](struct usb_device* d, usb_dev_handle** h) {
             *h = usb_open(d);
             return *h ? 0 : -1;
         }},
        {"configuration", zorvsim_fail_set_configuration,
         [](struct usb_device*, usb_dev_handle** h) { return usb_set_configuration(*h, 1); }},
        {"claim", zorvsim_fail_claim,
         [](struct usb_device*, usb_dev_handle** h) { return usb_claim_interface(*h, 0); }},
        {"close", zorvsim_fail_close, [](struct usb_device*, usb_dev_handle** h) { return usb_close(*h); }},
    };
    for (const OpenFault& f : faults) {
        SCOPED_TRACE(f.name);
        zorvsim_reset();
        struct usb_device* dev = findController();
        ASSERT_NE(dev, nullptr);
        usb_dev_handle* h = std::string(f.name) == "open" ? nullptr : usb_open(dev);
        f.arm(1);
        EXPECT_LT(f.step(dev, &h), 0);
        EXPECT_EQ(f.step(dev, &h), 0);
        if (std::string(f.name) == "close") {
            EXPECT_EQ(zorvsim_open_handles(), 0);
        } else {
            EXPECT_EQ(zorvsim_open_handles(), 1);
            EXPECT_EQ(usb_close(h), 0);
        }
    }
    zorvsim_reset();
}

TEST(SimBus, AnOpenRefusedForPermissionLeavesItsErrno)
{
    zorvsim_reset();
    struct usb_device* dev = findController();
    ASSERT_NE(dev, nullptr);
    zorvsim_fail_open_errno(2, EACCES);
    for (int i = 0; i < 2; ++i) {
        errno = 0;
        EXPECT_EQ(usb_open(dev), nullptr);
        EXPECT_EQ(errno, EACCES);
    }
    // The plain switch does not pretend a cause.
    zorvsim_fail_open(1);
    errno = 0;
    EXPECT_EQ(usb_open(dev), nullptr);
    EXPECT_EQ(errno, 0);
    usb_dev_handle* h = usb_open(dev);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(usb_close(h), 0);
    zorvsim_reset();
}

// The requests of a connection and a query, in order: what
// zorvsim_unplug_before_request counts. Request k is the first to fail as on
// a pulled cable; the ones before it went through; the count says how many
// were asked; a scan, a release and a close are not requests.
TEST(SimBus, UnplugBeforeRequestKPullsTheCableThere)
{
    const char* const names[] = {"open", "configuration", "claim", "write", "read"};
    for (int k = 0; k <= 5; ++k) {
        SCOPED_TRACE(k < 5 ? names[k] : "none: disarmed by the count");
        zorvsim_reset();
        zorvsim_use_manual_clock(1);
        struct usb_device* dev = findController();
        ASSERT_NE(dev, nullptr);
        zorvsim_unplug_before_request(k < 5 ? k : 100);
        int results[5] = {1, 1, 1, 1, 1};  // 1: not asked
        usb_dev_handle* h = usb_open(dev);
        results[0] = h ? 0 : -19;
        if (h) {
            results[1] = usb_set_configuration(h, 1);
            results[2] = usb_claim_interface(h, 0);
            char packet[1] = {0x01};
            results[3] = usb_bulk_write(h, 0x02, packet, 1, 100);
            char reply[64];
            results[4] = usb_bulk_read(h, 0x82, reply, 64, 100);
            usb_release_interface(h, 0);
            usb_close(h);
        }
        EXPECT_EQ(zorvsim_request_count(), h ? 5u : 1u);
        for (int i = 0; i < 5; ++i) {
            if (!h && i > 0)
                break;
            if (i < k)
                EXPECT_NE(results[i], -19) << names[i];
            else
                EXPECT_EQ(results[i], -19) << names[i];
        }
        EXPECT_EQ(zorvsim_is_plugged(), k >= 5 ? 1 : 0);
        EXPECT_EQ(zorvsim_open_handles(), 0);
    }
    zorvsim_reset();
    zorvsim_unplug_before_request(0);
    zorvsim_unplug_before_request(-1);  // disarmed
    struct usb_device* dev = findController();
    ASSERT_NE(dev, nullptr);
    usb_dev_handle* h = usb_open(dev);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(zorvsim_is_plugged(), 1);
    usb_close(h);
    zorvsim_reset();
}

TEST_F(SimTest, ReadWithNothingPendingTimesOutAtOnce)
{
    int res = 0;
    read(64, &res);
    EXPECT_EQ(res, -110);
    // A command leaves nothing to read either.
    ASSERT_EQ(write(Bytes{0xFF}), 1);
    read(64, &res);
    EXPECT_EQ(res, -110);
    // An unread reply is dropped by the next packet.
    ASSERT_EQ(write(Bytes{0x5E}), 1);
    ASSERT_EQ(write(Bytes{0xFF}), 1);
    read(64, &res);
    EXPECT_EQ(res, -110);
}

TEST_F(SimTest, ReplyBlockIsTruncatedToTheSizeAsked)
{
    ASSERT_EQ(write(Bytes{0x5E}), 1);
    int res = 0;
    Bytes got = read(4, &res);
    EXPECT_EQ(res, 4);
    EXPECT_EQ(got, (Bytes{0x5E, 0xDF, 0x07, 0xE8}));
    read(64, &res);
    EXPECT_EQ(res, -110);
}

TEST_F(SimTest, FaultSwitchesActOnTheNextTransfersOnly)
{
    // A failed write is not seen by the device.
    zorvsim_fail_writes(1, -5);
    EXPECT_EQ(write(Bytes{0x59, 0x01, 0x04}), -5);
    EXPECT_EQ(zorvsim_get_outputs(), 0);
    EXPECT_EQ(write(Bytes{0x59, 0x01, 0x04}), 3);
    EXPECT_EQ(zorvsim_get_outputs(), 1);

    // A short write delivers a truncated packet, which the device ignores.
    const uint64_t ignoredBefore = zorvsim_ignored_count();
    zorvsim_short_writes(1, 2);
    EXPECT_EQ(write(Bytes{0x59, 0x02, 0x04}), 2);
    EXPECT_EQ(zorvsim_get_outputs(), 1);
    EXPECT_EQ(zorvsim_ignored_count(), ignoredBefore + 1);

    // A failed read loses the reply.
    int res = 0;
    ASSERT_EQ(write(Bytes{0x58}), 1);
    zorvsim_fail_reads(1, -110);
    read(64, &res);
    EXPECT_EQ(res, -110);
    read(64, &res);
    EXPECT_EQ(res, -110);

    // Short reads deliver fewer bytes, for the next n reads only.
    zorvsim_short_reads(2, 1);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(write(Bytes{0x58}), 1);
        read(64, &res);
        EXPECT_EQ(res, 63);
    }
    ASSERT_EQ(write(Bytes{0x58}), 1);
    read(64, &res);
    EXPECT_EQ(res, 64);

    // A canned reply replaces what the device had pending, once.
    const uint8_t canned[] = {0xC0, 0x02, 0x01};
    ASSERT_EQ(write(Bytes{0x5E}), 1);
    zorvsim_override_next_reply(canned, sizeof canned);
    EXPECT_EQ(read(64, &res), (Bytes{0xC0, 0x02, 0x01}));
    read(64, &res);
    EXPECT_EQ(res, -110);
}

TEST_F(SimTest, LogRecordsEveryTransferAsTheDeviceSawIt)
{
    ASSERT_EQ(write(Bytes{0x5E}), 1);
    int res = 0;
    read(10, &res);
    zorvsim_fail_writes(1, -32);
    write(Bytes{0x56, 0xFF});
    read(3, &res);

    ASSERT_EQ(zorvsim_log_count(), 4u);
    ZorvSimTransfer t[4];
    for (size_t i = 0; i < 4; ++i)
        ASSERT_EQ(zorvsim_log_get(i, &t[i]), 1);
    EXPECT_EQ(zorvsim_log_get(4, &t[0]), 0);

    EXPECT_EQ(t[0].endpoint, 0x02);
    EXPECT_EQ(t[0].length, 1);
    EXPECT_EQ(t[0].requested, 1);
    EXPECT_EQ(t[0].timeoutMs, 300);
    EXPECT_EQ(t[0].result, 1);
    EXPECT_EQ(t[0].bytes[0], 0x5E);

    EXPECT_EQ(t[1].endpoint, 0x82);
    EXPECT_EQ(t[1].requested, 10);
    EXPECT_EQ(t[1].timeoutMs, 100);
    EXPECT_EQ(t[1].result, 10);
    EXPECT_EQ(t[1].length, 10);
    EXPECT_EQ(t[1].bytes[0], 0x5E);
    EXPECT_EQ(t[1].bytes[1], 0xDF);

    // A failed write keeps the bytes the host offered, with its result.
    EXPECT_EQ(t[2].result, -32);
    EXPECT_EQ(t[2].length, 2);
    EXPECT_EQ(t[2].bytes[1], 0xFF);
    EXPECT_EQ(t[3].result, -110);
    EXPECT_EQ(t[3].length, 0);

    EXPECT_EQ(t[1].seq, t[0].seq + 1);
    EXPECT_EQ(t[3].seq, t[0].seq + 3);

    zorvsim_log_enable(0);
    write(Bytes{0xFF});
    EXPECT_EQ(zorvsim_log_count(), 4u);
    zorvsim_log_clear();
    EXPECT_EQ(zorvsim_log_count(), 0u);
}

TEST_F(SimTest, TransfersOnTheWrongEndpointOrWithoutAHandleFail)
{
    const char b[1] = {static_cast<char>(0xFF)};
    char r[8];
    EXPECT_EQ(usb_bulk_write(h, 0x01, b, 1, 300), -22);
    EXPECT_EQ(usb_bulk_read(h, 0x81, r, 8, 100), -22);
    EXPECT_EQ(usb_bulk_write(nullptr, 0x02, b, 1, 300), -22);
    EXPECT_EQ(usb_set_configuration(h, 2), -22);
}

}  // namespace
