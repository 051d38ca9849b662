// The file manager against a simulated instrument: the connection sequence
// and its conversation, every partition read with its files and their
// dependencies, the instrument's own changes coming back as invalidations,
// indexes from the instrument kept within the partitions it reported,
// listings cut short, the queue's progress figures and the uploads served
// from the local file cache.
#include "fm_fixture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace FmTest {
namespace {

class Sync : public CFileManagerTest {};

// Clamps both ends to the list, so a conversation shorter than expected gives a shorter slice that
// the comparison reports, instead of a range outside the vector. With a single line, t.size() - 2
// wraps to a huge number, is cut to the size and yields an empty slice.
std::vector<std::string> Slice(const std::vector<std::string>& lines, std::size_t from, std::size_t count)
{
    from = std::min(from, lines.size());
    return std::vector<std::string>(lines.begin() + from,
                                    lines.begin() + std::min(lines.size(), from + count));
}

TEST_F(Sync, ConnectingResetsListsAndReadsEveryPartitionWithItsFiles)
{
    Plug(46);
    // A result of 0 means that the work was accepted. The instrument's answers arrive while Settle
    // runs, so results can be checked after it.
    ASSERT_EQ(fm->Reset(), 0u);
    Settle();
    // The second number in these lines goes with the kind of message: 0 Ready, 1 Busy, 3
    // connected, 4 disconnected, 5 a failed command, 6 a failure that asks to reconnect the cable.
    EXPECT_EQ(log.lines.front(), "message -2 3 Instrument connected.");
    const std::uint32_t count = fm->GetPartitionCount();
    EXPECT_EQ(count, 13u);
    // Protocol reset, the partition list, then one bank list per partition.
    std::vector<std::string> expected = {"> 57", "< 58", "> 0", "< 1"};
    // In a transcript > marks a request and < its reply, and the reply carries the request's
    // number plus 1. The partition list is request 0 and a bank list request 2, sent one at a
    // time.
    for (std::uint32_t i = 0; i < count; ++i) {
        expected.push_back("> 2");
        expected.push_back("< 3");
    }
    EXPECT_EQ(Transcript(), expected);
    EXPECT_EQ(hackLines, (std::vector<std::string>{"partition list"}));
    for (std::uint32_t i = 0; i < count; ++i) {
        const CPartition* p = fm->GetPartition(i);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetInfo().index, i);
        EXPECT_FALSE(p->IsValid()); // reported, not read yet
        EXPECT_EQ(fm->GetQueueProgress().GetBlockSize(i), 4096);
    }
    EXPECT_EQ(fm->GetPartition(count), nullptr);

    // Attach takes one partition at a time, so the log is attached to each before the refresh
    // whose update lines are counted below.
    for (std::uint32_t i = 0; i < count; ++i)
        ASSERT_EQ(fm->Attach(static_cast<std::int32_t>(i), &log), 0u);
    log.lines.clear();
    ASSERT_EQ(fm->RefreshAll(), 0u);
    Settle();
    EXPECT_TRUE(fm->IsIdle());
    EXPECT_EQ(log.lines.front(), "message -2 1 Busy");
    EXPECT_EQ(log.lines.back(), "message -2 0 Ready");
    // Compares against the simulated instrument's own tables instead of fixed figures, so the test
    // holds for whatever content Plug created.
    Flash([&](VeskSim::CFlashFamily& flash, VeskSim::CFirmware&) {
        for (std::uint32_t i = 0; i < count; ++i) {
            const CPartition* p = fm->GetPartition(i);
            EXPECT_EQ(RecordFiles(static_cast<std::int32_t>(i)),
                      VeskSim::ListFiles(flash, static_cast<std::int32_t>(i)))
                << Str(p->GetName());
            EXPECT_TRUE(p->IsValid() && p->IsStateCurrent() && !p->IsStale());
            EXPECT_EQ(p->GetBeginDepth(), 0u);
            EXPECT_EQ(p->GetUsage().fileCount, flash.Partitions()[i].files.size());
            EXPECT_EQ(p->GetUsage().usedBlocks, flash.Partitions()[i].UsedBlocks());
            // The 0 is the outcome of a complete read; a failed one reports 2. There is one update
            // per partition, with the full file count, and not one per file.
            EXPECT_EQ(log.Count("update " + std::to_string(i) + " 0 files " +
                                std::to_string(flash.Partitions()[i].files.size())),
                      1u);
        }
    });
}

