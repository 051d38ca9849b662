/*
 * Looks up at run time whether a user interface also offers the feature dialogs, and falls back to
 * one shared object that cancels them.
 */
#include "kestor/features/feature_dialogs.h"

namespace Kestor::FileManager::Feature {

namespace {

// Every dialog cancelled.
class CNoDialogs : public IFeatureDialogs {
public:
    int ShowBankDownload(const SBankDownloadDialog&, SBankDownloadChoice&) override { return wxID_CANCEL; }
    int ShowReplace(const SReplaceDialog&, SReplaceResult&) override { return wxID_CANCEL; }
    void CancelReplace() override {}
    int ShowDepSelect(ICommandEx*, const SFileLocation&, std::int32_t&) override { return wxID_CANCEL; }
    bool ChooseFolder(const wxString&, const wxString&, wxString&) override { return false; }
};

CNoDialogs s_noDialogs;

} // namespace

IFeatureDialogs& GetFeatureDialogs(IFeatureUI& ui)
{
    // A cast across to a sibling base class; it yields null when the object does not implement
    // IFeatureDialogs as well.
    auto* dialogs = dynamic_cast<IFeatureDialogs*>(&ui);
    return dialogs ? *dialogs : s_noDialogs;
}

} // namespace Kestor::FileManager::Feature
