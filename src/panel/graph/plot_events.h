// The events of the wave plot. The first four are command events that travel
// up to the page holding the graph, with the plot's window id as their id;
// CPlayPosEvent is a plain event the plot queues to itself from the audio
// thread.
#pragma once

#include "widgets/gui_style.h"

#include <wx/event.h>
#include <wx/gdicmn.h>

// A forward declaration is enough here, because CPlayPosEvent only stores and returns the pointer.
class CPnlWavePlot;

// Scroll drags and horizontal wheel steps.
class CGraphCurveEvent : public wxCommandEvent {
public:
    // NONE is the phase until a sender calls SetPhase. The phase travels as a plain int and
    // nothing here checks its range.
    enum EPhase { PRESS = 0, DRAG = 1, RELEASE = 2, END = 3, NONE = 4 };

    explicit CGraphCurveEvent(int id = 0);
    // wxWidgets copies a posted event through Clone, so each command event here overrides it with
    // its own type; the inherited one would copy only the wxCommandEvent part and lose the fields
    // below. The copy constructor takes new fields along as long as they can be copied.
    wxEvent* Clone() const override { return new CGraphCurveEvent(*this); }

    int GetPhase() const { return m_phase; }
    int GetRangeStart() const { return m_rangeStart; }
    int GetRangeEnd() const { return m_rangeEnd; }
    int GetPressSample() const { return m_pressSample; }
    int GetDeltaSamples() const { return m_deltaSamples; }
    int GetDeltaY() const { return m_deltaY; }

    void SetPhase(int phase) { m_phase = phase; }
    // Stores both ends as given, neither ordered nor clamped.
    void SetRange(int start, int end)
    {
        m_rangeStart = start;
        m_rangeEnd = end;
    }
    void SetPressSample(int sample) { m_pressSample = sample; }
    void SetDeltaSamples(int delta) { m_deltaSamples = delta; }
    void SetDeltaY(int delta) { m_deltaY = delta; }

private:
    int m_phase = NONE;
    int m_rangeStart = 0;
    int m_rangeEnd = 0;
    int m_pressSample = 0;
    int m_deltaSamples = 0;
    int m_deltaY = 0;
};

// Marker and selection drags.
class CGraphMarkerEvent : public wxCommandEvent {
public:
    // Numbered like CGraphCurveEvent::EPhase but a separate type, so a change to one has to be
    // carried over to the other if handlers treat them alike.
    enum EPhase { PRESS = 0, DRAG = 1, RELEASE = 2, END = 3, NONE = 4 };

    explicit CGraphMarkerEvent(int id = 0);
    wxEvent* Clone() const override { return new CGraphMarkerEvent(*this); }

    int GetKind() const { return m_kind; }
    int GetPhase() const { return m_phase; }
    // No field or setter stands behind this value.
    int GetReserved() const { return 0; }
    int GetStart() const { return m_start; }
    int GetEnd() const { return m_end; }
    double GetStartPosition() const { return m_startPosition; }
    const CModifierKeys& GetModifiers() const { return m_modifiers; }
    // The drag ended off the plot: the button was released outside its
    // window, or the plot lost the mouse to another window before a release.
    // Set on the release and on the end of such a drag.
    bool IsOutside() const { return m_outside; }

    void SetKind(int kind) { m_kind = kind; }
    void SetPhase(int phase) { m_phase = phase; }
    void SetRange(int start, int end)
    {
        m_start = start;
        m_end = end;
    }
    void SetStartPosition(double position) { m_startPosition = position; }
    // Copies the key state into the event, so a handler sees the keys as the sender captured them
    // even if they change before it runs.
    void SetModifiers(const CModifierKeys& keys) { m_modifiers = keys; }
    void SetOutside(bool outside) { m_outside = outside; }

private:
    int m_kind = 0;
    int m_phase = NONE;
    int m_start = 0;
    int m_end = 0;
    double m_startPosition = 0.0;
    CModifierKeys m_modifiers;
    bool m_outside = false;
};

// Clicks, wheel steps and double clicks.
class CGraphMouseEvent : public wxCommandEvent {
public:
    enum EAction {
        RIGHT_DOWN = 0,
        RIGHT_UP = 1,
        LEFT_DOWN = 2,
        LEFT_UP = 3,
        WHEEL_FORWARD = 4,
        WHEEL_BACKWARD = 5,
        MARKER_DCLICK = 6,
        NONE = 7
    };

    explicit CGraphMouseEvent(int id = 0);
    wxEvent* Clone() const override { return new CGraphMouseEvent(*this); }

    int GetX() const { return m_x; }
    double GetRelativeX() const { return m_relativeX; }
    int GetSample() const { return m_sample; }
    double GetSourcePosition() const { return m_sourcePosition; }
    int GetAction() const { return m_action; }
    int GetMarkerKind() const { return m_markerKind; }
    bool GetTouch() const { return m_touch; }
    const CModifierKeys& GetModifiers() const { return m_modifiers; }

