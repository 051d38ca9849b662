// The audio handler on a scripted device list: which devices it offers and
// opens, what it stores, what it says when there is no device, how it chooses
// the active player and how it runs the recorder.
#include "audio/audio_data.h"
#include "audio/audio_handler.h"
#include "audio/player_dummy.h"
#include "audio/player_stroke.h"
#include "audio/tick_timer.h"
#include "kestor/audio/audio_stream.h"
#include "kestor/audio/audio_system.h"
#include "kestor/audio/recorder.h"
#include "kestor/base/manual_timer.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_descriptor.h"
#include "test_audio_backend.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace KA = Kestor::Audio;
using namespace VAudio;

namespace {

// Points to the running fixture's log, so that players and clients, which know nothing of the
// fixture, write to one list and the order between them can be checked. It is null outside a test,
// and lines are then dropped.
std::vector<std::string>* g_log = nullptr;

void Log(const std::string& line)
{
    if (g_log)
        g_log->push_back(line);
}

// A mode-1 player that only says what it is asked.
class CFakePlayer : public CPlayerDummy {
public:
    // Only the start position is logged. No client is told of the start, so a Play through this
    // player adds no view lines to the log.
    void Start(int flag, int start, int length, int semitones) override
    {
        Log("start " + std::to_string(start));
        playing = true;
    }
    void Stop() override
    {
        Log("stop");
        playing = false;
    }
    bool IsPlaying() const override { return playing; }
    // The suffix shows whether the handler passed on a full refresh or a list of changes, and the
    // number whether playing may carry on.
    void ProjectChanged(Project::CProject&, const Project::CSyncDescriptor& changes, int carryOn,
                        IRealTimeNotify*) override
    {
        Log("changed carry " + std::to_string(carryOn) + (changes.IsAllLevel() ? " all" : ""));
    }
    void SetMetering(bool on) override { Log(on ? "meter on" : "meter off"); }
    bool playing = false;
};

// One object plays both client roles, and the prefix "view" tells its lines from those of the fake
// player in the shared log.
class CClients : public IPlayClient, public KA::IRecordClient {
public:
    void OnPlayStarting() override { Log("view starting"); }
    void OnPlayStarted() override { Log("view started"); }
    void OnPlayStopped() override { Log("view stopped"); }
    void OnPlayLevels(const float*) override { Log("view play levels"); }
    void OnRecordStopped(int flag) override { Log("view record stopped " + std::to_string(flag)); }
    void OnRecordArmed() override { Log("view armed"); }
    void OnRecordStarted() override { Log("view record started"); }
    void OnRecordInterrupted() override { Log("view interrupted"); }
    void OnRecordLevels(const KA::SRecordLevels*) override { Log("view record levels"); }
};

// Keeps the last flag it was given, so a test can see which target is active after the handler
// moves from one to another.
class CGraph : public IRealTimeNotify {
public:
    void OnPlayPosition(int) override {}
    void SetActive(int on) override { active = on; }
    int GetActive() const override { return active; }
    int active = 0;
};

// The high latencies differ, 0.08 s for input and 0.09 s for output, so a test can tell that each
// direction got its own value.
KA::SDeviceRecord Device(const char* name, int api, int in, int out)
{
    KA::SDeviceRecord r;
    r.name = name;
    r.hostApi = api;
    r.maxInputChannels = in;
    r.maxOutputChannels = out;
    r.defaultLowInputLatency = r.defaultLowOutputLatency = 0.01;
    r.defaultHighInputLatency = 0.08;
    r.defaultHighOutputLatency = 0.09;
    r.defaultSampleRate = 48000.0;
    return r;
}

class AudioHandler : public ::testing::Test {
protected:
    AudioHandler() : backend(false), use(backend), project(wxString())
    {
        // Set before any handler exists, so no line of the log is lost.
        g_log = &log;
        // Manual timers expire only when told to, which keeps the tests independent of real time.
        // The factory must be in place before Make builds a handler.
        SetTimerFactory([](std::function<void()> expired) {
            return std::make_unique<Kestor::CManualTimer>(std::move(expired));
        });
        jack = backend.AddHostApi("JACK");
        alsa = backend.AddHostApi("ALSA");
        // JACK is added first but ALSA is the default, so choosing the first API and choosing the
        // default one give different devices.
        backend.SetDefaultHostApi(alsa);
        KA::STestDeviceCaps sixteenOnly;
        sixteenOnly.inputFormats = {KA::kFormatInt16};
        // Devices are numbered in the order they are added, from 0 to 4, and the tests use these
        // numbers to index the handler's device list as well. A device added in between shifts
        // those after it.
        jackIn = backend.AddDevice(Device("system", jack, 2, 0));
        mic16 = backend.AddDevice(Device("Mic", alsa, 1, 0), sixteenOnly);
        card = backend.AddDevice(Device("Card", alsa, 2, 2));
        monoOut = backend.AddDevice(Device("Mono out", alsa, 0, 1));
        line = backend.AddDevice(Device("Line", alsa, 4, 8));
        config = std::make_unique<wxFileConfig>("t", "t", (dir / "audio.conf").string(), wxString(),
                                                wxCONFIG_USE_LOCAL_FILE);
    }
    ~AudioHandler() override
    {
        // The handler goes first, while the timer factory, the log and all it refers to are still
        // in place.
        handler.reset();
        SetTimerFactory({});
        g_log = nullptr;
    }
    SAudioHandlerHooks Hooks(bool realPlayer = false)
    {
        SAudioHandlerHooks hooks;
        // The hooks capture the fixture and read its members when called, so a test can change a
        // value after Make and the handler sees it.
        hooks.project = [this] { return withProject ? &project : nullptr; };
        hooks.recordTrig = [this] { return recordTrig; };
        hooks.recordThreshold = [] { return -40.0f; };
        hooks.setAudioLevel = [this](float level) { storedLevel = level; };
        hooks.showError = [this](const wxString& message, const wxString& caption) {
            errors.push_back(caption + ": " + message);
        };
        // With realPlayer the hook stays empty, and the handler then builds a CPlayerStroke of its
        // own.
        if (!realPlayer)
            hooks.makeStrokePlayer = [](KA::CStreamBase*, IPlayClient*) {
                return std::make_unique<CFakePlayer>();
            };
        hooks.config = config.get();
        return hooks;
    }
    void Make(bool realPlayer = false)
    {
        // The new handler is built before the old one is destroyed, so on a second call both exist
        // for a moment, with the same configuration and clients.
        handler = std::make_unique<CAudioHandler>(&clients, &clients, Hooks(realPlayer));
    }
    // Creates the media file on the first call and reuses it later, so repeated calls change only
    // the focus and the tab. The handler learns of it at the next Sync.
    void FocusMedia(int tabFocus)
    {
        Project::CMediaFile* media = project.GetMedia(mediaId);
        if (!media) {
            auto m = std::make_unique<Project::CMediaFile>(L"take.wav", 48000);
            m->SetId(project.NewMediaId());
            // The id is noted before the move, because m is empty afterwards.
            mediaId = m->GetId();
            project.AdoptMedia(std::move(m));
        }
        project.FocusMedia(mediaId);
        project.SetSystemParam(Project::SystemParam::kTabFocus, Project::ParamValue::Int32(tabFocus));
    }
    // The descriptor names no change, so whatever the handler does in response comes from the
    // project's current state and the target passed in.
    void Sync(IRealTimeNotify* target = nullptr)
    {
        handler->OnProjectChanged(&project, Project::CSyncDescriptor(), target);
    }

