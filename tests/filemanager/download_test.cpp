// Downloads into a simulated instrument: the slot each file gets (free
// slots, the slot a file names, four-slot files, a bank the user chose),
// replacing a file of the same name, the space checks with the clean they
// may need, names made to the instrument's rules, files the instrument put
// elsewhere, bank downloads into free and full banks, and the checks the
// protocol manager makes first. The instrument's file system is checked
// after each.
#include "fm_fixture.h"

#include "kestor/filemanager/file_compare.h"
#include "kestor/filemanager/file_names.h"
#include "kestor/filestream/type_tag.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"

#include <wx/defs.h>

#include <atomic>

// The sanitizer runtimes' allocation hooks (every test build has one; absent
// in a plain build).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                                         void (*freeHook)(const volatile void*))
    __attribute__((weak));

namespace FmTest {
namespace {

// The largest single allocation made while a watch lives.
class CLargestAllocation {
public:
    // The figure is cleared before watching is switched on; in the other order an allocation made
    // in between could be lost. The state is static, so only one watch may live at a time.
    CLargestAllocation()
    {
        s_largest = 0;
        s_watching = true;
    }
    ~CLargestAllocation() { s_watching = false; }
    CLargestAllocation(const CLargestAllocation&) = delete;
    CLargestAllocation& operator=(const CLargestAllocation&) = delete;
    std::size_t Get() const { return s_largest; }

private:
    // Runs inside the allocator on whichever thread allocates, so it touches only the two atomics
    // and must not allocate itself.
    static void OnMalloc(const volatile void*, std::size_t size)
    {
        if (!s_watching)
            return;
        std::size_t seen = s_largest;
        // A failed exchange reloads seen, so the loop ends once the stored figure is at least
        // size. With 100 stored and 300 arriving, another thread may store 500 first: the exchange
        // fails, seen becomes 500, and 300 is dropped.
        while (size > seen && !s_largest.compare_exchange_weak(seen, size)) {
        }
    }
    // Both have constant initial values, so the hook finds them ready even for allocations made
    // before main.
    static inline std::atomic<bool> s_watching{false};
    static inline std::atomic<std::size_t> s_largest{0};

public:
    // Installed before main, while the process has one thread.
    static inline const bool installed =
        __sanitizer_install_malloc_and_free_hooks &&
        __sanitizer_install_malloc_and_free_hooks(&OnMalloc, [](const volatile void*) {}) != 0;
};

// The tests share one path: Start connects a populated instrument, Files makes local files,
// Download plans and queues them, Run carries the queue out, and Listing reads back what the
// instrument holds. The indices program and piano are valid only after Start.
class Downloads : public CFileManagerTest {
protected:
    // The change is made before the manager reads the partitions, so its record starts out with
    // the altered values. An edit through Flash after Start is one the manager has not yet seen.
    // File transfer version 3 makes the instrument give no status word.
    void Start(const VeskSim::SPopulateSpec& content = {},
               const std::function<void(VeskSim::CFlashFamily&)>& change = {}, std::uint32_t ftpVersion = 10)
    {
        CFileManagerTest::Start(content, change, ftpVersion);
        program = Index("Program");
        piano = Index("Piano");
    }
    // Writes real files below the scratch folder, with the extension as the type tag. A bank or
    // slot of -1 means the file names none.
    CLocalFileCollection Files(const std::vector<std::string>& names, std::size_t size = 3000, std::int32_t bank = -1,
                               std::int32_t slot = -1)
    {
        CLocalFileCollection files;
        for (const std::string& name : names) {
            // Bass (2).vb4p gives vb4p. Without a dot rfind gives npos, which wraps to 0, and the
            // whole name becomes the tag.
            const std::string tag = name.substr(name.rfind('.') + 1);
            std::filesystem::create_directories((scratch / "local" / name).parent_path());
            files.AddFile(Wx(WriteInstrumentFile(scratch / "local", name, tag, size,
                                                 static_cast<std::uint32_t>(name.size()) * 7 + 1, 410, bank, slot)));
        }
        return files;
    }
    // Returns the verdict of the checks at once: 0 means the commands are queued, and the transfer
    // itself still needs Run. With flag 1 files may move on to another bank when the chosen one is
    // full.
    std::uint32_t Download(std::int32_t partition, std::int32_t bank, std::int32_t slot,
                           const CLocalFileCollection& files, std::uint32_t policy = ICommand::REPLACE_KEEP,
                           std::int32_t flag = 0)
    {
        return fm->Download(SDownloadTarget(SFileLocation(partition, bank, slot), flag), files, policy);
    }
    void Run()
    {
        Settle();
        // A clean waits for the client's second timer, which would stall the test. Each round
        // stops the real timer, fires the tick by hand and settles again; 50 rounds bound a queue
        // that never becomes idle.
        for (int i = 0; i < 50 && !fm->IsIdle(); ++i) {
            fm->GetClient().StopSecondTimer();
            fm->GetClient().OnTimer(); // erase status polls
            Settle();
        }
        // Ends only this helper when it fails; the test itself goes on with its next line.
        ASSERT_TRUE(fm->IsIdle());
    }
    // Read from the simulated flash and not from the manager's record, as bank:slot and name;
    // RecordFiles gives the manager's side.
    std::vector<std::string> Listing(std::int32_t partition)
    {
        std::vector<std::string> lines;
        Flash([&](VeskSim::CFlashFamily& flash, VeskSim::CFirmware&) { lines = VeskSim::ListFiles(flash, partition); });
        return lines;
    }
    // Gives the transcript's length when the request was never sent. A comparison of two positions
    // therefore also holds when the later request is absent, so the tests check the resulting
    // files as well.
    std::size_t IndexOf(const std::string& request)
    {
        const auto t = Transcript();
        return static_cast<std::size_t>(std::find(t.begin(), t.end(), request) - t.begin());
    }
    std::int32_t program = -1, piano = -1;
};

TEST_F(Downloads, ANewFileGoesToTheFirstFreeSlotAndIsReadBackBeforeTheState)
{
    Start();
    const CLocalFileCollection files = Files({"Fresh.vb4p"});
    ASSERT_EQ(Download(program, -1, -1, files), 0u);
    EXPECT_TRUE(log.Has("message -2 2 Busy")); // a download queue
    Run();
    // The partition starts with four files in 0:0 to 0:3, which makes 0:4 the first free slot.
    EXPECT_EQ(Listing(program).back(), "0:4 Fresh");
    Bytes content = ReadBytes(Str(files.GetAt(0)->GetFullPath()));
    // The first 44 bytes are the local file's header; the instrument stores what follows.
    content.erase(content.begin(), content.begin() + 44);
    EXPECT_EQ(instrument.flash->FindFile(static_cast<std::uint32_t>(program), 0, 4)->data, content);
    EXPECT_LT(IndexOf("> 30"), IndexOf("> 8")); // the file's record, then the partition's state
    EXPECT_TRUE(log.Has("progress " + std::to_string(program) + " 2 Downloading Fresh..."));
    const auto done = std::find_if(log.completed.begin(), log.completed.end(),
                                   [](const SCommandResult& r) { return r.kind == CMD_DOWNLOAD; });
    ASSERT_NE(done, log.completed.end());
    EXPECT_EQ(done->outcome, OUTCOME_SUCCESS);
    EXPECT_EQ(done->localPath, files.GetAt(0)->GetFullPath());
    EXPECT_EQ(done->location, SFileLocation(program, 0, 4));
    ExpectInStep(program);
}

TEST_F(Downloads, AFileThatNamesItsBankAndSlotGoesThere)
{
    VeskSim::SPopulateSpec three;
    three.banks = 3;
    Start(three);
    // With neither bank nor slot chosen, the place in the file's header decides: 2:5.
    ASSERT_EQ(Download(piano, -1, -1, Files({"Grand.vklt"}, 3000, 2, 5)), 0u);
    Run();
    EXPECT_EQ(Listing(piano).back(), "2:5 Grand");
    // A chosen bank and slot win over the file's own.
    ASSERT_EQ(Download(piano, 1, 3, Files({"Upright.vklt"}, 3000, 2, 6)), 0u);
    Run();
    EXPECT_EQ(Listing(piano).back(), "2:5 Grand");
    EXPECT_NE(std::find(Listing(piano).begin(), Listing(piano).end(), "1:3 Upright"), Listing(piano).end());
    ExpectInStep(piano);
}

TEST_F(Downloads, ReplacingAFileOfTheSameNameDeletesItFirstAndCountsItsSpace)
{
    // Room for exactly one more block: only the replaced file's space lets the new one in.
    Start({}, [](VeskSim::CFlashFamily& flash) {
        auto& p = flash.Partitions()[VeskSim::FindSimPartition(flash, "Program")];
        p.totalBlocks = p.UsedBlocks() + 1;
    });
    const CLocalFileCollection files = Files({"Program 2.vb4p"}, 8000); // two blocks
    // Under the keep policy the name clash gives 6 and queues nothing, so the same files can be
    // offered again at once under the other policy.
    ASSERT_EQ(Download(program, -1, -1, files, ICommand::REPLACE_KEEP), 6u);
    EXPECT_EQ(Str(fm->GetErrorText()), "File \"Program 2.vb4p\" does already exist.");
    ASSERT_EQ(Download(program, -1, -1, files, ICommand::REPLACE_EXISTING), 0u);
    Run();
    // The delete goes out before the create; otherwise the new file would find one free block
    // where it needs two.
    EXPECT_LT(IndexOf("> 20"), IndexOf("> 10"));
    EXPECT_EQ(Listing(program), (std::vector<std::string>{"0:0 Program 1", "0:1 Program 2", "0:2 Program 3",
                                                        "0:3 Program 4"}));
    EXPECT_EQ(instrument.flash->FindFile(static_cast<std::uint32_t>(program), 0, 1)->size, 8000u);
    ExpectInStep(program);
}

// "Program 2" (0:1) left half-written by a pulled cable: listed with
// status word 1, or, by an instrument that gives no status word (file
// transfer version 3), in order with the bytes it got, fewer than the local
// file's header declares. A download of it with the policy that keeps
// existing files replaces it all the same, in its place, where names are
// unique (found by its name) and where names may repeat (the download aimed
// at its slot).
struct SHalfWritten {
    // Names may repeat, so the download has to aim at slot 1 to meet the half file; otherwise its
    // name finds it.
    bool repeating;
    // True starts file transfer version 10, false version 3, where a size that is too small is the
    // sign of the half file.
    bool statusWord;
};

class HalfWrittenDownload : public Downloads, public ::testing::WithParamInterface<SHalfWritten> {};

TEST_P(HalfWrittenDownload, ItIsReplacedInItsPlaceUnderTheKeepPolicy)
{
    const bool repeating = GetParam().repeating;
    const bool statusWord = GetParam().statusWord;
    Start(
        {},
        [&](VeskSim::CFlashFamily& flash) {
            auto& p =
                flash.Partitions()[static_cast<std::size_t>(VeskSim::FindSimPartition(flash, "Program"))];
            VeskSim::SetFlagByte(p, 7, repeating);
            VeskSim::SSimFile& half = p.files.at({0, 1});
            // The half file keeps its name and slot; half the bytes, the incomplete mark and
            // status 1 make it what a broken transfer leaves.
            half.data.resize(half.data.size() / 2);
            half.complete = false;
            half.status = 1;
        },
        statusWord ? 10 : 3);
    const CLocalFileCollection files = Files({"Program 2.vb4p"});
    // Listed with fewer bytes than the local file declares.
    const CFile* listed =
        fm->GetPartition(static_cast<std::uint32_t>(program))->FindFile(SFileLocation(program, 0, 1));
    ASSERT_NE(listed, nullptr);
    // If the listed size were not smaller, the variants without a status word would have no sign
    // of a half file and prove nothing.
    ASSERT_LT(listed->meta.GetSize(), files.GetAt(0)->GetMetaData()->GetSize());
    // Version 3 lists the file as 0, in order, although the instrument holds status 1.
    ASSERT_EQ(listed->GetStatus(), statusWord ? 1 : 0);
    ASSERT_EQ(Download(program, 0, repeating ? 1 : -1, files, ICommand::REPLACE_KEEP), 0u)
        << Str(fm->GetErrorText());
    Run();
    EXPECT_LT(IndexOf("> 20"), IndexOf("> 10")) << "deleted first";
    EXPECT_EQ(Listing(program),
              (std::vector<std::string>{"0:0 Program 1", "0:1 Program 2", "0:2 Program 3", "0:3 Program 4"}));
    Bytes content = ReadBytes(Str(files.GetAt(0)->GetFullPath()));
    content.erase(content.begin(), content.begin() + 44);
    Flash([&](VeskSim::CFlashFamily& flash, VeskSim::CFirmware&) {
        const VeskSim::SSimFile* f = flash.FindFile(static_cast<std::uint32_t>(program), 0, 1);
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->complete);
        EXPECT_EQ(f->status, 0);
        EXPECT_EQ(f->data, content);
    });
    ExpectInStep(program);
}

// The pairs are repeating, then statusWord; the two halves of the name give each of the four
// combinations its own name.
INSTANTIATE_TEST_SUITE_P(Shapes, HalfWrittenDownload,
                         ::testing::Values(SHalfWritten{false, true}, SHalfWritten{true, true},
                                           SHalfWritten{false, false}, SHalfWritten{true, false}),
                         [](const ::testing::TestParamInfo<SHalfWritten>& info) {
                             return std::string(info.param.repeating ? "AtTheSlotAimedAtWhereNamesMayRepeat"
                                                                     : "FoundByItsName") +
                                    (info.param.statusWord ? "ListedNotInOrder"
                                                           : "ListedWithFewerBytesWithoutStatus");
                         });

// Where names may repeat, the file at the slot a download aims at may be
// any file: one of another name, listed with fewer bytes than the local file
// declares by an instrument that gives no status word, may be whole, and
// stays under the policy that keeps existing files; the download goes to the
// next free slot.
TEST_F(Downloads, AnotherFileAtTheSlotAimedAtStaysUnderTheKeepPolicyWhatEverItsSize)
{
    Start(
        {},
        [](VeskSim::CFlashFamily& flash) {
            auto& p =
                flash.Partitions()[static_cast<std::size_t>(VeskSim::FindSimPartition(flash, "Program"))];
            VeskSim::SetFlagByte(p, 7, true);
        },
        3);
    const CLocalFileCollection files = Files({"Other.vb4p"});
    const CFile* listed =
        fm->GetPartition(static_cast<std::uint32_t>(program))->FindFile(SFileLocation(program, 0, 1));
    ASSERT_NE(listed, nullptr);
    // The same signs as a half-written file, no status word and a smaller size; the different
    // name, Other against Program 2, keeps this file from being replaced.
    ASSERT_LT(listed->meta.GetSize(), files.GetAt(0)->GetMetaData()->GetSize());
    Bytes before;
    Flash([&](VeskSim::CFlashFamily& flash, VeskSim::CFirmware&) {
        before = flash.FindFile(static_cast<std::uint32_t>(program), 0, 1)->data;
    });
    ASSERT_EQ(Download(program, 0, 1, files, ICommand::REPLACE_KEEP), 0u) << Str(fm->GetErrorText());
    Run();
    EXPECT_EQ(IndexOf("> 20"), Transcript().size()) << "nothing deleted";
    EXPECT_EQ(Listing(program), (std::vector<std::string>{"0:0 Program 1", "0:1 Program 2", "0:2 Program 3",
                                                          "0:3 Program 4", "0:4 Other"}));
    Flash([&](VeskSim::CFlashFamily& flash, VeskSim::CFirmware&) {
        EXPECT_EQ(flash.FindFile(static_cast<std::uint32_t>(program), 0, 1)->data, before);
    });
    ExpectInStep(program);
}

TEST_F(Downloads, DeletedSpaceIsCleanedFirstWhenTheDownloadNeedsIt)
{
    Start({}, [](VeskSim::CFlashFamily& flash) {
        auto& p = flash.Partitions()[VeskSim::FindSimPartition(flash, "Program")];
        // Marks a partition whose deleted blocks stay unusable until a clean, here with 10 blocks
        // free and 30 deleted.
        VeskSim::SetFlagByte(p, 10, true);
        p.freeOnDelete = false;
        p.deletedBlocks = 30;
        p.totalBlocks = p.UsedBlocks() + 10 + 30;
        flash.Faults().eraseStep = 64;
    });
    const CPartition& p = *fm->GetPartition(static_cast<std::uint32_t>(program));
    ASSERT_EQ(p.GetUsage().freeBlocks, 10u);
    ASSERT_EQ(Download(program, -1, -1, Files({"Big.vb4p"}, 100000)), 0u); // 25 blocks
    const Queue::CQueue* queue = fm->GetQueue();
    ASSERT_NE(queue, nullptr);
    ASSERT_EQ(queue->GetAt(0)->GetKind(), Queue::ERASE); // Begin is running
    // 100000 bytes take 25 blocks and 10 are free, so the clean asks for the missing 15 and not
    // for the 30 deleted ones.
    EXPECT_EQ(Queue::As<Queue::CErase>(*queue->GetAt(0)).GetBlocks(), 15u);
    EXPECT_EQ(queue->GetAt(1)->GetKind(), Queue::DOWNLOAD);
    Run();
    EXPECT_LT(IndexOf("> 34"), IndexOf("> 10"));
    EXPECT_TRUE(log.Has("progress " + std::to_string(program) + " 9 Cleaning..."));
    EXPECT_EQ(Listing(program).back(), "0:4 Big");
    ExpectInStep(program);
}

TEST_F(Downloads, TheSpaceOfAReplacedFileIsCleanedTooWhereDeletedSpaceStays)
{
    // One block free: the new file needs two, one of them the replaced
    // file's, which its delete turns into deleted space first.
    Start({}, [](VeskSim::CFlashFamily& flash) {
        auto& p = flash.Partitions()[VeskSim::FindSimPartition(flash, "Program")];
        VeskSim::SetFlagByte(p, 10, true);
        p.freeOnDelete = false;
        p.totalBlocks = p.UsedBlocks() + 1;
        flash.Faults().eraseStep = 64;
    });
    ASSERT_EQ(Download(program, -1, -1, Files({"Program 2.vb4p"}, 8000), ICommand::REPLACE_EXISTING), 0u);
    const Queue::CQueue* queue = fm->GetQueue();
    // Index 0 is the delete of the old file: the clean can only reclaim its block once that has
    // run.
    ASSERT_EQ(queue->GetAt(1)->GetKind(), Queue::ERASE);
    EXPECT_EQ(Queue::As<Queue::CErase>(*queue->GetAt(1)).GetBlocks(), 1u);
    Run();
    EXPECT_FALSE(log.Has("message -2 5 "));
    EXPECT_EQ(instrument.flash->FindFile(static_cast<std::uint32_t>(program), 0, 1)->size, 8000u);
    ExpectInStep(program);
}

TEST_F(Downloads, ACleanThatReclaimsMoreShortensTheCleansQueuedAfterIt)
{
    Start({}, [](VeskSim::CFlashFamily& flash) {
        auto& p = flash.Partitions()[VeskSim::FindSimPartition(flash, "Program")];
        VeskSim::SetFlagByte(p, 10, true);
        p.freeOnDelete = false;
        p.deletedBlocks = 16;
        // No block is free, so each download below depends wholly on cleaning.
        p.totalBlocks = p.UsedBlocks() + 16;
        flash.Faults().eraseStep = 64;
    });
    // The instrument reclaims the 10 blocks it has when the first clean runs.
    Flash([&](VeskSim::CFlashFamily& flash, VeskSim::CFirmware&) {
        auto& p = flash.Partitions()[static_cast<std::size_t>(program)];
        // Changed behind the manager's back: its plan still counts 16 deleted blocks.
        p.deletedBlocks = 10;
        p.totalBlocks = p.UsedBlocks() + 10;
    });
    // The lock holds the queue back until the three downloads are planned, so the cleans can be
    // read before the first one runs.
    ASSERT_TRUE(fm->Lock());
    // Kept 64 bytes under four whole blocks so that the plan comes to four; C comes to eight,
    // which makes 4, 4 and 8 out of the 16.
    ASSERT_EQ(Download(program, -1, -1, Files({"A.vb4p"}, 4 * 4096 - 64)), 0u);
    ASSERT_EQ(Download(program, -1, -1, Files({"B.vb4p"}, 4 * 4096 - 64)), 0u);
    ASSERT_EQ(Download(program, -1, -1, Files({"C.vb4p"}, 8 * 4096 - 64)), 0u);
    auto cleans = [&] {
        std::vector<std::uint32_t> blocks;
        for (std::size_t i = 0; fm->GetQueue() && i < fm->GetQueue()->GetCount(); ++i)
            if (fm->GetQueue()->GetAt(i)->GetKind() == Queue::ERASE)
                blocks.push_back(Queue::As<Queue::CErase>(*fm->GetQueue()->GetAt(i)).GetBlocks());
        return blocks;
    };
    EXPECT_EQ(cleans(), (std::vector<std::uint32_t>{4, 4, 8}));
    ASSERT_TRUE(fm->Unlock());
    // Run would carry the queue to its end, so this loop steps only until the first download
    // begins. While erasing with nothing left to step, the timer poll is fired by hand.
    for (int i = 0; i < 50 && fm->GetState() != CFileManager::ST_DOWNLOAD; ++i) {
        sim.Step();
        VeskTest::PumpPendingEvents();
        if (fm->GetState() == CFileManager::ST_ERASE && !sim.Step()) {
            fm->GetClient().StopSecondTimer();
            fm->GetClient().OnTimer();
        }
    }
    ASSERT_EQ(fm->GetState(), CFileManager::ST_DOWNLOAD);
    // The first clean asked for 4 and got 10, a surplus of 6. The second clean's 4 lies within it
    // and is gone; the third's 8 is cut to 2.
    EXPECT_EQ(cleans(), (std::vector<std::uint32_t>{2})); // 10 reclaimed: 4 covered, 8 left with 2
    Run();
    ExpectInStep(program); // C did not fit; the partition was read again
}

TEST_F(Downloads, WhatDoesNotFitIsRefusedBeforeAnythingIsSent)
{
    VeskSim::SPopulateSpec small;
    small.banks = 1;
    small.slotsPerBank = 6;
    Start(small, [](VeskSim::CFlashFamily& flash) {
        auto& p = flash.Partitions()[VeskSim::FindSimPartition(flash, "Program")];
        // Leaves three free blocks and, with four files in six slots, two free slots.
        p.totalBlocks = p.UsedBlocks() + 3;
    });
    struct SCase {
        std::vector<std::string> names;
        std::size_t size;
        std::uint32_t result;
        // Null means that the whole text is not compared; result 13 then gets a check of its
        // beginning below.
        const char* text;
    };
    // The refused rows each meet another limit: seven files exceed six slots; 100000 bytes exceed
    // the whole partition; 16000 bytes need four blocks where three are free; three small files
    // fit in the blocks but not in two slots. The accepted row is last, since the refused ones
    // expect an empty transcript and an unchanged partition.
    const SCase cases[] = {
        {{"A.vb4p", "B.vb4p", "C.vb4p", "D.vb4p", "E.vb4p", "F.vb4p", "G.vb4p"}, 100, 13,
         "You tried to download 7 files, but the Program partition can only contain a maximum of 6 files.\n\nPlease "
         "try again with fewer files."},
        {{"A.vb4p"}, 100000, 13, nullptr},
        {{"A.vb4p"}, 16000, 15,
         "You tried to download 0.0 MB of files, but the Program partition only has 0.0 MB of free space.\n\nPlease "
         "delete some files (at least 0.0MB) and try again."},
        {{"A.vb4p", "B.vb4p", "C.vb4p"}, 100, 17,
         "The Program partition is full.\n\nPlease delete some programs, and try again."},
        {{"A.vb4p", "B.vb4p"}, 100, 0, nullptr},
    };
    for (const SCase& c : cases) {
        std::filesystem::remove_all(scratch / "local");
        const std::uint32_t result = Download(program, -1, -1, Files(c.names, c.size));
        EXPECT_EQ(result, c.result) << c.names.size();
        if (c.text)
            EXPECT_EQ(Str(fm->GetErrorText()), c.text);
        if (result == 13 && !c.text)
            EXPECT_EQ(Str(fm->GetErrorText()).rfind("You tried to download 0.1 MB of files, but the Program partition "
                                                    "can only contain a maximum of 0.0 MB.",
                                                    0),
                      0u);
        // A refusal must leave neither traffic nor placeholders in the manager's record.
        if (result != 0) {
            Settle();
            EXPECT_TRUE(Transcript().empty());
            ExpectInStep(program);
        }
    }
    Run();
    ExpectInStep(program);
}

TEST_F(Downloads, AChosenBankThatIsFullIsKeptToUnlessTheTargetLetsFilesMoveOn)
{
    VeskSim::SPopulateSpec full;
    // Sixteen files fill bank 0, and bank 1 stays empty.
    full.filesPerPartition = 16;
    Start(full);
    ASSERT_EQ(Download(program, 0, -1, Files({"Extra.vb4p"})), 14u);
    EXPECT_EQ(Str(fm->GetErrorText()),
              "The bank \"Bank A\" is full.\n\nPlease delete some programs, or choose another bank for download.");
    // In a location-based partition even flag 1 does not let the file leave its bank, and the
    // message no longer suggests another one.
    fm->SetPartitionLocationBased(static_cast<std::uint32_t>(program), true);
    ASSERT_EQ(Download(program, 0, -1, Files({"Extra.vb4p"}), ICommand::REPLACE_KEEP, 1), 14u);
    EXPECT_EQ(Str(fm->GetErrorText()), "The bank \"Bank A\" is full.\n\nPlease delete some programs, and try again.");
    fm->SetPartitionLocationBased(static_cast<std::uint32_t>(program), false);
    Settle();
    EXPECT_TRUE(Transcript().empty());
    ASSERT_EQ(Download(program, 0, -1, Files({"Extra.vb4p"}), ICommand::REPLACE_KEEP, 1), 0u);
    Run();
    // With the flag and no location rule the file moves on to the first slot of the next bank.
    EXPECT_EQ(Listing(program).back(), "1:0 Extra");
    ExpectInStep(program);
}

TEST_F(Downloads, FourSlotFilesTakeFourConsecutiveFreeSlotsOfTheMultiSlotPartition)
{
    VeskSim::SPopulateSpec five;
    five.banks = 5;
    Start(five, [](VeskSim::CFlashFamily& flash) {
        auto& p = flash.Partitions()[VeskSim::FindSimPartition(flash, "Piano")];
        VeskSim::SSimFile wide = p.files[{0, 0}];
        // A wide file is stored under its first slot alone; the other three are taken without
        // entries of their own.
        wide.span = 4;
        VeskSim::SSimFile narrow = p.files[{0, 1}];
        p.files.clear();
        p.files[{0, 0}] = wide;   // covers 0:1 to 0:3
        p.files[{0, 6}] = narrow; // leaves 0:4 and 0:5, two slots
    });
    fm->SetCurrentPartition(piano);
    // A CVBP header whose word says 4: the four-slot kind.
    CLocalFileCollection wide = Files({"Wide A.vklt", "Wide B.vklt"}, 3000, 4, -1);
    std::uint32_t type = 0;
    ASSERT_TRUE(Util::GetStreamType(wide.GetAt(0), type));
    // The 4 passed to Files as the bank comes back as the stream type. It does not send the files
    // to bank 4: they land in bank 0, which the download chooses.
    ASSERT_EQ(type, 4u);
    CLocalFileCollection all = wide;
    // Narrow is added last and still gets 0:4, since the gap of two slots is too short for either
    // wide file.
    all.Add(Files({"Narrow.vklt"}, 3000, 0, -1).GetAt(0));
    ASSERT_EQ(Download(piano, 0, -1, all), 0u);
    // The manager's record already shows the files at their planned slots before anything has run;
    // the wide ones cover 0:7 to 0:10 and 0:11 to 0:14.
    std::vector<std::string> planned = RecordFiles(piano);
    EXPECT_EQ(planned, (std::vector<std::string>{"0:0 Piano 1", "0:4 Narrow", "0:6 Piano 2", "0:7 Wide A",
                                                 "0:11 Wide B"}));
    Run();
    EXPECT_EQ(Listing(piano), planned);
    // No run of four is left in bank 0 (0:5 and 0:15 only).
    EXPECT_EQ(Download(piano, 0, -1, Files({"Wide C.vklt"}, 3000, 4, -1)), 17u);
    EXPECT_EQ(Str(fm->GetErrorText()),
              "Unable to find enough free locations in partition list.\n\nPlease delete some pianos, and try again.");
}

TEST_F(Downloads, AFileTheInstrumentPutsElsewhereMovesThePlaceholderInItsWay)
{
    Start();
    // Each created file lands one slot after the one asked for.
    Flash([](VeskSim::CFlashFamily& flash, VeskSim::CFirmware&) { flash.Faults().relocateCreate = 1; });
    ASSERT_EQ(Download(program, -1, -1, Files({"First.vb4p", "Second.vb4p"})), 0u);
    EXPECT_EQ(RecordFiles(program).back(), "0:5 Second");
    Run();
    // First was put on 0:5 where Second's placeholder stood: Second was
    // asked for 0:6 instead and put on 0:7.
    EXPECT_EQ(Listing(program), (std::vector<std::string>{"0:0 Program 1", "0:1 Program 2", "0:2 Program 3",
                                                        "0:3 Program 4", "0:5 First", "0:7 Second"}));
    ExpectInStep(program);
    EXPECT_EQ(log.Count("completed 2 0 Download completed successfully."), 2u);

    // A file the model wrongly holds where the instrument puts a download:
    // the partition is read again whole.
    CFile ghost(SFileLocation(program, 0, 9));
    ghost.meta.SetName("Ghost");
    fm->GetPartition(static_cast<std::uint32_t>(program))->AddFile(ghost);
    // List requests sent earlier could otherwise satisfy the count below.
    ClearTranscript();
    ASSERT_EQ(Download(program, 0, 8, Files({"Third.vb4p"})), 0u);
    Run();
    EXPECT_GT(Sent(32), 0u); // the whole file list
    ExpectInStep(program);
}

TEST_F(Downloads, NamesAreMadeToTheInstrumentsRules)
{
    Start({}, [](VeskSim::CFlashFamily& flash) {
        // Three rules on three partitions: Program bars some characters, so parentheses become
        // dashes; Organ Preset lets names repeat, so the #2 at the end is dropped; Synth Preset
        // takes 8 characters at most.
        VeskSim::SetFlagByte(flash.Partitions()[VeskSim::FindSimPartition(flash, "Program")], 6, true);
        VeskSim::SetFlagByte(flash.Partitions()[VeskSim::FindSimPartition(flash, "Organ Preset")], 7, true);
        flash.Partitions()[VeskSim::FindSimPartition(flash, "Synth Preset")].word4 = 8;
    });
    ASSERT_EQ(Download(program, -1, -1, Files({"Bass (2).vb4p"})), 0u);
    Run();
    EXPECT_EQ(Listing(program).back(), "0:4 Bass -2-");
    const std::int32_t organ = Index("Organ Preset");
    ASSERT_EQ(Download(organ, -1, -1, Files({"Organ preset 1#2.vb4o"})), 0u);
    Run();
    EXPECT_EQ(Listing(organ).back(), "0:4 Organ preset 1");
    ExpectInStep(organ);
    const std::int32_t synth = Index("Synth Preset");
    ClearTranscript();
    // The name has 12 characters; it is refused and not cut to 8.
    EXPECT_EQ(Download(synth, -1, -1, Files({"Far too long.vb4y"})), 5u);
    EXPECT_EQ(Str(fm->GetErrorText()), "Unable to download \"Far too long.vb4y\": The name \"Far too long\" is longer "
                                       "than the 8 characters the Synth Preset partition accepts.");
    // The folders differ, but on the instrument both would be called Twin.
    EXPECT_EQ(Download(program, -1, -1, Files({"Twin.vb4p", "sub/Twin.vb4p"})), 5u);
    EXPECT_EQ(Str(fm->GetErrorText()), "The files your are trying to download contains a duplicate name: \"Twin\"");
    Settle();
    EXPECT_TRUE(Transcript().empty());
}

// A global, because the stopwatch takes a plain function that can carry no state.
std::int64_t g_clock = 0;
std::int64_t FixedClock()
{
    return g_clock;
}
std::int64_t SteppingClock()
{
    // Each reading moves 2000 on, so more than a second seems to pass between two readings.
    return g_clock += 2000;
}

TEST_F(Downloads, ALargeFilesPercentIsShownAtMostOnceASecond)
{
    Start();
    const std::int32_t samples = Index("Samp Lib");
    for (const bool stepping : {false, true}) {
        CFileManager::SetStopwatchClock(stepping ? &SteppingClock : &FixedClock);
        const std::string name = stepping ? "Stepping" : "Fixed";
        log.lines.clear();
        log.progress.clear();
        ASSERT_EQ(Download(samples, -1, -1, Files({name + ".vsmp4"}, 600000)), 0u);
        Run();
        const std::size_t shown = log.Count("file " + std::to_string(samples) + " " + name);
        // The overall progress keeps coming under both clocks; the limit concerns the file's own
        // line.
        EXPECT_GE(log.progress.size(), 4u);
        if (stepping)
            EXPECT_GE(shown, 4u);
        else
            EXPECT_EQ(shown, 2u); // when it starts and when it is done
    }
    // Puts the usual clock back, since the setting is static and outlives this test.
    CFileManager::SetStopwatchClock(nullptr);
}

TEST_F(Downloads, ALocalFileThatGoesBeforeItsTurnEndsTheQueueWithItsPath)
{
    Start();
    const CLocalFileCollection files = Files({"Kept.vb4p", "Gone.vb4p"});
    ASSERT_EQ(Download(program, -1, -1, files), 0u);
    // Removed after the checks have passed and the queue stands, so the failure comes when the
    // second file's turn does.
    std::filesystem::remove(Str(files.GetAt(1)->GetFullPath()));
    Run();
    const std::string path = Str(files.GetAt(1)->GetFullPath());
    EXPECT_EQ(log.Count("message -2 5 Download failed: Unable to open " + path + " ("), 1u);
    EXPECT_EQ(Str(fm->GetErrorText()).rfind("Unable to open " + path + ": ", 0), 0u);
    EXPECT_EQ(Listing(program).back(), "0:4 Kept");
    ExpectInStep(program);
}

TEST_F(Downloads, TheFileDialogOfADownload)
{
    Start();
    fm->SetUploadFolder(Wx(scratch / "local"));
    CLocalFileCollection files;
    // No chosen files are scripted yet, which the prompt treats as a cancelled dialog; the
    // collection stays empty.
    EXPECT_FALSE(Util::SelectFilesToDownload(*fm, program, files, 0, true)); // cancelled
    EXPECT_EQ(files.GetCount(), 0u);
    const CLocalFileCollection made = Files({"Picked.vb4p", "Also.vb4p"});
    made.GetPaths(prompt.chosen);
    ASSERT_TRUE(Util::SelectFilesToDownload(*fm, program, files, 0, false));
    EXPECT_EQ(files.GetCount(), 2u);
    ASSERT_EQ(prompt.choices.size(), 2u);
    const Util::SFileChoice& choice = prompt.choices[1];
    EXPECT_EQ(Str(choice.title), "Sound Download");
    EXPECT_EQ(Str(choice.folder), (scratch / "local").string());
    EXPECT_FALSE(choice.multiple);
    EXPECT_NE(std::find(choice.extensions.begin(), choice.extensions.end(), "vb4p"), choice.extensions.end());
    // With filter 1 the title follows the filter's own description instead of the general word
    // Sound.
    ASSERT_TRUE(Util::SelectFilesToDownload(*fm, program, files, 1, true));
    EXPECT_EQ(Str(prompt.choices[2].title), Str(prompt.choices[2].filterDescription) + " Download");
    EXPECT_TRUE(prompt.choices[2].multiple);
}

// ---- bank downloads ---------------------------------------------------------------

TEST_F(Downloads, ABankDownloadFillsAFreeBankKeepingTheSlotsFilesName)
{
    Start();
    CLocalFileCollection files = Files({"One.vb4p", "Two.vb4p"});
    // This file names 1:5 and keeps it; the two without a place fill bank 1 from its first slot.
    files.Add(Files({"Fifth.vb4p"}, 3000, 1, 5).GetAt(0));
    ASSERT_EQ(fm->DownloadBank(files, program, 1), 0u);
    Run();
    EXPECT_EQ(Listing(program), (std::vector<std::string>{"0:0 Program 1", "0:1 Program 2", "0:2 Program 3",
                                                        "0:3 Program 4", "1:0 One", "1:1 Two", "1:5 Fifth"}));
    EXPECT_EQ(Sent(20), 0u);
    ExpectInStep(program);
}

// A bank's size is a word of the instrument: the largest it can say costs
// no allocation of that size, and the files land as in any other bank.
TEST_F(Downloads, AHugeBankSizeFromTheInstrumentAllocatesOnlyForTheFilesItPlaces)
{
    // False when the weak hook function is absent or the runtime refused the hooks.
    if (!CLargestAllocation::installed)
        GTEST_SKIP() << "no sanitizer runtime to watch allocations";
    Start({}, [](VeskSim::CFlashFamily& flash) {
        flash.Partitions()[static_cast<std::size_t>(VeskSim::FindSimPartition(flash, "Program"))].banks[1].size =
            0x7FFFFFFF;
    });
    // The manager keeps the size as reported, so the download below really meets it.
    ASSERT_EQ(fm->GetPartition(static_cast<std::uint32_t>(program))->GetInfo().banks[1].GetSize(), 0x7FFFFFFF);
    CLocalFileCollection files = Files({"One.vb4p", "Two.vb4p"});
    files.Add(Files({"Fifth.vb4p"}, 3000, 1, 5).GetAt(0));
    {
        // The watch sees what is allocated.
        CLargestAllocation watch;
        // Volatile keeps the compiler from removing the paired new and delete, which would leave
        // nothing for the watch to see.
        static std::vector<char>* volatile probe;
        probe = new std::vector<char>(4u << 20);
        delete probe;
        ASSERT_GE(watch.Get(), 4u << 20);
    }
    std::size_t largest = 0;
    {
        // A second watch in its own scope, so the 4 MiB probe is not counted. It covers the
        // planning only, with the local files already made.
        CLargestAllocation watch;
        ASSERT_EQ(fm->DownloadBank(files, program, 1), 0u);
        largest = watch.Get();
    }
    // One entry for each of the 2147483647 slots would go far beyond this 1 MiB limit.
    EXPECT_LT(largest, 1u << 20);
    Run();
    EXPECT_EQ(Listing(program), (std::vector<std::string>{"0:0 Program 1", "0:1 Program 2", "0:2 Program 3",
                                                        "0:3 Program 4", "1:0 One", "1:1 Two", "1:5 Fifth"}));
    ExpectInStep(program);
}

TEST_F(Downloads, ABankDownloadIntoAFullBankReplacesEveryFileOfIt)
{
    VeskSim::SPopulateSpec full;
    full.filesPerPartition = 16;
    Start(full);
    ASSERT_EQ(fm->DownloadBank(Files({"New A.vb4p", "New B.vb4p"}), program, 0), 0u);
    Run();
    EXPECT_EQ(Listing(program), (std::vector<std::string>{"0:0 New A", "0:1 New B"}));
    // The whole bank is emptied, 16 deletes for two new files, and 0:2 to 0:15 stay free.
    EXPECT_EQ(Sent(20), 16u);
    ExpectInStep(program);
}

TEST_F(Downloads, BankDownloadsThatCannotFitAreRefusedBeforeAnythingIsSent)
{
    VeskSim::SPopulateSpec small;
    small.slotsPerBank = 3;
    small.filesPerPartition = 0;
    Start(small);
    std::vector<std::string> four = {"A.vb4p", "B.vb4p", "C.vb4p", "D.vb4p"};
    EXPECT_EQ(fm->DownloadBank(Files(four), program, 1), 14u);
    EXPECT_EQ(Str(fm->GetErrorText()), "You tried to download 4 files, but bank \"Bank B\" can only contain a maximum "
                                       "of 3 files.\n\nPlease try again with fewer files.");
    CLocalFileCollection toBankOne;
    // Each file names bank 1, and the -2 below sends each to its own bank. So the conflict lies in
    // the set of files, and the message says so.
    for (const std::string& name : four)
        toBankOne.Add(Files({"b1 " + name}, 100, 1, -1).GetAt(0));
    EXPECT_EQ(fm->DownloadBank(toBankOne, program, -2), 14u);
    EXPECT_EQ(Str(fm->GetErrorText()),
              "The set of files you are trying to download have destination conflicts.\n4 files want to go in bank "
              "\"Bank B\", but that bank can only contain 3 files.\n\nPlease try again with different set of files.");
    EXPECT_EQ(fm->DownloadBank(CLocalFileCollection(), program, 0), 5u);
    // Unlike -2, a bank of -1 is no valid target here, nor is 2 where the banks are 0 and 1.
    EXPECT_EQ(fm->DownloadBank(Files({"A.vb4p"}), program, -1), 5u);
    EXPECT_EQ(fm->DownloadBank(Files({"A.vb4p"}), program, 2), 5u);
    Settle();
    EXPECT_TRUE(Transcript().empty());
    EXPECT_EQ(fm->GetQueue(), nullptr);
}

// A file that lies in another bank with other content is asked about.
struct SAskCase {
    // The button the scripted prompt presses; result is what DownloadBank returns for it, and
    // files is what the instrument lists afterwards.
    int answer;
    std::uint32_t result;
    std::vector<std::string> files;
};

class BankQuestion : public Downloads, public ::testing::WithParamInterface<SAskCase> {};

TEST_P(BankQuestion, AFileFoundInAnotherBankIsAskedAbout)
{
    Start();
    prompt.answers = {GetParam().answer};
    // Piano 2 lies at 0:1 while the target is bank 1; Brand new is unknown to the instrument and
    // raises no question.
    const CLocalFileCollection files = Files({"Piano 2.vklt", "Brand new.vklt"});
    ASSERT_EQ(fm->DownloadBank(files, piano, 1), GetParam().result);
    Run();
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0], "[Bank Download] The piano Piano 2 does already exist in instrument, but its content "
                               "differs.\n\nDo you want to replace this file?");
    EXPECT_EQ(Listing(piano), GetParam().files);
    ExpectInStep(piano);
}

