// The "Sample Loop/Stop" page.
#include "tab/tab_loop.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/scrolbar.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "audio/audio_stroke.h"
#include "audio/stroke_edit.h"
#include "audio/stroke_operations.h"
#include "framework/progress.h"
#include "kestor/product/note_names.h"
#include "keyboard/top_panel.h"
#include "panel/graph/plot_curve.h"
#include "panel/graph/plot_events.h"
#include "panel/graph/pnl_wave_graph.h"
#include "panel/graph/pnl_wave_plot.h"
#include "project/manager/project_manager.h"
#include "project/manager/shell_hooks.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_descriptor.h"
#include "project/sync_scope.h"
#include "tab/page_controls.h"
#include "widgets/gui_style.h"
#include "widgets/number_text.h"
#include "widgets/spin_ctrl.h"

// Lets the user edit the focused sample's loop, stop point, fade-out and loop decay, and draws the
// result in two graphs. A control's event goes to a handler, which writes project parameters
// inside a sync scope, mostly through Edit and a CStrokeEdit; OnSync then brings the new values
// back to the controls and graphs, so handlers do not update the display themselves. Drawing uses
// m_shown, a stroke of the page's own that FollowFocusedStroke must bring up to date before the
// graphs read it. The apply-all job copies the focused sample's settings to the other strokes as
// one change and can put them back on Cancel.
wxIMPLEMENT_DYNAMIC_CLASS(CTabLoop, CWaveViewBase);

// clang-format off
wxBEGIN_EVENT_TABLE(CTabLoop, CWaveViewBase)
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

const char* const CTabLoop::kApplyText = "Applying loop settings to all samples...";
// OnApplyAll picks this text or the next one by whether the job was cancelled, and shows it after
// the scope of the changes has closed.
const char* const CTabLoop::kApplyDone = "Apply all completed.";
const char* const CTabLoop::kApplyCancelled = "Apply all cancelled: every sample is as it was.";

namespace {

namespace SP = Project::StrokeParam;
namespace ZP = Project::ZoneParam;
namespace IP = Project::InstrumentParam;
namespace SYS = Project::SystemParam;

// These two are the last argument of the parameter setters. On this page kPositions goes with the
// up and down steps of the stop, kPlain with the other writes.
constexpr int kPlain = 0;
constexpr int kPositions = 1;
// The drawing key of the upper graph's second layer (the sample itself has key 1).
constexpr int kLayerKey = 2;

// A value of the stroke's own number type.
Project::ParamValue Like(const Project::CStroke& stroke, int id, double number)
{
    // The type comes from the value the stroke holds now, so callers can calculate in double
    // without knowing how the parameter is stored.
    return Project::ParamValue(stroke.GetParam(id).GetType(), number);
}

// Reads the parameter as a number, so a switch counts as on for a bool as well as for a non-zero
// integer.
bool Flag(const Project::CStroke& stroke, int id)
{
    return stroke.GetParam(id).GetNumber() != 0;
}

// Zero for a null slider, which lets callers test the pointer and the divisor with one check.
int Span(const wxSlider* slider)
{
    return slider ? slider->GetMax() - slider->GetMin() : 0;
}

// The position nearest to the value, within the slider's range.
void ShowOnSlider(wxSlider* slider, double position)
{
    // A NaN or an infinity would make lround undefined, so the slider keeps its place instead.
    if (!slider || !std::isfinite(position))
        return;
    // The inner clamp keeps the rounded number within an int, the outer one within the slider.
    // With a range of 0 to 1000, a position of 1200.4 rounds to 1200 and is shown as 1000.
    const int value = std::clamp(static_cast<int>(std::lround(std::clamp(position, -1e9, 1e9))),
                                 slider->GetMin(), slider->GetMax());
    // A position already shown is not set again, so a sync caused by dragging leaves the dragged
    // slider alone.
    if (slider->GetValue() != value)
        slider->SetValue(value);
}

// The slider's position as a share of the quantity, cut to a whole number.
int SliderValue(const wxScrollEvent& event, double quantity)
{
    // The slider is taken from the event, so one helper serves several controls. Another kind of
    // control gives null here, a span of zero and the result 0.
    const auto* slider = dynamic_cast<const wxSlider*>(event.GetEventObject());
    const int span = Span(slider);
    if (span <= 0)
        return 0;
    // With a quantity of 1001 frames and a range of 0 to 1000, position 500 gives 500.5, which is
    // cut to 500; the right end gives the full 1001.
    return static_cast<int>(std::trunc(quantity * (slider->GetValue() - slider->GetMin()) / span));
}

// ChangeValue, unlike SetValue, sends no text event, so a sync is not mistaken for typing.
// Comparing first also keeps the cursor where it is while the text stays the same.
void ShowText(wxTextCtrl* field, const wxString& text)
{
    if (field && field->GetValue() != text)
        field->ChangeValue(text);
}

// Setting a label can measure and repaint the window, and some labels are written on each sync
// with a focus, so equal text is skipped.
void ShowLabel(wxWindow* window, const wxString& label)
{
    if (window && window->GetLabel() != label)
        window->SetLabel(label);
}

// Setting a radio button from code sends no event, so showing the project's state does not start
// another edit.
void Select(wxRadioButton* button, bool on)
{
    if (button && button->GetValue() != on)
        button->SetValue(on);
}

// Like Select, this shows a state without running the check box's handler.
void Tick(wxCheckBox* box, bool on)
{
    if (box && box->GetValue() != on)
        box->SetValue(on);
}

// OnSync sets the state of whole groups each time; the comparison limits the work to windows whose
// state really changes. Null is accepted because the groups hold the pointers as they were looked
// up.
void Able(wxWindow* window, bool enable)
{
    if (window && window->IsEnabled() != enable)
        window->Enable(enable);
}

// A rate of zero or less is shown as time zero instead of being divided by.
wxString FramesAsTime(double frames, double rate)
{
    return CWaveViewBase::FormatTime(rate > 0 ? frames / rate : 0.0);
}

// "%.0fms" below one second, else "%.1fs".
wxString DecayText(double seconds)
{
    // 0.25 gives "250ms" and 1.5 gives "1.5s". The unit is chosen before rounding, so 0.9996 still
    // appears as "1000ms".
    return seconds < 1.0 ? wxString::Format("%.0fms", seconds * 1000.0) : wxString::Format("%.1fs", seconds);
}

} // namespace

CTabLoop::CTabLoop() : CWaveViewBase(kPageLoop, "Sample Loop/Stop", 2) {}

// --- Creation -----------------------------------------------------------------------------

bool CTabLoop::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    // The window has to exist before CreateControls can load the layout into it and look up the
    // controls.
    CWaveViewBase::Create(parent, id, pos, size, style);
    CreateControls();
    // CreateControls has just looked this control up. The range 0 to 99 is the one OnApplyAll
    // clamps to when it reads the value.
    if (m_variation) {
        m_variation->SetMin(0);
        m_variation->SetMax(99);
        m_variation->SetUnit("%", true);
        m_variation->SetValue(25);
    }
    // The factor between neighbouring slider positions, chosen so that kDecaySteps of them lead
    // from the shortest to the longest decay. If the limits were 0.1 s and 10 s over 100 steps,
    // the factor would be 100 to the power 0.01, about 1.047.
    m_decayStep = std::pow(kLongestDecay / kShortestDecay, 1.0 / kDecaySteps);
    // Kept so that a step down in StepDecay undoes a step up by a plain multiplication.
    m_decayStepInverse = 1.0 / m_decayStep;
    return true;
}

