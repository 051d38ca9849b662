// What the program asks the toolkit to draw again inside a window, at the
// moment it asks, for tests that check what a change draws. Paints are no
// measure of that: the display server asks for paints of its own at any
// time (the window mapped, another window moved off it), and on a busy
// machine any paint may come late and draw more than one request at once.
#pragma once

#include <set>
#include <string>

#include <wx/region.h>

class wxWindow;

namespace VeskTest {

// Notes the areas that the program asks to draw again inside a window while
// the object lives: a Refresh of the window or of any window inside it, and
// the redraws that the toolkit's own controls inside it ask for when the
// program changes them. An expose from the display server is not among
// them. One object per window at a time.
class CRedrawRequests {
public:
    // The window draws on a surface of its own (a frame's client area, a
    // panel); it is on the screen.
    explicit CRedrawRequests(wxWindow& window);
    ~CRedrawRequests();
    CRedrawRequests(const CRedrawRequests&) = delete;
    CRedrawRequests& operator=(const CRedrawRequests&) = delete;

    // What was asked since the start or the last Clear, in the window's
    // client coordinates.
    const wxRegion& Asked() const { return m_asked; }
    // Of that, what lies outside the areas of the given windows.
    wxRegion AskedOutside(const std::set<const wxWindow*>& windows) const;
    // The windows in the region, as "class:name", for messages: those that
    // lie in it whole, and the innermost ones that it covers in part.
    std::set<std::string> WindowsIn(const wxRegion& region) const;
    void Clear() { m_asked.Clear(); }

    // From the toolkit: an area asked, in the window's client coordinates.
    void Note(const wxRect& area);

private:
    // The window's area in the client coordinates of the watched window.
    wxRect AreaOf(const wxWindow& window) const;
    void CollectWindowsIn(const wxWindow& window, const wxRegion& region, std::set<std::string>& names) const;

    wxWindow& m_window;
    GdkWindow* m_surface = nullptr;
    wxRegion m_asked;
};

} // namespace VeskTest
