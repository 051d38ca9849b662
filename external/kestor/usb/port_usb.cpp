/*
 * Carries protocol frames over a USB stream obtained from the factory, and turns the stream's
 * events into calls on the registered protocols and wx events for the owner. Handlers are bound
 * and the port is pushed onto the factory before the first stream is opened. Received data goes to
 * ParseFrame, while failed stream results go through ReportUSBError, which tells the protocols
 * first and then the owner. A busy device leads, unless the port is passive, through the reopen
 * timer to another OpenStream, which replaces the stream object.
 */
#include "kestor/usb/port_usb.h"

#include "kestor/usb/usb_factory.h"
#include "protocol/bit_stream.h"
#include "protocol/port/protocol_base.h"

namespace Kestor::Port {

wxDEFINE_EVENT(EVT_PORT_ERROR, CPortUSBEvent);
wxDEFINE_EVENT(EVT_PORT_CLOSED, CPortUSBEvent);
wxDEFINE_EVENT(EVT_PORT_OPENED, CPortUSBEvent);
wxDEFINE_EVENT(EVT_PORT_ACCESS_DENIED, CPortUSBEventEx);

using namespace Kestor::USB;

// Adds 12 up to code 24, so 1 gives 13 and 24 gives 36. Code 25 shares 36 with 24, then the offset
// resumes: 26 gives 38 and 32 gives 44. Anything above 32 becomes 45, and 37 is never produced.
std::uint32_t MapUSBResult(std::uint32_t usbCode)
{
    if (usbCode == 0)
        return 0;
    if (usbCode <= 24)
        return 12 + usbCode;
    if (usbCode == 25)
        return 36;
    if (usbCode <= 32)
        return 12 + usbCode;
    return 45;
}

// Undoes MapUSBResult where that is possible. Since 24 and 25 both became 36, code 25 comes back
// as 24. The catch-all 45 and codes outside the mapped range have no single source and give
// USB_RESULT_UNSET.
std::uint32_t UnmapPortResult(std::uint32_t portCode)
{
    if (portCode == 0)
        return 0;
    if (portCode >= 13 && portCode <= 35)
        return portCode - 12;
    if (portCode == 36 || portCode == 37)
        return 24;
    if (portCode >= 38 && portCode <= 44)
        return portCode - 12;
    return USB_RESULT_UNSET;
}

CPortUSB::CPortUSB(CFactory* factory, const SDeviceFilter& filter, wxEvtHandler* owner, bool passive,
                   const TimerFactory& timers)
    : CPortUSB(factory, owner, passive, timers)
{
    // The filter must be stored before OpenStream, which returns without a stream when there is
    // none. A port built by the other constructor has no filter and so stays without a stream.
    m_filter = std::make_unique<SDeviceFilter>(filter);
    OpenStream();
    if (IsOpen())
        m_maxFrameSize = m_stream->GetDeviceInfo()->GetCapabilityValue();
}

CPortUSB::CPortUSB(CFactory* factory, wxEvtHandler* owner, bool passive, const TimerFactory& timers)
    : CEventHandlerEx(-1), m_factory(factory), m_passive(passive)
{
    const TimerFactory make = timers ? timers : MakeToolkitTimers();
    m_reopenTimer = make([this] { OnReopenTimer(); });
    if (owner)
        SetHandler(owner);
    Bind(EVT_USB_STREAM_READ, &CPortUSB::OnStreamRead, this);
    Bind(EVT_USB_STREAM_WRITTEN, &CPortUSB::OnStreamWritten, this);
    Bind(EVT_USB_STREAM_INTERRUPT, &CPortUSB::OnStreamInterrupt, this);
    Bind(EVT_USB_STREAM_RESULT, &CPortUSB::OnStreamResult, this);
    Bind(EVT_USB_STREAM_OPENED, &CPortUSB::OnStreamOpened, this);
    Bind(EVT_USB_STREAM_CLOSED, &CPortUSB::OnStreamClosed, this);
    Bind(EVT_USB_DEVICE_BUSY, &CPortUSB::OnDeviceBusy, this);
    if (m_factory)
        m_factory->PushHandler(this);
}

CPortUSB::~CPortUSB()
{
    NotifyClosed();
    m_reopenTimer->Stop();
    if (m_factory)
        m_factory->RemoveHandler(this);
    // The stream goes last, once the timer is stopped and the factory no longer holds this port as
    // a handler.
    m_stream.reset();
}

void CPortUSB::Close()
{
    NotifyClosed();
    if (m_stream)
        m_stream->Close();
}

bool CPortUSB::IsOpen() const
{
    return m_stream && m_stream->IsOpen();
}

const SDeviceInfo& CPortUSB::GetDeviceInfo() const
{
    // Static, so the returned reference stays valid when there is no stream or the stream has no
    // device.
    static const SDeviceInfo empty;
    const SDeviceInfo* info = m_stream ? m_stream->GetDeviceInfo() : nullptr;
    return info ? *info : empty;
}

bool CPortUSB::SelectNextDevice()
{
    if (m_passive)
        return false;
    // Marking the current device as in use makes the search in OpenStream pass over it. The result
    // is true even if no other device could be opened; callers learn that from IsOpen.
    if (m_factory && m_stream && m_stream->GetDeviceIndex() != NO_DEVICE)
        m_factory->SetInUse(m_stream->GetDeviceIndex());
    OpenStream();
    if (IsOpen())
        m_maxFrameSize = m_stream->GetDeviceInfo()->GetCapabilityValue();
    return true;
}

void CPortUSB::OpenStream()
{
    // The old stream is destroyed before the factory is asked for a new one, so the port never
    // holds two. Clearing m_closeTold lets the new stream's events through.
    m_stream.reset();
    m_closeTold = false;
    if (!m_factory || !m_filter)
        return;
    m_stream.reset(m_factory->OpenStream(*m_filter, this, -1, m_passive));
}

std::uint32_t CPortUSB::RegisterProtocol(Druvo::Port::CProtocolBase* protocol)
{
    const std::uint32_t id = CPortUSBBase::RegisterProtocol(protocol);
    // A protocol that registers after the port opened has missed NotifyOpened, so it is told here.
    // 0xFFFFFFFF means the registration was refused.
    if (id != 0xFFFFFFFFu && IsOpen() && !m_passive)
        protocol->OnPortOpened();
    return id;
}

std::int32_t CPortUSB::Send(Druvo::Port::CProtocolBase* protocol, Druvo::CBitStreamO& stream)
{
    // Without a stream nothing can be written: the send fails like a failed transfer.
    if (!m_stream)
        return -1;
    try {
        // The stream position counts bits, so 64 bits are sent as 8 bytes. The protocol pointer
        // travels as the user value and comes back in OnStreamWritten, which checks it before
        // calling through it.
        return m_stream->WriteAsync(stream.GetBuffer(), stream.GetPosition() / 8,
                                    reinterpret_cast<std::uint64_t>(protocol));
    } catch (const XUSBException& e) {
        ReportUSBError(e.GetResult());
        return -1;
    }
}

std::uint32_t CPortUSB::SendSync(Druvo::Port::CProtocolBase* protocol, Druvo::CBitStreamO& stream)
{
    if (!m_stream)
        return 1;
    try {
        m_stream->WriteSync(stream.GetBuffer(), stream.GetPosition() / 8);
        return 0;
    } catch (const XUSBException& e) {
        ReportUSBError(e.GetResult());
        return 1;
    }
}

const char* CPortUSB::GetPortErrorText(std::uint32_t code) const
{
    // The text is kept in a member so that the returned pointer outlives the call; the next call
    // overwrites it.
    m_errorText = GetResultText(MakeResult(UnmapPortResult(code), 0));
    return m_errorText.c_str();
}

void CPortUSB::ReportUSBError(const SResult& result)
{
    // Protocols hear of each failure, but the owner gets no error event once the close has been
    // told.
    NotifyError({MapUSBResult(result.code), result.systemError});
    if (!m_closeTold)
        PostPortEvent(EVT_PORT_ERROR, GetResultText(result));
}

void CPortUSB::PostPortEvent(wxEventType type, const std::string& text)
{
    CPortUSBEvent event(type);
    event.SetEventObject(this);
    event.SetText(text);
    PostEvent(event);
}

bool CPortUSB::IsOwnStream(const CEvent& event) const
{
    return m_stream && event.GetSender() == m_stream.get();
}

bool CPortUSB::FromOwnStream(const CEvent& event) const
{
    // Events still queued from a stream this port has replaced, or whose
    // close it has told, are dropped.
    return IsOwnStream(event) && !m_closeTold;
}

void CPortUSB::OnStreamRead(CIOEvent& event)
{
    if (!FromOwnStream(event))
        return;
    if (!event.GetResult().IsOk()) {
        ReportUSBError(event.GetResult());
        return;
    }
    if (!event.GetData())
        return;
    Druvo::CBitStreamI stream(event.GetData(), event.GetLength() * 8);
    const std::uint32_t code = ParseFrame(stream);
    if (code != Druvo::Port::PORT_OK) {
        NotifyError({code, 0});
        PostPortEvent(EVT_PORT_ERROR, GetErrorText({code, 0}));
    }
}

void CPortUSB::OnStreamWritten(CIOEvent& event)
{
    if (!FromOwnStream(event))
        return;
    if (!event.GetResult().IsOk()) {
        ReportUSBError(event.GetResult());
        return;
    }
    // Only a protocol still registered here hears of its write.
    auto* protocol = reinterpret_cast<Druvo::Port::CProtocolBase*>(event.GetUserValue());
    if (protocol && IsRegistered(protocol))
        protocol->OnSent(event.GetTransferId());
}

void CPortUSB::OnStreamInterrupt(CIOEvent& event)
{
    if (FromOwnStream(event) && !event.GetResult().IsOk())
        ReportUSBError(event.GetResult());
}

void CPortUSB::OnStreamResult(CResultEvent& event)
{
    if (FromOwnStream(event))
        ReportUSBError(event.GetResult());
}

void CPortUSB::OnStreamOpened(CEvent& event)
{
    // Tests IsOwnStream rather than FromOwnStream: after a close m_closeTold is still set, and the
    // stricter test would drop the very event that has to clear it.
    if (!IsOwnStream(event))
        return;
    m_closeTold = false;
    m_reopenTimer->Stop();
    const SDeviceInfo& info = GetDeviceInfo();
    m_maxFrameSize = info.GetCapabilityValue();
    NotifyOpened();
    PostPortEvent(EVT_PORT_OPENED, info.GetProductName() + " " + info.GetSerialNumber());
}

void CPortUSB::OnStreamClosed(CEvent& event)
{
    if (!FromOwnStream(event))
        return;
    // Set before the protocols are told, so that a send failing inside their close handling raises
    // no error event for the owner. It also makes a repeated close event from the same stream fall
    // out at the check above.
    m_closeTold = true;
    m_reopenTimer->Stop();
    NotifyClosed();
    PostPortEvent(EVT_PORT_CLOSED, "");
}

void CPortUSB::OnDeviceBusy(CEvent& event)
{
    // A port that is not open takes any busy report as its own; an open one passes on reports that
    // name a different device.
    if (IsOpen() && event.GetDeviceIndex() != m_stream->GetDeviceIndex() &&
        event.GetDeviceIndex() != NO_DEVICE) {
        event.Skip(); // another port's device
        return;
    }
    // Keeps the low byte as a signed number: 0xFF becomes -1, the value m_busyDevice starts with.
    m_busyDevice = static_cast<std::int8_t>(static_cast<std::uint8_t>(event.GetDeviceIndex()));
    // A passive port does not retry; its owner hears of the denial at once.
    if (m_passive) {
        PostAccessDenied();
        return;
    }
    if (m_stream)
        m_stream->SetEnabled(false);
    m_reopenTimer->Start(REOPEN_DELAY_MS, true);
}

void CPortUSB::OnReopenTimer()
{
    if (m_passive || IsOpen())
        return;
    // There are three outcomes: the stream opens, the device is still in use and the port goes on
    // waiting, or neither holds and the owner is told that access was denied.
    OpenStream();
    if (IsOpen()) {
        m_maxFrameSize = m_stream->GetDeviceInfo()->GetCapabilityValue();
        return;
    }
    // Still held by another application: its busy report starts the next attempt.
    if (const SDeviceInfo* info = m_stream ? m_stream->GetDeviceInfo() : nullptr; info && info->IsInUse())
        return;
    PostAccessDenied();
}

void CPortUSB::PostAccessDenied()
{
    CPortUSBEventEx denied(EVT_PORT_ACCESS_DENIED);
    denied.SetEventObject(this);
    denied.SetText("Access denied");
    denied.SetPortId(m_busyDevice);
    PostEvent(denied);
}

} // namespace Kestor::Port