void CTabLoop::CreateControls()
{
    // The panel must be loaded before the lookups below, which search it by id. The show and
    // enable helpers accept null, so they pass over a control the layout does not have.
    LoadLayoutPanel("ID_WAVEVIEW_LOOP", "CTabLoop::CreateControls");
    CreateWaveControls();
    auto radio = [this](const char* id) { return FindControl<wxRadioButton>(id, "wxRadioButton"); };
    auto text = [this](const char* id) { return FindControl<wxTextCtrl>(id, "wxTextCtrl"); };
    auto slider = [this](const char* id) { return FindControl<wxSlider>(id, "wxSlider"); };
    auto spin = [this](const char* id) { return FindControl<wxSpinButton>(id, "wxSpinButton"); };
    auto check = [this](const char* id) { return FindControl<wxCheckBox>(id, "wxCheckBox"); };
    auto label = [this](const char* id) { return FindControl<wxStaticText>(id, "wxStaticText"); };
    auto button = [this](const char* id) { return FindControl<wxButton>(id, "wxButton"); };

    m_topPanel = FindControl<CTopPanel>("ID_LOOP_TOPPANEL", "CTopPanel");
    m_typeLong = radio("ID_RADIOBUTTON_LOOPTYPE_LONG");
    m_typeShort = radio("ID_RADIOBUTTON_LOOPTYPE_SHORT");
    m_typeOff = radio("ID_RADIOBUTTON_LOOPTYPE_OFF");
    m_viewTrim = check("ID_CHECKBOX_VIEW_TRIM");

    m_startText = text("ID_TEXT_STROKE_LOOP_START");
    m_startSamples = text("ID_TEXT_STROKE_LOOP_START_SAMPLES");
    m_startSlider = slider("ID_STROKE_LOOP_START_SCROLL");
    m_startTransport = spin("ID_SPINBUTTON_LOOP_START_TRANSPORT");
    m_startFine = spin("ID_SPINBUTTON_LOOP_START");

    m_lengthText = text("ID_TEXT_STROKE_LOOP_LENGTH");
    m_lengthSamples = text("ID_TEXT_STROKE_LOOP_LENGTH_SAMPLES");
    m_lengthSlider = slider("ID_STROKE_LOOP_LENGTH_SCROLL");
    m_lengthTransport = spin("ID_SPINBUTTON_LOOP_LENGTH_TRANSPORT");
    m_lengthTen = spin("ID_SPINBUTTON_LOOP_LENGTH_TEN");
    m_lengthOne = spin("ID_SPINBUTTON_LOOP_LENGTH_ONE");
    m_xfadeText = text("ID_TEXTCTRL_XFADE");
    m_xfadeSlider = slider("ID_SCROLLBAR_XFADE");
    m_xfadeTransport = spin("ID_SPINBUTTON_LOOP_LONG_XFADE_TRANSPORT");
    m_xfadeSpin = spin("ID_SPINBUTTON_LOOP_XFADE");
    m_curveLog2 = radio("ID_RADIOBUTTON_XFMODE_CURVE2");
    m_curveLog1 = radio("ID_RADIOBUTTON_XFMODE_CURVE1");
    m_curveLinear = radio("ID_RADIOBUTTON_XFMODE_LINEAR");

    m_basisManual = radio("LOOP_ALG_MANUAL_wxRB");
    m_basisRootKey = radio("LOOP_ALG_ROOT_KEY_wxRB");
    m_basisEstimate = radio("LOOP_ALG_PITCH_ESTIMATE_wxRB");
    m_cyclesText = text("ID_TEXTCTRL_SHORTLOOP_CYCLES");
    m_cyclesSpin = spin("ID_SPINBUTTON_SHORTLOOP_CYCLES");
    m_lengthPeriod = label("ID_STATIC_SHORT_LENGTH_PERIOD");
    m_shortCoarse = spin("LOOP_SHORT_COARSE_wxSpinButton");
    m_shortFine = spin("LOOP_SHORT_FINE_wxSpinButton");
    m_shortReset = button("LOOP_SHORT_RESET_wxButton");
    m_lengthCent = label("ID_STATIC_SHORT_LENGTH_CENT");
    m_shortXFade25 = radio("ID_RADIOBUTTON_SHORT_XFADE_25");
    m_shortXFade10 = radio("ID_RADIOBUTTON_SHORT_XFADE_10");
    m_shortXFadeOff = radio("ID_RADIOBUTTON_SHORT_XFADE_OFF");
    m_shortXFadeText = text("ID_TEXTCTRL_SHORTLOOP_XFADE");
    m_shortXFadeBar = FindControl<wxScrollBar>("ID_SCROLLBAR_SHORTLOOP_XFADE", "wxScrollBar");
    m_shortXFadeSpin = spin("ID_SPINBUTTON_SHORTLOOP_XFADE");
    m_shortInfo = FindControl<wxWindow>("ID_PANEL_SHORTLOOP_INFO", "wxPanel");
    m_lengthAbsolute = label("ID_STATIC_SHORT_LENGTH_ABSOLUTE");
    m_lengthVirtual = label("ID_STATIC_SHORT_LENGTH_VIRTUAL");
    m_lengthAdjust = label("ID_STATIC_SHORT_LENGTH_ADJUST");

    m_decayEnable = check("ID_CHECKBOX_LOOPDCY_ENABLE");
    m_decayHiText = text("ID_TEXTCTRL_LOOPDCY_HI");
    m_decayHiSlider = slider("ID_SLIDER_LOOPDCY_HI");
    m_decayHiSpin = spin("ID_SPINBUTTON_LOOPDCY_HI");
    m_decayLoText = text("ID_TEXTCTRL_LOOPDCY_LO");
    m_decayLoSlider = slider("ID_SLIDER_LOOPDCY_LO");
    m_decayLoSpin = spin("ID_SPINBUTTON_LOOPDCY_LO");

    m_stopText = text("ID_TEXTCTRL_STOP");
    m_stopSlider = slider("ID_SCROLLBAR_STOP");
    m_stopTransport = spin("ID_SPINBUTTON_STOP_TRANSPORT");
    m_fadeOutEnable = check("ID_CHECKBOX_FADE_OUT_ENABLE");
    m_fadeOutText = text("ID_TEXTCTRL_STOP_FADEOUT");
    m_fadeOutSlider = slider("ID_SCROLLBAR_STOP_FADEOUT");
    m_fadeOutTransport = spin("ID_SPINBUTTON_FADEOUT_TRANSPORT");

    m_variation = FindControl<CSpinCtrl>("ID_SPINCTRL_VAR_APPLY_ALL", "CSpinCtrl");
    m_applyAll = button("ID_BUTTON_APPLY_ALL");

    // The short loop's measurements stay out of sight; the page still writes them.
    for (wxWindow* hidden :
         {m_shortInfo, static_cast<wxWindow*>(m_lengthPeriod), static_cast<wxWindow*>(m_lengthCent)})
        if (hidden)
            hidden->Hide();

    // The groups gather controls that OnSync enables together. They own nothing; the windows
    // belong to their parent.
    m_typeGroup = {m_typeLong, m_typeShort, m_typeOff};
    m_startGroup = {m_startText, m_startSamples, m_startSlider, m_startTransport, m_startFine};
    m_longGroup = {m_lengthText, m_lengthSamples, m_lengthSlider, m_lengthTransport, m_lengthTen,
                   m_lengthOne,  m_xfadeText,     m_xfadeSlider,  m_xfadeTransport,  m_xfadeSpin,
                   m_curveLog2,  m_curveLog1,     m_curveLinear};
    // The coarse, fine and reset controls are kept out of this group, because they work just with
    // the manual basis while these apply to a short loop on any basis.
    m_shortGroup = {m_shortXFade25,  m_shortXFade10,   m_shortXFadeOff, m_shortXFadeText,
                    m_shortXFadeBar, m_shortXFadeSpin, m_cyclesText,    m_cyclesSpin,
                    m_basisManual,   m_basisRootKey,   m_basisEstimate};
    m_shortAdjustGroup = {m_shortCoarse, m_shortFine, m_shortReset};
    // The fade-out check box is left out on purpose: it stays usable while a loop is on, when this
    // group is disabled.
    m_noLoopGroup = {m_stopText,    m_stopSlider,    m_stopTransport,
                     m_fadeOutText, m_fadeOutSlider, m_fadeOutTransport};
    // The decay check box is not a member, since it must remain clickable while the decay is off;
    // otherwise the decay could not be switched on again.
    m_decayGroup = {m_decayHiText, m_decayHiSlider, m_decayHiSpin,
                    m_decayLoText, m_decayLoSlider, m_decayLoSpin};
}

// --- Settings ---------------------------------------------------------------------------

VAudio::SRenderSettings CTabLoop::GetPlayerOptions() const
{
    // At 35002 Hz, without the loop and its cross-fade, the equaliser
    // bypassed, nearest source frames: the sample as it lies in its file.
    VAudio::SRenderSettings settings;
    settings.resampleMode = 0;
    settings.skipDcRemover = 1;
    settings.noFadeIn = 0;
    settings.noStopFade = 0;
    // DrawWholeStroke and DrawTrimView clone a stroke with these settings and overwrite noLoop,
    // loopXFadeRender or noStopFade for their layers. A change here therefore reaches those layers
    // too, wherever they do not set the field themselves.
    settings.noLoop = 1;
    settings.loopXFadeRender = 3;
    settings.noLoopTuning = 0;
    settings.noEqualizer = 1;
    settings.nearestSample = 1;
    settings.applyLoopDecay = 0;
    return settings;
}

SWaveGraphSettings CTabLoop::GetGraphSettings(int index) const
{
    // The upper graph: the whole sample from its start, with the grid and
    // level lines. The lower one: the seam, a view of its own around the loop's end.
    SWaveGraphSettings settings = PageGraphSettings(index == 1, index != 1, 1, 0.0);
    settings.hoverGuideLine = false;
    settings.yLabelsShown = index != 1;
    // DrawTrimView sets the same mode 2 on the lower graph again after each custom view, so the
    // two places have to agree.
    settings.yZoomMode = index == 1 ? 2 : 1;
    return settings;
}

double CTabLoop::DecayAtPosition(int position) const
{
    // A geometric scale: position 0 gives the shortest decay, kDecaySteps the longest up to
    // rounding, and equal moves multiply the decay by equal factors. Position 2 is squared
    // directly, which is the same value as the power up to rounding.
    const double power = position == 2 ? m_decayStep * m_decayStep : std::pow(m_decayStep, position);
    return kShortestDecay * power;
}

int CTabLoop::PositionOfDecay(double seconds) const
{
    // Written as a negation so that NaN is caught along with zero and negative decays. The last
    // test covers a sync that arrives before Create has set the step, when the logarithm below
    // could not be used as a divisor.
    if (!(seconds > 0) || !std::isfinite(seconds) || !(m_decayStep > 1))
        return 0;
    // Cut to a whole position; a decay set by a position reads back as it.
    const double position = std::log(seconds / kShortestDecay) / std::log(m_decayStep);
    // The logarithm of a decay made from position 7 may come out as 6.9999999999, and plain floor
    // would then show 6; the small addition brings it back to 7. The clamp takes in decays beyond
    // the page's range.
    return std::clamp(static_cast<int>(std::floor(position + 1e-9)), 0, kDecaySteps);
}

// --- Synchronisation ----------------------------------------------------------------------

void CTabLoop::EnableGroup(const std::vector<wxWindow*>& group, bool enable)
{
    for (wxWindow* window : group)
        Able(window, enable);
}

void CTabLoop::ShowTrimGraph(bool show)
{
    CPnlWaveGraph* trim = GetGraph(1);
    // Leaving early when nothing changes spares the page two layouts.
    if (!trim || trim->IsShown() == show)
        return;
    trim->Show(show);
    // A hidden window takes no room in its sizer, so the sizer must share out the space again
    // before the other graph can use it.
    if (wxSizer* graphs = trim->GetContainingSizer())
        graphs->Layout();
    Layout();
}

