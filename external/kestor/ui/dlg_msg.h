// The program's own modal message box, built in code, whose buttons can carry
// labels of the caller's choosing. Takes the toolkit's message-box style bits.
// Plain text wraps; lines with tab characters are laid out as columns.
#pragma once

#include <wx/dialog.h>

class wxButton;
class wxSizer;

namespace Kestor {

class CDlgMsg : public wxDialog {
public:
    enum { BUTTON_OK = 0, BUTTON_YES, BUTTON_NO, BUTTON_CANCEL, BUTTON_COUNT };
    enum { ID_BUTTON_OK = 22222, ID_BUTTON_YES, ID_BUTTON_NO, ID_BUTTON_CANCEL };

    CDlgMsg() = default;
    CDlgMsg(wxWindow* parent, const wxString& message, const wxString& title, long style);

    // Relabels a button the dialog has (0 OK, 1 Yes, 2 No, 3 Cancel).
    void SetButtonText(int index, const wxString& label);
    wxButton* GetButton(int index) const;
    long GetMessageStyle() const { return m_style; }
    const wxString& GetMessage() const { return m_message; }
    // The result a close of the window gives: Cancel, else No, else OK.
    int GetCloseResult() const;

private:
    wxSizer* MakeText(const wxString& message, int width);
    void OnButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    long m_style = 0;
    wxString m_message;
    wxButton* m_buttons[BUTTON_COUNT] = {};

    wxDECLARE_DYNAMIC_CLASS(CDlgMsg);
    wxDECLARE_EVENT_TABLE();
};

} // namespace Kestor
