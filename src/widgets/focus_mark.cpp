#include "widgets/focus_mark.h"

#include <algorithm>
#include <cmath>

#include <wx/control.h>
#include <wx/dc.h>
#include <wx/event.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "kestor/ui/widgets.h"
#include "widgets/gui_style.h"

namespace {

// The accent of the program: the orange of the keyboard and the graphs.
constexpr int kMarkColourRole = 10;

wxWindow* g_marked = nullptr;

// Whether the user's last input moved the focus by the keyboard: Tab or the
// toolkit's navigation keys. Any other key or a mouse button ends it, so a
// window that the toolkit hands the focus to at other times (a panel that
// passes its focus to its first control when a page is shown, a dialog that
// closes) shows no mark.
bool g_navigating = false;

class CNavigationWatch : public wxEventFilter {
public:
    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_NAVIGATION_KEY)
            g_navigating = true;
        else if (type == wxEVT_KEY_DOWN)
            g_navigating = static_cast<wxKeyEvent&>(event).GetKeyCode() == WXK_TAB;
        else if (type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN ||
                 type == wxEVT_LEFT_DCLICK)
            g_navigating = false;
        return Event_Skip;
    }
};

void WatchNavigation()
{
    // Once for the process; it watches for as long as events flow.
    static CNavigationWatch* const watch = [] {
        auto* filter = new CNavigationWatch;
        wxEvtHandler::AddFilter(filter);
        return filter;
    }();
    (void)watch;
}

bool TakesKeyboardFocus(wxWindow* window)
{
    if (!window->IsEnabled() || !window->AcceptsFocusFromKeyboard())
        return false;
    const wxSize size = window->GetSize();
    return size.x > 0 && size.y > 0;
}

void CollectTabStops(wxWindow* window, std::vector<wxWindow*>& stops)
{
    for (wxWindow* child : window->GetChildren()) {
        if (child->IsTopLevel() || !child->IsShown())
            continue;
        // Drawn windows say themselves whether they take the focus.
        if (dynamic_cast<CFocusMark*>(child)) {
            if (TakesKeyboardFocus(child))
                stops.push_back(child);
            continue;
        }
        // Of the toolkit's windows a control takes it, unless controls
        // inside it do (a notebook's pages); a panel only holds others.
        const size_t inside = stops.size();
        CollectTabStops(child, stops);
        if (stops.size() == inside && dynamic_cast<wxControl*>(child) && TakesKeyboardFocus(child))
            stops.push_back(child);
    }
}

} // namespace

CFocusMark::~CFocusMark()
{
    if (m_window && g_marked == m_window)
        g_marked = nullptr;
}

bool CFocusMark::ShowsFocusMark() const
{
    // While a pop-up menu is up the toolkit names the menu's window as the
    // focused one: the window that opened it by the keyboard keeps its mark.
    return m_window && g_marked == m_window && Kestor::Widget::FindFocus() == m_window;
}

void CFocusMark::TakeFocusFromKeyboard()
{
    if (!m_window)
        return;
    wxWindow* previous = g_marked;
    g_marked = m_window;
    if (previous && previous != m_window)
        if (auto* mark = dynamic_cast<CFocusMark*>(previous))
            mark->RefreshFocusMark();
    m_window->SetFocus();
    RefreshFocusMark();
}

void CFocusMark::InitFocusMark(wxWindow* window)
{
    m_window = window;
    WatchNavigation();
}

void CFocusMark::FocusFromToolkit()
{
    if (!m_window)
        return;
    if (g_navigating)
        TakeFocusFromKeyboard();
    else
        m_window->SetFocus();
}

bool CFocusMark::TakesKey(int) const
{
    return false;
}

wxWindow* CFocusMark::GetMarkedWindow()
{
    return g_marked;
}

void CFocusMark::ClearMark()
{
    wxWindow* marked = g_marked;
    g_marked = nullptr;
    if (auto* mark = dynamic_cast<CFocusMark*>(marked))
        mark->RefreshFocusMark();
}

std::vector<wxWindow*> CFocusMark::TabStops(wxWindow* root)
{
    std::vector<wxWindow*> stops;
    if (root)
        CollectTabStops(root, stops);
    return stops;
}

bool CFocusMark::MoveFocus(wxWindow* root, bool forward)
{
    const std::vector<wxWindow*> stops = TabStops(root);
    if (stops.empty())
        return false;
    wxWindow* focus = wxWindow::FindFocus();
    auto current = std::find_if(stops.begin(), stops.end(), [focus](wxWindow* stop) {
        return focus && (stop == focus || stop->IsDescendant(focus));
    });
    wxWindow* next = nullptr;
    if (current == stops.end())
        next = forward ? stops.front() : stops.back();
    else if (forward)
        next = std::next(current) == stops.end() ? stops.front() : *std::next(current);
    else
        next = current == stops.begin() ? stops.back() : *std::prev(current);
    FocusFromKeyboard(next);
    return true;
}

void CFocusMark::FocusFromKeyboard(wxWindow* window)
{
    if (auto* mark = dynamic_cast<CFocusMark*>(window)) {
        mark->TakeFocusFromKeyboard();
    } else if (window) {
        // A toolkit control shows its focus itself; no drawn one keeps the mark.
        ClearMark();
        window->SetFocusFromKbd();
    }
}

void CFocusMark::DrawMark(wxDC& dc, const wxRect& rect, double scale, double radius)
{
    const int width = std::max(2, static_cast<int>(std::lround(2.0 * scale)));
    dc.SetPen(wxPen(GetMarkColour(), width, wxPENSTYLE_SOLID));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // The pen is centred on the outline: the whole line stays inside.
    const int inset = width / 2;
    wxRect inner = rect;
    inner.Deflate(inset);
    if (inner.width <= 0 || inner.height <= 0)
        return;
    if (radius > 0)
        dc.DrawRoundedRectangle(inner, radius);
    else
        dc.DrawRectangle(inner);
}

const wxColour& CFocusMark::GetMarkColour()
{
    return CGuiStyle::GetColour(kMarkColourRole);
}

void CFocusMark::OnFocusMarkEvent(wxFocusEvent& event)
{
    event.Skip();
    if (!m_window)
        return;
    if (event.GetEventType() == wxEVT_KILL_FOCUS && g_marked == m_window) {
        // Another window of this one's frame took the focus: the keyboard's
        // place moved with it. A dialog that opens keeps it for the return,
        // and so does a pop-up menu (the toolkit names the window that shows
        // it as the one taking the focus).
        wxWindow* next = event.GetWindow();
        if (next && next != Kestor::Widget::GetPopupMenuWindow() &&
            wxGetTopLevelParent(next) == wxGetTopLevelParent(m_window))
            g_marked = nullptr;
    }
    RefreshFocusMark();
}

void CFocusMark::RefreshFocusMark()
{
    if (m_window)
        m_window->Refresh();
}
