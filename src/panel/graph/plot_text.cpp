/*
 * Measures and draws label text with less work than plain device context calls: extents come from
 * a cache at user scale 1, an equal font is not set again, and simple one-line text goes straight
 * to the graphics context.
 */
#include "panel/graph/plot_text.h"

#include <wx/dc.h>
#include <wx/graphics.h>

#include "widgets/text_extents.h"

namespace Plot {

wxSize TextExtent(wxDC& dc, const wxString& text)
{
    double userX = 1.0;
    double userY = 1.0;
    dc.GetUserScale(&userX, &userY);
    // A DC drawing at another user scale measures in its own units: such
    // a DC is simply asked each time.
    if (userX != 1.0 || userY != 1.0) {
        wxCoord w = 0;
        wxCoord h = 0;
        dc.GetTextExtent(text, &w, &h);
        return wxSize(w, h);
    }
    // Font, text, DC class and content scale together form the key, since the extent can differ
    // with each of them.
    return CachedTextExtent(dc.GetFont(), text, typeid(dc), dc.GetContentScaleFactor(), [&] {
        wxCoord w = 0;
        wxCoord h = 0;
        dc.GetTextExtent(text, &w, &h);
        return wxSize(w, h);
    });
}

void UseFont(wxDC& dc, const wxFont& font)
{
    if (!dc.GetFont().IsSameAs(font))
        dc.SetFont(font);
}

void DrawText(wxDC& dc, const wxString& text, int x, int y)
{
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    // A filled text background, another raster operation or a line break needs the device
    // context's own path.
    const bool plain = gc && dc.GetBackgroundMode() == wxBRUSHSTYLE_TRANSPARENT &&
                       dc.GetLogicalFunction() == wxCOPY && text.find('\n') == wxString::npos;
    if (!plain) {
        dc.DrawText(text, x, y);
        return;
    }
    if (!text.empty())
        gc->DrawText(text, x, y);
}

} // namespace Plot
