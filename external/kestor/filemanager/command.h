// The librarian's command and callback interfaces: every caller reaches the
// instrument's files through ICommand / ICommandEx (the file manager and the
// protocol manager implement them) and hears back through ICallback. Also the
// result codes with their texts, the command kinds with their names, the
// message kinds, the record of a finished command and the file manager's side
// interface towards the protocol manager.
#pragma once

#include "kestor/usb/ftp/remote_file.h"

#include <wx/string.h>

#include <cstdint>
#include <vector>

namespace Kestor::Stream {
class IOutput;
}

namespace Kestor::FileManager {

using Druvo::Protocol::FileTransfer::SDepSpec;
using Druvo::Protocol::FileTransfer::SFileLocation;
using Kestor::Protocol::FileTransfer::CFile;
using Kestor::Protocol::FileTransfer::CFileMap;
using LocationList = std::vector<SFileLocation>;
using DependencyList = std::vector<SDepSpec>;

class CPartition;
class CLocalFileCollection;

// The command kinds of listener calls and command texts.
enum ECommandKind : std::uint32_t {
    CMD_BEGIN = 0,
    CMD_END = 1,
    CMD_DOWNLOAD = 2,
    CMD_UPLOAD = 3,
    CMD_UPLOAD_CACHED = 4,
    CMD_DELETE = 5,
    CMD_SWAP = 6,
    CMD_MOVE = 7,
    CMD_RENAME = 8,
    CMD_CLEAN = 9,
    CMD_FORMAT = 10,
    CMD_QUEUE_STEP = 12, // one queue step, in progress queries
    CMD_GET_DEPENDENCY = 13,
    CMD_SET_DEPENDENCY = 14,
    CMD_SELECT = 15,
    CMD_GET_SELECTED = 16,
    CMD_SET_CATEGORY = 17,
    CMD_COPY = 18,
    CMD_CONVERT = 19,
};

// "Download", "Upload (cached)", ...; "Unknown command" for 11, 12 and others.
wxString GetCommandName(std::uint32_t kind);
// The name followed by " completed successfully.", " cancelled." or
// " failed: " and the detail (or the outcome's text when the detail is empty).
wxString GetCommandText(std::uint32_t kind, std::uint32_t outcome, const wxString& detail);

// Message kinds of ICallback::OnMessage.
enum EMessageKind : std::uint32_t {
    MSG_READY = 0,
    MSG_BUSY = 1,
    MSG_BUSY_DOWNLOAD = 2,
    MSG_CONNECTED = 3,
    MSG_DISCONNECTED = 4,
    MSG_ERROR = 5,
    MSG_FATAL = 6,
};

// Outcome of a finished step as listeners see it.
enum EOutcome : std::uint32_t {
    OUTCOME_SUCCESS = 0,
    OUTCOME_CANCELLED = 1,
    OUTCOME_FAILED = 2,
    OUTCOME_LOCAL_FILE_ERROR = 3,
    OUTCOME_UNRECOGNISED = 4,
};

// The result of a file-transfer callback as an outcome: 0 and 5 success, 1
// failed, 2 cancelled, anything else failed with an unrecognised result.
std::uint32_t OutcomeOf(int clientResult);

// The record of a finished command.
struct SCommandResult {
    std::uint32_t kind = 0;
    std::uint32_t outcome = OUTCOME_SUCCESS;
    SFileLocation location;
    wxString text;
    wxString localPath; // the local file of a download or upload
};

// A download's target: where the files go, and a flag word that lets a file
// land in another bank when the requested bank is full.
struct SDownloadTarget {
    SDownloadTarget() = default;
    explicit SDownloadTarget(const SFileLocation& l, std::int32_t f = 0) : location(l), flag(f) {}
    SFileLocation location;
    std::int32_t flag = 0;
};

namespace Queue {
// The progress of a queue step as listeners are asked about it.
struct SProgressInfo {
    double percent = 0.0; // of the running step
    double overall = 0.0; // of the whole queue
    std::uint8_t estimateValid = 0;
    double remaining = 0.0; // seconds
    double rate = 0.0;      // KiB/s
};
} // namespace Queue

// Listener of the file manager (and of the protocol manager's fan-out).
class ICallback {
public:
    // A message about one partition: its listeners get kindOwn, all others kindOthers.
    virtual void OnPartitionMessage(std::int32_t partition, std::uint32_t kindOwn, std::uint32_t kindOthers,
                                    const wxString& text)
    {
    }
    // partition -2: every partition.
    virtual void OnMessage(std::int32_t partition, std::uint32_t kind, const wxString& text) = 0;
    // An operation of a queue step starts.
    virtual void OnProgress(std::int32_t partition, std::uint32_t commandKind, const wxString& text) = 0;
    // True asks to cancel.
    virtual bool QueryCancel(std::int32_t partition, std::uint32_t commandKind,
                             const Queue::SProgressInfo& progress) = 0;
    virtual void OnCommandCompleted(const SCommandResult& result) = 0;
    // A partition's state or file list was read (fromCache false) or changed
    // in the local model (true).
    virtual void OnPartitionUpdate(std::int32_t partition, std::uint32_t outcome, const SPartitionInfo& info,
                                   const CFileMap& files, const wxString& text, bool fromCache) = 0;
    // One file's record changed (transfer state, percent).
    virtual void OnFile(std::int32_t partition, CFile& file) = 0;
    virtual void OnContentLayoutTooNew() {}
    virtual ~ICallback() = default;
};

// A listener that hears nothing; derived listeners take what they need.
class CNullCallback : public ICallback {
public:
    void OnMessage(std::int32_t, std::uint32_t, const wxString&) override {}
    void OnProgress(std::int32_t, std::uint32_t, const wxString&) override {}
    bool QueryCancel(std::int32_t, std::uint32_t, const Queue::SProgressInfo&) override { return false; }
    void OnCommandCompleted(const SCommandResult&) override {}
    void OnPartitionUpdate(std::int32_t, std::uint32_t, const SPartitionInfo&, const CFileMap&,
                           const wxString&, bool) override
    {
    }
    void OnFile(std::int32_t, CFile&) override {}
};

class ICommand {
public:
    enum EResult : std::uint32_t {
        SUCCESS = 0,
        NOT_READY = 1,
        UP_TO_DATE = 2,
        CANCELLED = 3,
        GENERIC_ERROR = 4,
        ARGUMENT_ERROR = 5,
        FILE_EXISTS = 6,
        LOCAL_FILE_ERROR = 7,
        INVALID_CHECKSUM = 8,
        UNSUPPORTED_VERSION = 9,
        LOCAL_FOLDER_ERROR = 10,
        WRONG_TYPE = 11,
        SEVERAL_PARTITIONS = 12,
        PARTITION_TOO_SMALL = 13,
        BANK_TOO_SMALL = 14,
        PARTITION_FULL = 15,
        NOT_REGISTERED = 16,
        PARTITION_LIST_FULL = 17,
        NOT_ALLOWED = 18,
        NOT_CONNECTED = 19,
        NOT_HANDLED = 20, // no text of its own
    };
    // Replace policy of downloads: the file manager replaces an existing file
    // only with REPLACE_EXISTING, or where the instrument does not hold it
    // whole (CFile::IsHeldWhole, against the bytes the local file's header
    // declares), whatever the policy; the comparison asks
    // with REPLACE_ASK and replaces differing files with every other value.
    enum EReplace : std::uint32_t {
        REPLACE_KEEP = 0,
        REPLACE_EXISTING = 1,
        REPLACE_DIFFERING = 2,
        REPLACE_ASK = 3,
    };
    // Flags of SetFileProps.
    enum : std::uint32_t { PROP_NAME = 1, PROP_CATEGORY = 2 };
    // Refresh of every active partition.
    static constexpr std::int32_t ALL_PARTITIONS = 33;

