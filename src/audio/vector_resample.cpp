#include "audio/vector_resample.h"

#include <cmath>

#include "audio/float4.h"
#include "audio/vector_media.h"
#include "project/param_tables.h"
#include "project/project.h"

namespace VAudio {

namespace {
constexpr int kMargin = SPolyphaseTable::kTaps / 2 + 1; // 16
}

CVectorResample::CVectorResample(CVectorMedia* media, const char* owner)
    : CVectorBase(kCacheContinue, owner), m_table(&PolyphaseTableFor(44100.0))
{
    SetSource(media);
}

CVectorMedia* CVectorResample::Media() const
{
    return static_cast<CVectorMedia*>(m_source);
}

double CVectorResample::GetOutputRate() const
{
    return m_source ? m_source->GetOutputRate() / m_ratio : 0.0;
}

void CVectorResample::ComputeRate()
{
    const double r = m_source ? m_source->GetOutputRate() : 0.0;
    m_table = &PolyphaseTableFor(r);
    double d;
    if (m_settings.resampleMode == 0)
        d = kInstrumentRate;
    else if (m_settings.resampleMode == 2)
        d = 32.0 * r;
    else
        d = r;
    // The short loop becomes a whole number of output frames; a loop too
    // short to hold one output frame is left untuned.
    if (m_loopEnabled && m_shortLoopEnabled && m_settings.noLoopTuning == 0)
        d = Kestor::Codec::ShortLoopTunedRate(r, d, m_shortLoopLength);
    // Without a readable source there is no rate to convert: frames pass 1:1.
    m_ratio = r > 0 && d > 0 && std::isfinite(r / d) ? r / d : 1.0;
}

int CVectorResample::ApplyRenderSettings(const SRenderSettings& settings)
{
    const int r = m_source ? m_source->ApplyRenderSettings(settings) : 0;
    if (settings.resampleMode == m_settings.resampleMode &&
        settings.noLoopTuning == m_settings.noLoopTuning &&
        settings.nearestSample == m_settings.nearestSample) {
        m_settings = settings;
        return r;
    }
    const bool nearestChanged = settings.nearestSample != m_settings.nearestSample;
    const double oldRatio = m_ratio;
    m_settings = settings;
    ComputeRate();
    if (nearestChanged || m_ratio != oldRatio) {
        Reset();
        return 1;
    }
    return 0;
}

int CVectorResample::ReadParams(const Project::CProject& project, const Project::CSyncDescriptor& changes,
                                int strokeId)
{
    using namespace Project;
    const int r = m_source ? m_source->ReadParams(project, changes, strokeId) : 0;
    if (r != 1 && !changes.IsStrokeParamChanged(StrokeParam::kLoopEnabled) &&
        !changes.IsStrokeParamChanged(StrokeParam::kShortLoopEnabled) &&
        !changes.IsStrokeParamChanged(StrokeParam::kLoopLengthShort) &&
        !changes.IsStrokeParamChanged(StrokeParam::kStart))
        return r;
    const CStroke* stroke = project.GetStroke(strokeId);
    if (!stroke)
        return r;
    const double oldStart = m_start;
    const double oldRatio = m_ratio;
    m_loopEnabled = stroke->GetParam(StrokeParam::kLoopEnabled).GetNumber() != 0;
    m_shortLoopEnabled = stroke->GetParam(StrokeParam::kShortLoopEnabled).GetNumber() != 0;
    m_shortLoopLength = stroke->GetParam(StrokeParam::kLoopLengthShort).GetNumber();
    m_start = stroke->GetParam(StrokeParam::kStart).GetNumber();
    ComputeRate();
    if (r == 0 && m_start == oldStart && m_ratio == oldRatio)
        return 0;
    Reset();
    return 1;
}

double CVectorResample::ToSourcePosition(int frame) const
{
    return m_ratio == 1.0 ? m_start + frame : m_start + frame * m_ratio;
}

int CVectorResample::ToFrame(double x) const
{
    const double v = m_ratio == 1.0 ? x - m_start : (x - m_start) / m_ratio;
    return ClampToInt(std::round(v));
}

double CVectorResample::ToSourceLength(int frames) const
{
    return frames * m_ratio;
}

int CVectorResample::ToOutputLength(double x) const
{
    const double v = std::max(0.0, x);
    return ClampToInt(m_ratio == 1.0 ? v + 0.5 : v / m_ratio + 0.5);
}

void CVectorResample::SourceRange(int c, int d, int range[2]) const
{
    range[0] = ClampToInt(ToSourcePosition(c) - kMargin);
    range[1] = ClampToInt(ToSourcePosition(d) + kMargin);
}

bool CVectorResample::Reserve(const int range[2])
{
    int source[2];
    SourceRange(range[0], range[1], source);
    bool grew = m_source ? m_source->Reserve(source) : false;
    const int64_t length = static_cast<int64_t>(range[1]) - range[0];
    if (length > 0 && length <= kMaxContinuedFrames)
        grew = m_primary.Reserve(static_cast<int>(length)) || grew;
    return grew;
}

void CVectorResample::Compute(CFrameCache& cache, int c, int d)
{
    int source[2];
    SourceRange(c, d, source);
    if (source[1] <= source[0] || !m_source) {
        std::fill(cache.At(c), cache.At(c) + 2 * static_cast<int64_t>(d - c), 0.0f);
        return;
    }
    m_source->Fill(source);
    const CFrameCache& media = m_source->GetPrimary();
    const int64_t first = media.GetFirst();
    const int64_t end = media.GetEnd();
    const float* base = media.At(media.GetFirst());
    float* out = cache.At(c);
    if (m_settings.nearestSample == 1 || m_ratio == 1.0) {
        for (int i = c; i < d; ++i, out += 2) {
            const double x = std::floor(ToSourcePosition(i) + 0.5);
            const int64_t f = static_cast<int64_t>(std::max(std::min(x, 4e18), -4e18));
            if (f >= first && f < end) {
                out[0] = base[2 * (f - first)];
                out[1] = base[2 * (f - first) + 1];
            } else {
                out[0] = out[1] = 0.0f;
            }
        }
        return;
    }
    const SPolyphaseTable& table = *m_table;
    constexpr int kTaps = SPolyphaseTable::kTaps;
    // The row and the first source frame (as an index into the media
    // frames) of output frame i; false when the taps would reach outside
    // the frames asked for (cannot happen with the margin).
    const auto locate = [&](int i, const float*& row, int64_t& at) {
        const double x = CVectorResample::ToSourcePosition(i);
        const double fl = std::floor(x);
        int phase = static_cast<int>((x - fl) * SPolyphaseTable::kPhases);
        phase = std::min(std::max(phase, 0), SPolyphaseTable::kPhases - 1);
        const int64_t tap0 = static_cast<int64_t>(std::max(std::min(fl, 4e18), -4e18)) - 14;
        row = table.Row(phase);
        at = tap0 - first;
        return (tap0 >= first) & (tap0 + kTaps <= end);
    };
    // One frame alone, its two sums in tap order.
    const auto single = [&](int i, float* o) {
        const float* row = nullptr;
        int64_t at = 0;
        if (!locate(i, row, at)) {
            o[0] = o[1] = 0.0f;
            return;
        }
        const float* src = base + 2 * at;
        float l = 0.0f;
        float r = 0.0f;
        for (int k = 0; k < kTaps; ++k) {
            // The product of two floats is exact in double; rounded it is the float product.
            l += row[k] * src[2 * k];
            r += row[k] * src[2 * k + 1];
        }
        o[0] = l;
        o[1] = r;
    };
    // Eight output frames at a time, two to a register: the lanes hold left
    // and right of one frame and left and right of the next, so that each
    // lane is one output sample, summed in tap order exactly as the frame
    // alone, and a register is the two frames' place in the output. A
    // frame's two samples at tap k share its coefficient, taken twice.
    constexpr int kPairs = 4;
    constexpr int kBlock = 2 * kPairs;
    static_assert(kTaps % 4 == 2, "taps in fours, then two");
    int i = c;
    // Positions grow with the frame (the ratio is above 0), so the block's
    // taps stay inside when its first and last frames' do. Below 2^51 in
    // size a position's floor is its truncation, one less when that lies
    // above it, and its fraction x - floor(x) is exact: the same row and
    // first tap as the frame alone.
    constexpr double kExact = 2251799813685248.0; // 2^51
    const auto fastFloor = [](double x) {
        const int64_t t = static_cast<int64_t>(x);
        return t - (static_cast<double>(t) > x);
    };
    for (; i + kBlock <= d; i += kBlock, out += 2 * kBlock) {
        const float* rows[kBlock];
        const float* srcs[kBlock];
        const double x0 = CVectorResample::ToSourcePosition(i);
        const double x1 = CVectorResample::ToSourcePosition(i + kBlock - 1);
        bool inside = m_ratio > 0 && x0 >= -kExact && x1 <= kExact;
        if (inside) {
            const int64_t tap0 = fastFloor(x0) - 14;
            inside = tap0 >= first && fastFloor(x1) - 14 + kTaps <= end;
        }
        if (!inside) {
            for (int q = 0; q < kBlock; ++q)
                single(i + q, out + 2 * q);
            continue;
        }
        for (int q = 0; q < kBlock; ++q) {
            const double x = CVectorResample::ToSourcePosition(i + q);
            const int64_t fl = fastFloor(x);
            rows[q] = table.Row(static_cast<int>((x - static_cast<double>(fl)) * SPolyphaseTable::kPhases));
            srcs[q] = base + 2 * (fl - 14 - first);
        }
        Float4 acc[kPairs] = {};
        for (int k = 0; k < kTaps; k += 4)
            for (int p = 0; p < kPairs; ++p) {
                // Taps k to k + 3 of both frames: coefficients of four taps
                // from each row (the rows hold 32, so the last two taps'
                // four are there, their zeros unused), samples of two taps
                // (l r l r) from each frame's source.
                const Float4 coefA = LoadFloat4(rows[2 * p] + k);
                const Float4 coefB = LoadFloat4(rows[2 * p + 1] + k);
                const Float4 a = LoadFloat4(srcs[2 * p] + 2 * k);
                const Float4 b = LoadFloat4(srcs[2 * p + 1] + 2 * k);
                acc[p] += __builtin_shufflevector(coefA, coefB, 0, 0, 4, 4) *
                          __builtin_shufflevector(a, b, 0, 1, 4, 5);
                acc[p] += __builtin_shufflevector(coefA, coefB, 1, 1, 5, 5) *
                          __builtin_shufflevector(a, b, 2, 3, 6, 7);
                if (k + 2 < kTaps) {
                    const Float4 a2 = LoadFloat4(srcs[2 * p] + 2 * k + 4);
                    const Float4 b2 = LoadFloat4(srcs[2 * p + 1] + 2 * k + 4);
                    acc[p] += __builtin_shufflevector(coefA, coefB, 2, 2, 6, 6) *
                              __builtin_shufflevector(a2, b2, 0, 1, 4, 5);
                    acc[p] += __builtin_shufflevector(coefA, coefB, 3, 3, 7, 7) *
                              __builtin_shufflevector(a2, b2, 2, 3, 6, 7);
                }
            }
        for (int p = 0; p < kPairs; ++p)
            StoreFloat4(out + 4 * p, acc[p]);
    }
    for (; i < d; ++i, out += 2)
        single(i, out);
}

void CVectorResample::Release()
{
    m_primary.Free();
    m_secondary.Free();
    CVectorBase::Release();
}

} // namespace VAudio
