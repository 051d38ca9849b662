/*
 * Decides which frames and which levels a CPnlWavePlot shows, and hands curves and markers on to
 * it. The X view is an anchor (a frame and its relative place in the view) plus a width in frames;
 * zooming changes these, and RefreshX turns them into the plot's range, labels and controls. The Y
 * view is the zoom mode's span times a magnification, applied by UpdateYRange. The plot can be
 * absent, so its users check for it. m_lock covers the swap of m_source against SetPlayPosition.
 */
#include "panel/graph/pnl_wave_graph.h"

#include "widgets/progress.h"

#include <wx/dc.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// X zoom spans of modes 2 to 14, in seconds.
constexpr double kModeSeconds[13] = {50, 20, 10, 5, 2, 1, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01, 0.001};

// Label spacings in seconds, and in frames when none of these fits.
constexpr double kSpacingSeconds[20] = {300, 120, 60,   30,   20,    10,    5,     2,      1,     0.5,
                                        0.2, 0.1, 0.05, 0.02, 0.01, 0.005, 0.002, 0.001, 0.0005, 0.0002};
// The last entry is also the fallback for views of five frames or fewer, in which no spacing fits
// more than five times.
constexpr int kSpacingFrames[5] = {20, 10, 5, 2, 1};

// Y label steps.
constexpr double kYSteps[8] = {0.2, 0.1, 0.05, 0.02, 0.01, 0.005, 0.002, 0.001};
// Never more Y labels than this, whatever the magnification.
constexpr int kMaxYLabels = 200;

// Halves go away from zero, 2.5 to 3 and -2.5 to -3, so labels left of frame 0 mirror those right
// of it.
double RoundHalfAway(double v)
{
    return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
}

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(CPnlWaveGraph, CPnlCustomBase);

wxBEGIN_EVENT_TABLE(CPnlWaveGraph, CPnlCustomBase)
    EVT_GESTURE_ZOOM(wxID_ANY, CPnlWaveGraph::OnZoomGesture)
    EVT_GRAPH_SIZE_EVENT(0, CPnlWaveGraph::OnPlotSize)
    EVT_GRAPH_MOUSE_EVENT(0, CPnlWaveGraph::OnPlotMouse)
    EVT_GRAPH_MARKER_EVENT(0, CPnlWaveGraph::OnPlotMarker)
wxEND_EVENT_TABLE()

CPnlWaveGraph::CPnlWaveGraph() = default;

CPnlWaveGraph::~CPnlWaveGraph()
{
    // The plot is a child window, destroyed by the base class after this body has run. Until then
    // it must not hold a pointer to a decorator that is already gone.
    if (m_plot)
        m_plot->SetDecorator(nullptr);
}

bool CPnlWaveGraph::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    CPnlCustomBase::Create(parent, id, pos, size, style);
    CreateControls();
    if (wxSizer* sizer = GetSizer())
        sizer->SetSizeHints(this);
    return true;
}

bool CPnlWaveGraph::SetBackgroundColour(const wxColour& colour)
{
    if (m_plot)
        m_plot->SetBackgroundColour(colour);
    return CPnlCustomBase::SetBackgroundColour(colour);
}

void CPnlWaveGraph::CreateControls()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    wxPanel* content = wxXmlResource::Get()->LoadPanel(this, "ID_WAVEGRAPH");
    if (content) {
        sizer->Add(content, 1, wxGROW);
        m_content = content;
        m_plot = dynamic_cast<CPnlWavePlot*>(content->FindWindow(wxXmlResource::GetXRCID("ID_PANEL_PLOT")));
    } else {
        wxLogError("%s: %s", "CPnlWaveGraph::CreateControls", "Missing wxXmlResource::Get()->Load() in OnInit()?");
    }
    // Makes the plot by class name when the layout failed to load or holds none, inside the
    // layout's panel if there is one.
    if (!m_plot)
        m_plot = dynamic_cast<CPnlWavePlot*>(CreateChildByClassName(content ? static_cast<wxWindow*>(content) : this, "CPnlWavePlot"));
    if (m_plot) {
        m_plot->SetDecorator(this);
        // SetPlotId may have been called before the plot existed; the id kept then is applied
        // here.
        m_plot->SetId(m_plotId);
        // The plot passes the zoom gesture to its parent, which is the
        // layout's panel here.
        if (m_plot->GetParent() != this)
            m_plot->GetParent()->Bind(wxEVT_GESTURE_ZOOM, &CPnlWaveGraph::OnZoomGesture, this);
    }
    InstallSizer(sizer, GetSize());
}

void CPnlWaveGraph::SetPlotId(int id)
{
    m_plotId = id;
    if (m_plot)
        m_plot->SetId(id);
}

// ---------------------------------------------------------------------------
// Sources

void CPnlWaveGraph::SetSource(std::shared_ptr<VAudio::CAData> source)
{
    SetSourceAndSpec(std::move(source), SPlotCurveSpec());
}

void CPnlWaveGraph::SetSourceWithSpec(std::shared_ptr<VAudio::CAData> source, const SPlotCurveSpec& spec)
{
    SetSourceAndSpec(std::move(source), spec);
}

