// The USB port: the framing of USB frames over a duplex stream of the USB
// layer. It parses and dispatches every received frame, writes the protocols'
// frames, maps USB results onto port results, tells its protocols and its
// owner when the connection opens, closes or fails, and retries the
// connection 500 ms after the device was found busy. GUI thread only.
#pragma once

#include "kestor/base/event_handler_ex.h"
#include "kestor/base/timer.h"
#include "kestor/usb/device_info.h"
#include "kestor/usb/usb_result.h"
#include "protocol/port/port_usb_base.h"

#include <wx/event.h>

#include <memory>
#include <string>

namespace Kestor::USB {
class CEvent;
class CFactory;
class CIOEvent;
class CResultEvent;
class CStreamDuplex;
} // namespace Kestor::USB

namespace Kestor::Port {

class CPortUSBEvent : public wxEvent {
public:
    CPortUSBEvent(wxEventType type = wxEVT_NULL, int id = -1) : wxEvent(id, type) {}
    wxEvent* Clone() const override { return new CPortUSBEvent(*this); }
    const std::string& GetText() const { return m_text; }
    void SetText(const std::string& text) { m_text = text; }

private:
    std::string m_text;
};

class CPortUSBEventEx : public CPortUSBEvent {
public:
    using CPortUSBEvent::CPortUSBEvent;
    wxEvent* Clone() const override { return new CPortUSBEventEx(*this); }
    int GetPortId() const { return m_portId; }
    void SetPortId(int id) { m_portId = id; }

private:
    int m_portId = -1;
};

wxDECLARE_EVENT(EVT_PORT_ERROR, CPortUSBEvent);
wxDECLARE_EVENT(EVT_PORT_CLOSED, CPortUSBEvent);
wxDECLARE_EVENT(EVT_PORT_OPENED, CPortUSBEvent);
wxDECLARE_EVENT(EVT_PORT_ACCESS_DENIED, CPortUSBEventEx);

// USB result code -> port result code (13..45), and back.
std::uint32_t MapUSBResult(std::uint32_t usbCode);
std::uint32_t UnmapPortResult(std::uint32_t portCode);

class CPortUSB : public CEventHandlerEx, public Druvo::Port::CPortUSBBase {
public:
    static constexpr int REOPEN_DELAY_MS = 500;

    // Opens a stream on the first free device that matches the filter (or
    // waits for one). timers: the reopen timer's maker (toolkit timers by default).
    CPortUSB(USB::CFactory* factory, const USB::SDeviceFilter& filter, wxEvtHandler* owner, bool passive,
             const TimerFactory& timers = {});
    CPortUSB(USB::CFactory* factory, wxEvtHandler* owner, bool passive, const TimerFactory& timers = {});
    ~CPortUSB() override;

    void Close();
    bool IsOpen() const;
    const USB::SDeviceInfo& GetDeviceInfo() const;
    virtual bool SelectNextDevice();
    USB::CStreamDuplex* GetStream() const { return m_stream.get(); }
    bool IsReopenPending() const { return m_reopenTimer->IsRunning(); }
    int GetBusyDevice() const { return m_busyDevice; }
    // The reopen attempt (the reopen timer's expiry).
    void OnReopenTimer();

    std::uint32_t RegisterProtocol(Druvo::Port::CProtocolBase* protocol) override;
    std::uint32_t SendSync(Druvo::Port::CProtocolBase* protocol, Druvo::CBitStreamO& stream) override;
    std::int32_t Send(Druvo::Port::CProtocolBase* protocol, Druvo::CBitStreamO& stream) override;
    std::uint32_t GetMaxFrameSize() const override { return m_maxFrameSize; }
    const char* GetPortErrorText(std::uint32_t code) const override;

private:
    void OpenStream();
    void ReportUSBError(const USB::SResult& result);
    void PostPortEvent(wxEventType type, const std::string& text);
    void PostAccessDenied();
    // Whether the event comes from the port's stream: IsOwnStream; and,
    // FromOwnStream, from one whose close the port has not told yet.
    bool IsOwnStream(const USB::CEvent& event) const;
    bool FromOwnStream(const USB::CEvent& event) const;

    void OnStreamRead(USB::CIOEvent& event);
    void OnStreamWritten(USB::CIOEvent& event);
    void OnStreamInterrupt(USB::CIOEvent& event);
    void OnStreamResult(USB::CResultEvent& event);
    void OnStreamOpened(USB::CEvent& event);
    void OnStreamClosed(USB::CEvent& event);
    void OnDeviceBusy(USB::CEvent& event);

    USB::CFactory* m_factory;
    std::unique_ptr<USB::CStreamDuplex> m_stream;
    std::unique_ptr<USB::SDeviceFilter> m_filter;
    std::uint32_t m_maxFrameSize = 0;
    bool m_passive;
    std::unique_ptr<ITimer> m_reopenTimer;
    int m_busyDevice = -1;
    // The port told its stream's close (its device left): until the stream
    // opens again, its failures reach the protocols only, and what is still
    // queued from it is dropped; the close is what the user hears of.
    bool m_closeTold = false;
    mutable std::string m_errorText;
};

} // namespace Kestor::Port
