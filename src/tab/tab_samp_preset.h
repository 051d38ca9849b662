// The "Samp Preset" page (id 6): the playing settings of the generated
// library (the instrument's preset): attack, decay and release times,
// amplitude and filter dynamics, filter type and key tracking, phase
// variation, start position and voice mode, each chosen from a group of
// options. A release button stores its fixed value; any other option the
// user picks writes every group of the page in one change.
#pragma once

#include <array>

#include "tab/tab_base.h"

class wxRadioButton;
class wxSpinEvent;
class wxStaticText;

class CTabSampPreset : public CTabBase {
public:
    static constexpr int kReleaseButtons = 10;
    // The release values the release buttons store, "25 ms" to "15 s".
    static const std::array<int, kReleaseButtons> kReleaseValues;

    CTabSampPreset();

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;
    void OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor) override;

    // Every option group's choice (its position, 0 for none) into the preset, in one change.
    void WriteOptionGroups();

private:
    void OnReleaseButton(wxCommandEvent& event);
    void OnAnyOption(wxCommandEvent& event);
    void OnReleaseUp(wxSpinEvent& event);
    void OnReleaseDown(wxSpinEvent& event);
    void StepRelease(int delta);

    std::array<wxRadioButton*, kReleaseButtons> m_release{};
    wxStaticText* m_releaseText = nullptr;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CTabSampPreset);
    wxDECLARE_EVENT_TABLE();
};
