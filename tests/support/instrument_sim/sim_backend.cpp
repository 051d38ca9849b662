/*
 * Simulates USB devices in memory behind a transfer backend. Submitting a transfer only marks
 * state on an open handle; TakeReady later picks one that can finish, and Deliver reports it to
 * the transfer sink. That happens on the thread from StartIoThread, or on the caller's own through
 * Step, RunUntilIdle and WaitFor. m_mutex guards devices and handles and is released around
 * transfer callbacks, while m_changed wakes waiting threads. Hotplug callbacks run under a mutex
 * of their own.
 */
#include "sim_backend.h"

#include "kestor/usb/usb_settings.h"

#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace VeskSim {

using namespace Kestor::USB;

namespace {

// The first byte is the whole length, header included: "SIM1001" has 7 characters and gives 2 + 14
// = 16. The cut at 126 characters keeps it at 254 or less.
Bytes StringDescriptor(const std::string& text)
{
    // 8-bit text as UTF-16LE, within the 255 bytes a descriptor can hold.
    const std::size_t chars = std::min<std::size_t>(text.size(), 126);
    Bytes d;
    d.push_back(static_cast<std::uint8_t>(2 + 2 * chars));
    d.push_back(DESCRIPTOR_STRING);
    for (std::size_t i = 0; i < chars; ++i) {
        d.push_back(static_cast<std::uint8_t>(text[i]));
        d.push_back(0);
    }
    return d;
}

// Gives no more than the request asked for: an 18-byte descriptor requested with length 8 yields
// its first 8 bytes and returns 8.
int Answer(const Bytes& bytes, const SSetupPacket& setup, std::uint8_t* data)
{
    const std::size_t n = std::min<std::size_t>(bytes.size(), setup.Length());
    if (n)
        std::memcpy(data, bytes.data(), n);
    return static_cast<int>(n);
}

} // namespace

// Each driver kind gets its own interface class, told apart by the last byte: 0xA0 for index 0,
// 0xA1 for index 1.
SUSBSettings TestSettings()
{
    SUSBSettings s = SUSBSettings::Defaults();
    s.vendorId = TEST_VENDOR_ID;
    for (std::uint32_t k = 0; k < DRIVER_KIND_COUNT; ++k) {
        SClassId id{0x51, 0x4D, 0x55, 0x4C, 0x41, 0x54, 0x45, 0x44, 0, 0, 0, 0, 0, 0, 0, 0};
        id[15] = static_cast<std::uint8_t>(0xA0 + k);
        s.interfaceClasses[k] = id;
    }
    return s;
}

CSimBackend::CSimBackend() = default;

// The thread uses this object's members, and destroying a joinable std::thread ends the program.
CSimBackend::~CSimBackend()
{
    StopIoThread();
}

SDeviceConfig CSimBackend::TestDevice(int n, EDriverKind kind)
{
    SDeviceConfig c;
    c.path = "sim:" + std::to_string(n);
    c.kind = kind;
    c.productId = static_cast<std::uint16_t>(0x0101 + n);
    c.serial = "SIM" + std::to_string(1000 + n);
    return c;
}

// A known path gets a fresh device and moves to the end of the order. Handles refer to devices by
// path, so those already open reach the new one.
void CSimBackend::AddDevice(const SDeviceConfig& config)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_devices[config.path] = std::make_unique<CSimDevice>(config);
        m_order.erase(std::remove(m_order.begin(), m_order.end(), config.path), m_order.end());
        m_order.push_back(config.path);
        m_changed.notify_all();
    }
    // Called after m_mutex is released, so that the sink may call Enumerate or Open without a
    // deadlock.
    TellHotplug();
}

// The device and its handles stay in the tables. While it is unplugged, its pending transfers
// finish with LIBUSB_ERROR_NO_DEVICE, unless they were cancelled.
void CSimBackend::Unplug(const std::string& path)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (CSimDevice* d = Find(path)) {
            d->m_plugged = false;
            d->m_firmware.OnHostGone();
        }
        m_changed.notify_all();
    }
    TellHotplug();
}

void CSimBackend::Plug(const std::string& path)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (CSimDevice* d = Find(path))
            d->m_plugged = true;
        m_changed.notify_all();
    }
    TellHotplug();
}

