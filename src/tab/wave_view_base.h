// The base of the pages that show the focused stroke on a waveform: one or
// two wave graphs with the X and Y axis managers beside them, and a caption
// that names the focused stroke's audio file. The concrete page says how its
// graphs are set up when a project opens (GetGraphSettings); the base binds
// the controls from the page's layout, keeps the caption and clears the
// graphs when nothing is focused.
#pragma once

#include "panel/graph/pnl_wave_graph.h"
#include "tab/tab_base.h"

class CPnlGraphXAxisManager;
class CPnlGraphYAxisManager;
class wxStaticText;

class CWaveViewBase : public CTabBase {
public:
    // The caption without a focused stroke.
    static const char* const kNoAudioFile; // "No Audio File Opened"

    // A time as the pages write it: below one second (negative times too) in
    // milliseconds with two decimals ("250.00ms"), from one second on in
    // seconds with five ("2.00000s").
    static wxString FormatTime(double seconds);
    // A typed time: a text holding "ms" is milliseconds, any other number
    // seconds ("1.5", "1500ms", "1.5 s"); blanks are ignored. False (seconds
    // unchanged) when the rest is not a number.
    static bool ParseTime(const wxString& text, double& seconds);
    // Every "s" and blank removed, the rest a decimal number of seconds.
    static bool ParseSeconds(const wxString& text, double& seconds);

    // graphCount: 1 or 2.
    CWaveViewBase(int pageId, const wxString& pageName, int graphCount);
    ~CWaveViewBase() override;

    // The window itself (the first step of a page's two-step creation, which
    // the layout handler or the notebook calls after making the page by
    // class name); a page that has a sizer already is fitted to it. Pages
    // call it first and then build their controls.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;

    // The settings graph 0 (or 1) takes when a project opens.
    virtual SWaveGraphSettings GetGraphSettings(int index) const = 0;
    // What the editing pages' graphs share: guide line under the mouse,
    // zoom buttons, grid and level lines; no selection, no welcome text, the
    // axis controls off until a sync with a focus; the whole level range.
    // negativeRange: the audio before the start shows left of 0; scrolling:
    // the scroll bar and the "All" zoom button; anchor: where frame 0
    // stands in the view (0 left edge, 1 right edge).
    static SWaveGraphSettings PageGraphSettings(bool negativeRange, bool scrolling, int xZoomMode, double anchor);

    // Binds the graphs, the caption and the axis managers from the page's
    // layout (a missing one is made hidden by its class name); the first
    // graph takes both axis managers' controls and plot id 0, the second
    // plot id 1.
    void CreateWaveControls();
    void ShowGraph(int index, bool show);
    // which: 0 the Y axis manager, 1 the X axis manager.
    void ShowAxisManager(int which, bool show);

    CPnlWaveGraph* GetGraph(int index = 0) const { return index == 1 ? m_graph2 : m_graph; }
    int GetGraphCount() const { return m_graphCount; }
    wxStaticText* GetCurrentFileCaption() const { return m_caption; }
    CPnlGraphXAxisManager* GetXAxisManager() const { return m_xAxis; }
    CPnlGraphYAxisManager* GetYAxisManager() const { return m_yAxis; }

    // Project::IView.
    void OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor) override;
    void OnProjectOpened(Project::CProject* project) override;
    void OnProjectClosed(Project::CProject* project) override;

private:
    int m_graphCount;
    CPnlWaveGraph* m_graph = nullptr;
    CPnlWaveGraph* m_graph2 = nullptr;
    wxStaticText* m_caption = nullptr;
    CPnlGraphXAxisManager* m_xAxis = nullptr;
    CPnlGraphYAxisManager* m_yAxis = nullptr;

    wxDECLARE_ABSTRACT_CLASS(CWaveViewBase);
};
