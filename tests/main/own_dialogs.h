// The program's modal dialogs worked from the keys and pointer of the test's
// own display, from inside their modal loops, as a user answers them.
#pragma once

#include <dlfcn.h>

#include <algorithm>
#include <functional>
#include <vector>

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "display_input.h"

namespace FrameTest {

// Where the toolkit shows the dialog on the screen (its own save dialog
// included, which the toolkit draws natively); empty while it is not shown.
inline wxRect OnScreen(wxDialog& dialog)
{
    using WidgetWindow = void* (*)(void*);
    using Viewable = int (*)(void*);
    using Origin = int (*)(void*, int*, int*);
    using Extent = int (*)(void*);
    static const auto widgetWindow = reinterpret_cast<WidgetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    static const auto viewable = reinterpret_cast<Viewable>(dlsym(RTLD_DEFAULT, "gdk_window_is_viewable"));
    static const auto origin = reinterpret_cast<Origin>(dlsym(RTLD_DEFAULT, "gdk_window_get_origin"));
    static const auto width = reinterpret_cast<Extent>(dlsym(RTLD_DEFAULT, "gdk_window_get_width"));
    static const auto height = reinterpret_cast<Extent>(dlsym(RTLD_DEFAULT, "gdk_window_get_height"));
    void* window = widgetWindow && dialog.GetHandle() ? widgetWindow(dialog.GetHandle()) : nullptr;
    if (!window || !viewable || !origin || !width || !height || !viewable(window))
        return wxRect();
    int x = 0;
    int y = 0;
    origin(window, &x, &y);
    return wxRect(x, y, width(window), height(window));
}

// The modal dialogs of the program as they open (the toolkit's own save
// dialog included): `use` works each once it is on the screen, from inside
// its modal loop, with the pointer over it. Dialogs still open long after
// (their keys went astray, or one opened over another) are cancelled, so
// that the test ends.
class COwnDialogs : public wxModalDialogHook {
public:
    using Use = std::function<void(wxDialog&)>;
    explicit COwnDialogs(Use use) : m_use(std::move(use))
    {
        m_failsafe.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            for (auto open = m_open.rbegin(); open != m_open.rend(); ++open)
                if ((*open)->IsModal()) {
                    stuck = true;
                    (*open)->EndModal(wxID_CANCEL);
                }
        });
        Register();
    }
    ~COwnDialogs() override { Unregister(); }
    COwnDialogs(const COwnDialogs&) = delete;
    COwnDialogs& operator=(const COwnDialogs&) = delete;

    int Enter(wxDialog* dialog) override
    {
        // The toolkit's save dialog comes here twice as it opens.
        if (std::find(m_open.begin(), m_open.end(), dialog) != m_open.end())
            return wxID_NONE;
        m_open.push_back(dialog);
        dialog->CallAfter([this, dialog] {
            wxRect on;
            if (!WaitFor([&] { return !(on = OnScreen(*dialog)).IsEmpty(); })) {
                // Never on the screen: called off, so that the test ends and says so.
                stuck = true;
                if (dialog->IsModal())
                    dialog->EndModal(wxID_CANCEL);
                return;
            }
            wxUIActionSimulator().MouseMove(on.GetPosition() + wxPoint(on.width / 2, on.height / 2));
            WaitFor([&] { return on.Contains(wxGetMousePosition()); });
            m_use(*dialog);
            m_failsafe.StartOnce(30000);
        });
        return wxID_NONE; // shown as usual
    }
    void Exit(wxDialog* dialog) override
    {
        const auto open = std::find(m_open.begin(), m_open.end(), dialog);
        if (open == m_open.end())
            return;
        m_open.erase(open);
        if (m_open.empty())
            m_failsafe.Stop();
    }

    bool stuck = false;

private:
    Use m_use;
    // Those open, the last opened last.
    std::vector<wxDialog*> m_open;
    wxTimer m_failsafe;
};

} // namespace FrameTest
