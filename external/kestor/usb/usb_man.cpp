/*
 * Compares the bus with the list of known devices, gives new instruments a slot, questions them
 * through vendor requests and moves data through the ports opened on them. A scan feeds removals
 * and then arrivals, and the slot chosen on arrival is what the port calls later address by index.
 * The pending flags, the closing flag and the generation in the slot tie the GUI thread to the
 * completions: a transfer sets its flag before it is submitted and the completion clears it. A
 * port has to be opened before any transfer, and it is closed before its slot is freed.
 */
#include "kestor/usb/usb_man.h"

#include "protocol/bit_stream.h"
#include "protocol/port/port_usb_base.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace Kestor::USB {
namespace {

// Set at the end of the constructor, so with several managers alive Get returns the one built
// last. The destructor clears it only if it still points to the manager being destroyed.
CUSBMan* s_instance = nullptr;

std::mutex s_transferIdMutex;
std::int32_t s_nextTransferId = 0;
// After this id the counter goes back to 0, so counting never runs into negative numbers and never
// gives -1, the value a freed slot holds.
constexpr std::int32_t LAST_TRANSFER_ID = 0x7FFFFFFD;

constexpr const char* MANUFACTURER = "Morvane Instruments";
constexpr const char* TOO_OLD_DRIVER_PREFIX = "MORVAUSB";

// Vendor requests of the instruments.
enum : std::uint8_t {
    // The values 0 to 5 are also positions in the values array of QueryDeviceCapabilities, which
    // has six entries. A further 16-bit request stored there needs a larger array.
    REQ_HARDWARE = 0,
    REQ_REQUEST1 = 1,
    REQ_IMAGE_KIND = 2,
    REQ_BUILD_CONFIG = 3,
    REQ_OS_VERSION = 4,
    REQ_BUILD_NUMBER = 5,
    REQ_GET_INTERFACE_TEXT = 6,
    REQ_CAPABILITY = 8,
    REQ_FIRMWARE_KIND = 9,
};

// Closes the query handle on every way out of the enclosing block. It is built only after Open has
// succeeded, so it never holds a handle that was not opened.
class CScopedHandle {
public:
    CScopedHandle(IUSBBackend& backend, DeviceHandle handle) : m_backend(backend), m_handle(handle) {}
    ~CScopedHandle() { m_backend.Close(m_handle); }

private:
    IUSBBackend& m_backend;
    DeviceHandle m_handle;
};

} // namespace

// The slots and both timers exist before the sinks are registered, since a completion looks up a
// slot and a change notice starts the rescan timer. No scan is started here; the caller begins
// discovery with StartRescan.
CUSBMan::CUSBMan(IFactoryCallback* callback, IUSBBackend& backend, const SUSBSettings& settings,
                 std::uint32_t slotCount, const TimerFactory& timers)
    : m_callback(callback), m_backend(backend), m_settings(settings)
{
    // Slot indexes are stored in one byte and NO_DEVICE means no slot, so the highest index has to
    // stay below NO_DEVICE.
    slotCount = std::min<std::uint32_t>(slotCount, NO_DEVICE);
    for (std::uint32_t i = 0; i < slotCount; ++i) {
        auto slot = std::make_unique<SPortSlot>();
        slot->index = static_cast<std::uint8_t>(i);
        slot->readBuffer.assign(READ_SIZE, 0);
        slot->writeBuffer.assign(MAX_WRITE_SIZE, 0);
        m_slots.push_back(std::move(slot));
    }
    const TimerFactory make = timers ? timers : MakeToolkitTimers();
    m_rescanTimer = make([this] { OnRescanTimer(); });
    m_resumeTimer = make([this] { OnResumeTimer(); });
    m_backend.SetTransferSink(this);
    // The answer decides how discovery goes on: when it is false, OnRescanTimer starts itself
    // again after each scan.
    m_hotplug = m_backend.SetHotplugSink(this);
    s_instance = this;
}

CUSBMan::~CUSBMan()
{
    // New change notices and timer ticks are cut off first, so no scan can fill a slot while the
    // ports are being closed. The transfer sink stays registered until the loop is through,
    // because closing a port may wait for a completion that clears its pending flag.
    m_backend.SetHotplugSink(nullptr);
    m_rescanTimer->Stop();
    m_resumeTimer->Stop();
    // Streams close their ports first; a port left open is closed here so that
    // no completion can reach a slot that is gone.
    for (std::uint32_t i = 0; i < m_slots.size(); ++i) {
        try {
            ClosePort(i);
        } catch (const XUSBException&) {
        }
    }
    m_backend.SetTransferSink(nullptr);
    if (s_instance == this)
        s_instance = nullptr;
}