// Yes deletes the old copy at 0:1 and puts the new one at 1:0. No leaves the old one and drops
// that file, so Brand new moves up to 1:0. Cancel returns 3 and stops the whole set, Brand new
// included.
INSTANTIATE_TEST_SUITE_P(
    Answers, BankQuestion,
    ::testing::Values(
        SAskCase{wxID_YES, 0, {"0:0 Piano 1", "0:2 Piano 3", "0:3 Piano 4", "1:0 Piano 2", "1:1 Brand new"}},
        SAskCase{wxID_NO, 0, {"0:0 Piano 1", "0:1 Piano 2", "0:2 Piano 3", "0:3 Piano 4", "1:0 Brand new"}},
        SAskCase{wxID_CANCEL, 3, {"0:0 Piano 1", "0:1 Piano 2", "0:2 Piano 3", "0:3 Piano 4"}}));

// ---- the checks before a download -------------------------------------------------

TEST_F(Downloads, TheChecksTheProtocolManagerMakesFirst)
{
    Start();
    wxString text;
    const SDownloadTarget target(SFileLocation(program, -1, -1));
    EXPECT_EQ(fm->CheckDownload(Files({"A.vb4p", "B.vb4p"}), target, text), 0u);
    EXPECT_EQ(fm->CheckDownload(Files({"A.vsmp4"}), target, text), 11u);
    // Mixed types are refused where the partition takes one type at a time.
    const std::int32_t e2p = Index("E2P FFS");
    // The rule depends on the current product's own partition description, so the flag is switched
    // there; two types in one set then give 18.
    Kestor::Product::GetCurrentProduct()->GetPartitionByIndex(static_cast<std::uint32_t>(e2p)).m_mixedTypes = false;
    EXPECT_EQ(fm->CheckDownload(Files({"A.vb4p", "B.vb4o"}), SDownloadTarget(SFileLocation(e2p, -1, -1)), text),
              18u);
    EXPECT_EQ(Str(text).rfind("The files you are trying to download are of different file types:\n ", 0), 0u);
    EXPECT_NE(Str(text).find(".\n\nPlease make sure you download one file type at a time, and try again."),
              std::string::npos);
    EXPECT_EQ(fm->CheckDownload(Files({"Twin.vb4p", "sub/Twin.vb4p"}), target, text), 5u);
    EXPECT_EQ(Str(text), "The files your are trying to download contains a duplicate name: \"Twin\"");
    CLocalFileCollection odd;
    // The accented letters make the check ask before it goes on: cancel gives 3, OK gives 0, and
    // the second call asks anew.
    odd.AddFile(Wx(scratch / "local") + L"/\u00c9t\u00e9.vb4p");
    WriteBytes(Str(odd.GetAt(0)->GetFullPath()), ReadBytes(Str(Files({"Plain.vb4p"}).GetAt(0)->GetFullPath())));
    prompt.answers = {wxID_CANCEL, wxID_OK};
    EXPECT_EQ(fm->CheckDownload(odd, target, text), 3u);
    EXPECT_EQ(Str(text), "Download was cancelled.");
    EXPECT_EQ(fm->CheckDownload(odd, target, text), 0u);
    EXPECT_EQ(prompt.asked.size(), 2u);
}

