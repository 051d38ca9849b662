// The one object through which the program reaches a connected instrument.
// It watches the USB port through its port manager; when an instrument is
// plugged in it checks the model and its OS version, negotiates the message
// protocols, creates the protocol clients and the file manager and runs the
// start-up sequence. Afterwards every librarian command becomes a queue of
// requests bracketed by messages on the instrument's display; notifications
// go to the views, instrument invalidations are batched, and the main frame
// hears of connection, readiness, busy periods, status texts and errors.
// GUI thread only; nothing it does waits for the instrument.
#pragma once

#include "kestor/filemanager/command.h"
#include "kestor/filemanager/file_manager.h"
#include "kestor/protocolmanager/callback.h"
#include "kestor/protocolmanager/feature_handler.h"
#include "kestor/protocolmanager/interfaces.h"
#include "kestor/protocolmanager/options.h"
#include "kestor/protocolmanager/progress.h"
#include "kestor/protocolmanager/request_queue.h"
#include "kestor/protocolmanager/setup.h"
#include "kestor/protocolmanager/ui_manager.h"
#include "kestor/usb/device_info.h"
#include "kestor/usb/instrctrl_protocol.h"
#include "kestor/usb/midix_protocol.h"

#include <wx/event.h>

#include <memory>
#include <optional>
#include <vector>

namespace Kestor::Port {
class CPortUSB;
}