// Replaces the main source. A null source changes nothing; any other one clears all curves, layers
// from AddLayer included, and has both views worked out again for the new length and rate.
void CPnlWaveGraph::SetSourceAndSpec(std::shared_ptr<VAudio::CAData> source, const SPlotCurveSpec& spec)
{
    if (!source)
        return;
    {
        // Held for the assignment alone, so that SetPlayPosition, which gives up when the lock is
        // taken, rarely has to drop a position.
        std::lock_guard<std::mutex> hold(m_lock);
        m_source = source;
    }
    // A source that cannot tell its rate keeps the last one, so zoom modes
    // and labels still have a time base.
    const double rate = source->GetRate();
    if (rate > 0 && std::isfinite(rate))
        m_sampleRate = rate;
    const int64_t begin = source->GetBeginFrame();
    const int64_t end = source->GetEndFrame();
    // Clamped in 64 bits before narrowing: an end before the begin counts as length 0, and a
    // longer source is cut at INT_MAX frames.
    m_length = static_cast<int>(std::clamp<int64_t>(end - begin, 0, INT_MAX));
    m_firstFrame = static_cast<int>(begin);
    m_endFrame = Plot::ClampToInt(begin + m_length);
    if (!m_plot)
        return;
    m_plot->BeginUpdate();
    m_plot->RemoveAllCurves();
    m_plot->AddCurve(source, spec);
    // X goes before Y, because Y zoom mode 2 takes its span from the peak of the visible frames,
    // which this call sets.
    RefreshX();
    UpdateYRange();
    RefreshYControls();
    m_plot->EndUpdate();
}

// A layer adds a curve and nothing else: rate, length, view and the peak used for the Y span still
// come from the main source.
void CPnlWaveGraph::AddLayer(std::shared_ptr<VAudio::CAData> source, const SPlotCurveSpec& spec)
{
    if (m_plot && source)
        m_plot->AddCurve(std::move(source), spec);
}

void CPnlWaveGraph::RemoveLayer(int key)
{
    if (m_plot)
        m_plot->RemoveCurves(key);
}

// Length, sample rate and view keep their last values, so zoom modes and labels still have a time
// base without a source.
void CPnlWaveGraph::Clear()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_source.reset();
    }
    if (m_plot)
        m_plot->Clear();
}

void CPnlWaveGraph::RefreshSource()
{
    if (m_plot)
        m_plot->RefreshCurves();
}

// ---------------------------------------------------------------------------
// Markers

int CPnlWaveGraph::VisibleStart() const
{
    int first = 0;
    int last = 0;
    GetVisibleRange(first, last);
    return first;
}

int CPnlWaveGraph::VisibleEnd() const
{
    int first = 0;
    int last = 0;
    GetVisibleRange(first, last);
    return last;
}

// The view is half open, so a frame equal to VisibleEnd counts as outside. An outside frame is
// remembered for IsCursorVisible, but no marker is added for it.
void CPnlWaveGraph::SetCursor(int frame)
{
    m_cursorSet = true;
    m_cursorFrame = frame;
    if (m_plot && frame >= VisibleStart() && frame < VisibleEnd()) {
        m_plot->RemoveMarkers(Plot::MARKER_CURSOR);
        m_plot->AddMarker(Plot::MARKER_CURSOR, frame);
    }
}

bool CPnlWaveGraph::IsCursorVisible() const
{
    return m_cursorSet && VisibleStart() <= m_cursorFrame && m_cursorFrame < VisibleEnd();
}

// Forgetting the cursor also takes the view back to the home anchor, the one last given by
// SetViewAnchor, SetCustomView or ApplySettings. Without a cursor set, the view is left where it
// is.
void CPnlWaveGraph::ResetCursor()
{
    if (!m_cursorSet)
        return;
    m_cursorSet = false;
    const int w = GetModeWidth();
    if (m_anchor == m_homeAnchor && w == m_width && m_xZoomMode == 0)
        return;
    m_width = w;
    m_anchor = m_homeAnchor;
    RefreshX();
}

void CPnlWaveGraph::SetStartMarker(int frame)
{
    if (!m_plot)
        return;
    // The old marker goes first, so that moving the start does not leave two markers of this kind.
    m_plot->RemoveMarkers(Plot::MARKER_START);
    m_plot->AddMarker(Plot::MARKER_START, frame);
}

void CPnlWaveGraph::SetStopMarker(int frame)
{
    if (!m_plot)
        return;
    m_plot->RemoveMarkers(Plot::MARKER_STOP);
    m_plot->AddMarker(Plot::MARKER_STOP, frame);
}

void CPnlWaveGraph::SetSecondStartMarker(int frame)
{
    if (!m_plot)
        return;
    m_plot->RemoveMarkers(Plot::MARKER_SECOND_START);
    m_plot->AddMarker(Plot::MARKER_SECOND_START);
    m_plot->MoveMarker(Plot::MARKER_SECOND_START, frame);
}

