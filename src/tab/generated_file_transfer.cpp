// The transfer of a generated library to the instrument.
#include "tab/generated_file_transfer.h"

#include <algorithm>

#include <wx/filename.h>

#include "kestor/codec/sample_file_name.h"
#include "kestor/filemanager/file_manager.h"
#include "kestor/filemanager/local_file.h"
#include "kestor/filemanager/partition.h"
#include "kestor/protocolmanager/manager.h"

namespace {

using Kestor::FileManager::ICommand;
using Kestor::FileManager::SDownloadTarget;

constexpr char kSampleLibrary[] = "Samp Lib";
constexpr char kProgram[] = "Program";
constexpr char kDisconnected[] = "Instrument disconnected";
constexpr char kNotConnected[] = "Instrument is not connected";

// Drops the directory and the last extension only, so a dot inside a version survives: "dir/Name
// 1.2.ext" gives "Name 1.2", which is compared with the names on the instrument.
wxString BaseName(const wxString& path)
{
    return wxFileName(path).GetName();
}

// Results and report kinds number their failures the other way round: result 2 (cancelled) becomes
// kind 1, and anything else becomes kind 2 (failed). Success must be handled before the call,
// since 0 would come out as failed too.
int KindOf(int result)
{
    return result == 2 ? 1 : 2;
}

} // namespace

CGeneratedFileTransfer::CGeneratedFileTransfer(IDownloader& owner) : m_downloader(owner) {}

void CGeneratedFileTransfer::SetFileManager(Kestor::ProtocolManager::CManager* manager)
{
    // An operation of the instrument that went is told before the next one comes.
    FinishDetached();
    m_manager = manager;
    if (!m_manager)
        return;
    const uint32_t count = m_manager->GetPartitionCount();
    for (uint32_t i = 0; i < count; ++i) {
        Kestor::FileManager::CPartition* partition = m_manager->GetPartition(i);
        if (partition && partition->GetName() == kProgram) {
            partition->SetActive(true);
            break;
        }
    }
    // The index is looked up by name because the later space checks, searches and deletes address
    // the partition by its number.
    for (uint32_t i = 0; i < count; ++i) {
        wxString name;
        m_manager->GetPartitionName(name, i);
        if (name == kSampleLibrary) {
            m_sampPartition = i;
            // The file manager keeps it up to date from the start (its free
            // space and its files), whether or not a librarian view shows it:
            // the space check, the older copy and the selection read it.
            if (Kestor::FileManager::CPartition* partition = m_manager->GetPartition(i))
                partition->SetActive(true);
            break;
        }
    }
}

// Only marks a running operation; the report waits for OnCommandResult or FinishDetached. The
// state is kept until then, because ReportDetached takes the name of the failed step from it. When
// idle there is nothing to tell, so no mark is set.
void CGeneratedFileTransfer::Detach()
{
    m_manager = nullptr;
    if (m_state != kIdle)
        m_detached = true;
}

void CGeneratedFileTransfer::FinishDetached()
{
    if (m_detached)
        ReportDetached();
}

void CGeneratedFileTransfer::ReportDetached()
{
    m_detached = false;
    const char* operation = "Download";
    // The wording follows the step that was running: the three delete states say "Delete",
    // selecting and reading back say "Select", and the remaining ones, downloading and moving into
    // the slot, keep "Download".
    switch (m_state) {
    case kDeleteThenDownload:
    case kDeleting:
    case kDeletingOlder: operation = "Delete"; break;
    case kSelecting:
    case kReadingBack: operation = "Select"; break;
    case kIdle: return;
    default: break;
    }
    Report(2, wxString(operation) + " failed: " + kDisconnected);
}

uint32_t CGeneratedFileTransfer::ReportNotConnected(const char* operation)
{
    Report(2, wxString(operation) + " failed: " + kNotConnected);
    return kFailed;
}

bool CGeneratedFileTransfer::CanTransfer() const
{
    return m_manager && m_manager->IsConnected();
}

// The single exit of every operation. State, older copy and detach mark are cleared before the
// owner is called, so the owner sees an idle transfer inside OnDownloadDone. Callers must not
// count on m_older or m_state afterwards.
void CGeneratedFileTransfer::Report(int kind, const wxString& text)
{
    m_state = kIdle;
    m_detached = false;
    m_older = SFileLocation();
    m_intoOlderSlot = false;
    ++m_reports;
    m_downloader.OnDownloadDone(kind, text);
}

