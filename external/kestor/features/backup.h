// The backup feature: the content of every partition the model backs up,
// copied into one archive on the computer (one folder per partition and
// bank, "meta.xml" at the top), and such an archive written back onto the
// instrument. A backup into an existing archive updates it: files that still
// match the instrument, and whose content still holds their own checksum,
// are kept and only the others are transferred.
//
// Safety beyond the plain job: the archive is written beside its target and
// renamed over it only when complete; a backup whose instrument changed its
// files meanwhile fails instead of writing a mixed archive; a restore checks
// the whole archive (its entries, every file's header, place and content
// against its header's checksum, the room in every partition) before
// anything on the instrument changes, and names a file that fails (one its
// working folder's disk does not give, a stick pulled or its folder removed,
// with the system's reason, never as an archive that is not valid); it plans
// moves that put every file where the archive says whatever cycles they
// form, and names the files it could not restore when it is interrupted.
//
// Every file of the instrument gets its own place in the archive: banks
// whose folder-safe names meet (or differ only in letter case where the
// working folder does not tell case apart), and files whose names meet in one
// folder, go into further folders of their bank, which "meta.xml" names; the
// restore puts the files of such a folder into that bank. A file whose name
// cannot come back from a file name (a "/" in it, for one) is kept under
// the name it can have, and the backup says so instead of reporting success;
// so it does for a file the archive cannot hold (its place fails the
// unpacker's own check of names), a file the instrument lists beside another
// of its name where names are unique, and a file of the working folder that
// another was written over (where its file system takes two names for one,
// whatever the case probe found: no file is ever moved over another).
//
// Names come from what the job planned and wrote (the archive's entries, the
// instrument's listing), never from a listing of the working folder, which
// may show them in another letter case (case-blind shares, NTFS through
// FUSE). A restore finds a partition's folder in any letter case and names
// every file of the archive it does not place; a backup that would hold
// less than the instrument leaves an older archive as it was; a failure on
// the computer's disk names the folder and gives the system's reason.
//
// A backup is complete only when what it wrote reads back as written (some
// disks keep no bytes written a second time and say nothing): each file
// from the instrument reads back as it came (its checksum taken as it came)
// before it takes its name, and the archive reads back whole before it
// takes an older one's place; else the box names the folder and says that
// the disk did not keep what was written. The update finds the older
// archive's partition folders in any letter case, as the restore does.
//
// A file the instrument does not hold in order (its status word: one a
// pulled cable left half-written, for one) is neither fetched nor kept, and
// every copy fetched is read whole (its header, and its content against
// the checksum the instrument gave it) as every kept one is; a file that
// fails is left out and named with its state. A new backup then writes the
// rest of the instrument, which restores, and is not told complete; an
// update keeps the older archive as it was.
#pragma once

#include "kestor/base/temp_folder.h"
#include "kestor/features/backup_meta.h"
#include "kestor/features/entry_dates.h"
#include "kestor/features/feature_base.h"
#include "kestor/features/feature_ui.h"
#include "kestor/filemanager/local_file.h"
#include "kestor/zip/archive.h"

#include <array>
#include <map>
#include <memory>
#include <set>

namespace Kestor::FileManager::Feature {

class CBackup : public CFeatureBase, public Kestor::Zip::IZip {
public:
    enum EState : std::int32_t {
        STATE_IDLE = 0,
        STATE_BACKUP_SYNC = 1,      // synchronising the partition states
        STATE_BACKUP_UPLOAD = 2,    // uploading files into the working folder
        STATE_RESTORE_SYNC = 3,     // synchronising the partition states
        STATE_RESTORE_QUEUED = 4,   // the instrument works through the queued commands
        STATE_RESTORE_PLANNING = 5, // building and queueing the commands
        STATE_BACKUP_RECHECK = 6,   // reading the partition states again after the uploads
    };
    enum EResult : std::uint32_t {
        RESULT_SUCCESS = 0,
        RESULT_UP_TO_DATE = 1,
        RESULT_DELETE_FIRST = 2,
        RESULT_BUSY = 3,
        RESULT_NOT_CONNECTED = 4,
        RESULT_CANCELLED = 5,
        RESULT_UNKNOWN = 6,
        RESULT_ARCHIVE_ERROR = 7,
        RESULT_LOCAL_FILE_ERROR = 8,
        RESULT_CHECKSUM_ERROR = 9,
        RESULT_VERSION_ERROR = 10,
        RESULT_NO_MORE_PARTITIONS = 11,
        RESULT_TOO_BIG = 12,
        RESULT_META_ERROR = 13,
    };
    static constexpr std::uint32_t MAX_PARTITIONS = 32;

