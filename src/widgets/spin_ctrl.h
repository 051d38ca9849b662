// Small spin controls for plain numbers with a unit: a right-aligned text
// field showing the value and its unit, native up/down arrows beside it, and
// a hidden pair of drawn minus and plus buttons. TSpinCtrl<T> holds the
// logic for int and double; the named subclasses fix unit, range and step.
// A user change (Enter in the field, an arrow, a button) sends one
// EVT_SPINCTRL_CHANGED with the control's id; setters send nothing.
#pragma once

#include "widgets/pnl_custom_base.h"
#include "widgets/widget_base.h"

#include <wx/event.h>

class wxSpinButton;
class wxSpinEvent;
class wxTextCtrl;

wxDECLARE_EVENT(EVT_SPINCTRL_CHANGED, wxCommandEvent);
#define EVT_SPINCTRL_CHANGED_ID(id, fn) wx__DECLARE_EVT1(EVT_SPINCTRL_CHANGED, id, wxCommandEventHandler(fn))

// Drawn minus and plus buttons that repeat while held.
class CButtonMinus : public CWidgetBase {
public:
    CButtonMinus();
    CButtonMinus(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = 0);

protected:
    void Draw(wxDC& dc, int width, int height, const ColourSet& colours) override;

private:
    wxDECLARE_DYNAMIC_CLASS(CButtonMinus);
};

class CButtonPlus : public CWidgetBase {
public:
    CButtonPlus();
    CButtonPlus(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

protected:
    void Draw(wxDC& dc, int width, int height, const ColourSet& colours) override;

private:
    wxDECLARE_DYNAMIC_CLASS(CButtonPlus);
};

// The event table of the family.
class CSpinCtrl_ : public CPnlCustomBase {
public:
    enum { ID_TEXT = 30500, ID_ARROWS = 30501, ID_PLUS = 30502, ID_MINUS = 30503 };

    virtual void OnTextEnter(wxCommandEvent& event) {}
    virtual void OnSpinUp(wxSpinEvent& event) {}
    virtual void OnSpinDown(wxSpinEvent& event) {}
    virtual void OnPlus(wxCommandEvent& event) {}
    virtual void OnMinus(wxCommandEvent& event) {}
    virtual bool Disable() { return true; }

private:
    wxDECLARE_DYNAMIC_CLASS(CSpinCtrl_);
    wxDECLARE_EVENT_TABLE();
};

template <class T> class TSpinCtrl : public CSpinCtrl_ {
public:
    TSpinCtrl() = default;

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;

    void OnTextEnter(wxCommandEvent& event) override;
    void OnSpinUp(wxSpinEvent& event) override;
    void OnSpinDown(wxSpinEvent& event) override;
    void OnPlus(wxCommandEvent& event) override;
    void OnMinus(wxCommandEvent& event) override;
    bool Disable() override { return Enable(false); }

    virtual T GetValue() const { return m_value; }
    // False, changing nothing, when the value lies outside the range. A value
    // closer to zero than one step becomes zero.
    virtual bool SetValue(T value);
    virtual void SetStep(T step) { m_step = step; }
    T GetStep() const { return m_step; }
    void SetMin(T min) { m_min = min; }
    void SetMax(T max) { m_max = max; }
    T GetMin() const { return m_min; }
    T GetMax() const { return m_max; }
    // Shows the value again and sizes the field for the formatted maximum.
    void SetUnit(const wxString& unit, bool spaced);
    const wxString& GetUnit() const { return m_unit; }
    wxString FormatValue(T value) const;
    void FitTextToSample(wxTextCtrl* text, const wxString& sample);
    // 0 smaller arrows, 1 larger arrows, 2 the drawn buttons instead.
    void SetButtonStyle(int style);
    void SetTextSize(const wxSize& size);
    // Enables the four children; true only when each of them changed state.
    bool Enable(bool enable = true) override;

    wxTextCtrl* GetTextCtrl() const { return m_text; }
    wxSpinButton* GetArrows() const { return m_arrows; }
    CButtonPlus* GetPlusButton() const { return m_plus; }
    CButtonMinus* GetMinusButton() const { return m_minus; }

protected:
    // Also the creation step of the subclasses: range, step, unit and value.
    void Configure(T min, T max, T step, const wxString& unit);

private:
    void Step(int direction);
    void Notify();

    wxSpinButton* m_arrows = nullptr;
    wxTextCtrl* m_text = nullptr;
    CButtonPlus* m_plus = nullptr;
    CButtonMinus* m_minus = nullptr;
    T m_value = 0;
    T m_max = 0;
    T m_min = 0;
    wxString m_unit;
    bool m_unitSpaced = false;
    T m_step = 1;
};

extern template class TSpinCtrl<int>;
extern template class TSpinCtrl<double>;

// -100 to 100, step 1, no unit, 1 after creation.
class CSpinCtrl : public TSpinCtrl<int> {
public:
    CSpinCtrl() = default;
    CSpinCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = 0);

private:
    wxDECLARE_DYNAMIC_CLASS(CSpinCtrl);
};

// The detune range of the limits in "cent".
class CSpinCtrlCent : public TSpinCtrl<int> {
public:
    CSpinCtrlCent() = default;
    CSpinCtrlCent(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = 0);
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;

private:
    wxDECLARE_DYNAMIC_CLASS(CSpinCtrlCent);
};

// 0 to 100 "%".
class CSpinCtrlPercent : public TSpinCtrl<int> {
public:
    CSpinCtrlPercent() = default;
    CSpinCtrlPercent(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = 0);
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;

private:
    wxDECLARE_DYNAMIC_CLASS(CSpinCtrlPercent);
};

// 0 to 1000 "ms" in steps of 5.
class CSpinCtrlTimeMs : public TSpinCtrl<int> {
public:
    CSpinCtrlTimeMs() = default;
    CSpinCtrlTimeMs(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = 0);
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;

private:
    wxDECLARE_DYNAMIC_CLASS(CSpinCtrlTimeMs);
};

// -100.0 to 100.0, step 1.0, no unit, 1.0 after creation.
class CSpinCtrlDouble : public TSpinCtrl<double> {
public:
    CSpinCtrlDouble() = default;
    CSpinCtrlDouble(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = 0);

private:
    wxDECLARE_DYNAMIC_CLASS(CSpinCtrlDouble);
};

// -9.0 to 9.0 "dB" in steps of 0.5, with linear-factor conversions.
class CSpinCtrldB2 : public TSpinCtrl<double> {
public:
    CSpinCtrldB2() = default;
    CSpinCtrldB2(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = 0);
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;

    // 10^(value / 20).
    virtual double GetLinearValue() const;
    // The value 20 log10(factor); a factor of 0 or below is refused.
    virtual bool SetLinearValue(double factor);

private:
    wxDECLARE_DYNAMIC_CLASS(CSpinCtrldB2);
};
