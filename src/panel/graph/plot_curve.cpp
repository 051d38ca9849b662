/*
 * Turns one curve's audio into pixel points and draws it, together with the shading where audio is
 * absent and the labels of the axes. SetSize and SetRange fix the geometry; ComputePoints then
 * fills m_points through SampleWaveform or SampleEnvelope and derives the empty areas. For
 * waveform modes BuildRegions has to follow, since it splits the x range found in the points and
 * Draw colours by its regions. Points are relative to a lane's left edge and vertical middle. Each
 * lane owns a block of twice m_width points, and m_count is the number used per lane.
 */
#include "panel/graph/plot_curve.h"

#include "audio/thumbnails.h"
#include "panel/graph/plot_source.h"
#include "panel/graph/plot_text.h"
#include "widgets/gui_style.h"

#include <wx/dc.h>
#include <wx/graphics.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// A min/max answer for a channel that has no data: the reads start from these.
constexpr float kNoMin = 2.0f;
constexpr float kNoMax = -2.0f;

// An untouched pair is 2 and -2, so its minimum exceeds its maximum and it counts as empty.
// Silence, 0 and 0, counts as data.
bool HasData(float min, float max)
{
    return min <= max;
}

// Switches a graphics context's smoothing off while it lives, so that the
// curve's 1-px lines fall on whole pixels.
class CCrispLines {
public:
    explicit CCrispLines(wxDC& dc) : m_gc(dc.GetGraphicsContext())
    {
        // A DC without a graphics context has nothing to switch, so both the constructor and the
        // destructor then do nothing.
        if (m_gc) {
            m_antialias = m_gc->GetAntialiasMode();
            m_interpolation = m_gc->GetInterpolationQuality();
            m_gc->SetAntialiasMode(wxANTIALIAS_NONE);
            m_gc->SetInterpolationQuality(wxINTERPOLATION_NONE);
        }
    }
    ~CCrispLines()
    {
        if (m_gc) {
            m_gc->SetAntialiasMode(m_antialias);
            m_gc->SetInterpolationQuality(m_interpolation);
        }
    }
    // A copy would restore the old modes a second time, possibly while the curve is still being
    // drawn.
    CCrispLines(const CCrispLines&) = delete;
    CCrispLines& operator=(const CCrispLines&) = delete;

private:
    // Borrowed from the DC, which therefore has to outlive this object.
    wxGraphicsContext* m_gc;
    wxAntialiasMode m_antialias = wxANTIALIAS_DEFAULT;
    wxInterpolationQuality m_interpolation = wxINTERPOLATION_DEFAULT;
};

} // namespace

wxColour PlotCurveColour(int index)
{
    switch (index) {
    case 0:
        return wxColour(234, 136, 54);
    case 1:
        return wxColour(140, 81, 32);
    case 2:
        return wxColour(153, 0, 0);
    case 4:
        return wxColour(3, 213, 3);
    case 5:
        return wxColour(172, 183, 192);
    // An index without a case of its own, such as 3 or a negative one, gives dark grey.
    default:
        return wxColour(65, 65, 65);
    }
}

CPlotCurve::CPlotCurve(const SPlotCurveSpec& spec, std::shared_ptr<VAudio::CAData> source, int laneCount)
    : m_source(std::move(source)), m_laneCount(std::clamp(laneCount, 1, 2)), m_spec(spec)
{
    // Mode 2 draws the extremes over both channels, and StoreEnvelopeColumn gathers them lane by
    // lane. A two-channel source therefore gets two lanes even when one was asked for.
    if (m_spec.mode == 2 && m_laneCount == 1 && m_source && m_source->GetChannels() == 2)
        m_laneCount = 2;
    ResetColour();
}

// Restores the colours of the spec after SetColour, which gives the three pens one and the same
// colour.
void CPlotCurve::ResetColour()
{
    const wxColour main = PlotCurveColour(m_spec.colour);
    m_main = wxPen(main, 1);
    m_dimMain = wxPen(ScaleColourDarker(main, 0.7f), 1);
    m_dimSecond = wxPen(ScaleColourDarker(PlotCurveColour(m_spec.secondColour), 0.7f), 1);
}

