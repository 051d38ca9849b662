// The "Sample Loop/Stop" page.
#include "tab/tab_loop.h"

#include <algorithm>
#include <cmath>

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/scrolbar.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include "audio/audio_stroke.h"
#include "audio/stroke_edit.h"
#include "audio/stroke_handles.h"
#include "panel/graph/plot_events.h"
#include "panel/graph/pnl_wave_graph.h"
#include "project/model_limits.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "tab/page_controls.h"
#include "tab/wave_view_base.h"
#include "kestor/product/limits.h"
#include "widgets/gui_style.h"
#include "widgets/number_text.h"

wxIMPLEMENT_DYNAMIC_CLASS(CTabLoop, CTabBase);

// clang-format off
wxBEGIN_EVENT_TABLE(CTabLoop, CTabBase)
    EVT_GRAPH_MOUSE_EVENT(0, CTabLoop::OnGraphMouse)
    EVT_RADIOBUTTON(XRCID("ID_RADIOBUTTON_LOOPTYPE_OFF"), CTabLoop::OnLoopOff)
    EVT_RADIOBUTTON(XRCID("ID_RADIOBUTTON_LOOPTYPE_SHORT"), CTabLoop::OnLoopShort)
    EVT_RADIOBUTTON(XRCID("ID_RADIOBUTTON_LOOPTYPE_LONG"), CTabLoop::OnLoopLong)
    EVT_RADIOBUTTON(XRCID("ID_RADIOBUTTON_XFMODE_LINEAR"), CTabLoop::OnXFadeMode)
    EVT_RADIOBUTTON(XRCID("ID_RADIOBUTTON_XFMODE_CURVE1"), CTabLoop::OnXFadeMode)
    EVT_RADIOBUTTON(XRCID("ID_RADIOBUTTON_XFMODE_CURVE2"), CTabLoop::OnXFadeMode)
    EVT_TEXT_ENTER(XRCID("ID_TEXT_STROKE_LOOP_START_SAMPLES"), CTabLoop::OnLoopStartSamples)
    EVT_TEXT_ENTER(XRCID("ID_TEXT_STROKE_LOOP_START"), CTabLoop::OnLoopStartTime)
    EVT_TEXT_ENTER(XRCID("ID_TEXT_STROKE_LOOP_LENGTH"), CTabLoop::OnLoopLengthTime)
    EVT_TEXT_ENTER(XRCID("ID_TEXT_STROKE_LOOP_LENGTH_SAMPLES"), CTabLoop::OnLoopLengthSamples)
    EVT_TEXT_ENTER(XRCID("ID_TEXTCTRL_XFADE"), CTabLoop::OnXFadeTime)
    EVT_TEXT_ENTER(XRCID("ID_TEXTCTRL_LOOPSHORT_XFADE"), CTabLoop::OnShortXFadeText)
    EVT_TEXT_ENTER(XRCID("ID_TEXTCTRL_STOP_FADEOUT"), CTabLoop::OnFadeOutTime)
    EVT_TEXT_ENTER(XRCID("ID_TEXTCTRL_STOP"), CTabLoop::OnStopTime)
    EVT_COMMAND_SCROLL(XRCID("ID_STROKE_LOOP_START_SCROLL"), CTabLoop::OnLoopStartScroll)
    EVT_SPIN_UP(XRCID("ID_SPINBUTTON_LOOP_START"), CTabLoop::OnLoopStartUp)
    EVT_SPIN_DOWN(XRCID("ID_SPINBUTTON_LOOP_START"), CTabLoop::OnLoopStartDown)
    EVT_SPIN_UP(XRCID("ID_SPINBUTTON_LOOP_START_TRANSPORT"), CTabLoop::OnLoopStartTransportUp)
    EVT_SPIN_DOWN(XRCID("ID_SPINBUTTON_LOOP_START_TRANSPORT"), CTabLoop::OnLoopStartTransportDown)
    EVT_COMMAND_SCROLL(XRCID("ID_STROKE_LOOP_LENGTH_SCROLL"), CTabLoop::OnLoopLengthScroll)
    EVT_SPIN_UP(XRCID("ID_SPINBUTTON_LOOP_LENGTH_TRANSPORT"), CTabLoop::OnLoopLengthTransportUp)
    EVT_SPIN_DOWN(XRCID("ID_SPINBUTTON_LOOP_LENGTH_TRANSPORT"), CTabLoop::OnLoopLengthTransportDown)
    EVT_SPIN_UP(XRCID("ID_SPINBUTTON_LOOP_LENGTH_TEN"), CTabLoop::OnLoopLengthTenUp)
    EVT_SPIN_DOWN(XRCID("ID_SPINBUTTON_LOOP_LENGTH_TEN"), CTabLoop::OnLoopLengthTenDown)
    EVT_SPIN_UP(XRCID("ID_SPINBUTTON_LOOP_LENGTH_ONE"), CTabLoop::OnLoopLengthOneUp)
    EVT_SPIN_DOWN(XRCID("ID_SPINBUTTON_LOOP_LENGTH_ONE"), CTabLoop::OnLoopLengthOneDown)
    EVT_COMMAND_SCROLL(XRCID("ID_SCROLLBAR_XFADE"), CTabLoop::OnXFadeScroll)
    EVT_SPIN_UP(XRCID("ID_SPINBUTTON_LOOP_LONG_XFADE_TRANSPORT"), CTabLoop::OnXFadeUp)
    EVT_SPIN_DOWN(XRCID("ID_SPINBUTTON_LOOP_LONG_XFADE_TRANSPORT"), CTabLoop::OnXFadeDown)
    EVT_SPIN_UP(XRCID("ID_SPINBUTTON_LOOP_XFADE"), CTabLoop::OnXFadeUp)
    EVT_SPIN_DOWN(XRCID("ID_SPINBUTTON_LOOP_XFADE"), CTabLoop::OnXFadeDown)
    EVT_COMMAND_SCROLL(XRCID("ID_SCROLLBAR_SHORTLOOP_XFADE"), CTabLoop::OnShortXFadeScroll)
    EVT_BUTTON(XRCID("ID_BUTTON_APPLY_ALL"), CTabLoop::OnApplyAll)
    EVT_SPIN_UP(XRCID("ID_SPINBUTTON_SHORTLOOP_CYCLES"), CTabLoop::OnCyclesUp)
    EVT_SPIN_DOWN(XRCID("ID_SPINBUTTON_SHORTLOOP_CYCLES"), CTabLoop::OnCyclesDown)
    EVT_SPIN_UP(XRCID("LOOP_SHORT_FINE_wxSpinButton"), CTabLoop::OnFineUp)
    EVT_SPIN_DOWN(XRCID("LOOP_SHORT_FINE_wxSpinButton"), CTabLoop::OnFineDown)
    EVT_SPIN_UP(XRCID("LOOP_SHORT_COARSE_wxSpinButton"), CTabLoop::OnCoarseUp)
    EVT_SPIN_DOWN(XRCID("LOOP_SHORT_COARSE_wxSpinButton"), CTabLoop::OnCoarseDown)
    EVT_BUTTON(XRCID("LOOP_SHORT_RESET_wxButton"), CTabLoop::OnShortReset)
    EVT_COMMAND_SCROLL(XRCID("ID_SCROLLBAR_STOP_FADEOUT"), CTabLoop::OnFadeOutScroll)
    EVT_COMMAND_SCROLL(XRCID("ID_SCROLLBAR_STOP"), CTabLoop::OnStopScroll)
    EVT_SPIN_UP(XRCID("ID_SPINBUTTON_STOP_TRANSPORT"), CTabLoop::OnStopUp)
    EVT_SPIN_DOWN(XRCID("ID_SPINBUTTON_STOP_TRANSPORT"), CTabLoop::OnStopDown)
    EVT_SPIN_UP(XRCID("ID_SPINBUTTON_FADEOUT_TRANSPORT"), CTabLoop::OnFadeOutUp)
    EVT_SPIN_DOWN(XRCID("ID_SPINBUTTON_FADEOUT_TRANSPORT"), CTabLoop::OnFadeOutDown)
    EVT_CHECKBOX(XRCID("ID_CHECKBOX_FADE_OUT_ENABLE"), CTabLoop::OnFadeOutEnable)
    EVT_CHECKBOX(XRCID("ID_CHECKBOX_VIEW_TRIM"), CTabLoop::OnViewTrim)
    EVT_CHECKBOX(XRCID("ID_CHECKBOX_LOOPDCY_ENABLE"), CTabLoop::OnDecayEnable)
    EVT_COMMAND_SCROLL(XRCID("ID_SLIDER_LOOPDCY_HI"), CTabLoop::OnDecayHiScroll)
    EVT_COMMAND_SCROLL(XRCID("ID_SLIDER_LOOPDCY_LO"), CTabLoop::OnDecayLoScroll)
    EVT_SPIN_UP(XRCID("ID_SPINBUTTON_LOOPDCY_HI"), CTabLoop::OnDecayHiUp)
    EVT_SPIN_DOWN(XRCID("ID_SPINBUTTON_LOOPDCY_HI"), CTabLoop::OnDecayHiDown)
    EVT_SPIN_UP(XRCID("ID_SPINBUTTON_LOOPDCY_LO"), CTabLoop::OnDecayLoUp)
    EVT_SPIN_DOWN(XRCID("ID_SPINBUTTON_LOOPDCY_LO"), CTabLoop::OnDecayLoDown)
    EVT_TEXT_ENTER(XRCID("ID_TEXTCTRL_LOOPDCY_HI"), CTabLoop::OnDecayText)
    EVT_TEXT_ENTER(XRCID("ID_TEXTCTRL_LOOPDCY_LO"), CTabLoop::OnDecayText)
    EVT_RADIOBUTTON(XRCID("ID_RADIOBUTTON_SHORT_XFADE_25"), CTabLoop::OnShortXFade25)
    EVT_RADIOBUTTON(XRCID("ID_RADIOBUTTON_SHORT_XFADE_10"), CTabLoop::OnShortXFade10)
    EVT_RADIOBUTTON(XRCID("ID_RADIOBUTTON_SHORT_XFADE_OFF"), CTabLoop::OnShortXFadeOff)
    EVT_RADIOBUTTON(XRCID("LOOP_ALG_PITCH_ESTIMATE_wxRB"), CTabLoop::OnLoopAlgorithm)
    EVT_RADIOBUTTON(XRCID("LOOP_ALG_ROOT_KEY_wxRB"), CTabLoop::OnLoopAlgorithm)
    EVT_RADIOBUTTON(XRCID("LOOP_ALG_MANUAL_wxRB"), CTabLoop::OnLoopAlgorithm)
