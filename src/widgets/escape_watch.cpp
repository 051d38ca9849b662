/*
 * Registers a wxWidgets event filter between Start and Stop, and hands each Escape press to the
 * callback.
 */
#include "widgets/escape_watch.h"

#include <wx/event.h>

void CEscapeWatch::Start()
{
    if (m_on)
        return;
    m_on = true;
    wxEvtHandler::AddFilter(this);
}

void CEscapeWatch::Stop()
{
    if (!m_on)
        return;
    m_on = false;
    wxEvtHandler::RemoveFilter(this);
}

int CEscapeWatch::FilterEvent(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    // The type is tested first, since only key events may be cast.
    if (!m_on || (type != wxEVT_CHAR_HOOK && type != wxEVT_KEY_DOWN) ||
        static_cast<wxKeyEvent&>(event).GetKeyCode() != WXK_ESCAPE)
        return Event_Skip;
    m_onEscape();
    return Event_Processed;
}
