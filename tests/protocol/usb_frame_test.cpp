/*
 * Checks USB framing in both directions: messages are encoded and compared with fixed frames, and
 * good, damaged and nonsensical frames are parsed through a loopback port. A frame is four
 * big-endian words (total length, protocol, version, code), then the payload, then a 16-bit
 * checksum over all that precedes it. Several tests change bytes of the constant frames at fixed
 * offsets and, where the framing must stay valid, pass the result through ReframeUsb before Parse.
 * The outcome is read from the vectors and drop counter of a CTestProtocol, which has to be
 * registered with the port before parsing.
 */
#include "test_family.h"

#include "protocol/crc.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace ProtocolTest;

namespace {

// The smallest frame: 16 header bytes and 2 of checksum with no payload, hence the length word
// 0x12.
const Bytes kProtocolListQuery = {0x00, 0x00, 0x00, 0x12, 0x00, 0x00, 0x00, 0x07, 0x00,
                                  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x67, 0x91};
const Bytes kVersionQuery = {0x00, 0x00, 0x00, 0x12, 0x00, 0x00, 0x00, 0x07, 0x00,
                             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x47, 0xD3};
// Protocol 9, version 3, code 10: A5, 1234, DEADBEEF, "Vesk", block 01 02 03.
const Bytes kFieldsFrame = {0x00, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x03,
                            0x00, 0x00, 0x00, 0x0A, 0xA5, 0x12, 0x34, 0xDE, 0xAD, 0xBE, 0xEF, 0x00,
                            0x00, 0x00, 0x04, 0x56, 0x65, 0x73, 0x6B, 0x00, 0x00, 0x00, 0x03, 0x01,
                            0x02, 0x03, 0x4D, 0x6F};

// m_textLength and m_blockSize stay 0 here, yet kFieldsFrame carries lengths 4 and 3: the encoded
// lengths have to come from the text and the block themselves.
CReqFields SampleFields(CProtocolBase* protocol)
{
    CReqFields msg(protocol);
    msg.m_byte = 0xA5;
    msg.m_half = 0x1234;
    msg.m_word = 0xDEADBEEF;
    std::snprintf(msg.m_text, sizeof msg.m_text, "%s", "Vesk");
    msg.m_block = {1, 2, 3};
    return msg;
}

// Rewrites the length word and checksum after a test changed a frame.
Bytes ReframeUsb(Bytes frame)
{
    // The last two bytes get overwritten by the checksum, so hand-built frames end in two spare
    // zeros, and a frame that was merely cut loses its final two bytes of content.
    const auto n = static_cast<std::uint32_t>(frame.size());
    for (int i = 0; i < 4; ++i)
        frame[i] = static_cast<std::uint8_t>(n >> (24 - 8 * i));
    // The checksum covers the length word too, so it can only be computed after that word is
    // rewritten.
    std::uint16_t reg = 0;
    const int crc = Druvo::CRC::Crc16Value(Druvo::CRC::Crc16(&reg, frame.data(), n - 2));
    frame[n - 2] = static_cast<std::uint8_t>(crc >> 8);
    frame[n - 1] = static_cast<std::uint8_t>(crc);
    return frame;
}

}  // namespace

TEST(UsbFrame, GoldenFramesAreReproducedByteForByte)
{
    CTestUSBPort port;
    // Version 0 replaces the default 3 because the control queries carry 0 in bytes 8 to 11.
    CTestProtocol control(&port, 7, 0);
    CTestProtocol other(&port, 9, 3);
    const struct {
        const char* name;
        Bytes written;
        const Bytes& expected;
    } cases[] = {
        {"protocol-list query", Encode(CQryTest(&control, 2)), kProtocolListQuery},
        {"version query", Encode(CQryTest(&control, 0)), kVersionQuery},
        {"every field kind", Encode(SampleFields(&other)), kFieldsFrame},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.written) << c.name;
}

