// The view: the main frame's client panel and the one place where the
// project, the audio engine and the pages meet. It owns the notebook of
// pages, the keyboard engine and the audio handler; it relays every project
// change (undo history, stroke cache, thumbnails, keyboard, audio handler,
// sample warnings, menu, active pages, in that order), hears the players,
// the recorder and the generate runs, records into the project, generates
// and transfers the library, and turns keyboard-panel events, the zone menu
// and the key commands into edits of the project.
//
// Simple mode (the default) shows the simple page alone; expert mode gives
// the notebook all its pages. GUI thread only: the players and the recorder
// report through the audio handler from GUI-thread timers and events.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <wx/arrstr.h>

#include "audio/player.h"
#include "kestor/audio/record_client.h"
#include "kestor/base/timer.h"
#include "project/sync_handler.h"
#include "tab/page_interfaces.h"
#include "tab/tab_base.h"
#include "widgets/pnl_custom_base.h"

class CAppSettings;
class CAudioStartup;
class CPnlKbdEvent;
class wxDialog;
class wxMenuEvent;
class wxMouseEvent;
class CNoteBook;

namespace Kestor::Protocol::MIDIX {
class CMIDIXEvent;
}
namespace Progress {
class CProgress;
}
namespace Project {
class CProject;
class CSyncDescriptor;
class CZone;
} // namespace Project
namespace VAudio {
class CAudioHandler;
struct SAudioHandlerHooks;
} // namespace VAudio

// What the view needs of the application around it. The program's host is
// the application object; tests give their own.
class IViewHost {
public:
    virtual ~IViewHost() = default;
    // The "/Global" settings; null when there are none.
    virtual CAppSettings* GetSettings() = 0;
    // The folder recordings go to when the project has none of its own.
    virtual wxString GetWorkFolder() = 0;
    virtual bool IsRecording() = 0;
    virtual void SetRecording(bool recording) = 0;
    virtual bool IsUIEnabled() = 0;
    // Menus and buttons refreshed, the keyboard focus back to the simple page.
    virtual void UpdateUI() = 0;
    virtual void EnableMenuItem(const wxString& menu, const wxString& item, bool enable) = 0;
    // The main frame's open-file flow.
    virtual void OpenFile(const wxString& path) = 0;
    virtual void RaiseMainFrame() = 0;
    // A question box; wxYES or wxNO. style: wxYES_NO with wxNO_DEFAULT and an icon.
    virtual int Ask(const wxString& caption, const wxString& text, long style) = 0;
    // A message box with an OK button; style: its icon.
    virtual void ShowMessage(const wxString& caption, const wxString& text, long style) = 0;
    // A monotonic clock in microseconds (the recording's stopwatch).
    virtual int64_t NowMicroseconds() = 0;
    // Where the view's timers come from (the record timer).
    virtual std::unique_ptr<Kestor::ITimer> MakeTimer(std::function<void()> expired) = 0;
    // Runs a dialog modally; its answer (wxID_OK, wxID_CANCEL).
    virtual int ShowModal(wxDialog& dialog) = 0;
    // A last word on the audio handler's hooks before the view makes it.
    virtual void AdjustAudioHooks(VAudio::SAudioHandlerHooks&) {}
};

