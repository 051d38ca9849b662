// A USB backend with simulated instruments behind it. Each device has
// descriptors, vendor-request values, firmware and fault switches. Transfer
// completions wait in the backend until they are stepped (Step, RunUntilIdle,
// or WaitFor on the manager's side) or, after StartIoThread, until a thread of
// the backend delivers them as libusb's event thread would. Nothing sleeps.
#pragma once

#include "kestor/usb/usb_backend.h"
#include "kestor/usb/usb_settings.h"
#include "sim_firmware.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace VeskSim {

using Kestor::USB::DeviceHandle;
using Kestor::USB::EDriverKind;

// The simulator's own test values for the settings of the USB layer.
inline constexpr std::uint16_t TEST_VENDOR_ID = 0xF00D;
Kestor::USB::SUSBSettings TestSettings();

struct SDeviceConfig {
    std::string path;
    EDriverKind kind = EDriverKind::WinUsb;
    std::uint16_t vendorId = TEST_VENDOR_ID;
    std::uint16_t productId = 0x0101;
    std::string manufacturer = "Morvane Instruments";
    std::string product = "Vesk Simulated";
    std::string serial = "SIM0001";
    std::string portText = "Control";
    std::string interfaceText = "Main interface";
    std::string driverName = "SIMUSB"; // kernel-driver kinds; empty: the query fails
    std::uint16_t interfaceNumber = 0;
    std::uint16_t values[6] = {0x0102, 0x0001, 0, 0, 430, 1580}; // vendor requests 0..5
    std::uint32_t capability = 0xC000;
    std::uint16_t firmwareKind = 0;
};

// Device-level faults; each stays on until switched off.
struct SDeviceFaults {
    bool accessDenied = false;   // opening fails: access denied
    bool busy = false;           // claiming the interface fails: busy
    int failVendorRequest = -1;  // this vendor request fails
    bool missingStrings = false; // string descriptors fail
    bool unplugOnWrite = false;  // the next submitted write unplugs the device mid-transfer
    int unplugOnFrame = -1;      // the n-th write from now (1: the next) unplugs the device mid-transfer
    bool holdWrites = false;     // submitted writes never complete
    bool failSubmitRead = false; // a read cannot be started
};

class CSimDevice {
public:
    explicit CSimDevice(SDeviceConfig config) : m_config(std::move(config)) {}

    SDeviceConfig& Config() { return m_config; }
    SDeviceFaults& Faults() { return m_faults; }
    CFirmware& Firmware() { return m_firmware; }
    bool IsPlugged() const { return m_plugged; }

private:
    friend class CSimBackend;
    SDeviceConfig m_config;
    SDeviceFaults m_faults;
    CFirmware m_firmware;
    bool m_plugged = true;
};

class CSimBackend : public Kestor::USB::IUSBBackend {
public:
    CSimBackend();
    ~CSimBackend() override;

    // A device with the test values; n numbers its path, product id and serial.
    static SDeviceConfig TestDevice(int n = 0, EDriverKind kind = EDriverKind::WinUsb);

    // Plugs a new device in (and tells the hot-plug sink).
    void AddDevice(const SDeviceConfig& config);
    void Unplug(const std::string& path);
    void Plug(const std::string& path);
    // Runs f on the device under the backend's lock; false when there is none.
    bool WithDevice(const std::string& path, const std::function<void(CSimDevice&)>& f);
    // Shortcuts for the firmware, under the lock.
    void ReleaseHeld(const std::string& path);
    void Notify(const std::string& path, Bytes bytes);
    std::vector<SFrame> GetReceived(const std::string& path);
    void SetHotplugSupported(bool flag) { m_hotplugSupported = flag; }
    void SetEnumerateFails(bool flag) { m_enumerateFails = flag; }

    // Delivers one completion; false when none is ready.
    bool Step();
    std::size_t RunUntilIdle();
    // From now on a thread of the backend delivers completions as they come.
    void StartIoThread();
    void StopIoThread();
    // With the thread running: waits until no completion is ready or being
    // delivered (bounded by the time-out); stepped by hand: RunUntilIdle.
    bool WaitUntilIdle(std::uint32_t timeoutMs = 10000);
    std::size_t GetOpenHandleCount();
    // The bytes the completions delivered so far carried over the link, in
    // both directions: a test's clock of link time at a given rate.
    std::uint64_t GetBytesMoved();

    bool Enumerate(std::vector<Kestor::USB::SBackendDevice>& devices, std::int32_t& systemError) override;
    Kestor::USB::EOpenStatus Open(const std::string& path, Kestor::USB::EOpenMode mode, std::uint32_t key,
                                  DeviceHandle& handle, std::int32_t& systemError) override;
    void Close(DeviceHandle handle) override;
    bool GetDriverName(DeviceHandle handle, std::string& name) override;
    bool GetStringIndex(DeviceHandle handle, Kestor::USB::EStringKind kind, std::uint8_t& index) override;
    bool GetInterfaceNumber(DeviceHandle handle, std::uint16_t& number) override;
    int ControlTransfer(DeviceHandle handle, const Kestor::USB::SSetupPacket& setup, std::uint8_t* data,
                        std::int32_t& systemError) override;
    void SetTransferSink(Kestor::USB::ITransferSink* sink) override;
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
    bool SetHotplugSink(Kestor::USB::IHotplugSink* sink) override;

private:
    struct SHandle {
        std::string path;
        std::uint32_t key = 0;
        bool port = false;
        std::uint8_t* readBuffer = nullptr;
        std::uint32_t readLength = 0;
        bool readPending = false;
        bool readCancelled = false;
        Bytes writeData;
        bool writePending = false;
        bool writeCancelled = false;
        bool interrupts = false;
        bool delivering = false;
    };
    enum class EKind { Read, Write, Interrupt };
    struct SDelivery {
        EKind kind;
        std::uint32_t key;
        std::int32_t error;
        std::uint32_t bytes;
        Bytes data;
    };

    CSimDevice* Find(const std::string& path);
    SHandle* FindHandle(DeviceHandle handle);
    // Under the lock: takes the next ready completion; false when none.
    bool TakeReady(DeviceHandle& handle, SDelivery& delivery);
    bool IsIdle();
    void Deliver(std::unique_lock<std::mutex>& lock, DeviceHandle handle, SDelivery& delivery);
    void TellHotplug();
    void IoLoop();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, std::unique_ptr<CSimDevice>> m_devices;
    std::vector<std::string> m_order;
    std::map<DeviceHandle, SHandle> m_handles;
    DeviceHandle m_nextHandle = 1;
    Kestor::USB::ITransferSink* m_sink = nullptr;
    std::mutex m_hotplugMutex;
    Kestor::USB::IHotplugSink* m_hotplug = nullptr;
    bool m_hotplugSupported = true;
    bool m_enumerateFails = false;
    std::thread m_thread;
    bool m_threadRunning = false;
    bool m_stop = false;
    std::uint64_t m_bytesMoved = 0;
};

} // namespace VeskSim