    void SetX(int x) { m_x = x; }
    void SetRelativeX(double relative) { m_relativeX = relative; }
    void SetSample(int sample) { m_sample = sample; }
    void SetSourcePosition(double position) { m_sourcePosition = position; }
    void SetAction(int action) { m_action = action; }
    void SetMarkerKind(int kind) { m_markerKind = kind; }
    void SetTouch(bool touch) { m_touch = touch; }
    void SetModifiers(const CModifierKeys& keys) { m_modifiers = keys; }

private:
    int m_x = 0;
    double m_relativeX = 0.0;
    int m_sample = 0;
    double m_sourcePosition = 0.0;
    // Starts as NONE (7) because 0 already means RIGHT_DOWN; an event sent without SetAction is
    // then not taken for a click.
    int m_action = NONE;
    int m_markerKind = 0;
    bool m_touch = false;
    CModifierKeys m_modifiers;
};

// The plot's new size.
class CGraphSizeEvent : public wxCommandEvent {
public:
    explicit CGraphSizeEvent(int id = 0, const wxSize& size = wxSize());
    wxEvent* Clone() const override { return new CGraphSizeEvent(*this); }

    // The reference points into the event, so a handler that needs the size after the event is
    // gone must copy it.
    const wxSize& GetPlotSize() const { return m_size; }
    void SetPlotSize(const wxSize& size) { m_size = size; }

private:
    wxSize m_size;
};

// Play position moved (0) or playback stopped (1).
class CPlayPosEvent : public wxEvent {
public:
    enum EAction { MOVED = 0, STOPPED = 1 };

    // The constructor gives the base class the id 0 whatever the plot, so a handler tells plots
    // apart by GetPlot and not by the event id.
    CPlayPosEvent(int action = MOVED, CPnlWavePlot* plot = nullptr);
    // Unlike the command events, a plain wxEvent does not climb to parent windows by default, so
    // it must be handled where it is sent.
    wxEvent* Clone() const override { return new CPlayPosEvent(*this); }

    int GetAction() const { return m_action; }
    CPnlWavePlot* GetPlot() const { return m_plot; }

private:
    int m_action;
    // Not owned, and copied as a bare pointer by Clone: a queued event does not keep the plot
    // alive.
    CPnlWavePlot* m_plot;
};

// Naming the class here lets Bind check at compile time that a handler takes that event type.
wxDECLARE_EVENT(EVT_GRAPH_CURVE, CGraphCurveEvent);
wxDECLARE_EVENT(EVT_GRAPH_MARKER, CGraphMarkerEvent);
wxDECLARE_EVENT(EVT_GRAPH_MOUSE, CGraphMouseEvent);
wxDECLARE_EVENT(EVT_GRAPH_SIZE, CGraphSizeEvent);
wxDECLARE_EVENT(EVT_PLAY_POS, CPlayPosEvent);

// Static event table entries, by window id (the plot id).
typedef void (wxEvtHandler::*CGraphCurveEventFunction)(CGraphCurveEvent&);
typedef void (wxEvtHandler::*CGraphMarkerEventFunction)(CGraphMarkerEvent&);
typedef void (wxEvtHandler::*CGraphMouseEventFunction)(CGraphMouseEvent&);
typedef void (wxEvtHandler::*CGraphSizeEventFunction)(CGraphSizeEvent&);
typedef void (wxEvtHandler::*CPlayPosEventFunction)(CPlayPosEvent&);
// The cast first requires the handler to have the signature of the typedef, so a table entry with
// the wrong event class fails to compile; it then converts it to the generic type the event table
// stores.
#define CGraphCurveEventHandler(func) wxEVENT_HANDLER_CAST(CGraphCurveEventFunction, func)
#define CGraphMarkerEventHandler(func) wxEVENT_HANDLER_CAST(CGraphMarkerEventFunction, func)
#define CGraphMouseEventHandler(func) wxEVENT_HANDLER_CAST(CGraphMouseEventFunction, func)
#define CGraphSizeEventHandler(func) wxEVENT_HANDLER_CAST(CGraphSizeEventFunction, func)
#define CPlayPosEventHandler(func) wxEVENT_HANDLER_CAST(CPlayPosEventFunction, func)
// An entry matches on tag and window id together; wxID_ANY as the id accepts the event from
// whichever window sent it.
#define EVT_GRAPH_CURVE_EVENT(id, func) wx__DECLARE_EVT1(EVT_GRAPH_CURVE, id, CGraphCurveEventHandler(func))
#define EVT_GRAPH_MARKER_EVENT(id, func) wx__DECLARE_EVT1(EVT_GRAPH_MARKER, id, CGraphMarkerEventHandler(func))
#define EVT_GRAPH_MOUSE_EVENT(id, func) wx__DECLARE_EVT1(EVT_GRAPH_MOUSE, id, CGraphMouseEventHandler(func))
#define EVT_GRAPH_SIZE_EVENT(id, func) wx__DECLARE_EVT1(EVT_GRAPH_SIZE, id, CGraphSizeEventHandler(func))
// Matches on the tag alone, which suits an event whose id is fixed at 0.
#define EVT_PLAY_POS_EVENT(func) wx__DECLARE_EVT0(EVT_PLAY_POS, CPlayPosEventHandler(func))
