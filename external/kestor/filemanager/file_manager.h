// The librarian's model of one connected instrument: up to 32 partition
// records kept in step with the instrument, one job queue into which every
// command turns, the file-transfer client that runs the queue one entry at a
// time, and one listener that hears of everything. The protocol manager
// creates it once the file-transfer protocol is negotiated and deletes it when
// the instrument goes. GUI thread only.
#pragma once

#include "kestor/filemanager/command.h"
#include "kestor/filemanager/download_check.h"
#include "kestor/filemanager/local_file.h"
#include "kestor/filemanager/partition.h"
#include "kestor/filemanager/queue.h"
#include "kestor/usb/ftp/file_transfer.h"

#include <array>
#include <memory>

namespace Kestor::FileStream {
class IConvert;
}

namespace Kestor::FileManager {

// The options the protocol manager hands over.
struct SCacheSettings {
    bool replaceSameName = false; // a partition drops a file of the same name before adding another
    bool cacheEnabled = false;
    wxString cacheFolder;
    std::int32_t cacheSizeLimit = 1024; // MiB
};

// What a space check found missing.
struct SSpaceCheck {
    bool noFreeSlot = false;
    std::uint32_t missingBlocks = 0;
    std::uint64_t missingBytes = 0;
};

class CFileManager : public Kestor::Protocol::FileTransfer::IFileTransfer, public ICommandEx {
public:
    // Operation states: what the manager waits for.
    enum EState : std::uint32_t {
        ST_IDLE = 0,
        ST_BEGIN_END_FAILED = 1,
        ST_DISCONNECTED = 2,
        ST_RESET_SENT = 3,
        ST_CONTENT_VERSION = 4,
        ST_BEGIN = 5,
        ST_END = 6,
        ST_DELETE = 7,
        ST_CONVERT = 8,
        ST_DOWNLOAD = 9,
        ST_UPLOAD = 10,
        ST_SWAP = 12,
        ST_MOVE = 13,
        ST_RENAME = 14,
        ST_ERASE = 15,
        ST_FORMAT = 16,
        ST_PART_LIST = 17,
        ST_PART_STATE = 18,
        ST_PART_STATE_FILES = 19,
        ST_GET_DEPENDENCY = 22,
        ST_SET_DEPENDENCY = 23,
        ST_INVALIDATE_ENABLE = 24,
        ST_SET_FOCUS = 27,
        ST_GET_FOCUS = 28,
        ST_SET_CATEGORY = 29,
        ST_FILE_INFO = 30,
        ST_COPY = 31,
    };
    static constexpr std::uint32_t PARTITION_SLOTS = 32;
    static inline const wxString DEFAULT_ERROR_TEXT = "No detailed error message available (CFileManager).";

    CFileManager(Druvo::Port::CPortBase* port, const SCacheSettings& settings);
    ~CFileManager() override;
    CFileManager(const CFileManager&) = delete;
    CFileManager& operator=(const CFileManager&) = delete;

    // The protocol manager's side interface and the single listener.
    void SetHack(Hack_IFileManager* hack) { m_hack = hack; }
    void SetListener(ICallback* listener) { m_listener = listener; }

    // Start of a connection: fresh partitions, protocol reset, partition list.
    std::uint32_t Reset();
    // 1 while busy; 20 with a protocol older than 8 (answered at once with 0).
    std::uint32_t QueryContentVersion();
    std::uint32_t EnableInvalidate() { return SwitchInvalidate(true); }
    std::uint32_t DisableInvalidate() { return SwitchInvalidate(false); }
    // Reads the files at these locations again.
    std::uint32_t RefreshFileInfo(const LocationList& locations);
    std::uint32_t RefreshPartition(std::int32_t partition) { return Refresh(partition); }
    bool IsIdle() const { return m_state == ST_IDLE; }
    // The last queue ended because a listener asked to cancel between two steps.
    bool WasCancelled() const { return m_cancelled; }
    std::uint32_t GetState() const { return m_state; }
    void SetConvert(Kestor::FileStream::IConvert* converter) { m_converter = converter; }
    void SetProtocolVersion(std::uint32_t version);
    std::uint32_t GetProtocolVersion() const;
    void SetPartitionLocationBased(std::uint32_t index, bool flag);
    wxString GetPartitionName(std::uint32_t index) const;
    void SetCurrentPartition(std::int32_t index) { m_multiSlotPartition = index; }
    std::int32_t GetCurrentPartition() const { return m_multiSlotPartition; }
    // The checks made before a download: file types and names.
    std::uint32_t CheckDownload(const CLocalFileCollection& files, const SDownloadTarget& target, wxString& text);
    // 0 when the file fits the target partition, 15 when it does not, 7..9 local file errors.
    std::uint32_t CheckSpace(const CLocalFilePtr& file, const SDownloadTarget& target, bool replace,
                             SSpaceCheck& out);
    SDownloadTarget NormalizeLocation(const SDownloadTarget& target);
    std::uint32_t UploadBank(std::int32_t partition, std::int32_t bank, const wxString& folder, std::uint32_t mode);
    Util::CDownloadCheck& GetDownloadCheck() { return m_check; }
    Kestor::Protocol::FileTransfer::CFileTransfer& GetClient() { return *m_client; }
    const Queue::CQueue* GetQueue() const { return m_queue.get(); }

