/*
 * Draws one or two channels of audio curves with markers, labels, a play line and messages, and
 * turns mouse input into events for an owner that decides what to do with them. The setters store
 * new state, recompute the pixel positions that depend on it and ask for a repaint; between
 * BeginUpdate and EndUpdate most of that work is noted in pending flags and done once at the end.
 * Painting goes through two bitmaps: a clean picture of everything but the play line, and a back
 * copy with the line, so a moving line costs a few pixel columns. The visible range, channel 0's
 * left and width and the play line's state are atomics, because the play position may arrive from
 * another thread. A drag works on a copy of the marker and reports press, drag, release and end;
 * the original marker moves when the owner sets it.
 */
#include "panel/graph/pnl_wave_plot.h"

#include "audio/audio_data.h"
#include "kestor/product/note_names.h"
#include "panel/graph/plot_source.h"
#include "panel/graph/plot_text.h"
#include "widgets/gui_style.h"

#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/thread.h>
#include <wx/time.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

Kestor::TimerFactory& PlotTimers()
{
    // Built at the first call, so it exists however early SetTimerFactory is called. It stays
    // empty until then, and Init takes an empty factory to mean the toolkit's own timers.
    static Kestor::TimerFactory timers;
    return timers;
}

// Null means the wall clock. A clock set here replaces it for the wheel filter in OnMouse, which
// compares differences of a few milliseconds.
long long (*g_clock)() = nullptr;

long long NowMs()
{
    return g_clock ? g_clock() : wxGetLocalTimeMillis().GetValue();
}

} // namespace

namespace Plot {

double DisplayScale(const wxWindow* window)
{
    // Starts from the application's scale and, where the toolkit works in logical pixels, divides
    // out the window's own share. With an application scale of 2 and a window scale of 2 the
    // result is 1, so sizes are not enlarged twice.
    double scale = GetAppContentScaleFactor();
#ifdef wxHAS_DPI_INDEPENDENT_PIXELS
    // The toolkit already scales logical pixels to the display here.
    if (window) {
        const double own = window->GetContentScaleFactor();
        if (own > 0)
            scale /= own;
    }
#endif
    // A zero or negative scale would collapse the sizes computed from it, so it counts as 1.
    return scale > 0 ? scale : 1.0;
}

} // namespace Plot

wxIMPLEMENT_DYNAMIC_CLASS(CPnlWavePlot, CPnlCustomBase);

wxBEGIN_EVENT_TABLE(CPnlWavePlot, CPnlCustomBase)
    EVT_PAINT(CPnlWavePlot::OnPaint)
    EVT_ERASE_BACKGROUND(CPnlWavePlot::OnEraseBackground)
    EVT_SIZE(CPnlWavePlot::OnSize)
    EVT_MOUSE_EVENTS(CPnlWavePlot::OnMouse)
    EVT_MOUSE_CAPTURE_LOST(CPnlWavePlot::OnCaptureLost)
    EVT_PLAY_POS_EVENT(CPnlWavePlot::OnPlayPos)
    EVT_GESTURE_ZOOM(wxID_ANY, CPnlWavePlot::OnZoomGesture)
    EVT_SET_FOCUS(CPnlWavePlot::OnFocusEvent)
    EVT_KILL_FOCUS(CPnlWavePlot::OnFocusEvent)
wxEND_EVENT_TABLE()

CPnlWavePlot::CPnlWavePlot()
{
    Init();
}

CPnlWavePlot::CPnlWavePlot(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    // Init comes before Create, because Create can already bring size events, and those use the
    // timers and the layout.
    Init();
    Create(parent, id, pos, size, style);
}

CPnlWavePlot::~CPnlWavePlot()
{
    // The timers go first: their callbacks hold a bare this and would otherwise be able to run on
    // a plot whose markers are already gone.
    m_sizeTimer.reset();
    m_dataTimer.reset();
    m_dragMarker.reset();
    m_markers.clear();
}

void CPnlWavePlot::SetTimerFactory(const Kestor::TimerFactory& timers)
{
    // Init reads the factory once, so this reaches plots constructed later and leaves existing
    // ones with the timers they have.
    PlotTimers() = timers;
}

void CPnlWavePlot::SetClock(long long (*clock)())
{
    g_clock = clock;
}

void CPnlWavePlot::Init()
{
    InitFocusMark(this);
    m_background = CGuiStyle::GetColour(0);
    const Kestor::TimerFactory timers = PlotTimers() ? PlotTimers() : Kestor::MakeToolkitTimers();
    // SizeSettled and PollData run from these timers as members of this object, which is why the
    // destructor resets both timers before anything else.
    m_sizeTimer = timers([this] { SizeSettled(); });
    m_dataTimer = timers([this] { PollData(); });
    // There is no window yet, so LayoutChannels falls back to the application's scale. It still
    // gives both channel rectangles a valid height, which the position methods divide by or build
    // on.
    LayoutChannels();
}

bool CPnlWavePlot::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    // OnPaint covers the whole client area from a finished bitmap. Letting the system erase the
    // background first would make the plot flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    CPnlCustomBase::Create(parent, id, pos, size, style);
    // Pinches on a touch pad zoom the graph.
    EnableTouchEvents(wxTOUCH_ZOOM_GESTURE);
    // Stored here so that a later size event with the same client size finds nothing changed in
    // HandleSize and costs nothing.
    const wxSize client = GetClientSize();
    m_clientWidth = std::max(client.x, 0);
    m_clientHeight = std::max(client.y, 0);
    LayoutChannels();
    RecomputeSamplesPerPixel();
    return true;
}

void CPnlWavePlot::Refresh(bool eraseBackground, const wxRect* rect)
{
    // Nothing is lost by returning inside a batch, because EndUpdate ends with a Repaint of its
    // own once the depth is back at zero.
    if (m_updateDepth > 0)
        return;
    // Both values mark the next paint as a full one. RequestPlayLineRepaint calls
    // wxWindow::Refresh directly to get around this override, since going through it would turn
    // each step of the play line into a complete redraw.
    m_fullRepaint = true;
    m_repaintLevel = 1;
    wxWindow::Refresh(eraseBackground, rect);
}

bool CPnlWavePlot::SetBackgroundColour(const wxColour& colour)
{
    // Kept as a member as well, because DrawAll fills the picture with it and does not ask the
    // window.
    m_background = colour;
    return CPnlCustomBase::SetBackgroundColour(colour);
}

void CPnlWavePlot::Repaint()
{
    if (m_updateDepth > 0)
        return;
    Refresh(false);
}

void CPnlWavePlot::RequestPlayLineRepaint()
{
    if (m_updateDepth > 0 || !GetHandle())
        return;
    // The level drops to 0 only if no full repaint is waiting. Otherwise a play line step between
    // Refresh and the paint would turn that paint into a partial one, and the changed curves or
    // markers would not be drawn.
    if (!m_fullRepaint)
        m_repaintLevel = 0;
    // Only the old and the new line's columns change.
    const int height = std::max(m_clientHeight, 1);
    // Three columns around each position, so a line at x = 100 invalidates 99 to 101. OnPaint
    // restores the same three columns, and the two widths have to stay equal. A position of
    // kNoPlayX has no line to erase or draw.
    for (int x : {m_drawnPlayX.load(), m_playX.load()})
        if (x != kNoPlayX) {
            const wxRect column(x - 1, 0, 3, height);
            wxWindow::Refresh(false, &column);
        }
}

double CPnlWavePlot::GetScale() const
{
    return Plot::DisplayScale(this);
}

// ---------------------------------------------------------------------------
// Positions

int CPnlWavePlot::SampleToX(int sample) const
{
    // Maps the visible range onto channel 0. With a range of 0 to 1000, a width of 500 and a left
    // edge of 40, sample 250 gives 250 * 500 / 1000 + 40 = 165. Each atomic is read by itself, so
    // this can run on the thread that reports the play position.
    const double start = m_rangeStart.load(std::memory_order_relaxed);
    double span = static_cast<double>(m_rangeEnd.load(std::memory_order_relaxed)) - start;
    // An empty range would divide by zero.
    if (span == 0)
        span = 1;
    // Multiplied before dividing: whole results stay whole.
    const double x = (sample - start) * m_c0Width.load(std::memory_order_relaxed) / span +
                     m_c0Left.load(std::memory_order_relaxed);
    return Plot::TruncToPixel(x);
}

int CPnlWavePlot::XToSample(int x) const
{
    // Goes from a pixel's centre to a sample, with a further 0.5 for rounding. With a range of 0
    // to 1000, a width of 500 and a left edge of 40, x = 165 gives 125.5 * 2 + 0.5 = 251.5 before
    // the conversion to int. SampleToX puts sample 250 on that pixel, so the two methods are not
    // exact inverses.
    const double start = m_rangeStart.load(std::memory_order_relaxed);
    const double span = static_cast<double>(m_rangeEnd.load(std::memory_order_relaxed)) - start;
    const double width = std::max(m_c0Width.load(std::memory_order_relaxed), 1);
    const double left = m_c0Left.load(std::memory_order_relaxed);
    return Plot::TruncToInt((x - left + 0.5) * span / width + start + 0.5);
}

// The top of the Y range lands on the channel's top edge and the bottom of the range one height
// lower. With -1 to 1, a top of 60 and a height of 200, the value 0 gives (0.5 - 1) * 200 = -100
// and so y = 160. A channel outside 0 and 1 is clamped rather than read past the array.
int CPnlWavePlot::ValueToY(int channel, float value) const
{
    const wxRect& c = m_channelRects[std::clamp(channel, 0, 1)];
    const double span = static_cast<double>(m_yMax) - m_yMin;
    // Written as a negation so that a NaN span ends here too, along with an empty or reversed
    // range. Such values sit on the channel's middle.
    if (!(span > 0))
        return c.y + c.height / 2;
    return c.y - Plot::TruncToPixel(((value - m_yMin) / span - 1.0) * c.height);
}

void CPnlWavePlot::GetVisibleRange(int& start, int& end) const
{
    start = m_rangeStart.load(std::memory_order_relaxed);
    end = m_rangeEnd.load(std::memory_order_relaxed);
}

int CPnlWavePlot::GetCentreSample() const
{
    return XToSample(m_channelRects[0].width / 2);
}

void CPnlWavePlot::RecomputeSamplesPerPixel()
{
    // A range of 44100 samples over 882 pixels gives 50. SnapX and the scroll distances rely on
    // this value, so it has to be computed again after each change of the range or of channel 0's
    // width, and after LayoutChannels where the width changes.
    m_spp = (static_cast<double>(m_rangeEnd.load()) - m_rangeStart.load()) / std::max(m_channelRects[0].width, 1);
}

void CPnlWavePlot::LayoutChannels()
{
    // Without a window there is no scale of its own to ask for, so the application's is used.
    const double s = GetHandle() ? GetScale() : GetAppContentScaleFactor();
    const int n = std::clamp(m_channels, 1, 2);
    // Takes 60 pixels above, a scaled 48 below and 20 between two lanes, and shares out the rest.
    // A client height of 428 with two channels at scale 1 leaves 300, so 150 each: the lanes start
    // at 60 and 230.
    int h = (m_clientHeight - 60 - Plot::Scaled(48, s) - 20 * (n - 1)) / n;
    // A very low window would give a zero or negative height. The lanes then keep 24 pixels and
    // run out of the window at the bottom.
    if (h < 25)
        h = 24;
    // The room for level texts may not eat the waveform: at least 24 pixels of a window that is
    // wide enough stay for the channel.
    const int lane = std::clamp(m_yLabelLane, 0, std::max(m_clientWidth - 24, 0));
    // Both rectangles are filled even for a single channel, so code that clamps to index 1 still
    // finds valid numbers.
    for (int i = 0; i < 2; ++i)
        m_channelRects[i] = wxRect(lane, 60 + i * (h + 20), m_clientWidth + 1 - lane, h + 1);
    // Copies of channel 0's left and width for SampleToX and XToSample. They are atomics, unlike
    // the rectangles, so a play position from another thread can be converted during a layout.
    m_c0Left = m_channelRects[0].x;
    m_c0Width = m_channelRects[0].width;
}

