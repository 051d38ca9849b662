// Conversions of unpacked Brom 2 and Brom 3 backup archives between content
// versions, and the checks that choose them.
#include "kestor/product/brom_backup.h"

#include "kestor/base/file_collection.h"
#include "kestor/base/file_system.h"
#include "kestor/base/safe_file_writer.h"
#include "kestor/filestream/backup_tools.h"
#include "kestor/product/model_helpers.h"
#include "kestor/product/models_brom.h"

#include <wx/filename.h>

#include <cerrno>

namespace Kestor::Product {

namespace {

// The instrument files on disk, read and rewritten through the file streams.
class CFileStreamBackupTools final : public IBackupFileTools {
public:
    bool GetLocation(const wxString& path, int32_t& bank, int32_t& location) override
    {
        return Kestor::FileManager::Util::GetLocation(path, bank, location);
    }
    bool GetStreamType(const wxString& path, uint32_t& type) override
    {
        return Kestor::FileManager::Util::GetStreamType(path, type);
    }
    int ReadThroughError(const wxString& path) override
    {
        return Kestor::FileManager::Util::ReadThroughError(path);
    }
    uint32_t SetLocation(const wxString& path, int32_t bank, int32_t location, int& diskError) override
    {
        int unwritten = 0;
        int unread = 0;
        const uint32_t code =
            Kestor::FileManager::Util::CreateTempCopy(path, bank, location, &unwritten, &unread);
        // Only one number can be handed on, so a failed write takes precedence over a failed read.
        // When both are 0, diskError is 0 and the caller blames the file itself.
        diskError = unwritten != 0 ? unwritten : unread;
        return code;
    }
    bool MakeNamesUnique(const wxString& folder, const wxString& subFolder,
                         std::vector<SArchiveRename>& renames, wxString& failure, int& diskError) override
    {
        // Both results are cleared first, so that an empty failure after a false return can only
        // mean that no rename was refused.
        failure.clear();
        diskError = 0;
        return Kestor::FileManager::Util::MakeNamesUnique(
            folder, subFolder, [&](const wxString& from, const wxString& to) {
                wxString reason;
                if (!RenameWithoutReplacing(from, to, reason, &diskError)) {
                    failure = L"Unable to rename \"" + ArchiveRelative(folder, from) + L"\" to \"" +
                              ArchiveRelative(folder, to) + L"\": " + reason;
                    return false;
                }
                // Added only after the rename succeeded, so the list holds just what happened on
                // disk, in order, with paths relative to the archive folder.
                renames.push_back({ArchiveRelative(folder, from), ArchiveRelative(folder, to)});
                return true;
            });
    }
};

// While this is null, GetBackupFileTools falls back to the file streams. The pointer is not owned,
// so an installed object must live until it is replaced.
IBackupFileTools* g_tools = nullptr;

constexpr uint32_t NO_VERSION = 0xFFFFFFFFu;

} // namespace

void SetBackupFileTools(IBackupFileTools* tools)
{
    g_tools = tools;
}

IBackupFileTools& GetBackupFileTools()
{
    // Built on the first call and shared by all later ones; it holds no state of its own.
    static CFileStreamBackupTools files;
    return g_tools ? *g_tools : files;
}

// Returns 0 when the archive can be used, 1 when it is refused with a text in m_checkMessage, and
// 2 when a conversion failed, which FailCheck has then been told. Kinds other than 0 pass without
// a version check.
uint32_t CBrom2::CheckBackupContentVersion(int32_t kind, const wxString& folder,
                                           uint32_t archiveContentVersion)
{
    if (kind != 0 || archiveContentVersion == m_contentVersion)
        return 0;
    if (archiveContentVersion == 0 && m_contentVersion == 1)
        return ConvertPianoBanks(folder) ? 0 : 2;
    m_checkMessage =
        L"The backup archive you have selected was created with a more recent Vesk Brom 2 OS version "
        L"than you have installed.\n\nTo use this backup archive, please update your Vesk Brom 2 "
        L"OS.\n\nDownload the latest software from " +
        GetMakerWebAddress() + L".";
    return 1;
}

// Gives the type 3 files of EPiano2 a new place in bank 2, at locations that no file of EPiano1
// uses. Only their metadata changes; the files stay in their folder. Each return of false follows
// a FailCheck call.
bool CBrom2::ConvertPianoBanks(const wxString& folder)
{
    constexpr int32_t LOCATIONS = 15;
    bool used[LOCATIONS] = {};
    IBackupFileTools& tools = GetBackupFileTools();
    const wxString sep(wxFileName::GetPathSeparator());

    const wxString ePiano1 = ArchivePath(folder, L"Piano" + sep + L"EPiano1");
    // Without an EPiano1 folder nothing is marked, and all 15 locations are free.
    if (wxFileName::DirExists(ePiano1)) {
        Kestor::FileSystem::CFileCollection files;
        files.AddFolder(ePiano1, Kestor::FileSystem::CFileCollection::FOLDER_ONE_LEVEL);
        for (auto it = files.Begin(); it != files.End(); ++it) {
            int32_t bank = -1;
            int32_t location = -1;
            // Only the location counts here, the bank is read because the call delivers both. The
            // range test keeps a location outside 0 to 14 from indexing past the array.
            if (tools.GetLocation(it->GetFullPath(), bank, location) && location >= 0 && location < LOCATIONS)
                used[location] = true;
        }
    }

    const wxString ePiano2 = ArchivePath(folder, L"Piano" + sep + L"EPiano2");
    // No EPiano2 folder means there is nothing to reassign, which counts as success.
    if (!wxFileName::DirExists(ePiano2))
        return true;
    Kestor::FileSystem::CFileCollection files;
    files.AddFolder(ePiano2, Kestor::FileSystem::CFileCollection::FOLDER_ONE_LEVEL);
    for (auto it = files.Begin(); it != files.End(); ++it) {
        const wxString path = it->GetFullPath();
        uint32_t type = 0;
        if (!tools.GetStreamType(path, type)) {
            // A nonzero number means the disk failed, and it goes into the message and to
            // FailCheck; 0 means the file reads through but has no stream type.
            if (const int error = tools.ReadThroughError(path); error != 0)
                FailCheck(ArchiveConversionError(L"Unable to get main type for file " + path + L": " +
                                                 wxSysErrorMsgStr(error) + L"."),
                          error);
            else
                FailCheck(ArchiveConversionError(L"Unable to get main type for file."));
            return false;
        }
        if (type != 3)
            continue;
        // Takes the lowest free location. If EPiano1 uses 0, 1 and 3, the first type 3 file gets 2
        // and the next one 4.
        int32_t free = 0;
        while (free < LOCATIONS && used[free])
            ++free;
        if (free == LOCATIONS) {
            FailCheck(ArchiveConversionError(
                L"Unable to reassign Wurlitzer location, unable to get free location."));
            return false;
        }
        // Marked at once, so that the next file in this loop cannot get the same location.
        used[free] = true;
        int error = 0;
        if (tools.SetLocation(path, 2, free, error) != 0) {
            if (error != 0)
                FailCheck(ArchiveConversionError(
                              L"Unable to reassign Wurlitzer location, unable to update meta data for file " +
                              path + L": " + Kestor::FileSystem::WriteErrorText(error) + L"."),
                          error);
            else
                FailCheck(ArchiveConversionError(
                    L"Unable to reassign Wurlitzer location, unable to update meta data."));
            return false;
        }
    }
    return true;
}

uint32_t CBrom3::CheckBackupContentVersion(int32_t kind, const wxString& folder,
                                           uint32_t archiveContentVersion)
{
    // A bundle of kind 1 that carries no version is treated as version 3 from here on, in the
    // comparison as well as in the message.
    const bool bundleWithoutVersion = kind == 1 && archiveContentVersion == NO_VERSION;
    const uint32_t archive = bundleWithoutVersion ? 3 : archiveContentVersion;
    if (archive == m_contentVersion)
        return 0;
    // Versions 4 and 5 convert into each other in both directions. Kinds other than 0 are accepted
    // across this pair as they are; only kind 0 has its program banks rearranged below.
    const bool fourAndFive =
        (archive == 4 && m_contentVersion == 5) || (archive == 5 && m_contentVersion == 4);
    if (kind != 0) {
        if (fourAndFive)
            return 0;
        m_checkMessage =
            L"The bundle you have selected does not match the content version of the connected instrument";
        // The numbers are added only when there is a version to show: a kind 1 bundle without one
        // shows v3, while another kind without one gets the text alone.
        if (archiveContentVersion != NO_VERSION || bundleWithoutVersion)
            m_checkMessage +=
                wxString::Format(L" (bundle is v%u, instrument is v%u)", archive, m_contentVersion);
        m_checkMessage +=
            L".\n\nMake sure you are using the latest version of both Vesk Sound Manager and the "
            L"instrument OS.\n\nDownload the latest software from " +
            GetMakerWebAddress() + L".";
        return 1;
    }
    if (fourAndFive)
        return Backup_ConvertProgramBanks(folder, archive, m_contentVersion);
    // Only the step from 3 to 4 is handled here; an archive of version 3 for an instrument of
    // version 5 falls through to the refusal at the end.
    if (archive == 3 && m_contentVersion == 4) {
        IBackupFileTools& tools = GetBackupFileTools();
        bool ok = true;
        for (const wchar_t* sub : {L"Program", L"Synth", L"Song"}) {
            wxString failure;
            int diskError = 0;
            // The call stands before the test of ok, so all three folders are processed even after
            // a failure, but only the first failure is reported.
            if (!tools.MakeNamesUnique(folder, sub, m_archiveRenames, failure, diskError) && ok) {
                FailCheck(ArchiveConversionError(wxString(L"Unable to make the names of the files in \"") +
                                                 sub + L"\" unique" +
                                                 (failure.empty() ? wxString() : L": " + failure) + L"."),
                          diskError);
                ok = false;
            }
        }
        return ok ? 0 : 2;
    }
    m_checkMessage =
        wxString::Format(L"The backup archive you have selected does not match the content version of "
                         L"the connected instrument (archive is v%u, instrument is v%u).\n\nMake sure "
                         L"you are using the latest version of both Vesk Sound Manager and the "
                         L"instrument OS.\n\nDownload the latest software from ",
                         archive, m_contentVersion) +
        GetMakerWebAddress() + L".";
    return 1;
}

// Regroups the programs into banks of another size: 50 locations per bank in version 4, 25 in
// version 5. Each file is moved to the folder of its new bank, then its metadata is rewritten.
// Returns 0, or 2 after FailCheck; the first failure ends the work, and files already moved stay
// where they are.
uint32_t CBrom3::Backup_ConvertProgramBanks(const wxString& folder, uint32_t archiveVersion,
                                            uint32_t targetVersion)
{
    const wxString program = ArchivePath(folder, L"Program");
    const wxString work = ArchivePath(folder, L"Program_X");
    wxString reason;
    int error = 0;
    // The old folder is set aside first, so the new bank folders start out apart from the old
    // ones, and the listing taken from Program_X does not include files already moved to Program.
    if (!MoveArchiveFolder(folder, L"Program", L"Program_X", reason, m_archiveRenames, &error)) {
        FailCheck(L"Backup_ConvertProgramBanks: Failed to rename directory: " + reason, error);
        return 2;
    }

    Kestor::FileSystem::CFileCollection files;
    files.AddFolder(work, Kestor::FileSystem::CFileCollection::FOLDER_TREE);
    IBackupFileTools& tools = GetBackupFileTools();
    const uint32_t fromPerBank = archiveVersion == 5 ? 25 : 50;
    const uint32_t toPerBank = targetVersion == 5 ? 25 : 50;
    const uint32_t highestBank = targetVersion == 5 ? 16 : 8;
    for (auto it = files.Begin(); it != files.End(); ++it) {
        const wxString path = it->GetFullPath();
        int32_t bank = -1;
        int32_t location = -1;
        if (!tools.GetLocation(path, bank, location)) {
            // Unlike the EPiano1 scan of CBrom2, a file without readable metadata ends the
            // conversion, since its new bank cannot be worked out.
            error = tools.ReadThroughError(path);
            FailCheck(L"Backup_ConvertProgramBanks: Failed to get file meta data for " + path +
                          (error != 0 ? L": " + wxSysErrorMsgStr(error) : wxString()),
                      error);
            return 2;
        }
        // A file without bank or location cannot be placed, and a huge bank
        // must not wrap around to a small one.
        const uint64_t index = uint64_t(fromPerBank) * uint32_t(bank) + uint32_t(location);
        // The running index is split again by the new bank size. From version 4 to 5, bank 3
        // location 30 is index 3 * 50 + 30 = 180, which gives bank 7 location 5; from 5 to 4 the
        // same index leads back to bank 3 location 30.
        const uint64_t newBank = index / toPerBank;
        const uint64_t newLocation = index % toPerBank;
        // highestBank is itself allowed. From version 4 to 5, bank 8 location 10 is index 410 and
        // fits as bank 16, while bank 8 location 30 is index 430, would need bank 17 and is
        // refused.
        if (bank < 0 || location < 0 || newBank > highestBank) {
            FailCheck(L"Backup_ConvertProgramBanks: Failed to translate file meta data for " + path);
            return 2;
        }
        // The folder letter follows from the new bank, counted from 0: bank 0 is "Bank A", bank 8
        // "Bank I" and bank 16 "Bank Q".
        const wxString bankFolder =
            program + wxFileName::GetPathSeparator() +
            wxString::Format(L"Bank %c", static_cast<wchar_t>(L'A' + static_cast<uint32_t>(newBank)));
        // The folder that held the programs was emptied: what fails to be
        // made here, the disk fails.
        if (!Kestor::FileSystem::FolderExists(bankFolder) &&
            !Kestor::FileSystem::CreateFolder(bankFolder, &error)) {
            // An error of 0 would put the blame on the archive, so EIO stands in when the failed
            // call gave no number.
            error = error != 0 ? error : EIO;
            FailCheck(L"Backup_ConvertProgramBanks: Unable to create dir " + bankFolder + L": " +
                          Kestor::FileSystem::FolderFailureText(bankFolder, error),
                      error);
            return 2;
        }
        // The file name is kept. Going from 25 to 50 per bank, the old banks 0 and 1 both end in
        // "Bank A", so files from two folders can meet in one.
        const wxString target = bankFolder + wxFileName::GetPathSeparator() + it->GetFullName();
        // Moved, not copied: a disk through FUSE may refuse the permissions
        // a copy sets.
        if (!RenameWithoutReplacing(path, target, reason, &error)) {
            FailCheck(L"Backup_ConvertProgramBanks: Unable to move file " + path + L" to " + target + L": " +
                          reason,
                      error);
            return 2;
        }
        // Recorded before the metadata is touched, so the list matches the disk even if the next
        // step fails. The source path lies under Program_X, so this entry only makes sense after
        // the folder's own move.
        m_archiveRenames.push_back({ArchiveRelative(folder, path), ArchiveRelative(folder, target)});
        // Works on the target path, because the file has already left its old place.
        if (tools.SetLocation(target, static_cast<int32_t>(newBank), static_cast<int32_t>(newLocation),
                              error) != 0) {
            FailCheck(L"Backup_ConvertProgramBanks: Unable to update meta data for file " + target +
                          (error != 0 ? L": " + Kestor::FileSystem::WriteErrorText(error) : wxString()),
                      error);
            return 2;
        }
    }
    // Reached only when every file was moved, so Program_X holds no listed file any more. The
    // outcome is not checked: a folder left behind does not fail the conversion.
    Kestor::FileSystem::RemoveFolder(work);
    return 0;
}

} // namespace Kestor::Product
