/*
 * The libusb 0.1 interface of the simulated controller, and its control API.
 *
 * One bus with one device (0x4152:0x0120). Every call takes the one mutex,
 * first brings the model up to "now" (wall clock or the manual clock), then
 * acts. There is no background thread: time only moves when someone looks.
 * The per-transfer latency is slept before the mutex is taken, so several
 * threads can be in a transfer at once, as on a real bus.
 */
#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Everything declared by these two headers is the library's public face;
// the rest stays hidden (the target builds with hidden visibility).
#pragma GCC visibility push(default)
#include <usb.h>
#include "zorvsim.h"
#pragma GCC visibility pop

#include "simmodel.h"

struct usb_bus *usb_busses = nullptr;

/* What usb_open hands out. The caller only ever holds the pointer. */
struct usb_dev_handle {
    uint64_t generation = 0; // device generation when opened
    bool orphan = false;     // left over from before zorvsim_reset
    bool claimed = false;
};

namespace {

constexpr uint16_t kVendor = 0x4152;
constexpr uint16_t kProduct = 0x0120;
constexpr int kEpOut = 0x02;
constexpr int kEpIn = 0x82;
constexpr size_t kLogCap = 65536;
constexpr int kErrNoDev = -19;     // -ENODEV
constexpr int kErrTimeout = -110;  // -ETIMEDOUT
constexpr int kErrInval = -22;     // -EINVAL
constexpr int kErrBusy = -16;      // -EBUSY
constexpr int kErrIo = -5;         // -EIO
constexpr int kErrNoSys = -38;     // -ENOSYS
constexpr int kErrNoData = -61;    // -ENODATA

unsigned defaultLatencyUs()
{
    const char *e = std::getenv("ZORVSIM_LATENCY_US");
    if (e && *e) {
        char *end = nullptr;
        unsigned long v = std::strtoul(e, &end, 10);
        if (end && *end == '\0' && v <= 10000000ul)
            return static_cast<unsigned>(v);
    }
    return 1000;
}

bool debugOn()
{
    const char *e = std::getenv("ZORVSIM_DEBUG");
    return e && *e && std::strcmp(e, "0") != 0;
}

int64_t steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct Descriptors {
    usb_endpoint_descriptor endpoints[2]{};
    usb_interface_descriptor altsetting{};
    usb_interface interface{};
    usb_config_descriptor config{};
    struct usb_device device{};
    usb_bus bus{};

    Descriptors()
    {
        for (int i = 0; i < 2; ++i) {
            endpoints[i].bLength = USB_DT_ENDPOINT_SIZE;
            endpoints[i].bDescriptorType = USB_DT_ENDPOINT;
            endpoints[i].bEndpointAddress = i == 0 ? kEpOut : kEpIn;
            endpoints[i].bmAttributes = USB_ENDPOINT_TYPE_BULK;
            endpoints[i].wMaxPacketSize = 64;
        }
        altsetting.bLength = USB_DT_INTERFACE_SIZE;
        altsetting.bDescriptorType = USB_DT_INTERFACE;
        altsetting.bNumEndpoints = 2;
        altsetting.bInterfaceClass = USB_CLASS_VENDOR_SPEC;
        altsetting.endpoint = endpoints;
        interface.altsetting = &altsetting;
        interface.num_altsetting = 1;
        config.bLength = USB_DT_CONFIG_SIZE;
        config.bDescriptorType = USB_DT_CONFIG;
        config.wTotalLength = USB_DT_CONFIG_SIZE + USB_DT_INTERFACE_SIZE + 2 * USB_DT_ENDPOINT_SIZE;
        config.bNumInterfaces = 1;
        config.bConfigurationValue = 1;
        config.bmAttributes = 0x80;
        config.MaxPower = 50;
        config.interface = &interface;

        std::snprintf(bus.dirname, sizeof bus.dirname, "001");
        bus.location = 1;
        std::snprintf(device.filename, sizeof device.filename, "002");
        device.bus = &bus;
        device.descriptor.bLength = USB_DT_DEVICE_SIZE;
        device.descriptor.bDescriptorType = USB_DT_DEVICE;
        device.descriptor.bcdUSB = 0x0200;
        device.descriptor.bMaxPacketSize0 = 64;
        device.descriptor.idVendor = kVendor;
        device.descriptor.idProduct = kProduct;
        device.descriptor.bcdDevice = 0x0100;
        device.descriptor.iManufacturer = 1;
        device.descriptor.iProduct = 2;
        device.descriptor.bNumConfigurations = 1;
        device.config = &config;
        device.devnum = 2;
        bus.devices = nullptr;
    }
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

struct Sim {
    std::mutex mu;
    zorvsim::Controller model;
    Descriptors desc;
    bool listed = false;
    bool manual = false;
    int64_t manualMs = 0;
    int64_t wallOffsetMs = 0;
    std::set<usb_dev_handle *> handles;
    int openCount = 0;
    Counter failOpen, failConfig, failClaim, failClose;
    Counter failWrites, shortWrites, failReads, shortReads;
    bool overrideReply = false;
    std::vector<uint8_t> overrideBytes;
    std::atomic<unsigned> latencyUs{defaultLatencyUs()};
    bool logOn = true;
    std::deque<ZorvSimTransfer> log;
    uint64_t seq = 0;
    bool debug = debugOn();

    Sim() { wallOffsetMs = -steadyMs(); }

    int64_t nowMs() const { return manual ? manualMs : steadyMs() + wallOffsetMs; }

    /* Brings the model to now. Call with the mutex held. */
    void sync() { model.advanceTo(nowMs()); }

    void record(int ep, const char *bytes, int size, int timeout, int result, int carried)
    {
        if (!logOn)
            return;
        ZorvSimTransfer t{};
        t.seq = seq++;
        t.endpoint = ep;
        t.requested = size;
        t.timeoutMs = timeout;
        t.result = result;
        t.length = std::max(0, std::min(carried, ZORVSIM_MAX_PACKET));
        if (bytes && t.length > 0)
            std::memcpy(t.bytes, bytes, static_cast<size_t>(t.length));
        if (log.size() >= kLogCap)
            log.pop_front();
        log.push_back(t);
    }

    /* 0 when the handle reaches the device, else the error to return. */
    int check(usb_dev_handle *h) const
    {
        if (!h || handles.count(h) == 0)
            return kErrInval;
        if (h->orphan || h->generation != model.generation() || !model.present())
            return kErrNoDev;
        return 0;
    }

    void receive(const uint8_t *d, size_t n)
    {
        uint64_t before = model.ignoredCount();
        model.receive(d, n);
        if (debug && model.ignoredCount() != before)
            std::fprintf(stderr, "zorvsim: ignored %s\n", model.lastIgnored().c_str());
    }
};

Sim &sim()
{
    static Sim *s = new Sim; // never destroyed: callers may run during exit
    return *s;
}

void sleepLatency()
{
    unsigned us = sim().latencyUs.load(std::memory_order_relaxed);
    if (us)
        std::this_thread::sleep_for(std::chrono::microseconds(us));
}

thread_local char g_error[128] = "no error";

} // namespace

/* ================================================================ libusb */

extern "C" {

void usb_init(void)
{
    std::lock_guard<std::mutex> lk(sim().mu);
}

void usb_set_debug(int) {}

char *usb_strerror(void) { return g_error; }

int usb_find_busses(void)
{
    Sim &s = sim();
    std::lock_guard<std::mutex> lk(s.mu);
    // Written only when it changes, so concurrent scans that merely read the
    // list never race with this store.
    if (usb_busses != &s.desc.bus) {
        usb_busses = &s.desc.bus;
        return 1;
    }
    return 0;
}

int usb_find_devices(void)
{
    Sim &s = sim();
    std::lock_guard<std::mutex> lk(s.mu);
    s.sync();
    bool want = s.model.present();
    if (want == s.listed)
        return 0;
    s.listed = want;
    s.desc.bus.devices = want ? &s.desc.device : nullptr;
    return 1;
}

struct usb_bus *usb_get_busses(void)
{
    std::lock_guard<std::mutex> lk(sim().mu);
    return usb_busses;
}

usb_dev_handle *usb_open(struct usb_device *dev)
{
    Sim &s = sim();
    std::lock_guard<std::mutex> lk(s.mu);
    s.sync();
    if (dev != &s.desc.device || !s.model.present()) {
        std::snprintf(g_error, sizeof g_error, "device not present");
        return nullptr;
    }
    if (s.failOpen.take()) {
        std::snprintf(g_error, sizeof g_error, "open failed (injected)");
        if (s.failOpen.value)
            errno = s.failOpen.value;
        return nullptr;
    }
    auto *h = new usb_dev_handle;
    h->generation = s.model.generation();
    s.handles.insert(h);
    ++s.openCount;
    return h;
}

int usb_close(usb_dev_handle *h)
{
    Sim &s = sim();
    std::lock_guard<std::mutex> lk(s.mu);
    if (!h || s.handles.count(h) == 0)
        return kErrInval;
    if (s.failClose.take())
        return kErrIo;
    s.handles.erase(h);
    delete h;
    return 0;
}

int usb_set_configuration(usb_dev_handle *h, int configuration)
{
    Sim &s = sim();
    std::lock_guard<std::mutex> lk(s.mu);
    s.sync();
    if (int e = s.check(h))
        return e;
    if (s.failConfig.take())
        return kErrBusy;
    return configuration == 1 ? 0 : kErrInval;
}

int usb_claim_interface(usb_dev_handle *h, int interface)
{
    Sim &s = sim();
    std::lock_guard<std::mutex> lk(s.mu);
    s.sync();
    if (int e = s.check(h))
        return e;
    if (s.failClaim.take())
        return kErrBusy;
    if (interface != 0)
        return kErrInval;
    h->claimed = true;
    return 0;
}

int usb_release_interface(usb_dev_handle *h, int interface)
{
    Sim &s = sim();
    std::lock_guard<std::mutex> lk(s.mu);
    s.sync();
    if (int e = s.check(h))
        return e;
    if (interface != 0)
        return kErrInval;
    h->claimed = false;
    return 0;
}

int usb_bulk_write(usb_dev_handle *h, int ep, const char *bytes, int size, int timeout)
{
    sleepLatency();
    Sim &s = sim();
    std::lock_guard<std::mutex> lk(s.mu);
    s.sync();
    int result;
    if (int e = s.check(h)) {
        result = e;
    } else if ((ep & 0xFF) != kEpOut || size < 0 || (!bytes && size > 0)) {
        result = kErrInval;
    } else if (s.failWrites.take()) {
        result = s.failWrites.value;
    } else {
        int n = size;
        if (s.shortWrites.take())
            n = std::max(0, std::min(size, s.shortWrites.value));
        const uint64_t gen = s.model.generation();
        const auto *d = reinterpret_cast<const uint8_t *>(bytes);
        // Longer writes reach the device as several 64-byte packets.
        int off = 0;
        do {
            int chunk = std::min(n - off, ZORVSIM_MAX_PACKET);
            s.receive(d + off, static_cast<size_t>(chunk));
            off += chunk;
        } while (off < n);
        result = s.model.generation() == gen ? n : kErrNoDev;
    }
    s.record(ep, bytes, size, timeout, result, size);
    return result;
}

int usb_bulk_read(usb_dev_handle *h, int ep, char *bytes, int size, int timeout)
{
    sleepLatency();
    Sim &s = sim();
    std::lock_guard<std::mutex> lk(s.mu);
    s.sync();
    int result;
    if (int e = s.check(h)) {
        result = e;
    } else if ((ep & 0xFF) != kEpIn || size < 0 || (!bytes && size > 0)) {
        result = kErrInval;
    } else if (s.overrideReply) {
        s.overrideReply = false;
        s.model.takeReply();
        int n = std::min(size, static_cast<int>(s.overrideBytes.size()));
        if (n > 0)
            std::memcpy(bytes, s.overrideBytes.data(), static_cast<size_t>(n));
        result = n;
    } else if (s.failReads.take()) {
        s.model.takeReply(); // the answer is lost with the failed transfer
        result = s.failReads.value;
    } else if (!s.model.hasReply()) {
        // Nothing to send: a real read would wait out its time-out. The
        // simulator answers at once, so tests never sleep.
        result = kErrTimeout;
    } else {
        std::vector<uint8_t> r = s.model.takeReply();
        int n = std::min(size, static_cast<int>(r.size()));
        if (s.shortReads.take())
            n = std::max(0, n - s.shortReads.value);
        if (n > 0)
            std::memcpy(bytes, r.data(), static_cast<size_t>(n));
        result = n;
    }
    s.record(ep, bytes, size, timeout, result, result);
    return result;
}

int usb_interrupt_write(usb_dev_handle *, int, const char *, int, int) { return kErrNoSys; }
int usb_interrupt_read(usb_dev_handle *, int, char *, int, int) { return kErrNoSys; }
int usb_control_msg(usb_dev_handle *, int, int, int, int, char *, int, int) { return kErrNoSys; }

int usb_get_string(usb_dev_handle *, int, int, char *, size_t) { return kErrNoSys; }

int usb_get_string_simple(usb_dev_handle *h, int index, char *buf, size_t buflen)
{
    const char *text = index == 1 ? "Velmora" : index == 2 ? "Six-axis controller (simulated)" : nullptr;
    {
        Sim &s = sim();
        std::lock_guard<std::mutex> lk(s.mu);
        s.sync();
        if (int e = s.check(h))
            return e;
    }
    if (!text || !buf || buflen == 0)
        return kErrInval;
    std::snprintf(buf, buflen, "%s", text);
    return static_cast<int>(std::strlen(buf));
}

int usb_get_descriptor_by_endpoint(usb_dev_handle *, int, unsigned char, unsigned char, void *, int) { return kErrNoSys; }
int usb_get_descriptor(usb_dev_handle *, unsigned char, unsigned char, void *, int) { return kErrNoSys; }
int usb_set_altinterface(usb_dev_handle *, int alternate) { return alternate == 0 ? 0 : kErrInval; }
int usb_resetep(usb_dev_handle *, unsigned int) { return 0; }
int usb_clear_halt(usb_dev_handle *, unsigned int) { return 0; }
int usb_reset(usb_dev_handle *) { return 0; }
int usb_get_driver_np(usb_dev_handle *, int, char *, unsigned int) { return kErrNoData; }
int usb_detach_kernel_driver_np(usb_dev_handle *, int) { return kErrNoData; }

struct usb_device *usb_device(usb_dev_handle *h)
{
    Sim &s = sim();
    std::lock_guard<std::mutex> lk(s.mu);
    return h && s.handles.count(h) ? &s.desc.device : nullptr;
}

/* =========================================================== control API */

void zorvsim_reset(void)
{
    Sim &s = sim();
    std::lock_guard<std::mutex> lk(s.mu);
    s.sync();
    const int64_t t = s.model.now();
    s.model.factoryReset();
    s.model.advanceTo(t);
    s.manual = false;
    s.wallOffsetMs = t - steadyMs();
    for (usb_dev_handle *h : s.handles)
        h->orphan = true;
    s.openCount = 0;
    s.failOpen = s.failConfig = s.failClaim = s.failClose = Counter{};
    s.failWrites = s.shortWrites = s.failReads = s.shortReads = Counter{};
    s.overrideReply = false;
    s.overrideBytes.clear();
    s.latencyUs.store(defaultLatencyUs());
    s.logOn = true;
    s.log.clear();
    s.seq = 0;
}

void zorvsim_set_plugged(int plugged)
{
    Sim &s = sim();
    std::lock_guard<std::mutex> lk(s.mu);
    s.sync();
    s.model.setPlugged(plugged != 0);
}

int zorvsim_is_plugged(void)
{
    Sim &s = sim();
    std::lock_guard<std::mutex> lk(s.mu);
    return s.model.plugged() ? 1 : 0;
}

void zorvsim_fail_open(int n)
{
    std::lock_guard<std::mutex> lk(sim().mu);
    sim().failOpen.n = n;
    sim().failOpen.value = 0;
}

void zorvsim_fail_open_errno(int n, int err)
{
    std::lock_guard<std::mutex> lk(sim().mu);
    sim().failOpen.n = n;
    sim().failOpen.value = err;
}

void zorvsim_fail_set_configuration(int n)
{
    std::lock_guard<std::mutex> lk(sim().mu);
    sim().failConfig.n = n;
}

void zorvsim_fail_claim(int n)
{
    std::lock_guard<std::mutex> lk(sim().mu);
    sim().failClaim.n = n;
}

void zorvsim_fail_close(int n)
{
    std::lock_guard<std::mutex> lk(sim().mu);
    sim().failClose.n = n;
}

int zorvsim_open_count(void)
{
    std::lock_guard<std::mutex> lk(sim().mu);
    return sim().openCount;
}

int zorvsim_open_handles(void)
{
    Sim &s = sim();
    std::lock_guard<std::mutex> lk(s.mu);
    int n = 0;
    for (usb_dev_handle *h : s.handles)
        n += h->orphan ? 0 : 1;
    return n;
}

void zorvsim_set_latency_us(unsigned us) { sim().latencyUs.store(us); }

void zorvsim_fail_writes(int n, int result)
{
    std::lock_guard<std::mutex> lk(sim().mu);
    sim().failWrites = Counter{n, result > 0 ? 0 : result};
}

void zorvsim_short_writes(int n, int bytes)
{
    std::lock_guard<std::mutex> lk(sim().mu);
    sim().shortWrites = Counter{n, bytes};
}

void zorvsim_fail_reads(int n, int result)
{
    std::lock_guard<std::mutex> lk(sim().mu);
    sim().failReads = Counter{n, result > 0 ? 0 : result};
}

void zorvsim_short_reads(int n, int drop)
{
    std::lock_guard<std::mutex> lk(sim().mu);
    sim().shortReads = Counter{n, drop};
}

void zorvsim_override_next_reply(const uint8_t *bytes, size_t len)
{
    std::lock_guard<std::mutex> lk(sim().mu);
    len = std::min<size_t>(len, ZORVSIM_MAX_PACKET);
    sim().overrideBytes.assign(bytes, bytes + (bytes ? len : 0));
    sim().overrideReply = true;
}

void zorvsim_log_enable(int on)
{
    std::lock_guard<std::mutex> lk(sim().mu);
    sim().logOn = on != 0;
}

void zorvsim_log_clear(void)
{
    std::lock_guard<std::mutex> lk(sim().mu);
    sim().log.clear();
}

size_t zorvsim_log_count(void)
{
    std::lock_guard<std::mutex> lk(sim().mu);
    return sim().log.size();
}

int zorvsim_log_get(size_t i, ZorvSimTransfer *out)
{
    Sim &s = sim();
    std::lock_guard<std::mutex> lk(s.mu);
    if (!out || i >= s.log.size())
        return 0;
    *out = s.log[i];
    return 1;
}

void zorvsim_use_manual_clock(int manual)
{
    Sim &s = sim();
    std::lock_guard<std::mutex> lk(s.mu);
    s.sync();
    const int64_t t = s.model.now();
    if (manual) {
        s.manual = true;
        s.manualMs = t;
    } else {
        s.manual = false;
        s.wallOffsetMs = t - steadyMs();
    }
}

void zorvsim_advance_ms(unsigned ms)
{
    Sim &s = sim();
    std::lock_guard<std::mutex> lk(s.mu);
    if (s.manual)
        s.manualMs += ms;
    else
        s.wallOffsetMs += ms;
    s.sync();
}

int64_t zorvsim_now_ms(void)
{
    Sim &s = sim();
    std::lock_guard<std::mutex> lk(s.mu);
    s.sync();
    return s.model.now();
}

void zorvsim_set_inputs(uint16_t inputs)
{
    Sim &s = sim();
    std::lock_guard<std::mutex> lk(s.mu);
    s.sync();
    s.model.setInputs(inputs);
}

uint16_t zorvsim_get_inputs(void)
{
    std::lock_guard<std::mutex> lk(sim().mu);
    return sim().model.inputs();
}

uint16_t zorvsim_get_outputs(void)
{
    Sim &s = sim();
    std::lock_guard<std::mutex> lk(s.mu);
    s.sync();
    return s.model.outputs();
}

void zorvsim_get_dev_status(DevStatus *out)
{
    Sim &s = sim();
    std::lock_guard<std::mutex> lk(s.mu);
    s.sync();
    if (out)
        *out = s.model.devStatus();
}

void zorvsim_set_versions(const DevVersion *v)
{
    if (!v)
        return;
    std::lock_guard<std::mutex> lk(sim().mu);
    sim().model.setVersions(*v);
}

int zorvsim_table_count(int resetTable)
{
    std::lock_guard<std::mutex> lk(sim().mu);
    return static_cast<int>(sim().model.tableCount(resetTable));
}

int zorvsim_table_item(int resetTable, int i, uint8_t *packed, int cap)
{
    Sim &s = sim();
    std::lock_guard<std::mutex> lk(s.mu);
    if (i < 0)
        return 0;
    std::vector<uint8_t> item = s.model.tableItem(resetTable, static_cast<size_t>(i));
    if (item.empty())
        return 0;
    if (packed && cap > 0)
        std::memcpy(packed, item.data(), std::min(item.size(), static_cast<size_t>(cap)));
    return static_cast<int>(item.size());
}

void zorvsim_get_driver_param(int axis, DriverParam *out)
{
    if (!out)
        return;
    std::lock_guard<std::mutex> lk(sim().mu);
    sim().model.driverParam(axis, out);
}

void zorvsim_set_driver_param(int axis, const DriverParam *in)
{
    if (!in)
        return;
    std::lock_guard<std::mutex> lk(sim().mu);
    sim().model.setDriverParam(axis, *in);
}

void zorvsim_get_trig_nor(PortInTrigNor *out)
{
    if (!out)
        return;
    std::lock_guard<std::mutex> lk(sim().mu);
    *out = sim().model.trigNor();
}

int zorvsim_get_trig_adv(int index, PortInTrigAdv *out)
{
    if (!out)
        return 0;
    std::lock_guard<std::mutex> lk(sim().mu);
    return sim().model.trigAdv(index, out) ? 1 : 0;
}

void zorvsim_get_sermot_status(SerMotStatus *out)
{
    Sim &s = sim();
    std::lock_guard<std::mutex> lk(s.mu);
    s.sync();
    if (out)
        *out = s.model.serMotStatus();
}

int zorvsim_sequence_running(void)
{
    Sim &s = sim();
    std::lock_guard<std::mutex> lk(s.mu);
    s.sync();
    return s.model.sequenceRunning();
}

uint64_t zorvsim_ignored_count(void)
{
    std::lock_guard<std::mutex> lk(sim().mu);
    return sim().model.ignoredCount();
}

size_t zorvsim_last_ignored(char *buf, size_t cap)
{
    std::lock_guard<std::mutex> lk(sim().mu);
    const std::string &t = sim().model.lastIgnored();
    if (buf && cap > 0)
        std::snprintf(buf, cap, "%s", t.c_str());
    return t.size();
}

void zorvsim_reject_fw_stage(int stage)
{
    std::lock_guard<std::mutex> lk(sim().mu);
    sim().model.rejectFwStage(stage);
}

void zorvsim_set_fw_reenumerate_ms(unsigned ms)
{
    std::lock_guard<std::mutex> lk(sim().mu);
    sim().model.setReenumerateMs(ms);
}

size_t zorvsim_fw_image(uint8_t *out, size_t cap)
{
    std::lock_guard<std::mutex> lk(sim().mu);
    const std::vector<uint8_t> &img = sim().model.fwImage();
    if (out && cap > 0 && !img.empty())
        std::memcpy(out, img.data(), std::min(cap, img.size()));
    return img.size();
}

int zorvsim_fw_updates_completed(void)
{
    std::lock_guard<std::mutex> lk(sim().mu);
    return sim().model.fwUpdatesCompleted();
}

} // extern "C"