TEST_F(Sync, EachPartitionIsReadInOneBlockOfBeginStateFilesAndEnd)
{
    // Three files at two slots per bank fill 0:0 and 0:1 and then 1:0, so the listing has to cross
    // from one bank to the next.
    VeskSim::SPopulateSpec content;
    content.filesPerPartition = 3;
    content.slotsPerBank = 2;
    Plug(46, content);
    Connect();
    const std::int32_t piano = Index("Piano");
    // Requests by number: 4 opens the block, 8 asks for the state, 32 looks for the next file, 30
    // describes one and 6 closes the block. Three files take five searches, because the one that
    // finds nothing more in bank 0 and the one that does so in bank 1 are sent too.
    ClearTranscript();
    ASSERT_EQ(fm->RefreshPartition(piano), 0u);
    Settle();
    // Files at 0:0, 0:1 and 1:0: each found by iterating, then described.
    EXPECT_EQ(Transcript(),
              (std::vector<std::string>{"> 4",  "< 5",  "> 8",  "< 9",  "> 32", "< 33", "> 30", "< 31",
                                        "> 32", "< 33", "> 30", "< 31", "> 32", "< 33", "> 32", "< 33",
                                        "> 30", "< 31", "> 32", "< 33", "> 6",  "< 7"}));
    EXPECT_EQ(RecordFiles(piano), (std::vector<std::string>{"0:0 Piano 1", "0:1 Piano 2", "1:0 Piano 3"}));
    // A program's description brings its dependencies along.
    const std::int32_t program = Index("Program");
    ClearTranscript();
    ASSERT_EQ(fm->RefreshPartition(program), 0u);
    Settle();
    // Skips the begin and state pairs, which are four lines. A program's file adds request 40 for
    // its dependencies right after its description.
    EXPECT_EQ(Slice(Transcript(), 4, 6),
              (std::vector<std::string>{"> 32", "< 33", "> 30", "< 31", "> 40", "< 41"}));
}

TEST_F(Sync, OldProtocolsSkipTheResetAndTheContentVersion)
{
    // The third argument is the protocol version: 4 is an old one, while the cache fixtures below
    // pass 10.
    Plug(46, {}, 4);
    ASSERT_EQ(fm->Reset(), 0u);
    Settle();
    // The conversation starts with the partition list, without the pair 57 and 58.
    EXPECT_EQ(Slice(Transcript(), 0, 2), (std::vector<std::string>{"> 0", "< 1"}));
    EXPECT_GT(fm->GetPartitionCount(), 0u);
    // The call answers 20 at once but still reports a version of 0 to the listener, and the
    // manager does not stay busy.
    EXPECT_EQ(fm->QueryContentVersion(), 20u);
    EXPECT_EQ(hackLines.back(), "content version 0");
    EXPECT_TRUE(fm->IsIdle());
}

TEST_F(Sync, TheContentVersionIsAskedAndPassedOn)
{
    Plug(46);
    ASSERT_EQ(fm->Reset(), 0u);
    Settle();
    ClearTranscript();
    EXPECT_EQ(fm->QueryContentVersion(), 0u);
    EXPECT_EQ(fm->QueryContentVersion(), 1u); // busy until answered
    Settle();
    EXPECT_EQ(Transcript(), (std::vector<std::string>{"> 61", "< 62"}));
    EXPECT_EQ(hackLines.back().rfind("content version ", 0), 0u);
    EXPECT_TRUE(fm->IsIdle());
}

TEST_F(Sync, ProgramsListTheSoundsTheyUse)
{
    Plug(46);
    Connect();
    const std::int32_t program = Index("Program");
    const CPartition* p = fm->GetPartition(static_cast<std::uint32_t>(program));
    ASSERT_TRUE(p->GetFlag(CPartition::FLAG_DEPENDENT_FILES));
    ASSERT_GT(p->GetFileCount(), 0u);
    Flash([&](VeskSim::CFlashFamily& flash, VeskSim::CFirmware&) {
        for (const auto& [l, file] : p->GetFileMap()) {
            const VeskSim::SSimFile* sim =
                flash.FindFile(static_cast<std::uint32_t>(program), l.bank, l.location);
            ASSERT_NE(sim, nullptr);
            ASSERT_FALSE(sim->deps.empty());
            EXPECT_EQ(file->GetDependencyStatus(), CFile::DEPS_VALID);
            ASSERT_EQ(file->GetDependencies().size(), sim->deps.size());
            for (std::size_t d = 0; d < sim->deps.size(); ++d) {
                const SDepSpec& dep = file->GetDependencies()[d];
                EXPECT_EQ(std::string(dep.name), sim->deps[d].name);
                EXPECT_EQ(dep.partition, sim->deps[d].partition);
                // The sound named is on the instrument where the program says.
                const CPartition* target = fm->GetPartition(static_cast<std::uint32_t>(dep.partition));
                ASSERT_NE(target, nullptr);
                const CFile* used = target->FindFile(SFileLocation(dep.partition, dep.bank, dep.location));
                ASSERT_NE(used, nullptr);
                EXPECT_EQ(Str(used->meta.GetName()), std::string(dep.name));
            }
        }
    });
    // Sound files carry no dependencies.
    EXPECT_FALSE(fm->GetPartition(static_cast<std::uint32_t>(Index("Piano")))
                     ->GetFlag(CPartition::FLAG_DEPENDENT_FILES));
}

