// The job queue, its entries and the queue progress: counts per kind and
// partition, the derived rates, the remaining time and the overall percent;
// and the texts of the command interfaces.
#include "fm_fixture.h"

#include <cmath>

namespace FmTest {
namespace {

using namespace Queue;

std::unique_ptr<CEntry> Erase(std::int32_t partition, std::uint32_t blocks)
{
    return std::make_unique<CErase>(SFileLocation(partition), blocks);
}

TEST(JobQueue, ANewQueueHasTakenNothing)
{
    // Declared before the queue, which works on it through a pointer, so that it is destroyed
    // after the queue.
    CProgress progress;
    CQueue queue(&progress);
    EXPECT_TRUE(queue.IsNew());
    EXPECT_EQ(queue.GetCurrentKind(), static_cast<std::uint32_t>(NO_ENTRY));
    EXPECT_EQ(queue.GetCurrentPartition(), 0xFFFFFFFFu);
    queue.Push(std::make_unique<CBegin>(SFileLocation(3)));
    // The popped entry is destroyed at the end of this statement, so the kind and partition read
    // below must be the queue's own copies.
    queue.PopFront();
    EXPECT_FALSE(queue.IsNew());
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(queue.GetCurrentKind(), static_cast<std::uint32_t>(BEGIN));
    EXPECT_EQ(queue.GetCurrentPartition(), 3u);
}

TEST(JobQueue, EntriesGoBeforeTheirOwnPartitionsEntriesOnly)
{
    CQueue queue;
    queue.Push(std::make_unique<CBegin>(SFileLocation(1)));
    queue.Push(std::make_unique<CPartState>(SFileLocation(1)));
    queue.Push(std::make_unique<CEnd>(SFileLocation(1)));
    std::unique_ptr<CEntry> other = std::make_unique<CDelete>(SFileLocation(2, 0, 0), 3);
    // The queue takes the entry by reference and moves it in only when it finds a matching end;
    // partition 2 has none here, so ownership must stay with the caller.
    EXPECT_FALSE(queue.InsertBeforeEnd(other));
    ASSERT_TRUE(other); // still the caller's
    EXPECT_EQ(queue.GetCount(), 3u);
    std::unique_ptr<CEntry> mine = std::make_unique<CDelete>(SFileLocation(1, 0, 4), 3);
    EXPECT_TRUE(queue.InsertBeforeState(mine));
    EXPECT_EQ(queue.GetAt(1)->GetKind(), static_cast<std::uint32_t>(DELETE));
    EXPECT_EQ(queue.FindByLocation(SFileLocation(1, 0, 4)), queue.GetAt(1));
    EXPECT_EQ(queue.FindByLocation(SFileLocation(1, 0, 5)), nullptr);
    EXPECT_FALSE(queue.Remove(other.get()));
    EXPECT_TRUE(queue.Remove(queue.GetAt(1)));
    EXPECT_EQ(queue.GetCount(), 3u);
}

TEST(QueueProgress, ABlockEntryThatRanStaysInTheTotalOneRemovedLeavesIt)
{
    // Only transfers, cleans and formats are counted in blocks; a delete
    // counts as an entry.
    CProgress progress;
    {
        CQueue queue(&progress);
        queue.Push(Erase(2, 10));
        queue.PopFront();
        // CLASS_OTHER serves as the partition's total and still holds the 10 blocks after the
        // erase was taken; CLASS_ERASE reads 0 because no erase is waiting any more.
        EXPECT_EQ(progress.GetBlocks(CProgress::CLASS_OTHER, 2), 10u);
        EXPECT_EQ(progress.GetBlocks(CProgress::CLASS_ERASE, 2), 0u);
    }
    // A second queue on the same progress: the total of 10 below, not 20, shows that the blocks of
    // the first queue do not carry over.
    CQueue queue(&progress);
    queue.Push(Erase(2, 10));
    queue.Push(std::make_unique<CDelete>(SFileLocation(2, 0, 0), 10));
    EXPECT_EQ(progress.GetBlocks(CProgress::CLASS_OTHER, 2), 10u);
    EXPECT_TRUE(queue.Remove(queue.GetAt(0)));
    EXPECT_EQ(progress.GetBlocks(CProgress::CLASS_OTHER, 2), 0u);
    EXPECT_EQ(progress.GetPendingEntries(), 1u);
}

TEST(QueueProgress, WithoutBlockWorkTheEntriesCount)
{
    CProgress progress;
    CQueue queue(&progress);
    for (int i = 0; i < 4; ++i)
        queue.Push(std::make_unique<CRename>(SFileLocation(0, 0, i), "x"));
    for (int i = 0; i < 3; ++i)
        queue.PopFront();
    SProgressInfo info;
    progress.UpdateIdle(0, info);
    // Three of the four entries were taken: 3 / 4 = 75 percent. Renames count no blocks, so there
    // is nothing to estimate a time from.
    EXPECT_DOUBLE_EQ(info.overall, 75.0);
    EXPECT_EQ(info.estimateValid, 0);
    EXPECT_FALSE(progress.HasBlockWork());
}

TEST(QueueProgress, OneMeasuredRateGivesTheOthersByTheDefaultRatios)
{
    CProgress progress;
    // Blocks of 1024 bytes make a block count and a KiB count the same number, which keeps the
    // sums below simple.
    progress.SetBlockSize(0, 1024);
    CQueue queue(&progress);
    queue.Push(std::make_unique<CDownload>(SFileLocation(0, 0, 0), 100, CLocalFile::GetNull()));
    queue.Push(Erase(0, 200));
    // Update needs the running entry, and the queue has already let go of it, so the test keeps it
    // alive here.
    const std::unique_ptr<CEntry> running = queue.PopFront();
    SProgressInfo info;
    progress.Update(*running, 50.0, 480.0, info);
    EXPECT_EQ(info.estimateValid, 1);
    EXPECT_DOUBLE_EQ(progress.GetMeasuredRate(CProgress::CLASS_DOWNLOAD, 0), 480.0);
    // A rate derived by ratio serves the estimate but is not reported as measured.
    EXPECT_EQ(progress.GetMeasuredRate(CProgress::CLASS_UPLOAD, 0), CProgress::NOT_MEASURED);
    // 50 blocks of 1 KiB left at 480 KiB/s, then 200 at 475 KiB/s (erase).
    EXPECT_NEAR(info.remaining, 50.0 / 480.0 + 200.0 / 475.0, 1e-9);
    // 300 blocks in all, 250 still to do.
    EXPECT_NEAR(info.overall, 50.0 / 300.0 * 100.0, 1e-9);
    EXPECT_DOUBLE_EQ(info.percent, 50.0);
    EXPECT_DOUBLE_EQ(info.rate, 480.0);
}

TEST(QueueProgress, AnUnmeasuredRateGivesNoEstimateButAPercent)
{
    CProgress progress;
    progress.SetBlockSize(0, 512);
    CQueue queue(&progress);
    queue.Push(
        std::make_unique<CUploadStream>(SFileLocation(0, 0, 0), 40, std::make_unique<CFile>(), nullptr));
    const std::unique_ptr<CEntry> running = queue.PopFront();
    SProgressInfo info;
    progress.Update(*running, 25.0, CProgress::NOT_MEASURED, info);
    EXPECT_EQ(info.estimateValid, 0);
    // The only entry has 40 blocks, of which a quarter is done. The percent needs block counts and
    // a block size but no rate.
    EXPECT_NEAR(info.overall, 25.0, 1e-9);
    // The other classes are derived from the rate passed in: a later
    // update without one keeps the upload rate but derives no others.
    progress.Update(*running, 30.0, 442.0, info);
    EXPECT_EQ(info.estimateValid, 1);
    progress.Update(*running, 40.0, CProgress::NOT_MEASURED, info);
    EXPECT_EQ(info.estimateValid, 0);
    EXPECT_DOUBLE_EQ(progress.GetMeasuredRate(CProgress::CLASS_UPLOAD, 0), 442.0);
    // Clears the block sizes along with the rates, as the overall percent of 0 below shows.
    progress.ResetRates();
    progress.Update(*running, 50.0, CProgress::NOT_MEASURED, info);
    EXPECT_EQ(info.estimateValid, 0);
    EXPECT_DOUBLE_EQ(info.overall, 0.0); // no block size known until the next partition list
}

TEST(QueueProgress, PartitionsWithoutABlockSizeStayOutOfThePercent)
{
    CProgress progress;
    progress.SetBlockSize(1, 100);
    CQueue queue(&progress);
    // Were these 1000 blocks counted, the second update would give 1010 of 1020, about 99 percent,
    // instead of 10 of 20.
    queue.Push(Erase(0, 1000)); // partition 0's block size unknown
    queue.Push(Erase(1, 10));
    queue.Push(Erase(1, 10));
    queue.PopFront();
    const std::unique_ptr<CEntry> running = queue.PopFront();
    SProgressInfo info;
    progress.Update(*running, 0.0, CProgress::NOT_MEASURED, info);
    EXPECT_NEAR(info.overall, 0.0, 1e-9);
    progress.Update(*running, 100.0, CProgress::NOT_MEASURED, info);
    EXPECT_NEAR(info.overall, 50.0, 1e-9);
    progress.ReduceErase(1, 10);
    // Both erases have been taken, so no erase blocks wait; the total drops from 20 to 10.
    EXPECT_EQ(progress.GetBlocks(CProgress::CLASS_ERASE, 1), 0u);
    EXPECT_EQ(progress.GetBlocks(CProgress::CLASS_OTHER, 1), 10u);
}

TEST(QueueProgress, ClassesAndTheirNames)
{
    // Both upload kinds share one class, and a delete, which has no block class, gets the name
    // Unknown.
    const std::pair<std::uint32_t, const char*> table[] = {
        {UPLOAD_TEMP_FILE, "Upload"}, {UPLOAD_STREAM, "Upload"}, {DOWNLOAD, "Download"}, {ERASE, "Erase"},
        {FORMAT, "Format"},           {DELETE, "Unknown"},
    };
    for (const auto& [kind, name] : table)
        EXPECT_EQ(Str(CProgress::GetClassName(CProgress::GetClass(kind))), name) << kind;
    // Compared with literal numbers, so a change in the order of the kinds shows up here.
    for (std::uint32_t kind = 0; kind < KIND_COUNT; ++kind)
        EXPECT_EQ(CProgress::IsBlockKind(kind),
                  kind == 4 || kind == 5 || kind == 6 || kind == 9 || kind == 10);
}

TEST(CommandTexts, ResultsKindsAndOutcomes)
{
    EXPECT_EQ(Str(GetResultTextOf(17)), "Partition list is full");
    EXPECT_EQ(Str(GetResultTextOf(19)), "Instrument is not connected");
    EXPECT_EQ(Str(GetResultTextOf(20)), "Unknown error");
    EXPECT_EQ(Str(GetCommandName(CMD_UPLOAD_CACHED)), "Upload (cached)");
    EXPECT_EQ(Str(GetCommandName(11)), "Unknown command");
    EXPECT_EQ(Str(GetCommandName(12)), "Unknown command");
    // The detail text matters just for a failure: success drops the "x", while a plain failure
    // without detail falls back to "Unknown error" and one with "Busy" shows that.
    EXPECT_EQ(Str(GetCommandText(CMD_CLEAN, OUTCOME_SUCCESS, "x")), "Clean completed successfully.");
    EXPECT_EQ(Str(GetCommandText(CMD_COPY, OUTCOME_CANCELLED, "")), "Copy cancelled.");
    EXPECT_EQ(Str(GetCommandText(CMD_DELETE, OUTCOME_FAILED, "")), "Delete failed: Unknown error");
    EXPECT_EQ(Str(GetCommandText(CMD_DELETE, OUTCOME_LOCAL_FILE_ERROR, "")),
              "Delete failed: Local file error");
    EXPECT_EQ(Str(GetCommandText(CMD_DELETE, OUTCOME_UNRECOGNISED, "")), "Delete failed: Unknown result");
    EXPECT_EQ(Str(GetCommandText(CMD_DELETE, OUTCOME_FAILED, "Busy")), "Delete failed: Busy");
    // Raw result numbers are turned into outcomes: 5 is a success and 2 a cancellation, while 9
    // becomes unrecognised instead of passing for either of them.
    EXPECT_EQ(OutcomeOf(5), static_cast<std::uint32_t>(OUTCOME_SUCCESS));
    EXPECT_EQ(OutcomeOf(2), static_cast<std::uint32_t>(OUTCOME_CANCELLED));
    EXPECT_EQ(OutcomeOf(9), static_cast<std::uint32_t>(OUTCOME_UNRECOGNISED));
    EXPECT_STREQ(KindName(PART_STATE), "PartStateOnly");
    EXPECT_STREQ(KindName(FILE_INFO), "GetFileInfo");
}

TEST(QueueEntries, AnUploadsTemporaryFileGoesWithItsEntry)
{
    VeskTest::CScratchDir dir;
    const auto path = dir / ".entry_3.temp";
    WriteBytes(path, Bytes{1, 2, 3});
    {
        // The entry owns the temporary file: leaving this block destroys the entry, which deletes
        // the file, so the check for it has to stand outside the block.
        CUploadTempFile entry(SFileLocation(0, 0, 3), 1, CLocalFile::Create(Wx(path)), true);
        EXPECT_EQ(entry.GetFile(), nullptr);
        entry.SetFile(CFile(SFileLocation(0, 0, 3)));
        EXPECT_NE(entry.GetFile(), nullptr);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
} // namespace FmTest