class CView : public CPnlCustomBase,
              public Project::IView,
              public VAudio::IPlayClient,
              public Kestor::Audio::IRecordClient,
              public IEncode {
public:
    // The longest a recording runs: 15 minutes.
    static constexpr int64_t kMaxRecordMilliseconds = 900000;
    static constexpr int kFirstRecordTickMs = 500;
    static constexpr int kRecordTickMs = 100;
    // The key that holds the growing recording.
    static constexpr int kRecordKey = 126;
    // Menu ids of the zone context menu.
    enum EZoneMenu : int {
        kMenuZoneEnabled = 1,
        kMenuDisableZone = 2,
        kMenuRemoveZone = 3,
        kMenuImportAtKey = 4,
        kMenuExpandZone = 5,
        kMenuShrinkZone = 6,
        kMenuClearWarnings = 7,
        kMenuJoinUpper = 8,
        kMenuJoinLower = 9,
        kMenuDetachUpper = 10,
        kMenuDetachLower = 11,
        kMenuCopyZone = 12,
        kMenuPasteAsNewZone = 13,
        kMenuPasteProperties = 14,
        kMenuRecordToKey = 15,
    };
    // The CRC a simple-mode run records when it produced no file.
    static constexpr uint32_t kNoFileCrc = 0xAAAAAAAAu;

    // Made by the layout (class name "CView"); host null: the application.
    explicit CView(IViewHost* host = nullptr);
    ~CView() override;
    CView(const CView&) = delete;
    CView& operator=(const CView&) = delete;

    // The application's host of every view; tests set their own before the
    // frame makes its view (null: the application object again).
    static void SetDefaultHost(IViewHost* host);

    // Lifecycle and layout.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;
    bool Create(wxWindow* parent) { return Create(parent, wxID_ANY); }
    void CreateControls();
    // Once, from the main frame's post-create step: the audio device opens
    // (in the background unless told otherwise), the pages are initialised,
    // the drop target is installed and the simple page moves into the view.
    void InitAfterCreate(bool audioInBackground = true);
    void SetExpertMode(bool on);
    bool IsExpertMode() const { return m_expertMode; }
    // In simple mode the keyboard focus goes to the simple page.
    void SetFocus() override;

    VAudio::CAudioHandler* GetAudioHandler() const { return m_audio.get(); }
    CNoteBook* GetNotebook() const { return m_notebook; }
    IViewHost& Host() const { return *m_host; }
    // The page object of a page id, or null (a test may put its own in place).
    wxWindow* GetPage(int pageId) const;
    // Every page object: the notebook's registry, then the pages a test put in place.
    std::vector<CTabBase*> GetPages() const;
    void SetPage(int pageId, wxWindow* page);
    template <class I> I* GetPageAs(int pageId) const { return dynamic_cast<I*>(GetPage(pageId)); }
    // The page shown now (the notebook's current page, else "tabFocus").
    int GetCurrentPageId() const;

    // Playing.
    void Play(bool noLoop, int semitones);
    void Stop();
    void TogglePlay();

    // Project::IView.
    void OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor) override;
    void OnProjectOpened(Project::CProject* project) override;
    void OnProjectClosed(Project::CProject* project) override;

    // VAudio::IPlayClient.
    void OnPlayStarting() override;
    void OnPlayStarted() override;
    void OnPlayStopped() override;
    void OnPlayLevels(const float* levels) override;

    // Kestor::Audio::IRecordClient (recording, view_record.cpp).
    void OnRecordStopped(int flag) override;
    void OnRecordArmed() override;
    void OnRecordStarted() override;
    void OnRecordInterrupted() override;
    void OnRecordLevels(const Kestor::Audio::SRecordLevels* levels) override;
    void OnRecordFailed(int reason) override;

    // Recording.
    void StartRecording(int key);
    void StartRecordingNow();
    void StopRecording(bool keep);
    void OnRecordTimer();
    void SetInputMonitoring(bool on);
    void UpdateRecordThreshold();
    void ToggleRecord();
    // The file a recording started now would write.
    wxString MakeRecordPath() const;
    int GetRecordKey() const { return m_recordKey; }
    Kestor::ITimer& GetRecordTimer() { return *m_recordTimer; }

    // Generate and transfer (view_generate.cpp).
    int GetOutputFormat() const;
    // afterSave: the generate of a save, whose box has told the user which
    // audio files are missing.
    void GenerateAndTransfer(bool transfer, bool afterSave = false);
    void Generate();
    void GenerateNoTransfer();
    // The command (a close, a New, an Open) that waits for the jobs that
    // run to end, which the main frame sends again then (-1: none); and
    // whether a library run failed while it waited (a command set anew
    // knows of no run before it).
    void SetPendingCommand(int id)
    {
        m_pendingCommand = id;
        m_pendingRunFailed = false;
    }
    bool PendingRunFailed() const { return m_pendingRunFailed; }
    bool HasPendingCommand() const { return m_pendingCommand != -1; }
    int GetPendingCommand() const { return m_pendingCommand; }
    // IEncode.
    void OnEncodeStart() override;
    void OnEncodeDone(int result, const wxString& file, const SEncodeMade& made) override;
    bool WasToldMissing(const std::vector<const Project::CMediaFile*>& files) override;

    // Instrument link notifications (from the main frame's protocol callbacks).
    void OnInstrumentChanged(Kestor::FileManager::ICommandEx* fileManager,
                             Kestor::ProtocolManager::IProgress* progress);
    wxWindow* OnInstrumentConnected(bool connected);
    void OnInstrumentReady(bool ready);
    // The end of the protocol manager's queue: 0 success (the instrument is
    // ready), 1 failed, 2 cancelled; the encode page's transfer goes on by it.
    void OnInstrumentIdle(int result);
    void OnInstrumentNotReady();
    void OnInstrumentDisconnected();

    // Page relays.
    void ImportSmart();
    void ImportFolder();
    void ImportFiles();
    void ImportMulti();
    void ImportSingle();
    void ImportSelection();
    void ManagerClean();
    void ManagerDelete();
    void ManagerDownload();
    void ManagerFormat();
    void ManagerRefresh();
    void ManagerUpload();
    void SetLoadOnArrowKeys(bool on);
    void SetOrganizeMode(bool on);
    wxWindow* GetPartitionCtrl();
    wxWindow* GetInstrumentPage() const { return GetPage(CTabBase::kPageInstrument); }
    void NormalizeStrokeGain();
    void ResetStrokeGain();
    void FocusZoneNumber(int number);
    void BrowseSamples();
    void LoopCopyAll();
    void LoopDisableAll();
    void LoopEnableAll();
    void ZoomIn();
    void ZoomOut();
    void ShowAudioSettings();
    // The transpose commands: every zone by the semitones, when all stay on the keyboard.
    void TransposeZones(int semitones);

    // Files dropped on the view; the drop's result.
    bool DropFiles(const wxArrayString& names);

    // Keyboard panel, zone menu, instrument notes and key commands (view_keys.cpp).
    void OnKeyboardEvent(CPnlKbdEvent& event);
    // One event of the keyboard panel: kind (0 click, 2 double click, 3
    // context menu, 4 files dropped on a key, 5 copy to key), hit area, key,
    // sample-button index (17 none), modifiers (Ctrl 2, Shift 4, Alt 8), files.
    void HandleKeyboardEvent(int kind, int area, int key, int sample, int modifiers,
                             const wxArrayString& files);
    // The zone context menu of a context-menu event.
    void ShowZoneMenu(int area, int key);
    // The menu the last ShowZoneMenu built (null when none); kept until the next.
    wxMenu* GetZoneMenu() const { return m_zoneMenu.get(); }
    void OnZoneMenuCommand(int id);
    void OnMidixEvent(Kestor::Protocol::MIDIX::CMIDIXEvent& event);
    bool CanExpandZone(const Project::CZone& zone) const;
    void ShrinkZone(Project::CZone& zone);
    void PasteZoneProperties(Project::CZone* zone);
    void CopyFocusedZone();
    void PasteFocusedZoneProperties();
    void OnDelete();
    void OnEscape();
    void OnSelectAll();
    bool OnKey(int code, bool down);
    void OnKeyUp(bool ctrl, bool shift);
    void OnKeyDown(bool ctrl, bool shift);
    void OnKeyLeft(bool ctrl, bool shift);
    void OnKeyRight(bool ctrl, bool shift);
    void SendMouseMove(bool shift, bool ctrl, bool alt);
    int GetMenuKey() const { return m_key; }