    // ICommand / ICommandEx.
    std::uint32_t Attach(std::int32_t partition, ICallback* listener) override;
    std::uint32_t StartDownload(const SDownloadTarget&, const CLocalFileCollection&, std::uint32_t) override
    {
        return NOT_HANDLED;
    }
    std::uint32_t Download(const SDownloadTarget& target, const CLocalFileCollection& files,
                           std::uint32_t replace) override;
    std::uint32_t Upload(const LocationList& locations, std::uint32_t mode, const wxString& folder) override;
    std::uint32_t UploadStream(const SFileLocation& location, Kestor::Stream::IOutput* stream) override;
    std::uint32_t Delete(const LocationList& locations) override;
    std::uint32_t Swap(const LocationList& first, const LocationList& second) override;
    std::uint32_t Move(const LocationList& sources, const LocationList& targets) override;
    std::uint32_t Copy(const LocationList& sources, const LocationList& targets) override;
    std::uint32_t SetFileProps(std::uint32_t what, const LocationList& locations, const std::vector<wxString>& names,
                               const std::vector<std::int32_t>& categories) override;
    std::uint32_t Convert(const LocationList& locations) override;
    std::uint32_t Erase(std::int32_t partition) override;
    std::uint32_t Format(std::int32_t partition, std::uint32_t unused = 0) override;
    std::uint32_t GetDependency(const LocationList& locations) override;
    std::uint32_t SetDependency(const SFileLocation& location, const DependencyList& dependencies) override;
    std::uint32_t Refresh(std::int32_t partition) override;
    wxString GetResultText(std::uint32_t code) override { return GetResultTextOf(code); }
    std::uint32_t SetFocus(const SFileLocation& location) override;
    std::uint32_t GetFocus(std::int32_t partition) override;
    wxString GetErrorText() override { return m_errorText; }
    bool IsConnected() override { return m_state != ST_DISCONNECTED; }
    std::uint32_t GetPartitionCount() override { return m_partitionCount; }
    wxString GetSubFolderName(std::uint32_t mode, std::int32_t partition, std::int32_t bank) override;
    wxString GetUploadFolder() override { return m_uploadFolder; }
    void SetUploadFolder(const wxString& folder) override { m_uploadFolder = folder; }
    CPartition* GetPartition(std::uint32_t index) override;
    const CPartition* GetPartition(std::uint32_t index) const override;
    std::uint32_t RefreshAll() override { return Refresh(ALL_PARTITIONS); }
    bool IsCommandSupported(std::uint32_t kind) override;
    bool IsLocked() override { return m_locked; }
    bool Lock() override;
    bool Unlock() override;
    bool UnlockRestore() override;
    bool CheckFileTypes(std::int32_t partition, const CLocalFileCollection& files, wxString& text) override;
    std::uint32_t DownloadBank(const CLocalFileCollection& files, std::int32_t partition, std::int32_t bank) override;