TEST(UsbFrame, FramesCanBeBuiltWithoutAProtocolObject)
{
    std::uint8_t buffer[8192] = {};
    // This constructor takes the capacity in bits, hence the factor 8.
    CBitStreamO stream(buffer, sizeof buffer * 8);
    CPortUSBBase::WriteFrameHeader(stream, 7, 0, 0);
    EXPECT_EQ(18u, CPortUSBBase::CompleteFrame(stream));
    EXPECT_EQ(kVersionQuery, Bytes(buffer, buffer + 18));
}

TEST(UsbFrame, WriteReturnsTheLengthThatIsSent)
{
    CTestUSBPort port;
    CTestProtocol protocol(&port, 9);
    // Larger than the 40-byte frame on purpose: the comparison with the captured frame fails if
    // the whole buffer is sent instead of the written part.
    Bytes buffer(128, 0);
    CBitStreamO stream(buffer);
    const std::uint32_t length = SampleFields(&protocol).Write(stream);
    EXPECT_EQ(kFieldsFrame.size(), length);
    EXPECT_EQ(0, protocol.Send(stream));
    EXPECT_EQ(0u, protocol.SendSync(stream));
    ASSERT_EQ(2u, port.m_frames.size());
    EXPECT_EQ(kFieldsFrame, port.m_frames[0]);
}

TEST(UsbFrame, MessagesRoundTripThroughTheParser)
{
    CTestUSBPort port;
    CTestProtocol protocol(&port, 9);
    port.RegisterProtocol(&protocol);

    CReqFields sent = SampleFields(&protocol);
    // Exactly MAX_TEXT characters, the longest text that m_text holds uncut beside its terminator.
    std::snprintf(sent.m_text, sizeof sent.m_text, "%s", "A text of exactly 32 characters!");
    sent.m_block.assign(300, 0x5C);
    // The payload is 347 bytes and the frame 365, more than Encode's default buffer of 256.
    EXPECT_EQ(0u, port.Parse(Encode(sent, 512)));
    EXPECT_EQ(0u, port.Parse(Encode(CReqValue(&protocol, 0x80000001u))));
    EXPECT_EQ(0u, port.Parse(Encode(CQryTest(&protocol, 3))));

    ASSERT_EQ(1u, protocol.m_fields.size());
    const CReqFields& got = protocol.m_fields[0];
    EXPECT_EQ(sent.m_byte, got.m_byte);
    EXPECT_EQ(sent.m_half, got.m_half);
    EXPECT_EQ(sent.m_word, got.m_word);
    EXPECT_STREQ(sent.m_text, got.m_text);
    EXPECT_EQ(32u, got.m_textLength);
    EXPECT_EQ(sent.m_block, got.m_block);
    EXPECT_EQ((std::vector<std::uint32_t>{0x80000001u}), protocol.m_values);
    EXPECT_EQ((std::vector<std::uint32_t>{3}), protocol.m_queries);
    EXPECT_EQ(0, protocol.m_dropped);

    ASSERT_EQ(3u, protocol.m_headers.size());
    const SFrameHeader& header = protocol.m_headers[0];
    EXPECT_EQ(9u, header.protocol);
    EXPECT_EQ(3u, header.version);
    EXPECT_EQ(CReqFields::CODE, header.code);
    EXPECT_FALSE(header.sevenBit);
    EXPECT_EQ(1u + 2 + 4 + 4 + 32 + 4 + 300, header.payloadLength);
    EXPECT_EQ(0u, protocol.m_headers[2].payloadLength);  // an 18-byte frame
}

