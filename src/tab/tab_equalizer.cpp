// The "Equalizer" page.
#include "tab/tab_equalizer.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "audio/audio_stroke.h"
#include "framework/progress.h"
#include "keyboard/top_panel.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_descriptor.h"
#include "project/sync_scope.h"
#include "tab/tab_equalizer_graph.h"
#include "widgets/spin_ctrl.h"
#include "widgets/spin_ctrl_db.h"
#include "widgets/spin_ctrl_ex.h"

// Registers the class with the wxWidgets run-time type system so that it can be created by name,
// which needs the constructor without arguments. The actual window is made later, by Create.
wxIMPLEMENT_DYNAMIC_CLASS(CTabEqualizer, CTabBase);

// clang-format off
wxBEGIN_EVENT_TABLE(CTabEqualizer, CTabBase)
    EVT_SPINCTRLEX_CHANGED_ID(XRCID("ID_SPIN_ZONEEQ_LOWCUT_FREQ"), CTabEqualizer::OnZoneControl)
    EVT_CHECKBOX(XRCID("ID_CHECKBOX_ZONEEQ_LOWCUT_ENABLE"), CTabEqualizer::OnZoneControl)
    EVT_SPINCTRLDB_CHANGED_ID(XRCID("ID_SPIN_ZONEEQ_BAND1_GAIN"), CTabEqualizer::OnZoneControl)
    EVT_SPINCTRLDB_CHANGED_ID(XRCID("ID_SPIN_ZONEEQ_BAND2_GAIN"), CTabEqualizer::OnZoneControl)
    EVT_SPINCTRLDB_CHANGED_ID(XRCID("ID_SPIN_ZONEEQ_BAND3_GAIN"), CTabEqualizer::OnZoneControl)
    EVT_SPINCTRL_CHANGED_ID(XRCID("ID_SPIN_ZONEEQ_BAND1_Q"), CTabEqualizer::OnZoneControl)
    EVT_SPINCTRL_CHANGED_ID(XRCID("ID_SPIN_ZONEEQ_BAND2_Q"), CTabEqualizer::OnZoneControl)
    EVT_SPINCTRL_CHANGED_ID(XRCID("ID_SPIN_ZONEEQ_BAND3_Q"), CTabEqualizer::OnZoneControl)
    EVT_SPINCTRLEX_CHANGED_ID(XRCID("ID_SPIN_ZONEEQ_BAND1_FREQ"), CTabEqualizer::OnZoneControl)
    EVT_SPINCTRLEX_CHANGED_ID(XRCID("ID_SPIN_ZONEEQ_BAND2_FREQ"), CTabEqualizer::OnZoneControl)
    EVT_SPINCTRLEX_CHANGED_ID(XRCID("ID_SPIN_ZONEEQ_BAND3_FREQ"), CTabEqualizer::OnZoneControl)
    EVT_CHECKBOX(XRCID("ID_CHECKBOX_ZONEEQ_BAND1_ENABLE"), CTabEqualizer::OnZoneControl)
    EVT_CHECKBOX(XRCID("ID_CHECKBOX_ZONEEQ_BAND2_ENABLE"), CTabEqualizer::OnZoneControl)
    EVT_CHECKBOX(XRCID("ID_CHECKBOX_ZONEEQ_BAND3_ENABLE"), CTabEqualizer::OnZoneControl)
    EVT_SPINCTRLEX_CHANGED_ID(XRCID("ID_SPIN_ZONEEQ_HICUT_FREQ"), CTabEqualizer::OnZoneControl)
    EVT_CHECKBOX(XRCID("ID_CHECKBOX_ZONEEQ_HICUT_ENABLE"), CTabEqualizer::OnZoneControl)
    EVT_CHECKBOX(XRCID("ID_CHECKBOX_ZONEEQ_BAND1_VARGAIN_ENABLE"), CTabEqualizer::OnZoneControl)
    EVT_CHECKBOX(XRCID("ID_CHECKBOX_ZONEEQ_BAND2_VARGAIN_ENABLE"), CTabEqualizer::OnZoneControl)
    EVT_CHECKBOX(XRCID("ID_CHECKBOX_ZONEEQ_BAND3_VARGAIN_ENABLE"), CTabEqualizer::OnZoneControl)
    EVT_CHECKBOX(XRCID("ID_CHECKBOX_STEREOIMAGE_ENABLE"), CTabEqualizer::OnZoneControl)
    EVT_SPINCTRL_CHANGED_ID(XRCID("ID_SPIN_STEREOIMAGE_LEFT"), CTabEqualizer::OnZoneControl)
    EVT_SPINCTRL_CHANGED_ID(XRCID("ID_SPIN_STEREOIMAGE_RIGHT2LEFT"), CTabEqualizer::OnZoneControl)
    EVT_SPINCTRL_CHANGED_ID(XRCID("ID_SPIN_STEREOIMAGE_LEFT2RIGHT"), CTabEqualizer::OnZoneControl)
    EVT_SPINCTRL_CHANGED_ID(XRCID("ID_SPIN_STEREOIMAGE_RIGHT"), CTabEqualizer::OnZoneControl)
    EVT_SPINCTRLEX_CHANGED_ID(XRCID("ID_SPIN_DOCEQ_LOWCUT_FREQ"), CTabEqualizer::OnInstrumentControl)
    EVT_CHECKBOX(XRCID("ID_CHECKBOX_DOCEQ_LOWCUT_ENABLE"), CTabEqualizer::OnInstrumentControl)
    EVT_SPINCTRLDB_CHANGED_ID(XRCID("ID_SPIN_DOCEQ_BAND1_GAIN"), CTabEqualizer::OnInstrumentControl)
    EVT_SPINCTRLDB_CHANGED_ID(XRCID("ID_SPIN_DOCEQ_BAND2_GAIN"), CTabEqualizer::OnInstrumentControl)
    EVT_SPINCTRLEX_CHANGED_ID(XRCID("ID_SPIN_DOCEQ_BAND1_FREQ"), CTabEqualizer::OnInstrumentControl)
    EVT_SPINCTRLEX_CHANGED_ID(XRCID("ID_SPIN_DOCEQ_BAND2_FREQ"), CTabEqualizer::OnInstrumentControl)
    EVT_SPINCTRL_CHANGED_ID(XRCID("ID_SPIN_DOCEQ_BAND1_Q"), CTabEqualizer::OnInstrumentControl)
    EVT_SPINCTRL_CHANGED_ID(XRCID("ID_SPIN_DOCEQ_BAND2_Q"), CTabEqualizer::OnInstrumentControl)
    EVT_CHECKBOX(XRCID("ID_CHECKBOX_DOCEQ_BAND1_ENABLE"), CTabEqualizer::OnInstrumentControl)
    EVT_CHECKBOX(XRCID("ID_CHECKBOX_DOCEQ_BAND2_ENABLE"), CTabEqualizer::OnInstrumentControl)
    EVT_SPIN_UP(XRCID("ID_SPINBUTTON_ZONEEQ_BAND1_VARGAIN_ATTACK"), CTabEqualizer::OnTimeSpin)
    EVT_SPIN_DOWN(XRCID("ID_SPINBUTTON_ZONEEQ_BAND1_VARGAIN_ATTACK"), CTabEqualizer::OnTimeSpin)
    EVT_SPIN_UP(XRCID("ID_SPINBUTTON_ZONEEQ_BAND2_VARGAIN_ATTACK"), CTabEqualizer::OnTimeSpin)
    EVT_SPIN_DOWN(XRCID("ID_SPINBUTTON_ZONEEQ_BAND2_VARGAIN_ATTACK"), CTabEqualizer::OnTimeSpin)
    EVT_SPIN_UP(XRCID("ID_SPINBUTTON_ZONEEQ_BAND3_VARGAIN_ATTACK"), CTabEqualizer::OnTimeSpin)
    EVT_SPIN_DOWN(XRCID("ID_SPINBUTTON_ZONEEQ_BAND3_VARGAIN_ATTACK"), CTabEqualizer::OnTimeSpin)
    EVT_SPIN_UP(XRCID("ID_SPINBUTTON_ZONEEQ_BAND1_VARGAIN_ATTACK_TRANSPORT"), CTabEqualizer::OnTimeSpin)
    EVT_SPIN_DOWN(XRCID("ID_SPINBUTTON_ZONEEQ_BAND1_VARGAIN_ATTACK_TRANSPORT"), CTabEqualizer::OnTimeSpin)
    EVT_SPIN_UP(XRCID("ID_SPINBUTTON_ZONEEQ_BAND2_VARGAIN_ATTACK_TRANSPORT"), CTabEqualizer::OnTimeSpin)
    EVT_SPIN_DOWN(XRCID("ID_SPINBUTTON_ZONEEQ_BAND2_VARGAIN_ATTACK_TRANSPORT"), CTabEqualizer::OnTimeSpin)
    EVT_SPIN_UP(XRCID("ID_SPINBUTTON_ZONEEQ_BAND3_VARGAIN_ATTACK_TRANSPORT"), CTabEqualizer::OnTimeSpin)
    EVT_SPIN_DOWN(XRCID("ID_SPINBUTTON_ZONEEQ_BAND3_VARGAIN_ATTACK_TRANSPORT"), CTabEqualizer::OnTimeSpin)
    EVT_SPIN_UP(XRCID("ID_SPINBUTTON_ZONEEQ_BAND1_VARGAIN_DECAY"), CTabEqualizer::OnTimeSpin)
    EVT_SPIN_DOWN(XRCID("ID_SPINBUTTON_ZONEEQ_BAND1_VARGAIN_DECAY"), CTabEqualizer::OnTimeSpin)
    EVT_SPIN_UP(XRCID("ID_SPINBUTTON_ZONEEQ_BAND2_VARGAIN_DECAY"), CTabEqualizer::OnTimeSpin)
    EVT_SPIN_DOWN(XRCID("ID_SPINBUTTON_ZONEEQ_BAND2_VARGAIN_DECAY"), CTabEqualizer::OnTimeSpin)
    EVT_SPIN_UP(XRCID("ID_SPINBUTTON_ZONEEQ_BAND3_VARGAIN_DECAY"), CTabEqualizer::OnTimeSpin)
    EVT_SPIN_DOWN(XRCID("ID_SPINBUTTON_ZONEEQ_BAND3_VARGAIN_DECAY"), CTabEqualizer::OnTimeSpin)
    EVT_SPIN_UP(XRCID("ID_SPINBUTTON_ZONEEQ_BAND1_VARGAIN_DECAY_TRANSPORT"), CTabEqualizer::OnTimeSpin)
    EVT_SPIN_DOWN(XRCID("ID_SPINBUTTON_ZONEEQ_BAND1_VARGAIN_DECAY_TRANSPORT"), CTabEqualizer::OnTimeSpin)
    EVT_SPIN_UP(XRCID("ID_SPINBUTTON_ZONEEQ_BAND2_VARGAIN_DECAY_TRANSPORT"), CTabEqualizer::OnTimeSpin)
    EVT_SPIN_DOWN(XRCID("ID_SPINBUTTON_ZONEEQ_BAND2_VARGAIN_DECAY_TRANSPORT"), CTabEqualizer::OnTimeSpin)
    EVT_SPIN_UP(XRCID("ID_SPINBUTTON_ZONEEQ_BAND3_VARGAIN_DECAY_TRANSPORT"), CTabEqualizer::OnTimeSpin)
    EVT_SPIN_DOWN(XRCID("ID_SPINBUTTON_ZONEEQ_BAND3_VARGAIN_DECAY_TRANSPORT"), CTabEqualizer::OnTimeSpin)
    EVT_BUTTON(XRCID("ID_BUTTON_APPLY_ZONE_BAND1_ON_ALL"), CTabEqualizer::ApplyBandToAll)
    EVT_BUTTON(XRCID("ID_BUTTON_APPLY_ZONE_BAND2_ON_ALL"), CTabEqualizer::ApplyBandToAll)
    EVT_BUTTON(XRCID("ID_BUTTON_APPLY_ZONE_BAND3_ON_ALL"), CTabEqualizer::ApplyBandToAll)
