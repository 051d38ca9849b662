// The main frame: construction, the command table and the menu operations.
#include "main_frame.h"

#include <algorithm>

#include <wx/control.h>
#include <wx/filehistory.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app.h"
#include "app_settings.h"
#include "audio/audio_cache_hooks.h"
#include "audio/stroke_cache.h"
#include "audio/thumb_file_list.h"
#include "file_history.h"
#include "framework/progress.h"
#include "kestor/base/temp_folder.h"
#include "kestor/product/limits.h"
#include "kestor/protocolmanager/manager.h"
#include "message_boxes.h"
#include "project/manager/project_manager.h"
#include "project/manager/sample_warnings.h"
#include "project/project.h"
#include "project_ui.h"
#include "view.h"
#include "widgets/monitor_events.h"
#include "widgets/progress.h"

namespace {

const char* const kMissingLayout = "Missing wxXmlResource::Get()->Load() in OnInit()?";

// The recent projects' command ids: the toolkit's first file id and nine more.
constexpr int kFirstRecentId = wxID_FILE1;
constexpr int kLastRecentId = wxID_FILE1 + static_cast<int>(CFileHistory::kMaxFiles) - 1;

// The menu of the layout's menu bar with this title, or null.
wxMenu* FindMenu(wxMenuBar* bar, const wxString& title)
{
    if (!bar)
        return nullptr;
    const int index = bar->FindMenu(title);
    return index == wxNOT_FOUND ? nullptr : bar->GetMenu(static_cast<size_t>(index));
}

// The first item of the menu whose whole menu text is the text, or null.
wxMenuItem* FindItemByText(wxMenu* menu, const wxString& text)
{
    if (!menu)
        return nullptr;
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->GetItemLabel() == text)
            return item;
        if (wxMenu* sub = item->GetSubMenu())
            if (wxMenuItem* found = FindItemByText(sub, text))
                return found;
    }
    return nullptr;
}

} // namespace

