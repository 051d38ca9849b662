// The instrument's display during the start-up and the commands, and the
// instrument's own invalidations reaching the librarian.
#include "pm_fixture.h"

#include "kestor/filemanager/file_manager.h"
#include "kestor/protocolmanager/invalidate.h"
#include "kestor/protocolmanager/ui_manager.h"

namespace PmTest {
namespace {

// One kind of display and the start-up text expected on it. The full text, "Synchronizing...", has
// 16 characters, and the rows are chosen around that length.
struct SDisplayCase {
    std::uint32_t width;
    std::uint32_t kind;
    const char* synchronizing; // what the display shows, "" for nothing
};

class DisplayLimit : public CManagerTest, public ::testing::WithParamInterface<SDisplayCase> {};

TEST_P(DisplayLimit, SynchronizingIsCutToAOneRowDisplayAndLongTextsAreNotSent)
{
    const SDisplayCase& c = GetParam();
    MakeManager();
    // The display is changed in the set-up callback because the text is sent during the start-up;
    // changing it after Connect would come too late.
    const VeskSim::SInstrument i = Connect({}, [&](VeskSim::SInstrument& in, VeskSim::CSimDevice&) {
        in.ui->lines[0].width = c.width;
        in.ui->lines[0].kind = c.kind;
    });
    OnDevice(i.path, [&](VeskSim::CSimDevice&) {
        // For an empty expectation this is the bare prefix "text 0 ", which must not be in the log
        // either.
        const std::string expected = std::string("text 0 ") + c.synchronizing;
        const bool sent = std::find(i.ui->log.begin(), i.ui->log.end(), expected) != i.ui->log.end();
        EXPECT_EQ(sent, std::string(c.synchronizing).size() > 0);
        // Not finding the expected line would still allow some other text, so these rows also
        // demand that no text line was sent at all.
        if (!*c.synchronizing)
            EXPECT_EQ(std::count_if(i.ui->log.begin(), i.ui->log.end(),
                                    [](const std::string& l) { return l.rfind("text", 0) == 0; }),
                      0);
    });
    EXPECT_TRUE(callback.Has("connected 0"));
}

// Widths 20 and 16 hold all 16 characters. At width 12, kind 1 gets the first 12 and kind 2 gets
// nothing; width 15 with kind 0 is one character short and also gets nothing.
INSTANTIATE_TEST_SUITE_P(Table, DisplayLimit,
                         ::testing::Values(SDisplayCase{20, 0, "Synchronizing..."},
                                           SDisplayCase{16, 0, "Synchronizing..."},
                                           SDisplayCase{12, 1, "Synchronizin"},
                                           SDisplayCase{12, 2, ""}, SDisplayCase{15, 0, ""}));

// Drives the display object directly, without a command, so the log shows exactly what its own
// calls send.
TEST_F(CManagerTest, TheDisplaySendsTextsUpToItsLimitAndEachProgressValueOnce)
{
    MakeManager();
    const VeskSim::SInstrument i = Connect({}, [](VeskSim::SInstrument& in, VeskSim::CSimDevice&) {
        // The limit the two texts below are measured against: "Twelve chars" has 12 characters and
        // just fits, "Thirteen char" has 13.
        in.ui->lines[0].width = 12;
    });
    Kestor::UIManager::CUIManager& display = *manager->GetUIManager();
    ASSERT_EQ(display.Begin(), 0);
    Settle();
    // Drops the lines of the start-up and of Begin, so that the whole log can be compared below.
    OnDevice(i.path, [&](VeskSim::CSimDevice&) { i.ui->log.clear(); });
    EXPECT_EQ(display.Text("Twelve chars"), 0);
    EXPECT_EQ(display.Text("Thirteen char"), 0); // too long: nothing sent, no failure
    // Three calls with 40 give two lines: the second repeats the last value and is dropped, and
    // the third is sent because ResetProgress lies between.
    EXPECT_EQ(display.Progress(40), 0);
    EXPECT_EQ(display.Progress(40), 0);
    display.ResetProgress();
    EXPECT_EQ(display.Progress(40), 0);
    Settle();
    OnDevice(i.path, [&](VeskSim::CSimDevice&) {
        EXPECT_EQ(i.ui->log, (std::vector<std::string>{"text 0 Twelve chars", "progress 0 40", "progress 0 40"}));
        i.ui->log.clear();
    });
    // A shutdown ends the open begin, and its acknowledge is not passed on.
    callback.lines.clear();
    // The one Begin above is still open, which is what gives Shutdown an end to send.
    EXPECT_EQ(display.GetBeginDepth(), 1);
    EXPECT_EQ(display.Shutdown(), 0);
    Settle();
    OnDevice(i.path, [&](VeskSim::CSimDevice&) { EXPECT_EQ(i.ui->log, (std::vector<std::string>{"end"})); });
    EXPECT_EQ(display.GetBeginDepth(), 0);
    EXPECT_EQ(display.Shutdown(), 0); // nothing open: nothing sent
    Settle();
    // The log was not cleared after the first shutdown, so a size of 1 means the second added
    // nothing.
    OnDevice(i.path, [&](VeskSim::CSimDevice&) { EXPECT_EQ(i.ui->log.size(), 1u); });
}

// Connects an instrument with the view attached to two partitions, so that changes raised on the
// instrument reach the manager. The transcript and the callback lines start empty, and what a test
// finds there follows from the changes it raises.
class Invalidation : public CManagerTest {
protected:
    void SetUp() override
    {
        MakeManager();
        // The librarian's views attach to their partitions once the product is ready.
        callback.onReady = [this] {
            program = PartitionIndex("Program");
            sampLib = PartitionIndex("Samp Lib");
            manager->Attach(program, &view);
            manager->Attach(sampLib, &view);
        };
        // onReady has to be set before this, because plugging in runs the start-up that calls it.
        // Only then do program and sampLib hold real indices.
        instrument = Plug();
        ASSERT_TRUE(callback.Has("connected 0"));
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
            // Attaching must have switched the reports on for both partitions; the tests raise
            // changes on each of them.
            ASSERT_TRUE(instrument.flash->IsInvalidateOn(program));
            ASSERT_TRUE(instrument.flash->IsInvalidateOn(sampLib));
        });
        ClearTranscript(instrument.path);
        callback.lines.clear();
    }
    // Raises the changes in one go on the device and then delivers them. Settling does not fire
    // the invalidate timer, so an idle manager still has the list pending when this returns.
    void Raise(const std::function<void(VeskSim::CFlashFamily&, VeskSim::CFirmware&)>& f)
    {
        OnDevice(instrument.path, [&](VeskSim::CSimDevice& d) { f(*instrument.flash, d.Firmware()); });
        Settle();
    }

