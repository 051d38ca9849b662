// The large drawn spin control: a minus segment, a value segment that shows
// the value with its unit, and a plus segment. The value changes by clicks
// or holds on the side segments, the mouse wheel and dragging on the value;
// double-click or "Reset" in the value's context menu asks for a reset. Every
// user action raises a CSpinCtrlCustomEvent with the value and an action
// code; the owner answers with SetValue.
//
// A drag on the value is a gesture: its press raises EVT_SPINCTRL_CUSTOM_DRAG
// with DRAG_PRESS, each step that changes the value the ordinary event (its
// IsDragStep true), and its end one more EVT_SPINCTRL_CUSTOM_DRAG: DRAG_END
// when the button is let go (wherever it is), DRAG_CALL_OFF with the press's
// value when Escape is pressed or the mouse is lost (a dialog or box that
// takes it, the button let go where the control did not see it). An owner
// that changes a document as the value goes holds the gesture from the press
// to the end and takes its change back on the call-off.
#pragma once

#include "widgets/button.h"
#include "widgets/escape_watch.h"
#include "widgets/pnl_custom_base.h"

#include <wx/event.h>

#include <utility>
#include <vector>

class wxMenu;

// The value was changed (0), reset requested (1), first (2) or second (4)
// extra menu entry chosen.
class CSpinCtrlCustomEvent : public wxCommandEvent {
public:
    enum { ACTION_CHANGED = 0, ACTION_RESET = 1, ACTION_EXTRA1 = 2, ACTION_EXTRA2 = 4 };

    // The phases of a drag on the value (EVT_SPINCTRL_CUSTOM_DRAG's action).
    enum { DRAG_PRESS = 1, DRAG_END = 2, DRAG_CALL_OFF = 3 };

    CSpinCtrlCustomEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxCommandEvent(type, id) {}
    wxEvent* Clone() const override { return new CSpinCtrlCustomEvent(*this); }

    double GetValue() const { return m_value; }
    void SetValue(double value) { m_value = value; }
    int GetAction() const { return m_action; }
    void SetAction(int action) { m_action = action; }
    // A change made by a step of a drag on the value, which goes on.
    bool IsDragStep() const { return m_dragStep; }
    void SetDragStep(bool step) { m_dragStep = step; }

private:
    double m_value = 0;
    int m_action = 0;
    bool m_dragStep = false;
};

wxDECLARE_EVENT(EVT_SPINCTRL_CUSTOM, CSpinCtrlCustomEvent);
wxDECLARE_EVENT(EVT_SPINCTRL_CUSTOM_DRAG, CSpinCtrlCustomEvent);
#define EVT_SPINCTRL_CUSTOM_ID(id, fn)                                                                       \
    wx__DECLARE_EVT1(EVT_SPINCTRL_CUSTOM, id, wxEVENT_HANDLER_CAST(CSpinCtrlCustomEventFunction, fn))
typedef void (wxEvtHandler::*CSpinCtrlCustomEventFunction)(CSpinCtrlCustomEvent&);
#define EVT_SPINCTRL_CUSTOM_DRAG_ID(id, fn)                                                                  \
    wx__DECLARE_EVT1(EVT_SPINCTRL_CUSTOM_DRAG, id, wxEVENT_HANDLER_CAST(CSpinCtrlCustomEventFunction, fn))

// One segment of the control: 0 left (minus), 1 middle (value), 2 right (plus).
class CButtonSegment2 : public CButton {
public:
    CButtonSegment2();
    void SetSegmentPosition(int position)
    {
        m_position = position;
        Refresh();
    }
    int GetSegmentPosition() const { return m_position; }

protected:
    void Draw(wxDC& dc, int width, int height, const ColourSet& colours) override;

private:
    int m_position = 0;

    wxDECLARE_DYNAMIC_CLASS(CButtonSegment2);
};

class CSpinCtrlCustom : public CPnlCustomBase {
public:
    enum { ID_MINUS = 30510, ID_PLUS = 30511, ID_VALUE = 30512 };
    enum { MENU_RESET = 1, MENU_EXTRA1 = 2, MENU_EXTRA2 = 3 };
    enum EKind {
        KIND_MS = 0,
        KIND_SECONDS = 1,
        KIND_DB = 2,
        KIND_CENTS = 3,
        KIND_NOTE = 4,
        KIND_SEMITONES = 5,
        KIND_PERCENT = 6,
        KIND_NUMBER = 7
    };

