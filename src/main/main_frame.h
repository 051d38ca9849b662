// The main frame: the program's only top-level window. It hosts the view
// above the global progress strip, owns what lives as long as the window
// (progress sink, editing limits, stroke cache and thumbnail list, undo
// history, sample warnings, zone clipboard, recent projects, project
// manager, protocol manager), receives every command of the program through
// one static event table, routes the keys, runs the project flows (new,
// open, save, save as, close, consolidate, files from the command line or
// dropped on the window) and shuts the program down.
//
// The layout's menu bar is detached as soon as the view has its simple page,
// whose buttons and menus give the commands; until then the menu bar stays
// on the window, so that no command is out of the user's reach.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <wx/accel.h>
#include <wx/frame.h>
#include <wx/xrc/xmlres.h>

#include "kestor/protocolmanager/callback.h"
#include "kestor/protocolmanager/setup.h"
#include "project/manager/undo_history.h"
#include "project/manager/zone_clipboard.h"

class CAppSettings;
class CProgressPnl;
class CProjectManager;
class CProjectSettings;
class CProjectUI;
class CView;
class IProjectSettings;
class IProjectUI;
class wxMenuBar;
class wxMenuEvent;

namespace Kestor::FileSystem {
class CTempFolder;
}
namespace Kestor::ProtocolManager {
class CManager;
}
namespace Progress {
class CProgress;
}
namespace VAudio {
class CAudioCacheHooks;
}