TEST(UsbFrame, LongTextsAreCutAndTheFollowingFieldsStillLineUp)
{
    CTestUSBPort port;
    CTestProtocol protocol(&port, 9);
    port.RegisterProtocol(&protocol);
    // Hand-built: a 40-character string field, then the block.
    Bytes frame(kFieldsFrame.begin(), kFieldsFrame.begin() + 23);
    // The prefix ends at offset 23, after the header (16) and the 1, 2 and 4 byte fields. The
    // reader must keep 32 characters but step over all 40; stopping after 32 would make it take
    // the next four x's, 0x78787878, as the block length.
    const std::string text(40, 'x');
    frame.insert(frame.end(), {0, 0, 0, 40});
    frame.insert(frame.end(), text.begin(), text.end());
    frame.insert(frame.end(), {0, 0, 0, 1, 0x77, 0, 0});
    EXPECT_EQ(0u, port.Parse(ReframeUsb(frame)));
    ASSERT_EQ(1u, protocol.m_fields.size());
    EXPECT_EQ(std::string(32, 'x'), protocol.m_fields[0].m_text);
    EXPECT_EQ(40u, protocol.m_fields[0].m_textLength);
    EXPECT_EQ(Bytes{0x77}, protocol.m_fields[0].m_block);
}

TEST(UsbFrame, DamagedFramesAreRejectedWithTheirCode)
{
    Bytes longer = kProtocolListQuery;
    longer.push_back(0);
    // Index 3 is the low byte of the length word.
    Bytes saysNineteen = kProtocolListQuery;
    saysNineteen[3] = 19;
    // Index 20 lies in the 32-bit field, turning its AD into AC; the old checksum is kept so that
    // it no longer matches.
    Bytes flippedPayload = kFieldsFrame;
    flippedPayload[20] ^= 0x01;
    Bytes badCrc = kVersionQuery;
    badCrc[17] ^= 0x80;
    // The protocol id occupies bytes 4 to 7, high byte first. Both altered frames are reframed in
    // the table, so that length and checksum pass and the id alone is the reason for refusal.
    Bytes protocol16 = kVersionQuery;
    protocol16[7] = 16;
    Bytes hugeProtocol = kVersionQuery;
    hugeProtocol[4] = 0x80;
    Bytes fourBytes = {0, 0, 0, 4};
    // The length word agrees with the size here, so the frame must be refused for being under the
    // 18-byte minimum.
    Bytes seventeen(kProtocolListQuery.begin(), kProtocolListQuery.end() - 1);
    seventeen[3] = 17;

    const struct {
        const char* name;
        Bytes frame;
        std::uint32_t code;
    } cases[] = {
        {"empty", {}, PORT_BUFFER_SIZE_ERROR},
        {"length word only, saying 4", fourBytes, PORT_BUFFER_SIZE_ERROR},
        {"17 bytes saying 17", seventeen, PORT_BUFFER_SIZE_ERROR},
        {"a byte more than the length word", longer, PORT_BUFFER_SIZE_ERROR},
        {"length word 19 for 18 bytes", saysNineteen, PORT_BUFFER_SIZE_ERROR},
        {"one payload bit changed", flippedPayload, PORT_CRC_ERROR},
        {"checksum changed", badCrc, PORT_CRC_ERROR},
        {"protocol 16", ReframeUsb(protocol16), PORT_UNKNOWN_PROTOCOL},
        {"protocol 0x80000000", ReframeUsb(hugeProtocol), PORT_UNKNOWN_PROTOCOL},
    };
    for (const auto& c : cases) {
        CTestUSBPort port;
        CTestProtocol protocol(&port, 9);
        port.RegisterProtocol(&protocol);
        EXPECT_EQ(c.code, port.Parse(c.frame)) << c.name;
        // A rejected frame must not reach the message decoder, so it counts neither as handled nor
        // as dropped.
        EXPECT_TRUE(protocol.m_headers.empty()) << c.name;
        EXPECT_EQ(0, protocol.m_dropped) << c.name;
    }
}

