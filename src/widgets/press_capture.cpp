/*
 * Takes and frees the mouse capture of one window and remembers the pressed button, so that LetGo
 * can ask the display whether it is still held.
 */
#include "widgets/press_capture.h"

#include <wx/event.h>
#include <wx/utils.h>
#include <wx/window.h>

namespace {

// The button of a press the display made (it carries the display's time),
// or 0 for one the program raised itself.
int DisplayButton(const wxMouseEvent& press)
{
    return press.GetTimestamp() != 0 ? press.GetButton() : 0;
}

bool HeldOnDisplay(int button)
{
    return wxGetMouseState().ButtonIsDown(static_cast<wxMouseButton>(button));
}

} // namespace

void CPressCapture::Take(const wxMouseEvent& press)
{
    if (!press.ButtonDown() && !press.ButtonDClick())
        return;
    m_displayButton = DisplayButton(press);
    // With 0 remembered, LetGo stays false, as the display holds no button for such a press.
    if (m_displayButton == 0)
        TakeForGesture();
}

void CPressCapture::TakeForGesture()
{
    if (!m_window->HasCapture())
        m_window->CaptureMouse();
}

void CPressCapture::Release()
{
    // The toolkit asserts when a window without the capture releases it.
    if (m_window->HasCapture())
        m_window->ReleaseMouse();
}

bool CPressCapture::Holds() const
{
    return m_window->HasCapture();
}

bool CPressCapture::LetGo() const
{
    return m_displayButton > 0 && !HeldOnDisplay(m_displayButton);
}

bool CPressCapture::ReleasedUnseen(const wxMouseEvent& event)
{
    const wxEventType type = event.GetEventType();
    // The pointer moves or leaves with no button down: the release went elsewhere.
    return (type == wxEVT_MOTION || type == wxEVT_LEAVE_WINDOW) && !event.ButtonIsDown(wxMOUSE_BTN_ANY);
}
