/*
 * Checks whether a window and its plot are ready for input, and hands made-up events straight to
 * their handlers. Where an event goes through ProcessEvent, its handlers have run by the time the
 * call returns, so the result can be read at once. FindGrip relies on this: it sends motions
 * through SendPlotMouse and reads after each one which marker part became hovered.
 */
#include "page_input.h"

#include <dlfcn.h>

#include <wx/window.h>

#include "panel/graph/plot_curve.h"
#include "panel/graph/plot_marker.h"
#include "panel/graph/plot_source.h"
#include "panel/graph/pnl_wave_plot.h"
#include "widgets/bitmap_buttons.h"
#include "widgets/widget_base.h"

namespace SimpleTest {

bool IsOnScreen(const wxWindow& window)
{
    using Viewable = int (*)(GdkWindow*);
    // Looked up once at run time; if the symbol isn't found, having a drawing window is enough.
    static const auto viewable = reinterpret_cast<Viewable>(dlsym(RTLD_DEFAULT, "gdk_window_is_viewable"));
    GdkWindow* drawn = window.GTKGetDrawingWindow();
    return drawn && (!viewable || viewable(drawn));
}

bool ShowsAllItsAudio(const CPnlWavePlot& plot)
{
    // A curve without a source has nothing to wait for and doesn't hold up the answer.
    for (const auto& curve : plot.GetCurves())
        if (curve->GetSource() && !Plot::ReadSourceState(*curve->GetSource()).complete)
            return false;
    return !plot.GetDataTimer() || !plot.GetDataTimer()->IsRunning();
}

void SendClick(wxWindow& control)
{
    if (auto* toolbar = dynamic_cast<CButtonToolbar*>(&control))
        toolbar->SendClick();
    else if (auto* widget = dynamic_cast<CWidgetBase*>(&control))
        widget->SendClick();
    else {
        wxCommandEvent click(wxEVT_BUTTON, control.GetId());
        click.SetEventObject(&control);
        // A command event the control leaves unhandled climbs to its parents, so handlers bound
        // there are reached too.
        control.GetEventHandler()->ProcessEvent(click);
    }
}

void SendPlotMouse(CPnlWavePlot& plot, wxEventType type, const wxPoint& at, uint32_t keys, bool leftHeld)
{
    wxMouseEvent event(type);
    event.SetPosition(at);
    event.SetEventObject(&plot);
    event.SetId(plot.GetId());
    // A press implies the button is down; for a motion within a drag the caller must pass
    // leftHeld.
    event.m_leftDown = leftHeld || type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK;
    event.m_rightDown = type == wxEVT_RIGHT_DOWN;
    event.m_controlDown = (keys & CModifierKeys::CTRL) != 0;
    event.m_shiftDown = (keys & CModifierKeys::SHIFT) != 0;
    event.m_altDown = (keys & CModifierKeys::ALT) != 0;
    plot.GetEventHandler()->ProcessEvent(event);
}

wxPoint FindGrip(CPnlWavePlot& plot, int kind, int part)
{
    // The flags are hit where they were last drawn.
    plot.RenderClean();
    const Plot::CMarker* marker = plot.FindMarker(kind);
    if (!marker)
        return {-1, -1};
    // The hovered part is shared by all markers, so kind and index are both compared to reject an
    // overlapping neighbour.
    auto grabs = [&](const wxPoint& at) {
        SendPlotMouse(plot, wxEVT_MOTION, at);
        const Plot::CMarkerPart* hovered = Plot::CMarker::GetHoveredPart();
        return hovered && hovered->owner->GetKind() == kind && hovered->index == part;
    };
    // Where the part was drawn first (a flag's middle, a strip's middle),
    // then the band above the curves and the curves point by point.
    const Plot::CMarkerPart& drawn = marker->GetPart(part);
    const int x = drawn.GetPixel();
    const wxRect& flag = drawn.flagRect;
    const wxRect& strip = drawn.hitRects[0];
    for (const wxPoint& at : {wxPoint(x, flag.y + flag.height / 2), wxPoint(x, strip.y + strip.height / 2)})
        if (at.y > 0 && grabs(at))
            return at;
    const wxRect& channel = plot.GetChannelRect(0);
    for (int y = 0; y < channel.GetBottom(); y += 2)
        for (int dx : {0, -2, 2, -4, 4, -6, 6, -8, 8})
            if (grabs(wxPoint(x + dx, y)))
                return {x + dx, y};
    return {-1, -1};
}

} // namespace SimpleTest