    virtual std::uint32_t Attach(std::int32_t partition, ICallback* listener) = 0;
    // The download with target resolution and checks (the protocol manager's).
    virtual std::uint32_t StartDownload(const SDownloadTarget& target, const CLocalFileCollection& files,
                                        std::uint32_t replace) = 0;
    // Queues a download.
    virtual std::uint32_t Download(const SDownloadTarget& target, const CLocalFileCollection& files,
                                   std::uint32_t replace) = 0;
    // Uploads into a folder; mode 1 and 2 put each file into a sub-folder
    // named after its partition and bank.
    virtual std::uint32_t Upload(const LocationList& locations, std::uint32_t mode,
                                 const wxString& folder) = 0;
    // Uploads one file into the caller's stream (not owned; it must live
    // until the command has completed).
    virtual std::uint32_t UploadStream(const SFileLocation& location, Kestor::Stream::IOutput* stream) = 0;
    virtual std::uint32_t Delete(const LocationList& locations) = 0;
    virtual std::uint32_t Swap(const LocationList& first, const LocationList& second) = 0;
    virtual std::uint32_t Move(const LocationList& sources, const LocationList& targets) = 0;
    virtual std::uint32_t Copy(const LocationList& sources, const LocationList& targets) = 0;
    virtual std::uint32_t SetFileProps(std::uint32_t what, const LocationList& locations,
                                       const std::vector<wxString>& names,
                                       const std::vector<std::int32_t>& categories) = 0;
    virtual std::uint32_t Convert(const LocationList& locations) { return GENERIC_ERROR; }
    // Clean: reclaims the deleted blocks.
    virtual std::uint32_t Erase(std::int32_t partition) = 0;
    virtual std::uint32_t Format(std::int32_t partition, std::uint32_t unused = 0) = 0;
    virtual std::uint32_t GetDependency(const LocationList& locations) = 0;
    virtual std::uint32_t SetDependency(const SFileLocation& location,
                                        const DependencyList& dependencies) = 0;
    // ALL_PARTITIONS: every active partition.
    virtual std::uint32_t Refresh(std::int32_t partition) = 0;
    virtual wxString GetResultText(std::uint32_t code) = 0;
    virtual std::uint32_t SetFocus(const SFileLocation& location) = 0;
    virtual std::uint32_t GetFocus(std::int32_t partition) = 0;
    // The detailed text of the last failure.
    virtual wxString GetErrorText() = 0;
    // The listener hears the partition no longer (it is about to go).
    virtual std::uint32_t Detach(std::int32_t partition, ICallback* listener) { return NOT_HANDLED; }
    virtual ~ICommand() = default;
};

class ICommandEx : public ICommand {
public:
    virtual bool IsConnected() = 0;
    virtual std::uint32_t GetPartitionCount() = 0;
    virtual wxString GetSubFolderName(std::uint32_t mode, std::int32_t partition, std::int32_t bank) = 0;
    virtual wxString GetUploadFolder() = 0;
    virtual void SetUploadFolder(const wxString& folder) = 0;
    // Null past the partitions the instrument reported (or before a connection).
    virtual CPartition* GetPartition(std::uint32_t index) = 0;
    virtual const CPartition* GetPartition(std::uint32_t index) const = 0;
    virtual std::uint32_t RefreshAll() = 0;
    virtual bool IsCommandSupported(std::uint32_t kind) = 0;
    virtual bool IsLocked() = 0;
    virtual bool Lock() = 0;
    virtual bool Unlock() = 0;
    virtual bool UnlockRestore() = 0;
    virtual bool CheckFileTypes(std::int32_t partition, const CLocalFileCollection& files,
                                wxString& text) = 0;
    // Every file of the collection into its own slot of the bank (-2: the
    // bank each file names).
    virtual std::uint32_t DownloadBank(const CLocalFileCollection& files, std::int32_t partition,
                                       std::int32_t bank) = 0;
};

// The command result for a local file that could not be opened with that
// stream result: 8 a checksum error, 9 an unsupported version, else 7.
std::uint32_t LocalFileResultOf(std::int32_t streamResult);

// "Success", "Instrument is not ready", ... "Instrument is not connected";
// any other code "Unknown error".
wxString GetResultTextOf(std::uint32_t code);

// What the file manager tells the protocol manager besides the listener calls.
class Hack_IFileManager {
public:
    // The partition list has arrived (or failed) during the connection.
    virtual void OnPartitionListReceived() = 0;
    // The instrument changed a file or a whole partition on its own (a bank
    // change counts for its partition).
    virtual void OnFileInvalidated(const SFileLocation& location) = 0;
    virtual void OnPartitionInvalidated(std::int32_t partition) = 0;
    // The answer to the content-version query.
    virtual void OnContentVersion(std::uint32_t version) = 0;
    virtual ~Hack_IFileManager() = default;
};

} // namespace Kestor::FileManager