    CBackup(ICommandEx* command, IFeature* host, const SBackupParams& params);
    ~CBackup() override;
    static std::unique_ptr<CFeatureBase> Make(const SFeatureContext& context);

    // The backup command: asks for the archive with a save dialog.
    std::uint32_t Backup();
    // Starts a backup into the archive of that name in the upload folder.
    std::uint32_t StartSync(const wxString& archiveName, bool update);
    // The restore command: asks for the archive with an open dialog.
    std::uint32_t RestoreAsk();
    // Checks the extension and starts restoring the archive.
    std::uint32_t Restore(const wxString& archivePath);
    static wxString GetResultText(std::uint32_t code);
    void ResetStatus();
    // The common end of every job.
    void FinishFolder();

    std::int32_t GetState() const { return m_state; }
    wxString GetWorkingFolder() const { return m_folder.GetPath(); }
    wxString GetArchivePath() const { return m_archivePath; }
    std::int32_t GetArchiveContentVersion() const { return m_contentVersion; }
    const SBackupParams& GetParams() const { return m_params; }

    // ICallback.
    void OnMessage(std::int32_t partition, std::uint32_t kind, const wxString& text) override;
    void OnProgress(std::int32_t partition, std::uint32_t commandKind, const wxString& text) override;
    bool QueryCancel(std::int32_t partition, std::uint32_t commandKind, const SProgressInfo& progress) override;
    void OnCommandCompleted(const SCommandResult& result) override;
    void OnPartitionUpdate(std::int32_t, std::uint32_t, const SPartitionInfo&, const CFileMap&, const wxString&,
                           bool) override
    {
    }
    void OnFile(std::int32_t, CFile&) override {}

    // CFeatureBase.
    void OnProtocolManagerReady() override;
    void OnProtocolManagerBusy() override {}
    // A job still running when the instrument goes ends as on the message
    // that it went (in case that message did not come first).
    void OnProductDisconnected() override;
    void OnProtocolManagerError(const SErrorRecord& error) override;

    // Kestor::Zip::IZip.
    int OnProgress(double percent) override;
    void OnChecking() override;

    // One planned move or swap of the restore.
    struct SMove {
        SFileLocation from;
        SFileLocation to;
    };
    // The restore's plan for one partition that is not whole: the instrument
    // files (by location) that stay, each with the place the archive gives
    // it, become swaps (for cycles of places) and moves (for chains ending
    // in a free place), in an order that puts every file at its place when
    // the swaps run first and the moves after them.
    static void PlanPlaces(const std::map<SFileLocation, SFileLocation>& targets, std::vector<SMove>& swaps,
                           std::vector<SMove>& moves);

private:
    // A file of the instrument as the backup saw it when it started.
    struct SListed {
        wxString name;
        std::uint32_t size = 0;
        std::uint32_t crc = 0;
        std::int64_t date = 0;
        bool operator==(const SListed&) const = default;
    };
    // What a queued restore still waits for.
    struct SPending {
        wxString what; // partition / bank / name, for the user
        std::uint32_t kind = 0;
    };

