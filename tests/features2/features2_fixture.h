// The second librarian features against a simulated instrument through the
// protocol manager: the first features' fixture (a scripted user interface,
// an instrument filled with files of its model, snapshots of the simulated
// flash), with the dialogs of substitute and relink, the export's folder
// chooser and the bank download dialog answered as the test says.
#pragma once

#include "feature_fixture.h"

#include "kestor/features/bank.h"
#include "kestor/features/bank_download_model.h"
#include "kestor/features/feature_dialogs.h"
#include "kestor/features/program_convert.h"

#include <functional>

namespace Feature2Test {

using namespace Kestor::FileManager::Feature;
using Kestor::FileManager::CLocalFileCollection;
using Kestor::FileManager::LocationList;
using Kestor::FileManager::SFileLocation;

class CScript2 : public FeatureTest::CScriptUI, public IFeatureDialogs {
public:
    int ShowBankDownload(const SBankDownloadDialog& dialog, SBankDownloadChoice& choice) override;
    int ShowReplace(const SReplaceDialog& dialog, SReplaceResult& result) override;
    void CancelReplace() override { ++replaceCancels; }
    int ShowDepSelect(Kestor::FileManager::ICommandEx* command, const SFileLocation& program,
                      std::int32_t& index) override;
    bool ChooseFolder(const wxString& message, const wxString& start, wxString& folder) override;

    // The bank download dialog: without a hook, the dialog's own model makes
    // the choice (the bank and replace set below) and "Download" is pressed
    // when it may be.
    std::function<int(const SBankDownloadDialog&, SBankDownloadChoice&)> onBank;
    std::int32_t bankPosition = -1; // -1: what the dialog selected
    int replaceChoice = -1;         // -1: what the dialog chose; 0 add; 1 replace
    std::vector<SBankDownloadDialog> bankDialogs;
    wxString bankStatus;            // the dialog's status line at the end
    wxString bankSource;            // its source text
    bool bankEnabled = false;       // whether "Download" could be pressed

    // The replace dialog.
    std::function<int(const SReplaceDialog&, SReplaceResult&)> onReplace;
    std::vector<SReplaceDialog> replaceDialogs;
    int replaceCancels = 0;
    // The dependency choice.
    int depAnswer = wxID_OK;
    std::int32_t depIndex = 0;
    int depQuestions = 0;
    // The folder chooser.
    wxString folder; // empty: cancelled
    std::vector<std::string> folderMessages;
};

class CFeature2Test : public FeatureTest::CFeatureTest {
protected:
    CFeature2Test();

    CBank& BankFeature();
    CProgramConvert& ConvertFeature();
    std::string Errors() const;

    CScript2 dialogs;
};

} // namespace Feature2Test
