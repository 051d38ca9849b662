// The main frame with the project commands.
#include "main_frame.h"

#include "kestor/product/limits.h"

#include <wx/filehistory.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "app.h"
#include "app_settings.h"
#include "audio/audio_cache_hooks.h"
#include "audio/stroke_cache.h"
#include "audio/thumb_file_list.h"
#include "framework/progress.h"
#include "kestor/base/temp_folder.h"
#include "project/manager/project_manager.h"
#include "project/manager/sample_warnings.h"
#include "project/project.h"
#include "project_ui.h"
#include "view.h"
#include "widgets/progress.h"

namespace {

const char* const kMissingLayout = "Missing wxXmlResource::Get()->Load() in OnInit()?";

} // namespace

CMainFrame::CMainFrame(const wxString& appName, IProjectSettings* settings) : m_appName(appName)
{
    Progress::CProgress::Create();
    Kestor::Product::CLimits::Create();
    CreateControls(appName);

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
    m_ui = std::make_unique<CProjectUI>(this);

    if (m_ownSettings) {
        // The recent projects, under "Open...".
        if (wxMenuBar* bar = GetMenuBar()) {
            wxMenu* file = nullptr;
            if (wxMenuItem* open = bar->FindItem(ID_OPEN, &file); open && file) {
                auto* recent = new wxMenu;
                size_t position = 0;
                file->FindChildItem(ID_OPEN, &position);
                file->Insert(position + 1, wxID_ANY, "Recent Projects", recent);
                m_ownSettings->GetFileHistory().UseMenu(recent);
                m_ownSettings->GetFileHistory().AddFilesToMenu(recent);
            }
        }
    }

    for (int id : {ID_NEW, ID_OPEN, ID_SAVE, ID_SAVE_AS, ID_CLOSE, ID_UNDO, ID_REDO, ID_CONSOLIDATE, ID_EXIT})
        Bind(wxEVT_MENU, &CMainFrame::OnMenu, this, id);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateConsolidate, this, ID_CONSOLIDATE);
    // Every entry the recent-projects list can hold has its command.
    if (m_ownSettings) {
        const wxFileHistory& history = m_ownSettings->GetFileHistory();
        Bind(wxEVT_MENU, &CMainFrame::OnRecent, this, history.GetBaseId(),
             history.GetBaseId() + static_cast<int>(history.GetMaxFiles()) - 1);
    }
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);

    m_strokeCache = std::make_unique<VAudio::CStrokeCache>();
    m_thumbs = std::make_unique<VAudio::CThumbFileList>();
    m_audioCaches = std::make_unique<VAudio::CAudioCacheHooks>();
    new CUndoHistory;
    new CZoneClipboard;
    new CSampleWarnings;
    // The view hears of every change of the project.
    m_manager = std::make_unique<CProjectManager>(m_view ? static_cast<Project::IView*>(m_view) : this,
                                                  m_ui.get(), m_settings, m_audioCaches.get());
    CUndoHistory::Get()->SetHandler(this);
    CZoneClipboard::Get()->SetHandler(this);
}

void CMainFrame::CreateControls(const wxString& appName)
{
    if (!wxXmlResource::Get()->LoadFrame(this, nullptr, "ID_FRAME")) {
        wxLogError("%s: %s", "CMainFrame::CreateControls", kMissingLayout);
        wxFrame::Create(nullptr, wxID_ANY, appName);
        SetSizer(new wxBoxSizer(wxVERTICAL));
    }
    // The view's place (its pages join it with the view) and the progress
    // strip; made here when the layout lacks them.
    m_viewBase = FindWindow(XRCID("ID_VIEW_BASE"));
    m_progressPanel = dynamic_cast<CProgressPnl*>(FindWindow(XRCID("ID_PROGRESS_BASE")));
    if (!m_viewBase) {
        m_viewBase = CreateChildByClassName(this, "CView");
        m_viewBase->SetId(XRCID("ID_VIEW_BASE"));
        m_viewBase->Show();
        if (GetSizer())
            GetSizer()->Insert(0, m_viewBase, 1, wxGROW);
    }
    if (!m_progressPanel) {
        m_progressPanel = dynamic_cast<CProgressPnl*>(CreateChildByClassName(this, "CProgressPnl"));
        m_progressPanel->SetId(XRCID("ID_PROGRESS_BASE"));
        m_progressPanel->Show();
        if (GetSizer())
            GetSizer()->Add(m_progressPanel, 0, wxGROW);
    }
    Progress::CProgress::Get()->SetPanel(m_progressPanel);
    m_view = dynamic_cast<CView*>(m_viewBase);

    // No instrument link yet: the instrument manager's commands wait for it.
    if (wxMenuBar* bar = GetMenuBar()) {
        const int manager = bar->FindMenu("Manager");
        if (manager != wxNOT_FOUND)
            for (wxMenuItem* item : bar->GetMenu(static_cast<size_t>(manager))->GetMenuItems())
                if (!item->IsSeparator())
                    item->Enable(false);
    }
    Layout();
}

