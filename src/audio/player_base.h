// The common part of the players: the stream's render callback, scaling to
// 16-bit output, the 10 ms stop fade, the stopping handshake with the audio
// thread and level metering.
//
// Threads: Render (and through it RenderFrames) runs on the audio thread and
// never blocks or allocates; everything else runs on the GUI thread. The two
// meet through atomics only. Stopping: the GUI thread arms the fade and waits
// for the audio thread to run it out, then clears "playing" and waits until
// the audio thread is out of Render; from then on the audio thread outputs
// only silence for this player, and what it played may be freed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "audio/audio_data.h"
#include "audio/player.h"
#include "kestor/audio/audio_callback.h"

namespace Kestor {
class ITimer;
}
namespace Kestor::Audio {
class CStreamBase;
}

namespace VAudio {

using Kestor::ITimer;

class CPlayerBase : public IPlayer, public Kestor::Audio::ICallback {
public:
    // Frames rendered per RenderFrames call at most.
    static constexpr int kScratchFrames = 4096;
    static constexpr double kStopFadeSeconds = 0.01;
    // How long Stop waits for the fade, and the step of its checks.
    static constexpr int kStopWaitMilliseconds = 250;
    static constexpr int kStopWaitStepMilliseconds = 5;
    static constexpr int kMeterFirstMilliseconds = 100;
    static constexpr int kMeterMilliseconds = 50;
    // How often the GUI thread looks whether the played audio has ended.
    static constexpr int kEndPollMilliseconds = 20;
    static constexpr float kSilentLevel = -120.0f;

    // How the GUI thread waits while the audio thread works (a sleep in the
    // program; tests run the stream instead).
    using Sleeper = std::function<void(int milliseconds)>;

    // Reads the stream's rate, output channels and sample size, installs
    // itself as the stream's client and starts the stream.
    CPlayerBase(Kestor::Audio::CStreamBase* stream, IPlayClient* client);
    // Stops (with the handshake, without the fade), aborts the stream and
    // leaves it without this client.
    ~CPlayerBase() override;

    // IPlayer.
    void Start(int flag, int start, int length, int semitones) override;
    void Stop() override;
    bool IsPlaying() const override { return m_playing.load(std::memory_order_seq_cst); }
    void ProjectChanged(Project::CProject& project, const Project::CSyncDescriptor& changes, int carryOn,
                        IRealTimeNotify* listener) override;
    void Reset() override { Stop(); }
    void SetMetering(bool on) override;

    // ICallback: audio thread.
    int Render(Kestor::Audio::CStreamBase* stream, const void* input, void* output,
               unsigned long frames) override;
    void Finished(Kestor::Audio::CStreamBase* stream) override {}
    void Detached(Kestor::Audio::CStreamBase* stream) override;

    // Audio thread: fills frames x output channels interleaved floats (at
    // most kScratchFrames frames); 1 when the played audio has ended.
    virtual int RenderFrames(int frames, float* out) = 0;
    // GUI thread: builds what Start plays; false when there is nothing to play.
    virtual bool Prepare(int flag, int start, int length, int semitones) = 0;
    // GUI thread: the end of a Stop that found the player playing.
    virtual void OnStopped() {}
    // GUI thread, every end poll while playing: the source frame the played
    // stroke last reported (INT32_MIN before any).
    virtual void OnPlaying(int sourceFrame) {}

    void SetSleeper(Sleeper sleeper) { m_sleep = std::move(sleeper); }
    // GUI thread: stops when the audio thread reported the end of the audio
    // (what the end timer runs).
    void CheckEnd();
    // GUI thread: reports the levels and restarts the meter timer (what the
    // meter timer runs).
    void OnMeterTimer();

    double GetOutputRate() const { return m_outputRate; }
    int GetOutputChannels() const { return m_outputChannels; }
    int GetOutputSampleSize() const { return m_sampleSize; }
    float GetFullScale() const { return m_fullScale.load(std::memory_order_relaxed); }
    float GetVolume() const { return m_volume.load(std::memory_order_relaxed); }
    bool IsEndReached() const { return m_endReached.load(std::memory_order_acquire); }
    bool IsStopFadeActive() const { return m_fadeActive.load(std::memory_order_acquire); }
    bool IsMetering() const { return m_metering.load(std::memory_order_relaxed); }
    // Level 0, level 1, peak left, peak right (dB).
    float GetLevel(int i) const { return m_levels[i].load(std::memory_order_relaxed); }
    uint64_t GetMeteredFrames() const { return m_meteredFrames.load(std::memory_order_relaxed); }
    ITimer& GetMeterTimer() { return *m_meterTimer; }
    ITimer& GetEndTimer() { return *m_endTimer; }
    Kestor::Audio::CStreamBase* GetStream() const { return m_stream; }

protected:
    // What the played strokes report to: forwards to the owner's listener
    // (which may change at any time, or be none). The elements always have
    // it, so a stroke reports its end also while nobody listens.
    class CPlayNotify : public IRealTimeNotify {
    public:
        void OnPlayPosition(int sourceFrame) override
        {
            position.store(sourceFrame, std::memory_order_relaxed);
            if (IRealTimeNotify* t = target.load(std::memory_order_acquire))
                t->OnPlayPosition(sourceFrame);
        }
        void SetActive(int active) override
        {
            if (IRealTimeNotify* t = target.load(std::memory_order_acquire))
                t->SetActive(active);
        }
        std::atomic<IRealTimeNotify*> target{nullptr};
        std::atomic<int> position{INT32_MIN};
    };

    // The stopping handshake and the stream's release; the most derived
    // destructor calls it first, while what RenderFrames uses still exists.
    void Shutdown();
    // The listener to give the played strokes.
    IRealTimeNotify* GetListener() { return &m_notify; }
    // 2^(8 x sample size - 2): the output value of a float sample 1.0 at volume 1.
    float UnitScale() const;

private:
    void Output(int frames, int16_t* out);
    void WaitWhileInCallback();

    IPlayClient* m_client;
    Kestor::Audio::CStreamBase* m_stream;
    double m_outputRate;
    int m_outputChannels;
    int m_sampleSize;
    CPlayNotify m_notify;
    std::unique_ptr<ITimer> m_meterTimer;
    std::unique_ptr<ITimer> m_endTimer;
    Sleeper m_sleep;
    bool m_shutDown = false;

    std::atomic<float> m_fullScale{0.0f};
    std::atomic<float> m_volume{1.0f};
    // Stop fade: the GUI thread writes the three values, then active.
    std::atomic<bool> m_fadeActive{false};
    std::atomic<int32_t> m_fadeRemaining{0};
    std::atomic<int32_t> m_fadeLength{0};
    std::atomic<float> m_fadeStart{1.0f};
    // The handshake pair is sequentially consistent: each side writes its
    // flag and then reads the other's.
    std::atomic<bool> m_playing{false};
    std::atomic<bool> m_inCallback{false};
    std::atomic<bool> m_endReached{false};
    std::atomic<bool> m_metering{false};
    std::atomic<float> m_levels[4];
    std::atomic<uint64_t> m_meteredFrames{0};
    std::vector<float> m_scratch; // kScratchFrames x output channels
};

} // namespace VAudio
