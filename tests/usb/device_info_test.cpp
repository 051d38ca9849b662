// Device records, filters, the driver list, setup packets, descriptor
// parsing, settings and result texts.
#include "kestor/usb/device_info.h"
#include "kestor/usb/port_usb.h"
#include "kestor/usb/usb_result.h"
#include "kestor/usb/usb_settings.h"

#include <gtest/gtest.h>
#include <libusb.h>
#include <wx/fileconf.h>
#include <wx/sstream.h>

#include <cstring>
#include <vector>

using namespace Kestor::USB;

// A filter pairs a product id with a firmware kind, -2 standing for any in either place, and a
// record must satisfy both. Under filter (5, 1) the first record fails on its kind, 0, and the
// second on its product id, which was not set and so is -1.
TEST(DeviceFilter, AcceptsByProductListAndFirmwareKind)
{
    SDeviceInfo assigned(0), unassigned(1);
    assigned.SetProductId(5);
    assigned.SetFirmwareKind(0);
    unassigned.SetFirmwareKind(1);
    // One array serves as two lists. With count 2 the search gets as far as ANY and both kinds
    // pass; with count 0 no entry is looked at, so an empty list accepts neither record.
    const int ids[] = {3, SDeviceFilter::ANY};
    struct Case {
        SDeviceFilter filter;
        bool assigned, unassigned;
    } cases[] = {
        {SDeviceFilter(-2, -2), true, true},
        {SDeviceFilter(-1, -2), false, true}, // only a product id never assigned
        {SDeviceFilter(5, 0), true, false},
        {SDeviceFilter(5, 1), false, false},
        {SDeviceFilter(-2, ids, 2), true, true}, // ANY after other ids still accepts all
        {SDeviceFilter(-2, ids, 0), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.assigned, assigned.Matches(c.filter));
        EXPECT_EQ(c.unassigned, unassigned.Matches(c.filter));
    }
}

TEST(DeviceInfo, DescribesBuildAndCopiesWithoutProtocols)
{
    SDeviceInfo info(4);
    EXPECT_EQ("Unknown (-1)", info.DescribeBuild().firmwareKind);
    info.SetFirmwareKind(3);
    // Image kind 2 has no name although 4 has one below, so the named values are not a closed
    // range. A number without a name is shown in brackets instead of being dropped.
    info.SetImageKind(2);
    info.SetBuildConfig(5);
    EXPECT_EQ("Unknown (3)", info.DescribeBuild().firmwareKind);
    EXPECT_EQ("Unknown (2)", info.DescribeBuild().imageKind);
    EXPECT_EQ("Unknown (5)", info.DescribeBuild().buildConfig);
    info.SetFirmwareKind(2);
    info.SetImageKind(4);
    info.SetBuildConfig(2);
    EXPECT_EQ("DSP Monitor", info.DescribeBuild().firmwareKind);
    EXPECT_EQ("Update", info.DescribeBuild().imageKind);
    EXPECT_EQ("Checked", info.DescribeBuild().buildConfig);

    info.SetSerialNumber("A1");
    info.SetPortName("Control");
    info.SetProtocolSupported(12, true);
    info.SetProtocolVersion(12, 10);
    // A record made without an index holds 255, the value that stands for no slot. CopyFrom takes
    // over the index and the texts but leaves protocol flags and versions behind, so the copy has
    // to learn its protocols anew.
    SDeviceInfo copy;
    EXPECT_EQ(255, copy.GetDeviceIndex());
    copy.CopyFrom(info);
    EXPECT_EQ("A1", copy.GetSerialNumber());
    EXPECT_EQ(4, copy.GetDeviceIndex());
    EXPECT_FALSE(copy.IsProtocolSupported(12));
    EXPECT_EQ(0u, copy.GetProtocolVersion(12));
    EXPECT_TRUE(info.IsProtocolSupported(12));

    // Reset clears what was learned from the device, such as kind and serial number, but keeps the
    // port name, the slot index and the protocol table. Code that reuses a record must not expect
    // those to be gone.
    info.Reset();
    EXPECT_EQ(-1, info.GetFirmwareKind());
    EXPECT_EQ("", info.GetSerialNumber());
    EXPECT_EQ("Control", info.GetPortName());
    EXPECT_EQ(4, info.GetDeviceIndex());
    EXPECT_TRUE(info.IsProtocolSupported(12));
    // Ids outside the table are refused, never written.
    info.SetProtocolVersion(16, 1);
    EXPECT_EQ(0u, info.GetProtocolVersion(16));
}

