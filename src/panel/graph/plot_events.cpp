/*
 * Defines the five event type tags and the constructors that stamp each event object with its tag,
 * which is what wxWidgets compares when it looks for the handlers of an event that was sent or
 * queued.
 */
#include "panel/graph/plot_events.h"

wxDEFINE_EVENT(EVT_GRAPH_CURVE, CGraphCurveEvent);
wxDEFINE_EVENT(EVT_GRAPH_MARKER, CGraphMarkerEvent);
wxDEFINE_EVENT(EVT_GRAPH_MOUSE, CGraphMouseEvent);
wxDEFINE_EVENT(EVT_GRAPH_SIZE, CGraphSizeEvent);
wxDEFINE_EVENT(EVT_PLAY_POS, CPlayPosEvent);

CGraphCurveEvent::CGraphCurveEvent(int id) : wxCommandEvent(EVT_GRAPH_CURVE, id) {}

CGraphMarkerEvent::CGraphMarkerEvent(int id) : wxCommandEvent(EVT_GRAPH_MARKER, id) {}

CGraphMouseEvent::CGraphMouseEvent(int id) : wxCommandEvent(EVT_GRAPH_MOUSE, id) {}

CGraphSizeEvent::CGraphSizeEvent(int id, const wxSize& size) : wxCommandEvent(EVT_GRAPH_SIZE, id), m_size(size)
{
}

CPlayPosEvent::CPlayPosEvent(int action, CPnlWavePlot* plot)
    : wxEvent(0, EVT_PLAY_POS), m_action(action), m_plot(plot)
{
}
