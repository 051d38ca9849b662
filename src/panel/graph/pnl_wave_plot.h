// The drawing surface of the wave graph: one or two channels of one or more
// audio sources drawn as curves, the markers over them, axis labels, the
// moving play-position line, and, while it holds no curve, a welcome or
// recording text. Mouse input becomes marker drags, scroll drags,
// selections, clicks, double clicks and wheel steps, reported to the parents
// as command events; the plot never changes the project itself.
//
// Threads: everything runs on the GUI thread except SetPlaying and
// SetPlayPosition, which the audio thread may call (through the graph); they
// only compare and store integers and queue one event to the plot.
#pragma once

#include "kestor/base/timer.h"
#include "panel/graph/plot_curve.h"
#include "panel/graph/plot_events.h"
#include "panel/graph/plot_host.h"
#include "panel/graph/plot_marker.h"
#include "widgets/focus_mark.h"
#include "widgets/pnl_custom_base.h"
#include "widgets/press_capture.h"
#include "widgets/tooltip.h"

#include <wx/bitmap.h>

#include <atomic>
#include <memory>
#include <vector>

namespace VAudio {
class CAData;
}

class CPnlWavePlot : public CPnlCustomBase, public Plot::IHost, public CFocusMark {
public:
    // Drag modes.
    enum { DRAG_NONE = 0, DRAG_MARKER = 1, DRAG_SCROLL = 2 };
    // Record states.
    enum { RECORD_NONE = 0, RECORD_IMPORTING = 1, RECORD_ARMED = 2, RECORD_RECORDING = 3 };
    // Help ids of the plot's parts (the tooltip help's table).
    enum {
        HELP_NONE = Tooltip::kNothingHere,
        HELP_START = Tooltip::kStartMarker,
        HELP_STOP = Tooltip::kStopMarker,
        HELP_LOOP = Tooltip::kLoopMarker,
        HELP_WAVEFORM = Tooltip::kWaveform,
        HELP_LOOP_REGION = Tooltip::kLoopRegion
    };
    static constexpr int kSizeSettleMs = 100;
    // How often a plot whose audio is still arriving looks for more.
    static constexpr int kDataPollMs = 250;
    static constexpr int kNoPlayX = -2;

    CPnlWavePlot();
    CPnlWavePlot(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = 0);
    ~CPnlWavePlot() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;
    // Nothing while updates are suspended; otherwise a full repaint.
    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;
    // The toolkit's navigation reaches the plot: the mark around its
    // picture when Tab brought it there.
    void SetFocusFromKbd() override { FocusFromToolkit(); }
    bool SetBackgroundColour(const wxColour& colour) override;

    // The timers of plots created from now on (tests inject manual ones);
    // empty: the toolkit's.
    static void SetTimerFactory(const Kestor::TimerFactory& timers);
    // The millisecond clock of the wheel filter (null: the system's).
    static void SetClock(long long (*clock)());

    // Plot::IHost.
    int SampleToX(int sample) const override;
    int XToSample(int x) const override;
    int ValueToY(int channel, float value) const override;
    void GetVisibleRange(int& start, int& end) const override;

    // Curves.
    void Clear();
    void AddCurve(std::shared_ptr<VAudio::CAData> source, SPlotCurveSpec spec);
    void RemoveAllCurves();
    void RemoveCurves(int key);
    // Recomputes every curve from its source (more audio has arrived) and repaints.
    void RefreshCurves();

    // Batches: changes inside only mark what is pending; the outermost end
    // applies them once and repaints once. A curve added is computed then;
    // the curves already there stay as computed unless the range, the size
    // or the levels changed (RefreshCurves computes them from their sources).
    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const { return m_updateDepth > 0; }