CUSBMan* CUSBMan::Get()
{
    return s_instance;
}

void CUSBMan::StartRescanTimer(int milliseconds, bool oneShot)
{
    m_rescanTimer->Start(milliseconds, oneShot);
}

// The list is emptied first, so after a failure it is empty as well. Callers must look at the
// return value, or a failed listing would pass for a bus without devices.
bool CUSBMan::BuildDeviceList(CUSBDeviceDriverList& list)
{
    list.Clear();
    std::vector<SBackendDevice> devices;
    std::int32_t error = 0;
    if (!m_backend.Enumerate(devices, error)) {
        if (m_callback)
            m_callback->OnError(MakeResult(USB_BUILD_LIST_FAILED, error));
        return false;
    }
    for (const SBackendDevice& device : devices) {
        list.AddPath(device.path);
        list.SetInterfaceClass(list.GetCount() - 1, m_settings.ClassOfKind(device.kind));
    }
    return true;
}

// One scan step: list the bus, compare it with m_known in both directions and pass on the
// differences. During the resume period the timer already repeats, so it is restarted here only in
// power state 0.
void CUSBMan::OnRescanTimer()
{
    CUSBDeviceDriverList current;
    if (!BuildDeviceList(current)) {
        // A bus that cannot be listed says nothing about its devices: keep them.
        if (!m_hotplug && m_powerState == 0)
            StartRescanTimer(1000, true);
        return;
    }
    // With A and B known and B and C on the bus, C ends up in added and A in gone, while B is left
    // alone and keeps its slot and its open port.
    CUSBDeviceDriverList added;
    for (std::uint32_t i = 0; i < current.GetCount(); ++i) {
        if (!m_known.Contains(current.GetPath(i))) {
            added.AddPath(current.GetPath(i));
            added.SetInterfaceClass(added.GetCount() - 1, current.GetInterfaceClass(i));
        }
    }
    // The paths are copied out because OnDevicesRemoved takes entries off m_known, which this loop
    // is still walking.
    std::vector<std::string> gone;
    for (std::uint32_t i = 0; i < m_known.GetCount(); ++i)
        if (!current.Contains(m_known.GetPath(i)))
            gone.push_back(m_known.GetPath(i));
    // Removals go first so that their slots are free for the arrivals. With all slots taken and
    // one instrument swapped for another, the reverse order would find no slot for the new one.
    OnDevicesRemoved(gone);
    OnDevicesArrived(added);
    // Without hot-plug notices the bus is looked at once a second.
    if (!m_hotplug && m_powerState == 0)
        StartRescanTimer(1000, true);
}

// Resuming scans once a second for ten seconds, since instruments may not answer fully right after
// wake-up. Then the resume timer calls this with false, which returns to state 0 and sets one last
// scan 250 ms later.
void CUSBMan::OnPowerChange(bool resume)
{
    if (resume) {
        m_powerState = 2;
        m_resumeTimer->Start(10000, true);
        StartRescanTimer(1000, false);
    } else {
        m_powerState = 0;
        StartRescanTimer(250, true);
    }
}

// The timer is stopped first so that no scan brings the devices back before the sleep. Since they
// also leave m_known, the first scan after waking treats them as new arrivals and questions them
// again.
void CUSBMan::OnSuspend()
{
    m_rescanTimer->Stop();
    // Every device the manager holds is closed and forgotten before the sleep.
    std::vector<std::string> paths;
    for (std::uint32_t i = 0; i < m_known.GetCount(); ++i)
        paths.push_back(m_known.GetPath(i));
    if (!paths.empty())
        OnDevicesRemoved(paths);
}