CMainFrame::~CMainFrame()
{
    if (CApp* app = CApp::Get())
        app->OnMainFrameDestroyed(this);
    // The sink outlives the frame: it must not show on the panel that goes now.
    if (Progress::CProgress* sink = Progress::CProgress::Get()) {
        if (sink->GetPanel() == m_progressPanel)
            sink->SetPanel(nullptr);
    }
    if (CUndoHistory* history = CUndoHistory::Get())
        history->SetHandler(nullptr);
    if (CZoneClipboard* clipboard = CZoneClipboard::Get())
        clipboard->SetHandler(nullptr);
    m_manager.reset();
    CUndoHistory::Destroy();
    CSampleWarnings::Destroy();
    CZoneClipboard::Destroy();
    // The view (with its players and recorder) before the limits and the caches.
    if (m_view) {
        m_view->Destroy();
        m_view = nullptr;
        m_viewBase = nullptr;
    }
    Kestor::Product::CLimits::Destroy();
    m_audioCaches.reset();
    m_strokeCache.reset();
    m_thumbs.reset();
}

void CMainFrame::InitAfterCreate()
{
    if (auto* app = Kestor::CApplication::Get()) {
        wxPoint position;
        wxSize size;
        app->LoadWindowGeometry(position, size);
        Move(position);
        SetSize(size);
    }
    if (wxMenuBar* bar = GetMenuBar()) {
        // Trim what the program does not offer: advanced mode, the instrument
        // manager, the audio dialog and the drop command.
        const int settings = bar->FindMenu("Settings");
        if (settings != wxNOT_FOUND) {
            wxMenu* menu = bar->GetMenu(static_cast<size_t>(settings));
            for (const char* label : {"Advanced Mode", "Audio..."}) {
                const int id = menu->FindItem(label);
                if (id != wxNOT_FOUND)
                    menu->Destroy(id);
            }
        }
        const int manager = bar->FindMenu("Manager");
        if (manager != wxNOT_FOUND)
            delete bar->Remove(static_cast<size_t>(manager));
        const int file = bar->FindMenu("File");
        if (file != wxNOT_FOUND) {
            wxMenu* menu = bar->GetMenu(static_cast<size_t>(file));
            const int id = menu->FindItem("DND OPEN");
            if (id != wxNOT_FOUND)
                menu->Destroy(id);
        }
    }
    if (m_view)
        m_view->SetExpertMode(false);
    CZoneClipboard::Get()->SetHandler(this);
    CUndoHistory::Get()->SetHandler(this);
    if (m_view)
        m_view->InitAfterCreate();
    Progress::CProgress::Get()->SetText(m_appName + ", at your service.");
}

wxString CMainFrame::ProjectFileDir() const
{
    return m_settings->GetProjectFileDir();
}

void CMainFrame::FocusSimplePage()
{
    if (m_view)
        m_view->FocusSimplePage();
}

void CMainFrame::EnableUI(bool enable)
{
    m_ui->EnableUI(enable);
}

bool CMainFrame::IsUIEnabled() const
{
    return m_ui->IsUIEnabled();
}

void CMainFrame::CheckMenuItem(const wxString& menu, const wxString& item, bool check)
{
    if (wxMenuBar* bar = GetMenuBar()) {
        const int id = bar->FindMenuItem(menu, item);
        if (id != wxNOT_FOUND && bar->FindItem(id)->IsCheckable())
            bar->Check(id, check);
    }
}

void CMainFrame::EnableMenuItem(const wxString& menu, const wxString& item, bool enable)
{
    if (wxMenuBar* bar = GetMenuBar()) {
        const int id = bar->FindMenuItem(menu, item);
        if (id != wxNOT_FOUND)
            bar->Enable(id, enable);
    }
}

