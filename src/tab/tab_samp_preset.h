// The "Samp Preset" page (id 6): the playing settings the generated library
// carries (the project's preset): filter slope, key tracking and velocity to
// cut-off, velocity to level, attack (hidden), decay and release times,
// phase variation, start position and voice mode. Each is a group of
// option buttons whose place in the group is the value; a value no button
// stands for shows the group with none on. The release also has 128 fine
// steps (spin button and time text); a release button stores its step.
// Any other option the user picks writes every group of the page, the
// release at its fine step, in one change. The preset is the only truth:
// every sync shows it again.
#pragma once

#include <array>
#include <vector>

#include "tab/tab_base.h"

class CTopPanel;
class wxRadioButton;
class wxSpinButton;
class wxSpinEvent;
class wxTextCtrl;

namespace Project {
class CEmbeddedPreset;
}

class CTabSampPreset : public CTabBase {
public:
    static constexpr int kReleaseButtons = 10;
    static constexpr int kReleaseSteps = 128;
    // The release steps the release buttons stand for, "25 ms" to "15 s".
    static const std::array<int, kReleaseButtons> kReleaseValues;
    // The time of every release step, "3.0 ms" to "45 s".
    static const std::array<const char*, kReleaseSteps> kReleaseTexts;

    // The option groups, in the order they are written.
    enum EGroup : int {
        kAttack,
        kDecay,
        kRelease,
        kAmplitude,
        kFilterSlope,
        kKeyTracking,
        kFilterVelocity,
        kPhaseVariation,
        kStartPosition,
        kVoiceMode,
        kGroupCount,
    };

    CTabSampPreset();

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;
    void CreateControls();
    void OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor) override;

    // Every group from the preset.
    void UpdateFromPreset(const Project::CEmbeddedPreset& preset);
    // The release buttons (on only at their own step), text and spin button at a step.
    void SetRelease(int step);
    // Every group's selection (the release: the spin button's step) into the preset, one change.
    void CommitAll();

    // A group's selection: the place of its first button that is on, 0 when none is.
    int GetSelection(int group) const;
    const std::vector<wxRadioButton*>& GetGroup(int group) const { return m_groups[group]; }
    wxTextCtrl* GetReleaseText() const { return m_releaseText; }
    wxSpinButton* GetReleaseSpin() const { return m_releaseSpin; }

private:
    // Every button of the group on exactly when its place is the value.
    void SetSelection(int group, int value);
    void StepRelease(int delta);

    void OnReleaseButton(wxCommandEvent& event);
    void OnControlChanged(wxCommandEvent& event);
    void OnReleaseUp(wxSpinEvent& event);
    void OnReleaseDown(wxSpinEvent& event);

    // Binds each group's hidden last option (the toolkit turns a button off
    // only by turning another of its group on).
    void FindNoneButtons();

    std::array<std::vector<wxRadioButton*>, kGroupCount> m_groups;
    // The hidden option of each group, on when no button stands for the value.
    std::array<wxRadioButton*, kGroupCount> m_none{};
    wxTextCtrl* m_releaseText = nullptr;
    wxSpinButton* m_releaseSpin = nullptr;
    CTopPanel* m_topPanel = nullptr;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CTabSampPreset);
    wxDECLARE_EVENT_TABLE();
};
