// The "Sample Start" page.
#include "tab/tab_start.h"

#include <wx/checkbox.h>
#include <wx/spinbutt.h>

#include "framework/progress.h"
#include "panel/graph/plot_events.h"
#include "panel/graph/pnl_wave_graph.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "tab/page_controls.h"

wxIMPLEMENT_DYNAMIC_CLASS(CTabStart, CTabBase);

// clang-format off
wxBEGIN_EVENT_TABLE(CTabStart, CTabBase)
    EVT_GRAPH_MOUSE_EVENT(0, CTabStart::OnGraphMouse)
    EVT_COMMAND_SCROLL(XRCID("ID_SCROLLBAR_START"), CTabStart::OnStartScroll)
    EVT_SPIN_UP(XRCID("ID_SPINBUTTON_START_TRANSPORT"), CTabStart::OnStartUp)
    EVT_SPIN_DOWN(XRCID("ID_SPINBUTTON_START_TRANSPORT"), CTabStart::OnStartDown)
    EVT_COMMAND_SCROLL(XRCID("ID_SLIDER_FADEIN"), CTabStart::OnFadeInScroll)
    EVT_SPIN_UP(XRCID("ID_SPINBUTTON_FADEIN_TRANSPORT"), CTabStart::OnFadeInUp)
    EVT_SPIN_DOWN(XRCID("ID_SPINBUTTON_FADEIN_TRANSPORT"), CTabStart::OnFadeInDown)
    EVT_CHECKBOX(XRCID("ID_CHECKBOX_FADEIN_ENABLE"), CTabStart::OnFadeInEnable)
    EVT_BUTTON(XRCID("ID_BUTTON_APPLY_ALL"), CTabStart::OnApplyAll)
wxEND_EVENT_TABLE();
// clang-format on

namespace {

namespace SP = Project::StrokeParam;
using PageControls::kPlainSetter;
using PageControls::kPositionSetter;
using PageControls::Number;
namespace ZP = Project::ZoneParam;

} // namespace

CTabStart::CTabStart() : CTabBase(kPageStart, "Sample Start") {}

bool CTabStart::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    CTabBase::Create(parent, id, pos, size, style);
    LoadLayoutPanel("ID_WAVEVIEW_START", "CTabStart::CreateControls");
    m_graph = FindControl<CPnlWaveGraph>("ID_PANEL_WAVEGRAPH_START", "CPnlWaveGraph");
    PageControls::SetUpGraph(m_graph);
    m_fadeInEnable = FindControl<wxCheckBox>("ID_CHECKBOX_FADEIN_ENABLE", "wxCheckBox");
    return true;
}

void CTabStart::OnGraphMouse(CGraphMouseEvent& event)
{
    if (PageControls::WheelZoom(m_graph, event))
        return;
    if (event.GetAction() == CGraphMouseEvent::LEFT_DOWN)
        AddToStrokeParam(SP::kStart, event.GetSample(), kPositionSetter);
}

void CTabStart::OnStartScroll(wxScrollEvent& event)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    const Project::CStroke& stroke = *project->GetFocusedStroke();
    const double begin = Number(stroke, SP::kBegin);
    const double start = begin + PageControls::ScrollValue(event, Number(stroke, SP::kEnd) - begin);
    AddToStrokeParam(SP::kStart, static_cast<int>(start - Number(stroke, SP::kStart)), kPositionSetter);
}

void CTabStart::OnStartUp(wxSpinEvent&)
{
    AddToStrokeParam(SP::kStart, +500, kPositionSetter);
}

void CTabStart::OnStartDown(wxSpinEvent&)
{
    AddToStrokeParam(SP::kStart, -500, kPositionSetter);
}

void CTabStart::OnFadeInScroll(wxScrollEvent& event)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    const Project::CStroke& stroke = *project->GetFocusedStroke();
    const double length = PageControls::ScrollValue(event, Number(stroke, SP::kEnd) - Number(stroke, SP::kBegin));
    SetStrokeParam(SP::kFadeInLength, Project::ParamValue(stroke.GetParam(SP::kFadeInLength).GetType(), length),
                   kPlainSetter);
}

void CTabStart::OnFadeInUp(wxSpinEvent&)
{
    AddToStrokeParam(SP::kFadeInLength, +100, kPlainSetter);
}

void CTabStart::OnFadeInDown(wxSpinEvent&)
{
    AddToStrokeParam(SP::kFadeInLength, -100, kPlainSetter);
}

void CTabStart::OnFadeInEnable(wxCommandEvent& event)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    const Project::ParamValue& current = project->GetFocusedStroke()->GetParam(SP::kFadeInEnable);
    SetStrokeParam(SP::kFadeInEnable, Project::ParamValue(current.GetType(), event.IsChecked() ? 1 : 0),
                   kPlainSetter);
}

void CTabStart::OnApplyAll(wxCommandEvent&)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    Progress::CProgress* sink = GetProgressSink();
    sink->SetText("Applying Fade In to all samples...");
    sink->SetPercent(0);
    const Project::CStroke* focused = project->GetFocusedStroke();
    const Project::ParamValue enable = focused->GetParam(SP::kFadeInEnable);
    const Project::ParamValue length = focused->GetParam(SP::kFadeInLength);
    {
        Project::CSyncScope scope(project);
        for (auto z = project->ZonesBegin(); z != project->ZonesEnd(); ++z) {
            if (!(*z)->GetParam(ZP::kIsEnabled).AsBool())
                continue;
            for (auto s = (*z)->StrokesBeginConst(); s != (*z)->StrokesEndConst(); ++s) {
                if (s->get() == focused || !(*s)->GetParam(SP::kIsEnabled).AsBool())
                    continue;
                project->SetStrokeParamAs(s->get(), SP::kFadeInEnable, enable, kPlainSetter);
                project->SetStrokeParamAs(s->get(), SP::kFadeInLength, length, kPlainSetter);
            }
        }
    }
    sink->SetPercent(100);
    sink->SetText("Apply all completed.");
}

void CTabStart::OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor)
{
    CTabBase::OnSync(project, descriptor);
    const bool focus = project && project->HasFocus();
    PageControls::ShowStroke(m_graph, focus ? GetPreviewStroke() : nullptr);
    if (focus && m_fadeInEnable)
        m_fadeInEnable->SetValue(project->GetFocusedStroke()->GetParam(SP::kFadeInEnable).AsBool());
}
