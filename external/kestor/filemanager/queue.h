// The file manager's job queue: one entry per step a command needs (Begin,
// the work entries, a closing partition read, End), taken one at a time from
// the front by the run step; and the queue progress, which counts the blocks
// of the entries still waiting per kind and partition and estimates the
// remaining time from the measured transfer rates. GUI thread only.
#pragma once

#include "kestor/filemanager/command.h"
#include "kestor/filemanager/local_file.h"

#include "kestor/filestream/stream.h"

#include <array>
#include <deque>
#include <limits>
#include <memory>

namespace Kestor::FileManager::Queue {

enum EKind : std::uint32_t {
    BEGIN = 0,
    END = 1,
    PART_STATE = 2,
    PART_STATE_AND_FILE_LIST = 3,
    DOWNLOAD = 4,
    UPLOAD_TEMP_FILE = 5,
    UPLOAD_STREAM = 6,
    DELETE = 7,
    CONVERT = 8,
    ERASE = 9,
    FORMAT = 10,
    SWAP = 11,
    MOVE = 12,
    RENAME = 13,
    GET_DEPENDENCY = 14,
    SET_DEPENDENCY = 15,
    INVALIDATE_ENABLE = 16,
    SET_FOCUS = 17,
    GET_FOCUS = 18,
    SET_CATEGORY = 19,
    FILE_INFO = 20,
    COPY = 21,
    KIND_COUNT = 22,
    NO_ENTRY = 23,  // the current kind before anything was taken
    TRANSIENT = 24, // the progress object's stand-in for no running entry
};

// The name of a kind in failure texts ("Begin", "PartStateOnly", ...).
const char* KindName(std::uint32_t kind);
// The command kind a queue step reports (CMD_*), or CMD_QUEUE_STEP.
std::uint32_t CommandKindOf(std::uint32_t kind);

// ---- entries ----------------------------------------------------------------------

class CEntry {
public:
    CEntry(std::uint32_t kind, const SFileLocation& location) : m_kind(kind), m_location(location) {}
    virtual ~CEntry() = default;
    CEntry(const CEntry&) = delete;
    CEntry& operator=(const CEntry&) = delete;