TEST_F(Sync, AChangeOnTheInstrumentComesBackForItsPartitionOnly)
{
    Plug(46);
    Connect();
    ASSERT_EQ(fm->EnableInvalidate(), 0u);
    Settle();
    const std::int32_t program = Index("Program");
    const std::int32_t piano = Index("Piano");
    EXPECT_TRUE(fm->GetPartition(static_cast<std::uint32_t>(program))->IsInvalidateEnabled());
    hackLines.clear();
    VeskSim::SSimFile added;
    added.name = "Made On Stage";
    added.type = VeskSim::TagWord("vb4p");
    // The data is built with 1 and 9, the bank and slot the file is put at below, and its real
    // length becomes the file's size.
    added.data = VeskSim::MakeInstrumentFile("vb4p", 1, 9, 3, 100, VeskSim::PatternBytes(700, 5));
    added.size = static_cast<std::uint32_t>(added.data.size());
    Flash([&](VeskSim::CFlashFamily& flash, VeskSim::CFirmware& fw) {
        // Three changes give three notices, in the order made: a file added, a file removed, and a
        // bank raised, which comes back for the whole partition.
        ASSERT_TRUE(flash.PutFileOnInstrument(fw, program, 1, 9, added));
        ASSERT_TRUE(flash.RemoveFileOnInstrument(fw, piano, 0, 0));
        flash.RaiseBank(fw, piano, 1);
    });
    Settle();
    EXPECT_EQ(hackLines, (std::vector<std::string>{"file invalidated " + std::to_string(program) + ":1:9",
                                                   "file invalidated " + std::to_string(piano) + ":0:0",
                                                   "partition invalidated " + std::to_string(piano)}));
    // The protocol manager batches these and asks again: the one file, and
    // the one partition.
    ClearTranscript();
    // Just the named file is described again, yet inside a begin and end of its own. Unlike in a
    // full read, the state (8) is asked after the file and not before it.
    ASSERT_EQ(fm->RefreshFileInfo({SFileLocation(program, 1, 9)}), 0u);
    Settle();
    EXPECT_EQ(Transcript(), (std::vector<std::string>{"> 4", "< 5", "> 30", "< 31", "> 40", "< 41", "> 8",
                                                      "< 9", "> 6", "< 7"}));
    const CFile* file =
        fm->GetPartition(static_cast<std::uint32_t>(program))->FindFile(SFileLocation(program, 1, 9));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Str(file->meta.GetName()), "Made On Stage");
    log.lines.clear();
    ASSERT_EQ(fm->RefreshPartition(piano), 0u);
    Settle();
    Flash([&](VeskSim::CFlashFamily& flash, VeskSim::CFirmware&) {
        EXPECT_EQ(RecordFiles(piano), VeskSim::ListFiles(flash, piano));
    });
    EXPECT_EQ(log.Count("update "), 1u);
    EXPECT_TRUE(log.Has("update " + std::to_string(piano) + " 0 "));
}

TEST_F(Sync, IndexesFromTheInstrumentStayWithinItsPartitions)
{
    Plug(46);
    // The instrument claims 40 partitions and the list is cut to 32. Indexes 0 to 31 are then
    // valid, and the lookups beyond them give null or an empty name.
    Flash([](VeskSim::CFlashFamily& flash, VeskSim::CFirmware&) { flash.Faults().announcedPartitions = 40; });
    ASSERT_EQ(fm->Reset(), 0u);
    Settle();
    EXPECT_EQ(fm->GetPartitionCount(), 32u);
    EXPECT_EQ(fm->GetPartition(32), nullptr);
    EXPECT_EQ(Str(fm->GetPartitionName(40)), "");
    // Notices that name partitions the list did not hold go nowhere.
    hackLines.clear();
    Flash([](VeskSim::CFlashFamily& flash, VeskSim::CFirmware& fw) {
        // The first four notices name partitions 32, -1, 1000 and -7, outside the 0 to 31 held;
        // the fifth names 3 and is passed on.
        flash.SendNotice(fw, 0, 32);
        flash.SendNotice(fw, 0, -1);
        flash.SendNotice(fw, 1, 1000, 2);
        flash.SendNotice(fw, 2, -7, 0, 0);
        flash.SendNotice(fw, 2, 3, 1, 2);
    });
    Settle();
    EXPECT_EQ(hackLines, (std::vector<std::string>{"file invalidated 3:1:2"}));
    // A location in an unlisted partition is accepted with 0 but leaves no work behind, and the
    // manager comes back to idle.
    EXPECT_EQ(fm->RefreshFileInfo({SFileLocation(99, 0, 0)}), 0u);
    Settle();
    EXPECT_TRUE(fm->IsIdle());
}