    // Members are destroyed in reverse order: the scratch directory outlives the configuration
    // file in it, and the backend outlives the scope that installs it.
    VeskTest::CScratchDir dir;
    KA::CTestAudioBackend backend;
    KA::CScopedAudioBackend use;
    std::unique_ptr<wxFileConfig> config;
    Project::CProject project;
    bool withProject = true;
    int mediaId = -1;
    int recordTrig = 0;
    float storedLevel = 0.0f;
    std::vector<std::string> log;
    std::vector<wxString> errors;
    CClients clients;
    std::unique_ptr<CAudioHandler> handler;
    int jack = 0, alsa = 0, jackIn = 0, mic16 = 0, card = 0, monoOut = 0, line = 0;
};

TEST_F(AudioHandler, EnumerationOffersUsableDevicesAndDefaultsToTheDefaultApi)
{
    Make();
    handler->EnumerateDevices();
    const auto& apis = handler->GetApiList();
    ASSERT_EQ(apis.size(), 2u);
    EXPECT_EQ(apis[0].hostApi, jack); // order of first appearance
    EXPECT_EQ(apis[0].name, "JACK");
    EXPECT_EQ(apis[1].name, "ALSA");

    const auto& devices = handler->GetDeviceList();
    // All five devices are listed, even those with no usable direction; an unusable direction is
    // marked with kNoDevice instead of being removed, which keeps list positions equal to device
    // numbers.
    ASSERT_EQ(devices.size(), 5u);
    EXPECT_EQ(devices[jackIn].in.device, jackIn);
    EXPECT_EQ(devices[jackIn].in.channels, 2);
    // Mic records in 16 bit only, while the handler opens its input in 24 bit.
    EXPECT_EQ(devices[mic16].in.device, KA::kNoDevice);    // no 24-bit input
    EXPECT_EQ(devices[monoOut].out.device, KA::kNoDevice); // one output channel only
    EXPECT_EQ(devices[monoOut].out.name, "<no device>");
    // Line has four inputs, but at most two are opened; maxChannels keeps the real number.
    EXPECT_EQ(devices[line].in.channels, 2); // limited to 1..2
    EXPECT_EQ(devices[line].in.maxChannels, 4);
    EXPECT_EQ(devices[line].out.maxChannels, 8);

    // The first usable device of the default host API (not the first usable one).
    const SAudioDeviceSelection current = handler->GetDeviceSelection();
    // Device 0 has a usable input but belongs to JACK, and device 1 is on ALSA but lacks 24 bit,
    // so Card, device 2, is the first that fits.
    EXPECT_EQ(current.in.device, card);
    EXPECT_EQ(current.out.device, card);
    EXPECT_EQ(current.in.name, "Card");
    EXPECT_FALSE(handler->IsDeviceOpen());
}

TEST_F(AudioHandler, RestartOpensTheDefaultsAtTheHandlersFormatAndStoresThem)
{
    Make();
    handler->RestartAudio();
    ASSERT_TRUE(handler->IsDeviceOpen()) << (errors.empty() ? "" : errors[0]);
    EXPECT_TRUE(errors.empty());
    ASSERT_NE(backend.LastInput(), nullptr);
    EXPECT_EQ(backend.LastInput()->device, card);
    EXPECT_EQ(backend.LastInput()->sampleFormat, KA::kFormatInt24);
    EXPECT_EQ(backend.LastInput()->channels, 2);
    // The suggested latency is the device's high default, taken separately for input and output.
    EXPECT_DOUBLE_EQ(backend.LastInput()->suggestedLatency, 0.08);
    EXPECT_EQ(backend.LastOutput()->sampleFormat, KA::kFormatInt16);
    EXPECT_DOUBLE_EQ(backend.LastOutput()->suggestedLatency, 0.09);
    EXPECT_EQ(backend.LastRate(), 48000.0);
    // Zero leaves the buffer size to PortAudio, so the code behind the stream cannot count on a
    // fixed one.
    EXPECT_EQ(backend.LastFramesPerBuffer(), 0u);

    EXPECT_TRUE(project.GetSystemParam(Project::SystemParam::kPlayerOpen).AsBool());
    EXPECT_FLOAT_EQ(static_cast<float>(project.GetSystemParam(Project::SystemParam::kVolume).AsDouble()),
                    0.8f);
    // storedLevel began at 0, so the value shows that the hook was called and got the same volume
    // as the project.
    EXPECT_FLOAT_EQ(storedLevel, 0.8f);
    EXPECT_NE(dynamic_cast<CFakePlayer*>(handler->GetPlayer(1)), nullptr);
    EXPECT_EQ(config->Read("/Audio/In/Name_00", ""), "Card");
    EXPECT_EQ(config->Read("/Audio/Out/Name_00", ""), "Card");
    EXPECT_EQ(config->Read("/Audio/Common/Rate", 0.0), 48000.0);
    EXPECT_EQ(config->Read("/Audio/In/Format_00", 0L), 4);

    // Restarting again opens the stored choice.
    handler->RestartAudio();
    EXPECT_TRUE(handler->IsDeviceOpen());
    // One stream, not two: the earlier one was closed on the way.
    EXPECT_EQ(backend.OpenStreamCount(), 1);
}

TEST_F(AudioHandler, StoredChoiceIsOpenedAndUnknownNamesFallBackToTheDefaults)
{
    KA::CStreamDuplexSpecList stored;
    stored.Add(KA::CTestAudioBackend::DuplexSpec(KA::kNoDevice, 0, KA::kNoDevice, 0));
    // The counts say how many numbered entries follow; with a count of 1 only the keys ending in
    // _00 matter.
    config->Write("/Audio/In/InCnt", 1);
    config->Write("/Audio/Out/OutCnt", 1);
    config->Write("/Audio/In/Name_00", "Line");
    config->Write("/Audio/In/API_00", "ALSA");
    // More channels than the handler opens: the stored 4 comes out as 2 below, while maxChannels
    // still reports 4.
    config->Write("/Audio/In/Channels_00", 4);
    config->Write("/Audio/Out/Name_00", "Gone");
    config->Write("/Audio/Out/API_00", "ALSA");
    Make();
    handler->RestartAudio();
    ASSERT_TRUE(handler->IsDeviceOpen());
    EXPECT_EQ(backend.LastInput()->device, line);
    EXPECT_EQ(backend.LastInput()->channels, 2);
    EXPECT_EQ(handler->GetDeviceSelection().in.maxChannels, 4);
    // One stored device that is present is enough: the missing output stays empty and is not
    // filled with a default.
    EXPECT_EQ(backend.LastOutput(), nullptr); // the stored output names nothing present

    // Neither stored device present: the defaults.
    config->Write("/Audio/In/Name_00", "Gone too");
    handler->RestartAudio();
    ASSERT_TRUE(handler->IsDeviceOpen());
    EXPECT_EQ(backend.LastInput()->device, line); // the current selection: the one opened last
    // Both memories have to go before the defaults return: the stored choice is deleted here, and
    // the new handler below has no current selection.
    config->DeleteAll();
    Make();
    handler->RestartAudio();
    EXPECT_EQ(backend.LastInput()->device, card);
    EXPECT_EQ(backend.LastOutput()->device, card);
}

TEST_F(AudioHandler, NoDeviceIsReportedAndLeavesDummies)
{
    KA::CTestAudioBackend empty(false);
    // Takes the place of the fixture's backend until the test ends, so the handler finds no
    // devices at all.
    KA::CScopedAudioBackend useEmpty(empty);
    Make();
    handler->RestartAudio();
    EXPECT_FALSE(handler->IsDeviceOpen());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Audio Device Error: Unable to open audio device: <no device>");
    EXPECT_EQ(empty.OpenCount(), 0); // nothing to open: the library is not asked
    EXPECT_EQ(handler->GetPlayerMode(), 2);
    EXPECT_FALSE(project.GetSystemParam(Project::SystemParam::kPlayerOpen).AsBool());
    // Each mode still has a player object, so callers need no null check even without a device.
    for (int mode : {0, 1, 2})
        EXPECT_NE(dynamic_cast<CPlayerDummy*>(handler->GetPlayer(mode)), nullptr);
    // With an open device this focus would lead to mode 1; without one the mode stays at 2.
    FocusMedia(1);
    Sync();
    EXPECT_EQ(handler->GetPlayerMode(), 2);
    // The dummy accepts the call and does nothing, so no error is added and IsPlaying stays false.
    handler->Play(0, 0, -1, 0);
    EXPECT_FALSE(handler->IsPlaying());
    // Recording and monitoring need a stream.
    handler->ArmRecording((dir / "take.wav").string());
    handler->SetInputMonitoring(true);
    EXPECT_EQ(handler->GetRecorder(), nullptr);
    EXPECT_FALSE(handler->IsRecordArmed());
    EXPECT_EQ(handler->GetRecordFilePath(), "");
    // The empty choice is stored all the same.
    EXPECT_EQ(config->Read("/Audio/In/InCnt", -1L), 0);
    EXPECT_EQ(config->Read("/Audio/Common/Rate", 0.0), 48000.0);
}

TEST_F(AudioHandler, RefusedApiMixAddsTheAdviceAndKeepsThePreviousSelection)
{
    Make();
    handler->RestartAudio();
    const SAudioDeviceSelection before = handler->GetDeviceSelection();
    backend.RefuseMixedHostApis(true);
    SAudioDeviceSelection mixed = before;
    // A JACK input beside Card's ALSA output gives the mixture the backend now refuses.
    mixed.in = handler->GetDeviceList()[jackIn].in;
    handler->SelectDevice(mixed);
    EXPECT_FALSE(handler->IsDeviceOpen());
    ASSERT_EQ(errors.size(), 1u);
    // The advice follows the library's text only for this error; the second refusal below shows
    // the text alone.
    EXPECT_EQ(errors[0], "Audio Device Error: Unable to open audio device: Illegal combination of I/O devices"
                         "\n\nPlease try again with same Audio API for both input and output "
                         "(DirectSound/MME/ASIO).");
    // After a failed open the two records differ: the handler's selection stays at the last good
    // one, while the device remembers what was asked.
    EXPECT_EQ(handler->GetDeviceSelection(), before);
    EXPECT_EQ(handler->GetDevice().GetRequested(), mixed);
    EXPECT_EQ(config->Read("/Audio/In/Name_00", ""), "system"); // the request is stored
    EXPECT_EQ(config->Read("/Audio/In/API_00", ""), "JACK");

    // Any other refusal: the library's text alone.
    backend.FailNextOpen(KA::kErrDeviceUnavailable);
    // The failure set above applies to the next open only, and this call uses it up.
    handler->SelectDevice(before);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1], "Audio Device Error: Unable to open audio device: Device unavailable");
}

