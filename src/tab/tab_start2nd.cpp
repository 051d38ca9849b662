// The "Sample Second Start" page.
#include "tab/tab_start2nd.h"

#include <algorithm>

#include <wx/slider.h>
#include <wx/spinbutt.h>

#include "audio/audio_stroke.h"
#include "audio/stroke_handles.h"
#include "framework/progress.h"
#include "panel/graph/plot_events.h"
#include "panel/graph/pnl_wave_graph.h"
#include "project/manager/project_manager.h"
#include "project/manager/shell_hooks.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "tab/page_controls.h"

wxIMPLEMENT_DYNAMIC_CLASS(CTabStart2nd, CTabBase);

// clang-format off
wxBEGIN_EVENT_TABLE(CTabStart2nd, CTabBase)
    EVT_GRAPH_MOUSE_EVENT(0, CTabStart2nd::OnGraphMouse)
    EVT_COMMAND_SCROLL(XRCID("ID_SCROLLBAR_START_SECONDARY"), CTabStart2nd::OnScroll)
    EVT_BUTTON(XRCID("ID_BUTTON_APPLY_ALL_START_SECONDARY"), CTabStart2nd::OnApply)
    EVT_SPIN_UP(XRCID("ID_SPINBUTTON_SKIPATTACK_TRANSPORT"), CTabStart2nd::OnSkipUp)
    EVT_SPIN_DOWN(XRCID("ID_SPINBUTTON_SKIPATTACK_TRANSPORT"), CTabStart2nd::OnSkipDown)
    EVT_BUTTON(XRCID("ID_BUTTON_START2ND_AT_25"), CTabStart2nd::OnAt25)
    EVT_BUTTON(XRCID("ID_BUTTON_START2ND_AT_50"), CTabStart2nd::OnAt50)
    EVT_BUTTON(XRCID("ID_BUTTON_START2ND_AT_LOOP"), CTabStart2nd::OnAtLoop)
    EVT_BUTTON(XRCID("ID_BUTTON_START2ND_AT_LOOP_ALL"), CTabStart2nd::OnAllAtLoop)
wxEND_EVENT_TABLE();
// clang-format on

namespace {

namespace SP = Project::StrokeParam;
using PageControls::kPlainSetter;
using PageControls::kPositionSetter;
using PageControls::Number;

constexpr int kSkipStep = 1000;

} // namespace

CTabStart2nd::CTabStart2nd() : CTabBase(kPageStart2nd, "Sample Second Start") {}

bool CTabStart2nd::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    CTabBase::Create(parent, id, pos, size, style);
    LoadLayoutPanel("ID_WAVEVIEW_START_SKIP_ATTACK", "CTabStart2nd::CreateControls");
    m_graph = FindControl<CPnlWaveGraph>("ID_PANEL_WAVEGRAPH_START_2ND", "CPnlWaveGraph");
    PageControls::SetUpGraph(m_graph);
    return true;
}

void CTabStart2nd::SetSecondStartFrame(int frame)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    Project::CStroke* stroke = project->GetFocusedStroke();
    const auto handle = VAudio::GetCachedStrokeRef(*project, *stroke);
    if (!handle)
        return;
    Project::CSyncScope scope(project);
    project->SetStrokeParamAs(stroke, SP::kStartSecondary,
                              Project::ParamValue::Double(handle->ToSourcePosition(std::max(frame, 0))),
                              kPositionSetter);
}

void CTabStart2nd::SetSecondStartAt(Project::CProject& project, Project::CStroke& stroke, double share)
{
    const double start = Number(stroke, SP::kStart);
    const double at = start + share * (Number(stroke, SP::kLoopStart) - start);
    project.SetStrokeParamAs(&stroke, SP::kStartSecondary, Project::ParamValue::Double(at), kPositionSetter);
}

void CTabStart2nd::StepSecondStart(int frames)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    Project::CStroke* stroke = project->GetFocusedStroke();
    double value = Number(*stroke, SP::kStartSecondary) + frames;
    // With the loop on, the second start stays between the start and the loop.
    if (stroke->GetParam(SP::kLoopEnabled).AsBool())
        value = std::clamp(value, Number(*stroke, SP::kStart), Number(*stroke, SP::kLoopStart));
    Project::CSyncScope scope(project);
    project->SetStrokeParamAs(stroke, SP::kStartSecondary, Project::ParamValue::Double(value), kPositionSetter);
}