    VeskSim::SInstrument instrument;
    std::int32_t program = -1;
    std::int32_t sampLib = -1;
};

TEST_F(Invalidation, TheInstrumentsChangesAreRefreshedInOrderOnceTheBurstIsOver)
{
    Raise([&](VeskSim::CFlashFamily& fs, VeskSim::CFirmware& fw) {
        fs.RaiseFile(fw, program, 0, 1);
        fs.RaiseFile(fw, program, 0, 2);
        fs.RaiseBank(fw, sampLib, 1);
        fs.RaiseFile(fw, program, 0, 3);
    });
    // The entries keep the order of arrival. The report for bank 1 of the sample library is held
    // as an entry for the whole partition, and it separates the last program file from the first
    // two.
    EXPECT_EQ(manager->GetInvalidate().GetPending(),
              (std::vector<SInvalidateEntry>{{false, SFileLocation(program, 0, 1)},
                                             {false, SFileLocation(program, 0, 2)},
                                             {true, SFileLocation(sampLib)},
                                             {false, SFileLocation(program, 0, 3)}}));
    // Nothing was asked yet.
    for (const std::string& line : Transcript(instrument.path))
        EXPECT_EQ(line[0], '<') << line;
    ASSERT_TRUE(InvalidateTimer().running);
    EXPECT_EQ(InvalidateTimer().milliseconds, 50);
    // The test fires the timer itself, so the checks before this line see the list untouched and
    // those after it see the refresh.
    InvalidateTimer().Fire();
    Settle();
    std::vector<std::string> requests;
    for (const std::string& line : Transcript(instrument.path))
        if (line[0] == '>')
            requests.push_back(line);
    // Files A and B in one block, the bank's partition read whole (one
    // request for each of its banks), then C.
    std::size_t banks = 0;
    // The number of banks is taken from the simulated flash, so the expected list stays right if
    // the instrument is given more banks.
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
        banks = instrument.flash->Partitions()[static_cast<std::size_t>(sampLib)].banks.size();
    });
    ASSERT_GT(banks, 1u);
    // Two files next to each other in the list share one opening 12:4 and one closing 12:6, with a
    // 12:30 for each file.
    std::vector<std::string> expected = {
        "> 12:4", "> 12:30", "> 12:30", "> 12:8", "> 12:6", // program: A, B
        "> 12:4", "> 12:8",                                 // the sample library, listed
    };
    expected.insert(expected.end(), banks, "> 12:32");
    // The first 12:6 here still closes the sample library's block; program's second block starts
    // after it. With two banks the list has 5 + 2 + 2 + 5 = 14 requests.
    expected.insert(expected.end(), {"> 12:6", "> 12:4", "> 12:30", "> 12:8", "> 12:6"}); // program: C
    EXPECT_EQ(requests, expected);
    // No busy signal and no display for the refresh; the end is idle.
    EXPECT_FALSE(callback.Has("busy"));
    EXPECT_EQ(callback.lines.back(), "idle 0");
    // The list is emptied by the refresh, so the same changes are not read a second time.
    EXPECT_TRUE(manager->GetInvalidate().GetPending().empty());
}

