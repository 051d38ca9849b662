// The common base of the notebook's pages.
#include "tab_base.h"

#include <wx/checkbox.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "audio/audio_stroke.h"
#include "audio/stroke_handles.h"
#include "framework/progress.h"
#include "project/manager/project_manager.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_descriptor.h"
#include "project/sync_scope.h"
#include "widgets/spin_ctrl.h"
#include "widgets/spin_ctrl_db.h"
#include "widgets/spin_ctrl_ex.h"

// Registers the run-time class information without a creator function, so a layout can only create
// the concrete pages derived from this class.
wxIMPLEMENT_ABSTRACT_CLASS(CTabBase, CPnlCustomBase);

namespace {

// The private copies of the pages with their own render settings.
constexpr char kPreviewTag[] = "page preview";

// The value retagged as the parameter it goes to: a control reads a bool or
// a double, the parameter may be kept as any number type.
Project::ParamValue AsTypeOf(const Project::ParamValue& current, const Project::ParamValue& read)
{
    // The type comes from the project's current value and only the number from the control: a
    // ticked box read as a bool becomes 1 in a float parameter.
    return Project::ParamValue(current.GetType(), read.GetNumber());
}

} // namespace

CTabBase::CTabBase(int pageId, const wxString& pageName)
    : m_pageId(pageId), m_pageName(pageName), m_progress(Progress::CProgress::Get())
{
}

CTabBase::~CTabBase()
{
    ReleasePreviewStroke();
}

void CTabBase::SetActive(bool active)
{
    m_active = active;
    OnActivate(active);
}

void CTabBase::RelayoutPage()
{
    // The holder goes first because it sets the page's size, which the page's own layout then
    // divides among its children. A page in no sizer just lays itself out.
    if (wxSizer* holder = GetContainingSizer())
        holder->Layout();
    Layout();
}

Progress::CProgress* CTabBase::GetProgressSink() const
{
    // The pointer taken in the constructor is null for a page built before the program had a sink;
    // the lookup is then repeated on each call.
    return m_progress ? m_progress : Progress::CProgress::Get();
}

Project::CProject* CTabBase::CurrentProject()
{
    CProjectManager* manager = CProjectManager::Get();
    return manager ? manager->GetProject() : nullptr;
}

bool CTabBase::LoadLayoutPanel(const char* layoutId, const char* caller)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // The sizer belongs to the page from here on, so a failed load leaves an empty one behind and
    // nothing to free.
    SetSizer(sizer);
    wxPanel* content = wxXmlResource::Get()->LoadPanel(this, layoutId);
    if (!content) {
        wxLogError("%s: %s", caller, "Missing wxXmlResource::Get()->Load() in OnInit()?");
        return false;
    }
    sizer->Add(content, 1, wxGROW);
    return true;
}

// --- Synchronisation and the preview stroke ----------------------------------------------

void CTabBase::OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor)
{
    if (!project || !project->HasFocus())
        return;
    // A page with the standard settings compares equal to a default SRenderSettings and refreshes
    // only when the focused stroke changes. With other settings the preview is a private clone, so
    // a playback change must also make a new one.
    const bool standard = GetPlayerOptions() == VAudio::SRenderSettings{};
    const bool soundChanged = !standard && descriptor.IsPlaybackParamChanged();
    if (!soundChanged && !descriptor.IsFocusParamChanged(Project::FocusParam::kStrokeID))
        return;
    if (const Project::CStroke* stroke = project->GetFocusedStroke())
        UpdatePreviewStroke(*project, *stroke);
}

void CTabBase::OnProjectOpened(Project::CProject*) {}

void CTabBase::OnProjectClosed(Project::CProject*)
{
    ReleasePreviewStroke();
}

void CTabBase::UpdatePreviewStroke(const Project::CProject& project, const Project::CStroke& stroke)
{
    const VAudio::SRenderSettings options = GetPlayerOptions();
    std::shared_ptr<VAudio::CAStroke> handle = options == VAudio::SRenderSettings{}
                                                   ? VAudio::GetCachedStrokeRef(project, stroke)
                                                   : VAudio::CloneCachedStroke(project, stroke, kPreviewTag);
    // The old handle is let go only once the new one has been fetched. An empty result replaces it
    // too, leaving the page without a preview.
    m_preview = std::move(handle);
    if (m_preview)
        m_preview->SetRenderSettings(options);
}