// The width is also the stride of m_points, so after a change of width ComputePoints has to run
// before the next Draw. A negative size becomes 0, for which no points are made.
void CPlotCurve::SetSize(int width, int laneHeight)
{
    m_width = std::max(width, 0);
    m_laneHeight = std::max(laneHeight, 0);
}

void CPlotCurve::SetRange(int first, int last, float yMin, float yMax)
{
    // The offset is added in 64 bits and the sum limited to int, so a view near the end of the
    // range cannot wrap around.
    m_frameFirst = Plot::ClampToInt(static_cast<int64_t>(first) + m_spec.offset);
    m_frameLast = Plot::ClampToInt(static_cast<int64_t>(last) + m_spec.offset);
    // A flat Y range would divide by zero: it draws as the narrowest one.
    const float span = yMax - yMin;
    // A range of -1 to 1 gives a scale of 1, and -0.5 to 0.5 gives 2. An inverted or non-finite
    // span falls back to the narrowest range too.
    m_yScale = span > 0.0f && std::isfinite(span) ? 2.0f / span : 2.0f / 1e-6f;
}

// Limits the envelope lines to these pixels; waveform modes take their spans from BuildRegions
// instead. Equal ends make DrawEnvelopeLine draw nothing.
void CPlotCurve::SetHighlight(int firstPixel, int lastPixel)
{
    m_highlightFirst = firstPixel;
    m_highlightLast = lastPixel;
    m_highlightSet = true;
}

void CPlotCurve::SetColour(const wxColour& colour)
{
    m_main = wxPen(colour, 1);
    m_dimMain = wxPen(colour, 1);
    m_dimSecond = wxPen(colour, 1);
}

// Modes 4 and 5 are tied to one channel whatever the lane. Otherwise the lane number is limited to
// the channels there are, so a second lane on a mono source repeats channel 0.
int CPlotCurve::SourceChannelOf(int lane) const
{
    const int channels = m_source ? std::clamp(m_source->GetChannels(), 1, 2) : 1;
    switch (m_spec.mode) {
    case 4:
        return 0;
    case 5:
        return 1;
    default:
        return std::min(lane, channels - 1);
    }
}

// Returns rows relative to the lane's middle. With scale 1, a lane of 100 and factor -0.5, a value
// of 0.5 gives -25, which is upwards because y grows downwards.
int CPlotCurve::PointY(float value, float factor) const
{
    return Plot::TruncToPixel(static_cast<double>(value * m_yScale * static_cast<float>(m_laneHeight) * factor));
}

void CPlotCurve::ComputePoints()
{
    // Two points for each column and lane: 2 lanes of 300 pixels need 1200. The buffer is not
    // shrunk, and old points may remain in it, so readers must stop at m_count.
    const size_t needed = static_cast<size_t>(m_laneCount) * static_cast<size_t>(m_width) * 2;
    if (m_points.size() < needed || m_points.empty())
        m_points.assign(needed, wxPoint(0, 0));
    m_count = 0;
    m_missing = false;
    m_columnPairs = false;
    // Read first: audio that arrives while the points are computed makes
    // them count as computed from less than the source holds.
    m_computed = true;
    m_dataSignature = m_source ? Plot::ReadSourceState(*m_source).signature : 0;
    m_noAudio1 = wxRect();
    m_noAudio2 = wxRect();
    if (m_width <= 0)
        return;
    // A view of no frames counts as one frame wide.
    const double frames = std::max<double>(static_cast<double>(m_frameLast) - m_frameFirst, 1.0);
    // Source frames per pixel. 1000 frames over 500 pixels give 2.0, which still draws single
    // frames; anything above that draws a minimum and a maximum per column.
    const double spp = frames / m_width;
    // A thumbnail whose points are still being computed is not read where
    // it would answer from them: the lane stays empty until they are there
    // (the plot looks again), and the file is never scanned meanwhile.
    const auto* thumb = dynamic_cast<const VAudio::CAThumbBase*>(m_source.get());
    // Envelopes ask for minima and maxima at any zoom, waveforms only above two frames per pixel,
    // so an unbuilt thumbnail holds back envelopes always and waveforms only when zoomed out.
    const bool envelope = m_spec.mode == 1 || m_spec.mode == 2;
    if (thumb && !thumb->IsBuilt() && (spp > 2.0 || envelope)) {
        m_missing = true;
        // With no points yet this marks the whole lane as empty.
        ComputeNoAudio(spp);
        return;
    }
    if (m_source) {
        switch (m_spec.mode) {
        case 0:
        case 3:
        case 4:
        case 5:
            SampleWaveform(spp);
            break;
        case 1:
        case 2:
            SampleEnvelope(spp);
            break;
        default:
            break;
        }
    }
    ComputeNoAudio(spp);
}