class CMainFrame : public wxFrame,
                   public Kestor::ProtocolManager::ICallback,
                   public IUndoUI,
                   public IClipboardHandlerUI {
public:
    // Results of CloseProject (and of the project manager's operations).
    enum : int { kDone = 0, kCancelled = 2, kFailed = 3, kDeferred = 5 };

    // The arrow commands of the push buttons' accelerator table.
    enum : int {
        ID_KEY_UP = 54300,
        ID_KEY_DOWN = 54301,
        ID_KEY_LEFT = 54302,
        ID_KEY_RIGHT = 54303,
        ID_KEY_TOGGLE_PLAY = 54304,
        ID_KEY_CTRL_UP = 54305,
        ID_KEY_CTRL_DOWN = 54306,
        ID_KEY_CTRL_LEFT = 54307,
        ID_KEY_CTRL_RIGHT = 54308,
        ID_KEY_SHIFT_UP = 54309,
        ID_KEY_SHIFT_DOWN = 54310,
        ID_KEY_SHIFT_LEFT = 54311,
        ID_KEY_SHIFT_RIGHT = 54312,
    };

    // Command ids of the layouts, for callers and tests.
    static int IdOf(const char* name) { return wxXmlResource::GetXRCID(name); }
    static inline const int ID_NEW = wxXmlResource::GetXRCID("ID_MENUITEM_NEW_PROJECT");
    static inline const int ID_OPEN = wxXmlResource::GetXRCID("ID_MENUITEM_OPEN_PROJECT");
    static inline const int ID_DND_OPEN = wxXmlResource::GetXRCID("ID_MENUITEM_DND_OPEN");
    static inline const int ID_SAVE = wxXmlResource::GetXRCID("ID_MENUITEM_SAVE_PROJECT");
    static inline const int ID_SAVE_AS = wxXmlResource::GetXRCID("ID_MENUITEM_SAVEAS_PROJECT");
    static inline const int ID_CLOSE = wxXmlResource::GetXRCID("ID_CLOSE_PROJECT");
    static inline const int ID_CONSOLIDATE = wxXmlResource::GetXRCID("ID_MENUITEM_CONSOLIDATE_PROJECT");
    static inline const int ID_EXIT = wxXmlResource::GetXRCID("ID_MENUITEM_EXIT");
    static inline const int ID_UNDO = wxXmlResource::GetXRCID("ID_MENUITEM_UNDO");
    static inline const int ID_REDO = wxXmlResource::GetXRCID("ID_MENUITEM_REDO");
    static inline const int ID_COPY = wxXmlResource::GetXRCID("ID_MENUITEM_COPY_ZONE");
    static inline const int ID_PASTE = wxXmlResource::GetXRCID("ID_MENUITEM_PASTE_ZONE");
    static inline const int ID_REMOVE = wxXmlResource::GetXRCID("ID_MENUITEM_REMOVE");

    // settings null: the program's own settings (the application's record
    // and temporary folder, or a private pair when there is no application);
    // ui null: the program's message boxes and file dialogs.
    explicit CMainFrame(const wxString& appName = "Vesk Sample Editor", IProjectSettings* settings = nullptr,
                        IProjectUI* ui = nullptr);
    ~CMainFrame() override;

    // After construction, before the frame is shown: geometry, simple mode,
    // undo and clipboard notifications, the view's completion, the instrument
    // link and the greeting.
    void InitAfterCreate();

    CView* GetView() const { return m_view; }
    CProjectManager& GetManager() { return *m_manager; }
    IProjectUI& GetProjectUI() { return *m_ui; }
    CProgressPnl* GetProgressPanel() const { return m_progressPanel; }
    wxWindow* GetViewBase() const;
    // The layout's menu bar, attached or not.
    wxMenuBar* GetLayoutMenuBar() const { return m_layoutMenuBar; }

    // Shows the window's busy state (the project manager's CBusyState,
    // which every job holds while it runs): the busy cursor (false) or the
    // ordinary one (true). While it is busy the keys and the commands that
    // start a job do nothing, and a command that ends or replaces the
    // project waits for it to turn free (CloseProject).
    void EnableUI(bool enabled);
    bool IsUIEnabled() const;
    void SetRecording(bool recording) { m_recording = recording; }
    bool IsRecording() const { return m_recording; }
    // The keyboard focus to the view, which gives it to the page its mode
    // shows (the simple page in simple mode).
    void FocusView();
    // A left click that no window took, on the object clicked: beside the
    // controls or on a caption it leaves a field being edited, the view
    // taking the keyboard focus (frame, when there is one), and is consumed
    // (true); a click on a control goes on.
    static bool TakesClick(CMainFrame* frame, wxObject* clicked);

    // Menu operations on the attached menu bar; false when it has no such
    // menu or item. Items are named by their whole menu text ("&Undo\tCTRL+Z").
    bool CheckMenuItem(const wxString& menu, const wxString& item, bool check);
    bool EnableMenuItem(const wxString& menu, const wxString& item, bool enable);
    bool EnableMenu(const wxString& menu, bool enable);
    bool RemoveMenuItem(const wxString& menu, const wxString& item);
    void UpdateManagerMenu(bool enable);

    // IUndoUI, IClipboardHandlerUI.
    void OnUndoStateChanged() override;
    void ClipboardChanged() override;

    // Project flows. CloseProject gives one of the results above (or the
    // project manager's); the open operations true when a project opened.
    // While a job runs (the window is busy) nothing is closed: the command
    // is kept (the view's pending command) and comes again once the last
    // job has ended (kDeferred); a close of the window that waits, for a
    // job that ran or for the library run its own save started, is kept
    // over any other command.
    int CloseProject(int mode, int commandId);
    bool OpenFile(const wxString& path);
    bool OpenProjectFile(const wxString& path);
    void OnProjectOpening();
    void OnProjectOpened(int result);
    const wxString& GetPendingDroppedPath() const { return m_pendingDroppedPath; }
    bool IsCloseAfterDeferredGenerate() const { return m_closeAfterGenerate; }
    bool IsQuitPending() const { return m_quitPending; }
    // How many quits the instrument link refused, for the whole process.
    static int GetQuitVetoCount();

    // The session ends (wxEVT_QUERY_END_SESSION, wxEVT_END_SESSION, which
    // the application hands on): the window closes as its close button
    // closes it, waiting for a job that runs; a session's end that can be
    // refused is refused while it waits.
    void EndSession(wxCloseEvent& event);

    // The about box's text.
    wxString AboutText() const;

    // The frame's own message boxes (a wxID_ answer; a box with OK alone is
    // queued, MessageBoxes); tests put a scripted one in place (null: the
    // program's message box).
    using MessageBoxHook = std::function<int(const wxString& text, const wxString& caption, long style)>;
    static void SetMessageBoxHook(MessageBoxHook hook);
    int MessageBox(const wxString& text, const wxString& caption, long style);

    // Keys: the two accelerator tables and the window-tree walk.
    static std::vector<wxAcceleratorEntry> FrameAccelerators();
    static std::vector<wxAcceleratorEntry> ControlAccelerators();
    void BindKeyHandlers(wxWindow* window, const wxAcceleratorTable& controlTable);
    const std::vector<wxWindow*>& GetTextControls() const { return m_textControls; }
    bool IsFocusInTextControl() const { return FocusedTextControl() != nullptr; }
    // The text control that has the keyboard focus or holds the window that
    // has it, or null.
    wxWindow* FocusedTextControl() const;

    // The instrument link: the protocol manager (null without one) and its
    // reports (Kestor::ProtocolManager::ICallback).
    Kestor::ProtocolManager::CManager* GetProtocolManager() const { return m_protocol.get(); }
    // Where the protocol manager reaches the bus; tests give the simulated
    // instrument's (null: the program's own, libusb).
    static void SetProtocolSetup(const Kestor::ProtocolManager::SManagerSetup* setup);
    // The product ids the program accepts on the bus, in their fixed order.
    static std::vector<int> AcceptedProductIds();
    void OnProductReady() override;
    void OnConnected(int result) override;
    void OnDisconnected() override;
    void OnProtocolError(const wxString& text) override;
    bool OnIdle(int result) override;
    void OnBusy(const Kestor::ProtocolManager::SFeatureValues* feature) override;
    void OnQuitReady() override;
    void SetStatusText(const wxString& text, int kind) override;
    void OnInstrumentEvent(const wxEvent& event) override;
    void ShowError(const wxString& text, const wxString& caption) override;
    void OnPartitionStatus(std::int32_t partition, std::int32_t status, const wxString& text) override;

    // The outer top-left corner of the window's frame on the screen, as the
    // stored geometry keeps it: the place of the window's own area (from
    // its menu bar, when it shows one) less the window manager's frame.
    // (After the window manager moved or resized the window, the toolkit's
    // own position is the client area's place: stored, it would move the
    // window by the frame at every start.)
    wxPoint GetFramePosition() const;
    // Lays the whole window out once more (the application's delayed
    // relayout, which the pages ask for when their controls change size):
    // what the frame holds is resized and resized back; nothing when the
    // window has the size it had at the last relayout.
    void Relayout();

private:
    void CreateControls(const wxString& appName);
    void CreateProtocolManager();
    void SetupKeyboard();
    wxString ProjectFileDir() const;
    void SetStatus(const wxString& text);
    void SetStatus(const wxString& text, int percent);
    // In simple mode, after a save: the instrument takes the project file's
    // name, and with generate the library file is generated (not sent).
    void NameInstrumentAfterProject(bool generate);
    bool IsSimpleMode() const;
    // A library can be generated: the view has its encode page.
    bool CanGenerate() const;
    // The project's path when it has a file of its own, else empty.
    wxString CurrentProjectPath() const;
    void AddCurrentProjectToHistory();
    // A path that cannot be a project is refused with a message before
    // anything is closed.
    bool CheckOpenablePath(const wxString& path);
    // Asks the instrument link to quit; false when it refused (the close
    // was vetoed).
    bool RequestProtocolQuit(wxCloseEvent& event);

    // Command handlers.
    void OnNewProject(wxCommandEvent& event);
    void OnOpenProject(wxCommandEvent& event);
    void OnDndOpen(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnSaveAs(wxCommandEvent& event);
    void OnCloseProject(wxCommandEvent& event);
    void OnConsolidate(wxCommandEvent& event);
    void OnImportSmart(wxCommandEvent& event);
    void OnImportMulti(wxCommandEvent& event);
    void OnImportSingle(wxCommandEvent& event);
    void OnImportFolder(wxCommandEvent& event);
    void OnImportSelection(wxCommandEvent& event);
    void OnMenuExit(wxCommandEvent& event);
    void OnOpenManager(wxCommandEvent& event);
    void OnProjectEncodeAndTransfer(wxCommandEvent& event);
    void OnEncodeAndTransfer(wxCommandEvent& event);
    void OnAudioSettings(wxCommandEvent& event);
    void OnSettings(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnEncodeOnly(wxCommandEvent& event);
    void OnSelectAll(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnUndo(wxCommandEvent& event);
    void OnRedo(wxCommandEvent& event);
    void OnTranspose(wxCommandEvent& event);
    void OnStrokeGainNormalize(wxCommandEvent& event);
    void OnStrokeGainReset(wxCommandEvent& event);
    void OnLoopEnableAll(wxCommandEvent& event);
    void OnLoopDisableAll(wxCommandEvent& event);
    void OnLoopCopyAll(wxCommandEvent& event);
    void OnCopyZone(wxCommandEvent& event);
    void OnPasteZone(wxCommandEvent& event);
    void OnZoomIn(wxCommandEvent& event);
    void OnZoomOut(wxCommandEvent& event);
    void OnManagerCommand(wxCommandEvent& event);
    void OnAdvanced(wxCommandEvent& event);
    void OnRecord(wxCommandEvent& event);
    void OnPlay(wxCommandEvent& event);
    void OnPlayNoLoop(wxCommandEvent& event);
    void OnStop(wxCommandEvent& event);
    void OnGlobalEncode(wxCommandEvent& event);
    void OnSampleTransfer(wxCommandEvent& event);
    void OnArrowCommand(wxCommandEvent& event);
    void OnRecentProject(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    // The busy state turned free: the command that waited for it comes
    // again (queued, once the job's end has run its course); the window's
    // close that waited for a library run that failed goes no further: the
    // program stays, and the run's box says why.
    void OnJobsEnded();
    // The one rule for a close of the window whose library run failed, both
    // where the run ended at once (inside CloseProject) and where the close
    // waited for it (OnJobsEnded): the close goes no further, and nothing
    // waits any more; true when it stopped the close.
    bool StopsWindowCloseAfterFailedRun();
    void OnSize(wxSizeEvent& event);
    void OnMove(wxMoveEvent& event);
    // Notes the window's place and size while it is neither maximised nor
    // minimised; back from maximised, gives it the size it had.
    void NoteNormalPlace();
    void OnMenuOpen(wxMenuEvent& event);
    void OnMonitorRequest(wxCommandEvent& event);
    void OnRecordRequest(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    // Every command passes here first, whatever key, button or menu sent it.
    // While a gesture that edits the project is held (a marker, border or
    // value drag, see CUndoHistory::IsGestureHeld), a command that starts a
    // save, a generate or a transfer, or that moves the undo history, does
    // nothing: a job takes the project's state whole, and the gesture's
    // half-made change is no part of it. Nor does one that moves the focus
    // or the selection, or that copies, pastes into or removes the focused
    // zone (MovesFocusOrEdits): a gesture changes only what it was pressed
    // on. The keys of OnKeyDown reach the project through these commands
    // too, so this is the one list of what a held gesture holds off. While a
    // job runs (the window is busy) a command that starts a save, a generate
    // or a transfer does nothing either, as the job keys do: one job at a
    // time.
    bool TryBefore(wxEvent& event) override;
    static bool IsJobCommand(const wxEvent& event);
    static bool MovesFocusOrEdits(const wxEvent& event);
    // The command a key of OnKeyDown stands for (wxID_NONE: none): Delete
    // and Backspace remove, Ctrl+C copies, Ctrl+V pastes, Space plays, the
    // arrows with Ctrl or Shift (Ctrl winning) are the arrow commands.
    static int KeyCommand(int code, bool ctrl, bool shift);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnPartitionSelectionChanged(wxCommandEvent& event);

    CView* m_view = nullptr;
    bool m_busyShown = false;
    bool m_recording = false;
    bool m_quitPending = false;
    bool m_closeAfterGenerate = false;
    // The project was closed (and asked about) for the window's close that
    // waited for a run: that close asks nothing more.
    bool m_projectClosed = false;
    // The window's close is asking to close the project (OnClose).
    bool m_closingWindow = false;
    wxString m_pendingDroppedPath;
    // The file of the recent project chosen while a close waits for its
    // library: its command comes again when the library is made.
    wxString m_pendingRecentPath;
    Progress::CProgress* m_progress = nullptr;
    std::unique_ptr<CProjectManager> m_manager;
    std::unique_ptr<Kestor::ProtocolManager::CManager> m_protocol;
    wxMenuBar* m_layoutMenuBar = nullptr;
    bool m_menuBarAttached = false;
    std::vector<wxWindow*> m_textControls;

    wxString m_appName;
    CProgressPnl* m_progressPanel = nullptr;
    std::unique_ptr<Kestor::FileSystem::CTempFolder> m_ownTempFolder;
    std::unique_ptr<CProjectSettings> m_ownSettings;
    std::unique_ptr<CAppSettings> m_ownAppSettings;
    IProjectSettings* m_settings = nullptr;
    std::unique_ptr<CProjectUI> m_ownUI;
    IProjectUI* m_ui = nullptr;
    std::unique_ptr<VAudio::CAudioCacheHooks> m_caches;
    // The size the window was given from the stored geometry and its
    // smallest size then, until the window manager's frame is known (OnSize);
    // wxDefaultSize when nothing waits.
    wxSize m_placedSize = wxDefaultSize;
    wxSize m_placedMinSize = wxDefaultSize;
    // Whether it was quit maximised, until it is maximised again once its
    // frame is known (OnSize).
    bool m_placedMaximized = false;
    // The place and size of the window's frame when it was last neither
    // maximised nor minimised: what the exit stores for a maximised window,
    // and the size it goes back to.
    wxRect m_normalPlace;
    // Whether the window was maximised when NoteNormalPlace last looked.
    bool m_maximized = false;
    // The window's size at the last relayout.
    wxSize m_lastRelayoutSize{0, 0};

    wxDECLARE_EVENT_TABLE();
};
