// The application object's start-up, shut-down, services and events.
#include "app.h"

#include <csignal>

#include <wx/control.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "app_settings.h"
#include "audio_startup.h"
#include "kestor/base/file_system.h"
#include "kestor/coderun/library_peek.h"
#include "kestor/features/feature_base.h"
#include "kestor/featuresui/feature_ui.h"
#include "kestor/protocolmanagerui/manager_ui.h"
#include "kestor/base/temp_folder.h"
#include "kestor/ui/dlg_msg.h"
#include "keyboard/layout_classes.h"
#include "layouts.h"
#include "main_frame.h"
#include "file_history.h"
#include "panel/graph/graph_classes.h"
#include "screenshot_tour.h"
#include "tab/tab_classes.h"
#include "tab/tab_simple.h"
#include "view.h"
#include "widgets/focus_mark.h"
#include "widgets/gui_style.h"
#include "widgets/xml_handlers.h"

namespace {
const wxString kAppName = "Vesk Sample Editor";
CApp* g_app = nullptr;
// The signal handler writes this and the GUI thread polls it; volatile sig_atomic_t is the type
// the language allows a handler to set.
volatile std::sig_atomic_t g_endRequested = 0;
// Both timers send their events to this object, so the ids must differ for the event table to tell
// them apart.
constexpr int kSignalTimerId = CApp::kRelayoutTimerId + 1;
constexpr int kSignalPollMs = 200;
} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CApp, Kestor::CApplication)
    EVT_LEFT_DOWN(CApp::OnLeftDown)
    EVT_ACTIVATE_APP(CApp::OnActivate)
    EVT_TIMER(CApp::kRelayoutTimerId, CApp::OnRelayout)
    EVT_TIMER(kSignalTimerId, CApp::OnSignalPoll)
    EVT_QUERY_END_SESSION(CApp::OnEndSession)
    EVT_END_SESSION(CApp::OnEndSession)
wxEND_EVENT_TABLE();
// clang-format on

CApp::CApp()
    : CApplication(kAppName, 430, 1580, 0), m_relayoutTimer(this, kRelayoutTimerId),
      m_signalTimer(this, kSignalTimerId)
{
    g_app = this;
    PreferDarkDesktopTheme();
}

CApp::~CApp()
{
    // Clears the pointer only if it still refers to this object, so a CApp constructed later stays
    // reachable through Get.
    if (g_app == this)
        g_app = nullptr;
}

CApp* CApp::Get()
{
    return g_app;
}

void CApp::LoadLayouts()
{
    Layouts::LoadStartupSets();
}

void CApp::AddProgramLayoutHandlers()
{
    RegisterWidgetXmlHandlers();
    Kbd::RegisterLayoutClasses();
    RegisterGraphClasses();
    RegisterTabClasses();
    // The history is looked up at each call, not captured, so it may be created after this
    // registration or be gone again; the menu is then null.
    CTabSimple::SetRecentProjectsSource([]() -> const wxMenu* {
        CFileHistory* history = CFileHistory::Get();
        return history ? history->GetMenu() : nullptr;
    });
}

wxSize CApp::ScaledFrameSize(double scale)
{
    // A scale of 1.25 gives 1280 x 900; at 1.1 the width 1126.4 becomes 1126.
    return wxSize(static_cast<int>(1024 * scale), static_cast<int>(720 * scale));
}

