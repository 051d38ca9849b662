// The program's message boxes: one at a time, each modal to its window, in
// the order they were asked for. A box that only tells (an OK button alone)
// waits until no box or modal dialog is up (the toolkit's file choosers
// too) and every box asked for before it was answered; whoever asked for it
// goes on at once, so the end of a job reported while the user reads about
// another comes after it, and nothing that reports is held up by a box. A
// box or dialog whose answer its caller waits for comes at once, after the
// boxes that wait before it; one that comes while such a box is up (a
// question as a job ends) takes the box down until it is answered. A box
// whose window went before its turn goes with it.
#pragma once

#include <wx/string.h>

class wxWindow;

namespace MessageBoxes {

// Shows the program's box (Kestor::CDlgMsg) with the toolkit's message-box
// style bits, modal to the window; its answer (wxID_OK, wxID_YES, wxID_NO or
// wxID_CANCEL). A box without Yes, No or Cancel is queued: wxID_OK at once.
int Show(wxWindow* window, const wxString& text, const wxString& caption, long style);

} // namespace MessageBoxes
