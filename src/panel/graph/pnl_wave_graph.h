// The waveform panel of the editing pages: one plot showing a main audio
// source (and optional further curves over it), with the visible part
// chosen horizontally by an X zoom mode, a width in frames and an anchor,
// and vertically by a Y zoom mode and a magnification. It builds the axis
// labels, places the markers through the plot, shows the play position that
// the audio engine reports, draws a magnification badge, answers the tooltip
// help and follows two axis-manager panels (scroll bar, sliders, zoom
// buttons) that a page places beside it.
//
// Everything runs on the GUI thread except IsPlaying, SetPlaying and
// SetPlayPosition (VAudio::IRealTimeNotify), which the audio engine calls
// from its own threads; they never wait.
#pragma once

#include "audio/audio_data.h"
#include "panel/graph/plot_curve.h"
#include "panel/graph/plot_marker.h"
#include "panel/graph/pnl_wave_plot.h"
#include "widgets/pnl_custom_base.h"
#include "widgets/tooltip.h"

#include <array>
#include <memory>
#include <mutex>
#include <vector>

class wxScrollBar;
class wxScrollEvent;
class wxSlider;
class wxStaticText;
class wxToggleButton;

// A frame and its place in the view (0 left edge, 1 right edge).
struct SPlotAnchor {
    int position = 0;
    double relative = 0.0;

    // A relative place that is not a number is never equal.
    bool operator==(const SPlotAnchor& other) const
    {
        return position == other.position && relative == other.relative;
    }
    bool operator!=(const SPlotAnchor& other) const { return !(*this == other); }
};

// What a page sets up its graph with.
struct SWaveGraphSettings {
    bool negativeStartAllowed = false;
    bool scrollBarShown = true;
    bool allButtonEnabled = true;
    bool hoverGuideLine = false;
    bool selectionEnabled = false;
    bool plainDragSelects = false;
    bool xControlsEnabled = false;
    bool yControlsEnabled = false;
    bool xZoomButtonsShown = true;
    bool xLabelsShown = true;
    bool yLabelsShown = true;
    bool welcomeOverlay = false;
    int xZoomMode = 1;
    int yZoomMode = 1;
    SPlotAnchor anchor;
};

// Told after the graph has recomputed its ranges for a new size.
class IGraphResize {
public:
    virtual ~IGraphResize() = default;
    virtual void OnGraphResize() = 0;
};