// The one command table of the program.
// clang-format off
wxBEGIN_EVENT_TABLE(CMainFrame, wxFrame)
    EVT_MENU(XRCID("ID_MENUITEM_NEW_PROJECT"), CMainFrame::OnNewProject)
    EVT_MENU(XRCID("ID_MENUITEM_OPEN_PROJECT"), CMainFrame::OnOpenProject)
    EVT_MENU(XRCID("ID_MENUITEM_DND_OPEN"), CMainFrame::OnDndOpen)
    EVT_MENU(XRCID("ID_MENUITEM_SAVE_PROJECT"), CMainFrame::OnSave)
    EVT_MENU(XRCID("ID_MENUITEM_SAVEAS_PROJECT"), CMainFrame::OnSaveAs)
    EVT_MENU(XRCID("ID_CLOSE_PROJECT"), CMainFrame::OnCloseProject)
    EVT_MENU(XRCID("ID_MENUITEM_CONSOLIDATE_PROJECT"), CMainFrame::OnConsolidate)
    EVT_MENU(XRCID("ID_MENUITEM_IMPORT_SMART"), CMainFrame::OnImportSmart)
    EVT_MENU(XRCID("ID_MENUITEM_IMPORT_MULTI"), CMainFrame::OnImportMulti)
    EVT_MENU(XRCID("ID_MENUITEM_IMPORT_SINGLE"), CMainFrame::OnImportSingle)
    EVT_MENU(XRCID("ID_MENUITEM_IMPORT_FOLDER"), CMainFrame::OnImportFolder)
    EVT_MENU(XRCID("ID_MENUITEM_IMPORT_SELECTION"), CMainFrame::OnImportSelection)
    EVT_MENU(XRCID("ID_MENUITEM_EXIT"), CMainFrame::OnMenuExit)
    EVT_MENU(XRCID("ID_OPEN_MANAGER"), CMainFrame::OnOpenManager)
    EVT_MENU(XRCID("ID_PROJECT_ENCODE_AND_TRANSFER"), CMainFrame::OnProjectEncodeAndTransfer)
    EVT_MENU(XRCID("ID_MENUITEM_ENCODE_AND_TRANSFER"), CMainFrame::OnEncodeAndTransfer)
    EVT_MENU(XRCID("ID_MENUITEM_AUDIO_SETTINGS"), CMainFrame::OnAudioSettings)
    EVT_MENU(XRCID("ID_MENUITEM_SETTINGS"), CMainFrame::OnSettings)
    EVT_MENU(wxID_ABOUT, CMainFrame::OnAbout)
    EVT_MENU(XRCID("ID_MENUITEM_ENCODE_ONLY"), CMainFrame::OnEncodeOnly)
    EVT_MENU(XRCID("ID_SELECT_ALL"), CMainFrame::OnSelectAll)
    EVT_MENU(XRCID("ID_MENUITEM_REMOVE"), CMainFrame::OnRemove)
    EVT_MENU(XRCID("ID_MENUITEM_UNDO"), CMainFrame::OnUndo)
    EVT_MENU(XRCID("ID_MENUITEM_REDO"), CMainFrame::OnRedo)
    EVT_MENU(XRCID("ID_MENUITEM_TRANS_SEM_UP"), CMainFrame::OnTranspose)
    EVT_MENU(XRCID("ID_MENUITEM_TRANS_SEM_DOWN"), CMainFrame::OnTranspose)
    EVT_MENU(XRCID("ID_MENUITEM_TRANS_OCT_UP"), CMainFrame::OnTranspose)
    EVT_MENU(XRCID("ID_MENUITEM_TRANS_OCT_DOWN"), CMainFrame::OnTranspose)
    EVT_MENU(XRCID("ID_MENUITEM_STROKE_GAIN_NORMALIZE"), CMainFrame::OnStrokeGainNormalize)
    EVT_MENU(XRCID("ID_MENUITEM_STROKE_GAIN_RESET"), CMainFrame::OnStrokeGainReset)
    EVT_MENU(XRCID("ID_MENUITEM_LOOP_ENABLE_ALL"), CMainFrame::OnLoopEnableAll)
    EVT_MENU(XRCID("ID_MENUITEM_LOOP_DISABLE_ALL"), CMainFrame::OnLoopDisableAll)
    EVT_MENU(XRCID("ID_MENUITEM_LOOP_COPY_ALL"), CMainFrame::OnLoopCopyAll)
    EVT_MENU(XRCID("ID_MENUITEM_COPY_ZONE"), CMainFrame::OnCopyZone)
    EVT_MENU(XRCID("ID_MENUITEM_PASTE_ZONE"), CMainFrame::OnPasteZone)
    EVT_MENU(XRCID("ID_MENUITEM_ZOOM_IN"), CMainFrame::OnZoomIn)
    EVT_MENU(XRCID("ID_MENUITEM_ZOOM_OUT"), CMainFrame::OnZoomOut)
    EVT_MENU(XRCID("ID_MENUITEM_DO_CLEAN"), CMainFrame::OnManagerCommand)
    EVT_MENU(XRCID("ID_MENUITEM_DO_FORMAT"), CMainFrame::OnManagerCommand)
    EVT_MENU(XRCID("ID_MENUITEM_DO_UPLOAD"), CMainFrame::OnManagerCommand)
    EVT_MENU(XRCID("ID_MENUITEM_DO_DOWNLOAD"), CMainFrame::OnManagerCommand)
    EVT_MENU(XRCID("ID_MENUITEM_DO_SHOWFREE"), CMainFrame::OnManagerCommand)
    EVT_MENU(XRCID("ID_MENUITEM_DO_LOAD"), CMainFrame::OnManagerCommand)
    EVT_MENU(XRCID("ID_MENUITEM_DO_DELETE"), CMainFrame::OnManagerCommand)
    EVT_MENU(XRCID("ID_MENUITEM_DO_REFRESH"), CMainFrame::OnManagerCommand)
    EVT_MENU(XRCID("ID_MENUITEM_ADVANCED"), CMainFrame::OnAdvanced)
    EVT_MENU(XRCID("ID_MENUITEM_RECORD"), CMainFrame::OnRecord)
    EVT_BUTTON(XRCID("ID_BUTTON_PLAY_AUDIO"), CMainFrame::OnPlay)
    EVT_BUTTON(XRCID("ID_BUTTON_PLAY_AUDIO_NO_LOOP"), CMainFrame::OnPlayNoLoop)
    EVT_BUTTON(XRCID("ID_BUTTON_STOP_AUDIO"), CMainFrame::OnStop)
    EVT_BUTTON(XRCID("ID_BUTTON_GLOBALPROGRESS_ENCODE"), CMainFrame::OnGlobalEncode)
    EVT_BUTTON(XRCID("ID_BUTTON_SAMPLE_TRANSFER"), CMainFrame::OnSampleTransfer)
    EVT_MENU_RANGE(CMainFrame::ID_KEY_UP, CMainFrame::ID_KEY_SHIFT_RIGHT, CMainFrame::OnArrowCommand)
    EVT_MENU_RANGE(kFirstRecentId, kLastRecentId, CMainFrame::OnRecentProject)
    EVT_CLOSE(CMainFrame::OnClose)
    EVT_SIZE(CMainFrame::OnSize)
    EVT_MOVE(CMainFrame::OnMove)
    EVT_MENU_OPEN(CMainFrame::OnMenuOpen)
    EVT_COMMAND(wxID_ANY, EVT_MONITOR_REQUEST, CMainFrame::OnMonitorRequest)
    EVT_COMMAND(wxID_ANY, EVT_RECORD_REQUEST, CMainFrame::OnRecordRequest)
