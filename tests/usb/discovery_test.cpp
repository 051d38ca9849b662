// Discovery on a simulated bus: arrival and removal, questioning a device,
// and the faults a device can show while it is questioned.
#include "usb_fixture.h"

#include <libusb.h>

namespace UsbTest {
namespace {

using Lines = std::vector<std::string>;

class Discovery : public CManagerFixture {
protected:
    // The manager exists before a test adds its first device, so each device here shows up as an
    // arrival on a running manager.
    void SetUp() override { MakeManager(); }
};

TEST_F(Discovery, ArrivalIsReportedAfterTheCoalescingTimerWithAFullRecord)
{
    sim.AddDevice(CSimBackend::TestDevice(0));
    EXPECT_TRUE(log.lines.empty()); // nothing before the scan
    // The hotplug notice is only queued until events are pumped, and handling it starts the timer
    // instead of a scan. Arrivals close together can so share one scan after 250 ms.
    VeskTest::PumpPendingEvents();
    EXPECT_TRUE(RescanTimer().IsRunning());
    EXPECT_EQ(250, RescanTimer().milliseconds);
    EXPECT_TRUE(RescanTimer().oneShot);
    RescanTimer().Fire();
    EXPECT_EQ(Lines{"arrived 0"}, log.lines);

    // The record belongs to the manager and is looked up by slot; a slot without a device gives a
    // null pointer.
    const SDeviceInfo* info = manager->GetDeviceInfo(0);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(0, info->GetDeviceIndex());
    EXPECT_EQ(VeskSim::TEST_VENDOR_ID, info->GetVendorId());
    EXPECT_EQ(0x0101, info->GetProductId());
    EXPECT_EQ("Morvane Instruments", info->GetManufacturer());
    EXPECT_EQ("Vesk Simulated", info->GetProductName());
    EXPECT_EQ("Vesk Simulated", info->GetPortName()); // WinUSB kind: the product string
    EXPECT_EQ("SIM1000", info->GetSerialNumber());
    EXPECT_EQ(430, info->GetOsVersion());
    EXPECT_EQ(1580, info->GetBuildNumber());
    EXPECT_EQ(0x0102, info->GetHardwareValue());
    EXPECT_EQ(0xC000u, info->GetCapabilityValue());
    EXPECT_EQ(0, info->GetFirmwareKind());
    EXPECT_TRUE(info->UsesEventChannel());
    EXPECT_EQ(1u, manager->GetDeviceCount());
    EXPECT_EQ(0u, sim.GetOpenHandleCount()); // the query handle is closed again

    // A second scan of an unchanged bus questions nobody.
    Rescan();
    EXPECT_EQ(Lines{"arrived 0"}, log.lines);
}

TEST_F(Discovery, RemovalFreesTheSlotAndAReturningDeviceIsNew)
{
    sim.AddDevice(CSimBackend::TestDevice(0));
    sim.AddDevice(CSimBackend::TestDevice(1));
    Rescan();
    // Slots are stable: sim:1 keeps index 1 when slot 0 is freed, and nothing moves down.
    // FindDevice answers 255 for a path that holds no slot.
    sim.Unplug("sim:0");
    Rescan();
    EXPECT_EQ((Lines{"arrived 0", "arrived 1", "removed 0"}), log.lines);
    EXPECT_EQ(nullptr, manager->GetDeviceInfo(0));
    EXPECT_EQ(255, manager->FindDevice("sim:0"));
    EXPECT_EQ(1, manager->FindDevice("sim:1"));
    sim.Plug("sim:0");
    Rescan();
    EXPECT_EQ("arrived 0", log.lines.back()); // the lowest free slot
}

TEST_F(Discovery, AccessDeniedIsReportedOnceAndNotQuestionedAgain)
{
    auto config = CSimBackend::TestDevice(0);
    sim.AddDevice(config);
    // The log line reads slot 0, result 2. The refused device still keeps its slot and is marked
    // in use, which is why the second scan neither asks it again nor repeats the error.
    sim.WithDevice("sim:0", [](CSimDevice& d) { d.Faults().accessDenied = true; });
    Rescan();
    EXPECT_EQ(Lines{"device error 0 2"}, log.lines);
    EXPECT_TRUE(manager->GetDeviceInfo(0)->IsInUse());
    Rescan();
    EXPECT_EQ(Lines{"device error 0 2"}, log.lines);
}

TEST_F(Discovery, IncompleteQueriesAreNotReported)
{
    // A WinUSB-style device without strings, and a driver kind whose vendor request fails.
    sim.AddDevice(CSimBackend::TestDevice(0));
    sim.WithDevice("sim:0", [](CSimDevice& d) { d.Faults().missingStrings = true; });
    sim.AddDevice(CSimBackend::TestDevice(1, EDriverKind::Generic));
    sim.WithDevice("sim:1", [](CSimDevice& d) { d.Faults().failVendorRequest = 4; });
    Rescan();
    EXPECT_TRUE(log.lines.empty());
    // Both keep their slots while plugged in, so a third device gets slot 2.
    ASSERT_NE(nullptr, manager->GetDeviceInfo(0));
    // 0xFFFF marks a number that was not read. Callers must test for it before using such a field
    // as a version.
    EXPECT_EQ(0xFFFF, manager->GetDeviceInfo(0)->GetOsVersion()); // no vendor request was made
    EXPECT_EQ(0xFFFF, manager->GetDeviceInfo(1)->GetOsVersion());
    EXPECT_EQ(1580, manager->GetDeviceInfo(1)->GetBuildNumber()); // every other step was attempted
    sim.AddDevice(CSimBackend::TestDevice(2));
    Rescan();
    EXPECT_EQ(Lines{"arrived 2"}, log.lines);
}

TEST_F(Discovery, IncompleteQueryInTheResumePeriodIsAskedAgain)
{
    sim.AddDevice(CSimBackend::TestDevice(0));
    sim.WithDevice("sim:0", [](CSimDevice& d) { d.Faults().missingStrings = true; });
    // Resuming turns the one-shot timer into a repeating one of 1000 ms, since devices may not
    // answer fully at first.
    manager->OnPowerChange(true);
    EXPECT_FALSE(RescanTimer().oneShot);
    EXPECT_EQ(1000, RescanTimer().milliseconds);
    RescanTimer().Fire();
    // In this period an incomplete device is forgotten altogether, without a slot or a place in
    // the count, so the next scan sees it as new. Outside the period it would keep its slot and
    // not be asked again.
    EXPECT_EQ(nullptr, manager->GetDeviceInfo(0));
    EXPECT_EQ(0u, manager->GetDeviceCount());
    sim.WithDevice("sim:0", [](CSimDevice& d) { d.Faults().missingStrings = false; });
    RescanTimer().Fire();
    EXPECT_EQ(Lines{"arrived 0"}, log.lines);
    // Timer 0 drives the scans and timer 1 ends the resume period. When it fires, the scan timer
    // goes back to one shot of 250 ms.
    timers.timers.at(1)->Fire(); // the resume period ends with one more scan
    EXPECT_TRUE(RescanTimer().oneShot);
    EXPECT_EQ(250, RescanTimer().milliseconds);
}

TEST_F(Discovery, KernelDriverKindsAndTooOldDrivers)
{
    auto generic = CSimBackend::TestDevice(0, EDriverKind::Generic);
    generic.interfaceNumber = 2;
    generic.firmwareKind = 1;
    generic.portText = "Trace port";
    sim.AddDevice(generic);
    auto old = CSimBackend::TestDevice(1, EDriverKind::PantelR5);
    // The driver's name marks it as too old. The device is still reported as arrived, but firmware
    // kind and hardware value keep their unread marks, -1 and 0xFFFF, while manufacturer, product
    // name and product id are filled in.
    old.driverName = "MORVAUSB2";
    sim.AddDevice(old);
    Rescan();
    EXPECT_EQ((Lines{"arrived 0", "arrived 1"}), log.lines);
    const SDeviceInfo* g = manager->GetDeviceInfo(0);
    EXPECT_EQ(2, g->GetInterfaceNumber());
    EXPECT_EQ(1, g->GetFirmwareKind());
    EXPECT_EQ("Trace port", g->GetPortName());
    EXPECT_EQ("Main interface", g->GetInterfaceText());
    EXPECT_FALSE(g->IsDriverTooOld());
    const SDeviceInfo* o = manager->GetDeviceInfo(1);
    EXPECT_TRUE(o->IsDriverTooOld());
    EXPECT_EQ(-1, o->GetFirmwareKind());
    EXPECT_EQ(0xFFFF, o->GetHardwareValue());
    EXPECT_EQ("Morvane Instruments", o->GetManufacturer());
    EXPECT_EQ("Vesk Pantel R5", o->GetProductName());
    EXPECT_EQ(2, o->GetProductId());
}

TEST_F(Discovery, InterfaceTextThatFillsTheBufferEndsAtWhatArrived)
{
    auto config = CSimBackend::TestDevice(0, EDriverKind::Generic);
    config.interfaceText = std::string(300, 'T'); // the device sends all 255 bytes, no terminator
    sim.AddDevice(config);
    Rescan();
    // Of the 300 characters 255 are left, and the text must end there by the count received, as no
    // terminator follows.
    EXPECT_EQ(std::string(255, 'T'), manager->GetDeviceInfo(0)->GetInterfaceText());
}

TEST_F(Discovery, TheTwentyFirstInterfaceIsKnownButGetsNoSlot)
{
    // Devices 0 to 19 take the 20 slots and sim:20 is left over. It is counted as known, so
    // GetDeviceCount can exceed the number of slots, and an index must not be derived from it.
    for (int i = 0; i < 21; ++i)
        sim.AddDevice(CSimBackend::TestDevice(i));
    Rescan();
    EXPECT_EQ(20u, log.lines.size());
    EXPECT_EQ("arrived 19", log.lines.back());
    EXPECT_EQ(21u, manager->GetDeviceCount());
    EXPECT_EQ(255, manager->FindDevice("sim:20"));
    Rescan();
    EXPECT_EQ(20u, log.lines.size()); // not offered again
    // Once a slot is free and the 21st comes back, it is questioned again.
    sim.Unplug("sim:20");
    sim.Unplug("sim:3");
    // This scan has to see both devices gone before sim:20 returns: it frees slot 3 and forgets
    // sim:20, which then counts as new and takes the lowest free slot.
    Rescan();
    sim.Plug("sim:20");
    Rescan();
    EXPECT_EQ("arrived 3", log.lines.back());
    EXPECT_EQ(3, manager->FindDevice("sim:20"));
}

TEST_F(Discovery, ErrorsOfNoDevice)
{
    // A failed enumeration concerns no device, so the line holds only the result code and no slot.
    sim.SetEnumerateFails(true);
    Rescan();
    EXPECT_EQ(Lines{"error 16"}, log.lines);
    SDeviceInfo info(0);
    SClassId unknown{};
    // No device was added, so the path cannot be queried; the caller gets both a return value and
    // an error notice, and its record stays as it was.
    EXPECT_EQ(CUSBMan::QUERY_NOT_USABLE, manager->QueryDeviceCapabilities("sim:0", unknown, info));
    EXPECT_EQ("error 12", log.lines.back());
    EXPECT_EQ(-1, info.GetProductId()); // untouched
}

TEST_F(Discovery, ForeignVendorsAreIgnoredAndSuspendRemovesEverything)
{
    auto foreign = CSimBackend::TestDevice(5);
    foreign.vendorId = 0x1234;
    sim.AddDevice(foreign);
    sim.AddDevice(CSimBackend::TestDevice(0));
    Rescan();
    EXPECT_EQ(Lines{"arrived 0"}, log.lines);
    // Suspend reports the removal at once, without a scan or pumped events, and stops the timer so
    // that no scan runs while the system sleeps.
    manager->OnSuspend();
    EXPECT_EQ((Lines{"arrived 0", "removed 0"}), log.lines);
    EXPECT_FALSE(RescanTimer().IsRunning());
}

TEST(DiscoveryWithoutHotplug, RescansEverySecond)
{
    CSimBackend sim;
    sim.SetHotplugSupported(false);
    Kestor::CManualTimers timers;
    CCallbackLog log;
    // The manager is declared last and so destroyed first, while the log, the simulated bus and
    // the timers it works with still exist.
    CUSBMan manager(&log, sim, VeskSim::TestSettings(), DEFAULT_SLOT_COUNT, timers.Factory());
    manager.StartRescan();
    // Without hotplug notices nothing would start the next scan, so after the first one the timer
    // keeps running at 1000 ms.
    timers.timers.at(0)->Fire();
    EXPECT_TRUE(timers.timers.at(0)->IsRunning());
    EXPECT_EQ(1000, timers.timers.at(0)->milliseconds);
    sim.AddDevice(CSimBackend::TestDevice(0));
    // Pumping events brings no arrival here; the device is found only when the timer fires again.
    VeskTest::PumpPendingEvents();
    timers.timers.at(0)->Fire();
    EXPECT_EQ(std::vector<std::string>{"arrived 0"}, log.lines);
}

} // namespace
} // namespace UsbTest
