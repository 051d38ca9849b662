// Every librarian command end to end: the protocol manager queues it between
// the display's begin and end, the file manager runs it over the
// file-transfer client, and the simulated instrument's file system shows the
// result.
#include "pm_fixture.h"

#include "kestor/filemanager/local_file.h"
#include "kestor/protocolmanager/queue_runner.h"
#include "mem_streams.h"

#include <wx/dir.h>
#include <wx/filename.h>

namespace PmTest {
namespace {

using Kestor::FileManager::CLocalFile;
using Kestor::FileManager::CLocalFileCollection;
using Kestor::FileManager::SDownloadTarget;

// Each test starts with a connected instrument whose Program partition holds Alpha at 0:0 and Beta
// at 0:1, attached to the view and already read into the model. The expected lists of the tests
// build on these two files, so a change here changes them too.
class Commands : public CManagerTest {
protected:
    void SetUp() override
    {
        MakeManager();
        instrument = Connect();
        program = PartitionIndex("Program");
        ASSERT_GE(program, 0);
        PutFile(instrument, program, 0, 0, "Alpha", 300, "vb4p");
        PutFile(instrument, program, 0, 1, "Beta", 200, "vb4p");
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) { instrument.flash->Faults().eraseStep = 1024; });
        ASSERT_EQ(manager->Attach(program, &view), 0u);
        ASSERT_EQ(manager->Refresh(program), 0u);
        Settle();
        // Checks the model rather than the flash: the tests address files the manager must already
        // know, so a refresh that did not arrive stops here instead of showing up as a failed
        // command.
        ASSERT_EQ(manager->GetPartition(static_cast<std::uint32_t>(program))->GetFileCount(), 2u);
        // Connecting and refreshing have already written to these logs. They are emptied as the
        // last step, so that the first and last lines a test looks at belong to its own command.
        callback.lines.clear();
        view.lines.clear();
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) { instrument.ui->log.clear(); });
    }
    // Uses the partition index that SetUp finds, so it gives a usable location only after SetUp
    // has run.
    SFileLocation At(std::int32_t bank, std::int32_t location) const { return SFileLocation(program, bank, location); }
    // The log belongs to the simulated device, so it is copied inside OnDevice and the tests
    // compare the copy afterwards.
    std::vector<std::string> Display()
    {
        std::vector<std::string> log;
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) { log = instrument.ui->log; });
        return log;
    }
    // Runs the erase polls the client paces with its own timer.
    void SettleErase()
    {
        // A round fires the client's timer by hand and then lets the answers arrive. The file
        // manager is asked for again in each condition because it can be gone once the work has
        // ended. The limit of 100 rounds turns an erase that never finishes into failed checks
        // instead of a hanging test.
        for (int i = 0; i < 100 && manager->GetFileManager() && !manager->GetFileManager()->IsIdle(); ++i) {
            manager->GetFileManager()->GetClient().OnTimer();
            Settle();
        }
    }

    VeskSim::SInstrument instrument;
    std::int32_t program = -1;
};

// One row of the command table: the call to make and the flash it must leave. Entries in files
// have the form "bank:location name", for example "0:5 Beta", in the order FlashFiles gives them.
struct SFlashCase {
    const char* name;
    // The partition index is passed in because the table is built before an instrument is
    // connected, when the index is not yet known.
    std::function<std::uint32_t(CManager&, std::int32_t)> run;
    std::vector<std::string> files; // the flash afterwards
    // The model matches the flash (a copy keeps the name, which the model of
    // a partition with unique names holds once).
    bool sameInModel = true;
};

class FlashCommands : public Commands, public ::testing::WithParamInterface<SFlashCase> {};

