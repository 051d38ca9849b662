#include "panel/graph/plot_text.h"

#include <wx/dc.h>
#include <wx/graphics.h>

#include <typeindex>
#include <unordered_map>
#include <vector>

namespace Plot {

namespace {

struct SExtent {
    wxFont font;
    std::type_index kind;
    double scale;
    wxSize size;
};

// The same font shares its data with the style's; a copy or a font made
// anew is compared by what it describes.
bool SameFont(const wxFont& a, const wxFont& b)
{
    if (a.IsSameAs(b))
        return true;
    return a.IsOk() == b.IsOk() &&
           (!a.IsOk() || (a == b && a.GetFractionalPointSize() == b.GetFractionalPointSize() &&
                          a.GetNativeFontInfoDesc() == b.GetNativeFontInfoDesc()));
}

// Labels are few; a program that somehow shows many more starts again.
constexpr size_t kMaxTexts = 1024;

std::unordered_map<wxString, std::vector<SExtent>, wxStringHash, wxStringEqual>& Extents()
{
    static std::unordered_map<wxString, std::vector<SExtent>, wxStringHash, wxStringEqual> extents;
    return extents;
}

long g_measured = 0;

} // namespace

wxSize CachedTextExtent(const wxFont& font, const wxString& text, const std::type_info& dcKind, double scale,
                        const std::function<wxSize()>& measure)
{
    auto& extents = Extents();
    const std::type_index kind(dcKind);
    auto found = extents.find(text);
    if (found != extents.end())
        for (const SExtent& e : found->second)
            if (e.kind == kind && e.scale == scale && SameFont(e.font, font))
                return e.size;
    const wxSize size = measure();
    ++g_measured;
    if (found == extents.end()) {
        if (extents.size() >= kMaxTexts)
            extents.clear();
        found = extents.emplace(text, std::vector<SExtent>()).first;
    }
    found->second.push_back(SExtent{font, kind, scale, size});
    return size;
}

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
    const bool plain = gc && dc.GetBackgroundMode() == wxBRUSHSTYLE_TRANSPARENT &&
                       dc.GetLogicalFunction() == wxCOPY && text.find('\n') == wxString::npos;
    if (!plain) {
        dc.DrawText(text, x, y);
        return;
    }
    if (!text.empty())
        gc->DrawText(text, x, y);
}

long MeasuredTextExtents()
{
    return g_measured;
}

} // namespace Plot
