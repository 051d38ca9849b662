// Commands that fail half way: the cable pulled at every request of a long
// queue, a partition that fills up under a download, a listener that
// cancels between steps, and an abort after the last step. Each time the
// failure is told once, nothing waits for an answer that cannot come, no
// temporary file is left, and the next listing shows the instrument and the
// model alike.
#include "fm_fixture.h"

namespace FmTest {
namespace {

class Faults : public CFileManagerTest {
protected:
    void Start()
    {
        CFileManagerTest::Start();
        program = Index("Program");
        samples = Index("Samp Lib");
        std::filesystem::create_directories(scratch / "up");
    }
    // A long queue over two partitions: downloads, a delete, a move, a
    // rename, a copy and uploads.
    void QueueEverything()
    {
        CLocalFileCollection programs;
        programs.AddFile(Wx(WriteInstrumentFile(scratch / "local", "New 1.vb4p", "vb4p", 3000, 3, 410)));
        programs.AddFile(Wx(WriteInstrumentFile(scratch / "local", "New 2.vb4p", "vb4p", 70000, 4, 410)));
        ASSERT_EQ(fm->Download(SDownloadTarget(SFileLocation(program, -1, -1)), programs, ICommand::REPLACE_KEEP), 0u);
        ASSERT_EQ(fm->Delete({SFileLocation(program, 0, 0)}), 0u);
        ASSERT_EQ(fm->Move({SFileLocation(program, 0, 1)}, {SFileLocation(program, 1, 1)}), 0u);
        ASSERT_EQ(fm->SetFileProps(CFileManager::PROP_NAME, {SFileLocation(program, 0, 2)}, {"Renamed"}, {}), 0u);
        ASSERT_EQ(fm->Copy({SFileLocation(program, 0, 3)}, {SFileLocation(program, 1, 3)}), 0u);
        ASSERT_EQ(fm->Upload({SFileLocation(samples, 0, 0), SFileLocation(program, 0, 3)}, 0, Wx(scratch / "up")), 0u);
        CLocalFileCollection sounds;
        sounds.AddFile(Wx(WriteInstrumentFile(scratch / "local", "New 3.vsmp4", "vsmp", 200000, 5, 410)));
        ASSERT_EQ(fm->Download(SDownloadTarget(SFileLocation(samples, -1, -1)), sounds, ICommand::REPLACE_KEEP), 0u);
    }
    std::size_t Requests()
    {
        std::size_t n = 0;
        for (const std::string& line : Transcript())
            n += line.rfind("> ", 0) == 0;
        return n;
    }
    std::int32_t program = -1, samples = -1;
};

// The whole queue, as the instrument sees it when nothing goes wrong.
constexpr std::size_t QUEUE_REQUESTS = 42;

TEST_F(Faults, TheLongQueueRunsWholeWithoutAFault)
{
    Start();
    QueueEverything();
    Settle();
    ASSERT_TRUE(fm->IsIdle());
    EXPECT_FALSE(log.Has("message -2 5 "));
    EXPECT_EQ(Requests(), QUEUE_REQUESTS); // the unplug test pulls the cable at each of them
    for (const std::int32_t p : {program, samples})
        ExpectInStep(p);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch / "up"), {}), 2);
}

class UnplugAt : public Faults, public ::testing::WithParamInterface<int> {};

TEST_P(UnplugAt, EveryRequestOfALongQueue)
{
    Start();
    sim.WithDevice(instrument.path, [](VeskSim::CSimDevice& d) { d.Faults().unplugOnFrame = GetParam(); });
    QueueEverything();
    Settle();
    bool unplugged = true;
    sim.WithDevice(instrument.path, [&](VeskSim::CSimDevice& d) { unplugged = !d.IsPlugged(); });
    if (!unplugged) {
        // The queue was shorter than this request number.
        EXPECT_TRUE(fm->IsIdle());
        return;
    }
    // The unplug is told once, nothing completes after it, and nothing waits.
    EXPECT_EQ(log.Count("message -2 4 Instrument disconnected."), 1u);
    EXPECT_LE(log.Count("message -2 5 "), 1u);
    const auto gone = std::find(log.lines.begin(), log.lines.end(), "message -2 4 Instrument disconnected.");
    EXPECT_TRUE(std::none_of(gone, log.lines.end(), [](const std::string& l) { return l.rfind("completed", 0) == 0; }));
    EXPECT_FALSE(fm->IsConnected());
    EXPECT_EQ(fm->GetQueue(), nullptr);
    EXPECT_FALSE(fm->IsLocked());
    for (const auto& e : std::filesystem::directory_iterator(scratch / "up"))
        EXPECT_EQ(e.path().filename().string().rfind(".entry_", 0), std::string::npos) << e.path();
    // Plugged in again, the new listing is what the instrument holds.
    Replug();
    for (std::uint32_t i = 0; i < fm->GetPartitionCount(); ++i)
        ExpectInStep(static_cast<std::int32_t>(i));
    Flash([](VeskSim::CFlashFamily& flash, VeskSim::CFirmware&) { EXPECT_FALSE(flash.HasOpenFile()); });
    // And the instrument takes commands again.
    ASSERT_EQ(fm->Delete({SFileLocation(program, 0, 3)}), 0u);
    Settle();
    EXPECT_TRUE(fm->IsIdle());
    ExpectInStep(program);
}