// Checks one command from four sides: the state, the callback lines, the instrument's display log,
// and finally the flash against the model. The Format row expects an empty list on both flash and
// model.
TEST_P(FlashCommands, RunBetweenTheDisplaysBeginAndEndAndChangeTheFlash)
{
    const SFlashCase& c = GetParam();
    // A result of 0 means the command was accepted, not that it is done: the manager is still busy
    // on the next line, and the work happens while the test settles.
    ASSERT_EQ(c.run(*manager, program), 0u);
    EXPECT_EQ(manager->GetState(), CManager::STATE_BUSY);
    Settle();
    SettleErase();
    EXPECT_EQ(FlashFiles(instrument, program), c.files);
    EXPECT_EQ(callback.lines.front(), "busy");
    EXPECT_EQ(callback.lines.back(), "idle 0");
    const std::vector<std::string> display = Display();
    // With fewer than two entries, front and back would be the same line or would not exist at
    // all, so the test stops here first.
    ASSERT_GE(display.size(), 2u);
    EXPECT_EQ(display.front(), "begin");
    EXPECT_EQ(display.back(), "end");
    EXPECT_EQ(manager->GetState(), CManager::STATE_IDLE);
    // The model follows the instrument.
    std::vector<std::string> model;
    // Builds the same text form as FlashFiles from the map, so the two lists can be compared
    // directly: the key with bank 0 and location 5 and the name Beta give "0:5 Beta".
    for (const auto& [location, file] :
         manager->GetPartition(static_cast<std::uint32_t>(program))->GetFileMap())
        model.push_back(std::to_string(location.bank) + ":" + std::to_string(location.location) + " " +
                        Str(file->meta.GetName()));
    // The Copy row is the one that switches this off; its flash list holds Alpha twice, at 0:0 and
    // 1:0.
    if (c.sameInModel)
        EXPECT_EQ(model, c.files);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FlashCommands,
    ::testing::Values(
        SFlashCase{"Delete", [](CManager& m, std::int32_t p) { return m.Delete({SFileLocation(p, 0, 0)}); },
                   {"0:1 Beta"}},
        SFlashCase{"Move",
                   [](CManager& m, std::int32_t p) { return m.Move({SFileLocation(p, 0, 1)}, {SFileLocation(p, 0, 5)}); },
                   {"0:0 Alpha", "0:5 Beta"}},
        SFlashCase{"Swap",
                   [](CManager& m, std::int32_t p) { return m.Swap({SFileLocation(p, 0, 0)}, {SFileLocation(p, 0, 1)}); },
                   {"0:0 Beta", "0:1 Alpha"}},
        SFlashCase{"Copy",
                   [](CManager& m, std::int32_t p) {
                       // The target names bank 1 but leaves the location at -1. Bank 1 is empty,
                       // and the copy is expected in its location 0, with the source still at 0:0.
                       return m.Copy({SFileLocation(p, 0, 0)}, {SFileLocation(p, 1, -1)});
                   },
                   {"0:0 Alpha", "0:1 Beta", "1:0 Alpha"},
                   false},
        SFlashCase{"Rename",
                   [](CManager& m, std::int32_t p) {
                       // Names and categories travel in two separate lists. A rename fills the
                       // first and leaves the second empty; the category test below does the
                       // opposite.
                       return m.SetFileProps(ICommand::PROP_NAME, {SFileLocation(p, 0, 1)}, {"Gamma"}, {});
                   },
                   {"0:0 Alpha", "0:1 Gamma"}},
        SFlashCase{"Format", [](CManager& m, std::int32_t p) { return m.Format(p); }, {}}),
    [](const ::testing::TestParamInfo<SFlashCase>& info) { return std::string(info.param.name); });

TEST_F(Commands, CleanReclaimsTheBlocksADeleteLeft)
{
    // The deleted blocks are planted directly in the simulated flash, behind the manager's back,
    // so a refresh has to follow before the model can know of them.
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) { instrument.flash->Partitions()[program].deletedBlocks = 24; });
    ASSERT_EQ(manager->Refresh(program), 0u);
    Settle();
    ASSERT_EQ(manager->Erase(program), 0u);
    Settle();
    SettleErase();
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
        EXPECT_EQ(instrument.flash->Partitions()[program].deletedBlocks, 0u);
    });
    EXPECT_EQ(callback.lines.back(), "idle 0");
    // The flash was checked above; this checks that the model's own count of deleted space has
    // followed it.
    EXPECT_EQ(manager->GetPartition(program)->GetUsage(Kestor::FileManager::CPartition::USAGE_DELETED), 0u);
}

