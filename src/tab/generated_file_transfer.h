// Puts a generated sample library on the connected instrument: an older copy
// of the same instrument in the sample partition is deleted first (its slot
// reused when the new file keeps the bank), the free space is checked and
// the user may delete samples when the memory is full, the download is
// queued to the protocol manager, and the new instrument is selected where
// the file-transfer protocol allows it. A small state machine driven by the
// protocol manager's results; every operation ends in exactly one report to
// the owner. It also offers the browse-and-delete of the sample partition.
// GUI thread only.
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
        kDeleteThenDownload = 1,
        kDownloading = 2,
        kSelecting = 3,
        kDeleting = 4,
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
    void Detach() { m_manager = nullptr; }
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

private:
    void Report(int kind, const wxString& text);
    // Runs the delete dialog with the UI lock lifted; true with the choice.
    bool ChooseDeletes(uint32_t partition, int32_t missingBlocks, bool browse, LocationList& chosen);
    void ShowMessage(const wxString& caption, const wxString& text);
    const Kestor::FileManager::CPartition* SamplePartition() const;

    IDownloader& m_downloader;
    Kestor::ProtocolManager::CManager* m_manager = nullptr;
    uint32_t m_sampPartition = 0;
    wxString m_fileName;
    SFileLocation m_location;
    int32_t m_state = kIdle;
    SHooks m_hooks;
};