void CGeneratedFileTransfer::ShowMessage(const wxString& caption, const wxString& text)
{
    if (m_hooks.showMessage)
        m_hooks.showMessage(caption, text);
}

// Expects the UI to be locked by the caller's operation: the lock is lifted for the dialog and set
// again right after it, before the answer is looked at. Without a chooser or a manager it counts
// as declined, and so does a confirmed but empty choice.
CGeneratedFileTransfer::EChoice CGeneratedFileTransfer::ChooseDeletes(uint32_t partition, int32_t missingBlocks,
                                                                      bool browse, LocationList& chosen,
                                                                      const char* operation)
{
    if (!m_hooks.chooseDeletes || !m_manager)
        return EChoice::kDeclined;
    // Detach may run while the dialog is open. If a delete had led here, the state is not idle and
    // the loss may already be reported through FinishDetached; if the transfer was idle, Detach
    // leaves no mark and nobody else would tell. Comparing the counter before and after separates
    // the two, so the owner hears of it once.
    const uint32_t reports = m_reports;
    if (m_hooks.enableUI)
        m_hooks.enableUI(true);
    const bool confirmed = m_hooks.chooseDeletes(*m_manager, partition, missingBlocks, browse, chosen);
    if (m_hooks.enableUI)
        m_hooks.enableUI(false);
    if (!m_manager) {
        // The instrument went while the dialog was open: its answer deletes
        // nothing, and the operation ends once (unless that was told already).
        if (reports == m_reports)
            Report(2, wxString(operation) + " failed: " + kDisconnected);
        return EChoice::kGone;
    }
    return confirmed && !chosen.empty() ? EChoice::kDelete : EChoice::kDeclined;
}

const Kestor::FileManager::CPartition* CGeneratedFileTransfer::SamplePartition() const
{
    return m_manager ? m_manager->GetPartition(m_sampPartition) : nullptr;
}

// Names only the sample partition and leaves the other two parts at -1, so the target is not tied
// to the slot of an existing file.
CGeneratedFileTransfer::SFileLocation CGeneratedFileTransfer::AnyPlace() const
{
    return SFileLocation(static_cast<int32_t>(m_sampPartition), -1, -1);
}

