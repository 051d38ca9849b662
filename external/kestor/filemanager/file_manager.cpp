#include "kestor/filemanager/file_manager.h"

#include "kestor/base/file_system.h"
#include "kestor/filemanager/file_compare.h"
#include "kestor/filestream/container_streams.h"
#include "kestor/filestream/file_convert.h"
#include "kestor/filestream/file_streams.h"
#include "kestor/filestream/stream_errors.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"

#include <wx/filename.h>
#include <wx/time.h>

#include <algorithm>
#include <set>

namespace Kestor::FileManager {

using Kestor::Protocol::FileTransfer::CFileTransfer;
using Queue::CEntry;
using Queue::CQueue;

namespace {

// Uploaded and downloaded files above this size are re-shown while they move.
constexpr std::uint32_t LARGE_FILE = 131072;

wxString Mb(std::uint64_t blocks, std::uint32_t blockSize)
{
    return wxString::Format("%.1f", static_cast<double>(blocks) * blockSize / 1048576.0);
}

} // namespace

// ---- construction ---------------------------------------------------------------

CFileManager::CFileManager(Druvo::Port::CPortBase* port, const SCacheSettings& settings)
    : m_converter(&Kestor::FileStream::IConvert::GetDefault()), m_settings(settings), m_check(*this)
{
    InitPartitions();
    m_client = std::make_unique<CFileTransfer>(port, this);
}

CFileManager::~CFileManager()
{
    // The client goes first: its transfer records point into the entries.
    m_client.reset();
    DropQueue();
}

void CFileManager::InitPartitions()
{
    for (auto& p : m_partitions) {
        p = std::make_unique<CPartition>();
        if (m_settings.replaceSameName)
            p->SetReplaceSameName();
    }
    for (auto& copy : m_lockCopies)
        copy.reset();
    m_partitionCount = 0;
}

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
    if (index < PARTITION_SLOTS)
        m_partitions[index]->SetLocationBased(flag);
}

wxString CFileManager::GetPartitionName(std::uint32_t index) const
{
    return index < PARTITION_SLOTS ? m_partitions[index]->GetName() : wxString();
}

CPartition* CFileManager::GetPartition(std::uint32_t index)
{
    return index < m_partitionCount ? m_partitions[index].get() : nullptr;
}

const CPartition* CFileManager::GetPartition(std::uint32_t index) const
{
    return index < m_partitionCount ? m_partitions[index].get() : nullptr;
}

wxString CFileManager::PartitionNoun(std::int32_t partition) const
{
    const CPartition* p = GetPartition(static_cast<std::uint32_t>(partition));
    return p ? Util::PartitionNoun(*p) : wxString("file");
}

std::uint32_t CFileManager::Fail(std::uint32_t code, const wxString& text)
{
    m_errorText = text;
    return code;
}

// ---- listener -------------------------------------------------------------------

std::uint32_t CFileManager::Attach(std::int32_t partition, ICallback* listener)
{
    if (m_state != ST_IDLE && m_state != ST_DISCONNECTED)
        return NOT_READY;
    if (m_listener && m_listener != listener)
        return ARGUMENT_ERROR;
    if (partition >= 0 && static_cast<std::uint32_t>(partition) < PARTITION_SLOTS)
        m_partitions[partition]->SetActive(true);
    m_listener = listener;
    return SUCCESS;
}

void CFileManager::NotifyPartitionChanged(std::int32_t partition)
{
    const CPartition* p = GetPartition(static_cast<std::uint32_t>(partition));
    if (p && m_listener)
        m_listener->OnPartitionUpdate(partition, OUTCOME_SUCCESS, p->GetInfo(), p->GetFileMap(),
                                      "Partition cache update: Download", true);
}

void CFileManager::NotifyModifiedPartitions()
{
    if (m_locked)
        return;
    for (std::uint32_t i = 0; i < m_partitionCount; ++i) {
        if (!m_partitions[i]->IsModified())
            continue;
        m_partitions[i]->SetModified(false);
        NotifyPartitionChanged(static_cast<std::int32_t>(i));
    }
}

void CFileManager::ShowLargeFile(std::int32_t partition, CFile* file)
{
    if (file && file->meta.GetSize() > LARGE_FILE && m_listener)
        m_listener->OnFile(partition, *file);
}

// ---- connection -----------------------------------------------------------------

