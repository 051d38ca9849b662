// The main frame's project flows: new, open, save, save as, close,
// consolidate, the recent projects, files from the command line or dropped on
// the window, and the close of the window that ends the program.
#include "main_frame.h"

#include <utility>

#include <wx/filename.h>

#include "app.h"
#include "file_history.h"
#include "framework/progress.h"
#include "kestor/base/file_system.h"
#include "kestor/ui/application.h"
#include "project/manager/project_manager.h"
#include "project/param_tables.h"
#include "kestor/protocolmanager/manager.h"
#include "project/project.h"
#include "view.h"

namespace {

// Quits the instrument link refused, for the whole process; never reset.
int g_quitVetoCount = 0;

// A project operation that takes long (opening a project with many media
// files, copying them into the project's folder) keeps the progress strip
// drawn: the sink lets the toolkit run at each percent, while the program's
// windows take no input (no command starts inside another).
class CShowProgress {
public:
    CShowProgress() = default;

private:
    Progress::CProgress::CYieldScope m_yield{true};
};

wxString SaveResultText(int result)
{
    if (result == CProjectManager::kDone)
        return "Project saved successfully.";
    if (result == CProjectManager::kCancelled)
        return "Project save cancelled.";
    return "Project save failed.";
}

} // namespace

int CMainFrame::GetQuitVetoCount()
{
    return g_quitVetoCount;
}

wxString CMainFrame::CurrentProjectPath() const
{
    return m_manager && m_manager->HasProjectFile() ? m_manager->GetProjectPath() : wxString();
}

void CMainFrame::AddCurrentProjectToHistory()
{
    // A project without a file has no path; an empty entry is never added.
    const wxString path = CurrentProjectPath();
    if (!path.empty())
        if (CFileHistory* history = CFileHistory::Get())
            history->AddFileToHistory(path);
}

bool CMainFrame::CanGenerate() const
{
    return m_view && m_view->GetPageAs<IEncodePage>(CTabBase::kPageEncode) != nullptr;
}

void CMainFrame::NameInstrumentAfterProject(bool generate)
{
    Project::CProject* project = m_manager->GetProject();
    if (!project)
        return;
    const wxString name = wxFileName(m_manager->GetProjectPath()).GetName();
    project->SetInstrumentParamScoped(Project::InstrumentParam::kName, Project::ParamValue(name));
    if (generate && m_view)
        m_view->GenerateAndTransfer(false, true);
}

int CMainFrame::CloseProject(int mode, int commandId)
{
    if (!IsUIEnabled()) {
        // A job runs (a library run, an open, an import): what it works on
        // stays until it has ended, and the save it belongs to is finished
        // (its library written and recorded). The command comes again then
        // (OnJobsEnded); a close of the window that waits stays the one.
        if (!m_view)
            return kCancelled;
        if (!(m_closeAfterGenerate && m_view->GetPendingCommand() == ID_CLOSE))
            m_view->SetPendingCommand(commandId);
        return kDeferred;
    }
    bool afterGenerate = false;
    if (m_view && m_view->HasPendingCommand()) {
        // The generate a previous close started has ended and its command
        // came again. The project was saved before the generate began; only
        // changes made since are asked about.
        m_view->SetPendingCommand(-1);
        afterGenerate = true;
    }
    int result = 0;
    if (!afterGenerate || m_manager->GetProject()->IsModified()) {
        const int answer = m_manager->AskToSave(ProjectFileDir());
        if (answer == CProjectManager::kCancelled || answer == CProjectManager::kFailed) {
            // A save that failed keeps the project open: its changes are not
            // thrown away (the project manager said why it failed).
            m_closeAfterGenerate = false;
            SetStatus(answer == CProjectManager::kCancelled ? "Project close cancelled." : "Project close failed.");
            return answer;
        }
        if (answer == CProjectManager::kDone && IsSimpleMode() && CanGenerate()) {
            // Saved in simple mode: the library is generated first, and the
            // command comes again when that has ended.
            NameInstrumentAfterProject(false);
            m_view->SetPendingCommand(commandId);
            // A close of the window waits from here, before the run first
            // lets the window take events: whatever comes while the run
            // goes on, the close stays the one that waits.
            const bool windowWaits = m_closingWindow && !m_closeAfterGenerate;
            if (windowWaits)
                m_closeAfterGenerate = true;
            m_view->GenerateAndTransfer(false, true);
            if (!IsUIEnabled())
                return kDeferred;
            // The run ended at once: the close goes on, as after any run
            // that ended, unless it was the window's and the run failed.
            if (StopsWindowCloseAfterFailedRun())
                return kFailed;
            m_view->SetPendingCommand(-1);
            if (windowWaits)
                m_closeAfterGenerate = false;
        }
    }
    result = m_manager->NewProject(mode);
    if (afterGenerate && m_closeAfterGenerate) {
        // The window's close that waited goes on; what was to be asked
        // has been asked.
        m_closeAfterGenerate = false;
        m_projectClosed = true;
        Close(false);
    }
    if (result == CProjectManager::kCancelled)
        SetStatus("Project close cancelled.");
    else if (result == CProjectManager::kFailed)
        SetStatus("Project close failed.");
    return result;
}

