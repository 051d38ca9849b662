// What the display server shows of a window, a window resized from outside
// and the pointer put on a point (declared in display_input.h, whose widget
// headers this file does without). Kept out of the unity build: the Xlib
// headers define macros (Status, None, Bool) that clash with names of the
// program.
#include <wx/image.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "x11_capture.h"
#include "x11_resize.h"

namespace FrameTest {

wxImage ShownPicture(wxWindow* window)
{
    if (!window)
        return wxImage();
    return ScreenCapture::DisplayPart(static_cast<Display*>(wxGetDisplay()),
                                      wxRect(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize()));
}

bool ResizeFromOutside(wxTopLevelWindow* window, const wxSize& size)
{
    return ScreenCapture::ResizeFromOutside(window, size);
}

void WarpPointer(const wxPoint& screen)
{
    auto* display = static_cast<Display*>(wxGetDisplay());
    XWarpPointer(display, 0, DefaultRootWindow(display), 0, 0, 0, 0, screen.x, screen.y);
    XSync(display, False);
}

} // namespace FrameTest