TEST_F(AudioHandler, CloseDeviceLeavesNoStreamAndModeTwo)
{
    Make();
    handler->RestartAudio();
    FocusMedia(1);
    Sync();
    // Shows that the mode was 1 beforehand, so the 2 below is an effect of closing.
    EXPECT_EQ(handler->GetPlayerMode(), 1);
    const int inits = backend.InitializeCount();
    handler->CloseDevice();
    EXPECT_FALSE(handler->IsDeviceOpen());
    EXPECT_EQ(handler->GetPlayerMode(), 2);
    EXPECT_EQ(backend.OpenStreamCount(), 0);
    // Closing starts the library once more, so devices can still be listed with no stream open.
    EXPECT_EQ(backend.InitializeCount(), inits + 1);
    EXPECT_EQ(handler->GetDeviceList().size(), 5u);
}

TEST_F(AudioHandler, ModesFollowTheFocusedMediaAndTabFocus)
{
    Make();
    handler->RestartAudio();
    log.clear();
    Sync(); // no focused media: mode 2, a dummy that plays nothing
    EXPECT_EQ(handler->GetPlayerMode(), 2);
    handler->Play(0, 0, -1, 0);
    EXPECT_FALSE(handler->IsPlaying());
    // The fake player serves mode 1 only, so nothing done in mode 2 may reach it.
    EXPECT_TRUE(log.empty());

    FocusMedia(1);
    Sync(); // to mode 1: a full refresh, no carry-on
    EXPECT_EQ(handler->GetPlayerMode(), 1);
    // Sync passed a descriptor without changes, yet the player gets a full refresh: on a change of
    // mode the handler substitutes one, since the player may have missed earlier changes.
    EXPECT_EQ(log, (std::vector<std::string>{"changed carry 0 all"}));
    log.clear();
    handler->Play(0, 5, -1, 0);
    EXPECT_TRUE(handler->IsPlaying());
    Sync(); // stays in mode 1: the stroke player carries on
    // The same call without a change of mode passes the descriptor on as it is, and the carry flag
    // of 1 lets playing continue.
    EXPECT_EQ(log, (std::vector<std::string>{"start 5", "changed carry 1"}));
    log.clear();

    project.SetSystemParam(Project::SystemParam::kTabFocus, Project::ParamValue::Int32(0));
    Sync(); // to mode 0: the mode-1 player is stopped
    EXPECT_EQ(handler->GetPlayerMode(), 0);
    // The old player gets only the stop; the update itself goes to the player of mode 0, so no
    // "changed" line follows.
    EXPECT_EQ(log, (std::vector<std::string>{"stop"}));
    EXPECT_FALSE(handler->IsPlaying());
}

