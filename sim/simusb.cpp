/*
 * The libusb 0.1 interface of the simulated controller, and its control API.
 *
 * One bus with one device (0x4152:0x0120). Where the device lives is
 * decided at the first call (see zorvsim.h): in a `zorvsim serve` daemon,
 * shared by every process, or in a model of the process's own. Either way
 * every call becomes one request of simproto.h, answered by a Device:
 * over the daemon's socket, or directly. There is no background thread:
 * time only moves when someone looks. The per-transfer latency, and a read's
 * time-out when nothing was pending, are slept after the answer, outside
 * every lock, so several threads can be in a transfer at once, as on a real
 * bus.
 */
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

#include "simclient.h"
#include "simdevice.h"
#include "simpath.h"
#include "simproto.h"

// The list head libusb 0.1 programs walk; null until usb_find_busses points it at the single bus
// in Lib::desc, and usb_get_busses reads it under Lib::mu.
struct usb_bus* usb_busses = nullptr;

/* What usb_open hands out. The caller only ever holds the pointer. */
struct usb_dev_handle {
    int32_t id = 0;        // the device's handle
    uint64_t backend = 0;  // which controller it was opened on
    uint64_t epoch = 0;    // the daemon connection it was opened over
    // Set when the handle was opened in Remote mode; only then does its epoch go along with each
    // request, so a request over a later connection is refused.
    bool remote = false;
};

namespace {

using zorvsim::Client;
using zorvsim::Device;
namespace proto = zorvsim::proto;

// Reported in the device descriptor only; usb_open recognises the device by the address of that
// descriptor, not by these ids.
constexpr uint16_t kVendor = 0x4152;
constexpr uint16_t kProduct = 0x0120;
// Endpoint addresses for the descriptors; transfers pass the caller's ep to the model without
// checking it against these.
constexpr int kEpOut = 0x02;
constexpr int kEpIn = 0x82;
constexpr int kErrNoDev = -19;   // -ENODEV
constexpr int kErrInval = -22;   // -EINVAL
constexpr int kErrNoSys = -38;   // -ENOSYS
constexpr int kErrNoData = -61;  // -ENODATA

// The libusb 0.1 descriptor tree of the one bus and device, built once. Its members point at one
// another (device to bus and config, config to interface, and so on), so a copy would still point
// into the original; it lives inside the never-destroyed Lib.
struct Descriptors {
    usb_endpoint_descriptor endpoints[2]{};
    usb_interface_descriptor altsetting{};
    usb_interface interface {};
    usb_config_descriptor config{};
    struct usb_device device {};
    usb_bus bus{};

