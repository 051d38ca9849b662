/*
 * Checks the port's table of protocols and what passes through it: registration by id, delivery of
 * parsed frames, notices and error texts. Protocol objects have two roles here: one merely lends
 * its id and version to messages being encoded, while a registered one receives and records them.
 * A frame that finds no receiver, or that its receiver ignores, still counts as success, so the
 * records are checked beside the return code.
 */
#include "test_family.h"

#include "protocol/port/protocol_dummy.h"

#include <gtest/gtest.h>

using namespace ProtocolTest;

namespace {
// A frame of 18 bytes, header and trailer without payload, from which the port reads protocol 7
// and code 2.
const Bytes kQuery = {0x00, 0x00, 0x00, 0x12, 0x00, 0x00, 0x00, 0x07, 0x00,
                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x67, 0x91};
}

TEST(Port, EveryPlaceStartsEmptyAndRegistrationReplaces)
{
    CTestUSBPort port;
    for (std::uint32_t id = 0; id < PROTOCOL_COUNT; ++id) {
        EXPECT_FALSE(port.IsProtocolRegistered(id));
        EXPECT_EQ(0u, port.GetProtocolVersion(id));
    }
    CTestProtocol first(&port, 12, 10);
    CTestProtocol second(&port, 12, 4);
    EXPECT_EQ(12u, port.RegisterProtocol(&first));
    EXPECT_TRUE(port.IsProtocolRegistered(12));
    EXPECT_EQ(10u, port.GetProtocolVersion(12));
    // Both objects have id 12, so second takes the place of first, and the version reported
    // changes from 10 to 4.
    EXPECT_EQ(12u, port.RegisterProtocol(&second));
    EXPECT_FALSE(port.IsRegistered(&first));
    EXPECT_TRUE(port.IsRegistered(&second));
    EXPECT_EQ(4u, port.GetProtocolVersion(12));
    // Unregistering either object empties the place.
    port.UnregisterProtocol(&first);
    EXPECT_FALSE(port.IsProtocolRegistered(12));
    EXPECT_FALSE(port.IsRegistered(nullptr));
    // Ids beyond the table are answered like empty places.
    EXPECT_FALSE(port.IsProtocolRegistered(16));
    EXPECT_EQ(0u, port.GetProtocolVersion(99));
}

// 16 is the first id past the table, whose last is 15. A refused registration gives 0xFFFFFFFF
// instead of the id.
TEST(Port, IdsOutsideTheTableAreRefused)
{
    CTestUSBPort port;
    CTestProtocol outside(&port, 16);
    EXPECT_EQ(0xFFFFFFFFu, port.RegisterProtocol(&outside));
    EXPECT_EQ(0xFFFFFFFFu, port.RegisterProtocol(nullptr));
    EXPECT_FALSE(port.IsRegistered(&outside));
    port.UnregisterProtocol(&outside);
    port.UnregisterProtocol(nullptr);
    for (std::uint32_t id = 0; id < PROTOCOL_COUNT; ++id)
        EXPECT_FALSE(port.IsProtocolRegistered(id));
}

TEST(Port, FramesForEmptyPlacesAreDroppedAsSuccess)
{
    CTestUSBPort port;
    CTestProtocol other(&port, 6, 3);
    port.RegisterProtocol(&other);
    EXPECT_EQ(PORT_OK, port.Parse(kQuery));  // protocol 7 has no one registered
    EXPECT_TRUE(other.m_headers.empty());
    // The header is kept although the frame went to no one.
    EXPECT_EQ(7u, port.GetLastHeader().protocol);
    EXPECT_EQ(2u, port.GetLastHeader().code);
}

