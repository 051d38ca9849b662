/*
 * Judges whether local files may go into a partition and whether a move may change banks, and
 * words the refusals. Two descriptions of a partition are combined under one index: the product
 * model's (accepted types, versions, bank binding) through ModelPartition, and the instrument's
 * (flags, names, files) through the command interface, so both must number partitions alike.
 * CheckFiles opens each file and reads its metadata, while CheckFileTypes compares extensions
 * only. On a refusal the Make functions compose the text and use FindAccepting to name a partition
 * that would take the file.
 */
#include "kestor/filemanager/download_check.h"

#include "kestor/filemanager/local_file.h"
#include "kestor/filemanager/partition.h"
#include "kestor/filestream/file_streams.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"

namespace Kestor::FileManager::Util {

using Kestor::FileStream::CTag;

namespace {

// A local file as the model's own check reads it.
class CLocalFileInfo : public Kestor::Product::ILocalFileInfo {
public:
    // Keeps only a reference, so the adapter must not outlive the local file; CheckFiles creates
    // it as a temporary for a single CheckFile call.
    explicit CLocalFileInfo(const CLocalFile& file) : m_file(file) {}
    wxString GetExt() const override { return m_file.GetExt(); }
    wxString GetName() const override { return m_file.GetName(); }
    wxString GetFullPath() const override { return m_file.GetFullPath(); }

private:
    const CLocalFile& m_file;
};

bool IsBankBound(const Kestor::Product::SPartition* model)
{
    // A partition without a model counts as not bound, so the bank rules are then skipped.
    return model && model->m_locationBased;
}

} // namespace

Kestor::Product::SPartition* CDownloadCheck::ModelPartition(std::int32_t partition) const
{
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    // Null means no current product or a negative index. An index past the model's partitions is
    // not tested here but passed on to GetPartitionByIndex, which returns a reference, so the
    // result is then never null.
    if (!product || partition < 0)
        return nullptr;
    return &product->GetPartitionByIndex(static_cast<std::uint32_t>(partition));
}

bool CDownloadCheck::IsHidden(std::int32_t partition) const
{
    const CPartition* p =
        partition >= 0 ? m_command.GetPartition(static_cast<std::uint32_t>(partition)) : nullptr;
    return p && p->GetFlag(CPartition::FLAG_HIDDEN);
}

bool CDownloadCheck::IsExtensionAccepted(std::int32_t partition, const wxString& extension)
{
    const Kestor::Product::SPartition* model = ModelPartition(partition);
    // Without a model nothing is accepted. A partition that takes any file is decided before the
    // extension is looked at; otherwise 0 from CheckExtension means accepted.
    return model && (model->m_acceptsAnyFile || model->CheckExtension(extension) == 0);
}

bool CDownloadCheck::IsTypeTagAccepted(std::int32_t partition, const CTag& tag)
{
    const Kestor::Product::SPartition* model = ModelPartition(partition);
    return model && (model->m_acceptsAnyFile || model->CheckTypeTag(tag) == 0);
}

bool CDownloadCheck::CheckStreamType(int streamType, wxString& message) const
{
    if (CLocalFile::IsInstrumentStreamType(streamType))
        return true;
    message = wxString::Format("Unknown file stream type: %d", streamType);
    return false;
}

std::uint32_t CDownloadCheck::CheckFiles(const SFileLocation& target, const CLocalFileCollection& files,
                                         wxString& message)
{
    // A hidden partition passes at once: none of its files is opened and message stays as it was.
    if (IsHidden(target.partition))
        return ICommand::SUCCESS;
    Kestor::Product::SPartition* model = ModelPartition(target.partition);
    const bool bankBound = IsBankBound(model);
    // Relaxed checks drop only the version test and the model's own file check; the stream type,
    // type tag and bank are still tested.
    const bool relaxed = Kestor::Product::GetRelaxedChecks();
    const CPartition* partition = target.partition >= 0
                                      ? m_command.GetPartition(static_cast<std::uint32_t>(target.partition))
                                      : nullptr;
    std::uint32_t result = ICommand::SUCCESS;
    for (std::uint32_t i = 0; i < files.GetCount(); ++i) {
        CLocalFilePtr file = files.GetAt(i);
        std::int32_t code = 0;
        Kestor::FileStream::CVeskFileInputStreamBase* stream = file->GetStream(&code, true);
        // Both conditions are needed, as the stream pointer is used below. A null stream with code
        // 0 is reported as 7, the result LocalFileResultOf gives for every code it does not single
        // out.
        if (code != 0 || !stream) {
            message = file->GetOpenErrorText();
            return LocalFileResultOf(code);
        }
        // The stream type is fetched before Suspend and the stream is not touched afterwards. The
        // metadata is still read further down, so it has to stay valid while the file is
        // suspended.
        const int streamType = stream->GetStreamType();
        Kestor::FileStream::CMetaData* meta = file->GetMetaData();
        file->Suspend();
        if (!CheckStreamType(streamType, message))
            return ICommand::LOCAL_FILE_ERROR;
        if (!IsTypeTagAccepted(target.partition, meta->GetTypeTag())) {
            // MakeTypeMessage and MakeExtensionMessage append to the text they are given, so it is
            // emptied first. MakeVersionMessage assigns instead and needs no clearing.
            message.clear();
            MakeTypeMessage(target.partition, meta->GetTypeTag(), file->GetFullName(), message);
            return ICommand::WRONG_TYPE;
        }
        // A partition that takes every file type has no versions to hold a file to.
        if (!relaxed && model && !model->m_acceptsAnyFile) {
            // The cast turns a version of -1 into 0xFFFFFFFF, the value MakeVersionMessage words
            // as "undefined version".
            const auto version = static_cast<std::uint32_t>(meta->GetVersion());
            const std::uint32_t check = model->CheckVersion(meta->GetTypeTag(), version);
            // Of CheckVersion's results, 0 passes, 3 is a version the partition does not take and
            // 4 is reported as a wrong file type; any other value counts as an internal error.
            if (check == 3) {
                MakeVersionMessage(target.partition, file->GetExt(), version, meta->GetName(), message);
                return ICommand::UNSUPPORTED_VERSION;
            }
            if (check == 4) {
                message.clear();
                MakeExtensionMessage(target.partition, file->GetExt(), meta->GetName(), message);
                return ICommand::WRONG_TYPE;
            }
            if (check != 0) {
                message = "Internal error";
                return ICommand::LOCAL_FILE_ERROR;
            }
            wxString refusal;
            // Unlike the other refusals this one does not return: the result is kept and the loop
            // goes on, so the bank test and the later files are still checked. A later failure
            // replaces both the code and the message; a later file that passes leaves them.
            if (model->CheckFile(version, CLocalFileInfo(*file.Get()), refusal) != 0) {
                message = refusal;
                result = ICommand::UNSUPPORTED_VERSION;
            }
        }
        // Applies only when both sides name a bank. In a bank-bound partition a file from bank 2
        // is refused for bank 0 and accepted for bank 2; a negative target bank, or -1 in the
        // file, passes.
        if (bankBound && target.bank >= 0 && meta->GetBank() != -1 && meta->GetBank() != target.bank) {
            const std::int32_t own = meta->GetBank();
            // The bank number comes from the file, so it is checked against the array's range
            // before indexing. Out of range, or without a partition, the message shows an empty
            // bank name, but the refusal stands.
            const wxString bankName =
                partition && own >= 0 && static_cast<std::uint32_t>(own) < CPartition::MAX_BANKS
                    ? partition->GetInfo().banks[own].GetName()
                    : wxString();
            message = wxString::Format("The file \"%s\" can only be downloaded to bank \"%s\".\n\nPlease try "
                                       "again with the correct target bank.",
                                       file->GetName(), bankName);
            return ICommand::NOT_ALLOWED;
        }
    }
    return result;
}

bool CDownloadCheck::CheckFileTypes(std::int32_t partition, const CLocalFileCollection& files,
                                    wxString& message)
{
    // Stops at the first file refused, so the message speaks of one file only. It is appended to
    // what the caller passes in; an empty collection is accepted.
    for (std::uint32_t i = 0; i < files.GetCount(); ++i) {
        CLocalFilePtr file = files.GetAt(i);
        if (!IsExtensionAccepted(partition, file->GetExt())) {
            MakeExtensionMessage(partition, file->GetExt(), file->GetName(), message);
            return false;
        }
    }
    return true;
}

bool CDownloadCheck::CheckMove(const LocationList& sources, const LocationList& targets, wxString& message)
{
    if (Kestor::Product::GetRelaxedChecks() || sources.empty())
        return true;
    // Only the first source's partition is examined, so all sources are expected to lie in the
    // same one. A true result also means the partition is not negative, which the cast below
    // relies on.
    if (!IsBankBound(ModelPartition(sources.front().partition)))
        return true;
    const CPartition* partition =
        m_command.GetPartition(static_cast<std::uint32_t>(sources.front().partition));
    // Sources and targets are paired by position, and entries without a partner are ignored. In a
    // bank-bound partition, bank 1 location 4 may move to bank 1 location 8, but not to bank 2
    // location 4.
    for (std::size_t i = 0; i < sources.size() && i < targets.size(); ++i) {
        if (targets[i].bank == sources[i].bank)
            continue;
        wxString name;
        wxString bankName;
        if (partition) {
            // The scan serves the message only: an empty source slot leaves the name blank and the
            // move is refused all the same.
            for (const auto& [location, file] : partition->GetFileMap())
                if (location.bank == sources[i].bank && location.location == sources[i].location)
                    name = file->meta.GetName();
            if (sources[i].bank >= 0 && static_cast<std::uint32_t>(sources[i].bank) < CPartition::MAX_BANKS)
                bankName = partition->GetInfo().banks[sources[i].bank].GetName();
        }
        message =
            wxString::Format("The file \"%s\" is not allowed to be moved from bank \"%s\".", name, bankName);
        return false;
    }
    return true;
}

SFileLocation CDownloadCheck::NormalizeTarget(const SFileLocation& location)
{
    SFileLocation l = location;
    // Bank -2 becomes -1, so (-2, 7) turns into (-1, 7). In a bank-bound partition a target
    // without a location loses its bank as well: (3, -1) becomes (-1, -1), while elsewhere it
    // stays (3, -1). CheckFiles does not apply its bank test to a target with bank -1.
    if (l.bank == -2)
        l.bank = -1;
    if (IsBankBound(ModelPartition(l.partition)) && l.location == -1)
        l.bank = -1;
    return l;
}

bool CDownloadCheck::FindBundlePartition(const wxString& extension, std::int32_t* partition)
{
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    if (!product)
        return false;
    for (const auto& [name, description] : product->GetPartitionMap()) {
        // Bundle kind 0 marks a partition without a bundle, whose extension is not compared. The
        // first match in the map's order wins, and without a match the out parameter is left
        // alone.
        if (description->GetBundleKind() == 0 || description->GetBundleExtension() != extension)
            continue;
        // The model's map is keyed by name, so the index has to be looked up among the
        // instrument's partitions.
        if (partition)
            *partition = FindPartitionByName(name);
        return true;
    }
    return false;
}

std::int32_t CDownloadCheck::FindPartitionByName(const wxString& name)
{
    for (std::uint32_t i = 0; i < m_command.GetPartitionCount(); ++i) {
        const CPartition* p = m_command.GetPartition(i);
        if (p && p->GetName() == name)
            return static_cast<std::int32_t>(i);
    }
    // A name that no partition carries gives 0, the same value as a match on the first partition.
    return 0;
}

wxString CDownloadCheck::GetPartitionName(std::int32_t partition)
{
    const CPartition* p =
        partition >= 0 ? m_command.GetPartition(static_cast<std::uint32_t>(partition)) : nullptr;
    return p ? p->GetName() : wxString();
}

// The lowest index that the predicate accepts wins. Hidden partitions are passed over, so a
// message never sends the user to one. When nothing accepts, name keeps its old value, and the
// callers' messages then say that the instrument does not support the file.
template <class TAccepts> bool CDownloadCheck::FindAccepting(TAccepts accepts, wxString& name)
{
    for (std::uint32_t i = 0; i < m_command.GetPartitionCount(); ++i) {
        const CPartition* p = m_command.GetPartition(i);
        if (!p || p->GetFlag(CPartition::FLAG_HIDDEN))
            continue;
        if (accepts(static_cast<std::int32_t>(i))) {
            name = p->GetName();
            return true;
        }
    }
    return false;
}

bool CDownloadCheck::FindPartitionForExtension(const wxString& extension, wxString& name)
{
    return FindAccepting([&](std::int32_t i) { return IsExtensionAccepted(i, extension); }, name);
}

bool CDownloadCheck::FindPartitionForTypeTag(const CTag& tag, wxString& name)
{
    return FindAccepting([&](std::int32_t i) { return IsTypeTagAccepted(i, tag); }, name);
}

void CDownloadCheck::MakeExtensionMessage(std::int32_t partition, const wxString& extension,
                                          const wxString& name, wxString& message)
{
    const Kestor::Product::SPartition* model = ModelPartition(partition);
    const CPartition* p =
        partition >= 0 ? m_command.GetPartition(static_cast<std::uint32_t>(partition)) : nullptr;
    wxString list;
    if (model) {
        // The separator is added only once the list has an entry, so three extensions read "a, b,
        // c" with no comma at either end.
        for (std::size_t i = 0; i < model->m_fileSpecs.GetCount(); ++i)
            list += (list.empty() ? "" : ", ") + model->m_fileSpecs[i].GetExtension();
        // The bundle extension is listed only if the instrument flags the partition as having
        // dependent files and the model defines a bundle for it.
        if (p && p->GetFlag(CPartition::FLAG_DEPENDENT_FILES) && model->GetBundleKind() != 0)
            list += (list.empty() ? "" : ", ") + model->GetBundleExtension();
    }
    wxString other;
    if (FindPartitionForExtension(extension, other)) {
        message += "File extension for \"" + name + "\" (" + extension +
                   ") is not supported in this partition. " + (p ? p->GetName() : wxString()) +
                   " partition supports files of type " + list + ".\n\n" +
                   "The file you are trying to download belongs in the " + other + " partition.\n\n";
    } else {
        message += "File extension for \"" + name + "\" (" + extension +
                   ") is not supported by this instrument.\n\n";
    }
    message += "Please use a file of correct type, and try again.";
}

void CDownloadCheck::MakeTypeMessage(std::int32_t partition, const CTag& tag, const wxString& name,
                                     wxString& message)
{
    const Kestor::Product::SPartition* model = ModelPartition(partition);
    const CPartition* p =
        partition >= 0 ? m_command.GetPartition(static_cast<std::uint32_t>(partition)) : nullptr;
    wxString list;
    // Built like the list of extensions, but from type tags and without an entry for the bundle.
    // Without a model the list stays empty.
    if (model)
        for (std::size_t i = 0; i < model->m_fileSpecs.GetCount(); ++i)
            list += (list.empty() ? "" : ", ") + model->m_fileSpecs[i].GetTypeTag().ToString();
    wxString other;
    if (FindPartitionForTypeTag(tag, other)) {
        message += "File type for \"" + name + "\" (" + tag.ToString() +
                   ") is not supported in this partition. " + (p ? p->GetName() : wxString()) +
                   " partition supports files of type " + list + ".\n\n" +
                   "The file you are trying to download belongs in the " + other + " partition.\n\n";
    } else {
        message += "File type for \"" + name + "\" (" + tag.ToString() +
                   ") is not supported by this instrument.\n\n";
    }
    message += "Please use a file of correct type, and try again.";
}

void CDownloadCheck::MakeVersionMessage(std::int32_t partition, const wxString& extension,
                                        std::uint32_t version, const wxString& name, wxString& message)
{
    const Kestor::Product::SPartition* model = ModelPartition(partition);
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    // Without a model or product the message is left untouched, as it is when no file spec has the
    // extension.
    if (!model || !product)
        return;
    // Each spec with this extension assigns the message anew, so if several share it, the text of
    // the last one remains.
    for (std::size_t i = 0; i < model->m_fileSpecs.GetCount(); ++i) {
        const Kestor::Product::CFileSpec& spec = model->m_fileSpecs[i];
        if (spec.GetExtension() != extension)
            continue;
        wxString advice;
        const bool piano = extension == "vklt";
        const bool sample = extension == "vsmp" || extension == "vsmp3" || extension == "vsmp4";
        if (piano || sample) {
            // Either format takes exactly one %s, the spec's description; a changed text must keep
            // that.
            advice = wxString::Format(piano ? "Please use a version %s file from the Vesk Piano Library"
                                            : "Please use a version %s file from the Vesk Sample Library",
                                      spec.GetDescription());
            // A file newer than the highest version the spec allows can be helped by an OS update,
            // so the advice mentions one; otherwise only another file helps. Versions count in
            // hundredths: 540 against a maximum of 499 gives "version 5.x" here by integer
            // division.
            if (static_cast<std::uint32_t>(spec.GetMaxVersion()) < version)
                advice +=
                    wxString::Format(" or check the Vesk Keyboards website for a %s compatible OS update "
                                     "for your unit.",
                                     wxString::Format("version %u.x", version / 100));
            else
                advice += ", and try again.";
        } else {
            advice = "Please find a file of correct version, and try again.";
        }
        // Dividing by 100.0 keeps the decimals, so 540 reads "version 5.40".
        const wxString versionText = version == 0xFFFFFFFFu
                                         ? wxString("undefined version")
                                         : wxString::Format("version %.2f", version / 100.0);
        // The s after the second %s in "%ss" makes the item noun plural: "piano" becomes "pianos".
        message = wxString::Format(
            "The file \"%s\" has %s. The OS currently installed in your %s only supports "
            "%ss of version %s.\n\n%s",
            name, versionText, product->GetName(), model->GetItemNoun(), spec.GetDescription(), advice);
    }
}

} // namespace Kestor::FileManager::Util
