// What the USB device manager needs of the platform: enumerating the
// instrument interfaces, opening and claiming one, control transfers, bulk and
// interrupt transfers with submit and cancel, and hot-plug notices. Two
// implementations: libusb (CLibUsbBackend) and the tests' simulated instrument.
#pragma once

#include "kestor/usb/device_info.h"
#include "kestor/usb/usb_result.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Kestor::USB {

struct SBackendDevice {
    std::string path; // stable while the interface stays plugged in
    EDriverKind kind = EDriverKind::WinUsb;
};

enum class EOpenStatus { Ok, AccessDenied, Busy, Failed };
enum class EOpenMode { Query, Port };
enum class EStringKind { Manufacturer, Product, Serial, Port };

using DeviceHandle = std::int32_t;
inline constexpr DeviceHandle INVALID_HANDLE = -1;

// Completions of the asynchronous transfers, on the backend's I/O thread (or,
// for a backend stepped by hand, on the thread that steps it). key is what
// the caller gave to Open. Nothing is called for a handle once Close has
// returned.
class ITransferSink {
public:
    virtual ~ITransferSink() = default;
    virtual void OnReadDone(std::uint32_t key, std::int32_t systemError, std::uint32_t bytes) = 0;
    virtual void OnWriteDone(std::uint32_t key, std::int32_t systemError, std::uint32_t bytes) = 0;
    virtual void OnInterruptDone(std::uint32_t key, std::int32_t systemError, const std::uint8_t* data,
                                 std::uint32_t length) = 0;
};

// Told, on any thread, that devices may have come or gone.
class IHotplugSink {
public:
    virtual ~IHotplugSink() = default;
    virtual void OnDevicesChanged() = 0;
};

class IUSBBackend {
public:
    virtual ~IUSBBackend() = default;

    // The present instrument interfaces; false with a system error when the
    // bus cannot be listed.
    virtual bool Enumerate(std::vector<SBackendDevice>& devices, std::int32_t& systemError) = 0;

    // Query mode opens for control transfers only; port mode also claims the
    // interface and finds its bulk-in, bulk-out and interrupt-in endpoints.
    virtual EOpenStatus Open(const std::string& path, EOpenMode mode, std::uint32_t key, DeviceHandle& handle,
                             std::int32_t& systemError) = 0;
    // Cancels what is in flight and waits until its completions have run;
    // afterwards nothing of the handle is used again.
    virtual void Close(DeviceHandle handle) = 0;

    // Driver questions of the kernel-driver kinds. A backend without a
    // driver name answers one that is not too old.
    virtual bool GetDriverName(DeviceHandle handle, std::string& name) = 0;
    virtual bool GetStringIndex(DeviceHandle handle, EStringKind kind, std::uint8_t& index) = 0;
    virtual bool GetInterfaceNumber(DeviceHandle handle, std::uint16_t& number) = 0;

    // A control transfer on the default pipe: the bytes transferred, or -1
    // with a system error. For a host-to-device request data holds the bytes.
    virtual int ControlTransfer(DeviceHandle handle, const SSetupPacket& setup, std::uint8_t* data,
                                std::int32_t& systemError) = 0;

    virtual void SetTransferSink(ITransferSink* sink) = 0;
    // One bulk-in read into buffer (which stays valid until its completion).
    virtual bool SubmitRead(DeviceHandle handle, std::uint8_t* buffer, std::uint32_t length,
                            std::int32_t& systemError) = 0;
    // One bulk-out write of data (which stays valid until its completion),
    // ended with a zero-length packet when it fills its last packet.
    virtual bool SubmitWrite(DeviceHandle handle, const std::uint8_t* data, std::uint32_t length,
                             std::int32_t& systemError) = 0;
    // Keeps a 16-byte interrupt-in transfer in flight until the handle closes.
    virtual bool StartInterrupts(DeviceHandle handle, std::int32_t& systemError) = 0;
    virtual void CancelRead(DeviceHandle handle) = 0;
    virtual void CancelWrite(DeviceHandle handle) = 0;
    // Blocking bulk-out write, bounded by the time-out: bytes written or -1.
    virtual int WriteSync(DeviceHandle handle, const std::uint8_t* data, std::uint32_t length,
                          std::uint32_t timeoutMs, std::int32_t& systemError) = 0;
    // Blocking bulk-in read: bytes read or -1.
    virtual int ReadSync(DeviceHandle handle, std::uint8_t* buffer, std::uint32_t length,
                         std::uint32_t timeoutMs, std::int32_t& systemError) = 0;

    // Waits until done() holds or the time-out passes, while completions are
    // delivered; a backend stepped by hand delivers its queued completions
    // here instead of waiting. Answers done().
    virtual bool WaitFor(const std::function<bool()>& done, std::uint32_t timeoutMs) = 0;

    // false when the platform gives no hot-plug notices: the caller rescans.
    virtual bool SetHotplugSink(IHotplugSink* sink) = 0;
};

} // namespace Kestor::USB
