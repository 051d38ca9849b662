// The USB port and the control-protocol client against the simulated
// instrument: the protocol list exchange, time-outs fired by hand, rejected
// frames, busy devices and ports without a stream.
#include "usb_fixture.h"

#include "kestor/usb/ctrl_protocol.h"
#include "kestor/usb/port_usb.h"
#include "kestor/usb/usb_events.h"
#include "protocol/bit_stream.h"

#include <cerrno>

namespace UsbTest {
namespace {

using Kestor::Port::CPortUSB;
using Kestor::Port::CPortUSBEvent;
using Kestor::Port::CPortUSBEventEx;
using Kestor::Port::EVT_PORT_ACCESS_DENIED;
using Kestor::Port::EVT_PORT_CLOSED;
using Kestor::Port::EVT_PORT_ERROR;
using Kestor::Port::EVT_PORT_OPENED;
using namespace Kestor::Protocol::Ctrl;

// A protocol of another id that only records the port's notices.
class CPeekProtocol : public Druvo::Port::CProtocolBase {
public:
    // The constructor does not register the protocol with the port. The test does so itself, to
    // choose the moment.
    explicit CPeekProtocol(Druvo::Port::CPortBase* port) : CProtocolBase(port, 1) {}
    void Dispatch(Druvo::CBitStreamI&, const Druvo::Port::SFrameHeader&) override {}
    std::uint32_t GetProtocolId() const override { return 6; }
    void OnPortOpened() override { ++opened; }
    int opened = 0;
};

// A control client that also records what the port tells it.
class CRecordingCtrl : public CCtrlProtocol {
public:
    using CCtrlProtocol::CCtrlProtocol;
    // The override notes the event and then calls the base, so the client still does its own work
    // on open and close. OnPortError and OnSent below only record.
    void OnPortOpened() override
    {
        events.push_back("opened");
        CCtrlProtocol::OnPortOpened();
    }
    void OnPortClosed() override
    {
        events.push_back("closed");
        CCtrlProtocol::OnPortClosed();
    }
    void OnPortError(const Druvo::Port::SPortResult& r) override
    {
        events.push_back("error " + std::to_string(r.code));
    }
    void OnSent(std::int32_t id) override { sent.push_back(id); }
    std::vector<std::string> events;
    std::vector<std::int32_t> sent;
};

class Port : public CFactoryFixture {
protected:
    // The device is scanned in before a port exists, so a port made later finds it waiting. Its
    // capability, 0x8000, comes back as the port's largest frame size.
    Port()
    {
        auto device = CSimBackend::TestDevice(0);
        device.capability = 0x8000;
        sim.AddDevice(device);
        sim.WithDevice("sim:0", [](CSimDevice& d) {
            d.Firmware().Advertise(6, 1);
            d.Firmware().Advertise(12, 10);
            // Version 0 is a valid version: protocol 13 counts as supported, so support cannot be
            // judged from the version alone.
            d.Firmware().Advertise(13, 0);
        });
        Rescan();
    }
    void MakePort(const SDeviceFilter& filter = SDeviceFilter(-2, -2))
    {
        port = std::make_unique<CPortUSB>(factory.get(), filter, &owner, false, portTimers.Factory());
        // Opening works through queued events; until they are handled the port's state and the
        // owner's notices are not settled.
        Settle();
    }
    void MakeClient() { client = std::make_unique<CRecordingCtrl>(port.get(), &protocols); }
    // Collects the texts in the order in which the owner received them, so that back() is the
    // latest error.
    std::vector<std::string> PortErrors() const
    {
        std::vector<std::string> texts;
        for (auto* e : owner.OfType<CPortUSBEvent>(EVT_PORT_ERROR))
            texts.push_back(e->GetText());
        return texts;
    }

