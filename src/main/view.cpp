// The view's life, its relay of project changes, playing, the display modes,
// the page relays, the instrument notifications and dropped files.
#include "view.h"

#include <chrono>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/dnd.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/xrc/xmlres.h>

#include "app.h"
#include "app_settings.h"
#include "audio/audio_handler.h"
#include "audio/stroke_cache.h"
#include "audio/thumb_file_list.h"
#include "audio/tick_timer.h"
#include "audio_startup.h"
#include "framework/app_state_event.h"
#include "framework/progress.h"
#include "kestor/base/file_collection.h"
#include "kestor/base/file_system.h"
#include "kestor/product/limits.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"
#include "kestor/usb/midix_protocol.h"
#include "keyboard/engine.h"
#include "keyboard/kbd_event.h"
#include "message_boxes.h"
#include "notebook.h"
#include "panel/pnl_config_dialog.h"
#include "project/focus.h"
#include "project/manager/project_manager.h"
#include "project/manager/sample_warnings.h"
#include "project/manager/undo_history.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_descriptor.h"
#include "project/sync_scope.h"
#include "widgets/focus_mark.h"
#include "widgets/monitor_events.h"
#include "widgets/progress.h"

namespace SP = Project::SystemParam;

namespace {

const char* const kViewMissingLayout = "Missing wxXmlResource::Get()->Load() in OnInit()?";

// The application as the view's host; without an application object (a test
// program of its own) the flags live here and the boxes go to the log.
class CAppViewHost : public IViewHost {
public:
    // Null without an application object, so the view tests the result at each use and falls back
    // on a default.
    CAppSettings* GetSettings() override
    {
        CApp* app = CApp::Get();
        return app ? app->GetSettings() : nullptr;
    }
    wxString GetWorkFolder() override
    {
        CApp* app = CApp::Get();
        if (app)
            return app->GetWorkFolder();
        CProjectManager* manager = CProjectManager::Get();
        return manager ? manager->GetWorkFolder() : wxString();
    }
    // The application's state counts only once it has a main frame; until then the flag kept here
    // answers. SetRecording writes both, so the two sources agree whichever is asked afterwards.
    bool IsRecording() override
    {
        CApp* app = CApp::Get();
        return app && app->GetMainFrame() ? app->IsRecording() : m_recording;
    }
    void SetRecording(bool recording) override
    {
        m_recording = recording;
        if (CApp* app = CApp::Get())
            app->SetRecording(recording);
    }
    bool IsUIEnabled() override
    {
        CApp* app = CApp::Get();
        return app && app->GetMainFrame() ? app->IsUIEnabled() : true;
    }
    void UpdateUI() override
    {
        if (CApp* app = CApp::Get())
            app->UpdateUI();
    }
    void EnableMenuItem(const wxString& menu, const wxString& item, bool enable) override
    {
        if (CApp* app = CApp::Get())
            app->EnableMenuItem(menu, item, enable);
    }
    void OpenFile(const wxString& path) override
    {
        if (CApp* app = CApp::Get())
            app->OpenFile(path);
    }
    void RaiseMainFrame() override
    {
        CApp* app = CApp::Get();
        if (app && app->GetMainFrame())
            app->RaiseMainFrame();
    }
    // Two answers only: whatever is not Yes, such as a box closed or cancelled, comes back as
    // wxNO.
    int Ask(const wxString& caption, const wxString& text, long style) override
    {
        wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
        return MessageBoxes::Show(parent, text, caption, style) == wxID_YES ? wxYES : wxNO;
    }
    void ShowMessage(const wxString& caption, const wxString& text, long style) override
    {
        // Queued: nothing the view reports holds up playing or recording.
        wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
        // The caller's style is cut down to its icon bits, so a message has an OK button alone,
        // whatever buttons the style asked for.
        MessageBoxes::Show(parent, text, caption, wxOK | (style & wxICON_MASK));
    }
    // Taken from the steady clock, which does not jump when the system time is set. Its zero point
    // means nothing, so only the difference of two readings is of use.
    int64_t NowMicroseconds() override
    {
        using namespace std::chrono;
        return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    }
    std::unique_ptr<Kestor::ITimer> MakeTimer(std::function<void()> expired) override
    {
        return VAudio::MakeTimer(std::move(expired));
    }
    int ShowModal(wxDialog& dialog) override { return dialog.ShowModal(); }

private:
    // Answers IsRecording only while there is no application with a main frame.
    bool m_recording = false;
};

// The host that views built without one of their own take. Only the pointer is kept, so whoever
// sets it keeps the object alive as long as views use it.
IViewHost* g_defaultViewHost = nullptr;

// Files dropped on the view.
class CViewDropTarget : public wxFileDropTarget {
public:
    explicit CViewDropTarget(CView* view) : m_view(view) {}
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override
    {
        return m_view->DropFiles(names);
    }

private:
    // Not owned. The toolkit makes a window the owner of its drop target, so the target goes with
    // the view and this pointer does not outlive it.
    CView* m_view;
};

// Gives the keyboard to a page by one of three ways: back to its marked control, to the page's own
// window at once, or to that window later when it is not on the screen yet.
void FocusPageWindow(wxWindow* page)
{
    // A control of the page that the keyboard reached (Tab) keeps the
    // focus, or gets it back after a dialog, so that the next Tab goes on
    // from there.
    wxWindow* marked = CFocusMark::GetMarkedWindow();
    // The mark may belong to a control of another page, or to one that is hidden or disabled by
    // now. Such a control cannot take keys, so the page's own window gets the focus instead.
    if (marked && page->IsDescendant(marked) && marked->IsShownOnScreen() && marked->IsEnabled()) {
        // Setting the focus again where it already is would only send needless focus events.
        if (wxWindow::FindFocus() != marked)
            marked->SetFocus();
        return;
    }
    // The page's own window takes the keyboard focus. A page full of
    // controls does not take it itself (a panel hands it to its first
    // control, and the toolkit may give it to none of the drawn ones): then
    // no key reaches the program, not even the menu shortcuts. Before the
    // window is on the screen, the focus is given once it is.
    page->SetCanFocus(true);
    if (!page->IsShownOnScreen()) {
        // Runs from the event loop, after the present handler has ended. The call is queued on the
        // page itself, so the toolkit drops it if the page is destroyed first.
        page->CallAfter([page] {
            page->SetCanFocus(true);
            page->wxWindow::SetFocus();
        });
        return;
    }
    // The qualified name passes by any override of SetFocus in the page's class, which would hand
    // the focus on to a child.
    page->wxWindow::SetFocus();
}

} // namespace

