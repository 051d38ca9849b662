// The "Samp Preset" page.
#include "tab/tab_samp_preset.h"

#include <algorithm>

#include <wx/radiobut.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include "keyboard/top_panel.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"

// Turns clicks on groups of radio buttons and a release spin button into preset parameters of the
// current project, and shows the preset again whenever the project syncs. A click ends in
// SetPresetParam, either for the release alone or for every group through CommitAll, while OnSync
// leads back through UpdateFromPreset to the buttons. One table ties each group to its parameter
// and control ids, and the group number indexes that table, the button lists and the hidden "none"
// buttons alike. Controls must be looked up before the hidden buttons can be found, and a control
// that was not found is skipped as null.
wxIMPLEMENT_DYNAMIC_CLASS(CTabSampPreset, CTabBase);

// The release buttons come first: their clicks never reach the rows for any control.
// clang-format off
wxBEGIN_EVENT_TABLE(CTabSampPreset, CTabBase)
    EVT_RADIOBUTTON(XRCID("ID_RADIOBUTTON_REL_25MS"), CTabSampPreset::OnReleaseButton)
    EVT_RADIOBUTTON(XRCID("ID_RADIOBUTTON_REL_50MS"), CTabSampPreset::OnReleaseButton)
    EVT_RADIOBUTTON(XRCID("ID_RADIOBUTTON_REL_100MS"), CTabSampPreset::OnReleaseButton)
    EVT_RADIOBUTTON(XRCID("ID_RADIOBUTTON_REL_250MS"), CTabSampPreset::OnReleaseButton)
    EVT_RADIOBUTTON(XRCID("ID_RADIOBUTTON_REL_500MS"), CTabSampPreset::OnReleaseButton)
    EVT_RADIOBUTTON(XRCID("ID_RADIOBUTTON_REL_1S"), CTabSampPreset::OnReleaseButton)
    EVT_RADIOBUTTON(XRCID("ID_RADIOBUTTON_REL_2S"), CTabSampPreset::OnReleaseButton)
    EVT_RADIOBUTTON(XRCID("ID_RADIOBUTTON_REL_5S"), CTabSampPreset::OnReleaseButton)
    EVT_RADIOBUTTON(XRCID("ID_RADIOBUTTON_REL_10S"), CTabSampPreset::OnReleaseButton)
    EVT_RADIOBUTTON(XRCID("ID_RADIOBUTTON_REL_15S"), CTabSampPreset::OnReleaseButton)
    EVT_RADIOBUTTON(wxID_ANY, CTabSampPreset::OnControlChanged)
    EVT_CHECKBOX(wxID_ANY, CTabSampPreset::OnControlChanged)
    EVT_SLIDER(wxID_ANY, CTabSampPreset::OnControlChanged)
    EVT_SPIN_UP(XRCID("ID_SB_REL"), CTabSampPreset::OnReleaseUp)
    EVT_SPIN_DOWN(XRCID("ID_SB_REL"), CTabSampPreset::OnReleaseDown)
wxEND_EVENT_TABLE();
// clang-format on

