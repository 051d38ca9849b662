/*
 * Checks the MIDI frame layout: a 7-byte header, a payload whose 16- and 32-bit fields are packed
 * into 7-bit bytes, and a 2-byte trailer. Two fixed frames anchor the layout; other tests encode
 * messages or damage a fixed frame and parse the result. The parse code covers the frame alone,
 * and a message dropped for a short payload still gives 0, so the tests also look at what the
 * protocol object recorded.
 */
#include "test_family.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace ProtocolTest;

namespace {

// Protocol 7, version 0, code 5 carrying the 32-bit value 1, for all devices.
const Bytes kValueFrame = {0xF0, 0x7D, 0x7F, 0x7F, 0x07, 0x00, 0x05, 0x00,
                           0x00, 0x00, 0x00, 0x08, 0x42, 0xF7};
// Protocol 7, version 0, code 2, no payload.
const Bytes kQueryFrame = {0xF0, 0x7D, 0x7F, 0x7F, 0x07, 0x00, 0x02, 0x4F, 0xF7};

// Puts the right checksum byte on a frame a test changed.
Bytes ReframeMidi(Bytes frame)
{
    // The checksum covers what stands before the last two bytes, which are the checksum itself and
    // the closing 0xF7, so the frame needs at least two bytes.
    frame[frame.size() - 2] = CPortMIDIBase::Checksum(frame.data(), static_cast<std::uint32_t>(frame.size() - 2));
    return frame;
}

}  // namespace

TEST(MidiFrame, GoldenFramesAreReproducedByteForByte)
{
    CTestMIDIPort port(0x7F);
    CTestProtocol control(&port, 7, 0);
    // The value's 32 bits go into five 7-bit bytes, 35 bits, with three zero bits at the end: 1
    // becomes 00 00 00 00 08.
    EXPECT_EQ(kValueFrame, Encode(CReqValue(&control, 1)));
    EXPECT_EQ(kQueryFrame, Encode(CQryTest(&control, 2)));
    // The header bytes are written whole, not cut to seven bits.
    CTestProtocol wide(&port, 9, 0x85);
    const Bytes frame = Encode(CQryTest(&wide, 0x90));
    EXPECT_EQ(0x85, frame[5]);
    EXPECT_EQ(0x90, frame[6]);
}

TEST(MidiFrame, PackedFieldsTakeWholeSevenBitBytes)
{
    Bytes buffer(8, 0);
    CBitStreamO out(buffer);
    out.WriteU8(0xAA);
    // The return value is the position before the field, 8 bits; the field then takes 3 bytes.
    EXPECT_EQ(8u, CMsgBase::WritePackedU16(out, 0x1234));
    EXPECT_EQ(32u, out.GetPosition());
    EXPECT_EQ(32u, CMsgBase::WritePackedU32(out, 0x89ABCDEF));
    EXPECT_EQ(72u, out.GetPosition());  // past the 8 bytes: the last one is dropped
    EXPECT_TRUE(out.IsOverrun());

    // Nine bytes are just enough: 1 plain, 3 for the 16-bit field and 5 for the 32-bit one.
    Bytes roomy(9, 0);
    CBitStreamO fits(roomy);
    fits.WriteU8(0xAA);
    CMsgBase::WritePackedU16(fits, 0x1234);
    CMsgBase::WritePackedU32(fits, 0x89ABCDEF);
    EXPECT_FALSE(fits.IsOverrun());
    // Starts at 1 because byte 0 is the plain 0xAA, whose top bit is set.
    for (std::size_t i = 1; i < roomy.size(); ++i)
        EXPECT_EQ(0, roomy[i] & 0x80) << i;

    CBitStreamI in(roomy);
    EXPECT_EQ(0xAAu, in.ReadU8());
    EXPECT_EQ(0x1234u, CMsgBase::ReadPackedU16(in));
    EXPECT_EQ(32u, in.GetPosition());
    EXPECT_EQ(0x89ABCDEFu, CMsgBase::ReadPackedU32(in));
    EXPECT_EQ(72u, in.GetPosition());
    EXPECT_FALSE(in.IsOverrun());
}

TEST(MidiFrame, MessagesRoundTripSevenBit)
{
    CTestMIDIPort port(5);
    CTestProtocol protocol(&port, 9, 2);
    port.RegisterProtocol(&protocol);

    CReqFields sent(&protocol);
    sent.m_byte = 0x42;
    sent.m_half = 0xFFFF;
    sent.m_word = 0xCAFEF00D;
    std::snprintf(sent.m_text, sizeof sent.m_text, "%s", "seven");
    EXPECT_EQ(0u, port.Parse(Encode(sent)));
    EXPECT_EQ(0u, port.Parse(Encode(CReqValue(&protocol, 0xFFFFFFFFu))));
    EXPECT_EQ(0u, port.Parse(Encode(CQryTest(&protocol, 1))));

    ASSERT_EQ(1u, protocol.m_fields.size());
    EXPECT_EQ(0x42u, protocol.m_fields[0].m_byte);
    EXPECT_EQ(0xFFFFu, protocol.m_fields[0].m_half);
    EXPECT_EQ(0xCAFEF00Du, protocol.m_fields[0].m_word);
    EXPECT_STREQ("seven", protocol.m_fields[0].m_text);
    EXPECT_EQ((std::vector<std::uint32_t>{0xFFFFFFFFu}), protocol.m_values);
    ASSERT_EQ(3u, protocol.m_headers.size());
    EXPECT_TRUE(protocol.m_headers[0].sevenBit);
    EXPECT_EQ(5u, protocol.m_headers[1].payloadLength);
    EXPECT_EQ(0u, protocol.m_headers[2].payloadLength);  // the smallest frame, 9 bytes
}

