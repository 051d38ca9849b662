// The file manager's commands: the command scope that collects a command's
// entries, shows their outcome in the partition records at once and merges
// them into the main queue, every command but the transfers, and the lock.
#include "kestor/filemanager/command_scope.h"

#include "kestor/filemanager/file_names.h"

#include <wx/filename.h>

#include <set>

namespace Kestor::FileManager {

using Queue::As;
using Queue::CEntry;
using Queue::CQueue;


// Walks a command's entries in queue order and makes the partition records look as if each had
// already succeeded. Order matters: a rename that follows a move has to find the file at its new
// place. Must run before Commit, which empties the same queue. A kind without a case here leaves
// the records as they are.
void CFileManager::ApplyToPartitions(const CQueue& local)
{
    for (std::size_t i = 0; i < local.GetCount(); ++i) {
        const CEntry& e = *local.GetAt(i);
        const SFileLocation l = e.GetLocation();
        CPartition* p = GetPartition(static_cast<std::uint32_t>(l.partition));
        // An entry whose partition has no record is skipped here, but it stays in the queue.
        if (!p)
            continue;
        switch (e.GetKind()) {
        case Queue::DOWNLOAD: {
            // The record shown for a waiting download is a copy of the local file's metadata, so
            // changing its location and state does not touch the local file. TRANSFER_QUEUED is
            // what Delete and PairCommand later look for to recognise a file that is still
            // waiting.
            CFile placeholder(*As<Queue::CDownload>(e).GetLocalFile()->GetMetaData());
            placeholder.SetFileLocation(l);
            placeholder.SetTransferState(CFile::TRANSFER_QUEUED);
            p->AddFileWithUsage(placeholder, As<Queue::CDownload>(e).GetBlocks());
            break;
        }
        case Queue::DELETE:
            p->DeleteFile(l, As<Queue::CDelete>(e).GetBlocks());
            break;
        case Queue::ERASE:
            p->ApplyErase(As<Queue::CErase>(e).GetBlocks());
            break;
        case Queue::SWAP:
            p->SwapFiles(l, As<Queue::CSwap>(e).GetTarget());
            break;
        case Queue::MOVE:
            p->MoveFile(l, As<Queue::CMove>(e).GetTarget());
            break;
        case Queue::RENAME:
            p->RenameFile(l, As<Queue::CRename>(e).GetName());
            break;
        case Queue::SET_CATEGORY:
            p->SetCategory(l, As<Queue::CSetCategory>(e).GetCategory());
            break;
        default:
            break;
        }
    }
    // One notification after the loop, so listeners see the result of the whole command and not
    // its intermediate steps.
    NotifyModifiedPartitions();
}

// Moves the entries of local into the main queue, leaving local empty. Each goes inside a
// Begin/End block of its partition and ahead of the block's closing read, so the read reports the
// state after the command. With appending set, the existing m_queue is extended and must not be
// null; otherwise a new queue is made and run here.
void CFileManager::Commit(CQueue& local, bool appending)
{
    if (!appending)
        NewQueue();
    // The flag belongs to the queue and not to its entries, so it has to be carried over
    // separately. It is only ever set here: appending a command without downloads must not clear
    // it for those already queued.
    if (local.HasDownloads())
        m_queue->SetHasDownloads(true);
    while (!local.IsEmpty()) {
        std::unique_ptr<CEntry> entry = local.PopFront();
        const std::int32_t partition = entry->GetLocation().partition;
        // Each failed pass adds what was missing and tries again. For one delete and an empty
        // queue, pass one finds neither a read nor an End and pushes Begin and End; pass two puts
        // a state read before End; pass three puts the delete before that read, giving Begin,
        // Delete, PartState, End. A second delete then fits at once, between the first and the
        // read, which keeps the command's order. InsertBefore must leave the entry with the caller
        // when it returns false, as the loop uses it again.
        for (;;) {
            if (m_queue->InsertBefore(Queue::PART_STATE, entry) ||
                m_queue->InsertBefore(Queue::PART_STATE_AND_FILE_LIST, entry))
                break;
            std::unique_ptr<CEntry> state = std::make_unique<Queue::CPartState>(SFileLocation(partition));
            if (m_queue->InsertBefore(Queue::END, state))
                continue;
            m_queue->Push(std::make_unique<Queue::CBegin>(SFileLocation(partition)));
            m_queue->Push(std::make_unique<Queue::CEnd>(SFileLocation(partition)));
        }
    }
    if (!appending)
        RunQueue();
}

// Appends Begin, the entry, the read and End, in that order. A null entry gives a block that only
// reads, as Refresh uses it; NO_ENTRY as the read kind leaves the read out, as the focus commands
// do.
void CFileManager::PushBlock(CQueue& queue, std::int32_t partition, std::unique_ptr<CEntry> entry,
                             std::uint32_t readKind)
{
    queue.Push(std::make_unique<Queue::CBegin>(SFileLocation(partition)));
    if (entry)
        queue.Push(std::move(entry));
    if (readKind != Queue::NO_ENTRY)
        queue.Push(Queue::MakeSimpleEntry(readKind, SFileLocation(partition)));
    queue.Push(std::make_unique<Queue::CEnd>(SFileLocation(partition)));
}

// Asks the partition what the file holds instead of working it out from the file size. Delete
// stores the number in its entry, from which ApplyToPartitions passes it on when the file's record
// goes.
std::uint32_t CFileManager::GetFileBlocks(const SFileLocation& location) const
{
    const CPartition* p = GetPartition(static_cast<std::uint32_t>(location.partition));
    const CFile* file = p ? p->FindFile(location) : nullptr;
    return file ? p->GetHeldBlocks(*file) : 0;
}

// Queues one delete per location, except for a file whose download is still waiting in the main
// queue: there the download is removed and nothing is sent. A location without a file still gets a
// delete entry, with 0 blocks.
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
                // Kind and location must both match, since other entries may name the same
                // location. If no entry matches, for instance because the download has already
                // left the queue, file stays set and an ordinary delete is queued below.
                CEntry* e = m_queue->GetAt(i);
                if (e->GetKind() == Queue::DOWNLOAD && e->GetLocation() == l) {
                    // The block count comes from the download entry, the same number
                    // ApplyToPartitions added with the placeholder, so usage returns to what it
                    // was. It has to be read before Remove takes the entry out of the queue.
                    p->DeleteFileFreeing(l, As<Queue::CDownload>(*e).GetBlocks());
                    m_queue->Remove(e);
                    // Marks the location as dealt with for the test after the loop; the record it
                    // pointed to has just been deleted.
                    file = nullptr;
                    break;
                }
            }
            if (!file)
                continue;
        }
        scope.Local().Push(std::make_unique<Queue::CDelete>(l, GetFileBlocks(l)));
    }
    // Downloads taken back above changed the records directly and left no entry in the scope, so
    // they are announced here.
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