// ---------------------------------------------------------------------------
// Curves

void CPnlWavePlot::Clear()
{
    // A drag in progress ends without a word: the mouse is ignored from now on.
    if (m_dragMode != DRAG_NONE || m_capture.Holds()) {
        // The capture has to go back here, because once m_empty is set OnMouse returns before it
        // reaches the code that handles the release.
        m_capture.Release();
        m_dragMarker.reset();
        m_dragMode = DRAG_NONE;
    }
    // From here on OnMouse ignores the mouse and SetPlayPosition returns at once. The first curve
    // added later sets it back. Labels and the visible range survive, and the empty plot still
    // draws the labels unless an overlay takes their place.
    m_empty = true;
    m_curves.clear();
    m_addedCurves.clear();
    // With no curves left there is no source to wait for.
    if (m_dataTimer)
        m_dataTimer->Stop();
    m_markers.clear();
    Repaint();
}

void CPnlWavePlot::AddCurve(std::shared_ptr<VAudio::CAData> source, SPlotCurveSpec spec)
{
    // A null source is ignored, so every curve in m_curves was added with one.
    if (!source)
        return;
    const int sourceChannels = source->GetChannels();
    // For a source with one channel, mode 3 is replaced by mode 0 before the lanes are counted.
    if (spec.mode == 3 && sourceChannels == 1)
        spec.mode = 0;
    // The first curve decides the number of lanes for all that follow. A stereo source gives two,
    // while modes 3 to 5 give one whatever the source holds. The layout must be done before the
    // curve is built, since the curve is handed the channel count.
    if (m_curves.empty()) {
        // A source that cannot be read reports no channels: it still gets one lane.
        m_channels = spec.mode >= 3 && spec.mode <= 5 ? 1 : std::clamp(sourceChannels, 1, 2);
        LayoutChannels();
    }
    m_empty = false;
    // The curve takes over the caller's pointer. The source's channel count was read above because
    // source is empty after this.
    auto curve = std::make_unique<CPlotCurve>(spec, std::move(source), m_channels);
    CPlotCurve& added = *curve;
    m_curves.push_back(std::move(curve));
    // Ordered by key, and equal keys stay in the order they were added. The front curve matters:
    // it supplies the source for positions in events and the end of the audio, and DrawChannel
    // asks it for points.
    std::stable_sort(m_curves.begin(), m_curves.end(),
                     [](const auto& a, const auto& b) { return a->GetKey() < b->GetKey(); });
    if (m_updateDepth > 0) {
        // A plain pointer can wait here, because the sort moves the owning pointers and not the
        // curves themselves. RemoveCurves and the two clearing methods take it out again before it
        // can dangle.
        m_addedCurves.push_back(&added);
        return;
    }
    // Computes the new curve and any older one that fell behind its source, so adding a curve does
    // not recompute the whole plot.
    UpdateAddedCurves({&added});
    Repaint();
}

void CPnlWavePlot::RemoveAllCurves()
{
    // Unlike Clear, this leaves markers, the drag and m_empty alone and asks for no repaint. A
    // running data timer stops at its next tick, when PollData finds no curve waiting.
    m_curves.clear();
    m_addedCurves.clear();
}

void CPnlWavePlot::RemoveCurves(int key)
{
    // Must come before the curves are erased, because the test reads the key through the plain
    // pointers.
    std::erase_if(m_addedCurves, [key](const CPlotCurve* curve) { return curve->GetKey() == key; });
    m_curves.erase(std::remove_if(m_curves.begin(), m_curves.end(),
                                  [key](const auto& curve) { return curve->GetKey() == key; }),
                   m_curves.end());
    Repaint();
}

void CPnlWavePlot::RefreshCurves()
{
    // In a batch the request is only noted. Several range and curve changes then lead to a single
    // computation in EndUpdate.
    if (m_updateDepth > 0) {
        m_pendingCurves = true;
        return;
    }
    UpdateCurves();
    Repaint();
}

namespace {

// More of the source's audio has arrived since the curve's points were computed.
bool AudioArrivedSince(const CPlotCurve& curve)
{
    // Compares the source's present signature with the one the curve was computed from. A curve
    // without computed points has nothing to be behind, so it does not count.
    return curve.IsComputed() && Plot::ReadSourceState(*curve.GetSource()).signature != curve.GetDataSignature();
}

// The curve lacked audio when its points were computed, and more has arrived.
bool ShowsLessThanItsSource(const CPlotCurve& curve)
{
    return curve.HadMissingData() && AudioArrivedSince(curve);
}

} // namespace

bool CPnlWavePlot::UpdateCurve(CPlotCurve& curve)
{
    // Asked before ComputePoints, because afterwards the curve stands for the newer audio and the
    // comparison would no longer show that anything had arrived.
    const bool arrived = AudioArrivedSince(curve);
    const wxRect& c = m_channelRects[0];
    // Channel 0's size serves for all lanes, since LayoutChannels gives both the same width and
    // height.
    curve.SetSize(c.width, c.height);
    curve.SetRange(m_rangeStart, m_rangeEnd, m_yMin, m_yMax);
    curve.ComputePoints();
    return arrived;
}

void CPnlWavePlot::UpdateCurves()
{
    bool arrived = false;
    // The update stands to the left of the ||, so it runs for each curve. The other way round, the
    // first curve with new audio would stop the rest from being computed.
    for (auto& curve : m_curves)
        arrived = UpdateCurve(*curve) || arrived;
    StartDataPollIfNeeded();
    TellDataArrived(arrived);
}

void CPnlWavePlot::UpdateAddedCurves(const std::vector<CPlotCurve*>& added)
{
    // Each curve shows what its source holds: one that lacked audio, and
    // that more reached since it was computed, is computed again with the
    // new ones (that its audio arrived meanwhile is no reason to stop
    // looking for more).
    bool arrived = false;
    // A batch may hold several new curves, so each curve is looked up in the list. The update
    // again stands before the ||, so that none is skipped once one has reported new audio.
    for (auto& curve : m_curves)
        if (std::find(added.begin(), added.end(), curve.get()) != added.end() || ShowsLessThanItsSource(*curve))
            arrived = UpdateCurve(*curve) || arrived;
    StartDataPollIfNeeded();
    TellDataArrived(arrived);
}

void CPnlWavePlot::TellDataArrived(bool arrived)
{
    // Curves computed again over audio that arrived since they were computed
    // last (whoever computed them now: the timer, a resize, a new range).
    if (arrived && m_decorator)
        m_decorator->OnDataArrived();
}

void CPnlWavePlot::StartDataPollIfNeeded()
{
    bool waiting = false;
    // Two reasons to keep polling: the curve lacks audio and its source is still incomplete, or
    // the source already holds more than the curve shows. The second covers a source that became
    // complete just after the curve was computed; without it the last stretch would stay undrawn.
    for (const auto& curve : m_curves)
        waiting = waiting || (curve->HadMissingData() && !Plot::ReadSourceState(*curve->GetSource()).complete) ||
                  ShowsLessThanItsSource(*curve);
    if (m_dataTimer) {
        if (waiting) {
            // A running timer is left as it is. Starting it again at each update could keep
            // pushing the next tick away during steady scrolling.
            if (!m_dataTimer->IsRunning())
                m_dataTimer->Start(kDataPollMs, false);
        } else {
            m_dataTimer->Stop();
        }
    }
}

void CPnlWavePlot::PollData()
{
    // Recomputes only if some curve can gain from it. Otherwise the sources are looked at again,
    // which stops the timer once nothing more is expected.
    if (std::any_of(m_curves.begin(), m_curves.end(),
                    [](const auto& curve) { return ShowsLessThanItsSource(*curve); }))
        RefreshCurves();
    else
        StartDataPollIfNeeded();
}

// ---------------------------------------------------------------------------
// Batches, ranges, options

void CPnlWavePlot::BeginUpdate()
{
    // Batches nest: each BeginUpdate needs its own EndUpdate, and the work is done when the
    // outermost one closes.
    ++m_updateDepth;
}

void CPnlWavePlot::EndUpdate()
{
    // An EndUpdate without its BeginUpdate is ignored, so the depth cannot go below zero and leave
    // the plot frozen.
    if (m_updateDepth == 0)
        return;
    if (--m_updateDepth > 0)
        return;
    // A pending update of all curves includes the added ones, so the shorter way is taken only
    // when curves were added and nothing else asked for a computation.
    if (m_pendingCurves)
        UpdateCurves();
    else if (!m_addedCurves.empty())
        UpdateAddedCurves(m_addedCurves);
    // Emptied on both paths: these are plain pointers and mean nothing once the batch is over.
    m_addedCurves.clear();
    if (m_pendingMarkers)
        UpdateMarkers();
    if (m_pendingXLabels)
        UpdateXLabels();
    if (m_pendingYLabels)
        UpdateYLabels();
    m_pendingCurves = m_pendingMarkers = m_pendingXLabels = m_pendingYLabels = false;
    // Works because the depth is already zero here; Refresh would drop the request otherwise.
    Repaint();
}

void CPnlWavePlot::SetXRange(int start, int end)
{
    if (start == m_rangeStart && end == m_rangeEnd)
        return;
    m_rangeStart = start;
    m_rangeEnd = end;
    // Done even inside a batch, because snapping and drag distances read m_spp directly and do not
    // wait for EndUpdate.
    RecomputeSamplesPerPixel();
    if (m_updateDepth > 0) {
        // Level labels are left out, since their heights do not depend on the sample range.
        m_pendingCurves = m_pendingMarkers = m_pendingXLabels = true;
        return;
    }
    UpdateCurves();
    UpdateMarkers();
    UpdateXLabels();
    Repaint();
}

void CPnlWavePlot::SetYRange(float min, float max)
{
    if (min == m_yMin && max == m_yMax)
        return;
    m_yMin = min;
    m_yMax = max;
    LayoutChannels();
    if (m_updateDepth > 0) {
        // Markers and X labels are tied to samples, so a new level range does not move them.
        m_pendingCurves = m_pendingYLabels = true;
        return;
    }
    UpdateCurves();
    UpdateYLabels();
    Repaint();
}

void CPnlWavePlot::SetRecordState(int state, int key)
{
    // The key alone is reason enough to repaint, because the armed message shows its note name.
    if (state == m_recordState && key == m_recordKey)
        return;
    m_recordState = state;
    m_recordKey = key;
    Repaint();
}

void CPnlWavePlot::SetMissingFile(const wxString& path)
{
    if (path == m_missingFile)
        return;
    m_missingFile = path;
    Repaint();
}