// Picks one of the three ways to replace an older copy. An exact name is looked for first, another
// version only when there is none, and found then holds the place of whichever matched. With
// neither, the file goes to any place through the plain space check of DownloadFiles.
uint32_t CGeneratedFileTransfer::Download(const wxString& path)
{
    if (!m_manager)
        return ReportNotConnected("Download");
    if (!m_manager->IsIdle()) {
        Report(2, "Download failed: Instrument is busy");
        ShowMessage("Download Failed", "Unable to download the generated file: Instrument is busy");
        return kFailed;
    }
    m_fileName = path;
    m_older = SFileLocation();
    m_intoOlderSlot = false;
    SFileLocation found = AnyPlace();
    const bool sameName = FindSameName(path, found);
    if (!sameName && !FindOtherVersion(path, found)) {
        m_location = AnyPlace();
        return DownloadFiles(m_fileName, m_location);
    }
    // The new library keeps the older copy's slot only when it keeps the bank.
    Kestor::FileManager::CLocalFilePtr local = Kestor::FileManager::CLocalFile::Create(path);
    const Kestor::FileStream::CMetaData* meta = local->GetMetaData();
    // Without metadata the bank is unknown and counts as different, so the old slot is not reused.
    const bool sameBank = meta && meta->GetBank() == found.bank;
    if (sameName && sameBank) {
        // Replaced in its slot by the download itself.
        m_location = found;
        return DownloadFiles(m_fileName, m_location);
    }
    // Kept for the path that deletes first: OnCommandResult passes it to DownloadFiles once the
    // delete has succeeded.
    m_location = sameBank ? found : AnyPlace();
    // The space, before anything is deleted or sent; the older copy counts as freed.
    Kestor::FileManager::SSpaceCheck space;
    const uint32_t check = m_manager->CheckFreeSpace(local, SDownloadTarget(AnyPlace()), true, space);
    if (check != ICommand::SUCCESS && check != ICommand::PARTITION_FULL) {
        Report(2, "Download failed: " + m_manager->GetResultText(check));
        return kFailed;
    }
    // A same-named copy in another bank does not take this way even when there is room, because
    // FindSameName could not tell the two apart by name afterwards. It is deleted first instead.
    if (check == ICommand::SUCCESS && !sameName) {
        // Room for both: the older copy stays until the new library has arrived.
        m_older = found;
        m_intoOlderSlot = sameBank;
        // The target is any place and not m_location, since the older copy still holds its slot at
        // this moment; MoveIntoOlderSlot brings the library there later.
        return QueueDownload(AnyPlace());
    }
    // A same-named copy is counted as freed by the check already.
    uint32_t olderBlocks = 0;
    if (!sameName)
        if (const Kestor::FileManager::CPartition* partition = SamplePartition())
            if (const Kestor::FileManager::CFile* file = partition->FindFile(found))
                olderBlocks = partition->GetHeldBlocks(*file);
    // Blocks still lacking once the older copy is gone. With 30 missing and 12 held by the older
    // copy, 18 are left for the user to free; with 40 held the result is 0. The comparison comes
    // before the subtraction because the values are unsigned and 30 - 40 would wrap to a huge
    // number.
    const uint32_t missing =
        check == ICommand::SUCCESS || space.missingBlocks <= olderBlocks ? 0 : space.missingBlocks - olderBlocks;
    if (missing == 0)
        return QueueDeletes(LocationList{found}, kDeleteThenDownload);
    const uint32_t partition = found.partition < 0 ? m_sampPartition : uint32_t(found.partition);
    // The older copy travels as the extra location, so it is deleted only if the user agrees to
    // free the rest; declining leaves it in place.
    return OfferDeletes(partition, static_cast<int32_t>(missing), LocationList{found});
}

// Also the second half of a delete-first transfer, so the space is measured again after the
// delete. If it still falls short, the dialog comes up again with the new number of missing
// blocks.
uint32_t CGeneratedFileTransfer::DownloadFiles(const wxString& path, const SFileLocation& location)
{
    if (!m_manager)
        return ReportNotConnected("Download");
    Kestor::FileManager::CLocalFileCollection files;
    files.AddFile(path);
    Kestor::FileManager::SSpaceCheck space;
    const SDownloadTarget target(location);
    const uint32_t check = m_manager->CheckFreeSpace(files.GetAt(0), target, true, space);
    if (check != ICommand::SUCCESS && check != ICommand::PARTITION_FULL) {
        Report(2, "Download failed: " + m_manager->GetResultText(check));
        return kFailed;
    }
    if (check != ICommand::SUCCESS) {
        const uint32_t partition = location.partition < 0 ? m_sampPartition : uint32_t(location.partition);
        return OfferDeletes(partition, static_cast<int32_t>(space.missingBlocks), {});
    }
    return QueueDownload(location);
}

uint32_t CGeneratedFileTransfer::OfferDeletes(uint32_t partition, int32_t missingBlocks, const LocationList& extra)
{
    LocationList chosen;
    switch (ChooseDeletes(partition, missingBlocks, false, chosen, "Download")) {
    case EChoice::kGone: return kFailed;
    case EChoice::kDeclined: Report(2, "Sample memory is full"); return kDeclined;
    case EChoice::kDelete: break;
    }
    // The user may have picked the older copy in the dialog as well; the search keeps it from
    // being listed twice in one delete command.
    for (const SFileLocation& location : extra)
        if (std::find(chosen.begin(), chosen.end(), location) == chosen.end())
            chosen.push_back(location);
    // The download is tried again, with a new space check, once the delete is done.
    return QueueDeletes(chosen, kDeleteThenDownload);
}

// Needs a manager, which the callers have checked. The state changes only when the command was
// accepted: a refusal is reported at once and leaves no result to wait for.
uint32_t CGeneratedFileTransfer::QueueDeletes(const LocationList& locations, EState next)
{
    const uint32_t code = m_manager->Delete(locations);
    if (code != ICommand::SUCCESS) {
        Report(2, "Delete failed: " + m_manager->GetResultText(code));
        return kFailed;
    }
    m_state = next;
    return kQueued;
}