    // Members are destroyed in reverse order: the client goes first, while the protocol log and
    // the port it points to are still alive. Keep the port above the client.
    std::unique_ptr<CPortUSB> port;
    CProtocolsLog protocols;
    std::unique_ptr<CRecordingCtrl> client;
};

TEST_F(Port, QueriesTheProtocolListAndKeepsIt)
{
    MakePort();
    ASSERT_TRUE(port->IsOpen());
    EXPECT_EQ(0x8000u, port->GetMaxFrameSize());
    EXPECT_EQ(1u, owner.Count(EVT_PORT_OPENED));
    MakeClient();
    CPeekProtocol peek(static_cast<Druvo::Port::CPortUSBBase*>(port.get()));
    // A protocol that registers on an open port is told of the open at once, so it need not ask
    // for the state first.
    port->RegisterProtocol(&peek);
    EXPECT_EQ(1, peek.opened); // registered after the open
    // The port keeps a plain pointer, and the port outlives this local object, so it must be
    // unregistered before the test ends.
    port->UnregisterProtocol(&peek);
    // Before a list has arrived the version is 0xFFFFFFFF. Afterwards a protocol missing from the
    // list has version 0, as 10 below, so the two cases can be told apart.
    EXPECT_EQ(0xFFFFFFFFu, client->GetProtocolVersion(12));
    EXPECT_FALSE(client->IsProtocolSupported(12));

    // QueryProtocols returns 0 when the query went out and 2 while one is outstanding. The result
    // reported later is separate: 0 for a list, 1 for a time-out.
    EXPECT_EQ(0, client->QueryProtocols());
    EXPECT_TRUE(client->IsRunning()); // the 60 s time-out is armed
    EXPECT_EQ(60000, client->GetInterval());
    EXPECT_EQ(2, client->QueryProtocols()); // one outstanding: nothing sent
    Settle();
    EXPECT_EQ(std::vector<int>{0}, protocols.results);
    EXPECT_FALSE(client->IsRunning());
    EXPECT_EQ(1u, client->sent.size());
    // A single frame reached the instrument, which proves that the refused second query was not
    // written.
    EXPECT_EQ(1u, sim.GetReceived("sim:0").size());
    EXPECT_TRUE(client->IsProtocolSupported(12));
    EXPECT_EQ(10u, client->GetProtocolVersion(12));
    // The fixture did not advertise protocol 7; the instrument lists it by itself.
    EXPECT_TRUE(client->IsProtocolSupported(7));
    EXPECT_FALSE(client->IsProtocolSupported(10));
    EXPECT_EQ(0u, client->GetProtocolVersion(10));
    EXPECT_TRUE(PortErrors().empty());

    // A list that arrives when nobody waits for it is ignored.
    sim.WithDevice("sim:0", [](CSimDevice& d) { d.Firmware().Reply(7, 0, 3, {1, 4, 2}); });
    Settle();
    // The payload 1, 4, 2 is one pair, protocol 4 in version 2. With no query outstanding it must
    // not alter the list already kept.
    EXPECT_FALSE(client->IsProtocolSupported(4));
}

TEST_F(Port, TimeOutFiredByHandThenALateAnswerIsStillTaken)
{
    MakePort();
    MakeClient();
    // The instrument holds its answer back until ReleaseHeld, so the wait lasts as long as the
    // test wants.
    sim.WithDevice("sim:0", [](CSimDevice& d) { d.Firmware().Faults().lateAnswer = true; });
    client->QueryProtocols();
    Settle();
    EXPECT_TRUE(protocols.results.empty());
    client->Notify(); // the 60 s time-out expires
    EXPECT_EQ(std::vector<int>{1}, protocols.results);
    // The time-out only reports; it does not end the wait. That is why a new query is refused with
    // 2 and the late answer is still accepted, adding 0 after the 1.
    EXPECT_EQ(2, client->QueryProtocols()); // still waiting
    sim.ReleaseHeld("sim:0");
    Settle();
    EXPECT_EQ((std::vector<int>{1, 0}), protocols.results);
    EXPECT_TRUE(client->IsProtocolSupported(13));
    // Reset drops the list and any wait, so the next query is sent again.
    EXPECT_EQ(0, client->Reset());
    EXPECT_FALSE(client->HasReply());
    EXPECT_EQ(0, client->QueryProtocols());
}

TEST_F(Port, RejectedFramesAreReportedAndDropped)
{
    MakePort();
    MakeClient();
    struct Case {
        // A pointer to member lets each row name the flag to set, so one loop serves every fault.
        bool VeskSim::SAnswerFaults::*fault;
        std::string text;
        std::string event;
    } cases[] = {
        {&VeskSim::SAnswerFaults::badCrc, "Message CRC error", "error 2"},
        {&VeskSim::SAnswerFaults::shortFrame, "Buffer size error", "error 3"},
    };
    for (const Case& c : cases) {
        // The rejected answer leaves the previous query outstanding. Without this Reset the next
        // round's query would return 2, send nothing and provoke no error.
        client->Reset();
        client->events.clear();
        owner.events.clear();
        sim.WithDevice("sim:0", [&](CSimDevice& d) {
            d.Firmware().Faults() = {};
            d.Firmware().Faults().*c.fault = true;
        });
        client->QueryProtocols();
        Settle();
        // One fault is told twice: the owner gets a text and the protocol a port code.
        EXPECT_EQ(std::vector<std::string>{c.text}, PortErrors());
        EXPECT_EQ(std::vector<std::string>{c.event}, client->events);
        EXPECT_FALSE(client->HasReply());
    }
    // A frame of an unknown protocol id.
    client->events.clear();
    owner.events.clear();
    sim.WithDevice("sim:0", [](CSimDevice& d) {
        d.Firmware().Faults() = {};
        // Id 16 is the first one outside the table, whose ids run from 0 to 15.
        d.Firmware().Reply(16, 0, 0, {});
    });
    Settle();
    EXPECT_EQ(std::vector<std::string>{"Unknown protocol"}, PortErrors());
}

TEST_F(Port, UnplugClosesAndReplugReopensWithAnEmptyList)
{
    MakePort();
    MakeClient();
    client->QueryProtocols();
    Settle();
    ASSERT_TRUE(client->HasReply());
    sim.Unplug("sim:0");
    Rescan();
    EXPECT_EQ(1u, owner.Count(EVT_PORT_CLOSED));
    EXPECT_FALSE(port->IsOpen());
    EXPECT_FALSE(client->HasReply());
    sim.Plug("sim:0");
    Rescan();
    EXPECT_TRUE(port->IsOpen());
    EXPECT_EQ(2u, owner.Count(EVT_PORT_OPENED));
    // The client was made on a port already open, so its record begins with the close.
    EXPECT_EQ((std::vector<std::string>{"closed", "opened"}), client->events);
    EXPECT_EQ(0, client->QueryProtocols());
}

// Once the port has told its stream's close (the device left), the user
// hears of the close and of no USB error after it: a write fails to the
// protocol only, and a failure still queued from the stream is dropped. The
// stream that opens again when the device is back tells its failures again.
TEST_F(Port, AfterItToldTheCloseThePortTellsNoErrorOfTheStreamUntilItOpensAgain)
{
    MakePort();
    MakeClient();
    sim.Unplug("sim:0");
    Rescan();
    ASSERT_EQ(1u, owner.Count(EVT_PORT_CLOSED));
    ASSERT_FALSE(port->IsOpen());
    // Unplugging may itself have caused errors before the close, so the test counts from here
    // instead of expecting none.
    const std::size_t told = PortErrors().size();
    client->events.clear();
    std::uint8_t buffer[64];
    // The bit stream takes its size in bits, hence the factor 8.
    Druvo::CBitStreamO stream(buffer, sizeof buffer * 8);
    CQryProtocol(client.get()).Write(stream);
    EXPECT_EQ(-1, client->Send(stream));
    EXPECT_EQ((std::vector<std::string>{"error 13"}), client->events) << "the protocol hears of it";
    // An interrupt read that failed as the device left, queued behind the close.
    Kestor::USB::CIOEvent late(Kestor::USB::EVT_USB_STREAM_INTERRUPT, 0);
    // The event names the port's own stream as its sender, as a real failure from that stream
    // would.
    late.SetSender(port->GetStream());
    late.SetResult(Kestor::USB::MakeResult(Kestor::USB::USB_INTERRUPT_FAILED, ENODEV));
    // wxPostEvent queues a copy, so the same object can be posted again further down.
    wxPostEvent(port.get(), late);
    Settle();
    EXPECT_EQ(told, PortErrors().size()) << "no USB error after the close";
    EXPECT_EQ((std::vector<std::string>{"error 13"}), client->events);
    sim.Plug("sim:0");
    Rescan();
    ASSERT_TRUE(port->IsOpen());
    // The sender is fetched again because the stream was reopened in between, and the event should
    // name the current one.
    late.SetSender(port->GetStream());
    wxPostEvent(port.get(), late);
    Settle();
    ASSERT_EQ(told + 1, PortErrors().size());
    // A search with rfind from position 0 matches only at the start. The rest of the text comes
    // from the system and differs between platforms.
    EXPECT_EQ(0u, PortErrors().back().rfind("Interrupt pipe read failed: ", 0)) << PortErrors().back();
}

TEST_F(Port, SendWithoutAStreamFailsWithoutWriting)
{
    // Without a filter the port gets no stream, although a device is present. Send then answers -1
    // and SendSync 1, and the device record is an empty one with vendor id 0.
    port = std::make_unique<CPortUSB>(factory.get(), &owner, false, portTimers.Factory());
    MakeClient();
    std::uint8_t buffer[64];
    Druvo::CBitStreamO stream(buffer, sizeof buffer * 8);
    CQryProtocol(client.get()).Write(stream);
    EXPECT_EQ(-1, client->Send(stream));
    EXPECT_EQ(1u, client->SendSync(stream));
    EXPECT_FALSE(port->IsOpen());
    EXPECT_EQ(0u, port->GetDeviceInfo().GetVendorId());
    Settle();
    EXPECT_TRUE(sim.GetReceived("sim:0").empty());
}

TEST_F(Port, AFailedWriteReachesTheProtocolsAsAPortCode)
{
    MakePort();
    MakeClient();
    // Here the owner closes the port itself, unlike the unplug case: the two failed sends below
    // are both reported to it.
    port->Close();
    EXPECT_EQ((std::vector<std::string>{"closed"}), client->events);
    std::uint8_t buffer[64];
    Druvo::CBitStreamO stream(buffer, sizeof buffer * 8);
    CQryProtocol(client.get()).Write(stream);
    EXPECT_EQ(-1, client->Send(stream));
    // USB result 1 is shifted by 12 to port code 13. The error texts go the other way: port code
    // 20 is looked up as USB result 8, and system error 0 adds "No error".
    EXPECT_EQ("error 13", client->events.back()); // USB result 1, unable to open
    EXPECT_EQ(1u, client->SendSync(stream));
    VeskTest::PumpPendingEvents();
    ASSERT_EQ(2u, PortErrors().size());
    EXPECT_EQ(0u, PortErrors()[0].rfind("Unable to open device: ", 0));
    EXPECT_STREQ("Unknown result", port->GetPortErrorText(46));
    EXPECT_STREQ("Unknown result", port->GetPortErrorText(37)); // as 24
    EXPECT_STREQ("Bulk pipe write failed: No error", port->GetPortErrorText(20));
}

TEST_F(Port, BusyDeviceRetriesAfterHalfASecond)
{
    sim.WithDevice("sim:0", [](CSimDevice& d) { d.Faults().busy = true; });
    MakePort();
    EXPECT_FALSE(port->IsOpen());
    ASSERT_EQ(1u, portTimers.timers.size());
    // The busy notice is consumed by the port, which starts a 500 ms one-time wait and remembers
    // the slot. The owner sees only the error of the failed open.
    EXPECT_TRUE(port->IsReopenPending());
    EXPECT_EQ(500, portTimers.timers[0]->milliseconds);
    EXPECT_EQ(0, port->GetBusyDevice());
    EXPECT_EQ(0u, owner.Count(EVT_USB_DEVICE_BUSY)); // the port took it
    EXPECT_EQ(1u, PortErrors().size());              // the stream's failed open

    // Busy for a device of another port while this one is open passes on.
    // Here the stream is not open, so a second busy restarts the delay.
    const int starts = portTimers.timers[0]->starts;
    factory->OnDeviceError(0, {USB_DEVICE_BUSY, 0});
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(starts + 1, portTimers.timers[0]->starts);

    // The device is still marked in use, so the reopen finds none and says so.
    sim.WithDevice("sim:0", [](CSimDevice& d) { d.Faults().busy = false; });
    // Firing the timer makes the port try again. No longer being busy does not help yet, because
    // the slot's in-use mark still excludes the device.
    portTimers.timers[0]->Fire();
    VeskTest::PumpPendingEvents();
    ASSERT_EQ(1u, owner.Count(EVT_PORT_ACCESS_DENIED));
    const auto* denied = owner.OfType<CPortUSBEventEx>(EVT_PORT_ACCESS_DENIED)[0];
    EXPECT_EQ("Access denied", denied->GetText());
    EXPECT_EQ(0, denied->GetPortId());
    // The waiting stream takes the device when it comes back.
    factory->GetManager().ClearInUse();
    sim.Unplug("sim:0");
    Rescan();
    sim.Plug("sim:0");
    Rescan();
    EXPECT_TRUE(port->IsOpen());
}

TEST_F(Port, BusyOfAnotherDevicePassesOn)
{
    MakePort();
    ASSERT_TRUE(port->IsOpen());
    // Slot 4 is not the slot of this open port, so the notice goes on to the owner and no reopen
    // is planned.
    factory->OnDeviceError(4, {USB_DEVICE_BUSY, 0});
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(1u, owner.Count(EVT_USB_DEVICE_BUSY));
    EXPECT_FALSE(port->IsReopenPending());
}

TEST(CtrlMessages, ProtocolListEncodingAndDecoding)
{
    Druvo::Port::CPortUSBBase* none = nullptr;
    (void)none;
    CRpyProtocol list(nullptr);
    list.SetProtocol(6, 1);
    list.SetProtocol(12, 10);
    list.SetProtocol(16, 3); // refused
    std::uint8_t buffer[64] = {};
    Druvo::CBitStreamO out(buffer, sizeof buffer * 8);
    list.Write(out); // no protocol: payload only, no frame
    // The list is a count byte followed by pairs of id and version: 1 + 2 * 2 = 5 bytes. The
    // refused id 16 is not counted.
    EXPECT_EQ(5u, out.GetPosition() / 8);
    EXPECT_EQ((std::vector<std::uint8_t>{2, 6, 1, 12, 10}), std::vector<std::uint8_t>(buffer, buffer + 5));

    // Pairs with ids above 15 are read and dropped.
    std::uint8_t wire[] = {3, 7, 0, 20, 5, 13, 2};
    Druvo::CBitStreamI in(wire, sizeof wire * 8);
    CRpyProtocol read(nullptr);
    read.Read(in);
    EXPECT_FALSE(in.IsOverrun());
    EXPECT_TRUE(read.IsSupported(7));
    EXPECT_TRUE(read.IsSupported(13));
    EXPECT_EQ(2u, read.GetVersion(13));
    EXPECT_FALSE(read.IsSupported(20));
}

} // namespace
} // namespace UsbTest