class CPnlWaveGraph : public CPnlCustomBase,
                      public VAudio::IRealTimeNotify,
                      public Tooltip::IHelpText,
                      public IPlotDecorator {
public:
    // X zoom modes: 0 custom width, 1 all, 2 to 14 fixed spans.
    static constexpr int kXModes = 15;
    // Y zoom modes: 0 custom span, 1 whole source, 2 visible part, 3 to 6 fixed spans.
    static constexpr int kYModes = 7;

    CPnlWaveGraph();
    ~CPnlWaveGraph() override;

    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;
    bool SetBackgroundColour(const wxColour& colour) override;
    void CreateControls();
    void CreateXAxisControls(wxWindow* panel);
    void CreateYAxisControls(wxWindow* panel);
    void SetPlotId(int id);

    // Sources and curves.
    void SetSource(std::shared_ptr<VAudio::CAData> source);
    void SetSourceWithSpec(std::shared_ptr<VAudio::CAData> source, const SPlotCurveSpec& spec);
    void AddLayer(std::shared_ptr<VAudio::CAData> source, const SPlotCurveSpec& spec);
    void RemoveLayer(int key);
    void Clear();
    // More of the audio has arrived (a stroke finished rendering): the
    // curves are computed again.
    void RefreshSource();

    // Markers.
    using wxWindow::SetCursor;
    void SetCursor(int frame);
    bool IsCursorVisible() const;
    void ResetCursor();
    void SetStartMarker(int frame);
    void SetStopMarker(int frame);
    void SetSecondStartMarker(int frame);
    void SetLoopMarkers(int loopStart, int loopLength, int xfadeLength);
    void SetMarkerRange(int kind, int first, int second, int min, int max);
    void SetCurveMarker(int start, int end, const Plot::SCurveMarkerStyle& style,
                        const Plot::SCurveMarkerLabels& labels, uint8_t layer);
    void RemoveMarker(int kind);
    void RemoveAllMarkers();
    void MoveMarkers(int id, int frame);
    void SetSelection(int begin, int end);
    void ClearSelection();

    // X view.
    void SetXZoomMode(int mode);
    void SetViewAnchor(const SPlotAnchor& anchor);
    void SetCustomView(const SPlotAnchor& anchor, int width);
    void SetVisibleRange(int first, int last);
    void EnsureVisible(int first, int last);
    void ZoomBy(double factor);
    void ZoomByAt(double factor, int frame);
    void ZoomTo(double factor);
    void ZoomToAt(double factor, int frame);
    void ZoomToSpanAt(const wxPoint& screenPoint, double milliseconds);
    void PanZoom(int rangeFirst, int rangeLast, int anchorFrame, int shift, double factor);
    void ComputeZoomRange(int lo, int hi, int anchorFrame, double factor, int& outLo, int& outHi) const;
    void GetVisibleRange(int& first, int& last) const;
    double GetSamplesPerPixel() const;
    void BeginUpdate();
    void EndUpdate();
    void UpdateXRange();

    // Y view and plot state.
    void SetYZoomMode(int mode, bool force = false);
    void SetYScale(double magnification);
    double GetYSpan() const { return GetYSpan(m_yZoomMode); }
    double GetYSpan(int mode) const;
    void UpdateYRange();
    void SetRecordState(int state, int argument);
    int GetRecordState() const;
    void SetZoomCursor(bool on);
    void SetGuideLineVisible(bool on);

    // Settings, and each of their fields on its own.
    void ApplySettings(const SWaveGraphSettings& settings);
    void SetNegativeStartAllowed(bool on);
    void SetScrollBarShown(bool on);
    void SetAllButtonEnabled(bool on);
    void SetHoverGuideLine(bool on);
    void SetSelectionEnabled(bool on);
    void SetPlainDragSelects(bool on);
    void EnableXControls(bool on);
    void EnableYControls(bool on);
    void SetXZoomButtonsShown(bool shown);
    void SetXLabelsShown(bool shown) { m_xLabelsShown = shown; }
    void SetYLabelsShown(bool shown) { m_yLabelsShown = shown; }
    void SetWelcomeOverlay(bool on);
    // The shown audio file's path when it cannot be found (empty: none).
    void SetMissingFile(const wxString& path);

    // Play position (any thread).
    bool IsPlaying() const;
    void SetPlaying(bool playing);
    void SetPlayPosition(int frame);
    // VAudio::IRealTimeNotify, as the audio engine names them.
    void OnPlayPosition(int sourceFrame) override { SetPlayPosition(sourceFrame); }
    void SetActive(int active) override { SetPlaying(active != 0); }
    int GetActive() const override { return IsPlaying() ? 1 : 0; }

    // Tooltip::IHelpText.
    int32_t GetHelpId(const wxPoint& screenPoint, wxPoint& offset) override;
    // IPlotDecorator: the magnification badge; a view scaled to the
    // source's peak follows the peak once the source's points arrive.
    void Paint(wxDC& dc, const wxRect channels[2], int flag) override;
    void OnDataArrived() override;

    void SetResizeListener(IGraphResize* listener) { m_resizeListener = listener; }

    // State, for the pages and the tests.
    CPnlWavePlot* GetPlot() const { return m_plot; }
    int GetPlotId() const { return m_plotId; }
    const std::shared_ptr<VAudio::CAData>& GetSource() const { return m_source; }
    double GetSampleRate() const { return m_sampleRate; }
    int GetLength() const { return m_length; }
    int GetFirstFrame() const { return m_firstFrame; }
    int GetEndFrame() const { return m_endFrame; }
    int GetXZoomMode() const { return m_xZoomMode; }
    // The visible width of a mode in frames.
    int GetModeWidth(int mode) const;
    int GetModeWidth() const { return GetModeWidth(m_xZoomMode); }
    int GetWidth() const { return m_width; }
    const SPlotAnchor& GetAnchor() const { return m_anchor; }
    const SPlotAnchor& GetHomeAnchor() const { return m_homeAnchor; }
    bool IsNegativeStartAllowed() const { return m_negativeStartAllowed; }
    double GetTickSpacing() const { return m_tickSpacing; }
    bool AreXLabelsShown() const { return m_xLabelsShown; }
    bool AreYLabelsShown() const { return m_yLabelsShown; }
    int GetYZoomMode() const { return m_yZoomMode; }
    double GetStoredYSpan() const { return m_ySpan; }
    float GetYMin() const { return m_yRange[0]; }
    float GetYMax() const { return m_yRange[1]; }
    double GetYMagnification() const { return m_yMagnification; }
    int GetCursorFrame() const { return m_cursorFrame; }
    bool IsCursorSet() const { return m_cursorSet; }
    bool AreXControlsEnabled() const { return m_xControlsEnabled; }
    bool AreYControlsEnabled() const { return m_yControlsEnabled; }
    // How many times the axis controls were enabled or disabled, for the tests.
    int GetControlStateChanges() const { return m_controlStateChanges; }
    // While held (nested), the axis controls (scroll bar, zoom buttons,
    // sliders) are not set: the last release sets each control that was due
    // once, in its final state. A page holds them from a project's opening
    // to its first sync, which changes the view the opening's settings set.
    void HoldControls() { ++m_holdRefreshes; }
    void ReleaseControls();
    // How many times a control was set, for the tests.
    int GetControlRefreshes() const { return m_controlRefreshes; }
    bool IsScrollBarShown() const { return m_scrollBarShown; }
    bool IsAllButtonEnabled() const { return m_allButtonEnabled; }
    bool AreXZoomButtonsShown() const { return m_xZoomButtonsShown; }
    wxScrollBar* GetXScrollBar() const { return m_xScroll; }
    wxSlider* GetXSlider() const { return m_xSlider; }
    wxSlider* GetYSlider() const { return m_ySlider; }
    wxToggleButton* GetXButton(int index) const { return m_xButtons[index]; }
    wxToggleButton* GetYButton(int index) const { return m_yButtons[index]; }
    int GetScrollOrigin() const { return m_scrollOrigin; }
    int GetLastScrollPosition() const { return m_lastScrollPosition; }

    // The control handlers, as the bound controls call them.
    void OnXScroll(wxScrollEvent& event);
    void OnXScrollLine(wxScrollEvent& event);
    void OnXSlider(wxCommandEvent& event);
    void OnXButton(wxCommandEvent& event);
    void OnYSlider(wxCommandEvent& event);
    void OnYButton(wxCommandEvent& event);
    void ScrollTo(int position);
    void ScrollByLines(int position);
    void SelectXSlider(int value);
    void SelectXButton(int mode);
    void SelectYSlider(int value);
    void SelectYButton(int mode);

protected:
    void OnZoomGesture(wxZoomGestureEvent& event);
    void OnPlotSize(CGraphSizeEvent& event);
    void OnPlotMouse(CGraphMouseEvent& event);
    void OnPlotMarker(CGraphMarkerEvent& event);

private:
    void RefreshX();
    void RefreshXControls();
    void RefreshScrollBar();
    void RefreshXButtons();
    void RefreshXSlider();
    void RefreshYControls();
    void RefreshYButtons();
    void RefreshYSlider();
    // While held (HoldControls), a control's refresh only notes that it is
    // due; the last release refreshes each noted control once.
    enum { kHeldScrollBar = 1, kHeldXButtons = 2, kHeldXSlider = 4, kHeldYButtons = 8, kHeldYSlider = 16 };
    bool HoldRefresh(int control);
    void RebuildXLabels();
    void RebuildYLabels();
    void SetSourceAndSpec(std::shared_ptr<VAudio::CAData> source, const SPlotCurveSpec& spec);
    int VisibleStart() const;
    int VisibleEnd() const;

    CPnlWavePlot* m_plot = nullptr;
    wxWindow* m_content = nullptr;
    std::shared_ptr<VAudio::CAData> m_source;
    double m_sampleRate = 44100.0;
    int m_length = 1;
    int m_firstFrame = 0;
    int m_endFrame = 1;
    int m_xZoomMode = 0;
    int m_width = 1;
    SPlotAnchor m_anchor;
    SPlotAnchor m_homeAnchor;
    bool m_negativeStartAllowed = true;
    double m_tickSpacing = 10000.0;
    bool m_xLabelsShown = false;
    bool m_yLabelsShown = false;
    int m_yZoomMode = 3;
    double m_ySpan = 2.1;
    float m_yRange[2] = {-1.0f, 1.0f};
    double m_yMagnification = 1.0;
    int m_cursorFrame = 0;
    bool m_cursorSet = false;
    // The zoom gesture's start.
    int m_gestureStart = 0;
    int m_gestureEnd = 0;
    int m_gestureAnchor = 0;
    double m_gestureMagnification = 1.0;
    // A zoom gesture has started and not ended: the toolkit also sends the
    // end of one it never started (a window that takes the mouse ends the
    // gestures of the one that had it), which leaves the view as it is.
    bool m_gestureRunning = false;
    int m_plotId = 0;
    IGraphResize* m_resizeListener = nullptr;
    mutable std::mutex m_lock;

    // Axis controls.
    wxWindow* m_xPanel = nullptr;
    wxScrollBar* m_xScroll = nullptr;
    wxSlider* m_xSlider = nullptr;
    wxStaticText* m_profileText = nullptr;
    std::array<wxToggleButton*, 14> m_xButtons{};
    wxStaticText* m_unitText = nullptr;
    wxWindow* m_yPanel = nullptr;
    wxSlider* m_ySlider = nullptr;
    std::array<wxToggleButton*, 5> m_yButtons{};
    bool m_xBound = false;
    bool m_yBound = false;
    bool m_xControlsEnabled = true;
    bool m_scrollBarShown = true;
    bool m_allButtonEnabled = true;
    bool m_yControlsEnabled = true;
    int m_controlStateChanges = 0;
    bool m_xZoomButtonsShown = true;
    int m_lastScrollPosition = -1;
    int m_scrollOrigin = -1;
    int m_lastXSliderValue = -1;
    int m_lastYSliderValue = -1;
    int m_holdRefreshes = 0;
    int m_heldRefreshes = 0;
    int m_controlRefreshes = 0;

    wxDECLARE_DYNAMIC_CLASS(CPnlWaveGraph);
    wxDECLARE_EVENT_TABLE();
};