// Each path is entered in m_known before it is questioned, so the next scan does not report it
// again. The slot is filled before the query too, because the query writes its answers into
// slot.info and the callbacks name the device by its slot index.
void CUSBMan::OnDevicesArrived(const CUSBDeviceDriverList& paths)
{
    for (std::uint32_t p = 0; p < paths.GetCount(); ++p) {
        const std::string path = paths.GetPath(p);
        const SClassId interfaceClass = paths.GetInterfaceClass(p);
        m_known.AddPath(path);
        m_known.SetInterfaceClass(m_known.GetCount() - 1, interfaceClass);
        auto it = std::find_if(m_slots.begin(), m_slots.end(), [](const auto& s) { return s->path.empty(); });
        if (it == m_slots.end())
            continue; // no free slot: known, but never offered
        SPortSlot& slot = **it;
        slot.path = path;
        slot.info = std::make_unique<SDeviceInfo>(slot.index);
        EDriverKind kind = EDriverKind::WinUsb;
        m_settings.KindOfClass(interfaceClass, kind);
        slot.kind = kind;
        switch (QueryDeviceCapabilities(path, interfaceClass, *slot.info)) {
        case QUERY_COMPLETE:
            // Kept in the slot because OpenPort decides from it whether interrupts have to be
            // started.
            slot.eventChannel = slot.info->UsesEventChannel();
            if (m_callback)
                m_callback->OnDeviceArrived(slot.index);
            break;
        case QUERY_ACCESS_DENIED:
            // Another user holds the device, so the slot stays taken and is marked in use, and the
            // owner gets an error in place of an arrival.
            slot.info->SetInUse(true);
            if (m_callback)
                m_callback->OnDeviceError(slot.index, MakeResult(USB_DEVICE_BUSY, EACCES));
            break;
        case QUERY_INCOMPLETE:
            // During the resume period a half-answered device is dropped from both the slot and
            // m_known, so the next one-second scan finds it new and asks again. In state 0 it
            // stays known, which avoids questioning it on every scan.
            if (m_powerState == 2) {
                FreeSlot(slot);
                m_known.RemovePath(path);
            }
            break;
        default:
            break;
        }
    }
}

// The stream hears OnClosed while its port is still open, and the owner hears of the removal only
// after the slot has been freed. GetDeviceInfo therefore returns null for this index inside
// OnDeviceRemoved, unless the slot has been filled anew.
void CUSBMan::OnDevicesRemoved(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        // A path that never had a slot leaves the known list too, so that it is
        // questioned again when it comes back.
        m_known.RemovePath(path);
        const std::uint8_t index = FindDevice(path);
        if (index == NO_DEVICE)
            continue;
        SPortSlot& slot = *m_slots[index];
        // Read before ClosePort, which sets the slot's callback to null.
        IStreamCallback* callback = slot.callback.load();
        if (slot.open && callback)
            callback->OnClosed();
        try {
            ClosePort(index);
        } catch (const XUSBException&) {
        }
        FreeSlot(slot);
        if (m_callback)
            m_callback->OnDeviceRemoved(index);
    }
}

// The reply must be exactly two bytes, low byte first: 0x34 0x12 gives 0x1234. On any other length
// value is left as it was, so the caller's preset 0xFFFF survives.
bool CUSBMan::GetVendorValue(DeviceHandle h, std::uint8_t request, std::uint16_t& value)
{
    std::uint8_t data[2] = {};
    std::int32_t error = 0;
    if (m_backend.ControlTransfer(h, MakeVendorDeviceRequest(1, request, 2, 0), data, error) != 2)
        return false;
    value = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    return true;
}

bool CUSBMan::GetStringDescriptor(DeviceHandle h, std::uint8_t index, std::string& text)
{
    // In USB, string index 0 stands for no string, and a request for it would return the list of
    // languages instead of text.
    if (index == 0)
        return false;
    std::uint8_t data[255] = {};
    std::int32_t error = 0;
    const int n = m_backend.ControlTransfer(
        h, MakeDescriptorRequest(1, DESCRIPTOR_STRING, index, 255, LANGUAGE_EN_US), data, error);
    return n > 0 && ParseStringDescriptor(data, static_cast<std::size_t>(n), text);
}

