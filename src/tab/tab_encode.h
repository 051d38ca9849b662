// The "Encode" page (id 9): runs every generate of the program. A run turns
// the project into codec input (every enabled stroke rendered at the
// instrument's rate, on the GUI thread with the window kept responsive),
// encodes it into the library file on the worker pool, and, when asked,
// hands the file to the transfer that puts it on the connected instrument.
// Progress, state texts and the cancel button go through the global
// progress sink; the view hears the start and the end of each run.
//
// A run never writes over the earlier library until it has succeeded: the
// encoder writes into a temporary file that a failed or cancelled run drops.
// While a run converts or encodes a new generate cancels it first (the new
// run replaces it); one started from inside the conversion (the progress
// sink lets the event loop run) is refused.
//
// The page also shows the batch-encode layout, whose controls do nothing.
#pragma once

#include <memory>
#include <optional>

#include <wx/listctrl.h>

#include "framework/progress.h"
#include "kestor/coderun/encode_run.h"
#include "kestor/coderun/library_check.h"
#include "kestor/protocolmanager/callback.h"
#include "project/manager/busy_state.h"
#include "tab/generated_file_transfer.h"
#include "tab/page_interfaces.h"
#include "tab/tab_base.h"

namespace Codec {
class CProject2Struct;
class IStrokeRenderer;
} // namespace Codec

class CProjectManager;
class wxTextCtrl;

// The batch-encode entry list: a virtual report list without behaviour.
class CEntryList : public wxListCtrl {
public:
    CEntryList() = default;

private:
    wxDECLARE_DYNAMIC_CLASS(CEntryList);
};