// Shared body of Move and Swap: first[i] is paired with second[i], so both lists need the same
// length and at least one element.
std::uint32_t CFileManager::PairCommand(std::uint32_t kind, const LocationList& first, const LocationList& second)
{
    CScope scope(*this);
    if (!scope.Ok())
        return scope.Result();
    if (first.empty() || first.size() != second.size())
        return scope.Refuse(ARGUMENT_ERROR, "Internal Error: Either no files to move, or different source and "
                                            "destination list sizes.");
    if (kind == Queue::MOVE)
        ReserveSpanSlots();
    // True for a file in any transfer state but TRANSFER_NONE, so a download already under way
    // counts as well as a waiting one.
    auto queued = [](const CFile* file) { return file && file->GetTransferState() != CFile::TRANSFER_NONE; };
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (scope.IsAppending()) {
            // Files still waiting for their download stay where they are.
            const CPartition* p = GetPartition(static_cast<std::uint32_t>(first[i].partition));
            const CFile* a = p ? p->FindFile(first[i]) : nullptr;
            const CFile* b = p ? p->FindFile(second[i]) : nullptr;
            // A move is judged by its source alone, while a swap is looked at only when both
            // places hold a file, and either one can block it.
            if (kind == Queue::MOVE && queued(a))
                return scope.Refuse(NOT_ALLOWED, "Queued downloads are not allowed to be moved.");
            if (kind == Queue::SWAP && a && b && (queued(a) || queued(b)))
                return scope.Refuse(NOT_ALLOWED, "Queued downloads are not allowed to be swapped.");
        }
        if (kind == Queue::MOVE)
            scope.Local().Push(std::make_unique<Queue::CMove>(first[i], second[i]));
        else
            scope.Local().Push(std::make_unique<Queue::CSwap>(first[i], second[i]));
    }
    return scope.Close();
}