    Descriptors()
    {
        // Entry 0 is the OUT endpoint and entry 1 the IN one, both bulk with 64-byte packets.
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
        // With the usual libusb sizes this is 9 + 9 + 2 * 7 = 32 bytes: the configuration, its one
        // interface and its two endpoints.
        config.wTotalLength = USB_DT_CONFIG_SIZE + USB_DT_INTERFACE_SIZE + 2 * USB_DT_ENDPOINT_SIZE;
        config.bNumInterfaces = 1;
        config.bConfigurationValue = 1;
        // Bit 7 of bmAttributes must be set by USB; MaxPower counts 2 mA units, so 50 means 100
        // mA.
        config.bmAttributes = 0x80;
        config.MaxPower = 50;
        config.interface = &interface;

        // The directory and file names libusb 0.1 reports for bus and device; devnum 2 agrees with
        // the file name "002".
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
        // The bus starts empty; usb_find_devices links the device in only when the controller
        // reports it present.
        bus.devices = nullptr;
    }
};

// Undecided until modeLocked runs on the first call; afterwards only zorvsim_use_daemon changes
// it.
enum class Mode { Undecided, Local, Remote };

// Process-wide state. mu guards mode, backend, listed, handles, the bus's device list and
// usb_busses; local is created at most once and never freed, so switching back to Local reuses the
// same model with its state.
struct Lib {
    std::mutex mu;
    Mode mode = Mode::Undecided;
    // Each handle copies this at open; staleHandle compares the two, so a bump makes every older
    // handle fail with -19.
    uint64_t backend = 1;  // changes with every switch of the controller
    Device* local = nullptr;
    Client client;
    Descriptors desc;
    // Mirrors whether desc.bus.devices points at the device, so usb_find_devices can tell whether
    // a scan changed anything.
    bool listed = false;
    // Handles usb_open returned and usb_close has not yet freed; lookup refuses any pointer
    // outside this set, so a freed or foreign pointer yields -22 without being dereferenced.
    std::set<usb_dev_handle*> handles;
};

void forkPrepare();
void forkParent();
void forkChild();

Lib& lib()
{
    // A function-local static is initialised once even under concurrent first calls, so the fork
    // hooks are registered exactly once.
    static Lib* l = [] {
        Lib* x = new Lib;  // never destroyed: callers may run during exit
        pthread_atfork(forkPrepare, forkParent, forkChild);
        return x;
    }();
    return *l;
}

// Each fork hook only forwards to the client, the one piece of state here given its own handling
// around fork.
void forkPrepare()
{
    lib().client.forkPrepare();
}
void forkParent()
{
    lib().client.forkParent();
}
void forkChild()
{
    lib().client.forkChild();
}

bool debugOn()
{
    // On for any non-empty value other than "0": "1" or "yes" turn it on, "" or "0" leave it off.
    const char* e = std::getenv("ZORVSIM_DEBUG");
    return e && *e && std::strcmp(e, "0") != 0;
}

// Call with l.mu held. Creates the in-process model on first use and registers this process as
// client 0, the same client id call() passes to Device::handle.
Device& localDevice(Lib& l)
{
    if (!l.local) {
        l.local = new Device;
        l.local->addClient(0, static_cast<int>(::getpid()));
    }
    return *l.local;
}

/* Decides where the controller lives, once. Call with l.mu held. */
Mode modeLocked(Lib& l)
{
    // Once decided, the mode stays; modeLocked never reconsiders it.
    if (l.mode != Mode::Undecided)
        return l.mode;
    if (zorvsim::inProcessRequested()) {
        l.mode = Mode::Local;
    } else {
        bool explicitPath = false;
        // socketPath reports through explicitPath whether the path was chosen on purpose, which
        // the choice below depends on.
        l.client.setPath(zorvsim::socketPath(&explicitPath));
        // A socket named on purpose is the controller, listening or not;
        // the default one only when a daemon is there.
        l.mode = explicitPath || l.client.connect() ? Mode::Remote : Mode::Local;
    }
    // The model exists before mode becomes Local, which lets call() read l.local after releasing
    // the lock.
    if (l.mode == Mode::Local)
        localDevice(l);
    if (debugOn())
        std::fprintf(stderr, "zorvsim: %s\n",
                     l.mode == Mode::Remote ? ("daemon at " + l.client.path()).c_str() : "in-process model");
    return l.mode;
}

// Takes the lock on every call; each transfer passes through here, which is how the first call of
// any kind decides the mode.
Mode mode()
{
    Lib& l = lib();
    std::lock_guard<std::mutex> lk(l.mu);
    return modeLocked(l);
}

// A per-thread buffer: the reply sink in local mode when the caller wants no data, and the read
// buffer of usb_bulk_read, so concurrent transfers never share it.
thread_local std::vector<uint8_t> t_scratch;

/* One request to the controller. False when the daemon cannot be reached
 * (or, with needEpoch, the handle belongs to an earlier connection). */
bool call(const proto::Request& rq, const void* payload, size_t n, proto::Reply& rp, std::vector<uint8_t>* out,
          uint64_t needEpoch = 0)
{
    Lib& l = lib();
    // l.mu is not held for the request itself; local, once set, is never cleared, so the pointer
    // read is stable.
    if (mode() == Mode::Local) {
        std::vector<uint8_t>& o = out ? *out : t_scratch;
        // A null payload is passed with length 0, so handle never reads through a null pointer.
        l.local->handle(0, rq, static_cast<const uint8_t*>(payload), payload ? n : 0, rp, o);
        return true;
    }
    // Cleared first so that a failed remote call leaves a zero reply and no stale data behind.
    rp = proto::Reply{};
    if (out)
        out->clear();
    // needEpoch 0 means the request is bound to no particular connection, and the boolean argument
    // is derived from exactly that.
    return l.client.call(rq, payload, n, rp, out, needEpoch == 0, needEpoch) == Client::Done;
}

// Packs an operation and up to five arguments; for handle requests a is overwritten with the
// handle id by handleCall.
proto::Request req(uint16_t op, int32_t a = 0, int32_t b = 0, int32_t c = 0, int32_t d = 0, int64_t e = 0)
{
    proto::Request r{};
    r.op = op;
    r.a = a;
    r.b = b;
    r.c = c;
    r.d = d;
    r.e = e;
    return r;
}

/* A control call whose answer is its result (0 when nobody answers). */
int32_t ctl(uint16_t op, int32_t a = 0, int32_t b = 0)
{
    proto::Reply rp{};
    return call(req(op, a, b), nullptr, 0, rp, nullptr) ? rp.result : 0;
}

// Carries a 64-bit argument in e and returns the 64-bit value field instead of result, for
// counters and clock readings.
int64_t ctlValue(uint16_t op, int64_t e = 0)
{
    proto::Reply rp{};
    return call(req(op, 0, 0, 0, 0, e), nullptr, 0, rp, nullptr) ? rp.value : 0;
}

/* A control call that answers with a record: copied to out when whole. */
template <typename T>
bool ctlRecord(uint16_t op, T* out, int32_t a = 0)
{
    proto::Reply rp{};
    std::vector<uint8_t> bytes;
    // Only a reply of exactly sizeof(T) bytes is copied; anything else leaves *out as it was.
    if (!out || !call(req(op, a), nullptr, 0, rp, &bytes) || bytes.size() != sizeof(T))
        return false;
    std::memcpy(out, bytes.data(), sizeof(T));
    return true;
}

void sleepUs(uint32_t us)
{
    if (us)
        std::this_thread::sleep_for(std::chrono::microseconds(us));
}

/* A handle's coordinates, when it is one of ours. */
bool lookup(usb_dev_handle* h, usb_dev_handle* copy)
{
    // Copies the handle under the lock, so callers work from the copy after releasing it while
    // another thread may be deleting the original in usb_close.
    Lib& l = lib();
    std::lock_guard<std::mutex> lk(l.mu);
    if (!h || l.handles.count(h) == 0)
        return false;
    *copy = *h;
    return true;
}

/* Error for a handle that no longer reaches its controller, or 0. */
int staleHandle(const usb_dev_handle& h)
{
    Lib& l = lib();
    std::lock_guard<std::mutex> lk(l.mu);
    // backend differs once zorvsim_use_daemon has switched the controller since the handle was
    // opened.
    return h.backend != l.backend ? kErrNoDev : 0;
}

/* A request on a handle: the daemon's answer, or -19 when the handle's
 * connection is gone (the device left the bus as far as it can tell). */
int handleCall(usb_dev_handle* h, proto::Request rq, const void* payload, size_t n, std::vector<uint8_t>* out,
               uint32_t* sleep)
{
    // The order is lookup, then staleness, then the request: an old handle never reaches a new
    // controller, where its id could name someone else's handle.
    usb_dev_handle c;
    if (!lookup(h, &c))
        return kErrInval;
    if (int e = staleHandle(c))
        return e;
    // The handle id always travels in a, so callers build their requests with a = 0.
    rq.a = c.id;
    proto::Reply rp{};
    if (!call(rq, payload, n, rp, out, c.remote ? c.epoch : 0))
        return kErrNoDev;
    // sleep is written only on an answered call; callers start it at 0 so a failure sleeps
    // nothing.
    if (sleep)
        *sleep = rp.sleepUs;
    return rp.result;
}

// Per-thread text for usb_strerror; only usb_open writes it, so it keeps "no error" until an open
// fails on this thread.
thread_local char g_error[128] = "no error";

}  // namespace

