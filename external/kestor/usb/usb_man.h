// The USB device manager: one port slot per discovered instrument interface
// (device index = slot position), discovery with arrival and removal, and the
// transfers of open ports over a backend. Discovery, opening, closing and the
// start of every read run on the GUI thread; completions arrive on the
// backend's I/O thread and go on only through the stream callback.
#pragma once

#include "kestor/base/timer.h"
#include "kestor/usb/device_info.h"
#include "kestor/usb/usb_backend.h"
#include "kestor/usb/usb_callbacks.h"
#include "kestor/usb/usb_settings.h"

#include <wx/event.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestor::USB {

inline constexpr std::uint32_t READ_SIZE = 0xC000;
inline constexpr std::uint32_t MAX_WRITE_SIZE = 0xC000;
inline constexpr std::uint32_t INTERRUPT_SIZE = 16;
inline constexpr std::uint32_t DEFAULT_SLOT_COUNT = 20;

struct SPortSlot {
    std::string path; // empty: free
    std::uint8_t index = 0;
    EDriverKind kind = EDriverKind::WinUsb;
    DeviceHandle handle = INVALID_HANDLE;
    bool open = false;
    std::atomic<bool> readPending{false};
    std::atomic<bool> writePending{false};
    std::atomic<bool> closing{false};
    std::atomic<std::uint32_t> generation{
        0}; // counts opens: a late next-read request of an old open is dropped
    bool eventChannel = false;
    std::unique_ptr<SDeviceInfo> info;
    std::atomic<IStreamCallback*> callback{nullptr};
    std::vector<std::uint8_t> readBuffer;
    std::vector<std::uint8_t> writeBuffer;
    std::atomic<std::uint64_t> userValue{0};
    std::atomic<std::int32_t> transferId{-1};
};

class CUSBMan : public wxEvtHandler, private ITransferSink, private IHotplugSink {
public:
    // Answers of QueryDeviceCapabilities.
    enum { QUERY_COMPLETE = 0, QUERY_ACCESS_DENIED = 1, QUERY_NOT_USABLE = 2, QUERY_INCOMPLETE = 3 };
    // Bounds of the waits on the GUI thread.
    static constexpr std::uint32_t WRITE_WAIT_MS = 5000;
    static constexpr std::uint32_t SYNC_WRITE_WAIT_MS = 100;
    static constexpr std::uint32_t CLOSE_WAIT_MS = 500;

    CUSBMan(IFactoryCallback* callback, IUSBBackend& backend, const SUSBSettings& settings,
            std::uint32_t slotCount = DEFAULT_SLOT_COUNT, const TimerFactory& timers = {});
    ~CUSBMan() override;

    // Discovery.
    void StartRescan() { StartRescanTimer(250, true); }
    void StartRescanTimer(int milliseconds, bool oneShot);
    bool IsRescanPending() const { return m_rescanTimer->IsRunning(); }
    bool BuildDeviceList(CUSBDeviceDriverList& list);
    int QueryDeviceCapabilities(const std::string& path, const SClassId& interfaceClass, SDeviceInfo& info);
    void OnRescanTimer();
    void OnResumeTimer() { OnPowerChange(false); }
    void OnPowerChange(bool resume);
    void OnSuspend();
    void OnDevicesArrived(const CUSBDeviceDriverList& paths);
    void OnDevicesRemoved(const std::vector<std::string>& paths);

    SDeviceInfo* GetDeviceInfo(std::uint32_t index) const;
    std::uint32_t GetDeviceCount() const { return m_known.GetCount(); }
    std::uint32_t GetSlotCount() const { return static_cast<std::uint32_t>(m_slots.size()); }
    bool HasDevice(std::uint32_t index) const
    {
        return index < m_slots.size() && !m_slots[index]->path.empty();
    }
    std::uint8_t FindDevice(const std::string& path) const;
    void RemoveDevice(std::uint32_t index);
    void SetInUse(std::uint32_t index, bool flag);
    void ClearInUse();
    const CUSBDeviceDriverList& GetKnownDevices() const { return m_known; }
    const SUSBSettings& GetSettings() const { return m_settings; }
    IUSBBackend& GetBackend() { return m_backend; }

    // Ports. Failures are thrown as XUSBException.
    void OpenPort(std::uint32_t index, IStreamCallback* callback, bool startReading);
    void ClosePort(std::uint32_t index);
    bool IsPortOpen(std::uint32_t index) const;
    bool ReadAsync(std::uint32_t index, std::uint8_t* buffer, std::uint32_t length);
    void ReadNextAsync(std::uint32_t index);
    std::int32_t WriteAsync(std::uint32_t index, const std::uint8_t* data, std::uint32_t length,
                            std::uint64_t userValue);
    std::uint32_t WriteSync(std::uint32_t index, const std::uint8_t* data, std::uint32_t length);
    std::uint32_t ReadSync(std::uint32_t index, std::uint8_t* buffer, std::uint32_t length);
    void CancelPending(std::uint32_t index);
    bool IsReadPending(std::uint32_t index) const;
    bool IsWritePending(std::uint32_t index) const;

    static std::int32_t NextTransferId();
    // Test hook: the id the counter gives next.
    static void SetNextTransferId(std::int32_t id);
    std::string GetResultText(const SResult& result) const { return USB::GetResultText(result); }

    // The single manager of the process, or null.
    static CUSBMan* Get();

private:
    void OnReadDone(std::uint32_t key, std::int32_t systemError, std::uint32_t bytes) override;
    void OnWriteDone(std::uint32_t key, std::int32_t systemError, std::uint32_t bytes) override;
    void OnInterruptDone(std::uint32_t key, std::int32_t systemError, const std::uint8_t* data,
                         std::uint32_t length) override;
    void OnDevicesChanged() override;

    SPortSlot* OccupiedSlot(std::uint32_t index) const;
    SPortSlot& OpenSlot(std::uint32_t index) const;
    void FreeSlot(SPortSlot& slot);
    bool GetVendorValue(DeviceHandle h, std::uint8_t request, std::uint16_t& value);
    bool GetStringDescriptor(DeviceHandle h, std::uint8_t index, std::string& text);

    IFactoryCallback* m_callback;
    IUSBBackend& m_backend;
    SUSBSettings m_settings;
    CUSBDeviceDriverList m_known;
    std::vector<std::unique_ptr<SPortSlot>> m_slots;
    std::unique_ptr<ITimer> m_rescanTimer;
    std::unique_ptr<ITimer> m_resumeTimer;
    int m_powerState = 0; // 0 normal, 2 resume period
    bool m_hotplug = false;
};

} // namespace Kestor::USB