uint32_t CGeneratedFileTransfer::QueueDownload(const SFileLocation& location)
{
    Kestor::FileManager::CLocalFileCollection files;
    files.AddFile(m_fileName);
    const uint32_t code = m_manager->Download(SDownloadTarget(location), files, ICommand::REPLACE_EXISTING);
    if (code == ICommand::SUCCESS) {
        m_state = kDownloading;
        return kQueued;
    }
    // Nothing was queued, so no result will arrive to drive the next step. Calling OnDownloaded(0)
    // directly still runs the removal of the older copy and the selection; the answer stays
    // kUpToDate even if those steps queue commands or report a failure.
    if (code == ICommand::UP_TO_DATE) {
        OnDownloaded(0);
        return kUpToDate;
    }
    Report(2, "Download failed: " + m_manager->GetResultText(code));
    return kFailed;
}

uint32_t CGeneratedFileTransfer::BrowseAndDelete()
{
    if (!m_manager)
        return ReportNotConnected("Browse");
    if (!m_manager->IsIdle()) {
        Report(2, "Browse failed: Instrument is busy");
        ShowMessage("Browse Failed", "Instrument is busy");
        return kFailed;
    }
    LocationList chosen;
    // Zero missing blocks and the browse flag tell the chooser that no space is demanded. The
    // deletes end in kDeleting, which reports and sends nothing afterwards.
    switch (ChooseDeletes(m_sampPartition, 0, true, chosen, "Delete")) {
    case EChoice::kGone: return kFailed;
    case EChoice::kDeclined: Report(2, "Browse/Delete Cancel"); return kDeclined;
    case EChoice::kDelete: break;
    }
    return QueueDeletes(chosen, kDeleting);
}

// Drives the state machine: each result belongs to the step in m_state, which either queues the
// next step or reports. A detached operation is ended first, because the steps below would need
// the manager.
void CGeneratedFileTransfer::OnCommandResult(int result)
{
    if (m_detached) {
        // The last result of an instrument that went.
        ReportDetached();
        return;
    }
    // This notice comes in addition to the final report; when idle, a cancelled result has no
    // operation to belong to and is passed over.
    if (m_state != kIdle && result == 2)
        m_downloader.OnDownloadCancelled();
    switch (m_state) {
    case kDeleteThenDownload:
        // A delete that failed or was cancelled ends the transfer: the file
        // would not fit, or the old copy would stay beside the new one.
        if (result == 0)
            DownloadFiles(m_fileName, m_location);
        else
            Report(KindOf(result), "Delete failed");
        break;
    case kDownloading: OnDownloaded(result); break;
    case kSelecting: Report(result == 0 ? 0 : 2, result == 0 ? "Success" : "SetFocus failed"); break;
    case kDeleting: Report(result == 0 ? 0 : 2, result == 0 ? "Success" : "Delete failed"); break;
    case kDeletingOlder:
        // The new library is on the instrument; an older copy that could not
        // be deleted stays beside it, and the user is told.
        if (result == 0)
            MoveIntoOlderSlot();
        else
            Report(KindOf(result), "Delete failed");
        break;
    case kMovingIntoSlot:
        // A library that could not take the older slot is selected where it is.
        if (result == 2)
            Report(1, "Download failed");
        else
            ReadBack();
        break;
    case kReadingBack:
        // Without the instrument's record the library is there all the same.
        SelectDownloaded();
        break;
    default: break;
    }
}

void CGeneratedFileTransfer::OnDownloaded(int result)
{
    if (result != 0) {
        Report(KindOf(result), "Download failed");
        return;
    }
    AfterArrival();
}

void CGeneratedFileTransfer::AfterArrival()
{
    if (!m_manager) {
        ReportNotConnected("Select");
        return;
    }
    // A negative partition means that no older copy waits for deletion, as after a replacement in
    // the slot or a delete-first transfer, so the next step is the read-back.
    if (m_older.partition < 0) {
        ReadBack();
        return;
    }
    const uint32_t code = m_manager->Delete(LocationList{m_older});
    if (code != ICommand::SUCCESS) {
        Report(2, "Delete failed: " + m_manager->GetResultText(code));
        return;
    }
    m_state = kDeletingOlder;
}

