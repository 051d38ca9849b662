// The extended spin control for frequencies: a centred text field in whole
// units and three rows of horizontal arrows below it at three speeds (a
// coarse step that grows with the value, a semitone, a tenth of a
// semitone's ratio). Values are clamped into the range. Each user change
// sends EVT_SPINCTRLEX_CHANGED with the control's id.
#pragma once

#include "widgets/pnl_custom_base.h"

#include <wx/event.h>

class wxSpinButton;
class wxSpinEvent;
class wxTextCtrl;

wxDECLARE_EVENT(EVT_SPINCTRLEX_CHANGED, wxCommandEvent);
#define EVT_SPINCTRLEX_CHANGED_ID(id, fn)                                                                    \
    wx__DECLARE_EVT1(EVT_SPINCTRLEX_CHANGED, id, wxCommandEventHandler(fn))

class CSpinCtrlEx_ : public CPnlCustomBase {
public:
    enum { ID_TEXT = 30500, ID_COARSE = 30501, ID_SEMITONE = 30502, ID_FINE = 30503 };

    virtual void OnTextEnter(wxCommandEvent& event) {}
    virtual void OnCoarseUp(wxSpinEvent& event) {}
    virtual void OnCoarseDown(wxSpinEvent& event) {}
    virtual void OnSemitoneUp(wxSpinEvent& event) {}
    virtual void OnSemitoneDown(wxSpinEvent& event) {}
    virtual void OnFineUp(wxSpinEvent& event) {}
    virtual void OnFineDown(wxSpinEvent& event) {}
    virtual bool Disable() { return true; }

private:
    wxDECLARE_DYNAMIC_CLASS(CSpinCtrlEx_);
    wxDECLARE_EVENT_TABLE();
};

template <class T> class CSpinCtrlEx;

template <> class CSpinCtrlEx<double> : public CSpinCtrlEx_ {
public:
    enum EArrows { ARROWS_COARSE = 0, ARROWS_SEMITONE = 1, ARROWS_FINE = 2 };
    enum EDirection { DIRECTION_UP = 0, DIRECTION_DOWN = 1 };

    CSpinCtrlEx() = default;

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;

    void OnTextEnter(wxCommandEvent& event) override;
    void OnCoarseUp(wxSpinEvent& event) override { Step(ARROWS_COARSE, DIRECTION_UP); }
    void OnCoarseDown(wxSpinEvent& event) override { Step(ARROWS_COARSE, DIRECTION_DOWN); }
    void OnSemitoneUp(wxSpinEvent& event) override { Step(ARROWS_SEMITONE, DIRECTION_UP); }
    void OnSemitoneDown(wxSpinEvent& event) override { Step(ARROWS_SEMITONE, DIRECTION_DOWN); }
    void OnFineUp(wxSpinEvent& event) override { Step(ARROWS_FINE, DIRECTION_UP); }
    void OnFineDown(wxSpinEvent& event) override { Step(ARROWS_FINE, DIRECTION_DOWN); }
    bool Disable() override { return Enable(false); }

    virtual double GetValue() const { return m_value; }
    // Clamps into the range and shows the value; always true.
    virtual bool SetValue(double value);
    virtual wxString FormatValue(double value) const;
    virtual void ResizeCoarseArrows(bool larger);
    // Stores both and sizes the field for the formatted maximum.
    void SetUnit(const wxString& unit, bool spaced);
    void SetMin(double min) { m_min = min; }
    void SetMax(double max) { m_max = max; }
    double GetMin() const { return m_min; }
    double GetMax() const { return m_max; }
    // The reaction of one row of arrows, with the change notification.
    void Step(int arrows, int direction);
    bool Enable(bool enable = true) override;

    wxTextCtrl* GetTextCtrl() const { return m_text; }
    wxSpinButton* GetArrows(int arrows) const;

private:
    wxSpinButton* m_coarse = nullptr;
    wxSpinButton* m_semitone = nullptr;
    wxSpinButton* m_fine = nullptr;
    wxTextCtrl* m_text = nullptr;
    double m_value = 0;
    double m_max = 0;
    double m_min = 0;
    wxString m_unit;
    bool m_unitSpaced = false;
};

// 20 to 20000 "Hz".
class CSpinCtrlFreq : public CSpinCtrlEx<double> {
public:
    CSpinCtrlFreq() = default;
    CSpinCtrlFreq(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = 0);
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;

private:
    wxDECLARE_DYNAMIC_CLASS(CSpinCtrlFreq);
};