wxEND_EVENT_TABLE();
// clang-format on

namespace {

namespace ZP = Project::ZoneParam;
namespace IP = Project::InstrumentParam;

// The zone parameters of each band, in band order.
constexpr int kBandGain[3] = {ZP::kEqMidGain0, ZP::kEqMidGain1, ZP::kEqMidGain2};
constexpr int kBandFreq[3] = {ZP::kEqMidFreq0, ZP::kEqMidFreq1, ZP::kEqMidFreq2};
constexpr int kBandQ[3] = {ZP::kEqMidQ0, ZP::kEqMidQ1, ZP::kEqMidQ2};
constexpr int kBandEnable[3] = {ZP::kEqMidEnable0, ZP::kEqMidEnable1, ZP::kEqMidEnable2};
constexpr int kBandTimeEnable[3] = {ZP::kEqMidVarGainEn0, ZP::kEqMidVarGainEn1, ZP::kEqMidVarGainEn2};
constexpr int kBandAttack[3] = {ZP::kEqMidVarGainAtcTime0, ZP::kEqMidVarGainAtcTime1, ZP::kEqMidVarGainAtcTime2};
constexpr int kBandDecay[3] = {ZP::kEqMidVarGainDcyTime0, ZP::kEqMidVarGainDcyTime1, ZP::kEqMidVarGainDcyTime2};
// The global bands' arrays are indexed from 0 like the zone ones, so slot i here, in m_globalGain
// and in its sibling arrays must mean the same band.
constexpr int kGlobalGain[2] = {IP::kEqMidGain0, IP::kEqMidGain1};
constexpr int kGlobalFreq[2] = {IP::kEqMidFreq0, IP::kEqMidFreq1};
constexpr int kGlobalQ[2] = {IP::kEqMidQ0, IP::kEqMidQ1};
constexpr int kGlobalEnable[2] = {IP::kEqMidEnable0, IP::kEqMidEnable1};
constexpr int kImaging[4] = {ZP::kImagingL, ZP::kImagingR2L, ZP::kImagingL2R, ZP::kImagingR};

// The zone parameters refreshed by a sync, in their order.
constexpr int kZoneRefreshOrder[] = {12, 13, 16, 17, 25, 14, 15, 24, 18, 19, 26, 20, 21, 27, 31, 32, 33, 22, 23};

// Builds a control's layout name from a pattern holding one %d. The number counts from 1, so
// "ID_SPIN_ZONEEQ_BAND%d_GAIN" with 2 gives "ID_SPIN_ZONEEQ_BAND2_GAIN", the control kept in slot
// 1.
wxString Id(const char* pattern, int band)
{
    return wxString::Format(pattern, band);
}

// Reads a switch stored as a number: any value other than 0 counts as on.
bool On(const Project::ParamValue& value)
{
    return value.GetNumber() != 0;
}

} // namespace

