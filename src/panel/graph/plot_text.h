// The text of the plot's labels: the same few texts (axis labels, marker
// flags, region names) are measured at every paint and every marker set-up,
// and are measured once (widgets/text_extents.h).
#pragma once

#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxDC;

namespace Plot {

// The text's extent (as GetTextExtent gives it) in the device context's
// current font.
wxSize TextExtent(wxDC& dc, const wxString& text);

// Gives the device context the font unless it has that very font already
// (each font set is built anew in the toolkit, label after label).
void UseFont(wxDC& dc, const wxFont& font);

// Draws a one-line text as the device context's DrawText does, without the
// extent it measures after drawing for its bounding box (the plot never asks
// for that box): on a device context over a graphics context the text is
// drawn there directly; anything else goes through DrawText.
void DrawText(wxDC& dc, const wxString& text, int x, int y);

} // namespace Plot
