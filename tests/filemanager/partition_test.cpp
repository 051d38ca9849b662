// The partition record: information, the file map with its name index,
// usage bookkeeping, and snapshots.
#include "fm_fixture.h"

namespace FmTest {
namespace {

// These files lie in partition 2, the index that Info() gives the record, so tests name locations
// as SFileLocation(2, bank, slot). With Info()'s blocks of 512 bytes and padding of 64, the
// default 1000 bytes take 3 blocks; without the padding they would take 2.
CFile MakeFile(std::int32_t bank, std::int32_t slot, const char* name, std::uint32_t size = 1000)
{
    return CFile(SFileLocation(2, bank, slot), name, 0x1234, size, 0x706D7376, 1700000000000LL, 400, 3, 1, 0);
}

SPartitionInfo Info(bool namesMayRepeat = false, bool deletedKept = false)
{
    SPartitionInfo info;
    info.index = 2;
    info.name = "Samp Lib";
    info.bankCount = 2;
    info.blockSize = 512;
    info.blockPadding = 64;
    info.flags[CPartition::FLAG_NAMES_MAY_REPEAT] = namesMayRepeat ? 1 : 0;
    info.flags[CPartition::FLAG_DELETED_KEPT] = deletedKept ? 1 : 0;
    info.banks[0].SetSize(8);
    info.banks[1].SetSize(8);
    // In order: files, free blocks, used blocks, deleted blocks and a fifth counter that stays 0
    // in these tests. The figures are set independently of the file map, which starts out empty,
    // so a file count of 3 can stand beside a map of one file.
    info.usage = {3, 100, 50, 0, 0};
    return info;
}

TEST(Partition, ANewRecordIsUndefinedAndEmpty)
{
    CPartition p;
    EXPECT_EQ(Str(p.GetName()), "Undefined");
    EXPECT_EQ(p.GetInfo().index, 0xFFFFFFFFu);
    EXPECT_EQ(p.GetInfo().bankCount, 0u);
    EXPECT_EQ(p.GetFileCount(), 0u);
    EXPECT_FALSE(p.IsValid() || p.IsModified() || p.IsStateCurrent() || p.IsActive() || p.IsStale() ||
                 p.IsLocationBased() || p.IsInvalidateEnabled());
    EXPECT_EQ(p.GetBeginDepth(), 0u);
}

TEST(Partition, AbsentLocationsAnswerTwoForRemoveAndOneForTheRest)
{
    CPartition p;
    p.SetInfo(Info());
    // Slot 5 exists, as bank 0 has 8 slots, but holds no file, so the answers below are about
    // absence and not about range.
    const SFileLocation none(2, 0, 5);
    CFile* file = nullptr;
    EXPECT_EQ(p.RemoveFile(none), 2u);
    EXPECT_EQ(p.FindFile(none, file), 1u);
    EXPECT_EQ(p.RenameFile(none, "x"), 1u);
    EXPECT_EQ(p.MoveFile(none, SFileLocation(2, 0, 6)), 1u);
    EXPECT_EQ(p.SwapFiles(none, SFileLocation(2, 0, 6)), 1u);
    EXPECT_EQ(p.SetCategory(none, 4), 1u);
    EXPECT_EQ(p.SetDependencies(none, 0, {}), 1u);
    EXPECT_FALSE(p.IsModified());
}

TEST(Partition, RenamingToTheSameNameChangesNothing)
{
    CPartition p;
    p.SetInfo(Info());
    p.AddFile(MakeFile(0, 1, "Strings"));
    EXPECT_EQ(p.RenameFile(SFileLocation(2, 0, 1), "Strings"), 0u);
    // After the real rename the flag reads true, so this check has to come first. It also shows
    // that AddFile alone does not raise the flag.
    EXPECT_FALSE(p.IsModified());
    EXPECT_EQ(p.RenameFile(SFileLocation(2, 0, 1), "Choir"), 0u);
    EXPECT_TRUE(p.IsModified());
    CFile* found = nullptr;
    EXPECT_EQ(p.FindFileByName("Choir", found, false), 0u);
    EXPECT_EQ(p.FindFileByName("Strings", found, false), 1u);
}

TEST(Partition, RepeatingNamesAreFoundOnlyByScanning)
{
    CPartition p;
    p.SetInfo(Info(true));
    // Bank 1 goes in before bank 0, so the order of insertion and the order of location differ;
    // finding bank 0 below comes from the location order.
    p.AddFile(MakeFile(1, 0, "Pad"));
    p.AddFile(MakeFile(0, 3, "Pad"));
    CFile* found = nullptr;
    // With repeating names the index does not answer, even though two files match; the last
    // argument true walks the file map instead.
    EXPECT_EQ(p.FindFileByName("Pad", found, false), 1u);
    ASSERT_EQ(p.FindFileByName("Pad", found, true), 0u);
    EXPECT_EQ(found->meta.GetBank(), 0); // the first in location order
    EXPECT_EQ(p.GetFileCount(), 2u);
}

TEST(Partition, ReplaceSameNameDropsTheIndexedFileElseBothStay)
{
    for (const bool replace : {true, false}) {
        CPartition p;
        p.SetInfo(Info());
        if (replace)
            p.SetReplaceSameName();
        p.AddFile(MakeFile(0, 1, "Pad"));
        p.AddFile(MakeFile(1, 4, "Pad"));
        CFile* found = nullptr;
        ASSERT_EQ(p.FindFileByName("Pad", found, false), 0u);
        // With replacement, adding 1:4 drops the indexed file at 0:1 and the name then leads to
        // bank 1. Without it both files stay and the index keeps the one that came first, in bank
        // 0.
        EXPECT_EQ(p.GetFileCount(), replace ? 1u : 2u) << replace;
        EXPECT_EQ(found->meta.GetBank(), replace ? 1 : 0) << replace;
    }
}

TEST(Partition, ANameStaysFoundWhileAFileOfThatNameRemains)
{
    // Two files of one name (the index holds the first): removing the first
    // leaves the second findable by name, renaming it away too.
    CPartition p;
    p.SetInfo(Info());
    p.AddFile(MakeFile(0, 1, "Pad"));
    p.AddFile(MakeFile(1, 4, "Pad"));
    CFile* found = nullptr;
    ASSERT_EQ(p.RemoveFile(SFileLocation(2, 0, 1)), 0u);
    ASSERT_EQ(p.FindFileByName("Pad", found, false), 0u);
    EXPECT_EQ(found->meta.GetBank(), 1);
    // The name now leads to 1:4, and this second Pad arrives beside it. Renaming 1:4 away must
    // therefore hand the name Pad over to 0:2 while Lead is entered for 1:4.
    p.AddFile(MakeFile(0, 2, "Pad"));
    ASSERT_EQ(p.RenameFile(SFileLocation(2, 1, 4), "Lead"), 0u);
    ASSERT_EQ(p.FindFileByName("Pad", found, false), 0u);
    EXPECT_EQ(found->meta.GetLocation(), 2);
    ASSERT_EQ(p.FindFileByName("Lead", found, false), 0u);
}

TEST(Partition, AddingAtATakenLocationKeepsTheMapAndTheIndexAsTheyWere)
{
    CPartition p;
    p.SetInfo(Info());
    p.AddFile(MakeFile(0, 1, "Pad"));
    // The map refuses the second file, so its name must not reach the index either: an entry for
    // Lead would lead to a file that the partition does not hold.
    p.AddFile(MakeFile(0, 1, "Lead"));
    CFile* found = nullptr;
    EXPECT_EQ(p.GetFileCount(), 1u);
    EXPECT_EQ(p.FindFileByName("Lead", found, false), 1u);
    EXPECT_EQ(p.FindFileByName("Pad", found, false), 0u);
}

TEST(Partition, DeletedBlocksGoWhereThePartitionSays)
{
    struct SCase {
        bool kept;
        std::uint32_t free, deleted;
    };
    // Deleting takes 5 blocks off the 50 used, leaving 45. A partition that keeps deleted blocks
    // counts them as deleted, 0 + 5; otherwise they return at once to the free ones, 100 + 5 =
    // 105.
    for (const SCase c : {SCase{true, 100, 5}, SCase{false, 105, 0}}) {
        CPartition p;
        p.SetInfo(Info(false, c.kept));
        p.AddFile(MakeFile(0, 1, "Pad"));
        p.SetStateCurrent(true);
        ASSERT_EQ(p.DeleteFile(SFileLocation(2, 0, 1), 5), 0u);
        EXPECT_EQ(p.GetUsage(), (SPartitionUsage{2, c.free, 45, c.deleted, 0})) << c.kept;
        EXPECT_TRUE(p.IsModified());
        EXPECT_FALSE(p.IsStateCurrent());
    }
}

TEST(Partition, UsageOperationsNeverWrapTheCounters)
{
    CPartition p;
    p.SetInfo(Info());
    p.AddFileWithUsage(MakeFile(0, 2, "Big"), 500);
    // Taking 500 from 100 free blocks stops at 0, while used grows by the full 500 to 550. The
    // delete below takes 900 from those 550 and likewise stops at 0, yet deleted receives the
    // whole 900.
    EXPECT_EQ(p.GetUsage(), (SPartitionUsage{4, 0, 550, 0, 0}));
    EXPECT_EQ(p.DeleteFileTo(SFileLocation(2, 0, 2), 900, CPartition::TO_DELETED), 0u);
    EXPECT_EQ(p.GetUsage(), (SPartitionUsage{3, 0, 0, 900, 0}));
    EXPECT_EQ(p.DeleteFileTo(SFileLocation(2, 0, 2), 1, 7), 2u);
    // Just the 900 deleted blocks there are move to free, not the 1000 asked for.
    EXPECT_EQ(p.ApplyErase(1000), 0u);
    EXPECT_EQ(p.GetUsage(), (SPartitionUsage{3, 900, 0, 0, 0}));
    p.SetStateCurrent(true);
    p.GetUsage().deletedBlocks = 10;
    EXPECT_EQ(p.ApplyEraseDone(4), 0u);
    EXPECT_TRUE(p.IsStateCurrent());
    EXPECT_EQ(p.GetUsage().deletedBlocks, 6u);
}

TEST(Partition, MovesAndSwapsRekeyTheFiles)
{
    CPartition p;
    p.SetInfo(Info());
    p.AddFile(MakeFile(0, 1, "A"));
    p.AddFile(MakeFile(0, 2, "B"));
    EXPECT_EQ(p.MoveFile(SFileLocation(2, 0, 1), SFileLocation(2, 0, 2)), 1u); // taken: nothing moves
    EXPECT_EQ(p.SwapFiles(SFileLocation(2, 0, 1), SFileLocation(2, 0, 2)), 0u);
    // After the swap 0:1 holds B and 0:2 holds A, so this moves B to 1:7.
    EXPECT_EQ(p.MoveFile(SFileLocation(2, 0, 1), SFileLocation(2, 1, 7)), 0u);
    std::vector<std::string> order;
    // Each string joins the map key, the name and the file's own location, so a file that was
    // moved in the map without its meta being updated shows up as a mismatch.
    for (const auto& [l, f] : p.GetFileMap())
        order.push_back(std::to_string(l.bank) + ":" + std::to_string(l.location) + " " +
                        Str(f->meta.GetName()) + " " + std::to_string(f->meta.GetBank()) + ":" +
                        std::to_string(f->meta.GetLocation()));
    EXPECT_EQ(order, (std::vector<std::string>{"0:2 A 0:2", "1:7 B 1:7"}));
}

TEST(Partition, ASnapshotHasFilesOfItsOwn)
{
    CPartition p;
    p.SetInfo(Info());
    p.SetValid(true);
    p.SetBeginDepth(1);
    p.AddFile(MakeFile(0, 1, "A"));
    CPartition copy(p);
    // If the copy shared its map with the original, this removal would empty p too.
    ASSERT_EQ(copy.RemoveFile(SFileLocation(2, 0, 1)), 0u);
    EXPECT_EQ(p.GetFileCount(), 1u);
    EXPECT_TRUE(copy.IsValid());
    EXPECT_EQ(copy.GetBeginDepth(), 1u);
    CFile* found = nullptr;
    EXPECT_EQ(p.FindFileByName("A", found, false), 0u);
}

TEST(Partition, AnInstrumentThatReportsMoreThanThirtyTwoBanksIsCut)
{
    SPartitionInfo info = Info();
    info.bankCount = 200;
    CPartition p;
    p.SetInfo(info);
    EXPECT_EQ(p.GetInfo().bankCount, 32u);
    // The 200 banks are cut to 32, and just banks 0 and 1 have slots, 8 each.
    EXPECT_EQ(p.GetTotalSlotCount(), 16u);
}

// Bank sizes come from the instrument: their sum never wraps around, it
// stops at the largest count there is.
TEST(Partition, TheSlotTotalOfHugeBanksDoesNotWrapAround)
{
    struct SCase {
        std::vector<std::int32_t> sizes; // banks 0, 1, ...
        std::uint64_t total;             // computed without overflow
    };
    const std::uint64_t most = 0x7FFFFFFF;
    // The last case shows a negative size counting as 0: 2147483647 + 0 + 7. The third ends at
    // 4294967294, one below the cap, so it must come out exact.
    const SCase cases[] = {
        {std::vector<std::int32_t>(32, 0x7FFFFFFF), 32 * most},
        {{0x7FFFFFFF, 0x7FFFFFFF, 2}, 2 * most + 2}, // 2^32: wraps to 0 in 32 bits
        {{0x7FFFFFFF, 0x7FFFFFFF}, 2 * most},
        {{0x7FFFFFFF, -5, 7}, most + 7},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.total);
        SPartitionInfo info = Info();
        info.bankCount = 200;
        for (std::size_t b = 0; b < info.banks.size(); ++b)
            info.banks[b].SetSize(b < c.sizes.size() ? c.sizes[b] : 0);
        CPartition p;
        p.SetInfo(info);
        EXPECT_EQ(p.GetTotalSlotCount(), std::min<std::uint64_t>(c.total, 0xFFFFFFFFu));
    }
}

// What deleting or replacing a file gives back: the blocks of its size, and
// for the only faulty file of a current listing every used block that the
// files in order leave unaccounted (a download cut off half way lists only
// what arrived, while it holds what was reserved when it was made).
TEST(Partition, AFileHoldsItsSizesBlocksAndTheOnlyFaultyOneTheUnaccountedRest)
{
    // A heldA of 45 is the 50 used blocks less B's 5, while 3 is A's own size in blocks. Once B is
    // faulty too, or the listing is stale, the rest can no longer be put down to A.
    struct SCase {
        const char* what;
        std::int32_t statusA;
        std::int32_t statusB;
        bool stale;
        std::uint32_t heldA;
    };
    // A lists 1000 bytes (3 blocks), B 2000 bytes (5 blocks); 50 blocks are used.
    const SCase cases[] = {
        {"in order", 0, 0, false, 3},
        {"the only faulty file", 1, 0, false, 45},
        {"one of two faulty files", 1, 2, false, 3},
        {"a listing to be read again", 1, 0, true, 3},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CPartition p;
        p.SetInfo(Info());
        p.SetValid(true);
        p.AddFile(MakeFile(0, 1, "A", 1000));
        p.AddFile(MakeFile(0, 2, "B", 2000));
        CFile* a = p.FindFile(SFileLocation(2, 0, 1));
        ASSERT_NE(a, nullptr);
        a->SetStatus(c.statusA);
        p.FindFile(SFileLocation(2, 0, 2))->SetStatus(c.statusB);
        if (c.stale)
            p.SetStale();
        EXPECT_EQ(p.GetHeldBlocks(*a), c.heldA);
    }
}

class CHook : public IPostInfoHook {
public:
    void OnPartitionInfo(IPartitionInfoEdit& edit) override
    {
        ++calls;
        edit.SetBankName(1, "User/2");
    }
    int calls = 0;
};

TEST(Partition, TheModelsHookAdjustsEveryNewRecordWhileTheModelLives)
{
    auto hook = std::make_shared<CHook>();
    CPartition p;
    p.SetPostInfoHook(hook);
    p.SetInfo(Info());
    EXPECT_EQ(hook->calls, 1);
    EXPECT_EQ(Str(p.GetInfo().banks[1].GetName()), "User/2");
    EXPECT_EQ(Str(p.GetInfo().banks[1].GetSafeName()), "User_2");
    // The test lets go of its hook here; a partition that kept the hook alive would name bank 1
    // again in the next SetInfo. The earlier name is gone too, because SetInfo replaces the bank
    // data.
    hook.reset();
    p.SetInfo(Info()); // the model is gone: nothing is called
    EXPECT_EQ(Str(p.GetInfo().banks[1].GetName()), "Undefined");
}

} // namespace
} // namespace FmTest