// Fills m_points with either a low and high pair per column or one point per frame, depending on
// the zoom. Both ways use the same m_count for the lanes they fill.
void CPlotCurve::SampleWaveform(double spp)
{
    VAudio::CAData& source = *m_source;
    const int mode = m_spec.mode;
    // -1 reads both channels: mode 3 needs them to choose between, and mode 0 when it has two
    // lanes.
    const int channel = mode == 3 ? -1 : mode == 4 ? 0 : mode == 5 ? 1 : (m_laneCount != 1 ? -1 : 0);
    source.Begin(channel, m_frameFirst);
    // Draw uses the first lane's points for modes 3 to 5, so mode 5 does not fill a second one.
    const int lanes = mode == 5 ? 1 : m_laneCount;
    const size_t block = static_cast<size_t>(m_width) * 2;
    if (spp > 2.0) {
        // Tells DrawRegions that the points are tall strokes, which it then fills as column spans.
        m_columnPairs = true;
        for (int j = 0; j < m_width; ++j) {
            float mins[2] = {kNoMin, kNoMin};
            float maxs[2] = {kNoMax, kNoMax};
            // A failed column stores nothing, but j still moves on, so later columns keep their
            // place and the line bridges the gap.
            if (source.Advance(spp, mins, maxs) != VAudio::kReadOk) {
                m_missing = true;
                continue;
            }
            // Mode 3 shows whichever channel reaches further.
            int pick = 0;
            // The data test matters: an untouched maximum is -2, whose size would beat any
            // ordinary sample and select the empty channel.
            if (mode == 3 && HasData(mins[1], maxs[1]) && std::abs(maxs[1]) > std::abs(maxs[0]))
                pick = 1;
            // The lanes share one point count, so a column is stored for all of them or for none.
            // Storing it for one alone would shift the lanes against each other.
            bool complete = true;
            for (int n = 0; n < lanes; ++n) {
                const int c = mode == 3 ? pick : SourceChannelOf(n);
                complete = complete && HasData(mins[c], maxs[c]);
            }
            // A column without data yet (a thumbnail still being computed) is left out.
            if (!complete) {
                m_missing = true;
                continue;
            }
            for (int n = 0; n < lanes; ++n) {
                const int c = mode == 3 ? pick : SourceChannelOf(n);
                // Low and high share one x, which makes a vertical stroke; the line then runs on
                // to the next column's low.
                wxPoint* slot = &m_points[n * block + m_count];
                slot[0] = wxPoint(j, PointY(mins[c], -0.5f));
                slot[1] = wxPoint(j, PointY(maxs[c], -0.5f));
            }
            m_count += 2;
        }
    } else {
        const int values = channel == -1 ? 2 : 1;
        const int channels = std::clamp(source.GetChannels(), 1, 2);
        // The last frame is included so that the line reaches the right edge. At exactly 2 frames
        // per pixel, 300 columns give 601 frames for a block of 600 points, and the count test
        // drops the last one.
        for (int64_t f = m_frameFirst; f <= m_frameLast && m_count < 2 * m_width; ++f) {
            float frame[2] = {0.0f, 0.0f};
            if (source.Read(1, frame) != VAudio::kReadOk)
                continue;
            const int x = Plot::TruncToPixel(static_cast<double>(f - m_frameFirst) / spp);
            for (int n = 0; n < lanes; ++n) {
                // A single-channel read is taken from entry 0 even for channel 1, unlike the
                // minima and maxima above, which are indexed by channel.
                float value;
                if (mode == 3)
                    value = std::abs(frame[1]) > std::abs(frame[0]) ? frame[1] : frame[0];
                else if (values == 2)
                    value = frame[std::min(n, channels - 1)];
                else
                    value = frame[0];
                // Scaled to the full lane and halved as an integer, which rounds towards the
                // middle on both sides: 5 and -5 become -2 and 2.
                const int v = Plot::TruncToPixel(
                    static_cast<double>(value * m_yScale * static_cast<float>(m_laneHeight)));
                m_points[n * block + m_count] = wxPoint(x, -(v / 2));
            }
            ++m_count;
        }
    }
    source.End();
}

