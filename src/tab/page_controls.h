// What the editing pages share in turning control events into values: the
// value of a slider or scroll bar's position, wheel zooms and graph set-up.
#pragma once

#include <wx/string.h>

#include <memory>

class CGraphMouseEvent;
class CPnlWaveGraph;
class wxScrollEvent;
class wxWindow;

namespace Project {
class CStroke;
}
namespace VAudio {
class CAStroke;
}

namespace PageControls {

// The project's stroke setters: plain, or position-aware for positions.
inline constexpr int kPlainSetter = 0;
inline constexpr int kPositionSetter = 1;

// A stroke parameter's number.
double Number(const Project::CStroke& stroke, int paramId);

// position x quantity / (maximum - minimum) of the slider or scroll bar,
// truncated; 0 for any other window or a control without a span.
double ScrollValue(const wxWindow* control, double quantity);
// The same for the control that sent the event.
double ScrollValue(const wxScrollEvent& event, double quantity);

// The graph zoom step of a wheel turn over a graph: forward zooms in by 1.1
// about the sample under the pointer, backward out; false for other actions.
bool WheelZoom(CPnlWaveGraph* graph, const CGraphMouseEvent& event);
// Shows the stroke in the graph (nothing when null) with its start and stop
// and, when they are on, its loop and second start.
void ShowStroke(CPnlWaveGraph* graph, const std::shared_ptr<VAudio::CAStroke>& stroke);
// Until the waveform page base hands over each page's own graph settings,
// a page's graph shows the whole stroke (zoom mode "all").
void SetUpGraph(CPnlWaveGraph* graph);

} // namespace PageControls
