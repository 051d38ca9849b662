// The application state codes and the event that carries a state, a text and
// a percentage from the global progress sink to its listener. Any of the three
// may be unset. And the event that tells the listener whether a job that may
// be cancelled runs.
#pragma once

#include <wx/event.h>

namespace Progress {

enum EAppState {
    kIdle = 0,
    kProjectOpened = 1,
    kGenerating = 2,
    kGenerateComplete = 3,
    kDownloading = 4,
    kDownloadComplete = 5,
    kProjectClosed = 6,
    kError = 7,
    kCancel = 8,
    kStateCount = 9, // "no state" in an event
};

// The state's name for diagnostics; "Unknown" outside 0..9.
wxString StateName(int state);

// Whether a job of the program that may be cancelled runs: none, one whose
// Cancel is live, or one whose cancel was asked for (it ends at its next
// report).
enum ECancelState { kNoCancel = 0, kCancelLive = 1, kCancelAsked = 2 };

} // namespace Progress

class CEventAppState;
wxDECLARE_EVENT(EVT_APP_STATE, CEventAppState);
// The sink's cancel turned; the event's int is a Progress::ECancelState.
wxDECLARE_EVENT(EVT_JOB_CANCEL, wxCommandEvent);

class CEventAppState : public wxEvent {
public:
    static const wxString kNoText; // "____undefined____"
    static constexpr int kNoPercent = -1;

    CEventAppState() : CEventAppState(Progress::kStateCount) {}
    explicit CEventAppState(int state) : CEventAppState(state, kNoText, kNoPercent) {}
    CEventAppState(int state, const wxString& text) : CEventAppState(state, text, kNoPercent) {}
    CEventAppState(int state, int percent) : CEventAppState(state, kNoText, percent) {}
    CEventAppState(int state, const wxString& text, int percent)
        : wxEvent(wxID_ANY, EVT_APP_STATE), m_state(state), m_text(text), m_percent(percent)
    {
    }
    CEventAppState(const CEventAppState&) = default;

    wxEvent* Clone() const override { return new CEventAppState(*this); }

    int GetState() const { return m_state; }
    const wxString& GetText() const { return m_text; }
    int GetPercent() const { return m_percent; }
    bool HasState() const { return m_state != Progress::kStateCount; }
    bool HasText() const { return m_text != kNoText; }
    bool HasPercent() const { return m_percent != kNoPercent; }
    void SetText(const wxString& text) { m_text = text; }
    void SetPercent(int percent) { m_percent = percent; }

private:
    int m_state;
    wxString m_text;
    int m_percent;
};