// Registers the class with the toolkit's run-time class information, so that it can be made from
// its name. This needs a constructor that can be called without arguments.
wxIMPLEMENT_DYNAMIC_CLASS(CView, CPnlCustomBase);

// clang-format off
wxBEGIN_EVENT_TABLE(CView, CPnlCustomBase)
    EVT_MENU_RANGE(CView::kMenuZoneEnabled, CView::kMenuRecordToKey, CView::OnMenuCommand)
    EVT_MOUSEWHEEL(CView::OnMouseWheel)
    EVT_MENU_OPEN(CView::OnMenuOpen)
    EVT_MENU_CLOSE(CView::OnMenuClose)
wxEND_EVENT_TABLE();
// clang-format on

void CView::SetDefaultHost(IViewHost* host)
{
    // Counts for views built from now on; a view that exists already keeps the host it chose in
    // its constructor.
    g_defaultViewHost = host;
}

// Picks the host first, since the audio handler, the timer and the stopwatch below all go through
// it. The order of choice is the argument, then the default host, then an application host that
// the view makes and owns. No windows are made here: Create does that, and InitAfterCreate
// completes the pages.
CView::CView(IViewHost* host)
{
    if (!host)
        host = g_defaultViewHost;
    if (!host) {
        m_ownHost = std::make_unique<CAppViewHost>();
        host = m_ownHost.get();
    }
    m_host = host;
    // One progress object is shared by the program; the view makes it only when nobody has yet,
    // and does not delete it.
    m_progress = Progress::CProgress::Get();
    if (!m_progress)
        m_progress = Progress::CProgress::Create();
    MakeAudioHandler();
    // Notes played on the instrument, as the protocol manager hands them on.
    Bind(Kestor::Protocol::MIDIX::EVT_MIDIX, &CView::OnMidixEvent, this);
    // The drawn keyboard's model; its panels send their events here.
    Kbd::CEngine::Create(this);
    Bind(EVT_PNL_KBD, &CView::OnKeyboardEvent, this);
    // The timer comes from the host, so a host can supply one of its own. Its callback holds a
    // plain pointer to the view, which is why the destructor stops and drops it.
    m_recordTimer = m_host->MakeTimer([this] { OnRecordTimer(); });
    m_stopwatchStart = m_host->NowMicroseconds();
}

// Tears down in dependency order: whatever can call back into the view first, then the progress
// listener, then the pages, and last the keyboard engine that the pages' keyboards are registered
// with.
CView::~CView()
{
    // The recorder and the players go first: they report to this view.
    m_audioStart.reset();
    m_audio.reset();
    if (m_recordTimer)
        m_recordTimer->Stop();
    m_recordTimer.reset();
    m_zoneMenu.reset();
    // The simple page is about to be destroyed, so it must not stay behind as the progress
    // listener. The listener is cleared only when it is this view's page and the progress object
    // is still the current one; another listener is left alone.
    if (m_progress == Progress::CProgress::Get() &&
        m_progress->GetListener() == GetPage(CTabBase::kPageSimple))
        m_progress->SetListener(false, nullptr);
    // The pages go before the keyboard engine: the keyboards of their top
    // panels leave the engine when they are destroyed.
    DestroyChildren();
    // DestroyChildren has deleted the notebook and the pages below the view; the pointers are
    // cleared so that nothing later in the teardown reaches them.
    m_notebook = nullptr;
    m_pages.clear();
    if (Kbd::CEngine::Get())
        Kbd::CEngine::Destroy();
}

// Connects the audio handler to the settings and the message boxes through callbacks, so the
// handler needs to know neither. The callbacks hold the view's pointer, which is sound because the
// view owns the handler and destroys it first.
void CView::MakeAudioHandler()
{
    VAudio::SAudioHandlerHooks hooks;
    // The settings are looked up at each call, not copied now, so a trigger changed by the user
    // counts from the next question on. Without settings the answer is 0.
    hooks.recordTrig = [this] {
        CAppSettings* settings = m_host->GetSettings();
        return settings ? settings->GetRecordTrig() : 0;
    };
    hooks.recordThreshold = [this] {
        CAppSettings* settings = m_host->GetSettings();
        return settings ? settings->GetRecordThreshold() : 0.0f;
    };
    hooks.setAudioLevel = [this](float level) {
        if (CAppSettings* settings = m_host->GetSettings())
            settings->SetAudioLevel(level);
    };
    hooks.showError = [this](const wxString& message, const wxString& caption) {
        // The two sides order their texts differently: the hook receives the message first, the
        // host takes the caption first.
        m_host->ShowMessage(caption, message, wxICON_ERROR);
    };
    hooks.defaultAudioLevel = CApp::GetDefaultAudioLevel();
    // Comes after all hooks are filled in and before they are moved into the handler, so the host
    // can replace any of them. A change made after the next line would have no effect.
    m_host->AdjustAudioHooks(hooks);
    m_audio = std::make_unique<VAudio::CAudioHandler>(this, this, std::move(hooks));
}

