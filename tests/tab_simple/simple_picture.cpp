// Pictures of the page for review, read from the display server, and
// windows resized from outside the program. Kept out of the unity build: the
// Xlib headers define macros (Status, None, Bool) that clash with names of
// the program.
#include <filesystem>
#include <string>

#include <wx/evtloop.h>
#include <wx/time.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "x11_capture.h"
#include "x11_resize.h"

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
    return ScreenCapture::ResizeFromOutside(window, size);
}

} // namespace SimpleTest