private:
    Project::CProject* CurrentProject() const;
    // Whether a run began.
    bool GeneratePlain(bool transfer);
    // Whether a run may write the library at the path: nothing lies there,
    // this project wrote it, or the user says it may be replaced.
    bool MayWriteLibrary(const wxString& path);
    // The encode page's run (after that question), or the progress sink's
    // word that there is none; whether the run began.
    bool StartEncodeRun(const Kestor::Codec::SFormat& format, const ::Codec::EncodeOutputFiles& output,
                        bool transfer);
    // The arrow keys left (-1) and right (+1).
    void StepKey(int direction, bool ctrl, bool shift);
    void MakeAudioHandler();
    // The page's play-position interface for the audio handler.
    VAudio::IRealTimeNotify* RealTimeTarget() const;
    void RelayToPages(Project::CProject* project, const Project::CSyncDescriptor& descriptor);
    // When the focused sample's audio file is missing, the status line says
    // that it cannot be played; true then.
    bool SayWhenFocusedFileMissing();
    // Asks about removing the selection (zones or samples).
    void AskRemoveSamples(Project::CProject& project);
    void AskRemoveZones(Project::CProject& project);
    void KeyboardClick(Project::CProject& project, int area, int key, int modifiers);
    Project::CZone* MenuZone(Project::CProject& project) const;
    void StartRecordTimer(int milliseconds);
    void ImportRecording(const wxString& path);
    // The end of every recording: the growing stroke goes, the recorder
    // stops, the take is imported (or a discarded one leaves the media
    // folder) and the simple page hears of it.
    void EndRecording(const wxString& path, bool recording, bool armed, bool import);
    void EndFailedRecording(int reason);
    // Says in one box that recording needs an input device; `cause` says
    // what happened first (empty: none is open).
    void SayRecordingNeedsInput(const wxString& caption, const wxString& cause);
    bool RecordFileInProjectFolder(const wxString& path) const;
    void OnMouseWheel(wxMouseEvent& event);
    void OnMenuOpen(wxMenuEvent& event);
    void OnMenuClose(wxMenuEvent& event);
    void OnMenuCommand(wxCommandEvent& event);
    // The keys the drawn keyboard shows sounding (the instrument's notes)
    // and playing (the key of the zone menu).
    void SetKeySounding(int key, bool on);
    void SetAllKeysSounding(bool on);
    void SetKeyPlaying(int key, bool on);

    IViewHost* m_host;
    std::unique_ptr<IViewHost> m_ownHost;
    CNoteBook* m_notebook = nullptr;
    int m_key = -1;
    Progress::CProgress* m_progress = nullptr;
    std::unique_ptr<VAudio::CAudioHandler> m_audio;
    std::unique_ptr<CAudioStartup> m_audioStart;
    bool m_expertMode = false;
    // While a generate that follows a save starts its run.
    bool m_runFollowsSave = false;
    // The keyboard focus was inside the notebook's hidden panel.
    bool m_moveFocusToSimple = false;
    // The instrument is ready (what the simple page's ready flag says,
    // kept here for when there is no simple page).
    bool m_instrumentReady = false;
    int m_pendingCommand = -1;
    bool m_pendingRunFailed = false;
    std::unique_ptr<Kestor::ITimer> m_recordTimer;
    int64_t m_stopwatchStart = 0;   // microseconds of the host clock
    int64_t m_stopwatchPaused = -1; // the time when paused, -1 while running
    int m_recordKey = -1;
    // What the status line was told when the focused sample's file was missing.
    wxString m_missingFileText;
    bool m_recordDiscarded = false;
    std::map<int, wxWindow*> m_pages; // pages a test put in place
    std::unique_ptr<wxMenu> m_zoneMenu;

    wxDECLARE_DYNAMIC_CLASS(CView);
    wxDECLARE_EVENT_TABLE();
};
