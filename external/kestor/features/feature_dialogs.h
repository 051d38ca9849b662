// The dialogs of the substitute and relink, export and bank download
// features, behind an interface: this layer links no GUI. The program's user
// interface (a GUI layer) implements it beside IFeatureUI; tests answer as
// their script says. A user interface that does not implement it cancels
// every dialog and chooser, so the features change nothing.
#pragma once

#include "kestor/features/feature_ui.h"
#include "kestor/filemanager/local_file.h"

#include <cstdint>
#include <vector>

namespace Kestor::FileManager::Feature {

// What the bank download dialog is shown with.
struct SBankDownloadDialog {
    CLocalFileCollection files; // the files chosen so far (maybe none)
    wxString itemNoun;          // "program"
    ICommandEx* command = nullptr;
    std::int32_t partition = 0;
    std::int32_t bank = -1;     // the bank aimed at, -1 none
    bool replacePreset = false; // start with "Replace the entire contents of bank"
};

// The user's choice in it.
struct SBankDownloadChoice {
    std::int32_t bank = -1; // -2: all banks
    CLocalFileCollection files; // to download: what was left after the comparison
    bool replace = false;
};

// The substitute and relink dialog: mode 0 chooses a local file to put in
// place of a sound, mode 1 another sound for every program that uses one,
// mode 2 another sound for one dependency of one program.
struct SReplaceDialog {
    enum EMode : std::int32_t { SUBSTITUTE = 0, RELINK_SOUND = 1, RELINK_DEPENDENCY = 2 };
    ICommandEx* command = nullptr;
    std::uint32_t partition = 0;
    std::int32_t mode = SUBSTITUTE;
    wxString name;       // the sound replaced, or (mode 2) the dependency's current target
    wxString secondText; // mode 2: the item noun of the program's partition
    // The partitions the user may choose the new sound from (a combo box);
    // none set: the list stays on the given partition.
    bool hasTargets = false;
    std::vector<std::uint32_t> targetPartitions;
};

struct SReplaceResult {
    bool inInstrument = false; // a file of the instrument, else a local file
    SFileLocation location;
    CLocalFilePtr file;
};

class IFeatureDialogs {
public:
    // wxID_OK with the choice filled to go on.
    virtual int ShowBankDownload(const SBankDownloadDialog& dialog, SBankDownloadChoice& choice) = 0;
    virtual int ShowReplace(const SReplaceDialog& dialog, SReplaceResult& result) = 0;
    // Ends the dialog ShowReplace is showing with Cancel (the instrument went).
    virtual void CancelReplace() = 0;
    // Which dependency of the program to relink: wxID_OK with the row index.
    virtual int ShowDepSelect(ICommandEx* command, const SFileLocation& program, std::int32_t& index) = 0;
    // A folder chooser; false when cancelled.
    virtual bool ChooseFolder(const wxString& message, const wxString& start, wxString& folder) = 0;
    virtual ~IFeatureDialogs() = default;
};

// The dialogs of a user interface: the interface itself when it implements
// them, else one that cancels everything.
IFeatureDialogs& GetFeatureDialogs(IFeatureUI& ui);

} // namespace Kestor::FileManager::Feature