bool CView::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    // wxWANTS_CHARS lets the window receive keys such as Tab, Enter and the arrows that dialog
    // navigation would otherwise keep for itself; wxCLIP_CHILDREN keeps the view's own painting
    // off its children.
    CPnlCustomBase::Create(parent, id, pos, size, style | wxWANTS_CHARS | wxCLIP_CHILDREN);
    CreateControls();
    return true;
}

// Loads the layout and finds the notebook in it. If the layout is missing or holds no notebook of
// the right class, one is made directly in the view, so the pages do not depend on the layout
// alone.
void CView::CreateControls()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    if (wxPanel* content = wxXmlResource::Get()->LoadPanel(this, "ID_VIEW"))
        sizer->Add(content, 1, wxGROW);
    else
        wxLogError("%s: %s", "CView::CreateControls", kViewMissingLayout);
    // The cast gives null both when there is no such window and when the window is of another
    // class; either way the fallback below runs.
    m_notebook = dynamic_cast<CNoteBook*>(FindWindow(XRCID("ID_NOTEBOOK")));
    if (!m_notebook) {
        m_notebook = dynamic_cast<CNoteBook*>(CreateChildByClassName(this, "CNoteBook"));
        if (m_notebook) {
            m_notebook->SetId(XRCID("ID_NOTEBOOK"));
            m_notebook->Show();
            sizer->Add(m_notebook, 1, wxGROW);
        }
    }
    InstallSizer(sizer, GetSize());
    // Comes last, when the sizer is in place. The notebook may still be null here, so the other
    // methods test it before use.
    if (m_notebook)
        m_notebook->Init(this);
}

Project::CProject* CView::CurrentProject() const
{
    CProjectManager* manager = CProjectManager::Get();
    return manager ? manager->GetProject() : nullptr;
}

// --- Pages ----------------------------------------------------------------------

wxWindow* CView::GetPage(int pageId) const
{
    // A page registered through SetPage wins over the notebook's tab with the same id. The result
    // is null when neither has it.
    if (auto it = m_pages.find(pageId); it != m_pages.end())
        return it->second;
    return m_notebook ? m_notebook->FindTabById(pageId) : nullptr;
}

// Registers a page that replaces the notebook's tab of that id; null takes the entry out, after
// which the notebook's tab counts again. The view keeps only the pointer, so a page that is
// destroyed earlier has to be taken out first.
void CView::SetPage(int pageId, wxWindow* page)
{
    if (page)
        m_pages[pageId] = page;
    else
        m_pages.erase(pageId);
}

// Lists each page id once: first the notebook's tabs that have no registered replacement, then the
// registered pages. With tabs 0, 1 and 2 and a page registered for 1, the order is 0, 2, 1. A
// registered window that is not a CTabBase is left out, though GetPage still returns it.
std::vector<CTabBase*> CView::GetPages() const
{
    std::vector<CTabBase*> pages;
    if (m_notebook)
        for (auto it = m_notebook->TabsBegin(); it != m_notebook->TabsEnd(); ++it)
            if (m_pages.find((*it)->GetPageId()) == m_pages.end())
                pages.push_back(*it);
    for (const auto& [id, page] : m_pages)
        if (auto* tab = dynamic_cast<CTabBase*>(page))
            pages.push_back(tab);
    return pages;
}

// The project holds which page has the focus, not the notebook; without a project the simple page
// is taken as current.
int CView::GetCurrentPageId() const
{
    const Project::CProject* project = CurrentProject();
    return project ? project->GetSystemParam(SP::kTabFocus).AsInt() : CTabBase::kPageSimple;
}

// Only the pages listed here can show a wave graph that follows the sound. For the others, or when
// the page does not offer the interface, the result is null and OnSync passes that on to the audio
// handler.
VAudio::IRealTimeNotify* CView::RealTimeTarget() const
{
    const int page = GetCurrentPageId();
    switch (page) {
    case CTabBase::kPageImport:
    case CTabBase::kPageLoop:
    case CTabBase::kPageStart:
    case CTabBase::kPageStart2nd:
    case CTabBase::kPageSimple:
        if (auto* graph = GetPageAs<IWaveGraphPage>(page))
            return graph->GetRealTimeNotify();
        return nullptr;
    default:
        return nullptr;
    }
}

// --- Lifecycle ------------------------------------------------------------------

void CView::InitAfterCreate(bool audioInBackground)
{
    // The device opens from the stored choice; listing the devices may take
    // long, so it runs beside the window.
    m_audioStart = std::make_unique<CAudioStartup>(*m_audio);
    m_audioStart->Start(audioInBackground);

    if (Project::CProject* project = CurrentProject()) {
        CAppSettings* settings = m_host->GetSettings();
        const bool play = settings ? settings->GetPlayKbdEnable() : true;
        // Copies the user's stored choice into the project, with playing from the keyboard
        // switched on when there are no settings.
        project->SetSystemParam(SP::kPlayKbd, Project::ParamValue::Bool(play));
    }

    // Runs while the simple page still sits in the notebook; the regrouping below works on pages
    // that are already set up.
    for (CTabBase* page : GetPages())
        page->InitPage();

    SetDropTarget(new CViewDropTarget(this));

    // The simple page leaves the notebook and fills the view; the other
    // pages stay in the notebook, which is hidden.
    auto* simple = dynamic_cast<CTabBase*>(GetPage(CTabBase::kPageSimple));
    if (m_notebook) {
        if (simple)
            m_notebook->SetTabAttached(simple, false);
        m_notebook->ShowTabById(CTabBase::kPageSimple, false);
        m_notebook->Hide();
        // The layout's panel around the notebook gives the simple page all
        // the room and never the keyboard focus.
        if (simple && m_notebook->GetParent() != this) {
            wxWindow* content = m_notebook->GetParent();
            // Has to be asked before the panel is hidden and disabled, since that can take the
            // focus away from the controls in it.
            const bool hadFocus = content->IsDescendant(wxWindow::FindFocus());
            content->Hide();
            content->Disable();
            if (hadFocus)
                m_moveFocusToSimple = true;
        }
    }
    if (simple) {
        // A window may belong to one sizer at a time, so the page leaves its old sizer before it
        // is added to the view's.
        if (wxSizer* old = simple->GetContainingSizer())
            old->Detach(simple);
        simple->Reparent(this);
        simple->SetActive(true);
        simple->Show();
        GetSizer()->Add(simple, 1, wxEXPAND | wxALL, 0);
        // Waits until the page is a shown child of the view; earlier the focus would go to a
        // window inside the hidden panel.
        if (m_moveFocusToSimple)
            FocusPageWindow(simple);
        m_moveFocusToSimple = false;
    }
    Layout();
}