// Opens the device for questions only, asks them in one of two ways depending on the driver kind,
// and closes it again before info is filled. An incomplete device still gets whatever was learned,
// with the defaults in place of the missing answers. When the class is unknown or the open fails,
// info is left untouched.
int CUSBMan::QueryDeviceCapabilities(const std::string& path, const SClassId& interfaceClass,
                                     SDeviceInfo& info)
{
    EDriverKind kind;
    if (!m_settings.KindOfClass(interfaceClass, kind)) {
        if (m_callback)
            m_callback->OnError(MakeResult(USB_UNDEFINED_PRODUCT, 0));
        return QUERY_NOT_USABLE;
    }
    const SDriverKindInfo& kindInfo = GetDriverKindInfo(kind);
    std::string manufacturer = MANUFACTURER;
    std::string productName = kindInfo.productText;
    std::string portName = kindInfo.portName;
    std::string serial;
    std::string interfaceText;
    std::uint16_t vendorId = m_settings.vendorId;
    std::int32_t productId = kindInfo.defaultProductId;
    std::uint16_t interfaceNumber = 0xFFFF;
    // 0xFFFF marks a question that got no answer. The array is indexed by request number.
    std::uint16_t values[6] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    std::int32_t firmwareKind = -1;
    std::uint32_t capability = 0;
    bool tooOld = false;
    bool complete = true;

    DeviceHandle h = INVALID_HANDLE;
    std::int32_t error = 0;
    switch (m_backend.Open(path, EOpenMode::Query, NO_DEVICE, h, error)) {
    case EOpenStatus::Ok:
        break;
    case EOpenStatus::AccessDenied:
    case EOpenStatus::Busy:
        return QUERY_ACCESS_DENIED;
    default:
        return QUERY_NOT_USABLE;
    }
    {
        CScopedHandle closer(m_backend, h);
        auto capabilityRequest = [&] {
            std::uint8_t data[4] = {};
            std::int32_t e = 0;
            // The four bytes come low byte first, so 78 56 34 12 in hex gives 0x12345678. The top
            // byte is widened to unsigned before its shift, as a value of 0x80 or more would
            // otherwise reach the sign bit of an int.
            if (m_backend.ControlTransfer(h, MakeVendorDeviceRequest(1, REQ_CAPABILITY, 4, 0), data, e) != 4)
                return false;
            capability = static_cast<std::uint32_t>(data[0] | data[1] << 8 | data[2] << 16 |
                                                    static_cast<std::uint32_t>(data[3]) << 24);
            return true;
        };
        // Without a kernel driver the firmware kind and the interface number are not asked for but
        // set to 0, and the port name is taken from the product text.
        if (!kindInfo.kernelDriver) {
            firmwareKind = 0;
            interfaceNumber = 0;
            std::uint8_t data[18] = {};
            SDeviceDescriptor descriptor;
            const int n = m_backend.ControlTransfer(h, MakeDescriptorRequest(1, DESCRIPTOR_DEVICE, 0, 18, 0),
                                                    data, error);
            const bool haveDescriptor = n == 18 && ParseDeviceDescriptor(data, 18, descriptor);
            if (haveDescriptor) {
                vendorId = descriptor.vendorId;
                productId = descriptor.productId;
                // The defaults are cleared so that an instrument without these texts is seen as
                // incomplete and not reported under the default names. The serial number is not
                // part of that test and may stay empty.
                manufacturer.clear();
                productName.clear();
                GetStringDescriptor(h, descriptor.manufacturerIndex, manufacturer);
                GetStringDescriptor(h, descriptor.productIndex, productName);
                GetStringDescriptor(h, descriptor.serialIndex, serial);
                portName = productName;
            }
            complete = haveDescriptor && vendorId != 0 && productId != 0 && !manufacturer.empty() &&
                       !productName.empty();
            // The version first, then the capability, then the rest in the
            // instrument's order; the first failure ends the questions.
            complete =
                complete && GetVendorValue(h, REQ_OS_VERSION, values[REQ_OS_VERSION]) && capabilityRequest();
            // The && skips the request once complete is false. If the image kind fails, for
            // example, the build number is kept while the build configuration, request 1 and the
            // hardware value stay at 0xFFFF.
            for (std::uint8_t request :
                 {REQ_BUILD_NUMBER, REQ_IMAGE_KIND, REQ_BUILD_CONFIG, REQ_REQUEST1, REQ_HARDWARE})
                complete = complete && GetVendorValue(h, request, values[request]);
        } else {
            std::string driverName;
            if (!m_backend.GetDriverName(h, driverName) || driverName.rfind(TOO_OLD_DRIVER_PREFIX, 0) == 0) {
                // No question is put to such a driver, and complete stays true. The device is thus
                // reported as arrived, with default texts, 0xFFFF values and the too-old flag set.
                tooOld = true;
            } else {
                std::uint8_t data[255] = {};
                SDeviceDescriptor descriptor;
                const int n = m_backend.ControlTransfer(
                    h, MakeDescriptorRequest(1, DESCRIPTOR_DEVICE, 0, 18, 0), data, error);
                if (n == 18 && ParseDeviceDescriptor(data, 18, descriptor)) {
                    vendorId = descriptor.vendorId;
                    productId = descriptor.productId;
                } else {
                    vendorId = 0;
                    complete = false;
                }
                // Takes two steps: the driver names the string's index, then the device delivers
                // the string. If the first step fails, out keeps its default.
                auto text = [&](EStringKind which, std::string& out) {
                    std::uint8_t index = 0;
                    return m_backend.GetStringIndex(h, which, index) && GetStringDescriptor(h, index, out);
                };
                // Unlike &&, the &= operator still evaluates its right side when complete is
                // already false, so here one failed question does not stop the ones after it.
                complete &= text(EStringKind::Manufacturer, manufacturer);
                complete &= text(EStringKind::Product, productName);
                complete &= text(EStringKind::Port, portName);
                // Has to come before the firmware kind and interface text requests, which are
                // addressed to this interface number.
                complete &= m_backend.GetInterfaceNumber(h, interfaceNumber);
                std::int32_t e = 0;
                std::uint8_t kindBytes[2] = {};
                if (m_backend.ControlTransfer(
                        h, MakeVendorInterfaceRequest(1, REQ_FIRMWARE_KIND, interfaceNumber, 2, 0), kindBytes,
                        e) == 2)
                    firmwareKind = kindBytes[0] | kindBytes[1] << 8;
                else
                    complete = false;
                if (!capabilityRequest()) {
                    capability = 0;
                    complete = false;
                }
                complete &= text(EStringKind::Serial, serial);
                for (std::uint8_t request : {REQ_OS_VERSION, REQ_BUILD_NUMBER, REQ_IMAGE_KIND,
                                             REQ_BUILD_CONFIG, REQ_REQUEST1, REQ_HARDWARE})
                    complete &= GetVendorValue(h, request, values[request]);
                // The buffer still holds the device descriptor from above.
                std::memset(data, 0, sizeof data);
                const int t = m_backend.ControlTransfer(
                    h, MakeVendorInterfaceRequest(1, REQ_GET_INTERFACE_TEXT, interfaceNumber, 255, 0), data,
                    e);
                // The text ends at what came back, even when that fills the buffer.
                if (t >= 0)
                    interfaceText = ParseDeviceText(data, static_cast<std::size_t>(std::min(t, 255)));
                else
                    complete = false;
            }
        }
    }

    info.SetFirmwareKind(firmwareKind);
    info.SetInterfaceNumber(interfaceNumber);
    info.SetHardwareValue(values[REQ_HARDWARE]);
    info.SetRequest1Value(values[REQ_REQUEST1]);
    info.SetImageKind(values[REQ_IMAGE_KIND]);
    info.SetBuildConfig(values[REQ_BUILD_CONFIG]);
    info.SetInterfaceText(interfaceText);
    info.SetVendorId(vendorId);
    info.SetProductId(productId);
    info.SetOsVersion(values[REQ_OS_VERSION]);
    info.SetBuildNumber(values[REQ_BUILD_NUMBER]);
    info.SetCapabilityValue(capability);
    info.SetPortName(portName);
    info.SetManufacturer(manufacturer);
    info.SetProductName(productName);
    info.SetSerialNumber(serial);
    info.SetDriverTooOld(tooOld);
    // Needs both a driver kind with an event channel and a product id other than 3, 4 and 5, so
    // the id read from the device can switch the channel off.
    info.SetEventChannel(kindInfo.eventChannel && productId != 3 && productId != 4 && productId != 5);
    return complete ? QUERY_COMPLETE : QUERY_INCOMPLETE;
}

