// A picture of part of the X display, read straight from the server
// (XGetImage on the root window), so that it shows what the display shows
// now, the windows of every program included. The toolkit's own screen
// context may hand back what it read before.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/string.h>

namespace ScreenCapture {

// The part of the display (clipped to the screen); not ok when nothing of it
// is on the screen or the server gives no picture.
inline wxImage DisplayPart(Display* display, wxRect rect)
{
    if (!display)
        return wxImage();
    const int screen = DefaultScreen(display);
    rect.Intersect(wxRect(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)));
    if (rect.IsEmpty())
        return wxImage();
    XSync(display, False);
    XImage* shot = XGetImage(display, RootWindow(display, screen), rect.x, rect.y,
                             static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height), AllPlanes,
                             ZPixmap);
    if (!shot)
        return wxImage();
    wxImage image(rect.width, rect.height);
    unsigned char* rgb = image.GetData();
    for (int y = 0; y < rect.height; ++y) {
        for (int x = 0; x < rect.width; ++x) {
            const unsigned long pixel = XGetPixel(shot, x, y);
            *rgb++ = static_cast<unsigned char>((pixel & shot->red_mask) >> 16);
            *rgb++ = static_cast<unsigned char>((pixel & shot->green_mask) >> 8);
            *rgb++ = static_cast<unsigned char>(pixel & shot->blue_mask);
        }
    }
    XDestroyImage(shot);
    return image;
}

// Saves the part of the display (clipped to the screen) as a PNG file.
inline bool SaveDisplayPart(Display* display, const wxRect& rect, const wxString& path)
{
    const wxImage image = DisplayPart(display, rect);
    if (!image.IsOk())
        return false;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    return image.SaveFile(path, wxBITMAP_TYPE_PNG);
}

} // namespace ScreenCapture