// Hands the focus to the simple page only when that page fills the view, that is, in simple mode
// and after InitAfterCreate has moved it. In all other cases the base class decides.
void CView::SetFocus()
{
    wxWindow* simple = m_expertMode ? nullptr : GetPage(CTabBase::kPageSimple);
    if (simple && simple->GetParent() == this) {
        FocusPageWindow(simple);
        return;
    }
    CPnlCustomBase::SetFocus();
}

// Switches between the simple page and the notebook. It can be called before InitAfterCreate has
// moved the simple page: then only the panel around the notebook is opened, and the tabs are set
// either way. Freeze and Thaw enclose it all, so the steps in between are not painted.
void CView::SetExpertMode(bool on)
{
    m_expertMode = on;
    Freeze();
    // Once the simple page fills the view, the notebook takes its place in
    // expert mode and gives it back in simple mode.
    wxWindow* simple = GetPage(CTabBase::kPageSimple);
    const bool simpleFillsView = simple && simple->GetParent() == this;
    if (m_notebook && simpleFillsView) {
        // The layout's panel around the notebook, or null when the notebook is the view's direct
        // child. It is hidden and disabled together with the notebook, since a visible panel would
        // keep taking room and focus.
        wxWindow* content = m_notebook->GetParent() != this ? m_notebook->GetParent() : nullptr;
        if (on) {
            simple->Hide();
            if (content) {
                content->Enable();
                content->Show();
            }
            m_notebook->Show();
        } else {
            m_notebook->Hide();
            if (content) {
                content->Hide();
                content->Disable();
            }
            simple->Show();
        }
    } else if (m_notebook && on && m_notebook->GetParent() != this) {
        m_notebook->GetParent()->Enable();
        m_notebook->GetParent()->Show();
    }
    if (m_notebook) {
        Project::CProject* project = CurrentProject();
        std::unique_ptr<Project::CSyncScope> scope;
        // Lives to the end of this block, so the tab changes below all happen within one sync
        // scope of the project.
        if (project)
            scope = std::make_unique<Project::CSyncScope>(project);
        // The simple tab is shown and selected before the loop hides the others, so the notebook
        // is not left with its selected tab hidden.
        if (!on) {
            m_notebook->ShowTabById(CTabBase::kPageSimple, true);
            m_notebook->SelectPageById(CTabBase::kPageSimple);
        }
        // Each mode shows the complement of the other: expert mode every tab except the simple
        // one, simple mode that one alone.
        for (int id = 0; id < CTabBase::kPageCount; ++id)
            m_notebook->ShowTabById(id, on ? id != CTabBase::kPageSimple : id == CTabBase::kPageSimple);
        if (on)
            m_notebook->SelectPageById(CTabBase::kPageImport);
    }
    if (m_progress) {
        m_progress->ShowPanel(on);
        // In simple mode the simple page listens to the progress, and in expert mode the panel
        // shows it. Without a simple page the listener is switched off too.
        m_progress->SetListener(!on && simple, on ? nullptr : simple);
    }
    if (simpleFillsView)
        Layout();
    Thaw();
}

// --- Project changes --------------------------------------------------------------

void CView::OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor)
{
    // The order matters to whoever adds a step: undo history, sample caches, drawn keyboard and
    // audio come first, and the pages last, so that a page which redraws finds the others already
    // up to date.
    if (CUndoHistory* history = CUndoHistory::Get())
        history->OnProjectSync(project, descriptor);
    if (project) {
        if (VAudio::CStrokeCache* cache = VAudio::CStrokeCache::GetInstance())
            cache->ApplyProjectChanges(*project, descriptor);
        if (VAudio::CThumbFileList* thumbs = VAudio::CThumbFileList::GetInstance())
            thumbs->ApplyProjectChanges(*project, descriptor);
    }
    if (Kbd::CEngine* keyboard = Kbd::CEngine::Get())
        keyboard->OnSync(project, descriptor);
    if (m_audio)
        m_audio->OnProjectChanged(project, descriptor, RealTimeTarget());
    // Played on to another sample (a key of the drawn keyboard, an arrow
    // key): one whose audio file is missing sounds silent, and the status
    // line says why until a sample that sounds is played on to.
    if (project && m_audio && m_audio->IsPlaying() &&
        descriptor.IsFocusParamChanged(Project::FocusParam::kStrokeID) && !SayWhenFocusedFileMissing() &&
        m_progress && m_progress->GetState() == Progress::kError && m_progress->GetText() == m_missingFileText)
        m_progress->SetState(Progress::kIdle);
    if (CSampleWarnings* warnings = CSampleWarnings::Get())
        warnings->OnProjectSync(project, descriptor);
    if (project && descriptor.IsSystemParamChanged(SP::kTabFocus)) {
        const int page = project->GetSystemParam(SP::kTabFocus).AsInt();
        // Select All is offered on the import and manager pages alone, so it is set anew at each
        // change of page.
        m_host->EnableMenuItem("Edit", "Select &All\tCTRL+A",
                               page == CTabBase::kPageImport || page == CTabBase::kPageManager);
    }
    RelayToPages(project, descriptor);
}

