/*
 * Carries one playback from Start to Stop between the GUI thread and the audio thread. Start has
 * the derived class prepare the audio, resets the gain and raises the playing flag last; from then
 * on Render pulls float pieces from RenderFrames into the scratch buffer, and Output scales them
 * to integers and gathers peaks. The audio thread never stops itself: it marks the end reached and
 * goes silent, and the end timer's CheckEnd turns that mark into a Stop. Meter levels travel the
 * same way, written by Output and collected by OnMeterTimer.
 */
#include "audio/player_base.h"

#include <algorithm>
#include <cmath>

#include <wx/utils.h>

#include "audio/tick_timer.h"
#include "kestor/audio/audio_stream.h"
#include "project/param_tables.h"
#include "project/project.h"

namespace VAudio {

// The stream starts running here, before the derived part of the object exists. That works because
// the playing flag is still false, so Render writes silence and doesn't reach the pure virtual
// RenderFrames.
CPlayerBase::CPlayerBase(Kestor::Audio::CStreamBase* stream, IPlayClient* client)
    : m_client(client), m_stream(stream), m_outputRate(stream->GetSampleRate()),
      m_outputChannels(std::max(1, stream->GetChannels(Kestor::Audio::kDirOutput))),
      m_sampleSize(stream->GetSampleSize(Kestor::Audio::kDirOutput)), m_meterTimer(MakeTimer([this] {
          if (!m_shutDown)
              OnMeterTimer();
      })),
      m_endTimer(MakeTimer([this] {
          if (!m_shutDown)
              CheckEnd();
      })),
      m_sleep([](int ms) { wxMilliSleep(static_cast<unsigned long>(ms)); }),
      m_scratch(static_cast<size_t>(kScratchFrames) *
                std::max(1, stream->GetChannels(Kestor::Audio::kDirOutput)))
{
    for (auto& level : m_levels)
        level.store(kSilentLevel, std::memory_order_relaxed);
    m_fullScale.store(UnitScale() * m_volume.load(), std::memory_order_relaxed);
    m_stream->SetCallback(this);
    m_stream->Start();
}

CPlayerBase::~CPlayerBase()
{
    Shutdown();
}

// Runs once: a derived destructor calls it first, and the later call from the base destructor
// returns at the flag. Setting that flag before stopping the timers also turns a late timer tick
// into a no-op.
void CPlayerBase::Shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    m_meterTimer->Stop();
    m_endTimer->Stop();
    if (IsPlaying()) {
        // Same handshake as in Stop but without the fade, and OnStopped is not called.
        m_playing.store(false, std::memory_order_seq_cst);
        WaitWhileInCallback();
        if (m_client)
            m_client->OnPlayStopped();
    }
    if (m_stream) {
        m_stream->Abort();
        // Leave another player that became the client in place.
        Kestor::Audio::ICallback* previous = m_stream->SetCallback(nullptr);
        if (previous && previous != this)
            m_stream->SetCallback(previous);
    }
}

// Forgets a stream that has gone, so that Shutdown and Start skip their calls on it.
void CPlayerBase::Detached(Kestor::Audio::CStreamBase* stream)
{
    if (stream == m_stream)
        m_stream = nullptr;
}

float CPlayerBase::UnitScale() const
{
    // For 2-byte samples this is 2^14 = 16384, half the 16-bit range, so volumes up to nearly 2
    // fit before Output clamps.
    return static_cast<float>(std::ldexp(1.0, 8 * m_sampleSize - 2));
}

void CPlayerBase::WaitWhileInCallback()
{
    while (m_inCallback.load(std::memory_order_seq_cst))
        m_sleep(1);
}

// ---------------------------------------------------------------------------
// Audio thread

int CPlayerBase::Render(Kestor::Audio::CStreamBase* stream, const void* input, void* output,
                        unsigned long frames)
{
    if (!output)
        return 0;
    // Raised before the playing flag is read, while Stop lowers playing before it reads this one.
    // With a single total order at least one side sees the other: either this block stays silent
    // or the GUI thread waits for it.
    m_inCallback.store(true, std::memory_order_seq_cst);
    int16_t* out = static_cast<int16_t*>(output);
    const size_t channels = static_cast<size_t>(m_outputChannels);
    if (!m_playing.load(std::memory_order_seq_cst) || m_endReached.load(std::memory_order_acquire)) {
        std::fill(out, out + frames * channels, int16_t(0));
        m_inCallback.store(false, std::memory_order_seq_cst);
        return 0;
    }
    // Blocks of any size, rendered in pieces that fit the scratch buffer.
    unsigned long done = 0;
    // A block of 10000 frames is rendered as 4096, 4096 and 1808.
    while (done < frames) {
        const int n = static_cast<int>(std::min<unsigned long>(frames - done, kScratchFrames));
        int16_t* piece = out + done * channels;
        if (m_endReached.load(std::memory_order_relaxed)) {
            // The audio ended in an earlier piece of this block.
            std::fill(piece, piece + static_cast<size_t>(n) * channels, int16_t(0));
        } else {
            // The piece that reports the end is still sent out; silence begins with the next one.
            if (RenderFrames(n, m_scratch.data()) == 1)
                m_endReached.store(true, std::memory_order_release);
            Output(n, piece);
        }
        done += static_cast<unsigned long>(n);
    }
    m_inCallback.store(false, std::memory_order_seq_cst);
    return 0;
}

