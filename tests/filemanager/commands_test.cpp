// The file manager's commands against a simulated instrument, each checked
// end to end on the instrument's file system: delete, move, swap, copy,
// rename and category, convert, clean, format and focus; commands that join
// a running queue; the checks that refuse a command before anything is
// sent; and the lock, released on every path.
#include "fm_fixture.h"

namespace FmTest {
namespace {

// Issues file manager commands against a simulated instrument and compares three things: the
// manager's model, the instrument's flash, and what was sent and reported. A command changes the
// model at once and queues its requests; Run lets the queue finish and insists that the manager
// ends idle and unlocked, after which ExpectInStep compares model and instrument. Sent counts the
// requests of one code, and log holds what the listener was told. Under Lock commands change the
// model but send nothing until Unlock runs them, while UnlockRestore drops them and puts the model
// back. Start must come first in a test, because At builds locations from the partition index
// found there.
class Commands : public CFileManagerTest {
protected:
    // The change function edits the simulated flash before the manager reads it, so its settings
    // are in the model from the beginning: the 40 deleted blocks set in CleanAndFormat show up in
    // GetUsage right after Start.
    void Start(const VeskSim::SPopulateSpec& content = {},
               const std::function<void(VeskSim::CFlashFamily&)>& change = {})
    {
        CFileManagerTest::Start(content, change);
        program = Index("Program");
    }
    // A bank or slot of -1 leaves the choice to the manager, which a copy accepts as its
    // destination.
    SFileLocation At(std::int32_t bank, std::int32_t slot) const { return SFileLocation(program, bank, slot); }
    // Returns null for an empty slot. The pointer leads into the simulated flash and outlives the
    // callback that found it, so use it after Run, when no command is changing the files, and ask
    // again after the next one.
    VeskSim::SSimFile* SimFile(std::int32_t partition, std::int32_t bank, std::int32_t slot)
    {
        VeskSim::SSimFile* file = nullptr;
        Flash([&](VeskSim::CFlashFamily& flash, VeskSim::CFirmware&) {
            file = flash.FindFile(static_cast<std::uint32_t>(partition), bank, slot);
        });
        return file;
    }
    // The client asks for the erase status on its timer.
    void PollErase()
    {
        Settle();
        for (int i = 0; i < 50 && !fm->IsIdle(); ++i) {
            // The timer is stopped and its handler called by hand, so no real second passes
            // between two polls. The limit of 50 rounds turns an erase that never ends into a
            // failed assertion in Run instead of an endless loop.
            fm->GetClient().StopSecondTimer();
            fm->GetClient().OnTimer();
            Settle();
        }
    }
    void Run()
    {
        Settle();
        // A failed assertion here leaves only this helper; the calling test goes on, so later
        // failures in the same test may merely follow from this one.
        ASSERT_TRUE(fm->IsIdle());
        ASSERT_FALSE(fm->IsLocked());
    }
    std::int32_t program = -1;
};

TEST_F(Commands, DeleteMoveSwapAndCopyChangeTheInstrumentAsTheModelShowedAtOnce)
{
    Start();
    ASSERT_EQ(fm->Delete({At(0, 3)}), 0u);
    // The model shows the outcome before the instrument answers.
    EXPECT_EQ(RecordFiles(program), (std::vector<std::string>{"0:0 Program 1", "0:1 Program 2", "0:2 Program 3"}));
    Run();
    ExpectInStep(program);
    ASSERT_EQ(fm->Move({At(0, 0)}, {At(1, 5)}), 0u);
    Run();
    ASSERT_EQ(fm->Swap({At(0, 1)}, {At(0, 2)}), 0u);
    Run();
    // Copies without a slot take the first free one from the bank given.
    ASSERT_EQ(fm->Copy({At(1, 5), At(1, 5)}, {At(-1, -1), SFileLocation(program, 1, -1)}), 0u);
    Run();
    // After the delete, the move and the swap, slots 0:0 and 0:3 are free and bank 1 holds only
    // 1:5. The copy without bank or slot therefore lands in 0:0, and the one that names bank 1 in
    // 1:0.
    EXPECT_EQ(VeskSim::ListFiles(*instrument.flash, program),
              (std::vector<std::string>{"0:0 Program 1", "0:1 Program 3", "0:2 Program 2", "1:0 Program 1",
                                        "1:5 Program 1"}));
    ExpectInStep(program);
    for (const char* line : {"completed 5 0 Delete completed successfully.", "completed 7 0 Move completed successfully.",
                             "completed 6 0 Swap completed successfully.", "completed 18 0 Copy completed successfully."})
        EXPECT_TRUE(log.Has(line)) << line;
    // These are request codes, not the command kinds at the front of the completed lines: the
    // delete is kind 5 but request 20. The swap needs one request for its pair, the two copies one
    // each.
    EXPECT_EQ(Sent(20), 1u);
    EXPECT_EQ(Sent(24), 1u);
    EXPECT_EQ(Sent(26), 1u);
    EXPECT_EQ(Sent(22), 2u);
}

TEST_F(Commands, RenameCategoryConvertAndFocus)
{
    Start({}, [](VeskSim::CFlashFamily& flash) {
        flash.Partitions()[VeskSim::FindSimPartition(flash, "Program")].convertVersion = 620;
    });
    // The lists run in parallel: the name and the category at an index belong to the location at
    // that index.
    ASSERT_EQ(fm->SetFileProps(CFileManager::PROP_NAME | CFileManager::PROP_CATEGORY, {At(0, 0), At(0, 1)},
                               {L"Lead", L"Caf\u00e9 Pad"}, {7, 9}),
              0u);
    Run();
    EXPECT_EQ(SimFile(program, 0, 0)->name, "Lead");
    EXPECT_EQ(SimFile(program, 0, 1)->name, "Caf\xe9 Pad"); // the instrument's 8-bit text
    EXPECT_EQ(SimFile(program, 0, 1)->category, 9);
    ExpectInStep(program);
    ASSERT_EQ(fm->Convert({At(0, 2)}), 0u);
    Run();
    EXPECT_EQ(SimFile(program, 0, 2)->version, 620);
    EXPECT_EQ(fm->GetPartition(static_cast<std::uint32_t>(program))->FindFile(At(0, 2))->meta.GetVersion(), 620);
    ASSERT_EQ(fm->SetFocus(At(0, 3)), 0u);
    Run();
    ASSERT_EQ(fm->GetFocus(program), 0u);
    Run();
    // The single call that set names and categories reports twice, once as Rename and once as Set
    // category.
    for (const char* line : {"completed 8 0 Rename completed successfully.", "completed 17 0 Set category completed "
                                                                              "successfully.",
                             "completed 19 0 Convert completed successfully.", "completed 15 0 Select completed "
                                                                                 "successfully.",
                             "completed 16 0 Get Selected completed successfully."})
        EXPECT_TRUE(log.Has(line)) << line;
    ExpectInStep(program);
}

TEST_F(Commands, NamesBreakingTheInstrumentsRulesAreRefusedBeforeAnythingIsSent)
{
    Start({}, [](VeskSim::CFlashFamily& flash) {
        auto& p = flash.Partitions()[VeskSim::FindSimPartition(flash, "Program")];
        p.word4 = 12; // the longest name
        VeskSim::SetFlagByte(p, 6, true); // plain names
    });
    struct SCase {
        std::vector<wxString> names;
        std::uint32_t result;
    };
    // The cases run in order on one instrument, and accepted names stay. The first renames 0:0 to
    // "Twelve chars", exactly 12 long, so "Program 1" later is a real rename back: the second of
    // the two requests counted below, and the reason for the final name. Result 5 is a name that
    // is not allowed, 6 one that clashes.
    const SCase cases[] = {
        {{"Twelve chars"}, 0},
        {{"Thirteen char"}, 5},
        {{""}, 5},
        {{"Bass (2)"}, 5},
        {{"Program 2"}, 6},         // another file's name
        {{"Same", "Same"}, 6},      // two files of one command
        {{"Program 1"}, 0},         // its own name
        {{L"Note \u266a"}, 5},
    };
    for (const SCase& c : cases) {
        LocationList at;
        for (std::size_t i = 0; i < c.names.size(); ++i)
            at.push_back(At(0, static_cast<std::int32_t>(i)));
        EXPECT_EQ(fm->SetFileProps(CFileManager::PROP_NAME, at, c.names, {}), c.result) << Str(c.names[0]);
        if (c.result != 0)
            EXPECT_FALSE(fm->GetErrorText().empty());
        // After a refusal this proves that the command left neither a queue nor a lock behind.
        Run();
    }
    EXPECT_EQ(Sent(28), 2u); // the two accepted renames only
    EXPECT_EQ(SimFile(program, 0, 0)->name, "Program 1");
    // Locations are checked too.
    EXPECT_EQ(fm->SetFileProps(CFileManager::PROP_NAME, {At(0, 0), SFileLocation(program + 1, 0, 0)}, {"A", "B"}, {}),
              12u);
    // Unlike the destination of a copy, a file to be changed must be given exactly: bank -1 is
    // refused with 5, as is an empty list. Locations from two partitions in one command give 12.
    EXPECT_EQ(fm->SetFileProps(CFileManager::PROP_CATEGORY, {At(-1, 0)}, {}, {3}), 5u);
    EXPECT_EQ(fm->SetFileProps(CFileManager::PROP_CATEGORY, {}, {}, {}), 5u);
}

TEST_F(Commands, CommandsIssuedWhileAQueueRunsJoinItsBlock)
{
    Start();
    ASSERT_EQ(fm->Delete({At(0, 0)}), 0u);
    // The queue must still be running here, or the next two commands would open blocks of their
    // own and the counts below would prove nothing.
    ASSERT_FALSE(fm->IsIdle());
    ASSERT_EQ(fm->SetFileProps(CFileManager::PROP_NAME, {At(0, 1)}, {"Joined"}, {}), 0u);
    ASSERT_EQ(fm->Move({At(0, 2)}, {At(1, 0)}), 0u);
    Run();
    EXPECT_EQ(Sent(4), 1u); // one Begin
    EXPECT_EQ(Sent(8), 1u); // one closing state read
    EXPECT_EQ(Sent(6), 1u); // one End
    // Three commands make one busy period, so the views hear Busy and Ready once each.
    EXPECT_EQ(log.Count("message -2 1 Busy"), 1u);
    EXPECT_EQ(log.Count("message -2 0 Ready"), 1u);
    ExpectInStep(program);
}

TEST_F(Commands, ADeleteOfAFileStillQueuedForDownloadTakesTheDownloadBack)
{
    Start();
    CLocalFileCollection files;
    files.AddFile(Wx(WriteInstrumentFile(scratch / "local", "Later.vb4p", "vb4p", 3000, 5, 410)));
    files.AddFile(Wx(WriteInstrumentFile(scratch / "local", "Kept.vb4p", "vb4p", 3000, 6, 410)));
    ASSERT_EQ(fm->Download(SDownloadTarget(SFileLocation(program, -1, -1)), files, ICommand::REPLACE_KEEP), 0u);
    // The four files from the start and two entries for downloads of which nothing has been sent
    // yet.
    EXPECT_EQ(RecordFiles(program).size(), 6u);
    CFile* later = nullptr;
    ASSERT_EQ(fm->GetPartition(static_cast<std::uint32_t>(program))->FindFileByName("Later", later, false), 0u);
    EXPECT_EQ(later->GetTransferState(), CFile::TRANSFER_QUEUED);
    // The delete removes the record that later points to, so the pointer must not be used after
    // this line.
    ASSERT_EQ(fm->Delete({later->GetFileLocation()}), 0u);
    EXPECT_EQ(RecordFiles(program).size(), 5u);
    Run();
    // No delete request is sent, as the instrument never had the file, and the single request 10
    // is the download of Kept.
    EXPECT_EQ(Sent(20), 0u);
    EXPECT_EQ(Sent(10), 1u);
    ExpectInStep(program);
    CFile* kept = nullptr;
    EXPECT_EQ(fm->GetPartition(static_cast<std::uint32_t>(program))->FindFileByName("Kept", kept, false), 0u);
}

TEST_F(Commands, CopiesWithoutADestinationTakeDifferentFreeSlotsAndAFullListIsRefused)
{
    VeskSim::SPopulateSpec full;
    full.banks = 1;
    full.slotsPerBank = 6;
    full.filesPerPartition = 5;
    Start(full);
    // Two copies into the one free slot: the second finds none.
    EXPECT_EQ(fm->Copy({At(0, 0), At(0, 1)}, {At(-1, -1), At(-1, -1)}), 17u);
    EXPECT_EQ(Str(fm->GetErrorText()), "The partition file list is full.\n\nPlease delete a file and try again.");
    // While another queue runs the refusal leaves it alone.
    ASSERT_EQ(fm->Delete({At(0, 4)}), 0u);
    // The queued delete has already freed 0:4 in the model, so there are two free slots, but three
    // copies need three.
    EXPECT_EQ(fm->Copy({At(0, 0), At(0, 1), At(0, 2)}, {At(-1, -1), At(-1, -1), At(-1, -1)}), 17u);
    Run();
    EXPECT_EQ(Sent(20), 1u);
    // A refused copy is refused whole: those that would have found a slot are not sent either.
    EXPECT_EQ(Sent(22), 0u);
    EXPECT_FALSE(log.Has("message -2 5 "));
    ExpectInStep(program);
    EXPECT_EQ(fm->Copy({At(0, 0)}, {SFileLocation(program + 1, 0, 0)}), 12u);
    EXPECT_EQ(fm->Copy({At(0, 0)}, {}), 5u);
}

TEST_F(Commands, CleanAndFormat)
{
    Start({}, [](VeskSim::CFlashFamily& flash) {
        auto& p = flash.Partitions()[VeskSim::FindSimPartition(flash, "Program")];
        VeskSim::SetFlagByte(p, 10, true);
        p.freeOnDelete = false;
        p.deletedBlocks = 40;
        flash.Faults().eraseStep = 16;
    });
    EXPECT_EQ(fm->GetPartition(static_cast<std::uint32_t>(program))->GetUsage().deletedBlocks, 40u);
    ASSERT_EQ(fm->Erase(program), 0u);
    // Cleaning goes on in the instrument after the request is answered, and its end is learnt by
    // polling. Run alone would find the manager still busy.
    PollErase();
    Run();
    // What the method calls Erase is reported to the listener as Clean, kind 9; Format is kind 10.
    EXPECT_TRUE(log.Has("progress " + std::to_string(program) + " 9 Cleaning..."));
    EXPECT_TRUE(log.Has("completed 9 0 Clean completed successfully."));
    EXPECT_EQ(instrument.flash->Partitions()[static_cast<std::size_t>(program)].deletedBlocks, 0u);
    ExpectInStep(program);
    instrument.flash->Faults().eraseStep = 30000;
    ASSERT_EQ(fm->Format(program), 0u);
    PollErase();
    Run();
    EXPECT_TRUE(log.Has("progress " + std::to_string(program) + " 10 Formatting..."));
    EXPECT_TRUE(log.Has("completed 10 0 Format completed successfully."));
    EXPECT_TRUE(VeskSim::ListFiles(*instrument.flash, program).empty());
    ExpectInStep(program);
}

TEST_F(Commands, SupportSubFoldersAndListeners)
{
    Start();
    // Setting the version by hand puts one instrument on both sides of the boundary: clean and
    // format are not offered at 4 but are at 5, while the cached upload is there at both.
    fm->SetProtocolVersion(4);
    EXPECT_FALSE(fm->IsCommandSupported(CMD_CLEAN));
    EXPECT_FALSE(fm->IsCommandSupported(CMD_FORMAT));
    EXPECT_TRUE(fm->IsCommandSupported(CMD_UPLOAD_CACHED));
    fm->SetProtocolVersion(5);
    for (const std::uint32_t kind : {CMD_DOWNLOAD, CMD_UPLOAD, CMD_UPLOAD_CACHED, CMD_DELETE, CMD_CONVERT, CMD_CLEAN,
                                     CMD_FORMAT})
        EXPECT_TRUE(fm->IsCommandSupported(kind)) << kind;
    for (const std::uint32_t kind : {std::uint32_t{CMD_MOVE}, std::uint32_t{CMD_SWAP}, std::uint32_t{CMD_RENAME}, std::uint32_t{CMD_COPY}, 12u, 40u})
        EXPECT_FALSE(fm->IsCommandSupported(kind)) << kind;
    fm->SetProtocolVersion(10);
    // Banks count from 0 and are shown as letters, so bank 1 is "Bank B". An index out of range
    // gives an error text in place of a name, which callers must not take for a folder.
    EXPECT_EQ(Str(fm->GetSubFolderName(1, program, 1)), "Program/Bank B");
    EXPECT_EQ(Str(fm->GetSubFolderName(0, 32, 0)), "GetSubFolderNameError");
    EXPECT_EQ(Str(fm->GetSubFolderName(0, program, 2)), "GetSubFolderNameError");
    CLog other;
    // A partition has one listener: another one is refused with 5, while attaching the present one
    // again succeeds and changes nothing.
    EXPECT_EQ(fm->Attach(program, &other), 5u);
    EXPECT_EQ(fm->Attach(program, &log), 0u);
}

// ---- the lock -------------------------------------------------------------------

TEST_F(Commands, UnlockRestorePutsTheModelBackAndSendsNothing)
{
    Start();
    const std::vector<std::string> before = RecordFiles(program);
    ASSERT_TRUE(fm->Lock());
    // The lock does not nest. A second Lock fails, and the single unlock further down is enough to
    // end it.
    EXPECT_FALSE(fm->Lock());
    for (std::int32_t slot : {0, 1, 2})
        ASSERT_EQ(fm->Delete({At(0, slot)}), 0u);
    EXPECT_EQ(RecordFiles(program).size(), 1u);
    EXPECT_FALSE(log.Has("update ")); // the model changed, the views hear later
    // Commands of their own queue would drop what waits under the lock.
    EXPECT_EQ(fm->Refresh(program), 1u);
    EXPECT_EQ(fm->Erase(program), 1u);
    EXPECT_EQ(fm->SetFocus(At(0, 3)), 1u);
    EXPECT_EQ(fm->UploadStream(At(0, 3), nullptr), 1u);
    ASSERT_TRUE(fm->UnlockRestore());
    EXPECT_FALSE(fm->IsLocked());
    EXPECT_EQ(RecordFiles(program), before);
    Run();
    // Since nothing was sent, the instrument still has its four files, and putting the model back
    // is enough to bring both in step without reading the partition again.
    EXPECT_TRUE(Transcript().empty());
    EXPECT_TRUE(log.Has("update " + std::to_string(program) + " 0 files 4 cache"));
}

TEST_F(Commands, UnlockRunsWhatWasQueuedUnderTheLock)
{
    Start();
    ASSERT_TRUE(fm->Lock());
    ASSERT_EQ(fm->Delete({At(0, 0)}), 0u);
    ASSERT_EQ(fm->Move({At(0, 1)}, {At(1, 1)}), 0u);
    // Settle and not Run, because Run insists on an unlocked manager. Pending events get their
    // chance here, and still nothing may be sent.
    Settle();
    EXPECT_TRUE(Transcript().empty());
    ASSERT_TRUE(fm->Unlock());
    EXPECT_FALSE(fm->Unlock());
    Run();
    EXPECT_EQ(Sent(4), 1u);
    ExpectInStep(program);
}

// The instrument refuses the n-th request of a command in the middle of a
// locked queue: the queue ends, the failure is told once, the partitions
// are read again and the manager takes the next command.
class FailingInTheMiddle : public Commands, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(FailingInTheMiddle, TheLockIsReleasedAndTheModelReadAgain)
{
    Start();
    // Set before the lock, so that the refusal is in place when the queue starts to run. The
    // parameter is the request code to refuse and so decides which of the four entries fails.
    Flash([&](VeskSim::CFlashFamily& flash, VeskSim::CFirmware&) { flash.Faults().refuseCode = GetParam(); });
    ASSERT_TRUE(fm->Lock());
    ASSERT_EQ(fm->Delete({At(0, 0)}), 0u);
    ASSERT_EQ(fm->Move({At(0, 1)}, {At(1, 1)}), 0u);
    ASSERT_EQ(fm->SetFileProps(CFileManager::PROP_NAME, {At(0, 2)}, {"Renamed"}, {}), 0u);
    ASSERT_EQ(fm->Copy({At(0, 3)}, {At(1, 3)}), 0u);
    ASSERT_TRUE(fm->Unlock());
    Run();
    EXPECT_EQ(log.Count("message -2 5 "), 1u);
    std::size_t failed = 0;
    // Counts every outcome other than success. Exactly one means that the entries behind the
    // failed one are not reported as failures of their own.
    for (const SCommandResult& r : log.completed)
        failed += r.outcome != OUTCOME_SUCCESS;
    EXPECT_EQ(failed, 1u);
    EXPECT_FALSE(log.Has("message -2 6 "));
    // The model had already shown all four outcomes, though not all of them happened: with 24
    // refused, the delete was done but the move, the rename and the copy were not. The two can
    // agree again only because the partitions were read anew.
    ExpectInStep(program);
    // Nothing after the failed entry was sent, and the manager takes commands.
    Flash([&](VeskSim::CFlashFamily& flash, VeskSim::CFirmware&) { flash.Faults().refuseCode = 0; });
    // Slot 0:3 is merely the source of the copy, so its file is still there whichever entry
    // failed.
    ASSERT_EQ(fm->Delete({At(0, 3)}), 0u);
    Run();
    EXPECT_EQ(SimFile(program, 0, 3), nullptr);
    ExpectInStep(program);
}

// Codes in the order in which the test queues its commands, delete, move, rename and copy, so the
// failure wanders from the first entry to the last.
INSTANTIATE_TEST_SUITE_P(Table, FailingInTheMiddle, ::testing::Values(20u, 24u, 28u, 22u));

TEST_F(Commands, UnlockRestoreWhileTheQueueRunsStopsItAtTheNextStep)
{
    Start();
    ASSERT_TRUE(fm->Lock());
    for (std::int32_t slot : {0, 1, 2})
        ASSERT_EQ(fm->Delete({At(0, slot)}), 0u);
    ASSERT_TRUE(fm->Unlock());
    ASSERT_FALSE(fm->IsIdle());
    EXPECT_TRUE(fm->UnlockRestore()); // not locked any more: the running queue is aborted
    Run();
    // One delete may already be on its way when the abort comes and can still take effect; the
    // other two must not be sent.
    EXPECT_LE(Sent(20), 1u);
    ExpectInStep(program);
    // The abort belonged to that queue only.
    ASSERT_EQ(fm->Delete({At(0, 3)}), 0u);
    Run();
    EXPECT_EQ(SimFile(program, 0, 3), nullptr);
    // Idle and unlocked there is nothing to abort.
    EXPECT_TRUE(fm->UnlockRestore());
    ASSERT_EQ(fm->Move({At(1, 1)}, {At(1, 2)}), 0u);
    Run();
    ExpectInStep(program);
}

TEST_F(Commands, UnlockRestoreEndsTheLockWhileAConnectionRequestIsPending)
{
    Start();
    const std::vector<std::string> before = RecordFiles(program);
    ASSERT_TRUE(fm->Lock());
    ASSERT_EQ(fm->Delete({At(0, 0)}), 0u);
    ASSERT_EQ(fm->QueryContentVersion(), 0u);
    // The request in flight is not part of the command queue. UnlockRestore has to release the
    // lock and restore the model at once, without waiting for the answer, which arrives in the
    // Settle below.
    ASSERT_EQ(fm->GetState(), CFileManager::ST_CONTENT_VERSION);
    EXPECT_TRUE(fm->UnlockRestore());
    EXPECT_FALSE(fm->IsLocked());
    EXPECT_EQ(RecordFiles(program), before);
    Settle();
    EXPECT_TRUE(fm->IsIdle());
    EXPECT_EQ(Sent(20), 0u);
    ASSERT_EQ(fm->Delete({At(0, 0)}), 0u); // and the next command runs
    Run();
    ExpectInStep(program);
}

TEST_F(Commands, AnUnplugWhileLockedEndsTheLock)
{
    Start();
    ASSERT_TRUE(fm->Lock());
    ASSERT_EQ(fm->Delete({At(0, 0)}), 0u);
    // The delete waiting under the lock has no instrument left to run on. The disconnect itself
    // must drop the queue and release the lock, since the test calls neither Unlock nor
    // UnlockRestore.
    sim.Unplug(instrument.path);
    Settle();
    EXPECT_FALSE(fm->IsConnected());
    EXPECT_FALSE(fm->IsLocked());
    EXPECT_EQ(fm->GetQueue(), nullptr);
}

} // namespace
} // namespace FmTest
