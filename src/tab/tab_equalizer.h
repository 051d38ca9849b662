// The "Equalizer" page (id 5): the equaliser of the selected zones (low
// cut, three parametric bands and a high cut, each with its enable box) and
// the instrument's global equaliser (low cut and two bands), with "Apply On
// All" for each zone band and the frequency response of the focused zone as
// the render chain hears it. Every control is bound to one zone or
// instrument parameter through the page base's value operations; the page
// keeps no values of its own. Built but hidden: the stroke's estimated
// frequency, the zone's stereo-imaging matrix and each band's time-varying
// gain. The top panel with the keyboard sits above.
#pragma once

#include <array>

#include "tab/tab_base.h"

class CEqResponseGraph;
class CSpinCtrlDouble;
class CSpinCtrldB;
class CSpinCtrlFreq;
class CTopPanel;
class wxButton;
class wxCheckBox;
class wxSpinButton;
class wxSpinEvent;
class wxStaticText;
class wxTextCtrl;

class CTabEqualizer : public CTabBase {
public:
    static constexpr int kZoneBands = 3;
    static constexpr int kGlobalBands = 2;
    // The steps of the time buttons (seconds) and the range of the times.
    static constexpr double kFineStep = 0.005;
    static constexpr double kCoarseStep = 0.05;

    CTabEqualizer();

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;
    void CreateControls();

    wxWindow* GetZoneParamControl(int paramId) override;
    wxWindow* GetInstrumentParamControl(int paramId) override;

    void OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor) override;
    void UpdateGlobalEq(Project::CProject& project, const Project::CSyncDescriptor& descriptor);
    void UpdateZoneEq(Project::CProject& project, const Project::CSyncDescriptor& descriptor);
    // The band's controls but its enable box.
    void EnableBandControls(int band, bool enabled);
    // The focused zone's parameter plus the step, kept within 0 to 1 second.
    void NudgeZoneParam(double step, int paramId);
    // The band of the button that sent the event, copied to every other enabled zone.
    void ApplyBandToAll(wxCommandEvent& event);

    CEqResponseGraph* GetResponseGraph() const { return m_graph; }
    CTopPanel* GetTopPanel() const { return m_topPanel; }

private:
    void ConfigureImagingSpin(CSpinCtrlDouble* spin);
    // The parameter a control of the page is bound to, by window id; -1 for none.
    int ZoneParamOfWindow(int windowId) const;
    int InstrumentParamOfWindow(int windowId) const;

    void OnZoneControl(wxCommandEvent& event);
    void OnInstrumentControl(wxCommandEvent& event);
    void OnTimeSpin(wxSpinEvent& event);

    CTopPanel* m_topPanel = nullptr;
    CSpinCtrlFreq* m_zoneLowCutFreq = nullptr;
    wxCheckBox* m_zoneLowCutEnable = nullptr;
    std::array<CSpinCtrldB*, kZoneBands> m_zoneGain{};
    std::array<CSpinCtrlDouble*, kZoneBands> m_zoneQ{};
    std::array<CSpinCtrlFreq*, kZoneBands> m_zoneFreq{};
    std::array<wxCheckBox*, kZoneBands> m_zoneEnable{};
    std::array<wxCheckBox*, kZoneBands> m_timeEnable{};
    std::array<wxTextCtrl*, kZoneBands> m_attackText{};
    std::array<wxTextCtrl*, kZoneBands> m_decayText{};
    std::array<wxSpinButton*, kZoneBands> m_attackFine{};
    std::array<wxSpinButton*, kZoneBands> m_decayFine{};
    std::array<wxSpinButton*, kZoneBands> m_attackCoarse{};
    std::array<wxSpinButton*, kZoneBands> m_decayCoarse{};
    CSpinCtrlFreq* m_zoneHiCutFreq = nullptr;
    wxCheckBox* m_zoneHiCutEnable = nullptr;
    wxCheckBox* m_globalLowCutEnable = nullptr;
    CSpinCtrlFreq* m_globalLowCutFreq = nullptr;
    std::array<wxCheckBox*, kGlobalBands> m_globalEnable{};
    std::array<CSpinCtrldB*, kGlobalBands> m_globalGain{};
    std::array<CSpinCtrlFreq*, kGlobalBands> m_globalFreq{};
    std::array<CSpinCtrlDouble*, kGlobalBands> m_globalQ{};
    std::array<CSpinCtrlDouble*, 4> m_imaging{}; // left, right-to-left, left-to-right, right
    wxCheckBox* m_imagingEnable = nullptr;
    wxStaticText* m_frequencyText = nullptr;
    std::array<wxButton*, kZoneBands> m_applyAll{};
    CEqResponseGraph* m_graph = nullptr;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CTabEqualizer);
    wxDECLARE_EVENT_TABLE();
};