    std::uint32_t GetKind() const { return m_kind; }
    const SFileLocation& GetLocation() const { return m_location; }
    void SetLocation(const SFileLocation& l) { m_location = l; }

private:
    std::uint32_t m_kind;
    SFileLocation m_location;
};

// An entry that writes, reads or frees blocks of its partition.
class CBlockBase : public CEntry {
public:
    CBlockBase(std::uint32_t kind, const SFileLocation& location, std::uint32_t blocks)
        : CEntry(kind, location), m_blocks(blocks)
    {
    }
    std::uint32_t GetBlocks() const { return m_blocks; }
    void SetBlocks(std::uint32_t blocks) { m_blocks = blocks; }

private:
    std::uint32_t m_blocks;
};

// An upload: the remote file record (owned) and the stream it goes into.
class CUploadBase : public CBlockBase {
public:
    CUploadBase(std::uint32_t kind, const SFileLocation& location, std::uint32_t blocks,
                std::unique_ptr<CFile> file)
        : CBlockBase(kind, location, blocks), m_file(std::move(file))
    {
    }
    // Null until the run step made one (temporary-file uploads).
    CFile* GetFile() const { return m_file.get(); }
    // Replaces the record with a copy (dependency list included).
    void SetFile(const CFile& file) { m_file = std::make_unique<CFile>(file); }
    virtual Kestor::Stream::IOutput* GetStream() = 0;

private:
    std::unique_ptr<CFile> m_file;
};

class CBegin : public CEntry {
public:
    explicit CBegin(const SFileLocation& l) : CEntry(BEGIN, l) {}
};

class CEnd : public CEntry {
public:
    explicit CEnd(const SFileLocation& l) : CEntry(END, l) {}
};

// Reads the partition's state (and its file list when the list is stale).
class CPartState : public CEntry {
public:
    explicit CPartState(const SFileLocation& l) : CEntry(PART_STATE, l) {}
};

class CPartStateAndFileList : public CEntry {
public:
    explicit CPartStateAndFileList(const SFileLocation& l) : CEntry(PART_STATE_AND_FILE_LIST, l) {}
};

// A local file on its way to the instrument.
class CDownload : public CBlockBase {
public:
    CDownload(const SFileLocation& l, std::uint32_t blocks, const CLocalFilePtr& file)
        : CBlockBase(DOWNLOAD, l, blocks), m_file(file)
    {
    }
    // The local file's system file is closed when the entry goes.
    ~CDownload() override { m_file->Suspend(); }
    const CLocalFilePtr& GetLocalFile() const { return m_file; }
    // Where the instrument stored the file; all -1 until it said.
    const SFileLocation& GetResultLocation() const { return m_resultLocation; }
    void SetResultLocation(const SFileLocation& l) { m_resultLocation = l; }

private:
    CLocalFilePtr m_file;
    SFileLocation m_resultLocation;
};

// An upload into a temporary local file beside its final name. A judged
// copy takes its name only where it reads whole
// (CLocalFile::ReceivedCopyProblem); one not judged takes it as it came,
// for the job that asked for it.
class CUploadTempFile : public CUploadBase {
public:
    CUploadTempFile(const SFileLocation& l, std::uint32_t blocks, const CLocalFilePtr& tempFile, bool judged)
        : CUploadBase(UPLOAD_TEMP_FILE, l, blocks, nullptr), m_tempFile(tempFile), m_judged(judged)
    {
    }
    // Closes the output; a temporary file still on disk is removed.
    ~CUploadTempFile() override;
    Kestor::Stream::IOutput* GetStream() override { return m_stream.get(); }
    const CLocalFilePtr& GetTempFile() const { return m_tempFile; }
    void SetStream(std::unique_ptr<Kestor::Stream::IOutput> stream) { m_stream = std::move(stream); }
    bool IsJudged() const { return m_judged; }

private:
    CLocalFilePtr m_tempFile;
    std::unique_ptr<Kestor::Stream::IOutput> m_stream;
    bool m_judged;
};

// An upload into the caller's stream (not owned).
class CUploadStream : public CUploadBase {
public:
    CUploadStream(const SFileLocation& l, std::uint32_t blocks, std::unique_ptr<CFile> file,
                  Kestor::Stream::IOutput* stream)
        : CUploadBase(UPLOAD_STREAM, l, blocks, std::move(file)), m_stream(stream)
    {
    }
    Kestor::Stream::IOutput* GetStream() override { return m_stream; }

private:
    Kestor::Stream::IOutput* m_stream;
};

class CDelete : public CBlockBase {
public:
    CDelete(const SFileLocation& l, std::uint32_t blocks) : CBlockBase(DELETE, l, blocks) {}
};

class CConvert : public CEntry {
public:
    explicit CConvert(const SFileLocation& l) : CEntry(CONVERT, l) {}
};

// A clean: the deleted blocks to reclaim.
class CErase : public CBlockBase {
public:
    CErase(const SFileLocation& l, std::uint32_t blocks) : CBlockBase(ERASE, l, blocks) {}
};

// A format: the whole partition (free, used, deleted and other blocks).
class CFormat : public CBlockBase {
public:
    CFormat(const SFileLocation& l, std::uint32_t blocks) : CBlockBase(FORMAT, l, blocks) {}
};

// The entries of two locations: swap, move and copy.
class CPairEntry : public CEntry {
public:
    CPairEntry(std::uint32_t kind, const SFileLocation& l, const SFileLocation& target)
        : CEntry(kind, l), m_target(target)
    {
    }
    const SFileLocation& GetTarget() const { return m_target; }

private:
    SFileLocation m_target;
};

class CSwap : public CPairEntry {
public:
    CSwap(const SFileLocation& l, const SFileLocation& other) : CPairEntry(SWAP, l, other) {}
};

class CMove : public CPairEntry {
public:
    CMove(const SFileLocation& l, const SFileLocation& target) : CPairEntry(MOVE, l, target) {}
};

class CCopy : public CPairEntry {
public:
    CCopy(const SFileLocation& l, const SFileLocation& target) : CPairEntry(COPY, l, target) {}
};

class CRename : public CEntry {
public:
    CRename(const SFileLocation& l, const wxString& name) : CEntry(RENAME, l), m_name(name) {}
    const wxString& GetName() const { return m_name; }

private:
    wxString m_name;
};

class CGetDependency : public CEntry {
public:
    explicit CGetDependency(const SFileLocation& l) : CEntry(GET_DEPENDENCY, l) {}
    const DependencyList& GetDependencies() const { return m_dependencies; }
    void SetDependencies(const DependencyList& deps) { m_dependencies = deps; }
    std::int32_t GetStatus() const { return m_status; }
    void SetStatus(std::int32_t status) { m_status = status; }

private:
    DependencyList m_dependencies;
    std::int32_t m_status = 0;
};

class CSetDependency : public CEntry {
public:
    CSetDependency(const SFileLocation& l, const DependencyList& deps)
        : CEntry(SET_DEPENDENCY, l), m_dependencies(deps)
    {
    }
    const DependencyList& GetDependencies() const { return m_dependencies; }

private:
    DependencyList m_dependencies;
};

class CInvalidateEnable : public CEntry {
public:
    CInvalidateEnable(const SFileLocation& l, std::uint32_t enable)
        : CEntry(INVALIDATE_ENABLE, l), m_enable(enable)
    {
    }
    std::uint32_t GetEnable() const { return m_enable; }

private:
    std::uint32_t m_enable;
};

class CSetFocus : public CEntry {
public:
    explicit CSetFocus(const SFileLocation& l) : CEntry(SET_FOCUS, l) {}
};

class CGetFocus : public CEntry {
public:
    explicit CGetFocus(const SFileLocation& l) : CEntry(GET_FOCUS, l) {}
};

class CSetCategory : public CEntry {
public:
    CSetCategory(const SFileLocation& l, std::int32_t category)
        : CEntry(SET_CATEGORY, l), m_category(category)
    {
    }
    std::int32_t GetCategory() const { return m_category; }

private:
    std::int32_t m_category;
};

// Reads one file's record again.
class CFileInfo : public CEntry {
public:
    explicit CFileInfo(const SFileLocation& l) : CEntry(FILE_INFO, l), m_file(std::make_unique<CFile>()) {}
    CFile& GetFile() const { return *m_file; }
    void SetFile(const CFile& file) { m_file = std::make_unique<CFile>(file); }
    bool IsFound() const { return m_found != 0; }
    void SetFound(bool found) { m_found = found ? 1 : 0; }

private:
    std::unique_ptr<CFile> m_file;
    std::uint32_t m_found = 0;
};

// An entry of a kind without fields of its own (Begin, End, PartState,
// PartStateAndFileList, Convert, SetFocus, GetFocus, FileInfo); null for other kinds.
std::unique_ptr<CEntry> MakeSimpleEntry(std::uint32_t kind, const SFileLocation& location);

// The entry as its own class (the caller knows the kind).
template <class T> T& As(CEntry& entry)
{
    return static_cast<T&>(entry);
}
template <class T> const T& As(const CEntry& entry)
{
    return static_cast<const T&>(entry);
}

// ---- progress ---------------------------------------------------------------------

class IProgress {
public:
    virtual void Reset() = 0;
    virtual void OnPush(const CEntry& entry) = 0;
    // removed: the entry leaves without running.
    virtual void OnPop(const CEntry& entry, bool removed) = 0;
    virtual ~IProgress() = default;
};

class CProgress : public IProgress {
public:
    static constexpr std::uint32_t PARTITIONS = 32;
    static constexpr std::uint32_t KINDS = 24;
    // Operation classes.
    enum { CLASS_UPLOAD = 0, CLASS_DOWNLOAD = 1, CLASS_ERASE = 2, CLASS_FORMAT = 3, CLASS_OTHER = 4 };
    // KiB/s.
    static constexpr double DEFAULT_RATES[4] = {442.0, 480.0, 475.0, 530.0};
    // A rate that was not measured.
    static constexpr double NOT_MEASURED = std::numeric_limits<double>::max();