// The slot keeps ownership. The pointer is good only until the slot is freed by a removal, a
// suspend or an incomplete query during resume, so it should not be stored.
SDeviceInfo* CUSBMan::GetDeviceInfo(std::uint32_t index) const
{
    SPortSlot* slot = OccupiedSlot(index);
    return slot ? slot->info.get() : nullptr;
}

std::uint8_t CUSBMan::FindDevice(const std::string& path) const
{
    for (const auto& slot : m_slots)
        if (!slot->path.empty() && slot->path == path)
            return slot->index;
    return NO_DEVICE;
}

// Forgets the device without telling the owner or the stream. If it is still plugged in, the next
// scan finds it unknown and reports it as an arrival.
void CUSBMan::RemoveDevice(std::uint32_t index)
{
    SPortSlot* slot = OccupiedSlot(index);
    if (!slot)
        return;
    // FreeSlot clears slot->path, so the path has to leave the known list before that.
    m_known.RemovePath(slot->path);
    try {
        ClosePort(index);
    } catch (const XUSBException&) {
    }
    FreeSlot(*slot);
}

void CUSBMan::SetInUse(std::uint32_t index, bool flag)
{
    if (SPortSlot* slot = OccupiedSlot(index); slot && slot->info)
        slot->info->SetInUse(flag);
}

void CUSBMan::ClearInUse()
{
    for (const auto& slot : m_slots)
        if (!slot->path.empty() && slot->info)
            slot->info->SetInUse(false);
}

SPortSlot* CUSBMan::OccupiedSlot(std::uint32_t index) const
{
    if (index >= m_slots.size() || m_slots[index]->path.empty())
        return nullptr;
    return m_slots[index].get();
}

// Gate for the transfer calls: it turns a free slot or a closed port into an exception, so the
// callers can use the handle without testing it.
SPortSlot& CUSBMan::OpenSlot(std::uint32_t index) const
{
    SPortSlot* slot = OccupiedSlot(index);
    if (!slot || !slot->open || slot->handle == INVALID_HANDLE)
        throw XUSBException(USB_OPEN_FAILED, ENODEV);
    return *slot;
}

