// A top-level window resized from outside the program, as a window manager or
// a user's drag of its edge does: the display server is asked for the size
// and the toolkit hears of it from there. Header of Xlib: include it only in
// files kept out of the unity build (its macros clash with the program's
// names).
#pragma once

#include <dlfcn.h>

#include <X11/Xlib.h>

#include <wx/app.h>
#include <wx/time.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

namespace ScreenCapture {

// Whether the window came to the size (a generous bound, for a busy machine).
inline bool ResizeFromOutside(wxTopLevelWindow* window, const wxSize& size)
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
    // A resize of the toolkit's own still on its way (a new minimum size,
    // say) may land after ours, so ours is asked again until the window has
    // the size.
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

} // namespace ScreenCapture