wxEND_EVENT_TABLE();
// clang-format on

namespace {

namespace SP = Project::StrokeParam;
namespace ZP = Project::ZoneParam;
namespace IP = Project::InstrumentParam;

constexpr int kPlain = PageControls::kPlainSetter;
constexpr int kPositions = PageControls::kPositionSetter;

// A value of the stroke's own number type.
Project::ParamValue Like(const Project::CStroke& stroke, int id, double number)
{
    return Project::ParamValue(stroke.GetParam(id).GetType(), number);
}

} // namespace

CTabLoop::CTabLoop() : CTabBase(kPageLoop, "Sample Loop/Stop") {}

bool CTabLoop::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    CTabBase::Create(parent, id, pos, size, style);
    LoadLayoutPanel("ID_WAVEVIEW_LOOP", "CTabLoop::CreateControls");
    m_graph = FindControl<CPnlWaveGraph>("ID_PANEL_WAVEGRAPH_LOOP", "CPnlWaveGraph");
    PageControls::SetUpGraph(m_graph);
    return true;
}

template <class F> bool CTabLoop::Edit(F edit)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return false;
    auto handle = VAudio::GetCachedStrokeRef(*project, *project->GetFocusedStroke());
    if (!handle)
        return false;
    Project::CSyncScope scope(project);
    CStrokeEdit editor(project, handle);
    edit(editor);
    return true;
}

