/*
 * Translates between raw USB data and the program's own records: it builds control-request
 * packets, checks and decodes descriptors and class identifiers, and keeps and describes device
 * and driver records. The packet builders for descriptor and vendor requests end in MakePacket,
 * which fixes the byte order. Parsers with an output parameter write it only on success, so a
 * caller's old value survives a failure. Access by position or id is range-checked: a bad one
 * reads as a default and is ignored on writing.
 */
#include "kestor/usb/device_info.h"

#include <algorithm>
#include <cstdio>

namespace Kestor::USB {
namespace {

// Rows are looked up by the numeric value of EDriverKind, so their order must follow that enum;
// row 0 also serves values out of range.
const SDriverKindInfo kDriverKinds[DRIVER_KIND_COUNT] = {
    {"WinUSB Driver", "Control", 3, true, false},
    {"Morvane Generic USB Driver", "Control", 3, true, true},
    {"Morvane Generic Trace USB Driver", "Trace", -1, true, true},
    {"Vesk Pantel R5", "Control", 2, true, true},
    {"Vesk Marlo", "Control", 1, false, true},
};

std::string Unknown(int value)
{
    char text[32];
    std::snprintf(text, sizeof text, "Unknown (%d)", value);
    return text;
}

// Handles values up to 0xFFFF in one to three bytes; 0xE9 becomes C3 A9. Surrogates are not
// checked here, so the caller replaces them beforehand.
void AppendUtf8(std::string& out, std::uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

SSetupPacket MakePacket(std::uint8_t type, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                        std::uint16_t length)
{
    SSetupPacket p;
    // Two-byte fields go low byte first, so a length of 0x0102 is stored as 02 01, whatever the
    // host's byte order.
    p.bytes = {type,
               request,
               static_cast<std::uint8_t>(value),
               static_cast<std::uint8_t>(value >> 8),
               static_cast<std::uint8_t>(index),
               static_cast<std::uint8_t>(index >> 8),
               static_cast<std::uint8_t>(length),
               static_cast<std::uint8_t>(length >> 8)};
    return p;
}

} // namespace

const SDriverKindInfo& GetDriverKindInfo(EDriverKind kind)
{
    const auto i = static_cast<std::uint32_t>(kind);
    return kDriverKinds[i < DRIVER_KIND_COUNT ? i : 0];
}

bool ParseClassId(const std::string& text, SClassId& out)
{
    // {8-4-4-4-12}: the dashes and braces are required, the digits are bytes in text order.
    if (text.size() != 38 || text.front() != '{' || text.back() != '}')
        return false;
    SClassId id{};
    std::size_t byte = 0;
    for (std::size_t i = 1; i < 37;) {
        // The dashes split the digits into groups of even length, so a two-digit pair never
        // straddles a dash in valid text, and i + 1 stays short of the closing brace.
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (text[i] != '-')
                return false;
            ++i;
            continue;
        }
        const int hi = HexDigit(text[i]);
        const int lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0 || byte >= id.size())
            return false;
        // No field is byte-swapped: 12345678 at the start gives 12 34 56 78, unlike the
        // little-endian layout of a Windows GUID in memory.
        id[byte++] = static_cast<std::uint8_t>(hi << 4 | lo);
        i += 2;
    }
    if (byte != id.size())
        return false;
    out = id;
    return true;
}

std::string FormatClassId(const SClassId& id)
{
    // The text takes 38 characters and a terminator, 39 of the 40 bytes. Digits come out in upper
    // case, so an id parsed from lower case does not come back letter for letter.
    char text[40];
    std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  id[0], id[1], id[2], id[3], id[4], id[5], id[6], id[7], id[8], id[9], id[10], id[11],
                  id[12], id[13], id[14], id[15]);
    return text;
}

bool SDeviceFilter::MatchesProduct(int id) const
{
    // A single ANY in the list accepts every product; an empty list accepts none.
    return std::any_of(m_productIds.begin(), m_productIds.end(), [id](int p) { return p == ANY || p == id; });
}

void SDeviceInfo::CopyFrom(const SDeviceInfo& source)
{
    *this = source;
    ClearProtocols();
}

void SDeviceInfo::Reset()
{
    // Unlike CopyFrom, this keeps the protocol tables, along with the index and the port name.
    // Everything else returns to its initial value, so a member added later is reset unless it is
    // carried over here.
    SDeviceInfo fresh(m_deviceIndex);
    fresh.m_portName = m_portName;
    fresh.m_protocolSupported = m_protocolSupported;
    fresh.m_protocolVersion = m_protocolVersion;
    *this = fresh;
}

bool SDeviceInfo::Matches(const SDeviceFilter& filter) const
{
    return filter.MatchesProduct(m_productId) && filter.MatchesFirmwareKind(m_firmwareKind);
}

SDeviceInfo::SBuildTexts SDeviceInfo::DescribeBuild() const
{
    SBuildTexts t;
    switch (m_firmwareKind) {
    case 0:
        t.firmwareKind = "Main";
        break;
    case 1:
        t.firmwareKind = "Trace";
        break;
    case 2:
        t.firmwareKind = "DSP Monitor";
        break;
    default:
        t.firmwareKind = Unknown(m_firmwareKind);
    }
    switch (m_imageKind) {
    case 0:
        t.imageKind = "OS";
        break;
    case 1:
        t.imageKind = "Test";
        break;
    // The known values are not contiguous: 2 and 3 reach the default and read Unknown (2) and
    // Unknown (3).
    case 4:
        t.imageKind = "Update";
        break;
    default:
        t.imageKind = Unknown(m_imageKind);
    }
    switch (m_buildConfig) {
    case 0:
        t.buildConfig = "Release";
        break;
    case 1:
        t.buildConfig = "Debug";
        break;
    case 2:
        t.buildConfig = "Checked";
        break;
    default:
        t.buildConfig = Unknown(m_buildConfig);
    }
    return t;
}

