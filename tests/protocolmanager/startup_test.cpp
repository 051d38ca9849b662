// Plugging an instrument in: model and OS checks, the start-up sequence as the
// instrument sees it, the connection line, and what the main frame hears.
#include "pm_fixture.h"

#include "kestor/product/instrument_files.h"

namespace PmTest {
namespace {

class Startup : public CManagerTest {};

TEST_F(Startup, TheStartupSequenceRunsInOrderWithItsAnswers)
{
    MakeManager();
    // Connect attaches a view to partition 0 during start-up, which is why the exchange below
    // opens that partition, reads its state and lists its files before the connection is complete.
    const VeskSim::SInstrument instrument = Connect();
    // Taken from the simulated flash, so the expected number of bank-list requests follows the
    // simulation.
    std::uint32_t partitions = 0;
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
        partitions = static_cast<std::uint32_t>(instrument.flash->Partitions().size());
    });
    std::vector<std::string> expected = {
        "> 7:2",  "< 7:3",   // protocol list
        "> 6:4",  "< 6:5",   // display information
        "> 6:0",  "< 6:1",   // begin
        "> 6:6",             // "Synchronizing..."
        "> 12:57", "< 12:58", // protocol reset
        "> 12:0", "< 12:1",  // partition list
    };
    for (std::uint32_t p = 0; p < partitions; ++p) {
        expected.push_back("> 12:2"); // bank list of each partition
        expected.push_back("< 12:3");
    }
    const std::vector<std::string> tail = {
        "> 12:61", "< 12:62", // content version
        "> 12:45", "< 12:46", // invalidation on (the view's partition)
        "> 12:4",  "< 12:5",  // begin partition 0
        "> 12:8",  "< 12:9",  // its state
        "> 12:32", "< 12:33", // its (empty) file list: bank A
        "> 12:32", "< 12:33", // and bank B
        "> 12:6",  "< 12:7",  // end partition 0
        "> 13:0",  "< 13:1",  // MIDI upstream on
        "> 6:2",   "< 6:3",   // end
    };
    expected.insert(expected.end(), tail.begin(), tail.end());
    // The comparison covers both directions and the order, so an extra, missing or swapped message
    // fails the test.
    EXPECT_EQ(Transcript(), expected);

    const std::string line = wxString::Format("Connected to %s v%.02f", VeskSim::ModelName(46),
                                              VeskSim::RecommendedOs(46) / 100.0)
                                 .ToStdString();
    // Also exact: "connected 0" may come only after the partition status caused by the attached
    // view, and "idle 0" closes the sequence.
    EXPECT_EQ(callback.lines, (std::vector<std::string>{"status 3 " + line, "status 0 Synchronizing...", "busy",
                                                        "product ready", "partition status 0 0", "connected 0",
                                                        "idle 0"}));
    EXPECT_EQ(manager->GetState(), CManager::STATE_IDLE);
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
        EXPECT_EQ(instrument.ui->log, (std::vector<std::string>{"info", "begin", "text 0 Synchronizing...", "end"}));
        EXPECT_TRUE(instrument.midix->upstream);
        EXPECT_TRUE(instrument.flash->IsInvalidateOn(0));
    });
}

} // namespace
} // namespace PmTest