bool CTabLoop::TypedFrames(wxTextCtrl* field, double& frames) const
{
    Project::CProject* project = CurrentProject();
    double seconds = 0;
    if (!field || !project || !project->HasFocus() || !CWaveViewBase::ParseTime(field->GetValue(), seconds))
        return false;
    auto handle = VAudio::GetCachedStrokeRef(*project, *project->GetFocusedStroke());
    if (!handle)
        return false;
    frames = std::round(seconds * handle->GetRate());
    return true;
}

// --- The graph --------------------------------------------------------------------------

void CTabLoop::OnGraphMouse(CGraphMouseEvent& event)
{
    if (PageControls::WheelZoom(m_graph, event))
        return;
    const int frame = event.GetSample();
    if (event.GetAction() == CGraphMouseEvent::RIGHT_DOWN) {
        // The long loop ends where the press was, beyond its start.
        Edit([frame](CStrokeEdit& e) {
            if (e.IsLoopEnabled() && !e.IsShortLoopEnabled() && frame > e.GetLoopStartFrame())
                e.SetLoopLengthLong(frame - e.GetLoopStartFrame());
        });
    } else if (event.GetAction() == CGraphMouseEvent::LEFT_DOWN) {
        Edit([frame](CStrokeEdit& e) {
            if (!e.IsLoopEnabled()) {
                e.SetStop(frame);
                return;
            }
            e.SetLoopStart(frame);
            if (e.IsShortLoopEnabled())
                e.SnapShortLoopToCycles(false);
        });
    }
}

