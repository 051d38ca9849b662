#pragma once
// A click on a key of the drawn keyboard, as the toolkit delivers it.
#include <wx/event.h>
#include <wx/window.h>

#include "keyboard/keyboard_panel_base.h"
#include "test_support.h"

namespace VeskTest {

// A point on the white key: below the black keys, above the octave names.
inline wxPoint WhiteKeyPoint(const Kbd::CKeyGeometry& geometry, int key)
{
    const auto& points = geometry.GetKeyPoints(key);
    const Kbd::SKeyMetrics& m = geometry.GetMetrics();
    return wxPoint(points[3].x + m.whiteKeyWidth / 2, m.headerHeight + m.zoneBandHeight + m.blackKeyHeight + 4);
}

// Left button down and up on the white key of a keyboard window, each event
// followed by the events it posts.
template <class Panel>
void ClickWhiteKey(Panel& panel, int key)
{
    const wxPoint at = WhiteKeyPoint(panel.GetGeometry(), key);
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetEventObject(&panel);
        event.m_leftDown = type == wxEVT_LEFT_DOWN;
        panel.GetEventHandler()->ProcessEvent(event);
        PumpPendingEvents();
    }
}

} // namespace VeskTest
