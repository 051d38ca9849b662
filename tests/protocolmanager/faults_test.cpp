// The instrument going away at any request, an instrument that stops
// answering, a second instrument, and closing the program in every state.
#include "pm_fixture.h"

#include "kestor/filemanager/file_manager.h"
#include "kestor/filemanager/local_file.h"

#include <wx/app.h>

namespace PmTest {
namespace {

using Kestor::FileManager::CLocalFileCollection;
using Kestor::FileManager::SDownloadTarget;

class Faults : public CManagerTest {
protected:
    void ConnectWithProgram(int n = 0)
    {
        if (!manager)
            MakeManager();
        VeskSim::SInstrumentSpec spec;
        spec.n = n;
        instrument = Connect(spec);
        program = PartitionIndex("Program");
        ASSERT_GE(program, 0);
        ASSERT_EQ(manager->Attach(program, &view), 0u);
        ASSERT_EQ(manager->Refresh(program), 0u);
        Settle();
        callback.lines.clear();
        ClearTranscript(instrument.path);
    }
    // A download of three files of several blocks each.
    std::uint32_t StartDownload()
    {
        CLocalFileCollection files;
        for (const char* name : {"One", "Two", "Three"})
            files.AddFile(MakeLocalFile(name, "vb4p", 120000));
        return manager->StartDownload(SDownloadTarget(SFileLocation(program, -1, -1)), files,
                                      ICommand::REPLACE_KEEP);
    }
    // Lets the instrument answer as Settle does, on a clock of link time:
    // every byte moved takes its time at the rate, and the answer timer
    // expires once that much link time has gone by since it was last
    // started. eachRound runs after every round of answers.
    void SettleAtRate(double bytesPerSecond, const std::function<void()>& eachRound = {})
    {
        auto now = [&] { return static_cast<double>(sim.GetBytesMoved()) * 1000.0 / bytesPerSecond; };
        int starts = AnswerTimer().starts;
        double startedAt = now();
        for (;;) {
            const std::size_t delivered = sim.RunUntilIdle();
            const bool pending = wxTheApp && wxTheApp->HasPendingEvents();
            VeskTest::PumpPendingEvents();
            const bool fired = timers.FireRunning(250, &InvalidateTimer());
            if (AnswerTimer().starts != starts) {
                starts = AnswerTimer().starts;
                startedAt = now();
            }
            const bool expired = AnswerTimer().running && now() - startedAt >= AnswerTimer().milliseconds;
            if (expired)
                AnswerTimer().Fire();
            if (eachRound)
                eachRound();
            if (!delivered && !pending && !fired && !expired)
                return;
        }
    }
    std::size_t CountPrefix(const std::string& prefix) const
    {
        return static_cast<std::size_t>(std::count_if(callback.lines.begin(), callback.lines.end(),
                                                      [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }

    VeskSim::SInstrument instrument;
    std::int32_t program = -1;
};

TEST_F(Faults, AnUnplugAtAnyRequestEndsTheCommandWithOneFailureAndLeavesNothingBehind)
{
    // How many requests the whole command sends.
    ConnectWithProgram();
    ASSERT_EQ(StartDownload(), 0u);
    Settle();
    ASSERT_EQ(callback.lines.back(), "idle 0");
    std::size_t requests = 0;
    for (const std::string& line : Transcript())
        requests += line[0] == '>';
    ASSERT_GT(requests, 10u);
    Unplug(instrument.path);

    // One instrument after the other on the same manager.
    for (std::size_t n = 1; n <= requests; ++n) {
        SCOPED_TRACE("unplugged at request " + std::to_string(n));
        ConnectWithProgram(static_cast<int>(n));
        ASSERT_TRUE(manager->IsConnected());
        OnDevice(instrument.path, [&](VeskSim::CSimDevice& d) { d.Faults().unplugOnFrame = static_cast<int>(n); });
        ASSERT_EQ(StartDownload(), 0u);
        Settle();
        EXPECT_EQ(callback.Count("disconnected"), 1u);
        // Exactly one end of the command, a failed one, and no error box.
        EXPECT_EQ(CountPrefix("idle"), 1u);
        EXPECT_EQ(callback.Count("idle 1"), 1u);
        EXPECT_EQ(CountPrefix("error ["), 0u);
        EXPECT_EQ(callback.lines.back(), "idle 1");
        // The status line told which request failed.
        const auto disconnected = std::find(callback.lines.begin(), callback.lines.end(), "disconnected");
        ASSERT_NE(disconnected, callback.lines.end());
        ASSERT_NE(std::next(disconnected), callback.lines.end());
        EXPECT_EQ(std::next(disconnected)->rfind("status 0 Unable to ", 0), 0u) << *std::next(disconnected);
        EXPECT_EQ(manager->GetRunner(), nullptr);
        EXPECT_EQ(manager->GetFileManager(), nullptr);
        EXPECT_EQ(manager->GetState(), CManager::STATE_IDLE);
        EXPECT_FALSE(manager->IsConnected());
    }
}

TEST_F(Faults, AnInstrumentThatStopsAnsweringTimesOutOnceAndTheManagerIsUsableAgain)
{
    ConnectWithProgram();
    OnDevice(instrument.path, [](VeskSim::CSimDevice& d) { d.Firmware().Faults().noAnswer = true; });
    ASSERT_EQ(manager->Delete({SFileLocation(program, 0, 0)}), 0u);
    Settle();
    EXPECT_EQ(manager->GetState(), CManager::STATE_BUSY);
    ASSERT_TRUE(AnswerTimer().running);
    EXPECT_EQ(AnswerTimer().milliseconds, 65000);
    AnswerTimer().Fire();
    Settle();
    EXPECT_EQ(CountPrefix("error [Instrument Not Responding]"), 1u);
    EXPECT_EQ(callback.lines.back(), "idle 1");
    EXPECT_EQ(manager->GetState(), CManager::STATE_IDLE);
    EXPECT_EQ(manager->GetRunner(), nullptr);
    // It answers again, and the next command brackets its work on the display again.
    OnDevice(instrument.path, [&](VeskSim::CSimDevice& d) {
        d.Firmware().Faults().noAnswer = false;
        instrument.ui->log.clear();
    });
    callback.lines.clear();
    ASSERT_EQ(manager->Refresh(program), 0u);
    Settle();
    EXPECT_EQ(callback.lines.back(), "idle 0");
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
        EXPECT_EQ(instrument.ui->log, (std::vector<std::string>{"begin", "end"}));
    });
}

// A job longer than the answer time-out keeps it from expiring while its data
// moves: a 30 MB library at 442 KiB/s takes about 70 s of link time and
// arrives; an instrument that falls silent in the middle of the next one
// still ends the command with one "Instrument Not Responding".
TEST_F(Faults, ATransferLongerThanTheAnswerTimeOutArrivesAndASilentOneStillTimesOut)
{
    constexpr double kRate = 442 * 1024.0;
    constexpr std::size_t kSize = 30u << 20;
    MakeManager();
    instrument = Connect({}, [](VeskSim::SInstrument& i, VeskSim::CSimDevice& d) {
        d.Firmware().KeepReceived(false);
        for (VeskSim::SSimPartition& p : i.flash->Partitions())
            p.totalBlocks = 20000; // room for two libraries
    });
    const std::int32_t samples = PartitionIndex("Samp Lib");
    ASSERT_GE(samples, 0);
    ASSERT_EQ(manager->Refresh(samples), 0u);
    Settle();
    auto download = [&](const std::string& name) {
        CLocalFileCollection files;
        files.AddFile(MakeLocalFile(name, "vsmp", kSize, -1, -1, "vsmp4", 400));
        return manager->StartDownload(SDownloadTarget(SFileLocation(samples, -1, -1)), files, ICommand::REPLACE_KEEP);
    };
    callback.lines.clear();
    const std::uint64_t before = sim.GetBytesMoved();
    ASSERT_EQ(download("Grand"), 0u);
    SettleAtRate(kRate);
    EXPECT_GT(static_cast<double>(sim.GetBytesMoved() - before) / kRate, 65.0);
    EXPECT_EQ(CountPrefix("error ["), 0u);
    EXPECT_EQ(callback.lines.back(), "idle 0");
    EXPECT_EQ(manager->GetState(), CManager::STATE_IDLE);
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
        const auto& onFlash = instrument.flash->Partitions()[static_cast<std::size_t>(samples)].files;
        ASSERT_EQ(onFlash.size(), 1u);
        const VeskSim::SSimFile& f = onFlash.begin()->second;
        EXPECT_EQ(f.name, "Grand");
        EXPECT_TRUE(f.complete);
        EXPECT_EQ(f.data.size(), kSize);
    });