void CTabStart2nd::OnGraphMouse(CGraphMouseEvent& event)
{
    if (PageControls::WheelZoom(m_graph, event))
        return;
    if (event.GetAction() == CGraphMouseEvent::LEFT_DOWN)
        SetSecondStartFrame(event.GetSample());
}

void CTabStart2nd::OnScroll(wxScrollEvent& event)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    const auto handle = VAudio::GetCachedStrokeRef(*project, *project->GetFocusedStroke());
    if (!handle)
        return;
    // position / maximum x the stroke's length in its frames.
    auto* slider = dynamic_cast<wxSlider*>(event.GetEventObject());
    const int maximum = slider ? slider->GetMax() : 0;
    if (maximum <= 0)
        return;
    const double length = handle->GetEndFrame();
    SetSecondStartFrame(static_cast<int>(double(event.GetPosition()) / maximum * length));
}

void CTabStart2nd::OnApply(wxCommandEvent&)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    Progress::CProgress* sink = GetProgressSink();
    sink->SetText("Applying alternate starts...");
    sink->SetPercent(0);
    const Project::ParamValue second = project->GetFocusedStroke()->GetParam(SP::kStartSecondary);
    {
        Project::CSyncScope scope(project);
        for (auto z = project->ZonesBegin(); z != project->ZonesEnd(); ++z)
            for (auto s = (*z)->StrokesBeginConst(); s != (*z)->StrokesEndConst(); ++s)
                project->SetStrokeParamAs(s->get(), SP::kStartSecondary, second, kPositionSetter);
    }
    sink->SetPercent(100);
    sink->SetText("Alternate starts applied.");
}

void CTabStart2nd::OnSkipUp(wxSpinEvent&)
{
    StepSecondStart(+kSkipStep);
}

void CTabStart2nd::OnSkipDown(wxSpinEvent&)
{
    StepSecondStart(-kSkipStep);
}

void CTabStart2nd::OnAt25(wxCommandEvent&)
{
    if (Project::CProject* project = CurrentProject(); project && project->HasFocus()) {
        Project::CSyncScope scope(project);
        SetSecondStartAt(*project, *project->GetFocusedStroke(), 0.25);
    }
}

void CTabStart2nd::OnAt50(wxCommandEvent&)
{
    if (Project::CProject* project = CurrentProject(); project && project->HasFocus()) {
        Project::CSyncScope scope(project);
        SetSecondStartAt(*project, *project->GetFocusedStroke(), 0.5);
    }
}

void CTabStart2nd::OnAtLoop(wxCommandEvent&)
{
    if (Project::CProject* project = CurrentProject(); project && project->HasFocus()) {
        Project::CSyncScope scope(project);
        SetSecondStartAt(*project, *project->GetFocusedStroke(), kAtLoop);
    }
}

void CTabStart2nd::OnAllAtLoop(wxCommandEvent&)
{
    Project::CProject* project = CurrentProject();
    CProjectManager* manager = CProjectManager::Get();
    IProjectUI* ui = manager ? manager->GetUI() : nullptr;
    if (!project || !ui || ui->Ask("Set Second Start At Loop", "Are You Sure?", false) != EAnswer::kYes)
        return;
    Progress::CProgress* sink = GetProgressSink();
    sink->SetText("Applying alternate starts...");
    sink->SetPercent(0);
    {
        Project::CSyncScope scope(project);
        for (auto z = project->ZonesBegin(); z != project->ZonesEnd(); ++z)
            for (auto s = (*z)->StrokesBeginConst(); s != (*z)->StrokesEndConst(); ++s)
                SetSecondStartAt(*project, **s, kAtLoop);
    }
    sink->SetPercent(100);
    sink->SetText("Alternate starts applied.");
}

void CTabStart2nd::OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor)
{
    CTabBase::OnSync(project, descriptor);
    PageControls::ShowStroke(m_graph, project && project->HasFocus() ? GetPreviewStroke() : nullptr);
}
