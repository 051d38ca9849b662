// The "Sample Second Start" page.
#include "tab/tab_start2nd.h"

#include <algorithm>
#include <cmath>

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include "audio/audio_stroke.h"
#include "audio/stroke_handles.h"
#include "audio/stroke_operations.h"
#include "framework/progress.h"
#include "keyboard/top_panel.h"
#include "panel/graph/plot_events.h"
#include "panel/graph/pnl_wave_graph.h"
#include "project/manager/project_manager.h"
#include "project/manager/shell_hooks.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/stroke.h"
#include "project/stroke_editor.h"
#include "project/sync_descriptor.h"
#include "project/sync_scope.h"
#include "tab/page_controls.h"

// Places the alternate start of one stroke, of the selection or of all strokes, and shows it on
// the slider, the text and the graph. Input arrives either as a frame of the rendered audio or as
// a source position, and the rendered stroke converts between the two. Before anything is stored,
// QuietPosition shifts the asked place to a quiet point nearby, and a stroke without audio is left
// unchanged. The setters write to the project, and OnSync brings the stored result back to the
// controls and the graph.
wxIMPLEMENT_DYNAMIC_CLASS(CTabStart2nd, CWaveViewBase);

// clang-format off
wxBEGIN_EVENT_TABLE(CTabStart2nd, CWaveViewBase)
    EVT_GRAPH_MOUSE_EVENT(0, CTabStart2nd::OnGraphMouse)
    EVT_COMMAND_SCROLL(XRCID("ID_SCROLLBAR_START_SECONDARY"), CTabStart2nd::OnSlider)
    EVT_BUTTON(XRCID("ID_BUTTON_APPLY_ALL_START_SECONDARY"), CTabStart2nd::OnApplyButton)
    EVT_SPIN_UP(XRCID("ID_SPINBUTTON_SKIPATTACK_TRANSPORT"), CTabStart2nd::OnSpinUp)
    EVT_SPIN_DOWN(XRCID("ID_SPINBUTTON_SKIPATTACK_TRANSPORT"), CTabStart2nd::OnSpinDown)
    EVT_BUTTON(XRCID("ID_BUTTON_START2ND_AT_25"), CTabStart2nd::OnAt25)
    EVT_BUTTON(XRCID("ID_BUTTON_START2ND_AT_50"), CTabStart2nd::OnAt50)
    EVT_BUTTON(XRCID("ID_BUTTON_START2ND_AT_LOOP"), CTabStart2nd::OnAtLoop)
    EVT_BUTTON(XRCID("ID_BUTTON_START2ND_AT_LOOP_ALL"), CTabStart2nd::OnAllAtLoopButton)
wxEND_EVENT_TABLE();
// clang-format on

namespace {

namespace SP = Project::StrokeParam;
using PageControls::kPositionSetter;
using PageControls::Number;

// Gives a computed double the type the parameter already has in the stroke, so that a write does
// not change the stored type.
Project::ParamValue AsParam(const Project::CStroke& stroke, int id, double value)
{
    return Project::ParamValue(stroke.GetParam(id).GetType(), value);
}

// The source position of the quiet point near a source position of the
// stroke, measured on the stroke as it plays (its loop as it sounds); false
// when the stroke has no audio.
bool QuietPosition(const Project::CProject& project, const Project::CStroke& stroke, double position, double& quiet)
{
    // The shared pointer keeps the rendered audio alive during the search. The search works in
    // frames of that audio and the project stores source positions, so the position is converted
    // on the way in and again on the way out. On false, quiet keeps the value the caller gave it.
    const std::shared_ptr<VAudio::CAStroke> played = VAudio::GetCachedStrokeRef(project, stroke);
    if (!played)
        return false;
    const CFindQuietPoint point(*played, played->ToFrame(position));
    quiet = played->ToSourcePosition(point.GetFrame());
    return true;
}

} // namespace

CTabStart2nd::CTabStart2nd() : CWaveViewBase(kPageStart2nd, "Sample Second Start", 1) {}

bool CTabStart2nd::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    CWaveViewBase::Create(parent, id, pos, size, style | wxWANTS_CHARS);
    // The controls become children of this window, so the base class has to create it first.
    CreateControls();
    // Laid out at its own size until the notebook gives it the page's room.
    if (GetSizer())
        GetSizer()->Fit(this);
    return true;
}