wxEND_EVENT_TABLE();
// clang-format on

namespace {
CMainFrame::MessageBoxHook g_messageBoxHook;
} // namespace

void CMainFrame::SetMessageBoxHook(MessageBoxHook hook)
{
    g_messageBoxHook = std::move(hook);
}

int CMainFrame::MessageBox(const wxString& text, const wxString& caption, long style)
{
    if (g_messageBoxHook)
        return g_messageBoxHook(text, caption, style);
    return MessageBoxes::Show(this, text, caption, style);
}

CMainFrame::CMainFrame(const wxString& appName, IProjectSettings* settings, IProjectUI* ui) : m_appName(appName)
{
    // None of the program's windows handles idle or update-UI events: the
    // toolkit sends them only to windows that ask for them, instead of to
    // each of the window's several hundred controls after every event.
    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
    // 1, 2: the progress sink and the editing limits.
    m_progress = Progress::CProgress::Create();
    Kestor::Product::CLimits::Create();
    // 3: the window from its layout.
    CreateControls(appName);

    // The settings the project manager reads and writes.
    if (!settings) {
        CApp* app = CApp::Get();
        CAppSettings* appSettings = app ? app->GetSettings() : nullptr;
        wxString tempFolder = app ? app->GetWorkFolder() : wxString();
        if (!appSettings) {
            m_ownAppSettings = std::make_unique<CAppSettings>();
            appSettings = m_ownAppSettings.get();
            m_ownTempFolder = std::make_unique<Kestor::FileSystem::CTempFolder>();
            tempFolder = m_ownTempFolder->GetPath();
        }
        m_ownSettings = std::make_unique<CProjectSettings>(*appSettings, tempFolder);
        settings = m_ownSettings.get();
    }
    m_settings = settings;
    if (!ui) {
        m_ownUI = std::make_unique<CProjectUI>(this);
        ui = m_ownUI.get();
    }
    m_ui = ui;

    // 4: the audio caches, the undo history, the sample warnings, the clipboard.
    new VAudio::CStrokeCache;
    new VAudio::CThumbFileList;
    new CUndoHistory;
    new CSampleWarnings;
    new CZoneClipboard;

    // 5: the recent projects, also under "File" while the menu bar shows.
    CFileHistory* history = CFileHistory::Create(CFileHistory::kMaxFiles);
    if (m_menuBarAttached) {
        wxMenu* file = FindMenu(GetMenuBar(), "File");
        size_t position = 0;
        if (file && file->FindChildItem(ID_OPEN, &position)) {
            auto* recent = new wxMenu;
            file->Insert(position + 1, wxID_ANY, "Recent Projects", recent);
            history->UseMenu(recent);
        }
    }
    history->Refresh();

    // 6: the project manager, relaying to the view.
    m_caches = std::make_unique<VAudio::CAudioCacheHooks>();
    m_manager = std::make_unique<CProjectManager>(m_view, m_ui, m_settings, m_caches.get());
    m_manager->Busy().Listen([this](bool busy) {
        if (!busy)
            OnJobsEnded();
    });

    // 7: the icon.
    if (wxIcon icon = wxXmlResource::Get()->LoadIcon("APPICON"); icon.IsOk())
        SetIcon(icon);

    // 8: accelerators and key routing.
    SetupKeyboard();
}