void CGeneratedFileTransfer::MoveIntoOlderSlot()
{
    SFileLocation arrived = AnyPlace();
    // The slot and the flag are copied out before the members are cleared, as the move below still
    // needs them.
    const SFileLocation slot = m_older;
    const bool intoSlot = m_intoOlderSlot;
    m_older = SFileLocation();
    m_intoOlderSlot = false;
    // The library was sent to any place, so its real location has to be found by name. The move is
    // skipped when the bank changed, when the file cannot be found or when it already sits in the
    // slot.
    if (!m_manager || !intoSlot || !FindSameName(m_fileName, arrived) || arrived == slot) {
        ReadBack();
        return;
    }
    if (m_manager->Move(LocationList{arrived}, LocationList{slot}) != ICommand::SUCCESS) {
        // It stays where it arrived.
        ReadBack();
        return;
    }
    m_state = kMovingIntoSlot;
}

// An optional step: if the file is not found or the request is not accepted, control goes straight
// on to the selection. Otherwise the selection waits for the result in kReadingBack.
void CGeneratedFileTransfer::ReadBack()
{
    SFileLocation arrived = AnyPlace();
    if (!m_manager || !FindSameName(m_fileName, arrived)) {
        SelectDownloaded();
        return;
    }
    Kestor::ProtocolManager::SInvalidateEntry entry;
    entry.location = arrived;
    if (!m_manager->Invalidate({entry})) {
        SelectDownloaded();
        return;
    }
    m_state = kReadingBack;
}

void CGeneratedFileTransfer::SelectDownloaded()
{
    if (!m_manager) {
        ReportNotConnected("Select");
        return;
    }
    if (m_manager->GetFileTransferVersion() <= 3) {
        Report(0, "Success, but no focus since not supported");
        return;
    }
    // Searched afresh, because a move or a read-back may have changed where the file is listed
    // since it arrived.
    SFileLocation found = AnyPlace();
    if (!FindSameName(m_fileName, found)) {
        Report(2, "Select failed: Cannot find downloaded instrument");
        return;
    }
    // Set before the command goes out; if SetFocus is refused, Report puts the state back to idle.
    m_state = kSelecting;
    const uint32_t code = m_manager->SetFocus(found);
    if (code != ICommand::SUCCESS)
        Report(2, "Select failed: " + m_manager->GetResultText(code));
}

// Returns the first match in the map's order. On failure the location is left as the caller set
// it, which lets callers start from AnyPlace.
bool CGeneratedFileTransfer::FindSameName(const wxString& path, SFileLocation& location) const
{
    const Kestor::FileManager::CPartition* partition = SamplePartition();
    if (!partition)
        return false;
    const wxString name = BaseName(path);
    for (const auto& [where, file] : partition->GetFileMap()) {
        if (file && file->meta.GetName() == name) {
            location = where;
            return true;
        }
    }
    return false;
}

bool CGeneratedFileTransfer::FindOtherVersion(const wxString& path, SFileLocation& location) const
{
    const Kestor::FileManager::CPartition* partition = SamplePartition();
    if (!partition)
        return false;
    // A name without a version tail has no other version.
    wxString main, sub, aux;
    int major = -1, minor = -1;
    Kestor::Codec::SplitSampleFileName(BaseName(path), main, sub, aux, major, minor);
    if (major < 0 || minor < 0)
        return false;
    for (const auto& [where, file] : partition->GetFileMap()) {
        if (!file)
            continue;
        wxString fileMain, fileSub, fileAux;
        int fileMajor = -1, fileMinor = -1;
        Kestor::Codec::SplitSampleFileName(file->meta.GetName(), fileMain, fileSub, fileAux, fileMajor, fileMinor);
        if (fileMajor < 0 || fileMinor < 0)
            continue;
        // All three name parts and the major number must agree, while the minor number only has to
        // share its tens: 12 matches 17 (both give 1) but not 20 (gives 2), and 3 matches 7 (both
        // give 0).
        if (fileMain == main && fileSub == sub && fileAux == aux && fileMajor == major &&
            (fileMinor == minor || fileMinor / 10 == minor / 10)) {
            location = where;
            return true;
        }
    }
    return false;
}