void CTabLoop::FollowFocusedStroke(Project::CProject& project, const Project::CStroke& stroke,
                                   const Project::CSyncDescriptor& descriptor)
{
    // A new focus gets a new stroke object built from the project as it is now, so the
    // descriptor's changes need not be applied to it. Having its own object lets the page set
    // render settings without touching the preview.
    if (!m_shown || m_shown->GetStrokeId() != stroke.GetGlobalId()) {
        m_shown = std::make_shared<VAudio::CAStroke>(project, stroke, "LoopTab");
        m_shown->SetRenderSettings(GetPlayerOptions());
        m_shownChanged = true;
        return;
    }
    if (!descriptor.IsPlaybackParamChanged())
        return;
    // Must happen even if the curve is not redrawn, because the graphs read the loop markers and
    // the stop from this stroke.
    m_shown->ApplyProjectChanges(project, descriptor);
    // Rendered without its loop, the sample sounds the same whatever its
    // loop's start, long length, cross-fades and decay: only other changes
    // draw it again.
    static const int kLoopOnly[] = {SP::kLoopStart,       SP::kLoopLengthLong, SP::kLoopXFadeLengthLong,
                                    SP::kLoopXFModeLong,  SP::kLoopXFadeShort, SP::kLoopDecay,
                                    SP::kLoopDecayEnabled};
    // A copy of the descriptor without the records of loop-only parameters, so that the
    // descriptor's own test can be asked again about what remains.
    Project::CSyncDescriptor others(descriptor);
    others.ClearRecords();
    // Records of other types or kinds are kept without looking at the parameter id, because ids
    // are only compared with the list for stroke parameters. Moving just the loop start leaves no
    // record and the curve stands; the short length and the loop switch are not in the list, so
    // they are kept.
    for (const Project::CChangeRecord& record : descriptor.GetRecords())
        if (record.GetType() != Project::kStroke || record.GetKind() != Project::kParam ||
            std::find(std::begin(kLoopOnly), std::end(kLoopOnly), record.GetParamId()) == std::end(kLoopOnly))
            others.AddRecord(record);
    // A descriptor at the all level asks for a redraw whatever its filtered records say. The flag
    // is only raised here; DrawWholeStroke lowers it once it has drawn.
    if (descriptor.IsAllLevel() || others.IsPlaybackParamChanged())
        m_shownChanged = true;
}

void CTabLoop::OnProjectClosed(Project::CProject* project)
{
    // The stroke was built from the closing project, so it is let go before the base class does
    // its part.
    m_shown.reset();
    CWaveViewBase::OnProjectClosed(project);
}

void CTabLoop::OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor)
{
    // The base class takes the change first; the preview is asked for only further down.
    CWaveViewBase::OnSync(project, descriptor);
    if (m_topPanel)
        m_topPanel->OnSync(project, descriptor);
    // The base class and the top panel are told about a null project too; the rest of the page
    // needs a real one.
    if (!project)
        return;

    // A setting of the system, not of the sample, so it is handled before the exit for a project
    // without focus.
    const bool trim = project->GetSystemParam(SYS::kLoopTrim).AsBool();
    if (descriptor.IsSystemParamChanged(SYS::kLoopTrim)) {
        Tick(m_viewTrim, trim);
        ShowTrimGraph(trim);
    }

    // Without a focused sample or a preview there is nothing to edit: the controls go grey, the
    // page's stroke is dropped and the markers go. The code below relies on both being present and
    // does not test them again.
    const std::shared_ptr<VAudio::CAStroke> preview = GetPreviewStroke();
    if (!project->HasFocus() || !preview) {
        for (const auto* group : {&m_typeGroup, &m_startGroup, &m_longGroup, &m_noLoopGroup, &m_shortGroup,
                                  &m_shortAdjustGroup, &m_decayGroup})
            EnableGroup(*group, false);
        Able(m_decayEnable, false);
        Able(m_fadeOutEnable, false);
        Able(m_applyAll, false);
        m_shown.reset();
        // The pitches are marked as not available just when the focus is gone; with a focus but no
        // preview the labels keep their last text.
        if (!project->HasFocus()) {
            ShowLabel(m_basisRootKey, "Root Key (n/a)");
            ShowLabel(m_basisEstimate, "Pitch Estimate (n/a)");
        }
        for (int index = 0; index < 2; ++index)
            if (CPnlWaveGraph* graph = GetGraph(index))
                graph->RemoveAllMarkers();
        return;
    }

    // Dereferenced without a check because HasFocus was tested above.
    Project::CStroke* stroke = project->GetFocusedStroke();
    FollowFocusedStroke(*project, *stroke, descriptor);
    EnableGroup(m_typeGroup, true);
    Able(m_applyAll, true);
    const bool loop = Flag(*stroke, SP::kLoopEnabled);
    const bool shortLoop = Flag(*stroke, SP::kShortLoopEnabled);
    const int basis = stroke->GetParam(SP::kShortLoopUsesPitch).AsInt();
    // A short length of zero is given a value here, quietly and during the sync itself, before the
    // controls and graphs read it. Once the length is non-zero the step is skipped, so it does not
    // repeat on later syncs.
    if (stroke->GetParam(SP::kLoopLengthShort).GetNumber() == 0)
        SnapShortLoop(project, stroke, false);

    const bool decayOn = project->GetInstrumentParam(IP::kLoopDecayEnabled).AsBool();
    // Exactly one of the no-loop, short and long groups is on: the first without a loop, the
    // second for a loop with the short switch, the third for a loop without it. The start group
    // goes with either kind of loop.
    EnableGroup(m_startGroup, loop);
    EnableGroup(m_noLoopGroup, !loop);
    EnableGroup(m_shortGroup, loop && shortLoop);
    // Basis 0 is the manual one. With the estimated pitch or the root key the length comes from
    // that pitch, so fine adjustment is closed.
    EnableGroup(m_shortAdjustGroup, loop && shortLoop && basis == 0);
    EnableGroup(m_longGroup, loop && !shortLoop);
    EnableGroup(m_decayGroup, loop && decayOn);
    Able(m_decayEnable, loop);
    // The fade-out's length follows its switch, inside the no-loop group.
    const bool fadeOut = Flag(*stroke, SP::kFadeOutEnable);
    Able(m_fadeOutEnable, true);
    // Has to follow EnableGroup for the no-loop group, which set these two by the loop alone; the
    // other order would enable them with the fade-out switched off.
    Able(m_fadeOutText, !loop && fadeOut);
    Able(m_fadeOutSlider, !loop && fadeOut);

    // The short switch can be on while the loop is off, so the type is read from both flags and
    // the loop switch decides first.
    Select(m_typeOff, !loop);
    Select(m_typeShort, loop && shortLoop);
    Select(m_typeLong, loop && !shortLoop);

    // Made without a user interface, since it serves here to read frames and pitches, not to
    // report problems.
    CStrokeEdit editor(project, preview);
    RefreshControls(*project, descriptor, editor);

    DrawWholeStroke(loop, shortLoop);
    // The lower graph costs two more clones of the stroke, so it is drawn just while it is
    // switched on.
    if (trim)
        DrawTrimView(loop, shortLoop);
}

void CTabLoop::RefreshControls(Project::CProject& project, const Project::CSyncDescriptor& d,
                               CStrokeEdit& editor)
{
    const Project::CStroke& stroke = *project.GetFocusedStroke();
    const VAudio::CAStroke& preview = *GetPreviewStroke();
    const double rate = preview.GetRate();
    const double end = editor.GetEndFrame();
    // Tells whether one or more of the given stroke parameters changed. Most controls below are
    // rewritten only then, so an unrelated sync does not replace text being typed.
    auto changed = [&d](std::initializer_list<int> ids) {
        return std::any_of(ids.begin(), ids.end(), [&d](int id) { return d.IsStrokeParamChanged(id); });
    };

    if (changed({SP::kFadeOutEnable}))
        Tick(m_fadeOutEnable, Flag(stroke, SP::kFadeOutEnable));
    if (changed({SP::kFadeOutLength})) {
        // The slider stands for the parameter itself, as it sets it.
        ShowOnSlider(m_fadeOutSlider, stroke.GetParam(SP::kFadeOutLength).GetNumber() / kFadeOutMaximum *
                                          Span(m_fadeOutSlider));
        // The text takes its frames from the editor while the slider uses the raw parameter, so
        // the two are not computed from the same number.
        ShowText(m_fadeOutText, FramesAsTime(editor.GetFadeOutFrames(), rate));
    }
    if (changed({SP::kStop, SP::kStart, SP::kEnd})) {
        // An end of zero would be a divisor, so the slider then stays put. A stop at 24000 of
        // 96000 frames on a span of 1000 lands at 250.
        if (end > 0)
            ShowOnSlider(m_stopSlider, editor.GetStopFrame() / end * Span(m_stopSlider));
        ShowText(m_stopText, FramesAsTime(editor.GetStopFrame(), rate));
    }
    // The effective loop depends on its start, length, kind and the end.
    const bool loopChanged = changed({SP::kLoopLengthLong, SP::kLoopLengthShort, SP::kLoopStart,
                                      SP::kLoopEnabled, SP::kShortLoopEnabled, SP::kStart, SP::kEnd});
    if (loopChanged) {
        // The samples field and the slider show the loop length in effect, the time field the
        // setting of the long loop; with a short loop these can differ.
        const int effective = preview.GetLoopLengthFrames();
        ShowText(m_lengthText, FramesAsTime(editor.GetLoopLengthLongFrames(), rate));
        if (end > 0)
            ShowOnSlider(m_lengthSlider, effective / end * Span(m_lengthSlider));
        ShowText(m_lengthSamples, wxString::Format("%d", effective));
        ShowText(m_startText, FramesAsTime(editor.GetLoopStartFrame(), rate));
        if (end > 0)
            ShowOnSlider(m_startSlider, editor.GetLoopStartFrame() * Span(m_startSlider) / end);
        ShowText(m_startSamples, wxString::Format("%d", editor.GetLoopStartFrame()));
    }
    // The slider shows the cross-fade as a share of the long loop, so it moves when the loop does:
    // 2000 frames are a quarter of 8000, but half of 4000. A zero length leaves the slider as it
    // was.
    if (loopChanged || changed({SP::kLoopXFadeLengthLong})) {
        ShowText(m_xfadeText, FramesAsTime(editor.GetLoopXFadeLongFrames(), rate));
        if (editor.GetLoopLengthLongFrames() > 0)
            ShowOnSlider(m_xfadeSlider, static_cast<double>(editor.GetLoopXFadeLongFrames()) *
                                            Span(m_xfadeSlider) / editor.GetLoopLengthLongFrames());
    }
    if (changed({SP::kLoopXFModeLong})) {
        // The numbers 0, 1 and 2 are the same that OnXFadeMode writes; change both together.
        const int mode = stroke.GetParam(SP::kLoopXFModeLong).AsInt();
        Select(m_curveLinear, mode == 0);
        Select(m_curveLog1, mode == 1);
        Select(m_curveLog2, mode == 2);
    }
    if (d.IsInstrumentParamChanged(IP::kLoopDecayEnabled) || d.IsInstrumentParamChanged(IP::kLoopDecayHi) ||
        d.IsInstrumentParamChanged(IP::kLoopDecayLo))
        RefreshDecay(project);

    // The pitches the short loop may follow, on every sync.
    ShowLabel(m_basisRootKey,
              wxString::Format("Root Key (%d Hz)", static_cast<int>(std::lround(editor.GetNominalPitch()))));
    ShowLabel(m_basisEstimate, wxString::Format("Pitch Estimate (%d Hz)",
                                                static_cast<int>(std::lround(editor.GetEstimatedPitch()))));
    if (changed({SP::kShortLoopUsesPitch})) {
        // 0 is manual, 1 the estimated pitch and 2 the root key, the same mapping that
        // OnLoopAlgorithm writes.
        const int basis = stroke.GetParam(SP::kShortLoopUsesPitch).AsInt();
        Select(m_basisManual, basis == 0);
        Select(m_basisEstimate, basis == 1);
        Select(m_basisRootKey, basis == 2);
    }
    // The basis is in the list because a change of pitch alters the number of cycles even when the
    // length in frames stays the same.
    if (changed({SP::kLoopLengthShort, SP::kShortLoopEnabled, SP::kShortLoopUsesPitch}))
        RefreshShortLoop(stroke, editor);
    if (changed({SP::kLoopXFadeShort})) {
        const int percent = stroke.GetParam(SP::kLoopXFadeShort).AsInt();
        if (m_shortXFadeText) {
            m_shortXFadeText->Clear();
            m_shortXFadeText->ChangeValue(wxString::Format("%d%%", percent));
        }
        // The bar runs backwards, so a larger percentage puts the thumb nearer its beginning. With
        // a range of 51, 10% puts it at 40, and OnShortXFadeScroll gets back 51 - 40 - 1 = 10.
        if (m_shortXFadeBar)
            m_shortXFadeBar->SetThumbPosition(m_shortXFadeBar->GetRange() - percent - 1);
        // A percentage chosen with the bar, such as 17, matches none of the three, so each is told
        // to go off.
        Select(m_shortXFade25, percent == 25);
        Select(m_shortXFade10, percent == 10);
        Select(m_shortXFadeOff, percent == 0);
    }
}

