// The file manager's job queue: one entry per step a command needs (Begin,
// the work entries, a closing partition read, End), taken one at a time from
// the front by the queue runner.
#pragma once

#include "kestor/filemanager/command.h"
#include "kestor/filemanager/local_file.h"

#include "kestor/filestream/stream.h"

#include <deque>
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
    NO_ENTRY = 23, // the current kind before anything was taken
};

// The name of a kind in failure texts ("Begin", "PartStateOnly", ...).
const char* KindName(std::uint32_t kind);
// The command kind a queue step reports (CMD_*), or CMD_QUEUE_STEP.
std::uint32_t CommandKindOf(std::uint32_t kind);

class CEntry {
public:
    CEntry(std::uint32_t kind, const SFileLocation& location) : m_kind(kind), m_location(location) {}
    // An upload's temporary file that is still on disk goes with the entry.
    virtual ~CEntry();
    std::uint32_t GetKind() const { return m_kind; }
    const SFileLocation& GetLocation() const { return m_location; }
    void SetLocation(const SFileLocation& l) { m_location = l; }
    std::uint32_t GetBlocks() const { return m_blocks; }
    void SetBlocks(std::uint32_t blocks) { m_blocks = blocks; }

    // Second location of swap, move and copy.
    SFileLocation target;
    // Rename.
    wxString name;
    // Set category.
    std::int32_t category = -1;
    // Set and get dependency.
    DependencyList dependencies;
    std::int32_t dependencyStatus = 0;
    // Invalidation switch.
    bool enable = true;
    // Download: the local file and where the instrument stored it.
    CLocalFilePtr localFile;
    SFileLocation resultLocation;
    // Uploads: the remote record, and the stream the file goes into (the
    // temporary file's own stream, or the caller's, not owned).
    std::unique_ptr<CFile> file;
    std::unique_ptr<Kestor::Stream::IOutput> ownStream;
    Kestor::Stream::IOutput* stream = nullptr;
    wxString tempPath; // the temporary file of an upload into a folder
    // File information: whether the instrument has a file there.
    bool found = false;

private:
    std::uint32_t m_kind;
    SFileLocation m_location;
    std::uint32_t m_blocks = 0;
};

// Makes an entry of a kind at a location.
std::unique_ptr<CEntry> MakeEntry(std::uint32_t kind, const SFileLocation& location);

class CQueue {
public:
    CQueue() = default;
    ~CQueue() = default;
    CQueue(const CQueue&) = delete;
    CQueue& operator=(const CQueue&) = delete;

    void Push(std::unique_ptr<CEntry> entry) { m_entries.push_back(std::move(entry)); }
    void PushFront(std::unique_ptr<CEntry> entry) { m_entries.push_front(std::move(entry)); }
    // Before the first queued entry of the kind in the entry's partition;
    // false (the entry stays with the caller) when there is none.
    bool InsertBefore(std::uint32_t kind, std::unique_ptr<CEntry>& entry);
    std::unique_ptr<CEntry> PopFront();
    // Removes and deletes the entry; false when it is not queued.
    bool Remove(const CEntry* entry);
    CEntry* FindByLocation(const SFileLocation& location) const;
    CEntry* GetAt(std::size_t index) const { return index < m_entries.size() ? m_entries[index].get() : nullptr; }
    std::size_t GetCount() const { return m_entries.size(); }
    bool IsEmpty() const { return m_entries.empty(); }
    void Clear() { m_entries.clear(); }

    bool IsNew() const { return !m_taken; }
    std::uint32_t GetCurrentKind() const { return m_currentKind; }
    std::int32_t GetCurrentPartition() const { return m_currentPartition; }
    bool IsRecovery() const { return m_recovery; }
    void SetRecovery(bool flag) { m_recovery = flag; }
    std::uint32_t GetRecoveryCount() const { return m_recoveryCount; }
    void SetRecoveryCount(std::uint32_t n) { m_recoveryCount = n; }
    bool HasDownloads() const { return m_downloads; }
    void SetHasDownloads(bool flag) { m_downloads = flag; }
    // Entries pushed and still waiting, for the entry-count progress.
    std::uint32_t GetPushed() const { return m_pushed; }
    void CountPushed() { m_pushed = static_cast<std::uint32_t>(m_entries.size()) + m_popped; }
    std::uint32_t GetPopped() const { return m_popped; }

private:
    std::deque<std::unique_ptr<CEntry>> m_entries;
    std::uint32_t m_currentKind = NO_ENTRY;
    std::int32_t m_currentPartition = -1;
    bool m_taken = false;
    bool m_recovery = false;
    std::uint32_t m_recoveryCount = 0;
    bool m_downloads = false;
    std::uint32_t m_pushed = 0;
    std::uint32_t m_popped = 0;
};

} // namespace Kestor::FileManager::Queue
