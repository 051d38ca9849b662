// Flicker-free drawing of a window: the whole client area is drawn into a
// kept back buffer through an anti-aliased graphics context, and a paint
// copies the buffer in one operation.
#pragma once

#include <wx/bitmap.h>

#include <functional>

class wxDC;
class wxWindow;

// Draws into the buffer, which is replaced when the client size (0 or less
// counting as 1) changed, and returns it. draw gets the context, width and height.
const wxBitmap& RenderBackBuffer(wxWindow* window, wxBitmap& buffer,
                                 const std::function<void(wxDC&, int, int)>& draw);

// The paint handler's part for a picture drawn before: copies it to the window.
void PaintBuffer(wxWindow* window, const wxBitmap& buffer);

// The paint handler's part: renders and copies the buffer to the window.
void PaintBackBuffer(wxWindow* window, wxBitmap& buffer, const std::function<void(wxDC&, int, int)>& draw);