    // The file dialog of an archive of the model's backup type.
    SFileChoice ArchiveChoice(const wxString& caption, const wxString& name, bool save) const;
    void Advance();
    std::uint32_t StartBackup();
    void FinishBackup();
    void PruneCache();
    std::uint32_t CleanPartitionFolder(std::uint32_t partition, bool whole);
    // The files to upload, by upload round; files kept from the old archive
    // are left out.
    std::uint32_t BuildUploadList(std::uint32_t partition, bool whole,
                                  std::map<std::uint32_t, LocationList>& list);
    // Empties the working folder and unpacks and checks the archive into it,
    // the cancel button enabled meanwhile.
    std::uint32_t VerifyArchive(std::int32_t state);
    std::uint32_t ExtractArchive(const wxString& archive, const wxString& folder);
    std::uint32_t ReadLocalLocation(const CLocalFilePtr& file, std::uint32_t partition, SFileLocation& location,
                                    std::uint32_t& size);
    void TakeSnapshot(std::map<SFileLocation, SListed>& listing);
    // Where every file of the listed partitions goes in the working folder,
    // and through which upload round it gets there (0: straight to its place;
    // n: into staging folder n, then moved).
    void PlanPlaces();
    wxString StagingFolder(std::uint32_t round) const;
    // Moves the staged files to their places and checks that every file is
    // where the archive keeps it, as it was written, under a name that comes
    // back; what is not (a file another was written over, one the
    // instrument listed beside another of its name) is told in lines for
    // the user, as are files kept under another name. The files to pack,
    // under the names the plan gave them, are added to packed; lacking tells
    // whether the archive lacks a file of the instrument (a file kept under
    // another name is in it). Files left out as the instrument does not
    // hold them in order (their status words), or as their copies did not
    // arrive whole (CLocalFile::CheckWhole), are told in lines of their own,
    // in damaged. A copy received or kept that the working folder's disk
    // does not give (CLocalFile::DiskFailure) ends the placing: the file
    // and the system's reason are the job's failure there (m_diskFailure).
    wxString PlaceFiles(wxArrayString& packed, bool& lacking, wxString& damaged);
    // Empties the working folder; when it cannot be made, the user is told
    // in a box of that caption, and false.
    bool EmptyFolder(const wxString& caption);
    // The same for a folder of the job (the working folder, the staging one).
    bool MakeEmpty(Kestor::FileSystem::CTempFolder& folder, const wxString& caption);
    // A backup that ends as the files of the instrument could not be written
    // into its working folder, or, read there, the files kept from the older
    // archive, or those that are to go into the archive (received or kept),
    // could not be read there: the status text, and the box with what failed
    // there (the folder or file, and the reason).
    enum class EWorkingFolder { Written, KeptRead, Read };
    void TellWorkingFolderFailure(const wxString& status, const wxString& detail,
                                  EWorkingFolder what = EWorkingFolder::Written);
    // The bank a folder of the working folder stands for: the one "meta.xml"
    // names, else BankBySafeName; -1 when none.
    std::int32_t BankOfFolder(const CPartition& partition, const wxString& folder) const;
    // The bank whose folder a folder of that name is by its name alone: the
    // first whose folder-safe name it is, else the one whose folder-safe
    // name it is in another letter case (as PartitionOfFolder finds a
    // partition's folder); -1 when none.
    static std::int32_t BankBySafeName(const CPartition& partition, const wxString& folder);
    wxString DescribeChanges();
    // The working folder's names. A folder that does not tell case apart (a
    // case-blind share, NTFS through FUSE) may list a name in another case
    // than it was written; the job takes its names from what it wrote.
    // Where the folder does not tell case apart, names are compared by
    // their case key.
    wxString NameKey(const wxString& relative) const;
    // Records the names of the files an unpacking wrote (and their folders),
    // and the date the archive gives each (its entries' dates, by name).
    void NoteWrittenNames(const wxArrayString& entries, const std::map<wxString, wxDateTime>& dates);
    // Gives the files an unpacking wrote (its entries) into the folders of
    // a partition whose names are unique the instrument's unique names
    // (Util::MakeNamesUnique), from the names the archive gives them; no
    // other file is renamed.
    void MakeWrittenNamesUnique(const wxArrayString& entries);
    // Follows a move of a file the unpacking wrote from one path to another,
    // both relative to the working folder: the job knows it by its new name
    // from then on, and it keeps the entry it was unpacked from. Nothing for
    // a file the job did not write.
    void NoteMoved(const wxString& from, const wxString& to);
    // The path, as the job wrote it, of what the folder lists at path.
    wxString AsWritten(const wxString& path) const;
    // The path relative to the working folder, "/" between folders.
    wxString EntryName(const wxString& path) const;
    // The name of the archive entry that the file at path was unpacked
    // from, "/" between folders: its path relative to the working folder,
    // or the entry's own name where MakeWrittenNamesUnique renamed it.
    wxString ArchiveEntryOf(const wxString& path) const;
    // The date the archive gives the file at path (its entry's, to the
    // second, whatever the working folder's disk kept); invalid for a file
    // the unpacking did not write.
    wxDateTime ArchiveDateOf(const wxString& path) const;
    // The partition (any of the instrument's) whose folder in the archive a
    // folder of that name is: the partition of that name, else the one
    // whose name it is in another letter case; -1 when none.
    std::int32_t PartitionOfFolder(const wxString& name) const;
    // The folders of the working folder's top that are the partition's.
    std::vector<wxString> FoldersOfPartition(std::uint32_t partition) const;
    // The files the unpacking wrote into the partition's folders (the
    // folder of its name in any letter case), by their paths as written,
    // hidden ones (a name, or a folder's below the partition's, that
    // begins with a dot) and the clutter of other systems left out; never
    // what a listing of the working folder shows, which a disk that goes
    // shows empty. hasFolder tells whether the unpacking wrote any file
    // into such a folder at all.
    std::vector<wxString> FilesOfPartition(std::uint32_t partition, bool& hasFolder) const;

