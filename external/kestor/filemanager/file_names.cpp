/*
 * Handles names on both sides of a transfer and the steps around it: names coming from the
 * instrument become local file names, and names going to it are tested before use. The functions
 * keep no state; what they need comes from their arguments, the current product model and the
 * prompt. A current product is optional, so functions that ask for one have a fallback. For a
 * rename, CheckFileName runs CheckNameRules first and looks for duplicates only when that passes.
 */
#include "kestor/filemanager/file_names.h"

#include "kestor/base/file_system.h"
#include "kestor/filemanager/partition.h"
#include "kestor/filemanager/prompt.h"
#include "kestor/product/instrument_files.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"
#include "protocol/ftp/ftp_base.h"

#include <wx/defs.h>
#include <wx/filename.h>

namespace Kestor::FileManager::Util {

const wchar_t* const PLAIN_CHARACTERS = L" abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-";

namespace {

// Tests by ranges for the same characters that PLAIN_CHARACTERS lists, so a change to one has to
// be made in the other as well.
bool IsPlain(wxUniChar c)
{
    const wxUint32 v = c.GetValue();
    return v == ' ' || v == '-' || (v >= 'a' && v <= 'z') || (v >= 'A' && v <= 'Z') || (v >= '0' && v <= '9');
}

// The path rebuilt from its parts: folder, separator (only after a folder),
// name, "." and extension (only with an extension).
wxString JoinPath(const wxString& folder, const wxString& name, const wxString& ext)
{
    wxString path = folder;
    // With an empty folder, a leading separator would turn the relative path "Piano.bin" into one
    // at the root.
    if (!folder.empty())
        path += wxFileName::GetPathSeparator();
    path += name;
    // SplitPath delivers the extension without its dot, so the dot is put back here; a name
    // without an extension must not gain one.
    if (!ext.empty())
        path += "." + ext;
    return path;
}

} // namespace

bool IsSevenBit(const wxString& text)
{
    for (wxUniChar c : text)
        if (c.GetValue() >= 128)
            return false;
    return true;
}

bool HasNameSuffix(const wxString& name)
{
    return name.Find('#') != wxNOT_FOUND;
}

wxString FilterNameCharacters(const wxString& name)
{
    // Works on a copy and replaces one character by one, so "Lead#1" becomes "Lead-1". Different
    // names can end up equal: "A_B" and "A#B" both give "A-B".
    wxString out = name;
    for (auto it = out.begin(); it != out.end(); ++it)
        if (!IsPlain(*it))
            *it = '-';
    return out;
}

bool CNameCheck::IsNameTaken(const wxString& candidate)
{
    // Only the stored name is stripped; the candidate is compared as given and so should come
    // without a suffix. A file "Piano#2" thus takes the name "Piano".
    for (std::uint32_t i = 0; i < m_files.GetCount(); ++i)
        if (StripNameSuffix(m_files.GetAt(i)->GetName()) == candidate)
            return true;
    return false;
}

wxString FileTypeExtension(std::int32_t partition, const Kestor::Protocol::FileTransfer::CFile& file)
{
    // Both a missing product and a type the model describes with an empty text end in the "bin"
    // below, so the result is usable as an extension either way.
    if (Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct()) {
        const wxString ext =
            product->GetPartitionByIndex(static_cast<std::uint32_t>(partition))
                .DescribeFileType(file.meta.GetTypeTag(), static_cast<std::uint32_t>(file.meta.GetVersion()));
        if (!ext.empty())
            return ext;
    }
    return "bin";
}

wxString LocalFileName(std::int32_t partition, const Kestor::Protocol::FileTransfer::CFile& file)
{
    // The instrument names its files: what comes from it becomes one plain
    // path component ("..", separators and control characters taken out).
    const wxString name = file.meta.GetName();
    // The empty name is replaced before the cleaning, and the dot and extension are added after
    // it, so the cleaning sees the name alone.
    return Kestor::Protocol::FileTransfer::MakeFolderSafeName(name.empty() ? wxString("Unnamed") : name) +
           "." + FileTypeExtension(partition, file);
}

// Raises the number step by step: if "Piano.bin" exists, "Piano#1.bin" is tried, then
// "Piano#2.bin". The path is not created or reserved here, so the answer holds only until
// something else creates that file.
wxString MakeUniquePath(const wxString& path)
{
    wxString candidate = path;
    while (Kestor::FileSystem::FileExists(candidate)) {
        // Each round splits the latest candidate, so the "#1" added in one round is the number
        // found and raised in the next.
        wxString folder, name, ext;
        wxFileName::SplitPath(candidate, &folder, &name, &ext);
        // The search runs from the end, so only the last "#" counts: "A#3#7" becomes "A#3#8".
        const int hash = name.Find('#', true);
        if (hash == wxNOT_FOUND) {
            name += "#1";
        } else {
            // A failed conversion can still leave leading digits in the variable, hence the reset
            // to 0. The text after the "#" is then replaced as a whole: "Take#b" becomes "Take#1".
            unsigned long number = 0;
            if (!name.Mid(static_cast<std::size_t>(hash) + 1).ToULong(&number))
                number = 0;
            name = name.Left(static_cast<std::size_t>(hash)) + wxString::Format("#%lu", number + 1);
        }
        candidate = JoinPath(folder, name, ext);
    }
    return candidate;
}

wxString NameCharactersWarning(const wxArrayString& paths)
{
    const wxString address = Kestor::Product::GetMakerWebAddress();
    // Chooses between singular and plural in both the main text and the heading above the list.
    const bool several = paths.size() > 1;
    wxString text;
    if (!several)
        text = "The file you are trying to download has a file name containing non-standard characters.\nThis "
               "will cause problems when using some features of the Vesk Sound Manager, such as Bundles.\n\nIt "
               "is strongly advised that you download a new version of this file from " +
               address +
               " and try the download again.\nIf you choose to proceed with the download now, it is strongly "
               "advised that you use the Substitute function and replace the file later.";
    else
        text = "The files you are trying to download have file names containing non-standard characters.\nThis "
               "will cause problems when using some features of the Vesk Sound Manager, such as Bundles.\n\nIt "
               "is strongly advised that you download new versions of these files from " +
               address +
               " and try the download again.\nIf you choose to proceed with the download now, it is strongly "
               "advised that you use the Substitute function and replace the files later.";
    text += "\n\nAffected file";
    if (several)
        text += "s";
    text += ":\n\n";
    for (const wxString& path : paths)
        text += path + "\n";
    return text;
}

// Looks at the name alone but lists the full path, so an accented folder does not trigger the
// warning while the user can still find the file. The limit is 7-bit text, not the plain set: "_"
// (95) passes, "é" (233) does not.
bool CheckNameCharacters(const CLocalFileCollection& files)
{
    wxArrayString affected;
    for (std::uint32_t i = 0; i < files.GetCount(); ++i) {
        const CLocalFilePtr file = files.GetAt(i);
        if (!IsSevenBit(file->GetName()))
            affected.push_back(file->GetFullPath());
    }
    if (affected.empty())
        return true;
    // Every answer other than OK counts as a refusal.
    return GetPrompt().ShowMessage(NameCharactersWarning(affected), "File Name Warning",
                                   wxOK | wxCANCEL | wxICON_EXCLAMATION) == wxID_OK;
}

wxString GetExtensionList(const CLocalFileCollection& files)
{
    // The first file is read without a further test below, so an empty collection has to leave
    // here.
    if (files.GetCount() == 0)
        return wxString();
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    auto describe = [&](const wxString& ext) {
        return product ? product->GetFileTypeByExtension(ext) : "Unsupported File Extension: " + ext;
    };
    const wxString first = files.GetAt(0)->GetExt();
    wxString text = describe(first);
    for (std::uint32_t i = 1; i < files.GetCount(); ++i) {
        const wxString ext = files.GetAt(i)->GetExt();
        // Skips the lookup for files with the first extension.
        if (ext == first)
            continue;
        const wxString description = describe(ext);
        // Different extensions may share one description, so the text built so far is checked as
        // well as the extension.
        if (!text.Contains(description))
            text += ", " + description;
    }
    return text;
}

bool GetStreamType(const CLocalFilePtr& file, std::uint32_t& type)
{
    // Goes by path, so the local file's own stream and its cached header are left as they are.
    return GetStreamType(file->GetFullPath(), type);
}

std::uint32_t CreateTempCopy(const CLocalFilePtr& file, std::int32_t bank, std::int32_t slot, int lazy)
{
    std::int32_t result = 0;
    // Opens or resumes the stream first, so that a file which cannot be read is reported before
    // anything is written. The header is present once this succeeds.
    file->GetStream(&result, lazy != 0);
    if (result != 0)
        return static_cast<std::uint32_t>(result);
    const Kestor::FileStream::CMetaData* meta = file->GetMetaData();
    // Nothing needs writing, so the file is only suspended: the handle that GetStream opened is
    // released, while the parsed header stays cached. The header pointer must not be used after
    // the Close below, which destroys it.
    if (meta->GetBank() == bank && meta->GetLocation() == slot) {
        file->Suspend();
        return 0;
    }
    // The file is written anew beside itself and renamed over the old one
    // only once it is complete; the local file reads its new header next time.
    file->Close();
    return Util::CreateTempCopy(file->GetFullPath(), bank, slot);
}

// Stops at the first broken rule, so the message names one problem only. An empty name passes
// here; CheckFileName refuses it.
SNameCheck CheckNameRules(const CPartition& partition, const wxString& name)
{
    SNameCheck check;
    const std::uint32_t longest = partition.GetInfo().longestName;
    // A reported length of 0 means no limit of the partition's own, and one at or above
    // FT_MAX_CHARS cannot widen the protocol's limit. With FT_MAX_CHARS above 16, a reported 16
    // gives a limit of 16.
    const std::size_t limit = longest > 0 && longest < Druvo::Protocol::FileTransfer::FT_MAX_CHARS
                                  ? longest
                                  : Druvo::Protocol::FileTransfer::FT_MAX_CHARS;
    // A name of exactly the limit is accepted.
    if (name.length() > limit) {
        check.result = ICommand::ARGUMENT_ERROR;
        check.text = wxString::Format("The name \"%s\" is longer than the %zu characters the %s partition accepts.",
                                      name, limit, partition.GetName());
        return check;
    }
    for (wxUniChar c : name) {
        const wxUint32 v = c.GetValue();
        // Refuses both control ranges, below 0x20 and 0x7F to 0x9F, and everything above one byte.
        // "é" (0xE9) passes, "€" (0x20AC) does not.
        if (v < 0x20 || v == 0x7F || (v >= 0x80 && v < 0xA0) || v > 0xFF) {
            check.result = ICommand::ARGUMENT_ERROR;
            check.text = "The name \"" + name + "\" holds characters the instrument cannot store.";
            return check;
        }
        // Comes after the general test, so a control character gets the general message even in a
        // partition with plain names.
        if (partition.GetFlag(CPartition::FLAG_PLAIN_NAMES) && !IsPlain(c)) {
            check.result = ICommand::ARGUMENT_ERROR;
            check.text = "The name \"" + name + "\" holds characters the " + partition.GetName() +
                         " partition does not accept: only letters, digits, spaces and \"-\" are allowed.";
            return check;
        }
    }
    return check;
}

SNameCheck CheckFileName(const CPartition& partition, const wxString& name, const SFileLocation& self)
{
    SNameCheck check;
    if (name.empty()) {
        check.result = ICommand::ARGUMENT_ERROR;
        check.text = "A file name must not be empty.";
        return check;
    }
    check = CheckNameRules(partition, name);
    // A broken rule is reported before any duplicate. A partition without a name index allows
    // equal names, so no lookup is made there.
    if (check.result != ICommand::SUCCESS || !partition.HasNameIndex())
        return check;
    CFile* other = nullptr;
    // Comparing locations lets a file be renamed to the name it already has; only a file at
    // another location is a conflict.
    if (partition.FindFileByName(name, other, true) == 0 && other && !(other->GetFileLocation() == self)) {
        check.result = ICommand::FILE_EXISTS;
        check.text = "File \"" + name + "\" does already exist.";
    }
    return check;
}

bool SelectFilesToDownload(ICommandEx& command, std::int32_t partition, CLocalFileCollection& files, int bundle,
                           bool multiple)
{
    SFileChoice choice;
    Kestor::Product::SFileFilter filter;
    // Without a product the filter stays as constructed and the dialog is still shown.
    if (Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct()) {
        const Kestor::Product::SPartition& description =
            product->GetPartitionByIndex(static_cast<std::uint32_t>(partition));
        filter = bundle != 0 ? description.GetBundleDialogFilter() : description.GetFileDialogFilter();
    }
    // Any nonzero bundle value selects the bundle filter above, but only 1 changes the title: a
    // value of 2 shows the bundle filter under "Sound Download".
    choice.title = bundle == 1 ? filter.description + " Download" : wxString("Sound Download");
    choice.folder = command.GetUploadFolder();
    choice.filterDescription = filter.description;
    choice.extensions = filter.extensions;
    choice.multiple = multiple;
    wxArrayString paths;
    // A cancelled dialog leaves the collection untouched; a confirmed one replaces its content
    // instead of adding to it.
    if (!GetPrompt().ChooseFiles(choice, paths))
        return false;
    files.SetFiles(paths);
    return true;
}

} // namespace Kestor::FileManager::Util
