// The file manager itself: construction, the connection sequence that fills
// the partition records, the instrument's invalidations, disconnection, the
// cache settings, and the recovery after an error. The queue's run step is in
// file_manager_queue.cpp, the commands in file_manager_commands.cpp and the
// transfers in file_manager_transfer.cpp.
#include "kestor/filemanager/file_manager.h"

#include "kestor/filestream/file_convert.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"

#include <wx/filename.h>

namespace Kestor::FileManager {

using Kestor::Protocol::FileTransfer::CFileTransfer;
using Queue::CEntry;
using Queue::CQueue;

// ---- construction ---------------------------------------------------------------

CFileManager::CFileManager(Druvo::Port::CPortBase* port, const SCacheSettings& settings, TimerFactory timers)
    : m_converter(&Kestor::FileStream::IConvert::GetDefault()),
      m_progress(std::make_unique<Queue::CProgress>()), m_cacheEnabled(settings.cacheEnabled),
      m_cache(std::make_unique<CFileCache>(settings.cacheFolder, settings.cacheSizeLimit, std::move(timers))),
      m_settings(settings), m_check(std::make_unique<Util::CDownloadCheck>(*this))
{
    // The records must exist before the client, which is handed this object to report to: methods
    // such as SetPartitionLocationBased dereference m_partitions without a null check.
    InitPartitions();
    m_client = std::make_unique<CFileTransfer>(port, this);
}

CFileManager::~CFileManager()
{
    // The client goes first: its transfer records point into the entries.
    m_client.reset();
    // Done while m_cache still exists, because DropQueue asks it whether a copy is running before
    // it gives up the copy's file.
    DropQueue();
    // A cache copy still running is waited for by the cache and not reported.
    m_cache.reset();
}

// Replaces the record in each slot and sets the count to 0, so GetPartition answers null for any
// index until the next partition list arrives. Pointers obtained from GetPartition before this
// call dangle afterwards.
void CFileManager::InitPartitions()
{
    // New partitions end a lock: its copies belong to the old ones.
    m_locked = false;
    for (auto& p : m_partitions) {
        p = std::make_unique<CPartition>();
        // The setting is held by the record, so a fresh record has to be given it again.
        if (m_settings.replaceSameName)
            p->SetReplaceSameName();
    }
    for (auto& copy : m_lockCopies)
        copy.reset();
    m_partitionCount = 0;
}

// Set this before Reset and QueryContentVersion, which choose their path by it: below 5 no reset
// is sent, below 8 the content version is not asked for.
void CFileManager::SetProtocolVersion(std::uint32_t version)
{
    m_client->SetVersion(version);
}

std::uint32_t CFileManager::GetProtocolVersion() const
{
    return m_client->GetVersion();
}

void CFileManager::SetPartitionLocationBased(std::uint32_t index, bool flag)
{
    // Checked against the slots, not against m_partitionCount, so the flag can be set before the
    // instrument has listed its partitions. InitPartitions replaces the record that holds it.
    if (index < PARTITION_SLOTS)
        m_partitions[index]->SetLocationBased(flag);
}

wxString CFileManager::GetPartitionName(std::uint32_t index) const
{
    return index < PARTITION_SLOTS ? m_partitions[index]->GetName() : wxString();
}

CPartition* CFileManager::GetPartition(std::uint32_t index)
{
    // Callers cast a signed partition to get here: -1 becomes 4294967295, fails this comparison
    // and yields null, so a negative index needs no test of its own.
    return index < m_partitionCount ? m_partitions[index].get() : nullptr;
}

const CPartition* CFileManager::GetPartition(std::uint32_t index) const
{
    return index < m_partitionCount ? m_partitions[index].get() : nullptr;
}

bool CFileManager::IsKnownPartition(std::int32_t partition) const
{
    // The sign is tested before the cast, and the bound is the reported count: with 3 partitions,
    // 0 to 2 are known, and nothing is known before the list arrives.
    return partition >= 0 && static_cast<std::uint32_t>(partition) < m_partitionCount;
}

std::uint32_t CFileManager::Fail(std::uint32_t code, const wxString& text)
{
    // Stores the text without notifying listeners or touching the queue, unlike OnError, and hands
    // the code back so that a caller can return it directly.
    m_errorText = text;
    return code;
}

// ---- cache settings -------------------------------------------------------------

bool CFileManager::SetCacheOptions(const SCacheOptions& options)
{
    m_cacheEnabled = options.enabled;
    // Both results are taken before they are combined, so a folder that is refused does not keep
    // the limit from being applied. The enabled flag has changed even when the answer is false.
    const bool folder = m_cache->SetFolder(options.folder.empty() ? CFileCache::GetDefaultFolder()
                                                                  : options.folder) == CFileCache::CACHE_OK;
    const bool limit = m_cache->SetLimit(options.limit) == CFileCache::CACHE_OK;
    return folder && limit;
}

void CFileManager::GetCacheInfo(SCacheInfo& info) const
{
    info.folder = m_cache->GetFolder();
    info.enabled = m_cacheEnabled;
    info.usedMB = m_cache->GetUsedMB();
    info.limit = m_cache->GetLimit();
}

bool CFileManager::IsCachedPartition(std::int32_t partition) const
{
    const CPartition* p = GetPartition(static_cast<std::uint32_t>(partition));
    return m_cacheEnabled && p && p->HasNameIndex() && p->GetFlag(CPartition::FLAG_CACHED);
}

// ---- listener -------------------------------------------------------------------

std::uint32_t CFileManager::Attach(std::int32_t partition, ICallback* listener)
{
    if (m_state != ST_IDLE && m_state != ST_DISCONNECTED)
        return NOT_READY;
    // The bound is the slot count, so a listener can be attached while disconnected, when no
    // partition has been reported yet.
    if (partition < 0 || static_cast<std::uint32_t>(partition) >= PARTITION_SLOTS || !listener)
        return ARGUMENT_ERROR;
    return m_listeners.Attach(*m_partitions[partition], listener);
}

void CFileManager::NotifyPartitionChanged(std::int32_t partition)
{
    const CPartition* p = GetPartition(static_cast<std::uint32_t>(partition));
    // Sends what the record holds without asking the instrument. The final true sets this local
    // update apart from the answer to a read, for which FinishPartitionRead passes false.
    if (p)
        m_listeners.NotifyPartitionUpdate(partition, OUTCOME_SUCCESS, p->GetInfo(), p->GetFileMap(),
                                          "Partition cache update: Download", true);
}

void CFileManager::NotifyModifiedPartitions()
{
    // The modified flags stay set during a lock, so the first call after it reports those
    // partitions.
    if (m_locked)
        return;
    for (std::uint32_t i = 0; i < m_partitionCount; ++i) {
        if (!m_partitions[i]->IsModified())
            continue;
        // Cleared before the listeners are told: if one of them changes the partition again, the
        // new mark survives for the next call.
        m_partitions[i]->SetModified(false);
        NotifyPartitionChanged(static_cast<std::int32_t>(i));
    }
}

// ---- connection -----------------------------------------------------------------

std::uint32_t CFileManager::Reset()
{
    DropQueue();
    InitPartitions();
    m_listeners.NotifyMessage(MSG_CONNECTED, "Instrument connected.");
    // Set before anything is sent, because OnResetSent ignores an answer in any other state. The
    // direct call below, for versions without a reset message, depends on it too.
    m_state = ST_RESET_SENT;
    if (m_client->GetVersion() < 5) {
        OnResetSent(0, wxString());
        return SUCCESS;
    }
    const int sent = m_client->Reset();
    if (sent != 0) {
        // DropQueue has run above, so HandleError finds no queue and returns without touching the
        // state. It has to be put back to idle here.
        m_state = ST_IDLE;
        OnError(wxString::Format("Unable to execute SendResetAsync: %s", CFileTransfer::StatusText(sent)),
                wxString());
        return GENERIC_ERROR;
    }
    return SUCCESS;
}

void CFileManager::OnResetSent(int result, const wxString&)
{
    if (m_state != ST_RESET_SENT)
        return;
    if (result != 0)
        OnError("Unable to initialize protocol. Please re-connect instrument and try again.", wxString());
    m_state = ST_PART_LIST;
    // The state was set first because OnPartitionListCompleted drops a list that arrives outside
    // ST_PART_LIST.
    const int sent = m_client->QueryPartitionList();
    if (sent != 0) {
        m_state = ST_IDLE;
        OnError(
            wxString::Format("Unable to execute GetPartitionListAsync: %s", CFileTransfer::StatusText(sent)),
            wxString());
        // The protocol manager still hears that the list is over.
        if (m_hack)
            m_hack->OnPartitionListReceived();
    }
}

void CFileManager::OnPartitionListCompleted(int result, const SPartitionInfo* partitions, std::uint32_t count,
                                            const wxString&)
{
    if (m_state != ST_PART_LIST)
        return;
    // Idle before m_hack is told below, so that its handler can already call commands that need
    // this state, such as QueryContentVersion.
    m_state = ST_IDLE;
    // The records hold 32 partitions: an instrument that announces more is
    // cut short, and every later index is checked against the count.
    m_partitionCount = partitions ? std::min(count, PARTITION_SLOTS) : 0;
    if (result != 0) {
        // Records that were never filled are not shown as partitions.
        m_partitionCount = 0;
        OnError(wxString::Format("PartitionList failed: %d", result), wxString());
    } else {
        for (std::uint32_t i = 0; i < m_partitionCount; ++i) {
            m_progress->SetBlockSize(i, partitions[i].blockSize);
            m_partitions[i]->SetInfo(partitions[i]);
        }
    }
    if (m_hack)
        m_hack->OnPartitionListReceived();
}

std::uint32_t CFileManager::QueryContentVersion()
{
    if (m_state != ST_IDLE && m_state != ST_DISCONNECTED)
        return NOT_READY;
    // Needed even when nothing is sent: OnContentVersion returns early in any other state. With
    // version 7, m_hack hears content version 0, the state is idle again and the caller gets
    // NOT_HANDLED.
    m_state = ST_CONTENT_VERSION;
    if (m_client->GetVersion() < 8) {
        OnContentVersion(0);
        return NOT_HANDLED;
    }
    const int sent = m_client->QueryContentVersion();
    if (sent != 0) {
        m_state = ST_IDLE;
        OnError(
            wxString::Format("Unable to execute GetContentVersionAsync: %s", CFileTransfer::StatusText(sent)),
            wxString());
        return GENERIC_ERROR;
    }
    return SUCCESS;
}

void CFileManager::OnContentVersion(std::uint32_t version)
{
    if (m_state != ST_CONTENT_VERSION)
        return;
    m_state = ST_IDLE;
    if (m_hack)
        m_hack->OnContentVersion(version);
}

void CFileManager::OnPartitionStateAndFileList(int result, const CFileMap& files, const SPartitionInfo& info,
                                               const wxString& text)
{
    // An answer that comes after DropQueue finds no current entry and is ignored. The partition is
    // taken from that entry, as the answer does not carry an index.
    if (m_state != ST_PART_STATE_FILES || !m_current)
        return;
    const std::int32_t index = m_current->GetLocation().partition;
    CPartition* p = GetPartition(static_cast<std::uint32_t>(index));
    const std::uint32_t outcome = OutcomeOf(result);
    if (p) {
        // HandleError reads this flag. After a failed read the record is invalid, so recovery does
        // not ask for the same listing again, and a partition with an open Begin is reported as
        // fatal and just gets its End.
        p->SetValid(outcome == OUTCOME_SUCCESS);
        if (outcome == OUTCOME_SUCCESS) {
            p->SetInfo(info);
            p->SetFiles(files);
            p->SetStateCurrent(true);
            p->ClearStale();
            // FinishPartitionRead reports this content below, so NotifyModifiedPartitions must not
            // report it a second time.
            p->SetModified(false);
        } else {
            // A listing that ended early (a failed answer, an instrument that
            // went quiet) is never taken for the partition's files: the record
            // keeps its last complete list and the next read fetches it all.
            p->SetStale();
        }
    }
    FinishPartitionRead(index, outcome, text, "PartStateAndFileList");
}

void CFileManager::OnPartitionState(int result, const SPartitionInfo& info, const wxString& text)
{
    if (m_state != ST_PART_STATE || !m_current)
        return;
    const std::int32_t index = m_current->GetLocation().partition;
    CPartition* p = GetPartition(static_cast<std::uint32_t>(index));
    const std::uint32_t outcome = OutcomeOf(result);
    if (p) {
        p->SetValid(outcome == OUTCOME_SUCCESS);
        if (outcome == OUTCOME_SUCCESS) {
            p->SetInfo(info);
            // The file list was not read, so the stale and modified marks stay as they are, unlike
            // after a full listing.
            p->SetStateCurrent(true);
        }
    }
    FinishPartitionRead(index, outcome, text, "PartStateOnly");
}

void CFileManager::FinishPartitionRead(std::int32_t partition, std::uint32_t outcome, const wxString& text,
                                       const char* name)
{
    // Listeners hear of a failed read too, with whatever the record still holds. They are told
    // before the queue moves on or is dropped.
    if (const CPartition* p = GetPartition(static_cast<std::uint32_t>(partition)))
        m_listeners.NotifyPartitionUpdate(partition, outcome, p->GetInfo(), p->GetFileMap(), text, false);
    if (outcome == OUTCOME_SUCCESS) {
        EntryDone();
        RunQueue();
    } else {
        // A cancelled read passes false, so its text is stored but no error message is sent. The
        // queue is dropped and recovery considered just as after a failure.
        FailEntry(wxString(name) + " failed: " + text, text, outcome != OUTCOME_CANCELLED);
    }
}

void CFileManager::OnTransferReset()
{
    m_progress->ResetRates();
}

void CFileManager::OnDisconnected()
{
    DropQueue();
    InitPartitions();
    // Set before the message, so a listener that reacts to it finds the disconnected state, in
    // which Attach is accepted. HandleError is not involved, so no recovery is attempted.
    m_state = ST_DISCONNECTED;
    m_listeners.NotifyMessage(MSG_DISCONNECTED, "Instrument disconnected.");
}

// ---- invalidation ---------------------------------------------------------------

std::uint32_t CFileManager::SwitchInvalidate(bool enable)
{
    if (!TakesFreshQueue())
        return NOT_READY;
    NewQueue();
    for (std::uint32_t i = 0; i < m_partitionCount; ++i) {
        // Inactive partitions get no entry. SUCCESS means that the queue was started; each answer
        // arrives later in OnInvalidateEnable, which runs the next entry.
        if (m_partitions[i]->IsActive())
            m_queue->Push(std::make_unique<Queue::CInvalidateEnable>(
                SFileLocation(static_cast<std::int32_t>(i)), enable ? 1 : 0));
    }
    RunQueue();
    return SUCCESS;
}

void CFileManager::OnInvalidateEnable(bool failed, std::int32_t partition)
{
    if (m_state != ST_INVALIDATE_ENABLE)
        return;
    if (failed) {
        OnError(wxString::Format("Unable to send InvalidateEnable: %d", 1), wxString());
        // OnError has dropped the queue and may have started a recovery queue, so going on to
        // EntryDone would act on the wrong entry.
        return;
    }
    if (CPartition* p = GetPartition(static_cast<std::uint32_t>(partition)))
        p->SetInvalidateEnabled(true);
    EntryDone();
    RunQueue();
}

// Notices name partitions by the instrument's own index: one the partition
// list did not report has no record to refresh and is not passed on.
void CFileManager::OnPartitionInvalidated(std::int32_t partition)
{
    if (m_hack && IsKnownPartition(partition))
        m_hack->OnPartitionInvalidated(partition);
}

void CFileManager::OnBankInvalidated(std::int32_t partition, std::int32_t)
{
    // The bank is not passed on: a notice about one bank counts as one about the whole partition.
    if (m_hack && IsKnownPartition(partition))
        m_hack->OnPartitionInvalidated(partition);
}

void CFileManager::OnFileInvalidated(std::int32_t partition, std::int32_t bank, std::int32_t location)
{
    if (m_hack && IsKnownPartition(partition))
        m_hack->OnFileInvalidated(SFileLocation(partition, bank, location));
}

std::uint32_t CFileManager::RefreshFileInfo(const LocationList& locations)
{
    if (!TakesFreshQueue())
        return NOT_READY;
    if (locations.empty())
        return ARGUMENT_ERROR;
    NewQueue();
    std::int32_t open = -1;
    // Ends the run of the open partition, reading its state again before the End. Does nothing
    // while no run is open, which covers the first location and a list without a known partition.
    auto close = [&] {
        if (open < 0)
            return;
        m_queue->Push(std::make_unique<Queue::CPartState>(SFileLocation(open)));
        m_queue->Push(std::make_unique<Queue::CEnd>(SFileLocation(open)));
    };
    for (const SFileLocation& l : locations) {
        if (!IsKnownPartition(l.partition))
            continue;
        // Neighbouring locations of one partition share a Begin and End. Partitions 0, 0, 1 give
        // Begin 0, two file infos, state 0, End 0, then Begin 1, one file info, state 1, End 1.
        // The list is not sorted, so 0, 1, 0 opens partition 0 twice.
        if (l.partition != open) {
            close();
            open = l.partition;
            m_queue->Push(std::make_unique<Queue::CBegin>(SFileLocation(open)));
        }
        m_queue->Push(std::make_unique<Queue::CFileInfo>(l));
    }
    close();
    RunQueue();
    return SUCCESS;
}

// ---- errors and recovery --------------------------------------------------------

void CFileManager::DropQueue()
{
    m_queue.reset();
    m_current.reset();
    m_abort = false; // an abort asked of the dropped queue is no other queue's
    // A cache copy still running keeps its target's name, so that the copy
    // is removed when it ends (OnCacheCopyDone).
    m_cacheCopy.entry = nullptr;
    m_cacheCopy.record.reset();
    if (!m_cache || !m_cache->IsCopying())
        m_cacheCopy.file = CLocalFile::GetNull();
}

void CFileManager::NewQueue()
{
    DropQueue();
    m_queue = MakeQueue();
}

void CFileManager::OnError(const wxString& text, const wxString& detail)
{
    // Errors during recovery are not reported, and m_errorText keeps the error that started it.
    // HandleError quotes that text if recovery fails for good.
    if (!(m_queue && m_queue->IsRecovery())) {
        m_errorText = detail.empty() ? text : detail;
        m_listeners.NotifyMessage(MSG_ERROR, text);
    }
    HandleError();
}

void CFileManager::FailEntry(const wxString& message, const wxString& detail, bool failed)
{
    if (!(m_queue && m_queue->IsRecovery())) {
        m_errorText = detail.empty() ? message : detail;
        if (failed)
            m_listeners.NotifyMessage(MSG_ERROR, message);
    }
    HandleError();
}

void CFileManager::HandleError()
{
    // Errors of the connection steps end here when no queue exists. The state is left alone, so
    // those callers set it themselves.
    if (!m_queue)
        return;
    if (m_queue->IsEmpty() && !m_current) {
        // Nothing was left to stop (an abort after the last step): the
        // manager takes commands again.
        DropQueue();
        m_state = ST_IDLE;
        m_listeners.NotifyMessage(MSG_READY, "Ready");
        return;
    }
    // Both values belong to the queue and must be read before DropQueue destroys it.
    const bool recovery = m_queue->IsRecovery();
    const std::uint32_t n = m_queue->GetRecoveryCount();
    DropQueue();
    // Without a recovery queue the manager takes commands again at once.
    m_state = ST_IDLE;
    // With a count of 0 on the failed queue, attempt 1 reads listings again. If that recovery
    // fails (count 1), attempt 2 sends just the Ends of open Begins. If that fails too (count 2),
    // recovery gives up here.
    if (recovery && n > 1) {
        wxString text = "Unable to handle error";
        if (m_errorText != DEFAULT_ERROR_TEXT && !m_errorText.empty())
            text += " (" + m_errorText + ")";
        text += ".\n\nPlease re-connect the USB-cable and try again.";
        m_listeners.NotifyMessage(MSG_FATAL, text);
        // Whoever waits for the queue hears that it is over.
        m_listeners.NotifyMessage(MSG_READY, "Ready");
        return;
    }
    const std::uint32_t attempt = n + 1;
    // The client takes requests again (a failed answer leaves it waiting).
    m_client->CancelTimeout();
    if (!m_client->IsOpen())
        return;
    // Partitions with an open Begin first, the one found last first; then
    // those whose state is not current, in index order.
    std::vector<std::uint32_t> order;
    // The index is unsigned, so it is tested before it is decremented: 3 partitions are visited as
    // 2, 1, 0, and none when the count is 0. If 0 and 2 have an open Begin and 1 is not current,
    // the order becomes 2, 0, 1.
    for (std::uint32_t i = m_partitionCount; i-- > 0;)
        if (m_partitions[i]->GetBeginDepth() > 0)
            order.push_back(i);
    for (std::uint32_t i = 0; i < m_partitionCount; ++i)
        if (m_partitions[i]->GetBeginDepth() == 0 && !m_partitions[i]->IsStateCurrent())
            order.push_back(i);
    // Created by the first push, so a null queue after the loop means that there was nothing to
    // recover.
    std::unique_ptr<CQueue> queue;
    auto push = [&](std::unique_ptr<CEntry> entry) {
        if (!queue)
            queue = MakeQueue();
        queue->Push(std::move(entry));
    };
    for (std::uint32_t i : order) {
        CPartition& p = *m_partitions[i];
        const SFileLocation at(static_cast<std::int32_t>(i));
        bool needsEnd = p.GetBeginDepth() > 0;
        if (attempt == 1) {
            // A listing is bracketed by Begin and End. A partition that is already open needs no
            // new Begin, and its End is pushed below in any case.
            if (p.IsValid() && p.GetBeginDepth() == 0) {
                push(std::make_unique<Queue::CBegin>(at));
                needsEnd = true;
            }
            if (p.IsValid()) {
                push(std::make_unique<Queue::CPartStateAndFileList>(at));
            } else if (p.GetBeginDepth() > 0) {
                const wxString text = wxString::Format(
                    "Unable to synchronize %s partition. Please re-connect USB cable.", p.GetName());
                m_errorText = text;
                m_listeners.NotifyMessage(MSG_FATAL, text);
            }
        }
        if (needsEnd)
            push(std::make_unique<Queue::CEnd>(at));
    }
    if (!queue) {
        // Nothing to recover: the failed queue is over.
        m_listeners.NotifyMessage(MSG_READY, "Ready");
        return;
    }
    // Must be set before RunQueue: OnError and HandleError go by the mark and the count. Without
    // them a failing recovery would be reported as a new error and start again at attempt 1,
    // without end.
    queue->SetRecovery(true);
    queue->SetRecoveryCount(attempt);
    m_queue = std::move(queue);
    RunQueue();
}

} // namespace Kestor::FileManager
