#include "audio/thumbnails.h"

#include "audio/min_max.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "audio/vector_base.h"

namespace VAudio {

CAThumbBase::SPlan::SPlan(int frames)
{
    const float byFrames = static_cast<float>(std::max(frames, 0)) / kFramesPerPointMin;
    count = static_cast<unsigned>(std::min(static_cast<float>(kMaxPoints), byFrames));
    fpp = count > 0 ? static_cast<float>(frames) / static_cast<float>(count) : 0.0f;
}

void CAThumbBase::BuildPoints()
{
    const int frames = ThumbFrameCount();
    const SPlan plan(frames);
    const unsigned count = plan.count;
    m_points.assign(count, SPoint());
    m_firstComputed = 0;
    m_fpp = plan.fpp;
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
            const int range[2] = {plan.From(i), plan.To(i)};
            SPoint& p = m_points[i];
            ThumbExactMinMax(range, p.mins, p.maxs);
            p.computed = true;
        }
    }
    m_built = true;
}

void CAThumbBase::AdoptPoints(std::vector<SPoint> points, float fpp)
{
    m_points = std::move(points);
    m_fpp = fpp;
    m_firstComputed = 0;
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
    if (m_awaiting && !IsBuilt()) {
        // What the points will answer is not there yet: no data, and the
        // file is not read meanwhile. Short ranges are read as they will be.
        const SPlan plan(GetEndFrame());
        if (plan.count > 0 && static_cast<float>(length) / plan.fpp > 0.75f) {
            mins[0] = mins[1] = 2.0f;
            maxs[0] = maxs[1] = -2.0f;
            return 0;
        }
    }
    const int r =
        RangeMinMax(range[0], static_cast<int>(std::clamp<int64_t>(length, 0, INT_MAX)), mins, maxs);
    (void)r;
    return 0;
}

float CAThumbFile::GetPeak()
{
    if (m_hasPeak)
        return m_peak;
    if (m_awaiting)
        return 1.0f;
    return CAFile::GetPeak();
}

void CAThumbFile::Adopt(SBuilt&& built)
{
    AdoptPoints(std::move(built.points), built.fpp);
    m_peak = built.peak;
    m_hasPeak = true;
    m_awaiting = false;
}

bool CAThumbFile::ComputePoints(CMediaBuffer* buffer, int frames, SBuilt& out,
                                const std::function<bool()>& keepGoing)
{
    // Every value below is what BuildPoints and GetPeak compute frame range
    // by frame range (CAFile::GetMinMax, ScanMinMax), met in the same order:
    // each point's minima and maxima, and those of the whole file, take the
    // frames one after another from the first on, so even the sign of a zero
    // comes out the same. Only the file is read once instead of once a point.
    const SPlan plan(frames);
    out.points.assign(plan.count, SPoint());
    out.fpp = plan.fpp;
    out.peak = 0.0f;
    out.complete = false;
    const int c = std::clamp(buffer->GetChannels(), 0, 2);
    float lo[2] = {2.0f, 2.0f};
    float hi[2] = {-2.0f, -2.0f};
    auto peak = [&] {
        float p = 0.0f;
        for (int ch = 0; ch < std::max(c, 1); ++ch)
            p = std::max({p, std::abs(lo[ch]), std::abs(hi[ch])});
        return p;
    };
    const int64_t fileFrames = buffer->GetFileFrames();
    if (buffer->GetStatus() != kMediaUsable || buffer->GetIndexShift() == 0 || frames <= 0) {
        // Nothing to read a part at a time: range by range, as BuildPoints does.
        for (unsigned i = 0; i < plan.count; ++i) {
            if (!keepGoing())
                return false;
            SPoint& p = out.points[i];
            ScanMinMax(buffer, plan.From(i), plan.To(i), p.mins, p.maxs);
            p.computed = true;
        }
        ScanMinMax(buffer, 0, frames, lo, hi);
        out.peak = peak();
        out.complete = true;
        return true;
    }
    // A point that reaches past the end of the file counts the frames beyond as 0.
    for (unsigned i = plan.count; i-- > 0 && plan.To(i) > fileFrames;)
        for (int ch = 0; ch < c; ++ch)
            out.points[i].mins[ch] = out.points[i].maxs[ch] = 0.0f;
    const int64_t end = std::min<int64_t>(frames, fileFrames);
    unsigned open = 0; // the first point not yet seen to its last frame
    auto visit = [&](const float* s, int64_t first, int64_t n) {
        FoldMinMax(s, n, c, c, lo, hi);
        const int64_t last = first + n;
        // Points begin and end in index order; neighbours may share a frame or two.
        for (unsigned i = open; i < plan.count && plan.From(i) < last; ++i) {
            SPoint& p = out.points[i];
            const int64_t a = std::max<int64_t>(plan.From(i), first);
            const int64_t b = std::min<int64_t>(plan.To(i), last);
            FoldMinMax(s + (a - first) * c, b - a, c, c, p.mins, p.maxs);
        }
        while (open < plan.count && plan.To(open) <= last)
            out.points[open++].computed = true;
    };
    CMediaBufferPool& pool = CMediaBufferPool::Get();
    for (int64_t f = 0; f < end;) {
        if (!keepGoing())
            return false;
        // A part at a time: a load of this file on another thread waits for one part at most.
        const int64_t to = std::min<int64_t>(end, f + kComputePartFrames);
        if (pool.Scan(buffer, f, to, visit) != kMediaUsable) {
            out.peak = peak();
            return false;
        }
        f = to;
    }
    for (SPoint& p : out.points)
        p.computed = true;
    out.peak = peak();
    out.complete = true;
    return true;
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
