/*
 * CUSBDriver: the one USB connection to the controller and the three transfer
 * primitives (write then read, write only, read only) that every exported
 * operation uses.
 */
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

struct usb_dev_handle;

namespace zorv {

class CUSBDriver {
public:
    static constexpr uint16_t kVendorId = 0x4152;
    static constexpr uint16_t kProductId = 0x0120;
    static constexpr int kConfiguration = 1;
    static constexpr int kInterface = 0;
    static constexpr int kEndpointOut = 0x02;
    static constexpr int kEndpointIn = 0x82;
    static constexpr int kTransactWriteTimeoutMs = 50;
    static constexpr int kTransactReadTimeoutMs = 100;
    static constexpr int kWriteTimeoutMs = 300;
    static constexpr int kRxBufferSize = 64;  // the longest read of any query

    CUSBDriver() = default;
    CUSBDriver(const CUSBDriver&) = delete;
    CUSBDriver& operator=(const CUSBDriver&) = delete;
    // Does not close the device: the program closes it itself, and at unload
    // an open handle is left to the operating system.
    virtual ~CUSBDriver();

    // Finds the controller (the first vendor/product match that opens), sets
    // configuration 1 and claims interface 0. A held handle is closed first
    // (without releasing the interface). Returns 1 when open, 0 otherwise;
    // a failed configuration or claim closes the new handle again.
    int Open() noexcept;
    // Releases interface 0 and closes. Returns 1 when closed; 0 without a
    // connection, or when usb_close fails (the connection is then kept).
    int Close() noexcept;
    // 1 when a connection is open and a device with the controller's ids is
    // on the bus (a fresh bus scan; not necessarily the device that is open),
    // else 0. Without a connection it returns 0 without scanning. Takes no
    // transfer lock, so it never waits behind a slow transfer.
    int IsDevicePresent() noexcept;
    // True while a connection is open (a snapshot; Close may follow at once).
    bool IsOpen() const noexcept { return m_hDevice.load() != nullptr; }

    // Writes the request (50 ms), and when the write returned > 0 reads
    // requestLen + *replyLen bytes (100 ms); the device echoes requestLen
    // leading bytes that are skipped. The *replyLen reply bytes are copied to
    // `reply` only when the whole block arrived; otherwise `reply` is left
    // untouched. Returns the read's byte count, or the write's result when
    // the write failed (0 or negative); -1 without a connection.
    int Transact(const uint8_t* request, uint8_t requestLen, uint8_t* reply, const uint8_t* replyLen) noexcept;
    // Writes the bytes (300 ms). Returns bytes written, 0 or a negative libusb
    // error, -1 without a connection.
    int Write(const uint8_t* bytes, uint8_t len) noexcept;
    // Reads up to len bytes into the caller's buffer with the caller's
    // time-out. Returns bytes read, 0 or a negative libusb error, -1 without a
    // connection.
    int Read(uint8_t* buffer, uint16_t len, int timeoutMs) noexcept;

private:
    // Null when no connection is open. Changed only under m_csTransfer, so a
    // transfer never uses a handle that Open or Close is closing; atomic
    // because IsDevicePresent reads it without that lock.
    std::atomic<usb_dev_handle*> m_hDevice{nullptr};
    // Serialises transfers: each request/reply pair runs entirely under it.
    // Created once with the object and never re-created.
    std::mutex m_csTransfer;
    // Serialises the bus scans of Open and IsDevicePresent, which rebuild
    // libusb's shared device list.
    std::mutex m_csBus;
    uint8_t m_rxBuffer[kRxBufferSize] = {};
};

}  // namespace zorv
