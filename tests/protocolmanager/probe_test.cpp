// A probe opens one instrument, reads its description and protocol list, and
// reports the outcome to its owner.
#include "pm_fixture.h"

#include "kestor/protocolmanager/probe.h"
#include "kestor/usb/usb_factory.h"

namespace PmTest {
namespace {

class CProbeOwner : public IProbe {
public:
    void OnProbeResult(CProbe* probe, int result) override { results.push_back(result); }
    void OnProbeClosed(CProbe* probe) override { ++closed; }
    std::vector<int> results;
    int closed = 0;
};

// Runs a probe on a USB factory without any manager. The fixture's bus, timers and Settle are
// reused, and Settle allows for the null manager.
class Probes : public CManagerTest {
protected:
    void SetUp() override
    {
        factory = std::make_unique<Kestor::USB::CFactory>(sim, VeskSim::TestSettings(), &owner, -1, timers.Factory());
        probe = std::make_unique<CProbe>(&results, factory.get(), -2, timers.Factory());
    }
    // The probe was given a plain pointer to the factory, so it goes first. The pump has to run
    // here, while owner is still alive; the base destructor's pump comes after this class's
    // members are gone.
    void TearDown() override
    {
        probe.reset();
        factory.reset();
        VeskTest::PumpPendingEvents();
    }

    wxEvtHandler owner;
    CProbeOwner results;
    std::unique_ptr<Kestor::USB::CFactory> factory;
    std::unique_ptr<CProbe> probe;
};

TEST_F(Probes, AMainFirmwareInstrumentIsReadWithItsProtocolList)
{
    VeskSim::AddInstrument(sim, {});
    Settle();
    EXPECT_EQ(results.results, (std::vector<int>{IProbe::PROBE_OK}));
    EXPECT_TRUE(probe->IsFinished());
    EXPECT_EQ(probe->GetDeviceInfo().GetProductId(), 46);
    EXPECT_TRUE(probe->GetDeviceInfo().IsProtocolSupported(12));
    EXPECT_EQ(probe->GetDeviceInfo().GetProtocolVersion(12), 10u);
    // The control client serves only the query, so it is gone once the list has been read.
    EXPECT_EQ(probe->GetControlClient(), nullptr);
    Unplug();
    EXPECT_EQ(results.closed, 1);
    EXPECT_EQ(probe->GetState(), CProbe::STATE_NO_DEVICE);
}

TEST_F(Probes, AnotherFirmwareIsReportedWithoutAControlMessage)
{
    VeskSim::SInstrumentSpec trace;
    trace.kind = VeskSim::EDriverKind::Generic;
    trace.firmwareKind = 2;
    VeskSim::AddInstrument(sim, trace);
    Settle();
    EXPECT_EQ(results.results, (std::vector<int>{IProbe::PROBE_UNKNOWN_INTERFACE}));
    // An empty transcript shows that the other firmware kind was recognised without asking the
    // instrument.
    EXPECT_TRUE(Transcript().empty());
}

TEST_F(Probes, AProtocolListThatNeverComesIsReportedAsATimeout)
{
    VeskSim::AddInstrument(sim, {});
    OnDevice("sim:0", [](VeskSim::CSimDevice& d) { d.Firmware().Faults().noAnswer = true; });
    Settle();
    ASSERT_TRUE(probe->GetControlClient());
    // Settle leaves the probe waiting, since it does not fire the long time-out; the next call
    // runs the handler by hand.
    EXPECT_EQ(probe->GetState(), CProbe::STATE_QUERYING);
    probe->GetControlClient()->Notify(); // its 60-second time-out
    Settle();
    EXPECT_EQ(results.results, (std::vector<int>{IProbe::PROBE_TIMEOUT}));
}

} // namespace
} // namespace PmTest