// Runs f under m_mutex, so f must not call this object's locking methods. The wake-up afterwards
// lets waiting threads notice what f made ready.
bool CSimBackend::WithDevice(const std::string& path, const std::function<void(CSimDevice&)>& f)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    CSimDevice* d = Find(path);
    if (d)
        f(*d);
    m_changed.notify_all();
    return d != nullptr;
}

void CSimBackend::ReleaseHeld(const std::string& path)
{
    WithDevice(path, [](CSimDevice& d) { d.Firmware().ReleaseHeld(); });
}

void CSimBackend::Notify(const std::string& path, Bytes bytes)
{
    WithDevice(path, [&](CSimDevice& d) { d.Firmware().Notify(std::move(bytes)); });
}

std::vector<SFrame> CSimBackend::GetReceived(const std::string& path)
{
    std::vector<SFrame> frames;
    WithDevice(path, [&](CSimDevice& d) { frames = d.Firmware().GetReceived(); });
    return frames;
}

// The mutex is held during the callback, so SetHotplugSink cannot return while the old sink is
// being called. The sink must not call SetHotplugSink from there.
void CSimBackend::TellHotplug()
{
    std::lock_guard<std::mutex> lock(m_hotplugMutex);
    if (m_hotplug && m_hotplugSupported)
        m_hotplug->OnDevicesChanged();
}

CSimDevice* CSimBackend::Find(const std::string& path)
{
    auto it = m_devices.find(path);
    return it == m_devices.end() ? nullptr : it->second.get();
}

CSimBackend::SHandle* CSimBackend::FindHandle(DeviceHandle handle)
{
    auto it = m_handles.find(handle);
    return it == m_handles.end() ? nullptr : &it->second;
}

// Needs m_mutex held. Within a handle a write goes before a read, and a read before an interrupt,
// so a command reaches the firmware before its answer is looked for. The pending flag is cleared
// here, so the callback can submit the next transfer.
bool CSimBackend::TakeReady(DeviceHandle& handle, SDelivery& delivery)
{
    for (auto& [id, h] : m_handles) {
        if (h.delivering)
            continue;
        CSimDevice* device = Find(h.path);
        // False for a missing device too, so the tests below use the pointer only when it is not
        // null.
        const bool plugged = device && device->m_plugged;
        // A held write stays pending until holdWrites is cleared, the write is cancelled or the
        // device goes. Cancellation wins over unplugging when both apply.
        if (h.writePending && (h.writeCancelled || !plugged || !device->m_faults.holdWrites)) {
            h.writePending = false;
            handle = id;
            delivery = {EKind::Write, h.key, 0, 0, {}};
            if (h.writeCancelled)
                delivery.error = LIBUSB_ERROR_INTERRUPTED;
            else if (!plugged)
                delivery.error = LIBUSB_ERROR_NO_DEVICE;
            else {
                // The firmware gets the data only at completion, so a cancelled write never
                // reaches it.
                device->m_firmware.Receive(h.writeData.data(), h.writeData.size());
                delivery.bytes = static_cast<std::uint32_t>(h.writeData.size());
            }
            return true;
        }
        if (h.readPending && (h.readCancelled || !plugged || device->m_firmware.HasAnswer())) {
            h.readPending = false;
            handle = id;
            delivery = {EKind::Read, h.key, 0, 0, {}};
            if (h.readCancelled)
                delivery.error = LIBUSB_ERROR_INTERRUPTED;
            else if (!plugged)
                delivery.error = LIBUSB_ERROR_NO_DEVICE;
            else {
                const Bytes answer = device->m_firmware.TakeAnswer();
                const std::size_t n = std::min<std::size_t>(answer.size(), h.readLength);
                if (n)
                    std::memcpy(h.readBuffer, answer.data(), n);
                delivery.bytes = static_cast<std::uint32_t>(n);
            }
            return true;
        }
        if (h.interrupts && (!plugged || device->m_firmware.HasNotification())) {
            handle = id;
            delivery = {EKind::Interrupt, h.key, 0, 0, {}};
            if (!plugged) {
                // Disarmed here, or the missing device would be reported again on each pass.
                h.interrupts = false;
                delivery.error = LIBUSB_ERROR_NO_DEVICE;
            } else {
                delivery.data = device->m_firmware.TakeNotification();
                delivery.data.resize(std::min<std::size_t>(delivery.data.size(), 16));
                delivery.bytes = static_cast<std::uint32_t>(delivery.data.size());
            }
            return true;
        }
    }
    return false;
}