wxString CPnlWavePlot::GetUnreadableText() const
{
    // A missing file has its own message, which goes first in LayoutOverlay, so no second reason
    // is given for it.
    if (!m_missingFile.empty())
        return wxString();
    // The first curve in key order with a text wins; the overlay has room for one reason.
    for (const auto& curve : m_curves)
        if (curve->GetSource())
            if (wxString text = Plot::UnreadableText(*curve->GetSource()); !text.empty())
                return text;
    return wxString();
}

void CPnlWavePlot::SetCursorSlot(int slot)
{
    // The slot is remembered even when there is no style or window to show it with.
    m_cursorSlot = slot;
    if (CGuiStyle* style = CGuiStyle::Get(); style && GetHandle())
        SetCursor(style->GetCursor(slot));
}

void CPnlWavePlot::SetZoomCursor(bool on)
{
    m_zoomCursor = on;
    SetCursorSlot(on ? 15 : 0);
}

void CPnlWavePlot::SetHoverGuideLine(bool on)
{
    if (on == m_hoverGuide)
        return;
    m_hoverGuide = on;
    Repaint();
}

void CPnlWavePlot::SetGuideLineVisible(bool on)
{
    // Only switching off repaints at once, to take the line away. Switched on, the line appears
    // with the next repaint.
    const bool off = m_guideAlways && !on;
    m_guideAlways = on;
    if (off)
        Repaint();
}

void CPnlWavePlot::EnableSelection(bool on)
{
    if (on == m_selectionEnabled)
        return;
    m_selectionEnabled = on;
    Repaint();
}

void CPnlWavePlot::ShowMarkers(bool show)
{
    if (show == m_markersShown)
        return;
    m_markersShown = show;
    Repaint();
}

void CPnlWavePlot::AddXLabel(int sample, const wxString& text)
{
    m_xLabels.push_back(std::make_unique<CPlotXLabel>(sample, text));
    // The label gets its position at once, but nothing is repainted, so a caller can add a whole
    // row of labels and then repaint once.
    m_xLabels.back()->UpdatePosition(*this);
}

void CPnlWavePlot::ClearXLabels()
{
    m_xLabels.clear();
}

void CPnlWavePlot::AddYLabel(float level, const wxString& text)
{
    // Each lane gets a label of its own, for the number of lanes at the time of the call. If the
    // first curve of a new set changes that number, the level labels have to be built again.
    for (int lane = 0; lane < m_channels; ++lane) {
        m_yLabels.push_back(std::make_unique<CPlotYLabel>(lane, level, text));
        m_yLabels.back()->UpdatePosition(*this);
    }
}

void CPnlWavePlot::ClearYLabels()
{
    m_yLabels.clear();
}

// Sets the lane to the widest level text plus a margin on both sides: a widest text of 30 pixels
// at scale 1 gives 30 + 2 * 5 = 40. With no texts the lane closes to 0 and the waveform takes the
// full width.
void CPnlWavePlot::FitYLabelLane()
{
    // Measured in the font the labels are drawn in (the style's small font,
    // else a device context's own).
    int widest = 0;
    const bool texts = std::any_of(m_yLabels.begin(), m_yLabels.end(),
                                   [](const auto& label) { return !label->GetText().empty(); });
    if (texts) {
        wxScreenDC dc;
        if (const CGuiStyle* style = CGuiStyle::Get())
            dc.SetFont(style->GetSmallFont());
        for (const auto& label : m_yLabels)
            if (!label->GetText().empty())
                widest = std::max(widest, Plot::TextExtent(dc, label->GetText()).x);
    }
    // The text ends 5 pixels left of the channel (as a label draws it), with
    // as much room again before it.
    const int lane = widest > 0 ? widest + 2 * Plot::Scaled(5, GetHandle() ? GetScale() : GetAppContentScaleFactor())
                                : 0;
    // Most calls end here unless the texts changed width, which saves recomputing every curve.
    if (lane == m_yLabelLane)
        return;
    m_yLabelLane = lane;
    // The layout comes first, because the samples per pixel are divided by the width it sets. A
    // new lane width moves the channel sideways, so curves, markers and both kinds of label all
    // need new positions.
    LayoutChannels();
    RecomputeSamplesPerPixel();
    if (m_updateDepth > 0) {
        m_pendingCurves = m_pendingMarkers = m_pendingXLabels = m_pendingYLabels = true;
        return;
    }
    UpdateCurves();
    UpdateMarkers();
    UpdateXLabels();
    UpdateYLabels();
    Repaint();
}

void CPnlWavePlot::UpdateXLabels()
{
    for (auto& label : m_xLabels)
        label->UpdatePosition(*this);
}

void CPnlWavePlot::UpdateYLabels()
{
    for (auto& label : m_yLabels)
        label->UpdatePosition(*this);
}

// ---------------------------------------------------------------------------
// Markers

Plot::CMarker* CPnlWavePlot::FindMarker(int kind) const
{
    // Returns the first match in sorted order. AddMarker allows one marker of each kind except
    // MARKER_CURVE, so for curve markers this is just one of possibly several.
    for (const auto& marker : m_markers)
        if (marker->GetKind() == kind)
            return marker.get();
    return nullptr;
}

void CPnlWavePlot::SortMarkers()
{
    // This is also the drawing order, so a higher layer ends up on top, and so does a higher kind
    // within a layer. Markers equal in both keep the order in which they were added.
    std::stable_sort(m_markers.begin(), m_markers.end(), [](const auto& a, const auto& b) {
        if (a->GetLayer() != b->GetLayer())
            return a->GetLayer() < b->GetLayer();
        return a->GetKind() < b->GetKind();
    });
}

void CPnlWavePlot::RefreshMarker(Plot::CMarker& marker)
{
    // The range may still change within the batch, so pixel positions are left to EndUpdate, which
    // updates all the markers.
    if (m_updateDepth > 0) {
        m_pendingMarkers = true;
        return;
    }
    marker.Update();
    Repaint();
}

void CPnlWavePlot::UpdateMarkers()
{
    for (auto& marker : m_markers)
        marker->Update();
    // The copy being dragged is not in m_markers and would stay at its old pixels after a new
    // range or size.
    if (m_dragMarker)
        m_dragMarker->Update();
}

Plot::CMarker* CPnlWavePlot::AddMarker(int kind, int first, int second)
{
    // Null means refused: an unknown kind, a second marker of a kind that may exist once, or two
    // different positions for a kind that has one. Callers have to test the result.
    if (kind < Plot::MARKER_CURSOR || kind > Plot::MARKER_SELECTION)
        return nullptr;
    if (kind != Plot::MARKER_CURVE && FindMarker(kind))
        return nullptr;
    if (Plot::IsSinglePositionKind(kind) && first != second)
        return nullptr;
    auto marker = std::make_unique<Plot::CMarker>(kind, this, first, second);
    // The plot owns the marker; the returned pointer lasts until the marker is removed. Sorting
    // does not disturb it, because the vector holds owning pointers.
    Plot::CMarker* added = marker.get();
    m_markers.push_back(std::move(marker));
    SortMarkers();
    RefreshMarker(*added);
    return added;
}

Plot::CMarker* CPnlWavePlot::AddCurveMarker(int first, int second, const Plot::SCurveMarkerStyle& style,
                                            const Plot::SCurveMarkerLabels& labels, uint8_t layer)
{
    auto marker = std::make_unique<Plot::CMarker>(Plot::MARKER_CURVE, this, first, second);
    marker->SetCurveData(style, labels);
    // The caller's layers start at 0 and are stored one higher. Layers 0 and 1 thus become 1 and
    // 2, the two for which DrawChannel paints a region.
    if (marker->GetLayer() != layer + 1)
        marker->SetLayer(layer + 1);
    Plot::CMarker* added = marker.get();
    m_markers.push_back(std::move(marker));
    SortMarkers();
    RefreshMarker(*added);
    return added;
}

void CPnlWavePlot::RemoveMarkers(int kind)
{
    const bool single = Plot::IsSinglePositionKind(kind);
    for (auto it = m_markers.begin(); it != m_markers.end();) {
        if ((*it)->GetKind() != kind) {
            ++it;
            continue;
        }
        // erase returns the next element, so the iterator stays valid while the loop removes. A
        // kind with a single position occurs at most once, and the loop can end after it.
        it = m_markers.erase(it);
        Repaint();
        if (single)
            break;
    }
}

void CPnlWavePlot::RemoveAllMarkers()
{
    m_markers.clear();
    Repaint();
}

Plot::CMarker* CPnlWavePlot::SetMarkerRange(int kind, int first, int second)
{
    Plot::CMarker* marker = FindMarker(kind);
    // A range outside the marker's limits is ignored, yet the marker is still returned. Null
    // therefore means that there is no such marker, and a non-null result does not prove that it
    // moved.
    if (marker && first >= marker->GetLowerLimit() && second <= marker->GetUpperLimit()) {
        marker->SetPositions(first, second);
        RefreshMarker(*marker);
    }
    return marker;
}

void CPnlWavePlot::MoveMarker(int kind, int position)
{
    Plot::CMarker* marker = FindMarker(kind);
    if (marker && position >= marker->GetLowerLimit() && position <= marker->GetUpperLimit()) {
        // Both positions get the same value, so a marker that spans a range would collapse to a
        // point here; SetMarkerRange is the call for those.
        marker->SetPositions(position, position);
        RefreshMarker(*marker);
    }
}

void CPnlWavePlot::MoveMarkers(int id, int position)
{
    // An id may be shared, so each match moves. Only the first position changes and the second
    // stays.
    for (auto& marker : m_markers)
        if (marker->GetId() == id) {
            marker->SetPositions(position, marker->GetSecond());
            RefreshMarker(*marker);
        }
}

void CPnlWavePlot::SetMarkerLimits(int kind, int lower, int upper)
{
    if (Plot::CMarker* marker = FindMarker(kind))
        marker->SetLimits(lower, upper);
}

bool CPnlWavePlot::GetMarkerRange(int kind, int& first, int& second) const
{
    const Plot::CMarker* marker = FindMarker(kind);
    if (!marker)
        return false;
    first = marker->GetFirst();
    second = marker->GetSecond();
    return true;
}

void CPnlWavePlot::SetSelection(int first, int second)
{
    // While a drag runs the call is ignored, and AddMarker refuses a second selection, so one that
    // is already shown keeps its range.
    if (m_dragMode == DRAG_NONE)
        AddMarker(Plot::MARKER_SELECTION, first, second);
}

// ---------------------------------------------------------------------------
// Size

void CPnlWavePlot::OnSize(wxSizeEvent& event)
{
    // The client size is asked for, because the event carries the size of the whole window.
    HandleSize(GetClientSize());
    event.Skip();
}

void CPnlWavePlot::HandleSize(const wxSize& size)
{
    const int width = std::max(size.x, 0);
    const int height = std::max(size.y, 0);
    const bool widthChanged = width != m_clientWidth;
    const bool heightChanged = height != m_clientHeight;
    // Repeated size events with the same size end here, without computing curves or starting the
    // timer.
    if (!widthChanged && !heightChanged)
        return;
    m_clientWidth = width;
    m_clientHeight = height;
    LayoutChannels();
    if (widthChanged)
        RecomputeSamplesPerPixel();
    if (m_updateDepth > 0) {
        m_pendingCurves = true;
        // Level labels depend on the height, markers and X labels on the width, and curves on
        // both. The flags are combined with what is already pending, so an earlier request in the
        // same batch is not cancelled.
        m_pendingYLabels = m_pendingYLabels || heightChanged;
        m_pendingMarkers = m_pendingMarkers || widthChanged;
        m_pendingXLabels = m_pendingXLabels || widthChanged;
    } else {
        UpdateCurves();
        if (heightChanged)
            UpdateYLabels();
        if (widthChanged) {
            UpdateMarkers();
            UpdateXLabels();
        }
    }
    // Started at each change, so that SizeSettled looks at the size again when the resizing rests.
    if (m_sizeTimer)
        m_sizeTimer->Start(kSizeSettleMs, true);
    // Sent after the layout, so a handler that sets a new range works with the new width, and
    // before Repaint, so that its changes go into the same paint.
    CGraphSizeEvent sizeEvent(GetId(), wxSize(width, height));
    sizeEvent.SetEventObject(this);
    GetEventHandler()->ProcessEvent(sizeEvent);
    Repaint();
}