void CTabLoop::RefreshShortLoop(const Project::CStroke& stroke, CStrokeEdit& editor)
{
    const double pitch = GetShortLoopPitch();
    const double length = stroke.GetParam(SP::kLoopLengthShort).GetNumber();
    // The length in periods of the chosen pitch. The texts below compare it with the nearest whole
    // number, as a loop of whole cycles repeats without a jump in phase.
    const double cycles = editor.ConvertFrames(pitch, length);
    // The clamp bounds what lround receives, so that a huge ratio cannot leave the range of an
    // int.
    const int whole = static_cast<int>(std::lround(std::clamp(cycles, 0.0, 1e9)));
    // Below half a cycle the count rounds to 0, shown as "< 1"; 0.6 of a cycle already shows as 1.
    ShowText(m_cyclesText, whole == 0 ? wxString("< 1") : wxString::Format("%d", whole));
    ShowLabel(m_lengthAbsolute, wxString::Format("Abs:%.4f frames", length));
    ShowLabel(m_lengthPeriod, wxString::Format("P:%.2f", cycles));
    // The distance from the nearest whole count in cents: 4.01 cycles give 1200 * log2(4.01 / 4),
    // about 4.3 cent. With a count of 0 the length is compared with one cycle instead, which
    // avoids a division by zero; 0.4 then gives about -1586 cent.
    const double deviation = whole == 0 ? 1200.0 * std::log2(cycles) : 1200.0 * std::log2(cycles / whole);
    // A length of zero makes the logarithm minus infinity, which is shown as 0.
    ShowLabel(m_lengthCent, wxString::Format("%.3f cent", std::isfinite(deviation) ? deviation : 0.0));
    int rounded = 0;
    // The ratio is the result and the rounded length comes back through the pointer; both go into
    // one label.
    const double ratio = editor.GetShortLoopRounding(&rounded);
    ShowLabel(m_lengthVirtual, wxString::Format("VLen:%d (adj:%f cent)", rounded, RatioToCents(ratio)));
    // The preview is used without a check because this runs from RefreshControls, which OnSync
    // reaches only with a preview.
    ShowLabel(m_lengthAdjust, wxString::Format("SYSTEM VL:%d", GetPreviewStroke()->GetLoopLengthFrames()));
}

void CTabLoop::RefreshDecay(Project::CProject& project)
{
    const double hi = project.GetLoopDecayHi();
    const double lo = project.GetLoopDecayLo();
    // The sliders have whole positions, the texts below show the decay itself, so two close decays
    // can share a position and still read differently.
    ShowOnSlider(m_decayHiSlider, PositionOfDecay(hi));
    ShowOnSlider(m_decayLoSlider, PositionOfDecay(lo));
    Tick(m_decayEnable, project.GetInstrumentParam(IP::kLoopDecayEnabled).AsBool());
    for (auto [field, seconds] : {std::pair{m_decayHiText, hi}, std::pair{m_decayLoText, lo}})
        if (field) {
            field->Clear();
            field->ChangeValue(DecayText(seconds));
        }
}

void CTabLoop::DrawWholeStroke(bool loop, bool shortLoop)
{
    CPnlWaveGraph* graph = GetGraph(0);
    const std::shared_ptr<VAudio::CAStroke>& preview = m_shown;
    if (!graph || !preview)
        return;
    // From here to EndUpdate the markers, curves and layers are changed as one update of the
    // graph.
    graph->BeginUpdate();
    // Loop and stop markers are set from scratch, so switching the loop off does not leave its
    // markers beside the stop.
    graph->RemoveAllMarkers();
    if (loop)
        graph->SetLoopMarkers(preview->GetLoopStartFrame(), preview->GetLoopLengthFrames(),
                              preview->GetLoopXFadeFrames());
    else
        graph->SetStopMarker(preview->GetStopFrame());
    // The sample itself is drawn again only when it sounds otherwise; the
    // layer below is always new.
    const CPnlWavePlot* plot = graph->GetPlot();
    // The curve is considered present only if the first one comes from the current stroke object.
    // An empty plot or a change of focus gives false and the sample is set anew.
    const bool drawn =
        plot && !plot->GetCurves().empty() && plot->GetCurves().front()->GetSource() == preview;
    if (m_shownChanged || !drawn)
        graph->SetSource(preview);
    else
        graph->RemoveLayer(kLayerKey);
    // Cleared after the early return above, so a change noticed while there is no graph is still
    // waiting at the next drawing.
    m_shownChanged = false;
    // The sample as it sounds: without its stop fade when it has no loop,
    // with its loop and cross-fade when it has a long one.
    if (!(loop && shortLoop)) {
        // The settings are changed on a clone, because m_shown must keep those from
        // GetPlayerOptions for the sample's own curve. A short loop gets no second layer at all.
        std::shared_ptr<VAudio::CAStroke> layer = preview->Clone("LoopTab 2nd Layer");
        VAudio::SRenderSettings settings = layer->GetRenderSettings();
        if (!loop) {
            settings.noStopFade = 1;
        } else {
            settings.noLoop = 0;
            settings.loopXFadeRender = 0;
        }
        layer->SetRenderSettings(settings);
        graph->AddLayer(layer, SPlotCurveSpec(3, 3, kLayerKey, 1));
    }
    graph->EndUpdate();
}

void CTabLoop::DrawTrimView(bool loop, bool shortLoop)
{
    CPnlWaveGraph* graph = GetGraph(1);
    const std::shared_ptr<VAudio::CAStroke>& preview = m_shown;
    if (!graph || !preview)
        return;
    graph->BeginUpdate();
    graph->RemoveAllMarkers();
    // The audio up to the loop's end, and the audio from the loop's start
    // laid beside it: what the seam joins.
    std::shared_ptr<VAudio::CAStroke> trim = preview->Clone("LoopTab Trim");
    if (loop) {
        VAudio::SRenderSettings settings = trim->GetRenderSettings();
        settings.noLoop = 1;
        settings.loopXFadeRender = shortLoop ? 3 : 2;
        trim->SetRenderSettings(settings);
        graph->SetLoopMarkers(trim->GetLoopStartFrame(), trim->GetLoopLengthFrames(),
                              trim->GetLoopXFadeFrames());
        graph->SetSource(trim);
        // Cloned from the first curve's stroke, so it inherits noLoop and just the cross-fade mode
        // has to be replaced.
        std::shared_ptr<VAudio::CAStroke> after = trim->Clone("LoopTab Trim 2");
        VAudio::SRenderSettings afterSettings = after->GetRenderSettings();
        afterSettings.loopXFadeRender = 1;
        after->SetRenderSettings(afterSettings);
        SPlotCurveSpec spec(4, 4, 0, 0);
        // Frames one loop length apart are those that meet at the seam, so the second curve is
        // shifted by exactly that length; the direction depends on the kind of loop.
        spec.offset = shortLoop ? trim->GetLoopLengthFrames() : -trim->GetLoopLengthFrames();
        graph->AddLayer(after, spec);
    } else {
        graph->Clear();
    }
    const double length = trim->GetLoopLengthFrames();
    const double xfade = trim->GetLoopXFadeFrames();
    const double start = trim->GetLoopStartFrame();
    SPlotAnchor anchor;
    anchor.relative = 0.5;
    double width = 0;
    if (loop && shortLoop) {
        // The middle of the loop together with its cross-fade. For a start of 1000, a length of
        // 400 and a fade of 100 the position is 1150 and the width 750 frames, half as much again
        // as loop and fade.
        anchor.position = static_cast<int>(start + length - (length + xfade) / 2);
        width = 1.5 * (length + xfade);
    } else {
        // The middle of the cross-fade that leads up to the loop's end: start 10000, length 4000
        // and fade 200 give 13900.
        anchor.position = static_cast<int>(start + length - xfade / 2);
        const double pitch = preview->GetNominalPitch();
        // Three periods of the nominal pitch, enough to compare the wave on both sides; at 44100
        // Hz and a pitch of 441 Hz these are 300 frames. Without a pitch the view is one second
        // wide.
        width = pitch > 0 ? 3 * preview->GetRate() / pitch : preview->GetRate();
    }
    // The width is kept at one frame or more, and below the limit of an int.
    graph->SetCustomView(anchor, static_cast<int>(std::clamp(width, 1.0, 1e9)));
    graph->SetYZoomMode(2, true);
    graph->EndUpdate();
}