// --- Loop type, cross-fade mode and short cross-fade ------------------------------------

void CTabLoop::SetLoopType(bool enabled, bool shortLoop)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    Project::CSyncScope scope(project);
    const Project::CStroke& stroke = *project->GetFocusedStroke();
    SetStrokeParam(SP::kLoopEnabled, Like(stroke, SP::kLoopEnabled, enabled ? 1 : 0), kPlain);
    if (enabled)
        SetStrokeParam(SP::kShortLoopEnabled, Like(stroke, SP::kShortLoopEnabled, shortLoop ? 1 : 0), kPlain);
}

void CTabLoop::OnLoopOff(wxCommandEvent&)
{
    SetLoopType(false, false);
}

void CTabLoop::OnLoopShort(wxCommandEvent&)
{
    SetLoopType(true, true);
}

void CTabLoop::OnLoopLong(wxCommandEvent&)
{
    SetLoopType(true, false);
}

void CTabLoop::OnXFadeMode(wxCommandEvent& event)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    const int mode = event.GetId() == XRCID("ID_RADIOBUTTON_XFMODE_CURVE1")   ? 1
                     : event.GetId() == XRCID("ID_RADIOBUTTON_XFMODE_CURVE2") ? 2
                                                                              : 0;
    SetStrokeParam(SP::kLoopXFModeLong, Like(*project->GetFocusedStroke(), SP::kLoopXFModeLong, mode), kPlain);
}

void CTabLoop::OnShortXFade25(wxCommandEvent&)
{
    if (Project::CProject* project = CurrentProject(); project && project->HasFocus())
        SetStrokeParam(SP::kLoopXFadeShort, Like(*project->GetFocusedStroke(), SP::kLoopXFadeShort, 25), kPlain);
}

void CTabLoop::OnShortXFade10(wxCommandEvent&)
{
    if (Project::CProject* project = CurrentProject(); project && project->HasFocus())
        SetStrokeParam(SP::kLoopXFadeShort, Like(*project->GetFocusedStroke(), SP::kLoopXFadeShort, 10), kPlain);
}

void CTabLoop::OnShortXFadeOff(wxCommandEvent&)
{
    if (Project::CProject* project = CurrentProject(); project && project->HasFocus())
        SetStrokeParam(SP::kLoopXFadeShort, Like(*project->GetFocusedStroke(), SP::kLoopXFadeShort, 0), kPlain);
}

void CTabLoop::OnLoopAlgorithm(wxCommandEvent& event)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    const int use = event.GetId() == XRCID("LOOP_ALG_PITCH_ESTIMATE_wxRB") ? 1
                    : event.GetId() == XRCID("LOOP_ALG_ROOT_KEY_wxRB")     ? 2
                                                                           : 0;
    Project::CStroke* stroke = project->GetFocusedStroke();
    Project::CSyncScope scope(project);
    project->SetStrokeParamAs(stroke, SP::kShortLoopUsesPitch, Like(*stroke, SP::kShortLoopUsesPitch, use), kPlain);
    if (use != 0)
        Edit([](CStrokeEdit& e) {
            if (e.IsShortLoopEnabled())
                e.SnapShortLoopToCycles(false);
        });
}

// --- Typed values -----------------------------------------------------------------------

void CTabLoop::OnLoopStartSamples(wxCommandEvent& event)
{
    AppUpdateUI();
    auto* field = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    double frames = 0;
    if (field && ParseDecimalNumber(StripBlanksAndUnit(field->GetValue(), wxString()), frames))
        Edit([frames](CStrokeEdit& e) { e.SetLoopStart(static_cast<int>(frames)); });
}

