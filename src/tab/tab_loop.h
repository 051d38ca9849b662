// The "Sample Loop/Stop" page (id 1): how the focused sample ends. Without a
// loop it stops at its stop point with an optional fade-out; with a long
// loop it repeats a stretch from the loop start with a cross-fade of the
// chosen curve; with a short loop it repeats a few whole cycles of its pitch
// (the root key's, the measured one, or a length set by hand and tuned in
// cents). The page also spreads the instrument's loop decay over the keys
// and copies the focused sample's loop to every other sample ("Apply Loop").
//
// The upper graph (index 0) shows the whole sample as the page renders it
// (at 35002 Hz, without its loop) with the loop or stop markers and, as a
// second layer, the sample as it sounds; the lower graph (index 1, "View
// trim") shows the seam of the loop: the audio before the loop's end beside
// the audio after its start. Every position and length the page shows or
// sets is in frames of that rendering, so samples of every rate read the
// same times.
#pragma once

#include <memory>
#include <random>
#include <vector>

#include "tab/page_interfaces.h"
#include "tab/wave_view_base.h"

class CGraphMouseEvent;
class CSpinCtrl;
class CStrokeEdit;
class CTopPanel;
class wxButton;
class wxCheckBox;
class wxRadioButton;
class wxScrollBar;
class wxScrollEvent;
class wxSlider;
class wxSpinButton;
class wxSpinEvent;
class wxStaticText;
class wxTextCtrl;

namespace Project {
class CStroke;
}

class CTabLoop : public CWaveViewBase, public IWaveGraphPage {
public:
    // The loop decay (seconds) of the instrument's lowest and highest keys
    // lies between these; the decay sliders and spin buttons step by
    // k = (longest / shortest)^(1/50), so fifty steps span the range.
    static constexpr double kShortestDecay = 0.05;
    static constexpr double kLongestDecay = 40.0;
    static constexpr int kDecaySteps = 50;
    // The keys at which the instrument's low and high loop decays hold (C1, C8).
    static constexpr int kDecayLowKey = 24;
    static constexpr int kDecayHighKey = 108;
    // The upper bound of m_fadeOutLength, the span of the fade-out slider.
    static constexpr double kFadeOutMaximum = 96000.0;

    // The texts of "Apply Loop".
    static const char* const kApplyText; // "Applying loop settings to all samples..."
    static const char* const kApplyDone; // "Apply all completed."
    static const char* const kApplyCancelled;

    CTabLoop();

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;

    // CTabBase, CWaveViewBase.
    VAudio::SRenderSettings GetPlayerOptions() const override;
    SWaveGraphSettings GetGraphSettings(int index) const override;
    void OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor) override;
    void OnProjectClosed(Project::CProject* project) override;

    // The focused stroke as the upper graph shows it: rendered as the preview, with
    // caches of its own that survive the project's changes (each change
    // renders again only what it touches), so every sync redraws quickly.
    const std::shared_ptr<VAudio::CAStroke>& GetShownStroke() const { return m_shown; }

    // IWaveGraphPage: the upper graph shows the play position.
    VAudio::IRealTimeNotify* GetRealTimeNotify() override { return GetGraph(0); }

    // The decay step factor k and 1/k.
    double GetDecayStep() const { return m_decayStep; }
    double GetDecayStepInverse() const { return m_decayStepInverse; }
    // The decay of a decay slider's position, and the position that shows a decay.
    double DecayAtPosition(int position) const;
    int PositionOfDecay(double seconds) const;

    // Every stroke gets the loop decay of its zone's root key, from the
    // instrument's low decay at C1 to its high one at C8 by the same ratio
    // per key (the low one below C1, the high one above C8), and its loop
    // decay switched on; one change.
    void ApplyLoopDecay();
    // Fits the short loop of the focused stroke to whole cycles of its pitch
    // basis; with showMessage, a cycle time that cannot be measured is told
    // and the loop gets the nominal length. False when it could not be measured.
    bool SnapShortLoop(Project::CProject* project, Project::CStroke* stroke, bool showMessage);
    // The pitch the focused short loop follows; 440 Hz without a focus.
    double GetShortLoopPitch() const;
    // With the stroke's short loop on, its loop start moves onto a zero
    // crossing: direction 0 the nearest, 1 the previous, 2 the next; nothing
    // when the loop would then run past the end.
    void MoveShortLoopStart(Project::CProject* project, Project::CStroke* stroke, int direction, int count);

    CTopPanel* GetTopPanel() const { return m_topPanel; }
    CSpinCtrl* GetVariationControl() const { return m_variation; }
    bool IsApplying() const { return m_applying; }