    void SetXRange(int start, int end);
    void SetYRange(float min, float max);
    void SetRecordState(int state, int key);
    int GetRecordState() const { return m_recordState; }
    int GetRecordKey() const { return m_recordKey; }
    bool HasRecordState() const { return m_recordState != RECORD_NONE; }
    void SetZoomCursor(bool on);
    void SetWelcomeOverlay(bool on) { m_welcome = on; }
    // The path of the shown audio file when it cannot be found: the plot
    // says so over the waveform; empty for none.
    void SetMissingFile(const wxString& path);
    const wxString& GetMissingFile() const { return m_missingFile; }
    // Why the shown audio file cannot be read, naming it and the reason
    // (its waveform and sound are silent): the plot says so over the
    // waveform; empty when it can be read or is missing.
    wxString GetUnreadableText() const;
    // The card that says so (or the lines of the welcome or recording
    // overlay), as they are placed in the plot now; empty when none shows.
    wxRect GetOverlayRect();
    void SetHoverGuideLine(bool on);
    void SetGuideLineVisible(bool on);
    void EnableSelection(bool on);
    void SetPlainPressSelects(bool on) { m_plainPressSelects = on; }
    void ShowMarkers(bool show);
    void ShowXLabels(bool show) { m_xLabelsShown = show; }
    void AddXLabel(int sample, const wxString& text);
    void ClearXLabels();
    void AddYLabel(float level, const wxString& text);
    void ClearYLabels();
    // After the Y labels are added: the channels leave a lane at their left
    // as wide as the widest level text needs, so that the texts stand beside
    // the curves and not over them (no lane when the labels have no text).
    void FitYLabelLane();
    int GetYLabelLane() const { return m_yLabelLane; }
    void SetDecorator(IPlotDecorator* decorator) { m_decorator = decorator; }

    // Any thread.
    void SetPlaying(bool playing);
    bool IsPlaying() const { return m_playing.load(); }
    // Any thread, the audio thread included.
    void SetPlayPosition(int sample);

    // The help id of the part under a client point.
    int GetHelpId(const wxPoint& point);
    int GetCentreSample() const;

    // Markers.
    Plot::CMarker* AddMarker(int kind) { return AddMarker(kind, 0, 0); }
    Plot::CMarker* AddMarker(int kind, int position) { return AddMarker(kind, position, position); }
    Plot::CMarker* AddMarker(int kind, int first, int second);
    Plot::CMarker* AddCurveMarker(int first, int second, const Plot::SCurveMarkerStyle& style,
                                  const Plot::SCurveMarkerLabels& labels, uint8_t layer);
    void RemoveMarkers(int kind);
    void RemoveAllMarkers();
    Plot::CMarker* SetMarkerRange(int kind, int first, int second);
    void MoveMarker(int kind, int position);
    void MoveMarkers(int id, int position);
    void SetMarkerLimits(int kind, int lower, int upper);
    bool GetMarkerRange(int kind, int& first, int& second) const;
    void SetSelection(int first, int second);
    Plot::CMarker* FindMarker(int kind) const;

    // State, for the graph and the tests.
    bool IsEmpty() const { return m_empty.load(); }
    int GetChannelCount() const { return m_channels; }
    const wxRect& GetChannelRect(int i) const { return m_channelRects[i]; }
    double GetSamplesPerPixel() const { return m_spp; }
    float GetYMin() const { return m_yMin; }
    float GetYMax() const { return m_yMax; }
    int GetDragMode() const { return m_dragMode; }
    bool IsDragging() const { return m_dragMode != DRAG_NONE; }
    const Plot::CMarker* GetDragMarker() const { return m_dragMarker.get(); }
    const std::vector<std::unique_ptr<CPlotCurve>>& GetCurves() const { return m_curves; }
    const std::vector<std::unique_ptr<Plot::CMarker>>& GetMarkers() const { return m_markers; }
    const std::vector<std::unique_ptr<CPlotXLabel>>& GetXLabels() const { return m_xLabels; }
    const std::vector<std::unique_ptr<CPlotYLabel>>& GetYLabels() const { return m_yLabels; }
    bool AreXLabelsShown() const { return m_xLabelsShown; }
    bool AreMarkersShown() const { return m_markersShown; }
    bool IsSelectionEnabled() const { return m_selectionEnabled; }
    bool IsHoverGuideLine() const { return m_hoverGuide; }
    bool IsGuideLineVisible() const { return m_guideAlways; }
    bool IsPlainPressSelects() const { return m_plainPressSelects; }
    bool IsWelcomeOverlay() const { return m_welcome; }
    bool IsZoomCursor() const { return m_zoomCursor; }
    int GetCursorSlot() const { return m_cursorSlot; }
    int GetPlayX() const { return m_playX.load(); }
    int GetDrawnPlayX() const { return m_drawnPlayX.load(); }
    int GetPostedPositionEvents() const { return m_posted.load(); }
    int GetHandledPositionEvents() const { return m_handled.load(); }
    bool IsFullRepaintPending() const { return m_fullRepaint; }
    int GetRepaintLevel() const { return m_repaintLevel; }
    double GetScale() const;
    Kestor::ITimer* GetSizeTimer() const { return m_sizeTimer.get(); }
    Kestor::ITimer* GetDataTimer() const { return m_dataTimer.get(); }
    // Bytes the plot holds per pixel column: curve points and the two bitmaps.
    double GetBytesPerColumn() const;