// --- Operations -----------------------------------------------------------------------------

template <class F> bool CTabLoop::Edit(F edit)
{
    // The common path of most handlers: it checks the focus and the preview, opens one scope and
    // hands a CStrokeEdit to the given function. When a check fails the function is not run and
    // the result is false, so functions passed in may rely on a focused stroke.
    Project::CProject* project = CurrentProject();
    // A copy of the pointer, not a reference, so the stroke stays alive for the editor even if a
    // sync replaces the page's preview.
    const std::shared_ptr<VAudio::CAStroke> preview = GetPreviewStroke();
    if (!project || !project->HasFocus() || !preview)
        return false;
    // Declared before the editor and therefore closed after it: the writes made by the function
    // belong to one change, which ends once the editor is gone.
    Project::CSyncScope scope(project);
    CStrokeEdit editor(project, preview, CProjectManager::CurrentUI());
    edit(editor);
    return true;
}

bool CTabLoop::TypedFrames(wxTextCtrl* field, int& frames) const
{
    // On failure frames is left as it was, so callers use it only after a true result. Negative
    // times are let through here; limits are up to the caller.
    const std::shared_ptr<VAudio::CAStroke>& preview = GetPreviewStroke();
    double seconds = 0;
    if (!field || !preview || !CWaveViewBase::ParseTime(field->GetValue(), seconds))
        return false;
    // Rounded to the nearest frame: 1.5 s at 44100 Hz is 66150.
    const double value = std::round(seconds * preview->GetRate());
    // Two thousand million is just below the largest int, so the conversion that follows cannot
    // overflow.
    if (!std::isfinite(value) || std::abs(value) > 2e9)
        return false;
    frames = static_cast<int>(value);
    return true;
}

bool CTabLoop::TypedNumber(wxTextCtrl* field, int& number)
{
    // On some platforms long has 64 bits, so a number can parse and still not fit an int; the
    // range is tested before the conversion. Empty text and text with other characters fail in
    // ToLong.
    long value = 0;
    if (!field || !StripBlanksAndUnit(field->GetValue(), wxString()).ToLong(&value) || value < INT32_MIN ||
        value > INT32_MAX)
        return false;
    number = static_cast<int>(value);
    return true;
}

bool CTabLoop::SnapShortLoop(Project::CProject* project, Project::CStroke* stroke, bool showMessage)
{
    if (!project || !stroke)
        return false;
    // Without a message the editor gets no user interface, which OnSync needs when it snaps a loop
    // in passing.
    IProjectUI* ui = showMessage ? CProjectManager::CurrentUI() : nullptr;
    // The preview is used if it belongs to this very stroke; for another one the editor is built
    // from the project's stroke instead.
    const std::shared_ptr<VAudio::CAStroke>& preview = GetPreviewStroke();
    if (preview && preview->GetStrokeId() == stroke->GetGlobalId())
        return CStrokeEdit(project, preview, ui).SnapShortLoopToCycles(showMessage);
    return CStrokeEdit(project, stroke, ui).SnapShortLoopToCycles(showMessage);
}

double CTabLoop::GetShortLoopPitch() const
{
    Project::CProject* project = CurrentProject();
    const std::shared_ptr<VAudio::CAStroke>& preview = GetPreviewStroke();
    // The conditions are those of Edit, so when 440 is returned the edit that follows in the cycle
    // handlers does nothing with it.
    if (!project || !project->HasFocus() || !preview)
        return 440.0;
    return CStrokeEdit(project, preview).GetShortLoopPitch();
}

void CTabLoop::MoveShortLoopStart(Project::CProject* project, Project::CStroke* stroke, int direction,
                                  int count)
{
    // Does nothing for a stroke without the short switch, so callers need not ask about the kind
    // of loop first.
    if (!project || !stroke || !Flag(*stroke, SP::kShortLoopEnabled))
        return;
    // The callers on this page pass 2 for up, 1 for down and 0 after setting the start outright;
    // count is the number of steps. If no suitable start is found, the loop start stays as it is.
    const CShortLoopBegin begin(project, stroke, direction, count);
    if (!begin.GetFailed())
        project->SetStrokeParamAs(stroke, SP::kLoopStart, Like(*stroke, SP::kLoopStart, begin.GetStart()),
                                  kPlain);
}

void CTabLoop::SetLoopStartFrame(int frame)
{
    Project::CProject* project = CurrentProject();
    // The project is used in the function without a check, since Edit runs it only when there is a
    // project with a focus.
    Edit([&](CStrokeEdit& e) {
        e.SetLoopStart(frame);
        // First the start goes exactly where it was asked for, then a short loop looks for a
        // suitable start from there. Both belong to one scope, so the first position is not
        // delivered on its own.
        MoveShortLoopStart(project, project->GetFocusedStroke(), 0, 1);
    });
}

void CTabLoop::MoveLoopStart(int frames, int direction, int count)
{
    Project::CProject* project = CurrentProject();
    // The two kinds of loop use different arguments: a long loop moves by frames, a short one by
    // count steps in the given direction. The caller supplies both and the focused stroke decides.
    Edit([&](CStrokeEdit& e) {
        if (Flag(*project->GetFocusedStroke(), SP::kShortLoopEnabled))
            MoveShortLoopStart(project, project->GetFocusedStroke(), direction, count);
        else
            e.SetLoopStart(e.GetLoopStartFrame() + frames);
    });
}

void CTabLoop::SetSelectedFlag(int paramId, bool on)
{
    SetSelectedNumber(paramId, on ? 1 : 0);
}

void CTabLoop::SetSelectedNumber(int paramId, double value)
{
    Project::CProject* project = CurrentProject();
    // The number takes its type from the focused stroke's parameter, so without a focus there is
    // nothing to write.
    if (project && project->HasFocus())
        SetStrokeParam(paramId, Like(*project->GetFocusedStroke(), paramId, value), kPlain);
}

// --- The graph --------------------------------------------------------------------------

void CTabLoop::OnGraphMouse(CGraphMouseEvent& event)
{
    Project::CProject* project = CurrentProject();
    // Takes mouse actions from the upper graph alone; the preview is tested here so that a click
    // without one is dropped early.
    if (event.GetId() != 0 || !project || !project->HasFocus() || !GetPreviewStroke())
        return;
    const int frame = event.GetSample();
    // The wheel is tried first, so that zooming ends here and does not reach the presses below.
    if (PageControls::WheelZoom(GetGraph(0), event))
        return;
    switch (event.GetAction()) {
    case CGraphMouseEvent::LEFT_DOWN:
        Edit([&](CStrokeEdit& e) {
            // Without a loop the press sets the stop, with one the loop's start.
            if (!e.IsLoopEnabled()) {
                e.SetStop(frame);
                return;
            }
            e.SetLoopStart(frame);
            // After its start has moved, a short loop is fitted to whole cycles again, this time
            // with messages because the user asked for the change.
            if (e.IsShortLoopEnabled())
                SnapShortLoop(project, project->GetFocusedStroke(), true);
        });
        break;
    case CGraphMouseEvent::RIGHT_DOWN:
        // The long loop ends where the press was, beyond its start.
        Edit([&](CStrokeEdit& e) {
            // With a start at 10000, a press at 14500 makes the loop 4500 frames long. A press at
            // or before the start is ignored, which keeps the new length above zero.
            if (e.IsLoopEnabled() && !e.IsShortLoopEnabled() && e.GetLoopOrStopFrame() < frame)
                e.SetLoopLengthLong(frame - e.GetLoopStartFrame());
        });
        break;
    default:
        break;
    }
}

// --- Loop type, view, cross-fade curve and short cross-fade -------------------------------

void CTabLoop::OnLoopOff(wxCommandEvent&)
{
    // The short loop's switch stays as it is: "Short Loop" brings it back.
    SetSelectedFlag(SP::kLoopEnabled, false);
}

void CTabLoop::OnLoopShort(wxCommandEvent&)
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    // An outer scope joins the two writes. Otherwise a stroke coming from no loop could first be
    // shown with the kind it had before.
    Project::CSyncScope scope(project);
    SetSelectedFlag(SP::kLoopEnabled, true);
    SetSelectedFlag(SP::kShortLoopEnabled, true);
}

void CTabLoop::OnLoopLong(wxCommandEvent&)
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    // Without this scope, switching the loop on while the short switch is still set would show a
    // short loop for a moment.
    Project::CSyncScope scope(project);
    SetSelectedFlag(SP::kLoopEnabled, true);
    SetSelectedFlag(SP::kShortLoopEnabled, false);
}

void CTabLoop::OnViewTrim(wxCommandEvent& event)
{
    // Writes the setting and nothing else; OnSync shows or hides the lower graph when the change
    // comes back.
    if (Project::CProject* project = CurrentProject())
        project->SetSystemParam(SYS::kLoopTrim, Project::ParamValue::Bool(event.IsChecked()));
}

void CTabLoop::OnXFadeMode(wxCommandEvent& event)
{
    // One handler serves three buttons. An id that is neither of the two curves means linear.
    const int mode = event.GetId() == XRCID("ID_RADIOBUTTON_XFMODE_CURVE1")   ? 1
                     : event.GetId() == XRCID("ID_RADIOBUTTON_XFMODE_CURVE2") ? 2
                                                                              : 0;
    SetSelectedNumber(SP::kLoopXFModeLong, mode);
}

