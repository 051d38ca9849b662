// The musician's input refused while a job that takes none runs on the GUI
// thread (an open, an import, Consolidate, Apply Loop): the progress sink
// holds one from the first such job's start to the last one's end
// (CProgress::CYieldScope).
//
// It refuses the presses, releases and double clicks of every mouse button,
// the wheel, a motion with a button held, every key and the context menu,
// made on a window of the program's top-level windows of its start: they go
// nowhere. A window `spared` names takes them all the same (the cancel of a
// job that may be cancelled, asked at each event). A window made later (a box
// the job shows; the program makes each of its dialogs when it shows it)
// takes its input as usual; so does a motion with no button held, and the
// pointer entering and leaving a window.
//
// The input the display made while the job ran is the job's: none of it acts
// after the job, against whatever the window shows then. A job takes the
// display's events only at its reports, and the input made after its last one
// waits for the program; RefuseWhatIsQueued takes all of it at the job's end
// and refuses it, the cancel included (the job is over). GUI thread only.
#pragma once

#include <functional>
#include <vector>

#include <wx/event.h>
#include <wx/weakref.h>
#include <wx/window.h>

class CInputRefusal : public wxEventFilter {
public:
    explicit CInputRefusal(std::function<bool(const wxWindow& window)> spared);
    ~CInputRefusal() override;
    CInputRefusal(const CInputRefusal&) = delete;
    CInputRefusal& operator=(const CInputRefusal&) = delete;

    int FilterEvent(wxEvent& event) override;
    // Whether the event is input this refuses now.
    bool Refuses(const wxEvent& event) const;
    // The display asked for every event it made until now, and the program's
    // input among them taken and refused, nothing spared; the other events
    // wait for the program as they were.
    void RefuseWhatIsQueued();

private:
    std::function<bool(const wxWindow& window)> m_spared;
    std::vector<wxWeakRef<wxWindow>> m_windows; // the top-level windows of the start
    bool m_sparing = true;
};
