// A label as the toolkit shows it, for GUI tests.
#pragma once

#include <dlfcn.h>

#include <wx/app.h>
#include <wx/time.h>
#include <wx/utils.h>
#include <wx/window.h>

namespace VeskTest {

// The size a label's text takes laid out at the label's width (a text
// wrapped to two lines is two lines high), and the size the label has on
// the screen.
struct SLaidOut {
    wxSize text;
    wxSize shown;
};

// The toolkit's own functions, looked up where it loaded them. False when
// the label has not been given its place on the screen within a generous
// bound.
inline bool LaidOut(wxWindow& label, SLaidOut& out)
{
    using Layout = void* (*)(void*);
    using PixelSize = void (*)(void*, int*, int*);
    using Allocated = int (*)(void*);
    static const auto layout = reinterpret_cast<Layout>(dlsym(RTLD_DEFAULT, "gtk_label_get_layout"));
    static const auto pixelSize =
        reinterpret_cast<PixelSize>(dlsym(RTLD_DEFAULT, "pango_layout_get_pixel_size"));
    static const auto width =
        reinterpret_cast<Allocated>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_width"));
    static const auto height =
        reinterpret_cast<Allocated>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_height"));
    if (!layout || !pixelSize || !width || !height)
        return false;
    void* widget = label.GetHandle();
    const wxLongLong limit = wxGetLocalTimeMillis() + 60000;
    for (;;) {
        out.shown = wxSize(width(widget), height(widget));
        if (out.shown == label.GetSize())
            break;
        if (wxGetLocalTimeMillis() >= limit)
            return false;
        wxYield();
        wxMilliSleep(2);
    }
    pixelSize(layout(widget), &out.text.x, &out.text.y);
    return true;
}

} // namespace VeskTest