namespace {

namespace PP = Project::PresetParam;

// Each group's preset parameter and its buttons, value 0 first.
const struct {
    // The rows stand in the order of EGroup, because the methods index this table and m_groups
    // with the same group number. A row moved on its own would store one group's choice in another
    // group's parameter.
    int param;
    // The place in the list is the stored value, so reordering the ids changes what existing
    // presets mean: "ID_RADIOBUTTON_DCY_SUS" is decay value 5 only because it stands sixth.
    std::vector<const char*> buttons;
} kGroups[CTabSampPreset::kGroupCount] = {
    {PP::kAtkVelocityAmount, {"ID_RADIOBUTTON_ATC_1MS", "ID_RADIOBUTTON_ATC_50MS", "ID_RADIOBUTTON_ATC_100MS"}},
    {PP::kDecay,
     {"ID_RADIOBUTTON_DCY_1S", "ID_RADIOBUTTON_DCY_2S", "ID_RADIOBUTTON_DCY_5S", "ID_RADIOBUTTON_DCY_10S",
      "ID_RADIOBUTTON_DCY_15S", "ID_RADIOBUTTON_DCY_SUS", "ID_RADIOBUTTON_DCY_45S"}},
    {PP::kRelease,
     {"ID_RADIOBUTTON_REL_25MS", "ID_RADIOBUTTON_REL_50MS", "ID_RADIOBUTTON_REL_100MS", "ID_RADIOBUTTON_REL_250MS",
      "ID_RADIOBUTTON_REL_500MS", "ID_RADIOBUTTON_REL_1S", "ID_RADIOBUTTON_REL_2S", "ID_RADIOBUTTON_REL_5S",
      "ID_RADIOBUTTON_REL_10S", "ID_RADIOBUTTON_REL_15S"}},
    {PP::kVelAmpl,
     {"ID_RADIOBUTTON_AMP_OFF", "ID_RADIOBUTTON_AMP_9DB", "ID_RADIOBUTTON_AMP_18DB", "ID_RADIOBUTTON_AMP_36DB"}},
    {PP::kFltSlope, {"ID_RADIO_FLT_LP12DB", "ID_RADIO_FLT_LP24DB"}},
    {PP::kFltKBT, {"ID_RADIO_FLTKBT_OFF", "ID_RADIO_FLTKBT_33", "ID_RADIO_FLTKBT_66", "ID_RADIO_FLTKBT_100"}},
    {PP::kVelTimbre,
     {"ID_RADIOBUTTON_FLTDYN_OFF", "ID_RADIOBUTTON_FLTDYN_1KHZ", "ID_RADIOBUTTON_FLTDYN_500HZ",
      "ID_RADIOBUTTON_FLTDYN_250HZ", "ID_RADIOBUTTON_FLTDYN_120HZ", "ID_RADIOBUTTON_FLTDYN_60HZ"}},
    {PP::kPhaseVar, {"ID_RADIOBUTTON_PHASEVAR_OFF", "ID_RADIOBUTTON_PHASEVAR_LOW", "ID_RADIOBUTTON_PHASEVAR_HIGH"}},
    {PP::kRndStart, {"ID_RB_START_USER", "ID_RB_START_BEGIN", "ID_RB_START_RND"}},
    {PP::kVoiceMode, {"ID_RB_VM_POLY", "ID_RB_VM_LEGATO", "ID_RB_VM_MONO"}},
};

} // namespace

// Entry i belongs to button i of the release row in kGroups, so both lists must keep the same
// order and length. Step 30, for instance, is entry 2, the 100 ms button, and kReleaseTexts[30]
// reads "100 ms".
const std::array<int, CTabSampPreset::kReleaseButtons> CTabSampPreset::kReleaseValues = {17, 23, 30, 40, 49,
                                                                                         59, 72, 83, 96, 104};

// Indexed directly by the release step. The array's fixed size rejects a surplus text at compile
// time, but a dropped one would shift the later times and leave a null pointer at the end.
const std::array<const char*, CTabSampPreset::kReleaseSteps> CTabSampPreset::kReleaseTexts = {
    "3.0 ms", "3.5 ms", "4.0 ms", "4.6 ms", "5.3 ms", "6.0 ms", "6.9 ms", "7.9 ms", "9.0 ms", "10 ms",
    "12 ms", "13 ms", "15 ms", "17 ms", "19 ms", "21 ms", "23 ms", "26 ms", "29 ms", "33 ms", "36 ms",
    "41 ms", "45 ms", "50 ms", "55 ms", "61 ms", "68 ms", "75 ms", "82 ms", "91 ms", "100 ms", "110 ms",
    "120 ms", "132 ms", "144 ms", "158 ms", "173 ms", "188 ms", "206 ms", "224 ms", "244 ms", "265 ms",
    "288 ms", "313 ms", "340 ms", "368 ms", "399 ms", "432 ms", "467 ms", "505 ms", "545 ms", "588 ms",
    "634 ms", "683 ms", "736 ms", "792 ms", "851 ms", "915 ms", "983 ms", "1.05 s", "1.13 s", "1.21 s",
    "1.30 s", "1.39 s", "1.49 s", "1.59 s", "1.70 s", "1.82 s", "1.94 s", "2.07 s", "2.21 s", "2.36 s",
    "2.51 s", "2.67 s", "2.85 s", "3.03 s", "3.22 s", "3.42 s", "3.64 s", "3.86 s", "4.10 s", "4.35 s",
    "4.61 s", "4.89 s", "5.18 s", "5.49 s", "5.81 s", "6.15 s", "6.50 s", "6.88 s", "7.27 s", "7.68 s",
    "8.11 s", "8.57 s", "9.04 s", "9.54 s", "10 s", "11 s", "11 s", "12 s", "12 s", "13 s", "14 s", "14 s",
    "15 s", "16 s", "17 s", "18 s", "19 s", "20 s", "20 s", "22 s", "23 s", "24 s", "25 s", "26 s", "27 s",
    "29 s", "30 s", "31 s", "33 s", "34 s", "36 s", "38 s", "39 s", "41 s", "43 s", "45 s"
};;