namespace PmTest {
namespace {

// An OS version in hundredths with its build number, and the text expected after the model's name.
// 301 with build 12 gives "v3.01 b12" and 95 with build 7 gives "v0.95 b7", while 300 drops its
// build.
struct SLineCase {
    std::uint16_t os;
    std::uint16_t build;
    const char* version;
};

class ConnectionLine : public CManagerTest, public ::testing::WithParamInterface<SLineCase> {};

TEST_P(ConnectionLine, NamesTheModelTheVersionAndTheBuildOfABeta)
{
    MakeManager();
    VeskSim::SInstrumentSpec spec;
    spec.osVersion = GetParam().os;
    spec.build = GetParam().build;
    Connect(spec);
    // front() demands that the connection line is the very first thing the main frame hears.
    EXPECT_EQ(callback.lines.front(), "status 3 Connected to " + VeskSim::ModelName(46) + " " + GetParam().version);
    EXPECT_TRUE(callback.Has("connected 0"));
}

INSTANTIATE_TEST_SUITE_P(Table, ConnectionLine,
                         ::testing::Values(SLineCase{301, 12, "v3.01 b12"}, SLineCase{300, 12, "v3.00"},
                                           SLineCase{95, 7, "v0.95 b7"}));

TEST_F(Startup, InstrumentControlComesBetweenThePartitionStatesAndTheMidiUpstream)
{
    // The flags make the manager ask for instrument control, and the spec below gives the
    // instrument that family to answer with.
    MakeManager(0x1E);
    VeskSim::SInstrumentSpec spec;
    spec.instrumentControl = true;
    Connect(spec);
    std::vector<std::string> requests;
    // Keeps only what the host sent and leaves out file transfer. Three characters are compared,
    // so "12:" means protocol 12 exactly. In what remains, 10:16 must stand between 6:6 and 13:0.
    for (const std::string& line : Transcript())
        if (line[0] == '>' && line.substr(2, 3) != "12:")
            requests.push_back(line);
    EXPECT_EQ(requests, (std::vector<std::string>{"> 7:2", "> 6:4", "> 6:0", "> 6:6", "> 10:16", "> 13:0",
                                                  "> 6:2"}));
    EXPECT_TRUE(callback.Has("connected 0"));
}

TEST_F(Startup, AModelTheProgramDoesNotKnowIsRefusedAndTheNextInstrumentConnects)
{
    // The filter takes the id, but no model exists for it.
    MakeManager(14, 0, 0, {999});
    VeskSim::SInstrumentSpec unknown;
    unknown.productId = 999;
    Plug(unknown);
    ASSERT_EQ(progress.errors.size(), 1u);
    EXPECT_EQ(progress.errors[0],
              "[Product Not Supported] Connected product is not supported. Please check about box for supported "
              "products.\n\nPlease visit " +
                  Str(Kestor::Product::GetMakerWebAddress()) + " for the latest software updates.");
    // The refusal comes before any other protocol is used. Lines read like "> 7:2", so the two
    // characters at index 2 must be "7:".
    for (const std::string& line : Transcript())
        EXPECT_EQ(line.substr(2, 2), "7:") << line;
    EXPECT_FALSE(callback.Has("busy"));
    VeskSim::SInstrumentSpec known;
    known.n = 1;
    Connect(known);
    EXPECT_TRUE(callback.Has("connected 0"));
    // 46 instead of 999 shows that the port manager now describes the second instrument.
    EXPECT_EQ(manager->GetPortManager()->GetDeviceInfo().GetProductId(), 46);
}

TEST_F(Startup, AnOsVersionTheModelDoesNotSupportIsRefusedByName)
{
    MakeManager();
    // A model made in OS variants.
    VeskSim::SInstrumentSpec spec;
    spec.productId = 39;
    // One below the minimum is the nearest version that must be refused: a minimum of 300 would
    // give 299. The subtraction yields an int, hence the cast back.
    spec.osVersion = static_cast<std::uint16_t>(VeskSim::MinimumOs(39) - 1);
    Plug(spec);
    ASSERT_EQ(progress.errors.size(), 1u);
    // Only the start of the message is compared; a result of 0 means the text was found at the
    // very beginning.
    EXPECT_EQ(progress.errors[0].rfind("[Product Not Supported] The OS version of the connected " +
                                           VeskSim::ModelName(39) + " is not supported.\n\nPlease check about box for "
                                                                    "supported OS versions.\n\nPlease visit ",
                                       0),
              0u);
    EXPECT_FALSE(callback.Has("busy"));
}

TEST_F(Startup, AContentLayoutTheModelCannotHandleEndsTheConnection)
{
    MakeManager();
    // The layout version is changed before the bus settles, so the manager meets it when it asks
    // for the content version, after the protocol negotiation.
    Plug({}, [](VeskSim::SInstrument& i, VeskSim::CSimDevice&) { i.flash->contentVersion = 99; });
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].rfind("[Vesk Sound Manager Is Outdated OK] Your version of Vesk Sound Manager cannot "
                                "handle the content layout",
                                0),
              0u);
    EXPECT_FALSE(callback.Has("connected"));
    EXPECT_TRUE(callback.Has("status 3 Not connected"));
    EXPECT_TRUE(callback.Has("disconnected"));
    // The failed start-up ends idle and without a file manager, not stuck in the middle of the
    // sequence.
    EXPECT_EQ(manager->GetState(), CManager::STATE_IDLE);
    EXPECT_EQ(manager->GetFileManager(), nullptr);
}