    // A full paint into the clean bitmap (recreated at the client size when
    // needed), as the paint handler does; returns it.
    const wxBitmap& RenderClean();
    // A full paint as the window shows it: the clean picture and, while
    // playing, the play line over it.
    const wxBitmap& Render();
    // The last full paint with the play line (what the window shows).
    const wxBitmap& GetBackBitmap() const { return m_back; }

    // The size handling, as a size event or the settle timer runs it.
    void HandleSize(const wxSize& size);

protected:
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnPlayPos(CPlayPosEvent& event);
    void OnZoomGesture(wxZoomGestureEvent& event);
    void OnFocusEvent(wxFocusEvent& event);

private:
    void Init();
    void Repaint();
    void RequestPlayLineRepaint();
    void LayoutChannels();
    void UpdateCurves();
    // Computes the curve's points; true when its source's audio had arrived
    // further since they were computed last.
    bool UpdateCurve(CPlotCurve& curve);
    // Computes the curves added in a batch, and every other one whose source
    // holds more than its points show.
    void UpdateAddedCurves(const std::vector<CPlotCurve*>& added);
    void TellDataArrived(bool arrived);
    void UpdateMarkers();
    void UpdateXLabels();
    void UpdateYLabels();
    void SortMarkers();
    void RefreshMarker(Plot::CMarker& marker);
    void RecomputeSamplesPerPixel();
    void SizeSettled();
    void PollData();
    void StartDataPollIfNeeded();

    // Painting.
    void EnsureBitmaps();
    void DrawAll(wxDC& dc);
    void DrawChannel(wxDC& dc, int i);
    void DrawCurves(wxDC& dc, int i);
    void DrawCurveMarkerLabels(wxDC& dc, int i, bool lower);
    void DrawLegend(wxDC& dc);
    // The overlay's lines, each with its font and place, and the card drawn
    // behind them (empty for none): laid out to fit the plot's client area
    // with every line whole.
    struct SOverlayLine {
        SOverlayLine(const wxString& text_, int font_) : text(text_), font(font_) {}
        wxString text;
        int font = 2;
        wxRect rect; // set by the layout
    };
    struct SOverlayLayout {
        std::vector<SOverlayLine> lines;
        wxRect card;
        bool badge = false;
    };
    SOverlayLayout LayoutOverlay(wxDC& dc) const;
    void DrawOverlay(wxDC& dc);
    // A card over the waveform says that its file is missing or cannot be read.
    bool ShowsFileCard() const { return !m_missingFile.empty() || !GetUnreadableText().empty(); }
    void DrawPlayLine(wxDC& dc);

    // Mouse.
    SPlotPoint MakePoint(const wxPoint& position) const;
    int SnapX(int x) const;
    void Press(const SPlotPoint& point, const CModifierKeys& keys);
    void DragStep(const SPlotPoint& point);
    void EndDrag(int mouseX);
    // The drag ends without its release (the mouse lost, or the button let go
    // where the plot did not see it): a marker drag is called off.
    void DropDrag();
    void Hover(const SPlotPoint& point, const CModifierKeys& keys);
    void DoubleClick(const SPlotPoint& point);
    Plot::CMarkerPart* FindPart(const SPlotPoint& point, bool nearestEdge, int filter, bool mustNotDrag = false);
    void SetCursorSlot(int slot);
    int ArrowOrZoom() const { return m_zoomCursor ? 15 : 0; }
    void SendMarkerEvent(int phase, bool forceMoved = false);
    void SendCurveEvent(int phase);
    void SendRemovedSelection();
    int DeltaY();
    CGraphMouseEvent MakeMouseEvent(const SPlotPoint& point, int action) const;