TEST_F(Downloads, TheSpaceCheckOfOneFile)
{
    Start({}, [](VeskSim::CFlashFamily& flash) {
        auto& p = flash.Partitions()[VeskSim::FindSimPartition(flash, "Program")];
        p.totalBlocks = p.UsedBlocks() + 2;
        p.granule = 100;
    });
    const SDownloadTarget target(SFileLocation(program, -1, -1));
    SSpaceCheck out;
    EXPECT_EQ(fm->CheckSpace(Files({"Small.vb4p"}, 3000).GetAt(0), target, false, out), 0u);
    EXPECT_EQ(fm->CheckSpace(Files({"Program 1.vb4p"}, 3000).GetAt(0), target, false, out), 6u);
    EXPECT_EQ(fm->CheckSpace(Files({"Program 1.vb4p"}, 3000).GetAt(0), target, true, out), 0u);
    EXPECT_EQ(fm->CheckSpace(Files({"Large.vb4p"}, 5 * 4096).GetAt(0), target, false, out), 15u);
    EXPECT_FALSE(out.noFreeSlot);
    EXPECT_EQ(out.missingBlocks, 4u); // 6 needed, 2 free
    // The file needs five full blocks and a little more, which the granule rounds to 100 bytes.
    // Less the two free blocks that leaves 3 * 4096 + 100 = 12388 bytes, while the block count
    // rounds up to 4.
    EXPECT_EQ(out.missingBytes, 3u * 4096u + 100u);
}

