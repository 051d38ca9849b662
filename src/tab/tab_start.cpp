// The "Sample Start" page.
#include "tab/tab_start.h"

#include <algorithm>
#include <cmath>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include "audio/audio_stroke.h"
#include "framework/progress.h"
#include "keyboard/top_panel.h"
#include "panel/graph/plot_events.h"
#include "panel/graph/pnl_wave_graph.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/stroke.h"
#include "project/sync_descriptor.h"
#include "project/sync_scope.h"
#include "tab/page_controls.h"

// Turns mouse, slider, spin button and checkbox input into new start and fade-in values, and shows
// the stored values again. The handlers write to the project and leave the controls alone; OnSync
// is where the controls and the graph take their values back from the project. Each start gesture
// is first expressed as a distance from the focused stroke's start, so that MoveStart can apply
// the limits in one place. CreateControls fills the control pointers and has to run before OnSync
// can show anything in them.
wxIMPLEMENT_DYNAMIC_CLASS(CTabStart, CWaveViewBase);

// clang-format off
wxBEGIN_EVENT_TABLE(CTabStart, CWaveViewBase)
    EVT_GRAPH_MOUSE_EVENT(0, CTabStart::OnGraphMouse)
    EVT_COMMAND_SCROLL(XRCID("ID_SCROLLBAR_START"), CTabStart::OnStartScroll)
    EVT_SPIN_UP(XRCID("ID_SPINBUTTON_START_TRANSPORT"), CTabStart::OnStartUp)
    EVT_SPIN_DOWN(XRCID("ID_SPINBUTTON_START_TRANSPORT"), CTabStart::OnStartDown)
    EVT_COMMAND_SCROLL(XRCID("ID_SLIDER_FADEIN"), CTabStart::OnFadeInScroll)
    EVT_SPIN_UP(XRCID("ID_SPINBUTTON_FADEIN_TRANSPORT"), CTabStart::OnFadeInUp)
    EVT_SPIN_DOWN(XRCID("ID_SPINBUTTON_FADEIN_TRANSPORT"), CTabStart::OnFadeInDown)
    EVT_CHECKBOX(XRCID("ID_CHECKBOX_FADEIN_ENABLE"), CTabStart::OnFadeInEnable)
    EVT_BUTTON(XRCID("ID_BUTTON_APPLY_FADEIN_ON_ALL"), CTabStart::OnApplyAll)
wxEND_EVENT_TABLE();
// clang-format on

namespace {

namespace SP = Project::StrokeParam;
namespace ZP = Project::ZoneParam;
using PageControls::kPlainSetter;
using PageControls::kPositionSetter;
using PageControls::Number;

} // namespace

CTabStart::CTabStart() : CWaveViewBase(kPageStart, "Sample Start", 1) {}

bool CTabStart::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    // The window has to exist before CreateControls can give it children. wxWANTS_CHARS lets the
    // page receive keys such as Tab and Enter, which wxWidgets otherwise uses for moving between
    // controls.
    CWaveViewBase::Create(parent, id, pos, size, style | wxWANTS_CHARS);
    CreateControls();
    // Laid out at its own size until the notebook gives it the page's room.
    if (GetSizer())
        GetSizer()->Fit(this);
    return true;
}

void CTabStart::CreateControls()
{
    // The layout is loaded first because the lookups below search it by name. The methods that use
    // these pointers test them for null, so new code here should do the same.
    LoadLayoutPanel("ID_WAVEVIEW_START", "CTabStart::CreateControls");
    CreateWaveControls();
    m_topPanel = FindControl<CTopPanel>("ID_START_TOPPANEL", "CTopPanel");
    m_startText = FindControl<wxTextCtrl>("ID_TEXTCTRL_START", "wxTextCtrl");
    m_startSlider = FindControl<wxSlider>("ID_SCROLLBAR_START", "wxSlider");
    m_startSpin = FindControl<wxSpinButton>("ID_SPINBUTTON_START_TRANSPORT", "wxSpinButton");
    m_fadeInText = FindControl<wxTextCtrl>("ID_TEXTCTRL_FADEIN", "wxTextCtrl");
    m_fadeInSlider = FindControl<wxSlider>("ID_SLIDER_FADEIN", "wxSlider");
    m_fadeInSpin = FindControl<wxSpinButton>("ID_SPINBUTTON_FADEIN_TRANSPORT", "wxSpinButton");
    m_fadeInEnable = FindControl<wxCheckBox>("ID_CHECKBOX_FADEIN_ENABLE", "wxCheckBox");
    m_apply = FindControl<wxButton>("ID_BUTTON_APPLY_FADEIN_ON_ALL", "wxButton");
}