// Copies within a single partition. A target whose bank or location is -1 is given a free place
// here, so the queued entry carries a definite destination.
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
    ReserveSpanSlots();
    for (std::size_t i = 0; i < sources.size(); ++i) {
        SFileLocation target = targets[i];
        if (target.bank == -1 || target.location == -1) {
            std::int32_t bank = -1, slot = -1;
            // The copies collected so far count as taken, because the records do not show them
            // yet. With two open targets and slots 5 and 6 of bank 0 the first free ones, the
            // first copy gets slot 5 and the second search passes over it to slot 6.
            if (!FindFreeLocation(partition, target.bank, target.location, &scope.Local(), nullptr, true, bank, slot)) {
                // Copies already collected for earlier files are dropped, so the command is
                // refused as a whole.
                scope.Local().Clear();
                return scope.Refuse(PARTITION_LIST_FULL,
                                    "The partition file list is full.\n\nPlease delete a file and try again.");
            }
            target = SFileLocation(partition, bank, slot);
        }
        scope.Local().Push(std::make_unique<Queue::CCopy>(sources[i], target));
    }
    return scope.Close();
}

// Changes names, categories or both, as the bits in what say; names and categories run parallel to
// locations. The first loop checks every file before the second queues anything, so one bad name
// refuses the whole command.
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
    std::set<wxString> renamed;
    for (std::size_t i = 0; i < locations.size(); ++i) {
        const SFileLocation& l = locations[i];
        if (l.partition != partition)
            return scope.Refuse(SEVERAL_PARTITIONS, GetResultTextOf(SEVERAL_PARTITIONS));
        if (l.partition < 0 || l.bank < 0 || l.location < 0 || !p)
            return scope.Refuse(ARGUMENT_ERROR, GetResultTextOf(ARGUMENT_ERROR));
        // Each list is measured only if its bit is set, so a caller changing names alone may pass
        // empty categories. The second loop indexes both lists without checking and relies on
        // this.
        if ((what & PROP_CATEGORY) && i >= categories.size())
            return scope.Refuse(ARGUMENT_ERROR, GetResultTextOf(ARGUMENT_ERROR));
        if (!(what & PROP_NAME))
            continue;
        if (i >= names.size())
            return scope.Refuse(ARGUMENT_ERROR, GetResultTextOf(ARGUMENT_ERROR));
        // The instrument's name rules hold before anything is sent.
        const Util::SNameCheck check = Util::CheckFileName(*p, names[i], l);
        if (check.result != SUCCESS)
            return scope.Refuse(check.result, check.text);
        // Catches two files of this command being given the same name. If both are to become
        // "Lead", the second insert reports a duplicate and the command ends with FILE_EXISTS.
        if (p->HasNameIndex() && !renamed.insert(names[i]).second)
            return scope.Refuse(FILE_EXISTS, "File \"" + names[i] + "\" does already exist.");
    }
    for (std::size_t i = 0; i < locations.size(); ++i) {
        if (what & PROP_CATEGORY)
            scope.Local().Push(std::make_unique<Queue::CSetCategory>(locations[i], categories[i]));
        if (what & PROP_NAME)
            scope.Local().Push(std::make_unique<Queue::CRename>(locations[i], names[i]));
    }
    return scope.Close();
}

std::uint32_t CFileManager::Convert(const LocationList& locations)
{
    CScope scope(*this);
    if (!scope.Ok())
        return scope.Result();
    for (const SFileLocation& l : locations)
        scope.Local().Push(std::make_unique<Queue::CConvert>(l));
    return scope.Close();
}