namespace Kestor::ProtocolManager {

class CInvalidate;
class CNotifyer;
class CPortManagerBase;
class CQueueRunner;

class CManager : public IPortManager,
                 public Kestor::FileManager::ICommandEx,
                 public Kestor::FileManager::ICallback,
                 public Kestor::FileManager::Hack_IFileManager,
                 public Kestor::UIManager::ICallback,
                 public Kestor::Protocol::MIDIX::IMIDIX,
                 public Kestor::Protocol::InstrCtrl::IInstrCtrl,
                 public IFeatureHandler,
                 public IQueueProcessor,
                 public IInvalidate {
public:
    // Protocol flags.
    enum : std::uint32_t {
        PROTOCOL_FILE_TRANSFER = 0x2,
        PROTOCOL_USER_INTERFACE = 0x4,
        PROTOCOL_MIDI_EXTENSION = 0x8,
        PROTOCOL_INSTRUMENT_CONTROL = 0x10,
    };
    // States.
    enum EState : std::int32_t { STATE_IDLE = 0, STATE_CONNECTING = 1, STATE_BUSY = 2, STATE_QUITTING = 3 };
    // Port-manager kinds.
    enum EPortManagerKind : std::int32_t { PORT_MANAGER_SINGLE = 0, PORT_MANAGER_MULTI = 1 };
    static inline const wxString DEFAULT_ERROR_TEXT = "No detailed error information available (USB::CManager).";

    // The main frame passes its 16 product ids with firmware kind 0, the
    // flags 14, the feature mask 0, itself, the global progress sink, the
    // options {false, false, "", 1024} and kind 0. A USB failure while the
    // port manager starts leaves the manager without an instrument; other
    // failures throw.
    CManager(const Kestor::USB::SDeviceFilter& filter, std::uint32_t protocols, std::int32_t featureMask,
             Kestor::ProtocolManager::ICallback* callback, IProgress* progress, const CManagerOptions& options,
             std::int32_t portManagerKind,
             const SManagerSetup& setup = {});
    ~CManager() override;
    CManager(const CManager&) = delete;
    CManager& operator=(const CManager&) = delete;

    // 0: the close may go on (OnQuitReady follows); 2: refused while an
    // operation runs.
    std::int32_t RequestQuit();
    // The about box's lines of supported models: for mode 1 " name<tabs>
    // vMIN\t vRECOMMENDED\n", for every other mode " name<tabs> vMIN\n".
    void FormatSupportedProducts(wxString& text, std::int32_t mode, const std::vector<std::int32_t>& leaveOut,
                                 const wxString& extension);

    // Further operations for the pages.
    // 0 fits, 15 "File system is full", 7 to 9 local-file errors.
    std::uint32_t CheckFreeSpace(const Kestor::FileManager::CLocalFilePtr& file, const SDownloadTarget& target,
                                 bool replace, Kestor::FileManager::SSpaceCheck& out);
    void GetPartitionName(wxString& text, std::uint32_t index);
    std::uint32_t GetFileTransferVersion();
    void SetCurrentPartition(std::int32_t index);
    void SetPartitionFlag(std::uint32_t index, bool flag);
    bool IsIdle() const { return m_state == STATE_IDLE; }
    std::int32_t GetState() const { return m_state; }
    // The librarian features' commands (manager_features.cpp): the feature's
    // answer, or CFeatureHandler::NO_FEATURE when its bit is not enabled.
    std::uint32_t Backup();
    std::uint32_t RestoreAsk();
    // Asks for the bundle file with a save dialog, then makes the bundle.
    std::uint32_t UploadBundle(const LocationList& locations, std::int32_t sourceBank, const wxString& name);
    // An upload of a bank (-2: the whole partition) into a folder, queued.
    std::uint32_t UploadBank(std::int32_t partition, std::int32_t bank, const wxString& folder,
                             std::uint32_t option);

    // The parts of a connection (null while there is none).
    Kestor::FileManager::CFileManager* GetFileManager() const { return m_fileManager.get(); }
    CNotifyer* GetNotifyer() const { return m_notifyer.get(); }
    Kestor::UIManager::CUIManager* GetUIManager() const { return m_uiManager.get(); }
    Kestor::Protocol::MIDIX::CMIDIX* GetMIDIX() const { return m_midix.get(); }
    Kestor::Protocol::InstrCtrl::CInstrCtrl* GetInstrCtrl() const { return m_instrCtrl.get(); }
    CPortManagerBase* GetPortManager() const { return m_portManager.get(); }
    CFeatureHandler& GetFeatureHandler() { return *m_featureHandler; }
    CInvalidate& GetInvalidate() { return *m_invalidate; }
    CQueueRunner* GetRunner() const { return m_runner.get(); }
    const CManagerOptions& GetOptions() const { return m_options; }
    std::uint32_t GetProtocolFlags() const { return m_protocols; }

    // Kestor::FileManager::ICommandEx.
    std::uint32_t Attach(std::int32_t partition, Kestor::FileManager::ICallback* listener) override;
    std::uint32_t Detach(std::int32_t partition, Kestor::FileManager::ICallback* listener) override;
    std::uint32_t StartDownload(const SDownloadTarget& target, const CLocalFileCollection& files,
                                std::uint32_t replace) override;
    std::uint32_t Download(const SDownloadTarget& target, const CLocalFileCollection& files,
                           std::uint32_t replace) override;
    std::uint32_t Upload(const LocationList& locations, std::uint32_t option, const wxString& folder) override;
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
    wxString GetResultText(std::uint32_t code) override;
    std::uint32_t SetFocus(const SFileLocation& location) override;
    std::uint32_t GetFocus(std::int32_t partition) override;
    wxString GetErrorText() override { return m_errorText; }
    bool IsConnected() override;
    std::uint32_t GetPartitionCount() override;
    wxString GetSubFolderName(std::uint32_t mode, std::int32_t partition, std::int32_t bank) override;
    wxString GetUploadFolder() override { return m_uploadFolder; }
    void SetUploadFolder(const wxString& folder) override;
    Kestor::FileManager::CPartition* GetPartition(std::uint32_t index) override;
    const Kestor::FileManager::CPartition* GetPartition(std::uint32_t index) const override;
    std::uint32_t RefreshAll() override;
    bool IsCommandSupported(std::uint32_t kind) override;
    bool IsLocked() override;
    bool Lock() override;
    bool Unlock() override;
    bool UnlockRestore() override;
    bool CheckFileTypes(std::int32_t partition, const CLocalFileCollection& files, wxString& text) override;
    std::uint32_t DownloadBank(const CLocalFileCollection& files, std::int32_t partition, std::int32_t bank) override;

    // Kestor::FileManager::ICallback (the file manager's notifications).
    void OnPartitionMessage(std::int32_t partition, std::uint32_t kind, std::uint32_t code,
                            const wxString& text) override;
    void OnMessage(std::int32_t partition, std::uint32_t kind, const wxString& text) override;
    void OnProgress(std::int32_t partition, std::uint32_t commandKind, const wxString& text) override;
    bool QueryCancel(std::int32_t partition, std::uint32_t commandKind,
                     const Kestor::FileManager::Queue::SProgressInfo& progress) override;
    void OnCommandCompleted(const Kestor::FileManager::SCommandResult& result) override;
    void OnPartitionUpdate(std::int32_t partition, std::uint32_t outcome, const Kestor::FileManager::SPartitionInfo& info,
                           const Kestor::FileManager::CFileMap& files, const wxString& text, bool fromCache) override;
    void OnFile(std::int32_t partition, Kestor::FileManager::CFile& file) override;

    // Kestor::FileManager::Hack_IFileManager.
    void OnPartitionListReceived() override;
    void OnFileInvalidated(const SFileLocation& location) override;
    void OnPartitionInvalidated(std::int32_t partition) override;
    void OnContentVersion(std::uint32_t version) override;

    // Kestor::UIManager::ICallback.
    void OnInfo(int result, std::uint32_t count, const Kestor::UIManager::SInfoEntry* table) override;
    void OnBegun(int result, std::int32_t value) override;
    void OnEnded(int result) override;

    // Kestor::Protocol::MIDIX::IMIDIX.
    void OnMIDIXEnabled(std::uint32_t result) override;
    void OnMIDIXEvent(const Kestor::Protocol::MIDIX::CMIDIXEvent& event) override;

    // Kestor::Protocol::InstrCtrl::IInstrCtrl.
    void OnResult(int code, const std::string& text) override;
    void OnStrokePlayed(const Kestor::Protocol::InstrCtrl::CStrokeEvent& event) override;

    // IPortManager.
    void OnProductConnected() override;
    void OnProductDisconnected() override;
    void ShowStatus(const wxString& text) override;
    void ShowWarning(const wxString& message, const wxString& caption) override;
    std::int32_t Quit() override;
    void ShowFeatureStatus(const wxString& text) override;

    // IFeatureHandler.
    void OnFeatureStarting(const SFeatureValues& values) override;
    bool OnFeatureReady() override;
    void SetFeatureText(const wxString& text) override;
    void ShowFeatureError(const wxString& message, const wxString& caption) override;
    void EnableFeatureCancel(bool enable) override;
    void ReportFeatureFiles(const std::vector<SFileLocation>& locations) override;
    bool SetFeaturePercent(double percent) override;

    // IQueueProcessor.
    bool OnQueueFinished(int result) override;
    void OnEntryFailed(int code, const wxString& message, const wxString& caption,
                       const wxString& details) override;

    // IInvalidate.
    bool Invalidate(const std::vector<SInvalidateEntry>& entries) override;

private:
    // A backup archive or a bundle handed to the download goes to its
    // feature: the command's answer, or nothing for an ordinary download.
    std::optional<std::uint32_t> StartFeatureDownload(const SDownloadTarget& target, const CLocalFileCollection& files,
                                                      std::uint32_t replace);
    std::optional<std::uint32_t> StartSingleFileFeature(const SDownloadTarget& target,
                                                        const CLocalFileCollection& files);
    bool NegotiateProtocols();
    void DropDevice();
    void QueueStartup();
    void StartQueue(std::unique_ptr<CRequestQueue> queue);
    void QueueInvalidations(const std::vector<SInvalidateEntry>& entries);
    std::uint32_t Execute(std::unique_ptr<CQueueEntry> entry, bool sync);
    std::uint32_t PrepareDownload(const CLocalFileCollection& files, const SDownloadTarget& target,
                                  const wxString& statusText, bool& sync);
    void RecheckDependencies(std::uint32_t partition);
    void Resume(EWait answer);
    // A waiting request got no answer in time.
    void OnAnswerTimeout();
    bool IsSync() const;
    bool IsNotReady(bool setText);
    Kestor::FileManager::ICallback* GetNotifier();
    void ReleaseConnection();
    IManagerUI* GetUI() const;
    void ShowMessage(const wxString& message, const wxString& caption, int icon);

    std::int32_t m_state = STATE_IDLE;
    std::vector<std::uint32_t> m_downloadPartitions;
    IProgress* m_progress;
    Kestor::ProtocolManager::ICallback* m_callback;
    std::unique_ptr<CNotifyer> m_notifyer;
    std::unique_ptr<Kestor::FileManager::CFileManager> m_fileManager;
    CManagerOptions m_options;
    std::unique_ptr<CQueueRunner> m_runner;
    wxString m_uploadFolder;
    std::unique_ptr<Kestor::UIManager::CUIManager> m_uiManager;
    std::unique_ptr<Kestor::Protocol::MIDIX::CMIDIX> m_midix;
    std::unique_ptr<Kestor::Protocol::InstrCtrl::CInstrCtrl> m_instrCtrl;
    std::unique_ptr<CPortManagerBase> m_portManager;
    std::unique_ptr<CFeatureHandler> m_featureHandler;
    bool m_quitRequested = false;
    // The instrument got through the checks and the negotiation.
    bool m_connected = false;
    std::int32_t m_portManagerKind;
    Kestor::USB::SDeviceFilter m_filter;
    std::uint32_t m_protocols;
    wxString m_errorText;
    wxString m_failMessage;
    wxString m_failCaption;
    wxString m_failDetails;
    bool m_failureRecorded = false;
    std::unique_ptr<CInvalidate> m_invalidate;
    SManagerSetup m_setup;
    std::unique_ptr<ITimer> m_answerTimer;
    // Deferred steps: answers resume the queue, and device checks run, once
    // the call that brought them has returned.
    wxEvtHandler m_deferred;
    // Counts connections: a deferred step of an earlier one is dropped.
    std::uint64_t m_connection = 0;
};

} // namespace Kestor::ProtocolManager
