// The control protocol's messages through a USB port (8-bit fields) and a
// MIDI port (7-bit frames, packed 16- and 32-bit fields): every message comes
// back to its handler with the values it was sent with.
#include "protocol/ctrl/ctrl_base.h"
#include "test_family.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ProtocolTest {
namespace {

using namespace Druvo::Protocol::Ctrl;

// Logs each handler call as one line of text, so a test can compare order, message kind and values
// in a single check.
class CCtrlLog : public CCtrlBase {
public:
    using CCtrlBase::CCtrlBase;
    void OnReqSetSerial(const CReqSetSerial& m) override { Add("setSerial", m.value); }
    void OnQryVersionSpec(const CQryVersionSpec& m) override { Add("qryVersionSpec", m.value); }
    void OnReqBoot(const CReqBoot& m) override { Add("boot", m.value); }
    void OnReqReboot(const CReqReboot& m) override { Add("reboot", m.value); }
    void OnQryProtocol(const CQryProtocol&) override { Add("qryProtocol", 0); }
    void OnQryVersion(const CQryVersion&) override { Add("qryVersion", 0); }
    void OnAckSetSerial(const CAckSetSerial& m) override { Add("ackSerial", m.value); }
    void OnRpyVersionSpec(const CRpyVersionSpec& m) override
    {
        Add("versionSpec", m.value, m.first, m.second);
    }
    void OnRpyProtocol(const CRpyProtocol& m) override
    {
        Add("protocols", m.GetVersion(12), m.IsSupported(6));
    }
    void OnRpyVersion(const CRpyVersion& m) override
    {
        Add("version", m.versionA, m.versionC, m.versionE, m.versionH);
    }

    // Values a message doesn't have stay 0, so each entry has four numbers: a reboot with 127
    // gives reboot 127 0 0 0.
    void Add(const std::string& name, std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0,
             std::uint32_t d = 0)
    {
        seen.push_back(name + " " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) +
                       " " + std::to_string(d));
    }
    std::vector<std::string> seen;
};

// Encodes ten messages through the port, then parses the frames in the same order. The one ctrl
// object is both sender and receiver: messages take their port from it, and the port hands the
// parsed frames back to it.
template <class TPort> std::vector<std::string> RoundTrip(TPort& port)
{
    CCtrlLog ctrl(&port);
    port.RegisterProtocol(&ctrl);
    std::vector<Bytes> frames;
    auto send = [&](const CMsgBase& m) { frames.push_back(Encode(m)); };
    send(CQryVersion(&ctrl));
    CRpyVersion version(&ctrl);
    version.versionA = 0x85; // 7-bit frames keep the low 7 bits
    version.versionC = 0xBEEF;
    version.versionH = 0x12345678;
    // versionE is left unset, and the log must show its default of 1.
    send(version);
    send(CQryProtocol(&ctrl));
    CRpyProtocol list(&ctrl);
    list.SetProtocol(6, 1);
    list.SetProtocol(12, 10);
    send(list);
    CReqReboot reboot(&ctrl);
    reboot.value = 0xFF; // always sent as 7 bits
    send(reboot);
    CReqBoot boot(&ctrl);
    boot.value = 0xCAFEF00D;
    send(boot);
    CQryVersionSpec qry(&ctrl);
    qry.value = 0x42;
    send(qry);
    CRpyVersionSpec spec(&ctrl);
    spec.first = 0xABCD;
    // value and second keep their defaults, which the log shows as 3 and 65535.
    send(spec);
    CReqSetSerial serial(&ctrl);
    serial.value = 0x80000001;
    send(serial);
    CAckSetSerial ack(&ctrl);
    ack.value = 9;
    send(ack);
    for (const Bytes& f : frames)
        EXPECT_EQ(0u, port.Parse(f));
    // The port belongs to the caller and outlives ctrl, so its place is emptied before ctrl goes.
    port.UnregisterProtocol(&ctrl);
    return ctrl.seen;
}

// The two lists differ in one number. versionA is set to 0x85: the USB port returns 133, while the
// MIDI port keeps the low 7 bits, 0x05, and returns 5. The packed 16- and 32-bit fields lose
// nothing, and reboot gives 127 on both.
TEST(CtrlMessages, EveryMessageRoundTripsOnBothFrameKinds)
{
    CTestUSBPort usb;
    EXPECT_EQ((std::vector<std::string>{"qryVersion 0 0 0 0", "version 133 48879 1 305419896",
                                        "qryProtocol 0 0 0 0", "protocols 10 1 0 0", "reboot 127 0 0 0",
                                        "boot 3405705229 0 0 0", "qryVersionSpec 66 0 0 0",
                                        "versionSpec 3 43981 65535 0", "setSerial 2147483649 0 0 0",
                                        "ackSerial 9 0 0 0"}),
              RoundTrip(usb));
    CTestMIDIPort midi(0x10);
    EXPECT_EQ(
        (std::vector<std::string>{"qryVersion 0 0 0 0", "version 5 48879 1 305419896", "qryProtocol 0 0 0 0",
                                  "protocols 10 1 0 0", "reboot 127 0 0 0", "boot 3405705229 0 0 0",
                                  "qryVersionSpec 66 0 0 0", "versionSpec 3 43981 65535 0",
                                  "setSerial 2147483649 0 0 0", "ackSerial 9 0 0 0"}),
        RoundTrip(midi));
}

TEST(CtrlMessages, PackedFieldsTakeThreeBytesInSevenBitFrames)
{
    CTestMIDIPort midi(0x10);
    CCtrlLog ctrl(&midi);
    CTestUSBPort usb;
    CCtrlLog ctrlUsb(&usb);
    // value (1 byte) + two 16-bit fields: 2 + 2 bytes plain, 3 + 3 packed.
    const std::size_t plain = Encode(CRpyVersionSpec(&ctrlUsb)).size();
    // Header of 16 bytes, payload of 5, trailer of 2.
    EXPECT_EQ(16u + 5u + 2u, plain);
    // A query has no payload, so the difference between the two frames is the payload alone: 1 + 3
    // + 3 bytes.
    const std::size_t withoutFields = Encode(CQryVersion(&ctrl)).size();
    EXPECT_EQ(withoutFields + 7u, Encode(CRpyVersionSpec(&ctrl)).size());
}

// Parse gives 0 for both frames, so it's the empty log that shows no handler ran.
TEST(CtrlMessages, OtherVersionsAndCodesAreIgnored)
{
    CTestUSBPort port;
    CCtrlLog ctrl(&port);
    port.RegisterProtocol(&ctrl);
    ctrl.SetVersion(1);
    const Bytes query = Encode(CQryVersion(&ctrl));
    // A message takes its version from the protocol at the time it's encoded, so query keeps
    // version 1 while the receiver goes back to 0.
    ctrl.SetVersion(0);
    EXPECT_EQ(0u, port.Parse(query));
    CMsgEmpty unknown(&ctrl, 10);
    EXPECT_EQ(0u, port.Parse(Encode(unknown)));
    EXPECT_TRUE(ctrl.seen.empty());
    port.UnregisterProtocol(&ctrl);
}

} // namespace
} // namespace ProtocolTest
