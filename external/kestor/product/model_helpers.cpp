/*
 * Assembles the partition lists of the models and moves folders inside an unpacked archive. The
 * assembling functions create partitions and add them to the model in a fixed order; a program
 * partition that refers to a piano and a sample partition gets the same objects as the model. For
 * archives, RenameArchiveFolder wraps MoveArchiveFolder, which moves each file through
 * RenameWithoutReplacing. A failure travels up as false, a reason and an optional diskError, where
 * 0 means that the names or the archive are at fault and not the disk.
 */
#include "kestor/product/model_helpers.h"

#include "kestor/base/file_system.h"
#include "kestor/product/categories.h"
#include "kestor/product/checks.h"
#include "kestor/product/model_tables.h"
#include "kestor/product/partition.h"
#include "kestor/product/partitions.h"
#include "kestor/product/product_base.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <cerrno>

#include <sys/stat.h>

using Kestor::FileStream::CTag;

namespace Kestor::Product {

CFileSpec TagSpec(const char* tag)
{
    return CFileSpec(CTag(tag));
}

void AddStandardCategories(SPartition& partition, std::initializer_list<int32_t> ids)
{
    for (const int32_t id : ids)
        partition.AddCategory(static_cast<uint32_t>(id), GetStandardCategoryName(id));
}

void InsertCheckFirst(SPartition& partition, const CCheck& check)
{
    // A copy by value, as Clear empties the partition's own list; the old checks then follow the
    // new one in their former order.
    const CCheckList others = partition.m_checks;
    partition.m_checks.Clear();
    partition.m_checks.Add(check);
    for (std::size_t i = 0; i < others.GetCount(); ++i)
        partition.m_checks.Add(others[i]);
}

SPartitionPedal* MakeCheckedPedal()
{
    auto* pedal = new SPartitionPedal();
    InsertCheckFirst(*pedal, CCheckOldPedalSounds());
    return pedal;
}

SPartitionPiano* MakePiano(bool version5)
{
    if (version5)
        return new SPartitionPianoV5();
    return new SPartitionPianoV6();
}

SPartitionSampLib* MakeSampLibV1OrV2(const SCaps& caps, uint32_t minOs, uint32_t minBuild)
{
    // Version 2 needs both numbers to reach their minimum: a newer OS does not make up for an
    // older build. Equal to the minimum is enough.
    if (caps.osVersion < minOs || caps.buildNumber < minBuild)
        return new SPartitionSampLibV1();
    return new SPartitionSampLibV2();
}

SPartitionSampLibV4* MakeLocationSampLib()
{
    auto* sampLib = new SPartitionSampLibV4();
    sampLib->AddConvertSpecVsmp();
    sampLib->AddConvertSpecVsmp3();
    sampLib->m_locationBased = true;
    sampLib->m_hasCategories = false;
    return sampLib;
}

SPartitionSampLib* AddSoundPartitions(CProductBase& model, SPartitionPiano* piano, SPartitionSampLib* sampLib)
{
    model.AddPartition(new SPartitionNative(L"Piano (Native)"));
    model.AddPartition(piano);
    model.AddPartition(new SPartitionNative(L"Pedal (Native)"));
    model.AddPartition(MakeCheckedPedal());
    model.AddPartition(new SPartitionNative(L"Samp Lib (Native)"));
    model.AddPartition(sampLib);
    return sampLib;
}

SPartitionSampLib* AddPianoModelPartitions(CProductBase& model, SPartitionPiano* piano,
                                           SPartitionSampLib* sampLib, SPartition* program,
                                           const SBundleSpec& bundle, uint32_t slotsPerPartition,
                                           const char* liveTag, const char* settingsTag)
{
    AddSoundPartitions(model, piano, sampLib);
    // Takes the very piano and sampLib pointers the model was just given, so that the program's
    // references name partitions of this model.
    program->SetReferencedPartitions(
        bundle, SPartition::SNamingSpec(piano, sampLib, slotsPerPartition, 2, L"Slot", 1));
    model.AddPartition(program);
    model.AddPartition(new SPartitionLive(TagSpec(liveTag)));
    model.AddPartition(new SPartitionSettings(L"Settings", TagSpec(settingsTag)));
    model.AddPartition(new SPartitionNative(L"E2P FFS"));
    return sampLib;
}

void AddQuorPartitions(CProductBase& model, const CFileSpec& performance, const char* programTag,
                       const char* settingsTag, std::initializer_list<int32_t> categories)
{
    // These models have no piano or sample partition to refer to, hence the two null pointers;
    // both partitions below share the spec.
    const SPartition::SNamingSpec noSlots(nullptr, nullptr, 1, 1, L"Slot", 1);
    auto* paged = new SPartitionUserE2P(PT_PAGED_PROGRAM, L"Performance", L"performance", performance);
    paged->SetReferencedPartitions({1, L"Performance Bundle", performance.GetExtension() + L"bundle"},
                                   noSlots);
    AddStandardCategories(*paged, categories);
    model.AddPartition(paged);

    const CFileSpec programSpec = TagSpec(programTag);
    auto* program = new SPartitionProgram(programSpec);
    program->SetReferencedPartitions({1, L"Program Bundle", programSpec.GetExtension() + L"bundle"}, noSlots);
    AddStandardCategories(*program, categories);
    model.AddPartition(program);

    model.AddPartition(new SPartitionSettings(L"Settings", TagSpec(settingsTag)));
}

bool IsContainerPiano(const CTag& tag, int streamKind)
{
    return tag == GetPianoTypeTag() && (streamKind == 1 || streamKind == 2);
}

void MapSampleBank(int32_t categoryKey, int32_t bank, int32_t location, uint32_t rowCount, int32_t& newBank,
                   int32_t& newLocation)
{
    // The key is split into category and subcategory, and the pair looked up. Category 9 with
    // subcategory 2 gives bank 16 of the 26 rows: a file already in bank 16 keeps its location,
    // one from another bank gets -1. Both results are set in either case.
    const SCategoryPair pair = SplitCategoryKey(static_cast<uint32_t>(categoryKey));
    newBank = FindBankOfCategory(static_cast<int32_t>(pair.category), pair.subcategory, rowCount);
    newLocation = bank == newBank ? location : -1;
}

wxString ArchivePath(const wxString& folder, const wxString& relative)
{
    return folder + wxFileName::GetPathSeparator() + relative;
}

bool ArchiveFolderExists(const wxString& folder, const wxString& relative)
{
    return wxFileName::DirExists(ArchivePath(folder, relative));
}

wxString ArchiveRelative(const wxString& folder, const wxString& path)
{
    // The separator belongs to the prefix: without it "/x/ab" would also match "/x/abc/f". A path
    // outside the folder is not shortened, only its separators change.
    const wxString base = folder + wxFileName::GetPathSeparator();
    wxString relative = path.StartsWith(base) ? path.Mid(base.length()) : path;
    relative.Replace(wxString(wxFileName::GetPathSeparator()), L"/");
    return relative;
}

namespace {

// The system's error number of a look at what lies at the path; 0 where
// something does.
int LookAt(const wxString& path)
{
    struct stat info;
    // lstat does not follow links, so a symbolic link counts as present even when its target is
    // missing.
    return ::lstat(Kestor::FileSystem::ToNative(path).c_str(), &info) == 0 ? 0 : errno;
}

// A failure of a move: its reason, and whether the disk failed.
bool Failed(int error, bool disk, wxString& reason, int* diskError)
{
    reason = wxSysErrorMsgStr(error);
    // Written on either kind of failure, so a number left from an earlier step cannot pass for
    // this one.
    if (diskError)
        *diskError = disk ? error : 0;
    // Always false, so that callers can report and leave in one statement.
    return false;
}

} // namespace

bool RenameWithoutReplacing(const wxString& source, const wxString& target, wxString& reason, int* diskError)
{
    if (diskError)
        *diskError = 0;
    // What the caller found there and is gone now went with the disk.
    if (const int gone = LookAt(source); gone != 0)
        return Failed(gone, true, reason, diskError);
    if (wxFileName::Exists(target))
        return Failed(EEXIST, false, reason, diskError);
    // Keeps wxWidgets from logging the failure itself; the caller gets it as the reason.
    wxLogNull noLog;
    // errno is not reset by calls that succeed, so an old number could otherwise be taken for this
    // failure's.
    errno = 0;
    // false forbids overwriting, which also covers a file that appeared at the target since the
    // test above.
    if (wxRenameFile(source, target, false))
        return true;
    const int error = errno;
    // EIO stands in when no number was left: a 0 in diskError would tell the caller that the names
    // met.
    return Failed(error != 0 ? error : EIO, true, reason, diskError);
}

bool MoveArchiveFolder(const wxString& folder, const wxString& oldName, const wxString& newName,
                       wxString& reason, std::vector<SArchiveRename>& renames, int* diskError)
{
    if (diskError)
        *diskError = 0;
    const wxString source = ArchivePath(folder, oldName);
    const wxString target = ArchivePath(folder, newName);
    // A folder the archive lacks is the archive's; one that went with the
    // archive's folder went with the disk.
    if (!wxFileName::DirExists(source)) {
        // Looks at the archive folder, not at the source: if that is gone too, its error goes to
        // diskError; if it is still there, the reason is ENOENT and diskError stays 0.
        const int gone = LookAt(folder);
        return Failed(gone != 0 ? gone : ENOENT, gone != 0, reason, diskError);
    }
    if (wxFileName::Exists(target))
        return Failed(EEXIST, false, reason, diskError);
    wxArrayString folders;
    wxArrayString files;
    // Listed before the target is made, so that a newName inside oldName does not turn up among
    // the things to move.
    Kestor::FileSystem::TraverseFolder(source, &folders, &files);
    // Relies on the listed paths starting with source: from "/w/Old" to "/w/New", "/w/Old/x/f"
    // keeps "/x/f" and becomes "/w/New/x/f".
    auto moved = [&](const wxString& path) { return target + path.Mid(source.length()); };
    // The folders first (each listed before what it holds), then every file.
    int error = 0;
    if (!Kestor::FileSystem::CreateFolder(target, &error))
        return Failed(error != 0 ? error : EIO, true, reason, diskError);
    for (const wxString& sub : folders)
        if (!Kestor::FileSystem::CreateFolder(moved(sub), &error))
            return Failed(error != 0 ? error : EIO, true, reason, diskError);
    for (const wxString& file : files) {
        if (!RenameWithoutReplacing(file, moved(file), reason, diskError))
            return false;
        // Added only once the file has moved, so after a failure halfway renames still tells
        // exactly which files lie at their new place. Entries already in the list stay.
        renames.push_back({ArchiveRelative(folder, file), ArchiveRelative(folder, moved(file))});
    }
    // The emptied folders go, the deepest first.
    for (size_t i = folders.size(); i-- > 0;)
        Kestor::FileSystem::RemoveEmptyFolder(folders[i]);
    // The results of the removals are not looked at: a folder that stays behind does not make the
    // finished move a failure.
    Kestor::FileSystem::RemoveEmptyFolder(source);
    return true;
}

bool RenameArchiveFolder(const wxString& folder, const wxString& oldName, const wxString& newName,
                         wxString& message, std::vector<SArchiveRename>& renames, int* diskError)
{
    if (diskError)
        *diskError = 0;
    if (!wxFileName::DirExists(ArchivePath(folder, oldName)))
        return true;
    wxString reason;
    if (MoveArchiveFolder(folder, oldName, newName, reason, renames, diskError))
        return true;
    // Only this path writes message. renames may hold entries even now, as files moved before the
    // failure are not moved back.
    message = ArchiveConversionError(L"Unable to rename folder \"" + oldName + L"\" to \"" + newName +
                                     L"\": " + reason + L".");
    return false;
}

wxString ArchiveConversionError(const wxString& detail)
{
    return L"An error ocurred while converting backup archive: " + detail;
}

} // namespace Kestor::Product
