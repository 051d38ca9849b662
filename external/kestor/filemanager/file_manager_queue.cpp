// The file manager's run step: the main queue runs one entry at a time, each
// answer of the client updating the partition records, telling the listener
// and running the next entry; and the upload served from the file cache.
#include "kestor/filemanager/file_manager.h"

#include "kestor/base/file_system.h"
#include "kestor/base/safe_file_writer.h"
#include "kestor/filemanager/file_names.h"
#include "kestor/filestream/container_streams.h"
#include "kestor/filestream/stream_errors.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/time.h>

#include <chrono>

namespace Kestor::FileManager {

using Kestor::Protocol::FileTransfer::CFileTransfer;
using Queue::As;
using Queue::CEntry;

namespace {

// Uploaded and downloaded files above this size are re-shown while they move.
constexpr std::uint32_t LARGE_FILE = 131072;

// The steady clock does not follow changes of the system time, so setting the computer's clock
// neither holds back nor hurries the updates. Its start is arbitrary: only differences between two
// readings mean anything.
std::int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The stopwatch that limits the files' percent updates to one a second: one
// for the whole program, started on its first use.
struct SFileStopwatch {
    // A function pointer rather than a direct call, so that SetStopwatchClock can put another time
    // source in.
    std::int64_t (*clock)() = &SteadyMs;
    bool started = false;
    std::int64_t last = 0;