// The loop region ends where the end fade begins, so the ranges meet without overlapping. Start
// 1000, length 500 and fade 100 give the loop 1000 to 1400, the start fade 900 to 1000 and the end
// fade 1400 to 1500.
void CPnlWaveGraph::SetLoopMarkers(int loopStart, int loopLength, int xfadeLength)
{
    if (!m_plot)
        return;
    // Widened to 64 bits, so that the sums below cannot overflow before ClampToInt narrows them.
    const int64_t s = loopStart;
    const int64_t l = loopLength;
    const int64_t x = xfadeLength;
    m_plot->BeginUpdate();
    for (int kind : {Plot::MARKER_LOOP, Plot::MARKER_LOOP_START_XFADE, Plot::MARKER_LOOP_END_XFADE})
        m_plot->RemoveMarkers(kind);
    m_plot->AddMarker(Plot::MARKER_LOOP, Plot::ClampToInt(s), Plot::ClampToInt(s + l - x));
    m_plot->AddMarker(Plot::MARKER_LOOP_START_XFADE, Plot::ClampToInt(s - x), Plot::ClampToInt(s));
    m_plot->AddMarker(Plot::MARKER_LOOP_END_XFADE, Plot::ClampToInt(s + l - x), Plot::ClampToInt(s + l));
    m_plot->EndUpdate();
}

void CPnlWaveGraph::SetMarkerRange(int kind, int first, int second, int min, int max)
{
    if (!m_plot)
        return;
    m_plot->RemoveMarkers(kind);
    // Limits are addressed by kind and need a marker to hold them, so they are set only when
    // adding one succeeded.
    if (m_plot->AddMarker(kind, first, second))
        m_plot->SetMarkerLimits(kind, min, max);
}

void CPnlWaveGraph::SetCurveMarker(int start, int end, const Plot::SCurveMarkerStyle& style,
                                   const Plot::SCurveMarkerLabels& labels, uint8_t layer)
{
    if (m_plot)
        m_plot->AddCurveMarker(start, end, style, labels, layer);
}

void CPnlWaveGraph::RemoveMarker(int kind)
{
    if (m_plot)
        m_plot->RemoveMarkers(kind);
}

void CPnlWaveGraph::RemoveAllMarkers()
{
    if (m_plot)
        m_plot->RemoveAllMarkers();
}

void CPnlWaveGraph::MoveMarkers(int id, int frame)
{
    if (m_plot)
        m_plot->MoveMarkers(id, frame);
}

void CPnlWaveGraph::SetSelection(int begin, int end)
{
    // While the user drags, a selection set by the program is dropped, so that the marker under
    // the mouse is not replaced.
    if (!m_plot || m_plot->IsDragging())
        return;
    // A new selection takes the place of the old one.
    m_plot->RemoveMarkers(Plot::MARKER_SELECTION);
    m_plot->SetSelection(begin, end);
}

void CPnlWaveGraph::ClearSelection()
{
    if (m_plot && !m_plot->IsDragging())
        m_plot->RemoveMarkers(Plot::MARKER_SELECTION);
}

// ---------------------------------------------------------------------------
// X view

int CPnlWaveGraph::GetModeWidth(int mode) const
{
    // Mode 0 is the free width, mode 1 the whole source, and modes 2 to 14 are fixed times turned
    // into frames: at 48000 Hz mode 7, one second, gives 48000. Any other mode gives 10 frames.
    int64_t w;
    if (mode == 0)
        w = m_width;
    else if (mode == 1)
        w = m_length;
    else if (mode >= 2 && mode <= 14)
        w = static_cast<int64_t>(m_sampleRate * kModeSeconds[mode - 2]);
    else
        w = 10;
    // A view is at least one frame wide, or nothing could be placed in it.
    return static_cast<int>(std::clamp<int64_t>(w, 1, INT_MAX));
}

void CPnlWaveGraph::GetVisibleRange(int& first, int& last) const
{
    // Without a plot both ends are 0, an empty view in which no cursor counts as visible.
    first = last = 0;
    if (m_plot)
        m_plot->GetVisibleRange(first, last);
}

double CPnlWaveGraph::GetSamplesPerPixel() const
{
    return m_plot ? m_plot->GetSamplesPerPixel() : 0.0;
}

void CPnlWaveGraph::BeginUpdate()
{
    if (m_plot)
        m_plot->BeginUpdate();
}

void CPnlWaveGraph::EndUpdate()
{
    if (m_plot)
        m_plot->EndUpdate();
}

// Places the view so that the anchor frame sits at its relative position: frame 10000 at 0.25 in a
// width of 4000 gives 9000 to 13000.
void CPnlWaveGraph::UpdateXRange()
{
    if (!m_plot)
        return;
    const int64_t w = GetModeWidth();
    int64_t start = Plot::TruncToInt(m_anchor.position - static_cast<double>(w) * m_anchor.relative);
    int64_t end = start + w;
    // The view is shifted and not cut, which keeps the zoom; the anchor may then sit elsewhere
    // than its relative place says.
    if (!m_negativeStartAllowed && start < 0) {
        start = 0;
        end = w;
    }
    // A view beyond the last frame number keeps its width.
    if (end > INT_MAX) {
        end = INT_MAX;
        start = end - w;
    }
    // The shifts above can bring an anchor from outside into the view. Its relative place is then
    // read back from where it landed, so that later width changes zoom about that point. Frame 50
    // at 1.5 in a width of 100 starts at -100, is shifted to 0 and becomes 0.5.
    if (m_anchor.position >= start && m_anchor.position <= end &&
        (m_anchor.relative < 0 || m_anchor.relative > 1))
        m_anchor.relative = static_cast<double>(m_anchor.position - start) / static_cast<double>(w);
    // Must come before the labels, which read the visible range back from the plot.
    m_plot->SetXRange(static_cast<int>(start), static_cast<int>(end));
    RebuildXLabels();
}

