// The "Sample Loop/Stop" page (id 1): the focused sample's loop (none, a
// short loop of whole cycles or a long loop with its cross-fade), its stop
// and fade-out, and the instrument's loop decay. Presses on the graph, the
// loop-type and cross-fade options, typed times and frame counts, sliders
// and spin buttons each move one of these; positions and lengths go through
// the stroke editor of the focused sample's audio, in frames of that audio.
#pragma once

#include "tab/tab_base.h"

class CGraphMouseEvent;
class CPnlWaveGraph;
class CStrokeEdit;
class wxScrollEvent;
class wxSpinEvent;
class wxTextCtrl;

class CTabLoop : public CTabBase {
public:
    // The instrument's loop decay (seconds to fall by 40 dB) moves in these
    // steps, within these limits; the sliders reach the limits from the base.
    static constexpr double kDecayBase = 0.5;
    static constexpr double kDecayStepFactor = 1.1;
    static constexpr double kDecayMinimum = 0.5;
    static constexpr double kDecayMaximum = 60.0;

    CTabLoop();

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;
    void OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor) override;

    // Every stroke's loop decay from the instrument's: on, with a decay time
    // between the low keys' and the high keys' (geometric over the root keys
    // of the keyboard), in one change.
    void RecomputeLoopDecays();

    CPnlWaveGraph* GetGraph() const { return m_graph; }

private:
    // Runs the edit on the focused stroke in one change; false without a
    // complete focus or an audio handle.
    template <class F> bool Edit(F edit);
    // A typed time in frames of the focused stroke's audio.
    bool TypedFrames(wxTextCtrl* field, double& frames) const;
    void SetLoopType(bool enabled, bool shortLoop);
    void SetDecay(int instrumentParam, double seconds);
    void StepDecay(int instrumentParam, bool up);
    void MoveLoopStart(int frames, int shortStep);

    void OnGraphMouse(CGraphMouseEvent& event);
    void OnLoopOff(wxCommandEvent& event);
    void OnLoopShort(wxCommandEvent& event);
    void OnLoopLong(wxCommandEvent& event);
    void OnXFadeMode(wxCommandEvent& event);
    void OnLoopStartSamples(wxCommandEvent& event);
    void OnLoopStartTime(wxCommandEvent& event);
    void OnLoopLengthTime(wxCommandEvent& event);
    void OnLoopLengthSamples(wxCommandEvent& event);
    void OnXFadeTime(wxCommandEvent& event);
    void OnShortXFadeText(wxCommandEvent& event);
    void OnFadeOutTime(wxCommandEvent& event);
    void OnStopTime(wxCommandEvent& event);
    void OnLoopStartScroll(wxScrollEvent& event);
    void OnLoopStartUp(wxSpinEvent& event);
    void OnLoopStartDown(wxSpinEvent& event);
    void OnLoopStartTransportUp(wxSpinEvent& event);
    void OnLoopStartTransportDown(wxSpinEvent& event);
    void OnLoopLengthScroll(wxScrollEvent& event);
    void OnLoopLengthTransportUp(wxSpinEvent& event);
    void OnLoopLengthTransportDown(wxSpinEvent& event);
    void OnLoopLengthTenUp(wxSpinEvent& event);
    void OnLoopLengthTenDown(wxSpinEvent& event);
    void OnLoopLengthOneUp(wxSpinEvent& event);
    void OnLoopLengthOneDown(wxSpinEvent& event);
    void OnXFadeScroll(wxScrollEvent& event);
    void OnXFadeUp(wxSpinEvent& event);
    void OnXFadeDown(wxSpinEvent& event);
    void OnShortXFadeScroll(wxScrollEvent& event);
    void OnApplyAll(wxCommandEvent& event);
    void OnCyclesUp(wxSpinEvent& event);
    void OnCyclesDown(wxSpinEvent& event);
    void OnFineUp(wxSpinEvent& event);
    void OnFineDown(wxSpinEvent& event);
    void OnCoarseUp(wxSpinEvent& event);
    void OnCoarseDown(wxSpinEvent& event);
    void OnShortReset(wxCommandEvent& event);
    void OnFadeOutScroll(wxScrollEvent& event);
    void OnStopScroll(wxScrollEvent& event);
    void OnStopUp(wxSpinEvent& event);
    void OnStopDown(wxSpinEvent& event);
    void OnFadeOutUp(wxSpinEvent& event);
    void OnFadeOutDown(wxSpinEvent& event);
    void OnFadeOutEnable(wxCommandEvent& event);
    void OnViewTrim(wxCommandEvent& event);
    void OnDecayEnable(wxCommandEvent& event);
    void OnDecayHiScroll(wxScrollEvent& event);
    void OnDecayLoScroll(wxScrollEvent& event);
    void OnDecayHiUp(wxSpinEvent& event);
    void OnDecayHiDown(wxSpinEvent& event);
    void OnDecayLoUp(wxSpinEvent& event);
    void OnDecayLoDown(wxSpinEvent& event);
    void OnDecayText(wxCommandEvent& event);
    void OnShortXFade25(wxCommandEvent& event);
    void OnShortXFade10(wxCommandEvent& event);
    void OnShortXFadeOff(wxCommandEvent& event);
    void OnLoopAlgorithm(wxCommandEvent& event);

    CPnlWaveGraph* m_graph = nullptr;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CTabLoop);
    wxDECLARE_EVENT_TABLE();
};