CTabSampPreset::CTabSampPreset() : CTabBase(kPageSampPreset, "Samp Preset") {}

bool CTabSampPreset::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    CTabBase::Create(parent, id, pos, size, style);
    // The controls are children of this window, so it has to be created first.
    CreateControls();
    // Laid out at its own size until the notebook gives it the page's room.
    if (GetSizer())
        GetSizer()->Fit(this);
    return true;
}

void CTabSampPreset::CreateControls()
{
    LoadLayoutPanel("ID_BASE_SAMPLIB_STYLE_VIEW", "CTabSampPreset::CreateControls");
    auto lookUp = [this](int group) {
        // A button that is not found is still added, as null, so that the places of the buttons
        // after it go on matching their values.
        for (const char* id : kGroups[group].buttons)
            m_groups[group].push_back(FindControl<wxRadioButton>(id, "wxRadioButton"));
    };
    m_topPanel = FindControl<CTopPanel>("ID_SAMPLIB_STYLE_TOPPANEL", "CTopPanel");
    lookUp(kAttack);
    lookUp(kDecay);
    lookUp(kRelease);
    m_releaseText = FindControl<wxTextCtrl>("ID_TEXT_REL", "wxTextCtrl");
    lookUp(kAmplitude);
    m_releaseSpin = FindControl<wxSpinButton>("ID_SB_REL", "wxSpinButton");
    for (int group : {kFilterVelocity, kFilterSlope, kKeyTracking, kPhaseVariation, kStartPosition, kVoiceMode})
        lookUp(group);
    // The attack buttons are only hidden: they stay in their group, follow the preset on every
    // sync and are written back by CommitAll like the others.
    for (wxRadioButton* attack : m_groups[kAttack])
        if (attack)
            attack->Hide();
    // Needs the filled button lists, since it recognises a hidden button by its place after them.
    FindNoneButtons();
    Layout();
}

void CTabSampPreset::FindNoneButtons()
{
    // The layout makes each group's options one after the other, then a
    // hidden unnamed one: the first option made after the group's last.
    for (int group = 0; group < kGroupCount; ++group) {
        const std::vector<wxRadioButton*>& buttons = m_groups[group];
        if (buttons.empty() || !buttons.front() || !buttons.front()->GetParent())
            continue;
        // Counts the group's own buttons met so far. Radio buttons of other groups that come
        // earlier under the same parent are passed over while the count is short; if one of the
        // group's buttons is missing, the count never gets there and the group has no hidden
        // button.
        size_t seen = 0;
        for (wxWindow* child : buttons.front()->GetParent()->GetChildren()) {
            auto* radio = dynamic_cast<wxRadioButton*>(child);
            if (!radio)
                continue;
            if (std::find(buttons.begin(), buttons.end(), radio) != buttons.end()) {
                ++seen;
                continue;
            }
            if (seen == buttons.size()) {
                // IsShown tells the window's own state, not that of its parents, so this also
                // works while the page itself is not visible. The search ends at this candidate
                // whether it fits or not, so a later group's hidden button is not taken by
                // mistake.
                if (!radio->IsShown() && radio->GetId() < 0)
                    m_none[group] = radio;
                break;
            }
        }
    }
}

int CTabSampPreset::GetSelection(int group) const
{
    const std::vector<wxRadioButton*>& buttons = m_groups[group];
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i] && buttons[i]->GetValue())
            return static_cast<int>(i);
    return 0;
}

