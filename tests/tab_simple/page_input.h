// Input to the simple page as the toolkit delivers it, for the programs that
// drive the page (its tests, the road through the window and its benchmark):
// clicks on its controls and the mouse on the waveform's drawing surface.
#pragma once

#include <cstdint>

#include <wx/event.h>
#include <wx/gdicmn.h>

class CPnlWavePlot;
class wxWindow;

namespace SimpleTest {

// A window of the program's own drawing is on the screen: the toolkit has
// made its drawing surface and seen the display server show it. Only then
// can a press on it grab the mouse.
bool IsOnScreen(const wxWindow& window);
// The waveform shows all of its audio: the data of every curve has come (a
// thumbnail is built on a worker thread) and the plot has taken it up (its
// poll for data still on the way has ended), so it asks for no redraw of
// its own any more.
bool ShowsAllItsAudio(const CPnlWavePlot& plot);
// The event a click on the control sends: the drawn buttons' own click, else
// a button event from the control.
void SendClick(wxWindow& control);
// A mouse event at client pixels of the plot (modifier bits as CModifierKeys).
void SendPlotMouse(CPnlWavePlot& plot, wxEventType type, const wxPoint& at, uint32_t keys = 0,
                   bool leftHeld = false);
// Where the mouse grabs a part (0 left edge, 1 region, 2 right edge) of the
// plot's marker of a kind, found by hovering as the user would; (-1, -1)
// when no point of the plot grabs it.
wxPoint FindGrip(CPnlWavePlot& plot, int kind, int part);

} // namespace SimpleTest
