// The "Sample Start" page (id 2): where the focused sample starts and its
// fade-in. Its graph shows the sample at its own rate from the start point
// (0), the audio before the start on the negative side. A press on the
// graph moves the start by the pressed distance, the slider spans the
// recording from its beginning to its end, the transport buttons move the
// start by 500 samples; every selected sample gets the focused sample's new
// start. The start never comes closer than the second-start distance to the
// loop start (with the loop on) or to the stop (without), so the second
// start and the loop always keep their places behind it.
// The fade-in (up to one second on the slider, in steps of 100 samples on
// the transport buttons) has its switch, and "Apply On All" gives every
// other enabled sample the focused sample's fade-in, in one change.
#pragma once

#include "tab/page_interfaces.h"
#include "tab/wave_view_base.h"

class CGraphMouseEvent;
class CTopPanel;
class wxButton;
class wxCheckBox;
class wxScrollEvent;
class wxSlider;
class wxSpinButton;
class wxSpinEvent;
class wxTextCtrl;

namespace Project {
class CStroke;
}

class CTabStart : public CWaveViewBase, public IWaveGraphPage {
public:
    // The slider span and the steps of the transport buttons.
    static constexpr int kSliderSpan = 1000;
    static constexpr int kStartStep = 500;
    static constexpr int kFadeInStep = 100;

    CTabStart();

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;
    void CreateControls();

    VAudio::SRenderSettings GetPlayerOptions() const override;
    SWaveGraphSettings GetGraphSettings(int index) const override;
    void OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor) override;
    // IWaveGraphPage: the graph shows the play position.
    VAudio::IRealTimeNotify* GetRealTimeNotify() override { return GetGraph(0); }

    // The latest start the stroke takes: its second-start distance before
    // its loop start (loop on) or its stop (loop off).
    static double LatestStart(const Project::CProject& project, const Project::CStroke& stroke);
    // Every selected stroke's start at the focused stroke's start plus
    // delta, each kept between its begin and its latest start (a stroke
    // whose latest start lies before its begin keeps its start); one change.
    void MoveStart(double delta);
    // Every other enabled stroke of every enabled zone takes the focused
    // stroke's fade-in (switch and length), in one change.
    void OnApplyFadeInToAll();

    wxTextCtrl* GetStartText() const { return m_startText; }
    wxSlider* GetStartSlider() const { return m_startSlider; }
    wxSpinButton* GetStartSpin() const { return m_startSpin; }
    wxTextCtrl* GetFadeInText() const { return m_fadeInText; }
    wxSlider* GetFadeInSlider() const { return m_fadeInSlider; }
    wxSpinButton* GetFadeInSpin() const { return m_fadeInSpin; }
    wxCheckBox* GetFadeInBox() const { return m_fadeInEnable; }
    wxButton* GetApplyButton() const { return m_apply; }

private:
    // One second of output in source frames of the preview (0 without one).
    double OneSecondInSource() const;
    void EnableControls(bool on);
    void ShowStroke(const Project::CStroke& stroke);

    void OnGraphMouse(CGraphMouseEvent& event);
    void OnStartScroll(wxScrollEvent& event);
    void OnStartUp(wxSpinEvent& event);
    void OnStartDown(wxSpinEvent& event);
    void OnFadeInScroll(wxScrollEvent& event);
    void OnFadeInUp(wxSpinEvent& event);
    void OnFadeInDown(wxSpinEvent& event);
    void OnFadeInEnable(wxCommandEvent& event);
    void OnApplyAll(wxCommandEvent& event);

    CTopPanel* m_topPanel = nullptr;
    wxTextCtrl* m_startText = nullptr;
    wxSlider* m_startSlider = nullptr;
    wxSpinButton* m_startSpin = nullptr;
    wxTextCtrl* m_fadeInText = nullptr;
    wxSlider* m_fadeInSlider = nullptr;
    wxSpinButton* m_fadeInSpin = nullptr;
    wxCheckBox* m_fadeInEnable = nullptr;
    wxButton* m_apply = nullptr;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CTabStart);
    wxDECLARE_EVENT_TABLE();
};
