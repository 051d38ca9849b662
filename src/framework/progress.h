// The global progress sink and its panel. One sink serves the whole program:
// the protocol manager, the project manager and the long operations report
// through it. It shows each report on the progress panel (a text, a gauge, a
// cancel button and a connection text in the main frame) and turns it into a
// CEventAppState for one listener, the status model's owner. It also carries
// the application state code.
#pragma once

#include <functional>
#include <memory>

#include <wx/string.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "app_state_event.h"
#include "kestor/base/app_exit.h"
#include "kestor/protocolmanager/progress.h"
#include "widgets/pnl_custom_base.h"

class wxButton;
class wxGauge;
class wxStaticText;
class wxWindowDisabler;
class CInputRefusal;
class CEventAppState;

// The progress strip: built from the layout "ID_DIALOG_PROGRESS". Layouts
// create it by class name under a "CPnlCustomBase" object.
class CProgressPnl : public CPnlCustomBase {
public:
    CProgressPnl() = default;
    // Makes the panel a child of the parent and builds it from its layout.
    explicit CProgressPnl(wxWindow* parent) { Create(parent); }

    // Makes the window, clears the capture mode, the cancel and the yield
    // flags, and builds the controls.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;
    bool Create(wxWindow* parent) { return Create(parent, wxID_ANY); }
    void CreateControls();

    void SetText(const wxString& text);
    void SetPercent(int percent);
    void SetConnectionText(const wxString& text);
    // A new job: clears the cancelled flag; the cancel button follows cancelable.
    void BeginJob(bool cancelable);
    void Cancel();
    bool IsCancelled() const { return m_cancelled; }
    // Whether the toolkit runs at each percent report: the sink sets it
    // while any job holds a CProgress::CYieldScope.
    void SetYield(bool yield) { m_yield = yield; }
    bool GetYield() const { return m_yield; }
    // Captures the mouse so that a click on the cancel button cancels even
    // while the rest of the window is busy.
    void SetCaptureMode(bool capture);
    bool GetCaptureMode() const { return m_captureMode; }

    wxButton* GetCancelButton() const { return m_cancel; }
    wxStaticText* GetTextCtrl() const { return m_text; }
    wxStaticText* GetConnectionCtrl() const { return m_connection; }
    wxGauge* GetGauge() const { return m_gauge; }

private:
    void OnCancel(wxCommandEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event) {}
    bool IsOverCancel(const wxPoint& position) const;

    wxButton* m_cancel = nullptr;
    wxStaticText* m_text = nullptr;
    wxStaticText* m_connection = nullptr;
    wxGauge* m_gauge = nullptr;
    bool m_captureMode = false;
    bool m_cancelled = false;
    bool m_yield = false;

    wxDECLARE_DYNAMIC_CLASS(CProgressPnl);
    wxDECLARE_EVENT_TABLE();
};

namespace Progress {

class CProgress : public Kestor::ProtocolManager::IProgress, private Kestor::CAppExit {
public:
    // The text argument of SetState that leaves the panel's text as it is.
    static const wxString kNoMessage; // "__no_msg__"

    // Makes the single sink (once; it is deleted at program exit) and returns it.
    static CProgress* Create();
    static CProgress* Get();
    // Deletes the sink now (the main frame's tests).
    static void Destroy();

    void SetPanel(CProgressPnl* panel) { m_panel = panel; }
    CProgressPnl* GetPanel() const { return m_panel; }
    // The listener receives every report as a CEventAppState, synchronously.
    // A new listener hears at once where the cancel stands (EVT_JOB_CANCEL):
    // a job may have begun or ended while another one listened.
    void SetListener(bool enable, wxEvtHandler* handler);
    wxEvtHandler* GetListener() const { return m_listener; }

    void SetState(int state, const wxString& text = kNoMessage, int percent = -1);
    int GetState() const { return m_state; }
    // The text of the last report that carried one.
    const wxString& GetText() const { return m_text; }
    // Kestor::ProtocolManager::IProgress.
    void SetText(const wxString& text) override;
    void ShowError(const wxString& message, const wxString& caption) override;
    // Who shows the error boxes (the main window's own box); without one, a
    // box of the toolkit without a parent.
    using ErrorBox = std::function<void(const wxString& message, const wxString& caption)>;
    void SetErrorBox(ErrorBox box) { m_errorBox = std::move(box); }
    void EnableCancel(bool enable) override { BeginJob(enable); }
    void SetInfo(int) override {}
    void SetTarget(int, int) override {}
    bool SetPercent(const Kestor::ProtocolManager::SProgressRecord& record) override;