TEST_F(AudioHandler, RealTimeTargetPassesItsStateOnAndFollowsPlay)
{
    Make();
    handler->RestartAudio();
    CGraph first, second;
    // The target is registered before playing starts, so the call below switches it on.
    Sync(&first);
    handler->OnPlayStarted();
    EXPECT_EQ(first.active, 1);
    Sync(&second);
    // The handler moves the active state in both directions: the new target takes over the 1 and
    // the old one is set to 0, so two graphs never follow at once.
    EXPECT_EQ(first.active, 0);
    EXPECT_EQ(second.active, 1);
    handler->OnPlayStopped();
    EXPECT_EQ(second.active, 0);
    handler->OnPlayStarting();
    float levels[4] = {};
    handler->OnPlayLevels(levels);
    // The log also shows that every playing call is passed on to the view once and in order; the
    // graphs write nothing to it.
    EXPECT_EQ(
        log, (std::vector<std::string>{"view started", "view stopped", "view starting", "view play levels"}));
}

TEST_F(AudioHandler, ProjectVolumeChangesReachTheSettings)
{
    Make();
    handler->RestartAudio();
    // RestartAudio has already stored a level, so it is cleared to make the next call of the hook
    // visible.
    storedLevel = 0.0f;
    project.SetSystemParam(Project::SystemParam::kVolume, Project::ParamValue::Float(0.5f));
    Project::CSyncDescriptor changes;
    // The record is what makes the handler look at the volume; the new value itself is read from
    // the project.
    changes.AddRecord(Project::CChangeRecord::SystemParam(Project::SystemParam::kVolume));
    handler->OnProjectChanged(&project, changes, nullptr);
    EXPECT_FLOAT_EQ(storedLevel, 0.5f);
    storedLevel = 0.0f;
    // The project volume is still 0.5 but no record names it, so the hook is not called and the
    // level stays 0.
    handler->OnProjectChanged(&project, Project::CSyncDescriptor(), nullptr);
    EXPECT_FLOAT_EQ(storedLevel, 0.0f);
}