TEST(Port, DispatchRefusesVersionsAndIgnoresUnknownCodes)
{
    CTestUSBPort port;
    CTestProtocol sender(&port, 9, 1);  // version 1: refused by the family
    CTestProtocol receiver(&port, 9, 3);
    port.RegisterProtocol(&receiver);
    EXPECT_EQ(PORT_OK, port.Parse(Encode(CReqValue(&sender, 7))));
    // The receiver has version 3 but takes 2 as well, as CTestProtocol goes by the frame's
    // version. The change affects frames encoded from here on.
    sender.SetVersion(2);
    EXPECT_EQ(PORT_OK, port.Parse(Encode(CQryTest(&sender, 4))));  // no message has code 4
    EXPECT_TRUE(receiver.m_headers.empty());
    EXPECT_EQ(PORT_OK, port.Parse(Encode(CReqValue(&sender, 7))));
    EXPECT_EQ((std::vector<std::uint32_t>{7}), receiver.m_values);
    EXPECT_EQ(2u, receiver.m_headers.at(0).version);
}

TEST(Port, NotificationsReachEveryRegisteredProtocol)
{
    CTestUSBPort port;
    // 0 and 15 are the two ends of the table.
    CTestProtocol a(&port, 0);
    CTestProtocol b(&port, 15);
    port.RegisterProtocol(&a);
    port.RegisterProtocol(&b);
    port.NotifyOpened();
    port.NotifyError({PORT_CRC_ERROR, 5});
    port.NotifyClosed();
    const std::vector<std::string> expected{"opened", "error 2", "closed"};
    EXPECT_EQ(expected, a.m_events);
    EXPECT_EQ(expected, b.m_events);
}

// Codes 1 to 7 have texts shared by the ports. The others tried here, such as 0 and 13, go to the
// port's own GetPortErrorText.
TEST(Port, ErrorTexts)
{
    CTestUSBPort port;
    const struct {
        std::uint32_t code;
        const char* text;
    } cases[] = {
        {1, "Port failure"},          {2, "Message CRC error"},     {3, "Buffer size error"},
        {4, "Unknown protocol"},      {5, "Unregistered protocol"}, {6, "Send failed"},
        {7, "Unknown message"},       {0, "USB layer error"},       {13, "USB layer error"},
        {0xFFFFFFFF, "USB layer error"},
    };
    CTestProtocol protocol(&port, 3);
    for (const auto& c : cases) {
        EXPECT_STREQ(c.text, port.GetErrorText({c.code, 0})) << c.code;
        EXPECT_STREQ(c.text, protocol.GetErrorText({c.code, 0})) << c.code;
    }
    // Without a port, code 2 gives Port failure instead of Message CRC error.
    CTestProtocol unbound(nullptr, 3);
    EXPECT_STREQ("Port failure", unbound.GetErrorText({2, 0}));
}

TEST(Port, UsbSizesAndThePlaceholder)
{
    CTestUSBPort port;
    EXPECT_EQ(16u, port.GetHeaderSize());
    EXPECT_EQ(2u, port.GetTrailerSize());
    EXPECT_FALSE(port.IsSevenBit());
    EXPECT_EQ(0u, port.GetMaxFrameSize());
    CProtocolDummy* dummy = CProtocolDummy::Get();
    EXPECT_EQ(dummy, CProtocolDummy::Get());
    EXPECT_EQ(0u, dummy->GetProtocolId());
    EXPECT_EQ(0u, dummy->GetVersion());
    EXPECT_EQ(nullptr, dummy->GetPort());
}

TEST(Port, MessagesWithoutAPortWriteNoFrame)
{
    CTestProtocol unbound(nullptr, 9);
    CReqValue msg(&unbound, 0x01020304);
    Bytes buffer(32, 0);
    CBitStreamO stream(buffer);
    // Without a port no header or trailer is written and the field isn't packed, which leaves the
    // four bytes of the value.
    EXPECT_EQ(4u, msg.Write(stream));  // the payload alone
    EXPECT_EQ(-1, unbound.Send(stream));
    EXPECT_EQ(1u, unbound.SendSync(stream));
    SFrameHeader header;
    header.code = 77;
    CBitStreamI in(buffer);
    // With no port to read it, the header stays untouched: code is still 77 and not the 5 asked
    // for.
    msg.ReadHeader(in, 5, &header);
    EXPECT_EQ(77u, header.code);
}