TEST(DeviceDriverList, KeepsPathsInOrder)
{
    CUSBDeviceDriverList list;
    list.AddPath("a");
    list.AddPath("b");
    SClassId id{};
    id[0] = 7;
    list.SetInterfaceClass(1, id);
    EXPECT_EQ(1u, list.IndexOf("b"));
    EXPECT_EQ(0u, list.IndexOf("missing")); // as the first entry: Contains tells them apart
    EXPECT_FALSE(list.Contains("missing"));
    EXPECT_FALSE(list.Contains("B"));
    EXPECT_EQ(id, list.GetInterfaceClass(1));
    // Removing the first path moves "b" from index 1 to 0, so an index kept across a removal is
    // stale. Removing a path that is not listed changes nothing.
    list.RemovePath("a");
    list.RemovePath("missing");
    EXPECT_EQ(1u, list.GetCount());
    EXPECT_EQ("b", list.GetPath(0));
    // An index past the end yields an empty text, not an exception or a read outside the list.
    EXPECT_EQ("", list.GetPath(5));
}

TEST(SetupPacket, BuildsAndDecodesTheEightBytes)
{
    // The first argument is the direction: 1 sets bit 7 of the first byte and selects request 6,
    // while 0 below selects request 7. The 16-bit fields go low byte first, so type 3 and index 2
    // form the value 0x0302 and are stored as 2, 3.
    const SSetupPacket s = MakeDescriptorRequest(1, DESCRIPTOR_STRING, 2, 255, LANGUAGE_EN_US);
    EXPECT_EQ((std::array<std::uint8_t, 8>{0x80, 6, 2, 3, 0x09, 0x04, 255, 0}), s.bytes);
    EXPECT_EQ(1u, s.Direction());
    EXPECT_EQ(0u, s.Type());
    EXPECT_EQ(0x0302, s.Value());
    const SSetupPacket d = MakeDescriptorRequest(0, DESCRIPTOR_DEVICE, 0, 18, LANGUAGE_EN_US);
    EXPECT_EQ(7, d.Request());
    EXPECT_EQ(0, d.Index()); // the language goes only into string requests
    // The request type is put together from bit fields: direction 1 in bit 7, vendor type 2 in
    // bits 5 and 6 and recipient 0 in the low bits give 0x80 + 0x40 = 0xC0.
    const SSetupPacket v = MakeVendorDeviceRequest(1, 8, 4, 0);
    EXPECT_EQ(0xC0, v.RequestType());
    EXPECT_EQ(2u, v.Type());
    EXPECT_EQ(4, v.Length());
    // Recipient 1 and direction 0 turn the type byte into 0x41. The endpoint is read from the low
    // byte of 0x0182: 0x82 has bit 7 set, which is direction 1, and the number 2 in its low bits.
    const SSetupPacket i = MakeVendorInterfaceRequest(0, 7, 0x0182, 3, 0x1234);
    EXPECT_EQ(0x41, i.RequestType());
    EXPECT_EQ(1u, i.Recipient());
    EXPECT_EQ(0x34, i.ValueLow());
    EXPECT_EQ(0x12, i.ValueHigh());
    EXPECT_EQ(0x34, i.DeviceAddress());
    EXPECT_EQ(2u, i.EndpointNumber());
    EXPECT_EQ(1u, i.EndpointDirection());
    EXPECT_EQ(i.bytes, SSetupPacket::FromBytes(i.bytes.data()).bytes);
}

TEST(Descriptors, StringDescriptorsStayInsideWhatArrived)
{
    // Byte 0 is the descriptor's length, byte 1 its type, 3, and UTF-16 text follows, low byte
    // first. The text ends at the smaller of the length byte and the count received; a bare
    // two-byte header is a failure, not an empty text.
    struct Case {
        std::vector<std::uint8_t> bytes;
        bool ok;
        std::string text;
    } cases[] = {
        {{8, 3, 'V', 0, 'e', 0, 's', 0}, true, "Ves"},
        {{255, 3, 'A', 0, 'B', 0}, true, "AB"},       // length byte claims more than came back
        {{6, 3, 'A', 0, 'B', 0, 'C', 0}, true, "AB"}, // more came back than the length byte says
        {{7, 3, 'A', 0, 'B', 0, 'C'}, true, "AB"},    // odd length: the half character is dropped
        {{2, 3}, false, ""},
        {{4, 1, 'A', 0}, false, ""},         // not a string descriptor
        {{4, 3, 0xE9, 0}, true, "\xC3\xA9"}, // UTF-16 to UTF-8
    };
    for (const Case& c : cases) {
        // An exact-size heap copy: a read past it is reported by the address sanitizer.
        std::vector<std::uint8_t> copy(c.bytes);
        // The preset text shows that a failed parse leaves the caller's string alone.
        std::string text = "unchanged";
        EXPECT_EQ(c.ok, ParseStringDescriptor(copy.data(), copy.size(), text));
        EXPECT_EQ(c.ok ? c.text : "unchanged", text);
    }
    std::vector<std::uint8_t> full(255, 'x'); // a device text that fills its buffer: no terminator
    EXPECT_EQ(std::string(255, 'x'), ParseDeviceText(full.data(), full.size()));
    full[3] = 0;
    EXPECT_EQ("xxx", ParseDeviceText(full.data(), full.size()));

    // Ids are stored low byte first: 0x0D, 0xF0 at offset 8 is vendor 0xF00D. The serial number's
    // string index is the byte at offset 16.
    std::vector<std::uint8_t> dd = {18, 1, 0, 2, 0, 0, 0, 64, 0x0D, 0xF0, 0x02, 0x01, 0, 1, 1, 2, 3, 1};
    SDeviceDescriptor d;
    ASSERT_TRUE(ParseDeviceDescriptor(dd.data(), dd.size(), d));
    EXPECT_EQ(0xF00D, d.vendorId);
    EXPECT_EQ(0x0102, d.productId);
    EXPECT_EQ(3, d.serialIndex);
    // One byte short of 18 is refused, whatever the length byte inside says.
    EXPECT_FALSE(ParseDeviceDescriptor(dd.data(), 17, d));
}

