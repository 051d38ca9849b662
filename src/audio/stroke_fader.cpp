#include "audio/stroke_fader.h"

#include <algorithm>

#include "audio/audio_data.h"
#include "audio/playback_element.h"

namespace VAudio {

CStrokeFader::CStrokeFader(double outputRate, int channels)
    : m_outputRate(outputRate), m_channels(std::max(1, channels)),
      m_fadeStep(1.0f / static_cast<float>(static_cast<float>(outputRate) * 0.1f)), m_timer(this)
{
    Bind(wxEVT_TIMER, &CStrokeFader::OnTimer, this, m_timer.GetId());
}

CStrokeFader::~CStrokeFader()
{
    m_timer.Stop();
    delete m_playing.exchange(nullptr);
    delete m_next.exchange(nullptr);
}

size_t CStrokeFader::GetRetiredCount() const
{
    return IsCrossFading() ? 0 : m_retired.size();
}

void CStrokeFader::HandOver(std::unique_ptr<CAudioElement> element)
{
    if (!element)
        return;
    if (m_playing.load(std::memory_order_acquire) == nullptr) {
        m_playing.store(element.release(), std::memory_order_release);
        DeleteRetired();
        return;
    }
    // Only the newest waiting element will ever be heard: older ones go now.
    m_pending.clear();
    m_pending.push_back(std::move(element));
    StartNextCrossFade();
}

void CStrokeFader::StartNextCrossFade()
{
    if (m_next.load(std::memory_order_acquire) != nullptr || m_pending.empty())
        return;
    std::unique_ptr<CAudioElement> element = std::move(m_pending.back());
    m_pending.clear();
    // The audio thread places the element where the playing one is when it
    // first sees it (CAudioElement::AlignTo), and retires the playing one
    // into room reserved here.
    m_retired.reserve(m_retired.size() + 1);
    m_fadePosition = 0.0f; // read by the audio thread only after the release below
    m_fadeFrames = 0;
    m_next.store(element.release(), std::memory_order_release);
    if (!m_timer.IsRunning())
        m_timer.Start(kPollMilliseconds, wxTIMER_CONTINUOUS);
}

void CStrokeFader::DeleteRetired()
{
    if (m_next.load(std::memory_order_acquire) != nullptr)
        return; // the audio thread may still append
    m_retired.clear();
}

void CStrokeFader::OnFadeDone()
{
    if (!m_fadeDone.exchange(false, std::memory_order_acq_rel))
        return;
    DeleteRetired();
    StartNextCrossFade();
}

void CStrokeFader::OnTimer(wxTimerEvent&)
{
    OnFadeDone();
    if (!IsCrossFading())
        m_timer.Stop();
}

void CStrokeFader::Reset()
{
    m_timer.Stop();
    delete m_playing.exchange(nullptr, std::memory_order_acq_rel);
    delete m_next.exchange(nullptr, std::memory_order_acq_rel);
    m_retired.clear();
    m_pending.clear(); // handed over for a play that has stopped: never heard
    m_fadeDone.store(false, std::memory_order_release);
    m_fadePosition = 0.0f;
    m_fadeFrames = 0;
}

bool CStrokeFader::Render(int count, float* out)
{
    const int channels = m_channels;
    CAudioElement* playing = m_playing.load(std::memory_order_acquire);
    if (!playing) {
        std::fill(out, out + static_cast<size_t>(std::max(count, 0)) * channels, 0.0f);
        return false;
    }
    bool ended = false;
    while (count > 0) {
        const int n = std::min(count, kBufferFrames);
        CAudioElement* next = m_next.load(std::memory_order_acquire);
        if (next && !next->GetInterpolator().HasHistory())
            next->AlignTo(*playing); // first block of this cross-fade
        const int a = playing->Render(m_bufferA, n);
        const int b = next ? next->Render(m_bufferB, n) : kReadOk;
        ended = ended || a == kReadPlayEnded || b == kReadPlayEnded;

        if (next) {
            float p = m_fadePosition;
            for (int j = 0; j < n; ++j) {
                const double w = p;
                for (int c = 0; c < channels; ++c) {
                    const int k = 2 * j + (c & 1);
                    out[static_cast<size_t>(j) * channels + c] =
                        static_cast<float>((1.0 - w) * m_bufferA[k] + w * m_bufferB[k]);
                }
                // From the frame count, not by adding steps: added up in
                // single precision, 4800 steps of 1/4800 stay short of 1.
                p = std::clamp(static_cast<float>(++m_fadeFrames) * m_fadeStep, 0.0f, 1.0f);
            }
            m_fadePosition = p;
            if (p >= 1.0f) {
                // The cross-fade completes at the end of this block: the old
                // element waits, in reserved room, for the GUI thread.
                m_retired.emplace_back(playing);
                playing = next;
                m_fadePosition = 0.0f;
                m_fadeFrames = 0;
                m_playing.store(playing, std::memory_order_release);
                m_next.store(nullptr, std::memory_order_release);
                m_fadeDone.store(true, std::memory_order_release);
            }
        } else {
            for (int j = 0; j < n; ++j)
                for (int c = 0; c < channels; ++c)
                    out[static_cast<size_t>(j) * channels + c] = m_bufferA[2 * j + (c & 1)];
        }
        out += static_cast<size_t>(n) * channels;
        count -= n;
    }
    return ended;
}

} // namespace VAudio
