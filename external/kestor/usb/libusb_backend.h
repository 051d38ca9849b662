// The USB backend on libusb-1.0: instrument interfaces are the vendor-specific
// interfaces (with a bulk-in and a bulk-out endpoint) of devices with the
// configured vendor id; one thread runs libusb's event handling, and the
// transfer completions it delivers go straight to the transfer sink.
#pragma once

#include "kestor/usb/usb_backend.h"
#include "kestor/usb/usb_settings.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct libusb_context;

namespace Kestor::USB {

class CLibUsbBackend : public IUSBBackend {
public:
    explicit CLibUsbBackend(const SUSBSettings& settings);
    ~CLibUsbBackend() override;

    // False when libusb could not start (then every operation fails and the
    // program runs without an instrument); GetInitError tells why.
    bool IsOk() const { return m_context != nullptr; }
    std::int32_t GetInitError() const { return m_initError; }

    bool Enumerate(std::vector<SBackendDevice>& devices, std::int32_t& systemError) override;
    EOpenStatus Open(const std::string& path, EOpenMode mode, std::uint32_t key, DeviceHandle& handle,
                     std::int32_t& systemError) override;
    void Close(DeviceHandle handle) override;
    bool GetDriverName(DeviceHandle handle, std::string& name) override;
    bool GetStringIndex(DeviceHandle handle, EStringKind kind, std::uint8_t& index) override;
    bool GetInterfaceNumber(DeviceHandle handle, std::uint16_t& number) override;
    int ControlTransfer(DeviceHandle handle, const SSetupPacket& setup, std::uint8_t* data,
                        std::int32_t& systemError) override;
    void SetTransferSink(ITransferSink* sink) override;
    bool SubmitRead(DeviceHandle handle, std::uint8_t* buffer, std::uint32_t length,
                    std::int32_t& systemError) override;
    bool SubmitWrite(DeviceHandle handle, const std::uint8_t* data, std::uint32_t length,
                     std::int32_t& systemError) override;
    bool StartInterrupts(DeviceHandle handle, std::int32_t& systemError) override;
    void CancelRead(DeviceHandle handle) override;
    void CancelWrite(DeviceHandle handle) override;
    int WriteSync(DeviceHandle handle, const std::uint8_t* data, std::uint32_t length,
                  std::uint32_t timeoutMs, std::int32_t& systemError) override;
    int ReadSync(DeviceHandle handle, std::uint8_t* buffer, std::uint32_t length, std::uint32_t timeoutMs,
                 std::int32_t& systemError) override;
    bool WaitFor(const std::function<bool()>& done, std::uint32_t timeoutMs) override;
    bool SetHotplugSink(IHotplugSink* sink) override;

    struct SHandle;
    // Called from libusb's event handling.
    void HandleCompletion(SHandle& h, int which, int status, const std::uint8_t* data, int actual);
    void HandleHotplug();

private:
    SHandle* Find(DeviceHandle handle);
    void Cancel(DeviceHandle handle, int which);
    // Under the lock: the claimed handle that is not closing, or null with a system error.
    SHandle* OpenPortLocked(DeviceHandle handle, std::int32_t& systemError);
    SHandle* FindPort(DeviceHandle handle, std::int32_t& systemError);
    // Under the lock: submits one of the handle's transfers and marks it busy.
    bool SubmitLocked(SHandle& h, int which, std::int32_t& systemError);
    void EventLoop();

    SUSBSettings m_settings;
    libusb_context* m_context = nullptr;
    std::int32_t m_initError = 0;
    std::thread m_eventThread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<DeviceHandle, std::unique_ptr<SHandle>> m_handles;
    std::vector<std::unique_ptr<SHandle>> m_abandoned; // closed with transfers that never came back
    DeviceHandle m_nextHandle = 0;
    std::atomic<ITransferSink*> m_sink{nullptr};
    std::mutex m_hotplugMutex;
    IHotplugSink* m_hotplugSink = nullptr;
    int m_hotplugHandle = 0;
    bool m_hotplugRegistered = false;
};

} // namespace Kestor::USB