TEST_F(Sync, AFailedPartitionListShowsNoPartitions)
{
    Plug(46);
    // The bank lists name a partition the list did not hold.
    Flash([](VeskSim::CFlashFamily& flash, VeskSim::CFirmware&) { flash.Faults().bankListPartition = 99; });
    ASSERT_EQ(fm->Reset(), 0u);
    Settle();
    EXPECT_TRUE(log.Has("message -2 5 PartitionList failed: 1"));
    // The partition list itself had arrived, but with its bank lists failing it is given up whole,
    // so no partly described partition can be looked up.
    EXPECT_EQ(fm->GetPartitionCount(), 0u);
    EXPECT_EQ(fm->GetPartition(0), nullptr);
    EXPECT_EQ(hackLines, (std::vector<std::string>{"partition list"}));
    EXPECT_TRUE(fm->IsIdle());
}

TEST_F(Sync, AListingThatFailsHalfWayIsNeverTakenForThePartitionsFiles)
{
    Plug(46);
    Connect();
    const std::int32_t program = Index("Program");
    const std::vector<std::string> complete = RecordFiles(program);
    // With three files or more, a listing that stops after two searches is certain to be
    // incomplete.
    ASSERT_GE(complete.size(), 3u);
    log.lines.clear();
    Flash([](VeskSim::CFlashFamily& flash, VeskSim::CFirmware&) { flash.Faults().failIterateAfter = 2; });
    ASSERT_EQ(fm->Refresh(program), 0u);
    Settle();
    const CPartition* p = fm->GetPartition(static_cast<std::uint32_t>(program));
    // The views heard of the failure with the last complete list.
    EXPECT_TRUE(log.Has("update " + std::to_string(program) + " 2 files " + std::to_string(complete.size())));
    // No update with outcome 0 may appear, since that would present the partial list as complete.
    EXPECT_FALSE(log.Has("update " + std::to_string(program) + " 0 "));
    EXPECT_EQ(RecordFiles(program), complete);
    // The old files stay in the record, but being stale and not valid marks them as no longer
    // confirmed.
    EXPECT_TRUE(p->IsStale());
    EXPECT_FALSE(p->IsValid());
    EXPECT_TRUE(
        log.Has("message -2 6 Unable to synchronize Program partition. Please re-connect USB cable."));
    EXPECT_TRUE(fm->IsIdle());
    EXPECT_EQ(p->GetBeginDepth(), 0u);
    // The next read fetches the whole list again.
    Flash([](VeskSim::CFlashFamily& flash, VeskSim::CFirmware&) { flash.Faults().failIterateAfter = -1; });
    log.lines.clear();
    ASSERT_EQ(fm->Refresh(program), 0u);
    Settle();
    EXPECT_TRUE(log.Has("update " + std::to_string(program) + " 0 files " + std::to_string(complete.size())));
    EXPECT_FALSE(p->IsStale());
}

TEST_F(Sync, AnUnplugDuringAListingLeavesNoHalfList)
{
    VeskSim::SPopulateSpec content;
    // Eight files take far more than seven frames to list, so the unplug falls into the middle of
    // the listing.
    content.filesPerPartition = 8;
    Plug(46, content);
    ASSERT_EQ(fm->Reset(), 0u);
    Settle();
    for (std::uint32_t i = 0; i < fm->GetPartitionCount(); ++i)
        fm->Attach(static_cast<std::int32_t>(i), &log);
    const std::int32_t program = Index("Program");
    log.lines.clear();
    sim.WithDevice(instrument.path, [](VeskSim::CSimDevice& d) { d.Faults().unplugOnFrame = 7; });
    ASSERT_EQ(fm->Refresh(program), 0u);
    Settle();
    // No update goes out, not even a failed one: the partitions are dropped together with the
    // connection.
    EXPECT_FALSE(log.Has("update "));
    EXPECT_EQ(log.lines.back(), "message -2 4 Instrument disconnected.");
    EXPECT_EQ(fm->GetPartitionCount(), 0u);
    EXPECT_FALSE(fm->IsConnected());
    EXPECT_EQ(fm->GetPartition(static_cast<std::uint32_t>(program)), nullptr);
}

TEST_F(Sync, AFailedStepClosesItsBlockAndRereadsThePartition)
{
    Plug(46);
    Connect();
    const std::int32_t program = Index("Program");
    log.lines.clear();
    ClearTranscript();
    // The call itself still returns 0; the failure comes later as a message, once the instrument
    // has answered.
    ASSERT_EQ(fm->Delete({SFileLocation(program, 5, 5)}), 0u); // nothing there: the delete fails
    Settle();
    EXPECT_TRUE(log.Has("message -2 5 Delete failed: "));
    EXPECT_FALSE(log.Has("message -2 6 "));
    // Begin, the delete; then the recovery reads the partition and ends its block.
    const auto t = Transcript();
    // Request 20 is the delete. The state request 8 right after it comes from the recovery, which
    // goes on inside the block that the delete's begin had opened, so no second 4 is sent there.
    EXPECT_EQ(Slice(t, 0, 6), (std::vector<std::string>{"> 4", "< 5", "> 20", "< 21", "> 8", "< 9"}));
    EXPECT_EQ(Slice(t, t.size() - 2, 2), (std::vector<std::string>{"> 6", "< 7"}));
    EXPECT_TRUE(fm->IsIdle());
    const CPartition* p = fm->GetPartition(static_cast<std::uint32_t>(program));
    EXPECT_EQ(p->GetBeginDepth(), 0u);
    EXPECT_TRUE(p->IsStateCurrent());
    EXPECT_EQ(log.lines.back(), "message -2 0 Ready");
}

