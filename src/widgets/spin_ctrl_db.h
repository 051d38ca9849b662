// A gain in decibels with one decimal: a text field that accepts typed
// decimals and native arrows that move a tenth of a decibel. Values are
// clamped into the range, never refused. Each user change sends
// EVT_SPINCTRLDB_CHANGED with the control's id.
#pragma once

#include "widgets/pnl_custom_base.h"

#include <wx/event.h>

class wxSpinButton;
class wxSpinEvent;
class wxTextCtrl;

wxDECLARE_EVENT(EVT_SPINCTRLDB_CHANGED, wxCommandEvent);
#define EVT_SPINCTRLDB_CHANGED_ID(id, fn)                                                                    \
    wx__DECLARE_EVT1(EVT_SPINCTRLDB_CHANGED, id, wxCommandEventHandler(fn))

class CSpinCtrldB : public CPnlCustomBase {
public:
    enum { ID_TEXT = 30500, ID_ARROWS = 30501 };
    // 0.1 in single precision.
    static constexpr double kStep = static_cast<double>(0.1f);

    CSpinCtrldB() = default;
    CSpinCtrldB(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;

    double GetValue() const { return m_value; }
    // Clamps, applies the zero band (closer to 0 than one step is 0) and shows the value.
    bool SetValue(double dB);
    double GetLinearValue() const;
    bool SetLinearValue(double factor);
    void SetMin(double min) { m_min = min; }
    void SetMax(double max) { m_max = max; }
    double GetMin() const { return m_min; }
    double GetMax() const { return m_max; }
    // One step with the change notification, as the arrows do.
    void StepUp();
    void StepDown();
    void ShowArrows(bool show);
    bool Disable() { return Enable(false); }
    bool Enable(bool enable = true) override;

    wxTextCtrl* GetTextCtrl() const { return m_text; }
    wxSpinButton* GetArrows() const { return m_arrows; }

private:
    void OnTextEnter(wxCommandEvent& event);
    void OnSpinUp(wxSpinEvent& event);
    void OnSpinDown(wxSpinEvent& event);

    wxSpinButton* m_arrows = nullptr;
    wxTextCtrl* m_text = nullptr;
    double m_value = 0;
    double m_step = kStep;
    double m_min = 0;
    double m_max = 0;

    wxDECLARE_DYNAMIC_CLASS(CSpinCtrldB);
    wxDECLARE_EVENT_TABLE();
};
