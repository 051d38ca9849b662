#include "widgets/press_capture.h"

#include <wx/event.h>
#include <wx/window.h>

void CPressCapture::Take(const wxMouseEvent& press)
{
    if (press.ButtonDown() || press.ButtonDClick())
        TakeForGesture();
}

void CPressCapture::TakeForGesture()
{
    if (!m_window->HasCapture())
        m_window->CaptureMouse();
}

void CPressCapture::Release()
{
    if (m_window->HasCapture())
        m_window->ReleaseMouse();
}

bool CPressCapture::Holds() const
{
    return m_window->HasCapture();
}

bool CPressCapture::ReleasedUnseen(const wxMouseEvent& event)
{
    const wxEventType type = event.GetEventType();
    return (type == wxEVT_MOTION || type == wxEVT_LEAVE_WINDOW) && !event.ButtonIsDown(wxMOUSE_BTN_ANY);
}