// Sends five commands and settles after each, so that every one is accepted by an idle manager and
// reports its own end.
TEST_F(Commands, CategoryFocusAndDependenciesReachTheInstrument)
{
    ASSERT_EQ(manager->SetFileProps(ICommand::PROP_CATEGORY, {At(0, 0)}, {}, {7}), 0u);
    Settle();
    ASSERT_EQ(manager->SetFocus(At(0, 1)), 0u);
    Settle();
    ASSERT_EQ(manager->GetFocus(program), 0u);
    Settle();
    Kestor::FileManager::SDepSpec dep;
    dep.status = 0;
    dep.partition = program;
    std::strcpy(dep.name, "Beta");
    ASSERT_EQ(manager->SetDependency(At(0, 0), {dep}), 0u);
    Settle();
    ASSERT_EQ(manager->GetDependency({At(0, 0)}), 0u);
    Settle();
    OnDevice(instrument.path, [&](VeskSim::CSimDevice& d) {
        // The category can be read back from the simulated file. The other commands are checked by
        // how often the firmware received the matching request.
        EXPECT_EQ(instrument.flash->FindFile(program, 0, 0)->category, 7);
        EXPECT_EQ(d.Firmware().GetReceivedCount(12, 47), 1u); // focus
        EXPECT_EQ(d.Firmware().GetReceivedCount(12, 49), 1u); // focus asked
        EXPECT_EQ(d.Firmware().GetReceivedCount(12, 53), 1u); // dependencies set
        EXPECT_GE(d.Firmware().GetReceivedCount(12, 40), 1u); // dependencies asked
    });
    // One successful end for each of the five commands above; a command added to this test raises
    // the number.
    EXPECT_EQ(callback.Count("idle 0"), 5u);
    EXPECT_FALSE(callback.Has("error"));
}