std::uint32_t CFileManager::Reset()
{
    DropQueue();
    InitPartitions();
    if (m_listener)
        m_listener->OnMessage(-2, MSG_CONNECTED, "Instrument connected.");
    m_state = ST_RESET_SENT;
    if (m_client->GetVersion() < 5) {
        OnResetSent(0, wxString());
        return SUCCESS;
    }
    const int sent = m_client->Reset();
    if (sent != 0) {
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
    const int sent = m_client->QueryPartitionList();
    if (sent != 0) {
        m_state = ST_IDLE;
        OnError(wxString::Format("Unable to execute GetPartitionListAsync: %s", CFileTransfer::StatusText(sent)),
                wxString());
        // The protocol manager still hears that the list is over.
        if (m_hack)
            m_hack->OnPartitionList(0);
    }
}

void CFileManager::OnPartitionListCompleted(int result, const SPartitionInfo* partitions, std::uint32_t count,
                                            const wxString&)
{
    if (m_state != ST_PART_LIST)
        return;
    m_state = ST_IDLE;
    m_partitionCount = std::min(count, PARTITION_SLOTS);
    if (result != 0) {
        OnError(wxString::Format("PartitionList failed: %d", result), wxString());
        m_partitionCount = 0;
    } else {
        for (std::uint32_t i = 0; i < m_partitionCount; ++i)
            m_partitions[i]->SetInfo(partitions[i]);
    }
    if (m_hack)
        m_hack->OnPartitionList(m_partitionCount);
}

std::uint32_t CFileManager::QueryContentVersion()
{
    if (m_state != ST_IDLE && m_state != ST_DISCONNECTED)
        return NOT_READY;
    m_state = ST_CONTENT_VERSION;
    if (m_client->GetVersion() < 8) {
        OnContentVersion(0);
        return NOT_HANDLED;
    }
    const int sent = m_client->QueryContentVersion();
    if (sent != 0) {
        m_state = ST_IDLE;
        OnError(wxString::Format("Unable to execute GetContentVersionAsync: %s", CFileTransfer::StatusText(sent)),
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

void CFileManager::OnDisconnected()
{
    DropQueue();
    InitPartitions();
    m_state = ST_DISCONNECTED;
    if (m_listener)
        m_listener->OnMessage(-2, MSG_DISCONNECTED, "Instrument disconnected.");
}

// ---- invalidation ---------------------------------------------------------------

std::uint32_t CFileManager::SwitchInvalidate(bool enable)
{
    if (m_state != ST_IDLE)
        return NOT_READY;
    NewQueue();
    for (std::uint32_t i = 0; i < m_partitionCount; ++i) {
        if (!m_partitions[i]->IsActive())
            continue;
        auto entry = Queue::MakeEntry(Queue::INVALIDATE_ENABLE, SFileLocation(static_cast<std::int32_t>(i)));
        entry->enable = enable;
        m_queue->Push(std::move(entry));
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
        return;
    }
    if (CPartition* p = GetPartition(static_cast<std::uint32_t>(partition)))
        p->SetInvalidateEnabled(true);
    EntryDone();
    RunQueue();
}

void CFileManager::OnPartitionInvalidated(std::int32_t partition)
{
    if (m_hack)
        m_hack->InvalidatePartition(partition);
}

void CFileManager::OnBankInvalidated(std::int32_t partition, std::int32_t)
{
    if (m_hack)
        m_hack->InvalidatePartition(partition);
}

void CFileManager::OnFileInvalidated(std::int32_t partition, std::int32_t bank, std::int32_t location)
{
    if (m_hack)
        m_hack->InvalidateFile(SFileLocation(partition, bank, location));
}

std::uint32_t CFileManager::RefreshFileInfo(const LocationList& locations)
{
    if (m_state != ST_IDLE)
        return NOT_READY;
    if (locations.empty())
        return ARGUMENT_ERROR;
    NewQueue();
    std::int32_t open = -1;
    auto close = [&] {
        if (open < 0)
            return;
        m_queue->Push(Queue::MakeEntry(Queue::PART_STATE, SFileLocation(open)));
        m_queue->Push(Queue::MakeEntry(Queue::END, SFileLocation(open)));
    };
    for (const SFileLocation& l : locations) {
        if (l.partition != open) {
            close();
            open = l.partition;
            m_queue->Push(Queue::MakeEntry(Queue::BEGIN, SFileLocation(open)));
        }
        m_queue->Push(Queue::MakeEntry(Queue::FILE_INFO, l));
    }
    close();
    RunQueue();
    return SUCCESS;
}

// ---- queue ----------------------------------------------------------------------

void CFileManager::DropQueue()
{
    m_queue.reset();
    m_current.reset();
}

void CFileManager::NewQueue()
{
    DropQueue();
    m_queue = std::make_unique<CQueue>();
}

void CFileManager::RunQueue()
{
    if (m_abort) {
        m_abort = false;
        m_current.reset();
        HandleError();
        return;
    }
    if (m_locked || !m_queue)
        return;
    bool cancelled = false;
    if (!m_queue->IsNew() && m_listener) {
        Queue::SProgressInfo progress;
        const std::uint32_t popped = m_queue->GetPopped();
        const std::uint32_t all = popped + static_cast<std::uint32_t>(m_queue->GetCount());
        progress.overall = all ? static_cast<double>(popped * 100 / all) : 0.0;
        cancelled = m_listener->QueryCancel(m_queue->GetCurrentPartition(), CMD_QUEUE_STEP, progress) &&
                    !m_queue->IsRecovery();
    }
    m_current.reset();
    if (m_queue->IsNew())
        m_cancelled = false;
    if (cancelled) {
        m_cancelled = true;
        m_errorText = "Operation was cancelled by user";
        if (m_listener)
            m_listener->OnMessage(-2, MSG_ERROR, "Cancelled");
        HandleError();
        return;
    }
    if (m_queue->IsEmpty()) {
        m_state = ST_IDLE;
        if (!m_queue->IsNew() && m_listener) {
            Queue::SProgressInfo done;
            done.percent = done.overall = 100.0;
            m_listener->QueryCancel(m_queue->GetCurrentPartition(), CMD_QUEUE_STEP, done);
        }
        DropQueue();
        if (m_listener)
            m_listener->OnMessage(-2, MSG_READY, "Ready");
        return;
    }
    if (m_queue->IsNew() && m_listener)
        m_listener->OnMessage(-2, m_queue->HasDownloads() ? MSG_BUSY_DOWNLOAD : MSG_BUSY, "Busy");
    if (!m_queue)
        return; // a listener started over
    m_current = m_queue->PopFront();
    SendEntry(*m_current);
}

bool CFileManager::SendEntry(CEntry& entry)
{
    const SFileLocation l = entry.GetLocation();
    CPartition* partition = GetPartition(static_cast<std::uint32_t>(l.partition));
    int sent = 0;
    switch (entry.GetKind()) {
    case Queue::BEGIN:
        m_state = ST_BEGIN;
        if (partition && partition->GetBeginDepth() > 0) {
            OnBeginSent(0, l.partition, wxString());
            return true;
        }
        sent = m_client->Begin(l.partition);
        break;
    case Queue::END:
        m_state = ST_END;
        if (!partition || partition->GetBeginDepth() != 1) {
            OnEndSent(0, l.partition, wxString());
            return true;
        }
        sent = m_client->End(l.partition);
        break;
    case Queue::PART_STATE:
        if (!partition || !partition->IsStale()) {
            m_state = ST_PART_STATE;
            sent = m_client->QueryPartitionState(l.partition);
            break;
        }
        [[fallthrough]];
    case Queue::PART_STATE_AND_FILE_LIST:
        m_state = ST_PART_STATE_FILES;
        sent = m_client->QueryPartitionStateAndFiles(l.partition);
        break;
    case Queue::DOWNLOAD: {
        CLocalFilePtr file = entry.localFile;
        std::int32_t code = 0;
        Kestor::FileStream::CVeskFileInputStreamBase* stream = file->GetStream(&code, true);
        if (code != 0 || !stream) {
            const wxString error = Kestor::FileStream::StreamErrorText(static_cast<std::uint32_t>(code));
            OnError("Download failed: Unable to open " + file->GetFullPath() + " (" + error + ")",
                    "Unable to open " + file->GetFullPath() + ": " + error);
            return false;
        }
        stream->Seek(0);
        entry.file = std::make_unique<CFile>(*file->GetMetaData());
        entry.file->SetFileLocation(l);
        wxString name = entry.file->meta.GetName();
        if (partition && partition->GetFlag(CPartition::FLAG_NAMES_MAY_REPEAT) && name.Find('#', true) != wxNOT_FOUND)
            name = name.BeforeLast('#');
        if (partition && partition->GetFlag(CPartition::FLAG_PLAIN_NAMES)) {
            static const wxString plain = " abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-";
            for (auto it = name.begin(); it != name.end(); ++it)
                if (plain.Find(*it) == wxNOT_FOUND)
                    *it = '-';
        }
        entry.file->meta.SetName(name);
        m_state = ST_DOWNLOAD;
        sent = m_client->Download(*entry.file, *stream);
        break;
    }
    case Queue::UPLOAD_TEMP_FILE: {
        entry.file = std::make_unique<CFile>(l);
        auto stream = std::make_unique<Kestor::FileStream::CBINFileOutputStream>(entry.tempPath, &entry.file->meta, 1);
        if (!stream->IsOk()) {
            const wxString error = Kestor::FileStream::StreamErrorText(stream->GetError());
            OnError("Upload failed: Unable to open file " + entry.tempPath,
                    "Unable to open file " + entry.tempPath + ": " + error);
            return false;
        }
        entry.stream = stream.get();
        entry.ownStream = std::move(stream);
        m_state = ST_UPLOAD;
        sent = m_client->Upload(l, *entry.file, *entry.stream);
        break;
    }
    case Queue::UPLOAD_STREAM:
        m_state = ST_UPLOAD;
        sent = m_client->Upload(l, *entry.file, *entry.stream);
        break;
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
        sent = m_client->Erase(l.partition, entry.GetBlocks());
        break;
    case Queue::FORMAT:
        m_state = ST_FORMAT;
        sent = m_client->EraseAll(l.partition);
        break;
    case Queue::SWAP:
        m_state = ST_SWAP;
        sent = m_client->SwapFiles(l, entry.target);
        break;
    case Queue::MOVE:
        m_state = ST_MOVE;
        sent = m_client->MoveFile(l, entry.target);
        break;
    case Queue::RENAME:
        m_state = ST_RENAME;
        sent = m_client->RenameFile(l, entry.name);
        break;
    case Queue::GET_DEPENDENCY:
        m_state = ST_GET_DEPENDENCY;
        sent = m_client->GetDependency(l);
        break;
    case Queue::SET_DEPENDENCY:
        m_state = ST_SET_DEPENDENCY;
        sent = m_client->SetDependency(l, entry.dependencies);
        break;
    case Queue::INVALIDATE_ENABLE:
        m_state = ST_INVALIDATE_ENABLE;
        sent = m_client->InvalidateEnable(l.partition, entry.enable);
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
        sent = m_client->SetCategory(l, entry.category);
        break;
    case Queue::FILE_INFO:
        m_state = ST_FILE_INFO;
        sent = m_client->QueryFileInfo(l);
        break;
    case Queue::COPY:
        m_state = ST_COPY;
        sent = m_client->CopyFile(l, entry.target);
        break;
    default:
        sent = CFileTransfer::REQ_ERROR;
        break;
    }
    if (sent == 0)
        return true;
    const char* name = entry.GetKind() == Queue::PART_STATE && partition && partition->IsStale()
                           ? "PartStateAndFileList"
                           : Queue::KindName(entry.GetKind());
    OnError(wxString::Format("Unable to execute %s: %s", name, CFileTransfer::StatusText(sent)), wxString());
    return false;
}

// ---- errors and recovery --------------------------------------------------------

void CFileManager::OnError(const wxString& text, const wxString& detail)
{
    if (!(m_queue && m_queue->IsRecovery())) {
        m_errorText = detail.empty() ? text : detail;
        if (m_listener)
            m_listener->OnMessage(-2, MSG_ERROR, text);
    }
    HandleError();
}

void CFileManager::FailEntry(const wxString& message, const wxString& detail, bool failed)
{
    if (!(m_queue && m_queue->IsRecovery())) {
        m_errorText = detail.empty() ? message : detail;
        if (failed && m_listener)
            m_listener->OnMessage(-2, MSG_ERROR, message);
    }
    HandleError();
}

void CFileManager::HandleError()
{
    if (!m_queue)
        return;
    if (m_queue->IsEmpty() && !m_current) {
        DropQueue();
        return;
    }
    const bool recovery = m_queue->IsRecovery();
    const std::uint32_t n = m_queue->GetRecoveryCount();
    DropQueue();
    m_state = ST_IDLE;
    if (recovery && n > 1) {
        wxString text = "Unable to handle error";
        if (m_errorText != DEFAULT_ERROR_TEXT && !m_errorText.empty())
            text += " (" + m_errorText + ")";
        text += ".\n\nPlease re-connect the USB-cable and try again.";
        if (m_listener) {
            m_listener->OnMessage(-2, MSG_FATAL, text);
            // Whoever waits for the queue hears that it is over.
            m_listener->OnMessage(-2, MSG_READY, "Ready");
        }
        return;
    }
    const std::uint32_t attempt = n + 1;
    m_client->CancelTimeout();
    if (!m_client->IsOpen())
        return;
    std::vector<std::uint32_t> order;
    for (std::uint32_t i = m_partitionCount; i-- > 0;)
        if (m_partitions[i]->GetBeginDepth() > 0)
            order.push_back(i);
    for (std::uint32_t i = 0; i < m_partitionCount; ++i)
        if (m_partitions[i]->GetBeginDepth() == 0 && !m_partitions[i]->IsStateCurrent())
            order.push_back(i);
    auto queue = std::make_unique<CQueue>();
    for (std::uint32_t i : order) {
        CPartition& p = *m_partitions[i];
        const SFileLocation at(static_cast<std::int32_t>(i));
        bool needsEnd = p.GetBeginDepth() > 0;
        if (attempt == 1) {
            if (p.IsValid() && p.GetBeginDepth() == 0) {
                queue->Push(Queue::MakeEntry(Queue::BEGIN, at));
                needsEnd = true;
            }
            if (p.IsValid()) {
                queue->Push(Queue::MakeEntry(Queue::PART_STATE_AND_FILE_LIST, at));
            } else if (p.GetBeginDepth() > 0) {
                const wxString text =
                    wxString::Format("Unable to synchronize %s partition. Please re-connect USB cable.", p.GetName());
                m_errorText = text;
                if (m_listener)
                    m_listener->OnMessage(-2, MSG_FATAL, text);
            }
        }
        if (needsEnd)
            queue->Push(Queue::MakeEntry(Queue::END, at));
    }
    if (queue->IsEmpty()) {
        // Nothing to recover: the failed queue is over.
        if (m_listener)
            m_listener->OnMessage(-2, MSG_READY, "Ready");
        return;
    }
    queue->SetRecovery(true);
    queue->SetRecoveryCount(attempt);
    m_queue = std::move(queue);
    RunQueue();
}

// ---- completions ----------------------------------------------------------------

void CFileManager::CompleteEntry(int result, std::uint32_t commandKind, const SFileLocation& location,
                                 const wxString& detail, const wxString& localPath)
{
    const std::uint32_t outcome = OutcomeOf(result);
    SCommandResult record;
    record.kind = commandKind;
    record.outcome = outcome;
    record.location = location;
    record.text = GetCommandText(commandKind, outcome, detail);
    record.localPath = localPath;
    if (m_listener)
        m_listener->OnCommandCompleted(record);
    if (outcome == OUTCOME_SUCCESS) {
        EntryDone();
        RunQueue();
        return;
    }
    if (outcome == OUTCOME_CANCELLED) {
        HandleError();
        return;
    }
    if (!(m_queue && m_queue->IsRecovery())) {
        m_errorText = record.text;
        if (m_listener)
            m_listener->OnMessage(-2, MSG_ERROR, record.text);
    }
    HandleError();
}

void CFileManager::CompletePartitionEntry(int result, std::uint32_t commandKind, const wxString& detail,
                                          const wxString& localPath)
{
    const std::int32_t partition = m_current ? m_current->GetLocation().partition : -1;
    CompleteEntry(result, commandKind, SFileLocation(partition), detail, localPath);
}

void CFileManager::EntryDone()
{
    if (!m_current || !m_queue)
        return;
    CEntry& e = *m_current;
    const SFileLocation l = e.GetLocation();
    CPartition* p = GetPartition(static_cast<std::uint32_t>(l.partition));
    switch (e.GetKind()) {
    case Queue::DOWNLOAD:
        if (!p)
            break;
        if (!(e.resultLocation == l))
            p->SetStale();
        else
            m_queue->PushFront(Queue::MakeEntry(Queue::FILE_INFO, l));
        if (CFile* file = p->FindFile(l)) {
            file->SetTransferState(CFile::TRANSFER_COMPLETED);
            ShowLargeFile(l.partition, file);
        }
        break;
    case Queue::CONVERT:
        m_queue->PushFront(Queue::MakeEntry(Queue::FILE_INFO, l));
        break;
    case Queue::SET_DEPENDENCY:
        if (p)
            p->SetDependencies(l, 0, e.dependencies);
        m_queue->PushFront(Queue::MakeEntry(Queue::FILE_INFO, l));
        break;
    case Queue::FORMAT:
    case Queue::GET_FOCUS:
        if (p)
            p->SetStale();
        break;
    case Queue::GET_DEPENDENCY:
        if (p)
            p->SetDependencies(l, e.dependencyStatus, e.dependencies);
        break;
    case Queue::FILE_INFO:
        if (p && e.file) {
            p->ReplaceFile(*e.file, e.found);
            if (e.file->meta.GetSize() > LARGE_FILE)
                NotifyPartitionChanged(l.partition);
        }
        break;
    case Queue::COPY: {
        std::unique_ptr<CEntry> info = Queue::MakeEntry(Queue::FILE_INFO, e.target);
        if (!m_queue->InsertBefore(Queue::PART_STATE, info))
            m_queue->PushFront(std::move(info));
        break;
    }
    default:
        break;
    }
}

void CFileManager::OnBeginSent(int result, std::int32_t partition, const wxString& text)
{
    if (m_state != ST_BEGIN)
        return;
    CPartition* p = m_current ? GetPartition(static_cast<std::uint32_t>(m_current->GetLocation().partition)) : nullptr;
    if (result != 0)
        m_state = ST_BEGIN_END_FAILED;
    else if (p)
        p->SetBeginDepth(p->GetBeginDepth() + 1);
    CompletePartitionEntry(result, CMD_BEGIN, text);
}

void CFileManager::OnEndSent(int result, std::int32_t partition, const wxString& text)
{
    if (m_state != ST_END)
        return;
    CPartition* p = m_current ? GetPartition(static_cast<std::uint32_t>(m_current->GetLocation().partition)) : nullptr;
    if (result != 0)
        m_state = ST_BEGIN_END_FAILED;
    else if (p && p->GetBeginDepth() > 0)
        p->SetBeginDepth(p->GetBeginDepth() - 1);
    CompletePartitionEntry(result, CMD_END, text);
}

void CFileManager::OnPartitionStateAndFileList(int result, const CFileMap& files, const SPartitionInfo& info,
                                               const wxString& text)
{
    if (m_state != ST_PART_STATE_FILES || !m_current)
        return;
    const std::int32_t index = m_current->GetLocation().partition;
    CPartition* p = GetPartition(static_cast<std::uint32_t>(index));
    const std::uint32_t outcome = OutcomeOf(result);
    if (p) {
        p->SetValid(outcome == OUTCOME_SUCCESS);
        p->SetInfo(info);
        p->SetFiles(files);
        p->SetStateCurrent(true);
        p->ClearStale();
        p->SetModified(false);
        if (m_listener)
            m_listener->OnPartitionUpdate(index, outcome, p->GetInfo(), p->GetFileMap(), text, false);
    }
    if (outcome == OUTCOME_SUCCESS) {
        EntryDone();
        RunQueue();
    } else {
        FailEntry("PartStateAndFileList failed: " + text, text, outcome != OUTCOME_CANCELLED);
    }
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
            p->SetStateCurrent(true);
        }
        if (m_listener)
            m_listener->OnPartitionUpdate(index, outcome, p->GetInfo(), p->GetFileMap(), text, false);
    }
    if (outcome == OUTCOME_SUCCESS) {
        EntryDone();
        RunQueue();
    } else {
        FailEntry("PartStateOnly failed: " + text, text, outcome != OUTCOME_CANCELLED);
    }
}

void CFileManager::OnDownloadStarted()
{
    if (!m_current)
        return;
    const SFileLocation l = m_current->GetLocation();
    if (m_listener)
        m_listener->OnProgress(l.partition, CMD_DOWNLOAD, "Downloading " + m_current->localFile->GetName() + "...");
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
    if (!m_current)
        return 0;
    const SFileLocation l = m_current->GetLocation();
    const std::int64_t now = wxGetLocalTimeMillis().GetValue();
    if (now - m_lastFileShown > 1000) {
        m_lastFileShown = now;
        if (CPartition* p = GetPartition(static_cast<std::uint32_t>(l.partition))) {
            if (CFile* file = p->FindFile(l)) {
                file->SetProgress(static_cast<std::int32_t>(percent));
                ShowLargeFile(l.partition, file);
            }
        }
    }
    Queue::SProgressInfo progress;
    progress.percent = percent;
    progress.rate = rate;
    return m_listener && m_listener->QueryCancel(l.partition, CMD_DOWNLOAD, progress) ? 1 : 0;
}

void CFileManager::OnDownloadLocationChanged(const SFileLocation& from, const SFileLocation& to)
{
    if (!m_current)
        return;
    m_current->SetLocation(to);
    CPartition* p = GetPartition(static_cast<std::uint32_t>(to.partition));
    if (!p)
        return;
    if (CFile* there = p->FindFile(to); there && there->GetTransferState() != CFile::TRANSFER_QUEUED) {
        p->SetStale();
        p->SetModified(true);
        return;
    }
    if (p->FindFile(to))
        p->SetStale(); // a later queued download's placeholder: its listing corrects it
    if (p->MoveFile(from, to) != 0)
        p->SetStale();
    NotifyPartitionChanged(to.partition);
}

void CFileManager::OnDownloadCompleted(int result, const SFileLocation& location, double, const wxString& text)
{
    if (m_state != ST_DOWNLOAD || !m_current)
        return;
    if (result == 0)
        m_current->resultLocation = location;
    CompleteEntry(result, CMD_DOWNLOAD, m_current->GetLocation(), text, m_current->localFile->GetFullPath());
}

void CFileManager::OnUploadStarted()
{
    const std::int32_t partition = m_current ? m_current->GetLocation().partition : -1;
    const wxString name = m_current && m_current->file ? m_current->file->meta.GetName() : wxString("file");
    if (m_listener)
        m_listener->OnProgress(partition, CMD_UPLOAD, "Uploading " + name + "...");
}

int CFileManager::OnUploadProgress(double percent, double rate)
{
    const std::int32_t partition = m_current ? m_current->GetLocation().partition : -1;
    Queue::SProgressInfo progress;
    progress.percent = percent;
    progress.rate = rate;
    return m_listener && m_listener->QueryCancel(partition, CMD_UPLOAD, progress) ? 1 : 0;
}

void CFileManager::OnUploadCompleted(int result, const SFileLocation& location, double, const wxString& text)
{
    if (m_state != ST_UPLOAD || !m_current)
        return;
    CEntry& e = *m_current;
    wxString detail = text;
    wxString path;
    if (e.file) {
        const std::int64_t ms = e.file->meta.GetDateTime();
        if (ms == Kestor::FileStream::CMetaData::NO_DATE || ms < 1000 || ms / 1000 >= 2147483647) {
            const std::int64_t now = wxGetLocalTimeMillis().GetValue() / 1000 * 1000;
            e.file->meta.SetDateTime(now > 0 && now / 1000 < 2147483647 ? now : Kestor::FileStream::CMetaData::NO_DATE);
        }
    }
    if (e.ownStream && !e.ownStream->Close() && result == 0) {
        result = 1;
        detail = "Unable to access local file";
    }
    if (result == 0 && e.GetKind() == Queue::UPLOAD_TEMP_FILE) {
        wxString extension = "bin";
        if (Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct()) {
            const wxString ext = product->GetPartitionByIndex(static_cast<std::uint32_t>(location.partition))
                                     .DescribeFileType(e.file->meta.GetTypeTag(),
                                                       static_cast<std::uint32_t>(e.file->meta.GetVersion()));
            if (!ext.empty())
                extension = ext;
        }
        wxString name = Kestor::Protocol::FileTransfer::MakeFolderSafeName(e.file->meta.GetName());
        const wxFileName temp(e.tempPath);
        path = temp.GetPathWithSep() + name + "." + extension;
        const CPartition* p = GetPartition(static_cast<std::uint32_t>(location.partition));
        if (p && !p->HasNameIndex() && wxFileName::FileExists(path)) {
            for (int n = 1; wxFileName::FileExists(path); ++n)
                path = temp.GetPathWithSep() + name + wxString::Format("#%d.", n) + extension;
        }
        if (!Kestor::FileSystem::RenameFile(e.tempPath, path)) {
            result = 1;
            detail = "Unable to access local file";
            path.clear();
        }
    }
    CompleteEntry(result, CMD_UPLOAD, location, detail, result == 0 ? path : wxString());
}

void CFileManager::OnDeleteStarted()
{
    if (m_current && m_listener)
        m_listener->OnProgress(m_current->GetLocation().partition, CMD_DELETE, "Deleting...");
}

void CFileManager::OnDeleteCompleted(int result, const wxString& text)
{
    if (m_state == ST_DELETE)
        CompletePartitionEntry(result, CMD_DELETE, text);
}

void CFileManager::OnConvertStarted()
{
    if (m_current && m_listener)
        m_listener->OnProgress(m_current->GetLocation().partition, CMD_CONVERT, "Converting...");
}

void CFileManager::OnConvertCompleted(int result, const SFileLocation& location, const wxString& text)
{
    if (m_state == ST_CONVERT)
        CompleteEntry(result, CMD_CONVERT, location, text, wxString());
}

void CFileManager::OnEraseStarted()
{
    if (!m_current || !m_listener)
        return;
    const bool format = m_current->GetKind() == Queue::FORMAT;
    m_listener->OnProgress(m_current->GetLocation().partition, format ? CMD_FORMAT : CMD_CLEAN,
                           format ? "Formatting..." : "Cleaning...");
}

int CFileManager::OnEraseProgress(double percent, double rate)
{
    const std::int32_t partition = m_current ? m_current->GetLocation().partition : -1;
    Queue::SProgressInfo progress;
    progress.percent = percent;
    progress.rate = rate;
    return m_listener && m_listener->QueryCancel(partition, CMD_CLEAN, progress) ? 1 : 0;
}

void CFileManager::OnEraseCompleted(int result, std::uint32_t total, std::uint32_t erased, double, const wxString& text)
{
    if (m_state != ST_ERASE && m_state != ST_FORMAT)
        return;
    const bool format = m_state == ST_FORMAT;
    if (!format && result == 0 && m_current) {
        if (CPartition* p = GetPartition(static_cast<std::uint32_t>(m_current->GetLocation().partition)))
            p->ApplyErase(erased);
    }
    (void)total;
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
    if (m_state == ST_SWAP && m_current)
        CompleteEntry(result, CMD_SWAP, m_current->target, text, wxString());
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
    const std::uint32_t outcome = OutcomeOf(result);
    m_current->file = std::make_unique<CFile>(file);
    m_current->file->SetFileLocation(m_current->GetLocation());
    m_current->found = result != 5;
    if (outcome != OUTCOME_SUCCESS) {
        FailEntry("GetFileInfo failed: " + text, text, outcome != OUTCOME_CANCELLED);
        return;
    }
    EntryDone();
    RunQueue();
}

void CFileManager::OnGetDependency(int result, const SFileLocation& location, const DependencyList& deps,
                                   const wxString& text)
{
    if (m_state != ST_GET_DEPENDENCY || !m_current)
        return;
    m_current->dependencyStatus = result != 0 ? CFile::DEPS_FAILED : CFile::DEPS_VALID;
    m_current->dependencies = deps;
    if (CPartition* p = GetPartition(static_cast<std::uint32_t>(location.partition)))
        p->SetDependencies(location, m_current->dependencyStatus, deps);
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
    if (m_state == ST_GET_FOCUS)
        CompleteEntry(result, CMD_GET_SELECTED, location, text, wxString());
}

// ---- commands -------------------------------------------------------------------

// The frame of a scope command: appends to a running queue, else checks that
// the manager is idle; the entries collect in a local queue until Close.
class CFileManager::CScope {
public:
    explicit CScope(CFileManager& manager) : m_manager(manager)
    {
        manager.m_errorText = DEFAULT_ERROR_TEXT;
        m_appending = (manager.m_state != ST_IDLE || manager.m_locked) && manager.m_queue;
        if (!m_appending && manager.m_state != ST_IDLE) {
            manager.m_errorText = "Instrument is not ready";
            m_result = NOT_READY;
        }
    }
    bool Ok() const { return m_result == SUCCESS; }
    std::uint32_t Result() const { return m_result; }
    std::uint32_t Refuse(std::uint32_t code, const wxString& text)
    {
        m_result = code;
        m_manager.m_errorText = text;
        return code;
    }
    CQueue& Local() { return m_local; }
    bool IsAppending() const { return m_appending; }
    std::uint32_t Close()
    {
        if (m_result == SUCCESS && !m_local.IsEmpty()) {
            m_manager.ApplyToPartitions(m_local);
            m_manager.Commit(m_local, m_appending);
        }
        return m_result;
    }

private:
    CFileManager& m_manager;
    CQueue m_local;
    bool m_appending = false;
    std::uint32_t m_result = SUCCESS;
};

void CFileManager::ApplyToPartitions(const CQueue& local)
{
    for (std::size_t i = 0; i < local.GetCount(); ++i) {
        const CEntry& e = *local.GetAt(i);
        const SFileLocation l = e.GetLocation();
        CPartition* p = GetPartition(static_cast<std::uint32_t>(l.partition));
        if (!p)
            continue;
        switch (e.GetKind()) {
        case Queue::DOWNLOAD: {
            CFile placeholder(*e.localFile->GetMetaData());
            placeholder.SetFileLocation(l);
            placeholder.SetTransferState(CFile::TRANSFER_QUEUED);
            p->AddFileWithUsage(placeholder, e.GetBlocks());
            break;
        }
        case Queue::DELETE:
            p->DeleteFile(l, e.GetBlocks());
            break;
        case Queue::ERASE:
            p->ApplyErase(e.GetBlocks());
            break;
        case Queue::SWAP:
            p->SwapFiles(l, e.target);
            break;
        case Queue::MOVE:
            p->MoveFile(l, e.target);
            break;
        case Queue::RENAME:
            p->RenameFile(l, e.name);
            break;
        case Queue::SET_CATEGORY:
            p->SetCategory(l, e.category);
            break;
        default:
            break;
        }
    }
    NotifyModifiedPartitions();
}

void CFileManager::Commit(CQueue& local, bool appending)
{
    if (!appending)
        NewQueue();
    if (local.HasDownloads())
        m_queue->SetHasDownloads(true);
    while (!local.IsEmpty()) {
        std::unique_ptr<CEntry> entry = local.PopFront();
        const std::int32_t partition = entry->GetLocation().partition;
        for (;;) {
            if (m_queue->InsertBefore(Queue::PART_STATE, entry) ||
                m_queue->InsertBefore(Queue::PART_STATE_AND_FILE_LIST, entry))
                break;
            std::unique_ptr<CEntry> state = Queue::MakeEntry(Queue::PART_STATE, SFileLocation(partition));
            if (m_queue->InsertBefore(Queue::END, state))
                continue;
            m_queue->Push(Queue::MakeEntry(Queue::BEGIN, SFileLocation(partition)));
            m_queue->Push(Queue::MakeEntry(Queue::END, SFileLocation(partition)));
        }
    }
    if (!appending)
        RunQueue();
}

void CFileManager::PushBlock(CQueue& queue, std::int32_t partition, std::unique_ptr<CEntry> entry,
                             std::uint32_t readKind)
{
    queue.Push(Queue::MakeEntry(Queue::BEGIN, SFileLocation(partition)));
    if (entry)
        queue.Push(std::move(entry));
    if (readKind != Queue::NO_ENTRY)
        queue.Push(Queue::MakeEntry(readKind, SFileLocation(partition)));
    queue.Push(Queue::MakeEntry(Queue::END, SFileLocation(partition)));
}

std::uint32_t CFileManager::GetFileBlocks(const SFileLocation& location) const
{
    const CPartition* p = GetPartition(static_cast<std::uint32_t>(location.partition));
    const CFile* file = p ? p->FindFile(location) : nullptr;
    return file ? p->GetBlocks(file->meta.GetSize()) : 0;
}

std::uint32_t CFileManager::Delete(const LocationList& locations)
{
    CScope scope(*this);
    if (!scope.Ok())
        return scope.Result();
    for (const SFileLocation& l : locations) {
        CPartition* p = GetPartition(static_cast<std::uint32_t>(l.partition));
        CFile* file = p ? p->FindFile(l) : nullptr;
        if (scope.IsAppending() && file && file->GetTransferState() == CFile::TRANSFER_QUEUED && m_queue) {
            // A download that has not started yet is taken back instead.
            for (std::size_t i = 0; i < m_queue->GetCount(); ++i) {
                CEntry* e = m_queue->GetAt(i);
                if (e->GetKind() == Queue::DOWNLOAD && e->GetLocation() == l) {
                    p->DeleteFileFreeing(l, e->GetBlocks());
                    m_queue->Remove(e);
                    file = nullptr;
                    break;
                }
            }
            if (!file)
                continue;
        }
        auto entry = Queue::MakeEntry(Queue::DELETE, l);
        entry->SetBlocks(GetFileBlocks(l));
        scope.Local().Push(std::move(entry));
    }
    NotifyModifiedPartitions();
    return scope.Close();
}

std::uint32_t CFileManager::Move(const LocationList& sources, const LocationList& targets)
{
    return PairCommand(Queue::MOVE, sources, targets);
}

std::uint32_t CFileManager::Swap(const LocationList& first, const LocationList& second)
{
    return PairCommand(Queue::SWAP, first, second);
}

std::uint32_t CFileManager::PairCommand(std::uint32_t kind, const LocationList& first, const LocationList& second)
{
    CScope scope(*this);
    if (!scope.Ok())
        return scope.Result();
    if (first.empty() || first.size() != second.size())
        return scope.Refuse(ARGUMENT_ERROR, "Internal Error: Either no files to move, or different source and "
                                            "destination list sizes.");
    auto queued = [](const CFile* file) { return file && file->GetTransferState() != CFile::TRANSFER_NONE; };
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (scope.IsAppending()) {
            // Files still waiting for their download stay where they are.
            const CPartition* p = GetPartition(static_cast<std::uint32_t>(first[i].partition));
            const CFile* a = p ? p->FindFile(first[i]) : nullptr;
            const CFile* b = p ? p->FindFile(second[i]) : nullptr;
            if (kind == Queue::MOVE && queued(a))
                return scope.Refuse(NOT_ALLOWED, "Queued downloads are not allowed to be moved.");
            if (kind == Queue::SWAP && a && b && (queued(a) || queued(b)))
                return scope.Refuse(NOT_ALLOWED, "Queued downloads are not allowed to be swapped.");
        }
        auto entry = Queue::MakeEntry(kind, first[i]);
        entry->target = second[i];
        scope.Local().Push(std::move(entry));
    }
    return scope.Close();
}

std::uint32_t CFileManager::Copy(const LocationList& sources, const LocationList& targets)
{
    CScope scope(*this);
    if (!scope.Ok())
        return scope.Result();
    if (sources.empty() || sources.size() != targets.size())
        return scope.Refuse(ARGUMENT_ERROR, "Internal Error: Either no files to copy, or different source and "
                                            "destination list sizes.");
    const std::int32_t partition = sources.front().partition;
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (sources[i].partition != partition || targets[i].partition != partition)
            return scope.Refuse(SEVERAL_PARTITIONS, "Internal Error: Files to copy are spread over different "
                                                    "partitions.");
    for (std::size_t i = 0; i < sources.size(); ++i) {
        SFileLocation target = targets[i];
        if (target.bank == -1 || target.location == -1) {
            std::int32_t bank = -1, slot = -1;
            if (!FindFreeLocation(partition, target.bank, target.location, scope.Local(), true, bank, slot)) {
                scope.Local().Clear();
                return scope.Refuse(PARTITION_LIST_FULL,
                                    "The partition file list is full.\n\nPlease delete a file and try again.");
            }
            target = SFileLocation(partition, bank, slot);
        }
        auto entry = Queue::MakeEntry(Queue::COPY, sources[i]);
        entry->target = target;
        scope.Local().Push(std::move(entry));
    }
    return scope.Close();
}

std::uint32_t CFileManager::SetFileProps(std::uint32_t what, const LocationList& locations,
                                         const std::vector<wxString>& names, const std::vector<std::int32_t>& categories)
{
    CScope scope(*this);
    if (!scope.Ok())
        return scope.Result();
    if (locations.empty())
        return scope.Refuse(ARGUMENT_ERROR, "Internal Error: Nothing to change.");
    const std::int32_t partition = locations.front().partition;
    const CPartition* p = GetPartition(static_cast<std::uint32_t>(partition));
    for (std::size_t i = 0; i < locations.size(); ++i) {
        const SFileLocation& l = locations[i];
        if (l.partition != partition)
            return scope.Refuse(SEVERAL_PARTITIONS, GetResultTextOf(SEVERAL_PARTITIONS));
        if (l.partition < 0 || l.bank < 0 || l.location < 0)
            return scope.Refuse(ARGUMENT_ERROR, GetResultTextOf(ARGUMENT_ERROR));
        if ((what & PROP_NAME) && (i >= names.size() || (p && p->GetInfo().word4 > 0 &&
                                                         names[i].length() > p->GetInfo().word4)))
            return scope.Refuse(ARGUMENT_ERROR, GetResultTextOf(ARGUMENT_ERROR));
        if ((what & PROP_CATEGORY) && i >= categories.size())
            return scope.Refuse(ARGUMENT_ERROR, GetResultTextOf(ARGUMENT_ERROR));
    }
    for (std::size_t i = 0; i < locations.size(); ++i) {
        if (what & PROP_CATEGORY) {
            auto entry = Queue::MakeEntry(Queue::SET_CATEGORY, locations[i]);
            entry->category = categories[i];
            scope.Local().Push(std::move(entry));
        }
        if (what & PROP_NAME) {
            auto entry = Queue::MakeEntry(Queue::RENAME, locations[i]);
            entry->name = names[i];
            scope.Local().Push(std::move(entry));
        }
    }
    return scope.Close();
}

std::uint32_t CFileManager::Convert(const LocationList& locations)
{
    CScope scope(*this);
    if (!scope.Ok())
        return scope.Result();
    for (const SFileLocation& l : locations)
        scope.Local().Push(Queue::MakeEntry(Queue::CONVERT, l));
    return scope.Close();
}

std::uint32_t CFileManager::GetDependency(const LocationList& locations)
{
    CScope scope(*this);
    if (!scope.Ok())
        return scope.Result();
    if (locations.empty() || locations.front().partition < 0 ||
        static_cast<std::uint32_t>(locations.front().partition) >= PARTITION_SLOTS)
        return scope.Refuse(ARGUMENT_ERROR, GetResultTextOf(ARGUMENT_ERROR));
    for (const SFileLocation& l : locations) {
        if (l.partition != locations.front().partition)
            return scope.Refuse(SEVERAL_PARTITIONS, GetResultTextOf(SEVERAL_PARTITIONS));
        scope.Local().Push(Queue::MakeEntry(Queue::GET_DEPENDENCY, l));
    }
    return scope.Close();
}

std::uint32_t CFileManager::SetDependency(const SFileLocation& location, const DependencyList& dependencies)
{
    CScope scope(*this);
    if (!scope.Ok())
        return scope.Result();
    if (dependencies.empty())
        return scope.Refuse(ARGUMENT_ERROR, "Argument error (no deps)");
    if (location.partition < 0 || location.bank < 0 || location.location < 0)
        return scope.Refuse(ARGUMENT_ERROR, "Argument error (spec)");
    for (const SDepSpec& d : dependencies) {
        if (d.status == 4)
            return scope.Refuse(ARGUMENT_ERROR, "Argument error (status)");
        if (d.status != 0)
            continue;
        if (d.hasLocation == 0 && d.name[0] == 0)
            return scope.Refuse(ARGUMENT_ERROR, "Argument error (name)");
        if (d.hasLocation == 1) {
            if (d.partition == -1)
                return scope.Refuse(ARGUMENT_ERROR, "Argument error (partition)");
            const CPartition* target = GetPartition(static_cast<std::uint32_t>(d.partition));
            if (!target || d.bank < 0 || static_cast<std::uint32_t>(d.bank) >= target->GetInfo().bankCount ||
                d.location < 0 || d.location >= target->GetInfo().banks[d.bank].GetSize())
                return scope.Refuse(ARGUMENT_ERROR, "Argument error (location)");
        }
    }
    auto entry = Queue::MakeEntry(Queue::SET_DEPENDENCY, location);
    entry->dependencies = dependencies;
    scope.Local().Push(std::move(entry));
    return scope.Close();
}

std::uint32_t CFileManager::Erase(std::int32_t partition)
{
    if (m_state != ST_IDLE)
        return Fail(NOT_READY, "Instrument is not ready");
    const CPartition* p = GetPartition(static_cast<std::uint32_t>(partition));
    if (partition < 0 || partition > 31 || !p)
        return Fail(ARGUMENT_ERROR, GetResultTextOf(ARGUMENT_ERROR));
    NewQueue();
    auto entry = Queue::MakeEntry(Queue::ERASE, SFileLocation(partition));
    entry->SetBlocks(p->GetUsage(CPartition::USAGE_DELETED));
    PushBlock(*m_queue, partition, std::move(entry), Queue::PART_STATE);
    RunQueue();
    return SUCCESS;
}

std::uint32_t CFileManager::Format(std::int32_t partition, std::uint32_t)
{
    if (m_state != ST_IDLE)
        return Fail(NOT_READY, "Instrument is not ready");
    const CPartition* p = GetPartition(static_cast<std::uint32_t>(partition));
    if (partition < 0 || partition > 31 || !p)
        return Fail(ARGUMENT_ERROR, GetResultTextOf(ARGUMENT_ERROR));
    NewQueue();
    auto entry = Queue::MakeEntry(Queue::FORMAT, SFileLocation(partition));
    entry->SetBlocks(p->GetUsage(CPartition::USAGE_FREE) + p->GetUsage(CPartition::USAGE_USED) +
                     p->GetUsage(CPartition::USAGE_DELETED) + p->GetUsage(CPartition::USAGE_OTHER));
    PushBlock(*m_queue, partition, std::move(entry), Queue::PART_STATE);
    RunQueue();
    return SUCCESS;
}

std::uint32_t CFileManager::Refresh(std::int32_t partition)
{
    if (m_state != ST_IDLE)
        return Fail(NOT_READY, "Instrument is not ready");
    NewQueue();
    for (std::uint32_t i = 0; i < m_partitionCount; ++i) {
        const bool wanted = partition == ALL_PARTITIONS ? m_partitions[i]->IsActive()
                                                        : static_cast<std::int32_t>(i) == partition;
        if (wanted)
            PushBlock(*m_queue, static_cast<std::int32_t>(i), nullptr, Queue::PART_STATE_AND_FILE_LIST);
    }
    RunQueue();
    return SUCCESS;
}

std::uint32_t CFileManager::SetFocus(const SFileLocation& location)
{
    if (m_state != ST_IDLE)
        return Fail(NOT_READY, "Instrument is not ready");
    NewQueue();
    PushBlock(*m_queue, location.partition, Queue::MakeEntry(Queue::SET_FOCUS, location), Queue::NO_ENTRY);
    RunQueue();
    return SUCCESS;
}

std::uint32_t CFileManager::GetFocus(std::int32_t partition)
{
    if (m_state != ST_IDLE)
        return Fail(NOT_READY, "Instrument is not ready");
    NewQueue();
    PushBlock(*m_queue, partition, Queue::MakeEntry(Queue::GET_FOCUS, SFileLocation(partition)), Queue::NO_ENTRY);
    RunQueue();
    return SUCCESS;
}

wxString CFileManager::GetSubFolderName(std::uint32_t mode, std::int32_t partition, std::int32_t bank)
{
    const CPartition* p = partition >= 0 && partition < 32 ? m_partitions[partition].get() : nullptr;
    if (!p || bank < 0 || static_cast<std::uint32_t>(bank) >= p->GetInfo().bankCount)
        return "GetSubFolderNameError";
    const auto& b = p->GetInfo().banks[bank];
    wxString bankName = b.GetName();
    bankName.Replace("/", "_");
    return Kestor::Protocol::FileTransfer::MakeFolderSafeName(p->GetName()) + wxFileName::GetPathSeparator() +
           (mode == 1 ? b.GetSafeName() : Kestor::Protocol::FileTransfer::MakeFolderSafeName(bankName));
}

bool CFileManager::IsCommandSupported(std::uint32_t kind)
{
    switch (kind) {
    case CMD_DOWNLOAD:
    case CMD_UPLOAD:
    case CMD_UPLOAD_CACHED:
    case CMD_DELETE:
    case CMD_CONVERT:
        return true;
    case CMD_CLEAN:
    case CMD_FORMAT:
        return m_client->GetVersion() > 4;
    default:
        return false;
    }
}

bool CFileManager::Lock()
{
    if (m_locked || m_state != ST_IDLE)
        return false;
    m_locked = true;
    for (std::uint32_t i = 0; i < m_partitionCount; ++i)
        m_lockCopies[i] = std::make_unique<CPartition>(*m_partitions[i]);
    return true;
}

bool CFileManager::Unlock()
{
    if (!m_locked || m_state != ST_IDLE)
        return false;
    for (auto& copy : m_lockCopies)
        copy.reset();
    m_locked = false;
    NotifyModifiedPartitions();
    if (m_queue)
        RunQueue();
    return true;
}

bool CFileManager::UnlockRestore()
{
    if (!m_locked || m_state != ST_IDLE) {
        m_abort = true;
        return true;
    }
    DropQueue();
    for (std::uint32_t i = 0; i < m_partitionCount; ++i) {
        if (m_lockCopies[i]) {
            m_partitions[i] = std::move(m_lockCopies[i]);
            m_partitions[i]->SetModified(true);
        }
    }
    m_locked = false;
    NotifyModifiedPartitions();
    return true;
}

bool CFileManager::CheckFileTypes(std::int32_t partition, const CLocalFileCollection& files, wxString& text)
{
    return m_check.CheckFileTypes(partition, files, text);
}

// ---- downloads ------------------------------------------------------------------

bool CFileManager::IsTaken(const CPartition& partition, std::int32_t bank, std::int32_t slot,
                           const CQueue& local) const
{
    const std::int32_t index = partition.GetInfo().number;
    bool freedByDelete = false;
    for (std::size_t i = 0; i < local.GetCount(); ++i) {
        const CEntry& e = *local.GetAt(i);
        const SFileLocation at(index, bank, slot);
        if (e.GetKind() == Queue::DELETE && e.GetLocation().bank == bank && e.GetLocation().location == slot)
            freedByDelete = true;
        if (e.GetKind() == Queue::DOWNLOAD && e.GetLocation().bank == bank && e.GetLocation().location == slot)
            return true;
        if ((e.GetKind() == Queue::MOVE || e.GetKind() == Queue::COPY) && e.target.bank == bank &&
            e.target.location == slot)
            return true;
        (void)at;
    }
    for (const auto& [location, file] : partition.GetFileMap())
        if (location.bank == bank && location.location == slot)
            return !freedByDelete;
    return false;
}

bool CFileManager::FindFreeLocation(std::int32_t partition, std::int32_t bank, std::int32_t slot, const CQueue& local,
                                    bool keepStartSlot, std::int32_t& foundBank, std::int32_t& foundSlot) const
{
    const CPartition* p = GetPartition(static_cast<std::uint32_t>(partition));
    if (!p)
        return false;
    const SPartitionInfo& info = p->GetInfo();
    const std::int32_t first = p->GetFlag(CPartition::FLAG_HIDDEN) ? 1 : 0;
    const std::int32_t banks = static_cast<std::int32_t>(std::min<std::uint32_t>(info.bankCount, 32));
    const std::int32_t startBank = bank < 0 ? 0 : bank;
    const std::int32_t startSlot = slot < 0 ? first : slot;
    auto scan = [&](std::int32_t b, std::int32_t from) {
        if (b < 0 || b >= banks)
            return false;
        for (std::int32_t s = from; s < info.banks[b].GetSize(); ++s) {
            if (!IsTaken(*p, b, s, local)) {
                foundBank = b;
                foundSlot = s;
                return true;
            }
        }
        return false;
    };
    if (scan(startBank, startSlot))
        return true;
    if (startSlot != first && !keepStartSlot && scan(startBank, first))
        return true;
    if (!p->IsLocationBased()) {
        for (std::int32_t b = startBank + 1; b < banks; ++b)
            if (scan(b, keepStartSlot ? startSlot : first))
                return true;
    }
    if (startBank != 0 || startSlot != first) {
        if (p->IsLocationBased())
            return scan(startBank, first);
        for (std::int32_t b = 0; b < banks; ++b)
            if (scan(b, first))
                return true;
    }
    return false;
}

std::uint32_t CFileManager::CheckDownloadSpace(const CPartition& p, std::uint64_t needed, std::uint64_t freed,
                                               std::uint32_t& clean)
{
    clean = 0;
    const bool kept = p.GetFlag(CPartition::FLAG_DELETED_KEPT);
    const std::uint32_t blockSize = p.GetInfo().blockSize;
    const std::uint64_t free = p.GetUsage(CPartition::USAGE_FREE);
    const std::uint64_t deleted = kept ? p.GetUsage(CPartition::USAGE_DELETED) : 0;
    const std::uint64_t capacity = freed + free + p.GetUsage(CPartition::USAGE_USED) + deleted;
    if (capacity < needed)
        return Fail(PARTITION_TOO_SMALL,
                    wxString::Format("You tried to download %s MB of files, but the %s partition can only contain a "
                                     "maximum of %s MB.\n\nPlease try again with files of smaller size.",
                                     Mb(needed, blockSize), p.GetName(), Mb(capacity, blockSize)));
    if (free >= needed)
        return SUCCESS;
    const std::uint64_t available = freed + free + deleted;
    if (available >= needed) {
        if (kept)
            clean = static_cast<std::uint32_t>(needed - std::min(needed, free + freed));
        return SUCCESS;
    }
    return Fail(PARTITION_FULL,
                wxString::Format("You tried to download %s MB of files, but the %s partition only has %s MB of free "
                                 "space.\n\nPlease delete some files (at least %sMB) and try again.",
                                 Mb(needed, blockSize), p.GetName(), Mb(available, blockSize),
                                 Mb(needed - available, blockSize)));
}

std::uint32_t CFileManager::Download(const SDownloadTarget& target, const CLocalFileCollection& files,
                                     std::uint32_t replace)
{
    m_errorText = DEFAULT_ERROR_TEXT;
    const bool appending = (m_state != ST_IDLE || m_locked) && m_queue;
    if (!appending && m_state != ST_IDLE)
        return Fail(NOT_READY, "Instrument is not ready");
    if (files.GetCount() == 0)
        return Fail(ARGUMENT_ERROR, "Internal Error: No files to download");
    const SFileLocation& t = target.location;
    CPartition* p = GetPartition(static_cast<std::uint32_t>(t.partition));
    if (t.partition == -1 || t.bank == -2 || !p)
        return Fail(ARGUMENT_ERROR, "Internal Error: Destination undefined");
    const std::uint32_t slots = p->GetTotalSlotCount();
    if (files.GetCount() > slots)
        return Fail(PARTITION_TOO_SMALL,
                    wxString::Format("You tried to download %u files, but the %s partition can only contain a maximum "
                                     "of %u files.\n\nPlease try again with fewer files.",
                                     files.GetCount(), p->GetName(), slots));
    // Files that name their own bank and slot come first.
    std::vector<CLocalFilePtr> ordered;
    for (int group = 2; group >= 0; --group) {
        for (std::uint32_t i = 0; i < files.GetCount(); ++i) {
            CLocalFilePtr file = files.GetAt(i);
            std::int32_t result = 0;
            const Kestor::FileStream::CMetaData* meta = file->GetMetaData(&result);
            if (result != 0)
                return Fail(result == 3   ? INVALID_CHECKSUM
                            : result == 8 ? UNSUPPORTED_VERSION
                                          : LOCAL_FILE_ERROR,
                            file->GetOpenErrorText());
            const int given = (meta->GetBank() >= 0 ? 1 : 0) + (meta->GetLocation() >= 0 ? 1 : 0);
            if (given == group)
                ordered.push_back(file);
        }
    }
    CQueue deletes;
    CQueue downloads;
    downloads.SetHasDownloads(true);
    std::uint64_t needed = 0;
    std::uint64_t freed = 0;
    const wxString noun = PartitionNoun(t.partition);
    for (const CLocalFilePtr& file : ordered) {
        const Kestor::FileStream::CMetaData* meta = file->GetMetaData();
        const std::uint32_t blocks = p->GetBlocks(meta->GetSize());
        CFile* existing = nullptr;
        if (!p->HasNameIndex()) {
            if (t.location >= 0)
                existing = p->FindFile(SFileLocation(t.partition, t.bank, t.location));
        } else if (p->IsValid()) {
            p->FindFileByName(meta->GetName(), existing, false);
        }
        SFileLocation at;
        if (existing && replace == REPLACE_EXISTING) {
            const SFileLocation old = existing->GetFileLocation();
            auto del = Queue::MakeEntry(Queue::DELETE, old);
            const std::uint32_t oldBlocks = p->GetBlocks(existing->meta.GetSize());
            del->SetBlocks(oldBlocks);
            freed += oldBlocks;
            deletes.Push(std::move(del));
            at = old;
        } else if (existing && p->HasNameIndex()) {
            return Fail(FILE_EXISTS, "File \"" + file->GetFullName() + "\" does already exist.");
        } else {
            std::int32_t bank = t.bank;
            std::int32_t slot = t.location;
            if (bank == -1 && meta->GetBank() >= 0) {
                bank = meta->GetBank();
                slot = meta->GetLocation();
            } else if (bank != -1 && slot == -1) {
                slot = meta->GetLocation();
            }
            // Deletes of this command free their slots for it.
            CQueue taken;
            for (std::size_t i = 0; i < deletes.GetCount(); ++i) {
                auto copy = Queue::MakeEntry(Queue::DELETE, deletes.GetAt(i)->GetLocation());
                taken.Push(std::move(copy));
            }
            for (std::size_t i = 0; i < downloads.GetCount(); ++i)
                taken.Push(Queue::MakeEntry(Queue::DOWNLOAD, downloads.GetAt(i)->GetLocation()));
            std::int32_t foundBank = -1, foundSlot = -1;
            if (!FindFreeLocation(t.partition, bank, slot, taken, false, foundBank, foundSlot)) {
                if (p->IsLocationBased())
                    return Fail(BANK_TOO_SMALL,
                                bank == -1 ? "The bank is full.\n\nPlease delete some " + noun + "s, and try again."
                                           : wxString::Format("The bank \"%s\" is full.\n\nPlease delete some %ss, and "
                                                              "try again.",
                                                              p->GetInfo().banks[bank].GetName(), noun));
                return Fail(PARTITION_LIST_FULL,
                            wxString::Format("The %s partition is full.\n\nPlease delete some %ss, and try again.",
                                             p->GetName(), noun));
            }
            if (t.bank >= 0 && foundBank != t.bank && target.flag == 0)
                return Fail(BANK_TOO_SMALL, "The bank \"" + p->GetInfo().banks[t.bank].GetName() +
                                                "\" is full.\n\nPlease delete some " + noun +
                                                "s, or choose another bank for download.");
            at = SFileLocation(t.partition, foundBank, foundSlot);
        }
        auto entry = Queue::MakeEntry(Queue::DOWNLOAD, at);
        entry->localFile = file;
        entry->SetBlocks(blocks);
        needed += blocks;
        downloads.Push(std::move(entry));
    }
    std::uint32_t clean = 0;
    if (std::uint32_t code = CheckDownloadSpace(*p, needed, freed, clean))
        return code;
    CQueue local;
    local.SetHasDownloads(true);
    while (!deletes.IsEmpty())
        local.Push(deletes.PopFront());
    if (clean) {
        auto erase = Queue::MakeEntry(Queue::ERASE, SFileLocation(t.partition));
        erase->SetBlocks(clean);
        local.Push(std::move(erase));
    }
    while (!downloads.IsEmpty())
        local.Push(downloads.PopFront());
    ApplyToPartitions(local);
    Commit(local, appending);
    return SUCCESS;
}

std::uint32_t CFileManager::DownloadBank(const CLocalFileCollection& files, std::int32_t partition, std::int32_t bank)
{
    m_errorText = DEFAULT_ERROR_TEXT;
    if (m_state != ST_IDLE)
        return Fail(NOT_READY, "Instrument is not ready");
    if (files.GetCount() == 0)
        return Fail(ARGUMENT_ERROR, "Internal Error: No files to download.");
    CPartition* p = GetPartition(static_cast<std::uint32_t>(partition));
    if (partition == -1 || bank == -1 || !p)
        return Fail(ARGUMENT_ERROR, "Internal Error: Download location unspecified.");
    const SPartitionInfo& info = p->GetInfo();
    if (bank == -2 && files.GetCount() > p->GetTotalSlotCount())
        return Fail(PARTITION_TOO_SMALL,
                    wxString::Format("You tried to download %u files, but the %s partition can only contain a maximum "
                                     "of %u files.\n\nPlease try again with fewer files.",
                                     files.GetCount(), p->GetName(), p->GetTotalSlotCount()));
    if (bank >= 0 && (static_cast<std::uint32_t>(bank) >= info.bankCount ||
                      files.GetCount() > static_cast<std::uint32_t>(info.banks[bank].GetSize())))
        return Fail(BANK_TOO_SMALL,
                    wxString::Format("You tried to download %u files, but bank \"%s\" can only contain a maximum of "
                                     "%d files.\n\nPlease try again with fewer files.",
                                     files.GetCount(),
                                     static_cast<std::uint32_t>(bank) < info.bankCount ? info.banks[bank].GetName()
                                                                                         : wxString(),
                                     static_cast<std::uint32_t>(bank) < info.bankCount ? info.banks[bank].GetSize() : 0));
    // Every file of the target bank (all of them for -2) makes room.
    CQueue local;
    local.SetHasDownloads(true);
    std::uint64_t freed = 0;
    for (const auto& [location, file] : p->GetFileMap()) {
        if (bank != -2 && location.bank != bank)
            continue;
        auto del = Queue::MakeEntry(Queue::DELETE, location);
        const std::uint32_t blocks = p->GetBlocks(file->meta.GetSize());
        del->SetBlocks(blocks);
        freed += blocks;
        local.Push(std::move(del));
    }
    std::vector<std::vector<CLocalFilePtr>> lists(std::max<std::uint32_t>(info.bankCount, 1));
    std::uint64_t needed = 0;
    for (std::uint32_t i = 0; i < files.GetCount(); ++i) {
        CLocalFilePtr file = files.GetAt(i);
        std::int32_t result = 0;
        const Kestor::FileStream::CMetaData* meta = file->GetMetaData(&result);
        if (result != 0)
            return Fail(result == 3   ? INVALID_CHECKSUM
                        : result == 8 ? UNSUPPORTED_VERSION
                                      : LOCAL_FILE_ERROR,
                        file->GetOpenErrorText());
        needed += p->GetBlocks(meta->GetSize());
        const std::int32_t own = bank == -2 ? meta->GetBank() : bank;
        if (own < 0 || static_cast<std::uint32_t>(own) >= lists.size())
            return Fail(ARGUMENT_ERROR, "The file \"" + file->GetName() + "\" names no bank of the " + p->GetName() +
                                            " partition.");
        lists[own].push_back(file);
    }
    std::uint32_t clean = 0;
    if (std::uint32_t code = CheckDownloadSpace(*p, needed, freed, clean))
        return code;
    if (clean) {
        auto erase = Queue::MakeEntry(Queue::ERASE, SFileLocation(partition, bank));
        erase->SetBlocks(clean);
        local.Push(std::move(erase));
    }
    for (std::size_t b = 0; b < lists.size(); ++b) {
        const auto& list = lists[b];
        if (list.empty())
            continue;
        const std::int32_t size = info.banks[b].GetSize();
        if (static_cast<std::int32_t>(list.size()) > size)
            return Fail(BANK_TOO_SMALL,
                        wxString::Format("The set of files you are trying to download have destination conflicts.\n%d "
                                         "files want to go in bank \"%s\", but that bank can only contain %d files."
                                         "\n\nPlease try again with different set of files.",
                                         static_cast<int>(list.size()), info.banks[b].GetName(), size));
        // Files keep the slot they name when it is still free, the others
        // take the lowest free slots.
        std::vector<bool> used(static_cast<std::size_t>(std::max(size, 0)), false);
        std::vector<std::pair<std::int32_t, CLocalFilePtr>> placed;
        std::vector<CLocalFilePtr> rest;
        for (const CLocalFilePtr& file : list) {
            const std::int32_t slot = file->GetMetaData()->GetLocation();
            if (slot >= 0 && slot < size && !used[slot]) {
                used[slot] = true;
                placed.emplace_back(slot, file);
            } else {
                rest.push_back(file);
            }
        }
        std::int32_t next = 0;
        for (const CLocalFilePtr& file : rest) {
            while (used[next])
                ++next;
            used[next] = true;
            placed.emplace_back(next, file);
        }
        for (const auto& [slot, file] : placed) {
            auto entry = Queue::MakeEntry(Queue::DOWNLOAD, SFileLocation(partition, static_cast<std::int32_t>(b), slot));
            entry->localFile = file;
            entry->SetBlocks(p->GetBlocks(file->GetMetaData()->GetSize()));
            local.Push(std::move(entry));
        }
    }
    NewQueue();
    ApplyToPartitions(local);
    m_queue->SetHasDownloads(true);
    m_queue->Push(Queue::MakeEntry(Queue::BEGIN, SFileLocation(partition)));
    while (!local.IsEmpty())
        m_queue->Push(local.PopFront());
    m_queue->Push(Queue::MakeEntry(Queue::PART_STATE, SFileLocation(partition)));
    m_queue->Push(Queue::MakeEntry(Queue::END, SFileLocation(partition)));
    RunQueue();
    return SUCCESS;
}

std::uint32_t CFileManager::CheckDownload(const CLocalFileCollection& files, const SDownloadTarget& target,
                                          wxString& text)
{
    if (files.GetCount() == 0 || target.location.partition < 0) {
        text = "Internal Error: Destination undefined";
        return ARGUMENT_ERROR;
    }
    if (!CheckFileTypes(target.location.partition, files, text))
        return WRONG_TYPE;
    if (std::uint32_t code = m_check.CheckFiles(target.location, files, text))
        return code;
    const CPartition* p = GetPartition(static_cast<std::uint32_t>(target.location.partition));
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    const bool mixed = product && p && product->GetPartitionByName(p->GetName()).m_mixedTypes;
    bool sameExtension = true;
    for (std::uint32_t i = 1; i < files.GetCount(); ++i)
        sameExtension = sameExtension && files.GetAt(i)->GetExt().IsSameAs(files.GetAt(0)->GetExt(), false);
    if (!mixed && !sameExtension) {
        wxString list;
        for (std::uint32_t i = 0; i < files.GetCount(); ++i) {
            const wxString ext = files.GetAt(i)->GetExt().Lower();
            if (!list.Contains(ext))
                list += (list.empty() ? "" : ", ") + ext;
        }
        text = "The files you are trying to download are of different file types:\n " + list +
               ".\n\nPlease make sure you download one file type at a time, and try again.";
        return NOT_ALLOWED;
    }
    if (p && p->HasNameIndex()) {
        std::set<wxString> names;
        for (std::uint32_t i = 0; i < files.GetCount(); ++i) {
            const wxString name = files.GetAt(i)->GetMetaData()->GetName();
            if (!names.insert(name).second) {
                text = "The files your are trying to download contains a duplicate name: \"" + name + "\"";
                return ARGUMENT_ERROR;
            }
        }
    }
    return SUCCESS;
}

std::uint32_t CFileManager::CheckSpace(const CLocalFilePtr& file, const SDownloadTarget& target, bool replace,
                                       SSpaceCheck& out)
{
    out = SSpaceCheck();
    std::int32_t result = 0;
    const Kestor::FileStream::CMetaData* meta = file->GetMetaData(&result);
    if (result != 0) {
        m_errorText = file->GetOpenErrorText();
        return result == 3 ? INVALID_CHECKSUM : result == 8 ? UNSUPPORTED_VERSION : LOCAL_FILE_ERROR;
    }
    const CPartition* p = GetPartition(static_cast<std::uint32_t>(target.location.partition));
    if (!p)
        return ARGUMENT_ERROR;
    const std::uint32_t needed = p->GetBlocks(meta->GetSize());
    std::int64_t freeSlots = static_cast<std::int64_t>(p->GetTotalSlotCount()) - p->GetUsage(CPartition::USAGE_FILES);
    std::uint64_t available =
        static_cast<std::uint64_t>(p->GetUsage(CPartition::USAGE_FREE)) + p->GetUsage(CPartition::USAGE_DELETED);
    CFile* existing = nullptr;
    if (p->HasNameIndex() && p->FindFileByName(meta->GetName(), existing, false) == 0 && existing) {
        if (!replace)
            return FILE_EXISTS;
        freeSlots += 1;
        available += p->GetBlocks(existing->meta.GetSize());
    }
    out.noFreeSlot = freeSlots <= 0;
    if (available < needed) {
        out.missingBlocks = static_cast<std::uint32_t>(needed - available);
        out.missingBytes =
            static_cast<std::uint64_t>(out.missingBlocks - 1) * p->GetInfo().blockSize + p->GetInfo().granule;
    }
    return freeSlots > 0 && available >= needed ? SUCCESS : PARTITION_FULL;
}

SDownloadTarget CFileManager::NormalizeLocation(const SDownloadTarget& target)
{
    return SDownloadTarget(m_check.NormalizeTarget(target.location), target.flag);
}

// ---- uploads --------------------------------------------------------------------

std::uint32_t CFileManager::Upload(const LocationList& locations, std::uint32_t mode, const wxString& folder)
{
    const wxString base = folder.empty() ? m_uploadFolder : folder;
    if (!Kestor::FileSystem::FolderExists(base))
        return Fail(LOCAL_FOLDER_ERROR, GetResultTextOf(LOCAL_FOLDER_ERROR));
    CScope scope(*this);
    if (!scope.Ok())
        return scope.Result();
    for (const SFileLocation& l : locations) {
        wxString target = wxFileName::DirName(base).GetPath();
        if (mode == 1 || mode == 2) {
            target += wxFileName::GetPathSeparator() + GetSubFolderName(mode, l.partition, l.bank);
            // Names from the instrument never leave the upload folder.
            if (!Kestor::FileSystem::IsInFolder(target, base) || !Kestor::FileSystem::CreateFolder(target)) {
                scope.Local().Clear();
                return scope.Refuse(LOCAL_FILE_ERROR, GetResultTextOf(LOCAL_FILE_ERROR));
            }
        }
        auto entry = Queue::MakeEntry(Queue::UPLOAD_TEMP_FILE, l);
        entry->tempPath = target + wxFileName::GetPathSeparator() + wxString::Format(".entry_%d.temp", l.location);
        entry->SetBlocks(GetFileBlocks(l));
        scope.Local().Push(std::move(entry));
    }
    return scope.Close();
}

std::uint32_t CFileManager::UploadStream(const SFileLocation& location, Kestor::Stream::IOutput* stream)
{
    if (m_state != ST_IDLE)
        return Fail(NOT_READY, "Instrument is not ready");
    if (!stream)
        return Fail(ARGUMENT_ERROR, GetResultTextOf(ARGUMENT_ERROR));
    NewQueue();
    auto entry = Queue::MakeEntry(Queue::UPLOAD_STREAM, location);
    entry->file = std::make_unique<CFile>(location);
    entry->stream = stream;
    entry->SetBlocks(GetFileBlocks(location));
    PushBlock(*m_queue, location.partition, std::move(entry), Queue::NO_ENTRY);
    RunQueue();
    return SUCCESS;
}

std::uint32_t CFileManager::UploadBank(std::int32_t partition, std::int32_t bank, const wxString& folder,
                                       std::uint32_t mode)
{
    if (m_state != ST_IDLE)
        return Fail(NOT_READY, "Instrument is not ready");
    const CPartition* p = GetPartition(static_cast<std::uint32_t>(partition));
    if (folder.empty() || partition == -1 || bank == -1 || !p)
        return Fail(ARGUMENT_ERROR, GetResultTextOf(ARGUMENT_ERROR));
    LocationList locations;
    for (const auto& [location, file] : p->GetFileMap())
        if (bank == -2 || location.bank == bank)
            locations.push_back(location);
    if (locations.empty())
        return Fail(ARGUMENT_ERROR, GetResultTextOf(ARGUMENT_ERROR));
    return Upload(locations, mode, folder);
}

} // namespace Kestor::FileManager