VAudio::SRenderSettings CTabStart::GetPlayerOptions() const
{
    // At the source rate, loop off, no cross-fade rendering: the graph shows
    // the recording around the start as it is.
    return VAudio::SRenderSettings{1, 1, 0, 0, 1, 3, 0, 1, 1, 0};
}

SWaveGraphSettings CTabStart::GetGraphSettings(int) const
{
    // The start at 30 % of a tenth of a second, the audio before it on the left.
    return PageGraphSettings(true, false, 10, 0.3);
}

double CTabStart::OneSecondInSource() const
{
    const auto& preview = GetPreviewStroke();
    if (!preview)
        return 0.0;
    // The rate, rounded to whole frames, is one second of output, which is then converted to a
    // length in the source. OnFadeInScroll multiplies by the result and OnSync divides by it, so
    // OnSync checks first that it is above 0.
    return preview->ToSourceLength(static_cast<int>(std::lround(preview->GetRate())));
}

double CTabStart::LatestStart(const Project::CProject& project, const Project::CStroke& stroke)
{
    const double stop = Number(stroke, SP::kStop);
    // A loop start beyond the stop does not count: the smaller of the two is the limit. With the
    // stop at 100000, the loop start at 60000 and a distance of 5000, the latest start is 55000
    // with the loop on and 95000 with it off.
    const double limit =
        stroke.GetParam(SP::kLoopEnabled).AsBool() ? std::min(Number(stroke, SP::kLoopStart), stop) : stop;
    return limit - project.GetSecondaryStartDistance(stroke);
}

void CTabStart::MoveStart(double delta)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    // The target is worked out once, before the first write, because the focused stroke can be
    // among those changed below. It is a shared position and not a shared shift: with the focused
    // start at 4000 and a delta of 500, a selected stroke starting at 9000 also goes to 4500,
    // within its own limits.
    const double target = Number(*project->GetFocusedStroke(), SP::kStart) + delta;
    Project::CSyncScope scope(project);
    const std::vector<int> selected = project->GetSelection(1);
    for (int id : selected) {
        Project::CStroke* stroke = project->GetStroke(id);
        if (!stroke)
            continue;
        const double begin = Number(*stroke, SP::kBegin);
        const double latest = LatestStart(*project, *stroke);
        // Too short for a start before its loop (or stop): left alone.
        if (latest < begin)
            continue;
        // std::clamp is undefined when its lower bound is above its upper one; the check above
        // rules that out. With begin at 0 and latest at 55000, a target of 60000 gives 55000 and
        // one of -200 gives 0.
        const double start = std::clamp(target, begin, latest);
        project->SetStrokeParamAs(stroke, SP::kStart,
                                  Project::ParamValue(stroke->GetParam(SP::kStart).GetType(), start),
                                  kPositionSetter);
    }
}

void CTabStart::OnGraphMouse(CGraphMouseEvent& event)
{
    if (PageControls::WheelZoom(GetGraph(0), event))
        return;
    // The graph counts its frames from the current start, so the pressed frame already is the
    // distance to move: a press at -300 moves the start 300 frames earlier.
    if (event.GetAction() == CGraphMouseEvent::LEFT_DOWN)
        MoveStart(event.GetSample());
}