bool CApp::OnInit()
{
    CApplication::OnInit();
    // A request to end (log-out, kill) closes the window as the user would;
    // the handler only notes it, the event loop acts on it.
    std::signal(SIGTERM, [](int) { g_endRequested = 1; });
    // Started before the instance check so that a termination request can also dismiss the modal
    // message below.
    m_signalTimer.Start(kSignalPollMs);
    if (IsAnotherInstanceRunning()) {
        Kestor::CDlgMsg box(nullptr, kAppName + " is already running.", kAppName, wxOK | wxICON_INFORMATION);
        box.ShowModal();
        // At this point the settings, temporary folder and main frame are still null, which OnExit
        // has to cope with.
        OnExit(); // the toolkit does not call it when start-up fails
        return false;
    }
    LoadLayouts();
    AddProgramLayoutHandlers();
    m_settings = new CAppSettings(GetConfig());
    IConfigSettings::SetApplicationSettings(m_settings);
    m_tempFolder = new Kestor::FileSystem::CTempFolder(Kestor::FileSystem::CTempFolder::REMOVE_WITH_OWNER);
    m_scale = MeasureContentScaleFactor();
    SetAppContentScaleFactor(m_scale);
    (new CGuiStyle)->Init();
    // These handlers capture this, so OnExit must remove them. They may run before the main frame
    // exists, because the methods they lead to check for it.
    SetAppRequestRelayoutHandler([this] { RequestRelayout(); });
    // What the pages and the drawn controls ask of the application.
    SetAppUpdateUIHandler([this] { UpdateUI(); });
    SetAppCheckMenuItemHandler(
        [this](const wxString& menu, const wxString& item, bool check) { CheckMenuItem(menu, item, check); });

    // The protocol manager's boxes and folder chooser are the program's.
    Kestor::ProtocolManager::CManagerUI& managerUI = Kestor::ProtocolManager::CManagerUI::Install();
    // So are the librarian features' questions and dialogs; the backups
    // they write name this program's version and build.
    Kestor::FileManager::Feature::CFeatureUI::Install();
    Kestor::FileManager::Feature::SetProgramVersion(GetVersion(), GetBuild());
    // The models tell which sample libraries they must convert by their headers.
    Kestor::Codec::Util::InstallLibraryPeek();
    m_mainFrame = new CMainFrame(kAppName);
    // Install comes before the frame is created, so the parent can only be supplied here.
    managerUI.SetParent(m_mainFrame);
    // The frame stays hidden while the file is opened and InitAfterCreate runs, and is shown only
    // then.
    m_mainFrame->Hide();
    SetTopWindow(m_mainFrame);
    const wxSize size = ScaledFrameSize(m_scale);
    SetMinSize(size);
    SetDefaultSize(size);
    m_mainFrame->SetMinSize(GetMinSize());
    m_mainFrame->SetMaxSize(GetMaxSize());
    // Exactly one argument besides the program name is taken as a file to open; with more, none of
    // them is opened.
    if (argc == 2)
        m_mainFrame->OpenFile(argv[1]);
    m_mainFrame->InitAfterCreate();
    m_mainFrame->Show();
    RaiseWindow(m_mainFrame);
    CScreenshotTour::StartIfAsked(m_mainFrame);

    return true;
}

void CApp::OnSignalPoll(wxTimerEvent&)
{
    if (!g_endRequested)
        return;
    // Cleared before closing: if the close is vetoed, the next poll 200 ms later does not ask
    // again, and only a new signal does.
    g_endRequested = 0;
    if (m_mainFrame) {
        m_mainFrame->Close();
        return;
    }
    // Before the main frame: the single-instance message is up.
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
}

void CApp::OnEndSession(wxCloseEvent& event)
{
    // Bound to both the query and the end event, so one log-out may call the frame twice. Without
    // a frame the event is not vetoed.
    if (m_mainFrame)
        m_mainFrame->EndSession(event);
}

