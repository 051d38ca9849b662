/*
 * Backs up the instrument's partitions into one archive, as a chain of states driven by callbacks.
 * Backup picks the archive and StartSync requests a fresh listing; whenever the protocol manager
 * is ready, Advance takes the next step: StartBackup plans and requests the uploads, the listing
 * is read again, and FinishBackup packs the working folder. An update first unpacks the older
 * archive, so that unchanged files need no transfer. Notifications record failures in m_failed and
 * m_statusText, which Advance tests first. FinishFolder is the common end and returns to
 * STATE_IDLE. After calls that let events run, IsGone or the state must be tested again.
 */
#include "kestor/features/backup.h"

#include "kestor/base/file_system.h"
#include "kestor/base/safe_file_writer.h"
#include "kestor/features/backup_meta.h"
#include "kestor/features/feature_ui.h"
#include "kestor/features/meta_xml.h"
#include "kestor/filemanager/file_compare.h"
#include "kestor/filemanager/partition.h"
#include "kestor/filestream/backup_tools.h"
#include "kestor/filestream/stream_errors.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>
#include <cerrno>

namespace Kestor::FileManager::Feature {

CBackup::CBackup(ICommandEx* command, IFeature* host, const SBackupParams& params)
    : CFeatureBase(command, host), m_params(params)
{
    // Attaching to each configured partition ties this object to the command under that
    // partition's index, the same index that later serves to look the partition up through
    // GetPartition.
    for (const SBackupParams::SPartitionEntry& entry : m_params.partitions)
        GetCommand().Attach(static_cast<std::int32_t>(entry.index), this);
}

CBackup::~CBackup() = default;

std::unique_ptr<CFeatureBase> CBackup::Make(const SFeatureContext& context)
{
    return std::make_unique<CBackup>(context.command, context.host, context.backup);
}

// Turns a result code into text by using it directly as an index, so the order of the table is
// part of the contract: a new code needs its text at the matching position. Code 3 gives "Busy"
// and 12 gives "Archive too big"; 13 and above fall outside the 13 entries and give "Unknown
// reason".
wxString CBackup::GetResultText(std::uint32_t code)
{
    static const char* const texts[] = {"Success",
                                        "Up to date",
                                        "Delete before download",
                                        "Busy",
                                        "Not connected",
                                        "Cancelled",
                                        "Unknown error",
                                        "Archive error",
                                        "Local file error",
                                        "Local file checksum error",
                                        "Local file version error",
                                        "No more partitions",
                                        "Archive too big"};
    return code < std::size(texts) ? wxString(texts[code]) : wxString("Unknown reason");
}

// Must run before commands are requested whose outcome matters: OnCommandCompleted keeps the first
// failure and ignores later ones while m_failed is set, so a failure left over from an earlier
// step would both hide the new reason and make Advance give up.
void CBackup::ResetStatus()
{
    m_failed = false;
    m_statusText = "Success";
    m_diskFailure.clear();
}

bool CBackup::EmptyFolder(const wxString& caption)
{
    // The noted names describe files inside m_folder, so they have to go together with its
    // content; kept longer, AsWritten could give a new file the name of one from an earlier
    // archive.
    m_writtenNames.clear();
    return MakeEmpty(m_folder, caption);
}

// Serves both the working folder and the staging folder. On failure it tells the user itself, in
// the status line and in a message, so callers just return RESULT_LOCAL_FILE_ERROR and add no
// message of their own. A system error number of 0 means that no reason is known, and a general
// text takes its place.
bool CBackup::MakeEmpty(Kestor::FileSystem::CTempFolder& folder, const wxString& caption)
{
    if (folder.Recreate() == 0)
        return true;
    const wxString where = Kestor::FileSystem::GetTempFolder();
    const int error = folder.GetError();
    GetHost().SetStatusText(this, caption + " not completed: Unable to create a working folder in " + where);
    GetHost().ShowError(
        this,
        "The working folder of the " + caption.Lower() + " cannot be made in the folder " + where + ": " +
            (error != 0 ? wxSysErrorMsgStr(error) : wxString("that folder cannot be written")) + ".",
        caption + " Failed");
    return false;
}

// Reports a disk problem with the working folder, as distinct from one with the instrument or the
// archive. The status line takes the short reason, while the message opens with a sentence chosen
// by what was being done and then gives the detail. It only tells: ending the job with
// FinishFolder is left to the caller.
void CBackup::TellWorkingFolderFailure(const wxString& status, const wxString& detail, EWorkingFolder what)
{
    GetHost().SetStatusText(this, wxString::Format("Backup not completed: %s", status));
    const wxString failed =
        what == EWorkingFolder::KeptRead ? "The files kept from the older backup archive cannot be read in "
                                           "the working folder of the backup."
        : what == EWorkingFolder::Read
            ? "The files of the instrument cannot be read in the working folder of the backup."
            : "The files of the instrument cannot be written into the working folder of the backup.";
    GetHost().ShowError(this, failed + "\n\n" + detail, "Backup Failed");
}

// Ends a job, whether it succeeded or not. The state goes back to STATE_IDLE before the host hears
// of it, so a callback that arrives from then on is ignored and a host that reacts to OnFinished
// finds the object ready for a new job. The folders are emptied first; if the working folder
// cannot be made again, that shows in the status line but does not hold up the end. m_archivePath
// is not touched here.
void CBackup::FinishFolder()
{
    m_staging.Delete();
    m_writtenNames.clear();
    if (m_folder.Recreate() != 0)
        GetHost().SetStatusText(this, m_folder.GetPath().empty()
                                          ? "Unable to create a working folder in " +
                                                Kestor::FileSystem::GetTempFolder()
                                          : "Unable to create folder " + m_folder.GetPath());
    m_state = STATE_IDLE;
    GetHost().EnableCancel(this, false);
    GetHost().OnFinished(this);
}

wxString CBackup::PartitionName(std::int32_t partition) const
{
    // The sign is tested before the cast: a negative number such as -2 would become a huge
    // unsigned index. A partition that is out of range or not there gives an empty name instead of
    // a failure.
    const CPartition* p = partition >= 0 && static_cast<std::uint32_t>(partition) < GetCommand().GetPartitionCount()
                              ? GetCommand().GetPartition(static_cast<std::uint32_t>(partition))
                              : nullptr;
    return p ? p->GetName() : wxString();
}

// ---- the backup command -------------------------------------------------------------

SFileChoice CBackup::ArchiveChoice(const wxString& caption, const wxString& name, bool save) const
{
    // The dialog opens in the upload folder, which Backup sets to the chosen folder afterwards, so
    // the next choice starts where the last one ended.
    SFileChoice choice;
    choice.caption = caption;
    choice.folder = GetCommand().GetUploadFolder();
    choice.name = name;
    choice.filterDescription = m_params.description;
    choice.extension = m_params.extension;
    choice.save = save;
    return choice;
}

// Entry point for the user's backup command. It asks for the archive and, if that file exists,
// whether to update it; then StartSync does the rest. RESULT_SUCCESS means just that the job has
// started: its outcome comes later through the host. Both dialogs let events run, so IsGone is
// tested after each of them before any member is used again.
std::uint32_t CBackup::Backup()
{
    CBusyScope busy(*this);
    if (m_state != STATE_IDLE)
        return RESULT_BUSY;
    if (!GetCommand().IsConnected())
        return RESULT_NOT_CONNECTED;
    wxString path;
    if (!GetUI().ChooseFile(ArchiveChoice("Backup", m_params.defaultName, true), path) || IsGone())
        return RESULT_CANCELLED;
    const wxFileName chosen(path);
    GetCommand().SetUploadFolder(chosen.GetPath());
    // The archive goes where the user chose it, also when the upload folder
    // does not take that folder (a temporary one, for instance).
    if (wxFileName::FileExists(path)) {
        const int answer = GetUI().ShowMessage(
            "A backup archive with this name already exists.\n\nDo you wish to update this backup archive?", "Backup",
            wxOK | wxCANCEL | wxICON_QUESTION);
        if (answer != wxID_OK || IsGone())
            return RESULT_CANCELLED;
        // Set before StartSync, which keeps this path because its file name equals the archive
        // name passed along. Without it the archive would be looked for in the upload folder.
        m_archivePath = path;
        return StartSync(chosen.GetFullName(), true);
    }
    m_archivePath = path;
    return StartSync(chosen.GetFullName(), false);
}

// Checks everything that can be known to fail before the instrument is asked for anything, then
// requests the listing. An update needs the older archive at m_archivePath; otherwise the archive
// is made anew. The refusals after the connection test clear m_archivePath, so that a later call
// does not take over the path of a job that never began.
std::uint32_t CBackup::StartSync(const wxString& archiveName, bool update)
{
    if (m_state != STATE_IDLE)
        return RESULT_BUSY;
    m_archiveName = archiveName;
    // Called by Backup with the chosen path; otherwise the archive lies in the upload folder.
    if (m_archivePath.empty() || wxFileName(m_archivePath).GetFullName() != archiveName)
        m_archivePath = GetCommand().GetUploadFolder() + NativeSeparator() + archiveName;
    m_update = update;
    // Asked here even though Backup has asked already: its dialogs may have stood open for long,
    // and the connection can end meanwhile.
    if (!GetCommand().IsConnected())
        return RESULT_NOT_CONNECTED;
    // The archive is written beside its place and renamed over an older one
    // only once it is complete: its folder must take new files now.
    const wxFileName archive(m_archivePath);
    if (!archive.IsDirWritable()) {
        GetHost().SetStatusText(this, "Backup not completed: The folder " + archive.GetPath() +
                                          " cannot be written.");
        GetHost().ShowError(this,
                            "The backup archive " + archiveName + " cannot be made in the folder " +
                                archive.GetPath() +
                                ": that folder cannot be written.\n\nPlease choose another folder.",
                            "Backup Failed");
        m_archivePath.clear();
        return RESULT_LOCAL_FILE_ERROR;
    }
    // Applies when a caller asks for a new archive although a file of that name exists. A
    // write-protected one is refused now, instead of after all files have been transferred.
    if (!update && archive.FileExists() && !archive.IsFileWritable()) {
        GetHost().SetStatusText(this, "Unable to remove " + m_archivePath);
        m_archivePath.clear();
        return RESULT_LOCAL_FILE_ERROR;
    }
    if (!EmptyFolder("Backup")) {
        m_archivePath.clear();
        return RESULT_LOCAL_FILE_ERROR;
    }
    GetHost().SetStatusText(this, "Synchronizing...");
    // The weights divide the progress bar: 2 for the listing, 10 for verifying the older archive
    // (updates only), 100 for the uploads and 10 for packing, so 112 in all, or 122 for an update.
    // Each step after the first is entered by one NextStep call, in VerifyArchive (updates),
    // StartBackup and FinishBackup. Adding or leaving out a step here needs the same change there,
    // or the bar shows the wrong part of the job.
    GetSteps().Reset();
    GetSteps().AddStep(2);
    if (update)
        GetSteps().AddStep(10);
    GetSteps().AddStep(100);
    GetSteps().AddStep(10);
    GetHost().SetProgress(this, SProgressInfo{});
    ResetStatus();
    // A non-zero value means that the request was not accepted, so no completion would come to
    // move the job on; it has to be ended right here.
    const std::uint32_t refused = GetCommand().RefreshAll();
    if (refused != 0) {
        m_state = STATE_IDLE;
        GetHost().SetStatusText(this, wxString::Format("Unable to sync: %s", GetCommand().GetResultText(refused)));
        FinishFolder();
        m_archivePath.clear();
        return RESULT_UNKNOWN;
    }
    // From here on the notifications count for this job; while the state is STATE_IDLE they are
    // ignored.
    m_state = STATE_BACKUP_SYNC;
    GetHost().OnStarted(this);
    return RESULT_SUCCESS;
}

// ---- notifications ------------------------------------------------------------------

void CBackup::OnMessage(std::int32_t, std::uint32_t kind, const wxString& text)
{
    // Takes errors and lost connections in one place, also for OnProductDisconnected and
    // OnProtocolManagerError. An error is just recorded, and the job ends when Advance next runs
    // and sees m_failed. A lost connection ends the job at once. Since FinishFolder sets
    // STATE_IDLE, a second report of the same loss stops at this test and shows no second message.
    if (m_state == STATE_IDLE || (kind != MSG_DISCONNECTED && kind != MSG_ERROR))
        return;
    m_failed = true;
    m_statusText = text;
    if (kind != MSG_DISCONNECTED)
        return;
    // Read before FinishFolder resets the state. Only a restore that was already changing the
    // instrument adds the account of what was left undone.
    const bool restoring = m_state == STATE_RESTORE_QUEUED;
    GetHost().SetStatusText(this, wxString::Format("Backup/restore not completed: %s", text));
    wxString message = text.empty() ? GetResultTextOf(ICommand::NOT_CONNECTED) : text;
    if (restoring)
        message += DescribeUnfinishedRestore();
    GetHost().ShowError(this, message, "Backup / Restore Failed");
    m_archivePath.clear();
    FinishFolder();
}

// Shows which partition is being worked on, with the wording taken from the kind of command: one
// that changes the instrument belongs to a restore, an upload to a backup. A kind not listed
// leaves both the status line and the cancel button as they are.
void CBackup::OnProgress(std::int32_t partition, std::uint32_t commandKind, const wxString&)
{
    if (m_state == STATE_IDLE)
        return;
    const wxString name = PartitionName(partition);
    switch (commandKind) {
    case CMD_DOWNLOAD:
    case CMD_DELETE:
    case CMD_SWAP:
    case CMD_MOVE:
    case CMD_CLEAN:
        GetHost().SetStatusText(this, wxString::Format("Restoring %s partition...", name));
        break;
    case CMD_UPLOAD:
        GetHost().SetStatusText(this, wxString::Format("Backing up %s partition...", name));
        break;
    case CMD_UPLOAD_CACHED:
        GetHost().SetStatusText(this, wxString::Format("Backing up %s partition (cached)...", name));
        break;
    case 11:
        GetHost().SetStatusText(this, "Synchronizing...");
        break;
    default:
        return;
    }
    // The cancel button follows the current command, so it can come and go within one job as the
    // commands change.
    GetHost().EnableCancel(this, GetCommand().IsCommandSupported(commandKind));
}

// Maps the progress of the running command to its share of the whole job and passes it to the
// host, whose answer goes back as the wish to cancel. With no job running there is nothing to
// cancel, and the answer is false.
bool CBackup::QueryCancel(std::int32_t, std::uint32_t, const SProgressInfo& progress)
{
    if (m_state == STATE_IDLE)
        return false;
    SProgressInfo mapped = progress;
    // The listing read again after the uploads stays at the uploads' end.
    PercentOf(mapped) = GetSteps().GetTotal(m_state == STATE_BACKUP_RECHECK ? 100.0 : PercentOf(progress));
    return GetHost().SetProgress(this, mapped);
}

// Collects the outcome of each command while a job runs; it never moves the job on, which is left
// to Advance. Listings have just their failures noted, uploads also where their files arrived, and
// restore commands go to NoteRestoreResult first.
void CBackup::OnCommandCompleted(const SCommandResult& result)
{
    switch (m_state) {
    case STATE_BACKUP_SYNC:
    case STATE_RESTORE_SYNC:
    case STATE_BACKUP_RECHECK:
        break;
    case STATE_BACKUP_UPLOAD:
        if ((result.kind == CMD_UPLOAD || result.kind == CMD_UPLOAD_CACHED) &&
            result.outcome == OUTCOME_SUCCESS && !result.localPath.empty()) {
            // Keyed by location, not by name, so two files of the same name stay apart. The
            // identity is taken as soon as the file has arrived, the same record that
            // BuildUploadList makes for a copy kept from the older archive.
            m_received[result.location] = result.localPath;
            m_written[result.location] = IdentityOf(result.localPath);
        }
        // Kept apart from m_statusText because Advance tells a failing disk in a message of its
        // own, while other upload failures show in the status line. The first reason stays: later
        // failures are often its consequences.
        if (result.outcome == OUTCOME_LOCAL_FILE_ERROR && m_diskFailure.empty())
            m_diskFailure = result.text;
        break;
    case STATE_RESTORE_QUEUED:
        NoteRestoreResult(result);
        break;
    default:
        return;
    }
    // The first failure wins, as the commands after it may fail just because of it. A result
    // without text gets one made from its kind and outcome.
    if (result.outcome != OUTCOME_SUCCESS && !m_failed) {
        m_failed = true;
        m_statusText = result.text.empty() ? GetCommandText(result.kind, result.outcome, wxString()) : result.text;
    }
}

void CBackup::OnProductDisconnected()
{
    // The partition number is a placeholder, since OnMessage does not use it. Going through
    // OnMessage gives this the same handling as a lost connection reported as a message.
    OnMessage(-2, MSG_DISCONNECTED, GetResultTextOf(ICommand::NOT_CONNECTED));
}

void CBackup::OnProtocolManagerError(const SErrorRecord& error)
{
    OnMessage(-2, MSG_ERROR, error.message);
}

// The signal that takes a job from one state to the next. Completions have been recorded by
// OnCommandCompleted before, so Advance can decide from m_failed alone whether the step succeeded.
void CBackup::OnProtocolManagerReady()
{
    CBusyScope busy(*this);
    Advance();
}

void CBackup::OnChecking()
{
    GetHost().SetStatusText(this, L"Checking the archive\u2026");
}

// Progress of packing and unpacking, called by the archive class, which gets this object as its
// listener. Yield keeps the window alive during that long call but also lets anything else happen,
// even the end of the host, so IsGone comes before the host is used. 1 asks the archive to stop, 0
// lets it go on.
int CBackup::OnProgress(double percent)
{
    GetUI().Yield();
    if (IsGone())
        return 1;
    return GetHost().SetProgress(this, MakeProgress(GetSteps().GetTotal(percent))) ? 1 : 0;
}

// ---- the steps ----------------------------------------------------------------------

void CBackup::Advance()
{
    // The state machine. A backup goes from STATE_BACKUP_SYNC over STATE_BACKUP_UPLOAD and
    // STATE_BACKUP_RECHECK to STATE_IDLE; a restore has its two states below. Each case tests
    // m_failed first and ends the job if it is set. Where a step returns a failure, FinishFolder
    // runs just if the host is still there and the job has not ended meanwhile: a connection lost
    // inside the step has already called it, and the host must not be told twice.
    switch (m_state) {
    case STATE_BACKUP_SYNC:
        if (m_failed) {
            GetHost().SetStatusText(this, wxString::Format("Backup not completed: %s", m_statusText));
            FinishFolder();
        } else if (StartBackup() != RESULT_SUCCESS && !IsGone() && m_state != STATE_IDLE) {
            FinishFolder();
        }
        break;
    case STATE_BACKUP_UPLOAD:
        if (m_failed) {
            if (!m_diskFailure.empty())
                TellWorkingFolderFailure(m_statusText, m_diskFailure);
            else
                GetHost().SetStatusText(this, wxString::Format("Backup not completed: %s", m_statusText));
            FinishFolder();
            break;
        }
        // The listing is read again: a backup of files that changed meanwhile
        // would look complete and be neither the old nor the new state.
        if (const std::uint32_t refused = GetCommand().RefreshAll(); refused != 0) {
            GetHost().SetStatusText(this, wxString::Format("Backup not completed: Unable to sync: %s",
                                                           GetCommand().GetResultText(refused)));
            FinishFolder();
            break;
        }
        // Set only once the new listing is accepted. m_failed is still false here, so a failure
        // seen in the next state comes from the second listing.
        m_state = STATE_BACKUP_RECHECK;
        break;
    case STATE_BACKUP_RECHECK:
        if (m_failed) {
            GetHost().SetStatusText(this, wxString::Format("Backup not completed: %s", m_statusText));
            FinishFolder();
        } else if (const wxString changes = DescribeChanges(); !changes.empty()) {
            GetHost().SetStatusText(this, "Backup not completed: The instrument's files changed during the backup.");
            GetHost().ShowError(this,
                                "The files of the instrument changed while they were backed up, so the backup was "
                                "not written:\n\n" +
                                    changes + "\nPlease try again.",
                                "Backup Failed");
            FinishFolder();
        } else {
            FinishBackup();
        }
        break;
    case STATE_RESTORE_SYNC:
        if (m_failed) {
            GetHost().SetStatusText(this, wxString::Format("Restore not completed: %s", m_statusText));
            FinishFolder();
        } else if (RestoreStep() != RESULT_SUCCESS && !IsGone() && m_state != STATE_IDLE) {
            FinishFolder();
        }
        break;
    case STATE_RESTORE_QUEUED:
        if (m_failed)
            FailRestore(m_statusText);
        else
            FinishRestore(true);
        break;
    default:
        break;
    }
}

// Turns the fresh listing into upload requests. The order matters: unpack the older archive, drop
// folders and files that no longer match, plan the places, decide per file between keeping and
// fetching, and only then remove what no place claims. Returning anything but RESULT_SUCCESS makes
// Advance end the job, so the reason must have been told before.
std::uint32_t CBackup::StartBackup()
{
    if (m_update) {
        const std::uint32_t code = VerifyArchive(STATE_BACKUP_SYNC);
        // No text is added here: a failing working folder has been reported where it happened, and
        // an interrupted job has been ended already.
        if (code == RESULT_LOCAL_FILE_ERROR || Interrupted(STATE_BACKUP_SYNC))
            return code;
        if (code == RESULT_CANCELLED) {
            GetHost().SetStatusText(this, "Backup not completed: Cancelled");
            return code;
        }
        if (code != RESULT_SUCCESS) {
            GetHost().SetStatusText(this, "Backup failed: Archive extraction error");
            return code;
        }
    }
    GetHost().SetStatusText(this, "Building file list...");
    PruneCache();
    for (const SBackupParams::SPartitionEntry& entry : m_params.partitions) {
        if (const std::uint32_t code = CleanPartitionFolder(entry.index, entry.whole != 0)) {
            GetHost().SetStatusText(this, "Unable to clean out local dir.");
            return code;
        }
    }
    // Has to come before BuildUploadList, which reads the round and path of each file from
    // m_places, and after the cleaning, so that the plan meets a folder holding just files that
    // may be kept.
    PlanPlaces();
    std::map<std::uint32_t, LocationList> uploads;
    for (const SBackupParams::SPartitionEntry& entry : m_params.partitions)
        if (const std::uint32_t code = BuildUploadList(entry.index, entry.whole != 0, uploads))
            return code;
    // What the old archive held and is not kept (a file of another bank at
    // the place of one that is kept, for one) goes.
    wxArrayString cached;
    Kestor::FileSystem::TraverseFolder(m_folder.GetPath(), nullptr, &cached);
    for (const wxString& path : cached) {
        // Compared by the case key where the folder may list another case.
        const wxString key = NameKey(EntryName(path));
        const bool kept = std::any_of(m_places.begin(), m_places.end(), [&](const auto& place) {
            return place.second.cached &&
                   NameKey(EntryName(m_folder.GetPath() + NativeSeparator() + place.second.path)) == key;
        });
        // A file left here is an obstacle: an upload to the same place would meet it. This also
        // clears the damaged copies that BuildUploadList rejected, since their places are not
        // marked as cached.
        if (!kept && !Kestor::FileSystem::RemoveFile(path)) {
            const int error = errno;
            const wxString failed = "Unable to remove " + path + ": " + wxSysErrorMsgStr(error);
            TellWorkingFolderFailure(failed, failed);
            return RESULT_LOCAL_FILE_ERROR;
        }
    }
    if (!MakeEmpty(m_staging, "Backup"))
        return RESULT_LOCAL_FILE_ERROR;
    GetSteps().NextStep();
    ResetStatus();
    GetHost().SetStatusText(this, "Backing up...");
    // The state the backup is meant to show, taken before the first upload. DescribeChanges
    // compares the second listing with it, so taken later it would miss changes made during the
    // transfer.
    TakeSnapshot(m_listing);
    if (uploads.empty()) {
        // Nothing to transfer (an empty instrument, or an update whose files
        // all still match): the archive is written from what is there.
        m_state = STATE_BACKUP_RECHECK;
        // The state is set to STATE_BACKUP_RECHECK first because FinishBackup drops its result if
        // it finds another state after packing. No second listing is read on this path.
        FinishBackup();
        return RESULT_SUCCESS;
    }
    // Files that would meet at one upload place arrive in staging folders of
    // their own and are moved to their places at the end.
    for (const auto& [round, locations] : uploads) {
        const wxString folder = round == 0 ? m_folder.GetPath() : StagingFolder(round);
        // Starts out as a folder error, so that a folder that cannot be made is reported through
        // the same branch as a refused upload.
        std::uint32_t refused = ICommand::LOCAL_FOLDER_ERROR;
        if (Kestor::FileSystem::CreateFolder(folder))
            refused = GetCommand().Upload(locations, 1, folder);
        if (refused != 0) {
            GetHost().SetStatusText(
                this, wxString::Format("Unable to start backup: %s", GetCommand().GetResultText(refused)));
            return RESULT_UNKNOWN;
        }
    }
    m_state = STATE_BACKUP_UPLOAD;
    return RESULT_SUCCESS;
}

// Puts the files in their places, writes the meta data, packs the archive and reports the outcome.
// What happens to files that are missing or altered depends on the target: with an older archive
// there, a lacking file stops the update; without one, the archive is written and the files are
// listed. Files that were just renamed never stop it but are still reported. Every path that still
// owns the job clears m_archivePath and calls FinishFolder.
void CBackup::FinishBackup()
{
    GetHost().SetStatusText(this, "Finishing backup...");
    GetSteps().NextStep();
    std::uint32_t code = RESULT_SUCCESS;
    // The archive holds the files the backup placed, under the names it
    // planned for them (never as the folder lists them), and "meta.xml".
    wxArrayString packed;
    bool lacking = false;
    wxString damaged;
    const wxString renamed = PlaceFiles(packed, lacking, damaged);
    // Tested before the meta data and the archive are touched, so that a disk failing here is not
    // told as files the instrument does not hold whole.
    if (!m_diskFailure.empty()) {
        // Nothing is written; an older archive stays as it was.
        TellWorkingFolderFailure(m_diskFailure, m_diskFailure, EWorkingFolder::Read);
        GetHost().SetProgress(this, SProgressInfo{});
        m_archivePath.clear();
        FinishFolder();
        return;
    }
    const wxString notKept = renamed + damaged;
    // What the user can do: rename the files whose names cannot come back;
    // put whole files in place of those the instrument does not hold whole.
    const wxString advice =
        damaged.empty() ? wxString("Please rename them on the instrument and back up again.")
        : renamed.empty()
            ? wxString(
                  "The instrument does not hold these files whole: please replace them on the instrument "
                  "(from a backup archive that holds them whole, for one) and back up again.")
            : wxString(
                  "Please rename the files whose names cannot be file names, replace those the instrument "
                  "does not hold whole, and back up again.");
    // An older archive is never replaced by one that lacks a file of the
    // instrument: such a backup leaves it as it was. Files kept under another
    // name are in the new archive, which replaces the older one.
    const bool older = wxFileName::FileExists(m_archivePath);
    const wxString keptOlder = older ? "\n\nThe older backup archive is kept as it was." : wxString();
    wxString zipError;
    int zipSystemError = 0;
    int metaError = 0;
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    CBackupMeta meta(m_folder.GetPath() + NativeSeparator() + CBackupMeta::FILE_NAME, true);
    // ExtractArchive refuses a meta file whose format version is not 1, so this number and that
    // test must change together. Without a current product its fields are written as 0, and the
    // backup still goes on.
    meta.SetValue(CBackupMeta::BACKUP_FORMAT_VERSION, 1);
    meta.SetValue(CBackupMeta::PRODUCT_ID, product ? product->GetVersionInfo().productId : 0);
    meta.SetValue(CBackupMeta::PRODUCT_VERSION, product ? static_cast<std::int32_t>(product->GetVersionInfo().osVersion) : 0);
    meta.SetValue(CBackupMeta::PRODUCT_BUILD, product ? static_cast<std::int32_t>(product->GetVersionInfo().buildNumber) : 0);
    meta.SetValue(CBackupMeta::PRODUCT_CONTENT_VERSION, product ? static_cast<std::int32_t>(product->GetContentVersion()) : 0);
    meta.SetValue(CBackupMeta::MANAGER_VERSION, GetProgramVersion());
    meta.SetValue(CBackupMeta::MANAGER_BUILD, GetProgramBuild());
    for (const CBackupMeta::SBankFolder& folder : m_bankFolders)
        meta.AddBankFolder(folder);
    if (!meta.Save()) {
        code = RESULT_META_ERROR;
        metaError = meta.GetError();
    } else if (lacking && older) {
        GetHost().SetStatusText(this,
                                "Backup not completed: Some files would not be in the backup archive as they "
                                "are on the instrument.");
        GetHost().ShowError(this,
                            "The backup archive " + m_archiveName +
                                " was not updated, as these files would not be in it as they are on the "
                                "instrument:\n\n" +
                                notKept + "\nThe older backup archive is kept as it was.\n\n" + advice,
                            "Backup Failed");
        GetHost().SetProgress(this, SProgressInfo{});
        m_archivePath.clear();
        FinishFolder();
        return;
    } else {
        // The meta file is added after PlaceFiles has made the list, and the list is sorted after
        // that, so the order in the archive depends on the names and not on the order of the
        // transfers.
        packed.push_back(m_folder.GetPath() + NativeSeparator() + CBackupMeta::FILE_NAME);
        packed.Sort();
        // Each file dated as the instrument lists it: the working folder's
        // disk may keep its date only to two seconds.
        std::map<wxString, wxDateTime> dates;
        for (const auto& [location, place] : m_places) {
            const CPartition* p = GetCommand().GetPartition(static_cast<std::uint32_t>(location.partition));
            const CFile* file = p ? p->FindFile(location) : nullptr;
            if (file && file->meta.HasFileDate())
                dates[m_folder.GetPath() + NativeSeparator() + place.path] =
                    wxDateTime(wxLongLong(file->meta.GetDateTime()));
        }
        GetUI().BeginBusy();
        Kestor::Zip::CArchive zip(m_archivePath, this);
        const int zipped = zip.Create(packed, m_folder.GetPath(), dates);
        GetUI().EndBusy();
        // Packing calls OnProgress, which lets events run: the host may be gone, or a lost
        // connection may have ended the job and emptied the folder. In both cases everything has
        // been told and the members are no longer this job's.
        if (IsGone() || m_state != STATE_BACKUP_RECHECK)
            return;
        code = zipped == Kestor::Zip::CArchive::RESULT_SUCCESS     ? RESULT_SUCCESS
               : zipped == Kestor::Zip::CArchive::RESULT_ERROR     ? RESULT_ARCHIVE_ERROR
               : zipped == Kestor::Zip::CArchive::RESULT_CANCELLED ? RESULT_CANCELLED
                                                                   : RESULT_UNKNOWN;
        zipError = zip.GetErrorText();
        zipSystemError = zip.GetSystemError();
    }
    // A written archive can still be an incomplete backup. The result is turned into a failure, so
    // that the bar goes back to empty instead of 100 and the user does not take it for a full one.
    if (code == RESULT_SUCCESS && !notKept.empty()) {
        // The archive holds everything else; it is no complete backup.
        GetHost().SetStatusText(
            this,
            "Backup not completed: Some files are not in the backup archive as they are on the instrument.");
        GetHost().ShowError(
            this,
            "The backup archive " + m_archiveName +
                " was written, but these files are not in it as they are on the instrument:\n\n" + notKept +
                "\n" + advice,
            "Backup Failed");
        code = RESULT_LOCAL_FILE_ERROR;
    } else if (code == RESULT_SUCCESS)
        GetHost().SetStatusText(this, "Backup completed successfully.");
    else if (code == RESULT_META_ERROR) {
        GetHost().SetStatusText(this, "Backup not completed: Unable to create backup archive meta data.");
        GetHost().ShowError(
            this,
            "The backup archive " + m_archiveName +
                " cannot be written, as its meta data cannot be written into the working folder " +
                m_folder.GetPath() + ": " +
                (metaError != 0 ? Kestor::FileSystem::WriteErrorText(metaError)
                                : wxString("the file cannot be made")) +
                "." + keptOlder,
            "Backup Failed");
    } else if (code == RESULT_CANCELLED)
        GetHost().SetStatusText(this, "Backup not completed: Cancelled");
    else {
        GetHost().SetStatusText(this, "Backup not completed: Unable to create backup archive.");
        // Where and why: the disk's reason (full, gone, read-only), else what failed.
        const wxString where = wxFileName(m_archivePath).GetPath();
        GetHost().ShowError(this,
                            "The backup archive " + m_archiveName +
                                (zipSystemError != 0
                                     ? " cannot be written in the folder " + where + ": " +
                                           Kestor::FileSystem::WriteErrorText(zipSystemError) + "."
                                 : zipError.empty() ? " cannot be written in the folder " + where + "."
                                                    : " cannot be written: " + zipError + ".") +
                                keptOlder,
                            "Backup Failed");
    }
    if (code == RESULT_SUCCESS)
        GetHost().SetProgress(this, MakeProgress(100));
    else
        GetHost().SetProgress(this, SProgressInfo{});
    m_archivePath.clear();
    FinishFolder();
}

// Removes the folders of the older archive that belong to no partition of this backup or to no
// bank of it. It goes by the first separator: "Piano/Bank A" is partition "Piano" with the rest
// "Bank A", and a folder one level deeper is compared with its whole rest. For a new backup the
// working folder is empty and nothing happens.
void CBackup::PruneCache()
{
    wxArrayString folders;
    Kestor::FileSystem::TraverseFolder(m_folder.GetPath(), &folders, nullptr);
    for (const wxString& folder : folders) {
        // The names the old archive gave its folders, as the listing may
        // show them in another case.
        wxString path = EntryName(AsWritten(folder));
        path.Replace("/", NativeSeparator());
        // Removing a folder takes its subfolders along, though they are still in the list made
        // before; those are skipped here.
        if (path.empty() || !Kestor::FileSystem::FolderExists(folder))
            continue;
        const int at = path.Find(NativeSeparator());
        const wxString partitionName = at == wxNOT_FOUND ? path : path.Left(static_cast<size_t>(at));
        const wxString rest = at == wxNOT_FOUND ? wxString() : path.Mid(static_cast<size_t>(at) + 1);
        // The partition's folder in any letter case, as the restore finds it.
        const std::int32_t index = PartitionOfFolder(partitionName);
        const bool listed = std::any_of(m_params.partitions.begin(), m_params.partitions.end(),
                                        [&](const SBackupParams::SPartitionEntry& entry) {
                                            return static_cast<std::int32_t>(entry.index) == index;
                                        });
        const CPartition* p = listed ? GetCommand().GetPartition(static_cast<std::uint32_t>(index)) : nullptr;
        // A bank's folder, too, in any letter case.
        const bool keep = p && (at == wxNOT_FOUND || BankBySafeName(*p, rest) >= 0);
        if (!keep)
            Kestor::FileSystem::RemoveFolder(folder);
    }
}

// Leaves in the working folder just those files of the partition that the instrument still holds
// unchanged. For a new backup, or a partition that is always taken whole, that is none, and its
// folders are removed. For an update each unpacked file is compared with the listing. Dropping a
// file too many costs one more upload, whereas keeping a wrong one would put old content into the
// archive, so every doubt leads to removal.
std::uint32_t CBackup::CleanPartitionFolder(std::uint32_t partition, bool whole)
{
    const CPartition* p = GetCommand().GetPartition(partition);
    if (!p)
        return RESULT_NOT_CONNECTED;
    const wxString own = m_folder.GetPath() + NativeSeparator() + p->GetName();
    // The partition's folders in the old archive, in any letter case.
    std::vector<wxString> folders = FoldersOfPartition(partition);
    if (m_update && !whole) {
        // Where the backup places a file of the folder: in the partition's
        // own folder, in the folder of its bank as the bank names it.
        auto placeOf = [&](const wxString& folder, const wxString& path) {
            // An example: with the partition's own folder "Piano", the file "PIANO/bank a/x" has
            // the rest "bank a/x"; if that bank's safe name is "Bank A", the target is "Piano/Bank
            // A/x". A first folder that names no bank stays as it is.
            wxString rest = path.Mid(folder.length() + 1);
            if (const int at = rest.Find(NativeSeparator()); at != wxNOT_FOUND)
                if (const std::int32_t bank = BankBySafeName(*p, rest.Left(static_cast<size_t>(at)));
                    bank >= 0)
                    rest = p->GetInfo().banks[bank].GetSafeName() + rest.Mid(static_cast<size_t>(at));
            return own + NativeSeparator() + rest;
        };
        for (const wxString& folder : folders) {
            // Where the working folder tells case apart, a folder named in
            // another case is another folder: what is kept of it moves into
            // the partition's own and its bank's, where the backup places
            // its files.
            const bool other = !m_caseBlind && folder != own;
            wxArrayString files;
            Kestor::FileSystem::TraverseFolder(folder, nullptr, &files);
            for (const wxString& listed : files) {
                // Named as the old archive names it, not as the folder lists it.
                const wxString path = AsWritten(listed);
                SFileMatch match;
                bool keep = false;
                if (GetFile(*p, CLocalFile::Create(path), match) && (match.flags & SFileMatch::FOUND) &&
                    !(match.flags & (SFileMatch::DIFFERS | SFileMatch::NEWER | SFileMatch::OLDER))) {
                    // A match in content is enough where the partition does not go by location.
                    // Where it does, the file must also lie in the folder of the bank that holds
                    // it now: one matched in bank 2 but unpacked into the folder of bank 0 is not
                    // kept.
                    keep = !p->IsLocationBased();
                    const std::int32_t bank = match.location.bank;
                    if (!keep && bank >= 0)
                        keep = BankBySafeName(*p, wxFileName(path).GetDirs().Last()) == bank;
                }
                // An occupied target, or a folder or move that fails, turns keep off, and the file
                // is then removed below. That is no error, as BuildUploadList finds no copy and
                // fetches the file from the instrument.
                if (const wxString target = placeOf(folder, path); keep && !m_caseBlind && target != path) {
                    keep = !Kestor::FileSystem::FileExists(target) &&
                           Kestor::FileSystem::CreateFolder(wxFileName(target).GetPath()) &&
                           Kestor::FileSystem::RenameFile(path, target);
                }
                if (!keep && !Kestor::FileSystem::RemoveFile(path))
                    return RESULT_LOCAL_FILE_ERROR;
            }
            // What was kept has moved out by now, so the folder in the other spelling can go with
            // whatever is left in it.
            if (other && !Kestor::FileSystem::RemoveFolder(folder))
                return RESULT_LOCAL_FILE_ERROR;
        }
        return RESULT_SUCCESS;
    }
    // The partition's own folder is added if the search did not name it, so the uploads start
    // without leftovers there. Testing for it first avoids removing it twice.
    if (std::find(folders.begin(), folders.end(), own) == folders.end())
        folders.push_back(own);
    for (const wxString& folder : folders)
        if (!Kestor::FileSystem::RemoveFolder(folder)) {
            GetHost().SetStatusText(this, wxString::Format("Unable to remove directory %s", folder));
            return RESULT_LOCAL_FILE_ERROR;
        }
    return RESULT_SUCCESS;
}

// Decides for each file of the partition whether the copy from the older archive serves or the
// file is fetched, and adds the latter to the list of its round. CleanPartitionFolder has already
// removed copies that differ from the listing; here the remaining ones are read whole. A damaged
// copy is simply fetched again, but a disk that fails to read or write stops the backup, since the
// uploads would go to the same disk.
std::uint32_t CBackup::BuildUploadList(std::uint32_t partition, bool whole,
                                       std::map<std::uint32_t, LocationList>& list)
{
    const CPartition* p = GetCommand().GetPartition(partition);
    if (!p)
        return RESULT_NOT_CONNECTED;
    for (const auto& [location, file] : p->GetFileMap()) {
        SPlace& place = m_places[location];
        if (!place.refused.empty() || !place.state.empty())
            continue; // not for the archive, or not in order on the instrument: told at the end
        // Only a file uploaded straight to its place may have been kept there.
        if (m_update && !whole && place.round == 0) {
            const wxString cached = m_folder.GetPath() + NativeSeparator() + place.path;
            if (Kestor::FileSystem::FileExists(cached)) {
                // Every copy kept is read whole against its own checksum
                // (CreateTempCopy checks it before anything else, and
                // rewrites the header only where the file moved): a copy
                // that does not verify (damaged in the old archive) is
                // fetched again, as the instrument holds the file.
                const CLocalFilePtr file = CLocalFile::Create(cached);
                SFileLocation header;
                std::uint32_t size = 0;
                const std::uint32_t read = ReadLocalLocation(file, partition, header, size);
                std::uint32_t copied = Kestor::FileStream::STREAM_SUCCESS;
                int reason = 0;
                int unread = 0;
                if (read == RESULT_SUCCESS)
                    copied = Kestor::FileManager::Util::CreateTempCopy(cached, location.bank,
                                                                       location.location, &reason, &unread);
                const bool damaged =
                    read == RESULT_CHECKSUM_ERROR || copied == Kestor::FileStream::STREAM_CHECKSUM_ERROR;
                wxString failed;
                // Three causes are told apart: the header could not be read, the corrected copy
                // could not be written (a reason is set), or the content could not be read. A
                // failed checksum is none of them, as it speaks about the file and not about the
                // disk.
                if (read != RESULT_SUCCESS && !damaged)
                    failed = "Unable to read " + cached + ": " +
                             Kestor::FileManager::Util::ReadFailureText(
                                 static_cast<std::uint32_t>(file->GetResult()), file->GetSystemError());
                else if (reason != 0)
                    failed = "Unable to write " + cached + ": " + Kestor::FileSystem::WriteErrorText(reason);
                else if (copied != Kestor::FileStream::STREAM_SUCCESS && !damaged)
                    failed = "Unable to read " + cached + ": " +
                             Kestor::FileManager::Util::ReadFailureText(copied, unread);
                if (!failed.empty()) {
                    // Told as a read, but where the copy could not be written.
                    TellWorkingFolderFailure(
                        failed, failed, reason == 0 ? EWorkingFolder::KeptRead : EWorkingFolder::Written);
                    return RESULT_LOCAL_FILE_ERROR;
                }
                if (!damaged) {
                    // The mark protects the copy from the removal in StartBackup, and skipping the
                    // rest of the loop keeps the file out of the uploads.
                    place.cached = true;
                    m_written[location] = IdentityOf(cached);
                    continue;
                }
            }
        }
        // Reached by files with no usable copy. Round 0 goes straight into the working folder; a
        // file whose place is taken in that round has a higher one and arrives in a staging
        // folder.
        list[place.round].push_back(location);
    }
    return RESULT_SUCCESS;
}

// Unpacks the older archive into an emptied working folder, for an update as for a restore. The
// state passed in is the one the caller was in: if it no longer holds after the unpacking, the job
// was ended in between, and the cancel button is left alone because FinishFolder has already
// switched it off.
std::uint32_t CBackup::VerifyArchive(std::int32_t state)
{
    if (!EmptyFolder(state == STATE_BACKUP_SYNC ? "Backup" : "Restore"))
        return RESULT_LOCAL_FILE_ERROR;
    GetHost().SetStatusText(this, "Verifying backup archive...");
    GetSteps().NextStep();
    GetHost().EnableCancel(this, true);
    const std::uint32_t code = ExtractArchive(m_archivePath, m_folder.GetPath());
    if (Interrupted(state))
        return RESULT_CANCELLED;
    GetHost().EnableCancel(this, false);
    return code;
}

// Unpacks an archive, notes the names it gives its files, reads the meta data and lets the current
// product check the content. A system error number points to the disk of the working folder and
// gives RESULT_LOCAL_FILE_ERROR, already told to the user; an error without one is blamed on the
// archive. The caller can rely on that difference and stay silent for the first.
std::uint32_t CBackup::ExtractArchive(const wxString& archive, const wxString& folder)
{
    GetUI().BeginBusy();
    Kestor::Zip::CArchive zip(archive, this);
    const int result = zip.Extract(folder);
    GetUI().EndBusy();
    if (IsGone())
        return RESULT_CANCELLED;
    // The archive may be fine: the working folder's disk failed as it was
    // unpacked or converted there (the system's error number), named with
    // the detail of what failed, if any.
    auto workingFolderFailed = [&](const wxString& unpacked, const wxString& into, int error,
                                   const wxString& detail) {
        const wxString caption = m_state == STATE_BACKUP_SYNC ? "Backup" : "Restore";
        const wxString reason = Kestor::FileSystem::WriteErrorText(error);
        GetHost().SetStatusText(this, caption + " not completed: Unable to " + unpacked +
                                          " the backup archive: " + reason);
        GetHost().ShowError(this,
                            "The backup archive " + archive + " cannot be " + into + " the working folder " +
                                folder + ": " + reason + "." +
                                (detail.empty() ? wxString() : "\n\n" + detail),
                            caption + " Failed");
        return RESULT_LOCAL_FILE_ERROR;
    };
    if (result == Kestor::Zip::CArchive::RESULT_ERROR && zip.GetSystemError() != 0)
        return workingFolderFailed("unpack", "unpacked into", zip.GetSystemError(), wxString());
    if (result == Kestor::Zip::CArchive::RESULT_ERROR) {
        GetUI().ShowMessage("The backup archive " + archive + " cannot be used:\n\n" + zip.GetErrorText(),
                            "Archive Error", wxOK | wxICON_ERROR);
        return RESULT_ARCHIVE_ERROR;
    }
    if (result == Kestor::Zip::CArchive::RESULT_CANCELLED)
        return RESULT_CANCELLED;
    if (result != Kestor::Zip::CArchive::RESULT_SUCCESS)
        return RESULT_UNKNOWN;
    // From here on the files are known by the names the archive gives them.
    m_caseBlind = !Kestor::Zip::CArchive::TellsCaseApart(folder);
    m_writtenNames.clear();
    NoteWrittenNames(zip.GetExtracted(), zip.GetExtractedDates());

    // Reset first, so that nothing is carried over from an archive read earlier. An archive
    // without a meta file is accepted with content version 0 and no bank folders; one whose meta
    // file is there but cannot be loaded is refused.
    m_contentVersion = 0;
    m_bankFolders.clear();
    const wxString metaPath = folder + NativeSeparator() + CBackupMeta::FILE_NAME;
    if (Kestor::FileSystem::FileExists(metaPath)) {
        CBackupMeta meta(metaPath, false);
        if (!meta.Load())
            return RESULT_META_ERROR;
        if (meta.GetValue(CBackupMeta::BACKUP_FORMAT_VERSION) != 1)
            return RESULT_ARCHIVE_ERROR;
        m_contentVersion = meta.GetValue(CBackupMeta::PRODUCT_CONTENT_VERSION);
        m_bankFolders = meta.GetBankFolders();
    }
    MakeWrittenNamesUnique(zip.GetExtracted());
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    // Without a current product nobody can judge the content version, and the archive passes as
    // unpacked.
    if (!product)
        return RESULT_SUCCESS;
    const std::uint32_t checked =
        product->CheckBackupContentVersion(0, folder, static_cast<std::uint32_t>(m_contentVersion));
    // Fetched before the result is judged, as are the renames after it: files may have moved even
    // if the check failed in the end, and the noted names must follow the files on disk.
    const int diskError = product->TakeCheckDiskError();
    // The model's conversion of the archive may have moved files: they are
    // the job's under their new names.
    for (Kestor::Product::SArchiveRename& moved : product->TakeArchiveRenames()) {
        ToNativeSeparators(moved.from);
        ToNativeSeparators(moved.to);
        NoteMoved(moved.from, moved.to);
    }
    if (checked != 0 && diskError != 0)
        return workingFolderFailed("convert", "converted in", diskError, product->GetCheckMessage());
    if (checked != 0) {
        GetUI().ShowMessage(product->GetCheckMessage(), "Archive Error", wxOK | wxICON_ERROR);
        return RESULT_ARCHIVE_ERROR;
    }
    return RESULT_SUCCESS;
}

// Reads the header of a local file and sorts failures by what the caller can do: a checksum error
// means damaged content, which BuildUploadList answers with a new upload, while other errors stop
// it. The partition comes from the caller, as the location is made from just the bank and location
// in the header. On failure location and size keep the values they had.
std::uint32_t CBackup::ReadLocalLocation(const CLocalFilePtr& file, std::uint32_t partition, SFileLocation& location,
                                         std::uint32_t& size)
{
    std::int32_t error = 0;
    const Kestor::FileStream::CMetaData* meta = file->GetMetaData(&error);
    if (error == 3)
        return RESULT_CHECKSUM_ERROR;
    if (error == 8)
        return RESULT_VERSION_ERROR;
    if (error != 0 || !meta)
        return RESULT_LOCAL_FILE_ERROR;
    location = SFileLocation(static_cast<std::int32_t>(partition), meta->GetBank(), meta->GetLocation());
    size = meta->GetSize();
    return RESULT_SUCCESS;
}

// Copies name, size, checksum and date of each listed file, so the record stays as it is when the
// listing is read again. A partition that is no longer there is skipped, so DescribeChanges
// reports its files as deleted.
void CBackup::TakeSnapshot(std::map<SFileLocation, SListed>& listing)
{
    listing.clear();
    for (const SBackupParams::SPartitionEntry& entry : m_params.partitions) {
        const CPartition* p = GetCommand().GetPartition(entry.index);
        if (!p)
            continue;
        for (const auto& [location, file] : p->GetFileMap()) {
            Kestor::FileStream::CMetaData meta = file->meta;
            listing[location] = SListed{meta.GetName(), meta.GetSize(), meta.GetCRC(), meta.GetDateTime()};
        }
    }
}

// Compares the listing from before the uploads with the current one; an empty text means that
// nothing changed, and that is what lets Advance go on to FinishBackup. Files are matched by
// location, so one that was moved shows twice: deleted at the old location and added at the new
// one.
wxString CBackup::DescribeChanges()
{
    std::map<SFileLocation, SListed> now;
    TakeSnapshot(now);
    wxString text;
    int shown = 0;
    auto add = [&](const SFileLocation& l, const wxString& what) {
        // Counts every change but writes only the first ten: 13 changes give ten lines and "...
        // and 3 more". Banks and locations are counted from 0 inside and from 1 for the user, so
        // bank 0, location 4 reads "bank 1, location 5".
        if (++shown <= 10)
            text += wxString::Format("%s, bank %d, location %d: %s\n", PartitionName(l.partition), l.bank + 1,
                                     l.location + 1, what);
    };
    for (const auto& [location, before] : m_listing) {
        auto it = now.find(location);
        if (it == now.end())
            add(location, before.name + " was deleted");
        else if (!(it->second == before))
            add(location, before.name + " changed");
    }
    for (const auto& [location, after] : now)
        if (!m_listing.count(location))
            add(location, after.name + " was added");
    if (shown > 10)
        text += wxString::Format("... and %d more\n", shown - 10);
    return text;
}

// ---- program identity ---------------------------------------------------------------

namespace {
// The values in effect until SetProgramVersion is called. FinishBackup writes both into the meta
// data of each archive.
std::int32_t s_programVersion = 430;
std::int32_t s_programBuild = 0;
} // namespace

// Values set here reach the archives whose meta data is written afterwards, so the program should
// set them before the first backup.
void SetProgramVersion(std::int32_t version, std::int32_t build)
{
    s_programVersion = version;
    s_programBuild = build;
}

std::int32_t GetProgramVersion()
{
    return s_programVersion;
}

std::int32_t GetProgramBuild()
{
    return s_programBuild;
}

} // namespace Kestor::FileManager::Feature
