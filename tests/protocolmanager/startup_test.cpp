// Plugging an instrument in: model and OS checks, the start-up sequence as the
// instrument sees it, the connection line, and what the main frame hears.
#include "pm_fixture.h"

namespace PmTest {
namespace {

class Startup : public CManagerTest {};

TEST_F(Startup, TheStartupSequenceRunsInOrderWithItsAnswers)
{
    MakeManager();
    const VeskSim::SInstrument instrument = Connect();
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
    EXPECT_EQ(Transcript(), expected);

    const std::string line = wxString::Format("Connected to %s v%.02f", VeskSim::ModelName(46),
                                              VeskSim::RecommendedOs(46) / 100.0)
                                 .ToStdString();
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