namespace UsbTest {
namespace {

class CTwoTimers : public Kestor::Port::CTimeoutHandlerEx {
public:
    void OnTimeout() override { ++timeouts; }
    void OnTimer() override { ++timers; }
    int timeouts = 0;
    int timers = 0;
};

// The two timers differ on a repeated start: the time-out begins again from zero and returns true,
// while the second timer goes on undisturbed and returns false.
TEST(TimeoutHandler, TheSecondTimerStartsOnlyWhenIdle)
{
    CTwoTimers t;
    EXPECT_TRUE(t.StartTimeout(60000));
    EXPECT_TRUE(t.StartTimeout(60000)); // restarts from zero
    EXPECT_TRUE(t.StartSecondTimer(30000));
    EXPECT_FALSE(t.StartSecondTimer(10)); // already running: left alone
    EXPECT_TRUE(t.IsSecondTimerRunning());
    t.StopSecondTimer();
    EXPECT_FALSE(t.IsSecondTimerRunning());
    EXPECT_TRUE(t.IsRunning());
    // Calling Notify stands in for the expiry. It reaches OnTimeout alone, and the second timer's
    // count stays 0.
    t.Notify(); // the time-out expires
    EXPECT_EQ(1, t.timeouts);
    EXPECT_EQ(0, t.timers);
    t.StopTimeout();
    EXPECT_FALSE(t.IsRunning());
}

} // namespace
} // namespace UsbTest

