/*
 * Drives vendor-specific USB interfaces through libusb. Enumerate names each usable interface by a
 * path, Open turns such a path into a numbered handle, and the Submit methods start transfers
 * whose ends come back through TransferDone and HandleCompletion to the transfer sink. A thread
 * started by the constructor keeps libusb's events moving, without which no submitted transfer
 * would finish. The handle table and the busy and closing marks are shared between that thread and
 * the callers under m_mutex, and m_changed tells waiters that a completion has run.
 */
#include "kestor/usb/libusb_backend.h"

#include <libusb.h>

#include <chrono>
#include <cstring>

namespace Kestor::USB {

namespace {

// Indexes into SHandle's transfers and busy arrays; HandleCompletion also picks the sink method by
// them.
enum { XFER_READ = 0, XFER_WRITE = 1, XFER_INTERRUPT = 2, XFER_COUNT = 3 };

constexpr unsigned CONTROL_TIMEOUT_MS = 1000;
constexpr auto CLOSE_TIMEOUT = std::chrono::seconds(2);

std::string PathOf(libusb_device* device, int interfaceNumber)
{
    // "usb:<bus>-<port>.<port>...:<interface>", stable while the device stays plugged in.
    std::uint8_t ports[8];
    // A negative result (an error) just skips the loop and leaves the port part empty. Bus 1,
    // ports 2 and 4, interface 3 give "usb:1-2.4:3".
    const int n = libusb_get_port_numbers(device, ports, sizeof ports);
    std::string path = "usb:";
    path += std::to_string(libusb_get_bus_number(device));
    path += '-';
    for (int i = 0; i < n; ++i) {
        if (i)
            path += '.';
        path += std::to_string(ports[i]);
    }
    path += ':';
    path += std::to_string(interfaceNumber);
    return path;
}

// Address 0 means the endpoint was not found; it cannot clash with a real one, as endpoint 0 is
// USB's control endpoint.
struct SEndpoints {
    std::uint8_t in = 0, out = 0, interrupt = 0;
    std::uint16_t outPacket = 64;
    std::uint8_t interfaceString = 0;
};

// The vendor-specific interface's bulk and interrupt endpoints.
bool FindEndpoints(const libusb_interface_descriptor& alt, SEndpoints& ep)
{
    if (alt.bInterfaceClass != LIBUSB_CLASS_VENDOR_SPEC)
        return false;
    // With several endpoints of one kind the last one wins. The interrupt endpoint is optional,
    // while both bulk directions are required for the interface to count.
    for (int e = 0; e < alt.bNumEndpoints; ++e) {
        const libusb_endpoint_descriptor& d = alt.endpoint[e];
        const int type = d.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK;
        const bool in = (d.bEndpointAddress & LIBUSB_ENDPOINT_IN) != 0;
        if (type == LIBUSB_TRANSFER_TYPE_BULK && in)
            ep.in = d.bEndpointAddress;
        else if (type == LIBUSB_TRANSFER_TYPE_BULK) {
            ep.out = d.bEndpointAddress;
            // The write paths take the length modulo this size, so a descriptor that gives 0 must
            // not get through.
            ep.outPacket = d.wMaxPacketSize ? d.wMaxPacketSize : 64;
        } else if (type == LIBUSB_TRANSFER_TYPE_INTERRUPT && in)
            ep.interrupt = d.bEndpointAddress;
    }
    ep.interfaceString = alt.iInterface;
    return ep.in && ep.out;
}

} // namespace

// The state of one open handle. Its address is handed to libusb as the transfers' user data, so
// the object must neither move nor be freed while a transfer is busy; the table therefore holds it
// by unique_ptr.
struct CLibUsbBackend::SHandle {
    CLibUsbBackend* owner = nullptr;
    libusb_device_handle* device = nullptr;
    libusb_device_descriptor descriptor{};
    int interfaceNumber = 0;
    SEndpoints endpoints;
    // Set only by an open in port mode; without it there are no allocated transfers, and
    // OpenPortLocked refuses the handle.
    bool claimed = false;
    // The number the opener passed in, given back with each sink call so the sink can tell which
    // port it concerns.
    std::uint32_t key = 0;
    bool closing = false; // under the owner's mutex
    libusb_transfer* transfers[XFER_COUNT] = {};
    // True from a successful submit until the completion has been handled. Close waits on these
    // marks before it frees anything.
    bool busy[XFER_COUNT] = {}; // under the owner's mutex
    std::uint8_t interruptBuffer[16] = {};
};

namespace {

// Runs on whichever thread is handling libusb events: normally the event thread, but libusb's
// synchronous calls handle events too, so a caller inside ReadSync or WriteSync can end up here.
void LIBUSB_CALL TransferDone(libusb_transfer* transfer)
{
    auto* h = static_cast<CLibUsbBackend::SHandle*>(transfer->user_data);
    int which = XFER_READ;
    for (int i = 0; i < XFER_COUNT; ++i)
        if (h->transfers[i] == transfer)
            which = i;
    // Transfer statuses and libusb error codes are separate number ranges. Translating here lets
    // the sink see the same codes that the synchronous calls report in systemError.
    int status = 0;
    switch (transfer->status) {
    case LIBUSB_TRANSFER_COMPLETED:
        status = 0;
        break;
    case LIBUSB_TRANSFER_TIMED_OUT:
        status = LIBUSB_ERROR_TIMEOUT;
        break;
    case LIBUSB_TRANSFER_CANCELLED:
        status = LIBUSB_ERROR_INTERRUPTED;
        break;
    case LIBUSB_TRANSFER_STALL:
        status = LIBUSB_ERROR_PIPE;
        break;
    case LIBUSB_TRANSFER_NO_DEVICE:
        status = LIBUSB_ERROR_NO_DEVICE;
        break;
    case LIBUSB_TRANSFER_OVERFLOW:
        status = LIBUSB_ERROR_OVERFLOW;
        break;
    default:
        status = LIBUSB_ERROR_IO;
        break;
    }
    h->owner->HandleCompletion(*h, which, status, transfer->buffer, transfer->actual_length);
}

int LIBUSB_CALL HotplugEvent(libusb_context*, libusb_device*, libusb_hotplug_event, void* user)
{
    static_cast<CLibUsbBackend*>(user)->HandleHotplug();
    // Returning 0 keeps the callback registered; libusb drops it on 1.
    return 0;
}

} // namespace

CLibUsbBackend::CLibUsbBackend(const SUSBSettings& settings) : m_settings(settings)
{
    libusb_context* context = nullptr;
    const int rc = libusb_init(&context);
    if (rc != LIBUSB_SUCCESS) {
        // The object stays usable after a failed start: m_context remains null, which Enumerate,
        // Open and SetHotplugSink test, and Enumerate reports this code.
        m_initError = rc;
        return;
    }
    m_context = context;
    // Started last, because EventLoop uses m_context from its first pass.
    m_eventThread = std::thread([this] { EventLoop(); });
}

CLibUsbBackend::~CLibUsbBackend()
{
    if (!m_context)
        return;
    SetHotplugSink(nullptr);
    std::vector<DeviceHandle> open;
    {
        // The handles are copied out first, because Close locks m_mutex itself and erases from the
        // map being walked.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& [id, h] : m_handles)
            open.push_back(id);
    }
    for (DeviceHandle id : open)
        Close(id);
    // The thread has to run until here, as it delivers the completions Close waits for. The flag
    // is set before the wake-up, so the loop sees it as soon as the event call returns.
    m_stop = true;
    libusb_interrupt_event_handler(m_context);
    if (m_eventThread.joinable())
        m_eventThread.join();
    // Transfers that never came back are cancelled by now; they are freed
    // with the handles they belonged to.
    for (auto& h : m_abandoned) {
        for (libusb_transfer*& t : h->transfers)
            libusb_free_transfer(t);
        if (h->device)
            libusb_close(h->device);
    }
    libusb_exit(m_context);
}

void CLibUsbBackend::EventLoop()
{
    while (!m_stop) {
        // The 100 ms limit bounds how long the loop can go without looking at m_stop.
        timeval tv{0, 100000};
        libusb_handle_events_timeout_completed(m_context, &tv, nullptr);
    }
}

bool CLibUsbBackend::Enumerate(std::vector<SBackendDevice>& devices, std::int32_t& systemError)
{
    devices.clear();
    if (!m_context) {
        systemError = m_initError ? m_initError : LIBUSB_ERROR_NOT_SUPPORTED;
        return false;
    }
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(m_context, &list);
    if (count < 0) {
        systemError = static_cast<std::int32_t>(count);
        return false;
    }
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor d{};
        if (libusb_get_device_descriptor(list[i], &d) != 0 || d.idVendor != m_settings.vendorId)
            continue;
        libusb_config_descriptor* config = nullptr;
        // A device without an active configuration is described by its first one instead.
        if (libusb_get_active_config_descriptor(list[i], &config) != 0 &&
            libusb_get_config_descriptor(list[i], 0, &config) != 0)
            continue;
        for (int n = 0; n < config->bNumInterfaces; ++n) {
            if (config->interface[n].num_altsetting < 1)
                continue;
            SEndpoints ep;
            // Only the first alternate setting is looked at. A device with several matching
            // interfaces gives one entry for each.
            const libusb_interface_descriptor& alt = config->interface[n].altsetting[0];
            if (FindEndpoints(alt, ep))
                devices.push_back(
                    {PathOf(list[i], alt.bInterfaceNumber), m_settings.KindOfProduct(d.idProduct)});
        }
        libusb_free_config_descriptor(config);
    }
    // The 1 also drops the list's device references, so no libusb_device pointer may be used past
    // this point; that is why the entries carry paths.
    libusb_free_device_list(list, 1);
    return true;
}

