// The protocol manager's side of the librarian features: the commands that
// start them, and the local files handed to a download that are a feature's
// (a backup archive starts a restore, a bundle a bundle download).
#include "kestor/protocolmanager/manager.h"

#include "kestor/features/feature_ui.h"
#include "kestor/filemanager/partition.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"

namespace Kestor::ProtocolManager {

using namespace Kestor::FileManager::Feature;

std::uint32_t CManager::Backup()
{
    return m_featureHandler->Backup();
}

// Passes no archive path, unlike StartSingleFileFeature, which hands the handler the full path of
// the file it was given.
std::uint32_t CManager::RestoreAsk()
{
    return m_featureHandler->Restore();
}

// Asks for a target file and hands it to the feature handler together with the sounds. The file is
// chosen before the handler is called, so cancelling the dialog starts nothing.
std::uint32_t CManager::UploadBundle(const LocationList& locations, std::int32_t sourceBank, const wxString& name)
{
    if (!m_featureHandler->GetFeature(FEATURE_BUNDLE))
        return CFeatureHandler::NO_FEATURE;
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    // Without locations or a product there is nothing to build a file name from, so the dialog is
    // skipped and the handler gets the null file. This test must stay ahead of locations.front(),
    // which is undefined on an empty list.
    if (locations.empty() || !product)
        return m_featureHandler->BundleUpload(locations, Kestor::FileManager::CLocalFile::GetNull(), sourceBank);
    const SFileLocation& first = locations.front();
    const Kestor::Product::SPartition& model = product->GetPartitionByIndex(static_cast<std::uint32_t>(first.partition));
    wxString fileName = name.empty() ? wxString("Bundle") : name;
    // A single sound with sourceBank -1 is named after itself, even when the caller passed a name.
    // If its partition or file is not found, the suggestion becomes "(unknown sound)".
    if (sourceBank == -1 && locations.size() == 1) {
        const CPartition* partition = GetPartition(static_cast<std::uint32_t>(first.partition));
        const Kestor::FileManager::CFile* file = partition ? partition->FindFile(first) : nullptr;
        fileName = file ? file->meta.GetName() : wxString("(unknown sound)");
    }
    SFileChoice choice;
    choice.caption = model.GetBundleDescription() + " Upload";
    choice.folder = m_uploadFolder;
    // The name "Strings" with the extension "abc" is suggested as "Strings.abc".
    choice.name = fileName + "." + model.GetBundleExtension();
    choice.filterDescription = model.GetBundleDescription();
    choice.extension = model.GetBundleExtension();
    choice.save = true;
    IFeatureUI& ui = m_setup.featureUI ? *m_setup.featureUI : GetDefaultFeatureUI();
    wxString path;
    if (!ui.ChooseFile(choice, path))
        return ICommand::CANCELLED;
    return m_featureHandler->BundleUpload(locations, Kestor::FileManager::CLocalFile::Create(path), sourceBank);
}

// An empty result means that no feature took the files. A value means the request was dealt with
// here, including when the user was only shown a message.
std::optional<std::uint32_t> CManager::StartFeatureDownload(const SDownloadTarget& target,
                                                            const CLocalFileCollection& files, std::uint32_t replace)
{
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    if (!product)
        return std::nullopt;
    // The single-file check comes first, so a lone archive or bundle is recognised even if it was
    // collected from a folder.
    if (files.GetCount() == 1)
        if (const std::optional<std::uint32_t> handled = StartSingleFileFeature(target, files))
            return handled;
    // Files collected from a folder go through the bank download first.
    if (files.IsFromFolder() && m_featureHandler->GetFeature(FEATURE_BANK)) {
        const SDownloadTarget next0 = m_fileManager->NormalizeLocation(target);
        // When the bank download returns false nothing is left to transfer, and SUCCESS marks the
        // files as handled.
        if (!m_featureHandler->BankDownload(files, next0.location))
            return ICommand::SUCCESS;
        if (!m_fileManager)
            return ICommand::NOT_CONNECTED; // gone while the dialog was open
        SDownloadTarget next = next0;
        // Only the bank is replaced; the rest of the target stays as normalized before the dialog.
        next.location.bank = m_featureHandler->GetBank();
        CLocalFileCollection chosen;
        chosen = m_featureHandler->GetBankFiles();
        chosen.ResetFlags();
        return StartDownload(next, chosen, replace);
    }
    return std::nullopt;
}

// Uses the product and the first file without testing them: StartFeatureDownload has already made
// sure that a product exists and that there is exactly one file.
std::optional<std::uint32_t> CManager::StartSingleFileFeature(const SDownloadTarget& target,
                                                              const CLocalFileCollection& files)
{
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    const Kestor::FileManager::CLocalFilePtr file = files.GetAt(0);
    const wxString extension = file->GetExt();
    // The comparison ignores case, so "ABC" matches "abc". The test for an empty extension keeps a
    // file without one from matching a product whose backup extension is empty.
    if (m_featureHandler->GetFeature(FEATURE_BACKUP) && !extension.empty() &&
        extension.IsSameAs(product->GetBackupExtension(), false)) {
        if (m_state != STATE_IDLE)
            ShowMessage("A backup archive cannot be restored while files are being transferred.\n\nPlease wait "
                        "until the transfers have ended, and try again.",
                        "Restore", IManagerUI::ICON_INFORMATION);
        else
            m_featureHandler->Restore(file->GetFullPath());
        // Returned in the busy case too, so that the archive is not passed on as an ordinary
        // download.
        return ICommand::SUCCESS;
    }
    if (!m_featureHandler->GetFeature(FEATURE_BUNDLE) || extension.empty())
        return std::nullopt;
    // The first partition that takes dependent files and has this bundle extension wins. Its index
    // replaces the target's partition while bank and location are kept: a target of (0, 2, 5)
    // matched at index 3 becomes (3, 2, 5).
    for (std::uint32_t i = 0; i < GetPartitionCount(); ++i) {
        const CPartition* partition = GetPartition(i);
        const Kestor::Product::SPartition& model = product->GetPartitionByIndex(i);
        if (!partition || !partition->GetFlag(CPartition::FLAG_DEPENDENT_FILES) || model.GetBundleKind() == 0 ||
            model.GetBundleExtension().empty() || !extension.IsSameAs(model.GetBundleExtension(), false))
            continue;
        if (m_state != STATE_IDLE)
            ShowMessage("A bundle cannot be downloaded while files are being transferred.\n\nPlease wait until "
                        "the transfers have ended, and try again.",
                        "Bundle Download", IManagerUI::ICON_INFORMATION);
        else
            m_featureHandler->BundleDownload(
                file, SFileLocation(static_cast<std::int32_t>(i), target.location.bank, target.location.location));
        return ICommand::SUCCESS;
    }
    return std::nullopt;
}

} // namespace Kestor::ProtocolManager
