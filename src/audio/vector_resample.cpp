#include "audio/vector_resample.h"

#include <cmath>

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
    if (m_loopEnabled && m_shortLoopEnabled && m_settings.noLoopTuning == 0 && m_shortLoopLength > 0 &&
        r > 0) {
        // The short loop becomes a whole number of output frames; a loop too
        // short to hold one output frame is left untuned.
        const double x = m_shortLoopLength * d / r;
        const double n = std::floor(x + 0.5);
        if (n >= 1.0 && std::isfinite(x))
            d = d / (x / n);
    }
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
    // The row and the first source frame of output frame i; false when the
    // taps would reach outside the frames asked for (cannot happen with the margin).
    auto locate = [&](int i, const float*& row, const float*& src) {
        const double x = ToSourcePosition(i);
        const double fl = std::floor(x);
        int phase = static_cast<int>((x - fl) * SPolyphaseTable::kPhases);
        phase = std::min(std::max(phase, 0), SPolyphaseTable::kPhases - 1);
        const int64_t tap0 = static_cast<int64_t>(std::max(std::min(fl, 4e18), -4e18)) - 14;
        if (tap0 < first || tap0 + kTaps > end)
            return false;
        row = table.Row(phase);
        src = base + 2 * (tap0 - first);
        return true;
    };
    // Four output frames at a time: eight running sums, each summed in tap
    // order exactly as one frame alone, but independent of each other so
    // that the processor works on them side by side.
    constexpr int kBlock = 4;
    int i = c;
    for (; i + kBlock <= d; i += kBlock, out += 2 * kBlock) {
        const float* rows[kBlock];
        const float* srcs[kBlock];
        bool inside = true;
        for (int q = 0; q < kBlock; ++q)
            inside = locate(i + q, rows[q], srcs[q]) && inside;
        if (!inside) {
            for (int q = 0; q < kBlock; ++q) {
                float* o = out + 2 * q;
                if (!locate(i + q, rows[q], srcs[q])) {
                    o[0] = o[1] = 0.0f;
                    continue;
                }
                float l = 0.0f;
                float r = 0.0f;
                for (int k = 0; k < kTaps; ++k) {
                    l += rows[q][k] * srcs[q][2 * k];
                    r += rows[q][k] * srcs[q][2 * k + 1];
                }
                o[0] = l;
                o[1] = r;
            }
            continue;
        }
        float acc[2 * kBlock] = {};
        for (int k = 0; k < kTaps; ++k)
            for (int q = 0; q < kBlock; ++q) {
                // The product of two floats is exact in double; rounded it is the float product.
                acc[2 * q] += rows[q][k] * srcs[q][2 * k];
                acc[2 * q + 1] += rows[q][k] * srcs[q][2 * k + 1];
            }
        for (int q = 0; q < 2 * kBlock; ++q)
            out[q] = acc[q];
    }
    for (; i < d; ++i, out += 2) {
        const float* row = nullptr;
        const float* src = nullptr;
        if (!locate(i, row, src)) {
            out[0] = out[1] = 0.0f;
            continue;
        }
        float l = 0.0f;
        float r = 0.0f;
        for (int k = 0; k < kTaps; ++k) {
            l += row[k] * src[2 * k];
            r += row[k] * src[2 * k + 1];
        }
        out[0] = l;
        out[1] = r;
    }
}

void CVectorResample::Release()
{
    m_primary.Free();
    m_secondary.Free();
    CVectorBase::Release();
}

} // namespace VAudio