void CPnlWaveGraph::RefreshX()
{
    UpdateXRange();
    RefreshXControls();
}

void CPnlWaveGraph::RebuildXLabels()
{
    // Takes the largest spacing that fits more than five times into the view. At 48000 Hz a view
    // of 96000 frames skips 0.5 s, which would need more than 120000, and takes 0.2 s, or 9600
    // frames, so its first label right of frame 0 reads "200 ms".
    m_tickSpacing = 0;
    const int start = VisibleStart();
    const int end = VisibleEnd();
    const double w = static_cast<double>(end) - start;
    int index = -1;
    for (int i = 0; i < 20; ++i)
        if (w > 5 * m_sampleRate * kSpacingSeconds[i]) {
            index = i;
            m_tickSpacing = m_sampleRate * kSpacingSeconds[i];
            break;
        }
    bool frames = false;
    // Views too short for the finest time spacing, at 48000 Hz about 48 frames and less, are
    // labelled in samples. A spacing that is not positive would never advance the loop below and
    // ends up here too.
    if (index < 0 || !(m_tickSpacing > 0)) {
        frames = true;
        m_tickSpacing = kSpacingFrames[4];
        for (int h : kSpacingFrames)
            if (w > 5.0 * h) {
                m_tickSpacing = h;
                break;
            }
    }
    const double spacing = m_tickSpacing;
    // Index of the first label. Truncation goes toward zero, so a negative start already lands at
    // or right of the edge, while the others need one step more: with spacing 100, -150 begins at
    // -100 and 150 at 200.
    const double o = start < 0 ? std::trunc(start / spacing) : std::trunc(start / spacing) + 1;
    m_plot->ClearXLabels();
    m_plot->ShowXLabels(m_xLabelsShown);
    const double rate = m_sampleRate;
    // Each label's frame from its index: adding the spacing up would gather error.
    for (double k = o; k * spacing < end; ++k) {
        const double f = RoundHalfAway(k * spacing);
        wxString text;
        // The unit follows the spacing and not the position, so all labels of a view match.
        // Decimals appear where the spacing is no whole number of its unit: 0.5 s at index 9, 0.5
        // and 0.2 ms at 18 and 19.
        if (frames)
            text = wxString::Format("%d smp", static_cast<int>(f));
        else if (index >= 18)
            text = wxString::Format("%.1f ms", f * 1000 / rate);
        else if (index >= 10)
            text = wxString::Format("%d ms", static_cast<int>(RoundHalfAway(f * 1000 / rate)));
        else if (index == 9)
            text = wxString::Format("%.1f s", f / rate);
        else if (index >= 3)
            text = wxString::Format("%d s", static_cast<int>(RoundHalfAway(f / rate)));
        else
            text = wxString::Format("%d min", static_cast<int>(RoundHalfAway(f / rate)) / 60);
        m_plot->AddXLabel(Plot::TruncToInt(f), text);
    }
}

void CPnlWaveGraph::SetViewAnchor(const SPlotAnchor& anchor)
{
    // Stored even when the view already matches, because ResetCursor returns to it.
    m_homeAnchor = anchor;
    const int w = GetModeWidth();
    if (anchor == m_anchor && w == m_width && m_xZoomMode == 0)
        return;
    m_width = w;
    m_anchor = anchor;
    RefreshX();
}

void CPnlWaveGraph::SetCustomView(const SPlotAnchor& anchor, int width)
{
    // Leaving the zoom mode comes first; otherwise UpdateXRange would take the width from the old
    // mode and not from the one given here.
    m_xZoomMode = 0;
    m_homeAnchor = anchor;
    if (anchor == m_anchor && width == m_width)
        return;
    m_width = std::max(width, 1);
    m_anchor = anchor;
    RefreshX();
}

void CPnlWaveGraph::SetXZoomMode(int mode)
{
    if (mode == m_xZoomMode)
        return;
    m_xZoomMode = mode;
    // The width is now the whole length, so the old anchor gives way to frame 0 at the left edge.
    if (mode == 1)
        m_anchor = SPlotAnchor{0, 0.0};
    const int w = GetModeWidth();
    if (!std::isnan(m_anchor.relative) && w == m_width && mode == 0)
        return;
    m_width = w;
    RefreshX();
}

