// The librarian's model of one connected instrument: up to 32 partition
// records kept in step with the instrument, one job queue into which every
// command turns, the file-transfer client that runs the queue one entry at a
// time, and one listener that hears of everything. The protocol manager
// creates it once the file-transfer protocol is negotiated and deletes it when
// the instrument goes. GUI thread only.
#pragma once

#include "kestor/base/timer.h"
#include "kestor/filemanager/command.h"
#include "kestor/filemanager/download_check.h"
#include "kestor/filemanager/file_cache.h"
#include "kestor/filemanager/listener_holder.h"
#include "kestor/filemanager/local_file.h"
#include "kestor/filemanager/partition.h"
#include "kestor/filemanager/queue.h"
#include "kestor/usb/ftp/file_transfer.h"

#include <wx/event.h>

#include <array>
#include <set>
#include <memory>

namespace Kestor::FileStream {
class IConvert;
}

namespace Kestor::FileManager {

// The options the protocol manager hands over.
struct SCacheSettings {
    bool replaceSameName = false; // a partition drops a file of the same name before adding another
    bool cacheEnabled = false;
    wxString cacheFolder;                // empty: the default place
    std::uint32_t cacheSizeLimit = 1024; // MiB
};

// The cache settings a user may change later.
struct SCacheOptions {
    wxString folder;
    bool enabled = false;
    std::uint32_t limit = 1024; // MiB
};

// What the cache settings show.
struct SCacheInfo {
    wxString folder;
    bool enabled = false;
    std::uint32_t usedMB = 0;
    std::uint32_t limit = 0;
};

// What a space check found missing.
struct SSpaceCheck {
    bool noFreeSlot = false;
    std::uint32_t missingBlocks = 0;
    std::uint64_t missingBytes = 0;
};

class CFileManager : public wxEvtHandler,
                     public Kestor::Protocol::FileTransfer::IFileTransfer,
                     public ICommandEx,
                     public ICacheCopy {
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
        ST_UPLOAD_CACHED = 11,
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

    // The timers hand the end of a cache copy over (the toolkit's by default).
    CFileManager(Druvo::Port::CPortBase* port, const SCacheSettings& settings,
                 TimerFactory timers = MakeToolkitTimers());
    ~CFileManager() override;
    CFileManager(const CFileManager&) = delete;
    CFileManager& operator=(const CFileManager&) = delete;

    // The protocol manager's side interface and the single listener.
    void SetHack(Hack_IFileManager* hack) { m_hack = hack; }
    void SetListener(ICallback* listener) { m_listeners.SetListener(listener); }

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
    std::uint32_t CheckDownload(const CLocalFileCollection& files, const SDownloadTarget& target,
                                wxString& text);
    // 0 when the file fits the target partition, 15 when it does not, 7..9 local file errors.
    std::uint32_t CheckSpace(const CLocalFilePtr& file, const SDownloadTarget& target, bool replace,
                             SSpaceCheck& out);
    SDownloadTarget NormalizeLocation(const SDownloadTarget& target);
    // The first free location from that bank and slot (-1: the first):
    // taken are the destinations of the Download, Move and Copy entries of
    // taken, free the locations the Delete entries of deletes empty first.
    // keepStartSlot: later banks are searched from the start slot too.
    bool FindFreeLocation(std::int32_t partition, std::int32_t bank, std::int32_t slot, const Queue::CQueue* taken,
                          const Queue::CQueue* deletes, bool keepStartSlot, std::int32_t& foundBank,
                          std::int32_t& foundSlot) const;
    // Blocks a file of that size takes in the partition; those of the file at
    // the location (0 when none).
    std::uint32_t GetBlocks(std::int32_t partition, std::uint32_t size) const;
    std::uint32_t GetFileBlocks(const SFileLocation& location) const;
    // Rebuilds the slots the four-slot files of the multi-slot partition cover.
    void ReserveSpanSlots();
    const std::vector<SFileLocation>& GetSpanReservations() const { return m_spans; }
    std::uint32_t UploadBank(std::int32_t partition, std::int32_t bank, const wxString& folder,
                             std::uint32_t mode);
    Util::CDownloadCheck& GetDownloadCheck() { return *m_check; }
    Kestor::Protocol::FileTransfer::CFileTransfer& GetClient() { return *m_client; }
    const Queue::CQueue* GetQueue() const { return m_queue.get(); }
    Queue::CProgress& GetQueueProgress() { return *m_progress; }
    CFileCache& GetFileCache() { return *m_cache; }
    // Takes the enabled flag; gives folder and limit to the file cache. True
    // only when the cache accepted both.
    bool SetCacheOptions(const SCacheOptions& options);
    void GetCacheInfo(SCacheInfo& info) const;
    bool IsCacheEnabled() const { return m_cacheEnabled; }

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
    std::uint32_t SetFileProps(std::uint32_t what, const LocationList& locations,
                               const std::vector<wxString>& names,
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
    std::uint32_t DownloadBank(const CLocalFileCollection& files, std::int32_t partition,
                               std::int32_t bank) override;

    // IFileTransfer.
    void OnDownloadStarted() override;
    int OnDownloadProgress(double percent, double rate) override;
    void OnDownloadLocationChanged(const SFileLocation& from, const SFileLocation& to) override;
    void OnDownloadCompleted(int result, const SFileLocation& location, double rate,
                             const wxString& text) override;
    void OnUploadStarted() override;
    int OnUploadProgress(double percent, double rate) override;
    void OnUploadCompleted(int result, const SFileLocation& location, double rate,
                           const wxString& text) override;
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
    void OnTransferReset() override;
    void OnDisconnected() override;
    void OnInvalidateEnable(bool failed, std::int32_t partition) override;
    void OnPartitionInvalidated(std::int32_t partition) override;
    void OnBankInvalidated(std::int32_t partition, std::int32_t bank) override;
    void OnFileInvalidated(std::int32_t partition, std::int32_t bank, std::int32_t location) override;
    void OnSetFocusCompleted(int result, const wxString& text) override;
    void OnSetCategoryCompleted(int result, const wxString& text) override;
    void OnGetFocusCompleted(int result, const SFileLocation& location, const wxString& text) override;

    // The clock (ms) of the program's one stopwatch that shows a downloading
    // file's percent at most once a second; null: the steady clock. The
    // stopwatch starts again on its next use.
    static void SetStopwatchClock(std::int64_t (*clock)());

    // ICacheCopy: an upload served from the cache has its file.
    void OnCacheCopyDone(bool succeeded) override;

private:
    class CScope;

    void InitPartitions();
    void DropQueue();
    void NewQueue();
    void RunQueue();
    bool SendEntry(Queue::CEntry& entry);
    void HandleError();
    void FailEntry(const wxString& message, const wxString& detail, bool failed);
    // local: the command failed on the computer's disk (OUTCOME_LOCAL_FILE_ERROR).
    void CompleteEntry(int result, std::uint32_t commandKind, const SFileLocation& location,
                       const wxString& detail, const wxString& localPath, bool local = false);
    void CompletePartitionEntry(int result, std::uint32_t commandKind, const wxString& detail,
                                const wxString& localPath = wxString());
    void EntryDone();
    void Commit(Queue::CQueue& local, bool appending);
    void ApplyToPartitions(const Queue::CQueue& local);
    void NotifyModifiedPartitions();
    void NotifyPartitionChanged(std::int32_t partition);
    // A partition index the instrument named, within the reported partitions.
    bool IsKnownPartition(std::int32_t partition) const;
    // The entry of a new main queue, bound to the queue progress.
    std::unique_ptr<Queue::CQueue> MakeQueue() { return std::make_unique<Queue::CQueue>(m_progress.get()); }
    // The cache takes files of cached partitions with a name index.
    bool IsCachedPartition(std::int32_t partition) const;
    bool TryUploadFromCache(Queue::CUploadTempFile& entry);
    std::uint32_t SwitchInvalidate(bool enable);
    std::uint32_t PairCommand(std::uint32_t kind, const LocationList& first, const LocationList& second);
    void PushBlock(Queue::CQueue& queue, std::int32_t partition, std::unique_ptr<Queue::CEntry> entry,
                   std::uint32_t readKind);
    // A fresh main queue of one block (Begin, the entry, the read, End), run at once.
    std::uint32_t RunBlock(std::int32_t partition, std::unique_ptr<Queue::CEntry> entry,
                           std::uint32_t readKind);
    // The end of a partition read: the listener hears, the queue goes on or recovers.
    void FinishPartitionRead(std::int32_t partition, std::uint32_t outcome, const wxString& text,
                             const char* name);
    // The places the entries of a command take (Download, Move and Copy
    // destinations) and free (Deletes), for the searches of free slots.
    struct STakenSlots {
        std::set<std::pair<std::int32_t, std::int32_t>> taken;
        std::set<std::pair<std::int32_t, std::int32_t>> freed;
    };
    STakenSlots MakeTakenSlots(const Queue::CQueue* taken, const Queue::CQueue* deletes) const;
    bool IsTaken(const CPartition& partition, std::int32_t bank, std::int32_t slot, const STakenSlots& slots) const;
    std::uint32_t CheckDownloadSpace(const CPartition& partition, std::uint64_t needed, std::uint64_t freed,
                                     std::uint32_t& clean);
    // The name a local file's name becomes on the instrument.
    static wxString RemoteNameOf(const CPartition& partition, const wxString& name);
    // Files naming bank and slot first, then those naming one of them, then the others.
    std::uint32_t OrderByLocation(const CLocalFileCollection& files, std::vector<CLocalFilePtr>& ordered);
    // The names the files take meet the instrument's rules and, where names
    // are unique, no two are the same.
    std::uint32_t CheckRemoteNames(const CPartition& partition, const std::vector<CLocalFilePtr>& files);
    std::uint32_t MakeDownloadEntry(const SDownloadTarget& target, const CLocalFilePtr& file,
                                    const Queue::CQueue& downloads, const Queue::CQueue& deletes,
                                    std::unique_ptr<Queue::CEntry>& entry);
    std::uint32_t BuildDownloadEntries(const SDownloadTarget& target, const CLocalFileCollection& files,
                                       std::uint32_t replace, Queue::CQueue& local);
    std::uint32_t CheckBankCapacity(const CLocalFileCollection& files, std::int32_t partition, std::int32_t bank);
    std::uint32_t PrepareBankDownload(const CLocalFileCollection& files, std::int32_t partition, std::int32_t bank,
                                      CLocalFileCollection& list, LocationList& deletes);
    void AssignBankSlots(std::int32_t partition, std::int32_t bank, const std::vector<CLocalFilePtr>& files,
                         Queue::CQueue& out);
    std::uint32_t Fail(std::uint32_t code, const wxString& text);
    // Idle and not locked; otherwise "Instrument is not ready" is the error text.
    bool TakesFreshQueue();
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
    std::int32_t m_multiSlotPartition = -1;
    wxString m_uploadFolder;
    Kestor::FileStream::IConvert* m_converter;
    wxString m_errorText;
    std::unique_ptr<Queue::CProgress> m_progress;
    CListenerHolder m_listeners;
    // The upload served from the cache: its temporary file, location and record.
    struct SCacheCopy {
        CLocalFilePtr file;
        SFileLocation location;
        Queue::CUploadTempFile* entry = nullptr;
        std::unique_ptr<CFile> record;
    } m_cacheCopy;
    bool m_cacheEnabled = false;
    std::unique_ptr<CFileCache> m_cache;
    SCacheSettings m_settings;
    std::unique_ptr<Util::CDownloadCheck> m_check;
    std::vector<SFileLocation> m_spans;
};

} // namespace Kestor::FileManager