void CTabLoop::OnLoopStartTime(wxCommandEvent& event)
{
    AppUpdateUI();
    double frames = 0;
    if (TypedFrames(dynamic_cast<wxTextCtrl*>(event.GetEventObject()), frames))
        Edit([frames](CStrokeEdit& e) { e.SetLoopStart(static_cast<int>(frames)); });
}

void CTabLoop::OnLoopLengthTime(wxCommandEvent& event)
{
    AppUpdateUI();
    double frames = 0;
    if (TypedFrames(dynamic_cast<wxTextCtrl*>(event.GetEventObject()), frames))
        Edit([frames](CStrokeEdit& e) {
            if (frames >= 0 && frames <= e.GetEndFrame())
                e.SetLoopLengthLong(static_cast<int>(frames));
        });
}

void CTabLoop::OnLoopLengthSamples(wxCommandEvent& event)
{
    AppUpdateUI();
    auto* field = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    double frames = 0;
    if (field && ParseDecimalNumber(StripBlanksAndUnit(field->GetValue(), wxString()), frames))
        Edit([frames](CStrokeEdit& e) {
            if (frames >= 0 && frames <= e.GetEndFrame())
                e.SetLoopLengthLong(static_cast<int>(frames));
        });
}

void CTabLoop::OnXFadeTime(wxCommandEvent& event)
{
    AppUpdateUI();
    double frames = 0;
    if (TypedFrames(dynamic_cast<wxTextCtrl*>(event.GetEventObject()), frames) && frames >= 0)
        Edit([frames](CStrokeEdit& e) { e.SetLoopXFadeLengthLong(static_cast<int>(frames)); });
}

void CTabLoop::OnShortXFadeText(wxCommandEvent&)
{
    AppUpdateUI();
}

void CTabLoop::OnFadeOutTime(wxCommandEvent& event)
{
    AppUpdateUI();
    double frames = 0;
    if (TypedFrames(dynamic_cast<wxTextCtrl*>(event.GetEventObject()), frames) && frames >= 0)
        Edit([frames](CStrokeEdit& e) {
            if (frames < e.GetEndFrame())
                e.SetFadeOutLength(static_cast<int>(frames));
        });
}

void CTabLoop::OnStopTime(wxCommandEvent& event)
{
    AppUpdateUI();
    double frames = 0;
    if (TypedFrames(dynamic_cast<wxTextCtrl*>(event.GetEventObject()), frames))
        Edit([frames](CStrokeEdit& e) { e.SetStop(static_cast<int>(frames)); });
}

// --- Loop start, length and cross-fade ----------------------------------------------------

void CTabLoop::OnLoopStartScroll(wxScrollEvent& event)
{
    const auto* control = dynamic_cast<const wxWindow*>(event.GetEventObject());
    Edit([control](CStrokeEdit& e) {
        e.SetLoopStart(static_cast<int>(PageControls::ScrollValue(control, e.GetEndFrame())));
        if (e.IsShortLoopEnabled())
            e.SnapShortLoopToCycles(false);
    });
}

void CTabLoop::MoveLoopStart(int frames, int shortStep)
{
    Edit([frames, shortStep](CStrokeEdit& e) {
        if (!e.IsShortLoopEnabled()) {
            e.SetLoopStart(e.GetLoopStartFrame() + frames);
            return;
        }
        // A short loop moves by the step and is fitted to whole cycles there.
        e.SetLoopStart(e.GetLoopStartFrame() + (frames > 0 ? shortStep : -shortStep));
        e.SnapShortLoopToCycles(false);
    });
}

void CTabLoop::OnLoopStartUp(wxSpinEvent&)
{
    MoveLoopStart(+1, 1);
}

void CTabLoop::OnLoopStartDown(wxSpinEvent&)
{
    MoveLoopStart(-1, 1);
}

void CTabLoop::OnLoopStartTransportUp(wxSpinEvent&)
{
    MoveLoopStart(+1000, 25);
}

void CTabLoop::OnLoopStartTransportDown(wxSpinEvent&)
{
    MoveLoopStart(-1000, 25);
}

