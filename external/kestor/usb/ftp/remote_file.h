// What the file-transfer client knows of the instrument's file system: one
// record per remote file (its metadata, partition and the state the client
// and the librarian keep about it), the ordered map of a partition's files,
// the banks and partitions, and the callback interface through which the
// client reports every outcome.
#pragma once

#include "kestor/filestream/meta_data.h"
#include "protocol/ftp/ftp_base.h"

#include <wx/string.h>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace Kestor::Protocol::FileTransfer {

using Druvo::Protocol::FileTransfer::SDepSpec;
using Druvo::Protocol::FileTransfer::SFileLocation;
using Kestor::FileStream::CMetaData;

class CFile {
public:
    enum { TRANSFER_NONE = 0, TRANSFER_QUEUED = 1, TRANSFER_DOWNLOADING = 2, TRANSFER_COMPLETED = 3 };
    enum { DEPS_VALID = 0, DEPS_NOT_QUERIED = 1, DEPS_FAILED = 2 };

    CFile() = default;
    explicit CFile(const SFileLocation& location);
    CFile(const SFileLocation& location, const wxString& name, std::uint32_t crc, std::uint32_t size,
          std::uint32_t typeTag, std::int64_t date, std::int32_t version, std::int32_t category,
          std::int32_t span, std::int32_t status);
    explicit CFile(const CMetaData& meta);
    CFile(const CFile& other);
    CFile& operator=(const CFile&) = delete;
    virtual ~CFile() = default;

    CMetaData meta;

    std::int32_t GetPartition() const { return m_partition; }
    void SetPartition(std::int32_t p) { m_partition = p; }
    const SFileLocation& GetFileLocation();
    void SetFileLocation(const SFileLocation& l);
    std::int32_t GetSpan() const { return m_span; }
    void SetSpan(std::int32_t v) { m_span = v; }
    std::int32_t GetStatus() const { return m_status; }
    void SetStatus(std::int32_t v) { m_status = v; }
    // Whether the instrument gave the file's status word (it does from
    // version 4 of the file-transfer protocol on); without one every file
    // reads as in order (0).
    bool HasStatusWord() const { return m_statusWord; }
    void SetStatusWord(bool given) { m_statusWord = given; }
    // Whether the instrument holds whole the file whose header declares that
    // many bytes (all ones: none declared): its status word says it is in
    // order (0); where it gives no status word, it lists it with no fewer
    // bytes, as such an instrument lists a file left half-written in order,
    // with the bytes it got. One it lists otherwise (left half-written by a
    // pulled cable, found broken) holds nothing worth keeping.
    bool IsHeldWhole(std::uint32_t declared) const
    {
        return m_status == 0 && (m_statusWord || declared == 0xFFFFFFFFu || meta.GetSize() >= declared);
    }
    std::int32_t GetTransferState() const { return m_transferState; }
    void SetTransferState(std::int32_t v) { m_transferState = v; }
    std::int32_t GetProgress() const { return m_progress; }
    void SetProgress(std::int32_t v) { m_progress = v; }
    std::int32_t GetDependencyStatus() const { return m_depStatus; }
    void SetDependencyStatus(std::int32_t v) { m_depStatus = v; }
    std::vector<SDepSpec>& GetDependencies() { return m_deps; }
    const std::vector<SDepSpec>& GetDependencies() const { return m_deps; }
    void SetDependencies(const std::vector<SDepSpec>& deps) { m_deps = deps; }
    void ResetState();

    wxString TransferStateText(std::int32_t state) const;
    // The text the file list shows for a status word: empty for 0 (the file
    // is in order), "Unknown file status" for 1, "Broken - Invalid checksum"
    // for 2, ... "Unknown state" for a word it does not know.
    static wxString StatusText(std::int32_t status);
    wxString FormatFileSize() const;

private:
    SFileLocation m_cached;
    std::int32_t m_partition = -1;
    std::int32_t m_span = 0;
    std::int32_t m_status = 0;
    bool m_statusWord = true;
    std::int32_t m_transferState = 0;
    std::int32_t m_progress = 0;
    std::int32_t m_depStatus = 1;
    std::vector<SDepSpec> m_deps;
};

// The size as the list views show it: up to 1024 "B", up to 1,000,000 "KB",
// above that "MB" of 1,048,576 bytes.
wxString FormatFileSize(std::uint32_t size);

// Files by location, in location order. Holds pointers; DeleteAll deletes them.
class CFileMap {
public:
    using Map = std::map<SFileLocation, CFile*>;
    std::pair<Map::iterator, bool> Add(CFile* file);
    CFile* Find(const SFileLocation& location) const;
    void Remove(const SFileLocation& location) { m_map.erase(location); }
    void DeleteAll();
    void Clear() { m_map.clear(); }
    void CopyFrom(const CFileMap& other);
    std::int32_t GetCount() const { return static_cast<std::int32_t>(m_map.size()); }
    Map::const_iterator begin() const { return m_map.begin(); }
    Map::const_iterator end() const { return m_map.end(); }

private:
    Map m_map;
};

// Replaces every "/" by "_" in place.
void ReplaceSlashWithUnderscore(wxString& text);
// A name made safe as one folder name: path separators, control characters
// and ".." runs become "_"; an empty result or "." reads "_".
wxString MakeFolderSafeName(const wxString& name);

struct SBankInfo {
    std::int32_t GetSize() const { return size; }
    void SetSize(std::int32_t s) { size = s; }
    const wxString& GetName() const { return name; }
    const wxString& GetSafeName() const { return safeName; }
    void SetNameAndSafeName(const wxString& n)
    {
        name = n;
        safeName = MakeFolderSafeName(n);
    }
    void SetName(const wxString& n) { name = n; }