CTabEqualizer::CTabEqualizer() : CTabBase(kPageEqualizer, "Equalizer") {}

// The base window has to exist before CreateControls runs, because the layout is loaded into this
// page and the controls are then looked up in it. Until then every control pointer is null.
bool CTabEqualizer::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    CTabBase::Create(parent, id, pos, size, style);
    CreateControls();
    return true;
}

// The four imaging amounts share one setup: 0 to 2 in steps of 0.1. The limits go in before
// SetUnit, because that call sizes the field by its widest value.
void CTabEqualizer::ConfigureImagingSpin(CSpinCtrlDouble* spin)
{
    if (!spin)
        return;
    spin->SetMin(0.0);
    spin->SetMax(2.0);
    spin->SetStep(0.1);
    // Shows the value again with the unit and sizes the field for the widest value.
    spin->SetUnit("x", false);
}

// Loads the layout, then looks up each control by name and keeps a plain pointer to it. The event
// table binds handlers by the same names, so renaming a control means changing both places. The
// lambdas give each kind of control its limits and pass a null result through, which is why the
// rest of the page tests pointers before using them.
void CTabEqualizer::CreateControls()
{
    LoadLayoutPanel("ID_BASE_SAMPLIB_EQ_VIEW", "CTabEqualizer::CreateControls");
    auto freq = [this](const wxString& id, double min, double max) {
        auto* spin = FindControl<CSpinCtrlFreq>(id.c_str(), "CSpinCtrlFreq");
        if (spin) {
            spin->SetMin(min);
            spin->SetMax(max);
            // The current value is written back once both limits are in place, so that it is set
            // under the new range.
            spin->SetValue(spin->GetValue());
        }
        return spin;
    };
    auto gain = [this](const wxString& id) {
        auto* spin = FindControl<CSpinCtrldB>(id.c_str(), "CSpinCtrldB");
        if (spin) {
            spin->SetMin(-24.0);
            spin->SetMax(24.0);
        }
        return spin;
    };
    auto q = [this](const wxString& id) {
        auto* spin = FindControl<CSpinCtrlDouble>(id.c_str(), "CSpinCtrlDouble");
        if (spin) {
            spin->SetMin(0.5);
            spin->SetMax(10.0);
            spin->SetStep(0.25);
        }
        return spin;
    };
    auto check = [this](const wxString& id) { return FindControl<wxCheckBox>(id.c_str(), "wxCheckBox"); };

    m_topPanel = FindControl<CTopPanel>("ID_SAMPLIB_STYLE_TOPPANEL", "CTopPanel");
    m_zoneLowCutFreq = freq("ID_SPIN_ZONEEQ_LOWCUT_FREQ", 20, 1000);
    m_zoneLowCutEnable = check("ID_CHECKBOX_ZONEEQ_LOWCUT_ENABLE");
    for (int n = 1; n <= kZoneBands; ++n) {
        // Layout names count bands from 1 and the arrays from 0: n = 3 reads the BAND3 names and
        // fills slot 2.
        const size_t i = static_cast<size_t>(n - 1);
        m_zoneEnable[i] = check(Id("ID_CHECKBOX_ZONEEQ_BAND%d_ENABLE", n));
        m_zoneGain[i] = gain(Id("ID_SPIN_ZONEEQ_BAND%d_GAIN", n));
        m_zoneQ[i] = q(Id("ID_SPIN_ZONEEQ_BAND%d_Q", n));
        m_zoneFreq[i] = freq(Id("ID_SPIN_ZONEEQ_BAND%d_FREQ", n), 25, 15000);
        m_timeEnable[i] = check(Id("ID_CHECKBOX_ZONEEQ_BAND%d_VARGAIN_ENABLE", n));
        // The string made by Id lives until the end of this statement, so the pointer from c_str()
        // holds for the lookup but must not be kept.
        m_attackText[i] = FindControl<wxTextCtrl>(Id("ID_TEXTCTRL_ZONEEQ_BAND%d_VARGAIN_ATTACK", n).c_str(),
                                                  "wxTextCtrl");
        m_decayText[i] = FindControl<wxTextCtrl>(Id("ID_TEXTCTRL_ZONEEQ_BAND%d_VARGAIN_DECAY", n).c_str(),
                                                 "wxTextCtrl");
        auto button = [this, n](const char* pattern) {
            return FindControl<wxSpinButton>(Id(pattern, n).c_str(), "wxSpinButton");
        };
        m_attackFine[i] = button("ID_SPINBUTTON_ZONEEQ_BAND%d_VARGAIN_ATTACK");
        m_decayFine[i] = button("ID_SPINBUTTON_ZONEEQ_BAND%d_VARGAIN_DECAY");
        // The buttons named _TRANSPORT are the coarse ones: OnTimeSpin moves the time by 0.05 s
        // for them and by 0.005 s for the pair above.
        m_attackCoarse[i] = button("ID_SPINBUTTON_ZONEEQ_BAND%d_VARGAIN_ATTACK_TRANSPORT");
        m_decayCoarse[i] = button("ID_SPINBUTTON_ZONEEQ_BAND%d_VARGAIN_DECAY_TRANSPORT");
        m_applyAll[i] = FindControl<wxButton>(Id("ID_BUTTON_APPLY_ZONE_BAND%d_ON_ALL", n).c_str(), "wxButton");
    }
    m_zoneHiCutFreq = freq("ID_SPIN_ZONEEQ_HICUT_FREQ", 2000, 20000);
    m_zoneHiCutEnable = check("ID_CHECKBOX_ZONEEQ_HICUT_ENABLE");
    m_globalLowCutEnable = check("ID_CHECKBOX_DOCEQ_LOWCUT_ENABLE");
    m_globalLowCutFreq = freq("ID_SPIN_DOCEQ_LOWCUT_FREQ", 20, 1000);
    for (int n = 1; n <= kGlobalBands; ++n) {
        const size_t i = static_cast<size_t>(n - 1);
        m_globalEnable[i] = check(Id("ID_CHECKBOX_DOCEQ_BAND%d_ENABLE", n));
        m_globalGain[i] = gain(Id("ID_SPIN_DOCEQ_BAND%d_GAIN", n));
        m_globalQ[i] = q(Id("ID_SPIN_DOCEQ_BAND%d_Q", n));
        m_globalFreq[i] = freq(Id("ID_SPIN_DOCEQ_BAND%d_FREQ", n), 25, 15000);
    }
    // The order must match the slots of m_imaging as GetZoneParamControl reads them; swapping two
    // names here would tie a control to the wrong parameter.
    const char* const imaging[4] = {"ID_SPIN_STEREOIMAGE_LEFT", "ID_SPIN_STEREOIMAGE_RIGHT2LEFT",
                                    "ID_SPIN_STEREOIMAGE_LEFT2RIGHT", "ID_SPIN_STEREOIMAGE_RIGHT"};
    for (size_t i = 0; i < m_imaging.size(); ++i) {
        m_imaging[i] = FindControl<CSpinCtrlDouble>(imaging[i], "CSpinCtrlDouble");
        ConfigureImagingSpin(m_imaging[i]);
    }
    m_imagingEnable = check("ID_CHECKBOX_STEREOIMAGE_ENABLE");
    m_frequencyText = FindControl<wxStaticText>("ID_STATIC_TEXT_STROKE_FREQ", "wxStaticText");
    m_graph = FindControl<CEqResponseGraph>("ID_PANEL_EQ_RESPONSE", "CEqResponseGraph");

    // The controls in these panels are still found and kept up to date by OnSync; only their
    // panels are hidden. A panel absent from the layout is passed over.
    for (const char* panel : {"ID_PANEL_STROKE_FREQ", "ID_PANEL_STEREO_IMAGING", "ID_PANEL_EQ_BAND1_TIME",
                              "ID_PANEL_EQ_BAND2_TIME", "ID_PANEL_EQ_BAND3_TIME"})
        if (wxWindow* window = FindWindow(wxXmlResource::GetXRCID(panel)))
            window->Hide();
    // Sizers by default give no room to hidden windows, so laying out after the hiding closes the
    // gaps.
    Layout();
}

