// Chooses a key by its note name: a text field with the name and native
// arrows that move one semitone. Typed names are taken as soon as they are
// complete. Only keys of the keyboard's range are accepted. Each user change
// sends EVT_SPINCTRLNOTE_CHANGED with the control's id and the integer 1 when
// the note went down, 0 when it went up.
#pragma once

#include "widgets/pnl_custom_base.h"

#include <wx/event.h>

class wxSpinButton;
class wxSpinEvent;
class wxTextCtrl;

wxDECLARE_EVENT(EVT_SPINCTRLNOTE_CHANGED, wxCommandEvent);
#define EVT_SPINCTRLNOTE_CHANGED_ID(id, fn)                                                                  \
    wx__DECLARE_EVT1(EVT_SPINCTRLNOTE_CHANGED, id, wxCommandEventHandler(fn))

class CSpinCtrlNote : public CPnlCustomBase {
public:
    enum { ID_TEXT = 30600, ID_ARROWS = 30601 };

    CSpinCtrlNote() = default;
    CSpinCtrlNote(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = 0);

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;

    int GetValue() const { return m_note; }
    // True when the key lies in the keyboard's range; the field shows the
    // current note's name again in every case.
    bool SetNote(int note);
    bool SetValueQuiet(int note);
    bool SetFromText(const wxString& text);
    bool SetFromTextQuiet(const wxString& text);
    wxString GetText() const;
    void RaiseEvent(int value);
    bool Disable() { return Enable(false); }
    bool Enable(bool enable = true) override;

    wxTextCtrl* GetTextCtrl() const { return m_text; }
    wxSpinButton* GetArrows() const { return m_arrows; }

private:
    void ShowNote();
    void OnTextEnter(wxCommandEvent& event);
    void OnTextChanged(wxCommandEvent& event);
    void OnSpinUp(wxSpinEvent& event);
    void OnSpinDown(wxSpinEvent& event);

    wxSpinButton* m_arrows = nullptr;
    wxTextCtrl* m_text = nullptr;
    int m_note = 36;
    bool m_quiet = false;

    wxDECLARE_DYNAMIC_CLASS(CSpinCtrlNote);
    wxDECLARE_EVENT_TABLE();
};