void CPlayerBase::Output(int frames, int16_t* out)
{
    const int channels = m_outputChannels;
    const bool metering = m_metering.load(std::memory_order_relaxed);
    const float unit = UnitScale();
    const float volume = m_volume.load(std::memory_order_relaxed);
    float fullScale = m_fullScale.load(std::memory_order_relaxed);
    int mins[2] = {0, 0};
    int maxs[2] = {0, 0};
    const float* in = m_scratch.data();
    for (int f = 0; f < frames; ++f) {
        // The fade advances per frame, so its length doesn't depend on the block size. With a
        // length of 441, the first frame has k = 1/441 and the last k = 1; halfway the gain is
        // about 0.5 cubed, an eighth of the starting value.
        if (m_fadeActive.load(std::memory_order_acquire)) {
            const int32_t length = m_fadeLength.load(std::memory_order_relaxed);
            int32_t remaining = m_fadeRemaining.load(std::memory_order_relaxed) - 1;
            if (length > 0) {
                const float k = static_cast<float>(length - remaining) / static_cast<float>(length);
                fullScale = static_cast<float>(m_fadeStart.load(std::memory_order_relaxed) *
                                               std::pow(1.0 - static_cast<double>(k), 3.0));
            }
            if (remaining <= 0) {
                remaining = 0;
                m_fadeLength.store(0, std::memory_order_relaxed);
                m_fadeActive.store(false, std::memory_order_relaxed);
            }
            m_fullScale.store(fullScale, std::memory_order_relaxed);
            // Stored last with release: when Stop reads 0 here, the final gain and the cleared
            // fade flag are visible too.
            m_fadeRemaining.store(remaining, std::memory_order_release);
        }
        for (int c = 0; c < channels; ++c) {
            const float s = std::clamp(in[static_cast<size_t>(f) * channels + c], -1.0f, 1.0f);
            const float v = std::clamp(s * fullScale, -32768.0f, 32767.0f);
            out[static_cast<size_t>(f) * channels + c] = static_cast<int16_t>(static_cast<int>(v));
            if (metering) {
                // The level before the volume; a volume of 0 meters at unit scale.
                const float scale = volume > 0.0f ? fullScale / volume : unit;
                const int m = static_cast<int>(std::clamp(scale * s, -2147483000.0f, 2147483000.0f));
                const int side = c == 0 ? 0 : 1;
                // Both extremes start at 0, so a sample can't pass both tests and the else loses
                // nothing.
                if (m < mins[side])
                    mins[side] = m;
                else if (m > maxs[side])
                    maxs[side] = m;
            }
        }
    }
    // The block's peak, once per block: the running extremes only grow, so
    // this is the level a frame-by-frame update would end with.
    if (metering && frames > 0) {
        for (int c = 0; c < std::min(channels, 2); ++c) {
            const int peak = std::max(std::abs(maxs[c]), std::abs(mins[c]));
            // A peak equal to unit gives 0 dB, half of it about -6 dB. A silent block gives minus
            // infinity, which never exceeds the stored level, so the floor stays.
            const float db = 20.0f * std::log10(static_cast<float>(peak) / unit);
            std::atomic<float>& level = m_levels[c == 0 ? 2 : 3];
            if (db > level.load(std::memory_order_relaxed))
                level.store(db, std::memory_order_relaxed);
        }
        if (channels == 1) {
            m_levels[3].store(m_levels[2].load(std::memory_order_relaxed), std::memory_order_relaxed);
            m_levels[1].store(m_levels[0].load(std::memory_order_relaxed), std::memory_order_relaxed);
        }
        m_meteredFrames.fetch_add(static_cast<uint64_t>(frames), std::memory_order_relaxed);
    }
}

// ---------------------------------------------------------------------------
// GUI thread