void CMainFrame::CreateControls(const wxString& appName)
{
    if (!wxXmlResource::Get()->LoadFrame(this, nullptr, "ID_FRAME")) {
        wxLogError("%s: %s", "CMainFrame::CreateControls", kMissingLayout);
        wxFrame::Create(nullptr, wxID_ANY, appName);
        SetSizer(new wxBoxSizer(wxVERTICAL));
    }
    // The view and the progress strip; made by class name when the layout lacks them.
    m_view = dynamic_cast<CView*>(FindWindow(XRCID("ID_VIEW_BASE")));
    if (!m_view) {
        m_view = dynamic_cast<CView*>(CreateChildByClassName(this, "CView"));
        if (m_view) {
            m_view->SetId(XRCID("ID_VIEW_BASE"));
            if (GetSizer())
                GetSizer()->Insert(0, m_view, 1, wxGROW);
        }
    }
    m_progressPanel = dynamic_cast<CProgressPnl*>(FindWindow(XRCID("ID_PROGRESS_BASE")));
    if (!m_progressPanel) {
        m_progressPanel = dynamic_cast<CProgressPnl*>(CreateChildByClassName(this, "CProgressPnl"));
        m_progressPanel->SetId(XRCID("ID_PROGRESS_BASE"));
        m_progressPanel->Show();
        if (GetSizer())
            GetSizer()->Add(m_progressPanel, 0, wxGROW);
    }
    m_progress->SetPanel(m_progressPanel);
    // After a job that kept the windows from taking input, the view places
    // the keyboard focus when the window that had it is gone.
    m_progress->SetFocusHome(m_view);

    // No instrument yet: the manager's commands wait for one.
    m_layoutMenuBar = GetMenuBar();
    if (wxMenu* manager = FindMenu(m_layoutMenuBar, "Manager"))
        for (wxMenuItem* item : manager->GetMenuItems())
            if (!item->IsSeparator())
                item->Enable(false);
    // The simple page gives the commands of the menu bar: with it the bar is
    // kept but taken off the window; without it the bar stays.
    m_menuBarAttached = m_layoutMenuBar != nullptr;
    if (m_layoutMenuBar && m_view && m_view->GetPage(CTabBase::kPageSimple)) {
        SetMenuBar(nullptr);
        m_menuBarAttached = false;
    }
    Layout();
}

CMainFrame::~CMainFrame()
{
    if (CApp* app = CApp::Get())
        app->OnMainFrameDestroyed(this);
    // The sink outlives the frame: it must not show on the panel that goes now.
    if (m_progress && m_progress == Progress::CProgress::Get() && m_progress->GetPanel() == m_progressPanel)
        m_progress->SetPanel(nullptr);
    if (m_progress && m_progress == Progress::CProgress::Get())
        m_progress->SetErrorBox(nullptr);
    if (CUndoHistory* history = CUndoHistory::Get())
        history->SetHandler(nullptr);
    if (CZoneClipboard* clipboard = CZoneClipboard::Get())
        clipboard->SetHandler(nullptr);
    // In order: the protocol manager, the project manager, undo history,
    // sample warnings, clipboard, recent projects, view, limits, stroke
    // cache, thumbnails and the detached menu bar.
    m_protocol.reset();
    m_manager.reset();
    CUndoHistory::Destroy();
    CSampleWarnings::Destroy();
    CZoneClipboard::Destroy();
    CFileHistory::Destroy();
    if (m_view) {
        m_view->Destroy();
        m_view = nullptr;
    }
    Kestor::Product::CLimits::Destroy();
    delete VAudio::CStrokeCache::GetInstance();
    delete VAudio::CThumbFileList::GetInstance();
    if (!m_menuBarAttached)
        delete m_layoutMenuBar;
    m_layoutMenuBar = nullptr;
}

wxWindow* CMainFrame::GetViewBase() const
{
    return m_view;
}

wxString CMainFrame::ProjectFileDir() const
{
    return m_settings->GetProjectFileDir();
}