INSTANTIATE_TEST_SUITE_P(Requests, UnplugAt, ::testing::Range(1, static_cast<int>(QUEUE_REQUESTS) + 1));

TEST_F(Faults, APartitionThatFillsUpUnderADownloadIsToldOnceAndReadAgain)
{
    Start();
    // The user filled the partition on the instrument: the model still has room.
    Flash([&](VeskSim::CFlashFamily& flash, VeskSim::CFirmware&) {
        auto& p = flash.Partitions()[static_cast<std::size_t>(program)];
        p.totalBlocks = p.UsedBlocks() + 1;
    });
    CLocalFileCollection files;
    for (const char* name : {"A.vb4p", "B.vb4p", "C.vb4p"})
        files.AddFile(Wx(WriteInstrumentFile(scratch / "local", name, "vb4p", 3000, 3, 410)));
    ASSERT_EQ(fm->Download(SDownloadTarget(SFileLocation(program, -1, -1)), files, ICommand::REPLACE_KEEP), 0u);
    Settle();
    ASSERT_TRUE(fm->IsIdle());
    EXPECT_EQ(log.Count("message -2 5 "), 1u);
    EXPECT_EQ(log.Count("completed 2 0 "), 1u);
    EXPECT_EQ(log.Count("completed 2 2 Download failed: "), 1u);
    EXPECT_EQ(Sent(10), 2u); // the third was never tried
    EXPECT_EQ(Str(fm->GetErrorText()).rfind("Download failed: ", 0), 0u);
    ExpectInStep(program);
    EXPECT_EQ(RecordFiles(program).back(), "0:4 A");
}

TEST_F(Faults, AListenerThatCancelsBetweenStepsEndsTheQueue)
{
    Start();
    log.cancelAt = 3;
    ASSERT_EQ(fm->Delete({SFileLocation(program, 0, 0), SFileLocation(program, 0, 1)}), 0u);
    Settle();
    ASSERT_TRUE(fm->IsIdle());
    EXPECT_TRUE(fm->WasCancelled());
    EXPECT_EQ(log.Count("message -2 5 Cancelled"), 1u);
    EXPECT_EQ(Str(fm->GetErrorText()), "Operation was cancelled by user");
    log.cancelAt = 0;
    ExpectInStep(program);
}

TEST_F(Faults, AnAbortAfterTheLastStepLeavesTheManagerReady)
{
    Start();
    ASSERT_EQ(fm->Delete({SFileLocation(program, 0, 0)}), 0u);
    // Step the conversation until the End is on its way.
    for (int i = 0; i < 1000 && fm->GetState() != CFileManager::ST_END; ++i) {
        sim.Step();
        VeskTest::PumpPendingEvents();
    }
    ASSERT_EQ(fm->GetState(), CFileManager::ST_END);
    ASSERT_TRUE(fm->GetQueue()->IsEmpty());
    EXPECT_TRUE(fm->UnlockRestore());
    Settle();
    EXPECT_TRUE(fm->IsIdle());
    EXPECT_EQ(fm->GetQueue(), nullptr);
    EXPECT_TRUE(log.lines.back() == "message -2 0 Ready");
    ExpectInStep(program);
    ASSERT_EQ(fm->Delete({SFileLocation(program, 0, 1)}), 0u);
    Settle();
    EXPECT_TRUE(fm->IsIdle());
    ExpectInStep(program);
}

} // namespace
} // namespace FmTest
