// The pictures of the editing pages: toolbar buttons, drop-down arrows,
// status and connection icons and the program's logo. They are drawn by code
// at the size the name asks for (a name ending in "_2X" gives the picture at
// twice its normal size, for displays scaled above 1), so they stay sharp at
// every scale and need no image files.
#pragma once

#include <wx/bitmap.h>
#include <wx/string.h>

#include <vector>

namespace Pictures {

// The picture of that name ("PNG_BTN_NEW_OFF", "PNG_VESK_LOGO_2X", ...); an
// invalid bitmap for a name the program has no picture of.
wxBitmap Load(const wxString& name);
// The name with "_2X" appended when the scale is above 1.0.
wxString ScaledName(const wxString& name, double contentScale);
// Every name Load knows, without the "_2X" twins.
std::vector<wxString> Names();

} // namespace Pictures