TEST(UsbFrame, FieldsReachingPastThePayloadDropTheMessage)
{
    // Length and checksum are right, but a field inside claims more than the
    // payload holds: the decoder stops at the payload (never reading the
    // checksum or past the frame) and the message is not handled.
    Bytes truncatedString(kFieldsFrame.begin(), kFieldsFrame.begin() + 27);
    truncatedString[26] = 0x7F;  // string length 127 ...
    truncatedString.insert(truncatedString.end(), {'V', 'e', 's', 0, 0});  // ... with 5 bytes left
    Bytes hugeString(kFieldsFrame.begin(), kFieldsFrame.begin() + 23);
    hugeString.insert(hugeString.end(), {0xFF, 0xFF, 0xFF, 0xFF, 'a', 0, 0});
    Bytes truncatedBlock = kFieldsFrame;
    truncatedBlock[34] = 4;  // a block of 4 bytes with 3 left
    Bytes hugeBlock = kFieldsFrame;
    hugeBlock[31] = 0xFF;  // 0xFF000003 bytes
    // Header, the byte and the first half of the 16-bit field, then the checksum.
    Bytes missingWord(kFieldsFrame.begin(), kFieldsFrame.begin() + 20);

    const struct {
        const char* name;
        Bytes frame;
    } cases[] = {
        {"truncated string", truncatedString},
        {"string length 2^32 - 1", hugeString},
        {"truncated data block", truncatedBlock},
        {"block length near 2^32", hugeBlock},
        {"32-bit field cut short", missingWord},
    };
    for (const auto& c : cases) {
        CTestUSBPort port;
        CTestProtocol protocol(&port, 9);
        port.RegisterProtocol(&protocol);
        // Parse still reports success, because the framing is valid; only m_dropped shows that the
        // message was refused.
        EXPECT_EQ(0u, port.Parse(ReframeUsb(c.frame))) << c.name;
        EXPECT_EQ(1, protocol.m_dropped) << c.name;
        EXPECT_TRUE(protocol.m_fields.empty()) << c.name;
    }
}

TEST(UsbFrame, EveryPrefixAndEveryByteFlipIsHandledSafely)
{
    CTestUSBPort port;
    CTestProtocol protocol(&port, 9);
    port.RegisterProtocol(&protocol);
    for (std::size_t n = 0; n < kFieldsFrame.size(); ++n) {
        const Bytes prefix(kFieldsFrame.begin(), kFieldsFrame.begin() + n);
        // From four bytes on, a prefix still declares 40 bytes, and shorter ones lack a full
        // length word.
        EXPECT_EQ(PORT_BUFFER_SIZE_ERROR, port.Parse(prefix)) << n;
        // With the length word and checksum made to match, the message parts
        // that are cut off make it drop; nothing is read outside the bytes.
        if (n >= 18)
            port.Parse(ReframeUsb(prefix));
    }
    for (std::size_t i = 0; i < kFieldsFrame.size(); ++i) {
        for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
            Bytes frame = kFieldsFrame;
            frame[i] ^= flip;
            // A flip in the length word breaks the size check; one anywhere else breaks the
            // checksum match.
            EXPECT_NE(PORT_OK, port.Parse(frame)) << i;
            // Flips in the length word or checksum are left out, since ReframeUsb would overwrite
            // them and restore the original frame. The result of Parse is not compared because it
            // varies: a changed protocol id is refused, while a changed text character still
            // decodes.
            if (i >= 4 && i < frame.size() - 2)
                port.Parse(ReframeUsb(frame)); // well-framed nonsense: decoded within bounds
        }
    }
    EXPECT_GT(protocol.m_dropped, 0);
}

TEST(UsbFrame, OverrunningWritesAreNeverSent)
{
    CTestUSBPort port;
    CTestProtocol protocol(&port, 9);
    Bytes buffer(30, 0);  // the fields frame needs 40
    CBitStreamO stream(buffer);
    SampleFields(&protocol).Write(stream);
    EXPECT_TRUE(stream.IsOverrun());
    // Send reports failure as a negative id, SendSync as a nonzero code.
    EXPECT_EQ(-1, protocol.Send(stream));
    EXPECT_EQ(1u, protocol.SendSync(stream));
    EXPECT_TRUE(port.m_frames.empty());
}