// Passes a change on to the active pages, narrowed to what has the focus. The caller's descriptor
// is left as it is; the filters go on a copy.
void CView::RelayToPages(Project::CProject* project, const Project::CSyncDescriptor& descriptor)
{
    if (!project)
        return;
    // What each active page sees: everything after a page change, else the
    // changes narrowed to the focus, with a moved focus counting as all.
    Project::CSyncDescriptor filtered(descriptor);
    // Inactive pages are not told of changes, so the page that has just come to the front may have
    // missed any number of them and has to read everything again.
    if (descriptor.IsSystemParamChanged(SP::kTabFocus)) {
        filtered.MarkEverythingChanged();
    } else {
        const Project::CFocusIds& focus = project->GetFocusIds();
        if (project->HasFocusedMedia()) {
            if (project->IsOnlyMediaFocused())
                filtered.SetFilter(Project::kMedia, focus.mediaId);
            // A moved focus brings other data to the page although the data itself did not change.
            // If the focus goes from media file 3 to 5, the descriptor may name no media change at
            // all, and without this mark the page would go on showing file 3.
            if (descriptor.IsFocusParamChanged(Project::FocusParam::kMediaID))
                filtered.MarkAllChanged(Project::kMedia);
        }
        if (project->HasFocus()) {
            filtered.SetFocusFilters(focus);
            if (descriptor.IsFocusParamChanged(Project::FocusParam::kStrokeID))
                filtered.MarkAllChanged(Project::kStroke);
            // Either of the two ids can lead to another zone, so a change of one is enough to have
            // the zone data read again.
            if (descriptor.IsFocusParamChanged(Project::FocusParam::kZoneID) ||
                descriptor.IsFocusParamChanged(Project::FocusParam::kNoteID))
                filtered.MarkAllChanged(Project::kZone);
        }
    }
    for (CTabBase* page : GetPages())
        if (page->IsActive())
            page->OnSync(project, filtered);
}

// The pages learn of the project first, then the players are reset, then the undo history starts
// afresh, so that no step back leads into the project that was open before.
void CView::OnProjectOpened(Project::CProject* project)
{
    for (CTabBase* page : GetPages())
        page->OnProjectOpened(project);
    if (m_audio)
        m_audio->ResetPlayers();
    if (m_progress)
        m_progress->SetState(1, Progress::CProgress::kNoMessage, -1);
    if (CUndoHistory* history = CUndoHistory::Get()) {
        history->Clear();
        // Only a project without a focus gets its first undo state here.
        if (project && !project->HasFocus())
            history->Snapshot();
    }
    m_host->UpdateUI();
}

void CView::OnProjectClosed(Project::CProject* project)
{
    // Done before the pages hear of the closing, while the project can still be written to.
    if (project)
        project->SetSystemParam(SP::kVsmpSize, Project::ParamValue::UInt32(0));
    for (CTabBase* page : GetPages())
        page->OnProjectClosed(project);
    if (m_audio)
        m_audio->OnProjectClosed();
    if (m_progress)
        m_progress->SetState(6, Progress::CProgress::kNoMessage, -1);
}

// --- Players -------------------------------------------------------------------------

void CView::OnPlayStarting()
{
    // Sample rendering is held back from here until OnPlayStopped allows it again. The two calls
    // belong together: a start without its stop would leave the cache unable to render.
    if (VAudio::CStrokeCache* cache = VAudio::CStrokeCache::GetInstance())
        cache->EnableRendering(false);
}

void CView::OnPlayStarted()
{
    if (auto* simple = GetPageAs<ISimplePage>(CTabBase::kPageSimple))
        simple->SetPlaying(true);
}

// The page is told first, then rendering, switched off in OnPlayStarting, is allowed again.
void CView::OnPlayStopped()
{
    if (auto* simple = GetPageAs<ISimplePage>(CTabBase::kPageSimple))
        simple->SetPlaying(false);
    if (VAudio::CStrokeCache* cache = VAudio::CStrokeCache::GetInstance())
        cache->EnableRendering(true);
}

// Sends the levels to the simple page as an event that is handled before this returns. Null
// levels, or no simple page, send nothing.
void CView::OnPlayLevels(const float* levels)
{
    wxWindow* simple = GetPage(CTabBase::kPageSimple);
    if (!simple || !levels)
        return;
    CPlayerMonitorDataEvent event(EVT_PLAYER_MONITOR_DATA, simple->GetId());
    event.SetLevels(levels);
    event.SetEventObject(this);
    simple->GetEventHandler()->ProcessEvent(event);
}