void CPnlWavePlot::SizeSettled()
{
    const wxSize client = GetClientSize();
    const int width = std::max(client.x, 0);
    const int height = std::max(client.y, 0);
    // Catches a client size that changed without passing through HandleSize.
    if (width != m_clientWidth || height != m_clientHeight) {
        const bool widthChanged = width != m_clientWidth;
        m_clientWidth = width;
        m_clientHeight = height;
        LayoutChannels();
        RecomputeSamplesPerPixel();
        UpdateCurves();
        UpdateYLabels();
        if (widthChanged) {
            UpdateMarkers();
            UpdateXLabels();
        }
        Repaint();
    }
    // Sent even when the size is as HandleSize left it. Listeners can thus leave costly work until
    // the size has come to rest.
    CGraphSizeEvent sizeEvent(GetId(), wxSize(width, height));
    sizeEvent.SetEventObject(this);
    GetEventHandler()->ProcessEvent(sizeEvent);
}

// ---------------------------------------------------------------------------
// Play position

void CPnlWavePlot::SetPlayPosition(int sample)
{
    // May run on a thread other than the GUI's: it reads and writes atomics and hands over through
    // QueueEvent, with no drawing and no window call.
    if (m_empty.load() || !m_playing.load())
        return;
    int start = 0;
    int end = 0;
    GetVisibleRange(start, end);
    // The end of the range is exclusive. With a range of 0 to 1000, sample 999 has a line and
    // sample 1000 has none.
    const int x = sample >= start && sample < end ? SampleToX(sample) : kNoPlayX;
    m_playX = x;
    // At most one MOVED event is under way. If the line goes to 100, 101 and 102 before the GUI
    // gets to the first event, only the first is queued, and its handler reads 102 from m_playX. A
    // position on the pixel already painted queues nothing.
    if (x != m_paintPlayX.load() && m_posted.load() == m_handled.load()) {
        ++m_posted;
        QueueEvent(new CPlayPosEvent(CPlayPosEvent::MOVED, this));
    }
}

void CPnlWavePlot::SetPlaying(bool playing)
{
    if (playing == m_playing.load())
        return;
    m_playing = playing;
    // Without this, the last position of the previous playback could show up for a moment at the
    // start of the next one.
    m_playX = kNoPlayX;
    m_drawnPlayX = kNoPlayX;
    if (playing)
        return;
    // A MOVED event that arrives after the stop is dropped by OnPlayPos without being counted. The
    // two counters would then stay unequal, and SetPlayPosition would post nothing more.
    m_posted = 0;
    m_handled = 0;
    // On the GUI thread the line goes away at once. From any other thread the repaint has to
    // travel through the queue, because windows may be touched on the GUI thread only.
    if (wxIsMainThread()) {
        CPlayPosEvent stopped(CPlayPosEvent::STOPPED, this);
        ProcessEvent(stopped);
    } else {
        QueueEvent(new CPlayPosEvent(CPlayPosEvent::STOPPED, this));
    }
}

void CPnlWavePlot::OnPlayPos(CPlayPosEvent& event)
{
    if (event.GetAction() == CPlayPosEvent::STOPPED) {
        // A full repaint, since the line may be anywhere in the window and the full path draws
        // from the clean picture.
        Repaint();
        return;
    }
    if (event.GetPlot() != this || !m_playing.load())
        return;
    // Counted before the comparison below, so that SetPlayPosition may post again even if this
    // event turns out to need no repaint.
    ++m_handled;
    if (m_playX.load() != m_paintPlayX.load())
        RequestPlayLineRepaint();
}

// ---------------------------------------------------------------------------
// Painting

void CPnlWavePlot::OnEraseBackground(wxEraseEvent&) {}

void CPnlWavePlot::EnsureBitmaps()
{
    const int width = std::max(m_clientWidth, 1);
    const int height = std::max(m_clientHeight, 1);
    // Compares logical sizes, the unit of the client size. Both bitmaps are created together, so
    // checking one is enough.
    if (m_clean.IsOk() && m_clean.GetLogicalWidth() == width && m_clean.GetLogicalHeight() == height)
        return;
    // On a display with a higher density the bitmap gets that many more physical pixels, and the
    // drawing code can go on using logical ones.
    const double scale = GetHandle() ? GetContentScaleFactor() : 1.0;
    for (wxBitmap* bitmap : {&m_clean, &m_back}) {
        *bitmap = wxBitmap();
#ifdef wxHAS_DPI_INDEPENDENT_PIXELS
        bitmap->CreateWithDIPSize(wxSize(width, height), scale);
#else
        (void)scale;
        bitmap->Create(width, height);
#endif
    }
    // The new back bitmap has undefined content until a copy of the clean one is put into it.
    m_backValid = false;
}

const wxBitmap& CPnlWavePlot::RenderClean()
{
    EnsureBitmaps();
    {
        // The inner block ends the memory DC before the bitmap is used again. A bitmap still
        // selected into one DC cannot be relied on when it is drawn or selected elsewhere.
        wxMemoryDC dc(m_clean);
        DrawAll(dc);
    }
    // The back bitmap still shows the picture from before this drawing and has to be copied again.
    m_backValid = false;
    return m_clean;
}

const wxBitmap& CPnlWavePlot::Render()
{
    // Taken once for the whole picture. m_playX may change during the drawing, while DrawPlayLine
    // and the test in SetPlayPosition need the value that was really painted.
    if (m_playing.load())
        m_paintPlayX = m_playX.load();
    RenderClean();
    // The fresh picture has no line in it. DrawPlayLine sets the column again if it draws one.
    m_drawnPlayX = kNoPlayX;
    if (m_empty.load() || !m_playing.load() || m_paintPlayX.load() == kNoPlayX)
        return m_clean;
    {
        wxMemoryDC back(m_back);
        back.DrawBitmap(m_clean, 0, 0, false);
        DrawPlayLine(back);
    }
    m_backValid = true;
    return m_back;
}

void CPnlWavePlot::OnPaint(wxPaintEvent&)
{
    wxPaintDC window(this);
    const int level = m_repaintLevel;
    // Reset before any drawing, so a request made from here on belongs to the next paint. Level 1
    // is the resting value, so a paint asked for by the system, such as after being uncovered, is
    // a full one.
    m_repaintLevel = 1;
    m_fullRepaint = false;
    // A partial paint needs a clean picture that covers the window. After growing there is none
    // until Render has made it.
    const bool full = level == 1 || !m_clean.IsOk() || m_clean.GetLogicalWidth() < m_clientWidth ||
                      m_clean.GetLogicalHeight() < m_clientHeight;
    if (full) {
        window.DrawBitmap(Render(), 0, 0, false);
        return;
    }
    // Only the play line moved.
    if (m_playing.load())
        m_paintPlayX = m_playX.load();
    {
        wxMemoryDC back(m_back);
        const int old = m_drawnPlayX.load();
        // After a full paint without a play line the back bitmap is stale, so the first step of a
        // new line copies the whole picture. Later steps restore three columns.
        if (!m_backValid) {
            back.DrawBitmap(m_clean, 0, 0, false);
            m_backValid = true;
        } else if (old != kNoPlayX) {
            // Restore the old line's columns from the clean picture.
            wxMemoryDC clean(m_clean);
            back.Blit(old - 1, 0, 3, std::max(m_clientHeight, 1), &clean, old - 1, 0);
        }
        // Cleared first, because DrawPlayLine returns early when the line is out of view, and the
        // old column would otherwise be restored over and over.
        m_drawnPlayX = kNoPlayX;
        DrawPlayLine(back);
    }
    // The whole bitmap is passed, but the paint DC clips it to the columns that were invalidated.
    window.DrawBitmap(m_back, 0, 0, false);
}

void CPnlWavePlot::DrawPlayLine(wxDC& dc)
{
    const int x = m_paintPlayX.load();
    if (m_empty.load() || !m_playing.load() || x == kNoPlayX)
        return;
    dc.SetPen(wxPen(Plot::Colour::kPlayLine));
    for (int i = 0; i < m_channels; ++i) {
        const wxRect& c = m_channelRects[i];
        dc.DrawLine(x, c.y, x, c.y + c.height);
    }
    // Recorded last, and only if the line was drawn: the next partial paint restores these
    // columns.
    m_drawnPlayX = x;
}

void CPnlWavePlot::DrawAll(wxDC& dc)
{
    const wxRect client(0, 0, std::max(m_clientWidth, 1), std::max(m_clientHeight, 1));
    dc.SetPen(wxPen(m_background));
    dc.SetBrush(wxBrush(m_background));
    dc.DrawRectangle(client);
    // What is drawn later lies on top: channels, marker edges over the full height, legend,
    // message card, decorator and, last of all, the focus mark.
    for (int i = 0; i < m_channels; ++i)
        DrawChannel(dc, i);
    const bool empty = m_empty.load();
    if (!empty && m_recordState == RECORD_NONE && m_markersShown) {
        int start = 0;
        int end = 0;
        GetVisibleRange(start, end);
        const double s = GetScale();
        for (auto& marker : m_markers)
            marker->DrawEdges(dc, client, s, start, end);
        // Drawn after the others, so the copy under the pointer covers its original, which is
        // still in m_markers at the old place.
        if (m_dragMarker)
            m_dragMarker->DrawEdges(dc, client, s, start, end);
    }
    if (!empty)
        DrawLegend(dc);
    // Covers a plot that has curves but whose file is missing or unreadable. For an empty plot
    // DrawChannel draws the overlay in place of the labels, so it is not drawn twice.
    if (!empty && m_recordState == RECORD_NONE && ShowsFileCard())
        DrawOverlay(dc);
    if (m_decorator)
        m_decorator->Paint(dc, m_channelRects, 0);
    if (ShowsFocusMark())
        CFocusMark::DrawMark(dc, client, GetScale(), 0);
}

