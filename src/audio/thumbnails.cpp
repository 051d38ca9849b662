#include "audio/thumbnails.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "audio/vector_base.h"

namespace VAudio {

void CAThumbBase::BuildPoints()
{
    const int frames = ThumbFrameCount();
    const float byFrames = static_cast<float>(std::max(frames, 0)) / kFramesPerPointMin;
    const unsigned count = static_cast<unsigned>(std::min(static_cast<float>(kMaxPoints), byFrames));
    m_points.assign(count, SPoint());
    m_firstComputed = 0;
    m_fpp = count > 0 ? static_cast<float>(frames) / static_cast<float>(count) : 0.0f;
    if (count > 0) {
        const int s = ThumbStartOffset();
        if (s != 0) {
            const int k = static_cast<int>(8192.0f / m_fpp + 0.5f);
            const int64_t g = s < frames - 1 ? s : frames - 1;
            const int64_t j = static_cast<int64_t>((static_cast<double>(count) - 1) * g / frames) - k;
            if (j > 0)
                m_firstComputed = static_cast<unsigned>(std::min<int64_t>(j, count));
        }
        for (unsigned i = m_firstComputed; i < count; ++i) {
            const float a = static_cast<float>(i) * m_fpp;
            const int from = static_cast<int>(a);
            const int to = static_cast<int>(static_cast<float>(from) + m_fpp);
            const int range[2] = {from, to};
            SPoint& p = m_points[i];
            ThumbExactMinMax(range, p.mins, p.maxs);
            p.computed = true;
        }
    }
    m_built = true;
}

int CAThumbBase::RangeMinMax(int from, int length, float* mins, float* maxs)
{
    const unsigned count = GetPointCount();
    if (!m_alwaysUsePoints && (count == 0 || static_cast<float>(length) / m_fpp <= 0.75f)) {
        const int range[2] = {
            from, static_cast<int>(std::min<int64_t>(static_cast<int64_t>(from) + length, INT_MAX))};
        return ThumbExactMinMax(range, mins, maxs);
    }
    for (int c = 0; c < 2; ++c) {
        mins[c] = 2.0f;
        maxs[c] = -2.0f;
    }
    const double frames = ThumbFrameCount();
    if (count == 0 || frames <= 0)
        return 0;
    const double first = std::floor((count - 1.0) * from / frames);
    const double last = std::floor((count - 1.0) * (static_cast<double>(from) + length) / frames);
    if (first < 0 || first >= count || last < 0 || last >= count || last < first)
        return 0;
    const int channels = std::clamp(ThumbChannels(), 1, 2);
    for (unsigned i = static_cast<unsigned>(first); i <= static_cast<unsigned>(last); ++i)
        for (int c = 0; c < channels; ++c) {
            mins[c] = std::min(mins[c], m_points[i].mins[c]);
            maxs[c] = std::max(maxs[c], m_points[i].maxs[c]);
        }
    return 0;
}

int CAThumbFile::GetMinMax(const int range[2], float* mins, float* maxs)
{
    const int64_t length = static_cast<int64_t>(range[1]) - range[0];
    const int r =
        RangeMinMax(range[0], static_cast<int>(std::clamp<int64_t>(length, 0, INT_MAX)), mins, maxs);
    (void)r;
    return 0;
}

CAThumbStroke::CAThumbStroke(std::shared_ptr<CAStroke> handle, const SRenderSettings& settings,
                             double sourcePosition)
    : m_handle(std::move(handle))
{
    // The settings first: the offset is counted in the frames they render at.
    if (!(settings == m_handle->GetRenderSettings()))
        m_handle->SetRenderSettings(settings);
    m_offset = m_handle->ToFrame(sourcePosition);
    m_handle->SetPosition(m_offset);
    BuildPoints();
    m_alwaysUsePoints = true;
}

int CAThumbStroke::Begin(int channel, int frame)
{
    m_position = frame;
    m_fraction = 0.0f;
    return m_handle->Begin(channel, frame);
}

int CAThumbStroke::ThumbExactMinMax(const int range[2], float* mins, float* maxs)
{
    const int r = m_handle->GetMinMax(range, mins, maxs);
    m_position = m_handle->GetPosition();
    return r;
}

int CAThumbStroke::Advance(double frames, float* mins, float* maxs)
{
    const double total = m_fraction + frames;
    const double n = std::floor(total);
    m_fraction = static_cast<float>(total - n);
    int64_t from = m_position;
    int64_t to = from + ClampToInt(n);
    const int64_t end = m_handle->GetPlayEndFrame();
    from = std::min(from, end - 1);
    to = std::min(to, end);
    m_position = static_cast<int>(std::clamp<int64_t>(to, INT_MIN, INT_MAX));
    if (to == from || from < 0 || to > end || to < from) {
        mins[0] = 0.0f;
        maxs[0] = 0.0f;
        return 0;
    }
    const int r = RangeMinMax(static_cast<int>(from), static_cast<int>(to - from), mins, maxs);
    m_position = static_cast<int>(std::clamp<int64_t>(to, INT_MIN, INT_MAX));
    return r;
}

} // namespace VAudio
