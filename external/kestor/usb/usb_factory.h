// The USB factory owns the device manager, turns its callbacks into events
// for the protocol manager and hands out duplex streams; a duplex stream is
// one byte pipe to one instrument interface, reporting every transfer as a
// posted event to its owner (the USB port).
#pragma once

#include "kestor/base/event_handler_ex.h"
#include "kestor/base/timer.h"
#include "kestor/usb/device_info.h"
#include "kestor/usb/usb_callbacks.h"
#include "kestor/usb/usb_events.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace Kestor::USB {

class CUSBMan;
class IUSBBackend;
struct SUSBSettings;

class CStreamDuplex;

class CFactory : public CEventHandlerEx, public IFactoryCallback {
public:
    // handler: the head of the factory's chain (null: events go to the
    // factory itself). The first scan is due 250 ms later.
    CFactory(IUSBBackend& backend, const SUSBSettings& settings, wxEvtHandler* handler = nullptr, int id = -1,
             const TimerFactory& timers = {});
    ~CFactory() override;

    CStreamDuplex* OpenStream(const SDeviceFilter& filter, wxEvtHandler* portHandler, int id,
                              bool existingOnly);
    CStreamDuplex* OpenStream(const SDeviceFilter& filter, bool existingOnly);

    SDeviceInfo* GetDeviceInfo(std::uint32_t index) const;
    std::uint32_t GetDeviceCount() const;
    void SetInUse(std::uint32_t index);
    CUSBMan& GetManager() { return *m_manager; }

    // Walking the devices: 255 ends the walk.
    std::uint32_t GetFirstPosition() const { return GetDeviceCount() ? 0 : NO_DEVICE; }
    std::uint32_t GetNextPosition(std::uint32_t position) const
    {
        return position + 1 >= GetDeviceCount() ? NO_DEVICE : position + 1;
    }

    static CFactory* Get();

    void OnDeviceArrived(std::uint8_t index) override;
    void OnDeviceRemoved(std::uint8_t index) override;
    void OnDeviceError(std::uint8_t index, const SResult& result) override;
    void OnError(const SResult& result) override;

private:
    std::unique_ptr<CUSBMan> m_manager;
};

class CStreamDuplex : public CEventHandlerEx, public IStreamCallback {
public:
    // Waits for a device that matches the filter.
    CStreamDuplex(CFactory& factory, const SDeviceFilter& filter, wxEvtHandler* portHandler, int id);
    // Opens the device at once; a failure becomes EVT_USB_STREAM_RESULT.
    CStreamDuplex(CFactory& factory, std::uint8_t deviceIndex, wxEvtHandler* portHandler, int id);
    ~CStreamDuplex() override;

    void Close();
    bool IsOpen() const;
    SDeviceInfo* GetDeviceInfo() const;
    std::uint8_t GetDeviceIndex() const { return m_deviceIndex; }
    const SDeviceFilter& GetFilter() const { return m_filter; }
    // Failures are thrown as XUSBException.
    std::int32_t WriteAsync(const std::uint8_t* data, std::uint32_t length, std::uint64_t userValue);
    std::uint32_t WriteSync(const std::uint8_t* data, std::uint32_t length);
    void SetEnabled(bool flag) { m_enabled = flag; }
    bool IsEnabled() const { return m_enabled; }
    std::string GetResultText(const SResult& result) const;
    void PostResult(const XUSBException& e);

    void OnInterrupt(const SResult& result, const std::uint8_t* data, std::uint32_t length) override;
    void OnRead(const SResult& result, const std::uint8_t* data, std::uint32_t length) override;
    void OnWritten(const SResult& result, std::uint32_t bytes, std::uint64_t userValue,
                   std::int32_t transferId) override;
    void OnResult(const SResult& result) override;
    void OnClosed() override;

private:
    void OpenNow();
    void OnDeviceArrivedEvent(CEvent& event);
    void PostSimple(wxEventType type, int deviceIndex);
    void PostIO(wxEventType type, const SResult& result, const std::uint8_t* data, std::uint32_t length);

    CFactory& m_factory;
    CUSBMan& m_manager;
    std::atomic<std::uint8_t> m_deviceIndex{NO_DEVICE};
    SDeviceFilter m_filter;
    std::atomic<bool> m_enabled{true};
};

} // namespace Kestor::USB