void CTabStart2nd::CreateControls()
{
    LoadLayoutPanel("ID_WAVEVIEW_START_SKIP_ATTACK", "CTabStart2nd::CreateControls");
    CreateWaveControls();
    m_topPanel = FindControl<CTopPanel>("ID_SKIPATTACK_TOPPANEL", "CTopPanel");
    m_text = FindControl<wxTextCtrl>("ID_TEXTCTRL_START_SECONDARY", "wxTextCtrl");
    m_slider = FindControl<wxSlider>("ID_SCROLLBAR_START_SECONDARY", "wxSlider");
    m_spin = FindControl<wxSpinButton>("ID_SPINBUTTON_SKIPATTACK_TRANSPORT", "wxSpinButton");
    m_apply = FindControl<wxButton>("ID_BUTTON_APPLY_ALL_START_SECONDARY", "wxButton");
    m_at25 = FindControl<wxButton>("ID_BUTTON_START2ND_AT_25", "wxButton");
    m_at50 = FindControl<wxButton>("ID_BUTTON_START2ND_AT_50", "wxButton");
    m_atLoop = FindControl<wxButton>("ID_BUTTON_START2ND_AT_LOOP", "wxButton");
    m_allAtLoop = FindControl<wxButton>("ID_BUTTON_START2ND_AT_LOOP_ALL", "wxButton");
    m_quickSet = FindControl<wxPanel>("ID_PANEL_QUICK_SET", "wxPanel");
    if (m_quickSet)
        m_quickSet->Hide();
    if (m_allAtLoop)
        m_allAtLoop->Hide();
    if (m_apply)
        m_apply->Disable();
    // Runs after the hiding above, because a sizer gives no room to hidden windows by default and
    // the remaining controls can then take it.
    Layout();
}

VAudio::SRenderSettings CTabStart2nd::GetPlayerOptions() const
{
    // At the instrument's rate, loop off, no cross-fade rendering.
    return VAudio::SRenderSettings{0, 1, 0, 0, 1, 3, 0, 1, 1, 0};
}

SWaveGraphSettings CTabStart2nd::GetGraphSettings(int) const
{
    // Half a second, scrolled to the second start.
    return PageGraphSettings(false, true, 8, 0.0);
}

int CTabStart2nd::GetSecondStart() const
{
    Project::CProject* project = CurrentProject();
    const auto& preview = GetPreviewStroke();
    if (!project || !project->HasFocus() || !preview)
        return 0;
    return preview->GetStartSecondaryFrame();
}

void CTabStart2nd::EnableControls(bool on)
{
    for (wxWindow* control :
         std::initializer_list<wxWindow*>{m_text, m_slider, m_spin, m_at25, m_at50, m_atLoop, m_allAtLoop})
        if (control)
            control->Enable(on);
    if (m_apply)
        m_apply->Disable();
}

int CTabStart2nd::SliderFrames() const
{
    Project::CProject* project = CurrentProject();
    const auto& preview = GetPreviewStroke();
    if (!project || !project->HasFocus() || !preview)
        return 0;
    if (project->GetFocusedStroke()->GetParam(SP::kLoopEnabled).AsBool())
        return preview->GetLoopStartFrame();
    // The last frame that may be chosen, so 79999 for a stop at 80000. The loop start returned
    // above is itself not allowed, which is why OnSlider takes one frame off in that case and not
    // in this one.
    return preview->GetStopFrame() - 1;
}

void CTabStart2nd::SetSecondStartAtFrame(int frame)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    // Just the focused stroke is changed here, whatever the selection holds; MoveSecondStart is
    // the one that reaches the selected strokes.
    Project::CStroke* stroke = project->GetFocusedStroke();
    // The page's audio and the stroke as it plays run at the same rate: a
    // frame of one is the frame of the other.
    const std::shared_ptr<VAudio::CAStroke> played = VAudio::GetCachedStrokeRef(*project, *stroke);
    if (!played)
        return;
    // With its loop sounding the alternate start stays before the loop;
    // without, it stays before the stop (after it there is nothing to play).
    const bool loop = played->IsLoopActive();
    if (frame >= (loop ? played->GetLoopStartFrame() : played->GetStopFrame()))
        return;
    // Before the start: the quiet point takes it to the first allowed frame.
    const double position = played->ToSourcePosition(std::max(frame, 0));
    double quiet = position;
    if (!QuietPosition(*project, *stroke, position, quiet))
        return;
    // The editor holds both writes together, so that the loop start and the alternate start change
    // as one step.
    Project::CStrokeEditor edit(project, stroke);
    // The loop start is moved first, and to the later of the asked and the quiet position, so the
    // alternate start written next does not lie beyond it. For an asked position of 25000, a quiet
    // point at 25040 takes the loop start to 25040, while one at 24960 takes it to 25000.
    if (!loop && frame >= played->GetLoopStartFrame())
        edit.SetParam(SP::kLoopStart, AsParam(*stroke, SP::kLoopStart, std::max(position, quiet)));
    edit.SetParam(SP::kStartSecondary, AsParam(*stroke, SP::kStartSecondary, quiet));
}