void CMainFrame::SetStatus(const wxString& text)
{
    m_progress->SetText(text);
}

void CMainFrame::SetStatus(const wxString& text, int percent)
{
    m_progress->SetText(text);
    m_progress->SetPercent(percent);
}

void CMainFrame::EnableUI(bool enabled)
{
    if (enabled == !m_busyShown)
        return;
    ::wxSetCursor(enabled ? wxNullCursor : *wxHOURGLASS_CURSOR);
    m_busyShown = !enabled;
}

bool CMainFrame::IsUIEnabled() const
{
    return !m_manager || !m_manager->Busy().IsBusy();
}

void CMainFrame::FocusView()
{
    if (m_view)
        m_view->SetFocus();
}

bool CMainFrame::TakesClick(CMainFrame* frame, wxObject* clicked)
{
    const bool control = dynamic_cast<wxControl*>(clicked) != nullptr;
    const bool label = dynamic_cast<wxStaticText*>(clicked) != nullptr;
    if (control && !label)
        return false;
    if (frame)
        frame->FocusView();
    return true;
}

bool CMainFrame::IsSimpleMode() const
{
    return m_view && !m_view->IsExpertMode();
}

// Menu operations: they act on the menu bar attached to the window only.

bool CMainFrame::CheckMenuItem(const wxString& menu, const wxString& item, bool check)
{
    wxMenuItem* found = FindItemByText(FindMenu(GetMenuBar(), menu), item);
    if (!found || !found->IsCheckable())
        return false;
    found->Check(check);
    return true;
}

bool CMainFrame::EnableMenuItem(const wxString& menu, const wxString& item, bool enable)
{
    wxMenuItem* found = FindItemByText(FindMenu(GetMenuBar(), menu), item);
    if (!found)
        return false;
    found->Enable(enable);
    return true;
}

bool CMainFrame::EnableMenu(const wxString& menu, bool enable)
{
    wxMenu* found = FindMenu(GetMenuBar(), menu);
    if (!found)
        return false;
    for (wxMenuItem* item : found->GetMenuItems())
        if (!item->IsSeparator())
            item->Enable(enable);
    return true;
}

bool CMainFrame::RemoveMenuItem(const wxString& menu, const wxString& item)
{
    wxMenu* found = FindMenu(GetMenuBar(), menu);
    wxMenuItem* entry = FindItemByText(found, item);
    if (!entry)
        return false;
    found->Destroy(entry);
    return true;
}

void CMainFrame::UpdateManagerMenu(bool enable)
{
    // No manager page with a partition control gives a selection yet; the
    // items follow the connection.
    EnableMenu("Manager", enable);
}

void CMainFrame::OnUndoStateChanged()
{
    CUndoHistory* history = CUndoHistory::Get();
    EnableMenuItem("Edit", "&Undo\tCTRL+Z", history && history->CanUndo());
    EnableMenuItem("Edit", "&Redo\tCTRL+Y", history && history->CanRedo());
}

void CMainFrame::ClipboardChanged()
{
    CZoneClipboard* clipboard = CZoneClipboard::Get();
    EnableMenuItem("Edit", "&Paste Zone/Sample Properties\tCTRL+V", clipboard && clipboard->HasContent());
}

// Command handlers. "R": nothing while recording; "U": nothing while busy.

void CMainFrame::OnImportSmart(wxCommandEvent&)
{
    if (m_recording || !m_view)
        return;
    m_view->ImportSmart();
}

void CMainFrame::OnImportMulti(wxCommandEvent&)
{
    if (m_recording || !m_view)
        return;
    m_view->ImportMulti();
}

void CMainFrame::OnImportSingle(wxCommandEvent&)
{
    if (m_recording || !m_view)
        return;
    m_view->ImportSingle();
}

void CMainFrame::OnImportFolder(wxCommandEvent&)
{
    if (m_recording || !m_view)
        return;
    m_view->ImportFolder();
}

void CMainFrame::OnImportSelection(wxCommandEvent&)
{
    if (m_recording || !m_view)
        return;
    m_view->ImportSelection();
}

void CMainFrame::OnOpenManager(wxCommandEvent&)
{
    if (m_recording || !m_view)
        return;
    m_view->BrowseSamples();
}