// Lows fill the first half of a lane's block and highs the second, so i has to stay below m_width.
// The index is packed, while x may skip columns that had no data.
void CPlotCurve::StoreEnvelopeColumn(int i, int x, const float* mins, const float* maxs)
{
    const size_t block = static_cast<size_t>(m_width) * 2;
    if (m_spec.mode == 1) {
        for (int n = 0; n < m_laneCount; ++n) {
            const int c = SourceChannelOf(n);
            m_points[n * block + i] = wxPoint(x, PointY(mins[c], -0.5f));
            m_points[n * block + m_width + i] = wxPoint(x, PointY(maxs[c], -0.5f));
        }
        return;
    }
    // Mode 2 gives its lanes the same outline, the widest over the channels, set 3 pixels clear of
    // the audio. With scale 1 and a lane of 100, a low of -0.5 lands at 28 and a high of 0.5 at
    // -28.
    float lo = kNoMin;
    float hi = kNoMax;
    for (int n = 0; n < m_laneCount; ++n) {
        const int c = SourceChannelOf(n);
        lo = std::min(lo, mins[c]);
        hi = std::max(hi, maxs[c]);
    }
    for (int n = 0; n < m_laneCount; ++n) {
        m_points[n * block + i] = wxPoint(x, 3 - PointY(lo, 0.5f));
        m_points[n * block + m_width + i] = wxPoint(x, -PointY(hi, 0.5f) - 3);
    }
}

void CPlotCurve::SampleEnvelope(double spp)
{
    const int64_t startLimit = m_spec.startLimit;
    const int64_t endLimit = m_spec.endLimit;
    // A limit of 0 means none. When the limited stretch lies wholly outside the view, this returns
    // before Begin, so no End is owed and the point count stays 0.
    if ((endLimit != 0 && endLimit <= m_frameFirst) || (startLimit != 0 && startLimit >= m_frameLast))
        return;
    VAudio::CAData& source = *m_source;
    const int period = source.GetFramesPerCycle();
    int m = 0;
    int64_t first = m_frameFirst;
    if (startLimit != 0 && startLimit > m_frameFirst) {
        // The pixel at which the limited stretch starts: a limit 1000 frames into the view at 10
        // frames per pixel gives 100.
        m = Plot::TruncToPixel(static_cast<double>(startLimit - m_frameFirst) / spp);
        first = startLimit;
    }
    const int64_t last = endLimit != 0 && endLimit < m_frameLast ? endLimit : m_frameLast;
    const int channel = m_laneCount != 1 ? -1 : 0;
    const double scale = m_spec.positionScale;
    // Plot frames are converted to source frames here, and the Advance steps below are scaled by
    // the same factor. With a scale of 2, plot frame 100 is read from source frame 200. Scaling
    // only one of them would make the envelope drift from the waveform.
    auto openAt = [&](int64_t frame) {
        source.Begin(channel, Plot::TruncToInt(static_cast<double>(frame) * scale));
    };
    auto columnOk = [&](const float* mins, const float* maxs) {
        for (int n = 0; n < m_laneCount; ++n) {
            const int c = SourceChannelOf(n);
            if (!HasData(mins[c], maxs[c]))
                return false;
        }
        return true;
    };
    int i = 0;
    // When a column spans more than one cycle, its own minimum and maximum already describe the
    // envelope. Closer in, columns would follow the wave itself, so the other branch reads windows
    // of a whole cycle.
    if (spp > period) {
        openAt(first);
        // The position is kept as a double so that fractions add up: steps of 10.5 go to 10.5 and
        // 21, where whole frames would lag behind.
        double u = static_cast<double>(first);
        for (int j = 0; j < m_width && u < static_cast<double>(last); ++j, u += spp) {
            float mins[2] = {kNoMin, kNoMin};
            float maxs[2] = {kNoMax, kNoMax};
            if (source.Advance(spp * scale, mins, maxs) == VAudio::kReadOk && columnOk(mins, maxs)) {
                StoreEnvelopeColumn(i, m + j, mins, maxs);
                ++i;
            } else {
                m_missing = true;
            }
        }
    } else {
        // Windows of about 1.05 periods, so every window holds a whole cycle;
        // never less than one frame, or the walk would not move.
        const int64_t h = std::max<int64_t>(1, static_cast<int64_t>(static_cast<double>(period / 2) * 2.1));
        // The walk starts one window early and runs up to one window late, so the line crosses
        // both ends of the stretch. At 105 frames per window and 5 per pixel the first point lies
        // 21 pixels further left; DrawEnvelopeLine cuts off the excess.
        first -= h;
        const int v = Plot::TruncToPixel(m - static_cast<double>(h) / spp);
        openAt(first);
        for (int64_t u = first; u <= last + h && i < m_width; u += h) {
            float mins[2] = {kNoMin, kNoMin};
            float maxs[2] = {kNoMax, kNoMax};
            if (source.Advance(static_cast<double>(h) * scale, mins, maxs) == VAudio::kReadOk &&
                columnOk(mins, maxs)) {
                const int x = Plot::TruncToPixel(static_cast<double>(u - first) / spp + v);
                StoreEnvelopeColumn(i, x, mins, maxs);
                ++i;
            } else {
                m_missing = true;
            }
        }
    }
    source.End();
    // Counts lows and highs together, so users of an envelope halve it to get the points of one
    // line.
    m_count = 2 * i;
}

