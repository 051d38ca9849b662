// The "Samp Preset" page.
#include "tab/tab_samp_preset.h"

#include <algorithm>

#include <wx/radiobut.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>

#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"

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
    EVT_RADIOBUTTON(wxID_ANY, CTabSampPreset::OnAnyOption)
    EVT_CHECKBOX(wxID_ANY, CTabSampPreset::OnAnyOption)
    EVT_SLIDER(wxID_ANY, CTabSampPreset::OnAnyOption)
    EVT_SPIN_UP(XRCID("ID_SB_REL"), CTabSampPreset::OnReleaseUp)
    EVT_SPIN_DOWN(XRCID("ID_SB_REL"), CTabSampPreset::OnReleaseDown)
wxEND_EVENT_TABLE();
// clang-format on

namespace {

namespace PP = Project::PresetParam;

const char* const kReleaseIds[CTabSampPreset::kReleaseButtons] = {
    "ID_RADIOBUTTON_REL_25MS", "ID_RADIOBUTTON_REL_50MS", "ID_RADIOBUTTON_REL_100MS", "ID_RADIOBUTTON_REL_250MS",
    "ID_RADIOBUTTON_REL_500MS", "ID_RADIOBUTTON_REL_1S",  "ID_RADIOBUTTON_REL_2S",    "ID_RADIOBUTTON_REL_5S",
    "ID_RADIOBUTTON_REL_10S",  "ID_RADIOBUTTON_REL_15S"};

// The option groups: the buttons "ID_RADIOBUTTON_<name>_<position>" store the position.
const struct {
    const char* name;
    int param;
    int options;
} kGroups[] = {
    {"ATTACK", PP::kAtkVelocityAmount, 3}, {"DECAY", PP::kDecay, 7},      {"VELAMPL", PP::kVelAmpl, 4},
    {"VELTIMBRE", PP::kVelTimbre, 6},      {"FLTSLOPE", PP::kFltSlope, 2}, {"FLTKBT", PP::kFltKBT, 4},
    {"PHASEVAR", PP::kPhaseVar, 3},        {"RNDSTART", PP::kRndStart, 3}, {"VOICEMODE", PP::kVoiceMode, 3},
};

wxString OptionId(const char* group, int position)
{
    return wxString::Format("ID_RADIOBUTTON_%s_%d", group, position);
}

} // namespace

const std::array<int, CTabSampPreset::kReleaseButtons> CTabSampPreset::kReleaseValues = {17, 23, 30, 40, 49,
                                                                                         59, 72, 83, 96, 104};

CTabSampPreset::CTabSampPreset() : CTabBase(kPageSampPreset, "Samp Preset") {}

bool CTabSampPreset::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    CTabBase::Create(parent, id, pos, size, style);
    LoadLayoutPanel("ID_BASE_SAMPLIB_STYLE_VIEW", "CTabSampPreset::CreateControls");
    for (size_t i = 0; i < m_release.size(); ++i)
        m_release[i] = FindControl<wxRadioButton>(kReleaseIds[i], "wxRadioButton");
    m_releaseText = FindControl<wxStaticText>("ID_TEXT_REL", "wxStaticText");
    return true;
}

void CTabSampPreset::OnReleaseButton(wxCommandEvent& event)
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    for (size_t i = 0; i < m_release.size(); ++i)
        if (event.GetId() == wxXmlResource::GetXRCID(kReleaseIds[i])) {
            project->SetPresetParam(PP::kRelease, Project::ParamValue::Int32(kReleaseValues[i]));
            return;
        }
}

void CTabSampPreset::OnAnyOption(wxCommandEvent&)
{
    WriteOptionGroups();
}

void CTabSampPreset::WriteOptionGroups()
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    Project::CSyncScope scope(project);
    for (const auto& group : kGroups) {
        int chosen = 0;
        for (int position = 0; position < group.options; ++position) {
            auto* button = dynamic_cast<wxRadioButton*>(FindWindow(wxXmlResource::GetXRCID(OptionId(group.name, position))));
            if (button && button->GetValue())
                chosen = position;
        }
        project->SetPresetParam(group.param, Project::ParamValue::Int32(chosen));
    }
}

void CTabSampPreset::OnReleaseUp(wxSpinEvent&)
{
    StepRelease(+1);
}

void CTabSampPreset::OnReleaseDown(wxSpinEvent&)
{
    StepRelease(-1);
}

void CTabSampPreset::StepRelease(int delta)
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    const int value = project->GetPreset().GetParam(PP::kRelease).AsInt() + delta;
    project->SetPresetParam(PP::kRelease, Project::ParamValue::Int32(std::clamp(value, 0, 127)));
}

void CTabSampPreset::OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor)
{
    CTabBase::OnSync(project, descriptor);
    if (!project)
        return;
    const Project::CEmbeddedPreset& preset = project->GetPreset();
    for (const auto& group : kGroups) {
        const int value = preset.GetParam(group.param).AsInt();
        // A value beyond the last option shows no option chosen.
        if (value >= 0 && value < group.options)
            if (auto* button = dynamic_cast<wxRadioButton*>(FindWindow(wxXmlResource::GetXRCID(OptionId(group.name, value)))))
                button->SetValue(true);
    }
    const int release = preset.GetParam(PP::kRelease).AsInt();
    for (size_t i = 0; i < m_release.size(); ++i)
        if (m_release[i] && kReleaseValues[i] == release)
            m_release[i]->SetValue(true);
    if (m_releaseText)
        m_releaseText->SetLabel(wxString::Format("%d", release));
}