int CApp::OnExit()
{
    // The shared pointer is withdrawn before the settings object it refers to is deleted.
    IConfigSettings::SetApplicationSettings(nullptr);
    if (m_settings) {
        m_settings->Save();
        // Must happen before CApplication::OnExit at the end, because the destructor saves again
        // and still needs the configuration obtained from GetConfig.
        delete m_settings;
        m_settings = nullptr;
    }
    delete m_tempFolder;
    // With the settings gone too, GetWorkFolder now returns an empty string and IsInTempFolder
    // answers false.
    m_tempFolder = nullptr;
    m_relayoutTimer.Stop();
    SetAppRequestRelayoutHandler(nullptr);
    SetAppUpdateUIHandler(nullptr);
    SetAppCheckMenuItemHandler(nullptr);
    m_signalTimer.Stop();
    CGuiStyle::Destroy();
    // The frame is not deleted here; dropping the pointer turns the forwarding methods that test
    // it into no-ops.
    m_mainFrame = nullptr;
    m_exiting = true;
    return CApplication::OnExit();
}

VAudio::CAudioHandler* CApp::GetAudioHandler() const
{
    // Either the frame or its view may be absent, and both cases yield null.
    CView* view = m_mainFrame ? m_mainFrame->GetView() : nullptr;
    return view ? view->GetAudioHandler() : nullptr;
}

wxString CApp::GetWorkFolder() const
{
    // A temporary folder object with an empty path counts as having no folder, and the setting is
    // used instead.
    if (m_tempFolder && !m_tempFolder->GetPath().empty())
        return m_tempFolder->GetPath();
    return m_settings ? m_settings->GetWorkingDir() : wxString();
}

bool CApp::IsInTempFolder(const wxString& path) const
{
    // Without this application's own temporary folder the answer is false whatever the path, as
    // before OnInit creates it and after OnExit deletes it.
    return m_tempFolder && Kestor::FileSystem::IsInTempFolder(path);
}

void CApp::EnableUI(bool enable)
{
    if (m_mainFrame)
        m_mainFrame->EnableUI(enable);
}

bool CApp::IsUIEnabled() const
{
    // False can mean that the interface is disabled or that there is no main frame; callers cannot
    // tell the two apart.
    return m_mainFrame && m_mainFrame->IsUIEnabled();
}

void CApp::SetRecording(bool recording)
{
    if (m_mainFrame)
        m_mainFrame->SetRecording(recording);
}

bool CApp::IsRecording() const
{
    return m_mainFrame && m_mainFrame->IsRecording();
}

void CApp::UpdateUI()
{
    // In effect this moves the focus to the view; no other refresh is requested here.
    if (m_mainFrame)
        m_mainFrame->FocusView();
}

void CApp::CheckMenuItem(const wxString& menu, const wxString& item, bool check)
{
    if (m_mainFrame)
        m_mainFrame->CheckMenuItem(menu, item, check);
}

void CApp::EnableMenuItem(const wxString& menu, const wxString& item, bool enable)
{
    if (m_mainFrame)
        m_mainFrame->EnableMenuItem(menu, item, enable);
}

void CApp::OpenFile(const wxString& path)
{
    if (m_mainFrame)
        m_mainFrame->OpenFile(path);
}

void CApp::RaiseMainFrame()
{
    RaiseWindow(m_mainFrame);
}

void CApp::RequestRelayout()
{
    // Starting a running timer restarts it, so a burst of requests ends in one relayout. Requests
    // at 0, 40 and 80 ms lead to a single one at about 180 ms.
    m_relayoutTimer.StartOnce(100);
}

void CApp::OnRelayout(wxTimerEvent&)
{
    // The frame may have gone between the request and this tick.
    if (m_mainFrame)
        m_mainFrame->Relayout();
}

void CApp::OnLeftDown(wxMouseEvent& event)
{
    // The mouse took over from the keyboard: no control shows its focus mark.
    CFocusMark::ClearMark();
    if (CMainFrame::TakesClick(m_mainFrame, event.GetEventObject()))
        return; // consumed
    // Skip lets the click travel on to its normal handling; the early return above withholds it.
    event.Skip();
}

void CApp::OnActivate(wxActivateEvent& event)
{
    // Once shut-down has begun the event is not skipped, so it is not passed on to further
    // handlers.
    if (m_exiting)
        return;
    event.Skip();
}