// The changes arrive while a refresh is queued, and the test accepts either order of events, as
// long as the list has gone out and the manager is idle in the end.
TEST_F(Invalidation, WhileACommandRunsTheListWaitsAndGoesOutWhenItEnds)
{
    ASSERT_EQ(manager->Refresh(program), 0u); // queued, the display's begin not yet answered
    Raise([&](VeskSim::CFlashFamily& fs, VeskSim::CFirmware& fw) { fs.RaisePartition(fw, sampLib); });
    // Raise settles, so the refresh may already have ended and taken the list with it. The timer
    // is fired only if it is still running.
    if (InvalidateTimer().running) {
        InvalidateTimer().Fire(); // refused while busy: offered again in 500 ms
        EXPECT_EQ(InvalidateTimer().milliseconds, 500);
    }
    Settle();
    EXPECT_TRUE(manager->GetInvalidate().GetPending().empty());
    EXPECT_EQ(manager->GetState(), CManager::STATE_IDLE);
    std::size_t lists = 0;
    for (const std::string& line : Transcript(instrument.path))
        lists += line == "> 12:32";
    EXPECT_GE(lists, 2u); // the sample library's two banks were listed
}

TEST_F(Invalidation, ADisconnectionDropsWhatIsPending)
{
    Raise([&](VeskSim::CFlashFamily& fs, VeskSim::CFirmware& fw) { fs.RaiseFile(fw, program, 0, 1); });
    // Makes sure there is something to drop; with an empty list the checks after the unplug would
    // pass without testing anything.
    ASSERT_FALSE(manager->GetInvalidate().GetPending().empty());
    Unplug(instrument.path);
    EXPECT_TRUE(manager->GetInvalidate().GetPending().empty());
    // The timer must stop along with the list, or it would fire for an instrument that is no
    // longer there.
    EXPECT_FALSE(InvalidateTimer().running);
}

} // namespace
} // namespace PmTest