    // True when the user cancelled.
    bool SetPercent(int percent);
    void SetConnectionText(const wxString& text);
    // The instrument's jobs (one at a time, through EnableCancel): a new
    // job clears the cancelled flag, and the cancel button follows
    // cancelable. The program's own jobs hold a CCancelScope instead.
    void BeginJob(bool cancelable);
    void Cancel();
    // Whether a job of the program that may be cancelled runs, and whether
    // its cancel was asked for: the one answer to it, which the listener's
    // own Cancel follows.
    ECancelState GetCancelState() const;
    // The window whose own SetFocus places the keyboard focus when the one
    // that had it before a blocking job is gone (the main window's view).
    void SetFocusHome(wxWindow* window) { m_focusHome = window; }
    // A window about to hide while it (or a window in it) has the keyboard
    // focus hands it to the focus home, so that the window's keys go on
    // working: a hidden window keeps no focus, nor the mark Tab gave it.
    void KeepFocusFrom(wxWindow* hiding);
    void ShowPanel(bool show);
    // The simple page's own cancel button (CANCEL in SAVE's place, the panel
    // being hidden there): with the panel's, it takes its click while a
    // blocking job that may be cancelled runs.
    void SetPageCancel(wxWindow* button) { m_pageCancel = button; }

    // Jobs on the GUI thread run inside one another: a file dropped while
    // a library is being built starts its import inside the build's yield.
    // Each holds its own part of the sink's state for as long as it needs
    // it and gives back only its own, so an inner job's end leaves the
    // outer job's state as it was. A scope that outlives its sink gives
    // back nothing.

    // Yielding: the toolkit processes pending events at every percent
    // update while any job holds a scope. A job that keeps input (a library
    // run, which only reads the project) lets a click act on what the window
    // shows, at the report that takes it. With blockInput (a job that
    // changes the project while the window shows it as it was: an open, an
    // import, Apply Loop, Consolidate), the program's windows take no input
    // for as long as any blocking scope lives (CInputRefusal): none but the
    // cancel of a job that may be cancelled (the panel's, or the listener's
    // own), and at the last one's end the input made meanwhile that the
    // program has not taken yet is taken and refused too, so that nothing
    // made during the job acts after it on another sample. When no cancel is
    // live as the toolkit first runs, the windows are also disabled until
    // the last blocking scope ends (a job that never lets the toolkit run
    // leaves them as they are, and costs no redraw of every window).
    // Blocking keeps the keyboard focus where it was: the window that had it
    // when the first blocking scope began (for a command chosen from a
    // pop-up menu, the one that had it before the menu) gets it back when the
    // last one ends, when it still exists, shows and takes input; otherwise
    // the focus home does.
    class CYieldScope {
    public:
        explicit CYieldScope(bool blockInput = false);
        ~CYieldScope();
        CYieldScope(const CYieldScope&) = delete;
        CYieldScope& operator=(const CYieldScope&) = delete;

    private:
        CProgress* m_sink;
        bool m_blockInput;
    };

    // A job the user may cancel: the cancel button is live while any such
    // job runs and nobody has cancelled. The first one to begin clears the
    // cancelled flag; a cancel stays set (every running job sees it at its
    // next report) until the last one ends, which disables the button and
    // clears the flag. The listener hears each turn (EVT_JOB_CANCEL) and
    // asks GetCancelState: the simple page shows its own Cancel, as the
    // panel is hidden there.
    class CCancelScope {
    public:
        CCancelScope();
        ~CCancelScope();
        CCancelScope(const CCancelScope&) = delete;
        CCancelScope& operator=(const CCancelScope&) = delete;

    private:
        CProgress* m_sink;
    };

    ~CProgress() override;

private:
    CProgress();
    void OnExit() override { Destroy(); }
    void Post(CEventAppState& event);
    void ShowPercent(int percent);
    void HoldYield(bool blockInput);
    void ReleaseYield(bool blockInput);
    void HoldCancel();
    void ReleaseCancel();
    void TellCancelState();
    void GiveBackFocus();
    // Whether the window is a cancel button that takes its click now.
    bool IsLiveCancel(const wxWindow& window) const;

    CProgressPnl* m_panel = nullptr;
    wxEvtHandler* m_listener = nullptr;
    ErrorBox m_errorBox;
    int m_state = 0;
    wxString m_text;
    bool m_posting = true;
    // The scopes that live: yielding, blocking input (part of yielding),
    // and the jobs that may be cancelled.
    int m_yieldHolds = 0;
    int m_blockHolds = 0;
    int m_cancelHolds = 0;
    std::unique_ptr<CInputRefusal> m_refusal;     // while a blocking job runs
    bool m_refusalRan = false;                    // the toolkit ran since it began
    std::unique_ptr<wxWindowDisabler> m_disabler; // while the toolkit runs inside a job
    wxWeakRef<wxWindow> m_pageCancel;
    // The focus when a blocking job began, and where it goes when that
    // window is gone; either may be destroyed meanwhile.
    wxWeakRef<wxWindow> m_focusBefore;
    bool m_giveBackFocus = false;
    wxWeakRef<wxWindow> m_focusHome;
};

} // namespace Progress
