/*
 * Holds the waiting steps of file jobs in order and turns their block counts into an overall
 * percentage and a remaining time. The queue owns its entries and reports each push, pop and
 * removal to an optional progress object. Popping takes an entry's blocks out of the pending
 * counts but leaves them in the partition's total, so the caller passes the popped entry to Update
 * while it runs and its unfinished part is added back there. Building a queue resets the progress
 * counts; block sizes and measured rates outlive it until ResetRates.
 */
#include "kestor/filemanager/queue.h"

#include <algorithm>

namespace Kestor::FileManager::Queue {

const char* KindName(std::uint32_t kind)
{
    // Indexed by the EKind value, so the order must follow the enum; both upload kinds share one
    // name. NO_ENTRY and TRANSIENT lie past the end and give "Unknown".
    static const char* const names[] = {
        "Begin",
        "End",
        "PartStateOnly",
        "PartStateAndFileList",
        "Download",
        "Upload",
        "Upload",
        "Delete",
        "Convert",
        "Erase",
        "Format",
        "Swap",
        "Move",
        "Rename",
        "GetDependency",
        "SetDependency",
        "InvalidateEnable",
        "SetFocus",
        "GetFocus",
        "SetCategory",
        "GetFileInfo",
        "Copy",
    };
    return kind < sizeof names / sizeof names[0] ? names[kind] : "Unknown";
}

std::uint32_t CommandKindOf(std::uint32_t kind)
{
    switch (kind) {
    case BEGIN:
        return CMD_BEGIN;
    case END:
        return CMD_END;
    case DOWNLOAD:
        return CMD_DOWNLOAD;
    case UPLOAD_TEMP_FILE:
    case UPLOAD_STREAM:
        return CMD_UPLOAD;
    case DELETE:
        return CMD_DELETE;
    case CONVERT:
        return CMD_CONVERT;
    case ERASE:
        return CMD_CLEAN;
    case FORMAT:
        return CMD_FORMAT;
    case SWAP:
        return CMD_SWAP;
    case MOVE:
        return CMD_MOVE;
    case RENAME:
        return CMD_RENAME;
    case GET_DEPENDENCY:
        return CMD_GET_DEPENDENCY;
    case SET_DEPENDENCY:
        return CMD_SET_DEPENDENCY;
    case SET_FOCUS:
        return CMD_SELECT;
    case GET_FOCUS:
        return CMD_GET_SELECTED;
    case SET_CATEGORY:
        return CMD_SET_CATEGORY;
    case COPY:
        return CMD_COPY;
    // Partition reads, the invalidate-enable step and the file info read land here, as do values
    // outside the enum.
    default:
        return CMD_QUEUE_STEP;
    }
}

// ---- entries ----------------------------------------------------------------------

CUploadTempFile::~CUploadTempFile()
{
    // An output stream that was never closed leaves no file behind; one that
    // was closed left the temporary file, which goes unless the completion
    // gave it its final name.
    m_stream.reset();
    if (m_tempFile->Exists())
        m_tempFile->Remove();
}

std::unique_ptr<CEntry> MakeSimpleEntry(std::uint32_t kind, const SFileLocation& l)
{
    switch (kind) {
    case BEGIN:
        return std::make_unique<CBegin>(l);
    case END:
        return std::make_unique<CEnd>(l);
    case PART_STATE:
        return std::make_unique<CPartState>(l);
    case PART_STATE_AND_FILE_LIST:
        return std::make_unique<CPartStateAndFileList>(l);
    case CONVERT:
        return std::make_unique<CConvert>(l);
    case SET_FOCUS:
        return std::make_unique<CSetFocus>(l);
    case GET_FOCUS:
        return std::make_unique<CGetFocus>(l);
    case FILE_INFO:
        return std::make_unique<CFileInfo>(l);
    // The other kinds need more than a location, such as a file, a block count or a target, so the
    // caller must construct those directly and check for null here.
    default:
        return nullptr;
    }
}

// ---- progress ---------------------------------------------------------------------

namespace {

// An exact comparison is enough because the marker is only assigned and passed on, never
// calculated with.
bool Measured(double rate)
{
    return rate != CProgress::NOT_MEASURED;
}

// Subtracts but stops at zero: 5 less 8 gives 0, where plain unsigned arithmetic would wrap to
// 4294967293 and ruin the estimate.
std::uint32_t Sub(std::uint32_t value, std::uint32_t amount)
{
    return value > amount ? value - amount : 0;
}

} // namespace

// The kinds whose blocks count towards progress. A delete entry carries a block count too, but is
// not among them and adds only to the entry counts.
bool CProgress::IsBlockKind(std::uint32_t kind)
{
    return kind == DOWNLOAD || kind == UPLOAD_TEMP_FILE || kind == UPLOAD_STREAM || kind == ERASE ||
           kind == FORMAT;
}

std::uint32_t CProgress::GetClass(std::uint32_t kind)
{
    switch (kind) {
    case UPLOAD_TEMP_FILE:
    case UPLOAD_STREAM:
        return CLASS_UPLOAD;
    case DOWNLOAD:
        return CLASS_DOWNLOAD;
    case ERASE:
        return CLASS_ERASE;
    case FORMAT:
        return CLASS_FORMAT;
    default:
        return CLASS_OTHER;
    }
}

wxString CProgress::GetClassName(std::uint32_t cls)
{
    static const char* const names[] = {"Upload", "Download", "Erase", "Format"};
    return cls < 4 ? wxString(names[cls]) : wxString("Unknown");
}

// The kind test must come first: As is an unchecked cast, and only entries derived from CBlockBase
// have a block count to read.
std::uint32_t CProgress::BlocksOf(const CEntry& entry)
{
    return IsBlockKind(entry.GetKind()) ? As<CBlockBase>(entry).GetBlocks() : 0;
}

void CProgress::Reset()
{
    m_blockWork = false;
    for (auto& row : m_pending)
        row.fill(0);
    m_total.fill(0);
    m_pendingEntries = 0;
    m_pushedEntries = 0;
    m_highestPartition = 0;
}

void CProgress::ResetRates()
{
    // -1 marks an unknown size, which Estimate skips; a size of 0 is known but adds no bytes.
    m_blockSizes.fill(-1);
    std::copy(std::begin(DEFAULT_RATES), std::end(DEFAULT_RATES), m_defaultRates);
    for (auto& row : m_measured)
        row.fill(NOT_MEASURED);
}

void CProgress::SetBlockSize(std::uint32_t partition, std::uint32_t bytes)
{
    // Capped at the largest signed value, so that a huge size cannot turn negative and read as
    // unknown.
    if (partition < PARTITIONS)
        m_blockSizes[partition] = static_cast<std::int32_t>(std::min<std::uint32_t>(bytes, 0x7FFFFFFF));
}

void CProgress::OnPush(const CEntry& entry)
{
    const std::uint32_t kind = entry.GetKind();
    // A negative partition becomes a huge unsigned number here, so the single comparison with
    // PARTITIONS rejects it as well.
    const auto partition = static_cast<std::uint32_t>(entry.GetLocation().partition);
    if (IsBlockKind(kind)) {
        // Set even when the partition is out of range, and kept until Reset: from here on the
        // overall figure is measured in bytes rather than entries.
        m_blockWork = true;
        if (partition < PARTITIONS) {
            const std::uint32_t blocks = BlocksOf(entry);
            m_pending[kind][partition] += blocks;
            m_total[partition] += blocks;
            m_highestPartition = std::max(m_highestPartition, partition);
        }
    }
    ++m_pushedEntries;
    ++m_pendingEntries;
}

void CProgress::OnPop(const CEntry& entry, bool removed)
{
    const std::uint32_t kind = entry.GetKind();
    const auto partition = static_cast<std::uint32_t>(entry.GetLocation().partition);
    if (IsBlockKind(kind) && partition < PARTITIONS) {
        const std::uint32_t blocks = BlocksOf(entry);
        m_pending[kind][partition] = Sub(m_pending[kind][partition], blocks);
        // An entry taken to run keeps its share of the total, which is how its blocks come to
        // count as done. A removed one never runs, so its blocks leave the total too. The pushed
        // entry count stays in both cases.
        if (removed)
            m_total[partition] = Sub(m_total[partition], blocks);
    }
    m_pendingEntries = Sub(m_pendingEntries, 1);
}

// Lowers the total together with the pending count, so reclaimed blocks vanish from the work
// instead of showing as progress. The queued entry's own block count is not changed here.
void CProgress::ReduceErase(std::uint32_t partition, std::uint32_t blocks)
{
    if (partition >= PARTITIONS)
        return;
    m_pending[ERASE][partition] = Sub(m_pending[ERASE][partition], blocks);
    m_total[partition] = Sub(m_total[partition], blocks);
}

std::uint32_t CProgress::GetBlocks(std::uint32_t cls, std::uint32_t partition) const
{
    if (partition >= PARTITIONS)
        return 0;
    switch (cls) {
    case CLASS_UPLOAD:
        return m_pending[UPLOAD_TEMP_FILE][partition] + m_pending[UPLOAD_STREAM][partition];
    case CLASS_DOWNLOAD:
        return m_pending[DOWNLOAD][partition];
    case CLASS_ERASE:
        return m_pending[ERASE][partition];
    case CLASS_FORMAT:
        return m_pending[FORMAT][partition];
    default:
        // Unlike the classes above, this total still includes blocks of entries already taken from
        // the queue.
        return m_total[partition];
    }
}

double CProgress::GetMeasuredRate(std::uint32_t cls, std::uint32_t partition) const
{
    return cls < 4 && partition < PARTITIONS ? m_measured[cls][partition] : NOT_MEASURED;
}

void CProgress::Update(const CEntry& entry, double percent, double rate, SProgressInfo& info)
{
    info.percent = percent;
    info.rate = rate;
    const std::uint32_t c = GetClass(entry.GetKind());
    const auto partition = static_cast<std::uint32_t>(entry.GetLocation().partition);
    double rates[4] = {NOT_MEASURED, NOT_MEASURED, NOT_MEASURED, NOT_MEASURED};
    if (partition < PARTITIONS) {
        // Only block transfers measure a rate; the client's figure is its
        // average since the transfer began, so it replaces the stored one.
        const bool measured = c < 4 && Measured(rate);
        if (measured)
            m_measured[c][partition] = rate;
        // Fills in a rate for each class. One measured in this partition is used as it is; a
        // missing one is scaled from the running transfer by the ratio of the defaults. A download
        // at 240 against its default of 480 gives erase 475 / 480 * 240 = 237.5. Without a current
        // measurement nothing is scaled and the gaps stay unmeasured.
        for (std::uint32_t k = 0; k < 4; ++k) {
            if (k == c)
                rates[k] = measured ? rate : m_measured[k][partition];
            else if (Measured(m_measured[k][partition]))
                rates[k] = m_measured[k][partition];
            else if (measured)
                rates[k] = m_defaultRates[k] / m_defaultRates[c] * rate;
        }
    }
    Estimate(entry, percent, rates, info);
}

// With all four rates unmeasured, pending block work yields an overall percentage but no time;
// info.percent and info.rate are left as the caller had them.
void CProgress::UpdateIdle(std::uint32_t partition, SProgressInfo& info)
{
    const CEntry transient(TRANSIENT, SFileLocation(static_cast<std::int32_t>(partition)));
    const double none[4] = {NOT_MEASURED, NOT_MEASURED, NOT_MEASURED, NOT_MEASURED};
    Estimate(transient, 0.0, none, info);
}

void CProgress::Estimate(const CEntry& entry, double percent, const double rates[4],
                         SProgressInfo& info) const
{
    // Without block work each entry weighs the same: 3 pushed and 2 pending give 1 * 100 / 3, cut
    // to 33. The 64-bit product avoids overflow.
    if (!m_blockWork) {
        info.estimateValid = 0;
        info.overall =
            m_pushedEntries == 0
                ? 0.0
                : static_cast<double>(
                      (std::uint64_t(m_pushedEntries - std::min(m_pendingEntries, m_pushedEntries)) * 100) /
                      m_pushedEntries);
        return;
    }
    const std::uint32_t c = GetClass(entry.GetKind());
    const auto partition = static_cast<std::uint32_t>(entry.GetLocation().partition);
    double running = 0.0;
    // The running entry has left the pending counts, so its unfinished bytes are worked out from
    // its own block count: 4 blocks at 50 percent leave 2 blocks' worth.
    if (IsBlockKind(entry.GetKind()) && partition < PARTITIONS && m_blockSizes[partition] > 0)
        running = BlocksOf(entry) * (100.0 - percent) / 100.0 * m_blockSizes[partition];
    bool valid = true;
    // One missing rate drops the time estimate altogether; the byte percentage below does not need
    // rates.
    for (int k = 0; k < 4; ++k)
        valid = valid && Measured(rates[k]);
    info.estimateValid = valid ? 1 : 0;
    double total = 0.0;
    double remaining = running;
    double seconds = valid && c < 4 ? running / 1024.0 / rates[c] : 0.0;
    // Partitions above the highest one pushed hold no blocks. Example for one partition: a total
    // of 10 blocks, 6 pending and 2 left of the running entry make 8 remaining, so the overall
    // figure is 20 percent.
    for (std::uint32_t p = 0; p <= m_highestPartition && p < PARTITIONS; ++p) {
        if (m_blockSizes[p] < 0)
            continue;
        const double b = m_blockSizes[p];
        const double upload = double(m_pending[UPLOAD_TEMP_FILE][p]) + m_pending[UPLOAD_STREAM][p];
        // Bytes / 1024 gives KiB, and dividing by KiB/s gives seconds. The classes are summed
        // because entries run one after another.
        if (valid)
            seconds +=
                b / 1024.0 *
                (m_pending[ERASE][p] / rates[CLASS_ERASE] + m_pending[DOWNLOAD][p] / rates[CLASS_DOWNLOAD] +
                 m_pending[FORMAT][p] / rates[CLASS_FORMAT] + upload / rates[CLASS_UPLOAD]);
        total += b * m_total[p];
        remaining +=
            b * (double(m_pending[DOWNLOAD][p]) + upload + m_pending[ERASE][p] + m_pending[FORMAT][p]);
    }
    // When no estimate is possible info.remaining keeps its old value, so readers must look at
    // estimateValid first.
    if (valid)
        info.remaining = seconds;
    // With nothing of known size to count the whole is done or not begun:
    // the figure stays at 0 until a partition's block size is known.
    info.overall = total > 0.0 ? (total - remaining) / total * 100.0 : 0.0;
}

// ---- the queue --------------------------------------------------------------------

CQueue::CQueue(IProgress* progress) : m_progress(progress)
{
    if (m_progress)
        m_progress->Reset();
}

void CQueue::Push(std::unique_ptr<CEntry> entry)
{
    // Reported before the move, since the pointer is null afterwards.
    Pushed(*entry);
    m_entries.push_back(std::move(entry));
}

void CQueue::PushFront(std::unique_ptr<CEntry> entry)
{
    Pushed(*entry);
    m_entries.push_front(std::move(entry));
}

bool CQueue::InsertBefore(std::uint32_t kind, std::unique_ptr<CEntry>& entry)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if ((*it)->GetKind() == kind && (*it)->GetLocation().partition == entry->GetLocation().partition) {
            // Ownership passes only on a match. The insertion invalidates the deque's iterators,
            // so the loop must end here.
            Pushed(*entry);
            m_entries.insert(it, std::move(entry));
            return true;
        }
    }
    return false;
}