void CTabStart2nd::SetSecondStartAtFraction(double fraction)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    const Project::CStroke& stroke = *project->GetFocusedStroke();
    const std::shared_ptr<VAudio::CAStroke> played = VAudio::GetCachedStrokeRef(*project, stroke);
    // The share is taken of the loop start's source position, counted from source position 0 and
    // not from the stroke's start: 0.25 of a loop start at 40000 asks for 10000.
    // SetSecondStartAtFrame then applies its limits and the quiet-point search to the converted
    // frame.
    if (played)
        SetSecondStartAtFrame(played->ToFrame(fraction * Number(stroke, SP::kLoopStart)));
}

void CTabStart2nd::MoveSecondStart(double delta)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    const Project::CStroke& stroke = *project->GetFocusedStroke();
    double position = Number(stroke, SP::kStartSecondary) + delta;
    // The limits act on the asked position, before the search for the quiet point. With the start
    // at 1000 and the loop start at 30000, a step up from 29500 is held at 30000 and a step down
    // from 1500 is held at 1000. With the loop off, the position goes on as it is.
    if (stroke.GetParam(SP::kLoopEnabled).AsBool()) {
        if (Number(stroke, SP::kStart) > position)
            position = Number(stroke, SP::kStart);
        else if (position > Number(stroke, SP::kLoopStart))
            position = Number(stroke, SP::kLoopStart);
    }
    double quiet = position;
    if (!QuietPosition(*project, stroke, position, quiet))
        return;
    // The quiet point was measured on the focused stroke, and that single value is handed on; the
    // other selected strokes get no search of their own.
    SetStrokeParam(SP::kStartSecondary, AsParam(stroke, SP::kStartSecondary, quiet), kPositionSetter);
}

// Callers have to make sure that a project is open, because the pointer is used here without a
// check. The walk takes in disabled zones and strokes too. The target function is asked once for
// each stroke, just before that stroke is written, and returns a source position.
void CTabStart2nd::SetAllSecondStarts(const std::function<double(const Project::CStroke&)>& target)
{
    Project::CProject* project = CurrentProject();
    Progress::CProgress* sink = GetProgressSink();
    const int count = project->GetStrokeCount();
    if (sink) {
        sink->SetText("Applying alternate starts...");
        sink->SetPercent(0);
    }
    {
        Project::CSyncScope scope(project);
        int done = 0;
        for (auto z = project->ZonesBegin(); z != project->ZonesEnd(); ++z)
            for (auto s = (*z)->StrokesBeginConst(); s != (*z)->StrokesEndConst(); ++s) {
                Project::CStroke* stroke = s->get();
                double quiet = 0;
                // Position-aware, as every other way the page sets it: kept
                // within the stroke, and without a loop the loop start moves
                // up with it (a plain write would be cut back to a loop start
                // that may lie before the start).
                if (QuietPosition(*project, *stroke, target(*stroke), quiet))
                    project->SetStrokeParamAs(stroke, SP::kStartSecondary,
                                              AsParam(*stroke, SP::kStartSecondary, quiet), kPositionSetter);
                // Counted outside the condition above, so strokes without audio also move the
                // progress on: 50 of 200 strokes show 25 percent. The test of count keeps the
                // division from meeting a zero.
                ++done;
                if (sink && count > 0)
                    sink->SetPercent(static_cast<int>(double(done) / count * 100));
            }
    }
    if (sink)
        sink->SetText("Alternate starts applied.");
}

void CTabStart2nd::OnApplyToAll()
{
    Project::CProject* project = CurrentProject();
    const auto& preview = GetPreviewStroke();
    if (!project || !project->HasFocus() || !preview)
        return;
    // The source is the stroke the preview was made from, looked up by its id, which may no longer
    // be in the project.
    const Project::CStroke* focused = project->GetStroke(preview->GetStrokeId());
    if (!focused)
        return;
    // Copied before the walk, because this stroke is among those rewritten and may itself move to
    // another quiet point. The lambda holds the copy, so all strokes search around the same source
    // position.
    const double second = Number(*focused, SP::kStartSecondary);
    SetAllSecondStarts([second](const Project::CStroke&) { return second; });
}

void CTabStart2nd::OnAllAtLoop()
{
    IProjectUI* ui = CProjectManager::CurrentUI();
    // Without a user interface to ask, or with an answer other than yes, nothing happens. The
    // project and the focus are checked after the question, so what counts is their state once it
    // has been answered.
    if (!ui || ui->Ask("Set Second Start At Loop", "Are You Sure?", false) != EAnswer::kYes)
        return;
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus() || !GetPreviewStroke())
        return;
    // Each stroke is measured by its own loop start: one at 40000 asks for 38000, one at 10000 for
    // 9500. The loop switch is not consulted.
    SetAllSecondStarts(
        [](const Project::CStroke& stroke) { return Number(stroke, SP::kLoopStart) * 95.0 / 100.0; });
}

