/*
 * Answers the feature dialogs from values and hooks a test sets beforehand, and builds the manager
 * that shows them. Each dialog method but the folder chooser records or counts the call, runs
 * onQuestion, then answers. The bank download has no fixed answer: unless onBank is set, the real
 * dialog model decides.
 */
#include "features2_fixture.h"

namespace Feature2Test {

using PmTest::Str;

int CScript2::ShowBankDownload(const SBankDownloadDialog& dialog, SBankDownloadChoice& choice)
{
    bankDialogs.push_back(dialog);
    if (onQuestion)
        onQuestion();
    if (onBank)
        return onBank(dialog, choice);
    CBankDownloadModel model(dialog.command, dialog.partition, dialog.itemNoun, *this, dialog.bank,
                             dialog.replacePreset);
    model.SetFiles(dialog.files);
    model.UpdateMode();
    // A position of -1 leaves the model's own selection; a set one is also skipped when the model
    // does not allow a bank choice.
    if (bankPosition >= 0 && model.IsBankChoiceEnabled()) {
        model.SetSelection(bankPosition);
        model.UpdateFileList();
    }
    // 1 chooses replace and 0 add, while -1 keeps what the model chose.
    if (replaceChoice >= 0) {
        model.SetReplaceChosen(replaceChoice == 1);
        model.UpdateFileList();
    }
    wxString text;
    const bool ok = model.CheckDestination(text);
    bankStatus = model.GetStatusText(ok, text);
    bankSource = model.GetSourceText();
    bankEnabled = model.CanDownload(ok);
    if (!bankEnabled)
        return wxID_CANCEL;
    // Asked only when replacing; any answer but Yes cancels with choice still unfilled.
    if (model.IsReplace() && ShowMessage(model.GetReplaceQuestion(), "Bank Download", wxYES_NO | wxICON_QUESTION) !=
                                 wxID_YES)
        return wxID_CANCEL;
    choice.bank = model.GetBank();
    choice.files = model.GetList().GetFilesToDownload();
    choice.replace = model.IsReplace();
    return wxID_OK;
}

int CScript2::ShowReplace(const SReplaceDialog& dialog, SReplaceResult& result)
{
    replaceDialogs.push_back(dialog);
    if (onQuestion)
        onQuestion();
    // Without a hook the dialog counts as cancelled and result stays untouched.
    return onReplace ? onReplace(dialog, result) : wxID_CANCEL;
}

int CScript2::ShowDepSelect(Kestor::FileManager::ICommandEx*, const SFileLocation&, std::int32_t& index)
{
    ++depQuestions;
    if (onQuestion)
        onQuestion();
    // Written even when depAnswer is a cancel.
    index = depIndex;
    return depAnswer;
}

bool CScript2::ChooseFolder(const wxString& message, const wxString&, wxString& chosen)
{
    folderMessages.push_back(Str(message));
    chosen = folder;
    return !folder.empty();
}

CFeature2Test::CFeature2Test()
{
    featureMask = FEATURE_REPLACE | FEATURE_EXPORT | FEATURE_PROGRAM_CONVERT | FEATURE_BANK;
    featureUI = &dialogs;
    // Comes last, after the mask and the dialogs are set.
    MakeManager();
}

CBank& CFeature2Test::BankFeature()
{
    auto* feature = dynamic_cast<CBank*>(manager->GetFeatureHandler().GetFeature(FEATURE_BANK));
    EXPECT_NE(feature, nullptr);
    return *feature;
}

CProgramConvert& CFeature2Test::ConvertFeature()
{
    auto* feature = dynamic_cast<CProgramConvert*>(manager->GetFeatureHandler().GetFeature(FEATURE_PROGRAM_CONVERT));
    EXPECT_NE(feature, nullptr);
    return *feature;
}

std::string CFeature2Test::Errors() const
{
    std::string text;
    // Progress errors come first, then message boxes, one per line; with neither, the text is
    // empty.
    for (const std::string& e : progress.errors)
        text += e + "\n";
    for (const std::string& b : dialogs.boxes)
        text += b + "\n";
    return text;
}

} // namespace Feature2Test