void CTabBase::ReleasePreviewStroke()
{
    m_preview.reset();
}

// --- Values between controls and the project ---------------------------------------------

bool CTabBase::GetControlValue(wxWindow* control, Project::ParamValue& value)
{
    // A null control fails every cast and ends in false, which the Apply methods rely on for
    // parameters the page has no control for. The value is then left untouched.
    if (auto* box = dynamic_cast<wxCheckBox*>(control)) {
        value = Project::ParamValue::Bool(box->GetValue());
        return true;
    }
    if (auto* freq = dynamic_cast<CSpinCtrlEx<double>*>(control)) {
        value = Project::ParamValue::Double(freq->GetValue());
        return true;
    }
    if (auto* dB = dynamic_cast<CSpinCtrldB*>(control)) {
        value = Project::ParamValue::Double(dB->GetValue());
        return true;
    }
    if (auto* number = dynamic_cast<TSpinCtrl<double>*>(control)) {
        value = Project::ParamValue::Double(number->GetValue());
        return true;
    }
    return false;
}

void CTabBase::SetControlValue(wxWindow* control, const Project::ParamValue& value)
{
    // Any nonzero number ticks the box, and a null control falls through all the casts.
    if (auto* box = dynamic_cast<wxCheckBox*>(control))
        box->SetValue(value.GetNumber() != 0);
    else if (auto* freq = dynamic_cast<CSpinCtrlEx<double>*>(control))
        freq->SetValue(value.GetNumber());
    else if (auto* dB = dynamic_cast<CSpinCtrldB*>(control))
        dB->SetValue(value.GetNumber());
    else if (auto* number = dynamic_cast<TSpinCtrl<double>*>(control))
        number->SetValue(value.GetNumber());
}

void CTabBase::UpdateInstrumentParamControl(Project::CProject& project, int paramId)
{
    if (wxWindow* control = GetInstrumentParamControl(paramId))
        SetControlValue(control, project.GetInstrumentParam(paramId));
}

void CTabBase::UpdateZoneParamControl(Project::CProject& project, int paramId)
{
    // The focused zone is dereferenced below without a null test, so this check must come first;
    // the instrument variant reads from the project itself and needs none.
    if (!project.HasFocus())
        return;
    if (wxWindow* control = GetZoneParamControl(paramId))
        SetControlValue(control, project.GetFocusedZone()->GetParam(paramId));
}

void CTabBase::ApplyInstrumentParamControl(int paramId, Project::CProject& project)
{
    if (!project.HasFocus())
        return;
    Project::ParamValue value;
    if (!GetControlValue(GetInstrumentParamControl(paramId), value))
        return;
    project.SetInstrumentParamScoped(paramId, AsTypeOf(project.GetInstrumentParam(paramId), value));
}

void CTabBase::ApplyZoneParamControl(int paramId, Project::CProject& project)
{
    if (!project.HasFocus())
        return;
    Project::ParamValue value;
    if (!GetControlValue(GetZoneParamControl(paramId), value))
        return;
    // Opened before the setter and closed when the function returns, the scope spans the changes
    // to all selected zones. The type is taken from the focused zone for the whole selection.
    Project::CSyncScope scope(&project);
    project.SetSelectedZonesParam(paramId, AsTypeOf(project.GetFocusedZone()->GetParam(paramId), value));
}

void CTabBase::AddToStrokeParam(int paramId, int delta, int mode)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    const Project::ParamValue& current = project->GetFocusedStroke()->GetParam(paramId);
    // The sum is built from the focused stroke alone: 60 with a delta of -1 passes on 59 for the
    // whole selection, whatever the other strokes hold.
    SetStrokeParam(paramId, Project::ParamValue(current.GetType(), current.GetNumber() + delta), mode);
}

void CTabBase::SetStrokeParam(int paramId, const Project::ParamValue& value, int mode)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    Project::CSyncScope scope(project);
    project->SetSelectedStrokesParam(paramId, value, mode);
}
