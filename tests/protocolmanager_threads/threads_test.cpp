// Connection, transfers and an unplug in the middle of a transfer while the
// USB completions arrive on another thread: the GUI thread only ever waits
// for posted events, and nothing is shared without its lock.
#include "pm_fixture.h"

#include "kestor/filemanager/local_file.h"
#include "mem_streams.h"

#include <wx/app.h>

namespace PmTest {
namespace {

using Kestor::FileManager::CLocalFileCollection;
using Kestor::FileManager::SDownloadTarget;

class Threads : public CManagerTest {
protected:
    void SetUp() override { sim.StartIoThread(); }
    void TearDown() override
    {
        manager.reset();
        sim.StopIoThread();
        VeskTest::PumpPendingEvents();
    }
    // Until the condition holds; without one, until everything the last
    // step set going has been handled: the instrument has nothing left to
    // deliver, nothing is posted and no timer fired. A wait for the
    // instrument that ends before it is quiet (a thread not run for long on
    // a busy machine) only ends the round.
    void SettleThreaded(const std::function<bool()>& done = {})
    {
        for (int round = 0; round < 2000; ++round) {
            sim.WaitUntilIdle(2000);
            VeskTest::PumpPendingEvents();
            const bool fired = timers.FireRunning(250, &InvalidateTimer());
            if (done && done())
                return;
            const bool quiet = sim.WaitUntilIdle(2000);
            if (!done && quiet && !fired && !(wxTheApp && wxTheApp->HasPendingEvents()))
                return;
        }
        ADD_FAILURE() << "the program did not settle";
    }
    // Until the condition holds, and then until everything it set going
    // has been handled, so that the last line is the last one told.
    void SettleThreadedUntil(const std::function<bool()>& done)
    {
        SettleThreaded(done);
        SettleThreaded();
    }
};

TEST_F(Threads, ConnectTransferAndUnplugInTheMiddleOfADownload)
{
    MakeManager();
    callback.onReady = [this] { manager->Attach(0, &view); };
    const VeskSim::SInstrument instrument = VeskSim::AddInstrument(sim, {});
    SettleThreaded([&] { return callback.Has("idle 0"); });
    ASSERT_TRUE(callback.Has("connected 0"));
    const std::int32_t program = PartitionIndex("Program");
    ASSERT_GE(program, 0);
    ASSERT_EQ(manager->Attach(program, &view), 0u);
    callback.lines.clear();
    ASSERT_EQ(manager->Refresh(program), 0u);
    SettleThreaded([&] { return callback.Has("idle"); });

    // A download and an upload of what arrived.
    callback.lines.clear();
    CLocalFileCollection files;
    files.AddFile(MakeLocalFile("Threaded", "vb4p", 200000));
    ASSERT_EQ(manager->StartDownload(SDownloadTarget(SFileLocation(program, -1, -1)), files,
                                     ICommand::REPLACE_KEEP),
              0u);
    SettleThreadedUntil([&] { return callback.Has("idle"); });
    ASSERT_EQ(callback.lines.back(), "idle 0") << ::testing::PrintToString(callback.lines);
    VeskSim::CMemOutput out;
    callback.lines.clear();
    ASSERT_EQ(manager->UploadStream(SFileLocation(program, 0, 0), &out), 0u);
    SettleThreadedUntil([&] { return callback.Has("idle"); });
    ASSERT_EQ(callback.lines.back(), "idle 0") << ::testing::PrintToString(callback.lines);
    EXPECT_EQ(out.data.size(), 200000u);

    // The cable goes while the next download's data moves.
    callback.lines.clear();
    CLocalFileCollection more;
    more.AddFile(MakeLocalFile("Cut", "vb4p", 400000));
    sim.WithDevice(instrument.path, [](VeskSim::CSimDevice& d) { d.Faults().unplugOnFrame = 12; });
    ASSERT_EQ(manager->StartDownload(SDownloadTarget(SFileLocation(program, -1, -1)), more,
                                     ICommand::REPLACE_KEEP),
              0u);
    // Told once, and told last: no USB error of the instrument that left
    // comes after its disconnection.
    SettleThreadedUntil([&] { return callback.Has("idle"); });
    EXPECT_EQ(callback.Count("disconnected"), 1u);
    EXPECT_EQ(callback.lines.back(), "idle 1") << ::testing::PrintToString(callback.lines);
    EXPECT_EQ(manager->GetFileManager(), nullptr);
    EXPECT_EQ(manager->GetRunner(), nullptr);

    // Plugged in again, it connects again.
    callback.lines.clear();
    sim.Plug(instrument.path);
    SettleThreaded([&] { return callback.Has("idle"); });
    EXPECT_TRUE(callback.Has("connected 0"));
}

TEST_F(Threads, CommandsReturnAtOnceWhileTheInstrumentHoldsItsAnswers)
{
    MakeManager();
    const VeskSim::SInstrument instrument = VeskSim::AddInstrument(sim, {});
    SettleThreaded([&] { return callback.Has("idle"); });
    ASSERT_TRUE(callback.Has("connected 0"));
    sim.WithDevice(instrument.path, [](VeskSim::CSimDevice& d) { d.Firmware().Faults().lateAnswer = true; });
    callback.lines.clear();
    ASSERT_EQ(manager->RefreshAll(), 0u);
    SettleThreaded();
    // Nothing came back, and the program is not held up: it is busy and waiting.
    EXPECT_EQ(manager->GetState(), CManager::STATE_BUSY);
    EXPECT_EQ(callback.lines, (std::vector<std::string>{"busy"}));
    EXPECT_EQ(manager->Format(0), ICommand::NOT_READY);
    sim.WithDevice(instrument.path, [](VeskSim::CSimDevice& d) {
        d.Firmware().Faults().lateAnswer = false;
        d.Firmware().ReleaseHeld();
    });
    SettleThreadedUntil([&] { return callback.Has("idle"); });
    EXPECT_EQ(callback.lines.back(), "idle 0") << ::testing::PrintToString(callback.lines);
}

} // namespace
} // namespace PmTest