void CMainFrame::OnProjectEncodeAndTransfer(wxCommandEvent&)
{
    if (m_recording || !m_view)
        return;
    m_view->Generate();
}

void CMainFrame::OnEncodeAndTransfer(wxCommandEvent&)
{
    if (m_view)
        m_view->Generate();
}

void CMainFrame::OnAudioSettings(wxCommandEvent&) {}

void CMainFrame::OnSettings(wxCommandEvent&)
{
    if (m_recording || !m_view)
        return;
    m_view->ShowAudioSettings();
}

wxString CMainFrame::AboutText() const
{
    auto* app = Kestor::CApplication::Get();
    const int version = app ? app->GetVersion() : 430;
    wxString build = wxString::Format("%d", app ? app->GetBuild() : 0);
    if (app && app->GetBranchBuild() != 0)
        build += wxString::Format("_%d", app->GetBranchBuild());
    const wxString buildDate = __DATE__;
    wxString text = wxString::Format("%s v%.02f build %s [%s].", m_appName, version / 100.0, build, "Linux");
    text += "\n" + wxString::Format("Made by the Vesk Sample Editor developers, 2009-%s.", buildDate.Right(4));
    text += "\n\n";
    text += "Supported Products:\n\n";
    const struct {
        const char* label;
        const char* extension;
    } generations[] = {{"- VSMP 4 ", "vsmp4"}, {"- VSMP 3 ", "vsmp3"}, {"- VSMP 2 ", "vsmp"}};
    for (size_t i = 0; i < std::size(generations); ++i) {
        text += generations[i].label;
        text += "Products -\t\tMin OS\n";
        wxString models;
        if (m_protocol)
            m_protocol->FormatSupportedProducts(models, 0, {}, generations[i].extension);
        text += models;
        if (i + 1 < std::size(generations))
            text += "\n";
    }
    return text;
}

void CMainFrame::OnAbout(wxCommandEvent&)
{
    if (m_recording)
        return;
    MessageBox(AboutText(), "About " + m_appName, wxOK | wxICON_INFORMATION);
}

void CMainFrame::OnEncodeOnly(wxCommandEvent&)
{
    if (m_view)
        m_view->GenerateNoTransfer();
}

void CMainFrame::OnSelectAll(wxCommandEvent&)
{
    if (m_recording || !IsUIEnabled() || !m_view)
        return;
    m_view->OnSelectAll();
    if (CApp* app = CApp::Get())
        app->UpdateUI();
}

void CMainFrame::OnRemove(wxCommandEvent&)
{
    if (m_recording || !m_view)
        return;
    m_view->OnDelete();
    if (CApp* app = CApp::Get())
        app->UpdateUI();
}

void CMainFrame::OnUndo(wxCommandEvent&)
{
    if (m_recording)
        return;
    if (CUndoHistory* history = CUndoHistory::Get())
        history->Undo();
}

void CMainFrame::OnRedo(wxCommandEvent&)
{
    if (m_recording)
        return;
    if (CUndoHistory* history = CUndoHistory::Get())
        history->Redo();
}

void CMainFrame::OnTranspose(wxCommandEvent& event)
{
    if (m_recording || !m_view)
        return;
    const int id = event.GetId();
    const int semitones = id == XRCID("ID_MENUITEM_TRANS_SEM_UP")     ? 1
                          : id == XRCID("ID_MENUITEM_TRANS_SEM_DOWN") ? -1
                          : id == XRCID("ID_MENUITEM_TRANS_OCT_UP")   ? 12
                                                                      : -12;
    m_view->TransposeZones(semitones);
}

void CMainFrame::OnStrokeGainNormalize(wxCommandEvent&)
{
    if (m_recording || !m_view)
        return;
    m_view->NormalizeStrokeGain();
}

void CMainFrame::OnStrokeGainReset(wxCommandEvent&)
{
    if (m_recording || !m_view)
        return;
    m_view->ResetStrokeGain();
}

void CMainFrame::OnLoopEnableAll(wxCommandEvent&)
{
    if (m_recording || !m_view)
        return;
    m_view->LoopEnableAll();
}

void CMainFrame::OnLoopDisableAll(wxCommandEvent&)
{
    if (m_recording || !m_view)
        return;
    m_view->LoopDisableAll();
}