EOpenStatus CLibUsbBackend::Open(const std::string& path, EOpenMode mode, std::uint32_t key,
                                 DeviceHandle& handle, std::int32_t& systemError)
{
    if (!m_context) {
        systemError = LIBUSB_ERROR_NOT_SUPPORTED;
        return EOpenStatus::Failed;
    }
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(m_context, &list);
    if (count < 0) {
        systemError = static_cast<std::int32_t>(count);
        return EOpenStatus::Failed;
    }
    auto h = std::make_unique<SHandle>();
    h->owner = this;
    h->key = key;
    libusb_device* found = nullptr;
    // Searches the current device list anew and compares freshly built paths, so a device
    // unplugged since Enumerate ends in LIBUSB_ERROR_NO_DEVICE.
    for (ssize_t i = 0; i < count && !found; ++i) {
        libusb_device_descriptor d{};
        if (libusb_get_device_descriptor(list[i], &d) != 0 || d.idVendor != m_settings.vendorId)
            continue;
        libusb_config_descriptor* config = nullptr;
        if (libusb_get_active_config_descriptor(list[i], &config) != 0)
            continue;
        for (int n = 0; n < config->bNumInterfaces && !found; ++n) {
            if (config->interface[n].num_altsetting < 1)
                continue;
            const libusb_interface_descriptor& alt = config->interface[n].altsetting[0];
            SEndpoints ep;
            if (FindEndpoints(alt, ep) && PathOf(list[i], alt.bInterfaceNumber) == path) {
                found = list[i];
                h->descriptor = d;
                h->interfaceNumber = alt.bInterfaceNumber;
                h->endpoints = ep;
            }
        }
        libusb_free_config_descriptor(config);
    }
    // The device must be opened before the list is freed, since found is kept alive only by the
    // list's reference; the opened handle then holds its own.
    int rc = found ? libusb_open(found, &h->device) : LIBUSB_ERROR_NO_DEVICE;
    libusb_free_device_list(list, 1);
    if (rc != 0) {
        systemError = rc;
        return rc == LIBUSB_ERROR_ACCESS ? EOpenStatus::AccessDenied : EOpenStatus::Failed;
    }
    // Other modes leave the interface unclaimed, which is enough for descriptor data and control
    // transfers and does not fail when another program holds the port.
    if (mode == EOpenMode::Port) {
        rc = libusb_claim_interface(h->device, h->interfaceNumber);
        if (rc != 0) {
            libusb_close(h->device);
            systemError = rc;
            return rc == LIBUSB_ERROR_BUSY     ? EOpenStatus::Busy
                   : rc == LIBUSB_ERROR_ACCESS ? EOpenStatus::AccessDenied
                                               : EOpenStatus::Failed;
        }
        h->claimed = true;
        for (libusb_transfer*& t : h->transfers)
            t = libusb_alloc_transfer(0);
    }
    // The lock is needed only now: until it enters the table, no other thread can reach the new
    // handle. Numbers count upward, so a closed handle's number does not soon name another device.
    std::lock_guard<std::mutex> lock(m_mutex);
    handle = m_nextHandle++;
    m_handles[handle] = std::move(h);
    return EOpenStatus::Ok;
}