    // Restore.
    std::uint32_t RestoreStep();
    std::uint32_t CheckRestorePartition(std::uint32_t partition, bool whole);
    // Names every file of the unpacked archive that no partition takes.
    void CollectLeftOut();
    // The end of a restore whose queue ran (or had nothing to run): success,
    // or, when files of the archive were left out, which.
    void FinishRestore(bool queued);
    void CollectDeletes(std::uint32_t partition, bool whole, const std::vector<wxString>& archiveNames,
                        const LocationList& targets, LocationList& deletes);
    void PlanMoves(std::uint32_t partition, const std::vector<wxString>& archiveNames, const LocationList& targets,
                   LocationList& deletes);
    // A refused download leaves the file manager's reason (which names the
    // file) in detail.
    std::uint32_t QueueRestore(std::uint32_t& refusal, wxString& detail);
    void NoteRestoreResult(const SCommandResult& result);
    wxString DescribeUnfinishedRestore() const;
    void FailRestore(const wxString& reason);
    // The job was ended (or the instrument went) while the user was asked or
    // an archive was being read.
    bool Interrupted(std::int32_t state) const { return IsGone() || m_state != state; }
    wxString PartitionName(std::int32_t partition) const;

    std::int32_t m_state = STATE_IDLE;
    Kestor::FileSystem::CTempFolder m_folder;
    wxString m_archiveName;
    wxString m_archivePath;
    bool m_failed = false;
    wxString m_statusText = "Success";
    // The first failure of the job on the computer's disk (an upload that
    // could not be written, a copy that could not be read), for the failure
    // box.
    wxString m_diskFailure;
    bool m_update = false;
    SBackupParams m_params;
    std::int32_t m_contentVersion = 0;

    // The backup's view of the instrument when it started uploading.
    std::map<SFileLocation, SListed> m_listing;

    // The backup's place of each file.
    struct SPlace {
        wxString path;           // relative to the working folder
        std::uint32_t round = 0; // upload round
        bool cached = false;     // kept from the old archive
        wxString refused;        // why the archive cannot hold the file there
        wxString state;          // why the instrument's file is not taken (its status word)
    };
    std::map<SFileLocation, SPlace> m_places;
    // Where each upload arrived.
    std::map<SFileLocation, wxString> m_received;
    // Whether the working folder does not tell letter case apart, and the
    // names an unpacking wrote into it, by their keys (relative paths).
    bool m_caseBlind = false;
    std::map<wxString, wxString> m_writtenNames;
    // The files an unpacking wrote, by their paths relative to the working
    // folder as written (renamed where MakeWrittenNamesUnique renamed them,
    // or the model's check of the archive moved them: NoteMoved).
    std::vector<wxString> m_writtenFiles;
    // The entries the unpacking's files were renamed or moved from, by the
    // keys of their new names.
    std::map<wxString, wxString> m_renamedEntries;
    // The date of each entry the unpacking wrote, by the key of its name
    // ("/" between folders, as ArchiveEntryOf gives it).
    CEntryDates m_entryDates;
    // What tells a file of the working folder from another wherever it lies
    // (no inode number: file systems through FUSE do not keep them): its
    // header's place, size, date and checksum (its name there is the file's
    // name; two files of one place in two banks, or copies that differ in a
    // byte, differ in their checksums) and its length.
    struct SIdentity {
        bool header = false;
        std::int32_t bank = -1;
        std::int32_t location = -1;
        std::uint32_t size = 0;
        std::int64_t date = 0;
        std::uint32_t crc = 0;
        std::uint64_t length = 0;
        bool operator==(const SIdentity&) const = default;
    };
    static SIdentity IdentityOf(const wxString& path);
    // Each file as it was written into the working folder (received or kept
    // from the old archive).
    std::map<SFileLocation, SIdentity> m_written;
    // Bank folders that do not name their bank by its folder-safe name
    // (written to and read from "meta.xml").
    std::vector<CBackupMeta::SBankFolder> m_bankFolders;
    Kestor::FileSystem::CTempFolder m_staging;

    // Restore plan, per partition index.
    // The archive's files of each partition, by the bank they go into (-1:
    // the file manager chooses).
    std::array<std::map<std::int32_t, CLocalFileCollection>, MAX_PARTITIONS> m_archiveFiles;
    LocationList m_deletes;
    LocationList m_swapFirst, m_swapSecond;
    LocationList m_moveSources, m_moveTargets;
    // Local paths still to be downloaded, and moves and swaps still to be confirmed.
    std::map<wxString, wxString> m_pendingDownloads; // path -> what
    std::vector<SPending> m_pendingMoves;
    // Files of the archive that no partition takes, each with why, for the user.
    std::vector<wxString> m_leftOut;
};

} // namespace Kestor::FileManager::Feature
