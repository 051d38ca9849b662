/*
 * Hands typed text and arrow presses to a control as ready-made events, processed before the call
 * returns, so no real input or event loop is needed.
 */
#include "widget_fixture.h"

#include <wx/spinbutt.h>
#include <wx/textctrl.h>

void TypeAndEnter(wxTextCtrl* text, const wxString& typed)
{
    // ChangeValue raises no text event, so the control hears only of Enter.
    text->ChangeValue(typed);
    wxCommandEvent enter(wxEVT_TEXT_ENTER, text->GetId());
    enter.SetEventObject(text);
    enter.SetString(typed);
    text->GetEventHandler()->ProcessEvent(enter);
}

void Arrow(wxSpinButton* arrows, bool up)
{
    wxSpinEvent event(up ? wxEVT_SPIN_UP : wxEVT_SPIN_DOWN, arrows->GetId());
    event.SetEventObject(arrows);
    arrows->GetEventHandler()->ProcessEvent(event);
}