void CTabLoop::OnLoopLengthScroll(wxScrollEvent& event)
{
    const auto* control = dynamic_cast<const wxWindow*>(event.GetEventObject());
    Edit([control](CStrokeEdit& e) {
        const int length = static_cast<int>(PageControls::ScrollValue(control, e.GetEndFrame()));
        if (length != e.GetLoopLengthLongFrames())
            e.SetLoopLengthLong(length);
    });
}

void CTabLoop::OnLoopLengthTransportUp(wxSpinEvent&)
{
    Edit([](CStrokeEdit& e) { e.SetLoopLengthLong(e.GetLoopLengthLongFrames() + 1000); });
}

void CTabLoop::OnLoopLengthTransportDown(wxSpinEvent&)
{
    Edit([](CStrokeEdit& e) { e.SetLoopLengthLong(std::max(0, e.GetLoopLengthLongFrames() - 1000)); });
}

// The fine buttons shorten the loop upwards, as the loop end moves towards the start.
void CTabLoop::OnLoopLengthTenUp(wxSpinEvent&)
{
    Edit([](CStrokeEdit& e) { e.SetLoopLengthLong(e.GetLoopLengthLongFrames() - 10); });
}

void CTabLoop::OnLoopLengthTenDown(wxSpinEvent&)
{
    Edit([](CStrokeEdit& e) { e.SetLoopLengthLong(e.GetLoopLengthLongFrames() + 10); });
}

void CTabLoop::OnLoopLengthOneUp(wxSpinEvent&)
{
    Edit([](CStrokeEdit& e) { e.SetLoopLengthLong(e.GetLoopLengthLongFrames() - 1); });
}

void CTabLoop::OnLoopLengthOneDown(wxSpinEvent&)
{
    Edit([](CStrokeEdit& e) { e.SetLoopLengthLong(e.GetLoopLengthLongFrames() + 1); });
}

void CTabLoop::OnXFadeScroll(wxScrollEvent& event)
{
    const auto* control = dynamic_cast<const wxWindow*>(event.GetEventObject());
    Edit([control](CStrokeEdit& e) {
        const int length = static_cast<int>(PageControls::ScrollValue(control, e.GetLoopLengthLongFrames()));
        if (length != e.GetLoopXFadeLongFrames())
            e.SetLoopXFadeLengthLong(length);
    });
}

void CTabLoop::OnXFadeUp(wxSpinEvent&)
{
    AddToStrokeParam(SP::kLoopXFadeLengthLong, +400, kPlain);
}

void CTabLoop::OnXFadeDown(wxSpinEvent&)
{
    AddToStrokeParam(SP::kLoopXFadeLengthLong, -400, kPlain);
}

void CTabLoop::OnShortXFadeScroll(wxScrollEvent& event)
{
    Project::CProject* project = CurrentProject();
    auto* bar = dynamic_cast<wxScrollBar*>(event.GetEventObject());
    if (!project || !project->HasFocus() || !bar)
        return;
    Project::CStroke* stroke = project->GetFocusedStroke();
    const int value = bar->GetRange() - bar->GetThumbPosition() - 1;
    if (value == stroke->GetParam(SP::kLoopXFadeShort).AsInt())
        return;
    Project::CSyncScope scope(project);
    project->SetStrokeParamAs(stroke, SP::kLoopXFadeShort, Like(*stroke, SP::kLoopXFadeShort, value), kPlain);
}

void CTabLoop::OnApplyAll(wxCommandEvent&)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    // The loop's kind and cross-fades; each stroke keeps its own positions.
    const Project::CStroke* focused = project->GetFocusedStroke();
    static const int kSettings[] = {SP::kLoopEnabled,       SP::kShortLoopEnabled, SP::kLoopXFModeLong,
                                    SP::kLoopXFadeLengthLong, SP::kLoopXFadeShort,   SP::kShortLoopUsesPitch};
    Project::CSyncScope scope(project);
    for (auto z = project->ZonesBegin(); z != project->ZonesEnd(); ++z)
        for (auto s = (*z)->StrokesBeginConst(); s != (*z)->StrokesEndConst(); ++s)
            if (s->get() != focused)
                for (int id : kSettings)
                    project->SetStrokeParamAs(s->get(), id, focused->GetParam(id), kPlain);
}

// --- The short loop -----------------------------------------------------------------------