    CSpinCtrlCustom() = default;
    ~CSpinCtrlCustom() override;
    CSpinCtrlCustom(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = 0);

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;

    // Nothing is redrawn and the value is not clamped.
    void Configure(int kind, double min, double max, double step, bool noReset, int mixed);
    // How a step leaves a value that lies between two multiples of the step
    // (one the owner showed): by default it moves by the step and snaps to
    // the nearest multiple (103 with a step of 25 goes down to 75); with
    // this on it goes to the next multiple in its direction (7 with a step
    // of 5 goes down to 5 and up to 10). A value on a multiple moves by one
    // step either way.
    void SetStepToNextMultiple(bool on) { m_stepToNextMultiple = on; }
    // Clamps into the range, clears undefined and shows the value.
    void SetValue(double value);
    double GetValue() const { return m_value; }
    void SetUndefined();
    bool IsUndefined() const { return m_undefined; }
    // Index 0 or 1: an extra context-menu entry.
    void SetMenuItem(int index, const wxString& text, bool enabled);
    // The value segment's font.
    bool SetFont(const wxFont& font) override;
    void SetControlSize(const wxSize& size);
    wxString GetText() const;
    double GetStep() const;
    void StepUp();
    void StepDown();
    void RaiseEvent(int action);
    // Clamps and clears undefined without touching the label.
    void StoreValue(double value);
    // Flashes the minus (0) or plus (1) segment, steps and raises.
    void StepSegment(int index);

    void SetLabel(const wxString& label) override;
    bool Enable(bool enable = true) override;
    bool SetBackgroundColour(const wxColour& colour) override;

    CButtonSegment2* GetMinusSegment() const { return m_minus; }
    CButtonSegment2* GetPlusSegment() const { return m_plus; }
    CButtonSegment2* GetValueSegment() const { return m_valueSegment; }
    // The context menu's entries as (menu id, text); empty when none opens.
    std::vector<std::pair<int, wxString>> GetMenuEntries() const;

    void OnWheel(wxMouseEvent& event);
    void OnSegmentMouse(wxMouseEvent& event);
    // A drag on the value is held (from its press to its end or call-off).
    bool IsDragging() const { return m_dragging; }
    // The drag held goes back to its press's value and ends (Escape, the
    // mouse lost).
    void CallOffDrag();

private:
    void StepBy(double signedStep);
    void BeginDrag(const wxPoint& pos);
    // The drag held stops (false when none is held).
    bool StopDrag();
    void EndDrag();
    // Sends the event of that type with the value (a drag's phase as the
    // action of EVT_SPINCTRL_CUSTOM_DRAG).
    void SendSpinEvent(wxEventType type, int action, bool dragStep);
    void OnSegmentCaptureLost(wxMouseCaptureLostEvent& event);
    void OnMinus(wxCommandEvent& event);
    void OnPlus(wxCommandEvent& event);
    void OnMenu(wxCommandEvent& event);

    CButtonSegment2* m_minus = nullptr;
    CButtonSegment2* m_plus = nullptr;
    CButtonSegment2* m_valueSegment = nullptr;
    bool m_enabled = true;
    bool m_dragging = false;
    int m_kind = KIND_NUMBER;
    int m_mixed = 0;
    bool m_resetAllowed = true;
    bool m_extraEnabled[2] = {false, false};
    wxString m_extraText[2];
    double m_min = 0.0;
    double m_max = 100.0;
    double m_step = 1.0;
    double m_value = 0.0;
    bool m_undefined = false;
    double m_dragStartValue = 0.0;
    bool m_stepToNextMultiple = false;
    wxPoint m_dragStart{-1, -1};
    int m_dragAxis = 2;
    // Escape calls the drag off.
    CEscapeWatch m_escape{[this] { CallOffDrag(); }};

    wxDECLARE_DYNAMIC_CLASS(CSpinCtrlCustom);
    wxDECLARE_EVENT_TABLE();
};