// Works out where to start and how much to play from the player's mode and the pages, then hands
// over to the audio handler. The length stays -1 unless the import page has a selection.
void CView::Play(bool noLoop, int semitones)
{
    if (!m_audio)
        return;
    // A sample whose audio file went plays nothing: the user is told which file.
    if (SayWhenFocusedFileMissing())
        return;
    const int page = GetCurrentPageId();
    int start = 0;
    int length = -1;
    switch (m_audio->GetPlayerMode()) {
    case 0:
        if (auto* import = GetPageAs<IImportPage>(CTabBase::kPageImport)) {
            // A selection goes before the play cursor. A selection from 1000 to 5000 gives start
            // 1000 and length 4000; a cursor alone at 1000 gives start 1000 and leaves the length
            // at -1. This holds whichever page is in front, as only the player's mode is asked.
            if (import->HasSelection()) {
                start = import->GetSelectionStart();
                length = import->GetSelectionEnd() - start;
            } else if (import->HasPlayCursor()) {
                start = import->GetPlayCursor();
            }
        }
        break;
    case 1:
        // The second start counts only while its own page is in front; on other pages this mode
        // plays from 0.
        if (page == CTabBase::kPageStart2nd)
            if (auto* second = GetPageAs<ISecondStartPage>(CTabBase::kPageStart2nd))
                start = second->GetSecondStart();
        break;
    default:
        break;
    }
    // The condition reads as (noLoop or import page), then 1 or 0: on the import page the flag is
    // 1 even when the caller passes noLoop as false.
    const int flag = noLoop || page == CTabBase::kPageImport ? 1 : 0;
    m_audio->Play(flag, start, length, semitones);
}

// Returns true when the focused media file is not on the disk, and then also writes the reason to
// the status line. No project or no focused media counts as not missing, so Play goes on. The disk
// is asked at each call, so a file put back is noticed the next time.
bool CView::SayWhenFocusedFileMissing()
{
    Project::CProject* project = CurrentProject();
    const Project::CMediaFile* media =
        project && project->HasFocusedMedia() ? project->GetFocusedMedia() : nullptr;
    if (!media || Kestor::FileSystem::FileExists(media->GetFullName()))
        return false;
    // Kept in a member because OnSync compares the status line with it to tell whether the error
    // shown is this one.
    m_missingFileText = wxString::Format("Unable to play: the audio file %s is missing.", media->GetDisplayName());
    if (m_progress)
        m_progress->SetState(Progress::kError, m_missingFileText);
    return true;
}

void CView::Stop()
{
    if (m_audio)
        m_audio->Stop();
    if (m_progress)
        m_progress->SetText("");
    // Repaints at once what is waiting to be painted, without returning to the event loop first.
    Update();
}

// One command for four situations, tested in this order: an armed recorder starts, a running
// recording stops, a playing sample stops, and otherwise playing starts. The recorder's states
// come first so that the command acts on a recording before it is taken as a play command.
void CView::TogglePlay()
{
    m_host->UpdateUI();
    if (!m_audio)
        return;
    auto* simple = GetPageAs<ISimplePage>(CTabBase::kPageSimple);
    if (m_audio->IsRecordArmed()) {
        // The simple page's record handler answers with a record request.
        if (simple)
            simple->StartRecording();
        else
            StartRecordingNow();
    } else if (m_audio->IsRecording()) {
        if (simple)
            simple->StopRecording();
        else
            StopRecording(true);
    } else if (m_audio->IsPlaying()) {
        Stop();
    } else {
        Play(false, 0);
    }
}

// --- The drawn keyboard ----------------------------------------------------------------

void CView::SetKeySounding(int key, bool on)
{
    if (Kbd::CEngine* keyboard = Kbd::CEngine::Get())
        keyboard->SetKeyNoteOn(key, on);
}

void CView::SetAllKeysSounding(bool on)
{
    if (Kbd::CEngine* keyboard = Kbd::CEngine::Get())
        keyboard->SetAllNotesOn(on);
}

void CView::SetKeyPlaying(int key, bool on)
{
    if (Kbd::CEngine* keyboard = Kbd::CEngine::Get())
        keyboard->SetKeyPlaying(key, on);
}

// Takes the event apart and passes plain values on, so the handling itself does not depend on an
// event object.
void CView::OnKeyboardEvent(CPnlKbdEvent& event)
{
    HandleKeyboardEvent(event.GetKind(), event.GetTarget(), event.GetKey(), event.GetBlock(),
                        static_cast<int>(event.GetModifiers().GetBits()), event.GetFiles());
}

// --- Instrument link ------------------------------------------------------------------

void CView::OnInstrumentChanged(Kestor::FileManager::ICommandEx* fileManager,
                                Kestor::ProtocolManager::IProgress* progress)
{
    // Each page is asked for by its interface, and one that does not exist is passed over, so the
    // others still get the new instrument.
    if (auto* manager = GetPageAs<IManagerPage>(CTabBase::kPageManager))
        manager->BuildPartitionControls(fileManager, progress);
    if (auto* encode = GetPageAs<IEncodePage>(CTabBase::kPageEncode))
        encode->SetInstrument(fileManager, progress);
    if (auto* simple = GetPageAs<ISimplePage>(CTabBase::kPageSimple))
        simple->OnInstrumentChanged(fileManager);
}

// Takes over the key range of the connected model, tells the encode page, and returns the manager
// page, which may be null.
wxWindow* CView::OnInstrumentConnected(bool connected)
{
    if (Project::CProject* project = CurrentProject()) {
        // The model's key range, when it has one.
        Kestor::Product::CProductBase* model = Kestor::Product::GetCurrentProduct();
        // Equal or reversed limits count as no range: a model giving 0 and 0 leaves the project's
        // range as it was, while 21 and 108 would be taken over. Both ends are then set within one
        // sync scope.
        if (model && model->GetHighestKey() > model->GetLowestKey()) {
            Project::CSyncScope scope(project);
            project->SetSystemParam(SP::kInstLoNote,
                                    Project::ParamValue::Int32(static_cast<int32_t>(model->GetLowestKey())));
            project->SetSystemParam(SP::kInstHiNote,
                                    Project::ParamValue::Int32(static_cast<int32_t>(model->GetHighestKey())));
        }
    }
    if (auto* encode = GetPageAs<IEncodePage>(CTabBase::kPageEncode))
        encode->OnTransferConnected(connected);
    return GetPage(CTabBase::kPageManager);
}