// Repeats the readiness tests of TakeReady without taking anything, so the two have to change
// together. A running callback counts as work; a held write or a read without an answer does not.
bool CSimBackend::IsIdle()
{
    for (auto& [id, h] : m_handles) {
        if (h.delivering)
            return false;
        CSimDevice* device = Find(h.path);
        const bool plugged = device && device->m_plugged;
        if (h.writePending && (h.writeCancelled || !plugged || !device->m_faults.holdWrites))
            return false;
        if (h.readPending && (h.readCancelled || !plugged || device->m_firmware.HasAnswer()))
            return false;
        if (h.interrupts && (!plugged || device->m_firmware.HasNotification()))
            return false;
    }
    return true;
}

// With the I/O thread running, returns false on timeout. Otherwise it delivers on the calling
// thread and timeoutMs is not used.
bool CSimBackend::WaitUntilIdle(std::uint32_t timeoutMs)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_threadRunning)
            return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                      [this] { return IsIdle(); });
    }
    RunUntilIdle();
    return true;
}

// Entered and left with m_mutex locked, but unlocked during the callback so that the sink can
// submit again. The delivering flag covers that gap: TakeReady skips the handle and Close waits.
// Closing the same handle from its own callback would therefore wait forever.
void CSimBackend::Deliver(std::unique_lock<std::mutex>& lock, DeviceHandle handle, SDelivery& d)
{
    SHandle* h = FindHandle(handle);
    h->delivering = true;
    m_bytesMoved += d.bytes;
    ITransferSink* sink = m_sink;
    lock.unlock();
    if (sink) {
        switch (d.kind) {
        case EKind::Read:
            sink->OnReadDone(d.key, d.error, d.bytes);
            break;
        case EKind::Write:
            sink->OnWriteDone(d.key, d.error, d.bytes);
            break;
        case EKind::Interrupt:
            sink->OnInterruptDone(d.key, d.error, d.data.data(), d.bytes);
            break;
        }
    }
    lock.lock();
    if ((h = FindHandle(handle)))
        h->delivering = false;
    m_changed.notify_all();
}

std::uint64_t CSimBackend::GetBytesMoved()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytesMoved;
}

bool CSimBackend::Step()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    DeviceHandle handle = 0;
    SDelivery delivery;
    if (!TakeReady(handle, delivery))
        return false;
    Deliver(lock, handle, delivery);
    return true;
}

// The limit ends the loop when a sink submits new work from each callback, so a result of 100000
// means work may remain.
std::size_t CSimBackend::RunUntilIdle()
{
    std::size_t n = 0;
    while (n < 100000 && Step())
        ++n;
    return n;
}

void CSimBackend::StartIoThread()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_threadRunning)
        return;
    m_stop = false;
    m_threadRunning = true;
    m_thread = std::thread([this] { IoLoop(); });
}

// Does nothing when no thread runs. It must not be called from a transfer callback on that thread,
// which would then join itself.
void CSimBackend::StopIoThread()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_threadRunning)
            return;
        m_stop = true;
        m_changed.notify_all();
    }
    // Joined without the lock, which IoLoop needs in order to see m_stop and leave.
    m_thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_threadRunning = false;
}

// Each wake-up, even a spurious one, goes round the loop and tests m_stop and TakeReady again. A
// change that makes a transfer ready must therefore notify m_changed, or the thread sleeps on.
void CSimBackend::IoLoop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
        DeviceHandle handle = 0;
        SDelivery delivery;
        if (TakeReady(handle, delivery))
            Deliver(lock, handle, delivery);
        else
            m_changed.wait(lock);
    }
}

std::size_t CSimBackend::GetOpenHandleCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_handles.size();
}