void CPlotCurve::ComputeNoAudio(double spp)
{
    if (m_count == 0) {
        m_noAudio1 = wxRect(0, 0, m_width, m_laneHeight);
        return;
    }
    const bool envelope = m_spec.mode == 1 || m_spec.mode == 2;
    int g = m_points[0].x;
    // The last low of an envelope, or the last point of a waveform. The highs have the same x
    // values, so they need no look of their own.
    int h = m_points[envelope ? m_count / 2 - 1 : m_count - 1].x;
    if (spp <= 2.0) {
        // The audio's own first and end frames: a stroke's audio may begin
        // left of frame 0.
        const int begin = m_source ? m_source->GetBeginFrame() : 0;
        const int end = m_source ? m_source->GetEndFrame() : 0;
        // With the view starting at frame 0, audio from frame 100 and 0.5 frames per pixel, the
        // left gap ends at pixel 200.
        if (m_frameFirst < begin)
            g = Plot::TruncToPixel((static_cast<double>(begin) - m_frameFirst) / spp);
        if (m_frameLast > end)
            h = Plot::TruncToPixel(m_width - (static_cast<double>(m_frameLast) - end) / spp);
    }
    // Half a frame in pixels, which leaves room around the outermost samples. It is 1 at 0.5
    // frames per pixel and 0 once a frame is narrower than half a pixel pair.
    const int d = Plot::TruncToPixel(0.5 / spp);
    // A gap of a single pixel is not shaded on either side.
    if (g > 1)
        m_noAudio1 = wxRect(0, 0, std::min(g - d, m_width), m_laneHeight);
    if (h < m_width - 1) {
        const int x = std::max(h + d, 0);
        m_noAudio2 = wxRect(x, 0, std::min(m_width - h, m_width), m_laneHeight);
    }
}

void CPlotCurve::BuildRegions(std::vector<SSpan> spans)
{
    // The old regions stay in this case, which has no effect because Draw stops on the same
    // condition.
    if (m_count == 0)
        return;
    // DrawRegions walks the points once from left to right, so the spans must ascend. Spans with
    // the same start keep the caller's order.
    std::stable_sort(spans.begin(), spans.end(), [](const SSpan& a, const SSpan& b) { return a.first < b.first; });
    m_regions.clear();
    const bool envelope = m_spec.mode == 1 || m_spec.mode == 2;
    // From here the gaps between spans become regions of kind 0. Points from 0 to 300 with a span
    // of 50 to 120 give 0 to 50, the span itself, and 120 to 300.
    int a = m_points[0].x;
    const int z = m_points[envelope ? m_count / 2 - 1 : m_count - 1].x;
    for (const SSpan& span : spans) {
        if (a < span.first)
            m_regions.push_back({a, std::min(span.first, z), 0});
        m_regions.push_back(span);
        a = std::min(span.last, z);
    }
    if (a < z)
        m_regions.push_back({a, z, 0});
}