    CProgress() { ResetRates(); }

    void Reset() override;
    void OnPush(const CEntry& entry) override;
    void OnPop(const CEntry& entry, bool removed) override;

    // Bytes per block of a partition (the partition list tells).
    void SetBlockSize(std::uint32_t partition, std::uint32_t bytes);
    // Forgets block sizes and measured rates.
    void ResetRates();
    // The record for the listeners while the entry runs at percent with the
    // client's rate (NOT_MEASURED before the client measured one).
    void Update(const CEntry& entry, double percent, double rate, SProgressInfo& info);
    // The same without a running entry: the overall percent only.
    void UpdateIdle(std::uint32_t partition, SProgressInfo& info);
    // Part of a queued erase was reclaimed already.
    void ReduceErase(std::uint32_t partition, std::uint32_t blocks);

    bool HasBlockWork() const { return m_blockWork; }
    // Pending blocks of a class (CLASS_OTHER: the partition's total).
    std::uint32_t GetBlocks(std::uint32_t cls, std::uint32_t partition) const;
    std::uint32_t GetPendingEntries() const { return m_pendingEntries; }
    std::uint32_t GetPushedEntries() const { return m_pushedEntries; }
    double GetMeasuredRate(std::uint32_t cls, std::uint32_t partition) const;
    std::int32_t GetBlockSize(std::uint32_t partition) const
    {
        return partition < PARTITIONS ? m_blockSizes[partition] : -1;
    }
    static std::uint32_t GetClass(std::uint32_t kind);
    static wxString GetClassName(std::uint32_t cls);
    static bool IsBlockKind(std::uint32_t kind);

private:
    // Steps 3 to 7 of an update: the running entry's remaining bytes and the
    // four rates of its partition.
    void Estimate(const CEntry& entry, double percent, const double rates[4], SProgressInfo& info) const;
    static std::uint32_t BlocksOf(const CEntry& entry);

