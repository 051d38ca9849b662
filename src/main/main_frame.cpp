// The main frame with the project commands.
#include "main_frame.h"

#include "kestor/product/limits.h"

#include <wx/filehistory.h>
#include <wx/menu.h>

#include "kestor/ui/application.h"
#include "project/manager/project_manager.h"
#include "project/manager/sample_warnings.h"
#include "project/project.h"
#include "project_ui.h"

CMainFrame::CMainFrame(const wxString& appName, IProjectSettings* settings)
    : wxFrame(nullptr, wxID_ANY, appName)
{
    Kestor::Product::CLimits::Create();
    if (!settings) {
        m_ownSettings = std::make_unique<CAppSettings>();
        settings = m_ownSettings.get();
    }
    m_settings = settings;
    m_ui = std::make_unique<CProjectUI>(this);

    auto* file = new wxMenu;
    file->Append(ID_NEW, "&New Project\tCTRL+N");
    file->Append(ID_OPEN, "&Open Project..\tCTRL+O");
    auto* recent = new wxMenu;
    file->AppendSubMenu(recent, "Recent Projects");
    file->Append(ID_SAVE, "&Save Project\tCTRL+S");
    file->Append(ID_SAVE_AS, "Save Project &As..");
    file->Append(ID_CONSOLIDATE, "Consolidate Project");
    file->Append(ID_CLOSE, "&Close Project");
    auto* edit = new wxMenu;
    edit->Append(ID_UNDO, "&Undo\tCTRL+Z");
    edit->Append(ID_REDO, "&Redo\tCTRL+Y");
    edit->Append(ID_PASTE, "&Paste Zone/Sample Properties\tCTRL+V");
    auto* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(edit, "&Edit");
    SetMenuBar(bar);
    if (m_ownSettings) {
        m_ownSettings->GetFileHistory().UseMenu(recent);
        m_ownSettings->GetFileHistory().AddFilesToMenu(recent);
    }

    Bind(wxEVT_MENU, &CMainFrame::OnMenu, this, ID_NEW);
    Bind(wxEVT_MENU, &CMainFrame::OnMenu, this, ID_OPEN);
    Bind(wxEVT_MENU, &CMainFrame::OnMenu, this, ID_SAVE);
    Bind(wxEVT_MENU, &CMainFrame::OnMenu, this, ID_SAVE_AS);
    Bind(wxEVT_MENU, &CMainFrame::OnMenu, this, ID_CLOSE);
    Bind(wxEVT_MENU, &CMainFrame::OnMenu, this, ID_UNDO);
    Bind(wxEVT_MENU, &CMainFrame::OnMenu, this, ID_REDO);
    Bind(wxEVT_MENU, &CMainFrame::OnMenu, this, ID_CONSOLIDATE);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateConsolidate, this, ID_CONSOLIDATE);
    // Every entry the recent-projects list can hold has its command.
    if (m_ownSettings) {
        const wxFileHistory& history = m_ownSettings->GetFileHistory();
        Bind(wxEVT_MENU, &CMainFrame::OnRecent, this, history.GetBaseId(),
             history.GetBaseId() + static_cast<int>(history.GetMaxFiles()) - 1);
    }
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);

    new CUndoHistory;
    new CZoneClipboard;
    new CSampleWarnings;
    m_manager = std::make_unique<CProjectManager>(this, m_ui.get(), m_settings);
    CUndoHistory::Get()->SetHandler(this);
    CZoneClipboard::Get()->SetHandler(this);
}

CMainFrame::~CMainFrame()
{
    if (CUndoHistory* history = CUndoHistory::Get())
        history->SetHandler(nullptr);
    if (CZoneClipboard* clipboard = CZoneClipboard::Get())
        clipboard->SetHandler(nullptr);
    m_manager.reset();
    CUndoHistory::Destroy();
    CZoneClipboard::Destroy();
    CSampleWarnings::Destroy();
    Kestor::Product::CLimits::Destroy();
}

wxString CMainFrame::ProjectFileDir() const
{
    return m_settings->GetProjectFileDir();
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
        bar->Enable(ID_UNDO, history && history->CanUndo());
        bar->Enable(ID_REDO, history && history->CanRedo());
    }
}

void CMainFrame::ClipboardChanged()
{
    CZoneClipboard* clipboard = CZoneClipboard::Get();
    if (wxMenuBar* bar = GetMenuBar())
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

void CMainFrame::OnMenu(wxCommandEvent& event)
{
    if (!m_ui->IsUIEnabled())
        return;
    switch (event.GetId()) {
    case ID_NEW:
    case ID_CLOSE:
        CloseProject();
        break;
    case ID_OPEN:
        OpenProject();
        break;
    case ID_SAVE:
        m_manager->Save(ProjectFileDir(), true);
        break;
    case ID_SAVE_AS:
        m_manager->SaveAsWithDialog(ProjectFileDir(), true);
        break;
    case ID_UNDO:
        CUndoHistory::Get()->Undo();
        break;
    case ID_REDO:
        CUndoHistory::Get()->Redo();
        break;
    case ID_CONSOLIDATE:
        if (m_manager->HasProjectFile() && !m_manager->IsConsolidated())
            m_manager->Consolidate();
        break;
    default:
        break;
    }
}

void CMainFrame::OnRecent(wxCommandEvent& event)
{
    if (!m_ownSettings || !m_ui->IsUIEnabled())
        return;
    wxFileHistory& history = m_ownSettings->GetFileHistory();
    const int index = event.GetId() - history.GetBaseId();
    if (index < 0 || static_cast<size_t>(index) >= history.GetCount())
        return;
    const wxString path = history.GetHistoryFile(static_cast<size_t>(index));
    if (path.empty() || m_manager->AskToSave(ProjectFileDir()) >= CProjectManager::kCancelled)
        return;
    m_manager->NewProject(0);
    if (m_manager->Open(path) == CProjectManager::kDone)
        m_settings->AddFileToHistory(path);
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