bool CSimBackend::Enumerate(std::vector<SBackendDevice>& devices, std::int32_t& systemError)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    devices.clear();
    if (m_enumerateFails) {
        systemError = LIBUSB_ERROR_NO_MEM;
        return false;
    }
    for (const std::string& path : m_order) {
        const CSimDevice& d = *m_devices[path];
        if (d.m_plugged && d.m_config.vendorId == TEST_VENDOR_ID)
            devices.push_back({path, d.m_config.kind});
    }
    return true;
}

// Denied access applies in any mode, whereas busy stops only a Port open. Busy comes from the
// fault flag, not from counting handles.
EOpenStatus CSimBackend::Open(const std::string& path, EOpenMode mode, std::uint32_t key,
                              DeviceHandle& handle, std::int32_t& systemError)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    CSimDevice* d = Find(path);
    if (!d || !d->m_plugged) {
        systemError = LIBUSB_ERROR_NO_DEVICE;
        return EOpenStatus::Failed;
    }
    if (d->m_faults.accessDenied) {
        systemError = LIBUSB_ERROR_ACCESS;
        return EOpenStatus::AccessDenied;
    }
    if (mode == EOpenMode::Port && d->m_faults.busy) {
        systemError = LIBUSB_ERROR_BUSY;
        return EOpenStatus::Busy;
    }
    // Numbers count up and are not reused after Close, so a stale handle finds nothing.
    handle = m_nextHandle++;
    SHandle& h = m_handles[handle];
    h.path = path;
    h.key = key;
    h.port = mode == EOpenMode::Port;
    return EOpenStatus::Ok;
}

void CSimBackend::Close(DeviceHandle handle)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    SHandle* h = FindHandle(handle);
    if (!h)
        return;
    // A completion being delivered still uses the caller's buffers: wait for it.
    m_changed.wait(lock, [&] { return !FindHandle(handle)->delivering; });
    // Transfers still pending on the handle vanish with it, without a callback.
    m_handles.erase(handle);
    m_changed.notify_all();
}

bool CSimBackend::GetDriverName(DeviceHandle handle, std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    SHandle* h = FindHandle(handle);
    CSimDevice* d = h ? Find(h->path) : nullptr;
    if (!d || d->m_config.driverName.empty())
        return false;
    name = d->m_config.driverName;
    return true;
}

// String 0 is the language list, so texts start at 1. ControlTransfer maps back with texts[index -
// 1], so the orders of EStringKind and texts must agree.
bool CSimBackend::GetStringIndex(DeviceHandle handle, EStringKind kind, std::uint8_t& index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!FindHandle(handle))
        return false;
    index = static_cast<std::uint8_t>(static_cast<int>(kind) + 1);
    return true;
}

bool CSimBackend::GetInterfaceNumber(DeviceHandle handle, std::uint16_t& number)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    SHandle* h = FindHandle(handle);
    CSimDevice* d = h ? Find(h->path) : nullptr;
    if (!d)
        return false;
    number = d->m_config.interfaceNumber;
    return true;
}