// 0x7F is accepted on either side. No protocol is registered here, and an accepted frame still
// gives PORT_OK, so the result depends on the device check alone.
TEST(MidiFrame, DeviceIdsAreMatchedUnlessEitherSideIsAll)
{
    const struct {
        std::uint8_t portDevice;
        std::uint8_t frameDevice;
        std::uint32_t code;
    } cases[] = {
        {0x7F, 0x00, PORT_OK}, {0x7F, 0x33, PORT_OK}, {5, 5, PORT_OK},
        {5, 0x7F, PORT_OK},    {5, 6, PORT_MIDI_WRONG_DEVICE},
    };
    for (const auto& c : cases) {
        CTestMIDIPort port(c.portDevice);
        Bytes frame = kQueryFrame;
        frame[3] = c.frameDevice;
        // The device byte is part of the checksum, so it has to be redone; otherwise a changed
        // byte would end in PORT_CRC_ERROR.
        EXPECT_EQ(c.code, port.Parse(ReframeMidi(frame)))
            << int(c.portDevice) << " receiving " << int(c.frameDevice);
    }
}

TEST(MidiFrame, DamagedFramesAreRejectedWithTheirCode)
{
    Bytes otherMaker = kQueryFrame;
    otherMaker[1] = 0x41;
    Bytes lowBit = kQueryFrame;
    lowBit[7] ^= 0x01;
    Bytes changedPayload = kValueFrame;
    // The packed value goes from 1 to 2 while the checksum stays that of the old bytes.
    changedPayload[11] = 0x10;
    // Ids end at 15. The checksum is redone in the table below, so the frame gets as far as the
    // protocol check.
    Bytes protocol16 = kQueryFrame;
    protocol16[4] = 16;
    Bytes makerAndDevice = kQueryFrame;  // the manufacturer is checked first
    makerAndDevice[1] = 0;
    makerAndDevice[3] = 6;
    Bytes deviceAndCrc = kQueryFrame;  // then the device, before the checksum
    deviceAndCrc[3] = 6;
    deviceAndCrc[7] ^= 1;

    const struct {
        const char* name;
        Bytes frame;
        std::uint32_t code;
    } cases[] = {
        {"empty", {}, PORT_BUFFER_SIZE_ERROR},
        {"eight bytes", Bytes(kQueryFrame.begin(), kQueryFrame.end() - 1), PORT_BUFFER_SIZE_ERROR},
        {"one byte", {0xF0}, PORT_BUFFER_SIZE_ERROR},
        {"other manufacturer", otherMaker, PORT_MIDI_WRONG_MANUFACTURER},
        {"checksum lowest bit", lowBit, PORT_CRC_ERROR},
        {"payload changed", changedPayload, PORT_CRC_ERROR},
        {"protocol 16", ReframeMidi(protocol16), PORT_UNKNOWN_PROTOCOL},
        {"manufacturer before device", makerAndDevice, PORT_MIDI_WRONG_MANUFACTURER},
        {"device before checksum", deviceAndCrc, PORT_MIDI_WRONG_DEVICE},
    };
    for (const auto& c : cases) {
        CTestMIDIPort port(5);
        CTestProtocol protocol(&port, 7, 0);
        protocol.SetVersion(3);
        port.RegisterProtocol(&protocol);
        EXPECT_EQ(c.code, port.Parse(c.frame)) << c.name;
        EXPECT_TRUE(protocol.m_headers.empty()) << c.name;
    }
}

// Cuts the five payload bytes down to 4, 3, 2, 1 and 0. The frame itself is valid, so Parse gives
// 0, and the failed decoding shows in m_dropped instead. With one byte cut, the trailer could fill
// the gap if reading didn't stop at the payload's end.
TEST(MidiFrame, ShortPayloadsDropTheMessageWithoutReadingTheTrailer)
{
    CTestMIDIPort port(0x7F);
    CTestProtocol protocol(&port, 7, 0);
    port.RegisterProtocol(&protocol);
    for (std::size_t cut = 1; cut <= 5; ++cut) {
        Bytes frame(kValueFrame.begin(), kValueFrame.begin() + 7 + 5 - cut);
        // The 0 keeps the checksum's place until ReframeMidi fills it.
        frame.insert(frame.end(), {0, 0xF7});
        frame[5] = 2;  // a version the test family accepts
        EXPECT_EQ(0u, port.Parse(ReframeMidi(frame))) << cut;
    }
    EXPECT_EQ(5, protocol.m_dropped);
    EXPECT_TRUE(protocol.m_values.empty());
}

TEST(MidiFrame, ErrorTextsComeFromTheDerivedPort)
{
    CTestMIDIPort port(1);
    EXPECT_STREQ("Wrong manufacturer", port.GetErrorText({PORT_MIDI_WRONG_MANUFACTURER, 0}));
    EXPECT_STREQ("Wrong device", port.GetErrorText({PORT_MIDI_WRONG_DEVICE, 0}));
    // This text comes from the shared base, as the test port itself would answer MIDI error for
    // that code.
    EXPECT_STREQ("Message CRC error", port.GetErrorText({PORT_CRC_ERROR, 0}));
    EXPECT_EQ(7u, port.GetHeaderSize());
    EXPECT_EQ(2u, port.GetTrailerSize());
    EXPECT_TRUE(port.IsSevenBit());
}