void CPnlWavePlot::DrawChannel(wxDC& dc, int i)
{
    const wxRect& c = m_channelRects[i];
    const double s = GetScale();
    const bool empty = m_empty.load();
    const int strip = Plot::Scaled(20, s);
    dc.SetPen(wxPen(Plot::Colour::kFrame));
    const int x0 = c.x;
    const int x1 = c.x + c.width + 1;
    const int bottom = c.y + c.height + 1;
    if (!empty)
        dc.DrawLine(x0, bottom, x1, bottom);
    else
        dc.DrawLine(x0, c.y - 1 - strip, x1, c.y - 1 - strip);
    dc.DrawLine(x0, bottom + strip + 4, x1, bottom + strip + 4);
    const bool last = i == m_channels - 1;
    // The strip lies just above the last channel. With two channels that is the gap between the
    // lanes, and with one it is the space over the waveform, so the X labels are drawn once.
    const wxRect stripRect(c.x - 1, c.y - 1 - strip, c.width + 2, strip);
    if (last && !empty) {
        dc.DrawLine(stripRect.x, stripRect.y, stripRect.GetRight() + 1, stripRect.y);
        dc.DrawLine(stripRect.x, stripRect.GetBottom(), stripRect.GetRight() + 1, stripRect.GetBottom());
    }
    auto drawLabels = [&] {
        if (m_xLabelsShown) {
            wxDCClipper clip(dc, c);
            for (const auto& label : m_xLabels)
                label->DrawGridLine(dc, c);
        }
        // Level texts only where they fit in the lane and clear the one above.
        std::vector<std::pair<int, const CPlotYLabel*>> lane;
        for (const auto& label : m_yLabels)
            if (label->GetLane() == i) {
                label->DrawGridLine(dc, c);
                lane.emplace_back(label->GetY(), label.get());
            }
        // Sorted from the top down, so of two texts that collide the upper one stays.
        std::sort(lane.begin(), lane.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        int clearBelow = c.y;
        for (const auto& [y, label] : lane) {
            const wxRect text = label->GetTextRect(dc, c);
            // A text 12 pixels high at y = 100 ends at 111 and sets clearBelow to 113; a label
            // whose text would start at 106 is skipped. Its grid line was drawn before and stays.
            if (text.IsEmpty() || text.y < clearBelow || text.GetBottom() > c.GetBottom())
                continue;
            label->DrawText(dc, text);
            clearBelow = text.GetBottom() + 2;
        }
    };
    if (empty) {
        // The message spans the whole plot, so the first lane draws it once and does without
        // labels. A second lane of an empty plot still draws its own.
        const bool overlay = i == 0 && (m_recordState != RECORD_NONE || m_welcome || ShowsFileCard());
        if (overlay)
            DrawOverlay(dc);
        else
            drawLabels();
        return;
    }
    const bool curves = !m_curves.empty();
    if (curves && m_curves.front()->HasPoints()) {
        // The background of the audio and the marker regions go down before the curves, so that
        // the waveform stays readable over them.
        m_curves.front()->DrawNoAudio(dc, c);
        if (m_markersShown) {
            for (auto& marker : m_markers)
                if (marker->GetLayer() == 1 || marker->GetLayer() == 2 ||
                    marker->GetKind() == Plot::MARKER_START_STOP)
                    marker->DrawRegion(dc, i, c, s);
            if (m_dragMarker)
                m_dragMarker->DrawRegion(dc, i, c, s);
        }
    }
    // The lower row of marker labels goes under the strip and the curves, the upper row over them
    // further down.
    DrawCurveMarkerLabels(dc, i, true);
    if (last) {
        // The strip reaches a pixel past the window on each side; the texts
        // keep to the part the window shows.
        wxRect shown = stripRect;
        shown.SetLeft(std::max(stripRect.GetLeft(), 0));
        shown.SetRight(std::min(stripRect.GetRight(), std::max(m_clientWidth, 1) - 1));
        for (const auto& label : m_xLabels)
            label->Draw(dc, shown, s);
    }
    drawLabels();
    DrawCurves(dc, i);
    DrawCurveMarkerLabels(dc, i, false);
    // The hover line is hidden during a drag, unless the guide is switched on for good.
    const bool guide = m_guideAlways || (m_hoverGuide && m_mouseInside && m_dragMode == DRAG_NONE);
    if (guide && m_hoverX >= c.x && m_hoverX < c.x + c.width) {
        dc.SetPen(wxPen(Plot::Colour::kFrame));
        dc.DrawLine(m_hoverX, c.y, m_hoverX, c.y + c.height);
    }
}

void CPnlWavePlot::DrawCurves(wxDC& dc, int i)
{
    if (m_curves.empty())
        return;
    // Zero stands for a marker that does not exist, so a plot without start and stop markers gets
    // the empty span 0 to 0.
    int startPx = 0;
    int stopPx = 0;
    int loopPx = 0;
    std::vector<CPlotCurve::SSpan> ranges;
    auto scan = [&](const Plot::CMarker& marker) {
        switch (marker.GetKind()) {
        case Plot::MARKER_START_FLAG:
            startPx = marker.GetLeftPixel();
            break;
        case Plot::MARKER_START_STOP:
            startPx = marker.GetLeftPixel();
            stopPx = marker.GetRightPixel();
            break;
        case Plot::MARKER_LOOP_STOP:
            loopPx = marker.GetLeftPixel();
            stopPx = marker.GetRightPixel();
            break;
        case Plot::MARKER_CURVE:
            if (marker.GetLabels().emphasis)
                ranges.push_back({marker.GetLeftPixel(), marker.GetRightPixel(), 1});
            break;
        default:
            break;
        }
    };
    for (const auto& marker : m_markers)
        scan(*marker);
    // Scanned last on purpose: the dragged copy overrides the position of its original, and the
    // highlighted stretch follows the pointer before the owner has moved the marker.
    if (m_dragMarker)
        scan(*m_dragMarker);
    std::vector<CPlotCurve::SSpan> spans;
    // Cuts the emphasised ranges where the stretch from start to stop begins or ends within them.
    // With start 100 and stop 300, a range of 50 to 150 leaves 50 to 100, and a range of 80 to 400
    // leaves 80 to 100 and 300 to 400. A range that holds neither edge stays whole.
    for (const CPlotCurve::SSpan& r : ranges) {
        const bool holdsStart = r.first <= startPx && startPx <= r.last;
        const bool holdsStop = r.first <= stopPx && stopPx <= r.last;
        if (!holdsStart && !holdsStop) {
            spans.push_back(r);
            continue;
        }
        if (startPx > r.first)
            spans.push_back({r.first, startPx, 1});
        if (r.last > stopPx)
            spans.push_back({stopPx, r.last, 1});
    }
    spans.push_back({startPx, stopPx, 3});
    // BuildRegions gets the spans from left to right; spans with the same start keep the order
    // they were pushed in.
    std::stable_sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const wxRect& c = m_channelRects[i];
    wxDCClipper clip(dc, c);
    for (auto& curve : m_curves) {
        if (m_recordState == RECORD_RECORDING)
            curve->SetColour(Plot::Colour::kRecording);
        else
            curve->ResetColour();
        if (curve->GetKey() == 1)
            curve->SetHighlight(startPx, stopPx);
        else if (curve->GetMode() == 2)
            curve->SetHighlight(loopPx, stopPx);
        curve->BuildRegions(spans);
    }
    // Two passes put curves with key 2 on top of all others, which the order by key alone would
    // not do for keys above 2.
    for (int pass = 0; pass < 2; ++pass)
        for (auto& curve : m_curves)
            if ((curve->GetKey() == 2) == (pass == 1))
                curve->Draw(dc, i, c);
}

void CPnlWavePlot::DrawCurveMarkerLabels(wxDC& dc, int i, bool lower)
{
    if (m_curves.empty() || !m_markersShown || m_recordState != RECORD_NONE)
        return;
    std::vector<Plot::CMarker*> labelled;
    for (auto& marker : m_markers)
        if (marker->GetKind() == Plot::MARKER_CURVE && marker->IsVisible())
            labelled.push_back(marker.get());
    // Labels with the higher mode come first and claim their room; a later one that would overlap
    // is left out. Equal modes keep the order of the markers.
    std::stable_sort(labelled.begin(), labelled.end(), [](const auto* a, const auto* b) {
        return a->GetLabels().labelMode > b->GetLabels().labelMode;
    });
    const wxRect& c = m_channelRects[i];
    const double s = GetScale();
    const int s2 = Plot::Scaled(2, s);
    if (CGuiStyle* style = CGuiStyle::Get())
        Plot::UseFont(dc, style->GetFont(1));
    std::vector<wxRect> drawn;
    auto overlaps = [&](const wxRect& r) {
        return std::any_of(drawn.begin(), drawn.end(), [&](const wxRect& d) { return d.Intersects(r); });
    };
    for (Plot::CMarker* marker : labelled) {
        const int left = marker->GetLeftPixel();
        const int right = marker->GetRightPixel();
        if (lower) {
            // A marker that starts left of the window still shows its label, moved to the window's
            // edge and narrowed to the visible part.
            const int x = std::max(left, 0);
            const wxRect rect(x, c.y + c.height + Plot::Scaled(s + 1, 1.0) + 1, std::min(right, c.width) - x,
                              Plot::Scaled(26, s));
            if (overlaps(rect))
                continue;
            // The place is taken by the box, even if no text fits into it below.
            drawn.push_back(rect);
            const int boxWidth = std::max(rect.width, 2);
            const int boxHeight = Plot::Scaled(rect.height - 4 - 2 * s + 1, 1.0);
            auto box = [&] {
                dc.SetPen(*wxTRANSPARENT_PEN);
                dc.SetBrush(wxBrush(marker->GetLabelBackground()));
                dc.DrawRoundedRectangle(rect.x, rect.y, boxWidth, boxHeight, 0);
            };
            box();
            dc.SetTextForeground(marker->GetLabelColourB());
            wxString text = marker->GetLabels().textB;
            int tw = Plot::TextExtent(dc, text).x;
            // Tries the whole text, then the part before its first space, then leaves the box
            // empty. A text such as "One two" would shrink to "One".
            if (tw < boxWidth - 2 * s2) {
                Plot::DrawText(dc, text, rect.x + s2 + 1, rect.y + s2 + 1);
                continue;
            }
            box();
            text = text.BeforeFirst(' ');
            tw = Plot::TextExtent(dc, text).x;
            if (tw < boxWidth - 2 * s2)
                Plot::DrawText(dc, text, rect.x + s2 + 1, rect.y + s2 + 1);
        } else {
            const wxString& text = marker->GetLabels().textA;
            const int tw = Plot::TextExtent(dc, text).x;
            const int width = Plot::Scaled(2 * s + tw + 1, 1.0);
            const int x = std::max(left, 0) + s2;
            // In the upper row there is no shortening: a text wider than the visible part of its
            // marker is left out altogether.
            if (!(width < std::min(right, c.width) + s2 - x))
                continue;
            const wxRect rect(x, c.y + c.height + s2 + 26, width, Plot::Scaled(26, s));
            if (overlaps(rect))
                continue;
            drawn.push_back(rect);
            if (tw < std::max(width, 2) - s2) {
                dc.SetTextForeground(marker->GetLabelColourA());
                Plot::DrawText(dc, text, x + s2, rect.y);
            }
        }
    }
}

void CPnlWavePlot::DrawLegend(wxDC& dc)
{
    int singles = 0;
    for (const auto& curve : m_curves)
        singles += curve->GetMode() == 4 || curve->GetMode() == 5;
    // The legend tells two single channels apart, so it appears only when exactly two curves in
    // mode 4 or 5 are present.
    if (singles != 2)
        return;
    const double s = GetScale();
    const int t = Plot::Scaled(20, s);
    const int b = Plot::Scaled(5, s);
    const wxRect& c0 = m_channelRects[0];
    const int boxY = c0.y + c0.height - 2 * t - b;
    dc.SetPen(wxPen(Plot::Colour::kFrame, std::max(1, Plot::Scaled(1, s))));
    dc.SetBrush(wxBrush(Plot::Colour::kFrameFill));
    dc.DrawRoundedRectangle(c0.x + b, boxY, Plot::Scaled(69, s), 2 * t, b);
    if (CGuiStyle* style = CGuiStyle::Get())
        dc.SetFont(style->GetFont(1));
    dc.SetTextForeground(Plot::Colour::kFrame);
    const int rowX = c0.x + 3 * b;
    for (const auto& curve : m_curves) {
        const int mode = curve->GetMode();
        if (mode != 4 && mode != 5)
            continue;
        // The row follows from the mode and not from the order of the curves, so "Left" is on top
        // whichever was added first.
        const int rowY = boxY + (mode == 4 ? 0 : t);
        const wxColour colour = curve->GetMainPen().GetColour();
        dc.SetPen(wxPen(colour));
        dc.SetBrush(wxBrush(colour));
        dc.DrawEllipse(rowX - 2, rowY + (t - 8) / 2, 8, 8);
        const wxString text = mode == 4 ? "Left" : "Right";
        const int th = Plot::TextExtent(dc, text).y;
        Plot::DrawText(dc, text, rowX + 12, rowY + (t - th) / 2);
    }
}

// Works out texts and rectangles without drawing anything. DrawOverlay and GetOverlayRect both use
// it, so the area reported is the area painted. Without a message the layout stays empty.
CPnlWavePlot::SOverlayLayout CPnlWavePlot::LayoutOverlay(wxDC& dc) const
{
    SOverlayLayout layout;
    std::vector<SOverlayLine>& lines = layout.lines;
    layout.badge = m_recordState == RECORD_ARMED || m_recordState == RECORD_RECORDING;
    switch (m_recordState) {
    case RECORD_IMPORTING:
        lines = {{"Importing...", 4}};
        break;
    case RECORD_RECORDING:
        lines = {{"Recording", 4}};
        break;
    case RECORD_ARMED: {
        const wxString first =
            m_recordKey == -1
                ? wxString("Recording Armed")
                : wxString::Format("Recording Armed [%s]", Kestor::Product::NoteName(m_recordKey));
        lines = {{first, 4},
                 {"", 3},
                 {"Waiting for Input to Exceed Recording Threshold", 3},
                 {"Press Space or Record to Start Manually", 2},
                 {"Press Esc to Abort", 2}};
        break;
    }
    case RECORD_NONE:
        // One message at a time: the missing file comes before the unreadable one, and both before
        // the welcome text.
        if (!m_missingFile.empty()) {
            lines = {{"Audio File Missing", 4},
                     {"", 2},
                     {m_missingFile, 2},
                     {"", 2},
                     {"The sample is silent until its file is found:", 2},
                     {"right-click the sample and choose \"Locate Missing File...\"", 2}};
            break;
        }
        if (const wxString why = GetUnreadableText(); !why.empty()) {
            lines = {{"Audio File Cannot Be Read", 4},
                     {"", 2},
                     {why, 2},
                     {"", 2},
                     {"The sample is silent until its file can be read.", 2}};
            break;
        }
        if (!m_welcome)
            return layout;
        lines = {{"Welcome to Vesk Sample Editor", 4}, {"", 2}, {"Drag Audio Files Here For Automatic Import", 2}};
        break;
    default:
        return layout;
    }
    // Messages about a file can lie over waveform lines, so they get a card with padding; the
    // other messages stand on the plain plot.
    const bool card = m_recordState == RECORD_NONE && ShowsFileCard();
    const int pad = card ? Plot::Scaled(12, GetScale()) : 0;
    // Every line whole inside the plot: a line too wide loses the middle of
    // its text; lines too many for the height come closer together, the
    // blank ones shrink to the gap, and then the last ones go.
    const wxRect room(0, 0, std::max(m_clientWidth, 1), std::max(m_clientHeight, 1));
    CGuiStyle* style = CGuiStyle::Get();
    for (SOverlayLine& line : lines) {
        dc.SetFont(style ? style->GetFont(line.font) : *wxNORMAL_FONT);
        if (!line.text.empty() && Plot::TextExtent(dc, line.text).x > room.width - 2 * pad)
            line.text =
                wxControl::Ellipsize(line.text, dc, wxELLIPSIZE_MIDDLE, std::max(room.width - 2 * pad, 1));
        // A blank line has the height of a space in its font and no width, so it separates the
        // lines without widening the card.
        const wxSize extent = Plot::TextExtent(dc, line.text.empty() ? wxString(" ") : line.text);
        line.rect.SetSize(wxSize(line.text.empty() ? 0 : extent.x, extent.y));
    }
    int gap = 8;
    bool thinBlanks = false;
    auto height = [&] {
        // Starts at minus one gap, because n lines have n - 1 gaps between them.
        int h = -gap;
        for (const SOverlayLine& line : lines)
            h += (line.text.empty() && thinBlanks ? 0 : line.rect.height) + gap;
        return h;
    };
    // Five lines of 14 pixels, two of them blank, need 5 * 14 + 4 * 8 = 102. A gap of 2 brings
    // that to 78, and thin blanks to 50. Each turn takes one such step or drops a line, and a
    // single line ends the loop whatever its height.
    while (height() + 2 * pad > room.height) {
        if (gap > 2) {
            gap = 2;
        } else if (!thinBlanks) {
            thinBlanks = true;
        } else if (lines.size() > 1) {
            lines.pop_back();
            // Blank lines left at the end would only push the text off centre.
            while (lines.size() > 1 && lines.back().text.empty())
                lines.pop_back();
        } else {
            break;
        }
    }
    const int block = height();
    const wxRect& c = m_channelRects[0];
    // Centred on the waveform, moved inside the plot where it would leave it.
    int y = block + gap > c.height ? c.y : c.y + (c.height - block - gap) / 2;
    // The bottom limit is applied first and the top limit last. If the block is too high for both,
    // its first line stays in view.
    y = std::max(std::min(y, room.GetBottom() + 1 - pad - block), room.y + pad);
    int width = 0;
    for (SOverlayLine& line : lines) {
        if (line.text.empty() && thinBlanks)
            line.rect.height = 0;
        line.rect.SetPosition(wxPoint(c.x + (c.width - line.rect.width) / 2, y));
        y += line.rect.height + gap;
        width = std::max(width, line.rect.width);
    }
    if (card)
        layout.card = wxRect(c.x + (c.width - width) / 2 - pad, lines.front().rect.y - pad, width + 2 * pad,
                             block + 2 * pad);
    return layout;
}

wxRect CPnlWavePlot::GetOverlayRect()
{
    wxClientDC dc(this);
    const SOverlayLayout layout = LayoutOverlay(dc);
    // With a card, the card is the answer; with no message, it is an empty rectangle.
    if (!layout.card.IsEmpty() || layout.lines.empty())
        return layout.card;
    wxRect rect = layout.lines.front().rect;
    // Blank lines have no width and are left out of the union.
    for (const SOverlayLine& line : layout.lines)
        if (!line.text.empty())
            rect.Union(line.rect);
    return rect;
}

void CPnlWavePlot::DrawOverlay(wxDC& dc)
{
    const SOverlayLayout layout = LayoutOverlay(dc);
    if (!layout.card.IsEmpty()) {
        // The message on a card of its own, over the waveform's lines.
        dc.SetPen(wxPen(Plot::Colour::kFrame));
        dc.SetBrush(wxBrush(Plot::Colour::kFrameFill));
        dc.DrawRoundedRectangle(layout.card, Plot::Scaled(4, GetScale()));
    }
    CGuiStyle* style = CGuiStyle::Get();
    dc.SetTextForeground(Plot::Colour::kText);
    for (size_t k = 0; k < layout.lines.size(); ++k) {
        const SOverlayLine& line = layout.lines[k];
        dc.SetFont(style ? style->GetFont(line.font) : *wxNORMAL_FONT);
        // Only the heading gets the badge, and it is painted just before its text so that it lies
        // behind it.
        if (k == 0 && layout.badge) {
            dc.SetPen(wxPen(Plot::Colour::kBadge));
            dc.SetBrush(wxBrush(Plot::Colour::kBadge));
            dc.DrawRoundedRectangle(line.rect.x - 5, line.rect.y - 1, line.rect.width + 10,
                                    line.rect.height + 2, 2);
        }
        if (!line.text.empty())
            Plot::DrawText(dc, line.text, line.rect.x, line.rect.y);
    }
}

// ---------------------------------------------------------------------------
// Mouse

SPlotPoint CPnlWavePlot::MakePoint(const wxPoint& position) const
{
    SPlotPoint point;
    point.x = position.x;
    point.y = position.y;
    // A point outside both lanes, such as on the strip, keeps the channel's default value.
    for (int i = 0; i < m_channels; ++i)
        if (m_channelRects[i].Contains(position)) {
            point.channel = i;
            break;
        }
    return point;
}

int CPnlWavePlot::SnapX(int x) const
{
    // Zoomed in so far that a sample is wider than a pixel, positions jump from sample to sample.
    // At 0.1 samples per pixel, x = 47 gives 5.2, cut to 5, and so 50, while x = 44 gives 40.
    if (m_spp < 1.0 && m_spp > 0.0)
        return Plot::TruncToPixel(std::trunc(x * m_spp + 0.5) / m_spp);
    return x;
}

CGraphMouseEvent CPnlWavePlot::MakeMouseEvent(const SPlotPoint& point, int action) const
{
    CGraphMouseEvent event(GetId());
    event.SetEventObject(const_cast<CPnlWavePlot*>(this));
    const int x = SnapX(point.x);
    event.SetX(x);
    // The width can be zero in a collapsed window.
    event.SetRelativeX(m_clientWidth > 0 ? static_cast<double>(x) / m_clientWidth : 0.0);
    const int sample = XToSample(x);
    event.SetSample(sample);
    // A double click on a marker reports the sample itself. The other actions have it converted by
    // the front curve's source, and without curves the position keeps its default.
    if (action == CGraphMouseEvent::MARKER_DCLICK)
        event.SetSourcePosition(sample);
    else if (!m_curves.empty())
        event.SetSourcePosition(m_curves.front()->GetSource()->ToSourcePosition(sample));
    event.SetAction(action);
    event.SetModifiers(m_keys);
    return event;
}

void CPnlWavePlot::OnFocusEvent(wxFocusEvent& event)
{
    OnFocusMarkEvent(event);
}

void CPnlWavePlot::OnMouse(wxMouseEvent& event)
{
    // Skipped right away, so that default handling such as taking the focus goes on whatever path
    // is taken below.
    event.Skip();
    if (event.ButtonDown())
        ClearMark(); // the mouse took over from the keyboard
    if (m_empty.load())
        return;
    CModifierKeys keys;
    keys.Set(CModifierKeys::CTRL, event.ControlDown());
    keys.Set(CModifierKeys::SHIFT, event.ShiftDown());
    keys.Set(CModifierKeys::ALT, event.AltDown());
    m_keys = keys;
    const SPlotPoint point = MakePoint(event.GetPosition());
    const wxEventType type = event.GetEventType();
    // Taken before the handlers below change the mode. A right press during a drag must not be
    // reported as a click of its own.
    const bool wasDragging = m_dragMode != DRAG_NONE;

    if (type == wxEVT_LEFT_DCLICK) {
        DoubleClick(point);
    } else if (type == wxEVT_LEFT_DOWN) {
        // With the capture, motion and the release still reach the plot when the pointer leaves
        // the window.
        m_capture.Take(event);
        Press(point, keys);
    } else if (type == wxEVT_LEFT_UP) {
        // With Alt the edge has already jumped at the press, so the release does not move it
        // again.
        if (!keys.IsAlt())
            DragStep(point);
        if (m_dragMode == DRAG_MARKER) {
            if (m_dragMarker && m_dragPart >= 0)
                SetCursorSlot(m_dragMarker->GetPart(m_dragPart).hoverCursor);
            // The owner learns where the drag was let go: off the plot it may
            // take the drag back.
            m_dragOutside = !GetClientRect().Contains(event.GetPosition());
            SendMarkerEvent(CGraphMarkerEvent::RELEASE);
        } else if (m_dragMode == DRAG_SCROLL) {
            SendCurveEvent(CGraphCurveEvent::RELEASE);
            SetCursorSlot(ArrowOrZoom());
        }
        // Comes after the RELEASE events, because it clears the drag they describe and sends END.
        EndDrag(point.x);
    } else if (type == wxEVT_MOTION) {
        if (event.ButtonIsDown(wxMOUSE_BTN_ANY)) {
            DragStep(point);
        } else {
            // A drag whose release the plot did not see ends here.
            if (m_dragMode != DRAG_NONE && CPressCapture::ReleasedUnseen(event))
                DropDrag();
            Hover(point, keys);
        }
    } else if (type == wxEVT_LEAVE_WINDOW) {
        if (m_dragMode != DRAG_NONE && CPressCapture::ReleasedUnseen(event))
            DropDrag();
        m_mouseInside = false;
        SetCursorSlot(ArrowOrZoom());
        Plot::CMarker::ClearHoveredPart();
        Repaint();
    } else if (type == wxEVT_ENTER_WINDOW) {
        m_mouseInside = true;
        if (m_dragMode == DRAG_NONE && event.LeftIsDown())
            // A press made outside the plot: the drag runs without the mouse,
            // whose release goes where the press was made.
            Press(point, keys);
        else if (m_dragMode == DRAG_NONE)
            // The pointer may come in without moving (the window grew under
            // it): the guide line and the hovered part follow where it is.
            Hover(point, keys);
    }

    if (m_recordState == RECORD_NONE) {
        int action = -1;
        if (type == wxEVT_LEFT_DOWN)
            action = CGraphMouseEvent::LEFT_DOWN;
        else if (type == wxEVT_LEFT_UP)
            action = CGraphMouseEvent::LEFT_UP;
        else if (type == wxEVT_RIGHT_DOWN && !wasDragging) {
            action = CGraphMouseEvent::RIGHT_DOWN;
            m_rightPressPending = true;
        } else if (type == wxEVT_RIGHT_UP) {
            // A right release counts only if its press was reported here. One that began elsewhere
            // or during a drag is dropped.
            if (m_rightPressPending)
                action = CGraphMouseEvent::RIGHT_UP;
            m_rightPressPending = false;
        }
        if (type == wxEVT_MOUSEWHEEL && event.GetWheelAxis() == wxMOUSE_WHEEL_VERTICAL &&
            event.GetWheelRotation() != 0) {
            const bool touch = event.IsWheelInverted();
            const long long now = NowMs();
            // Keeps a slanted swipe on a touch pad from acting on both axes. After a horizontal
            // step at 1000 ms, a vertical one at 1060 is dropped and one at 1120 gets through. A
            // filtered step does not renew the time, so the block ends by itself.
            const bool filtered = touch && m_lastWheelAxis == 1 && now - m_lastWheelTime < 100;
            if (!filtered) {
                if (touch) {
                    m_lastWheelAxis = 0;
                    m_lastWheelTime = now;
                }
                action = event.GetWheelRotation() > 0 ? CGraphMouseEvent::WHEEL_FORWARD
                                                      : CGraphMouseEvent::WHEEL_BACKWARD;
            }
        }
        if (action >= 0) {
            CGraphMouseEvent mouse = MakeMouseEvent(point, action);
            // Relies on the wheel actions having the highest values of those chosen above.
            if (action >= CGraphMouseEvent::WHEEL_FORWARD)
                mouse.SetTouch(event.IsWheelInverted());
            // Queued, so the owner acts after this handler has returned. The queue takes over the
            // clone, since the local event is gone by then.
            GetEventHandler()->QueueEvent(mouse.Clone());
        }
    } else if (type == wxEVT_RIGHT_UP) {
        m_rightPressPending = false;
    }

    if (type == wxEVT_MOUSEWHEEL && event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL) {
        const bool touch = event.IsWheelInverted();
        const long long now = NowMs();
        const bool filtered = touch && m_lastWheelAxis == 0 && now - m_lastWheelTime < 100;
        if (!filtered) {
            if (touch) {
                m_lastWheelAxis = 1;
                m_lastWheelTime = now;
            }
            if (m_recordState == RECORD_NONE) {
                CGraphCurveEvent curve(GetId());
                curve.SetEventObject(this);
                // A horizontal wheel step is sent as a scroll that is already finished, with the
                // current range as its start, so the owner needs no press before it.
                curve.SetPhase(CGraphCurveEvent::RELEASE);
                curve.SetRange(m_rangeStart, m_rangeEnd);
                curve.SetPressSample(0);
                curve.SetDeltaY(0);
                const double k = touch ? 2.0 : 5.0;
                // A rotation of 120 at 10 samples per pixel gives -120 * 10 * 5 = -6000 samples
                // for a wheel, and -2400 for a touch pad.
                curve.SetDeltaSamples(Plot::TruncToInt(-event.GetWheelRotation() * m_spp * k));
                GetEventHandler()->ProcessEvent(curve);
            }
        }
    }
}

// Finds the part to act on, either the one under the pointer or, with nearestEdge, the closest
// edge that can be dragged, however far the pointer is from it vertically. The smallest horizontal
// distance wins, and on a tie the marker that comes first in m_markers.
Plot::CMarkerPart* CPnlWavePlot::FindPart(const SPlotPoint& point, bool nearestEdge, int filter, bool mustNotDrag)
{
    const double s = GetScale();
    Plot::CMarkerPart* best = nullptr;
    int64_t bestDistance = INT64_MAX;
    for (auto& marker : m_markers) {
        Plot::CMarkerPart* part = nullptr;
        if (nearestEdge) {
            // Edges this many pixels away or more are not considered.
            int64_t nearest = 99999;
            for (int i : {0, 2}) {
                Plot::CMarkerPart& edge = marker->GetPart(i);
                if (!edge.enabled || !edge.draggable)
                    continue;
                // Subtracted in 64 bits, because far zoomed in an edge can lie at a pixel near the
                // limits of int.
                const int64_t d = std::llabs(static_cast<int64_t>(point.x) - edge.GetPixel());
                if (d < nearest) {
                    nearest = d;
                    part = &edge;
                }
            }
        } else {
            part = marker->HitPart(point, filter, s);
            if (part && mustNotDrag && part->draggable)
                part = nullptr;
        }
        if (!part)
            continue;
        const int64_t distance = std::llabs(static_cast<int64_t>(point.x) - part->GetPixel());
        if (distance < bestDistance) {
            best = part;
            bestDistance = distance;
        }
    }
    return best;
}

void CPnlWavePlot::SendRemovedSelection()
{
    if (m_recordState != RECORD_NONE)
        return;
    CGraphMarkerEvent event(GetId());
    event.SetEventObject(this);
    event.SetKind(Plot::MARKER_SELECTION);
    event.SetPhase(CGraphMarkerEvent::RELEASE);
    // A range of -1 to -1 tells the owner that the selection is gone, which no real range can be
    // mistaken for, as SendMarkerEvent clamps at 0.
    event.SetRange(-1, -1);
    event.SetStartPosition(0.0);
    event.SetModifiers(m_keys);
    GetEventHandler()->ProcessEvent(event);
}

void CPnlWavePlot::Press(const SPlotPoint& point, const CModifierKeys& keys)
{
    const int x = SnapX(point.x);
    m_currentX = m_hoverX = x;
    m_current = m_press = m_previous = point;
    m_current.x = m_press.x = m_previous.x = x;
    Plot::CMarkerPart* part = nullptr;
    const bool selecting = keys.IsShift() || m_plainPressSelects;
    if (selecting) {
        if (m_selectionEnabled) {
            // The old selection has to go first, since AddMarker refuses a second one. The owner
            // hears of the removal before the new selection begins.
            if (FindMarker(Plot::MARKER_SELECTION)) {
                RemoveMarkers(Plot::MARKER_SELECTION);
                SendRemovedSelection();
            }
            const int sample = XToSample(x);
            if (Plot::CMarker* selection = AddMarker(Plot::MARKER_SELECTION, sample, sample)) {
                // Updated here because AddMarker leaves that to EndUpdate in a batch, while the
                // pixel of the edge is needed just below.
                selection->Update();
                // The new selection starts with no width, and its right part is the one that
                // follows the pointer. It may cross to the left; SendMarkerEvent sorts the two
                // positions.
                part = &selection->GetPart(Plot::CMarkerPart::RIGHT);
            }
        }
    } else {
        part = FindPart(point, keys.IsAlt(), Plot::CMarkerPart::FILTER_DRAGGABLE);
    }
    // Anything without a part to grab becomes a scroll, including a selecting press while
    // selection is switched off.
    if (!part) {
        m_dragMode = DRAG_SCROLL;
        m_grabOffset = point.x;
        m_moved = false;
        // The range at the press goes out with each event of the drag, next to the total distance.
        // The owner can work out the new range from these two without adding up steps.
        GetVisibleRange(m_savedStart, m_savedEnd);
        m_pressSample = XToSample(point.x);
        m_press = m_previous = point;
        m_verticalEngaged = false;
        m_referenceY = point.y;
        SendCurveEvent(CGraphCurveEvent::PRESS);
        SetCursorSlot(7);
        return;
    }
    m_dragMode = DRAG_MARKER;
    m_moved = false;
    m_dragOutside = false;
    // The distance from the edge to the pointer. An edge at 100 grabbed at 103 gives 3, and
    // DragStep subtracts it, so the edge does not jump under the pointer.
    const int edge = part->index == Plot::CMarkerPart::RIGHT ? part->owner->GetRightPixel()
                                                               : part->owner->GetLeftPixel();
    m_grabOffset = Plot::ClampToInt(static_cast<int64_t>(x) - edge);
    // The drag moves a copy. The original stays where it is until the owner sets it, so dropping
    // the drag needs no undoing.
    m_dragMarker = std::make_unique<Plot::CMarker>(*part->owner);
    m_dragPart = part->index;
    Plot::CMarkerPart& dragged = m_dragMarker->GetPart(m_dragPart);
    Plot::CMarker::SetHoveredPart(&dragged);
    SetCursorSlot(dragged.dragCursor == 0 ? ArrowOrZoom() : dragged.dragCursor);
    if (keys.IsAlt()) {
        // The edge's own pixel becomes the starting point, so that DragStep sees a move and brings
        // the edge to the pointer.
        m_hoverX = m_currentX = dragged.GetPixel();
        m_grabOffset = 0;
        SPlotPoint to = point;
        to.x = x;
        DragStep(to);
        // Forced, because a jump shorter than the drag threshold leaves m_moved false. It is
        // cleared after that, so letting go without further motion sends no second RELEASE.
        SendMarkerEvent(CGraphMarkerEvent::RELEASE, true);
        m_moved = false;
    } else {
        SendMarkerEvent(CGraphMarkerEvent::PRESS);
    }
    Repaint();
}

void CPnlWavePlot::DragStep(const SPlotPoint& point)
{
    const double s = GetScale();
    const int t = Plot::Scaled(2, s);
    const int x = SnapX(point.x);
    if (m_dragMode == DRAG_SCROLL) {
        SetCursorSlot(m_verticalEngaged ? 15 : 8);
        m_currentX = x;
        m_current = point;
        m_current.x = x;
        // Once the pointer has gone two scaled pixels the drag counts as moved and stays so, even
        // if it comes back. Before that no DRAG or RELEASE is sent, and a click with a slight
        // tremor does not scroll.
        if (std::abs(m_current.x - m_press.x) >= t || std::abs(m_current.y - m_press.y) >= t)
            m_moved = true;
        SendCurveEvent(CGraphCurveEvent::DRAG);
        return;
    }
    if (m_dragMode != DRAG_MARKER || !m_dragMarker || m_dragPart < 0)
        return;
    // Marker drags follow the horizontal position only, so vertical motion sends nothing.
    if (x == m_currentX)
        return;
    m_currentX = x;
    const wxRect& c0 = m_channelRects[0];
    int w = 1;
    int g = m_grabOffset;
    const int kind = m_dragMarker->GetKind();
    if (kind == Plot::MARKER_SELECTION) {
        // A selection may reach a little past the plot's edges, so that the first and the last
        // sample can be included.
        w = -2;
        g = 0;
    }
    const int64_t bound = kind == Plot::MARKER_LOOP_STOP ? 0 : g;
    // For a channel at 0 with a width of 501 and a start flag grabbed 3 pixels off, the pointer is
    // kept within 5 to 503 and the edge within 2 to 500. The sums are made in 64 bits, since a
    // grab offset can be very large.
    const int64_t lo = static_cast<int64_t>(c0.x) + 1 + bound + w;
    // A plot narrower than the marker's margins keeps the drag at its left bound.
    const int64_t hi = std::max<int64_t>(lo, static_cast<int64_t>(c0.x) + bound + c0.width - w);
    const int64_t clamped = std::clamp<int64_t>(x, lo, hi);
    if (std::abs(m_currentX - m_hoverX) >= t)
        m_moved = true;
    m_dragMarker->GetPart(m_dragPart).DragPart(Plot::ClampToInt(clamped - m_grabOffset));
    Repaint();
    // The positions are those of the moved copy, so the event must come after DragPart.
    SendMarkerEvent(CGraphMarkerEvent::DRAG);
    const int cursor = m_dragMarker->GetPart(m_dragPart).dragCursor;
    SetCursorSlot(cursor == 0 ? ArrowOrZoom() : cursor);
}

int CPnlWavePlot::DeltaY()
{
    // Vertical motion is ignored until it exceeds 40 pixels, then reported in steps. From a
    // reference of 200, a pointer at 230 reports 0, at 250 it reports 10, and at 253 it reports 3.
    // The call moves the reference, so it may be made once per event.
    const int d = m_current.y - m_referenceY;
    int report = 0;
    if (!m_verticalEngaged) {
        if (d > 40)
            report = d - 40;
        else if (d < -40)
            report = d + 40;
        if (report != 0)
            m_verticalEngaged = true;
    } else {
        report = d;
    }
    if (report != 0)
        m_referenceY = m_current.y;
    return report;
}

void CPnlWavePlot::SendCurveEvent(int phase)
{
    if (m_recordState != RECORD_NONE)
        return;
    // PRESS and END go out in any case, which gives the owner a matching pair even for a plain
    // click.
    if ((phase == CGraphCurveEvent::DRAG || phase == CGraphCurveEvent::RELEASE) && !m_moved)
        return;
    CGraphCurveEvent event(GetId());
    event.SetEventObject(this);
    event.SetPhase(phase);
    event.SetRange(m_savedStart, m_savedEnd);
    event.SetPressSample(m_pressSample);
    // The total since the press, not a step: pressed at 300 and now at 280 with 50 samples per
    // pixel gives -1000. The vertical value below is a step since the last report.
    event.SetDeltaSamples(Plot::TruncToInt((static_cast<double>(m_currentX) - m_press.x) * m_spp));
    event.SetDeltaY(DeltaY());
    GetEventHandler()->ProcessEvent(event);
}

void CPnlWavePlot::SendMarkerEvent(int phase, bool forceMoved)
{
    if (m_recordState != RECORD_NONE || !m_dragMarker)
        return;
    if ((phase == CGraphMarkerEvent::DRAG || phase == CGraphMarkerEvent::RELEASE) && !m_moved && !forceMoved)
        return;
    const int a = m_dragMarker->GetFirst();
    const int b = m_dragMarker->GetSecond();
    // The edges may have crossed during the drag, so the range is put in order.
    const int lo = std::min(a, b);
    const int hi = std::max(a, b);
    // Limits the range to the audio of the front curve: with an end frame of 1000, positions 900
    // and 1200 are sent as 900 to 1000.
    int limit = hi;
    if (!m_curves.empty())
        limit = std::min(limit, m_curves.front()->GetSource()->GetEndFrame());
    // Keeps the upper bound from going below 0, for which std::clamp has no defined result.
    limit = std::max(limit, 0);
    CGraphMarkerEvent event(GetId());
    event.SetEventObject(this);
    event.SetKind(m_dragMarker->GetKind());
    event.SetPhase(phase);
    const int start = std::clamp(lo, 0, limit);
    event.SetRange(start, std::clamp(hi, 0, limit));
    if (!m_curves.empty())
        event.SetStartPosition(m_curves.front()->GetSource()->ToSourcePosition(start));
    event.SetModifiers(m_keys);
    event.SetOutside(m_dragOutside);
    GetEventHandler()->ProcessEvent(event);
}

void CPnlWavePlot::EndDrag(int mouseX)
{
    m_capture.Release();
    // A selection marker lives no longer than its drag. The END event sent below still carries the
    // range, because the dragged copy exists until then.
    m_markers.erase(std::remove_if(m_markers.begin(), m_markers.end(),
                                   [](const auto& m) { return m->GetKind() == Plot::MARKER_SELECTION; }),
                    m_markers.end());
    if (m_dragMode == DRAG_SCROLL)
        SendCurveEvent(CGraphCurveEvent::END);
    else if (m_dragMode == DRAG_MARKER) {
        // Sent before the reset, since SendMarkerEvent reads the kind, the range and the outside
        // flag from the drag that is ending.
        SendMarkerEvent(CGraphMarkerEvent::END);
        m_dragMarker.reset();
        m_dragPart = -1;
        m_dragOutside = false;
    }
    m_dragMode = DRAG_NONE;
    m_savedStart = m_savedEnd = 0;
    m_pressSample = 0;
    m_currentX = m_hoverX = mouseX;
    Repaint();
}

void CPnlWavePlot::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // A selection drag goes on without the capture. It ends with a release seen here, or when
    // OnMouse notices that the button was let go elsewhere.
    if (m_dragMode == DRAG_MARKER && m_dragMarker && m_dragMarker->GetKind() == Plot::MARKER_SELECTION)
        return;
    DropDrag();
}