void CMainFrame::OnNewProject(wxCommandEvent& event)
{
    if (m_recording)
        return;
    if (CloseProject(1, event.GetId()) == 0)
        SetStatus("New project created successfully.");
}

void CMainFrame::OnOpenProject(wxCommandEvent& event)
{
    if (m_recording)
        return;
    if (CloseProject(0, event.GetId()) != 0)
        return;
    OnProjectOpening();
    int result = 0;
    {
        CShowProgress progress;
        result = m_manager->OpenWithDialog(ProjectFileDir());
    }
    OnProjectOpened(result);
}

void CMainFrame::OnDndOpen(wxCommandEvent& event)
{
    if (m_recording)
        return;
    if (m_pendingDroppedPath.empty() || !CheckOpenablePath(m_pendingDroppedPath))
        return;
    if (CloseProject(0, event.GetId()) != 0)
        return;
    const wxString path = m_pendingDroppedPath;
    m_pendingDroppedPath.clear();
    OpenProjectFile(path);
}

void CMainFrame::OnSave(wxCommandEvent&)
{
    if (m_recording)
        return;
    SetStatus("Saving project...", 50);
    const int result = m_manager->HasProjectFile() ? m_manager->Save(ProjectFileDir(), true)
                                                   : m_manager->SaveAsWithDialog(ProjectFileDir(), true);
    SetStatus(SaveResultText(result), 100);
    if (result == 0 && IsSimpleMode() && CanGenerate())
        NameInstrumentAfterProject(true);
}

void CMainFrame::OnSaveAs(wxCommandEvent&)
{
    if (m_recording)
        return;
    SetStatus("Saving project as...", 0);
    const int result = m_manager->SaveAsWithDialog(ProjectFileDir(), true);
    SetStatus(SaveResultText(result), 100);
    if (result == 0 && IsSimpleMode() && CanGenerate())
        NameInstrumentAfterProject(true);
}

void CMainFrame::OnCloseProject(wxCommandEvent& event)
{
    if (m_recording)
        return;
    SetStatus("Closing project...");
    if (CloseProject(m_closeAfterGenerate ? 0 : 1, event.GetId()) == 0)
        SetStatus("Project closed.");
}

void CMainFrame::OnConsolidate(wxCommandEvent&)
{
    if (m_recording)
        return;
    int result = 0;
    {
        CShowProgress progress;
        result = m_manager->Consolidate();
    }
    if (result == 0 && IsSimpleMode() && CanGenerate())
        NameInstrumentAfterProject(true);
}

void CMainFrame::OnProjectOpening()
{
    SetStatus("Opening project...", 0);
}

void CMainFrame::OnProjectOpened(int result)
{
    switch (result) {
    case CProjectManager::kDone:
        AddCurrentProjectToHistory();
        SetStatus("Project opened successfully.");
        break;
    case CProjectManager::kCancelled: SetStatus("Project open cancelled."); break;
    case CProjectManager::kFailed: SetStatus("Project open failed."); break;
    case CProjectManager::kNotProjectFile: SetStatus("Project open failed: Invalid file type."); break;
    default: SetStatus("Undefined returncode."); break;
    }
    m_progress->SetPercent(100);
}