// Scales a range about an anchor; a factor below 1 zooms in. The anchor keeps its relative place,
// so the frame under the mouse stays put. Range 0 to 1000, anchor 250, factor 0.5: the right part
// of 750 becomes 375, so the end is 625, and the new width of 500 puts the start at 125.
void CPnlWaveGraph::ComputeZoomRange(int lo, int hi, int anchorFrame, double factor, int& outLo, int& outHi) const
{
    // Set before the checks, so that a refused zoom hands the range back unchanged.
    outLo = lo;
    outHi = hi;
    // Zooming out ends at four times the source's length. A wider range may still be zoomed in,
    // but its result is cut to the same limit.
    const double limit = 4.0 * m_length;
    const double span = static_cast<double>(hi) - lo;
    if ((span >= limit && factor > 1.0) || !(span > 0) || !(factor > 0) || !std::isfinite(factor))
        return;
    const double a = std::clamp<double>(anchorFrame, lo, hi);
    const double p = a - lo;
    const double q = hi - a;
    const double f = p / span;
    double newLo;
    double newHi;
    // Works from the larger part, whose share of the span is at least a half. Dividing by the
    // smaller share would magnify the rounding error, and fail for an anchor on the edge.
    if (p >= q) {
        const double d = std::trunc(p * factor + 0.5);
        newLo = a - d;
        newHi = newLo + std::trunc(d / f + 0.5);
    } else {
        const double d = std::trunc(q * factor + 0.5);
        newHi = a + d;
        newLo = newHi - std::trunc(d / (q / span) + 0.5);
    }
    // The excess comes off both sides in the anchor's own ratio, so that it keeps its relative
    // place.
    if (newHi - newLo > limit) {
        const double e = newHi - newLo - limit;
        const double cutLo = std::trunc(e * f + newLo);
        const double cutHi = std::trunc(newHi - e * (1 - f));
        newLo = cutLo;
        newHi = cutHi;
    }
    outLo = Plot::TruncToInt(newLo);
    outHi = Plot::TruncToInt(newHi);
}

void CPnlWaveGraph::SetVisibleRange(int first, int last)
{
    int64_t lo = std::min(first, last);
    int64_t hi = std::max(first, last);
    // Widens a short range about its middle to at least ten frames: 100 to 104 gives d = 3.5 and
    // becomes 96 to 107.
    if (hi - lo < 10) {
        const double d = (10 - (hi - lo)) * 0.5 + 0.5;
        hi = static_cast<int64_t>(static_cast<double>(hi) + d);
        lo = static_cast<int64_t>(static_cast<double>(lo) - d);
    }
    // Keep the ends inside the frame numbers, the width with them.
    if (hi > INT_MAX) {
        lo -= hi - INT_MAX;
        hi = INT_MAX;
    }
    if (lo < INT_MIN) {
        hi += INT_MIN - lo;
        lo = INT_MIN;
    }
    const int64_t w = std::min<int64_t>(hi - lo, INT_MAX);
    const bool recording = m_plot && m_plot->HasRecordState();
    // With a record state set, requests for 20 seconds or less are ignored and the view stays as
    // it is.
    if (recording && w <= static_cast<int64_t>(m_sampleRate * 20))
        return;
    const bool modeChanged = m_xZoomMode != 0;
    m_xZoomMode = 0;
    SPlotAnchor anchor;
    int64_t width;
    // A recording is shown from frame 0, whatever start was asked for, with 30 percent more width:
    // 1000000 frames become about 1300000.
    if (recording) {
        anchor = SPlotAnchor{0, 0.0};
        width = static_cast<int64_t>(static_cast<float>(w) * 1.3f);
    } else {
        anchor = SPlotAnchor{static_cast<int>(lo), 0.0};
        width = w;
    }
    const int newWidth = static_cast<int>(std::clamp<int64_t>(width, 1, INT_MAX));
    // The same range needs no redrawing, but the controls must still learn that a fixed zoom mode
    // has turned into a free view.
    if (anchor == m_anchor && newWidth == m_width) {
        if (modeChanged)
            RefreshXControls();
        return;
    }
    m_anchor = anchor;
    m_width = newWidth;
    RefreshX();
}

// If either end is hidden, the view becomes the given range itself. It is not scrolled there, so
// the zoom changes as well.
void CPnlWaveGraph::EnsureVisible(int first, int last)
{
    if (first < VisibleStart() || VisibleEnd() < last)
        SetVisibleRange(first, last);
}

// Here the factor is a magnification: 2 halves the visible span, since ZoomByAt passes on the
// inverse. ZoomTo and ZoomToAt apply the factor to the span itself, so there 2 doubles it.
void CPnlWaveGraph::ZoomBy(double factor)
{
    ZoomByAt(factor, m_plot ? m_plot->GetCentreSample() : 0);
}

void CPnlWaveGraph::ZoomByAt(double factor, int frame)
{
    if (!(factor > 0))
        return;
    int lo = 0;
    int hi = 0;
    ComputeZoomRange(VisibleStart(), VisibleEnd(), frame, 1.0 / factor, lo, hi);
    SetVisibleRange(lo, hi);
}

void CPnlWaveGraph::ZoomTo(double factor)
{
    ZoomToAt(factor, m_plot ? m_plot->GetCentreSample() : 0);
}

void CPnlWaveGraph::ZoomToAt(double factor, int frame)
{
    int lo = 0;
    int hi = 0;
    ComputeZoomRange(VisibleStart(), VisibleEnd(), frame, factor, lo, hi);
    SetVisibleRange(lo, hi);
}