void CPlayerBase::Stop()
{
    if (!IsPlaying()) {
        m_endReached.store(false, std::memory_order_release);
        return;
    }
    // Once the end is reached Render no longer calls Output, so a fade would not count down and
    // the wait would run to its limit.
    if (!m_endReached.load(std::memory_order_acquire)) {
        // At 44100 Hz this is 441 frames.
        const int32_t length = static_cast<int32_t>(m_outputRate * kStopFadeSeconds);
        m_fadeStart.store(m_fullScale.load(std::memory_order_relaxed), std::memory_order_relaxed);
        m_fadeLength.store(length, std::memory_order_relaxed);
        m_fadeRemaining.store(length, std::memory_order_relaxed);
        m_fadeActive.store(true, std::memory_order_release);
        if (length > 0) {
            bool done = false;
            for (int waited = 0; waited < kStopWaitMilliseconds && !done;
                 waited += kStopWaitStepMilliseconds) {
                m_sleep(kStopWaitStepMilliseconds);
                done = m_fadeRemaining.load(std::memory_order_acquire) <= 0;
            }
            if (!done) {
                // The stream stalled: give up the fade.
                m_fadeActive.store(false, std::memory_order_release);
                m_fadeRemaining.store(0, std::memory_order_relaxed);
                m_fadeLength.store(0, std::memory_order_relaxed);
            }
        }
    }
    // After these two steps no render is using the prepared audio, which is why OnStopped comes
    // later.
    m_playing.store(false, std::memory_order_seq_cst);
    WaitWhileInCallback();
    m_meterTimer->Stop();
    m_endTimer->Stop();
    if (m_client)
        m_client->OnPlayStopped();
    OnStopped();
    m_endReached.store(false, std::memory_order_release);
}

void CPlayerBase::Start(int flag, int start, int length, int semitones)
{
    Stop();
    if (!Prepare(flag, start, length, semitones))
        return;
    if (m_stream)
        m_stream->SetCallback(this);
    m_fadeActive.store(false, std::memory_order_release);
    // A finished stop fade leaves the gain at 0; without this the next playback would be silent.
    m_fullScale.store(UnitScale() * m_volume.load(std::memory_order_relaxed), std::memory_order_relaxed);
    if (m_client)
        m_client->OnPlayStarting();
    // Raised only after Prepare and the gain reset, since the audio thread may call RenderFrames
    // immediately afterwards.
    m_playing.store(true, std::memory_order_seq_cst);
    m_meterTimer->Start(kMeterFirstMilliseconds, true);
    m_endTimer->Start(kEndPollMilliseconds, true);
    if (m_client)
        m_client->OnPlayStarted();
}

void CPlayerBase::CheckEnd()
{
    if (!IsPlaying())
        return;
    if (m_endReached.load(std::memory_order_acquire)) {
        Stop();
        return;
    }
    OnPlaying(m_notify.position.load(std::memory_order_relaxed));
    // The poll re-arms itself on each pass and lapses once playback has stopped.
    m_endTimer->Start(kEndPollMilliseconds, true);
}

void CPlayerBase::OnMeterTimer()
{
    float levels[4];
    for (int i = 0; i < 4; ++i)
        levels[i] = m_levels[i].load(std::memory_order_relaxed);
    if (m_client)
        m_client->OnPlayLevels(levels);
    // Output only raises levels, so resetting them makes each report cover the time since the
    // previous one.
    for (auto& level : m_levels)
        level.store(kSilentLevel, std::memory_order_relaxed);
    m_meteredFrames.store(0, std::memory_order_relaxed);
    m_meterTimer->Start(kMeterMilliseconds, true);
}

void CPlayerBase::SetMetering(bool on)
{
    m_metering.store(on, std::memory_order_relaxed);
    if (on && !m_meterTimer->IsRunning())
        m_meterTimer->Start(kMeterFirstMilliseconds, true);
    else
        m_meterTimer->Stop();
}

void CPlayerBase::ProjectChanged(Project::CProject& project, const Project::CSyncDescriptor& changes,
                                 int carryOn, IRealTimeNotify* listener)
{
    // Strokes keep pointing at m_notify, so the listener can be swapped during playback without
    // touching them.
    m_notify.target.store(listener, std::memory_order_release);
    const float volume =
        static_cast<float>(project.GetSystemParam(Project::SystemParam::kVolume).GetNumber());
    m_volume.store(volume, std::memory_order_relaxed);
    // A volume of 0.5 with 2-byte samples gives 8192.
    m_fullScale.store(UnitScale() * volume, std::memory_order_relaxed);
}

} // namespace VAudio