// Only resets the fields, so an open port must be closed beforehand or its handle is lost. The
// generation is deliberately not reset: it keeps counting when another device takes the slot, so a
// late read request of the earlier one still does not match.
void CUSBMan::FreeSlot(SPortSlot& slot)
{
    slot.path.clear();
    slot.info.reset();
    slot.callback = nullptr;
    slot.handle = INVALID_HANDLE;
    slot.open = false;
    slot.readPending = false;
    slot.writePending = false;
    slot.closing = false;
    slot.eventChannel = false;
    slot.userValue = 0;
    slot.transferId = -1;
}

// Ends with the port fully open or throws. The open flag is set only once interrupts run, and the
// first read comes after it because ReadAsync refuses a port that is not open.
void CUSBMan::OpenPort(std::uint32_t index, IStreamCallback* callback, bool startReading)
{
    SPortSlot* slot = OccupiedSlot(index);
    if (!slot)
        throw XUSBException(USB_OPEN_FAILED, ENODEV);
    if (slot->open)
        throw XUSBException(USB_OPEN_FAILED, EBUSY);
    // Stored before the device is opened, since an interrupt can complete on the I/O thread before
    // this method returns.
    slot->callback = callback;
    DeviceHandle h = INVALID_HANDLE;
    std::int32_t error = 0;
    switch (m_backend.Open(slot->path, EOpenMode::Port, index, h, error)) {
    case EOpenStatus::Ok:
        break;
    case EOpenStatus::AccessDenied:
    case EOpenStatus::Busy:
        if (slot->info)
            slot->info->SetInUse(true);
        if (m_callback)
            m_callback->OnDeviceError(slot->index, MakeResult(USB_DEVICE_BUSY, error));
        throw XUSBException(USB_DEVICE_BUSY, 0);
    default:
        throw XUSBException(USB_OPEN_FAILED, error);
    }
    slot->handle = h;
    slot->closing = false;
    slot->writePending = false;
    slot->readPending = false;
    // From here on, next-read requests queued under the earlier open no longer match and are
    // dropped in OnReadDone.
    ++slot->generation;
    if (slot->eventChannel || slot->kind == EDriverKind::WinUsb) {
        if (!m_backend.StartInterrupts(h, error)) {
            m_backend.Close(h);
            slot->handle = INVALID_HANDLE;
            throw XUSBException(USB_REGISTER_EVENT_FAILED, error);
        }
    }
    slot->open = true;
    if (!startReading)
        return;
    try {
        ReadAsync(index, slot->readBuffer.data(), READ_SIZE);
    } catch (const XUSBException&) {
        // A port whose first read could not start is closed again, so the caller has nothing to
        // undo after the exception.
        ClosePort(index);
        throw;
    }
}

// Does nothing on a free slot or a closed port, so calling it twice is harmless. The slot stays
// occupied and the port can be opened again.
void CUSBMan::ClosePort(std::uint32_t index)
{
    SPortSlot* slot = OccupiedSlot(index);
    if (!slot || !slot->open || slot->handle == INVALID_HANDLE)
        return;
    // Set before anything is cancelled: the completions that the cancelling brings about then
    // clear their flags without calling the stream, and no further read is started.
    slot->closing = true;
    if (slot->readPending || slot->writePending)
        CancelPending(index);
    // The backend cancels what is still in flight and returns only when no
    // completion can touch the slot's buffers any more.
    m_backend.Close(slot->handle);
    slot->handle = INVALID_HANDLE;
    slot->open = false;
    slot->readPending = false;
    slot->writePending = false;
    slot->callback = nullptr;
}

bool CUSBMan::IsPortOpen(std::uint32_t index) const
{
    const SPortSlot* slot = OccupiedSlot(index);
    return slot && slot->open && slot->handle != INVALID_HANDLE;
}

bool CUSBMan::IsReadPending(std::uint32_t index) const
{
    const SPortSlot* slot = OccupiedSlot(index);
    return slot && slot->readPending;
}

bool CUSBMan::IsWritePending(std::uint32_t index) const
{
    const SPortSlot* slot = OccupiedSlot(index);
    return slot && slot->writePending;
}