std::uint32_t CFileManager::GetDependency(const LocationList& locations)
{
    CScope scope(*this);
    if (!scope.Ok())
        return scope.Result();
    // Only the first location's partition is checked against the range; the loop then requires the
    // others to equal it, which covers them too.
    if (locations.empty() || locations.front().partition < 0 ||
        static_cast<std::uint32_t>(locations.front().partition) >= PARTITION_SLOTS)
        return scope.Refuse(ARGUMENT_ERROR, GetResultTextOf(ARGUMENT_ERROR));
    for (const SFileLocation& l : locations) {
        if (l.partition != locations.front().partition)
            return scope.Refuse(SEVERAL_PARTITIONS, GetResultTextOf(SEVERAL_PARTITIONS));
        scope.Local().Push(std::make_unique<Queue::CGetDependency>(l));
    }
    return scope.Close();
}

// Checks the dependencies one by one, then queues the whole list as a single entry. Status 4
// refuses the command; any other status but 0 skips the remaining checks, yet that dependency is
// still sent with the rest.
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
        // With status 0, a dependency without a location must at least have a name, and one with a
        // location must point to an existing bank and a slot inside it.
        if (d.hasLocation == 0 && d.name[0] == 0)
            return scope.Refuse(ARGUMENT_ERROR, "Argument error (name)");
        if (d.hasLocation == 1) {
            if (d.partition == -1)
                return scope.Refuse(ARGUMENT_ERROR, "Argument error (partition)");
            const CPartition* target = GetPartition(static_cast<std::uint32_t>(d.partition));
            // The order of the tests matters: the bank is compared with bankCount before it is
            // used as an index into banks.
            if (!target || d.bank < 0 || static_cast<std::uint32_t>(d.bank) >= target->GetInfo().bankCount ||
                d.location < 0 || d.location >= target->GetInfo().banks[d.bank].GetSize())
                return scope.Refuse(ARGUMENT_ERROR, "Argument error (location)");
        }
    }
    scope.Local().Push(std::make_unique<Queue::CSetDependency>(location, dependencies));
    return scope.Close();
}

// Replaces the main queue, so callers must first have passed TakesFreshQueue. SUCCESS means that
// the queue was handed to RunQueue; the instrument's result arrives later through the On...
// callbacks.
std::uint32_t CFileManager::RunBlock(std::int32_t partition, std::unique_ptr<CEntry> entry, std::uint32_t readKind)
{
    NewQueue();
    PushBlock(*m_queue, partition, std::move(entry), readKind);
    RunQueue();
    return SUCCESS;
}

bool CFileManager::TakesFreshQueue()
{
    // A command of its own queue would drop the commands queued under the
    // lock: it waits for the lock to go.
    if (m_state == ST_IDLE && !m_locked)
        return true;
    Fail(NOT_READY, "Instrument is not ready");
    return false;
}

// Runs outside the command scope, so the records are not changed in advance; the state read that
// ends the block brings the figures after the erase. The entry is given the partition's deleted
// blocks as its size.
std::uint32_t CFileManager::Erase(std::int32_t partition)
{
    if (!TakesFreshQueue())
        return NOT_READY;
    const CPartition* p = GetPartition(static_cast<std::uint32_t>(partition));
    if (!p)
        return Fail(ARGUMENT_ERROR, GetResultTextOf(ARGUMENT_ERROR));
    return RunBlock(partition, std::make_unique<Queue::CErase>(SFileLocation(partition), p->GetUsage().deletedBlocks),
                    Queue::PART_STATE);
}

std::uint32_t CFileManager::Format(std::int32_t partition, std::uint32_t)
{
    if (!TakesFreshQueue())
        return NOT_READY;
    const CPartition* p = GetPartition(static_cast<std::uint32_t>(partition));
    if (!p)
        return Fail(ARGUMENT_ERROR, GetResultTextOf(ARGUMENT_ERROR));
    const SPartitionUsage& u = p->GetUsage();
    // The entry's size is the whole partition, the sum of all four usage counts: 100 free, 50
    // used, 10 deleted and 5 other blocks give 165.
    return RunBlock(partition,
                    std::make_unique<Queue::CFormat>(SFileLocation(partition),
                                                     u.freeBlocks + u.usedBlocks + u.deletedBlocks + u.otherBlocks),
                    Queue::PART_STATE);
}

// Builds one read-only block per wanted partition in a single queue. ALL_PARTITIONS takes just the
// active ones, while a partition asked for by index is read even if inactive. An index outside the
// reported partitions matches none, leaving the queue empty, and the call still returns SUCCESS.
std::uint32_t CFileManager::Refresh(std::int32_t partition)
{
    if (!TakesFreshQueue())
        return NOT_READY;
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
    if (!TakesFreshQueue())
        return NOT_READY;
    return RunBlock(location.partition, std::make_unique<Queue::CSetFocus>(location), Queue::NO_ENTRY);
}

