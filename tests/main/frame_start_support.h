// What the tests of the main window's geometry from start to start share:
// the frame's window on the display, and the test program's application
// object put back after each start's own.
#pragma once

#include <dlfcn.h>

#include <wx/app.h>
#include <wx/toplevel.h>

namespace FrameTest {

// The frame's X window: the toolkit's widget asked for it (the desktop
// libraries the toolkit loaded answer); 0 when none.
inline unsigned long XWindowOf(wxTopLevelWindow& frame)
{
    using WidgetWindow = void* (*)(void*);
    using WindowId = unsigned long (*)(void*);
    const auto widgetWindow = reinterpret_cast<WidgetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    const auto windowId = reinterpret_cast<WindowId>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
    if (!widgetWindow || !windowId)
        return 0;
    void* window = widgetWindow(frame.GetHandle());
    return window ? windowId(window) : 0;
}

// An application object takes the toolkit's place when it is made and
// leaves none when it goes: the test program's own is put back each time.
class CAppInstanceGuard {
public:
    CAppInstanceGuard() : m_app(wxApp::GetInstance()) {}
    ~CAppInstanceGuard() { Restore(); }
    void Restore() { wxApp::SetInstance(m_app); }
    CAppInstanceGuard(const CAppInstanceGuard&) = delete;
    CAppInstanceGuard& operator=(const CAppInstanceGuard&) = delete;

private:
    wxAppConsole* m_app;
};

} // namespace FrameTest