void CPlotCurve::FillPolyline(wxGraphicsContext& gc, const wxPoint* points, int n, const wxColour& colour,
                              const wxPoint& offset) const
{
    // Columns are the point's x values 0 .. width (a point may sit on the
    // right edge); every segment covers, in each column it crosses, the rows
    // between where it enters and where it leaves that column.
    const int columns = m_width + 1;
    // A column that is never covered keeps its top above its bottom, which is how the run search
    // below recognises it. The two vectors are members so that their memory is reused between
    // calls.
    m_spanTop.assign(columns, INT_MAX);
    m_spanBottom.assign(columns, INT_MIN);
    auto cover = [&](int x, double y0, double y1) {
        if (x < 0 || x >= columns)
            return;
        const int a = Plot::TruncToPixel(std::floor(std::min(y0, y1) + 0.5));
        const int b = Plot::TruncToPixel(std::floor(std::max(y0, y1) + 0.5));
        m_spanTop[x] = std::min(m_spanTop[x], a);
        m_spanBottom[x] = std::max(m_spanBottom[x], b);
    };
    cover(points[0].x, points[0].y, points[0].y);
    for (int k = 1; k < n; ++k) {
        const wxPoint& a = points[k - 1];
        const wxPoint& b = points[k];
        if (a.x == b.x) {
            cover(a.x, a.y, b.y);
            continue;
        }
        const wxPoint& left = a.x < b.x ? a : b;
        const wxPoint& right = a.x < b.x ? b : a;
        const double dx = static_cast<double>(right.x) - left.x;
        const double dy = static_cast<double>(right.y) - left.y;
        const int from = std::max(left.x, 0);
        const int to = std::min(right.x, columns - 1);
        for (int c = from; c <= to; ++c) {
            // The part of the segment inside this column, half a pixel to each side of its centre.
            // From (10, 0) to (12, 8), column 10 covers rows 0 to 2, column 11 rows 2 to 6 and
            // column 12 rows 6 to 8.
            const double t0 = std::max(0.0, (c - 0.5 - left.x) / dx);
            const double t1 = std::min(1.0, (c + 0.5 - left.x) / dx);
            cover(c, left.y + t0 * dy, left.y + t1 * dy);
        }
    }
    // Each run of covered columns becomes one staircase polygon (its top
    // edge left to right, its bottom edge back), which fills exactly the
    // covered pixels and costs a tenth of filling the columns one by one.
    wxGraphicsPath path = gc.CreatePath();
    for (int c = 0; c < columns;) {
        if (m_spanTop[c] > m_spanBottom[c]) {
            ++c;
            continue;
        }
        int end = c;
        while (end + 1 < columns && m_spanTop[end + 1] <= m_spanBottom[end + 1])
            ++end;
        const double ox = offset.x;
        const double oy = offset.y;
        // The steps lean by a hair (far less than the half pixel to the
        // pixel centres): an all-square outline takes the toolkit's much
        // slower way of filling boxes.
        constexpr double kLean = 1.0 / 64;
        path.MoveToPoint(c + ox, m_spanTop[c] + oy);
        for (int k = c; k <= end; ++k) {
            path.AddLineToPoint(k + ox, m_spanTop[k] + oy);
            path.AddLineToPoint(k + 1 + ox, m_spanTop[k] + kLean + oy);
        }
        for (int k = end; k >= c; --k) {
            // Row r occupies the space from r to r + 1, so the bottom edge lies one below the last
            // covered row. Without the 1, a span of a single row would have almost no height.
            path.AddLineToPoint(k + 1 + ox, m_spanBottom[k] + 1 + oy);
            path.AddLineToPoint(k + ox, m_spanBottom[k] + 1 - kLean + oy);
        }
        path.CloseSubpath();
        c = end + 1;
    }
    gc.SetPen(wxNullPen);
    gc.SetBrush(gc.CreateBrush(wxBrush(colour)));
    gc.FillPath(path);
}