// --- Bindings ----------------------------------------------------------------------------

wxWindow* CTabEqualizer::GetZoneParamControl(int paramId)
{
    // This mapping serves both directions: the refresh code asks for the control of a changed
    // parameter, and ZoneParamOfWindow searches it to find the parameter behind an event. A zone
    // control that is missing here would neither refresh nor write its value. The result is also
    // null when the layout lacks the control.
    switch (paramId) {
    case ZP::kImagingEnable: return m_imagingEnable;
    case ZP::kImagingL: return m_imaging[0];
    case ZP::kImagingR2L: return m_imaging[1];
    case ZP::kImagingL2R: return m_imaging[2];
    case ZP::kImagingR: return m_imaging[3];
    case ZP::kEqLowCutFreq: return m_zoneLowCutFreq;
    case ZP::kEqLowCutEnable: return m_zoneLowCutEnable;
    case ZP::kEqHiCutFreq: return m_zoneHiCutFreq;
    case ZP::kEqHiCutEnable: return m_zoneHiCutEnable;
    default: break;
    }
    // The band parameters are matched through the tables, so a control comes from the slot with
    // the same index as its parameter.
    for (size_t i = 0; i < kZoneBands; ++i) {
        if (paramId == kBandGain[i])
            return m_zoneGain[i];
        if (paramId == kBandFreq[i])
            return m_zoneFreq[i];
        if (paramId == kBandQ[i])
            return m_zoneQ[i];
        if (paramId == kBandEnable[i])
            return m_zoneEnable[i];
        if (paramId == kBandTimeEnable[i])
            return m_timeEnable[i];
    }
    // The attack and decay times end up here on purpose of the mapping: each is shown by a text
    // field and changed by two spin buttons, so UpdateZoneEq and OnTimeSpin handle them directly.
    return nullptr;
}