bool CQueue::InsertBeforeState(std::unique_ptr<CEntry>& entry)
{
    // The second attempt relies on the first leaving the entry untouched when it finds no match.
    return InsertBefore(PART_STATE, entry) || InsertBefore(PART_STATE_AND_FILE_LIST, entry);
}

std::unique_ptr<CEntry> CQueue::PopFront()
{
    std::unique_ptr<CEntry> entry = std::move(m_entries.front());
    m_entries.pop_front();
    // Kind and partition are copied because the entry now belongs to the caller; they describe the
    // last entry taken until the next pop.
    m_currentKind = entry->GetKind();
    m_currentPartition = static_cast<std::uint32_t>(entry->GetLocation().partition);
    m_taken = true;
    if (m_progress)
        m_progress->OnPop(*entry, false);
    return entry;
}

bool CQueue::Remove(const CEntry* entry)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->get() == entry) {
            // The progress must read the entry before erase destroys it; after that the caller's
            // pointer is dangling.
            if (m_progress)
                m_progress->OnPop(*entry, true);
            m_entries.erase(it);
            return true;
        }
    }
    return false;
}

// Gives the first match from the front; the queue keeps ownership, so the pointer lasts only while
// the entry stays queued.
CEntry* CQueue::FindByLocation(const SFileLocation& location) const
{
    for (const auto& e : m_entries)
        if (e->GetLocation() == location)
            return e.get();
    return nullptr;
}

} // namespace Kestor::FileManager::Queue