namespace UsbTest {
namespace {

// A family of a later protocol on the instrument side: answers code 1 with code 2.
class CEchoFamily : public VeskSim::IFamily {
public:
    // This number is what the instrument puts beside id 12 in its protocol list, where the control
    // client reads it back.
    std::uint32_t GetVersion() const override { return 4; }
    // The payload goes back unchanged under code 2. Other codes are counted but get no answer.
    void OnFrame(VeskSim::CFirmware& firmware, const VeskSim::SFrame& frame) override
    {
        ++frames;
        if (frame.code == 1)
            firmware.Reply(12, 4, 2, frame.payload);
    }
    int frames = 0;
};

class CEchoClient : public Druvo::Port::CProtocolBase {
public:
    explicit CEchoClient(Druvo::Port::CPortBase* port) : CProtocolBase(port, 4)
    {
        // Registration is tied to the object's life: made here and undone in the destructor, so
        // the port is not left with a pointer to a dead client. The port must therefore outlive
        // the client.
        port->RegisterProtocol(this);
    }
    ~CEchoClient() override { m_port->UnregisterProtocol(this); }
    void Dispatch(Druvo::CBitStreamI& stream, const Druvo::Port::SFrameHeader& header) override
    {
        codes.push_back(header.code);
        payloadLength = header.payloadLength;
    }
    std::uint32_t GetProtocolId() const override { return 12; }
    std::vector<std::uint32_t> codes;
    std::uint32_t payloadLength = 0;
};

TEST_F(CFactoryFixture, FirmwareFamiliesAreListedAndAnswer)
{
    sim.AddDevice(CSimBackend::TestDevice(0));
    // The firmware takes ownership through the unique_ptr below. The plain pointer only serves to
    // read the counter and is valid as long as the simulated device keeps the family.
    auto* echo = new CEchoFamily;
    sim.WithDevice("sim:0", [&](CSimDevice& d) {
        d.Firmware().RegisterFamily(12, std::unique_ptr<VeskSim::IFamily>(echo));
    });
    Rescan();
    Kestor::Port::CPortUSB port(factory.get(), SDeviceFilter(-2, -2), &owner, false, portTimers.Factory());
    Settle();
    CProtocolsLog log;
    {
        // The inner block ends the lives of both protocols before the port's, so they can still
        // unregister.
        CCtrlProtocol ctrl(&port, &log);
        ctrl.QueryProtocols();
        Settle();
        EXPECT_TRUE(ctrl.IsProtocolSupported(12));
        EXPECT_EQ(4u, ctrl.GetProtocolVersion(12));
        CEchoClient client(static_cast<Druvo::Port::CPortUSBBase*>(&port));
        std::uint8_t buffer[64];
        Druvo::CBitStreamO stream(buffer, sizeof buffer * 8);
        // The order is fixed: header first, then the payload, then CompleteFrame, which can finish
        // the frame only when the whole payload is in the stream.
        Druvo::Port::CPortUSBBase::WriteFrameHeader(stream, 12, 4, 1);
        stream.WriteU32(0xDEADBEEF);
        Druvo::Port::CPortUSBBase::CompleteFrame(stream);
        EXPECT_GE(client.Send(stream), 0);
        Settle();
        EXPECT_EQ(std::vector<std::uint32_t>{2}, client.codes);
        // The length covers the payload alone, the four bytes of the 32-bit word, not the header.
        EXPECT_EQ(4u, client.payloadLength);
    }
    // The protocol list query belongs to another protocol and does not reach the family, so the
    // count is 1. It is read inside WithDevice, like the other accesses to the device.
    sim.WithDevice("sim:0", [&](CSimDevice&) { EXPECT_EQ(1, echo->frames); });
    Settle();
}

} // namespace
} // namespace UsbTest