void SDeviceInfo::SetProtocolSupported(std::uint32_t id, bool flag)
{
    if (id < PROTOCOL_ID_COUNT)
        m_protocolSupported[id] = flag;
}

void SDeviceInfo::SetProtocolVersion(std::uint32_t id, std::uint32_t version)
{
    if (id < PROTOCOL_ID_COUNT)
        m_protocolVersion[id] = version;
}

void SDeviceInfo::ClearProtocols()
{
    m_protocolSupported.fill(false);
    m_protocolVersion.fill(0);
}

void CUSBDeviceDriverList::AddPath(const std::string& path)
{
    m_entries.push_back({path, {}});
}

void CUSBDeviceDriverList::SetInterfaceClass(std::uint32_t position, const SClassId& id)
{
    if (position < m_entries.size())
        m_entries[position].interfaceClass = id;
}

SClassId CUSBDeviceDriverList::GetInterfaceClass(std::uint32_t position) const
{
    return position < m_entries.size() ? m_entries[position].interfaceClass : SClassId{};
}

std::uint32_t CUSBDeviceDriverList::IndexOf(const std::string& path) const
{
    for (std::uint32_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].path == path)
            return i;
    // An absent path gives 0 as well, the same as the first entry, so ask Contains when the path
    // may be missing.
    return 0;
}

bool CUSBDeviceDriverList::Contains(const std::string& path) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const SEntry& e) { return e.path == path; });
}

void CUSBDeviceDriverList::RemovePath(const std::string& path)
{
    // AddPath accepts duplicates and only the first match goes; later entries move down one, so
    // positions a caller holds may shift.
    auto it =
        std::find_if(m_entries.begin(), m_entries.end(), [&](const SEntry& e) { return e.path == path; });
    if (it != m_entries.end())
        m_entries.erase(it);
}

std::string CUSBDeviceDriverList::GetPath(std::uint32_t position) const
{
    return position < m_entries.size() ? m_entries[position].path : std::string();
}

SSetupPacket SSetupPacket::FromBytes(const std::uint8_t* data)
{
    SSetupPacket p;
    std::copy(data, data + 8, p.bytes.begin());
    return p;
}

SSetupPacket MakeDescriptorRequest(std::uint32_t direction, std::uint8_t type, std::uint8_t index,
                                   std::uint16_t length, std::uint16_t language)
{
    // Direction 1 gives request type 0x80 with request 6, a read; 0 gives 0x00 with 7, a write.
    // Type 3 with index 2 packs into the value 0x0302.
    return MakePacket(static_cast<std::uint8_t>((direction & 1u) << 7), direction ? 6 : 7,
                      static_cast<std::uint16_t>(type << 8 | index), type == DESCRIPTOR_STRING ? language : 0,
                      length);
}

SSetupPacket MakeVendorDeviceRequest(std::uint32_t direction, std::uint8_t request, std::uint16_t length,
                                     std::uint16_t value)
{
    return MakePacket(static_cast<std::uint8_t>((direction & 1u) << 7 | 0x40), request, value, 0, length);
}

SSetupPacket MakeVendorInterfaceRequest(std::uint32_t direction, std::uint8_t request, std::uint16_t index,
                                        std::uint16_t length, std::uint16_t value)
{
    // The low bit of 0x41 addresses an interface instead of the device, and the index field then
    // carries its number.
    return MakePacket(static_cast<std::uint8_t>((direction & 1u) << 7 | 0x41), request, value, index, length);
}

bool ParseDeviceDescriptor(const std::uint8_t* data, std::size_t received, SDeviceDescriptor& out)
{
    if (!data || received != 18 || data[0] != 18 || data[1] != DESCRIPTOR_DEVICE)
        return false;
    out.vendorId = static_cast<std::uint16_t>(data[8] | data[9] << 8);
    out.productId = static_cast<std::uint16_t>(data[10] | data[11] << 8);
    out.manufacturerIndex = data[14];
    out.productIndex = data[15];
    out.serialIndex = data[16];
    return true;
}

bool ParseStringDescriptor(const std::uint8_t* data, std::size_t received, std::string& out)
{
    if (!data || received < 4 || data[1] != DESCRIPTOR_STRING)
        return false;
    // Neither the length byte nor the transfer may take the text past the other.
    const std::size_t end = std::min<std::size_t>(data[0], received) & ~std::size_t{1};
    std::string text;
    // Starts behind the two header bytes. With a length byte of 8 but only 7 bytes received, end
    // is 6 and two characters are read.
    for (std::size_t i = 2; i + 1 < end; i += 2) {
        std::uint32_t c = static_cast<std::uint32_t>(data[i] | data[i + 1] << 8);
        if (c >= 0xD800 && c <= 0xDFFF)
            c = '?'; // no surrogate pairs in a device text
        AppendUtf8(text, c);
    }
    if (text.empty())
        return false;
    out = text;
    return true;
}

std::string ParseDeviceText(const std::uint8_t* data, std::size_t received)
{
    if (!data)
        return {};
    // Without a zero byte the text runs to the end of the transfer, so no terminator is needed;
    // the bytes are passed on unconverted.
    const std::uint8_t* end = std::find(data, data + received, std::uint8_t{0});
    return std::string(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(end));
}

} // namespace Kestor::USB