// Translates the flag to the result code of OnInstrumentIdle, where 0 means ready: true becomes 0
// and false becomes 1.
void CView::OnInstrumentReady(bool ready)
{
    OnInstrumentIdle(ready ? 0 : 1);
}

// Only result 0 makes the instrument ready. The simple page gets that as a yes or no, while the
// encode page gets the number itself. With result 3 the simple page hears false and the encode
// page 3; the manager page's transfer is enabled in both cases.
void CView::OnInstrumentIdle(int result)
{
    const bool ready = result == 0;
    m_instrumentReady = ready;
    if (auto* simple = GetPageAs<ISimplePage>(CTabBase::kPageSimple))
        simple->OnInstrumentReady(ready);
    if (auto* manager = GetPageAs<IManagerPage>(CTabBase::kPageManager))
        manager->EnableTransfer();
    if (auto* encode = GetPageAs<IEncodePage>(CTabBase::kPageEncode))
        encode->OnTransferReady(result);
}

// Also clears the stored state, which stays false until OnInstrumentIdle reports result 0.
void CView::OnInstrumentNotReady()
{
    m_instrumentReady = false;
    if (auto* simple = GetPageAs<ISimplePage>(CTabBase::kPageSimple))
        simple->OnInstrumentNotReady();
    if (auto* manager = GetPageAs<IManagerPage>(CTabBase::kPageManager))
        manager->DisableTransfer();
    if (auto* encode = GetPageAs<IEncodePage>(CTabBase::kPageEncode))
        encode->OnTransferNotReady();
}

// Differs from OnInstrumentNotReady in what the pages hear: each has its own call for a link that
// is gone, as against an instrument that is there but cannot take a transfer.
void CView::OnInstrumentDisconnected()
{
    m_instrumentReady = false;
    if (auto* simple = GetPageAs<ISimplePage>(CTabBase::kPageSimple))
        simple->OnInstrumentDisconnected();
    if (auto* encode = GetPageAs<IEncodePage>(CTabBase::kPageEncode))
        encode->OnTransferDisconnected();
    if (auto* manager = GetPageAs<IManagerPage>(CTabBase::kPageManager))
        manager->OnDisconnected();
}

// --- Page relays ------------------------------------------------------------------------

void CView::ImportSmart()
{
    // The flag passed by this and the next four relays is true in simple mode and false in expert
    // mode.
    if (auto* import = GetPageAs<IImportPage>(CTabBase::kPageImport))
        import->OnImportSmart(!m_expertMode);
}

void CView::ImportFolder()
{
    if (auto* import = GetPageAs<IImportPage>(CTabBase::kPageImport))
        import->OnImportFolder(!m_expertMode);
}

void CView::ImportFiles()
{
    if (auto* import = GetPageAs<IImportPage>(CTabBase::kPageImport))
        import->ImportFilesDialog(!m_expertMode);
}

void CView::ImportMulti()
{
    if (auto* import = GetPageAs<IImportPage>(CTabBase::kPageImport))
        import->OnImportMulti(!m_expertMode);
}

void CView::ImportSingle()
{
    if (auto* import = GetPageAs<IImportPage>(CTabBase::kPageImport))
        import->OnImportSingle(!m_expertMode);
}

// Joins two pages: the selection is made on the simple page, but the import page does the import.
// The bounds are used only when GetAudioSelection returns true, so nothing is imported without a
// selection.
void CView::ImportSelection()
{
    auto* import = GetPageAs<IImportPage>(CTabBase::kPageImport);
    auto* simple = GetPageAs<ISimplePage>(CTabBase::kPageSimple);
    int start = 0, end = 0;
    if (import && simple && simple->GetAudioSelection(start, end))
        import->ImportSelection(start, end);
}

void CView::ManagerClean()
{
    if (auto* manager = GetPageAs<IManagerPage>(CTabBase::kPageManager))
        manager->OnClean();
}

void CView::ManagerDelete()
{
    if (auto* manager = GetPageAs<IManagerPage>(CTabBase::kPageManager))
        manager->OnDelete();
}

void CView::ManagerDownload()
{
    if (auto* manager = GetPageAs<IManagerPage>(CTabBase::kPageManager))
        manager->OnDownload();
}

void CView::ManagerFormat()
{
    if (auto* manager = GetPageAs<IManagerPage>(CTabBase::kPageManager))
        manager->OnFormat();
}

void CView::ManagerRefresh()
{
    if (auto* manager = GetPageAs<IManagerPage>(CTabBase::kPageManager))
        manager->OnRefresh();
}

void CView::ManagerUpload()
{
    if (auto* manager = GetPageAs<IManagerPage>(CTabBase::kPageManager))
        manager->OnUpload();
}

void CView::SetLoadOnArrowKeys(bool on)
{
    if (auto* manager = GetPageAs<IManagerPage>(CTabBase::kPageManager))
        manager->SetLoadOnArrowKeys(on);
}

void CView::SetOrganizeMode(bool on)
{
    if (auto* manager = GetPageAs<IManagerPage>(CTabBase::kPageManager))
        manager->SetOrganizeMode(on);
}

wxWindow* CView::GetPartitionCtrl()
{
    auto* manager = GetPageAs<IManagerPage>(CTabBase::kPageManager);
    return manager ? manager->GetPartitionCtrl() : nullptr;
}

// The host's interface is refreshed after the page has done its work, so menus and buttons show
// the new state. The other relays that end with UpdateUI keep the same order.
void CView::NormalizeStrokeGain()
{
    if (auto* instrument = GetPageAs<IInstrumentPage>(CTabBase::kPageInstrument))
        instrument->OnNormalizeStrokeGain();
    m_host->UpdateUI();
}

