// The factory's events and the duplex streams' binding to devices.
#include "usb_fixture.h"

namespace UsbTest {
namespace {

class Streams : public CFactoryFixture {
protected:
    // Runs before the base destructor resets the factory, so no kept stream outlives the factory
    // that opened it.
    ~Streams() override { streams.clear(); }
    // Takes ownership and hands the same pointer back, so a test can open and keep in one
    // expression.
    CStreamDuplex* Keep(CStreamDuplex* s)
    {
        streams.emplace_back(s);
        return s;
    }

    std::vector<std::unique_ptr<CStreamDuplex>> streams;
};

TEST_F(Streams, FactoryReportsDevicesWithItsIdAndTexts)
{
    EXPECT_TRUE(timers.timers.at(0)->IsRunning()); // the first scan is due
    sim.AddDevice(CSimBackend::TestDevice(0));
    auto busy = CSimBackend::TestDevice(1);
    sim.AddDevice(busy);
    sim.WithDevice("sim:1", [](CSimDevice& d) { d.Faults().accessDenied = true; });
    sim.SetEnumerateFails(false);
    Rescan();
    ASSERT_EQ(1u, owner.Count(EVT_USB_DEVICE_ARRIVED));
    EXPECT_EQ(0, owner.OfType<CEvent>(EVT_USB_DEVICE_ARRIVED)[0]->GetDeviceIndex());
    EXPECT_EQ(1, owner.OfType<CEvent>(EVT_USB_DEVICE_ARRIVED)[0]->GetId());
    ASSERT_EQ(1u, owner.Count(EVT_USB_DEVICE_BUSY));
    EXPECT_EQ("Device already opened by another application",
              owner.OfType<CEvent>(EVT_USB_DEVICE_BUSY)[0]->GetText());
    // A failed scan concerns no single device, so its event carries index 255 in place of a slot.
    sim.SetEnumerateFails(true);
    Rescan();
    ASSERT_EQ(1u, owner.Count(EVT_USB_DEVICE_ERROR));
    const CEvent* error = owner.OfType<CEvent>(EVT_USB_DEVICE_ERROR)[0];
    EXPECT_EQ(255, error->GetDeviceIndex());
    // Searching backwards from position 0 can only match at the very start, so this checks the
    // prefix and leaves the rest of the text open.
    EXPECT_EQ(0u, error->GetText().rfind("BuildDeviceList failed: ", 0));

    // Walking the positions.
    EXPECT_EQ(0u, factory->GetFirstPosition());
    // The busy device keeps its position, and the failed scan has dropped neither device. 255 ends
    // the walk.
    EXPECT_EQ(1u, factory->GetNextPosition(0));
    EXPECT_EQ(255u, factory->GetNextPosition(1));
}

TEST_F(Streams, AWaitingStreamTakesAMatchingArrival)
{
    // Both filters accept device 0, whose product is 0x0101, since -2 matches any value. Only the
    // order of creation can decide between them.
    auto* older = Keep(factory->OpenStream(SDeviceFilter(0x0101, -2), false));
    auto* newer = Keep(factory->OpenStream(SDeviceFilter(-2, -2), false));
    EXPECT_EQ(255, older->GetDeviceIndex());
    // With true the caller wants a device at once. None is there, so the result is null instead of
    // a waiting stream.
    EXPECT_EQ(nullptr, factory->OpenStream(SDeviceFilter(-2, -2), true));
    sim.AddDevice(CSimBackend::TestDevice(0));
    Rescan();
    EXPECT_EQ(0, newer->GetDeviceIndex()); // the one created last
    EXPECT_TRUE(newer->IsOpen());
    EXPECT_EQ(255, older->GetDeviceIndex());
    EXPECT_EQ(0u, owner.Count(EVT_USB_DEVICE_ARRIVED)); // the manager did not see it

    // A device no waiting stream wants goes on to the owner.
    auto other = CSimBackend::TestDevice(1);
    // The older stream still waits, but only for 0x0101, and the newer one already has its device.
    other.productId = 0x0777;
    sim.AddDevice(other);
    Rescan();
    EXPECT_EQ(1u, owner.Count(EVT_USB_DEVICE_ARRIVED));
}

TEST_F(Streams, DisabledStreamsSwallowArrivals)
{
    // This filter does not match product 0x0101, so the arrival vanishes because the stream is
    // disabled, not because the stream took the device.
    auto* s = Keep(factory->OpenStream(SDeviceFilter(0x0555, -2), false));
    s->SetEnabled(false);
    sim.AddDevice(CSimBackend::TestDevice(0));
    Rescan();
    EXPECT_EQ(0u, owner.Count(EVT_USB_DEVICE_ARRIVED));
    EXPECT_EQ(255, s->GetDeviceIndex());
}

TEST_F(Streams, UnplugClosesTheStreamThenRemovesAndReplugReopens)
{
    CEventLog port;
    sim.AddDevice(CSimBackend::TestDevice(0));
    Rescan();
    auto* s = Keep(factory->OpenStream(SDeviceFilter(-2, -2), &port, 3, true));
    ASSERT_NE(nullptr, s);
    Settle();
    ASSERT_EQ(1u, port.Count(EVT_USB_STREAM_OPENED));
    EXPECT_EQ(s, port.OfType<CEvent>(EVT_USB_STREAM_OPENED)[0]->GetSender());
    EXPECT_EQ(3, port.OfType<CEvent>(EVT_USB_STREAM_OPENED)[0]->GetId());
    // The filter now names the device's own product.
    EXPECT_TRUE(s->GetFilter().MatchesProduct(0x0101));
    EXPECT_FALSE(s->GetFilter().MatchesProduct(0x0102));

    sim.Unplug("sim:0");
    Rescan();
    ASSERT_EQ(1u, port.Count(EVT_USB_STREAM_CLOSED));
    EXPECT_EQ(0, port.OfType<CEvent>(EVT_USB_STREAM_CLOSED)[0]->GetDeviceIndex());
    ASSERT_EQ(1u, owner.Count(EVT_USB_DEVICE_REMOVED));
    EXPECT_EQ(0, owner.OfType<CEvent>(EVT_USB_DEVICE_REMOVED)[0]->GetDeviceIndex());
    EXPECT_EQ(255, s->GetDeviceIndex());

    // There is no second OpenStream call: the same object takes the device back, and the count of
    // 2 includes the first opening.
    sim.Plug("sim:0");
    Rescan();
    EXPECT_EQ(2u, port.Count(EVT_USB_STREAM_OPENED));
    EXPECT_TRUE(s->IsOpen());
}

TEST_F(Streams, ReadsCarryTheirOwnCopyAndBusyOpensFailIntoEvents)
{
    CEventLog port;
    sim.AddDevice(CSimBackend::TestDevice(0));
    Rescan();
    auto* s = Keep(factory->OpenStream(SDeviceFilter(-2, -2), &port, 3, true));
    const Bytes query = VeskSim::EncodeFrame(7, 0, 0, {});
    s->WriteAsync(query.data(), query.size(), 42);
    s->WriteAsync(query.data(), query.size(), 43); // waits for the first one's completion
    Settle();
    auto reads = port.OfType<CIOEvent>(EVT_USB_STREAM_READ);
    ASSERT_EQ(2u, reads.size());
    // Both events are still alive in the log, so two addresses mean two buffers. With one shared
    // buffer the second answer would overwrite the first.
    EXPECT_NE(reads[0]->GetData(), reads[1]->GetData());
    EXPECT_EQ(32u, reads[0]->GetLength());
    auto written = port.OfType<CIOEvent>(EVT_USB_STREAM_WRITTEN);
    ASSERT_EQ(2u, written.size());
    EXPECT_EQ(42u, written[0]->GetUserValue());
    EXPECT_EQ(nullptr, written[0]->GetData());
    EXPECT_EQ(18u, written[0]->GetLength());
    EXPECT_EQ(written[0]->GetTransferId() + 1, written[1]->GetTransferId());

    // A second device that is busy: the waiting stream reports the result and waits again.
    CEventLog port2;
    auto* waiting = Keep(factory->OpenStream(SDeviceFilter(0x0102, -2), &port2, 4, false));
    sim.AddDevice(CSimBackend::TestDevice(1));
    // The fault has to be in place before the scan, because the arrival makes the waiting stream
    // try to open the device.
    sim.WithDevice("sim:1", [](CSimDevice& d) { d.Faults().busy = true; });
    Rescan();
    EXPECT_EQ(255, waiting->GetDeviceIndex());
    ASSERT_EQ(1u, port2.Count(EVT_USB_STREAM_RESULT));
    EXPECT_EQ(2u, port2.OfType<CResultEvent>(EVT_USB_STREAM_RESULT)[0]->GetResult().code);
    EXPECT_EQ(1u, owner.Count(EVT_USB_DEVICE_BUSY));
}

} // namespace
} // namespace UsbTest