// Answers at once from the device's config. Returns the number of bytes moved, or -1 with
// systemError set; an unknown request stalls, which libusb reports as LIBUSB_ERROR_PIPE.
int CSimBackend::ControlTransfer(DeviceHandle handle, const SSetupPacket& setup, std::uint8_t* data,
                                 std::int32_t& systemError)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    SHandle* h = FindHandle(handle);
    CSimDevice* d = h ? Find(h->path) : nullptr;
    if (!d || !d->m_plugged) {
        systemError = LIBUSB_ERROR_NO_DEVICE;
        return -1;
    }
    const SDeviceConfig& c = d->m_config;
    const SDeviceFaults& f = d->m_faults;
    auto stall = [&] {
        systemError = LIBUSB_ERROR_PIPE;
        return -1;
    };
    if (setup.RequestType() == 0x80 && setup.Request() == 6) {
        if (setup.ValueHigh() == DESCRIPTOR_DEVICE) {
            Bytes dd = {18,
                        DESCRIPTOR_DEVICE,
                        0x00,
                        0x02,
                        0xFF,
                        0,
                        0,
                        64,
                        static_cast<std::uint8_t>(c.vendorId),
                        static_cast<std::uint8_t>(c.vendorId >> 8),
                        static_cast<std::uint8_t>(c.productId),
                        static_cast<std::uint8_t>(c.productId >> 8),
                        0x00,
                        0x01,
                        1,
                        2,
                        3,
                        1};
            return Answer(dd, setup, data);
        }
        if (setup.ValueHigh() == DESCRIPTOR_STRING) {
            // Answered even with missingStrings set: that fault hides the texts, not the language
            // list.
            if (setup.ValueLow() == 0)
                return Answer({4, DESCRIPTOR_STRING, 0x09, 0x04}, setup, data);
            if (f.missingStrings || setup.Index() != LANGUAGE_EN_US)
                return stall();
            const std::string* texts[] = {&c.manufacturer, &c.product, &c.serial, &c.portText};
            // Index 0 was answered above and the test against 4 comes first, so the lookup stays
            // inside the array. An empty text stalls like a string the device lacks.
            if (setup.ValueLow() > 4 || texts[setup.ValueLow() - 1]->empty())
                return stall();
            return Answer(StringDescriptor(*texts[setup.ValueLow() - 1]), setup, data);
        }
        return stall();
    }
    if (f.failVendorRequest == setup.Request() && setup.Type() == 2)
        return stall();
    if (setup.RequestType() == 0xC0) {
        if (setup.Request() <= 5) {
            const std::uint16_t v = c.values[setup.Request()];
            return Answer({static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}, setup, data);
        }
        if (setup.Request() == 8) {
            const std::uint32_t v = c.capability;
            return Answer({static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                           static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)},
                          setup, data);
        }
        return stall();
    }
    // An interface request must name this device's interface number, or it ends in the final
    // stall.
    if (setup.RequestType() == 0xC1 && setup.Index() == c.interfaceNumber) {
        if (setup.Request() == 9)
            return Answer(
                {static_cast<std::uint8_t>(c.firmwareKind), static_cast<std::uint8_t>(c.firmwareKind >> 8)},
                setup, data);
        if (setup.Request() == 6)
            return Answer(Bytes(c.interfaceText.begin(), c.interfaceText.end()), setup, data);
        return stall();
    }
    if (setup.RequestType() == 0x41 && setup.Request() == 7 && setup.Index() == c.interfaceNumber) {
        // Kept in the config, so a later 0xC1 request 6 reads the new text back.
        d->m_config.interfaceText.assign(reinterpret_cast<const char*>(data), setup.Length());
        return setup.Length();
    }
    return stall();
}

// A delivery under way has already copied the old pointer, so the old sink must live until that
// callback returns.
void CSimBackend::SetTransferSink(ITransferSink* sink)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sink = sink;
}

// TakeReady fills the buffer later, so it must stay valid until the read completes or the handle
// is closed. An unplugged device is not refused here; the completion carries the error.
bool CSimBackend::SubmitRead(DeviceHandle handle, std::uint8_t* buffer, std::uint32_t length,
                             std::int32_t& systemError)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    SHandle* h = FindHandle(handle);
    CSimDevice* d = h ? Find(h->path) : nullptr;
    if (!d || !h->port || h->readPending || d->m_faults.failSubmitRead) {
        systemError = d ? LIBUSB_ERROR_IO : LIBUSB_ERROR_NO_DEVICE;
        return false;
    }
    h->readBuffer = buffer;
    h->readLength = length;
    h->readPending = true;
    h->readCancelled = false;
    m_changed.notify_all();
    return true;
}