// The return value tells only whether the request was started; the focused location comes later
// with OnGetFocusCompleted.
std::uint32_t CFileManager::GetFocus(std::int32_t partition)
{
    if (!TakesFreshQueue())
        return NOT_READY;
    return RunBlock(partition, std::make_unique<Queue::CGetFocus>(SFileLocation(partition)), Queue::NO_ENTRY);
}

// Builds a relative path of partition folder and bank folder; the upload folder is not part of it.
// On a bad partition or bank the result is a fixed error word, not an empty string, so a test for
// emptiness does not detect failure.
wxString CFileManager::GetSubFolderName(std::uint32_t mode, std::int32_t partition, std::int32_t bank)
{
    const CPartition* p = partition >= 0 && partition < 32 ? m_partitions[partition].get() : nullptr;
    if (!p || bank < 0 || static_cast<std::uint32_t>(bank) >= p->GetInfo().bankCount)
        return "GetSubFolderNameError";
    const auto& b = p->GetInfo().banks[bank];
    wxString bankName = b.GetName();
    // A slash in a bank name would otherwise read as another folder level: "A/B" becomes "A_B"
    // before the general clean-up.
    bankName.Replace("/", "_");
    return Kestor::Protocol::FileTransfer::MakeFolderSafeName(p->GetName()) + wxFileName::GetPathSeparator() +
           (mode == 1 ? b.GetSafeName() : Kestor::Protocol::FileTransfer::MakeFolderSafeName(bankName));
}

// Cleaning and formatting need a protocol version of at least 5. Kinds not listed are answered
// with false. This is information for callers: Erase and Format do not ask it themselves.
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

// Copies the records so that UnlockRestore can undo what commands show in them under the lock. It
// needs the idle state, as a running queue would still be changing them, and it refuses a second
// lock, which would overwrite the first copies.
bool CFileManager::Lock()
{
    if (m_locked || m_state != ST_IDLE)
        return false;
    m_locked = true;
    for (std::uint32_t i = 0; i < m_partitionCount; ++i)
        m_lockCopies[i] = std::make_unique<CPartition>(*m_partitions[i]);
    return true;
}

// Keeps the changes made under the lock: the copies go and the collected queue starts. It fails
// without effect when not locked or not idle.
bool CFileManager::Unlock()
{
    if (!m_locked || m_state != ST_IDLE)
        return false;
    for (auto& copy : m_lockCopies)
        copy.reset();
    // Cleared before RunQueue, since no queue is to run while the lock holds.
    m_locked = false;
    NotifyModifiedPartitions();
    // There may be no queue if no command was given under the lock.
    if (m_queue)
        RunQueue();
    return true;
}

bool CFileManager::UnlockRestore()
{
    if (!m_locked) {
        // The running queue stops at its next step and the partitions are
        // read again.
        if (m_state != ST_IDLE)
            m_abort = true;
        return true;
    }
    // While locked no queue runs (a state other than 0 is a request of the
    // connection's own): what was queued under the lock goes, and the lock
    // with it.
    DropQueue();
    for (std::uint32_t i = 0; i < m_partitionCount; ++i) {
        if (m_lockCopies[i]) {
            // The current record is destroyed and the copy takes its place, so pointers obtained
            // earlier from GetPartition or FindFile are no longer valid.
            m_partitions[i] = std::move(m_lockCopies[i]);
            // The copy dates from before the lock and carries the flag of that time; setting it
            // makes the notification below include this partition.
            m_partitions[i]->SetModified(true);
        }
    }
    // Restored entries are already empty after the move; this also clears copies at indexes beyond
    // the present partition count.
    for (auto& copy : m_lockCopies)
        copy.reset();
    m_locked = false;
    NotifyModifiedPartitions();
    return true;
}

bool CFileManager::CheckFileTypes(std::int32_t partition, const CLocalFileCollection& files, wxString& text)
{
    return m_check->CheckFileTypes(partition, files, text);
}


} // namespace Kestor::FileManager