// Tries to end the transfers before the handle is closed. The waits are bounded by CLOSE_WAIT_MS
// and no result is reported, because ClosePort goes on to close the handle either way.
void CUSBMan::CancelPending(std::uint32_t index)
{
    SPortSlot* slot = OccupiedSlot(index);
    if (!slot || slot->handle == INVALID_HANDLE)
        return;
    if (slot->writePending)
        m_backend.CancelWrite(slot->handle);
    if (slot->readPending) {
        // The instrument answers the control protocol's version query, which
        // ends the read in flight; the answer is dropped since the port closes.
        std::uint8_t frame[32] = {};
        // The stream takes its size in bits: 32 bytes are 256 bits.
        Druvo::CBitStreamO stream(frame, sizeof frame * 8);
        Druvo::Port::CPortUSBBase::WriteFrameHeader(stream, 7, 0, 0);
        const std::uint32_t length = Druvo::Port::CPortUSBBase::CompleteFrame(stream);
        std::int32_t error = 0;
        // Waiting makes sense only if the whole frame went out, since a partial one would bring no
        // answer. OnReadDone clears readPending even while the port is closing, which ends the
        // wait.
        if (m_backend.WriteSync(slot->handle, frame, length, CLOSE_WAIT_MS, error) ==
            static_cast<int>(length))
            m_backend.WaitFor([slot] { return !slot->readPending; }, CLOSE_WAIT_MS);
    }
}

bool CUSBMan::ReadAsync(std::uint32_t index, std::uint8_t* buffer, std::uint32_t length)
{
    SPortSlot& slot = OpenSlot(index);
    // The exchange tests and sets in one step, so two callers cannot both start a read. The flag
    // is up before the submit because the completion may run on the I/O thread before SubmitRead
    // returns; a failed submit takes it back.
    if (slot.readPending.exchange(true))
        throw XUSBException(USB_READ_PENDING, 0);
    std::int32_t error = 0;
    if (!m_backend.SubmitRead(slot.handle, buffer, length, error)) {
        slot.readPending = false;
        throw XUSBException(USB_READ_FAILED, error);
    }
    return true;
}

// Quietly does nothing when the port was closed in the meantime, but still throws if a read is
// already pending or cannot be submitted.
void CUSBMan::ReadNextAsync(std::uint32_t index)
{
    SPortSlot* slot = OccupiedSlot(index);
    if (slot && slot->open && slot->handle != INVALID_HANDLE && !slot->closing)
        ReadAsync(index, slot->readBuffer.data(), READ_SIZE);
}

// The data is copied into the slot's buffer, so the caller may reuse its own as soon as this
// returns. The returned id and userValue come back in OnWritten, which lets the stream match the
// completion to its write.
std::int32_t CUSBMan::WriteAsync(std::uint32_t index, const std::uint8_t* data, std::uint32_t length,
                                 std::uint64_t userValue)
{
    // The slot's buffer holds MAX_WRITE_SIZE bytes, and a longer copy would run past its end.
    if (length > MAX_WRITE_SIZE)
        throw XUSBException(USB_WRITE_FAILED, 0);
    SPortSlot& slot = OpenSlot(index);
    // One write at a time; a write that never completes fails this one
    // instead of holding the GUI thread.
    if (slot.writePending && !m_backend.WaitFor([&slot] { return !slot.writePending; }, WRITE_WAIT_MS))
        throw XUSBException(USB_WRITE_FAILED, ETIMEDOUT);
    // The flag, userValue and transferId are all set before the submit, as OnWriteDone may read
    // them on the I/O thread before SubmitWrite returns.
    slot.writePending = true;
    slot.userValue = userValue;
    slot.transferId = NextTransferId();
    if (length)
        std::memcpy(slot.writeBuffer.data(), data, length);
    std::int32_t error = 0;
    if (!m_backend.SubmitWrite(slot.handle, slot.writeBuffer.data(), length, error)) {
        slot.writePending = false;
        throw XUSBException(USB_WRITE_FAILED, error);
    }
    return slot.transferId;
}

// Gives a pending asynchronous write 100 ms to finish, then writes for up to five seconds. The
// result can be smaller than length, so the caller has to check it; zero bytes count as a failure
// unless length was 0.
std::uint32_t CUSBMan::WriteSync(std::uint32_t index, const std::uint8_t* data, std::uint32_t length)
{
    SPortSlot& slot = OpenSlot(index);
    if (slot.writePending && !m_backend.WaitFor([&slot] { return !slot.writePending; }, SYNC_WRITE_WAIT_MS))
        throw XUSBException(USB_WRITE_FAILED, ETIMEDOUT);
    slot.userValue = 0;
    std::int32_t error = 0;
    const int n = m_backend.WriteSync(slot.handle, data, length, WRITE_WAIT_MS, error);
    if (n < 0 || (n == 0 && length > 0))
        throw XUSBException(USB_WRITE_FAILED, error);
    return static_cast<std::uint32_t>(n);
}

