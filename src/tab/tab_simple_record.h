// The simple page's side of recording: a three-state record handler (idle,
// armed, recording) that mirrors the recorder. The page never changes the
// recording state by itself: the handler sends requests up to the main
// frame (arm, start now, stop and keep) and changes its state only when the
// view reports back, so the state shown is always the recorder's.
#pragma once

class wxEvtHandler;

namespace TabSimple {

class CGraphHandler;

// The page, told when the handler's state changed.
class IRecordHandlerNotify {
public:
    virtual void RecordHandler_StateChanged() = 0;
    virtual ~IRecordHandlerNotify() = default;
};

class CRecordHandler {
public:
    enum EState : int { kIdle = 0, kArmed = 1, kRecording = 2 };
    // The requests' ids (EVT_RECORD_REQUEST).
    enum ERequest : int { kRequestArm = 0, kRequestStartNow = 1, kRequestStop = 2 };

    // target: where the requests are processed (the page's event handler;
    // they travel up to the main frame). graph: the page's graph handler,
    // which shows the recording overlay.
    CRecordHandler(IRecordHandlerNotify& notify, wxEvtHandler* target, CGraphHandler* graph);

    int GetState() const { return m_state; }
    bool IsActive() const { return m_state == kArmed || m_state == kRecording; }
    int GetSavedNote() const { return m_savedNote; }

    // Asks the view for a state; a state equal to the current one sends nothing.
    void RequestState(int state);
    // The view's report: 0 idle (value 1: the take was dropped), 1 armed
    // (value: the key to record into, -1 none), 2 recording.
    void SetState(int state, int value);

private:
    void Send(int request);

    IRecordHandlerNotify& m_notify;
    CGraphHandler* m_graphHandler;
    wxEvtHandler* m_target;
    int m_state = kIdle;
    int m_savedNote = -1;
};

} // namespace TabSimple
