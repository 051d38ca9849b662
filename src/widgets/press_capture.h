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
// While the window holds the mouse, the display sends it every click, made
// anywhere. A job that works on the GUI thread takes the display's events
// only at its reports, so a hold must not last while it works: the clicks
// made meanwhile elsewhere would all come to the holder, and it would take
// the next click anywhere as its own.
// - A press handled late (the job lets the events through at once at its
//   report) may come after the hand let go: its release, and the clicks made
//   after it, wait behind it. Such a press takes nothing; a button that
//   repeats while held does not repeat for it.
// - A press still held as the job goes back to work gives the mouse back
//   (GiveBackForJob). Its gesture goes on: the display's own hold of a
//   pressed button brings its window the release all the same.
// A press the display made carries the display's time; one the program
// raises itself carries none and is taken as it comes. GUI thread only.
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
    // click delivered to it, unless the display's button was let go already.
    // Any other event (an enter with the button held among them) takes nothing.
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
    // A job goes (back) to work without taking the display's events: the
    // window that holds the mouse for a press gives it back, its gesture
    // going on.
    static void GiveBackForJob();

private:
    wxWindow* m_window;
    // The one that holds the mouse now, if any.
    static CPressCapture* s_holder;
    // The button of the last press taken that came from the display, or 0.
    int m_displayButton = 0;
};