// A download cut off half way leaves a file that holds the blocks reserved
// when it was made, while the instrument lists only what arrived. Replacing
// it where the partition has no other room counts all of them: the space
// check and the replacing download go ahead, and the file arrives whole.
TEST_F(Downloads, ReplacingAHalfWrittenFileCountsTheBlocksItHolds)
{
    constexpr std::uint32_t kSize = 20000;
    Start({}, [](VeskSim::CFlashFamily& flash) {
        auto& p = flash.Partitions()[static_cast<std::size_t>(VeskSim::FindSimPartition(flash, "Program"))];
        VeskSim::SSimFile half;
        half.name = "Half";
        half.type = Kestor::FileStream::CTag("vb4p").ToInt();
        half.size = kSize;        // reserved when it was made
        half.data.assign(1000, 7); // what arrived
        half.complete = false;
        half.status = 1;
        p.files[{0, 4}] = half;
        p.totalBlocks = p.UsedBlocks(); // nothing else free
    });
    const CPartition* p = fm->GetPartition(static_cast<std::uint32_t>(program));
    CFile* listed = nullptr;
    ASSERT_EQ(p->FindFileByName("Half", listed, false), 0u);
    // The instrument reports what arrived, so the listed size would account for one block where
    // five are taken.
    EXPECT_EQ(listed->meta.GetSize(), 1000u);
    EXPECT_EQ(p->GetHeldBlocks(*listed), p->GetBlocks(kSize));
    const CLocalFileCollection files = Files({"Half.vb4p"}, kSize);
    SSpaceCheck out;
    // The replaced file gives back all five blocks, exactly what the new one needs. Counted by its
    // listed 1000 bytes it would give back one, and four would be missing.
    EXPECT_EQ(fm->CheckSpace(files.GetAt(0), SDownloadTarget(SFileLocation(program, -1, -1)), true, out), 0u);
    EXPECT_EQ(out.missingBlocks, 0u);
    ASSERT_EQ(Download(program, -1, -1, files, ICommand::REPLACE_EXISTING), 0u);
    Run();
    EXPECT_EQ(Listing(program).back(), "0:4 Half");
    Flash([&](VeskSim::CFlashFamily& flash, VeskSim::CFirmware&) {
        const VeskSim::SSimFile* f = flash.FindFile(static_cast<std::uint32_t>(program), 0, 4);
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->complete);
        EXPECT_EQ(f->data.size(), kSize);
    });
    ExpectInStep(program);
}

} // namespace
} // namespace FmTest