void CPnlWavePlot::DropDrag()
{
    // A marker drag that ends so was never let go on the plot.
    if (m_dragMode == DRAG_MARKER)
        m_dragOutside = true;
    // There is no mouse event with a position at this point, so the pointer's place is asked for
    // and converted from screen coordinates.
    EndDrag(ScreenToClient(wxGetMousePosition()).x);
}

void CPnlWavePlot::Hover(const SPlotPoint& point, const CModifierKeys& keys)
{
    const int x = SnapX(point.x);
    Plot::CMarkerPart* before = Plot::CMarker::GetHoveredPart();
    // Shift announces a selection, so parts are not looked up and the hovered part stays as it
    // was.
    if (keys.IsShift()) {
        SetCursorSlot(3);
    } else {
        Plot::CMarkerPart* part = FindPart(point, keys.IsAlt(), Plot::CMarkerPart::FILTER_DRAGGABLE);
        if (part) {
            if (part != before)
                Plot::CMarker::SetHoveredPart(part);
            SetCursorSlot(part->hoverCursor == 0 ? ArrowOrZoom() : part->hoverCursor);
        } else {
            Plot::CMarker::ClearHoveredPart();
            SetCursorSlot(ArrowOrZoom());
        }
    }
    // Compared with the state at the start, so motion within the same part does not repaint the
    // whole plot.
    if (Plot::CMarker::GetHoveredPart() != before)
        Repaint();
    if (m_hoverGuide && x != m_hoverX) {
        // The guide line moves one snapped position at a time, and motion inside the same sample
        // costs nothing.
        m_hoverX = m_currentX = x;
        Repaint();
    }
}