/* ================================================================ libusb */

extern "C" {

void usb_init(void)
{
    // Only decides the mode early; any other call would do so on first use as well.
    mode();
}

// Ignored; ZORVSIM_DEBUG in the environment controls the simulator's output instead.
void usb_set_debug(int) {}

char* usb_strerror(void)
{
    return g_error;
}

int usb_find_busses(void)
{
    Lib& l = lib();
    std::lock_guard<std::mutex> lk(l.mu);
    // A scan decides the mode too, so the bus appears even before any request.
    modeLocked(l);
    // Written only when it changes, so concurrent scans that merely read the
    // list never race with this store.
    if (usb_busses != &l.desc.bus) {
        usb_busses = &l.desc.bus;
        return 1;
    }
    return 0;
}

int usb_find_devices(void)
{
    proto::Reply rp{};
    // A daemon that went away is looked for again: it may be back.
    const bool want = call(req(proto::FindDevices), nullptr, 0, rp, nullptr) && rp.result == 1;
    Lib& l = lib();
    std::lock_guard<std::mutex> lk(l.mu);
    // Reports 1 only when presence flips: unplugged to plugged gives 1, and a second scan with
    // nothing changed gives 0.
    if (want == l.listed)
        return 0;
    l.listed = want;
    l.desc.bus.devices = want ? &l.desc.device : nullptr;
    return 1;
}

struct usb_bus* usb_get_busses(void)
{
    std::lock_guard<std::mutex> lk(lib().mu);
    return usb_busses;
}

usb_dev_handle* usb_open(struct usb_device* dev)
{
    Lib& l = lib();
    // Only the address of the one built descriptor is accepted; any other usb_device, even a copy
    // of it, is refused.
    if (dev != &l.desc.device) {
        std::snprintf(g_error, sizeof g_error, "device not present");
        return nullptr;
    }
    const bool remote = mode() == Mode::Remote;
    proto::Reply rp{};
    // backend is taken before the Open request, so a switch of controller during the request
    // leaves the new handle stale instead of aimed at the new controller.
    uint64_t epoch = 0, backend;
    {
        std::lock_guard<std::mutex> lk(l.mu);
        backend = l.backend;
    }
    // A positive result is the new handle's id; 0 or a negative result is a failure.
    if (!call(req(proto::Open), nullptr, 0, rp, nullptr) || rp.result <= 0) {
        std::snprintf(g_error, sizeof g_error, "device not present or open failed");
        // An injected failure may carry the errno libusb leaves behind
        // (EACCES for a device node without permission).
        if (rp.result < 0)
            errno = -rp.result;
        return nullptr;
    }
    if (remote)
        epoch = l.client.epoch();
    auto* h = new usb_dev_handle;
    h->id = rp.result;
    h->backend = backend;
    h->epoch = epoch;
    h->remote = remote;
    // The handle is registered only once fully filled in, so lookup never sees a half-built one.
    std::lock_guard<std::mutex> lk(l.mu);
    l.handles.insert(h);
    return h;
}

int usb_close(usb_dev_handle* h)
{
    Lib& l = lib();
    usb_dev_handle c;
    if (!lookup(h, &c))
        return kErrInval;
    int result = 0;
    // A stale handle sends no request and counts as closed, result 0, so it is freed.
    if (!staleHandle(c)) {
        proto::Request rq = req(proto::Close, c.id);
        proto::Reply rp{};
        // A connection that is gone took the handle with it: closed.
        if (call(rq, nullptr, 0, rp, nullptr, c.remote ? c.epoch : 0))
            result = rp.result;
    }
    // A failed close (an injected one, for instance) keeps the handle registered, so the caller
    // may try usb_close again.
    if (result == 0) {
        std::lock_guard<std::mutex> lk(l.mu);
        // Removed from the set before deletion, under the lock, so no lookup can return the freed
        // pointer.
        l.handles.erase(h);
        delete h;
    }
    return result;
}

int usb_set_configuration(usb_dev_handle* h, int configuration)
{
    // Configuration, claim and release are passed through unchanged; handleCall supplies the
    // handle id and its errors.
    return handleCall(h, req(proto::SetConfiguration, 0, configuration), nullptr, 0, nullptr, nullptr);
}

int usb_claim_interface(usb_dev_handle* h, int interface)
{
    return handleCall(h, req(proto::Claim, 0, interface), nullptr, 0, nullptr, nullptr);
}

int usb_release_interface(usb_dev_handle* h, int interface)
{
    return handleCall(h, req(proto::Release, 0, interface), nullptr, 0, nullptr, nullptr);
}

int usb_bulk_write(usb_dev_handle* h, int ep, const char* bytes, int size, int timeout)
{
    // Negative sizes, a null buffer with a non-zero size and payloads over kMaxPayload get -22
    // before any request is made.
    if (size < 0 || (!bytes && size > 0) || static_cast<size_t>(size) > proto::kMaxPayload)
        return kErrInval;
    uint32_t sleep = 0;
    const int result =
        handleCall(h, req(proto::BulkWrite, 0, ep, size, timeout), bytes, static_cast<size_t>(size), nullptr, &sleep);
    // Slept after the answer and outside every lock, so other threads may transfer meanwhile.
    sleepUs(sleep);
    return result;
}

int usb_bulk_read(usb_dev_handle* h, int ep, char* bytes, int size, int timeout)
{
    // Unlike writes, the size has no upper bound here; it is only passed along as the amount asked
    // for.
    if (size < 0 || (!bytes && size > 0))
        return kErrInval;
    uint32_t sleep = 0;
    std::vector<uint8_t>& data = t_scratch;
    const int result = handleCall(h, req(proto::BulkRead, 0, ep, size, timeout), nullptr, 0, &data, &sleep);
    // Copies at most the bytes actually received, so a result larger than the data never reads
    // past its end.
    if (result > 0)
        std::memcpy(bytes, data.data(), std::min(data.size(), static_cast<size_t>(result)));
    sleepUs(sleep);
    return result;
}

// Interrupt and control transfers are not modelled: -38.
int usb_interrupt_write(usb_dev_handle*, int, const char*, int, int)
{
    return kErrNoSys;
}
int usb_interrupt_read(usb_dev_handle*, int, char*, int, int)
{
    return kErrNoSys;
}
int usb_control_msg(usb_dev_handle*, int, int, int, int, char*, int, int)
{
    return kErrNoSys;
}

int usb_get_string(usb_dev_handle*, int, int, char*, size_t)
{
    return kErrNoSys;
}

int usb_get_string_simple(usb_dev_handle* h, int index, char* buf, size_t buflen)
{
    // Indexes 1 and 2 match iManufacturer and iProduct in the device descriptor; every other index
    // has no text.
    const char* text = index == 1 ? "Velmora" : index == 2 ? "Six-axis controller (simulated)" : nullptr;
    // The handle is checked first, so an invalid, stale or disconnected handle reports its error
    // ahead of a bad index or buffer.
    if (int e = handleCall(h, req(proto::CheckHandle), nullptr, 0, nullptr, nullptr))
        return e;
    if (!text || !buf || buflen == 0)
        return kErrInval;
    std::snprintf(buf, buflen, "%s", text);
    // Returns the length actually written: with buflen 4 the text is cut to 3 characters plus NUL,
    // and 3 is returned.
    return static_cast<int>(std::strlen(buf));
}

int usb_get_descriptor_by_endpoint(usb_dev_handle*, int, unsigned char, unsigned char, void*, int)
{
    return kErrNoSys;
}
int usb_get_descriptor(usb_dev_handle*, unsigned char, unsigned char, void*, int)
{
    return kErrNoSys;
}
int usb_set_altinterface(usb_dev_handle*, int alternate)
{
    // Only alternate setting 0 exists (num_altsetting is 1); these no-op calls do not check the
    // handle.
    return alternate == 0 ? 0 : kErrInval;
}
int usb_resetep(usb_dev_handle*, unsigned int)
{
    return 0;
}
int usb_clear_halt(usb_dev_handle*, unsigned int)
{
    return 0;
}
int usb_reset(usb_dev_handle*)
{
    return 0;
}
int usb_get_driver_np(usb_dev_handle*, int, char*, unsigned int)
{
    // -61: no kernel driver is ever reported bound, and none can be detached.
    return kErrNoData;
}
int usb_detach_kernel_driver_np(usb_dev_handle*, int)
{
    return kErrNoData;
}

struct usb_device* usb_device(usb_dev_handle* h)
{
    Lib& l = lib();
    std::lock_guard<std::mutex> lk(l.mu);
    // Every registered handle maps to the one device; unknown or freed pointers give null.
    return h && l.handles.count(h) ? &l.desc.device : nullptr;
}

/* =========================================================== control API */

int zorvsim_use_daemon(const char* socketPath)
{
    Lib& l = lib();
    {
        std::lock_guard<std::mutex> lk(l.mu);
        // Bumped on every switch, even to the same path, so every handle opened before fails with
        // -19.
        ++l.backend;
        if (socketPath) {
            // Only the path is set here; the Hello below is the first request over it.
            l.client.setPath(socketPath);
            l.mode = Mode::Remote;
        } else {
            // Back to the process's own model; if one existed already it keeps its state.
            l.client.disconnect();
            l.mode = Mode::Local;
            localDevice(l);
        }
    }
    // 1 only when the controller answers Hello with the same protocol version; an unreachable one
    // gives 0.
    return ctl(proto::Hello, proto::kVersion) == proto::kVersion ? 1 : 0;
}

int zorvsim_daemon_mode(void)
{
    return mode() == Mode::Remote ? 1 : 0;
}

void zorvsim_reset(void)
{
    ctl(proto::Reset);
}

void zorvsim_set_plugged(int plugged)
{
    // Normalised to 0 or 1.
    ctl(proto::SetPlugged, plugged != 0);
}

int zorvsim_is_plugged(void)
{
    return ctl(proto::IsPlugged);
}

void zorvsim_fail_open(int n)
{
    // Passes err 0, so a failed open here leaves errno alone.
    ctl(proto::FailOpen, n, 0);
}
void zorvsim_fail_open_errno(int n, int err)
{
    ctl(proto::FailOpen, n, err);
}
void zorvsim_fail_set_configuration(int n)
{
    ctl(proto::FailConfig, n);
}
void zorvsim_fail_claim(int n)
{
    ctl(proto::FailClaim, n);
}
void zorvsim_fail_close(int n)
{
    ctl(proto::FailClose, n);
}
int zorvsim_open_count(void)
{
    return ctl(proto::OpenCount);
}
int zorvsim_open_handles(void)
{
    return ctl(proto::OpenHandles);
}
int zorvsim_claim_holder(void)
{
    return ctl(proto::ClaimHolder);
}
void zorvsim_power_cycle(void)
{
    ctl(proto::PowerCycle);
}
void zorvsim_erase_flash(void)
{
    ctl(proto::Erase);
}

void zorvsim_set_latency_us(unsigned us)
{
    // Clamped to 10,000,000 us (10 s), which keeps the value inside int32_t.
    ctl(proto::SetLatency, static_cast<int32_t>(std::min(us, 10000000u)));
}
void zorvsim_fail_writes(int n, int result)
{
    ctl(proto::FailWrites, n, result);
}
void zorvsim_unplug_before_request(int k)
{
    ctl(proto::UnplugBeforeRequest, k);
}
unsigned long zorvsim_request_count(void)
{
    // Goes through ctlValue because the count may exceed 32 bits.
    return static_cast<unsigned long>(ctlValue(proto::RequestCount));
}
void zorvsim_short_writes(int n, int bytes)
{
    ctl(proto::ShortWrites, n, bytes);
}
void zorvsim_fail_reads(int n, int result)
{
    ctl(proto::FailReads, n, result);
}
void zorvsim_short_reads(int n, int drop)
{
    ctl(proto::ShortReads, n, drop);
}

void zorvsim_override_next_reply(const uint8_t* bytes, size_t len)
{
    proto::Reply rp{};
    // At most 64 bytes; a null pointer sends an empty override, still through a non-null payload
    // pointer.
    len = bytes ? std::min<size_t>(len, ZORVSIM_MAX_PACKET) : 0;
    static const uint8_t none = 0;
    call(req(proto::OverrideReply), bytes ? bytes : &none, len, rp, nullptr);
}

void zorvsim_log_enable(int on)
{
    ctl(proto::LogEnable, on != 0);
}
void zorvsim_log_clear(void)
{
    ctl(proto::LogClear);
}
size_t zorvsim_log_count(void)
{
    return static_cast<size_t>(ctlValue(proto::LogCount));
}

int zorvsim_log_get(size_t i, ZorvSimTransfer* out)
{
    proto::Reply rp{};
    std::vector<uint8_t> bytes;
    // The index travels in e; the entry is copied only when the reply says 1 and carries exactly
    // one record.
    if (!out || !call(req(proto::LogGet, 0, 0, 0, 0, static_cast<int64_t>(i)), nullptr, 0, rp, &bytes) ||
        rp.result != 1 || bytes.size() != sizeof *out)
        return 0;
    std::memcpy(out, bytes.data(), sizeof *out);
    return 1;
}

size_t zorvsim_log_since(uint64_t seq, ZorvSimTransfer* out, size_t max)
{
    size_t got = 0;
    std::vector<uint8_t> bytes;
    while (out && got < max) {
        proto::Reply rp{};
        // Asks for at most 100,000 entries a round; the loop keeps going until max entries are
        // copied or a round yields none.
        const int32_t want = static_cast<int32_t>(std::min<size_t>(max - got, 100000));
        if (!call(req(proto::LogSince, want, 0, 0, 0, static_cast<int64_t>(seq)), nullptr, 0, rp, &bytes) ||
            rp.result <= 0)
            break;
        // Trusts the count only as far as both the result and the bytes received allow.
        const size_t n = std::min(bytes.size() / sizeof *out, static_cast<size_t>(rp.result));
        std::memcpy(out + got, bytes.data(), n * sizeof *out);
        got += n;
        // A round that delivers nothing would otherwise repeat forever.
        if (n == 0)
            break;
        // Continues after the last copied entry: entries with seq 10 to 14 make the next round
        // start at 15.
        seq = out[got - 1].seq + 1;
    }
    return got;
}

void zorvsim_use_manual_clock(int manual)
{
    ctl(proto::ManualClock, manual != 0);
}
void zorvsim_advance_ms(unsigned ms)
{
    // Clamped to INT32_MAX so the value fits the request's 32-bit field.
    ctl(proto::AdvanceMs, static_cast<int32_t>(std::min(ms, 0x7FFFFFFFu)));
}
int64_t zorvsim_now_ms(void)
{
    return ctlValue(proto::NowMs);
}

void zorvsim_set_inputs(uint16_t inputs)
{
    ctl(proto::SetInputs, inputs);
}
uint16_t zorvsim_get_inputs(void)
{
    return static_cast<uint16_t>(ctl(proto::GetInputs));
}
uint16_t zorvsim_get_outputs(void)
{
    return static_cast<uint16_t>(ctl(proto::GetOutputs));
}

int zorvsim_pulse_input(int port, unsigned widthMs)
{
    // Ports are numbered from 1 here and from 0 on the wire: port 1 travels as 0. The width is
    // clamped to 3,600,000 ms (one hour).
    if (port < 1 || port > ZORV_PORT_COUNT)
        return 0;
    return ctl(proto::PulseInput, port - 1, static_cast<int32_t>(std::min(widthMs, 3600000u)));
}

void zorvsim_get_dev_status(DevStatus* out)
{
    // On failure *out is left unchanged.
    ctlRecord(proto::GetDevStatus, out);
}

void zorvsim_set_versions(const DevVersion* v)
{
    if (!v)
        return;
    proto::Reply rp{};
    // The record's own bytes are the payload, sizeof *v of them.
    call(req(proto::SetVersions), v, sizeof *v, rp, nullptr);
}

void zorvsim_get_versions(DevVersion* out)
{
    ctlRecord(proto::GetVersions, out);
}

int zorvsim_table_count(int resetTable)
{
    return ctl(proto::TableCount, resetTable != 0);
}

int zorvsim_table_item(int resetTable, int i, uint8_t* packed, int cap)
{
    // A negative index returns 0 without a request.
    if (i < 0)
        return 0;
    proto::Reply rp{};
    std::vector<uint8_t> bytes;
    if (!call(req(proto::TableItem, resetTable != 0, i), nullptr, 0, rp, &bytes) || bytes.empty())
        return 0;
    if (packed && cap > 0)
        std::memcpy(packed, bytes.data(), std::min(bytes.size(), static_cast<size_t>(cap)));
    // Returns the full packed length even when cap cut the copy: an 88-byte item with cap 40
    // copies 40 bytes and returns 88.
    return static_cast<int>(bytes.size());
}

void zorvsim_get_driver_param(int axis, DriverParam* out)
{
    DriverParam p;
    proto::Reply rp{};
    std::vector<uint8_t> bytes;
    // Copied only when the reply says 1 and is exactly one record; otherwise *out is untouched.
    if (out && call(req(proto::GetDriverParam, axis), nullptr, 0, rp, &bytes) && rp.result == 1 &&
        bytes.size() == sizeof p)
        std::memcpy(out, bytes.data(), sizeof p);
}

void zorvsim_set_driver_param(int axis, const DriverParam* in)
{
    if (!in)
        return;
    proto::Reply rp{};
    call(req(proto::SetDriverParam, axis), in, sizeof *in, rp, nullptr);
}

void zorvsim_get_trig_nor(PortInTrigNor* out)
{
    ctlRecord(proto::GetTrigNor, out);
}

int zorvsim_get_trig_adv(int index, PortInTrigAdv* out)
{
    proto::Reply rp{};
    std::vector<uint8_t> bytes;
    // As in zorvsim_log_get, result 1 and an exact size are both required.
    if (!out || !call(req(proto::GetTrigAdv, index), nullptr, 0, rp, &bytes) || rp.result != 1 ||
        bytes.size() != sizeof *out)
        return 0;
    std::memcpy(out, bytes.data(), sizeof *out);
    return 1;
}

void zorvsim_get_sermot_status(SerMotStatus* out)
{
    ctlRecord(proto::GetSerMotStatus, out);
}
int zorvsim_sequence_running(void)
{
    return ctl(proto::SequenceRunning);
}
uint64_t zorvsim_ignored_count(void)
{
    return static_cast<uint64_t>(ctlValue(proto::IgnoredCount));
}

size_t zorvsim_last_ignored(char* buf, size_t cap)
{
    proto::Reply rp{};
    std::vector<uint8_t> bytes;
    // The call's outcome is ignored; an unanswered remote call clears bytes, giving an empty text
    // and 0.
    call(req(proto::LastIgnored), nullptr, 0, rp, &bytes);
    const std::string t(bytes.begin(), bytes.end());
    if (buf && cap > 0)
        std::snprintf(buf, cap, "%s", t.c_str());
    // The full length is returned even when snprintf cut the copy to fit cap.
    return t.size();
}

void zorvsim_reject_fw_stage(int stage)
{
    ctl(proto::RejectFwStage, stage);
}
void zorvsim_set_fw_reenumerate_ms(unsigned ms)
{
    ctl(proto::SetFwReenumerate, static_cast<int32_t>(std::min(ms, 0x7FFFFFFFu)));
}

size_t zorvsim_fw_image(uint8_t* out, size_t cap)
{
    size_t size = 0, off = 0;
    std::vector<uint8_t> bytes;
    do {
        proto::Reply rp{};
        // Each round asks for the room left in out, at most kMaxPayload; with out null the single
        // round only learns the size.
        const int32_t want = static_cast<int32_t>(std::min<size_t>(cap - std::min(cap, off), proto::kMaxPayload));
        if (!call(req(proto::FwImage, want, 0, 0, 0, static_cast<int64_t>(off)), nullptr, 0, rp, &bytes))
            return size;
        // Each reply restates the full image size in value, which also bounds the loop.
        size = static_cast<size_t>(rp.value);
        if (out && !bytes.empty())
            std::memcpy(out + off, bytes.data(), bytes.size());
        off += bytes.size();
        // An empty chunk ends the loop, for an image with nothing more to send.
        if (bytes.empty())
            break;
    } while (out && off < std::min(cap, size));
    return size;
}

int zorvsim_fw_updates_completed(void)
{
    return ctl(proto::FwUpdatesCompleted);
}

}  // extern "C"
