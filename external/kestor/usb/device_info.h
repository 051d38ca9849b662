// Plain records of the USB layer: the description of one instrument
// interface, the filter that chooses devices, the list of device paths the
// manager knows, the driver kinds, setup packets, and the parsers of the
// descriptors and texts a device returns.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Kestor::USB {

inline constexpr std::uint32_t PROTOCOL_ID_COUNT = 16;
inline constexpr std::uint8_t NO_DEVICE = 255;

// The five ways an instrument interface is reached, in enumeration order.
enum class EDriverKind : std::uint8_t { WinUsb = 0, Generic = 1, Trace = 2, PantelR5 = 3, Marlo = 4 };
inline constexpr std::uint32_t DRIVER_KIND_COUNT = 5;

struct SDriverKindInfo {
    const char* productText;       // product text set first
    const char* portName;          // port name set first
    std::int32_t defaultProductId; // -1: none
    bool eventChannel;             // notifications through the event channel
    bool kernelDriver;             // questioned through the driver's queries (else descriptors only)
};
const SDriverKindInfo& GetDriverKindInfo(EDriverKind kind);

// A device-interface class identifier (16 bytes), written as
// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}".
using SClassId = std::array<std::uint8_t, 16>;
bool ParseClassId(const std::string& text, SClassId& out);
std::string FormatClassId(const SClassId& id);

struct SDeviceFilter {
    SDeviceFilter(int productId, int firmwareKind) : m_productIds{productId}, m_firmwareKind(firmwareKind) {}
    SDeviceFilter(int firmwareKind, const int* ids, std::uint32_t count)
        : m_productIds(ids, ids + count), m_firmwareKind(firmwareKind)
    {
    }

    static constexpr int ANY = -2;

    // True at the first id that is ANY or equals the id; an empty list accepts nothing.
    bool MatchesProduct(int id) const;
    bool MatchesFirmwareKind(int kind) const { return m_firmwareKind == ANY || m_firmwareKind == kind; }
    int GetProductId(std::uint32_t i) const { return i < m_productIds.size() ? m_productIds[i] : -1; }
    std::uint32_t GetCount() const { return static_cast<std::uint32_t>(m_productIds.size()); }
    int GetFirmwareKind() const { return m_firmwareKind; }

private:
    std::vector<int> m_productIds;
    int m_firmwareKind;
};

struct SDeviceInfo {
    explicit SDeviceInfo(std::uint8_t deviceIndex) : m_deviceIndex(deviceIndex) {}
    // The protocol manager's copy: no device.
    SDeviceInfo() : m_deviceIndex(NO_DEVICE) {}

    // Every field and text of the source, with both protocol tables cleared.
    void CopyFrom(const SDeviceInfo& source);
    // Every field back to its start value except the device index, the port
    // name and the protocol tables.
    void Reset();
    bool Matches(const SDeviceFilter& filter) const;

    struct SBuildTexts {
        std::string firmwareKind, imageKind, buildConfig;
    };
    SBuildTexts DescribeBuild() const;

    std::int32_t GetFirmwareKind() const { return m_firmwareKind; }
    void SetFirmwareKind(std::int32_t v) { m_firmwareKind = v; }
    std::uint16_t GetInterfaceNumber() const { return m_interfaceNumber; }
    void SetInterfaceNumber(std::uint16_t v) { m_interfaceNumber = v; }
    std::uint16_t GetHardwareValue() const { return m_hardwareValue; }
    void SetHardwareValue(std::uint16_t v) { m_hardwareValue = v; }
    std::uint16_t GetRequest1Value() const { return m_request1Value; }
    void SetRequest1Value(std::uint16_t v) { m_request1Value = v; }
    std::uint16_t GetImageKind() const { return m_imageKind; }
    void SetImageKind(std::uint16_t v) { m_imageKind = v; }
    std::uint16_t GetBuildConfig() const { return m_buildConfig; }
    void SetBuildConfig(std::uint16_t v) { m_buildConfig = v; }
    std::string GetInterfaceText() const { return m_interfaceText; }
    void SetInterfaceText(const std::string& v) { m_interfaceText = v; }
    std::uint16_t GetVendorId() const { return m_vendorId; }
    void SetVendorId(std::uint16_t v) { m_vendorId = v; }
    std::int32_t GetProductId() const { return m_productId; }
    void SetProductId(std::int32_t v) { m_productId = v; }
    std::uint16_t GetOsVersion() const { return m_osVersion; }
    void SetOsVersion(std::uint16_t v) { m_osVersion = v; }
    std::uint16_t GetBuildNumber() const { return m_buildNumber; }
    void SetBuildNumber(std::uint16_t v) { m_buildNumber = v; }
    std::uint32_t GetCapabilityValue() const { return m_capabilityValue; }
    void SetCapabilityValue(std::uint32_t v) { m_capabilityValue = v; }
    bool UsesEventChannel() const { return m_eventChannel; }
    void SetEventChannel(bool v) { m_eventChannel = v; }
    std::string GetPortName() const { return m_portName; }
    void SetPortName(const std::string& v) { m_portName = v; }
    std::string GetManufacturer() const { return m_manufacturer; }
    void SetManufacturer(const std::string& v) { m_manufacturer = v; }
    std::string GetProductName() const { return m_productName; }
    void SetProductName(const std::string& v) { m_productName = v; }
    std::string GetSerialNumber() const { return m_serialNumber; }
    void SetSerialNumber(const std::string& v) { m_serialNumber = v; }
    std::uint8_t GetDeviceIndex() const { return m_deviceIndex; }
    void SetDeviceIndex(std::uint8_t v) { m_deviceIndex = v; }
    bool IsDriverTooOld() const { return m_driverTooOld; }
    void SetDriverTooOld(bool v) { m_driverTooOld = v; }
    bool IsInUse() const { return m_inUse; }
    void SetInUse(bool v) { m_inUse = v; }

