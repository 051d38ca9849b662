// A stroke player on a stream of the scripted backend (48000 Hz, 16-bit
// stereo out), over a project with focused strokes, with every timer manual
// and the stopping waits turned into pumped buffers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/playback_element.h"
#include "audio/player_stroke.h"
#include "audio/stroke_cache.h"
#include "audio/stroke_fader.h"
#include "audio/stroke_handles.h"
#include "audio/tick_timer.h"
#include "audio_fixture.h"
#include "kestor/audio/audio_stream.h"
#include "kestor/audio/audio_system.h"
#include "kestor/base/manual_timer.h"
#include "project/param_tables.h"
#include "test_audio_backend.h"

namespace PlayerTest {

constexpr double kRate = 48000.0;
constexpr int kFadeFrames = 480;       // 10 ms at 48000 Hz
constexpr int kCrossFadeFrames = 4800; // 0.1 s at 48000 Hz
constexpr int kFramesPerMs = 48;

// Records what the player tells its owner, in order.
class CClient : public VAudio::IPlayClient {
public:
    void OnPlayStarting() override { calls.push_back("starting"); }
    void OnPlayStarted() override { calls.push_back("started"); }
    void OnPlayStopped() override { calls.push_back("stopped"); }
    void OnPlayLevels(const float* l) override
    {
        calls.push_back("levels");
        levels.assign(l, l + 4);
    }
    std::vector<std::string> calls;
    std::vector<float> levels;
};

class CPlayerTest : public AudioTest::CAudioTest {
protected:
    void SetUp() override
    {
        CAudioTest::SetUp();
        // The system state is process-wide: the volume goes back after each test.
        m_volume = m_project.Get().GetSystemParam(Project::SystemParam::kVolume);
        VAudio::SetTimerFactory(m_timers.Factory());
        m_cache = std::make_unique<VAudio::CStrokeCache>();
        m_use = std::make_unique<Kestor::Audio::CScopedAudioBackend>(m_backend);
        m_stream = Kestor::Audio::CAudioSystem::Get().OpenDuplexStream(
            Kestor::Audio::CTestAudioBackend::DuplexSpec(0, 2, 0, 2, kRate), -1);
        ASSERT_TRUE(m_stream);
    }
    void TearDown() override
    {
        m_player.reset();
        m_stream.reset();
        m_use.reset();
        m_cache.reset();
        VAudio::SetTimerFactory(nullptr);
        m_project.Get().SetSystemParam(Project::SystemParam::kVolume, m_volume);
        CAudioTest::TearDown();
    }

    // A player whose stopping waits pump the stream: each millisecond waited
    // is 48 frames of output.
    void MakePlayer()
    {
        m_player = std::make_unique<VAudio::CPlayerStroke>(m_stream.get(), &m_client,
                                                           [this] { return &m_project.Get(); });
        m_player->SetSleeper(
            [this](int ms) { m_backend.Pump(static_cast<unsigned long>(ms * kFramesPerMs)); });
    }

    Project::CStroke* Focused(const std::string& name, const std::vector<float>& samples, int channels = 2,
                              int rootKey = 60)
    {
        Project::CStroke* s = MakeStroke(name, 44100, channels, samples, 0.0, rootKey);
        Focus(s);
        return s;
    }
    void Focus(Project::CStroke* s) { m_project.Get().FocusStroke(s->GetGlobalId(), true); }

    // An element as the player builds it for the focused stroke.
    std::unique_ptr<VAudio::CAudioElement> Reference(int flag = 0, int start = 0, int length = -1)
    {
        Project::CProject& p = m_project.Get();
        auto copy = VAudio::CloneCachedStroke(p, *p.GetFocusedStroke(), "Reference");
        auto e = std::make_unique<VAudio::CAudioElement>(copy, &m_listener, kRate);
        e->SetDetune(VAudio::CPlayerStroke::GetPlayDetune(p));
        e->SetGain(VAudio::CPlayerStroke::GetPlayGain(p));
        e->Configure(flag, start, length, 0);
        return e;
    }

    // Pumps buffers of the given size; returns the 16-bit output they produced.
    std::vector<int16_t> Pump(int buffers, int frames = 256)
    {
        const size_t before = m_backend.Output16().size();
        for (int i = 0; i < buffers; ++i)
            EXPECT_TRUE(m_backend.Pump(static_cast<unsigned long>(frames)));
        const std::vector<int16_t> all = m_backend.Output16();
        return std::vector<int16_t>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    }

    static int16_t Scaled(float s, float fullScale)
    {
        return static_cast<int16_t>(static_cast<int>(std::clamp(s, -1.0f, 1.0f) * fullScale));
    }
    static std::vector<int16_t> Scaled(const std::vector<float>& s, float fullScale)
    {
        std::vector<int16_t> out(s.size());
        for (size_t i = 0; i < s.size(); ++i)
            out[i] = Scaled(s[i], fullScale);
        return out;
    }
    // A reference fader's output, in the same block sizes as the pumps.
    static std::vector<float> RenderBlocks(VAudio::CStrokeFader& fader, int buffers, int frames = 256)
    {
        std::vector<float> out(static_cast<size_t>(buffers) * frames * 2);
        for (int i = 0; i < buffers; ++i)
            fader.Render(frames, out.data() + static_cast<size_t>(i) * frames * 2);
        return out;
    }
    static std::vector<float> RenderBlocks(VAudio::CAudioElement& element, int buffers, int frames = 256)
    {
        std::vector<float> out(static_cast<size_t>(buffers) * frames * 2);
        for (int i = 0; i < buffers; ++i)
            element.Render(out.data() + static_cast<size_t>(i) * frames * 2, frames);
        return out;
    }
    Kestor::CManualTimer& MeterTimer()
    {
        return static_cast<Kestor::CManualTimer&>(m_player->GetMeterTimer());
    }
    Kestor::CManualTimer& EndTimer() { return static_cast<Kestor::CManualTimer&>(m_player->GetEndTimer()); }

    class CNoListener : public VAudio::IRealTimeNotify {
    public:
        void OnPlayPosition(int) override {}
        void SetActive(int) override {}
    } m_listener;

    Project::ParamValue m_volume;
    Kestor::CManualTimers m_timers;
    std::unique_ptr<VAudio::CStrokeCache> m_cache;
    Kestor::Audio::CTestAudioBackend m_backend;
    std::unique_ptr<Kestor::Audio::CScopedAudioBackend> m_use;
    std::unique_ptr<Kestor::Audio::CStreamDuplex> m_stream;
    CClient m_client;
    std::unique_ptr<VAudio::CPlayerStroke> m_player;
};

} // namespace PlayerTest