TEST_F(Sync, ASecondFailureOfTheRecoveryAsksToReconnect)
{
    Plug(46);
    Connect();
    const std::int32_t program = Index("Program");
    // The delete fails, the recovery's read of the partition fails, and so
    // does the second recovery's end of the block.
    Flash([](VeskSim::CFlashFamily& flash, VeskSim::CFirmware&) {
        flash.Faults().failFileInfo = true;
        flash.Faults().failEnd = true;
    });
    log.lines.clear();
    ASSERT_EQ(fm->Delete({SFileLocation(program, 5, 5)}), 0u);
    Settle();
    EXPECT_EQ(log.Count("message -2 5 "), 1u); // only the delete's own failure
    ASSERT_TRUE(log.Has("message -2 6 Unable to handle error (Delete failed: "));
    // The assertion above has found such a line, so the search does not end at lines.end().
    const std::string fatal = *std::find_if(log.lines.begin(), log.lines.end(), [](const std::string& l) {
        return l.rfind("message -2 6 ", 0) == 0;
    });
    const std::string tail = ").\n\nPlease re-connect the USB-cable and try again.";
    EXPECT_EQ(fatal.substr(fatal.size() - tail.size()), tail);
    // Giving up still ends in Ready and idle, not in a queue that stays busy.
    EXPECT_EQ(log.lines.back(), "message -2 0 Ready");
    EXPECT_TRUE(fm->IsIdle());
}

TEST_F(Sync, DisconnectingDropsTheQueueWithoutCompletions)
{
    Plug(46);
    Connect();
    const std::int32_t samples = Index("Samp Lib");
    CLocalFileCollection files;
    // Large enough that the transfer is still running when the fifth frame pulls the plug.
    files.AddFile(Wx(WriteInstrumentFile(scratch / "local", "Big.vsmp4", "vsmp", 200000, 3, 410)));
    log.lines.clear();
    // A download sends local files to the instrument and an upload fetches them from it. Bank and
    // slot -1 leave the place open.
    ASSERT_EQ(fm->Download(SDownloadTarget(SFileLocation(samples, -1, -1)), files, ICommand::REPLACE_KEEP),
              0u);
    // The fault is set after the download was queued and before Settle lets the simulation run.
    sim.WithDevice(instrument.path, [](VeskSim::CSimDevice& d) { d.Faults().unplugOnFrame = 5; });
    Settle();
    // The 2 stands for the download command; the dropped entries are not reported as completed,
    // neither as failed nor as cancelled.
    EXPECT_FALSE(log.Has("completed 2 "));
    EXPECT_EQ(log.lines.back(), "message -2 4 Instrument disconnected.");
}

// The client's clock, a second further at every look.
std::int64_t g_now = 0;
// SetClock is given a plain function, which cannot carry state of its own, hence the global
// counter. It is in milliseconds; two looks are at least 1000 apart, so the elapsed time is not
// zero and the rates do not depend on the speed of the machine.
std::int64_t SecondAtEveryLook()
{
    return g_now += 1000;
}

TEST_F(Sync, TheQueueReportsItsProgressAndAnEstimateOnceARateIsKnown)
{
    Plug(46);
    Connect();
    g_now = 0;
    fm->GetClient().SetClock(&SecondAtEveryLook);
    const std::int32_t samples = Index("Samp Lib");
    CLocalFileCollection files;
    for (int i = 0; i < 3; ++i)
        files.AddFile(Wx(WriteInstrumentFile(scratch / "local", "Up " + std::to_string(i) + ".vsmp4", "vsmp",
                                             400000, 7 + i, 410)));
    log.progress.clear();
    ASSERT_EQ(fm->Download(SDownloadTarget(SFileLocation(samples, -1, -1)), files, ICommand::REPLACE_KEEP),
              0u);
    Settle();
    ASSERT_TRUE(fm->IsIdle());
    EXPECT_EQ(log.Count("completed 2 0 Download completed successfully."), 3u);
    ASSERT_GE(log.progress.size(), 6u);
    double last = -1.0;
    bool estimated = false;
    // The last figure is left out, since the end of the queue is checked on its own below.
    for (std::size_t i = 0; i + 1 < log.progress.size(); ++i) {
        const auto& p = log.progress[i];
        // The overall percent must not go back when one file ends and the next begins; the 1e-9
        // allows for rounding.
        EXPECT_GE(p.overall, last - 1e-9) << i;
        EXPECT_LE(p.overall, 100.0 + 1e-9);
        last = p.overall;
        if (p.estimateValid) {
            estimated = true;
            EXPECT_GE(p.remaining, 0.0);
            EXPECT_GT(p.rate, 0.0);
        }
    }
    // Without this the checks under estimateValid could pass by not running at all.
    EXPECT_TRUE(estimated);
    // The end of the queue is told with both figures at 100.
    EXPECT_DOUBLE_EQ(log.progress.back().overall, 100.0);
    EXPECT_DOUBLE_EQ(log.progress.back().percent, 100.0);
    // A queue without transfers counts its steps.
    log.progress.clear();
    const CPartition* p = fm->GetPartition(static_cast<std::uint32_t>(Index("Program")));
    LocationList some;
    for (const auto& [l, f] : p->GetFileMap())
        some.push_back(l);
    ASSERT_EQ(fm->Delete(some), 0u);
    Settle();
    ASSERT_GE(log.progress.size(), 2u);
    for (std::size_t i = 0; i + 1 < log.progress.size(); ++i) {
        EXPECT_EQ(log.progress[i].estimateValid, 0);
        EXPECT_DOUBLE_EQ(log.progress[i].overall, std::floor(log.progress[i].overall));
    }
}