void CTabLoop::OnShortXFade25(wxCommandEvent&)
{
    SetSelectedNumber(SP::kLoopXFadeShort, 25);
}

void CTabLoop::OnShortXFade10(wxCommandEvent&)
{
    SetSelectedNumber(SP::kLoopXFadeShort, 10);
}

void CTabLoop::OnShortXFadeOff(wxCommandEvent&)
{
    SetSelectedNumber(SP::kLoopXFadeShort, 0);
}

void CTabLoop::OnShortXFadeScroll(wxScrollEvent& event)
{
    Project::CProject* project = CurrentProject();
    auto* bar = dynamic_cast<wxScrollBar*>(event.GetEventObject());
    if (!project || !project->HasFocus() || !bar)
        return;
    Project::CSyncScope scope(project);
    Project::CStroke* stroke = project->GetFocusedStroke();
    // Reads the mirrored thumb position back into a percentage, the inverse of the formula in
    // RefreshControls.
    const int value = bar->GetRange() - bar->GetThumbPosition() - 1;
    // A scroll bar may report the same position several times, so an unchanged percentage is not
    // written.
    if (value != stroke->GetParam(SP::kLoopXFadeShort).AsInt())
        project->SetStrokeParamAs(stroke, SP::kLoopXFadeShort, Like(*stroke, SP::kLoopXFadeShort, value),
                                  kPlain);
}

void CTabLoop::OnShortXFadeText(wxCommandEvent&)
{
    AppUpdateUI();
}

void CTabLoop::OnLoopAlgorithm(wxCommandEvent& event)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    const int basis = event.GetId() == XRCID("LOOP_ALG_PITCH_ESTIMATE_wxRB") ? 1
                      : event.GetId() == XRCID("LOOP_ALG_ROOT_KEY_wxRB")     ? 2
                                                                             : 0;
    Project::CStroke* stroke = project->GetFocusedStroke();
    // The new basis and the length that follows from it are one change.
    Project::CSyncScope scope(project);
    project->SetStrokeParamAs(stroke, SP::kShortLoopUsesPitch, Like(*stroke, SP::kShortLoopUsesPitch, basis),
                              kPlain);
    // A pitch basis fits the short loop to whole cycles at once; the manual basis keeps the length
    // the user has. The basis is written first, so it is already in place when the loop is fitted.
    if (basis != 0 && Flag(*stroke, SP::kShortLoopEnabled))
        SnapShortLoop(project, stroke, true);
}

// --- Loop start -----------------------------------------------------------------------------

void CTabLoop::OnLoopStartTime(wxCommandEvent& event)
{
    AppUpdateUI();
    int frames = 0;
    // The time is converted with the preview's rate, while the samples field below takes frames as
    // typed. Both end in SetLoopStartFrame, so a short loop gets its search for a start either
    // way, and unreadable text changes nothing.
    if (TypedFrames(dynamic_cast<wxTextCtrl*>(event.GetEventObject()), frames))
        SetLoopStartFrame(frames);
}

void CTabLoop::OnLoopStartSamples(wxCommandEvent& event)
{
    AppUpdateUI();
    int frames = 0;
    if (TypedNumber(dynamic_cast<wxTextCtrl*>(event.GetEventObject()), frames))
        SetLoopStartFrame(frames);
}

void CTabLoop::OnLoopStartScroll(wxScrollEvent& event)
{
    const std::shared_ptr<VAudio::CAStroke>& preview = GetPreviewStroke();
    const auto* slider = dynamic_cast<const wxSlider*>(event.GetEventObject());
    if (!preview || Span(slider) <= 0)
        return;
    // The slider covers the sample up to its end, the same share that RefreshControls shows.
    const int target = static_cast<int>(std::trunc(static_cast<double>(preview->GetEndFrame()) /
                                                   Span(slider) * (slider->GetValue() - slider->GetMin())));
    // Repeated events for one position would otherwise start the short loop's search again.
    if (target != preview->GetLoopStartFrame())
        SetLoopStartFrame(target);
}

void CTabLoop::OnLoopStartUp(wxSpinEvent&)
{
    // One frame for a long loop, or one step up for a short one.
    MoveLoopStart(+1, 2, 1);
}

void CTabLoop::OnLoopStartDown(wxSpinEvent&)
{
    MoveLoopStart(-1, 1, 1);
}

void CTabLoop::OnLoopStartTransportUp(wxSpinEvent&)
{
    // The large step: 1000 frames for a long loop, 25 steps for a short one.
    MoveLoopStart(+1000, 2, 25);
}

void CTabLoop::OnLoopStartTransportDown(wxSpinEvent&)
{
    MoveLoopStart(-1000, 1, 25);
}

// --- Long loop ------------------------------------------------------------------------------

void CTabLoop::OnLoopLengthTime(wxCommandEvent& event)
{
    AppUpdateUI();
    int frames = 0;
    if (TypedFrames(dynamic_cast<wxTextCtrl*>(event.GetEventObject()), frames))
        Edit([frames](CStrokeEdit& e) {
            // Accepts 0 up to one frame before the end; a length outside that leaves the loop
            // alone instead of being limited.
            if (frames >= 0 && frames < e.GetEndFrame())
                e.SetLoopLengthLong(frames);
        });
}

void CTabLoop::OnLoopLengthSamples(wxCommandEvent& event)
{
    AppUpdateUI();
    int frames = 0;
    if (TypedNumber(dynamic_cast<wxTextCtrl*>(event.GetEventObject()), frames))
        Edit([frames](CStrokeEdit& e) {
            if (frames >= 0 && frames < e.GetEndFrame())
                e.SetLoopLengthLong(frames);
        });
}