void CMainFrame::OnLoopCopyAll(wxCommandEvent&)
{
    if (m_recording || !m_view)
        return;
    m_view->LoopCopyAll();
}

void CMainFrame::OnCopyZone(wxCommandEvent&)
{
    if (m_recording || !m_view)
        return;
    m_view->CopyFocusedZone();
    if (CApp* app = CApp::Get())
        app->UpdateUI();
}

void CMainFrame::OnPasteZone(wxCommandEvent&)
{
    if (m_recording || !m_view)
        return;
    m_view->PasteFocusedZoneProperties();
    if (CApp* app = CApp::Get())
        app->UpdateUI();
}

void CMainFrame::OnZoomIn(wxCommandEvent&)
{
    if (m_recording || !m_view)
        return;
    m_view->ZoomIn();
}

void CMainFrame::OnZoomOut(wxCommandEvent&)
{
    if (m_recording || !m_view)
        return;
    m_view->ZoomOut();
}

void CMainFrame::OnManagerCommand(wxCommandEvent& event)
{
    if (!m_view)
        return;
    const int id = event.GetId();
    if (id == XRCID("ID_MENUITEM_DO_CLEAN"))
        m_view->ManagerClean();
    else if (id == XRCID("ID_MENUITEM_DO_FORMAT"))
        m_view->ManagerFormat();
    else if (id == XRCID("ID_MENUITEM_DO_UPLOAD"))
        m_view->ManagerUpload();
    else if (id == XRCID("ID_MENUITEM_DO_DOWNLOAD"))
        m_view->ManagerDownload();
    else if (id == XRCID("ID_MENUITEM_DO_SHOWFREE"))
        m_view->SetOrganizeMode(event.IsChecked());
    else if (id == XRCID("ID_MENUITEM_DO_LOAD"))
        m_view->SetLoadOnArrowKeys(event.IsChecked());
    else if (id == XRCID("ID_MENUITEM_DO_DELETE"))
        m_view->ManagerDelete();
    else if (id == XRCID("ID_MENUITEM_DO_REFRESH"))
        m_view->ManagerRefresh();
}

void CMainFrame::OnAdvanced(wxCommandEvent& event)
{
    if (m_view)
        m_view->SetExpertMode(event.IsChecked());
}

void CMainFrame::OnRecord(wxCommandEvent&)
{
    if (m_view)
        m_view->ToggleRecord();
}

void CMainFrame::OnPlay(wxCommandEvent&)
{
    if (m_view)
        m_view->Play(false, 0);
}

void CMainFrame::OnPlayNoLoop(wxCommandEvent&)
{
    if (m_view)
        m_view->Play(true, 0);
}

void CMainFrame::OnStop(wxCommandEvent&)
{
    if (m_view)
        m_view->Stop();
}

void CMainFrame::OnGlobalEncode(wxCommandEvent&)
{
    if (m_view)
        m_view->Generate();
}

void CMainFrame::OnSampleTransfer(wxCommandEvent&)
{
    if (m_view)
        m_view->GenerateAndTransfer(true);
}

void CMainFrame::OnPartitionSelectionChanged(wxCommandEvent&)
{
    UpdateManagerMenu(true);
}

void CMainFrame::NoteNormalPlace()
{
    if (!IsShown() || IsIconized() || IsFullScreen())
        return;
    if (IsMaximized()) {
        m_maximized = true;
        m_placedMaximized = false;
        return;
    }
    // A window placed maximised keeps the stored place until it is.
    if (m_placedMaximized)
        return;
    if (!m_maximized) {
        m_normalPlace = wxRect(GetFramePosition(), GetSize());
        return;
    }
    // Back from maximised, the window gets the size it had before and its
    // smallest size: the window manager gives back the size it saw before
    // (of a window placed maximised, one on the way up), and the toolkit
    // keeps the smallest size of the window's area from the frame the window
    // has (a maximised window's is another). The size on the way is none of
    // the user's.
    m_maximized = false;
    const wxSize before = m_normalPlace.GetSize();
    CallAfter([this, before] {
        if (IsMaximized())
            return;
        if (m_placedMinSize != wxDefaultSize)
            SetMinSize(m_placedMinSize);
        SetSize(before);
    });
}