class CTabEncode : public CTabBase,
                   public IEncodePage,
                   public Kestor::ProtocolManager::ICallback,
                   public IDownloader,
                   public Kestor::Codec::Util::INotifyEncode,
                   public Kestor::Codec::Util::IProgress {
public:
    enum ERunState : int { kIdle = 0, kBuffering = 1, kGenerating = 2, kTransferring = 3 };
    // States of the progress sink this page sets.
    enum EAppState : int {
        kStateIdle = 0,
        kStateGenerating = 2,
        kStateGenerated = 3,
        kStateDownloading = 4,
        kStateDownloaded = 5,
        kStateError = 7,
        kStateCancel = 8,
    };

    CTabEncode();
    ~CTabEncode() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;
    void CreateControls();

    // Starts a run; true while it goes on, false when it ended at once.
    bool Run(const Kestor::Codec::SFormat& format, const Codec::EncodeOutputFiles& output, bool transfer,
             IEncode* listener);

    // IEncodePage (the view's way in).
    bool Generate(const Kestor::Codec::SFormat& format, const Codec::EncodeOutputFiles& output, bool transfer,
                  IEncode* encode) override;
    void BrowseSamples() override { BrowseAndDelete(); }
    void SetInstrument(Kestor::FileManager::ICommandEx* fileManager,
                       Kestor::ProtocolManager::IProgress* progress) override;
    void OnTransferConnected(bool connected) override;
    void OnTransferReady(int result) override { OnIdle(result); }
    void OnTransferNotReady() override {}
    void OnTransferDisconnected() override { OnDisconnected(); }
    // The code of the transfer's browse-and-delete.
    uint32_t BrowseAndDelete();

    // Project::IView.
    void OnProjectOpened(Project::CProject* project) override;
    void OnProjectClosed(Project::CProject* project) override;
    // Whether the library whose size the open showed is still being read
    // whole (on a worker thread).
    bool IsCheckingLibrary() const { return m_libraryCheck.IsRunning(); }

    // Kestor::ProtocolManager::ICallback (through the view).
    void OnProductReady() override {}
    void OnConnected(int) override {}
    void OnDisconnected() override;
    void OnProtocolError(const wxString&) override {}
    bool OnIdle(int result) override;
    void OnBusy(const Kestor::ProtocolManager::SFeatureValues*) override {}
    void OnQuitReady() override {}
    void SetStatusText(const wxString&, int) override {}
    void OnInstrumentEvent(const wxEvent&) override {}
    void ShowError(const wxString&, const wxString&) override {}
    void OnPartitionStatus(int32_t, int32_t, const wxString&) override {}

    // IDownloader.
    void OnDownloadDone(int kind, const wxString& text) override;
    void OnDownloadCancelled() override;

    // Kestor::Codec::Util::INotifyEncode.
    void OnEncodeDone(int result) override;
    // Kestor::Codec::Util::IProgress.
    int SetPercent(int percent) override;
    void SetText(const wxString& text) override;
    void LogText(const wxString&) override {}

    int GetRunState() const { return m_runState; }
    bool IsTransferRequested() const { return m_transfer; }
    const wxString& GetOutputPath() const { return m_outputPath; }
    CGeneratedFileTransfer& GetTransfer() { return m_fileTransfer; }
    const Kestor::Codec::Util::CEncodeBundle* GetEncodeRun() const { return m_encoder.get(); }

    // How runs are made: the stroke renderer of the conversion and the
    // encode run (the program's by default; tests put their own in).
    using RunFactory = std::function<std::unique_ptr<Kestor::Codec::Util::CEncodeBundle>(
        const Kestor::Codec::SFormat&, const wxString&, Kestor::Codec::Util::IProgress*,
        Kestor::Codec::Util::INotifyEncode*)>;
    void SetRunFactory(RunFactory factory) { m_runFactory = std::move(factory); }
    void SetStrokeRenderer(Codec::IStrokeRenderer* renderer) { m_renderer = renderer; }

private:
    void ReportNothingGenerated();
    // Names the audio files of playable samples that cannot be read, with
    // why, and ends the run; false when every one can be read.
    bool ReportUnreadableMedia(const CProjectManager& manager);
    // Names the playable samples with a position past the end of their
    // audio files (Project::CStroke::ReachesPast, against the frames the
    // audio engine reads of each file), else those left with nothing of
    // their files to play (Project::CStroke::PlaysNothing), else those too
    // short to hold their secondary starts (the coder would refuse them,
    // CProjectManager::SecondaryStartUncodable), and ends the run; false
    // when there are none. Nothing past a file's end is encoded, nor a
    // sample as silence its file never held.
    bool ReportSamplesPastFileEnd(const CProjectManager& manager);
    void OnEncodeFailed(int code);
    void AfterGenerate();
    // The page's part of the window's busy state: taken (false) while a
    // run makes its library, given back (true) at its end.
    void EnableUI(bool enable);
    void SetLibrarySize(int64_t bytes);
    // The library of that checksum, whose size the open showed, was read
    // whole and its bytes do not hold the checksum: its size goes.
    void OnLibraryNotWhole(uint32_t crc);
    void ShowErrorBox(const wxString& text);
    // Ends the run that is still encoding: its workers are stopped and its
    // temporary file dropped; it reports nothing more.
    void DropRunningEncode();

    int m_runState = kIdle;
    CBusyState::CHold m_busy;
    // The run's part of the progress strip: its cancel until it ends, and
    // the toolkit's turns while it builds the library on this thread.
    std::optional<Progress::CProgress::CCancelScope> m_cancelable;
    std::optional<Progress::CProgress::CYieldScope> m_building;
    bool m_transfer = false;
    IEncode* m_listener = nullptr;
    // The state of the project the run took as it started: the library is
    // made from it, whatever is edited while the run goes on, and its end
    // is recorded on it (IEncode::OnEncodeDone).
    std::unique_ptr<Project::CProject> m_runProject;
    std::unique_ptr<Codec::CProject2Struct> m_conversion;
    std::unique_ptr<Kestor::Codec::Util::CEncodeBundle> m_encoder;
    wxString m_outputPath;
    CGeneratedFileTransfer m_fileTransfer;
    wxTextCtrl* m_log = nullptr;
    RunFactory m_runFactory;
    Codec::IStrokeRenderer* m_renderer = nullptr;
    std::unique_ptr<Codec::IStrokeRenderer> m_ownRenderer;
    Kestor::Codec::Util::CLibraryCheck m_libraryCheck;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CTabEncode);
    wxDECLARE_EVENT_TABLE();
};