// The instrument counterpart of GetZoneParamControl, used in the same two directions by
// UpdateGlobalEq and InstrumentParamOfWindow.
wxWindow* CTabEqualizer::GetInstrumentParamControl(int paramId)
{
    if (paramId == IP::kEqLowCutFreq)
        return m_globalLowCutFreq;
    if (paramId == IP::kEqLowCutEnable)
        return m_globalLowCutEnable;
    for (size_t i = 0; i < kGlobalBands; ++i) {
        if (paramId == kGlobalGain[i])
            return m_globalGain[i];
        if (paramId == kGlobalFreq[i])
            return m_globalFreq[i];
        if (paramId == kGlobalQ[i])
            return m_globalQ[i];
        if (paramId == kGlobalEnable[i])
            return m_globalEnable[i];
    }
    return nullptr;
}

// Searches the mapping backwards by trying each parameter id from 0 up to kCount and comparing
// window ids, so there is no second table to keep in step. The const_cast is needed because
// GetZoneParamControl is not const, though the lookup changes nothing.
int CTabEqualizer::ZoneParamOfWindow(int windowId) const
{
    for (int id = 0; id < ZP::kCount; ++id)
        if (wxWindow* control = const_cast<CTabEqualizer*>(this)->GetZoneParamControl(id))
            if (control->GetId() == windowId)
                return id;
    return -1;
}

