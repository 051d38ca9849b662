#include "widgets/text_extents.h"

#include <typeindex>
#include <unordered_map>
#include <vector>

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

// The texts are few; a program that somehow shows many more starts again.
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

long MeasuredTextExtents()
{
    return g_measured;
}