// Copies the data, so the caller's buffer is free on return. Unlike SubmitRead, it refuses an
// unplugged device at once.
bool CSimBackend::SubmitWrite(DeviceHandle handle, const std::uint8_t* data, std::uint32_t length,
                              std::int32_t& systemError)
{
    bool unplug = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        SHandle* h = FindHandle(handle);
        CSimDevice* d = h ? Find(h->path) : nullptr;
        if (!d || !h->port || h->writePending || !d->m_plugged) {
            systemError = LIBUSB_ERROR_NO_DEVICE;
            return false;
        }
        h->writeData.assign(data, data + length);
        h->writePending = true;
        h->writeCancelled = false;
        // Counts down accepted writes: with 3 set, two pass and the third triggers the unplug.
        // Then -1 switches the counter off.
        if (d->m_faults.unplugOnFrame > 0 && --d->m_faults.unplugOnFrame == 0) {
            d->m_faults.unplugOnFrame = -1;
            d->m_faults.unplugOnWrite = true;
        }
        // The write is already pending, so the call succeeds and the failure arrives through the
        // sink as LIBUSB_ERROR_NO_DEVICE.
        if (d->m_faults.unplugOnWrite) {
            d->m_faults.unplugOnWrite = false;
            d->m_plugged = false;
            d->m_firmware.OnHostGone();
            unplug = true;
        }
        m_changed.notify_all();
    }
    if (unplug)
        TellHotplug();
    return true;
}

// One call arms the handle for later notifications until the device is found unplugged or the
// handle is closed.
bool CSimBackend::StartInterrupts(DeviceHandle handle, std::int32_t& systemError)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    SHandle* h = FindHandle(handle);
    if (!h || !h->port) {
        systemError = LIBUSB_ERROR_NO_DEVICE;
        return false;
    }
    h->interrupts = true;
    m_changed.notify_all();
    return true;
}

// Only marks the read; TakeReady completes it with LIBUSB_ERROR_INTERRUPTED, so the sink still
// gets its callback. A read already taken for delivery keeps its real result.
void CSimBackend::CancelRead(DeviceHandle handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (SHandle* h = FindHandle(handle); h && h->readPending)
        h->readCancelled = true;
    m_changed.notify_all();
}

void CSimBackend::CancelWrite(DeviceHandle handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (SHandle* h = FindHandle(handle); h && h->writePending)
        h->writeCancelled = true;
    m_changed.notify_all();
}

// Reaches the firmware before returning, without involving the sink. The timeout is not used:
// holdWrites fails at once with LIBUSB_ERROR_TIMEOUT.
int CSimBackend::WriteSync(DeviceHandle handle, const std::uint8_t* data, std::uint32_t length, std::uint32_t,
                           std::int32_t& systemError)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    SHandle* h = FindHandle(handle);
    CSimDevice* d = h ? Find(h->path) : nullptr;
    if (!d || !h->port || !d->m_plugged) {
        systemError = LIBUSB_ERROR_NO_DEVICE;
        return -1;
    }
    if (d->m_faults.holdWrites) {
        systemError = LIBUSB_ERROR_TIMEOUT;
        return -1;
    }
    d->m_firmware.Receive(data, length);
    m_changed.notify_all();
    return static_cast<int>(length);
}

// Does not wait: without an answer in the firmware at this moment it fails at once.
int CSimBackend::ReadSync(DeviceHandle handle, std::uint8_t* buffer, std::uint32_t length, std::uint32_t,
                          std::int32_t& systemError)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    SHandle* h = FindHandle(handle);
    CSimDevice* d = h ? Find(h->path) : nullptr;
    if (!d || !h->port || !d->m_plugged || !d->m_firmware.HasAnswer()) {
        systemError = d ? LIBUSB_ERROR_TIMEOUT : LIBUSB_ERROR_NO_DEVICE;
        return -1;
    }
    const Bytes answer = d->m_firmware.TakeAnswer();
    const std::size_t n = std::min<std::size_t>(answer.size(), length);
    std::memcpy(buffer, answer.data(), n);
    return static_cast<int>(n);
}

// With the I/O thread running, done is called under m_mutex and must not call this object's
// locking methods; each notify of m_changed tests it again. Without the thread, timeoutMs is not
// used and the wait ends once nothing is ready.
bool CSimBackend::WaitFor(const std::function<bool()>& done, std::uint32_t timeoutMs)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_threadRunning)
            return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
    }
    // Stepped by hand: deliver what is ready instead of waiting.
    while (!done())
        if (!Step())
            return done();
    return true;
}

// The sink is stored even when the result is false, but TellHotplug does not call it then.
bool CSimBackend::SetHotplugSink(IHotplugSink* sink)
{
    std::lock_guard<std::mutex> lock(m_hotplugMutex);
    m_hotplug = sink;
    return m_hotplugSupported;
}

} // namespace VeskSim
