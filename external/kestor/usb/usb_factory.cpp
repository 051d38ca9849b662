/*
 * Connects the device manager's callbacks to posted events. The factory owns the manager and
 * reports devices coming, going or failing; streams join the factory's handler chain to see
 * arrivals. A stream either opens a known slot at once or waits until a matching device arrives,
 * and then turns each transfer callback into an event that names it as sender. Streams use the
 * factory and its manager by reference, so they must be destroyed before the factory.
 */
#include "kestor/usb/usb_factory.h"

#include "kestor/usb/usb_man.h"

#include <algorithm>

namespace Kestor::USB {

wxDEFINE_EVENT(EVT_USB_DEVICE_ARRIVED, CEvent);
wxDEFINE_EVENT(EVT_USB_DEVICE_REMOVED, CEvent);
wxDEFINE_EVENT(EVT_USB_DEVICE_BUSY, CEvent);
wxDEFINE_EVENT(EVT_USB_DEVICE_ERROR, CEvent);
wxDEFINE_EVENT(EVT_USB_STREAM_OPENED, CEvent);
wxDEFINE_EVENT(EVT_USB_STREAM_CLOSED, CEvent);
wxDEFINE_EVENT(EVT_USB_STREAM_RESULT, CResultEvent);
wxDEFINE_EVENT(EVT_USB_STREAM_READ, CIOEvent);
wxDEFINE_EVENT(EVT_USB_STREAM_WRITTEN, CIOEvent);
wxDEFINE_EVENT(EVT_USB_STREAM_INTERRUPT, CIOEvent);

namespace {
// The factory constructed last, not owned; null when that one is gone.
CFactory* s_factory = nullptr;
}

void CIOEvent::SetData(const std::uint8_t* data, std::uint32_t length)
{
    // A null pointer or a zero length clears the bytes, so that none from an earlier call remain.
    if (data && length)
        m_data.assign(data, data + length);
    else
        m_data.clear();
    m_length = length;
}

CFactory::CFactory(IUSBBackend& backend, const SUSBSettings& settings, wxEvtHandler* handler, int id,
                   const TimerFactory& timers)
    : CEventHandlerEx(id)
{
    if (handler)
        SetHandler(handler);
    // Set before the manager is built, so Get() already answers while the manager's constructor
    // runs.
    s_factory = this;
    m_manager = std::make_unique<CUSBMan>(this, backend, settings, DEFAULT_SLOT_COUNT, timers);
    // Started only once m_manager is set, because a stream that handles an arrival works through
    // the manager.
    m_manager->StartRescan();
}

CFactory::~CFactory()
{
    // The manager holds this object as its callback, so it goes first, while the factory is still
    // whole.
    m_manager.reset();
    // A newer factory may have taken the pointer over; its entry must survive.
    if (s_factory == this)
        s_factory = nullptr;
}

CFactory* CFactory::Get()
{
    return s_factory;
}

CStreamDuplex* CFactory::OpenStream(const SDeviceFilter& filter, wxEvtHandler* portHandler, int id,
                                    bool existingOnly)
{
    // Takes the first slot whose device matches, is not marked in use and has no open port. Slots
    // may be empty, hence the null check.
    for (std::uint32_t i = 0; i < m_manager->GetSlotCount(); ++i) {
        const SDeviceInfo* info = m_manager->GetDeviceInfo(i);
        if (info && info->Matches(filter) && !info->IsInUse() && !m_manager->IsPortOpen(i))
            return new CStreamDuplex(*this, static_cast<std::uint8_t>(i), portHandler, id);
    }
    if (existingOnly)
        return nullptr;
    // No device is free now, so this stream stays without an index until a matching one arrives.
    return new CStreamDuplex(*this, filter, portHandler, id);
}

CStreamDuplex* CFactory::OpenStream(const SDeviceFilter& filter, bool existingOnly)
{
    return OpenStream(filter, nullptr, -1, existingOnly);
}

SDeviceInfo* CFactory::GetDeviceInfo(std::uint32_t index) const
{
    return m_manager->GetDeviceInfo(index);
}

std::uint32_t CFactory::GetDeviceCount() const
{
    return m_manager->GetDeviceCount();
}

void CFactory::SetInUse(std::uint32_t index)
{
    m_manager->SetInUse(index, true);
}

void CFactory::OnDeviceArrived(std::uint8_t index)
{
    CEvent event(EVT_USB_DEVICE_ARRIVED, index);
    PostEvent(event);
}

void CFactory::OnDeviceRemoved(std::uint8_t index)
{
    CEvent event(EVT_USB_DEVICE_REMOVED, index);
    PostEvent(event);
}

void CFactory::OnDeviceError(std::uint8_t index, const SResult& result)
{
    // Busy has an event type of its own, so a handler can tell it from other failures without
    // reading the text.
    CEvent event(result.code == USB_DEVICE_BUSY ? EVT_USB_DEVICE_BUSY : EVT_USB_DEVICE_ERROR, index);
    event.SetText(GetResultText(result));
    PostEvent(event);
}

void CFactory::OnError(const SResult& result)
{
    // Errors of no single device take the same path with index 255.
    OnDeviceError(NO_DEVICE, result);
}

CStreamDuplex::CStreamDuplex(CFactory& factory, const SDeviceFilter& filter, wxEvtHandler* portHandler,
                             int id)
    : CEventHandlerEx(id), m_factory(factory), m_manager(factory.GetManager()), m_filter(filter)
{
    if (portHandler)
        SetHandler(portHandler);
    Bind(EVT_USB_DEVICE_ARRIVED, &CStreamDuplex::OnDeviceArrivedEvent, this);
    m_factory.PushHandler(this);
}

CStreamDuplex::CStreamDuplex(CFactory& factory, std::uint8_t deviceIndex, wxEvtHandler* portHandler, int id)
    : CEventHandlerEx(id), m_factory(factory), m_manager(factory.GetManager()), m_deviceIndex(deviceIndex),
      m_filter(-1, 0)
{
    if (portHandler)
        SetHandler(portHandler);
    Bind(EVT_USB_DEVICE_ARRIVED, &CStreamDuplex::OnDeviceArrivedEvent, this);
    // Opened before joining the chain. A failure does not leave the constructor as an exception;
    // it is posted as a result event.
    OpenNow();
    m_factory.PushHandler(this);
}

CStreamDuplex::~CStreamDuplex()
{
    // Leaves the chain before closing; otherwise an arrival could still reach a stream that is
    // being destroyed and make it open a port.
    m_factory.RemoveHandler(this);
    Close();
}

void CStreamDuplex::OpenNow()
{
    const std::uint8_t index = m_deviceIndex;
    try {
        m_manager.OpenPort(index, this, true);
        // Replaces the placeholder filter with the product and firmware kind of the opened device.
        // After OnClosed has cleared the index, the stream thus waits for a device of the same
        // sort and reopens by itself.
        if (const SDeviceInfo* info = m_manager.GetDeviceInfo(index))
            m_filter = SDeviceFilter(info->GetProductId(), info->GetFirmwareKind());
        PostSimple(EVT_USB_STREAM_OPENED, index);
    } catch (const XUSBException& e) {
        PostResult(e);
    }
}

void CStreamDuplex::Close()
{
    // Read once, since OnClosed may reset the member.
    const std::uint8_t index = m_deviceIndex;
    if (index == NO_DEVICE || !m_manager.HasDevice(index))
        return;
    try {
        // The destructor calls this too, so a failure to close must not escape as an exception.
        m_manager.ClosePort(index);
    } catch (const XUSBException&) {
    }
}

bool CStreamDuplex::IsOpen() const
{
    return m_deviceIndex != NO_DEVICE && m_manager.IsPortOpen(m_deviceIndex);
}

SDeviceInfo* CStreamDuplex::GetDeviceInfo() const
{
    return m_deviceIndex == NO_DEVICE ? nullptr : m_manager.GetDeviceInfo(m_deviceIndex);
}

std::int32_t CStreamDuplex::WriteAsync(const std::uint8_t* data, std::uint32_t length,
                                       std::uint64_t userValue)
{
    return m_manager.WriteAsync(m_deviceIndex, data, length, userValue);
}

std::uint32_t CStreamDuplex::WriteSync(const std::uint8_t* data, std::uint32_t length)
{
    return m_manager.WriteSync(m_deviceIndex, data, length);
}

std::string CStreamDuplex::GetResultText(const SResult& result) const
{
    return m_manager.GetResultText(result);
}

void CStreamDuplex::PostResult(const XUSBException& e)
{
    CResultEvent event(EVT_USB_STREAM_RESULT, m_deviceIndex);
    event.SetSender(this);
    event.SetResult(e.GetResult());
    PostEvent(event);
}

// Returning without Skip() consumes the event; Skip() passes it on. A stream already on device 0
// therefore lets the arrival of device 1 go on to other handlers, while a waiting stream that
// matches keeps it for itself.
void CStreamDuplex::OnDeviceArrivedEvent(CEvent& event)
{
    if (!m_enabled)
        return; // taken: a disabled stream lets no arrival through
    const int index = event.GetDeviceIndex();
    const SDeviceInfo* info =
        index >= 0 ? m_manager.GetDeviceInfo(static_cast<std::uint32_t>(index)) : nullptr;
    if (!info)
        return;
    if (m_deviceIndex == NO_DEVICE && info->Matches(m_filter) && !m_manager.IsPortOpen(index)) {
        // Set before the port opens, because transfer callbacks can come from other threads and
        // put this index into their events.
        m_deviceIndex = static_cast<std::uint8_t>(index);
        try {
            m_manager.OpenPort(m_deviceIndex, this, true);
            PostSimple(EVT_USB_STREAM_OPENED, index);
        } catch (const XUSBException& e) {
            // Back to waiting, so a later arrival can be tried again; the result event therefore
            // carries index 255.
            m_deviceIndex = NO_DEVICE;
            PostResult(e);
        }
        return;
    }
    event.Skip();
}

void CStreamDuplex::PostSimple(wxEventType type, int deviceIndex)
{
    CEvent event(type, deviceIndex);
    event.SetSender(this);
    PostEvent(event);
}

void CStreamDuplex::PostIO(wxEventType type, const SResult& result, const std::uint8_t* data,
                           std::uint32_t length)
{
    CIOEvent event(type, m_deviceIndex);
    event.SetSender(this);
    event.SetResult(result);
    // The callback's data is valid only during the call, so the event must take its own copy.
    event.SetData(data, length);
    PostEvent(event);
}

void CStreamDuplex::OnInterrupt(const SResult& result, const std::uint8_t* data, std::uint32_t length)
{
    PostIO(EVT_USB_STREAM_INTERRUPT, result, data, length);
}

void CStreamDuplex::OnRead(const SResult& result, const std::uint8_t* data, std::uint32_t length)
{
    PostIO(EVT_USB_STREAM_READ, result, data, length);
}

void CStreamDuplex::OnWritten(const SResult& result, std::uint32_t bytes, std::uint64_t userValue,
                              std::int32_t transferId)
{
    CIOEvent event(EVT_USB_STREAM_WRITTEN, m_deviceIndex);
    event.SetSender(this);
    event.SetResult(result);
    // Only the count is set, no bytes. The user value and transfer id let the owner match the
    // event to its WriteAsync call.
    event.SetLength(bytes);
    event.SetUserValue(userValue);
    event.SetTransferId(transferId);
    PostEvent(event);
}

void CStreamDuplex::OnResult(const SResult& result)
{
    // Disabling silences these results and arrivals; reads, writes and interrupts are still
    // posted.
    if (!m_enabled)
        return;
    CResultEvent event(EVT_USB_STREAM_RESULT, m_deviceIndex);
    event.SetSender(this);
    event.SetResult(result);
    PostEvent(event);
}

void CStreamDuplex::OnClosed()
{
    // Posted before the index is cleared, so the event still tells which device was closed.
    PostSimple(EVT_USB_STREAM_CLOSED, m_deviceIndex);
    m_deviceIndex = NO_DEVICE;
}

} // namespace Kestor::USB