    bool m_blockWork = false;
    std::array<std::array<std::uint32_t, PARTITIONS>, KINDS> m_pending{};
    std::array<std::uint32_t, PARTITIONS> m_total{};
    double m_defaultRates[4] = {};
    std::array<std::array<double, PARTITIONS>, 4> m_measured{};
    std::array<std::int32_t, PARTITIONS> m_blockSizes{};
    std::uint32_t m_pendingEntries = 0;
    std::uint32_t m_pushedEntries = 0;
    std::uint32_t m_highestPartition = 0;
};

// ---- the queue --------------------------------------------------------------------

class CQueue {
public:
    // The progress (not owned, may be null) is reset and told of every push and pop.
    explicit CQueue(IProgress* progress = nullptr);
    ~CQueue() { Clear(); }
    CQueue(const CQueue&) = delete;
    CQueue& operator=(const CQueue&) = delete;

    void Push(std::unique_ptr<CEntry> entry);
    void PushFront(std::unique_ptr<CEntry> entry);
    // Before the first queued entry of the kind in the entry's partition (bank
    // and slot not compared); false (the entry stays with the caller) when
    // there is none.
    bool InsertBefore(std::uint32_t kind, std::unique_ptr<CEntry>& entry);
    bool InsertBeforeEnd(std::unique_ptr<CEntry>& entry) { return InsertBefore(END, entry); }
    // Before the partition's PartState entry, else its PartStateAndFileList entry.
    bool InsertBeforeState(std::unique_ptr<CEntry>& entry);
    // The queue must not be empty.
    std::unique_ptr<CEntry> PopFront();
    // Removes and deletes the entry; false when it is not queued.
    bool Remove(const CEntry* entry);
    CEntry* FindByLocation(const SFileLocation& location) const;
    CEntry* GetAt(std::size_t index) const
    {
        return index < m_entries.size() ? m_entries[index].get() : nullptr;
    }
    std::size_t GetCount() const { return m_entries.size(); }
    bool IsEmpty() const { return m_entries.empty(); }
    // Deletes every entry without telling the progress.
    void Clear() { m_entries.clear(); }

    bool IsNew() const { return !m_taken; }
    std::uint32_t GetCurrentKind() const { return m_currentKind; }
    std::uint32_t GetCurrentPartition() const { return m_currentPartition; }
    bool IsRecovery() const { return m_recovery; }
    void SetRecovery(bool flag) { m_recovery = flag; }
    std::uint32_t GetRecoveryCount() const { return m_recoveryCount; }
    void SetRecoveryCount(std::uint32_t n) { m_recoveryCount = n; }
    bool HasDownloads() const { return m_downloads; }
    void SetHasDownloads(bool flag) { m_downloads = flag; }
    IProgress* GetProgress() const { return m_progress; }

private:
    void Pushed(const CEntry& entry)
    {
        if (m_progress)
            m_progress->OnPush(entry);
    }

    std::deque<std::unique_ptr<CEntry>> m_entries;
    std::uint32_t m_currentKind = NO_ENTRY;
    std::uint32_t m_currentPartition = 0xFFFFFFFFu;
    bool m_taken = false;
    bool m_recovery = false;
    bool m_downloads = false;
    std::uint32_t m_recoveryCount = 0;
    IProgress* m_progress;
};

} // namespace Kestor::FileManager::Queue