void CPnlWaveGraph::ZoomToSpanAt(const wxPoint& screenPoint, double milliseconds)
{
    if (!m_plot)
        return;
    const wxPoint inPlot = m_plot->ScreenToClient(screenPoint);
    const int c = m_plot->XToSample(inPlot.x);
    const int lo = VisibleStart();
    const int hi = VisibleEnd();
    // A point outside the visible frames has no frame to zoom about, and an empty view would
    // divide by zero below.
    if (c < lo || c > hi || hi <= lo)
        return;
    // The wanted span, at least 1 ms, over the present one in milliseconds: asking for 500 ms
    // while 2000 ms are visible gives 0.25.
    const double k = std::max(1.0, milliseconds) / ((static_cast<double>(hi) - lo) / (m_sampleRate * 0.001));
    int newLo = 0;
    int newHi = 0;
    ComputeZoomRange(lo, hi, c, k, newLo, newHi);
    SetVisibleRange(newLo, newHi);
}

// Range and anchor move together before the zoom, so the anchor keeps its place between the ends.
// A positive shift goes to earlier frames: 1000 to 2000 with shift 100 is zoomed as 900 to 1900.
void CPnlWaveGraph::PanZoom(int rangeFirst, int rangeLast, int anchorFrame, int shift, double factor)
{
    int lo = 0;
    int hi = 0;
    ComputeZoomRange(Plot::ClampToInt(static_cast<int64_t>(rangeFirst) - shift),
                     Plot::ClampToInt(static_cast<int64_t>(rangeLast) - shift),
                     Plot::ClampToInt(static_cast<int64_t>(anchorFrame) - shift), factor, lo, hi);
    SetVisibleRange(lo, hi);
}

void CPnlWaveGraph::OnZoomGesture(wxZoomGestureEvent& event)
{
    if (!m_plot)
        return;
    // The zoom factor counts from the start of the gesture, so range, anchor and magnification are
    // stored here and each event scales these. Scaling the current view would apply the earlier
    // factors again.
    if (event.IsGestureStart()) {
        m_gestureRunning = true;
        m_gestureStart = VisibleStart();
        m_gestureEnd = VisibleEnd();
        m_gestureAnchor = m_plot->XToSample(m_plot->ScreenToClient(wxGetMousePosition()).x);
        m_gestureMagnification = m_yMagnification;
    }
    if (!m_gestureRunning)
        return;
    // The last event still applies its factor below; only events after it are ignored until the
    // next start.
    if (event.IsGestureEnd())
        m_gestureRunning = false;
    // Bounds the factor, so that its inverse stays between 0.01 and 100 even for a reported zoom
    // of 0.
    const double z = std::clamp(event.GetZoomFactor(), 0.01, 100.0);
    const double c = 1.0 / z;
    // With Shift the levels are zoomed and the X range stays. The magnification multiplies the
    // span, so smaller means closer: spreading to factor 2 from 1 gives 0.5. The cap at 1 stops
    // the gesture from going out beyond the mode's own span.
    if (CModifierKeys::FromKeyboard().IsShift()) {
        const double m = std::min(1.0, c * m_gestureMagnification);
        if (m != m_yMagnification) {
            m_yMagnification = m;
            UpdateYRange();
        }
        return;
    }
    int lo = 0;
    int hi = 0;
    ComputeZoomRange(m_gestureStart, m_gestureEnd, m_gestureAnchor, c, lo, hi);
    SetVisibleRange(lo, hi);
}

// ---------------------------------------------------------------------------
// Y view

double CPnlWaveGraph::GetYSpan(int mode) const
{
    // Spans cover both signs: 2.1 is -1 to 1 with five percent to spare. Modes 1 and 2 scale that
    // by the peak of the whole source or of the visible frames, and the floor of 0.001 keeps
    // silence from giving an empty range.
    switch (mode) {
    case 0:
        return m_ySpan;
    case 1:
        return m_source ? 2.1 * std::max(0.001, static_cast<double>(m_source->GetPeak())) : 2.1;
    case 2: {
        if (!m_source)
            return 2.1;
        const int range[2] = {VisibleStart(), VisibleEnd()};
        return 2.1 * std::max(0.001, static_cast<double>(m_source->GetPeakOfRange(range)));
    }
    case 4:
        return 1.05;
    case 5:
        return 0.21;
    case 6:
        return 0.1;
    default:
        return 2.1;
    }
}

void CPnlWaveGraph::SetYZoomMode(int mode, bool force)
{
    // With force the span is worked out again in an unchanged mode, which matters for modes 1 and
    // 2, where it depends on the audio.
    if (mode == m_yZoomMode && !force)
        return;
    m_yZoomMode = mode;
    // Stored because mode 0 returns this value: switching to it later goes on with the span of the
    // mode before.
    m_ySpan = GetYSpan(mode);
    UpdateYRange();
    RefreshYControls();
}

void CPnlWaveGraph::SetYScale(double magnification)
{
    // A scale that is not a positive number would leave no range to draw.
    if (!(magnification > 0) || !std::isfinite(magnification) || magnification == m_yMagnification)
        return;
    m_yMagnification = magnification;
    UpdateYRange();
}

