// The questions a feature asks the user, behind an interface: this layer
// links no GUI. The program's dialogs (message boxes, file choosers, the
// backup contents and bundle download dialogs) implement it in a GUI layer;
// tests answer as their script says. Without one, every question gets the
// answer of a closed window (Cancel, else No, else OK), file choosers and
// dialogs are cancelled, and nothing yields: a feature then changes nothing.
#pragma once

#include "kestor/filemanager/command.h"

#include <wx/defs.h>
#include <wx/string.h>

namespace Kestor::FileManager::Feature {

class CBundleContents;

// A file chooser: caption, starting folder and name, one filter.
struct SFileChoice {
    wxString caption;
    wxString folder;
    wxString name;
    wxString filterDescription;
    wxString extension; // without the dot; added to a chosen name without it
    bool save = false;  // a save dialog, else an open dialog of existing files
};

// What the bundle download dialog is shown with.
struct SBundleDownloadDialog {
    wxString bundlePath;
    wxString description; // "Program Bundle"
    wxString itemNoun;    // "program"
    wxString nounD;       // the words for the files those use
    const CBundleContents* contents = nullptr;
    std::int32_t contentVersion = -1;
    ICommandEx* command = nullptr;
    SFileLocation location; // the target, its bank replaced by the bundle's source bank where none was chosen
    bool sourceBankPresent = false;
    bool pianoAndSampLib = false;
    bool hasInnerEntries = false;
};

// The user's choice in it.
struct SBundleDownloadChoice {
    bool replaceBank = false;
    std::int32_t bank = -1; // -2: all banks
};

class IFeatureUI {
public:
    // A modal message box; style holds the toolkit's button and icon bits
    // (wxOK, wxCANCEL, wxYES_NO, wxNO_DEFAULT, wxICON_*). The answer is
    // wxID_OK, wxID_YES, wxID_NO or wxID_CANCEL.
    virtual int ShowMessage(const wxString& message, const wxString& caption, long style) = 0;
    // False when cancelled; else the chosen path.
    virtual bool ChooseFile(const SFileChoice& choice, wxString& path) = 0;
    // The backup contents dialog for the archive unpacked into the folder; wxID_OK to go on.
    virtual int ShowBackupContents(const wxString& archivePath, const wxString& folder) = 0;
    // The bundle download dialog; wxID_OK with the choice filled to go on.
    virtual int ShowBundleDownload(const SBundleDownloadDialog& dialog, SBundleDownloadChoice& choice) = 0;
    // The busy cursor around long synchronous work.
    virtual void BeginBusy() {}
    virtual void EndBusy() {}
    // Lets the toolkit process pending events during long synchronous work.
    virtual void Yield() {}
    virtual ~IFeatureUI() = default;
};

// The answer a closed message box of that style gives.
int ClosedAnswer(long style);

// The user interface features use when theirs is not set (the GUI layer
// installs the program's); null uninstalls. Never null when read.
void SetDefaultFeatureUI(IFeatureUI* ui);
IFeatureUI& GetDefaultFeatureUI();

} // namespace Kestor::FileManager::Feature