// Accepts handles of either kind, claimed or not. The pointer is used after the lock is gone, so
// the caller must not let the handle be closed meanwhile.
CLibUsbBackend::SHandle* CLibUsbBackend::Find(DeviceHandle handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_handles.find(handle);
    return it == m_handles.end() ? nullptr : it->second.get();
}

// The caller must hold m_mutex. Unknown, unclaimed and closing handles all give
// LIBUSB_ERROR_NO_DEVICE, so no new transfer can start once Close has begun.
CLibUsbBackend::SHandle* CLibUsbBackend::OpenPortLocked(DeviceHandle handle, std::int32_t& systemError)
{
    auto it = m_handles.find(handle);
    if (it == m_handles.end() || !it->second->claimed || it->second->closing) {
        systemError = LIBUSB_ERROR_NO_DEVICE;
        return nullptr;
    }
    return it->second.get();
}

CLibUsbBackend::SHandle* CLibUsbBackend::FindPort(DeviceHandle handle, std::int32_t& systemError)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return OpenPortLocked(handle, systemError);
}

// Must not be called from a transfer sink method: the completion in progress clears its busy mark
// only after the sink returns, so the wait would run its full two seconds and the handle would be
// set aside.
void CLibUsbBackend::Close(DeviceHandle handle)
{
    std::unique_ptr<SHandle> h;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        auto it = m_handles.find(handle);
        if (it == m_handles.end())
            return;
        SHandle& s = *it->second;
        // Set before the wait, which releases the mutex: from here on submits are refused, the
        // sink is no longer called, and the interrupt transfer is not started again.
        s.closing = true;
        // Cancelling only asks; the transfer is over when its completion arrives.
        for (int i = 0; i < XFER_COUNT; ++i)
            if (s.busy[i])
                libusb_cancel_transfer(s.transfers[i]);
        // The completions of the cancelled transfers still use the handle:
        // it is freed only once they have all run.
        const bool idle = m_changed.wait_for(lock, CLOSE_TIMEOUT, [&s] {
            return !s.busy[XFER_READ] && !s.busy[XFER_WRITE] && !s.busy[XFER_INTERRUPT];
        });
        h = std::move(it->second);
        m_handles.erase(it);
        // libusb may still write to these transfers and call back with this handle, so it is kept
        // in m_abandoned until the destructor has joined the event thread.
        if (!idle) {
            m_abandoned.push_back(std::move(h));
            return;
        }
    }
    // Done outside the lock, so a slow release does not hold up completions of other ports. A
    // handle that was never claimed has null transfers, which libusb_free_transfer ignores.
    if (h->claimed)
        libusb_release_interface(h->device, h->interfaceNumber);
    for (libusb_transfer*& t : h->transfers)
        libusb_free_transfer(t);
    libusb_close(h->device);
}