// ---- the local file cache on the road -------------------------------------------

class CachedSync : public CFileManagerTest {
protected:
    // The cache settings go in through Plug, before anything is connected. The size limit is in
    // MB.
    void SetUp() override
    {
        SCacheSettings settings;
        settings.cacheEnabled = true;
        settings.cacheFolder = Wx(scratch / "cache");
        settings.cacheSizeLimit = 64;
        Plug(46, {}, 10, settings);
        Connect();
        samples = Index("Samp Lib");
        // Caching is a property of the partition; without the flag these tests would have nothing
        // to exercise.
        ASSERT_TRUE(fm->GetPartition(static_cast<std::uint32_t>(samples))->GetFlag(CPartition::FLAG_CACHED));
        std::filesystem::create_directories(scratch / "up");
    }
    // Uploads the first sample file into the folder: the path it got.
    std::string UploadFirst()
    {
        log.completed.clear();
        ClearTranscript();
        EXPECT_EQ(fm->Upload({SFileLocation(samples, 0, 0)}, 0, Wx(scratch / "up")), 0u);
        // The cache runs on timers that the test fires by hand, so Settle alone is not enough.
        // Each round lets the simulation finish, fires the newest cache timer if it is running,
        // and otherwise waits a millisecond while there is work. After 5000 rounds it gives up,
        // and the IsIdle check below fails.
        for (int i = 0; i < 5000 && !fm->IsIdle(); ++i) {
            Settle();
            if (!cacheTimers.timers.empty() && cacheTimers.timers.back()->running)
                cacheTimers.timers.back()->Fire();
            else if (!fm->IsIdle())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(fm->IsIdle());
        // Returns the path from the upload's own result; an empty string tells the caller that no
        // upload was completed.
        for (const auto& r : log.completed)
            if (r.kind == CMD_UPLOAD)
                return Str(r.localPath);
        return {};
    }
    // Request 18 reads file data, so 0 means that the content did not come over USB.
    std::size_t Reads()
    {
        const auto t = Transcript();
        return static_cast<std::size_t>(std::count(t.begin(), t.end(), "> 18"));
    }
    // What the file holds inside its container.
    static Bytes Content(const std::string& path)
    {
        Bytes bytes = ReadBytes(path);
        // Drops the first 44 bytes, which the container puts before the content the instrument
        // holds; a shorter file gives an empty result instead of erasing past its end.
        bytes.erase(bytes.begin(), bytes.begin() + std::min<std::size_t>(44, bytes.size()));
        return bytes;
    }
    Bytes OnInstrument()
    {
        Bytes data;
        Flash([&](VeskSim::CFlashFamily& flash, VeskSim::CFirmware&) {
            data = flash.FindFile(static_cast<std::uint32_t>(samples), 0, 0)->data;
        });
        return data;
    }
    std::int32_t samples = -1;
};

TEST_F(CachedSync, ASecondUploadComesFromTheCache)
{
    const std::string first = UploadFirst();
    ASSERT_FALSE(first.empty());
    EXPECT_GT(Reads(), 0u);
    EXPECT_EQ(Content(first), OnInstrument());
    EXPECT_TRUE(
        std::filesystem::exists(scratch / "cache" / "Data" / std::filesystem::path(first).filename()));
    std::filesystem::remove(first);
    log.lines.clear();
    const std::string second = UploadFirst();
    EXPECT_EQ(second, first);
    EXPECT_EQ(Reads(), 0u); // nothing came over USB
    EXPECT_TRUE(log.Has("progress " + std::to_string(samples) + " 4 Found Sample 1 in cache..."));
    EXPECT_TRUE(log.Has("completed 3 0 Upload completed successfully."));
    EXPECT_EQ(Content(second), OnInstrument());
}

TEST_F(CachedSync, ABrokenCopyInTheCacheIsDroppedAndTheFileTransferredAgain)
{
    const std::string first = UploadFirst();
    ASSERT_FALSE(first.empty());
    const auto cached = scratch / "cache" / "Data" / std::filesystem::path(first).filename();
    Bytes bytes = ReadBytes(cached);
    // Flips two bits and leaves length and name alone, so a check of the content is needed to
    // notice it. The second upload must fall back to the instrument.
    bytes[bytes.size() - 10] ^= 0x81;
    WriteBytes(cached, bytes);
    std::filesystem::remove(first);
    const std::string second = UploadFirst();
    EXPECT_GT(Reads(), 0u);
    EXPECT_EQ(Content(second), OnInstrument());
    // The cache holds a healthy copy again.
    EXPECT_EQ(ReadBytes(cached), ReadBytes(second));
}

TEST_F(CachedSync, TheCacheSettingsMoveTheCacheAndBoundItsSize)
{
    ASSERT_FALSE(UploadFirst().empty());
    SCacheInfo info;
    fm->GetCacheInfo(info);
    EXPECT_EQ(Str(info.folder), (scratch / "cache").string());
    EXPECT_TRUE(info.enabled);
    EXPECT_EQ(info.limit, 64u);
    EXPECT_EQ(info.usedMB, 0u); // one file of 150 kB
    SCacheOptions options;
    options.folder = Wx(scratch / "moved");
    options.enabled = false;
    options.limit = 10241;
    // The options are applied one by one: folder and switch take effect although the limit is
    // refused and stays 64, and the call answers false for the whole.
    EXPECT_FALSE(fm->SetCacheOptions(options)); // the folder moved, the limit was refused
    fm->GetCacheInfo(info);
    EXPECT_EQ(Str(info.folder), (scratch / "moved").string());
    EXPECT_FALSE(info.enabled);
    EXPECT_EQ(info.limit, 64u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch / "moved" / "Data"),
                            std::filesystem::directory_iterator()),
              1);
    // Switched off, uploads go over USB and leave the cache alone.
    ClearTranscript();
    ASSERT_FALSE(UploadFirst().empty());
    EXPECT_GT(Reads(), 0u);
}