void CView::ResetStrokeGain()
{
    if (auto* instrument = GetPageAs<IInstrumentPage>(CTabBase::kPageInstrument))
        instrument->OnResetStrokeGain();
    m_host->UpdateUI();
}

void CView::FocusZoneNumber(int number)
{
    if (auto* instrument = GetPageAs<IInstrumentPage>(CTabBase::kPageInstrument))
        instrument->FocusZone(number);
    m_host->UpdateUI();
}

void CView::BrowseSamples()
{
    if (auto* encode = GetPageAs<IEncodePage>(CTabBase::kPageEncode))
        encode->BrowseSamples();
}

namespace {

// Runs a menu command on one page and returns when the page has handled it, so a caller can
// refresh the interface right after. The id is looked up from the layout's name and so matches the
// one the page's layout uses.
void SendPageMenuCommand(wxWindow* page, const char* layoutId)
{
    if (!page)
        return;
    wxCommandEvent event(wxEVT_MENU, wxXmlResource::GetXRCID(layoutId));
    event.SetEventObject(page);
    // For the page alone: a page without the command must not send it back
    // up to the main frame, which would hand it to the view again.
    event.StopPropagation();
    page->GetEventHandler()->ProcessEvent(event);
}

} // namespace

// The loop commands go to the simple page in both display modes, whichever page is in front.
void CView::LoopCopyAll()
{
    SendPageMenuCommand(GetPage(CTabBase::kPageSimple), "ID_MENUITEM_LOOP_COPY_ALL");
    m_host->UpdateUI();
}

void CView::LoopDisableAll()
{
    SendPageMenuCommand(GetPage(CTabBase::kPageSimple), "ID_MENUITEM_LOOP_DISABLE_ALL");
    m_host->UpdateUI();
}

void CView::LoopEnableAll()
{
    SendPageMenuCommand(GetPage(CTabBase::kPageSimple), "ID_MENUITEM_LOOP_ENABLE_ALL");
    m_host->UpdateUI();
}

void CView::ZoomIn()
{
    if (auto* simple = GetPageAs<ISimplePage>(CTabBase::kPageSimple))
        simple->ZoomIn();
    m_host->UpdateUI();
}

void CView::ZoomOut()
{
    if (auto* simple = GetPageAs<ISimplePage>(CTabBase::kPageSimple))
        simple->ZoomOut();
    m_host->UpdateUI();
}

void CView::ShowAudioSettings()
{
    // The device is closed while the dialog lists the devices; OK opens the
    // choice, anything else the device that was open before. A device that
    // could not be opened stays closed when the user changes nothing (Cancel,
    // or OK with the same choice): the box that said so is not shown again.
    if (!m_audio)
        return;
    const VAudio::SAudioDeviceSelection current = m_audio->GetDeviceSelection();
    // Both the selection and this flag have to be read before CloseDevice, after which the device
    // would always count as closed.
    const bool wasOpen = m_audio->IsDeviceOpen();
    m_audio->CloseDevice();
    wxWindow* parent = wxGetTopLevelParent(this);
    CPnlConfigDialog dialog(parent, CurrentProject(), m_audio->GetApiList(), m_audio->GetDeviceList(),
                            current);
    // The comparison is with what the dialog offered at first, not with the selection passed in.
    // If the dialog starts on another entry, because the stored device is no longer listed for
    // instance, a plain OK does not count as a change.
    const VAudio::SAudioDeviceSelection offered = dialog.GetAudioSettings();
    const bool ok = m_host->ShowModal(dialog) == wxID_OK;
    const bool changed = ok && dialog.GetAudioSettings() != offered;
    // Example: the device failed to open earlier and the user presses OK without a change. Then
    // wasOpen and changed are both false, and no new attempt is made. Had the device been open, OK
    // would go on and open it again, since it was closed above.
    if (!wasOpen && !changed)
        return;
    // The dialog is a local object and still exists after it has closed, so its settings can be
    // read here.
    if (ok)
        m_audio->SelectDevice(dialog.GetAudioSettings());
    else
        m_audio->RestartAudio();
}

void CView::TransposeZones(int semitones)
{
    if (Project::CProject* project = CurrentProject())
        project->TransposeZones(semitones, -1);
    m_host->UpdateUI();
}

// --- Dropped files -----------------------------------------------------------------------

bool CView::DropFiles(const wxArrayString& names)
{
    // True tells the toolkit that the drop was taken; during a recording the files are ignored and
    // the window is not raised.
    if (m_host->IsRecording())
        return true;
    m_host->RaiseMainFrame();
    Kestor::FileSystem::CFileCollection collection;
    collection.AddPaths(names);
    // Only a file dropped alone can be opened as a project or sample file. Two project files
    // dropped together go on to the import page like any others.
    if (collection.Size() == 1) {
        const Kestor::FileSystem::CFile& file = *collection.Begin();
        // In lower case, so that a name ending in VSMP4 is recognised as well.
        const wxString ext = file.GetExt().Lower();
        if (ext == "vsmp3" || ext == "vsmp4" || CProjectManager::IsProjectFileExtension(ext)) {
            m_host->OpenFile(file.GetFullPath());
            return true;
        }
    }
    auto* import = GetPageAs<IImportPage>(CTabBase::kPageImport);
    if (!import)
        return false;
    // The import page gets the names as they were dropped; the collection above serves only to
    // recognise a single file.
    const bool accepted = import->ImportCollection(names, false);
    // The folder of the first name is remembered, and only after a successful import. Dropping
    // /samples/kick.wav stores /samples; for a dropped folder /samples/drums the result is
    // /samples too, as the last part is taken for a file name.
    if (accepted && !names.empty())
        if (CAppSettings* settings = m_host->GetSettings())
            settings->SetMediaFilesDir(wxFileName(names[0]).GetPath());
    return accepted;
}