void CPnlWaveGraph::UpdateYRange()
{
    const double span = GetYSpan();
    // Half the span on each side of zero: 2.1 at magnification 0.5 gives -0.525 to 0.525.
    const float v = static_cast<float>(span * 0.5 * m_yMagnification);
    m_yRange[0] = -v;
    m_yRange[1] = v;
    if (!m_plot)
        return;
    m_plot->SetYRange(-v, v);
    RebuildYLabels();
}

void CPnlWaveGraph::RebuildYLabels()
{
    m_plot->ClearYLabels();
    if (!m_yLabelsShown) {
        m_plot->AddYLabel(0.0f, wxString());
        m_plot->FitYLabelLane();
        return;
    }
    const double span = GetYSpan();
    // Takes the largest step that fits more than four times into the mode's span, 0.2 for 2.1. The
    // magnification does not count here, so a value above 1 widens the range but not the step;
    // kMaxYLabels bounds the labels that result.
    double step = kYSteps[7];
    for (double s : kYSteps)
        if (span > 4 * s) {
            step = s;
            break;
        }
    // Each level from its index (added up, zero would come out as "-0.0").
    const double k0 = std::trunc(m_yRange[0] / step);
    for (int i = 0; i < kMaxYLabels; ++i) {
        const double v = (k0 + i) * step;
        if (!(v < m_yRange[1]))
            break;
        const double level = std::abs(v) < step * 1e-6 ? 0.0 : v;
        m_plot->AddYLabel(static_cast<float>(level), wxString::Format("%.1f", level));
    }
    m_plot->FitYLabelLane();
}

void CPnlWaveGraph::SetRecordState(int state, int argument)
{
    if (!m_plot)
        return;
    m_plot->SetRecordState(state, argument);
    UpdateYRange();
    RefreshX();
    RefreshYControls();
}

int CPnlWaveGraph::GetRecordState() const
{
    return m_plot ? m_plot->GetRecordState() : 0;
}

void CPnlWaveGraph::SetZoomCursor(bool on)
{
    if (m_plot)
        m_plot->SetZoomCursor(on);
}

void CPnlWaveGraph::SetGuideLineVisible(bool on)
{
    if (!m_plot)
        return;
    m_plot->SetGuideLineVisible(on);
    m_plot->Refresh(false);
}

// ---------------------------------------------------------------------------
// Settings

void CPnlWaveGraph::ApplySettings(const SWaveGraphSettings& r)
{
    BeginUpdate();
    // The view may change several times on the way to the settings' one:
    // the controls follow only the last.
    HoldControls();
    // Comes first, because UpdateXRange consults this setting for each view set below.
    if (r.negativeStartAllowed != m_negativeStartAllowed) {
        m_negativeStartAllowed = r.negativeStartAllowed;
        RefreshX();
    }
    m_homeAnchor = r.anchor;
    const int w = GetModeWidth();
    if (!(r.anchor == m_anchor && w == m_width && m_xZoomMode == 0)) {
        m_width = w;
        m_anchor = r.anchor;
        RefreshX();
    }
    // Follows the anchor, because mode 1 replaces it with frame 0: the zoom mode has the last word
    // on the view.
    SetXZoomMode(r.xZoomMode);
    if (r.yZoomMode != m_yZoomMode) {
        m_yZoomMode = r.yZoomMode;
        m_ySpan = GetYSpan(r.yZoomMode);
        UpdateYRange();
        RefreshYControls();
    }
    if (r.xControlsEnabled != m_xControlsEnabled) {
        m_xControlsEnabled = r.xControlsEnabled;
        ++m_controlStateChanges;
        RefreshXButtons();
        RefreshScrollBar();
    }
    if (r.yControlsEnabled != m_yControlsEnabled) {
        m_yControlsEnabled = r.yControlsEnabled;
        ++m_controlStateChanges;
        RefreshYSlider();
        RefreshYButtons();
    }
    SetXZoomButtonsShown(r.xZoomButtonsShown);
    SetScrollBarShown(r.scrollBarShown);
    SetAllButtonEnabled(r.allButtonEnabled);
    m_xLabelsShown = r.xLabelsShown;
    m_yLabelsShown = r.yLabelsShown;
    SetSelectionEnabled(r.selectionEnabled);
    SetHoverGuideLine(r.hoverGuideLine);
    SetPlainDragSelects(r.plainDragSelects);
    SetWelcomeOverlay(r.welcomeOverlay);
    ReleaseControls();
    EndUpdate();
}

void CPnlWaveGraph::SetNegativeStartAllowed(bool on)
{
    if (on == m_negativeStartAllowed)
        return;
    m_negativeStartAllowed = on;
    RefreshX();
}

void CPnlWaveGraph::SetHoverGuideLine(bool on)
{
    if (m_plot)
        m_plot->SetHoverGuideLine(on);
}

void CPnlWaveGraph::SetSelectionEnabled(bool on)
{
    if (m_plot)
        m_plot->EnableSelection(on);
}