bool CLibUsbBackend::GetDriverName(DeviceHandle handle, std::string& name)
{
    if (!Find(handle))
        return false;
    name = "libusb";
    return true;
}

// Gives the index of the string, not its text; by the USB standard, index 0 means the device has
// no such string. The port string comes from the interface descriptor, the others from the device
// descriptor.
bool CLibUsbBackend::GetStringIndex(DeviceHandle handle, EStringKind kind, std::uint8_t& index)
{
    SHandle* h = Find(handle);
    if (!h)
        return false;
    switch (kind) {
    case EStringKind::Manufacturer:
        index = h->descriptor.iManufacturer;
        break;
    case EStringKind::Product:
        index = h->descriptor.iProduct;
        break;
    case EStringKind::Serial:
        index = h->descriptor.iSerialNumber;
        break;
    case EStringKind::Port:
        index = h->endpoints.interfaceString;
        break;
    }
    return true;
}

bool CLibUsbBackend::GetInterfaceNumber(DeviceHandle handle, std::uint16_t& number)
{
    SHandle* h = Find(handle);
    if (!h)
        return false;
    number = static_cast<std::uint16_t>(h->interfaceNumber);
    return true;
}

int CLibUsbBackend::ControlTransfer(DeviceHandle handle, const SSetupPacket& setup, std::uint8_t* data,
                                    std::int32_t& systemError)
{
    SHandle* h = Find(handle);
    if (!h) {
        systemError = LIBUSB_ERROR_NO_DEVICE;
        return -1;
    }
    // The request type in the setup packet decides the direction, so data is read or filled
    // accordingly. The result is the number of bytes moved in the data stage, which can be less
    // than the setup length.
    const int n = libusb_control_transfer(h->device, setup.RequestType(), setup.Request(), setup.Value(),
                                          setup.Index(), data, setup.Length(), CONTROL_TIMEOUT_MS);
    if (n < 0) {
        systemError = n;
        return -1;
    }
    return n;
}

void CLibUsbBackend::SetTransferSink(ITransferSink* sink)
{
    m_sink = sink;
}

