// Key presses and clicks on the keyboard and mouse of the test's own display
// server, as a user makes them. Without a window manager the keys go to the
// window under the pointer, so the pointer is put over the window first. A
// press is checked by what it should do; one that did not arrive (the server
// was slow) is made again. And the focus mark as a drawn control shows it.
#pragma once

#include <cctype>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "kestor/ui/widgets.h"
#include "keyboard/pnl_keyboard.h"
#include "panel/graph/plot_marker.h"
#include "panel/graph/pnl_wave_plot.h"
#include "widgets/focus_mark.h"
#include "widgets/widget_base.h"

namespace FrameTest {

// Runs the toolkit's events until the condition holds (at most about five
// seconds); whether it holds.
inline bool WaitFor(const std::function<bool()>& condition)
{
    for (int i = 0; i < 1000 && !condition(); ++i) {
        wxYield();
        wxMilliSleep(5);
    }
    return condition();
}

// The pointer over a point of the window (client coordinates).
inline void PointAt(wxWindow& window, const wxPoint& at)
{
    const wxPoint target = window.ClientToScreen(at);
    wxUIActionSimulator().MouseMove(target);
    WaitFor([&] { return wxGetMousePosition() == target; });
}

// Presses the key (with the wxMOD_ modifiers) with the pointer at a point of
// the window until `arrived` holds; whether it did.
inline bool PressKey(wxWindow& over, const wxPoint& at, int key, int modifiers,
                     const std::function<bool()>& arrived)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        PointAt(over, at);
        wxUIActionSimulator().Char(key, modifiers);
        if (WaitFor(arrived))
            return true;
    }
    return false;
}

// A click (the left button unless told otherwise) at a point of the window,
// made until `arrived` holds.
inline bool ClickAt(wxWindow& window, const wxPoint& at, const std::function<bool()>& arrived,
                    int button = wxMOUSE_BTN_LEFT)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        PointAt(window, at);
        wxUIActionSimulator().MouseClick(button);
        if (WaitFor(arrived))
            return true;
    }
    return false;
}

// A right-click (or a click of the button given) at a point of the window
// whose pop-up menu is answered with its item of that label, as the toolkit
// hands a choice to the window the menu pops up over; made until the item
// was chosen and `arrived` holds.
inline bool ChooseFromPopup(wxWindow& window, const wxPoint& at, const wxString& label,
                            const std::function<bool()>& arrived, int button = wxMOUSE_BTN_RIGHT)
{
    bool chosen = false;
    Kestor::Widget::SetPopupMenuHook([&](wxWindow& over, wxMenu& menu) {
        for (wxMenuItem* item : menu.GetMenuItems())
            if (!chosen && item->GetItemLabelText() == label) {
                chosen = true;
                wxCommandEvent command(wxEVT_MENU, item->GetId());
                command.SetEventObject(&menu);
                over.HandleWindowEvent(command);
            }
    });
    const bool done = ClickAt(
        window, at, [&] { return chosen && arrived(); }, button);
    Kestor::Widget::SetPopupMenuHook(nullptr);
    return done;
}

// A point on the body of the focused zone's first sample button.
inline wxPoint SampleButtonPoint(const CPnlKeyboard& keyboard)
{
    const wxSize size = keyboard.GetClientSize();
    for (int y = 0; y < size.y; y += 2)
        for (int x = 0; x < size.x; x += 2)
            if (keyboard.BlockAtPoint({x, y}) == 0 && keyboard.BlockPartAtPoint({x, y}) == Kbd::kBlockBody)
                return {x + 1, y + 1};
    return {-1, -1};
}

// The display's pointer moved to a point of the screen in steps, as a hand
// moves it.
inline void SlideTo(const wxPoint& from, const wxPoint& to)
{
    for (int i = 1; i <= 4; ++i) {
        const wxPoint at = from + (to - from) * i / 4;
        wxUIActionSimulator().MouseMove(at);
        WaitFor([&] { return wxGetMousePosition() == at; });
    }
}

// The first label of a marker above the waveform (the LOOP label of the
// loop's marker, the START label of the start's) pressed with the display's
// pointer, the button held; `label` is where it was (client coordinates).
// Empty when the press grabbed the marker, else what went wrong.
inline std::string PressMarkerLabel(CPnlWavePlot& plot, int kind, wxPoint& label)
{
    plot.RenderClean();
    const Plot::CMarker* marker = plot.FindMarker(kind);
    if (!marker)
        return "no marker of kind " + std::to_string(kind);
    const wxRect flag = marker->GetPart(0).flagRect;
    label = wxPoint(flag.x + flag.width / 2, flag.y + flag.height / 2);
    PointAt(plot, label);
    auto onLabel = [kind] {
        const Plot::CMarkerPart* part = Plot::CMarker::GetHoveredPart();
        return part && part->owner->GetKind() == kind && part->index == 0;
    };
    if (!WaitFor(onLabel))
        return "the pointer on the label at " + std::to_string(label.x) + "," + std::to_string(label.y) +
               " hovers no label";
    wxUIActionSimulator().MouseDown();
    if (!WaitFor([&] { return plot.GetDragMode() == CPnlWavePlot::DRAG_MARKER; }))
        return "the press grabs no marker";
    return {};
}

// The LOOP label pressed so.
inline std::string PressLoopLabel(CPnlWavePlot& plot, wxPoint& label)
{
    return PressMarkerLabel(plot, Plot::MARKER_LOOP_STOP, label);
}