void CPlotCurve::DrawRegions(wxDC& dc, const wxPoint* block, int n, const wxPoint& offset) const
{
    // Zoomed out, the polyline is a zigzag of tall strokes, which the
    // toolkit strokes slowly; its pixels are filled as column spans instead.
    wxGraphicsContext* gc = m_columnPairs ? dc.GetGraphicsContext() : nullptr;
    int start = 0;
    for (const SSpan& region : m_regions) {
        int i0 = start;
        // The points left of the region are skipped from where the previous region stopped, so the
        // whole pass reads the block once.
        while (i0 < n && block[i0].x < region.first)
            ++i0;
        if (i0 >= n)
            continue;
        int i1 = i0;
        // Stops at the first point on or past the region's end, so a segment crossing the border
        // is drawn in the colour of the region to its left.
        while (i1 < n - 1 && block[i1].x < region.last)
            ++i1;
        // Kind 0 is drawn in the dimmed second colour, kind 1 in the dimmed main colour and any
        // other kind at full strength.
        const wxPen& pen = region.kind == 0 ? m_dimSecond : region.kind == 1 ? m_dimMain : m_main;
        dc.SetPen(pen);
        if (i1 > i0) {
            if (gc)
                FillPolyline(*gc, block + i0, i1 - i0 + 1, pen.GetColour(), offset);
            else
                dc.DrawLines(i1 - i0 + 1, block + i0, offset.x, offset.y);
        }
        // The next region starts at the point this one ended on; starting one later would leave a
        // gap in the line.
        start = i1;
    }
}

// Cuts the polyline to the highlighted pixels and gives it an end point exactly on each border.
void CPlotCurve::DrawEnvelopeLine(wxDC& dc, const wxPoint* points, int n, const wxPoint& offset) const
{
    if (m_highlightFirst == m_highlightLast)
        return;
    const int lo = std::max(m_highlightFirst, 0);
    const int hi = std::min(m_width, m_highlightLast);
    std::vector<wxPoint>& line = m_scratch;
    line.clear();
    // Takes the height of the nearer neighbour rather than interpolating, with ties going to the
    // first. For x 96 between points at 90 and 110 the height at 90 is used.
    auto nearer = [](const wxPoint& a, const wxPoint& b, int x) {
        return std::abs(b.x - x) < std::abs(a.x - x) ? b.y : a.y;
    };
    bool started = false;
    bool endedOnHi = false;
    for (int k = 0; k < n; ++k) {
        const wxPoint& p = points[k];
        if (!started) {
            if (p.x < lo)
                continue;
            // The previous point lies left of the border, so the two neighbours enclose it. If the
            // first point is already inside, its height is carried straight back to the border.
            const int y = k > 0 ? nearer(points[k - 1], p, lo) : p.y;
            line.emplace_back(lo, y);
            started = true;
        }
        if (p.x > hi)
            break;
        line.push_back(p);
        if (p.x == hi) {
            endedOnHi = true;
            break;
        }
    }
    if (!started)
        return;
    if (!endedOnHi) {
        const size_t m = line.size();
        // The points ran out or passed the border, so the line is closed there with the height of
        // the nearer of its last two points.
        const int y = m >= 2 ? nearer(line[m - 2], line[m - 1], hi) : line.back().y;
        line.emplace_back(hi, y);
    }
    if (line.size() >= 2)
        dc.DrawLines(static_cast<int>(line.size()), line.data(), offset.x, offset.y);
}

void CPlotCurve::Draw(wxDC& dc, int lane, const wxRect& laneRect) const
{
    if (m_count == 0 || m_points.empty())
        return;
    CCrispLines crisp(dc);
    dc.SetPen(m_main);
    // Stored rows count from the middle: a lane at y 40 with a height of 100 puts row 0 at 90.
    const wxPoint offset(laneRect.x, laneRect.y + m_laneHeight / 2);
    const size_t block = static_cast<size_t>(m_width) * 2;
    const int mode = m_spec.mode;
    if (mode == 0 || (mode >= 3 && mode <= 5)) {
        // Modes 3 to 5 have one curve, so whichever lane is asked for, the first block is drawn.
        const int n = mode == 0 ? std::clamp(lane, 0, m_laneCount - 1) : 0;
        DrawRegions(dc, &m_points[n * block], m_count, offset);
    } else if (mode == 1 || mode == 2) {
        const int n = std::clamp(lane, 0, m_laneCount - 1);
        const wxPoint* points = &m_points[n * block];
        // The line of lows first, then the line of highs, which starts m_width points further on.
        DrawEnvelopeLine(dc, points, m_count / 2, offset);
        DrawEnvelopeLine(dc, points + m_width, m_count / 2, offset);
    }
}