TEST_F(Startup, TraceFirmwareIsPassedOverWithoutAWord)
{
    // ANY lets the trace firmware through the filter, so it is the manager that has to pass it
    // over.
    MakeManager(14, 0, Kestor::USB::SDeviceFilter::ANY);
    VeskSim::SInstrumentSpec trace;
    trace.kind = VeskSim::EDriverKind::Generic;
    trace.firmwareKind = 1;
    Plug(trace);
    EXPECT_EQ(callback.lines, std::vector<std::string>{});
    VeskSim::SInstrumentSpec main;
    main.n = 1;
    Connect(main);
    EXPECT_TRUE(callback.Has("connected 0"));
    EXPECT_TRUE(ui.boxes.empty());
    // Only the USB layer's closing query reached the passed-over device.
    for (const std::string& line : Transcript("sim:0"))
        EXPECT_TRUE(line == "> 7:0" || line == "< 7:1") << line;
}

TEST_F(Startup, AnInstrumentInUseByAnotherProgramIsReported)
{
    MakeManager();
    Plug({}, [](VeskSim::SInstrument&, VeskSim::CSimDevice& d) { d.Faults().busy = true; });
    // The first failed open shows up as a status text. The message box is expected after the
    // retry, and Settle does not fire that 500 ms timer, so the loop below does.
    EXPECT_TRUE(callback.Has("status 0 USB error: "));
    // The port tries again 500 ms later.
    for (Kestor::CManualTimer* t : timers.timers)
        if (t->running && t->milliseconds == 500 && t != &InvalidateTimer())
            t->Fire();
    Settle();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].rfind("[Unable To Contact Instrument OK] Unable to contact the Vesk instrument", 0), 0u);
    EXPECT_FALSE(callback.Has("busy"));
}

TEST_F(CManagerTest, TheAboutBoxListsTheFilterModelsWithTheirOsVersions)
{
    MakeManager();
    wxString all;
    // Mode 0 prints one version per model, the minimum; mode 1 further down adds the recommended
    // one.
    manager->FormatSupportedProducts(all, 0, {}, wxString());
    const std::string name = VeskSim::ModelName(46);
    // Two tabs, and one more below 72, 48 and 24 pixels (6 per character here).
    const int width = static_cast<int>(name.size()) * 6;
    const std::string tabs = std::string("\t\t") + (width < 72 ? "\t" : "") + (width < 48 ? "\t" : "") +
                             (width < 24 ? "\t" : "");
    const std::string line =
        wxString::Format(" %s%s v%.2f\n", name, tabs, VeskSim::MinimumOs(46) / 100.0).ToStdString();
    EXPECT_NE(Str(all).find(line), std::string::npos) << Str(all);
    wxString both;
    manager->FormatSupportedProducts(both, 1, {}, wxString());
    EXPECT_NE(Str(both).find(wxString::Format(" %s%s v%.2f\t v%.2f\n", name, tabs, VeskSim::MinimumOs(46) / 100.0,
                                              VeskSim::RecommendedOs(46) / 100.0)
                                 .ToStdString()),
              std::string::npos);
    wxString none;
    // The id list names products to leave out: with every accepted id in it the text is empty.
    manager->FormatSupportedProducts(none, 0, AcceptedProductIds(), wxString());
    EXPECT_TRUE(none.empty());
    wxString vsmp4;
    manager->FormatSupportedProducts(vsmp4, 0, {}, "vsmp4");
    // Checks only that the last argument narrows the list, not which models stay.
    EXPECT_LT(vsmp4.length(), all.length());
}

} // namespace
} // namespace PmTest
