// Which protocol versions are accepted, what the report says about those
// that are not, and which clients a negotiation leaves behind.
#include "pm_fixture.h"

#include "kestor/filemanager/file_manager.h"
#include "kestor/product/instrument_files.h"

namespace PmTest {
namespace {

// One row of the table: what the manager asks for, what the instrument lists, and what has to come
// out of it. The last two fields have defaults, so a row may stop after fileTransferVersion and
// then gets an instrument that speaks file transfer 10 and has no instrument control.
struct SNegotiationCase {
    const char* name;
    // Handed to MakeManager unchanged. Bit 0x10 is the one that differs between the rows' two
    // values; with it clear, no instrument control client is expected.
    std::uint32_t flags;
    // Protocol id and version listed by the instrument (-1: not listed).
    std::vector<std::pair<std::uint32_t, int>> listed;
    bool accepted;
    std::string report; // the lines between the header and the closing sentence
    bool fileManager;   // left behind (created)
    bool uiManager;
    bool midix;
    bool instrCtrl;
    // Compared only when a file manager exists, so the 0 in the rows without one is read by no
    // check.
    std::uint32_t fileTransferVersion; // the version the file manager was told
    std::uint32_t instrumentFileTransfer = 10; // the version the instrument speaks
    bool instrumentControl = false;            // the instrument has the instrument-control family
};

class Negotiation : public CManagerTest, public ::testing::WithParamInterface<SNegotiationCase> {};

TEST_P(Negotiation, AcceptsTheWantedVersionsAndReportsTheOthers)
{
    const SNegotiationCase& c = GetParam();
    MakeManager(c.flags);
    VeskSim::SInstrumentSpec spec;
    spec.fileTransferVersion = c.instrumentFileTransfer;
    spec.instrumentControl = c.instrumentControl;
    // The spec sets the instrument up first and the listed pairs then override its protocol list.
    // Both happen before Plug settles the bus, so the manager's query already gets the changed
    // list. With {13, -1} the protocol is taken off the list, with {12, 11} it is listed as
    // version 11.
    const VeskSim::SInstrument instrument =
        Plug(spec, [&](VeskSim::SInstrument&, VeskSim::CSimDevice& d) {
            for (const auto& [id, version] : c.listed) {
                if (version < 0)
                    d.Firmware().Unadvertise(id);
                else
                    d.Firmware().Advertise(id, static_cast<std::uint32_t>(version));
            }
        });
    EXPECT_EQ(callback.Has("connected 0"), c.accepted);
    if (c.accepted) {
        EXPECT_TRUE(callback.protocolError.empty());
    } else {
        // The OS number is kept in hundredths, hence the division: 300 would print as v3.00. A
        // spec left at its defaults gives model 46 at its recommended OS.
        const std::string header = wxString::Format("The connected %s (v%.2f) does not support required protocols:\n\n",
                                                    VeskSim::ModelName(46), VeskSim::RecommendedOs(46) / 100.0)
                                       .ToStdString();
        const std::string closing =
            "\n\nPlease visit " + Str(Kestor::Product::GetMakerWebAddress()) + " for the latest software updates.";
        EXPECT_EQ(callback.protocolError, header + c.report + closing);
        // Nothing but the control protocol was spoken.
        for (const std::string& line : Transcript())
            EXPECT_EQ(line.substr(2, 2), "7:") << line;
    }
    // These checks run for refused rows too. One bad protocol costs only its own client: with user
    // interface version 2 the connection fails, yet the file manager and the MIDIX client stay.
    EXPECT_EQ(manager->GetFileManager() != nullptr, c.fileManager);
    EXPECT_EQ(manager->GetUIManager() != nullptr, c.uiManager);
    EXPECT_EQ(manager->GetMIDIX() != nullptr, c.midix);
    EXPECT_EQ(manager->GetInstrCtrl() != nullptr, c.instrCtrl);
    if (manager->GetFileManager())
        EXPECT_EQ(manager->GetFileManager()->GetProtocolVersion(), c.fileTransferVersion);
}

constexpr std::uint32_t kFrame = 14;
// kFrame plus bit 0x10: 14 + 16 = 30, which is 0x1E.
constexpr std::uint32_t kAll = 0x1E;

// The rows probe the limits. File transfer 3 and 10 pass while 2 and 11 fail, and the hint in the
// report blames the instrument for the low version and the program for the high one. Instrument
// control passes with 2 and 3 and fails with 4, but only under kAll; under kFrame even version 7
// does no harm. The row names end up in the test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, Negotiation,
    ::testing::Values(
        SNegotiationCase{"EveryWantedVersion", kFrame, {}, true, "", true, true, true, false, 10},
        SNegotiationCase{"FileTransfer3", kFrame, {}, true, "", true, true, true, false, 3, 3},
        SNegotiationCase{"FileTransfer2",
                         kFrame,
                         {{12, 2}},
                         false,
                         "FileTransfer protocol v10 (or minimum V3) is required, v2 was found.\n"
                         "(Vesk instrument OS seems outdated)\n",
                         false,
                         true,
                         true,
                         false,
                         0},
        SNegotiationCase{"FileTransfer11AndNoMidix",
                         kFrame,
                         {{12, 11}, {13, -1}},
                         false,
                         "FileTransfer protocol v10 (or minimum V3) is required, v11 was found.\n"
                         "(Vesk Sound Manager seems outdated)\n"
                         "MIDIX protocol is not supported.\n",
                         false,
                         true,
                         false,
                         false,
                         0},
        SNegotiationCase{"NoFileTransfer", kFrame, {{12, -1}}, false, "FileTransfer protocol is not supported.\n",
                         false, true, true, false, 0},
        SNegotiationCase{"UserInterface2", kFrame, {{6, 2}}, false, "UI protocol v1 is required, v2 was found.\n",
                         true, false, true, false, 10},
        // The missing user interface's line runs on into the next one.
        SNegotiationCase{"NoUserInterfaceNoMidix",
                         kFrame,
                         {{6, -1}, {13, -1}},
                         false,
                         "UI Protocol is not supportedMIDIX protocol is not supported.\n",
                         true,
                         false,
                         false,
                         false,
                         10},
        SNegotiationCase{"Midix1", kFrame, {{13, 1}}, false, "MIDIX protocol v0 is required, v1 was found.\n", true,
                         true, false, false, 10},
        SNegotiationCase{"InstrumentControlIgnoredByTheFrame", kFrame, {{10, 7}}, true, "", true, true, true, false,
                         10},
        SNegotiationCase{"InstrumentControl2", kAll, {{10, 2}}, true, "", true, true, true, true, 10, 10, true},
        SNegotiationCase{"InstrumentControl3", kAll, {{10, 3}}, true, "", true, true, true, true, 10, 10, true},
        SNegotiationCase{"InstrumentControl4", kAll, {{10, 4}}, false, "Instrument Protocol v4 is not supported",
                         true, true, true, false, 10},
        SNegotiationCase{"NoInstrumentControl", kAll, {{10, -1}}, false, "Instrument Protocol is not supported",
                         true, true, true, false, 10}),
    [](const ::testing::TestParamInfo<SNegotiationCase>& info) { return std::string(info.param.name); });

TEST_F(CManagerTest, AProtocolListThatNeverComesReportsEveryWantedProtocol)
{
    MakeManager();
    Plug({}, [](VeskSim::SInstrument&, VeskSim::CSimDevice& d) { d.Firmware().Faults().noAnswer = true; });
    auto* ports = dynamic_cast<CPortManager*>(manager->GetPortManager());
    ASSERT_TRUE(ports && ports->GetControlClient());
    EXPECT_EQ(ports->GetQueryState(), CPortManager::QUERY_RUNNING);
    // Settle fires only the 250 ms timers, so the query would stay running; the test calls the
    // time-out handler directly instead of waiting.
    ports->GetControlClient()->Notify(); // its 60-second time-out
    Settle();
    EXPECT_TRUE(callback.Has("protocol error"));
    // Without a list, the three protocols wanted by flags 14 count as missing together. Instrument
    // control is absent from the text because bit 0x10 is not set.
    EXPECT_NE(callback.protocolError.find("FileTransfer protocol is not supported.\nUI Protocol is not "
                                          "supportedMIDIX protocol is not supported.\n"),
              std::string::npos);
    EXPECT_EQ(ports->GetControlClient(), nullptr);
}

} // namespace
} // namespace PmTest
