// The program's answers to what the librarian features ask of a user
// interface: the program's message box, the file and folder choosers, the
// backup contents, bundle download, bank download, substitute and relink
// dialogs. Every dialog runs through the librarian views' modal seam, so a
// test answers it where the program shows it.
#pragma once

#include "kestor/features/feature_dialogs.h"

namespace Kestor::FileManager::Feature {

class CDlgReplace;

// The folder chooser is wxWidgets' (window name "wxDirCtrl").
class CFeatureUI : public IFeatureUI, public IFeatureDialogs {
public:
    // IFeatureUI.
    int ShowMessage(const wxString& message, const wxString& caption, long style) override;
    bool ChooseFile(const SFileChoice& choice, wxString& path) override;
    int ShowBackupContents(const wxString& archivePath, const wxString& folder) override;
    int ShowBundleDownload(const SBundleDownloadDialog& dialog, SBundleDownloadChoice& choice) override;
    void BeginBusy() override;
    void EndBusy() override;
    void Yield() override;

    // IFeatureDialogs.
    int ShowBankDownload(const SBankDownloadDialog& dialog, SBankDownloadChoice& choice) override;
    int ShowReplace(const SReplaceDialog& dialog, SReplaceResult& result) override;
    void CancelReplace() override;
    int ShowDepSelect(ICommandEx* command, const SFileLocation& program, std::int32_t& index) override;
    bool ChooseFolder(const wxString& message, const wxString& start, wxString& folder) override;

    // The program's one instance, installed as the features' default.
    static CFeatureUI& Install();

private:
    CDlgReplace* m_replace = nullptr; // the dialog ShowReplace shows
};

} // namespace Kestor::FileManager::Feature