std::uint32_t CUSBMan::ReadSync(std::uint32_t index, std::uint8_t* buffer, std::uint32_t length)
{
    // A length of 0 returns before the port is looked at, so it succeeds even on a closed port.
    if (length == 0)
        return 0;
    SPortSlot& slot = OpenSlot(index);
    std::int32_t error = 0;
    const int n = m_backend.ReadSync(slot.handle, buffer, length, WRITE_WAIT_MS, error);
    // No bytes within the time limit is a failure here, so a normal return always means at least
    // one byte.
    if (n <= 0)
        throw XUSBException(USB_READ_FAILED, error);
    return static_cast<std::uint32_t>(n);
}

// Gives the current value and then steps on: after 0x7FFFFFFD comes 0. The counter is shared by
// all managers and ports, hence the lock.
std::int32_t CUSBMan::NextTransferId()
{
    std::lock_guard<std::mutex> lock(s_transferIdMutex);
    const std::int32_t id = s_nextTransferId;
    s_nextTransferId = id >= LAST_TRANSFER_ID ? 0 : id + 1;
    return id;
}

void CUSBMan::SetNextTransferId(std::int32_t id)
{
    std::lock_guard<std::mutex> lock(s_transferIdMutex);
    s_nextTransferId = id;
}

void CUSBMan::OnReadDone(std::uint32_t key, std::int32_t systemError, std::uint32_t bytes)
{
    if (key >= m_slots.size())
        return;
    SPortSlot& slot = *m_slots[key];
    // Cleared before the closing test, because CancelPending waits for this flag while the port
    // closes.
    slot.readPending = false;
    // A failed read leaves the port silent until it is closed.
    if (slot.closing || systemError != 0)
        return;
    // The stream must use or copy the data before OnRead returns, since the next read fills the
    // same buffer. A read of zero bytes is not passed on, but the next read is still requested.
    IStreamCallback* callback = slot.callback.load();
    if (bytes && callback)
        callback->OnRead(MakeResult(USB_SUCCESS), slot.readBuffer.data(), std::min(bytes, READ_SIZE));
    // The next read starts on the GUI thread.
    const std::uint32_t generation = slot.generation;
    CallAfter([this, key, generation] {
        SPortSlot& s = *m_slots[key];
        // If the port was closed and reopened before this runs, the numbers differ, say 3 against
        // 4. Without the test the old request would start a second read on the new open and report
        // a pending-read error to its stream.
        if (s.generation != generation)
            return;
        try {
            ReadNextAsync(key);
        } catch (const XUSBException& e) {
            if (IStreamCallback* cb = s.callback.load())
                cb->OnResult(e.GetResult());
        }
    });
}

void CUSBMan::OnWriteDone(std::uint32_t key, std::int32_t systemError, std::uint32_t bytes)
{
    if (key >= m_slots.size())
        return;
    SPortSlot& slot = *m_slots[key];
    IStreamCallback* callback = slot.callback.load();
    if (callback && !slot.closing)
        callback->OnWritten(systemError ? MakeResult(USB_WRITE_FAILED, systemError) : MakeResult(USB_SUCCESS),
                            bytes, slot.userValue, slot.transferId);
    // Cleared only after the callback, so that a waiting WriteAsync cannot replace userValue and
    // transferId while they are being reported. For the same reason OnWritten must not itself
    // start a write on this port: it would wait for a flag that is cleared only after it returns.
    slot.writePending = false;
}

void CUSBMan::OnInterruptDone(std::uint32_t key, std::int32_t systemError, const std::uint8_t* data,
                              std::uint32_t length)
{
    if (key >= m_slots.size())
        return;
    SPortSlot& slot = *m_slots[key];
    IStreamCallback* callback = slot.callback.load();
    // Interrupts already run while OpenPort is still at work and may also come in during a close,
    // so a missing callback or a closing port is normal here.
    if (!callback || slot.closing)
        return;
    // An error reaches the stream with null data and length 0, while an empty interrupt without an
    // error is dropped.
    if (systemError)
        callback->OnInterrupt(MakeResult(USB_INTERRUPT_FAILED, systemError), nullptr, 0);
    else if (length)
        callback->OnInterrupt(MakeResult(USB_SUCCESS), data, std::min(length, INTERRUPT_SIZE));
}

// CallAfter moves the timer start to the GUI thread, whichever thread brings the notice.
void CUSBMan::OnDevicesChanged()
{
    // A burst of changes gives one scan, 250 ms after the last.
    CallAfter([this] { StartRescanTimer(250, true); });
}

} // namespace Kestor::USB