    // Tells whether more than 1000 ms have passed since the last lap that counted. The first call
    // just starts the watch and returns false. With a first call at 5000, a call at 6000 is still
    // refused, one at 6001 returns true and becomes the new start. Refused calls leave the start
    // alone, so frequent callers still get their turn.
    bool Lap()
    {
        const std::int64_t now = clock();
        if (!started) {
            started = true;
            last = now;
            return false;
        }
        if (now - last <= 1000)
            return false;
        last = now;
        return true;
    }
} g_fileStopwatch;

} // namespace

// The whole stopwatch is replaced, not just its clock: a start time read from the old clock must
// not be compared with readings of the new one. A null clock brings back the steady clock, and the
// next Lap starts afresh.
void CFileManager::SetStopwatchClock(std::int64_t (*clock)())
{
    g_fileStopwatch = SFileStopwatch();
    if (clock)
        g_fileStopwatch.clock = clock;
}

void CFileManager::ShowLargeFile(std::int32_t partition, CFile* file)
{
    // A null file is accepted, so callers can hand on what FindFile gave them. The limit itself is
    // not large: 131072 bytes stay quiet, 131073 are shown.
    if (file && file->meta.GetSize() > LARGE_FILE)
        m_listeners.NotifyFile(partition, *file);
}

// ---- the run step ---------------------------------------------------------------

void CFileManager::RunQueue()
{
    // The abort is taken up once, and before the test of the lock and the queue, so that it
    // reaches HandleError even while the manager is locked. The running entry is freed first.
    if (m_abort) {
        m_abort = false;
        m_current.reset();
        HandleError();
        return;
    }
    if (m_locked || !m_queue)
        return;
    bool cancelled = false;
    // Between two steps of a queue without block transfers the listener may
    // cancel (transfers ask while their data moves).
    if (!m_queue->IsNew() && !m_progress->HasBlockWork()) {
        Queue::SProgressInfo progress;
        m_progress->UpdateIdle(m_queue->GetCurrentPartition(), progress);
        // The recovery test stands behind the question on purpose: the listener still hears of the
        // step during a recovery, but its answer cannot cancel the recovery itself.
        cancelled = m_listeners.QueryCancel(static_cast<std::int32_t>(m_queue->GetCurrentPartition()),
                                            CMD_QUEUE_STEP, progress) &&
                    !m_queue->IsRecovery();
    }
    // The finished entry is freed here and not on its completion, because EntryDone still reads
    // it. Completions reach this line through CompleteEntry, so a caller up the stack must not use
    // a reference to the entry after such a call returns.
    m_current.reset();
    // The recovery that follows a cancel keeps the queue's word.
    if (m_queue->IsNew() && !m_queue->IsRecovery())
        m_cancelled = false;
    if (cancelled) {
        // The flag is set before HandleError, so that whatever HandleError starts already finds
        // the queue marked as cancelled.
        m_cancelled = true;
        m_errorText = "Operation was cancelled by user";
        m_listeners.NotifyMessage(MSG_ERROR, "Cancelled");
        HandleError();
        return;
    }
    if (m_queue->IsEmpty()) {
        // The queue has run dry. The state goes idle before any listener is told.
        m_state = ST_IDLE;
        if (!m_queue->IsNew()) {
            // A queue that has run steps gets a closing report of 100 percent. The answer to this
            // question is ignored, as nothing is left to cancel.
            Queue::SProgressInfo done;
            done.percent = done.overall = 100.0;
            m_listeners.QueryCancel(static_cast<std::int32_t>(m_queue->GetCurrentPartition()), CMD_QUEUE_STEP,
                                    done);
        }
        // The queue is dropped before the listeners hear "Ready", so one that answers by starting
        // new work does not meet the finished queue.
        DropQueue();
        m_listeners.NotifyMessage(MSG_READY, "Ready");
        return;
    }
    if (m_queue->IsNew())
        m_listeners.NotifyMessage(m_queue->HasDownloads() ? MSG_BUSY_DOWNLOAD : MSG_BUSY, "Busy");
    if (!m_queue)
        return; // a listener started over
    // The entry leaves the queue but is owned by m_current until the next run step: its local
    // file, stream and record must outlive the request, which the client answers later. The result
    // of SendEntry needs no look, since its failure paths have already reported the error.
    m_current = m_queue->PopFront();
    SendEntry(*m_current);
}

// Turns one entry into a client request. Each request sets m_state before the client is called,
// because the completion handlers compare it and drop an answer that does not fit. True means that
// the request is under way or was completed on the spot; false means that the failure has already
// been reported.
bool CFileManager::SendEntry(CEntry& entry)
{
    const SFileLocation l = entry.GetLocation();
    CPartition* partition = GetPartition(static_cast<std::uint32_t>(l.partition));
    int sent = 0;
    const char* name = Queue::KindName(entry.GetKind());
    switch (entry.GetKind()) {
    case Queue::BEGIN:
        m_state = ST_BEGIN;
        // Begins nest, and the client sees just the outermost pair. Of two begins, the first is
        // sent and raises the depth from 0 to 1, the second is answered here and raises it to 2.
        // The first end then lowers it to 1 without a request, and the second, finding 1, is sent.
        if (partition && partition->GetBeginDepth() > 0) {
            // This completes the entry and may run further ones before it returns, so the entry
            // can be gone by then; hence the return at once.
            OnBeginSent(0, l.partition, wxString());
            return true;
        }
        sent = m_client->Begin(l.partition);
        break;
    case Queue::END:
        m_state = ST_END;
        // An end for an unknown partition or for one at depth 0 also counts as done, and OnEndSent
        // leaves a depth of 0 as it is.
        if (!partition || partition->GetBeginDepth() != 1) {
            OnEndSent(0, l.partition, wxString());
            return true;
        }
        sent = m_client->End(l.partition);
        break;
    case Queue::PART_STATE:
        // The state alone is enough while the file list still holds. A stale partition needs its
        // files listed again, so the entry is sent as the larger request.
        if (!partition || !partition->IsStale()) {
            m_state = ST_PART_STATE;
            sent = m_client->QueryPartitionState(l.partition);
            break;
        }
        // The error text at the end should name the request that was really made.
        name = Queue::KindName(Queue::PART_STATE_AND_FILE_LIST);
        [[fallthrough]];
    case Queue::PART_STATE_AND_FILE_LIST:
        m_state = ST_PART_STATE_FILES;
        sent = m_client->QueryPartitionStateAndFiles(l.partition);
        break;
    case Queue::DOWNLOAD: {
        const CLocalFilePtr& file = As<Queue::CDownload>(entry).GetLocalFile();
        std::int32_t code = 0;
        Kestor::FileStream::CVeskFileInputStreamBase* stream = file->GetStream(&code, true);
        // An error code or a missing stream is enough to fail the entry before anything is sent.
        if (code != 0 || !stream) {
            const wxString error = Kestor::FileStream::StreamErrorText(static_cast<std::uint32_t>(code));
            OnError("Download failed: Unable to open " + file->GetFullPath() + " (" + error + ")",
                    "Unable to open " + file->GetFullPath() + ": " + error);
            return false;
        }
        // The stream belongs to the local file and may have been read before, so it is set back to
        // the start.
        stream->Seek(0);
        // The location and the name are changed in a record made for this request, which leaves
        // the local file's own name as it is.
        CFile record(*file->GetMetaData());
        record.SetFileLocation(l);
        wxString remoteName = record.meta.GetName();
        // Each flag acts for itself. With both set, the suffix comes off first and the characters
        // are filtered afterwards.
        if (partition && partition->GetFlag(CPartition::FLAG_NAMES_MAY_REPEAT))
            remoteName = Util::StripNameSuffix(remoteName);
        if (partition && partition->GetFlag(CPartition::FLAG_PLAIN_NAMES))
            remoteName = Util::FilterNameCharacters(remoteName);
        record.meta.SetName(remoteName);
        m_state = ST_DOWNLOAD;
        sent = m_client->Download(record, *stream);
        break;
    }
    case Queue::UPLOAD_TEMP_FILE: {
        auto& upload = As<Queue::CUploadTempFile>(entry);
        // On a hit nothing is sent to the client: the answer comes from the cache through
        // OnCacheCopyDone. On a miss the state may have been changed on the way, which the
        // ordinary upload below puts right by setting its own.
        if (TryUploadFromCache(upload))
            return true;
        // The record must be in place before the stream is made, since the stream is given a
        // pointer to the metadata inside it.
        upload.SetFile(CFile(l));
        const wxString path = upload.GetTempFile()->GetFullPath();
        auto stream =
            std::make_unique<Kestor::FileStream::CBINFileOutputStream>(path, &upload.GetFile()->meta, 1);
        if (!stream->IsOk()) {
            // A reason from the system means that the computer's disk refused the file, and the
            // entry completes as a local file error. Without one, the stream's own error is told
            // through OnError instead.
            if (const int reason = stream->GetSystemError(); reason != 0) {
                // The computer's disk (a folder gone, full, read-only): the file and the system's reason.
                CompleteEntry(1, CMD_UPLOAD, l,
                              "Unable to open file " + path + ": " +
                                  Kestor::FileSystem::WriteErrorText(reason),
                              wxString(), true);
                return false;
            }
            const wxString error = Kestor::FileStream::StreamErrorText(stream->GetError());
            OnError("Upload failed: Unable to open file " + path,
                    "Unable to open file " + path + ": " + error);
            return false;
        }
        // The file is complete only when it reads back as it came.
        stream->ReadBackOnClose();
        // The entry takes over the stream, which must stay open until OnUploadCompleted closes it.
        upload.SetStream(std::move(stream));
        m_state = ST_UPLOAD;
        sent = m_client->Upload(l, *upload.GetFile(), *upload.GetStream());
        break;
    }
    // Whoever queued this entry supplied both record and stream. The cache is not asked, and on
    // completion the stream is neither closed here nor any file renamed.
    case Queue::UPLOAD_STREAM: {
        auto& upload = As<Queue::CUploadStream>(entry);
        m_state = ST_UPLOAD;
        sent = m_client->Upload(l, *upload.GetFile(), *upload.GetStream());
        break;
    }
    case Queue::DELETE:
        m_state = ST_DELETE;
        sent = m_client->DeleteFile(l);
        break;
    case Queue::CONVERT:
        m_state = ST_CONVERT;
        sent = m_client->ConvertFile(l);
        break;
    case Queue::ERASE:
        m_state = ST_ERASE;
        // The number of blocks can be smaller than when the entry was queued, because
        // OnEraseCompleted takes off what an earlier erase has already reclaimed.
        sent = m_client->Erase(l.partition, As<Queue::CErase>(entry).GetBlocks());
        break;
    case Queue::FORMAT:
        m_state = ST_FORMAT;
        sent = m_client->EraseAll(l.partition);
        break;
    case Queue::SWAP:
        m_state = ST_SWAP;
        sent = m_client->SwapFiles(l, As<Queue::CSwap>(entry).GetTarget());
        break;
    case Queue::MOVE:
        m_state = ST_MOVE;
        sent = m_client->MoveFile(l, As<Queue::CMove>(entry).GetTarget());
        break;
    case Queue::RENAME:
        m_state = ST_RENAME;
        sent = m_client->RenameFile(l, As<Queue::CRename>(entry).GetName());
        break;
    case Queue::GET_DEPENDENCY:
        m_state = ST_GET_DEPENDENCY;
        sent = m_client->GetDependency(l);
        break;
    case Queue::SET_DEPENDENCY:
        m_state = ST_SET_DEPENDENCY;
        sent = m_client->SetDependency(l, As<Queue::CSetDependency>(entry).GetDependencies());
        break;
    case Queue::INVALIDATE_ENABLE:
        m_state = ST_INVALIDATE_ENABLE;
        sent = m_client->InvalidateEnable(l.partition, As<Queue::CInvalidateEnable>(entry).GetEnable() != 0);
        break;
    case Queue::SET_FOCUS:
        m_state = ST_SET_FOCUS;
        sent = m_client->SetFocus(l);
        break;
    case Queue::GET_FOCUS:
        m_state = ST_GET_FOCUS;
        sent = m_client->GetFocus(l.partition);
        break;
    case Queue::SET_CATEGORY:
        m_state = ST_SET_CATEGORY;
        sent = m_client->SetCategory(l, As<Queue::CSetCategory>(entry).GetCategory());
        break;
    case Queue::FILE_INFO:
        m_state = ST_FILE_INFO;
        sent = m_client->QueryFileInfo(l);
        break;
    case Queue::COPY:
        m_state = ST_COPY;
        sent = m_client->CopyFile(l, As<Queue::CCopy>(entry).GetTarget());
        break;
    default:
        // A kind without a request goes through the common error path below, with m_state left
        // untouched.
        sent = CFileTransfer::REQ_ERROR;
        break;
    }
    // Zero means that the client took the request; its outcome arrives later in one of the
    // handlers below.
    if (sent == 0)
        return true;
    OnError(wxString::Format("Unable to execute %s: %s", name, CFileTransfer::StatusText(sent)), wxString());
    return false;
}

// ---- completions ----------------------------------------------------------------

void CFileManager::CompleteEntry(int result, std::uint32_t commandKind, const SFileLocation& location,
                                 const wxString& detail, const wxString& localPath, bool local)
{
    // The local flag sharpens a failure but cannot make one: with result 0 the outcome is still
    // taken from the result.
    const std::uint32_t outcome = local && result != 0 ? OUTCOME_LOCAL_FILE_ERROR : OutcomeOf(result);
    const wxString text = GetCommandText(commandKind, outcome, detail);
    // The listeners hear of the command before the partition records change and before the next
    // entry starts.
    m_listeners.NotifyCommandCompleted(commandKind, outcome, location, text, localPath);
    if (outcome == OUTCOME_SUCCESS) {
        // EntryDone has to come first: it reads the running entry, which RunQueue frees, and may
        // put a follow-up at the front of the queue, which RunQueue then takes next.
        EntryDone();
        RunQueue();
        return;
    }
    // A cancel is not an error, so it leaves the error text alone and sends no error message.
    if (outcome == OUTCOME_CANCELLED) {
        HandleError();
        return;
    }
    // A failure during a recovery is not shown here, so the text of the error that led to the
    // recovery is not overwritten by a later one.
    if (!(m_queue && m_queue->IsRecovery())) {
        m_errorText = text;
        m_listeners.NotifyMessage(MSG_ERROR, text);
    }
    HandleError();
}

void CFileManager::CompletePartitionEntry(int result, std::uint32_t commandKind, const wxString& detail,
                                          const wxString& localPath)
{
    // For answers that concern the partition as a whole: the location names the partition alone,
    // or -1 when no entry is running.
    const std::int32_t partition = m_current ? m_current->GetLocation().partition : -1;
    CompleteEntry(result, commandKind, SFileLocation(partition), detail, localPath);
}

// Brings the partition records up to date after a success. Where they cannot be worked out from
// the entry, the partition is marked stale or a file query is put at the front of the queue, to
// run before the entries that wait.
void CFileManager::EntryDone()
{
    // The listeners were called just before and may have started over, so the entry or the queue
    // can be gone.
    if (!m_current || !m_queue)
        return;
    CEntry& e = *m_current;
    const SFileLocation l = e.GetLocation();
    CPartition* p = GetPartition(static_cast<std::uint32_t>(l.partition));
    switch (e.GetKind()) {
    case Queue::DOWNLOAD:
        if (!p)
            break;
        // A file that ended up elsewhere than the entry says makes the list unreliable as a whole.
        // If it is where it was expected, asking for that one file is enough.
        if (!(As<Queue::CDownload>(e).GetResultLocation() == l))
            p->SetStale();
        else
            m_queue->PushFront(std::make_unique<Queue::CFileInfo>(l));
        if (CFile* file = p->FindFile(l)) {
            file->SetTransferState(CFile::TRANSFER_COMPLETED);
            ShowLargeFile(l.partition, file);
        }
        break;
    case Queue::CONVERT:
        // The conversion may change what is known of the file, so it is asked for again before the
        // next entry runs.
        m_queue->PushFront(std::make_unique<Queue::CFileInfo>(l));
        break;
    case Queue::SET_DEPENDENCY:
        // The list that was sent is entered as valid at once, without reading it back from the
        // instrument.
        if (p)
            p->SetDependencies(l, CFile::DEPS_VALID, As<Queue::CSetDependency>(e).GetDependencies());
        m_queue->PushFront(std::make_unique<Queue::CFileInfo>(l));
        break;
    case Queue::FORMAT:
    case Queue::GET_FOCUS:
        // Stale has a delayed effect: a later PART_STATE entry sees it in SendEntry and asks for
        // the file list too.
        if (p)
            p->SetStale();
        break;
    case Queue::GET_DEPENDENCY: {
        const auto& get = As<Queue::CGetDependency>(e);
        if (p)
            p->SetDependencies(l, get.GetStatus(), get.GetDependencies());
        break;
    }
    case Queue::FILE_INFO: {
        const auto& info = As<Queue::CFileInfo>(e);
        if (p) {
            // The found flag goes along, so that the partition can tell a file that is there from
            // one the query did not find.
            p->ReplaceFile(info.GetFile(), info.IsFound());
            if (info.GetFile().meta.GetSize() > LARGE_FILE)
                NotifyPartitionChanged(l.partition);
        }
        break;
    }
    case Queue::COPY: {
        // The query for the new file should run just before the closing read of the partition. If
        // the queue holds no such entry, InsertBefore returns false, the query is still owned
        // here, and it goes to the front.
        std::unique_ptr<CEntry> info = std::make_unique<Queue::CFileInfo>(As<Queue::CCopy>(e).GetTarget());
        if (!m_queue->InsertBefore(Queue::PART_STATE, info))
            m_queue->PushFront(std::move(info));
        break;
    }
    default:
        break;
    }
}

void CFileManager::OnBeginSent(int result, std::int32_t, const wxString& text)
{
    // An answer that arrives in another state belongs to no running begin and is dropped.
    if (m_state != ST_BEGIN)
        return;
    CPartition* p =
        m_current ? GetPartition(static_cast<std::uint32_t>(m_current->GetLocation().partition)) : nullptr;
    // The depth rises on success alone. A failure is noted in the state before
    // CompletePartitionEntry goes on to HandleError.
    if (result != 0)
        m_state = ST_BEGIN_END_FAILED;
    else if (p)
        p->SetBeginDepth(p->GetBeginDepth() + 1);
    CompletePartitionEntry(result, CMD_BEGIN, text);
}

void CFileManager::OnEndSent(int result, std::int32_t, const wxString& text)
{
    if (m_state != ST_END)
        return;
    CPartition* p =
        m_current ? GetPartition(static_cast<std::uint32_t>(m_current->GetLocation().partition)) : nullptr;
    // After a failed end the depth stays, so the partition still counts as begun. The test for a
    // depth above 0 keeps it from turning negative.
    if (result != 0)
        m_state = ST_BEGIN_END_FAILED;
    else if (p && p->GetBeginDepth() > 0)
        p->SetBeginDepth(p->GetBeginDepth() - 1);
    CompletePartitionEntry(result, CMD_END, text);
}

// ---- downloads ------------------------------------------------------------------

void CFileManager::OnDownloadStarted()
{
    if (!m_current || m_current->GetKind() != Queue::DOWNLOAD)
        return;
    const SFileLocation l = m_current->GetLocation();
    m_listeners.NotifyProgress(l.partition, CMD_DOWNLOAD,
                               "Downloading " + As<Queue::CDownload>(*m_current).GetLocalFile()->GetName() +
                                   "...");
    if (CPartition* p = GetPartition(static_cast<std::uint32_t>(l.partition))) {
        if (CFile* file = p->FindFile(l)) {
            file->SetTransferState(CFile::TRANSFER_DOWNLOADING);
            file->SetProgress(0);
            ShowLargeFile(l.partition, file);
        }
    }
}

int CFileManager::OnDownloadProgress(double percent, double rate)
{
    // Zero lets the transfer go on, as does the 0 for a missing entry; 1 asks the client to stop.
    if (!m_current)
        return 0;
    const SFileLocation l = m_current->GetLocation();
    Queue::SProgressInfo progress;
    m_progress->Update(*m_current, percent, rate, progress);
    // The file's own percent is shown at most once a second.
    if (g_fileStopwatch.Lap()) {
        if (CPartition* p = GetPartition(static_cast<std::uint32_t>(l.partition))) {
            if (CFile* file = p->FindFile(l)) {
                // The fraction is cut off, so 99.9 is shown as 99.
                file->SetProgress(static_cast<std::int32_t>(percent));
                ShowLargeFile(l.partition, file);
            }
        }
    }
    // This stands outside the stopwatch: the total progress and the chance to cancel are offered
    // on every call, not once a second.
    return m_listeners.QueryCancel(l.partition, CMD_DOWNLOAD, progress) ? 1 : 0;
}

void CFileManager::OnDownloadLocationChanged(const SFileLocation& from, const SFileLocation& to)
{
    if (!m_current || m_current->GetKind() != Queue::DOWNLOAD)
        return;
    // The entry follows at once, even for an unknown partition, since the completion and EntryDone
    // look for the file at the entry's location.
    m_current->SetLocation(to);
    CPartition* p = GetPartition(static_cast<std::uint32_t>(to.partition));
    if (!p)
        return;
    if (CFile* there = p->FindFile(to)) {
        // Just a queued placeholder of the model may be pushed aside; a file in another state is a
        // real conflict.
        if (there->GetTransferState() != CFile::TRANSFER_QUEUED) {
            // A file the model does not know of was in the way: the closing
            // read lists the partition again.
            p->SetStale();
            p->SetModified(true);
            return;
        }
        // The placeholder of a later download of this queue is in the way: it
        // moves to the first empty slot of bank 0 from slot 1 on, and its
        // entry with it.
        Queue::CEntry* later = nullptr;
        for (std::size_t i = 0; m_queue && i < m_queue->GetCount() && !later; ++i)
            if (m_queue->GetAt(i)->GetKind() == Queue::DOWNLOAD && m_queue->GetAt(i)->GetLocation() == to)
                later = m_queue->GetAt(i);
        // Without a bank the size is 0, so no slot qualifies and the partition becomes stale
        // below.
        const std::int32_t size = p->GetInfo().bankCount > 0 ? p->GetInfo().banks[0].GetSize() : 0;
        std::int32_t slot = 1;
        // In a bank of 4 slots with 1 and 2 taken the search stops at 3. With 3 taken as well it
        // stops at 4, which is no longer below the size and means that there is no room.
        while (slot < size && p->FindFile(SFileLocation(to.partition, 0, slot)))
            ++slot;
        const SFileLocation free(to.partition, 0, slot);
        // The placeholder moves first and its entry follows only if that worked, so that the two
        // do not point to different slots.
        if (later && slot < size && p->MoveFile(to, free) == 0)
            later->SetLocation(free);
        else
            p->SetStale();
    }
    // The file being sent moves last, once its new place has been cleared as far as possible. If
    // the model refuses the move, the list is read again later.
    if (p->MoveFile(from, to) != 0)
        p->SetStale();
    NotifyPartitionChanged(to.partition);
}

void CFileManager::OnDownloadCompleted(int result, const SFileLocation& location, double,
                                       const wxString& text)
{
    if (m_state != ST_DOWNLOAD || !m_current || m_current->GetKind() != Queue::DOWNLOAD)
        return;
    auto& download = As<Queue::CDownload>(*m_current);
    if (result == 0) {
        // This must be set before CompleteEntry, because EntryDone compares it with the entry's
        // location.
        download.SetResultLocation(location);
        // The file that went to a cached partition is kept on the computer too.
        if (IsCachedPartition(m_current->GetLocation().partition))
            m_cache->Add(download.GetLocalFile());
    }
    // The pointer is copied out of the entry, as CompleteEntry can free the entry while the path
    // is still in use.
    const CLocalFilePtr file = download.GetLocalFile();
    CompleteEntry(result, CMD_DOWNLOAD, m_current->GetLocation(), text, file->GetFullPath());
}

// ---- uploads --------------------------------------------------------------------

void CFileManager::OnUploadStarted()
{
    const std::int32_t partition = m_current ? m_current->GetLocation().partition : -1;
    // The record is read just for the upload kinds, since the cast to the upload base holds for no
    // others. Otherwise the message says "file".
    const CFile* file =
        m_current && Queue::CProgress::GetClass(m_current->GetKind()) == Queue::CProgress::CLASS_UPLOAD
            ? As<Queue::CUploadBase>(*m_current).GetFile()
            : nullptr;
    m_listeners.NotifyProgress(partition, CMD_UPLOAD,
                               "Uploading " + (file ? file->meta.GetName() : wxString("file")) + "...");
}

int CFileManager::OnUploadProgress(double percent, double rate)
{
    if (!m_current)
        return 0;
    Queue::SProgressInfo progress;
    m_progress->Update(*m_current, percent, rate, progress);
    return m_listeners.QueryCancel(m_current->GetLocation().partition, CMD_UPLOAD, progress) ? 1 : 0;
}

void CFileManager::OnUploadCompleted(int result, const SFileLocation& location, double, const wxString& text)
{
    // Two sources end here: the client in ST_UPLOAD and the cache copy in ST_UPLOAD_CACHED. The
    // second has no stream to close and keeps the date of the partition's record.
    if ((m_state != ST_UPLOAD && m_state != ST_UPLOAD_CACHED) || !m_current ||
        Queue::CProgress::GetClass(m_current->GetKind()) != Queue::CProgress::CLASS_UPLOAD)
        return;
    auto& upload = As<Queue::CUploadBase>(*m_current);
    CFile* record = upload.GetFile();
    wxString detail = text;
    wxString path;
    bool local = false;
    if (m_state == ST_UPLOAD) {
        if (record) {
            if (!record->meta.HasFileDate()) {
                // A file that came without a date gets the local time of its arrival, cut to whole
                // seconds: 1700000000123 becomes 1700000000000. A clock outside the range of
                // signed 32-bit seconds leaves it without a date.
                const std::int64_t now = wxGetLocalTimeMillis().GetValue() / 1000 * 1000;
                record->meta.SetDateTime(
                    now > 0 && now / 1000 < 2147483647 ? now : Kestor::FileStream::CMetaData::NO_DATE);
            }
        }
        if (m_current->GetKind() == Queue::UPLOAD_TEMP_FILE) {
            // Close is called whatever the result, so a failed or cancelled upload lets go of its
            // file too. As the stream reads back on closing, a failed Close turns a successful
            // transfer into a failure.
            Kestor::Stream::IOutput* stream = upload.GetStream();
            if (stream && !stream->Close() && result == 0) {
                result = 1;
                detail = "Unable to access local file";
            }
            // The computer's disk failed (full, gone, read-only, or it did not
            // keep what was written): where, and the reason.
            if (result == 1 && stream && stream->GetSystemError() != 0) {
                // Result 1 is required, so a cancelled upload stays a cancel even if the disk also
                // reported an error.
                local = true;
                detail = "Unable to write into the folder " +
                         wxFileName(As<Queue::CUploadTempFile>(*m_current).GetTempFile()->GetFullPath())
                             .GetPath() +
                         ": " + Kestor::FileSystem::WriteErrorText(stream->GetSystemError());
            }
        }
    }
    if (result == 0 && m_current->GetKind() == Queue::UPLOAD_TEMP_FILE && record) {
        const CLocalFilePtr& temp = As<Queue::CUploadTempFile>(*m_current).GetTempFile();
        // The file is closed before it is checked and renamed; Windows can refuse to rename a file
        // that is still open.
        temp->Close();
        const wxFileName tempName(temp->GetFullPath());
        const wxString folder = tempName.GetPath();
        const wxString name = Util::LocalFileName(location.partition, *record);
        path = tempName.GetPathWithSep() + name;
        const CPartition* p = GetPartition(static_cast<std::uint32_t>(location.partition));
        if (p && !p->HasNameIndex())
            path = Util::MakeUniquePath(path);
        // The copy is checked under its temporary name, so a bad one does not appear under the
        // final name. The branches run in order: disk error, bad content, a path outside the
        // folder, the rename, and last the cache. Each failure sets the result to 1 and clears the
        // path.
        int reason = 0;
        int diskError = 0;
        const wxString problem = As<Queue::CUploadTempFile>(*m_current).IsJudged()
                                     ? temp->ReceivedCopyProblem(diskError)
                                     : wxString();
        if (diskError != 0) {
            // The computer's disk does not give back what was written: where, and the reason.
            result = 1;
            local = true;
            detail = "Unable to read " + temp->GetFullPath() + ": " + wxSysErrorMsgStr(diskError);
            Kestor::FileSystem::RemoveFile(temp->GetFullPath());
            path.clear();
        } else if (!problem.empty()) {
            // Told as the backup tells a copy it leaves out; nothing of it stays.
            result = 1;
            detail = "\"" + record->meta.GetName() + "\" not kept: the copy received from the instrument " +
                     problem;
            Kestor::FileSystem::RemoveFile(temp->GetFullPath());
            path.clear();
        } else if (!Kestor::FileSystem::IsInFolder(path, folder)) {
            // The name is built from the file's record, so the finished path is tested to lie in
            // the temporary file's folder before anything is renamed.
            result = 1;
            detail = "Unable to access local file";
            path.clear();
        } else if (!Kestor::FileSystem::RenameFile(temp->GetFullPath(), path, &reason)) {
            // The folder refuses the name (a FAT stick refuses some letters): the file and the reason.
            result = 1;
            local = true;
            detail = "Unable to write " + path + ": " + Kestor::FileSystem::WriteErrorText(reason);
            Kestor::FileSystem::RemoveFile(temp->GetFullPath());
            path.clear();
        } else if (IsCachedPartition(location.partition)) {
            // The cache gets a new local file object for the final path, since the temporary one
            // was made for the name that has just gone.
            m_cache->Add(CLocalFile::Create(path));
        }
    }
    CompleteEntry(result, CMD_UPLOAD, location, detail, result == 0 ? path : wxString(), local);
}

// Tries to serve the upload from the computer's cache. It needs the file in the partition's list,
// as the key is made from the name and checksum known there. False means that the caller must
// fetch the file from the instrument.
bool CFileManager::TryUploadFromCache(Queue::CUploadTempFile& entry)
{
    const SFileLocation l = entry.GetLocation();
    CPartition* p = GetPartition(static_cast<std::uint32_t>(l.partition));
    CFile* file = p ? p->FindFile(l) : nullptr;
    if (!file || !IsCachedPartition(l.partition))
        return false;
    // With the checksum in the key, a file whose content changed under the same name is not
    // mistaken for the cached one.
    const CFileCache::SKey key(Util::LocalFileName(l.partition, *file), file->meta.GetCRC());
    bool cached = false;
    // A failing lookup is treated like a miss, so trouble with the cache does not fail the upload.
    if (m_cache->IsCached(key, cached) != CFileCache::CACHE_OK || !cached)
        return false;
    m_listeners.NotifyProgress(l.partition, CMD_UPLOAD_CACHED,
                               "Found " + file->meta.GetName() + " in cache...");
    // A wish to cancel is not looked at here; OnCacheCopyDone asks again at 50 and at 100 percent.
    OnUploadProgress(0.0, CFileTransfer::NO_RATE);
    m_cacheCopy.file = entry.GetTempFile();
    m_cacheCopy.location = l;
    // The entry's address serves OnCacheCopyDone to tell whether this upload is still the one
    // running.
    m_cacheCopy.entry = &entry;
    // The record is copied because the partition may replace its own file records while the cache
    // is at work.
    m_cacheCopy.record = std::make_unique<CFile>(*file);
    // The state is set before the fetch begins, so that an answer coming at once is not taken for
    // a stray one.
    m_state = ST_UPLOAD_CACHED;
    if (m_cache->FetchAsync(key, entry.GetTempFile(), this) == CFileCache::CACHE_OK)
        return true;
    // The cached copy was not usable (or is gone now): the file comes over USB.
    m_cacheCopy = SCacheCopy();
    return false;
}

void CFileManager::OnCacheCopyDone(bool succeeded)
{
    // The stored entry is compared by address and not followed until it is known to be the running
    // one.
    if (m_state != ST_UPLOAD_CACHED || !m_current || m_current.get() != m_cacheCopy.entry) {
        // The upload was dropped while the file was copied: the copy goes too.
        if (m_cacheCopy.file->Exists() && !m_cacheCopy.entry)
            m_cacheCopy.file->Remove();
        m_cacheCopy = SCacheCopy();
        return;
    }
    const SFileLocation l = m_cacheCopy.location;
    const double none = CFileTransfer::NO_RATE;
    // Half way: the content has been copied, while the metadata is still to be updated. Result 2
    // reports the cancel.
    if (OnUploadProgress(50.0, none)) {
        OnUploadCompleted(2, l, none, "File cache copy cancelled!");
        return;
    }
    if (!succeeded) {
        OnUploadCompleted(1, l, none, "File cache copy error!");
        return;
    }
    // File and location are held in locals, as m_cacheCopy is emptied before they are last needed.
    const CLocalFilePtr file = m_cacheCopy.file;
    if (Util::CreateTempCopy(file->GetFullPath(), l.bank, l.location) != 0) {
        OnUploadCompleted(1, l, none, "File cache meta data update error!");
        return;
    }
    file->Suspend();
    if (OnUploadProgress(100.0, none)) {
        OnUploadCompleted(2, l, none, "File cache copy cancelled!");
        return;
    }
    // The entry receives its record before the completion, which takes the final name from it.
    m_cacheCopy.entry->SetFile(*m_cacheCopy.record);
    // Emptied before the completion and not after: OnUploadCompleted may run the next entry, and
    // if that one is cached too, it fills m_cacheCopy anew.
    m_cacheCopy = SCacheCopy();
    OnUploadCompleted(0, l, none, "File found in cache!");
}

// ---- other answers --------------------------------------------------------------

void CFileManager::OnDeleteStarted()
{
    if (m_current)
        m_listeners.NotifyProgress(m_current->GetLocation().partition, CMD_DELETE, "Deleting...");
}

void CFileManager::OnDeleteCompleted(int result, const wxString& text)
{
    // The answer carries no location, so the completion is reported for the partition of the
    // running entry.
    if (m_state == ST_DELETE)
        CompletePartitionEntry(result, CMD_DELETE, text);
}

void CFileManager::OnConvertStarted()
{
    if (m_current)
        m_listeners.NotifyProgress(m_current->GetLocation().partition, CMD_CONVERT, "Converting...");
}

void CFileManager::OnConvertCompleted(int result, const SFileLocation& location, const wxString& text)
{
    if (m_state == ST_CONVERT)
        CompleteEntry(result, CMD_CONVERT, location, text, wxString());
}

void CFileManager::OnEraseStarted()
{
    if (!m_current)
        return;
    // The client reports erasing and formatting through the same calls; the kind of the entry
    // tells them apart.
    const bool format = m_current->GetKind() == Queue::FORMAT;
    m_listeners.NotifyProgress(m_current->GetLocation().partition, format ? CMD_FORMAT : CMD_CLEAN,
                               format ? "Formatting..." : "Cleaning...");
}

int CFileManager::OnEraseProgress(double percent, double rate)
{
    if (!m_current)
        return 0;
    Queue::SProgressInfo progress;
    m_progress->Update(*m_current, percent, rate, progress);
    return m_listeners.QueryCancel(m_current->GetLocation().partition, CMD_CLEAN, progress) ? 1 : 0;
}

void CFileManager::OnEraseCompleted(int result, std::uint32_t, std::uint32_t erased, double,
                                    const wxString& text)
{
    if (m_state != ST_ERASE && m_state != ST_FORMAT)
        return;
    // The state is noted here, because completing the entry can start another that changes it.
    const bool format = m_state == ST_FORMAT;
    if (!format && result == 0 && m_current && m_queue) {
        // The client counts the blocks the erase reclaimed. Queued cleans of
        // the same partition need that much less; what is left over moves
        // from deleted to free in the partition's usage.
        const std::int32_t partition = m_current->GetLocation().partition;
        std::uint32_t left = erased;
        // With 10 blocks reclaimed and cleans of 4 and 8 waiting, the first is removed, which
        // leaves 6, and the second shrinks to 2. Nothing is then left for the partition's usage.
        // Entries of other kinds or partitions are passed over.
        for (std::size_t i = 0; i < m_queue->GetCount() && left > 0;) {
            CEntry* e = m_queue->GetAt(i);
            if (e->GetKind() != Queue::ERASE || e->GetLocation().partition != partition) {
                ++i;
                continue;
            }
            auto& erase = As<Queue::CErase>(*e);
            if (erase.GetBlocks() <= left) {
                // The blocks are counted before Remove, after which the reference is no longer
                // valid. The index stays, since the next entry has moved up to it.
                left -= erase.GetBlocks();
                m_queue->Remove(e);
                continue;
            }
            erase.SetBlocks(erase.GetBlocks() - left);
            // The planned work shrinks with the entry; otherwise the overall progress would wait
            // for blocks that are not going to be erased.
            m_progress->ReduceErase(static_cast<std::uint32_t>(partition), left);
            left = 0;
        }
        if (CPartition* p = GetPartition(static_cast<std::uint32_t>(partition)); p && left > 0)
            p->ApplyEraseDone(left);
    }
    CompletePartitionEntry(result, format ? CMD_FORMAT : CMD_CLEAN, text);
}

void CFileManager::OnMoveCompleted(int result, const SFileLocation& target, const wxString& text)
{
    if (m_state == ST_MOVE)
        CompleteEntry(result, CMD_MOVE, target, text, wxString());
}

void CFileManager::OnRenameCompleted(int result, const SFileLocation& location, const wxString& text)
{
    if (m_state == ST_RENAME)
        CompleteEntry(result, CMD_RENAME, location, text, wxString());
}

void CFileManager::OnSwapCompleted(int result, const wxString& text)
{
    // The answer names no file, so the target is taken from the entry, which must therefore still
    // be there.
    if (m_state == ST_SWAP && m_current)
        CompleteEntry(result, CMD_SWAP, As<Queue::CSwap>(*m_current).GetTarget(), text, wxString());
}

void CFileManager::OnCopyCompleted(int result, const SFileLocation& target, const wxString& text)
{
    if (m_state == ST_COPY)
        CompleteEntry(result, CMD_COPY, target, text, wxString());
}

void CFileManager::OnFileInfoCompleted(int result, CFile& file, const wxString& text)
{
    if (m_state != ST_FILE_INFO || !m_current)
        return;
    auto& info = As<Queue::CFileInfo>(*m_current);
    const std::uint32_t outcome = OutcomeOf(result);
    info.SetFile(file);
    // The location is the one that was asked for, whatever the answer's record holds, so EntryDone
    // replaces the right file.
    info.GetFile().SetFileLocation(m_current->GetLocation());
    // Result 5 marks a file that is not there. EntryDone hands the flag to the partition if the
    // outcome counts as a success.
    info.SetFound(result != 5);
    if (outcome != OUTCOME_SUCCESS) {
        FailEntry("GetFileInfo failed: " + text, text, outcome != OUTCOME_CANCELLED);
        return;
    }
    // A query of one file is a follow-up step, so its success is not announced as a completed
    // command; the records are updated and the queue goes on.
    EntryDone();
    RunQueue();
}

void CFileManager::OnGetDependency(int result, const SFileLocation& location, const DependencyList& deps,
                                   const wxString& text)
{
    if (m_state != ST_GET_DEPENDENCY || !m_current)
        return;
    auto& get = As<Queue::CGetDependency>(*m_current);
    // The status is entered into the partition here as well, because EntryDone does not run after
    // a failure and the failed attempt would otherwise leave no trace. After a success EntryDone
    // enters the same list once more.
    get.SetStatus(result != 0 ? CFile::DEPS_FAILED : CFile::DEPS_VALID);
    get.SetDependencies(deps);
    if (CPartition* p = GetPartition(static_cast<std::uint32_t>(location.partition)))
        p->SetDependencies(location, get.GetStatus(), deps);
    CompleteEntry(result, CMD_GET_DEPENDENCY, location, text, wxString());
}

void CFileManager::OnSetDependency(int result, const SFileLocation& location, const wxString& text)
{
    if (m_state == ST_SET_DEPENDENCY)
        CompleteEntry(result, CMD_SET_DEPENDENCY, location, text, wxString());
}

void CFileManager::OnSetFocusCompleted(int result, const wxString& text)
{
    if (m_state == ST_SET_FOCUS)
        CompletePartitionEntry(result, CMD_SELECT, text);
}

void CFileManager::OnSetCategoryCompleted(int result, const wxString& text)
{
    if (m_state == ST_SET_CATEGORY)
        CompletePartitionEntry(result, CMD_SET_CATEGORY, text);
}

void CFileManager::OnGetFocusCompleted(int result, const SFileLocation& location, const wxString& text)
{
    // On success EntryDone marks the partition stale, so the next state entry lists its files
    // again.
    if (m_state == ST_GET_FOCUS)
        CompleteEntry(result, CMD_GET_SELECTED, location, text, wxString());
}

} // namespace Kestor::FileManager
