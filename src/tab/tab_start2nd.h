// The "Sample Second Start" page (id 3): the alternate start of the focused
// sample, where a repeated note starts with its attack skipped. A press on
// the graph, the slider (from the beginning to the loop start, or to the
// stop without a loop) and the transport buttons (1000 samples a step) put
// it; every new alternate start moves to the quietest point near the asked
// one, measured on the sample as it plays. With the loop on, the alternate
// start stays before the loop: a press at or after the loop start changes
// nothing. Without the loop, a press after the loop start takes the loop
// start along; a press after the stop is outside the sound and changes
// nothing. While the page is shown, playing the focused sample starts at its
// alternate start (the view asks GetSecondStart).
//
// The quick-set buttons ("At 25%", "At 50%", "At Loop": 95 % of the loop
// start) and "All At Loop" (every sample at 95 % of its own loop start,
// after a question) are hidden; "Apply" (every sample at the focused one's
// alternate start) stays disabled. Their handlers work.
#pragma once

#include <functional>

#include "tab/page_interfaces.h"
#include "tab/wave_view_base.h"

class CGraphMouseEvent;
class CTopPanel;
class wxButton;
class wxPanel;
class wxScrollEvent;
class wxSlider;
class wxSpinButton;
class wxSpinEvent;
class wxTextCtrl;

class CTabStart2nd : public CWaveViewBase, public ISecondStartPage, public IWaveGraphPage {
public:
    // Where "At Loop" and "All At Loop" put the alternate start: this share
    // of the loop start.
    static constexpr double kAtLoop = 0.95;
    static constexpr int kStep = 1000;

    CTabStart2nd();

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;
    void CreateControls();

    VAudio::SRenderSettings GetPlayerOptions() const override;
    SWaveGraphSettings GetGraphSettings(int index) const override;
    void OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor) override;
    // ISecondStartPage: the preview's alternate-start frame (0 without a focus).
    int GetSecondStart() const override;
    // IWaveGraphPage: the graph shows the play position.
    VAudio::IRealTimeNotify* GetRealTimeNotify() override { return GetGraph(0); }

    // The text, slider, spin button and quick-set buttons on or off; "Apply" stays off.
    void EnableControls(bool on);
    // The focused stroke's alternate start at the quiet point near a frame
    // of the page's audio, in one change (see the comment at the top).
    void SetSecondStartAtFrame(int frame);
    // At a share of the focused stroke's loop start.
    void SetSecondStartAtFraction(double fraction);
    // The focused stroke's alternate start moved by delta source frames
    // (kept between the start and the loop start while the loop is on), to
    // the quiet point there; every selected stroke gets it.
    void MoveSecondStart(double delta);
    // Every stroke at the focused stroke's alternate start / at 95 % of its
    // own loop start (after "Are You Sure?"), each at its own quiet point.
    void OnApplyToAll();
    void OnAllAtLoop();

    wxTextCtrl* GetText() const { return m_text; }
    wxSlider* GetSlider() const { return m_slider; }
    wxSpinButton* GetSpin() const { return m_spin; }
    wxButton* GetApplyButton() const { return m_apply; }
    wxButton* GetAllAtLoopButton() const { return m_allAtLoop; }
    wxPanel* GetQuickSetPanel() const { return m_quickSet; }

private:
    // The frame the slider's maximum stands for: the loop start with the
    // loop on, else the last frame before the stop.
    int SliderFrames() const;
    // Every stroke of every zone at the quiet point of its own target.
    void SetAllSecondStarts(const std::function<double(const Project::CStroke&)>& target);

    void OnGraphMouse(CGraphMouseEvent& event);
    void OnSlider(wxScrollEvent& event);
    void OnApplyButton(wxCommandEvent& event);
    void OnSpinUp(wxSpinEvent& event);
    void OnSpinDown(wxSpinEvent& event);
    void OnAt25(wxCommandEvent& event);
    void OnAt50(wxCommandEvent& event);
    void OnAtLoop(wxCommandEvent& event);
    void OnAllAtLoopButton(wxCommandEvent& event);

    CTopPanel* m_topPanel = nullptr;
    wxTextCtrl* m_text = nullptr;
    wxSlider* m_slider = nullptr;
    wxSpinButton* m_spin = nullptr;
    wxButton* m_apply = nullptr;
    wxButton* m_at25 = nullptr;
    wxButton* m_at50 = nullptr;
    wxButton* m_atLoop = nullptr;
    wxButton* m_allAtLoop = nullptr;
    wxPanel* m_quickSet = nullptr;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CTabStart2nd);
    wxDECLARE_EVENT_TABLE();
};
