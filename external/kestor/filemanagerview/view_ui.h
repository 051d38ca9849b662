// How the librarian's views put modal windows in front of the user: their
// questions, the rename dialog and the file chooser run through one seam, so
// that a test answers them (and looks at them) where the program shows them.
// Also the file chooser of downloads. GUI thread only.
#pragma once

#include "kestor/filemanager/command.h"

#include <wx/arrstr.h>
#include <wx/string.h>

class wxDialog;
class wxWindow;

namespace Kestor::FileManager {
class CLocalFileCollection;
}

namespace Kestor::FileManager::View {

class IViewUI {
public:
    // Runs the dialog modally and answers its result.
    virtual int ShowModal(wxDialog& dialog) = 0;
    // An open-file chooser; true with the chosen paths when confirmed.
    virtual bool ChooseFiles(const wxString& title, const wxString& folder, const wxString& wildcard,
                             bool multiple, wxArrayString& paths) = 0;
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

namespace Kestor::FileManager::Util {

// The open-file chooser of a download into the target's partition, starting
// in the upload folder, filtered with the partition's files (bundle false) or
// its bundles; the chosen files are added to out. Answers wxID_OK when the
// user confirmed.
int SelectFilesToDownload(ICommandEx* command, const SFileLocation& target, CLocalFileCollection& out,
                          bool bundle, bool multiple);

} // namespace Kestor::FileManager::Util