int CTabEqualizer::InstrumentParamOfWindow(int windowId) const
{
    // Only the ids from kEqLowCutFreq to kEqMidEnable1 are tried, so an instrument parameter added
    // to the page must lie inside this range or the range must grow. UpdateGlobalEq walks the same
    // range.
    for (int id = IP::kEqLowCutFreq; id <= IP::kEqMidEnable1; ++id)
        if (wxWindow* control = const_cast<CTabEqualizer*>(this)->GetInstrumentParamControl(id))
            if (control->GetId() == windowId)
                return id;
    return -1;
}

// One handler serves spin controls and check boxes alike: the window id gives the parameter, and
// the inherited ApplyZoneParamControl does the rest. Without a project, or with a window bound to
// no parameter, the event has no effect.
void CTabEqualizer::OnZoneControl(wxCommandEvent& event)
{
    const int paramId = ZoneParamOfWindow(event.GetId());
    if (Project::CProject* project = CurrentProject(); project && paramId >= 0)
        ApplyZoneParamControl(paramId, *project);
}

// Works like OnZoneControl, but for the global equaliser, whose values belong to the instrument
// and not to a zone.
void CTabEqualizer::OnInstrumentControl(wxCommandEvent& event)
{
    const int paramId = InstrumentParamOfWindow(event.GetId());
    if (Project::CProject* project = CurrentProject(); project && paramId >= 0)
        ApplyInstrumentParamControl(paramId, *project);
}

void CTabEqualizer::OnTimeSpin(wxSpinEvent& event)
{
    // Up and down arrive as separate event types on the same button, so the type gives the
    // direction and the window id gives the time and step size.
    const double sign = event.GetEventType() == wxEVT_SPIN_UP ? 1.0 : -1.0;
    for (size_t i = 0; i < kZoneBands; ++i) {
        // Each band has four buttons but two times: a fine and a coarse button act on the same
        // parameter. Pressing down on band 2's coarse decay button therefore nudges kBandDecay[1]
        // by -0.05.
        const struct {
            wxSpinButton* button;
            double step;
            int param;
        } rows[] = {{m_attackFine[i], kFineStep, kBandAttack[i]},
                    {m_attackCoarse[i], kCoarseStep, kBandAttack[i]},
                    {m_decayFine[i], kFineStep, kBandDecay[i]},
                    {m_decayCoarse[i], kCoarseStep, kBandDecay[i]}};
        for (const auto& row : rows)
            if (row.button && row.button->GetId() == event.GetId()) {
                NudgeZoneParam(sign * row.step, row.param);
                return;
            }
    }
}