void CMainFrame::OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor)
{
    if (CUndoHistory* history = CUndoHistory::Get())
        history->OnProjectSync(project, descriptor);
    if (CSampleWarnings* warnings = CSampleWarnings::Get())
        warnings->OnProjectSync(project, descriptor);
}

void CMainFrame::OnProjectOpened(Project::CProject* project)
{
    if (CUndoHistory* history = CUndoHistory::Get()) {
        history->Clear();
        if (!project->HasFocus())
            history->Snapshot();
    }
}

void CMainFrame::OnProjectClosed(Project::CProject*) {}

void CMainFrame::OnUndoStateChanged()
{
    CUndoHistory* history = CUndoHistory::Get();
    if (wxMenuBar* bar = GetMenuBar()) {
        if (bar->FindItem(ID_UNDO))
            bar->Enable(ID_UNDO, history && history->CanUndo());
        if (bar->FindItem(ID_REDO))
            bar->Enable(ID_REDO, history && history->CanRedo());
    }
}

void CMainFrame::ClipboardChanged()
{
    CZoneClipboard* clipboard = CZoneClipboard::Get();
    if (wxMenuBar* bar = GetMenuBar(); bar && bar->FindItem(ID_PASTE))
        bar->Enable(ID_PASTE, clipboard && clipboard->HasContent());
}

bool CMainFrame::CloseProject()
{
    if (m_manager->AskToSave(ProjectFileDir()) >= CProjectManager::kCancelled)
        return false;
    m_manager->NewProject(1);
    return true;
}

void CMainFrame::OpenProject()
{
    if (m_manager->AskToSave(ProjectFileDir()) >= CProjectManager::kCancelled)
        return;
    m_manager->NewProject(0);
    if (m_manager->OpenWithDialog(ProjectFileDir()) == CProjectManager::kDone)
        m_settings->AddFileToHistory(m_manager->GetProjectPath());
}

void CMainFrame::OpenFile(const wxString& path)
{
    if (path.empty() || m_manager->AskToSave(ProjectFileDir()) >= CProjectManager::kCancelled)
        return;
    m_manager->NewProject(0);
    if (m_manager->Open(path) == CProjectManager::kDone)
        m_settings->AddFileToHistory(path);
}

void CMainFrame::OnMenu(wxCommandEvent& event)
{
    if (!m_ui->IsUIEnabled())
        return;
    const int id = event.GetId();
    if (id == ID_NEW || id == ID_CLOSE)
        CloseProject();
    else if (id == ID_OPEN)
        OpenProject();
    else if (id == ID_SAVE)
        m_manager->Save(ProjectFileDir(), true);
    else if (id == ID_SAVE_AS)
        m_manager->SaveAsWithDialog(ProjectFileDir(), true);
    else if (id == ID_UNDO)
        CUndoHistory::Get()->Undo();
    else if (id == ID_REDO)
        CUndoHistory::Get()->Redo();
    else if (id == ID_CONSOLIDATE) {
        if (m_manager->HasProjectFile() && !m_manager->IsConsolidated())
            m_manager->Consolidate();
    } else if (id == ID_EXIT)
        Close();
}

void CMainFrame::OnRecent(wxCommandEvent& event)
{
    if (!m_ownSettings || !m_ui->IsUIEnabled())
        return;
    wxFileHistory& history = m_ownSettings->GetFileHistory();
    const int index = event.GetId() - history.GetBaseId();
    if (index < 0 || static_cast<size_t>(index) >= history.GetCount())
        return;
    OpenFile(history.GetHistoryFile(static_cast<size_t>(index)));
}

// Offered for a project with a file whose media are not all in its "Media" folder.
void CMainFrame::OnUpdateConsolidate(wxUpdateUIEvent& event)
{
    event.Enable(m_manager && m_manager->HasProjectFile() && !m_manager->IsConsolidated());
}

void CMainFrame::OnClose(wxCloseEvent& event)
{
    if (event.CanVeto() && m_manager->AskToSave(ProjectFileDir()) >= CProjectManager::kCancelled) {
        event.Veto();
        return;
    }
    m_manager->NewProject(0);
    if (auto* app = Kestor::CApplication::Get())
        app->SaveWindowGeometry(GetPosition(), GetSize(), IsMaximized());
    event.Skip();
}