void CTabStart::OnStartScroll(wxScrollEvent& event)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    const Project::CStroke& stroke = *project->GetFocusedStroke();
    const double begin = Number(stroke, SP::kBegin);
    // Position 0 stands for the begin and kSliderSpan for the end. With begin 0, end 200000 and
    // position 250 the target is 50000; from a start at 48000, MoveStart then gets a distance of
    // 2000. The truncation keeps that distance in whole frames.
    const double target = double(event.GetPosition()) * (Number(stroke, SP::kEnd) - begin) / kSliderSpan + begin;
    MoveStart(std::trunc(target - Number(stroke, SP::kStart)));
}

void CTabStart::OnStartUp(wxSpinEvent&)
{
    MoveStart(+kStartStep);
}

void CTabStart::OnStartDown(wxSpinEvent&)
{
    MoveStart(-kStartStep);
}

void CTabStart::OnFadeInScroll(wxScrollEvent& event)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    const Project::ParamValue& current = project->GetFocusedStroke()->GetParam(SP::kFadeInLength);
    // The slider covers one second: position 300 with 44100 source frames to the second gives a
    // length of 13230. OnSync does the reverse.
    const double length = double(event.GetPosition()) * OneSecondInSource() / kSliderSpan;
    SetStrokeParam(SP::kFadeInLength, Project::ParamValue(current.GetType(), length), kPlainSetter);
}

void CTabStart::OnFadeInUp(wxSpinEvent&)
{
    AddToStrokeParam(SP::kFadeInLength, +kFadeInStep, kPositionSetter);
}

void CTabStart::OnFadeInDown(wxSpinEvent&)
{
    AddToStrokeParam(SP::kFadeInLength, -kFadeInStep, kPositionSetter);
}

void CTabStart::OnFadeInEnable(wxCommandEvent& event)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    // The present value is read just for its type, so that the 1 or 0 from the checkbox is stored
    // in the type the parameter already has.
    const Project::ParamValue& current = project->GetFocusedStroke()->GetParam(SP::kFadeInEnable);
    SetStrokeParam(SP::kFadeInEnable, Project::ParamValue(current.GetType(), event.IsChecked() ? 1 : 0),
                   kPlainSetter);
}

void CTabStart::OnApplyAll(wxCommandEvent&)
{
    OnApplyFadeInToAll();
}

void CTabStart::OnApplyFadeInToAll()
{
    Progress::CProgress* sink = GetProgressSink();
    if (sink) {
        sink->SetText("Applying Fade In to all samples...");
        sink->SetPercent(0);
    }
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    const Project::CStroke* focused = project->GetFocusedStroke();
    // Both values are copied before the loop, so nothing written in it can change what later
    // strokes receive.
    const Project::ParamValue enable = focused->GetParam(SP::kFadeInEnable);
    const Project::ParamValue length = focused->GetParam(SP::kFadeInLength);
    {
        // The inner block ends the scope, and with it the grouped change, before completion is
        // reported below.
        Project::CSyncScope scope(project);
        for (auto z = project->ZonesBegin(); z != project->ZonesEnd(); ++z) {
            if (!(*z)->GetParam(ZP::kIsEnabled).AsBool())
                continue;
            for (auto s = (*z)->StrokesBeginConst(); s != (*z)->StrokesEndConst(); ++s) {
                // The focused stroke is the source of the values and needs no write. A disabled
                // zone was passed over above with all its strokes, even the enabled ones.
                if ((*s)->GetGlobalId() == focused->GetGlobalId() || !(*s)->GetParam(SP::kIsEnabled).AsBool())
                    continue;
                project->SetStrokeParamAs(s->get(), SP::kFadeInEnable, enable, kPlainSetter);
                project->SetStrokeParamAs(s->get(), SP::kFadeInLength, length, kPlainSetter);
            }
        }
    }
    if (sink) {
        sink->SetPercent(100);
        sink->SetText("Apply all completed.");
    }
}