TEST_F(Commands, UploadWritesTheFileIntoTheFolderUnderItsName)
{
    const wxString folder = wxString((scratch / "up").string());
    wxFileName::Mkdir(folder);
    ASSERT_EQ(manager->Upload({At(0, 0), At(0, 1)}, 0, folder), 0u);
    Settle();
    EXPECT_EQ(callback.lines.back(), "idle 0");
    for (const char* name : {"Alpha", "Beta"}) {
        // The file name is the name on the instrument plus the type given to PutFile, so Alpha
        // becomes Alpha.vb4p.
        const wxString path = folder + "/" + name + ".vb4p";
        ASSERT_TRUE(wxFileName::FileExists(path)) << name;
        auto file = CLocalFile::Create(path);
        // Starts at a value other than 0, so the check below passes only if GetMetaData really
        // wrote its result.
        std::int32_t result = -1;
        EXPECT_EQ(file->GetMetaData(&result)->GetName(), name);
        EXPECT_EQ(result, 0);
    }
    // No temporary file stays behind.
    wxArrayString all;
    // Hidden files are included so that a leftover with a hidden name is counted too. Without
    // wxDIR_DIRS, subfolders are not searched.
    wxDir::GetAllFiles(folder, &all, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
    EXPECT_EQ(all.size(), 2u);
    // A folder under the system's temporary folder never becomes the default.
    EXPECT_TRUE(manager->GetUploadFolder().empty());
}

TEST_F(Commands, UploadIntoAStreamGivesTheFilesBytes)
{
    // The transfer runs after UploadStream has returned, so the stream must live until the test
    // has settled.
    VeskSim::CMemOutput out;
    ASSERT_EQ(manager->UploadStream(At(0, 1), &out), 0u);
    Settle();
    // Beta was put on the flash with 200 bytes. A wrong length or a foreign byte fails here, but
    // the bytes are all alike, so a wrong order would go unnoticed.
    EXPECT_EQ(out.data, VeskSim::Bytes(200, 0x5A));
    EXPECT_EQ(callback.lines.back(), "idle 0");
}

TEST_F(Commands, DownloadPutsALocalFileOnTheInstrumentAndShowsItOnTheDisplay)
{
    CLocalFileCollection files;
    files.AddFile(MakeLocalFile("Gamma", "vb4p", 5000));
    // With -1 for both bank and location the caller leaves the place open. 0:0 and 0:1 are taken,
    // so Gamma is expected at 0:2.
    ASSERT_EQ(manager->StartDownload(SDownloadTarget(SFileLocation(program, -1, -1)), files,
                                     ICommand::REPLACE_KEEP),
              0u);
    Settle();
    EXPECT_EQ(FlashFiles(instrument, program), (std::vector<std::string>{"0:0 Alpha", "0:1 Beta", "0:2 Gamma"}));
    EXPECT_EQ(callback.lines.back(), "idle 0");
    const std::vector<std::string> display = Display();
    EXPECT_NE(std::find(display.begin(), display.end(), "text 0 Downloading..."), display.end());
    // Matches by prefix, because the test needs some progress to be shown but does not fix the
    // values.
    EXPECT_TRUE(std::any_of(display.begin(), display.end(),
                            [](const std::string& l) { return l.rfind("progress 0 ", 0) == 0; }));
    EXPECT_TRUE(view.Has("progress 2 Downloading Gamma..."));
    EXPECT_TRUE(view.Has("completed 2 0 Download completed successfully."));
}

TEST_F(Commands, BankDownloadReplacesTheBank)
{
    CLocalFileCollection files;
    files.AddFile(MakeLocalFile("One", "vb4p", 100));
    // The trailing 3 reappears as the location in the result: Two lands at 0:3, while One, made
    // without it, lands at 0:0.
    files.AddFile(MakeLocalFile("Two", "vb4p", 100, -1, 3));
    ASSERT_EQ(manager->DownloadBank(files, program, 0), 0u);
    Settle();
    // Alpha and Beta must be gone, including Beta at 0:1, a location no new file takes.
    EXPECT_EQ(FlashFiles(instrument, program), (std::vector<std::string>{"0:0 One", "0:3 Two"}));
    EXPECT_EQ(callback.lines.back(), "idle 0");
}

TEST_F(Commands, UnlockRunsWhatWasQueuedWhileLocked)
{
    ASSERT_TRUE(manager->Lock());
    ASSERT_EQ(manager->Delete({At(0, 1)}), 0u); // the file manager holds it
    // Settling while still locked gives the delete every chance to run; without it, the two files
    // found next would prove nothing about the lock.
    Settle();
    EXPECT_EQ(FlashFiles(instrument, program).size(), 2u);
    ASSERT_TRUE(manager->Unlock());
    Settle();
    EXPECT_EQ(FlashFiles(instrument, program), (std::vector<std::string>{"0:0 Alpha"}));
    EXPECT_FALSE(manager->IsLocked());
    EXPECT_EQ(callback.lines.back(), "idle 0");
}

TEST_F(Commands, AFailureInTheQueueReachesTheStatusLineAndOneErrorBoxAndTheEndStillRuns)
{
    // The instrument refuses conversions.
    ASSERT_EQ(manager->Convert({At(0, 0)}), 0u);
    Settle();
    EXPECT_EQ(callback.Count("idle 1"), 1u);
    std::size_t errors = 0;
    // Counts error boxes by prefix, whatever their title, so a second box with another title would
    // also fail the test.
    for (const auto& l : callback.lines)
        errors += l.rfind("error [", 0) == 0;
    EXPECT_EQ(errors, 1u);
    EXPECT_TRUE(callback.Has("error [Operation Failed] Convert failed: "));
    // The display's end must run even after the failure, or the begin would stay open on the
    // instrument.
    EXPECT_EQ(Display().back(), "end");
}

TEST_F(Commands, ADownloadThatDoesNotFitFailsWithItsTextsAndStartsNothing)
{
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
        // Shrinks the simulated partition directly; the refresh after it lets the manager learn
        // the new size before the download is tried.
        instrument.flash->Partitions()[program].totalBlocks = 3;
    });
    ASSERT_EQ(manager->Refresh(program), 0u);
    Settle();
    callback.lines.clear();
    CLocalFileCollection files;
    files.AddFile(MakeLocalFile("Huge", "vb4p", 100000));
    // The call is still accepted with 0. That the file does not fit is reported later, through the
    // callback lines checked below.
    ASSERT_EQ(manager->StartDownload(SDownloadTarget(SFileLocation(program, -1, -1)), files,
                                     ICommand::REPLACE_KEEP),
              0u);
    Settle();
    EXPECT_TRUE(callback.Has("status 0 Unable to download: File system is too small for files"));
    EXPECT_TRUE(callback.Has("error [Download Failed] You tried to download"));
    EXPECT_EQ(callback.lines.back(), "idle 1");
    // Alpha and Beta are still the only files, so nothing of Huge was left on the flash.
    EXPECT_EQ(FlashFiles(instrument, program).size(), 2u);
}

} // namespace
} // namespace PmTest
