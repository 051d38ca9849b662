// The restore job of the backup feature: the archive is unpacked and checked
// as a whole, the user confirms its contents, each partition's deletes, moves
// and swaps and downloads are planned and checked against its room, and all
// of it is queued under the file manager's lock, so that either everything
// runs or nothing changes on the instrument.
#include "kestor/features/backup.h"

#include "kestor/base/file_collection.h"
#include "kestor/features/feature_ui.h"
#include "kestor/features/meta_xml.h"
#include "kestor/filemanager/file_compare.h"
#include "kestor/filemanager/partition.h"
#include "kestor/filestream/stream_errors.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"
#include "kestor/zip/case_fold.h"

#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>
#include <set>

namespace Kestor::FileManager::Feature {

namespace {

const wxString kCorrupt = "This Backup Archive appears corrupt and cannot be used for Restore.\n\nReason: ";

bool Contains(const LocationList& list, const SFileLocation& location)
{
    return std::find(list.begin(), list.end(), location) != list.end();
}

} // namespace

// ---- the commands -------------------------------------------------------------------

std::uint32_t CBackup::RestoreAsk()
{
    CBusyScope busy(*this);
    if (m_state != STATE_IDLE)
        return RESULT_BUSY;
    if (!GetCommand().IsConnected())
        return RESULT_NOT_CONNECTED;
    wxString path;
    if (!GetUI().ChooseFile(ArchiveChoice("Restore", "Backup." + m_params.extension, false), path) || IsGone())
        return RESULT_CANCELLED;
    return Restore(path);
}

std::uint32_t CBackup::Restore(const wxString& archivePath)
{
    CBusyScope busy(*this);
    const wxFileName archive(archivePath);
    GetCommand().SetUploadFolder(archive.GetPath());
    m_archiveName = archive.GetFullName();
    if (archive.GetExt() != m_params.extension) {
        GetUI().ShowMessage(wxString::Format("The extension of the backup archive %s is unknown.\nPlease select an "
                                             "archive with the extension \".%s\".",
                                             m_archiveName, m_params.extension),
                            "Restore", wxOK | wxICON_ERROR);
        return RESULT_CANCELLED;
    }
    if (m_state != STATE_IDLE)
        return RESULT_BUSY;
    if (!GetCommand().IsConnected())
        return RESULT_NOT_CONNECTED;
    // The archive is read where it is, also from a folder the upload folder
    // does not take (a dropped archive in a temporary folder, for instance).
    m_archivePath = archive.GetFullPath();
    GetSteps().Reset();
    GetSteps().AddStep(2);
    GetSteps().AddStep(10);
    GetSteps().AddStep(100);
    GetHost().SetProgress(this, SProgressInfo{});
    GetHost().SetStatusText(this, "Synchronizing...");
    ResetStatus();
    m_state = STATE_RESTORE_SYNC;
    if (const std::uint32_t refused = GetCommand().RefreshAll(); refused != 0) {
        GetHost().SetStatusText(this, wxString::Format("Unable to sync: %s", GetCommand().GetResultText(refused)));
        FinishFolder();
        return RESULT_UNKNOWN;
    }
    GetHost().OnStarted(this);
    return RESULT_SUCCESS;
}

// ---- the steps ----------------------------------------------------------------------

std::uint32_t CBackup::RestoreStep()
{
    const std::uint32_t extracted = VerifyArchive(STATE_RESTORE_SYNC);
    if (extracted == RESULT_LOCAL_FILE_ERROR || Interrupted(STATE_RESTORE_SYNC))
        return extracted;
    if (extracted == RESULT_CANCELLED) {
        GetHost().SetStatusText(this, "Restore not completed: Cancelled");
        GetHost().SetProgress(this, SProgressInfo{});
        return extracted;
    }
    if (extracted != RESULT_SUCCESS) {
        GetHost().SetStatusText(this, "Restore failed: Archive extraction error");
        return extracted;
    }
    const int answer = GetUI().ShowBackupContents(m_archivePath, m_folder.GetPath());
    if (Interrupted(STATE_RESTORE_SYNC))
        return RESULT_CANCELLED;
    if (answer != wxID_OK) {
        GetHost().SetStatusText(this, "Restore not completed: Cancelled");
        GetHost().SetProgress(this, SProgressInfo{});
        return RESULT_CANCELLED;
    }

    GetHost().SetStatusText(this, "Preparing restore...");
    m_deletes.clear();
    m_swapFirst.clear();
    m_swapSecond.clear();
    m_moveSources.clear();
    m_moveTargets.clear();
    m_pendingDownloads.clear();
    m_pendingMoves.clear();
    m_leftOut.clear();
    for (auto& banks : m_archiveFiles)
        banks.clear();
    // Every partition is checked before anything is queued.
    for (const SBackupParams::SPartitionEntry& entry : m_params.partitions) {
        // The check reads the whole archive again: the toolkit draws between
        // its parts.
        GetUI().Yield();
        if (Interrupted(STATE_RESTORE_SYNC))
            return RESULT_CANCELLED;
        const std::uint32_t code = CheckRestorePartition(entry.index, entry.whole != 0);
        if (Interrupted(STATE_RESTORE_SYNC))
            return RESULT_CANCELLED;
        if (code != RESULT_SUCCESS)
            return code;
    }
    CollectLeftOut();
    GetSteps().NextStep();
    m_state = STATE_RESTORE_PLANNING;

    if (!GetCommand().Lock()) {
        GetHost().ShowError(this, "The system seems busy. Please re-connect USB and try again.", "Restore Failed");
        GetHost().SetStatusText(
            this, "Unable to restore: FileManager seems busy. Please re-connect USB cable and try again.");
        return RESULT_BUSY;
    }
    std::uint32_t refusal = 0;
    wxString detail;
    const std::uint32_t queued = QueueRestore(refusal, detail);
    if (queued == RESULT_UNKNOWN) {
        GetCommand().UnlockRestore();
        GetHost().ShowError(
            this, GetCommand().GetResultText(refusal) + (detail.empty() ? wxString() : "\n\n" + detail),
            "Restore Failed");
        return RESULT_UNKNOWN;
    }
    if (queued == RESULT_SUCCESS) {
        // The queued work runs behind the unlock entry; an unlock that cannot
        // be queued drops it, so that the instrument is never left locked.
        if (!GetCommand().Unlock()) {
            GetCommand().UnlockRestore();
            GetHost().ShowError(this, "Unable to start processing.", "Restore Failed");
            GetHost().SetStatusText(this, "Unable to restore: Unable to start processing.");
            return RESULT_UNKNOWN;
        }
        m_state = STATE_RESTORE_QUEUED;
        return RESULT_SUCCESS;
    }
    // Nothing to do: the file manager has nothing queued that an unlock
    // entry could wait for, so it is unlocked at once.
    GetCommand().UnlockRestore();
    FinishRestore(false);
    return RESULT_SUCCESS;
}

void CBackup::FinishRestore(bool queued)
{
    if (!m_leftOut.empty()) {
        // The rest is restored; the archive is not.
        GetHost().SetStatusText(this,
                                "Restore not completed: Some files of the backup archive were not restored.");
        wxString lines;
        for (const wxString& line : m_leftOut)
            lines += "  " + line + "\n";
        GetHost().ShowError(this,
                            "These files of the backup archive " + m_archiveName + " were not restored:\n\n" +
                                lines + "\nEverything else of the archive is on the instrument.",
                            "Restore Failed");
        GetHost().SetProgress(this, SProgressInfo{});
    } else {
        GetHost().SetStatusText(this, queued ? "Restore completed successfully."
                                             : "Restore completed: Instrument is up to date.");
        GetHost().SetProgress(this, MakeProgress(100));
    }
    FinishFolder();
}

std::uint32_t CBackup::QueueRestore(std::uint32_t& refusal, wxString& detail)
{
    auto refused = [&](std::uint32_t code, const wxString& what) {
        refusal = code;
        const wxString message = wxString::Format("Unable to restore: %s", GetCommand().GetResultText(code));
        if (!what.empty())
            GetHost().ShowError(this, message + "\n\n" + GetCommand().GetErrorText() + what, "Restore Error");
        GetHost().SetStatusText(this, message);
        return RESULT_UNKNOWN;
    };
    bool any = false;
    if (!m_deletes.empty()) {
        if (const std::uint32_t code = GetCommand().Delete(m_deletes))
            return refused(code, " (Delete)");
        any = true;
    }
    if (!m_swapFirst.empty()) {
        if (const std::uint32_t code = GetCommand().Swap(m_swapFirst, m_swapSecond))
            return refused(code, " (Swap)");
        any = true;
    }
    if (!m_moveSources.empty()) {
        if (const std::uint32_t code = GetCommand().Move(m_moveSources, m_moveTargets))
            return refused(code, " (Move)");
        any = true;
    }
    for (const SBackupParams::SPartitionEntry& entry : m_params.partitions) {
        const std::uint32_t policy = entry.whole ? ICommand::REPLACE_KEEP : ICommand::REPLACE_DIFFERING;
        for (const auto& [bank, files] : m_archiveFiles[entry.index]) {
            const std::uint32_t code = GetCommand().Download(
                SDownloadTarget(SFileLocation(static_cast<std::int32_t>(entry.index), bank, -1)), files, policy);
            if (code == ICommand::UP_TO_DATE)
                continue;
            if (code != ICommand::SUCCESS) {
                detail = GetCommand().GetErrorText();
                return refused(code, wxString());
            }
            any = true;
        }
    }
    return any ? RESULT_SUCCESS : RESULT_UP_TO_DATE;
}

std::uint32_t CBackup::CheckRestorePartition(std::uint32_t partition, bool whole)
{
    const CPartition* p = GetCommand().GetPartition(partition);
    if (!p)
        return RESULT_NOT_CONNECTED;
    // The partition's folders: the one of its name, or of its name in
    // another letter case (renamed by hand or by another tool), as the
    // unpacking wrote them; none: the partition stays as it is.
    bool hasFolder = false;
    const std::vector<wxString> written = FilesOfPartition(partition, hasFolder);
    if (!hasFolder)
        return RESULT_SUCCESS;
    // Every file under the name the archive gives it, and with the date the
    // archive gives it, whatever the working folder's disk kept (FAT keeps
    // two seconds).
    CLocalFileCollection files;
    for (const wxString& path : written) {
        const CLocalFilePtr file = CLocalFile::Create(path);
        file->SetDate(ArchiveDateOf(path));
        files.Add(file);
    }
    files.Sort(0); // by the place each file names, then by name
    auto corrupt = [&](const wxString& reason) {
        GetHost().SetStatusText(this, "Restore failed: Backup archive is not valid");
        GetUI().ShowMessage(kCorrupt + reason, "Backup Archive Not Valid", wxOK | wxICON_ERROR);
        return RESULT_UNKNOWN;
    };
    // A file the check cannot take: where the working folder's disk does not
    // give it (a stick pulled, its folder removed, reads that fail: the
    // system's error number, CLocalFile::DiskFailure), the restore ends
    // naming it with the system's reason, as the archive may be whole; else
    // the archive is not valid for that reason.
    auto refuse = [&](const CLocalFilePtr& file, int diskError, const wxString& reason) {
        file->Close();
        if (diskError != 0) {
            const wxString failed =
                "Unable to read " + file->GetFullPath() + ": " + wxSysErrorMsgStr(diskError);
            GetHost().SetStatusText(this, "Restore not completed: " + failed);
            GetHost().ShowError(this,
                                "The files of the backup archive " + m_archiveName +
                                    " cannot be read from the working folder of the restore.\n\n" + failed +
                                    "\n\nNothing on the instrument was changed.",
                                "Restore Failed");
            return RESULT_LOCAL_FILE_ERROR;
        }
        return corrupt(reason);
    };
    // A file of the archive as the archive names it: its entry, also where
    // the unpacking had to give it another name.
    auto entry = [&](std::size_t i) {
        const CLocalFilePtr file = files.GetAt(static_cast<std::uint32_t>(i));
        return "\"" + Kestor::Zip::CArchive::ShowName(ArchiveEntryOf(file->GetFullPath())) + "\"";
    };
    // Two files that cannot both be restored: their entries, one a line, in
    // the order of their names.
    auto meeting = [&](std::size_t i, std::size_t j) {
        const wxString one = entry(i);
        const wxString other = entry(j);
        return std::min(one, other) + "\n" + std::max(one, other) + "\n";
    };

    std::vector<wxString> names;
    for (std::uint32_t i = 0; i < files.GetCount(); ++i)
        names.push_back(files.GetAt(i)->GetName());
    if (!whole) {
        for (std::size_t i = 0; i < names.size(); ++i)
            for (std::size_t j = i + 1; j < names.size(); ++j)
                if (names[i] == names[j])
                    return corrupt("Archive contains duplicates of the " + p->GetName() + " file:\n\n" +
                                   meeting(i, j));
    }

    // Every file's header, its place and its type, before anything changes.
    LocationList targets;
    std::vector<std::int32_t> headerBanks;
    std::uint64_t neededBlocks = 0;
    const std::uint32_t blockSize = p->GetInfo().blockSize;
    const std::uint32_t overhead = p->GetInfo().blockPadding;
    for (std::uint32_t i = 0; i < files.GetCount(); ++i) {
        const CLocalFilePtr file = files.GetAt(i);
        // A file that opens as no instrument file, or whose content does not
        // match its header's checksum (damaged in the archive), never
        // reaches the instrument. Its content is read whole here (the long
        // part of the check: the toolkit draws meanwhile).
        GetUI().Yield();
        if (Interrupted(STATE_RESTORE_SYNC))
            return RESULT_CANCELLED;
        int diskError = 0;
        if (const wxString problem =
                UnpackedFileProblem(file, ArchiveEntryOf(file->GetFullPath()), &diskError);
            !problem.empty())
            return refuse(file, diskError, problem);
        SFileLocation target;
        std::uint32_t size = 0;
        if (ReadLocalLocation(file, partition, target, size) != RESULT_SUCCESS)
            return refuse(file, file->DiskFailure(), file->GetOpenErrorText());
        headerBanks.push_back(target.bank);
        // A header without a place of this partition (a model's own numbering
        // of banks, or none) leaves the place to the file manager.
        const bool placed = target.bank >= 0 && static_cast<std::uint32_t>(target.bank) < p->GetInfo().bankCount &&
                            target.bank < 32 && target.location >= 0 &&
                            target.location < p->GetInfo().banks[target.bank].GetSize();
        if (!placed)
            target = SFileLocation(static_cast<std::int32_t>(partition), -1, -1);
        if (target.bank >= 0 && target.location >= 0 && Contains(targets, target)) {
            const auto other = std::find(targets.begin(), targets.end(), target) - targets.begin();
            return corrupt("Two " + p->GetName() + " files of the archive belong in the same place:\n\n" +
                           meeting(static_cast<std::size_t>(other), i));
        }
        targets.push_back(target);
        if (blockSize > 0)
            neededBlocks += (static_cast<std::uint64_t>(size) + overhead + blockSize - 1) / blockSize;
    }
    wxString typeText;
    if (files.GetCount() > 0 && !GetCommand().CheckFileTypes(static_cast<std::int32_t>(partition), files, typeText))
        return corrupt(typeText);

    if (files.GetCount() > 0) {
        const std::uint64_t available = static_cast<std::uint64_t>(p->GetUsage(CPartition::USAGE_FREE)) +
                                        p->GetUsage(CPartition::USAGE_USED) + p->GetUsage(CPartition::USAGE_DELETED);
        if (neededBlocks > available) {
            GetHost().SetStatusText(this, "Restore failed: Backup archive is too big");
            Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
            wxString text = wxString::Format(
                "The contents of the backup archive exceeds the size of the connected instruments %s partition.",
                p->GetName());
            if (product && product->GetName() == "Vesk Brom")
                text = wxString::Format(
                    "The contents of the backup archive exceeds the size of the connected instruments %s "
                    "partition.\nAre you trying to restore a Vesk Brom Classic using a Vesk Brom EX backup "
                    "archive?\n\nPlease find the correct archive, and try again.",
                    p->GetName());
            GetUI().ShowMessage(text, "Backup", wxOK | wxICON_ERROR);
            return RESULT_TOO_BIG;
        }
    }

    LocationList deletes;
    CollectDeletes(partition, whole, names, targets, deletes);
    if (!whole)
        PlanMoves(partition, names, targets, deletes);
    m_deletes.insert(m_deletes.end(), deletes.begin(), deletes.end());

    // What the download will still have to bring: everything of a whole
    // partition; elsewhere what the instrument does not hold unchanged.
    for (std::uint32_t i = 0; i < files.GetCount(); ++i) {
        const CLocalFilePtr file = files.GetAt(i);
        bool pending = true;
        if (!whole) {
            SFileMatch match;
            pending = !(GetFile(*p, file, match) && match.flags == SFileMatch::FOUND &&
                        !Contains(deletes, match.location));
        }
        if (pending) {
            const wxString bank = targets[i].bank >= 0 && targets[i].bank < 32
                                      ? p->GetInfo().banks[targets[i].bank].GetName()
                                      : wxString();
            m_pendingDownloads[file->GetFullPath()] =
                p->GetName() + (bank.empty() ? wxString() : " / " + bank) + " / " + file->GetFullName();
        }
    }
    // Each file goes into the bank its header names; a file whose header
    // names no bank at all goes into the bank of the folder that holds it.
    for (std::uint32_t i = 0; i < files.GetCount(); ++i) {
        std::int32_t bank = targets[i].bank;
        if (bank < 0 && headerBanks[i] == -1)
            bank = BankOfFolder(*p, wxFileName(files.GetAt(i)->GetFullPath()).GetDirs().Last());
        m_archiveFiles[partition][bank].Add(files.GetAt(i));
    }
    return RESULT_SUCCESS;
}

void CBackup::CollectLeftOut()
{
    // What the partitions take, by the names the archive gives the files.
    std::set<wxString> taken;
    for (const SBackupParams::SPartitionEntry& entry : m_params.partitions)
        for (const auto& [bank, files] : m_archiveFiles[entry.index])
            for (std::uint32_t i = 0; i < files.GetCount(); ++i)
                taken.insert(NameKey(EntryName(files.GetAt(i)->GetFullPath())));
    // What the unpacking wrote, never a listing of the working folder.
    for (const wxString& relative : m_writtenFiles) {
        const wxString written = m_folder.GetPath() + NativeSeparator() + relative;
        const wxString entry = EntryName(written);
        if (NameKey(entry) == NameKey(CBackupMeta::FILE_NAME) ||
            Kestor::FileSystem::IsClutterFile(wxFileName(written).GetFullName()) ||
            taken.count(NameKey(entry)))
            continue;
        const int slash = entry.Find('/');
        wxString why;
        if (slash == wxNOT_FOUND) {
            why = "it lies in no partition's folder";
        } else {
            const wxString top = entry.Left(static_cast<size_t>(slash));
            const std::int32_t partition = PartitionOfFolder(top);
            const bool restored = std::any_of(m_params.partitions.begin(), m_params.partitions.end(),
                                              [&](const SBackupParams::SPartitionEntry& e) {
                                                  return static_cast<std::int32_t>(e.index) == partition;
                                              });
            if (partition < 0)
                why = "\"" + Kestor::Zip::CArchive::ShowName(top) +
                      "\" is the folder of no partition of the instrument";
            else if (!restored)
                why = "the " + PartitionName(partition) + " partition is not restored from backups";
            else
                why = "its name or its folder's begins with a dot, which hides it";
        }
        m_leftOut.push_back("\"" + Kestor::Zip::CArchive::ShowName(entry) + "\": " + why);
    }
    std::sort(m_leftOut.begin(), m_leftOut.end());
}

void CBackup::CollectDeletes(std::uint32_t partition, bool whole, const std::vector<wxString>& archiveNames,
                             const LocationList&, LocationList& deletes)
{
    const CPartition* p = GetCommand().GetPartition(partition);
    if (!p)
        return;
    for (const auto& [location, file] : p->GetFileMap())
        if (whole || std::find(archiveNames.begin(), archiveNames.end(), file->meta.GetName()) == archiveNames.end())
            deletes.push_back(location);
}

void CBackup::PlanMoves(std::uint32_t partition, const std::vector<wxString>& archiveNames,
                        const LocationList& targets, LocationList& deletes)
{
    const CPartition* p = GetCommand().GetPartition(partition);
    if (!p)
        return;
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    const bool bankBound = product && product->GetPartitionByIndex(partition).m_locationBased;
    std::map<SFileLocation, SFileLocation> places;
    for (std::size_t i = 0; i < archiveNames.size(); ++i) {
        const SFileLocation& t = targets[i];
        CFile* twin = nullptr;
        if (p->FindFileByName(archiveNames[i], twin, false) != 0 || !twin)
            continue; // downloaded
        const SFileLocation c = twin->GetFileLocation();
        if (Contains(deletes, c) || t.bank < 0 || t.location < 0 || c == t)
            continue;
        if (bankBound && c.bank != t.bank) {
            // Files of bank-bound partitions never change banks: this one is
            // deleted and comes back from the archive.
            deletes.push_back(c);
            continue;
        }
        places[c] = t;
    }
    std::vector<SMove> swaps, moves;
    PlanPlaces(places, swaps, moves);
    auto nameAt = [&](const SFileLocation& l) {
        const CFile* file = p->FindFile(l);
        return p->GetName() + " / " + (file ? file->meta.GetName() : wxString("?"));
    };
    for (const SMove& s : swaps) {
        m_swapFirst.push_back(s.from);
        m_swapSecond.push_back(s.to);
        m_pendingMoves.push_back({nameAt(s.from) + ", " + nameAt(s.to), CMD_SWAP});
    }
    for (const SMove& m : moves) {
        m_moveSources.push_back(m.from);
        m_moveTargets.push_back(m.to);
        m_pendingMoves.push_back({nameAt(m.from), CMD_MOVE});
    }
}

void CBackup::PlanPlaces(const std::map<SFileLocation, SFileLocation>& targets, std::vector<SMove>& swaps,
                         std::vector<SMove>& moves)
{
    // Each place holds one staying file and receives at most one: the places
    // form chains that end in a free place, and cycles.
    std::map<SFileLocation, SFileLocation> incoming; // target -> source
    for (const auto& [from, to] : targets)
        if (from != to)
            incoming[to] = from;
    std::set<SFileLocation> seen;
    // Chains: start at a free target and walk back to the first source.
    for (const auto& [from, to] : targets) {
        if (from == to || targets.count(to))
            continue; // not the end of a chain
        SFileLocation free = to;
        SFileLocation source = from;
        for (;;) {
            moves.push_back({source, free});
            seen.insert(source);
            auto previous = incoming.find(source);
            if (previous == incoming.end() || seen.count(previous->second))
                break;
            free = source;
            source = previous->second;
        }
    }
    // Cycles: what is left; k places take k - 1 swaps, all with the first place.
    for (const auto& [from, to] : targets) {
        if (from == to || seen.count(from))
            continue;
        const SFileLocation anchor = from;
        seen.insert(anchor);
        for (SFileLocation next = to; next != anchor && !seen.count(next); next = targets.at(next)) {
            swaps.push_back({anchor, next});
            seen.insert(next);
        }
    }
}

// ---- results and failures -------------------------------------------------------------

void CBackup::NoteRestoreResult(const SCommandResult& result)
{
    if (result.outcome != OUTCOME_SUCCESS)
        return;
    if (result.kind == CMD_DOWNLOAD) {
        m_pendingDownloads.erase(result.localPath);
        return;
    }
    if (result.kind == CMD_SWAP || result.kind == CMD_MOVE) {
        auto it = std::find_if(m_pendingMoves.begin(), m_pendingMoves.end(),
                               [&](const SPending& p) { return p.kind == result.kind; });
        if (it != m_pendingMoves.end())
            m_pendingMoves.erase(it);
    }
}

wxString CBackup::DescribeUnfinishedRestore() const
{
    wxString text;
    if (!m_pendingDownloads.empty() || !m_leftOut.empty()) {
        text += "\n\nThese files of the backup archive were not restored:\n";
        for (const auto& [path, what] : m_pendingDownloads)
            text += "  " + what + "\n";
        for (const wxString& line : m_leftOut)
            text += "  " + line + "\n";
    }
    if (!m_pendingMoves.empty()) {
        text += "\n\nThese files may not be at the place the backup archive gives them:\n";
        for (const SPending& pending : m_pendingMoves)
            text += "  " + pending.what + "\n";
    }
    return text;
}

void CBackup::FailRestore(const wxString& reason)
{
    GetHost().SetStatusText(this, wxString::Format("Restore not completed: %s", reason));
    const wxString unfinished = DescribeUnfinishedRestore();
    if (!unfinished.empty())
        GetHost().ShowError(this, "The restore was not completed: " + reason + unfinished +
                                      "\nPlease restore the backup archive again.",
                            "Restore Failed");
    FinishFolder();
}

} // namespace Kestor::FileManager::Feature
