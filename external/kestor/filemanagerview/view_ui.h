// How the librarian's views put modal windows in front of the user: their
// questions and the rename dialog run through one seam, so that a test
// answers them (and looks at them) where the program shows them. (The file
// chooser of downloads is the librarian core's, behind its prompt.) GUI
// thread only.
#pragma once

#include <wx/string.h>

class wxDialog;
class wxWindow;

namespace Kestor::FileManager::View {

class IViewUI {
public:
    // Runs the dialog modally and answers its result.
    virtual int ShowModal(wxDialog& dialog) = 0;
    virtual ~IViewUI() = default;
};

// Null: the toolkit's own modal loops.
void SetViewUI(IViewUI* ui);
IViewUI* GetViewUI();
int ShowModal(wxDialog& dialog);

// The program's message dialog over a window: the style's button and icon
// bits; yes and no relabel those buttons when not empty. Answers wxID_YES,
// wxID_NO, wxID_OK or wxID_CANCEL.
int AskUser(wxWindow* parent, const wxString& text, const wxString& caption, long style,
            const wxString& yes = wxString(), const wxString& no = wxString());

} // namespace Kestor::FileManager::View