void CTabLoop::OnLoopLengthScroll(wxScrollEvent& event)
{
    Edit([&event](CStrokeEdit& e) {
        const int length = SliderValue(event, e.GetEndFrame());
        // Setting the same length again would make a change without content.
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
    Edit([](CStrokeEdit& e) {
        // A step that would go below zero is refused, not shortened: a length of 800 stays 800,
        // while 1000 becomes 0.
        if (e.GetLoopLengthLongFrames() - 1000 >= 0)
            e.SetLoopLengthLong(e.GetLoopLengthLongFrames() - 1000);
    });
}

// "Phase Adjust": up moves the loop's end towards its start (a shorter loop).
void CTabLoop::OnLoopLengthTenUp(wxSpinEvent&)
{
    // The steps of ten start from the loop length in effect, those of one from the long loop's
    // setting. Without a preview this is 0, but Edit then does nothing.
    const int effective = GetPreviewStroke() ? GetPreviewStroke()->GetLoopLengthFrames() : 0;
    Edit([effective](CStrokeEdit& e) { e.SetLoopLengthLong(effective - 10); });
}

void CTabLoop::OnLoopLengthTenDown(wxSpinEvent&)
{
    const int effective = GetPreviewStroke() ? GetPreviewStroke()->GetLoopLengthFrames() : 0;
    Edit([effective](CStrokeEdit& e) { e.SetLoopLengthLong(effective + 10); });
}

void CTabLoop::OnLoopLengthOneUp(wxSpinEvent&)
{
    Edit([](CStrokeEdit& e) { e.SetLoopLengthLong(e.GetLoopLengthLongFrames() - 1); });
}

void CTabLoop::OnLoopLengthOneDown(wxSpinEvent&)
{
    Edit([](CStrokeEdit& e) { e.SetLoopLengthLong(e.GetLoopLengthLongFrames() + 1); });
}

void CTabLoop::OnXFadeTime(wxCommandEvent& event)
{
    AppUpdateUI();
    int frames = 0;
    if (TypedFrames(dynamic_cast<wxTextCtrl*>(event.GetEventObject()), frames))
        Edit([frames](CStrokeEdit& e) {
            if (frames >= 0 && frames < e.GetEndFrame())
                e.SetLoopXFadeLengthLong(frames);
        });
}

void CTabLoop::OnXFadeScroll(wxScrollEvent& event)
{
    Edit([&event](CStrokeEdit& e) {
        // Here the full slider means the length of the loop, not of the sample, so a fade chosen
        // with it is at most as long as the loop.
        const int length = SliderValue(event, e.GetLoopLengthLongFrames());
        if (length != e.GetLoopXFadeLongFrames())
            e.SetLoopXFadeLengthLong(length);
    });
}

void CTabLoop::OnXFadeUp(wxSpinEvent&)
{
    // Adds to the stored parameter itself and does not pass through a CStrokeEdit, unlike the text
    // field and the slider.
    AddToStrokeParam(SP::kLoopXFadeLengthLong, +400, kPlain);
}

void CTabLoop::OnXFadeDown(wxSpinEvent&)
{
    AddToStrokeParam(SP::kLoopXFadeLengthLong, -400, kPlain);
}

// --- Short loop -----------------------------------------------------------------------------

void CTabLoop::OnCyclesUp(wxSpinEvent&)
{
    // The pitch is fetched first because the edit adds or removes one cycle at that pitch.
    const double pitch = GetShortLoopPitch();
    Edit([pitch](CStrokeEdit& e) { e.AddShortLoopCycles(pitch, +1); });
}

void CTabLoop::OnCyclesDown(wxSpinEvent&)
{
    const double pitch = GetShortLoopPitch();
    Edit([pitch](CStrokeEdit& e) { e.AddShortLoopCycles(pitch, -1); });
}

void CTabLoop::OnCoarseUp(wxSpinEvent&)
{
    // One coarse step equals twenty fine ones, 2.0 against 0.1. These buttons are enabled for a
    // short loop on the manual basis.
    Edit([](CStrokeEdit& e) { e.DetuneShortLoop(+2.0); });
}

void CTabLoop::OnCoarseDown(wxSpinEvent&)
{
    Edit([](CStrokeEdit& e) { e.DetuneShortLoop(-2.0); });
}

void CTabLoop::OnFineUp(wxSpinEvent&)
{
    Edit([](CStrokeEdit& e) { e.DetuneShortLoop(+0.1); });
}

void CTabLoop::OnFineDown(wxSpinEvent&)
{
    Edit([](CStrokeEdit& e) { e.DetuneShortLoop(-0.1); });
}

void CTabLoop::OnShortReset(wxCommandEvent&)
{
    // The nominal length is also what ApplyTo falls back on when it cannot fit a target to whole
    // cycles.
    Edit([](CStrokeEdit& e) { e.SetNominalShortLoop(); });
}

// --- Stop and fade-out ----------------------------------------------------------------------

void CTabLoop::OnStopTime(wxCommandEvent& event)
{
    AppUpdateUI();
    int frames = 0;
    if (TypedFrames(dynamic_cast<wxTextCtrl*>(event.GetEventObject()), frames))
        Edit([frames](CStrokeEdit& e) {
            // A stop typed at or beyond the end is ignored.
            if (frames < e.GetEndFrame())
                e.SetStop(frames);
        });
}

void CTabLoop::OnStopScroll(wxScrollEvent& event)
{
    Edit([&event](CStrokeEdit& e) { e.SetStop(SliderValue(event, e.GetEndFrame())); });
}

void CTabLoop::OnStopUp(wxSpinEvent&)
{
    AddToStrokeParam(SP::kStop, +1000, kPositions);
}

void CTabLoop::OnStopDown(wxSpinEvent&)
{
    AddToStrokeParam(SP::kStop, -1000, kPositions);
}

void CTabLoop::OnFadeOutEnable(wxCommandEvent& event)
{
    SetSelectedFlag(SP::kFadeOutEnable, event.IsChecked());
}

void CTabLoop::OnFadeOutTime(wxCommandEvent& event)
{
    AppUpdateUI();
    int frames = 0;
    const std::shared_ptr<VAudio::CAStroke>& preview = GetPreviewStroke();
    // A fade-out shorter than one second.
    if (preview && TypedFrames(dynamic_cast<wxTextCtrl*>(event.GetEventObject()), frames) && frames >= 0 &&
        frames < preview->GetRate())
        Edit([frames](CStrokeEdit& e) { e.SetFadeOutLength(frames); });
}

void CTabLoop::OnFadeOutScroll(wxScrollEvent& event)
{
    Project::CProject* project = CurrentProject();
    const auto* slider = dynamic_cast<const wxSlider*>(event.GetEventObject());
    if (!project || !project->HasFocus() || Span(slider) <= 0)
        return;
    Project::CSyncScope scope(project);
    Project::CStroke* stroke = project->GetFocusedStroke();
    // The exact inverse of the slider formula in RefreshControls. It sets the parameter itself in
    // double, so it is not cut to whole frames as SliderValue would do.
    const double length =
        static_cast<double>(slider->GetValue() - slider->GetMin()) * kFadeOutMaximum / Span(slider);
    project->SetStrokeParamAs(stroke, SP::kFadeOutLength, Like(*stroke, SP::kFadeOutLength, length), kPlain);
}

void CTabLoop::OnFadeOutUp(wxSpinEvent&)
{
    AddToStrokeParam(SP::kFadeOutLength, +100, kPlain);
}

void CTabLoop::OnFadeOutDown(wxSpinEvent&)
{
    AddToStrokeParam(SP::kFadeOutLength, -100, kPlain);
}

// --- Loop decay ---------------------------------------------------------------------------

void CTabLoop::ApplyLoopDecay()
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    // A decay outside the page's range (read from an old file) is taken at the nearest end.
    const double hi = std::clamp(project->GetLoopDecayHi(), kShortestDecay, kLongestDecay);
    const double lo = std::clamp(project->GetLoopDecayLo(), kShortestDecay, kLongestDecay);
    // The factor from one key to the next, so that the decay changes evenly by ear across the
    // keyboard. If the two keys were 24 apart, with 1 s low and 4 s high, the factor would be
    // about 1.059 and the key halfway would get 2 s.
    const double ratio = std::pow(hi / lo, 1.0 / (kDecayHighKey - kDecayLowKey));
    Project::CSyncScope scope(project);
    for (auto z = project->ZonesBegin(); z != project->ZonesEnd(); ++z) {
        const int key = (*z)->GetParam(ZP::kRootKey).AsInt();
        // Beyond the two keys the decay stays flat at the nearer end. At the low key the exponent
        // is 0 and gives the low decay, so there is no step at the border.
        const double decay = key < kDecayLowKey    ? lo
                             : key > kDecayHighKey ? hi
                                                   : lo * std::pow(ratio, key - kDecayLowKey);
        for (auto s = (*z)->StrokesBeginConst(); s != (*z)->StrokesEndConst(); ++s) {
            // The decay goes by the zone's root key, so the strokes of one zone share it. The
            // strokes' own switches are turned on as well, which is why this belongs to an enabled
            // instrument decay.
            project->SetStrokeParamAs(s->get(), SP::kLoopDecay, Like(**s, SP::kLoopDecay, decay), kPlain);
            project->SetStrokeParamAs(s->get(), SP::kLoopDecayEnabled, Like(**s, SP::kLoopDecayEnabled, 1),
                                      kPlain);
        }
    }
}

void CTabLoop::OnDecayEnable(wxCommandEvent& event)
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    // One change, so one step of undo.
    Project::CSyncScope scope(project);
    project->SetInstrumentParamScoped(IP::kLoopDecayEnabled, Project::ParamValue::Bool(event.IsChecked()));
    if (event.IsChecked()) {
        ApplyLoopDecay();
        return;
    }
    // Switching off clears the strokes' switches but leaves their decay values; switching on again
    // calculates them anew.
    for (auto z = project->ZonesBegin(); z != project->ZonesEnd(); ++z)
        for (auto s = (*z)->StrokesBeginConst(); s != (*z)->StrokesEndConst(); ++s)
            project->SetStrokeParamAs(s->get(), SP::kLoopDecayEnabled, Like(**s, SP::kLoopDecayEnabled, 0),
                                      kPlain);
}

void CTabLoop::SetDecay(int instrumentParam, double seconds)
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    Project::CSyncScope scope(project);
    const Project::ParamValue& current = project->GetInstrumentParam(instrumentParam);
    // An equal value is not written, but the strokes are still worked out again below, which also
    // brings strokes into line that had other values.
    if (seconds != current.GetNumber())
        project->SetInstrumentParamScoped(instrumentParam, Project::ParamValue(current.GetType(), seconds));
    ApplyLoopDecay();
}

void CTabLoop::StepDecay(int instrumentParam, bool up)
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    const double value = project->GetInstrumentParam(instrumentParam).GetNumber();
    // One step is the factor between two slider positions, held within the limits. With a factor
    // of 1.05, 2 s goes up to 2.1 s and a step down returns to 2 s.
    SetDecay(instrumentParam, up ? std::min(kLongestDecay, value * m_decayStep)
                                 : std::max(kShortestDecay, value * m_decayStepInverse));
}

void CTabLoop::OnDecayHiScroll(wxScrollEvent& event)
{
    Project::CProject* project = CurrentProject();
    const double decay = DecayAtPosition(event.GetPosition());
    // The slider reports positions repeatedly while it is dragged; comparing first saves a pass
    // over the strokes of the instrument.
    if (project && decay != project->GetLoopDecayHi())
        SetDecay(IP::kLoopDecayHi, decay);
}

void CTabLoop::OnDecayLoScroll(wxScrollEvent& event)
{
    Project::CProject* project = CurrentProject();
    const double decay = DecayAtPosition(event.GetPosition());
    if (project && decay != project->GetLoopDecayLo())
        SetDecay(IP::kLoopDecayLo, decay);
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
    ApplyLoopDecay();
}

// --- Apply Loop ---------------------------------------------------------------------------

void CTabLoop::AddNote(Project::CProject& project, const Project::CStroke& stroke, wxString& list)
{
    const Project::CZone* zone = project.GetZoneOfStroke(stroke.GetGlobalId());
    // A stroke outside the zones has no root key to name it by, so it does not appear in the
    // report.
    if (!zone)
        return;
    if (!list.empty())
        list += ", ";
    // Notes are listed once per stroke, so a zone with two affected strokes appears twice.
    list += Kestor::Product::NoteName(zone->GetParam(ZP::kRootKey).AsInt());
}

wxString CTabLoop::ReportText(const SApplyReport& report)
{
    // Sections without notes are left out and the gap is added only between two sections. With
    // nothing to report the text stays empty, and OnApplyAll then shows no message.
    wxString text;
    if (!report.moved.empty())
        text += "Could not apply settings for note(s):\n\n" + report.moved +
                "\n\nMoved loops (and altered lengths)...";
    if (!report.cycles.empty()) {
        if (!text.empty())
            text += "\n\n\n";
        text += "Could not determine cycle time for note(s):\n\n" + report.cycles +
                "\n\nReverted to nominal loop lengths...";
    }
    if (!report.kept.empty()) {
        if (!text.empty())
            text += "\n\n\n";
        text += "Too short for the loop, kept as they were, note(s):\n\n" + report.kept;
    }
    return text;
}

void CTabLoop::RestoreStroke(Project::CProject& project, Project::CStroke& stroke,
                             const Project::CStroke& saved)
{
    std::vector<int> changed;
    // Only parameters that differ are written, so strokes the job had not reached before Cancel
    // cause no changes.
    saved.DiffParams(stroke, changed);
    // Each value told to the views as a change, then put back exactly as the
    // sample held it (its positions' checks aside).
    for (int id : changed) {
        project.SetStrokeParamAs(&stroke, id, saved.GetParam(id), kPlain);
        stroke.GetStoredParams().Set(id, saved.GetParam(id));
    }
}

