// The stroke player with the stream running on its own thread, as the sound
// card runs it: start, cross-fades after changes, stops and restarts while
// buffers keep arriving. The GUI thread waits only on the other thread's
// progress (a buffer count), never on the clock; the stop handshake sleeps
// while it waits for the fade and for the callback to leave.
#include <atomic>
#include <thread>

#include "player_fixture.h"

using namespace PlayerTest;
using namespace AudioTest;
using namespace VAudio;
namespace SP = Project::StrokeParam;

namespace {

class PlayerThreadsTest : public CPlayerTest {
protected:
    void StartAudioThread()
    {
        m_audio = std::thread([this] {
            while (!m_quit.load(std::memory_order_acquire)) {
                m_backend.Pump(kFrames);
                m_buffers.fetch_add(1, std::memory_order_release);
            }
        });
    }
    void StopAudioThread()
    {
        m_quit.store(true, std::memory_order_release);
        if (m_audio.joinable())
            m_audio.join();
    }
    // Waits until the audio thread has output n more buffers.
    void WaitBuffers(int n)
    {
        const int target = m_buffers.load(std::memory_order_acquire) + n;
        while (m_buffers.load(std::memory_order_acquire) < target)
            std::this_thread::yield();
    }
    void TearDown() override
    {
        StopAudioThread();
        CPlayerTest::TearDown();
    }

    static constexpr int kFrames = 128;
    std::thread m_audio;
    std::atomic<bool> m_quit{false};
    std::atomic<int> m_buffers{0};
};

} // namespace

TEST_F(PlayerThreadsTest, StartCrossFadeAndStopWhileTheStreamRuns)
{
    Project::CStroke* s = Focused("a.wav", Sine(88200, 2, 44100, 440, 0.5));
    MakePlayer();
    m_player->SetSleeper([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
    StartAudioThread();

    for (int round = 0; round < 3; ++round) {
        m_player->Start(0, 0, -1, 0);
        WaitBuffers(10);
        // Changes: a cross-fade, then hand-overs that wait behind it.
        for (int i = 0; i < 4; ++i) {
            CProjectBuilder::Set(s, SP::kGain, 0.2 + 0.1 * i);
            m_player->ProjectChanged(m_project.Get(), StrokeChange(s, {SP::kGain}), 1, nullptr);
            WaitBuffers(3);
            m_player->GetFader().OnFadeDone();
        }
        WaitBuffers(40); // past the 4800-frame cross-fade
        m_player->GetFader().OnFadeDone();
        m_player->Stop();
        const int stoppedAt = m_buffers.load(std::memory_order_acquire);
        EXPECT_FALSE(m_player->IsPlaying());
        EXPECT_FALSE(m_player->GetFader().IsPlaying());
        EXPECT_EQ(m_player->GetSpare(), nullptr);
        WaitBuffers(5);
        // Every buffer begun after the handshake is silent.
        StopAudioThread();
        const std::vector<int16_t> out = m_backend.Output16();
        for (size_t i = static_cast<size_t>(stoppedAt + 1) * kFrames * 2; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0) << "round " << round << ", sample " << i;
        m_quit.store(false, std::memory_order_release);
        m_backend.ClearOutput();
        m_buffers.store(0, std::memory_order_release);
        StartAudioThread();
    }
    EXPECT_EQ(std::count(m_client.calls.begin(), m_client.calls.end(), "stopped"), 3);

    // Destroyed while playing: the handshake runs before the fader goes.
    m_player->Start(0, 0, -1, 0);
    WaitBuffers(5);
    m_player.reset();
    WaitBuffers(5);
    StopAudioThread();
    EXPECT_EQ(std::count(m_client.calls.begin(), m_client.calls.end(), "stopped"), 4);
}