bool CMainFrame::OpenProjectFile(const wxString& path)
{
    OnProjectOpening();
    int result = 0;
    {
        CShowProgress progress;
        result = m_manager->Open(path);
    }
    AddCurrentProjectToHistory();
    OnProjectOpened(result);
    return result == 0;
}

bool CMainFrame::CheckOpenablePath(const wxString& path)
{
    const wxFileName name(path);
    wxArrayString extensions;
    CProjectManager::GetProjectFileExtensions(extensions);
    if (wxFileName::DirExists(path)) {
        MessageBox(wxString::Format("\"%s\" is a folder, not a project file; nothing was opened.\n\n%s opens "
                                    "project files with the extension \"%s\" or \"%s\".",
                                    path, m_appName, extensions[0], extensions[1]),
                   "Cannot Open File", wxOK | wxICON_ERROR);
        SetStatus("Project open failed.");
        return false;
    }
    if (!wxFileName::FileExists(path)) {
        MessageBox(wxString::Format("The file \"%s\" does not exist.\n\nIt may have been moved, renamed or deleted; "
                                    "nothing was opened.",
                                    path),
                   "Cannot Open File", wxOK | wxICON_ERROR);
        SetStatus("Project open failed.");
        return false;
    }
    if (!CProjectManager::IsProjectFileExtension(name.GetExt())) {
        MessageBox(wxString::Format("\"%s\" is not a project file.\n\n%s opens project files with the extension "
                                    "\"%s\" or \"%s\".",
                                    name.GetFullName(), m_appName, extensions[0], extensions[1]),
                   "Cannot Open File", wxOK | wxICON_ERROR);
        SetStatus("Project open failed: Invalid file type.");
        return false;
    }
    return true;
}

bool CMainFrame::OpenFile(const wxString& requested)
{
    wxString path = requested;
    Update();
    const wxString extension = wxFileName(path).GetExt();
    if (extension == "vsmp3" || extension == "vsmp4") {
        // A generated library: its project of the same name is offered.
        wxArrayString extensions;
        CProjectManager::GetProjectFileExtensions(extensions);
        wxString candidate = path;
        if (candidate.Replace("." + extension, "." + extensions[0]) > 0) {
            if (!wxFileName::FileExists(candidate))
                candidate.Replace("." + extensions[0], "." + extensions[1]);
            if (!wxFileName::FileExists(candidate)) {
                MessageBox(m_appName +
                               " does not support opening sample files, and could not find a matching project "
                               "file.\n\nPlease find a project file with extension \"" +
                               extensions[0] + "\" or \"" + extensions[1] + "\" and try again.",
                           "Cannot Open File", wxOK);
                return false;
            }
            const int answer = MessageBox("The sample you dropped has a matching project file\n \"" +
                                              wxFileName(candidate).GetFullName() +
                                              "\".\n\nWould you like to open it?",
                                          "Open Matching Project File", wxYES_NO | wxNO_DEFAULT | wxICON_INFORMATION);
            if (answer != wxID_YES)
                return false;
            path = candidate;
        }
    }
    // A path that cannot be opened costs the user nothing: it is refused
    // before the open project is closed.
    if (!CheckOpenablePath(path))
        return false;
    const int closed = CloseProject(0, ID_DND_OPEN);
    if (closed != 0) {
        if (closed == kDeferred)
            m_pendingDroppedPath = path;
        return false;
    }
    m_pendingDroppedPath.clear();
    return OpenProjectFile(path);
}

void CMainFrame::OnRecentProject(wxCommandEvent& event)
{
    if (m_recording)
        return;
    CFileHistory* history = CFileHistory::Get();
    if (!history)
        return;
    // The file the entry showed (its menu may be older than the list), or
    // the one chosen before a close that waited for its library and sends
    // the command again; else the list's entry of that number.
    const bool again = m_view && m_view->GetPendingCommand() == event.GetId();
    wxString path = event.GetString();
    if (path.empty() && again)
        path = m_pendingRecentPath;
    if (path.empty())
        path = history->GetHistoryFile(static_cast<size_t>(event.GetId() - history->GetBaseId()));
    if (path.empty())
        return;
    // A file that went is named, and leaves the list, before anything is
    // closed.
    if (!CheckOpenablePath(path)) {
        history->RemoveFile(path);
        if (again)
            m_view->SetPendingCommand(-1);
        return;
    }
    // Noted before the close: the library it waits for may be made, and
    // the command sent again, before the close returns.
    m_pendingRecentPath = path;
    const int closed = CloseProject(0, event.GetId());
    if (closed != 0) {
        if (closed != kDeferred)
            m_pendingRecentPath.clear();
        return;
    }
    m_pendingRecentPath.clear();
    OnProjectOpening();
    int result = 0;
    {
        CShowProgress progress;
        result = m_manager->Open(path);
    }
    OnProjectOpened(result);
    if (result == CProjectManager::kFailed || result == CProjectManager::kNotProjectFile)
        history->RemoveFile(path);
}