    // Protocol tables by protocol id; ids outside 0..15 read as unsupported / 0.
    bool IsProtocolSupported(std::uint32_t id) const
    {
        return id < PROTOCOL_ID_COUNT && m_protocolSupported[id];
    }
    void SetProtocolSupported(std::uint32_t id, bool flag);
    std::uint32_t GetProtocolVersion(std::uint32_t id) const
    {
        return id < PROTOCOL_ID_COUNT ? m_protocolVersion[id] : 0;
    }
    void SetProtocolVersion(std::uint32_t id, std::uint32_t version);
    void ClearProtocols();

private:
    std::int32_t m_firmwareKind = -1;
    std::uint16_t m_interfaceNumber = 0;
    std::uint16_t m_hardwareValue = 0;
    std::uint16_t m_request1Value = 0;
    std::uint16_t m_imageKind = 0;
    std::uint16_t m_buildConfig = 0;
    std::string m_interfaceText;
    std::uint16_t m_vendorId = 0;
    std::int32_t m_productId = -1;
    std::uint16_t m_osVersion = 0;
    std::uint16_t m_buildNumber = 0;
    std::uint32_t m_capabilityValue = 0;
    bool m_eventChannel = false;
    std::string m_portName;
    std::string m_manufacturer;
    std::string m_productName;
    std::string m_serialNumber;
    std::uint8_t m_deviceIndex;
    bool m_driverTooOld = false;
    bool m_inUse = false;
    std::array<bool, PROTOCOL_ID_COUNT> m_protocolSupported{};
    std::array<std::uint32_t, PROTOCOL_ID_COUNT> m_protocolVersion{};
};

// The device paths the manager knows, in discovery order.
class CUSBDeviceDriverList {
public:
    virtual ~CUSBDeviceDriverList() = default;

    void AddPath(const std::string& path);
    void SetInterfaceClass(std::uint32_t position, const SClassId& id);
    SClassId GetInterfaceClass(std::uint32_t position) const;
    // Position of the path; 0 when it is missing (test Contains first).
    std::uint32_t IndexOf(const std::string& path) const;
    bool Contains(const std::string& path) const;
    void RemovePath(const std::string& path);
    void Clear() { m_entries.clear(); }
    std::uint32_t GetCount() const { return static_cast<std::uint32_t>(m_entries.size()); }
    std::string GetPath(std::uint32_t position) const;

private:
    struct SEntry {
        std::string path;
        SClassId interfaceClass{};
    };
    std::vector<SEntry> m_entries;
};

// The 8-byte setup packet of a control transfer (16-bit fields little-endian).
struct SSetupPacket {
    std::array<std::uint8_t, 8> bytes{};

    static SSetupPacket FromBytes(const std::uint8_t* data);

    std::uint8_t RequestType() const { return bytes[0]; }
    std::uint32_t Direction() const { return bytes[0] >> 7; }
    std::uint32_t Type() const { return (bytes[0] >> 5) & 3u; }
    std::uint32_t Recipient() const { return bytes[0] & 0x1Fu; }
    std::uint8_t Request() const { return bytes[1]; }
    std::uint16_t Value() const { return static_cast<std::uint16_t>(bytes[2] | bytes[3] << 8); }
    std::uint8_t ValueLow() const { return bytes[2]; }
    std::uint8_t ValueHigh() const { return bytes[3]; }
    std::uint8_t DeviceAddress() const { return bytes[2] & 0x7Fu; }
    std::uint16_t Index() const { return static_cast<std::uint16_t>(bytes[4] | bytes[5] << 8); }
    std::uint8_t IndexLow() const { return bytes[4]; }
    std::uint32_t EndpointNumber() const { return Index() & 0x0Fu; }
    std::uint32_t EndpointDirection() const { return (Index() >> 7) & 1u; }
    std::uint16_t Length() const { return static_cast<std::uint16_t>(bytes[6] | bytes[7] << 8); }
};

inline constexpr std::uint8_t DESCRIPTOR_DEVICE = 1;
inline constexpr std::uint8_t DESCRIPTOR_STRING = 3;
inline constexpr std::uint16_t LANGUAGE_EN_US = 0x0409;

SSetupPacket MakeDescriptorRequest(std::uint32_t direction, std::uint8_t type, std::uint8_t index,
                                   std::uint16_t length, std::uint16_t language);
SSetupPacket MakeVendorDeviceRequest(std::uint32_t direction, std::uint8_t request, std::uint16_t length,
                                     std::uint16_t value);
SSetupPacket MakeVendorInterfaceRequest(std::uint32_t direction, std::uint8_t request, std::uint16_t index,
                                        std::uint16_t length, std::uint16_t value);

struct SDeviceDescriptor {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint8_t manufacturerIndex = 0;
    std::uint8_t productIndex = 0;
    std::uint8_t serialIndex = 0;
};
// Only a whole 18-byte device descriptor is accepted.
bool ParseDeviceDescriptor(const std::uint8_t* data, std::size_t received, SDeviceDescriptor& out);
// A string descriptor as received: the text from byte 2 up to the smaller of
// its own length byte and the bytes received, UTF-16LE turned into UTF-8.
// False when it holds no character.
bool ParseStringDescriptor(const std::uint8_t* data, std::size_t received, std::string& out);
// An 8-bit device text of the given received length: it ends at its first
// zero byte or at the received length, whichever comes first.
std::string ParseDeviceText(const std::uint8_t* data, std::size_t received);

} // namespace Kestor::USB