TEST_F(AudioHandler, RecordingArmsWithTheTriggerThresholdAndDropsAnIdleRecorder)
{
    Make();
    handler->RestartAudio();
    // Set after the handler was made, which works because the hook reads the member on each call.
    recordTrig = 1;
    const wxString path = (dir / "take.wav").string();
    handler->ArmRecording(path);
    ASSERT_NE(handler->GetRecorder(), nullptr);
    EXPECT_TRUE(handler->IsRecordArmed());
    EXPECT_TRUE(handler->IsRecorderBusy());
    EXPECT_EQ(handler->GetRecordFilePath(), path);
    // Starts at once instead of waiting for the input to pass the threshold.
    handler->StartRecordingNow();
    EXPECT_TRUE(handler->IsRecording());
    // The 1 is handed through to the client and appears at the end of the last log line.
    handler->StopRecording(1);
    EXPECT_EQ(handler->GetRecorder(), nullptr); // no longer busy
    EXPECT_FALSE(handler->IsRecording());
    EXPECT_EQ(log, (std::vector<std::string>{"view armed", "view record started", "view record stopped 1"}));
}

TEST_F(AudioHandler, InputMonitoringSurvivesADeviceChange)
{
    Make();
    handler->RestartAudio();
    handler->SetInputMonitoring(true);
    ASSERT_NE(handler->GetRecorder(), nullptr);
    EXPECT_FALSE(handler->IsRecorderBusy()); // monitoring alone does not count here
    log.clear();
    SAudioDeviceSelection other = handler->GetDeviceSelection();
    // Only the input changes, from Card to Line; the stream must still be reopened, and the
    // recorder depends on it.
    other.in = handler->GetDeviceList()[line].in;
    handler->SelectDevice(other);
    ASSERT_TRUE(handler->IsDeviceOpen());
    EXPECT_EQ(log.front(), "view interrupted"); // a monitoring recorder is busy for the device
    ASSERT_NE(handler->GetRecorder(), nullptr);
    // Nobody asked for monitoring again: the handler itself restores it on the new stream.
    EXPECT_TRUE(handler->IsMonitoring());
    // Two channels are metered although Line has four, because the stream is opened with two.
    EXPECT_EQ(handler->GetRecorder()->GetMeter().channels, 2);

    handler->SetInputMonitoring(false);
    // With nothing recording or armed, monitoring was the recorder's only use, so it is dropped.
    EXPECT_EQ(handler->GetRecorder(), nullptr);
    EXPECT_FALSE(handler->IsMonitoring());
}

