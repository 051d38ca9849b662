/*
 * Carries a bank download through in one call: the dialog collects files and destination, the
 * files are then checked against the model and the partition as they stand afterwards, and only
 * then is anything queued. A replacement goes out from here as one request, while an addition is
 * only handed back, so the caller reads the chosen files and bank from the feature once Download
 * has returned RESULT_ADD. The room check is the one the dialog's model uses, so both judge by the
 * same rules.
 */
#include "kestor/features/bank.h"

#include "kestor/features/bank_download_model.h"
#include "kestor/features/feature_dialogs.h"
#include "kestor/filemanager/partition.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"

namespace Kestor::FileManager::Feature {

namespace {

// A local file as the model's checks read it.
class CFileInfo : public Kestor::Product::ILocalFileInfo {
public:
    // Keeps a reference, not a copy, so the wrapped file must outlive this object;
    // FilesNeedingConversion uses it as a temporary within one call.
    explicit CFileInfo(const CLocalFile& file) : m_file(file) {}
    wxString GetExt() const override { return m_file.GetExt(); }
    wxString GetName() const override { return m_file.GetName(); }
    wxString GetFullPath() const override { return m_file.GetFullPath(); }

private:
    const CLocalFile& m_file;
};

} // namespace

CLocalFileCollection FilesNeedingConversion(const CLocalFileCollection& files)
{
    CLocalFileCollection out;
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    // An empty result therefore means either that no file needs conversion or that no model is
    // current.
    if (!product)
        return out;
    for (std::uint32_t i = 0; i < files.GetCount(); ++i)
        if (product->NeedsTranscode(CFileInfo(*files.GetAt(i).Get())))
            out.Add(files.GetAt(i));
    return out;
}

std::unique_ptr<CFeatureBase> CBank::Make(const SFeatureContext& context)
{
    return std::make_unique<CBank>(context.command, context.host);
}

// Puts the short reason in the status line and the full message in a box, then returns
// RESULT_REFUSED, so a caller can return it directly and must not show the failure again.
std::uint32_t CBank::Refuse(const wxString& status, const wxString& message)
{
    GetHost().SetStatusText(this, "Bank download failed: " + status);
    GetHost().ShowError(this, message, "Bank Download Failed");
    return RESULT_REFUSED;
}

std::uint32_t CBank::Download(const CLocalFileCollection& files, const SFileLocation& location)
{
    CBusyScope busy(*this);
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    // Ends like a cancelled dialog, without a message. The casts to unsigned below rely on the
    // partition not being negative.
    if (!product || location.partition < 0)
        return RESULT_DONE;
    SBankDownloadDialog dialog;
    dialog.files = files;
    dialog.itemNoun = product->GetPartitionByIndex(static_cast<std::uint32_t>(location.partition)).GetItemNoun();
    dialog.command = &GetCommand();
    dialog.partition = location.partition;
    dialog.bank = location.bank;
    dialog.replacePreset = false;
    SBankDownloadChoice choice;
    if (GetFeatureDialogs(GetUI()).ShowBankDownload(dialog, choice) != wxID_OK || IsGone())
        return RESULT_DONE;
    // Kept as chosen, so -2 still means all banks for the room check and the request below;
    // GetBank turns it into -1 for the caller.
    m_bank = choice.bank;
    m_files = choice.files;
    m_files.ResetFlags();
    if (m_files.GetCount() == 0)
        return RESULT_DONE;

    // Nothing the model cannot take goes out unconverted.
    const CLocalFileCollection unconverted = FilesNeedingConversion(m_files);
    // Lists ten names at most: 13 files give ten names and "(and 3 more)".
    if (unconverted.GetCount() > 0) {
        wxString names;
        for (std::uint32_t i = 0; i < unconverted.GetCount() && i < 10; ++i)
            names += "\n" + unconverted.GetAt(i)->GetFullName();
        if (unconverted.GetCount() > 10)
            names += wxString::Format("\n(and %u more)", unconverted.GetCount() - 10);
        return Refuse("files need conversion",
                      product->GetName() + " cannot use these files without converting them first:\n" + names +
                          "\n\nPlease download them again and let them be converted.");
    }

    // The partition may have changed while the dialog was open: the files must
    // fit as it stands now, before anything is sent.
    const CPartition* partition = static_cast<std::uint32_t>(location.partition) < GetCommand().GetPartitionCount()
                                      ? GetCommand().GetPartition(static_cast<std::uint32_t>(location.partition))
                                      : nullptr;
    // Null also covers an index past the present partition count, which is tested before the
    // partition is fetched.
    if (!partition)
        return Refuse(GetCommand().GetResultText(ICommand::NOT_CONNECTED), "Instrument is not connected");
    wxString text;
    if (!CBankDownloadModel::CheckRoom(*partition, m_files, m_bank, choice.replace, dialog.itemNoun, GetUI(), text))
        return Refuse(text, "The " + dialog.itemNoun + "s do not fit into the destination: " + text);

    // All checks have passed by now, but nothing has been sent; the caller has to start the
    // download.
    if (!choice.replace)
        return RESULT_ADD;
    // Files that name no place go into the free places in name order.
    m_files.Sort(0);
    const std::uint32_t code = GetCommand().DownloadBank(m_files, location.partition, m_bank);
    // A queued replacement returns the same code as a cancelled dialog, so the caller cannot tell
    // the two apart.
    if (code == 0)
        return RESULT_DONE;
    GetHost().SetStatusText(this, wxString::Format("Bank download failed: %s", GetCommand().GetResultText(code)));
    GetHost().ShowError(this, GetCommand().GetErrorText(), "Bank Download Failed");
    return RESULT_REFUSED;
}

} // namespace Kestor::FileManager::Feature
