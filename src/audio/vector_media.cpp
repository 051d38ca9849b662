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

int CVectorMedia::ReadParams(const Project::CProject& project, const Project::CSyncDescriptor&, int strokeId)
{
    if (m_buffer)
        return 0;
    const Project::CStroke* stroke = project.GetStroke(strokeId);
    if (!stroke)
        return 0;
    const double begin = stroke->GetParam(Project::StrokeParam::kBegin).GetNumber();
    const double end = stroke->GetParam(Project::StrokeParam::kEnd).GetNumber();
    const int range[2] = {ClampToInt(begin), ClampToInt(end)};
    m_buffer = CMediaBufferRef(GetMediaBuffer(m_path, range));
    if (m_buffer->GetStatus() != kMediaUsable)
        return 1;
    m_channels = m_buffer->GetChannels();
    m_peak = GetSourcePeakOfRange(begin, end);
    m_primary.SetHome(range[0]);
    m_primary.Reset();
    return 1;
}

float CVectorMedia::GetSourcePeakOfRange(double from, double to) const
{
    if (!m_buffer)
        return 2.0f;
    const double c = m_buffer->GetChannels();
    auto index = [](double v) -> int64_t {
        const double f = std::floor(v);
        if (!(f == f))
            return 0;
        return f > 9e18 ? INT64_MAX / 2 : f < -9e18 ? INT64_MIN / 2 : static_cast<int64_t>(f);
    };
    return m_buffer->PeakOfSamples(index(c * from + 0.5), index(c * to + 0.5));
}

bool CVectorMedia::Reserve(const int range[2])
{
    const int wider[2] = {range[0], range[1] > INT32_MAX - 128 ? INT32_MAX : range[1] + 128};
    return CVectorBase::Reserve(wider);
}

void CVectorMedia::Compute(CFrameCache& cache, int c, int d)
{
    if (m_buffer)
        m_buffer->ReadStereo(c, d - c, cache.At(c));
    else
        std::fill(cache.At(c), cache.At(c) + 2 * static_cast<int64_t>(d - c), 0.0f);
}

} // namespace VAudio
