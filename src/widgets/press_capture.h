// The mouse held for the gesture of a press. A window takes the mouse only
// for a press it saw itself, and gives it back on every road the gesture ends
// by: the release, the capture lost, a motion or a leave with no button held,
// the window hidden, and at the latest when the window goes.
//
// A press made elsewhere (on the desktop, or on the window's frame to resize
// it) belongs to the window manager's grab, and so does its release. When that
// grab ends over the window, the toolkit hands the window an enter that still
// says the button is held, and then motions with no button: a capture taken on
// such an enter is never let go by a release, and a window destroyed while it
// holds the mouse stops the program on the toolkit's assertion. A gesture that
// an enter with the button held began therefore runs without the mouse, and
// ends where the release shows: on the window, or at the first motion or leave
// with no button held.
//
// A press the display made (it carries the display's time) is held by the
// display itself for the window that got it, until its release: the display
// sends that window the motions and the release, wherever the pointer goes,
// and lets go at the release however busy the program is. The window takes
// no hold of its own for it. A hold of the program's lasts until the program
// handles the release, and a job that works on the GUI thread takes the
// display's events only at its reports: the display would send every click
// made meanwhile, anywhere, to the holder, which would take the next click
// as its own. A press handled late may also come after the hand let go
// (LetGo): a button that repeats while held does not repeat for it. A press
// the program raises itself carries no time, and the window takes the mouse
// for it. GUI thread only.
#pragma once

class wxMouseEvent;
class wxWindow;

class CPressCapture {
public:
    explicit CPressCapture(wxWindow* window) : m_window(window) {}
    ~CPressCapture() { Release(); }
    CPressCapture(const CPressCapture&) = delete;
    CPressCapture& operator=(const CPressCapture&) = delete;

    // Takes the mouse for a press the window saw: a button down or a double
    // click delivered to it that the program raised (the display holds its
    // own presses). Any other event (an enter with the button held among
    // them) takes nothing.
    void Take(const wxMouseEvent& press);
    // Takes the mouse for a gesture the window sees with the button held (a
    // drag of its rows that it refuses, for one): its release comes to it.
    void TakeForGesture();
    // Gives the mouse back when the window holds it.
    void Release();
    bool Holds() const;
    // Whether the last press given to Take came from the display and its
    // button is up there now: its release is on the way.
    bool LetGo() const;

    // Whether the event shows that the gesture's button was let go where the
    // window did not see it: a motion or a leave with no mouse button held.
    static bool ReleasedUnseen(const wxMouseEvent& event);

private:
    wxWindow* m_window;
    // The button of the last press taken that came from the display, or 0.
    int m_displayButton = 0;
};