void CTabStart::EnableControls(bool on)
{
    // The list type is spelled out because the controls have different classes, from which the
    // compiler could not deduce a common element type. The "Apply On All" button is not in the
    // list and keeps its state.
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_startText, m_startSlider, m_startSpin, m_fadeInText,
                                                              m_fadeInSlider, m_fadeInSpin, m_fadeInEnable})
        if (control)
            control->Enable(on);
}

void CTabStart::OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor)
{
    CWaveViewBase::OnSync(project, descriptor);
    if (m_topPanel)
        m_topPanel->OnSync(project, descriptor);
    // Fetched after the base class has handled the change. Without a project, a focus or a preview
    // there is nothing to show, so the controls are turned off and the old waveform is cleared.
    const auto& preview = GetPreviewStroke();
    if (!project || !project->HasFocus() || !preview) {
        EnableControls(false);
        if (CPnlWaveGraph* graph = GetGraph(0))
            graph->Clear();
        return;
    }
    EnableControls(true);
    const Project::CStroke& stroke = *project->GetFocusedStroke();
    const double rate = preview->GetRate();
    if (descriptor.IsStrokeParamChanged(SP::kStart) && m_startText && m_startText->IsEnabled()) {
        // Start and span are both measured from the begin. With begin 1000, start 26000 and end
        // 101000, b is 25000 and d is 100000, which puts the slider at 250. A span of 0 would
        // divide by zero, so the slider then stays put. ChangeValue sets the text without sending
        // a text event.
        const double b = Number(stroke, SP::kStart) - Number(stroke, SP::kBegin);
        const double d = Number(stroke, SP::kEnd) - Number(stroke, SP::kBegin);
        if (m_startSlider && d > 0)
            m_startSlider->SetValue(static_cast<int>(std::lround(kSliderSpan * b / d)));
        if (rate > 0)
            m_startText->ChangeValue(FormatTime(b / rate));
    }
    if (descriptor.IsStrokeParamChanged(SP::kFadeInLength) && m_fadeInText && m_fadeInText->IsEnabled()) {
        const double length = Number(stroke, SP::kFadeInLength);
        const double second = OneSecondInSource();
        if (m_fadeInSlider && second > 0)
            m_fadeInSlider->SetValue(static_cast<int>(std::lround(length / second * kSliderSpan)));
        // The length is stored in source frames, while the rate counts output frames, so it is
        // converted before the division gives seconds.
        if (rate > 0)
            m_fadeInText->ChangeValue(FormatTime(preview->ToOutputLength(length) / rate));
    }
    // Has to follow EnableControls(true), which turns on all the fade-in controls. With the switch
    // off, the text, slider and spin button go off again, while the checkbox stays usable so that
    // the fade-in can be turned back on.
    if (descriptor.IsStrokeParamChanged(SP::kFadeInEnable)) {
        const bool on = stroke.GetParam(SP::kFadeInEnable).AsBool();
        if (m_fadeInEnable)
            m_fadeInEnable->SetValue(on);
        for (wxWindow* control : std::initializer_list<wxWindow*>{m_fadeInText, m_fadeInSlider, m_fadeInSpin})
            if (control)
                control->Enable(on);
    }
    ShowStroke(stroke);
}

void CTabStart::ShowStroke(const Project::CStroke& stroke)
{
    CPnlWaveGraph* graph = GetGraph(0);
    const auto& preview = GetPreviewStroke();
    if (!graph || !preview)
        return;
    // The returns above come before BeginUpdate, so it is matched by EndUpdate on each path. The
    // markers are cleared first because the loop markers are set just when the loop is on;
    // otherwise those of an earlier stroke would remain.
    graph->BeginUpdate();
    graph->RemoveAllMarkers();
    graph->SetStartMarker(0);
    if (stroke.GetParam(SP::kLoopEnabled).AsBool())
        graph->SetLoopMarkers(preview->GetLoopStartFrame(), preview->GetLoopLengthFrames(),
                              preview->GetLoopXFadeFrames());
    graph->SetStopMarker(preview->GetStopFrame());
    graph->SetSource(preview);
    graph->EndUpdate();
}