void CTabLoop::OnCyclesUp(wxSpinEvent&)
{
    Edit([](CStrokeEdit& e) { e.AddShortLoopCycles(e.GetShortLoopPitch(), +1); });
}

void CTabLoop::OnCyclesDown(wxSpinEvent&)
{
    Edit([](CStrokeEdit& e) { e.AddShortLoopCycles(e.GetShortLoopPitch(), -1); });
}

void CTabLoop::OnFineUp(wxSpinEvent&)
{
    Edit([](CStrokeEdit& e) { e.DetuneShortLoop(+0.1); });
}

void CTabLoop::OnFineDown(wxSpinEvent&)
{
    Edit([](CStrokeEdit& e) { e.DetuneShortLoop(-0.1); });
}

void CTabLoop::OnCoarseUp(wxSpinEvent&)
{
    Edit([](CStrokeEdit& e) { e.DetuneShortLoop(+2.0); });
}

void CTabLoop::OnCoarseDown(wxSpinEvent&)
{
    Edit([](CStrokeEdit& e) { e.DetuneShortLoop(-2.0); });
}

void CTabLoop::OnShortReset(wxCommandEvent&)
{
    Edit([](CStrokeEdit& e) { e.SetNominalShortLoop(); });
}

// --- Stop and fade-out --------------------------------------------------------------------

void CTabLoop::OnFadeOutScroll(wxScrollEvent& event)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    Project::CStroke* stroke = project->GetFocusedStroke();
    const double maximum = project->GetStrokeParamDescriptor(stroke, SP::kFadeOutLength).maximum.GetNumber();
    Project::CSyncScope scope(project);
    project->SetStrokeParamAs(stroke, SP::kFadeOutLength,
                              Like(*stroke, SP::kFadeOutLength, PageControls::ScrollValue(event, maximum)), kPlain);
}

void CTabLoop::OnStopScroll(wxScrollEvent& event)
{
    const auto* control = dynamic_cast<const wxWindow*>(event.GetEventObject());
    Edit([control](CStrokeEdit& e) { e.SetStop(static_cast<int>(PageControls::ScrollValue(control, e.GetEndFrame()))); });
}

void CTabLoop::OnStopUp(wxSpinEvent&)
{
    AddToStrokeParam(SP::kStop, +1000, kPositions);
}

void CTabLoop::OnStopDown(wxSpinEvent&)
{
    AddToStrokeParam(SP::kStop, -1000, kPositions);
}

void CTabLoop::OnFadeOutUp(wxSpinEvent&)
{
    AddToStrokeParam(SP::kFadeOutLength, +100, kPlain);
}

void CTabLoop::OnFadeOutDown(wxSpinEvent&)
{
    AddToStrokeParam(SP::kFadeOutLength, -100, kPlain);
}

void CTabLoop::OnFadeOutEnable(wxCommandEvent& event)
{
    if (Project::CProject* project = CurrentProject(); project && project->HasFocus())
        SetStrokeParam(SP::kFadeOutEnable,
                       Like(*project->GetFocusedStroke(), SP::kFadeOutEnable, event.IsChecked() ? 1 : 0), kPlain);
}

void CTabLoop::OnViewTrim(wxCommandEvent& event)
{
    if (Project::CProject* project = CurrentProject())
        project->SetSystemParam(Project::SystemParam::kLoopTrim, Project::ParamValue::Bool(event.IsChecked()));
}

// --- Loop decay ---------------------------------------------------------------------------

void CTabLoop::RecomputeLoopDecays()
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    const auto& limits = Project::ModelLimits();
    const double lo = std::max(project->GetLoopDecayLo(), kDecayMinimum);
    const double hi = std::max(project->GetLoopDecayHi(), kDecayMinimum);
    const double span = std::max(1, limits.GetHighestKey() - limits.GetLowestKey());
    Project::CSyncScope scope(project);
    for (auto z = project->ZonesBegin(); z != project->ZonesEnd(); ++z) {
        const double share = std::clamp(((*z)->GetParam(ZP::kRootKey).GetNumber() - limits.GetLowestKey()) / span,
                                        0.0, 1.0);
        const double decay = lo * std::pow(hi / lo, share);
        for (auto s = (*z)->StrokesBeginConst(); s != (*z)->StrokesEndConst(); ++s) {
            project->SetStrokeParamAs(s->get(), SP::kLoopDecayEnabled, Like(**s, SP::kLoopDecayEnabled, 1), kPlain);
            project->SetStrokeParamAs(s->get(), SP::kLoopDecay, Like(**s, SP::kLoopDecay, decay), kPlain);
        }
    }
}