TEST_F(CachedSync, AClientThatRebuildsItsBuffersForgetsTheMeasuredRates)
{
    EXPECT_EQ(fm->GetQueueProgress().GetBlockSize(static_cast<std::uint32_t>(samples)), 4096);
    // The block size goes back to -1, unknown, along with the rates.
    fm->OnTransferReset();
    EXPECT_EQ(fm->GetQueueProgress().GetBlockSize(static_cast<std::uint32_t>(samples)), -1);
}

TEST_F(CachedSync, NamesFromTheInstrumentStayInTheUploadFolder)
{
    Flash([&](VeskSim::CFlashFamily& flash, VeskSim::CFirmware&) {
        flash.FindFile(static_cast<std::uint32_t>(samples), 0, 0)->name = "../../escape";
        flash.FindFile(static_cast<std::uint32_t>(samples), 0, 1)->name = "a/b\x01";
        flash.FindFile(static_cast<std::uint32_t>(samples), 0, 2)->name = "";
    });
    ASSERT_EQ(fm->RefreshPartition(samples), 0u);
    Settle();
    log.completed.clear();
    // With 1 as the second argument the files go into subfolders for partition and bank;
    // UploadFirst passes 0.
    ASSERT_EQ(
        fm->Upload({SFileLocation(samples, 0, 0), SFileLocation(samples, 0, 1), SFileLocation(samples, 0, 2)},
                   1, Wx(scratch / "up")),
        0u);
    Settle();
    ASSERT_TRUE(fm->IsIdle());
    std::vector<std::string> names;
    for (const auto& r : log.completed) {
        ASSERT_EQ(r.outcome, 0u) << Str(r.text);
        if (r.kind != CMD_UPLOAD)
            continue;
        const std::filesystem::path path(Str(r.localPath));
        EXPECT_EQ(path.parent_path(), scratch / "up" / "Samp Lib" / "Bank A");
        names.push_back(path.filename().string());
    }
    // In the first name each of the six characters of ../../ becomes an underscore; in the second
    // the slash and the control character do; an empty name becomes Unnamed.
    EXPECT_EQ(names, (std::vector<std::string>{"______escape.vsmp4", "a_b_.vsmp4", "Unnamed.vsmp4"}));
    for (const auto& e : std::filesystem::directory_iterator(scratch.Path()))
        EXPECT_NE(e.path().filename().string(), "escape.vsmp4");
}

} // namespace
} // namespace FmTest

