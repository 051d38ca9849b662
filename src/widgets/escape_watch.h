// Escape pressed while a gesture of the mouse is held, wherever the key goes.
// While the mouse is held the toolkit hands the keys to the window that holds
// it and sends no key hook to the top-level window, and the frame's own key
// handlers (bound on every window) take Escape for the selection: so the
// watch sees the key before any window does. While it is on, an Escape goes
// to its call alone, which usually ends the gesture (and the watch). GUI
// thread only.
#pragma once

#include <wx/eventfilter.h>

#include <functional>

class CEscapeWatch : public wxEventFilter {
public:
    explicit CEscapeWatch(std::function<void()> onEscape) : m_onEscape(std::move(onEscape)) {}
    ~CEscapeWatch() override { Stop(); }
    CEscapeWatch(const CEscapeWatch&) = delete;
    CEscapeWatch& operator=(const CEscapeWatch&) = delete;

    void Start();
    void Stop();
    bool IsOn() const { return m_on; }

    int FilterEvent(wxEvent& event) override;

private:
    std::function<void()> m_onEscape;
    bool m_on = false;
};