void CMainFrame::OnMove(wxMoveEvent& event)
{
    event.Skip();
    NoteNormalPlace();
}

void CMainFrame::OnSize(wxSizeEvent& event)
{
    event.Skip();
    NoteNormalPlace();
    // The size placed at the start is the whole window's, frame included.
    // A window manager that puts its frame around the window only after it
    // shows leaves the toolkit keeping the client at that size and growing
    // the window (and its smallest size) around it: the window would grow
    // by the frame from start to start. Once the frame is known, a client of
    // the placed size gets the placed size and smallest size back, after the
    // toolkit's round of sizing that is under way (it would undo them). A
    // window placed maximised is maximised then (shown maximised at once,
    // the toolkit would take the frame of a maximised window, where openbox
    // draws no edges, for its frame).
    if (m_placedSize == wxDefaultSize)
        return;
    const wxSize outer = GetSize();
    const wxSize client = GetClientSize();
    if (outer == client)
        return; // no frame known yet
    const wxSize placed = m_placedSize;
    m_placedSize = wxDefaultSize;
    const bool regrown = client == placed && outer != placed;
    if (regrown || m_placedMaximized)
        CallAfter([this, placed, regrown, maximize = m_placedMaximized] {
            if (regrown) {
                SetMinSize(m_placedMinSize);
                SetSize(placed);
            }
            if (maximize)
                Maximize();
        });
}

wxPoint CMainFrame::GetFramePosition() const
{
#ifdef __WXGTK__
    // Where the window's own area lies on the screen, as the display says,
    // less the frame's left and top edges. That area begins with the menu
    // bar while the window shows one (the toolkit puts it above the client
    // area, inside the window), else with the client area.
    if (IsShown()) {
        wxPoint inside = ClientToScreen(wxPoint(0, 0));
        if (const wxMenuBar* bar = GetMenuBar(); bar && bar->IsShown())
            inside.y = std::min(inside.y, bar->ClientToScreen(wxPoint(0, 0)).y);
        return inside - wxPoint(m_decorSize.left, m_decorSize.top);
    }
#endif
    return GetPosition();
}

void CMainFrame::Relayout()
{
    const wxSize size = GetSize();
    if (size == m_lastRelayoutSize)
        return;
    m_lastRelayoutSize = size;
    // What the frame holds is wiggled, not the frame: a frame resized and
    // resized back asks the window manager twice, and its answers come
    // later. Read while the window manager was still framing the window (the
    // toolkit then counts the frame around the client size it had before),
    // the size asked back would become the window's: it would grow by the
    // frame at a start.
    Freeze();
    for (wxWindow* child : GetChildren()) {
        if (child->IsTopLevel() || !child->IsShown())
            continue;
        const wxSize own = child->GetSize();
        child->SetSize(own + wxSize(2, 2));
        child->SetSize(own);
    }
    Layout();
    Thaw();
    Refresh(true);
    Update();
}

void CMainFrame::OnMenuOpen(wxMenuEvent& event)
{
    event.Skip();
    wxMenu* menu = event.GetMenu();
    if (!menu)
        return;
    if (menu->GetTitle() == "File" || FindMenu(GetMenuBar(), "File") == menu) {
        const bool offer = m_manager && m_manager->HasProjectFile() && !m_manager->IsConsolidated();
        if (wxMenuItem* item = menu->FindItem(ID_CONSOLIDATE))
            item->Enable(offer);
    }
    // The recent projects show only files that still exist.
    if (CFileHistory* history = CFileHistory::Get())
        history->Refresh();
}

void CMainFrame::OnMonitorRequest(wxCommandEvent& event)
{
    if (!m_view)
        return;
    switch (event.GetId()) {
    case 0: m_view->SetInputMonitoring(true); break;
    case 1: m_view->SetInputMonitoring(false); break;
    case 2: m_view->UpdateRecordThreshold(); break;
    default: break;
    }
}

void CMainFrame::OnRecordRequest(wxCommandEvent& event)
{
    if (!m_view)
        return;
    switch (event.GetId()) {
    case 0: m_view->StartRecording(-1); break;
    case 1: m_view->StartRecordingNow(); break;
    case 2: m_view->StopRecording(true); break;
    default: break;
    }
}
