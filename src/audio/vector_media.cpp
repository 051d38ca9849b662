/*
 * Supplies a stroke's source frames from the shared buffer of its media file. ReadParams binds
 * that buffer once, and the sample data is read later, by Compute, the peak scan or LoadSource.
 * m_loading chooses whether Compute and the peak scan load pages themselves or use the buffer as
 * it stands.
 */
#include "audio/vector_media.h"

#include <cmath>

#include "project/param_tables.h"
#include "project/project.h"

namespace VAudio {

CVectorMedia::CVectorMedia(const wxString& path, const char* owner)
    : CVectorBase(kCacheContinue2, owner), m_path(path)
{
}

bool CVectorMedia::IsMediaValid() const
{
    return m_buffer && m_buffer->GetStatus() == kMediaUsable;
}

double CVectorMedia::GetOutputRate() const
{
    return m_buffer ? static_cast<double>(m_buffer->GetRate()) : 0.0;
}

int CVectorMedia::GetChannels() const
{
    return m_buffer ? m_buffer->GetChannels() : 0;
}

int CVectorMedia::GetSourceBitDepth() const
{
    return m_buffer ? m_buffer->GetBitsPerSample() : 0;
}

// Returns 1 only for the call that binds the buffer, even if the file turns out unusable; that
// buffer stays bound and is not tried again. Begin and end are taken at that moment, so later
// edits to them do not reach this stage.
int CVectorMedia::ReadParams(const Project::CProject& project, const Project::CSyncDescriptor&, int strokeId)
{
    if (m_buffer)
        return 0;
    const Project::CStroke* stroke = project.GetStroke(strokeId);
    if (!stroke)
        return 0;
    const double begin = stroke->GetParam(Project::StrokeParam::kBegin).GetNumber();
    const double end = stroke->GetParam(Project::StrokeParam::kEnd).GetNumber();
    // Pages are loaded when frames are computed: binding a stroke that spans
    // a whole long file reads nothing.
    const int none[2] = {0, 0};
    m_buffer = CMediaBufferRef(GetMediaBuffer(m_path, none));
    if (m_buffer->GetStatus() != kMediaUsable)
        return 1;
    m_channels = m_buffer->GetChannels();
    m_begin = begin;
    m_end = end;
    m_peakKnown = false;
    m_primary.SetHome(ClampToInt(begin));
    m_primary.Reset();
    return 1;
}

float CVectorMedia::GetSourcePeak() const
{
    // Until the media is usable nothing is remembered, and the initial peak of 1 is returned.
    if (!m_peakKnown && m_buffer && m_buffer->GetStatus() == kMediaUsable) {
        m_peak = GetSourcePeakOfRange(m_begin, m_end);
        m_peakKnown = true;
    }
    return m_peak;
}

float CVectorMedia::GetSourcePeakOfRange(double from, double to) const
{
    if (!m_buffer)
        return 2.0f;
    const double c = m_buffer->GetChannels();
    // NaN becomes 0, and huge values stop at half the 64-bit range, so the distance between two
    // indexes still fits.
    auto index = [](double v) -> int64_t {
        const double f = std::floor(v);
        if (!(f == f))
            return 0;
        return f > 9e18 ? INT64_MAX / 2 : f < -9e18 ? INT64_MIN / 2 : static_cast<int64_t>(f);
    };
    // Positions become interleaved sample indexes, rounded to nearest: 100.25 in stereo gives 201.
    const int64_t a = index(c * from + 0.5);
    const int64_t b = index(c * to + 0.5);
    return m_loading ? ScanPeak(m_buffer.Get(), a, b) : m_buffer->PeakOfSamples(a, b);
}

void CVectorMedia::LoadSource(double from, double to) const
{
    // Written as a negation so that NaN is refused as well as an empty range. The bounds then
    // widen to whole frames: 10.2 to 20.1 loads [10, 21).
    if (!m_buffer || !(from < to))
        return;
    const int a = ClampToInt(std::floor(from));
    const int b = ClampToInt(std::ceil(to));
    LoadMedia(m_buffer.Get(), a, b);
}

bool CVectorMedia::Reserve(const int range[2])
{
    // Reserves 128 frames beyond the end, stopping at INT32_MAX so the sum cannot overflow.
    const int wider[2] = {range[0], range[1] > INT32_MAX - 128 ? INT32_MAX : range[1] + 128};
    return CVectorBase::Reserve(wider);
}

void CVectorMedia::Compute(CFrameCache& cache, int c, int d)
{
    // Loading and reading go together: another stroke's load on another
    // thread cannot drop these pages in between.
    if (m_buffer && m_loading)
        LoadAndReadStereo(m_buffer.Get(), c, d - c, cache.At(c));
    else if (m_buffer)
        m_buffer->ReadStereo(c, d - c, cache.At(c));
    else
        std::fill(cache.At(c), cache.At(c) + 2 * static_cast<int64_t>(d - c), 0.0f);
}

void CVectorMedia::Release()
{
    m_primary.Free();
    m_secondary.Free();
    CVectorBase::Release();
}

} // namespace VAudio
