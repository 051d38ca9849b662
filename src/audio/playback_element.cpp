#include "audio/playback_element.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "audio/audio_stroke.h"
#include "audio/polyphase.h"

namespace VAudio {

namespace {

std::array<float, CSincInterpolator::kKernelSize> MakeKernel()
{
    std::array<float, CSincInterpolator::kKernelSize> h{};
    for (int i = 0; i < CSincInterpolator::kKernelSize; ++i)
        h[static_cast<size_t>(i)] = static_cast<float>(
            KaiserSinc(static_cast<double>(i) / CSincInterpolator::kPhases, CSincInterpolator::kCutoff));
    return h;
}

double ClampRatio(double ratio)
{
    if (!(ratio >= 0.0)) // negative or NaN
        return 0.0;
    return std::min(ratio, CSincInterpolator::kMaxRatio);
}

} // namespace

// --- CSincInterpolator ---------------------------------------------------

const float* CSincInterpolator::Kernel()
{
    static const std::array<float, kKernelSize> kernel = MakeKernel();
    return kernel.data();
}

CSincInterpolator::CSincInterpolator(CAData& source, int channels)
    : m_source(source), m_channels(channels == 1 ? 1 : 2)
{
    Kernel(); // the table is made here, on the GUI thread, never on the audio thread
}

void CSincInterpolator::SetPosition(double position)
{
    m_position = std::max(0.0, position);
    m_hasHistory = false;
    m_nextIndex = std::max(0, static_cast<int>(std::floor(m_position)) - kHalfWidth);
}

int CSincInterpolator::FramesPerPass(double position, double ratio)
{
    ratio = ClampRatio(ratio);
    // The pass spans [floor(p) - 15, ceil(p + n x ratio) + 15]: at most
    // kBufferFrames slots.
    const double base = std::floor(position);
    const double room = base + (kBufferFrames - 2 * kHalfWidth - 1) - position;
    long long n = ratio > 0.0 ? static_cast<long long>(std::floor(room / ratio)) : kBufferFrames;
    n = std::clamp<long long>(n, 1, kBufferFrames);
    while (n > 1 &&
           std::ceil(position + static_cast<double>(n) * ratio) - base + 2 * kHalfWidth + 1 > kBufferFrames)
        --n;
    return static_cast<int>(n);
}

int CSincInterpolator::Render(float* out, int count, double ratio)
{
    ratio = ClampRatio(ratio);
    int result = kReadOk;
    bool ended = false;
    while (count > 0) {
        const int n = std::min(count, FramesPerPass(m_position, ratio));
        const int r = RenderPass(out, n, ratio);
        if (r == kReadPlayEnded)
            ended = true;
        if (r != kReadOk || result == kReadOk)
            result = r;
        out += 2 * static_cast<size_t>(n);
        count -= n;
    }
    return ended ? kReadPlayEnded : result;
}

int CSincInterpolator::RenderPass(float* out, int count, double ratio)
{
    const double start = m_position;
    const double end = start + static_cast<double>(count) * ratio;
    const int first = static_cast<int>(std::floor(start)) - kHalfWidth;
    const int last = static_cast<int>(std::ceil(end)) + kHalfWidth;
    const int slots = last - first + 1; // <= kBufferFrames (FramesPerPass)
    float* const work = m_work;

    // a. Negative indices are silence; b. what the history holds is copied;
    // c. the rest is read from the source in one read.
    int index = first;
    const int zeroTo = std::min(last + 1, 0);
    if (index < zeroTo) {
        std::fill(work, work + 2 * static_cast<size_t>(zeroTo - index), 0.0f);
        index = zeroTo;
    }
    if (m_hasHistory && index <= m_historyLast) {
        if (index < m_historyFirst) {
            // Cannot happen while positions only grow; never read outside the history.
            std::fill(work + 2 * static_cast<size_t>(index - first),
                      work + 2 * static_cast<size_t>(m_historyFirst - first), 0.0f);
            index = m_historyFirst;
        }
        const int to = std::min(m_historyLast, last);
        std::memcpy(work + 2 * static_cast<size_t>(index - first),
                    m_history + 2 * static_cast<size_t>(index - m_historyFirst),
                    sizeof(float) * 2 * static_cast<size_t>(to - index + 1));
        index = to + 1;
    }
    int result = kReadOk;
    if (index <= last) {
        if (index != m_nextIndex) {
            // The source would land elsewhere than this slot: keep the slots
            // silent rather than play frames at the wrong place.
            std::fill(work + 2 * static_cast<size_t>(index - first), work + 2 * static_cast<size_t>(slots),
                      0.0f);
        } else {
            const int n = last - index + 1;
            float* dst = work + 2 * static_cast<size_t>(index - first);
            result = m_source.Read(n, dst);
            if (m_channels == 1) {
                for (int k = n - 1; k >= 0; --k)
                    dst[2 * k] = dst[2 * k + 1] = dst[k];
            }
            m_nextIndex = last + 1;
        }
    }

    // Each output frame: 15 taps on each side, no interpolation between table entries.
    const float* h = Kernel();
    for (int j = 0; j < count; ++j) {
        const double p = start + static_cast<double>(j) * ratio;
        const int i = static_cast<int>(p);
        const int g = static_cast<int>((p - i) * kPhases);
        const float* centre = work + 2 * static_cast<size_t>(i - first);
        float left = 0.0f;
        float right = 0.0f;
        for (int m = 0; m < kHalfWidth; ++m) {
            const float hr = h[kPhases - g + kPhases * m];
            const float* f = centre + 2 * (1 + m);
            left += hr * f[0];
            right += hr * f[1];
        }
        for (int m = 0; m < kHalfWidth; ++m) {
            const float hl = h[g + kPhases * m];
            const float* f = centre - 2 * m;
            left += hl * f[0];
            right += hl * f[1];
        }
        out[2 * j] = left;
        out[2 * j + 1] = right;
    }
    m_position = end;

    // The last 32 frames become the history; the next pass starts inside it.
    const int historyFirst = last - (kHistoryFrames - 1);
    for (int k = historyFirst; k <= last; ++k) {
        float* dst = m_history + 2 * static_cast<size_t>(k - historyFirst);
        if (k < first) {
            dst[0] = dst[1] = 0.0f; // only when a pass spans fewer than 32 slots, before index 0
        } else {
            dst[0] = work[2 * static_cast<size_t>(k - first)];
            dst[1] = work[2 * static_cast<size_t>(k - first) + 1];
        }
    }
    m_historyFirst = historyFirst;
    m_historyLast = last;
    m_hasHistory = true;
    return result;
}

// --- CAudioElement -------------------------------------------------------

namespace {

// Rendered at the instrument rate, with fade-in, stop fade, loop, loop
// tuning, equaliser and loop decay all on.
constexpr SRenderSettings kPlayingSettings{0, 1, 0, 0, 0, 0, 0, 0, 0, 1};

} // namespace

CAudioElement::CAudioElement(std::shared_ptr<CAStroke> stroke, IRealTimeNotify* listener, double outputRate)
    : m_stroke(std::move(stroke)), m_listener(listener), m_channels(m_stroke->GetChannels()),
      m_outputRate(outputRate)
{
    m_interpolator =
        std::make_unique<CSincInterpolator>(*m_stroke, m_channels > 1 ? 2 : 1); // as BeginStroke selects
    m_stroke->SetRenderSettings(kPlayingSettings);
    // The audio thread reads the copy: it must never wait for the disk. The
    // pages it plays are loaded here and kept ahead by the player.
    m_stroke->SetMediaLoading(false);
    BeginStroke(0, -1);
}

CAudioElement::~CAudioElement() = default;

void CAudioElement::BeginStroke(int startFrame, int length)
{
    m_startFrame = startFrame;
    m_stroke->BeginPlay(m_channels > 1 ? -1 : 0, startFrame, m_listener, length);
    m_interpolator->SetPosition(0.0);
    m_stroke->LoadMediaForPlay(m_stroke->ToSourcePosition(startFrame));
}

void CAudioElement::SetDetune(int cents)
{
    m_step = m_stroke->GetRate() * std::pow(2.0, cents / 1200.0) / m_outputRate;
}

void CAudioElement::Configure(int flag, int startFrame, int length, int semitones)
{
    m_transposition = std::pow(2.0, semitones * 100 / 1200.0);
    SRenderSettings s = m_stroke->GetRenderSettings();
    s.noLoop = flag != 0 ? 1 : 0;
    s.applyLoopDecay = 1;
    m_stroke->SetRenderSettings(s);
    BeginStroke(startFrame, length);
}

double CAudioElement::GetRatio() const
{
    return ClampRatio(m_transposition * m_step);
}

int CAudioElement::Render(float* out, int count)
{
    const int r = m_interpolator->Render(out, count, GetRatio());
    if (m_gain != 1.0) {
        for (size_t k = 0; k < 2 * static_cast<size_t>(std::max(count, 0)); ++k)
            out[k] = static_cast<float>(out[k] * m_gain);
    }
    return r;
}

bool CAudioElement::ApplyProjectChanges(const Project::CProject& project,
                                        const Project::CSyncDescriptor& changes)
{
    if (!m_stroke->ApplyProjectChanges(project, changes))
        return false;
    m_stroke->LoadMediaForPlay(m_stroke->ToSourcePosition(m_startFrame));
    return true;
}

void CAudioElement::AlignTo(const CAudioElement& playing)
{
    // Same index origin and the same position, fraction included: where the
    // two elements play the same audio they give the same samples.
    m_startFrame = playing.m_startFrame;
    m_interpolator->SetPosition(playing.m_interpolator->GetPosition());
    const long long frame = static_cast<long long>(m_startFrame) + m_interpolator->NextReadIndex();
    m_stroke->SetPosition(static_cast<int>(std::clamp<long long>(frame, INT32_MIN, INT32_MAX)));
}

} // namespace VAudio