// Works in three stages: it calculates where the loop or stop would lie in the target, gives up
// before writing if that does not fit, then writes and checks the place the project really gave
// the loop. False means the target kept its settings; true means they were applied, perhaps moved
// or with a nominal length.
bool CTabLoop::ApplyTo(Project::CProject& project, Project::CStroke& target, const Project::CStroke& before,
                       const Project::CStroke& source, CStrokeEdit& sourceEdit, int variationPercent,
                       SApplyReport& report)
{
    // OnApplyAll has made sure of the preview before it starts.
    const VAudio::CAStroke& preview = *GetPreviewStroke();
    // The varied long length, drawn for every target.
    const int r = static_cast<int>(m_random() % 100) - 50;
    // Scales the random number so that the variation is the largest deviation in percent. At 25%
    // the factor is 0.5, and a length of 10000 becomes 7500 for -50 and 12450 for 49.
    const double f = 2.0 * variationPercent / 100.0;
    const double effective = preview.GetLoopLengthFrames();
    int length = static_cast<int>(std::trunc(effective + effective * r * f / 100.0));
    int start = preview.GetLoopStartFrame();

    // The target at 35002 Hz, so that its frames are those of the focused sample.
    std::shared_ptr<VAudio::CAStroke> clone = VAudio::CloneCurrentStroke(project, target, "TabLoop-ApplyAll");
    // A target that cannot be cloned is passed over without an entry in the report.
    if (!clone)
        return false;
    VAudio::SRenderSettings settings;
    settings.resampleMode = 0;
    clone->SetRenderSettings(settings);
    CStrokeEdit edit(&project, clone);
    const int end = clone->GetEndFrame();

    const bool loop = Flag(source, SP::kLoopEnabled);
    const bool shortLoop = Flag(source, SP::kShortLoopEnabled);
    bool moved = false;
    bool fits = true;
    int stop = sourceEdit.GetStopFrame();
    const double pitch = preview.GetNominalPitch();
    // The length of one cycle in frames, at 440 Hz when the focused sample has no usable pitch.
    const double period = preview.GetRate() / (pitch > 0 ? pitch : 440.0);
    // One cycle or more, so the later check of the placed loop does not test an empty one.
    const double cycles = std::max(1.0, source.GetParam(SP::kLoopCyclesShort).GetNumber());
    if (loop && shortLoop) {
        // Two periods more than the loop itself leave room for fitting it. With 8 cycles of 100
        // frames the span is 1000; a start at 5200 in a target of 6000 frames moves back to 5000.
        const double span = (source.GetParam(SP::kLoopCyclesShort).GetNumber() + 2) * period;
        if (start + span > end) {
            start = static_cast<int>(std::trunc(end - span));
            moved = true;
        }
        // A negative start means that the target is shorter than the whole span.
        fits = start >= 0;
    } else if (loop) {
        // Added in 64 bits, since the sum of two large frame numbers could overflow an int.
        if (static_cast<int64_t>(length) + start > end) {
            // The loop keeps its length and moves back if it can: end 10000 and length 4000 give
            // the start 5999. A loop longer than the target is cut instead: length 12000 gives
            // start 1 and length 9998.
            if (end - 1 - length < 0) {
                start = 1;
                length = end - 2;
            } else {
                start = end - 1 - length;
            }
            moved = true;
        }
        // Tested even when nothing was moved, because the random variation alone can make a loop
        // too short.
        fits = length >= CStrokeEdit::kMinLongLoopFrames;
    } else {
        // Without a loop only the stop has to fit; it is drawn back to the target's end.
        if (end < stop) {
            stop = end;
            moved = true;
        }
        fits = end >= 1;
    }
    // Nothing has been written to the target up to this point, so there is nothing to restore.
    if (!fits) {
        AddNote(project, target, report.kept);
        return false;
    }

    // Source and target hold the same parameter, so its value goes over with its type and needs no
    // conversion.
    project.SetStrokeParamAs(&target, SP::kShortLoopEnabled, source.GetParam(SP::kShortLoopEnabled), kPlain);
    project.SetStrokeParamAs(&target, SP::kLoopEnabled, source.GetParam(SP::kLoopEnabled), kPlain);
    if (loop) {
        edit.SetLoopStart(start);
        // The project keeps the loop start after the second start: a loop
        // placed later still ends before the end, or the sample keeps its own.
        const int placed = clone->ToFrame(target.GetParam(SP::kLoopStart).GetNumber());
        // If 5000 was wanted but the start landed at 5600 in a target of 9000 frames, a length of
        // 4000 shrinks to 3399 and the loop ends at 8999. A short loop keeps its cycles and must
        // fit as it is, now without the two spare periods.
        if (placed > start) {
            length = std::min(length, end - 1 - placed);
            fits = shortLoop ? placed + cycles * period <= end : length >= CStrokeEdit::kMinLongLoopFrames;
            if (!fits) {
                // The switches and the start are already written here, so leaving needs the saved
                // copy.
                RestoreStroke(project, target, before);
                AddNote(project, target, report.kept);
                return false;
            }
        }
        if (shortLoop) {
            project.SetStrokeParamAs(&target, SP::kLoopXFadeShort, source.GetParam(SP::kLoopXFadeShort),
                                     kPlain);
            // If no whole number of cycles can be found, the loop gets its nominal length and the
            // note is reported, but the target still counts as done.
            if (!edit.SnapShortLoopToCycles(false)) {
                edit.SetNominalShortLoop();
                AddNote(project, target, report.cycles);
            }
        } else {
            edit.SetLoopLengthLong(length);
            // The cross-fade is taken over unvaried; the random variation concerns the length
            // alone.
            edit.SetLoopXFadeLengthLong(sourceEdit.GetLoopXFadeLongFrames());
        }
        project.SetStrokeParamAs(&target, SP::kLoopXFModeLong, source.GetParam(SP::kLoopXFModeLong), kPlain);
    } else {
        // Without a loop the stop and the fade-out take the place of the loop settings.
        edit.SetStop(stop);
        edit.SetFadeOutLength(sourceEdit.GetFadeOutFrames());
    }
    // Noted only after success, so a target kept as it was is not listed as moved as well.
    if (moved)
        AddNote(project, target, report.moved);
    return true;
}

void CTabLoop::OnApplyAll(wxCommandEvent&)
{
    Project::CProject* project = CurrentProject();
    const std::shared_ptr<VAudio::CAStroke> preview = GetPreviewStroke();
    // The progress panel lets events through during the job, so m_applying stops a second click
    // from starting another job inside the first.
    if (!project || !project->HasFocus() || !preview || m_applying)
        return;
    const Project::CStroke* source = project->GetStroke(preview->GetStrokeId());
    if (!source)
        return;
    m_applying = true;
    Progress::CProgress* sink = GetProgressSink();
    IProjectUI* ui = CProjectManager::CurrentUI();
    // Limited again to the range of the control, with no variation when the control does not
    // exist.
    const int variation = m_variation ? std::clamp(m_variation->GetValue(), 0, 99) : 0;
    // A fresh seed per run gives other lengths when the command is repeated, though two runs
    // within the same second draw the same ones.
    m_random.seed(static_cast<unsigned>(std::time(nullptr)));

    // The strokes in zone order, each as it was: Cancel puts them back.
    std::vector<int> ids;
    // Both lists run in step: entry i of one belongs to entry i of the other. Ids are kept instead
    // of pointers, so each stroke is looked up again when its turn comes.
    std::vector<std::unique_ptr<Project::CStroke>> before;
    for (auto z = project->ZonesBegin(); z != project->ZonesEnd(); ++z)
        for (auto s = (*z)->StrokesBeginConst(); s != (*z)->StrokesEndConst(); ++s) {
            ids.push_back((*s)->GetGlobalId());
            before.push_back(std::make_unique<Project::CStroke>(**s));
        }

    SApplyReport report;
    bool cancelled = false;
    {
        // Busy before the window first takes events: a command clicked
        // from then on waits for the end.
        CBusyState::CHold busy = CProjectManager::HoldBusy();
        // Every sample changes while the window shows them as they were:
        // the progress panel's Cancel stays live while the other controls
        // take no click.
        std::unique_ptr<Progress::CProgress::CYieldScope> yield;
        std::unique_ptr<Progress::CProgress::CCancelScope> cancelable;
        if (sink) {
            yield = std::make_unique<Progress::CProgress::CYieldScope>(true);
            cancelable = std::make_unique<Progress::CProgress::CCancelScope>();
            sink->SetText(kApplyText);
            sink->SetPercent(0);
        }
        {
            // One change: one sync, one step of undo, delivered as the job
            // ends, before the window takes another event.
            Project::CSyncScope scope(project, 1);
            // One editor for the whole job is enough, because the source is skipped below and so
            // keeps its values.
            CStrokeEdit sourceEdit(project, preview);
            const int total = static_cast<int>(ids.size());
            for (int i = 0; i < total; ++i) {
                Project::CStroke* target = project->GetStroke(ids[static_cast<size_t>(i)]);
                // A stroke that is no longer found is skipped, and so is the source, which would
                // otherwise get a varied length of its own.
                if (target && target->GetGlobalId() != source->GetGlobalId())
                    ApplyTo(*project, *target, *before[static_cast<size_t>(i)], *source, sourceEdit,
                            variation, report);
                // Counts finished strokes, so the last one brings 100. A true result means Cancel,
                // which counts even after the last stroke.
                if (sink && sink->SetPercent((i + 1) * 100 / total)) {
                    cancelled = true;
                    break;
                }
            }
            // Done while the scope is still open, so the changes and their return reach the views
            // together as one change.
            if (cancelled)
                for (size_t i = 0; i < ids.size(); ++i)
                    if (Project::CStroke* stroke = project->GetStroke(ids[i]))
                        RestoreStroke(*project, *stroke, *before[i]);
        }
        // The scope has closed by now, so commands that waited find the project in its final
        // state.
        busy.Release();
        if (sink) {
            sink->SetText(cancelled ? kApplyCancelled : kApplyDone);
            // Ends the use of Cancel once the outcome is on display.
            cancelable.reset();
        }
    }
    // Cleared before the message, so the command is free again by the time the user reads it.
    m_applying = false;
    const wxString text = ReportText(report);
    // After a cancelled job the report would describe changes that have been taken back, so it is
    // not shown.
    if (!cancelled && ui && !text.empty())
        ui->ShowMessage("Apply Loop", text, EMessageIcon::kInformation);
}