void CPnlWavePlot::DoubleClick(const SPlotPoint& point)
{
    // Only parts that cannot be dragged answer a double click; on a draggable one the press has
    // already started a drag.
    Plot::CMarkerPart* part = FindPart(point, false, Plot::CMarkerPart::FILTER_NOT_DRAGGABLE, true);
    if (!part || m_recordState != RECORD_NONE)
        return;
    CGraphMouseEvent event = MakeMouseEvent(point, CGraphMouseEvent::MARKER_DCLICK);
    event.SetMarkerKind(part->owner->GetKind());
    GetEventHandler()->ProcessEvent(event);
}

int CPnlWavePlot::GetHelpId(const wxPoint& position)
{
    if (m_curves.empty())
        return HELP_NONE;
    const SPlotPoint point = MakePoint(position);
    Plot::CMarkerPart* part = FindPart(point, false, Plot::CMarkerPart::FILTER_ENABLED);
    if (part) {
        const int kind = part->owner->GetKind();
        if (part->index == Plot::CMarkerPart::LEFT &&
            (kind == Plot::MARKER_START_FLAG || kind == Plot::MARKER_START_STOP))
            return HELP_START;
        if (part->index == Plot::CMarkerPart::LEFT && kind == Plot::MARKER_LOOP_STOP)
            return HELP_LOOP;
        if (part->index == Plot::CMarkerPart::RIGHT)
            return HELP_STOP;
        if (part->index == Plot::CMarkerPart::REGION && kind == Plot::MARKER_LOOP_STOP)
            return HELP_LOOP_REGION;
    }
    // Above the hit part's line, or above the first channel if no part was hit, there is nothing
    // to explain. Parts without a help text of their own also end up here.
    const int reference = part ? part->lineTop : m_channelRects[0].y;
    return point.y < reference ? HELP_NONE : HELP_WAVEFORM;
}

void CPnlWavePlot::OnZoomGesture(wxZoomGestureEvent& event)
{
    // The plot does not set its own range. The pinch goes to the parent, and a new range comes
    // back through SetXRange.
    if (wxWindow* parent = GetParent())
        parent->GetEventHandler()->ProcessEvent(event);
}

double CPnlWavePlot::GetBytesPerColumn() const
{
    const double width = std::max(m_clientWidth, 1);
    double bytes = 0;
    for (const auto& curve : m_curves)
        bytes += static_cast<double>(curve->GetPointBytes());
    // Counts four bytes for each physical pixel. Without curves, two bitmaps of 1000 by 400 come
    // to 3,200,000 bytes, or 3200 for each of 1000 columns.
    for (const wxBitmap* bitmap : {&m_clean, &m_back})
        if (bitmap->IsOk())
            bytes += 4.0 * bitmap->GetWidth() * bitmap->GetHeight();
    return bytes / width;
}
