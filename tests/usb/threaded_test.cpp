// The USB link with completions delivered on the simulator's I/O thread, as
// libusb's event thread delivers them; and a smoke test of the libusb backend.
#include "usb_fixture.h"

#include "kestor/usb/ctrl_protocol.h"
#include "kestor/usb/libusb_backend.h"
#include "kestor/usb/port_usb.h"

namespace UsbTest {
namespace {

using namespace Kestor::Protocol::Ctrl;

class Threaded : public CFactoryFixture {
protected:
    Threaded()
    {
        for (int i = 0; i < 2; ++i)
            sim.AddDevice(CSimBackend::TestDevice(i));
        sim.StartIoThread();
        // The first pump runs the queued requests that arm the rescan timer, the second delivers
        // what the scan has posted.
        VeskTest::PumpPendingEvents();
        timers.timers.at(0)->Fire();
        VeskTest::PumpPendingEvents();
    }
    // Until the I/O thread has nothing left and the GUI side has run what it posted.
    template <class Done> bool SettleUntil(Done done)
    {
        // One round is not enough, since a pumped handler may start new transfers. The condition
        // is tested before each round, so one that already holds costs no waiting, and once more
        // after the loop, so success in the 200th round still counts. The limit turns a hang into
        // a failed test.
        for (int i = 0; i < 200 && !done(); ++i) {
            sim.WaitUntilIdle();
            VeskTest::PumpPendingEvents();
        }
        return done();
    }

    // Members are destroyed in reverse order, so the client goes before the log and the port it
    // points to, and all of them before the base class resets the factory.
    std::unique_ptr<Kestor::Port::CPortUSB> port;
    CProtocolsLog protocols;
    std::unique_ptr<CCtrlProtocol> client;
};

TEST_F(Threaded, ProtocolListRoundTripsAcrossTheIoThread)
{
    port = std::make_unique<Kestor::Port::CPortUSB>(factory.get(), SDeviceFilter(-2, -2), &owner, false,
                                                    portTimers.Factory());
    ASSERT_TRUE(SettleUntil([&] { return owner.Count(Kestor::Port::EVT_PORT_OPENED) == 1; }));
    client = std::make_unique<CCtrlProtocol>(port.get(), &protocols);
    ASSERT_TRUE(port->IsOpen());
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(0, client->QueryProtocols());
        ASSERT_TRUE(
            SettleUntil([&] { return protocols.results.size() == static_cast<std::size_t>(round + 1); }));
        EXPECT_TRUE(client->IsProtocolSupported(7));
    }
    EXPECT_EQ(std::vector<int>(20, 0), protocols.results);
}

TEST_F(Threaded, ClosingWhileTrafficIsInFlightFreesNothingInUse)
{
    // Declared outside the loop so that it outlives every stream and gathers the events of all
    // rounds.
    CEventLog handler;
    for (int round = 0; round < 10; ++round) {
        std::unique_ptr<CStreamDuplex> stream(factory->OpenStream(SDeviceFilter(-2, -2), &handler, 2, true));
        ASSERT_NE(nullptr, stream);
        const Bytes query = VeskSim::EncodeFrame(7, 0, 0, {});
        for (int i = 0; i < 5; ++i) {
            stream->WriteAsync(query.data(), query.size(), i);
            sim.Notify("sim:" + std::to_string(stream->GetDeviceIndex()), Bytes(16, 0x42));
        }
        stream.reset(); // closes with reads, writes and notifications under way
        VeskTest::PumpPendingEvents();
        // Nothing waits for the simulator here: the handle must be gone once the destructor has
        // returned.
        EXPECT_EQ(0u, sim.GetOpenHandleCount());
    }
    // Timing decides how many writes complete before each close, so only the total over ten rounds
    // is checked.
    EXPECT_GT(handler.Count(EVT_USB_STREAM_WRITTEN), 0u);
}

TEST_F(Threaded, UnplugDuringTrafficClosesThePort)
{
    // Product 0x0101 is device 0, the one unplugged below.
    port = std::make_unique<Kestor::Port::CPortUSB>(factory.get(), SDeviceFilter(0x0101, -2), &owner, false,
                                                    portTimers.Factory());
    client = std::make_unique<CCtrlProtocol>(port.get(), &protocols);
    ASSERT_TRUE(port->IsOpen());
    client->QueryProtocols();
    sim.Unplug("sim:0");
    // The condition never holds, so all 200 rounds run and the result is ignored.
    SettleUntil([] { return false; });
    timers.timers.at(0)->Fire();
    VeskTest::PumpPendingEvents();
    EXPECT_FALSE(port->IsOpen());
    EXPECT_EQ(1u, owner.Count(Kestor::Port::EVT_PORT_CLOSED));
    EXPECT_EQ(1u, owner.Count(EVT_USB_DEVICE_REMOVED));
}

TEST(LibUsb, StartsListsNoInstrumentAndShutsDown)
{
    CLibUsbBackend backend(SUSBSettings::Defaults());
    std::vector<SBackendDevice> devices;
    std::int32_t error = 0;
    if (backend.IsOk()) {
        EXPECT_TRUE(backend.Enumerate(devices, error));
        EXPECT_TRUE(devices.empty()); // no instrument on a build machine
    } else {
        EXPECT_FALSE(backend.Enumerate(devices, error));
        EXPECT_NE(0, error);
    }
    // A manager on it runs without an instrument; a failed set-up is only an error report.
    Kestor::CManualTimers timers;
    CCallbackLog log;
    {
        CUSBMan manager(&log, backend, SUSBSettings::Defaults(), DEFAULT_SLOT_COUNT, timers.Factory());
        timers.timers.at(0)->Expire();
        EXPECT_EQ(0u, manager.GetDeviceCount());
        DeviceHandle h = INVALID_HANDLE;
        EXPECT_NE(EOpenStatus::Ok, backend.Open("usb:0-0:0", EOpenMode::Port, 0, h, error));
    }
    // Checked after the manager's scope has ended, so lines from its shutdown count too. An empty
    // log passes, but an arrival would fail.
    for (const std::string& line : log.lines)
        EXPECT_EQ("error 16", line);
    VeskTest::PumpPendingEvents();
}

} // namespace
} // namespace UsbTest
