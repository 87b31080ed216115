// The controller's replies as the library parses them. The library's own
// sources are built into this target over a scripted libusb whose every
// transfer result and reply byte comes from the input: short, empty and
// failed reads, failed writes, any reply bytes. Whatever arrives, each query
// returns 1, 0 or -1, fills the caller's record only from a complete reply
// and only the bytes it owns, keeps every decoded field in its range and
// never reads or writes outside its buffers.
//
// Input: a stream of bytes. Each exported call is chosen by one byte; each
// write takes one byte (its outcome), each read one byte (its length or
// failure) followed by that many reply bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include <usb.h>

#include "packets.h"
#include "zorvlink.h"

#include "fuzzcheck.h"

namespace {

const uint8_t* g_in = nullptr;
size_t g_left = 0;

bool Take(uint8_t* b)
{
    if (g_left == 0)
        return false;
    *b = *g_in++;
    --g_left;
    return true;
}

// The one device on the one bus, as libusb 0.1 lists it.
struct usb_device g_device;
struct usb_bus g_bus;
int g_handleStorage;
usb_dev_handle* const kHandle = reinterpret_cast<usb_dev_handle*>(&g_handleStorage);
bool g_open = false;

constexpr uint8_t kSentinel = 0xA5;

template <typename T>
void Fill(T* record)
{
    std::memset(record, kSentinel, sizeof *record);
}

bool UntouchedFrom(const void* record, size_t from, size_t size)
{
    const uint8_t* b = static_cast<const uint8_t*>(record);
    for (size_t i = from; i < size; ++i)
        if (b[i] != kSentinel)
            return false;
    return true;
}

template <typename T>
bool Untouched(const T& record)
{
    return UntouchedFrom(&record, 0, sizeof record);
}

void CheckQueryResult(int r)
{
    FUZZ_CHECK(r == 1 || r == 0 || r == -1);
}

void CheckItem(int r, const SerialAction& a)
{
    CheckQueryResult(r);
    if (r != 1) {
        FUZZ_CHECK(Untouched(a));
        return;
    }
    // Only the bytes of the item's kind are written.
    switch (a.kind) {
    case ZORV_ITEM_SELF:
        FUZZ_CHECK(UntouchedFrom(&a, sizeof(SerialActionSelf), sizeof a));
        FUZZ_CHECK(a.self.motion.mode <= 0x3F && a.self.motion.direction <= 1 && a.self.motion.valueType <= 1);
        break;
    case ZORV_ITEM_SYN:
        // syncAxisX and syncAxisY never travel; they keep what was there.
        FUZZ_CHECK(a.syn.motion.syncAxisX == kSentinel && a.syn.motion.syncAxisY == kSentinel);
        FUZZ_CHECK(UntouchedFrom(&a, sizeof(SerialActionSyn), sizeof a));
        break;
    case ZORV_ITEM_PORTOUT:
    case ZORV_ITEM_DELAY: FUZZ_CHECK(UntouchedFrom(&a, sizeof(SerialActionWord), sizeof a)); break;
    default: FUZZ_CHECK(UntouchedFrom(&a, 1, sizeof a)); break;
    }
}

}  // namespace

// ---- the scripted libusb 0.1 ----------------------------------------------------

// Declared by usb.h outside its extern "C" block.
struct usb_bus* usb_busses = nullptr;

extern "C" {

void usb_init(void) {}
int usb_find_busses(void)
{
    return 1;
}
int usb_find_devices(void)
{
    std::memset(&g_device, 0, sizeof g_device);
    std::memset(&g_bus, 0, sizeof g_bus);
    g_device.descriptor.idVendor = 0x4152;
    g_device.descriptor.idProduct = 0x0120;
    g_device.bus = &g_bus;
    g_bus.devices = &g_device;
    usb_busses = &g_bus;
    return 0;
}
struct usb_bus* usb_get_busses(void)
{
    return usb_busses;
}
usb_dev_handle* usb_open(struct usb_device*)
{
    g_open = true;
    return kHandle;
}
int usb_close(usb_dev_handle* h)
{
    FUZZ_CHECK(h == kHandle && g_open);
    g_open = false;
    return 0;
}
int usb_set_configuration(usb_dev_handle*, int)
{
    return 0;
}
int usb_claim_interface(usb_dev_handle*, int)
{
    return 0;
}
int usb_release_interface(usb_dev_handle*, int)
{
    return 0;
}

// Outcome byte: below 0xC0 the whole packet is written, 0xC0-0xDF nothing
// (0), above a failure (-19 or -110). An exhausted input writes.
int usb_bulk_write(usb_dev_handle* h, int ep, const char* bytes, int size, int)
{
    FUZZ_CHECK(h == kHandle && g_open && ep == 0x02);
    FUZZ_CHECK(size >= 1 && size <= 64);
    volatile char touch = bytes[size - 1];  // the whole packet must be readable
    (void)touch;
    uint8_t b = 0;
    if (!Take(&b) || b < 0xC0)
        return size;
    if (b < 0xE0)
        return 0;
    return (b & 1) ? -19 : -110;
}

// Length byte: up to 0xEF that many bytes (at most size) taken from the
// input; above it a failure. An exhausted input times out.
int usb_bulk_read(usb_dev_handle* h, int ep, char* bytes, int size, int)
{
    FUZZ_CHECK(h == kHandle && g_open && ep == 0x82);
    FUZZ_CHECK(size >= 0 && size <= 64);
    uint8_t b = 0;
    if (!Take(&b))
        return -110;
    if (b >= 0xF0)
        return (b & 1) ? -19 : -110;
    int n = b < size ? b : size;
    if (static_cast<size_t>(n) > g_left)
        n = static_cast<int>(g_left);
    std::memcpy(bytes, g_in, static_cast<size_t>(n));
    g_in += n;
    g_left -= static_cast<size_t>(n);
    return n;
}

}  // extern "C"