// Counts the releases of keys other than the modifiers, wherever they go:
// a key has been handled, whatever it did, once its release came through.
struct SKeyReleases : wxEventFilter {
    SKeyReleases() { wxEvtHandler::AddFilter(this); }
    ~SKeyReleases() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_KEY_UP) {
            const int code = static_cast<wxKeyEvent&>(event).GetKeyCode();
            if (code != WXK_SHIFT && code != WXK_CONTROL && code != WXK_ALT)
                ++count;
        }
        return Event_Skip;
    }
    int count = 0;
};

// A key pressed with the pointer at a point of the window until its release
// has come through (the releases counted as they come); whether it did.
inline bool PressAndRelease(wxWindow& over, SKeyReleases& releases, int key, int modifiers = wxMOD_NONE)
{
    const int before = releases.count;
    return PressKey(over, wxPoint(2, 2), key, modifiers, [&] { return releases.count > before; });
}

// The text typed key by key (capitals with Shift), as PressAndRelease.
inline bool TypeText(wxWindow& over, SKeyReleases& releases, const std::string& text)
{
    for (char c : text) {
        const bool upper = std::isupper(static_cast<unsigned char>(c)) != 0;
        if (!PressAndRelease(over, releases,
                             upper ? std::tolower(static_cast<unsigned char>(c)) : static_cast<unsigned char>(c),
                             upper ? wxMOD_SHIFT : wxMOD_NONE))
            return false;
    }
    return true;
}

// The picture the window shows now.
inline wxImage Picture(wxWindow* window)
{
    if (auto* widget = dynamic_cast<CWidgetBase*>(window))
        return widget->RenderBuffer().ConvertToImage();
    if (auto* plot = dynamic_cast<CPnlWavePlot*>(window))
        return plot->RenderClean().ConvertToImage();
    if (auto* keyboard = dynamic_cast<CPnlKeyboard*>(window))
        return keyboard->RenderBuffer().ConvertToImage();
    return wxImage();
}

// What the display server shows of the window's client area now (read from
// the server itself, so a picture the window drew but never put on the
// screen does not count).
wxImage ShownPicture(wxWindow* window);

// The program's pop-up menus shown as the program shows them, the toolkit's
// own menu on the test's display, and answered by keys pressed on that
// display while the menu is up: the toolkit's handling of the focus while a
// menu is up and when it closes is the real one, which a menu only handed
// to the test would leave out. Every menu is answered with the keys given
// for it; a menu still up long after its keys is closed by Escape and noted.
class CKeyedMenus : public wxEventFilter {
public:
    CKeyedMenus()
    {
        wxEvtHandler::AddFilter(this);
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
        Kestor::Widget::SetPopupMenuHook([this](wxWindow& window, wxMenu& menu) {
            m_open = false;
            m_ticks = 0;
            m_timer.Start(50);
            window.PopupMenu(&menu);
            m_timer.Stop();
            ++closed;
        });
    }
    ~CKeyedMenus() override
    {
        Kestor::Widget::SetPopupMenuHook(nullptr);
        wxEvtHandler::RemoveFilter(this);
    }
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_MENU_OPEN)
            m_open = true;
        return Event_Skip;
    }
    // The keys that answer the next menu.
    void Answer(std::vector<int> keys) { m_keys = std::move(keys); }

    int closed = 0;
    int leftOpen = 0;

private:
    // One key at each tick once the menu is on the display.
    void Tick()
    {
        if (!m_open)
            return;
        ++m_ticks;
        int key = 0;
        if (!m_keys.empty()) {
            key = m_keys.front();
            m_keys.erase(m_keys.begin());
        } else if (m_ticks > 100) {
            key = WXK_ESCAPE;
            ++leftOpen;
        }
        if (key)
            wxUIActionSimulator().Char(key);
    }

    wxTimer m_timer;
    std::vector<int> m_keys;
    bool m_open = false;
    int m_ticks = 0;
};

// The top-level window resized from outside the program, as a window manager
// or a drag of its edge does; whether it came to the size.
bool ResizeFromOutside(wxTopLevelWindow* window, const wxSize& size);

// The display's pointer put on a point of the screen (the display's own
// coordinates) at once, the program taking none of the display's events
// meanwhile: as a hand moves while the program works without taking them.
void WarpPointer(const wxPoint& screen);

inline bool IsMarkColour(const wxImage& image, int x, int y)
{
    const wxColour& mark = CFocusMark::GetMarkColour();
    return std::abs(image.GetRed(x, y) - mark.Red()) < 30 && std::abs(image.GetGreen(x, y) - mark.Green()) < 30 &&
           std::abs(image.GetBlue(x, y) - mark.Blue()) < 30;
}

// The mark runs along the left and the right edge of a picture of the window.
inline bool HasMark(const wxImage& image, wxWindow* window)
{
    const wxSize size = window->GetClientSize();
    if (!image.IsOk() || size.x < 4 || size.y < 4 || image.GetWidth() < size.x || image.GetHeight() < size.y)
        return false;
    const int y = size.y / 2;
    return IsMarkColour(image, 1, y) && IsMarkColour(image, size.x - 2, y);
}

// The window's picture, as it draws it now, has the mark.
inline bool MarkDrawn(wxWindow* window)
{
    return HasMark(Picture(window), window);
}

// The display shows the window with the mark.
inline bool MarkShown(wxWindow* window)
{
    return HasMark(ShownPicture(window), window);
}

} // namespace FrameTest
