// Text extents of the plot's labels, measured once: the same few texts (axis
// labels, marker flags, region names) are measured at every paint and every
// marker set-up, and each measurement lays the text out anew in the toolkit.
// An extent is remembered for its text, font, kind of device context (a
// screen and a bitmap may measure differently) and scale, so a new font or a
// new display scale is measured again.
#pragma once

#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <functional>
#include <typeinfo>

class wxDC;

namespace Plot {

// The text's extent (as GetTextExtent gives it) in the device context's
// current font.
wxSize TextExtent(wxDC& dc, const wxString& text);

// The remembered extent of the text for a device context of that kind and
// scale with that font; measure() is asked only for one not known yet.
wxSize CachedTextExtent(const wxFont& font, const wxString& text, const std::type_info& dcKind, double scale,
                        const std::function<wxSize()>& measure);

// Gives the device context the font unless it has that very font already
// (each font set is built anew in the toolkit, label after label).
void UseFont(wxDC& dc, const wxFont& font);

// Draws a one-line text as the device context's DrawText does, without the
// extent it measures after drawing for its bounding box (the plot never asks
// for that box): on a device context over a graphics context the text is
// drawn there directly; anything else goes through DrawText.
void DrawText(wxDC& dc, const wxString& text, int x, int y);

// How many extents were measured (not found remembered) so far, for the tests.
long MeasuredTextExtents();

} // namespace Plot