// ---- the calls ------------------------------------------------------------------

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_in = data;
    g_left = size;
    FUZZ_CHECK(ZORV_USB_OpenDevice() == 1);

    uint8_t op = 0;
    while (Take(&op)) {
        switch (op % 12) {
        case 0: {
            DevStatus s;
            Fill(&s);
            const int r = ZORV_USB_GetAllStatus(&s);
            CheckQueryResult(r);
            if (r != 1) {
                FUZZ_CHECK(Untouched(s));
                break;
            }
            for (const AxisStatus& a : s.axis)
                FUZZ_CHECK(a.motionState <= 3 && a.direction <= 1 && a.speed <= 8191);
            FUZZ_CHECK(s.extraStatus <= 7);
            break;
        }
        case 1: {
            DevVersion v;
            Fill(&v);
            const int r = ZORV_USB_GetDevVersion(&v);
            CheckQueryResult(r);
            if (r != 1)
                FUZZ_CHECK(Untouched(v));
            break;
        }
        case 2: {
            SerMotStatus s;
            Fill(&s);
            const int r = ZORV_USB_GetCurSerMotStatus(&s);
            CheckQueryResult(r);
            // The second part is copied only when complete; the first may
            // already be new when the second fails.
            if (r != 1)
                FUZZ_CHECK(UntouchedFrom(&s, zorv::kSerMotPart0Len, sizeof s));
            break;
        }
        case 3:
        case 4: {
            uint16_t count = 0xA5A5;
            const int r = op % 12 == 3 ? ZORV_USB_GetSerActCnt(&count) : ZORV_USB_GetRstSerCnt(&count);
            CheckQueryResult(r);
            if (r != 1)
                FUZZ_CHECK(count == 0xA5A5);
            break;
        }
        case 5:
        case 6: {
            SerialAction a;
            Fill(&a);
            const int r = op % 12 == 5 ? ZORV_USB_GetSerActItem(static_cast<uint16_t>(op), &a)
                                       : ZORV_USB_GetRstSerItem(static_cast<uint16_t>(op), &a);
            CheckItem(r, a);
            break;
        }
        case 7: {
            DriverParam p;
            Fill(&p);
            const int r = ZORV_USB_GetDriverParam(static_cast<uint8_t>(op >> 4), &p);
            CheckQueryResult(r);
            if (r != 1) {
                FUZZ_CHECK(Untouched(p));
                break;
            }
            for (uint8_t flag : {p.driveEnable, p.dirReversed, p.stopAtNegLimit, p.stopAtPosLimit, p.negLimitInverted,
                                 p.posLimitInverted, p.autoResetOnPower, p.autoRepeatTable})
                FUZZ_CHECK(flag <= 1);
            break;
        }
        case 8: {
            SoftUpdFrame f;
            std::memset(&f, 0, sizeof f);
            f.stage = static_cast<uint8_t>(1 + (op >> 4) % 5);
            SoftUpdReply reply;
            Fill(&reply);
            const int r = ZORV_USB_TransmitSoftUpdate(&f, &reply, 100);
            FUZZ_CHECK(r <= 3);
            if (r > 0)
                FUZZ_CHECK(r == 3 && reply.stage == f.stage);
            else
                FUZZ_CHECK(Untouched(reply));
            break;
        }
        case 9: {
            unsigned char buf[64];
            const uint16_t len = static_cast<uint16_t>((op >> 4) * 4);
            const int r = ZORV_USB_ReadRxData(buf, len, 10);
            FUZZ_CHECK(r <= len);
            break;
        }
        case 10: {
            SerialAction a;
            std::memset(&a, 0, sizeof a);
            a.kind = static_cast<uint8_t>((op >> 4) % 7);
            const int r = ZORV_USB_SetSerialAction(1, &a);
            FUZZ_CHECK(r <= 64);
            break;
        }
        default: FUZZ_CHECK(ZORV_USB_SendDummy() <= 1); break;
        }
    }
    FUZZ_CHECK(ZORV_USB_CloseDevice() == 1);
    return 0;
}