// --- Operations --------------------------------------------------------------------------

void CTabEqualizer::NudgeZoneParam(double step, int paramId)
{
    // The focus test must come before GetFocusedZone, whose result is used without a further
    // check.
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    Project::CZone* zone = project->GetFocusedZone();
    // The sum starts from the stored value, not from the rounded text on screen. At the ends the
    // step is cut short: 0.98 + 0.05 is stored as 1.0, and 0.003 - 0.005 as 0.0.
    const double value = std::clamp(zone->GetParam(paramId).GetNumber() + step, 0.0, 1.0);
    project->SetZoneParam(zone, paramId, Project::ParamValue::Double(value));
}

void CTabEqualizer::ApplyBandToAll(wxCommandEvent& event)
{
    Progress::CProgress* sink = GetProgressSink();
    sink->SetText("Applying Zone EQ  to all samples...");
    sink->SetPercent(0);
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    // kZoneBands is one past the last valid index and stands for "no button matched", in which
    // case nothing is copied.
    size_t band = kZoneBands;
    for (size_t i = 0; i < kZoneBands; ++i)
        if (m_applyAll[i] && event.GetEventObject() == m_applyAll[i])
            band = i;
    if (band == kZoneBands)
        return;
    // The copy takes the enable switch and the time-varying settings along with gain, frequency
    // and Q, so applying a band that is switched off also switches it off in the zones reached.
    const int params[] = {kBandGain[band],       kBandFreq[band],   kBandQ[band],    kBandEnable[band],
                          kBandTimeEnable[band], kBandAttack[band], kBandDecay[band]};
    // The scope lives until the function returns, so all the parameter writes of the loop fall
    // inside it.
    Project::CSyncScope scope(project);
    const Project::CZone* source = project->GetFocusedZone();
    const int sourceRoot = source->GetParam(ZP::kRootKey).AsInt();
    for (auto it = project->ZonesBegin(); it != project->ZonesEnd(); ++it) {
        const Project::CZone& zone = **it;
        // Zones are told apart by root key, not by identity. With a source at root key 60, every
        // zone at 60 is passed over, the source itself included, while an enabled zone at 62
        // receives the band. Disabled zones keep their settings.
        if (zone.GetParam(ZP::kRootKey).AsInt() == sourceRoot || !On(zone.GetParam(ZP::kIsEnabled)))
            continue;
        for (int id : params)
            project->SetZoneParamAt(it, id, source->GetParam(id));
    }
    sink->SetPercent(100);
    sink->SetText("Apply all completed.");
}

// --- Synchronisation ----------------------------------------------------------------------

void CTabEqualizer::OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor)
{
    // The base page and the top panel are told first, and even when there is no project, so that
    // they can react to its absence; the page's own controls need a project and are handled after
    // the return.
    CTabBase::OnSync(project, descriptor);
    if (m_topPanel)
        m_topPanel->OnSync(project, descriptor);
    if (!project)
        return;
    const bool focus = project->HasFocus();
    // Stays false without a focused zone, which greys out the four imaging spins below. The state
    // is read from the zone rather than from the check box.
    bool imaging = false;
    if (focus) {
        imaging = On(project->GetFocusedZone()->GetParam(ZP::kImagingEnable));
        for (int id = ZP::kImagingEnable; id <= ZP::kImagingR; ++id)
            if (descriptor.IsZoneParamChanged(id))
                UpdateZoneParamControl(*project, id);
    }
    // Runs whether or not the descriptor reports a change, since gaining or losing the focus also
    // alters what may be edited.
    for (CSpinCtrlDouble* spin : m_imaging)
        if (spin)
            spin->Enable(imaging);
    UpdateGlobalEq(*project, descriptor);
    UpdateZoneEq(*project, descriptor);

    const VAudio::CAStroke* preview = GetPreviewStroke().get();
    if (m_frequencyText) {
        // The estimate when the audio engine has made it (the text is hidden: it is not asked for).
        const double pitch = focus && preview ? preview->GetEstimatedPitch() : -1.0;
        // Both the -1.0 used when there is no focus or stroke and an estimate of 0 lead to the
        // dash, so only a positive pitch is printed.
        m_frequencyText->SetLabel(pitch > 0 ? wxString::Format("Frequency: %.1f Hz", pitch)
                                            : wxString("Frequency: - Hz"));
    }
    // Without focus the graph gets a null stroke and shows its message instead of a curve. The
    // stroke is handed over on every such sync, which also makes the graph repaint.
    if (m_graph)
        m_graph->SetStroke(focus ? GetPreviewStroke() : nullptr);
}

