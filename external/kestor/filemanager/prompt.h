// The questions the librarian core asks the user, behind an interface: this
// layer links no GUI. The program installs its message boxes and file
// chooser (the protocol manager's GUI layer does); tests answer from a
// script. Without one, every question gets the answer of a closed window
// (Cancel, else No, else OK) and file choosers are cancelled, so nothing on
// the instrument is replaced and no download starts that the user did not
// confirm.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <vector>

namespace Kestor::FileManager::Util {

// A file-open dialog: title, starting folder, one filter.
struct SFileChoice {
    wxString title;
    wxString folder;
    wxString filterDescription;
    std::vector<wxString> extensions; // without the dot; empty: every file
    bool multiple = false;            // several files may be chosen
};

class IPrompt {
public:
    // A modal message box without parent; style holds the toolkit's button
    // and icon bits (wxOK, wxCANCEL, wxYES_NO, wxICON_*). The answer is
    // wxID_OK, wxID_YES, wxID_NO or wxID_CANCEL.
    virtual int ShowMessage(const wxString& message, const wxString& caption, long style) = 0;
    // A modal file-open dialog whose chosen files must exist; false when
    // cancelled, else the chosen paths.
    virtual bool ChooseFiles(const SFileChoice& choice, wxArrayString& paths) = 0;
    virtual ~IPrompt() = default;
};

// The answer a closed message box of that style gives: Cancel when it has a
// Cancel button, else No when it has No, else OK.
int ClosedAnswer(long style);

// The prompt the librarian core uses (null uninstalls: every question is
// then answered as closed). Never null when read. GUI thread only.
void SetPrompt(IPrompt* prompt);
IPrompt& GetPrompt();

} // namespace Kestor::FileManager::Util