    // Curves, markers, labels.
    std::atomic<bool> m_empty{true};
    int m_updateDepth = 0;
    // Every curve is computed again at the batch's end; else only the added ones.
    bool m_pendingCurves = false;
    std::vector<CPlotCurve*> m_addedCurves;
    bool m_pendingMarkers = false;
    bool m_pendingXLabels = false;
    bool m_pendingYLabels = false;
    int m_channels = 1;
    int m_clientWidth = 10;
    int m_clientHeight = 10;
    int m_yLabelLane = 0;
    wxRect m_channelRects[2];
    // Channel 0's left and width and the range, readable from the audio thread.
    std::atomic<int> m_c0Left{0};
    std::atomic<int> m_c0Width{0};
    std::atomic<int> m_rangeStart{0};
    std::atomic<int> m_rangeEnd{0};
    double m_spp = 10.0;
    float m_yMin = 0.0f;
    float m_yMax = 0.0f;
    std::vector<std::unique_ptr<CPlotXLabel>> m_xLabels;
    std::vector<std::unique_ptr<CPlotYLabel>> m_yLabels;
    std::vector<std::unique_ptr<CPlotCurve>> m_curves;
    std::vector<std::unique_ptr<Plot::CMarker>> m_markers;

    // Options.
    bool m_markersShown = true;
    bool m_xLabelsShown = false;
    bool m_hoverGuide = false;
    bool m_guideAlways = false;
    bool m_selectionEnabled = false;
    bool m_plainPressSelects = false;
    bool m_welcome = true;
    wxString m_missingFile;
    bool m_zoomCursor = false;
    int m_recordState = RECORD_NONE;
    int m_recordKey = -1;
    int m_cursorSlot = 0;

    // Mouse.
    // Held for a drag that a press on the plot began.
    CPressCapture m_capture{this};
    int m_dragMode = DRAG_NONE;
    bool m_moved = false;
    SPlotPoint m_current;
    SPlotPoint m_press;
    SPlotPoint m_previous;
    std::unique_ptr<Plot::CMarker> m_dragMarker;
    int m_dragPart = -1;
    // The marker drag ends off the plot (released outside it, or the capture lost).
    bool m_dragOutside = false;
    int m_grabOffset = 0;
    int m_hoverX = 0;
    int m_currentX = 0;
    bool m_mouseInside = false;
    int m_savedStart = 0;
    int m_savedEnd = 0;
    int m_pressSample = 0;
    bool m_verticalEngaged = false;
    int m_referenceY = 0;
    bool m_rightPressPending = false;
    int m_lastWheelAxis = 2;
    long long m_lastWheelTime = 0;

    // Play position.
    std::atomic<bool> m_playing{false};
    std::atomic<int> m_playX{kNoPlayX};
    std::atomic<int> m_paintPlayX{kNoPlayX};
    std::atomic<int> m_drawnPlayX{kNoPlayX};
    std::atomic<int> m_posted{0};
    std::atomic<int> m_handled{0};

    // Painting.
    wxBitmap m_back;
    wxBitmap m_clean;
    bool m_backValid = false;
    CModifierKeys m_keys;
    bool m_fullRepaint = false;
    int m_repaintLevel = 1;
    wxColour m_background;
    IPlotDecorator* m_decorator = nullptr;
    std::unique_ptr<Kestor::ITimer> m_sizeTimer;
    std::unique_ptr<Kestor::ITimer> m_dataTimer;

    wxDECLARE_DYNAMIC_CLASS(CPnlWavePlot);
    wxDECLARE_EVENT_TABLE();
};