void CLibUsbBackend::HandleCompletion(SHandle& h, int which, int status, const std::uint8_t* data, int actual)
{
    bool closing;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Copied under the lock, which is then released: the sink may call methods here that lock
        // m_mutex, and holding it would block the thread on itself.
        closing = h.closing;
    }
    ITransferSink* sink = m_sink.load();
    const auto bytes = static_cast<std::uint32_t>(actual < 0 ? 0 : actual);
    if (!closing && sink) {
        // After a cancel, reads and writes still reach the sink, with LIBUSB_ERROR_INTERRUPTED, so
        // their owner learns they ended; a cancelled interrupt transfer is dropped silently.
        if (which == XFER_READ)
            sink->OnReadDone(h.key, status, bytes);
        else if (which == XFER_WRITE)
            sink->OnWriteDone(h.key, status, bytes);
        else if (status != LIBUSB_ERROR_INTERRUPTED)
            sink->OnInterruptDone(h.key, status, data, bytes);
    }
    // A resubmitted interrupt transfer keeps its busy mark, hence the early return. When the port
    // is closing, the device is gone or the submit fails, the mark is cleared below, which lets
    // Close finish.
    std::lock_guard<std::mutex> lock(m_mutex);
    // The event channel stays open while the port does.
    if (which == XFER_INTERRUPT && !h.closing && status != LIBUSB_ERROR_NO_DEVICE &&
        libusb_submit_transfer(h.transfers[XFER_INTERRUPT]) == 0) {
        m_changed.notify_all();
        return;
    }
    h.busy[which] = false;
    m_changed.notify_all();
}

// The caller must hold m_mutex. A completion may arrive before libusb_submit_transfer returns, but
// HandleCompletion needs the mutex to clear the mark, so it cannot do so before it is set here.
bool CLibUsbBackend::SubmitLocked(SHandle& h, int which, std::int32_t& systemError)
{
    const int rc = libusb_submit_transfer(h.transfers[which]);
    if (rc != 0) {
        systemError = rc;
        return false;
    }
    h.busy[which] = true;
    return true;
}

bool CLibUsbBackend::SubmitRead(DeviceHandle handle, std::uint8_t* buffer, std::uint32_t length,
                                std::int32_t& systemError)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    SHandle* port = OpenPortLocked(handle, systemError);
    if (!port)
        return false;
    SHandle& h = *port;
    // libusb fills the caller's buffer directly, so it must stay valid until the read has
    // completed. The timeout of 0 means none: a read waits until data, an error or a cancel ends
    // it.
    libusb_fill_bulk_transfer(h.transfers[XFER_READ], h.device, h.endpoints.in, buffer,
                              static_cast<int>(length), TransferDone, &h, 0);
    return SubmitLocked(h, XFER_READ, systemError);
}

bool CLibUsbBackend::SubmitWrite(DeviceHandle handle, const std::uint8_t* data, std::uint32_t length,
                                 std::int32_t& systemError)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    SHandle* port = OpenPortLocked(handle, systemError);
    if (!port)
        return false;
    SHandle& h = *port;
    libusb_transfer* t = h.transfers[XFER_WRITE];
    // libusb takes one pointer type for both directions, hence the cast; an outgoing transfer only
    // reads the data, which must stay valid until completion. With 64-byte packets, 128 bytes get
    // the extra empty packet, while 100 or 0 bytes do not.
    libusb_fill_bulk_transfer(t, h.device, h.endpoints.out, const_cast<std::uint8_t*>(data),
                              static_cast<int>(length), TransferDone, &h, 0);
    // A write that fills its last packet is ended by a zero-length packet.
    t->flags = (length > 0 && length % h.endpoints.outPacket == 0) ? LIBUSB_TRANSFER_ADD_ZERO_PACKET : 0;
    return SubmitLocked(h, XFER_WRITE, systemError);
}

bool CLibUsbBackend::StartInterrupts(DeviceHandle handle, std::int32_t& systemError)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    SHandle* port = OpenPortLocked(handle, systemError);
    if (!port)
        return false;
    SHandle& h = *port;
    // Also true when the transfer is already running, since filling it again would overwrite one
    // that libusb is using.
    if (!h.endpoints.interrupt || h.busy[XFER_INTERRUPT])
        return true; // no event channel on this interface
    libusb_fill_interrupt_transfer(h.transfers[XFER_INTERRUPT], h.device, h.endpoints.interrupt,
                                   h.interruptBuffer, sizeof h.interruptBuffer, TransferDone, &h, 0);
    return SubmitLocked(h, XFER_INTERRUPT, systemError);
}