namespace FmTest {
namespace {

// Two instruments plugged in at once, each with its file manager, both
// caches on one folder.
class TwoInstruments : public CFileManagerTest {
protected:
    // The two managers share one cache folder, but each has its own port, timers and log. The
    // first goes through the usual fixture; the second is built here by hand in the same steps:
    // plug in, open the port, create the manager, reset, attach, refresh.
    void SetUp() override
    {
        settings.cacheEnabled = true;
        settings.cacheFolder = Wx(scratch / "cache");
        settings.cacheSizeLimit = 1;
        Plug(46, {}, 10, settings);
        Connect();
        VeskSim::SInstrumentSpec spec;
        spec.productId = 56;
        spec.n = 1;
        second = VeskSim::AddInstrument(sim, spec);
        sim.WithDevice(second.path, [](VeskSim::CSimDevice& d) {
            auto* flash =
                static_cast<VeskSim::CFlashFamily*>(d.Firmware().GetFamily(VeskSim::CFlashFamily::ID));
            VeskSim::Populate(*flash, 56);
        });
        Settle();
        // The filter 56 matches the second instrument's product, so this port does not take the
        // first one, plugged in as 46.
        secondPort = std::make_unique<Kestor::Port::CPortUSB>(
            factory.get(), Kestor::USB::SDeviceFilter(56, -2), &owner, false, secondPortTimers.Factory());
        Settle();
        secondFm = std::make_unique<CFileManager>(static_cast<Druvo::Port::CPortUSBBase*>(secondPort.get()),
                                                  settings, secondCacheTimers.Factory());
        secondFm->SetListener(&secondLog);
        ASSERT_EQ(secondFm->Reset(), 0u);
        Settle();
        ASSERT_GT(secondFm->GetPartitionCount(), 0u);
        for (std::uint32_t i = 0; i < secondFm->GetPartitionCount(); ++i)
            secondFm->Attach(static_cast<std::int32_t>(i), &secondLog);
        ASSERT_EQ(secondFm->RefreshAll(), 0u);
        Settle();
    }
    void TearDown() override
    {
        // The manager uses the port, so it goes first. Doing it here also keeps secondLog alive
        // until the manager is gone; as a later member it would otherwise be destroyed before it.
        secondFm.reset();
        secondPort.reset();
    }
    std::int32_t SecondIndex(const wxString& name)
    {
        for (std::uint32_t i = 0; i < secondFm->GetPartitionCount(); ++i)
            if (secondFm->GetPartitionName(i) == name)
                return static_cast<std::int32_t>(i);
        return -1;
    }
    std::uintmax_t CacheBytes()
    {
        // Measures the files on disk, not a figure that a manager keeps, so what either of them
        // stored counts.
        std::uintmax_t total = 0;
        for (const auto& e : std::filesystem::directory_iterator(scratch / "cache" / "Data"))
            total += e.file_size();
        return total;
    }

    SCacheSettings settings;
    VeskSim::SInstrument second;
    Kestor::CManualTimers secondPortTimers;
    Kestor::CManualTimers secondCacheTimers;
    std::unique_ptr<Kestor::Port::CPortUSB> secondPort;
    std::unique_ptr<CFileManager> secondFm;
    CLog secondLog;
};

TEST_F(TwoInstruments, TheCacheLimitHoldsWhileBothDownload)
{
    CLocalFileCollection a, b;
    // Four files of 300000 bytes are 1.2 million bytes, more than the limit of 1 MB (1048576) from
    // one instrument alone, so files have to be dropped while both managers use the folder.
    for (int i = 0; i < 4; ++i) {
        a.AddFile(Wx(WriteInstrumentFile(scratch / "a", "A" + std::to_string(i) + ".vsmp4", "vsmp", 300000,
                                         20 + i, 410)));
        b.AddFile(Wx(WriteInstrumentFile(scratch / "b", "B" + std::to_string(i) + ".vsmp4", "vsmp", 300000,
                                         40 + i, 410)));
    }
    ASSERT_EQ(
        fm->Download(SDownloadTarget(SFileLocation(Index("Samp Lib"), -1, -1)), a, ICommand::REPLACE_KEEP),
        0u);
    ASSERT_EQ(secondFm->Download(SDownloadTarget(SFileLocation(SecondIndex("Samp Lib"), -1, -1)), b,
                                 ICommand::REPLACE_KEEP),
              0u);
    // Both queues run side by side, one answer at a time; after every
    // download that ended, the folder holds no more than the limit.
    std::size_t seen = 0;
    for (int step = 0; step < 100000 && (!fm->IsIdle() || !secondFm->IsIdle()); ++step) {
        if (!sim.Step())
            VeskTest::PumpPendingEvents();
        const std::size_t done = log.Count("completed 2 0 ") + secondLog.Count("completed 2 0 ");
        if (done != seen) {
            seen = done;
            EXPECT_LE(CacheBytes(), 1u << 20) << done;
        }
    }
    // Files falling out of the cache do not fail their downloads: all eight are completed.
    EXPECT_EQ(log.Count("completed 2 0 "), 4u);
    EXPECT_EQ(secondLog.Count("completed 2 0 "), 4u);
    EXPECT_LE(CacheBytes(), 1u << 20);
    // The newest files are the ones kept.
    EXPECT_TRUE(std::filesystem::exists(scratch / "cache" / "Data" / "B3.vsmp4") ||
                std::filesystem::exists(scratch / "cache" / "Data" / "A3.vsmp4"));
}

} // namespace
} // namespace FmTest