    // A third of the way into the next one the instrument falls silent; the
    // link stands still until the time-out has passed.
    callback.lines.clear();
    const std::uint64_t start = sim.GetBytesMoved();
    ASSERT_EQ(download("Upright"), 0u);
    bool silent = false;
    SettleAtRate(kRate, [&] {
        if (!silent && sim.GetBytesMoved() - start > kSize / 3) {
            silent = true;
            OnDevice(instrument.path, [](VeskSim::CSimDevice& d) { d.Firmware().Faults().noAnswer = true; });
        }
    });
    ASSERT_TRUE(silent);
    EXPECT_EQ(manager->GetState(), CManager::STATE_BUSY);
    ASSERT_TRUE(AnswerTimer().running);
    AnswerTimer().Fire();
    Settle();
    EXPECT_EQ(CountPrefix("error ["), 1u);
    EXPECT_EQ(CountPrefix("error [Instrument Not Responding]"), 1u);
    EXPECT_EQ(callback.lines.back(), "idle 1");
    EXPECT_EQ(manager->GetState(), CManager::STATE_IDLE);
}

TEST_F(Faults, AnInstrumentSilentAfterItsProtocolListEndsTheStartupOnce)
{
    MakeManager();
    // The display is listed but never answers.
    Plug({}, [](VeskSim::SInstrument& i, VeskSim::CSimDevice& d) {
        d.Firmware().RegisterFamily(6, nullptr);
        d.Firmware().Advertise(6, 1);
        i.ui = nullptr;
    });
    EXPECT_EQ(manager->GetState(), CManager::STATE_CONNECTING);
    ASSERT_TRUE(AnswerTimer().running);
    AnswerTimer().Fire();
    Settle();
    EXPECT_EQ(CountPrefix("error [Instrument Not Responding]"), 1u);
    EXPECT_TRUE(callback.Has("connected 1"));
    EXPECT_EQ(callback.lines.back(), "idle 1");
    EXPECT_EQ(manager->GetState(), CManager::STATE_IDLE);
}

TEST_F(Faults, ASecondInstrumentWaitsUntilTheFirstGoes)
{
    MakeManager();
    Connect();
    VeskSim::SInstrumentSpec second;
    second.n = 1;
    Plug(second);
    EXPECT_EQ(callback.Count("connected 0"), 1u);
    EXPECT_TRUE(Transcript("sim:1").empty());
    callback.lines.clear();
    Unplug("sim:0");
    EXPECT_EQ(callback.Count("disconnected"), 1u);
    EXPECT_EQ(callback.Count("connected 0"), 1u);
    EXPECT_FALSE(Transcript("sim:1").empty());
    EXPECT_EQ(manager->GetPortManager()->GetDeviceInfo().GetSerialNumber(), "SIM1001");
}

TEST_F(Faults, QuittingWithAnIdleInstrumentSwitchesItsReportsOffFirst)
{
    MakeManager();
    const VeskSim::SInstrument i = Connect();
    callback.lines.clear();
    EXPECT_EQ(manager->RequestQuit(), 0);
    EXPECT_EQ(manager->GetState(), CManager::STATE_QUITTING);
    EXPECT_FALSE(callback.Has("quit ready"));
    Settle();
    EXPECT_EQ(callback.lines.back(), "quit ready");
    OnDevice(i.path, [&](VeskSim::CSimDevice&) {
        EXPECT_FALSE(i.midix->upstream);
        EXPECT_FALSE(i.flash->IsInvalidateOn(0));
    });
    EXPECT_FALSE(callback.Has("error"));
}

TEST_F(Faults, QuittingWhileACommandRunsIsRefusedAndSendsNothing)
{
    ConnectWithProgram();
    ASSERT_EQ(StartDownload(), 0u);
    ClearTranscript(instrument.path);
    EXPECT_EQ(manager->RequestQuit(), 2);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0], "[Operation In Progress OK] There is an operation in progress. Please cancel this before "
                           "quitting.");
    EXPECT_TRUE(Transcript(instrument.path).empty());
    EXPECT_EQ(manager->GetState(), CManager::STATE_BUSY);
}

