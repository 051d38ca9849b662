// Puts a generated sample library on the connected instrument, keeping the
// instrument's older copy of the same instrument for as long as it can:
// - an older copy of the same name in the same bank is replaced by the
//   download itself (one command);
// - when the partition has room for both, the new library is sent first,
//   the older copy is deleted once the new one has arrived, and the new one
//   moves into the older copy's slot when it keeps the bank;
// - otherwise the older copy is deleted first and the new one follows.
// The free space is checked before anything is deleted or sent, counting the
// older copy as freed; when even that is not enough the user may pick
// samples to delete ("Sample Memory Full"), and closing that dialog leaves
// the instrument as it was. The new instrument is selected where the
// file-transfer protocol allows it, once the instrument's record of it (with
// its checksum) has been read back. A small state machine driven by the
// protocol manager's results; every operation ends in exactly one report to
// the owner, also when the instrument goes away in the middle of it. It also
// offers the browse-and-delete of the sample partition. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>

#include <wx/string.h>

#include "kestor/filemanager/command.h"

namespace Kestor::ProtocolManager {
class CManager;
}

// How the transfer reports to its owner.
class IDownloader {
public:
    // kind: 0 success, 1 cancelled, 2 failed; text says what happened.
    virtual void OnDownloadDone(int kind, const wxString& text) = 0;
    // A queued step of a running transfer was cancelled; OnDownloadDone follows.
    virtual void OnDownloadCancelled() = 0;
    virtual ~IDownloader() = default;
};

class CGeneratedFileTransfer {
public:
    using SFileLocation = Kestor::FileManager::SFileLocation;
    using LocationList = Kestor::FileManager::LocationList;

    enum EState : int32_t {
        kIdle = 0,
        kDeleteThenDownload = 1, // deletes for room (the older copy among them), the download follows
        kDownloading = 2,
        kSelecting = 3,
        kDeleting = 4,           // the browse dialog's delete
        kDeletingOlder = 5,      // the new library has arrived; the older copy goes
        kMovingIntoSlot = 6,     // the older copy has gone; the new library takes its slot
        kReadingBack = 7,        // the instrument's record of the new library (its checksum) is read
    };
    // Answers of Download, DownloadFiles and BrowseAndDelete.
    enum EAnswer : uint32_t {
        kQueued = 0,
        kUpToDate = 1,
        kFailed = 2,
        kDeclined = 3,
    };

    // The delete dialog: the user picks samples of the partition to delete
    // (missing blocks: what the file lacks, 0 when browsing); true with the
    // chosen locations when the user chose to delete.
    using DeleteChooser = std::function<bool(Kestor::FileManager::ICommandEx& commands, uint32_t partition,
                                             int32_t missingBlocks, bool browse, LocationList& chosen)>;
    // The application's UI lock (false: busy) and its message box.
    struct SHooks {
        std::function<void(bool enable)> enableUI;
        std::function<void(const wxString& caption, const wxString& text)> showMessage;
        DeleteChooser chooseDeletes;
    };

    explicit CGeneratedFileTransfer(IDownloader& owner);

    void SetHooks(SHooks hooks) { m_hooks = std::move(hooks); }
    void SetDeleteChooser(DeleteChooser chooser) { m_hooks.chooseDeletes = std::move(chooser); }
    // Attaches the protocol manager: flags its "Program" partition and
    // remembers the index of its "Samp Lib" partition.
    void SetFileManager(Kestor::ProtocolManager::CManager* manager);
    // The instrument has gone. A running operation is reported as failed
    // ("... failed: Instrument disconnected") once, at the protocol manager's
    // last result (OnCommandResult) or, when none comes, at FinishDetached.
    void Detach();
    // Ends an operation whose instrument went without a last result.
    void FinishDetached();
    bool CanTransfer() const;
    Kestor::ProtocolManager::CManager* GetManager() const { return m_manager; }

    uint32_t Download(const wxString& path);
    uint32_t DownloadFiles(const wxString& path, const SFileLocation& location);
    uint32_t BrowseAndDelete();
    // The result of the protocol manager's last queue: 0 success, 1 failed, 2 cancelled.
    void OnCommandResult(int result);
    void OnDownloaded(int result);

    bool FindSameName(const wxString& path, SFileLocation& location) const;
    bool FindOtherVersion(const wxString& path, SFileLocation& location) const;

    int32_t GetState() const { return m_state; }
    uint32_t GetSamplePartition() const { return m_sampPartition; }
    const SFileLocation& GetLocation() const { return m_location; }
    // The older copy that goes once the new library has arrived (partition -1: none).
    const SFileLocation& GetOlderCopy() const { return m_older; }

private:
    void Report(int kind, const wxString& text);
    // The instrument went: the report of the running operation.
    void ReportDetached();
    // "Download failed: Instrument is not connected" and the like.
    uint32_t ReportNotConnected(const char* operation);
    // Runs the delete dialog with the UI lock lifted: delete the choice,
    // declined, or the instrument went meanwhile ("<operation> failed: ..."
    // told to the owner).
    enum class EChoice { kDelete, kDeclined, kGone };
    EChoice ChooseDeletes(uint32_t partition, int32_t missingBlocks, bool browse, LocationList& chosen,
                          const char* operation);
    void ShowMessage(const wxString& caption, const wxString& text);
    const Kestor::FileManager::CPartition* SamplePartition() const;
    SFileLocation AnyPlace() const;
    // The download of m_fileName to the location, queued.
    uint32_t QueueDownload(const SFileLocation& location);
    // Deletes queued, then the state (1: the download follows; 4: the
    // browse dialog's delete); the answer.
    uint32_t QueueDeletes(const LocationList& locations, EState next);
    // The memory-full dialog for the missing blocks, then the deletes of the
    // user's choice and of the extra locations (state 1).
    uint32_t OfferDeletes(uint32_t partition, int32_t missingBlocks, const LocationList& extra);
    // After the download: the older copy, then the selection.
    void AfterArrival();
    void MoveIntoOlderSlot();
    // The instrument's own record of the arrived library (with the checksum
    // it computed) replaces the one the download made, then the selection.
    void ReadBack();
    void SelectDownloaded();

    IDownloader& m_downloader;
    Kestor::ProtocolManager::CManager* m_manager = nullptr;
    uint32_t m_sampPartition = 0;
    wxString m_fileName;
    SFileLocation m_location;
    int32_t m_state = kIdle;
    SFileLocation m_older;        // deleted after the new library arrived (partition -1: none)
    bool m_intoOlderSlot = false; // the new library then takes the older copy's slot
    bool m_detached = false;      // the instrument went during an operation not yet reported
    uint32_t m_reports = 0;       // reports made so far
    SHooks m_hooks;
};
