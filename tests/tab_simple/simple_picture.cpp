// Pictures of the page for review, read from the display server, and
// windows resized from outside the program. Kept out of the unity build: the
// Xlib headers define macros (Status, None, Bool) that clash with names of
// the program.
#include <dlfcn.h>

#include <filesystem>
#include <string>

#include <wx/evtloop.h>
#include <wx/time.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "x11_capture.h"

namespace SimpleTest {

bool SavePicture(wxWindow* window, const std::string& name)
{
    // A short run of the event loop: the window is drawn on the screen.
    window->Refresh();
    {
        wxGUIEventLoop loop;
        wxTimer stop;
        stop.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
        stop.StartOnce(400);
        loop.Run();
    }
    // Read from the display server itself (the toolkit's screen context may
    // hand back what it read before).
    std::filesystem::create_directories(VESK_TEST_OUTPUT_DIR);
    return ScreenCapture::SaveDisplayPart(static_cast<Display*>(wxGetDisplay()), window->GetScreenRect(),
                                          wxString(VESK_TEST_OUTPUT_DIR) + "/" + name + ".png");
}

bool ResizeFromOutside(wxTopLevelWindow* window, const wxSize& size)
{
    // The toolkit's own functions, looked up where it loaded them (its
    // headers are not needed for two calls).
    using WidgetWindow = void* (*)(void*);
    using WindowXid = unsigned long (*)(void*);
    static const auto widgetWindow =
        reinterpret_cast<WidgetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    static const auto windowXid = reinterpret_cast<WindowXid>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
    auto* display = static_cast<Display*>(wxGetDisplay());
    void* native = widgetWindow && window ? widgetWindow(window->GetHandle()) : nullptr;
    if (!display || !windowXid || !native)
        return false;
    // The toolkit hears of it from the display server: a generous bound, for
    // a busy machine. A resize of the toolkit's own still on its way (a new
    // minimum size, say) may land after ours, so ours is asked again until
    // the window has the size.
    const wxLongLong limit = wxGetLocalTimeMillis() + 60000;
    wxLongLong again = 0;
    while (window->GetSize() != size && wxGetLocalTimeMillis() < limit) {
        if (wxGetLocalTimeMillis() >= again) {
            XResizeWindow(display, windowXid(native), static_cast<unsigned>(size.x), static_cast<unsigned>(size.y));
            XFlush(display);
            again = wxGetLocalTimeMillis() + 1000;
        }
        wxYield();
        wxMilliSleep(2);
    }
    return window->GetSize() == size;
}

} // namespace SimpleTest