void CTabLoop::OnDecayEnable(wxCommandEvent& event)
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    Project::CSyncScope scope(project);
    project->SetInstrumentParamScoped(IP::kLoopDecayEnabled, Project::ParamValue::Bool(event.IsChecked()));
    if (event.IsChecked()) {
        RecomputeLoopDecays();
        return;
    }
    for (auto z = project->ZonesBegin(); z != project->ZonesEnd(); ++z)
        for (auto s = (*z)->StrokesBeginConst(); s != (*z)->StrokesEndConst(); ++s)
            project->SetStrokeParamAs(s->get(), SP::kLoopDecayEnabled, Like(**s, SP::kLoopDecayEnabled, 0), kPlain);
}

void CTabLoop::SetDecay(int instrumentParam, double seconds)
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    const double value = std::clamp(seconds, kDecayMinimum, kDecayMaximum);
    if (value == project->GetInstrumentParam(instrumentParam).GetNumber())
        return;
    Project::CSyncScope scope(project);
    const Project::ParamValue& current = project->GetInstrumentParam(instrumentParam);
    project->SetInstrumentParamScoped(instrumentParam, Project::ParamValue(current.GetType(), value));
    RecomputeLoopDecays();
}

void CTabLoop::StepDecay(int instrumentParam, bool up)
{
    if (Project::CProject* project = CurrentProject()) {
        const double value = project->GetInstrumentParam(instrumentParam).GetNumber();
        SetDecay(instrumentParam, up ? value * kDecayStepFactor : value / kDecayStepFactor);
    }
}

void CTabLoop::OnDecayHiScroll(wxScrollEvent& event)
{
    SetDecay(IP::kLoopDecayHi, kDecayBase * std::pow(kDecayStepFactor, event.GetPosition()));
}

void CTabLoop::OnDecayLoScroll(wxScrollEvent& event)
{
    SetDecay(IP::kLoopDecayLo, kDecayBase * std::pow(kDecayStepFactor, event.GetPosition()));
}

void CTabLoop::OnDecayHiUp(wxSpinEvent&)
{
    StepDecay(IP::kLoopDecayHi, true);
}

void CTabLoop::OnDecayHiDown(wxSpinEvent&)
{
    StepDecay(IP::kLoopDecayHi, false);
}

void CTabLoop::OnDecayLoUp(wxSpinEvent&)
{
    StepDecay(IP::kLoopDecayLo, true);
}

void CTabLoop::OnDecayLoDown(wxSpinEvent&)
{
    StepDecay(IP::kLoopDecayLo, false);
}

void CTabLoop::OnDecayText(wxCommandEvent&)
{
    AppUpdateUI();
    RecomputeLoopDecays();
}

// --- Synchronisation ----------------------------------------------------------------------

void CTabLoop::OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor)
{
    CTabBase::OnSync(project, descriptor);
    if (!project)
        return;
    const bool focus = project->HasFocus();
    PageControls::ShowStroke(m_graph, focus ? GetPreviewStroke() : nullptr);
    if (!focus)
        return;
    const Project::CStroke& stroke = *project->GetFocusedStroke();
    const bool loop = stroke.GetParam(SP::kLoopEnabled).AsBool();
    const bool shortLoop = stroke.GetParam(SP::kShortLoopEnabled).AsBool();
    const char* type = !loop ? "ID_RADIOBUTTON_LOOPTYPE_OFF"
                             : shortLoop ? "ID_RADIOBUTTON_LOOPTYPE_SHORT" : "ID_RADIOBUTTON_LOOPTYPE_LONG";
    if (auto* button = dynamic_cast<wxRadioButton*>(FindWindow(XRCID(type))))
        button->SetValue(true);
    if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(XRCID("ID_CHECKBOX_FADE_OUT_ENABLE"))))
        box->SetValue(stroke.GetParam(SP::kFadeOutEnable).AsBool());
    if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(XRCID("ID_CHECKBOX_LOOPDCY_ENABLE"))))
        box->SetValue(project->GetInstrumentParam(IP::kLoopDecayEnabled).AsBool());
}