    std::int32_t size = 0;
    wxString safeName = "Undefined";
    wxString name = "Undefined";
};

} // namespace Kestor::Protocol::FileTransfer

namespace Kestor::FileManager {

// The properties block of a partition's information record, as the
// partition list reports it.
struct SPartitionProperties {
    // Indexes into flags: flags 1..8 at 0..7, a spare byte, 9, 11, 12, 13, 10.
    enum {
        FLAG_NAMES_NOT_UNIQUE = 7,
        FLAG_9 = 9,
        FLAG_11 = 10,
        FLAG_DEPENDENCIES = 11,
        FLAG_CRC = 12,
        FLAG_10 = 13
    };
    std::uint32_t bankCount = 0;    // valid bank records (up to 32)
    std::uint32_t blockSize = 0;    // word 1: bytes per allocation block
    std::uint32_t blockPadding = 0; // word 2: bytes added to a file's size before it is counted in blocks
    std::uint32_t granule = 0;      // word 3: transfer granule; the space check's reserve
    std::uint32_t longestName = 0;  // word 4: the longest file name the partition takes
    std::uint8_t flags[14] = {};
};

// The usage counters of a partition, in blocks (files: a count).
struct SPartitionUsage {
    std::uint32_t fileCount = 0;
    std::uint32_t freeBlocks = 0;
    std::uint32_t usedBlocks = 0;
    std::uint32_t deletedBlocks = 0;
    std::uint32_t otherBlocks = 0; // in none of the three states

    bool operator==(const SPartitionUsage&) const = default;
};

// What the instrument reported about one partition.
struct SPartitionInfo : SPartitionProperties {
    std::uint32_t index = 0xFFFFFFFFu;
    wxString name = "Undefined";
    std::array<Kestor::Protocol::FileTransfer::SBankInfo, 32> banks;
    SPartitionUsage usage;
};

} // namespace Kestor::FileManager

namespace Kestor::Protocol::FileTransfer {

using Kestor::FileManager::SPartitionInfo;

class IFileTransfer {
public:
    virtual void OnDownloadStarted() {}
    virtual int OnDownloadProgress(double percent, double rate) { return 0; }
    virtual void OnDownloadLocationChanged(const SFileLocation& from, const SFileLocation& to) {}
    virtual void OnDownloadCompleted(int result, const SFileLocation& location, double rate,
                                     const wxString& text) = 0;
    virtual void OnUploadStarted() {}
    virtual int OnUploadProgress(double percent, double rate) { return 0; }
    virtual void OnUploadCompleted(int result, const SFileLocation& location, double rate,
                                   const wxString& text) = 0;
    virtual void OnDeleteStarted() {}
    virtual void OnDeleteCompleted(int result, const wxString& text) {}
    virtual void OnConvertStarted() {}
    virtual void OnConvertCompleted(int result, const SFileLocation& location, const wxString& text) {}
    virtual void OnEraseStarted() {}
    virtual int OnEraseProgress(double percent, double rate) { return 0; }
    virtual void OnEraseCompleted(int result, std::uint32_t total, std::uint32_t erased, double rate,
                                  const wxString& text)
    {
    }
    virtual void OnResetSent(int result, const wxString& text) {}
    virtual void OnContentVersion(std::uint32_t version) {}
    virtual void OnBeginSent(int result, std::int32_t partition, const wxString& text) {}
    virtual void OnEndSent(int result, std::int32_t partition, const wxString& text) {}
    virtual void OnMoveCompleted(int result, const SFileLocation& target, const wxString& text) {}
    virtual void OnRenameCompleted(int result, const SFileLocation& location, const wxString& text) {}
    virtual void OnSwapCompleted(int result, const wxString& text) {}
    virtual void OnCopyCompleted(int result, const SFileLocation& target, const wxString& text) {}
    virtual void OnPartitionListCompleted(int result, const SPartitionInfo* partitions, std::uint32_t count,
                                          const wxString& text)
    {
    }
    virtual void OnPartitionStateAndFileList(int result, const CFileMap& files,
                                             const SPartitionInfo& partition, const wxString& text)
    {
    }
    virtual void OnPartitionState(int result, const SPartitionInfo& partition, const wxString& text) {}
    virtual void OnFileInfoCompleted(int result, CFile& file, const wxString& text) {}
    virtual void OnGetDependency(int result, const SFileLocation& location, const std::vector<SDepSpec>& deps,
                                 const wxString& text)
    {
    }
    virtual void OnSetDependency(int result, const SFileLocation& location, const wxString& text) {}
    virtual void OnError(const wxString& text, const wxString& detail) = 0;
    // The client rebuilt its transfer buffers (a port was opened).
    virtual void OnTransferReset() {}
    virtual void OnDisconnected() {}
    virtual void OnInvalidateEnable(bool failed, std::int32_t partition) {}
    virtual void OnPartitionInvalidated(std::int32_t partition) {}
    virtual void OnBankInvalidated(std::int32_t partition, std::int32_t bank) {}
    virtual void OnFileInvalidated(std::int32_t partition, std::int32_t bank, std::int32_t location) {}
    virtual void OnSetFocusCompleted(int result, const wxString& text) {}
    virtual void OnSetCategoryCompleted(int result, const wxString& text) {}
    virtual void OnGetFocusCompleted(int result, const SFileLocation& location, const wxString& text) {}
    virtual ~IFileTransfer() = default;
};

} // namespace Kestor::Protocol::FileTransfer
