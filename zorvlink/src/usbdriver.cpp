/*
 * Owns the single libusb connection to the controller and runs every transfer under m_csTransfer,
 * so request/reply pairs from different threads never interleave. Open and IsDevicePresent rescan
 * the bus under m_csBus. Open takes m_csBus before m_csTransfer, and any code that holds both must
 * take them in that order. Transact sends a request, reads the echoed request plus the reply into
 * m_rxBuffer, and copies out only the reply bytes. Write and Read pass straight through with their
 * own time-outs.
 */
#include "usbdriver.h"

#include <cstring>

#include <usb.h>

namespace zorv {
namespace {

bool IsController(const struct usb_device* dev)
{
    return dev->descriptor.idVendor == CUSBDriver::kVendorId && dev->descriptor.idProduct == CUSBDriver::kProductId;
}

}  // namespace

CUSBDriver::~CUSBDriver() = default;

int CUSBDriver::Open() noexcept
{
    std::lock_guard<std::mutex> bus(m_csBus);
    std::lock_guard<std::mutex> lock(m_csTransfer);

    // The old handle is taken out first, so if the search fails the driver reports no connection.
    if (usb_dev_handle* old = m_hDevice.exchange(nullptr))
        usb_close(old);

    usb_init();
    usb_find_busses();
    usb_find_devices();

    usb_dev_handle* handle = nullptr;
    for (struct usb_bus* bus_ = usb_get_busses(); bus_ && !handle; bus_ = bus_->next) {
        for (struct usb_device* dev = bus_->devices; dev && !handle; dev = dev->next) {
            if (IsController(dev))
                handle = usb_open(dev);
        }
    }
    if (!handle)
        return 0;
    // The new handle is stored only after both the configuration and the claim succeed, so a
    // transfer never sees a device that is only partly set up.
    if (usb_set_configuration(handle, kConfiguration) < 0 || usb_claim_interface(handle, kInterface) < 0) {
        usb_close(handle);
        return 0;
    }
    m_hDevice.store(handle);
    return 1;
}

int CUSBDriver::Close() noexcept
{
    std::lock_guard<std::mutex> lock(m_csTransfer);
    usb_dev_handle* handle = m_hDevice.load();
    if (!handle)
        return 0;
    usb_release_interface(handle, kInterface);
    if (usb_close(handle) != 0)
        return 0;
    m_hDevice.store(nullptr);
    return 1;
}

int CUSBDriver::IsDevicePresent() noexcept
{
    // This check runs before m_csBus is taken, so no bus scan happens without a connection.
    if (!m_hDevice.load())
        return 0;
    std::lock_guard<std::mutex> bus(m_csBus);
    usb_find_busses();
    usb_find_devices();
    for (struct usb_bus* bus_ = usb_get_busses(); bus_; bus_ = bus_->next) {
        for (struct usb_device* dev = bus_->devices; dev; dev = dev->next) {
            if (IsController(dev))
                return 1;
        }
    }
    return 0;
}

int CUSBDriver::Transact(const uint8_t* request, uint8_t requestLen, uint8_t* reply, const uint8_t* replyLen) noexcept
{
    const int expected = *replyLen;
    // Example: the status query sends 1 byte and expects 63, a block of 64 that is exactly
    // kRxBufferSize. A 4-byte item request with 58 reply bytes gives a block of 62.
    const int block = requestLen + expected;
    std::lock_guard<std::mutex> lock(m_csTransfer);
    usb_dev_handle* handle = m_hDevice.load();
    if (!handle)
        return -1;
    if (block > kRxBufferSize)
        return 0;  // no query asks for more than one packet; nothing is sent
    int result = usb_bulk_write(handle, kEndpointOut, reinterpret_cast<const char*>(request), requestLen,
                                kTransactWriteTimeoutMs);
    // A write result of 0 or below is returned as it is, and no read follows.
    if (result > 0) {
        result = usb_bulk_read(handle, kEndpointIn, reinterpret_cast<char*>(m_rxBuffer), block, kTransactReadTimeoutMs);
        // Only a complete block is copied: a shorter one would hand the caller
        // bytes left in the receive buffer by an earlier transfer.
        if (result >= block)
            std::memcpy(reply, m_rxBuffer + requestLen, static_cast<size_t>(expected));
    }
    return result;
}

int CUSBDriver::Write(const uint8_t* bytes, uint8_t len) noexcept
{
    std::lock_guard<std::mutex> lock(m_csTransfer);
    usb_dev_handle* handle = m_hDevice.load();
    if (!handle)
        return -1;
    // Uses the 300 ms write time-out, not Transact's 50 ms.
    return usb_bulk_write(handle, kEndpointOut, reinterpret_cast<const char*>(bytes), len, kWriteTimeoutMs);
}

int CUSBDriver::Read(uint8_t* buffer, uint16_t len, int timeoutMs) noexcept
{
    std::lock_guard<std::mutex> lock(m_csTransfer);
    usb_dev_handle* handle = m_hDevice.load();
    if (!handle)
        return -1;
    // Reads straight into the caller's buffer, so m_rxBuffer keeps its contents.
    return usb_bulk_read(handle, kEndpointIn, reinterpret_cast<char*>(buffer), len, timeoutMs);
}

}  // namespace zorv