// A transfer that is not busy is left alone. The busy mark stays set until the cancelled
// transfer's completion has run.
void CLibUsbBackend::Cancel(DeviceHandle handle, int which)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_handles.find(handle);
    if (it != m_handles.end() && it->second->busy[which])
        libusb_cancel_transfer(it->second->transfers[which]);
}

void CLibUsbBackend::CancelRead(DeviceHandle handle)
{
    Cancel(handle, XFER_READ);
}

void CLibUsbBackend::CancelWrite(DeviceHandle handle)
{
    Cancel(handle, XFER_WRITE);
}

int CLibUsbBackend::WriteSync(DeviceHandle handle, const std::uint8_t* data, std::uint32_t length,
                              std::uint32_t timeoutMs, std::int32_t& systemError)
{
    SHandle* h = FindPort(handle, systemError);
    if (!h)
        return -1;
    int written = 0;
    int rc = libusb_bulk_transfer(h->device, h->endpoints.out, const_cast<std::uint8_t*>(data),
                                  static_cast<int>(length), &written, timeoutMs);
    // The empty packet is a second transfer with its own timeout, so such a write can take up to
    // twice timeoutMs. If it fails, the whole write returns -1, although the data went out.
    if (rc == 0 && length > 0 && length % h->endpoints.outPacket == 0) {
        int none = 0;
        rc = libusb_bulk_transfer(h->device, h->endpoints.out, nullptr, 0, &none, timeoutMs);
    }
    if (rc != 0) {
        systemError = rc;
        return -1;
    }
    return written;
}

int CLibUsbBackend::ReadSync(DeviceHandle handle, std::uint8_t* buffer, std::uint32_t length,
                             std::uint32_t timeoutMs, std::int32_t& systemError)
{
    SHandle* h = FindPort(handle, systemError);
    if (!h)
        return -1;
    int read = 0;
    const int rc =
        libusb_bulk_transfer(h->device, h->endpoints.in, buffer, static_cast<int>(length), &read, timeoutMs);
    // A timeout counts as a failure too: the result is -1 with LIBUSB_ERROR_TIMEOUT, and bytes
    // that had already arrived are not reported.
    if (rc != 0) {
        systemError = rc;
        return -1;
    }
    return read;
}

// The condition runs with m_mutex held, so it must not call methods here that lock it.
// HandleCompletion notifies after the sink has returned, so what the sink changed is visible to
// the check. Returns the condition's last value, false after a timeout.
bool CLibUsbBackend::WaitFor(const std::function<bool()>& done, std::uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
}

void CLibUsbBackend::HandleHotplug()
{
    // Held during the sink call, so SetHotplugSink(nullptr) returns only after a running
    // notification has ended and the old sink can then be destroyed. For the same reason
    // OnDevicesChanged must not call SetHotplugSink.
    std::lock_guard<std::mutex> lock(m_hotplugMutex);
    if (m_hotplugSink)
        m_hotplugSink->OnDevicesChanged();
}

// The result says whether libusb will report changes: false where the platform lacks hotplug
// support, and also after the sink is removed. Registering happens once; another non-null sink
// just replaces the pointer.
bool CLibUsbBackend::SetHotplugSink(IHotplugSink* sink)
{
    if (!m_context)
        return false;
    if (sink && !m_hotplugRegistered && libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) {
        libusb_hotplug_callback_handle id = 0;
        // Without the enumerate flag, devices already plugged in cause no event, so the owner has
        // to list them itself.
        if (libusb_hotplug_register_callback(
                m_context,
                static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED |
                                                  LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
                LIBUSB_HOTPLUG_NO_FLAGS, m_settings.vendorId, LIBUSB_HOTPLUG_MATCH_ANY,
                LIBUSB_HOTPLUG_MATCH_ANY, HotplugEvent, this, &id) == LIBUSB_SUCCESS) {
            m_hotplugHandle = id;
            m_hotplugRegistered = true;
        }
    } else if (!sink && m_hotplugRegistered) {
        libusb_hotplug_deregister_callback(m_context, m_hotplugHandle);
        m_hotplugRegistered = false;
    }
    std::lock_guard<std::mutex> lock(m_hotplugMutex);
    m_hotplugSink = sink;
    return m_hotplugRegistered;
}

} // namespace Kestor::USB