private:
    // Runs the edit on the focused stroke through an editor on the preview,
    // in one change; false without a complete focus or a preview.
    template <class F> bool Edit(F edit);
    // A typed time in whole frames of the preview; false when unreadable.
    bool TypedFrames(wxTextCtrl* field, int& frames) const;
    static bool TypedNumber(wxTextCtrl* field, int& number);
    void CreateControls();
    void SetLoopStartFrame(int frame);
    void MoveLoopStart(int frames, int direction, int count);
    void SetDecay(int instrumentParam, double seconds);
    void StepDecay(int instrumentParam, bool up);
    void SetSelectedFlag(int paramId, bool on);
    void SetSelectedNumber(int paramId, double value);

    // Sync steps.
    void FollowFocusedStroke(Project::CProject& project, const Project::CStroke& stroke,
                             const Project::CSyncDescriptor& descriptor);
    void EnableGroup(const std::vector<wxWindow*>& group, bool enable);
    void ShowTrimGraph(bool show);
    void RefreshControls(Project::CProject& project, const Project::CSyncDescriptor& descriptor,
                         CStrokeEdit& editor);
    void RefreshShortLoop(const Project::CStroke& stroke, CStrokeEdit& editor);
    void RefreshDecay(Project::CProject& project);
    void DrawWholeStroke(bool loop, bool shortLoop);
    void DrawTrimView(bool loop, bool shortLoop);

    // Apply Loop.
    struct SApplyReport {
        wxString moved;
        wxString cycles;
        wxString kept;
    };
    // One target (before: as it was); false when it is too short to take the loop (unchanged).
    bool ApplyTo(Project::CProject& project, Project::CStroke& target, const Project::CStroke& before,
                 const Project::CStroke& source, CStrokeEdit& sourceEdit, int variationPercent,
                 SApplyReport& report);
    // Puts every parameter of the stroke back as the saved copy holds it.
    static void RestoreStroke(Project::CProject& project, Project::CStroke& stroke,
                              const Project::CStroke& saved);
    static void AddNote(Project::CProject& project, const Project::CStroke& stroke, wxString& list);
    static wxString ReportText(const SApplyReport& report);

    // Handlers.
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

    double m_decayStep = 1.0;
    double m_decayStepInverse = 1.0;
    bool m_applying = false;
    std::minstd_rand m_random;
    std::shared_ptr<VAudio::CAStroke> m_shown;
    // The upper graph draws the shown stroke again (it sounds otherwise since it was drawn).
    bool m_shownChanged = true;

    CTopPanel* m_topPanel = nullptr;
    // Loop type and view.
    wxRadioButton* m_typeLong = nullptr;
    wxRadioButton* m_typeShort = nullptr;
    wxRadioButton* m_typeOff = nullptr;
    wxCheckBox* m_viewTrim = nullptr;
    // Loop start.
    wxTextCtrl* m_startText = nullptr;
    wxTextCtrl* m_startSamples = nullptr;
    wxSlider* m_startSlider = nullptr;
    wxSpinButton* m_startTransport = nullptr;
    wxSpinButton* m_startFine = nullptr;
    // Long loop.
    wxTextCtrl* m_lengthText = nullptr;
    wxTextCtrl* m_lengthSamples = nullptr;
    wxSlider* m_lengthSlider = nullptr;
    wxSpinButton* m_lengthTransport = nullptr;
    wxSpinButton* m_lengthTen = nullptr;
    wxSpinButton* m_lengthOne = nullptr;
    wxTextCtrl* m_xfadeText = nullptr;
    wxSlider* m_xfadeSlider = nullptr;
    wxSpinButton* m_xfadeTransport = nullptr;
    wxSpinButton* m_xfadeSpin = nullptr;
    wxRadioButton* m_curveLog2 = nullptr;
    wxRadioButton* m_curveLog1 = nullptr;
    wxRadioButton* m_curveLinear = nullptr;
    // Short loop.
    wxRadioButton* m_basisManual = nullptr;
    wxRadioButton* m_basisRootKey = nullptr;
    wxRadioButton* m_basisEstimate = nullptr;
    wxTextCtrl* m_cyclesText = nullptr;
    wxSpinButton* m_cyclesSpin = nullptr;
    wxStaticText* m_lengthPeriod = nullptr;
    wxSpinButton* m_shortCoarse = nullptr;
    wxSpinButton* m_shortFine = nullptr;
    wxButton* m_shortReset = nullptr;
    wxStaticText* m_lengthCent = nullptr;
    wxRadioButton* m_shortXFade25 = nullptr;
    wxRadioButton* m_shortXFade10 = nullptr;
    wxRadioButton* m_shortXFadeOff = nullptr;
    wxTextCtrl* m_shortXFadeText = nullptr;
    wxScrollBar* m_shortXFadeBar = nullptr;
    wxSpinButton* m_shortXFadeSpin = nullptr;
    wxWindow* m_shortInfo = nullptr;
    wxStaticText* m_lengthAbsolute = nullptr;
    wxStaticText* m_lengthVirtual = nullptr;
    wxStaticText* m_lengthAdjust = nullptr;
    // Loop decay.
    wxCheckBox* m_decayEnable = nullptr;
    wxTextCtrl* m_decayHiText = nullptr;
    wxSlider* m_decayHiSlider = nullptr;
    wxSpinButton* m_decayHiSpin = nullptr;
    wxTextCtrl* m_decayLoText = nullptr;
    wxSlider* m_decayLoSlider = nullptr;
    wxSpinButton* m_decayLoSpin = nullptr;
    // No loop.
    wxTextCtrl* m_stopText = nullptr;
    wxSlider* m_stopSlider = nullptr;
    wxSpinButton* m_stopTransport = nullptr;
    wxCheckBox* m_fadeOutEnable = nullptr;
    wxTextCtrl* m_fadeOutText = nullptr;
    wxSlider* m_fadeOutSlider = nullptr;
    wxSpinButton* m_fadeOutTransport = nullptr;
    // Apply on all.
    CSpinCtrl* m_variation = nullptr;
    wxButton* m_applyAll = nullptr;

    // The groups the page enables together.
    std::vector<wxWindow*> m_typeGroup;
    std::vector<wxWindow*> m_startGroup;
    std::vector<wxWindow*> m_longGroup;
    std::vector<wxWindow*> m_shortGroup;
    std::vector<wxWindow*> m_shortAdjustGroup;
    std::vector<wxWindow*> m_noLoopGroup;
    std::vector<wxWindow*> m_decayGroup;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CTabLoop);
    wxDECLARE_EVENT_TABLE();
};