void CPlotCurve::DrawNoAudio(wxDC& dc, const wxRect& laneRect) const
{
    // The pen has the colour of the fill, so the rectangle's border is part of the shaded area.
    dc.SetPen(wxPen(Plot::Colour::kFrameFill));
    dc.SetBrush(wxBrush(Plot::Colour::kFrameFill));
    for (const wxRect* r : {&m_noAudio1, &m_noAudio2})
        if (r->width > 0 && r->height > 0)
            dc.DrawRectangle(r->x + laneRect.x, r->y + laneRect.y, r->width, r->height);
}

void CPlotXLabel::DrawGridLine(wxDC& dc, const wxRect& laneRect) const
{
    dc.SetPen(wxPen(Plot::Colour::kFrame));
    // m_x is already a DC position, so the lane supplies only the vertical extent.
    dc.DrawLine(m_x, laneRect.y, m_x, laneRect.y + laneRect.height);
}

void CPlotXLabel::Draw(wxDC& dc, const wxRect& strip, double scale) const
{
    wxDCClipper clip(dc, strip);
    dc.SetPen(wxPen(Plot::Colour::kFrame));
    dc.SetTextForeground(Plot::Colour::kFrame);
    if (CGuiStyle* style = CGuiStyle::Get())
        Plot::UseFont(dc, style->GetSmallFont());
    // A text that would be cut at the strip's end (the last label of a short
    // view, near the right edge) is left out: only whole texts are drawn.
    const int textX = m_x + Plot::Scaled(5, scale);
    if (textX >= strip.x && textX + Plot::TextExtent(dc, m_text).x <= strip.x + strip.width)
        Plot::DrawText(dc, m_text, textX, strip.y + Plot::Scaled(3, scale));
    // The tick fills the lower half of the strip and is drawn even when the text was left out.
    dc.DrawLine(m_x, strip.y + strip.height - strip.height / 2 - 1, m_x, strip.y + strip.height - 1);
}

void CPlotYLabel::Draw(wxDC& dc, const wxRect& laneRect) const
{
    DrawGridLine(dc, laneRect);
    // The rectangle is empty for a label without text, which then consists of its grid line alone.
    const wxRect text = GetTextRect(dc, laneRect);
    if (!text.IsEmpty())
        DrawText(dc, text);
}

void CPlotYLabel::DrawGridLine(wxDC& dc, const wxRect& laneRect) const
{
    dc.SetPen(wxPen(Plot::Colour::kFrame));
    dc.DrawLine(laneRect.x, m_y, laneRect.x + laneRect.width, m_y);
}

wxRect CPlotYLabel::GetTextRect(wxDC& dc, const wxRect& laneRect) const
{
    if (m_text.empty())
        return wxRect();
    // The font is set before measuring because the extent depends on it, and it stays set on the
    // DC afterwards.
    if (CGuiStyle* style = CGuiStyle::Get())
        Plot::UseFont(dc, style->GetSmallFont());
    const wxSize extent = Plot::TextExtent(dc, m_text);
    const int w = extent.x;
    const int h = extent.y;
    // Right-aligned left of the lane; a lane at the window's left edge has
    // no room there, so the text goes just inside it.
    int x = laneRect.x - w - 5;
    // A lane at x 20 with a text 30 wide would put it at -15, so it goes to 25 instead.
    if (x < 0)
        x = laneRect.x + 5;
    return wxRect(x, m_y - h / 2, w, h);
}

void CPlotYLabel::DrawText(wxDC& dc, const wxRect& textRect) const
{
    // Sets the font again, since other drawing may have changed it after GetTextRect measured. The
    // rectangle has to be measured with this same font to fit the text.
    if (CGuiStyle* style = CGuiStyle::Get())
        Plot::UseFont(dc, style->GetSmallFont());
    dc.SetTextForeground(Plot::Colour::kFrame);
    Plot::DrawText(dc, m_text, textRect.x, textRect.y);
}