void CPnlWaveGraph::SetPlainDragSelects(bool on)
{
    if (m_plot)
        m_plot->SetPlainPressSelects(on);
}

void CPnlWaveGraph::SetWelcomeOverlay(bool on)
{
    if (m_plot)
        m_plot->SetWelcomeOverlay(on);
}

void CPnlWaveGraph::SetMissingFile(const wxString& path)
{
    if (m_plot)
        m_plot->SetMissingFile(path);
}

// ---------------------------------------------------------------------------
// Play position, help, badge

bool CPnlWaveGraph::IsPlaying() const
{
    return m_plot && m_plot->IsPlaying();
}

void CPnlWaveGraph::SetPlaying(bool playing)
{
    if (m_plot)
        m_plot->SetPlaying(playing);
}

void CPnlWaveGraph::SetPlayPosition(int frame)
{
    // Tries the lock and does not wait: while the source is being swapped this position is simply
    // dropped. Once taken, the lock is held to the end, so that the source cannot be released
    // during ToFrame.
    std::unique_lock<std::mutex> hold(m_lock, std::try_to_lock);
    if (!hold.owns_lock() || !m_source || !m_plot)
        return;
    m_plot->SetPlayPosition(m_source->ToFrame(frame));
}

int32_t CPnlWaveGraph::GetHelpId(const wxPoint& screenPoint, wxPoint& offset)
{
    offset = wxPoint(0, 0);
    if (!m_plot)
        return Tooltip::kNoHelp;
    return m_plot->GetHelpId(m_plot->ScreenToClient(screenPoint));
}

void CPnlWaveGraph::OnDataArrived()
{
    // Other modes have spans that do not depend on the audio, so more of it changes nothing for
    // them.
    if (m_yZoomMode != 1 && m_yZoomMode != 2)
        return;
    UpdateYRange();
    RefreshYControls();
}

// Draws the magnification badge into the top left corner of the first channel: a rounded box with
// a magnifier, an up and down arrow inside its lens, and the factor as text. At magnification 1
// there is no badge.
void CPnlWaveGraph::Paint(wxDC& dc, const wxRect channels[2], int flag)
{
    if (flag != 0 || m_yMagnification == 1.0)
        return;
    const double s = m_plot ? m_plot->GetScale() : 1.0;
    const int x0 = channels[0].x;
    const int y0 = channels[0].y;
    const int b = Plot::Scaled(5, s);
    const int width = Plot::Scaled(70, s);
    const int height = Plot::Scaled(25, s);
    dc.SetPen(wxPen(Plot::Colour::kFrame, std::max(1, Plot::Scaled(1, s))));
    dc.SetBrush(wxBrush(Plot::Colour::kFrameFill));
    dc.DrawRoundedRectangle(x0 + b, y0 + b, width, height, b);
    const int middle = y0 + b + height / 2;
    const int cx = Plot::TruncToPixel(x0 + 2 * b + 7 * s);
    const int r = Plot::Scaled(7, s);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawCircle(cx, middle, r);
    // The handle starts at the centre and runs diagonally. It crosses the rim at about 0.7 of the
    // radius in each direction, so the rest of the 1.2 sticks out.
    const int handle = Plot::Scaled(1.2 * r, 1.0);
    dc.DrawLine(cx, middle, cx + handle, middle + handle);
    // Half the arrow's length, about 2 scaled units short of the rim, so that the tips stay inside
    // the lens.
    const int h = Plot::Scaled(r - 2 * s, 1.0);
    dc.DrawLine(cx, middle - h, cx, middle + h);
    const int a = Plot::Scaled(2, s);
    dc.DrawLine(cx, middle - h, cx - a, middle - h + a);
    dc.DrawLine(cx, middle - h, cx + a, middle - h + a);
    dc.DrawLine(cx, middle + h, cx - a, middle + h - a);
    dc.DrawLine(cx, middle + h, cx + a, middle + h - a);
    if (CGuiStyle* style = CGuiStyle::Get())
        dc.SetFont(style->GetFont(1));
    dc.SetTextForeground(Plot::Colour::kFrame);
    const int textX = Plot::TruncToPixel(cx + 2 * b + 7 * s);
    // The magnification shrinks the span, so the badge shows its inverse: 0.25 reads "4.0x".
    dc.DrawText(wxString::Format("%.1fx", 1.0 / m_yMagnification), textX, middle - (s == 2.0 ? 10 : 7));
}

// ---------------------------------------------------------------------------
// The plot's events

void CPnlWaveGraph::OnPlotSize(CGraphSizeEvent& event)
{
    event.Skip();
    UpdateYRange();
    UpdateXRange();
    RefreshXSlider();
    RefreshYButtons();
    RefreshYSlider();
    // Told last, when ranges, slider and buttons already fit the new size.
    if (m_resizeListener)
        m_resizeListener->OnGraphResize();
}

// Nothing is handled here; skipping the event leaves it to further handlers, as for the marker
// events below.
void CPnlWaveGraph::OnPlotMouse(CGraphMouseEvent& event)
{
    event.Skip();
}

void CPnlWaveGraph::OnPlotMarker(CGraphMarkerEvent& event)
{
    event.Skip();
}