TEST_F(AudioHandler, StrokePlayerAttachesToTheStreamAndStartsIt)
{
    Make(true);
    handler->RestartAudio();
    ASSERT_TRUE(handler->IsDeviceOpen());
    EXPECT_NE(dynamic_cast<CPlayerStroke*>(handler->GetPlayer(1)), nullptr);
    // The stream already runs without any call to Play: attaching the real player starts it, and
    // it then delivers silence until something plays.
    EXPECT_EQ(handler->GetDevice().GetStream()->IsStopped(), 0);
    EXPECT_TRUE(backend.Pump(512));
    for (std::int16_t s : backend.Output16())
        ASSERT_EQ(s, 0); // nothing plays yet
    handler->CloseDevice();
    EXPECT_EQ(backend.OpenStreamCount(), 0);
}

} // namespace

namespace {

TEST_F(AudioHandler, DeviceClosesWhileBuffersArriveOnAnotherThread)
{
    Make(true);
    handler->RestartAudio();
    ASSERT_TRUE(handler->IsDeviceOpen());
    // Both counters are shared between the two threads, so they are atomic.
    std::atomic<bool> done{false};
    std::atomic<int> pumped{0};
    std::thread audio([&] {
        while (!done.load())
            pumped += backend.Pump(256) ? 1 : 0;
    });
    // Waits for 20 buffers, so the close below really meets a stream in use and not one whose
    // thread has yet to start.
    while (pumped.load() < 20)
        std::this_thread::yield();
    handler->CloseDevice(); // players, then the stream: each waits for the buffer in progress
    // The other thread is still pumping at this point; with no stream left, a buffer from either
    // thread is refused.
    EXPECT_FALSE(backend.Pump(256));
    // Set only after the close, so buffers keep arriving for as long as it lasts.
    done = true;
    // The thread uses done, pumped and the backend by reference, so it has to end before they go
    // out of scope.
    audio.join();
    EXPECT_FALSE(handler->IsDeviceOpen());
    EXPECT_EQ(backend.OpenStreamCount(), 0);
}

} // namespace