    // IFileTransfer.
    void OnDownloadStarted() override;
    int OnDownloadProgress(double percent, double rate) override;
    void OnDownloadLocationChanged(const SFileLocation& from, const SFileLocation& to) override;
    void OnDownloadCompleted(int result, const SFileLocation& location, double rate, const wxString& text) override;
    void OnUploadStarted() override;
    int OnUploadProgress(double percent, double rate) override;
    void OnUploadCompleted(int result, const SFileLocation& location, double rate, const wxString& text) override;
    void OnDeleteStarted() override;
    void OnDeleteCompleted(int result, const wxString& text) override;
    void OnConvertStarted() override;
    void OnConvertCompleted(int result, const SFileLocation& location, const wxString& text) override;
    void OnEraseStarted() override;
    int OnEraseProgress(double percent, double rate) override;
    void OnEraseCompleted(int result, std::uint32_t total, std::uint32_t erased, double rate,
                          const wxString& text) override;
    void OnResetSent(int result, const wxString& text) override;
    void OnContentVersion(std::uint32_t version) override;
    void OnBeginSent(int result, std::int32_t partition, const wxString& text) override;
    void OnEndSent(int result, std::int32_t partition, const wxString& text) override;
    void OnMoveCompleted(int result, const SFileLocation& target, const wxString& text) override;
    void OnRenameCompleted(int result, const SFileLocation& location, const wxString& text) override;
    void OnSwapCompleted(int result, const wxString& text) override;
    void OnCopyCompleted(int result, const SFileLocation& target, const wxString& text) override;
    void OnPartitionListCompleted(int result, const SPartitionInfo* partitions, std::uint32_t count,
                                  const wxString& text) override;
    void OnPartitionStateAndFileList(int result, const CFileMap& files, const SPartitionInfo& partition,
                                     const wxString& text) override;
    void OnPartitionState(int result, const SPartitionInfo& partition, const wxString& text) override;
    void OnFileInfoCompleted(int result, CFile& file, const wxString& text) override;
    void OnGetDependency(int result, const SFileLocation& location, const DependencyList& deps,
                         const wxString& text) override;
    void OnSetDependency(int result, const SFileLocation& location, const wxString& text) override;
    void OnError(const wxString& text, const wxString& detail) override;
    void OnDisconnected() override;
    void OnInvalidateEnable(bool failed, std::int32_t partition) override;
    void OnPartitionInvalidated(std::int32_t partition) override;
    void OnBankInvalidated(std::int32_t partition, std::int32_t bank) override;
    void OnFileInvalidated(std::int32_t partition, std::int32_t bank, std::int32_t location) override;
    void OnSetFocusCompleted(int result, const wxString& text) override;
    void OnSetCategoryCompleted(int result, const wxString& text) override;
    void OnGetFocusCompleted(int result, const SFileLocation& location, const wxString& text) override;

private:
    class CScope;

    void InitPartitions();
    void DropQueue();
    void NewQueue();
    void RunQueue();
    bool SendEntry(Queue::CEntry& entry);
    void HandleError();
    void FailEntry(const wxString& message, const wxString& detail, bool failed);
    void CompleteEntry(int result, std::uint32_t commandKind, const SFileLocation& location, const wxString& detail,
                       const wxString& localPath);
    void CompletePartitionEntry(int result, std::uint32_t commandKind, const wxString& detail,
                                const wxString& localPath = wxString());
    void EntryDone();
    void Commit(Queue::CQueue& local, bool appending);
    void ApplyToPartitions(const Queue::CQueue& local);
    void NotifyModifiedPartitions();
    void NotifyPartitionChanged(std::int32_t partition);
    std::uint32_t SwitchInvalidate(bool enable);
    std::uint32_t PairCommand(std::uint32_t kind, const LocationList& first, const LocationList& second);
    void PushBlock(Queue::CQueue& queue, std::int32_t partition, std::unique_ptr<Queue::CEntry> entry,
                   std::uint32_t readKind);
    std::uint32_t GetFileBlocks(const SFileLocation& location) const;
    bool IsTaken(const CPartition& partition, std::int32_t bank, std::int32_t slot, const Queue::CQueue& local) const;
    bool FindFreeLocation(std::int32_t partition, std::int32_t bank, std::int32_t slot, const Queue::CQueue& local,
                          bool keepStartSlot, std::int32_t& foundBank, std::int32_t& foundSlot) const;
    std::uint32_t CheckDownloadSpace(const CPartition& partition, std::uint64_t needed, std::uint64_t freed,
                                     std::uint32_t& clean);
    std::uint32_t Fail(std::uint32_t code, const wxString& text);
    std::uint32_t StartCommand(bool& appending);
    wxString PartitionNoun(std::int32_t partition) const;
    void ShowLargeFile(std::int32_t partition, CFile* file);

    std::array<std::unique_ptr<CPartition>, PARTITION_SLOTS> m_partitions;
    std::array<std::unique_ptr<CPartition>, PARTITION_SLOTS> m_lockCopies;
    std::uint32_t m_partitionCount = 0;
    std::uint32_t m_state = ST_DISCONNECTED;
    bool m_locked = false;
    bool m_abort = false;
    bool m_cancelled = false;
    std::unique_ptr<Kestor::Protocol::FileTransfer::CFileTransfer> m_client;
    std::unique_ptr<Queue::CQueue> m_queue;
    std::unique_ptr<Queue::CEntry> m_current;
    Hack_IFileManager* m_hack = nullptr;
    ICallback* m_listener = nullptr;
    std::int32_t m_multiSlotPartition = -1;
    wxString m_uploadFolder;
    Kestor::FileStream::IConvert* m_converter;
    wxString m_errorText;
    SCacheSettings m_settings;
    Util::CDownloadCheck m_check;
    std::int64_t m_lastFileShown = 0;
};

} // namespace Kestor::FileManager
