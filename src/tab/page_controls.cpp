/*
 * These free functions turn a slider position, a wheel turn or a stroke into a number or a graph
 * state, and keep no state of their own. The event form of ScrollValue hands its sender to the
 * window form, which does the arithmetic. The graph helpers accept a null graph and then do
 * nothing.
 */
#include "tab/page_controls.h"

#include <cmath>

#include <wx/event.h>
#include <wx/scrolbar.h>
#include <wx/slider.h>

#include "audio/audio_stroke.h"
#include "panel/graph/plot_events.h"
#include "panel/graph/pnl_wave_graph.h"
#include "project/stroke.h"

namespace PageControls {

double Number(const Project::CStroke& stroke, int paramId)
{
    return stroke.GetParam(paramId).GetNumber();
}

double ScrollValue(const wxWindow* control, double quantity)
{
    int position = 0;
    int span = 0;
    if (const auto* slider = dynamic_cast<const wxSlider*>(control)) {
        position = slider->GetValue();
        span = slider->GetMax() - slider->GetMin();
    } else if (const auto* bar = dynamic_cast<const wxScrollBar*>(control)) {
        position = bar->GetThumbPosition();
        span = bar->GetRange();
    }
    // A null window or one of another type fails both casts and leaves the span at 0, so this test
    // also guards the division below.
    if (span <= 0)
        return 0.0;
    // The product is formed in double, so it cannot overflow an int: position 250 of span 1000
    // with quantity 44101 gives 11025.25, cut to 11025.
    return std::trunc(double(position) * quantity / double(span));
}

double ScrollValue(const wxScrollEvent& event, double quantity)
{
    return ScrollValue(dynamic_cast<const wxWindow*>(event.GetEventObject()), quantity);
}

bool WheelZoom(CPnlWaveGraph* graph, const CGraphMouseEvent& event)
{
    constexpr double kStep = 1.1;
    if (!graph)
        return false;
    if (event.GetAction() == CGraphMouseEvent::WHEEL_FORWARD)
        graph->ZoomByAt(kStep, event.GetSample());
    else if (event.GetAction() == CGraphMouseEvent::WHEEL_BACKWARD)
        graph->ZoomToAt(kStep, event.GetSample());
    else
        return false;
    return true;
}

void SetUpGraph(CPnlWaveGraph* graph)
{
    if (graph)
        graph->ApplySettings(SWaveGraphSettings{});
}

void ShowStroke(CPnlWaveGraph* graph, const std::shared_ptr<VAudio::CAStroke>& stroke)
{
    if (!graph)
        return;
    if (!stroke) {
        graph->Clear();
        return;
    }
    graph->SetSource(stroke);
    // The loop and second-start markers are set only on a condition, so those of the stroke shown
    // before must go first.
    graph->RemoveAllMarkers();
    graph->SetStartMarker(0);
    graph->SetStopMarker(stroke->GetStopFrame());
    if (stroke->GetStartSecondaryFrame() > 0)
        graph->SetSecondStartMarker(stroke->GetStartSecondaryFrame());
    if (stroke->IsLoopActive())
        graph->SetLoopMarkers(stroke->GetLoopStartFrame(), stroke->GetLoopLengthFrames(),
                              stroke->GetLoopXFadeFrames());
    graph->Refresh(false);
}

} // namespace PageControls
