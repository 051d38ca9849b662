#include "redraw_requests.h"

#include <dlfcn.h>

#include <map>
#include <stdexcept>

#include <wx/window.h>

namespace VeskTest {

namespace {

// The toolkit's functions, looked up where it loaded them (its headers are
// not needed for three calls). Every request to draw an area of a drawing
// surface again passes the surface's invalidate handler, and then the
// handlers of the surfaces it lies in, up to the window that the display
// server knows; an expose from the display server goes to that window
// alone, which no test watches.
struct SCairoRect {
    int x, y, width, height;
};
struct SCairoRegion;
using InvalidateHandler = void (*)(GdkWindow*, SCairoRegion*);

struct SToolkit {
    void (*setHandler)(GdkWindow*, InvalidateHandler) = nullptr;
    int (*rectangles)(const SCairoRegion*) = nullptr;
    void (*rectangle)(const SCairoRegion*, int, SCairoRect*) = nullptr;
};

const SToolkit& Toolkit()
{
    static const SToolkit toolkit = [] {
        SToolkit found;
        found.setHandler = reinterpret_cast<decltype(found.setHandler)>(
            dlsym(RTLD_DEFAULT, "gdk_window_set_invalidate_handler"));
        found.rectangles =
            reinterpret_cast<decltype(found.rectangles)>(dlsym(RTLD_DEFAULT, "cairo_region_num_rectangles"));
        found.rectangle =
            reinterpret_cast<decltype(found.rectangle)>(dlsym(RTLD_DEFAULT, "cairo_region_get_rectangle"));
        return found;
    }();
    return toolkit;
}

std::map<GdkWindow*, CRedrawRequests*>& Watched()
{
    static std::map<GdkWindow*, CRedrawRequests*> watched;
    return watched;
}

void OnInvalidate(GdkWindow* surface, SCairoRegion* region)
{
    const auto found = Watched().find(surface);
    if (found == Watched().end())
        return;
    const SToolkit& toolkit = Toolkit();
    for (int i = 0, n = toolkit.rectangles(region); i < n; ++i) {
        SCairoRect r;
        toolkit.rectangle(region, i, &r);
        found->second->Note(wxRect(r.x, r.y, r.width, r.height));
    }
}

} // namespace

CRedrawRequests::CRedrawRequests(wxWindow& window) : m_window(window)
{
    const SToolkit& toolkit = Toolkit();
    GdkWindow* surface = window.GTKGetDrawingWindow();
    // Without the toolkit's handler nothing would be noted, and every test
    // on it would pass: that is a failure.
    if (!toolkit.setHandler || !toolkit.rectangles || !toolkit.rectangle || !surface)
        throw std::runtime_error("the toolkit's redraw requests cannot be watched");
    if (!Watched().emplace(surface, this).second)
        throw std::runtime_error("the window's redraw requests are watched already");
    m_surface = surface;
    toolkit.setHandler(surface, &OnInvalidate);
}

CRedrawRequests::~CRedrawRequests()
{
    Toolkit().setHandler(m_surface, nullptr);
    Watched().erase(m_surface);
}

void CRedrawRequests::Note(const wxRect& area)
{
    const wxRect inside = area.Intersect(wxRect(m_window.GetClientSize()));
    if (!inside.IsEmpty())
        m_asked.Union(inside);
}

wxRect CRedrawRequests::AreaOf(const wxWindow& window) const
{
    if (&window == &m_window)
        return wxRect(window.GetClientSize());
    const wxPoint origin = m_window.ClientToScreen(wxPoint(0, 0));
    return wxRect(window.GetScreenPosition() - origin, window.GetSize());
}

wxRegion CRedrawRequests::AskedOutside(const std::set<const wxWindow*>& windows) const
{
    wxRegion outside = m_asked;
    for (const wxWindow* window : windows)
        if (window->IsShownOnScreen())
            outside.Subtract(AreaOf(*window));
    return outside;
}

std::set<std::string> CRedrawRequests::WindowsIn(const wxRegion& region) const
{
    std::set<std::string> names;
    CollectWindowsIn(m_window, region, names);
    return names;
}

void CRedrawRequests::CollectWindowsIn(const wxWindow& window, const wxRegion& region,
                                       std::set<std::string>& names) const
{
    if (!window.IsShownOnScreen())
        return;
    const wxRect area = AreaOf(window);
    wxRegion part = region;
    part.Intersect(area);
    if (part.IsEmpty())
        return;
    wxRegion left(area);
    left.Subtract(region);
    // A window asked whole is named, not the windows in it.
    const size_t before = names.size();
    if (!left.IsEmpty())
        for (const wxWindow* child : window.GetChildren())
            if (!child->IsTopLevel())
                CollectWindowsIn(*child, region, names);
    if (names.size() == before)
        names.insert(std::string(wxString(window.GetClassInfo()->GetClassName()).utf8_str()) + ":" +
                     std::string(window.GetName().utf8_str()));
}

} // namespace VeskTest