TEST_F(Faults, QuittingWithoutAnInstrumentIsReadyAtOnce)
{
    MakeManager();
    EXPECT_EQ(manager->RequestQuit(), 0);
    EXPECT_EQ(callback.lines, (std::vector<std::string>{"quit ready"}));
}

TEST_F(Faults, AnUnplugWhileQuittingLetsTheCloseGoOn)
{
    MakeManager();
    Connect();
    callback.lines.clear();
    OnDevice("sim:0", [](VeskSim::CSimDevice& d) { d.Firmware().Faults().noAnswer = true; });
    ASSERT_EQ(manager->RequestQuit(), 0);
    Settle();
    EXPECT_FALSE(callback.Has("quit ready"));
    Unplug();
    EXPECT_EQ(callback.lines.back(), "quit ready");
    EXPECT_EQ(callback.Count("quit ready"), 1u);
}

} // namespace
} // namespace PmTest

namespace PmTest {
namespace {

TEST_F(Faults, ARequestTheInstrumentRefusesEndsTheQueueAtOnce)
{
    MakeManager();
    // The instrument announces one partition more than it has: working on it fails.
    std::uint32_t real = 0;
    instrument = Connect({}, [&](VeskSim::SInstrument& i, VeskSim::CSimDevice&) {
        real = static_cast<std::uint32_t>(i.flash->Partitions().size());
        i.flash->Faults().announcedPartitions = real + 1;
    });
    ASSERT_EQ(manager->GetPartitionCount(), real + 1);
    callback.lines.clear();
    ASSERT_EQ(manager->Refresh(static_cast<std::int32_t>(real)), 0u);
    Settle();
    EXPECT_EQ(callback.lines.back(), "idle 1");
    EXPECT_FALSE(AnswerTimer().running);
    EXPECT_EQ(manager->GetState(), CManager::STATE_IDLE);
}

} // namespace
} // namespace PmTest