TEST(Settings, DefaultsLoadAndSave)
{
    const SUSBSettings defaults = SUSBSettings::Defaults();
    EXPECT_EQ(0x3A7C, defaults.vendorId);
    EXPECT_EQ(EDriverKind::Marlo, defaults.KindOfProduct(1));
    // A product missing from the table falls back to WinUsb.
    EXPECT_EQ(EDriverKind::WinUsb, defaults.KindOfProduct(77));

    wxStringInputStream empty("");
    wxFileConfig config(empty);
    EXPECT_EQ(defaults.vendorId, SUSBSettings::Load(&config).vendorId);

    SUSBSettings changed = defaults;
    changed.vendorId = 0x1234;
    // The position in interfaceClasses decides the driver kind, not the id's bytes: entry 2 still
    // means Trace below after its first byte has changed.
    changed.interfaceClasses[2][0] = 0xAB;
    changed.productKinds = {{9, EDriverKind::Trace}};
    changed.Save(&config);
    const SUSBSettings loaded = SUSBSettings::Load(&config);
    EXPECT_EQ(0x1234, loaded.vendorId);
    EXPECT_EQ(changed.interfaceClasses[2], loaded.interfaceClasses[2]);
    EXPECT_EQ(EDriverKind::Trace, loaded.KindOfProduct(9));
    EDriverKind kind;
    ASSERT_TRUE(loaded.KindOfClass(changed.interfaceClasses[2], kind));
    EXPECT_EQ(EDriverKind::Trace, kind);

    // Malformed values keep their defaults.
    config.Write("/USB/VendorId", "0x123456");
    // The keys count from 1 and the array from 0, so InterfaceClass1 is entry 0. The vendor id
    // above is refused because 0x123456 does not fit 16 bits.
    config.Write("/USB/InterfaceClass1", "{not a class}");
    config.Write("/USB/ProductKinds", "1:9");
    const SUSBSettings bad = SUSBSettings::Load(&config);
    EXPECT_EQ(defaults.vendorId, bad.vendorId);
    EXPECT_EQ(defaults.interfaceClasses[0], bad.interfaceClasses[0]);
    EXPECT_EQ(EDriverKind::Marlo, bad.KindOfProduct(1));

    SClassId id;
    EXPECT_TRUE(ParseClassId(FormatClassId(defaults.interfaceClasses[4]), id));
    EXPECT_EQ(defaults.interfaceClasses[4], id);
}

TEST(Results, TextsAndPortMapping)
{
    EXPECT_EQ("Success", GetResultText({0, 0}));
    EXPECT_EQ(std::string("Bulk pipe read failed: ") + libusb_strerror(LIBUSB_ERROR_PIPE),
              GetResultText({7, LIBUSB_ERROR_PIPE}));
    EXPECT_EQ("Unknown result", GetResultText({25, 0}));
    EXPECT_EQ("Unknown result", GetResultText({34, 0}));
    EXPECT_EQ("Unknown error", GetResultText({33, 0}));
    // An exception made without a result carries code 34, which has no text of its own.
    EXPECT_EQ(34u, XUSBException().GetResult().code);

    using Kestor::Port::MapUSBResult;
    using Kestor::Port::UnmapPortResult;
    // From 1 to 24 a port code is the USB code plus 12, so 7 becomes 19. Code 25 shares 36 with
    // 24, and 40 leaves the pattern for 45.
    const std::pair<std::uint32_t, std::uint32_t> map[] = {{0, 0},   {1, 13},  {7, 19},  {24, 36},
                                                           {25, 36}, {26, 38}, {32, 44}, {40, 45}};
    for (const auto& [usb, port] : map)
        EXPECT_EQ(port, MapUSBResult(usb)) << usb;
    // The way back subtracts 12, so 35 gives 23, but 37 gives 24 and not 25: a round trip does not
    // restore every code.
    const std::pair<std::uint32_t, std::uint32_t> back[] = {{0, 0},   {13, 1},  {35, 23}, {36, 24},
                                                            {37, 24}, {38, 26}, {44, 32}, {46, 34}};
    for (const auto& [port, usb] : back)
        EXPECT_EQ(usb, UnmapPortResult(port)) << port;
}