void CTabStart2nd::OnGraphMouse(CGraphMouseEvent& event)
{
    if (PageControls::WheelZoom(GetGraph(0), event))
        return;
    // The pressed frame is used as a place in the audio, not as a distance from the present
    // alternate start.
    if (event.GetAction() == CGraphMouseEvent::LEFT_DOWN)
        SetSecondStartAtFrame(event.GetSample());
}

void CTabStart2nd::OnSlider(wxScrollEvent& event)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    // The maximum is read from the slider that sent the event, with the page's own slider as a
    // fallback. A maximum of 0 or less would spoil the division below, so the event is then
    // dropped.
    auto* slider = dynamic_cast<wxSlider*>(event.GetEventObject());
    const int maximum = slider ? slider->GetMax() : (m_slider ? m_slider->GetMax() : 0);
    if (maximum <= 0)
        return;
    // With a maximum of 1000 and a loop start at frame 30000, position 500 gives 15000. The far
    // end gives 30000, which is lowered to 29999 below, because SetSecondStartAtFrame refuses a
    // frame at the loop start and the slider would have no effect there.
    int frame = static_cast<int>(double(event.GetPosition()) / maximum * SliderFrames());
    // The far end stands for the loop start, which the alternate start may
    // not reach: the last frame before it.
    if (project->GetFocusedStroke()->GetParam(SP::kLoopEnabled).AsBool())
        frame = std::min(frame, SliderFrames() - 1);
    SetSecondStartAtFrame(frame);
}

void CTabStart2nd::OnApplyButton(wxCommandEvent&)
{
    OnApplyToAll();
}

void CTabStart2nd::OnSpinUp(wxSpinEvent&)
{
    MoveSecondStart(+kStep);
}

void CTabStart2nd::OnSpinDown(wxSpinEvent&)
{
    MoveSecondStart(-kStep);
}

void CTabStart2nd::OnAt25(wxCommandEvent&)
{
    SetSecondStartAtFraction(0.25);
}

void CTabStart2nd::OnAt50(wxCommandEvent&)
{
    SetSecondStartAtFraction(0.5);
}

void CTabStart2nd::OnAtLoop(wxCommandEvent&)
{
    SetSecondStartAtFraction(kAtLoop);
}

void CTabStart2nd::OnAllAtLoopButton(wxCommandEvent&)
{
    OnAllAtLoop();
}

void CTabStart2nd::OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor)
{
    // The base class and the top panel get the change first, even when there is no focus and the
    // page goes on to turn its controls off.
    CWaveViewBase::OnSync(project, descriptor);
    if (m_topPanel)
        m_topPanel->OnSync(project, descriptor);
    const auto& preview = GetPreviewStroke();
    CPnlWaveGraph* graph = GetGraph(0);
    if (!project || !project->HasFocus() || !preview) {
        EnableControls(false);
        if (graph)
            graph->Clear();
        return;
    }
    EnableControls(true);
    const int second = preview->GetStartSecondaryFrame();
    const double rate = preview->GetRate();
    // Refreshed without asking which parameter changed, since the slider also depends on the loop
    // switch, the loop start and the stop. With a maximum of 1000, an alternate start at 7500 and
    // 30000 slider frames, it shows 250. With no frames to span, it goes to 0 instead of dividing.
    if (m_text && m_text->IsEnabled()) {
        const int frames = SliderFrames();
        if (m_slider)
            m_slider->SetValue(frames > 0 ? static_cast<int>(double(m_slider->GetMax()) * second / frames) : 0);
        if (rate > 0)
            m_text->ChangeValue(FormatTime(second / rate));
    }
    if (!graph)
        return;
    graph->BeginUpdate();
    // Old markers go first, since the loop markers are set again just when the loop is on and
    // would otherwise outlast it.
    graph->RemoveAllMarkers();
    graph->SetSecondStartMarker(second);
    graph->SetStopMarker(preview->GetStopFrame());
    if (project->GetFocusedStroke()->GetParam(SP::kLoopEnabled).AsBool())
        graph->SetLoopMarkers(preview->GetLoopStartFrame(), preview->GetLoopLengthFrames(),
                              preview->GetLoopXFadeFrames());
    graph->SetSource(preview);
    // The view scrolls when another stroke gets the focus or on an all-level change, and keeps its
    // place while the user moves the alternate start. At a rate of 48000 the margin is 14400
    // frames, so an alternate start at 60000 asks for 45600 to 74400. This follows SetSource, so
    // the range applies to the new audio.
    if (descriptor.IsFocusParamChanged(Project::FocusParam::kStrokeID) || descriptor.IsAllLevel()) {
        const int margin = static_cast<int>(0.3 * rate);
        graph->EnsureVisible(second - margin, second + margin);
    }
    graph->EndUpdate();
}