void CTabEqualizer::UpdateGlobalEq(Project::CProject& project, const Project::CSyncDescriptor& descriptor)
{
    // Values are refreshed only where the descriptor reports a change, while the enabled states
    // are worked out afresh each time. Without focus the controls keep their last values and are
    // greyed out.
    const bool focus = project.HasFocus();
    if (focus)
        for (int id = IP::kEqLowCutFreq; id <= IP::kEqMidEnable1; ++id)
            if (descriptor.IsInstrumentParamChanged(id))
                UpdateInstrumentParamControl(project, id);
    auto enable = [](wxWindow* control, bool on) {
        if (control)
            control->Enable(on);
    };
    enable(m_globalLowCutEnable, focus);
    // The frequency can be edited only while its switch is on. The parameter is not read at all
    // without focus, because && stops at the first false operand.
    enable(m_globalLowCutFreq, focus && On(project.GetInstrumentParam(IP::kEqLowCutEnable)));
    for (size_t i = 0; i < kGlobalBands; ++i) {
        const bool band = focus && On(project.GetInstrumentParam(kGlobalEnable[i]));
        enable(m_globalEnable[i], focus);
        enable(m_globalGain[i], band);
        enable(m_globalFreq[i], band);
        enable(m_globalQ[i], band);
    }
}

void CTabEqualizer::UpdateZoneEq(Project::CProject& project, const Project::CSyncDescriptor& descriptor)
{
    auto enable = [](wxWindow* control, bool on) {
        if (control)
            control->Enable(on);
    };
    // Everything is disabled and the method returns here, since the code below reads from the
    // focused zone.
    if (!project.HasFocus()) {
        // The casts give the list a single element type, which a braced list in a range-based for
        // needs when its pointers are of different classes.
        for (wxWindow* control : {static_cast<wxWindow*>(m_zoneLowCutEnable), static_cast<wxWindow*>(m_zoneHiCutEnable),
                                  static_cast<wxWindow*>(m_zoneLowCutFreq), static_cast<wxWindow*>(m_zoneHiCutFreq)})
            enable(control, false);
        for (int band = 0; band < kZoneBands; ++band) {
            enable(m_zoneEnable[static_cast<size_t>(band)], false);
            EnableBandControls(band, false);
        }
        return;
    }
    // The table sets the order of the refresh and also its extent: a parameter left out of it is
    // not refreshed here even when the descriptor reports it.
    for (int id : kZoneRefreshOrder)
        if (descriptor.IsZoneParamChanged(id))
            UpdateZoneParamControl(project, id);
    const Project::CZone* zone = project.GetFocusedZone();
    for (size_t i = 0; i < kZoneBands; ++i) {
        // The times are stored in seconds and shown in whole milliseconds, so 0.005 becomes "5ms".
        // ChangeValue is used because, unlike SetValue, it sends no text event. Both fields are
        // rewritten on each sync with a focused zone, whatever the descriptor says.
        if (m_attackText[i])
            m_attackText[i]->ChangeValue(wxString::Format("%.0fms", zone->GetParam(kBandAttack[i]).GetNumber() * 1000));
        if (m_decayText[i])
            m_decayText[i]->ChangeValue(wxString::Format("%.0fms", zone->GetParam(kBandDecay[i]).GetNumber() * 1000));
    }
    enable(m_zoneLowCutEnable, true);
    enable(m_zoneHiCutEnable, true);
    enable(m_zoneLowCutFreq, On(zone->GetParam(ZP::kEqLowCutEnable)));
    enable(m_zoneHiCutFreq, On(zone->GetParam(ZP::kEqHiCutEnable)));
    for (int band = 0; band < kZoneBands; ++band) {
        enable(m_zoneEnable[static_cast<size_t>(band)], true);
        // The band's own switch decides for all its controls, the time-varying ones included; the
        // state of the time-varying switch plays no part.
        EnableBandControls(band, On(zone->GetParam(kBandEnable[band])));
    }
}

void CTabEqualizer::EnableBandControls(int band, bool enabled)
{
    // The index is checked while still signed; after the cast to size_t a negative band would
    // become a huge index.
    if (band < 0 || band >= kZoneBands)
        return;
    const size_t i = static_cast<size_t>(band);
    // The band's enable box is left out so that a band that is off can be switched on again;
    // UpdateZoneEq sets that box by focus alone.
    for (wxWindow* control :
         {static_cast<wxWindow*>(m_zoneGain[i]), static_cast<wxWindow*>(m_zoneQ[i]), static_cast<wxWindow*>(m_zoneFreq[i]),
          static_cast<wxWindow*>(m_timeEnable[i]), static_cast<wxWindow*>(m_attackText[i]),
          static_cast<wxWindow*>(m_decayText[i]), static_cast<wxWindow*>(m_attackFine[i]),
          static_cast<wxWindow*>(m_decayFine[i]), static_cast<wxWindow*>(m_attackCoarse[i]),
          static_cast<wxWindow*>(m_decayCoarse[i])})
        if (control)
            control->Enable(enabled);
}