void CMainFrame::OnJobsEnded()
{
    CallAfter([this] {
        if (!IsUIEnabled())
            return; // another job runs: the command waits for it too
        if (StopsWindowCloseAfterFailedRun())
            return;
        if (m_view && m_view->HasPendingCommand()) {
            // Up through the view to the main frame's command table.
            wxCommandEvent command(wxEVT_MENU, m_view->GetPendingCommand());
            command.SetEventObject(m_view);
            m_view->GetEventHandler()->ProcessEvent(command);
            return;
        }
        // Nothing waits: nor does a close of the window or an open.
        m_closeAfterGenerate = false;
        m_pendingDroppedPath.clear();
        m_pendingRecentPath.clear();
    });
}

bool CMainFrame::StopsWindowCloseAfterFailedRun()
{
    // The close of the window is the one being asked (OnClose) or the one
    // that waits; a failure is noted only while a command waits for the run.
    if (!m_view || !(m_closingWindow || m_closeAfterGenerate) || !m_view->PendingRunFailed())
        return false;
    // Its box tells why once the window can show it, and the program stays
    // (a close now asks nothing more of the run); nothing waits any more.
    m_view->SetPendingCommand(-1);
    m_closeAfterGenerate = false;
    m_pendingDroppedPath.clear();
    m_pendingRecentPath.clear();
    return true;
}

void CMainFrame::EndSession(wxCloseEvent& event)
{
    if (!Close(!event.CanVeto()) && event.CanVeto())
        event.Veto();
}

void CMainFrame::OnMenuExit(wxCommandEvent&)
{
    wxCloseEvent close(wxEVT_CLOSE_WINDOW, GetId());
    close.SetEventObject(this);
    close.SetCanVeto(true);
    OnClose(close);
}

void CMainFrame::OnClose(wxCloseEvent& event)
{
    SetStatus("Closing project...");
    m_closingWindow = true;
    const int closed = std::exchange(m_projectClosed, false) ? 0 : CloseProject(0, ID_CLOSE);
    m_closingWindow = false;
    if (closed != 0) {
        if (closed == kDeferred)
            m_closeAfterGenerate = true;
        if (event.CanVeto())
            event.Veto();
        // A close that must go through still waits for the job that runs:
        // the window and what the job uses stay until it has ended.
        if (event.CanVeto() || closed == kDeferred)
            return;
    }
    SetStatus("Shutting down..");
    if (auto* app = Kestor::CApplication::Get()) {
        const bool maximized = IsMaximized();
        const wxRect place = maximized ? m_normalPlace : wxRect(GetFramePosition(), GetSize());
        app->SaveWindowGeometry(place.GetPosition(), place.GetSize(), maximized);
    }
    if (m_quitPending)
        return;
    if (!RequestProtocolQuit(event))
        return;
    if (CFileHistory* history = CFileHistory::Get())
        history->Save();
    if (!m_quitPending)
        Destroy();
}

bool CMainFrame::RequestProtocolQuit(wxCloseEvent& event)
{
    // Without an instrument link nothing can refuse: the window goes.
    if (!m_protocol)
        return true;
    SetStatus("Shutting down..");
    if (g_quitVetoCount >= 2) {
        // Refused twice: this close goes through at once.
        m_quitPending = false;
        return true;
    }
    if (m_protocol->RequestQuit() != 0) {
        m_quitPending = false;
        if (event.CanVeto()) {
            event.Veto();
            ++g_quitVetoCount;
            SetStatus("Quit cancelled.");
            return false;
        }
        return true;
    }
    // The protocol manager ends the window when the instrument has been told
    // (at once when none is connected).
    m_quitPending = true;
    return true;
}