void CTabSampPreset::SetSelection(int group, int value)
{
    const std::vector<wxRadioButton*>& buttons = m_groups[group];
    const bool none = value < 0 || static_cast<size_t>(value) >= buttons.size();
    // Turning the hidden button on comes first, as this is what releases the button that was on;
    // the loop below then finds no match and leaves the visible ones off.
    if (none && m_none[group])
        m_none[group]->SetValue(true);
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i])
            buttons[i]->SetValue(static_cast<int>(i) == value);
}

void CTabSampPreset::SetRelease(int step)
{
    // The buttons are matched against the step as given, while text and spin button use the
    // clamped one. Step 24 lies between the buttons for 23 and 30, so no button is on and the text
    // reads "55 ms".
    const auto button = std::find(kReleaseValues.begin(), kReleaseValues.end(), step);
    SetSelection(kRelease, button == kReleaseValues.end() ? -1 : static_cast<int>(button - kReleaseValues.begin()));
    const int shown = std::clamp(step, 0, kReleaseSteps - 1);
    // ChangeValue sends no text event, unlike SetValue on a text control.
    if (m_releaseText)
        m_releaseText->ChangeValue(wxString::Format("%s", kReleaseTexts[static_cast<size_t>(shown)]));
    if (m_releaseSpin)
        m_releaseSpin->SetValue(shown);
}

void CTabSampPreset::UpdateFromPreset(const Project::CEmbeddedPreset& preset)
{
    for (int group = 0; group < kGroupCount; ++group) {
        // A fractional number loses its fraction here, as the groups know whole values only.
        const int value = static_cast<int>(preset.GetParam(kGroups[group].param).GetNumber());
        if (group == kRelease)
            SetRelease(value);
        else
            SetSelection(group, value);
    }
}

void CTabSampPreset::CommitAll()
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    Project::CSyncScope scope(project);
    for (int group = 0; group < kGroupCount; ++group) {
        // The release is read from the spin button because its buttons cover just ten of the
        // steps: at step 24 none is on and GetSelection would give 0.
        const int value = group == kRelease ? (m_releaseSpin ? m_releaseSpin->GetValue() : 0) : GetSelection(group);
        project->SetPresetParam(kGroups[group].param, Project::ParamValue::Int32(value));
    }
}

void CTabSampPreset::StepRelease(int delta)
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    // Steps from the stored value, not from the spin button's position, and stops at the ends: one
    // up from 127 stays 127.
    const int step = project->GetPreset().GetParam(PP::kRelease).AsInt() + delta;
    project->SetPresetParam(PP::kRelease, Project::ParamValue::Int32(std::clamp(step, 0, kReleaseSteps - 1)));
}

void CTabSampPreset::OnReleaseButton(wxCommandEvent&)
{
    // Stores the button's step directly, since CommitAll would read the spin button, which still
    // holds the step from before the click. The index stays within kReleaseValues because the
    // group has ten buttons and GetSelection falls back to 0.
    if (Project::CProject* project = CurrentProject())
        project->SetPresetParam(PP::kRelease,
                                Project::ParamValue::Int32(kReleaseValues[static_cast<size_t>(GetSelection(kRelease))]));
}

void CTabSampPreset::OnControlChanged(wxCommandEvent& event)
{
    // The top panel's own switches and volume are not preset settings.
    auto* source = dynamic_cast<wxWindow*>(event.GetEventObject());
    // Command events travel up from child windows, so clicks inside the top panel arrive here too
    // and would otherwise rewrite the whole preset.
    if (m_topPanel && source && (source == m_topPanel || m_topPanel->IsDescendant(source)))
        return;
    CommitAll();
}

void CTabSampPreset::OnReleaseUp(wxSpinEvent&)
{
    StepRelease(+1);
}

void CTabSampPreset::OnReleaseDown(wxSpinEvent&)
{
    StepRelease(-1);
}

void CTabSampPreset::OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor)
{
    CTabBase::OnSync(project, descriptor);
    if (m_topPanel)
        m_topPanel->OnSync(project, descriptor);
    // Setting the controls from code raises no click events, so showing the preset does not write
    // it back. Without a project the controls keep what they last showed.
    if (project)
        UpdateFromPreset(project->GetPreset());
}
