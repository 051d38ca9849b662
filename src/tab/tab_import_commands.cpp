// The import commands of the import page and the assign driver every import
// and assign runs through: one change of the project with progress, cancel
// between files, the busy state and the result texts.
#include <algorithm>

#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/radiobut.h>
#include <wx/toplevel.h>

#include "framework/progress.h"
#include "import/import_commands.h"
#include "import/import_job.h"
#include "import/import_messages.h"
#include "import/import_result.h"
#include "kestor/audiofile/audio_file_reader.h"
#include "panel/audio_file_list.h"
#include "panel/config_settings.h"
#include "panel/import_windows.h"
#include "panel/pnl_multi_sample.h"
#include "project/manager/project_manager.h"
#include "project/manager/shell_hooks.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "tab/tab_import.h"
#include "widgets/spin_ctrl.h"
#include "widgets/spin_ctrl_note.h"

namespace {

constexpr char kImportSelectFiles[] = "Select Files to Import...";

} // namespace

// --- Settings and folders ---------------------------------------------------------------

ImportSettings CTabImport::GetPageSettings() const
{
    // A missing control leaves its default from ImportSettings in place. The command methods pass
    // this result to helpers such as FilesAtKeySettings and SingleAssignSettings, which derive the
    // settings of the particular import from it.
    ImportSettings s;
    if (m_startKey)
        s.startKey = m_startKey->GetValue();
    const int interval = m_interval ? m_interval->GetValue() : 1;
    // An interval of 0 becomes 1, the same value used when the control does not exist. Other
    // values pass unchanged, so 3 stays 3.
    s.interval = interval == 0 ? 1 : interval;
    if (m_threshold)
        s.thresholdDb = m_threshold->GetValue();
    Project::CProject* project = CurrentProject();
    // The focus is read from the project, not from the window, so without a project the page does
    // not count as simple and noMargins stays 0.
    const bool simplePage =
        project && project->GetSystemParam(Project::SystemParam::kTabFocus).AsInt() == kPageSimple;
    s.noMargins = simplePage ? 1 : 0;
    return s;
}

wxString CTabImport::MediaFolder()
{
    // Without application settings the result is an empty string, which the choosers below receive
    // as their start folder.
    IConfigSettings* settings = IConfigSettings::GetApplicationSettings();
    return settings ? settings->GetMediaFilesDir() : wxString();
}

void CTabImport::RememberMediaFolder(const wxString& path)
{
    // GetPath drops the last path component, so "/audio/drums/kick.wav" stores "/audio/drums".
    // Pass a file here: a folder without a trailing separator would store its parent.
    if (IConfigSettings* settings = IConfigSettings::GetApplicationSettings())
        settings->SetMediaFilesDir(wxFileName(path).GetPath());
}

// --- The assign driver ------------------------------------------------------------------

bool CTabImport::RunAssign(const wxArrayString& files, const wxArrayString& folders, const ImportSettings& settings)
{
    Project::CProject* project = CurrentProject();
    // The window takes events while a job yields, so a command can arrive here a second time. That
    // nested call returns false before it touches the sink, the status line or the busy state.
    if (!project || m_running)
        return false;
    m_running = true;
    Progress::CProgress* sink = GetProgressSink();
    int result = kImportOk;
    {
        // The progress panel keeps the window alive while the job runs; the
        // busy state keeps every other command out meanwhile.
        // A file dropped while another job runs (a library run) is imported
        // inside that job's yield: the status line and its bar stay that
        // job's, whose end tells the project's state.
        const CProjectManager* manager = CProjectManager::Get();
        // This must be read before the page takes its own busy hold below; afterwards the manager
        // would be busy on this import's account and another job could not be told apart.
        const bool besideAnotherJob = manager && manager->Busy().IsBusy();
        // Busy before the window first takes events: a command clicked
        // from then on waits for the import's end.
        CBusyState::CHold busy = CProjectManager::HoldBusy();
        // Both scopes are pointers because they are only created when there is a sink. Declared
        // after the busy hold, they are also destroyed before it if the block is left early.
        std::unique_ptr<Progress::CProgress::CYieldScope> yield;
        std::unique_ptr<Progress::CProgress::CCancelScope> cancelable;
        if (sink) {
            // The window shows the project as it was until the import's
            // end, and the import moves the focus to what it placed: the
            // window takes no click but CANCEL's while it runs.
            yield = std::make_unique<Progress::CProgress::CYieldScope>(true);
            cancelable = std::make_unique<Progress::CProgress::CCancelScope>();
            if (!besideAnotherJob)
                sink->SetPercent(0);
        }
        // The word is the stem of the running text: mode 0 shows "Adding...", any other mode
        // "Assigning...".
        const wxString word = settings.mode == 0 ? "Add" : "Assign";
        // Taken before the job so that the files it adds can be told from those already in the
        // project once it is done.
        const std::vector<int> before = AllMediaIds(*project);
        // The count is compared again after the job; a difference means that the job has shown a
        // message box of its own.
        const int boxesBefore = GetImportMessageCount();
        if (!files.IsEmpty() || !folders.IsEmpty())
            Status(word + "ing...");
        // The page passes itself as the progress receiver: the job calls its OnProgress, and a
        // false answer from there is how the user's cancel reaches the job.
        result = RunImportScoped(*project, files, folders, settings, this);
        if (sink && !besideAnotherJob)
            sink->SetPercent(100);
        Status(AssignStatusText(result, settings.mode));
        busy.Release();
        // Cancelling ends here, before the final state is set, while the yield scope lasts until
        // the end of the block.
        cancelable.reset();

        // A file that could not be read or has another format was named in
        // the job's own box: the user is not told a second time.
        const bool toldInBox = GetImportMessageCount() != boxesBefore &&
                               (result == kImportFileAccess || result == kImportUnknownFormat);
        if (sink) {
            // The user's own cancel is a cancel, not a failure: the status
            // keeps its word ("Add cancelled.").
            if (result == kImportCancelled)
                sink->SetState(Progress::kCancel, Progress::CProgress::kNoMessage);
            else if (result != kImportOk && result != kImportDuplicateZone && !toldInBox)
                sink->SetState(7, "Import Failed: " + GetImportResultText(result));
            else if (!besideAnotherJob)
                sink->SetState(0, Progress::CProgress::kNoMessage);
        }
        if (settings.mode == 0 && m_fileList) {
            // The rows follow the project at once, before its sync arrives.
            const std::vector<int> after = AllMediaIds(*project);
            std::vector<int> added;
            // Keeps the ids that were not there before: with 3 and 5 before and 3, 5 and 8 after,
            // only 8 is selected. A file the project already held is therefore not selected again.
            for (int id : after)
                if (std::find(before.begin(), before.end(), id) == before.end())
                    added.push_back(id);
            m_fileList->SetItems(after);
            m_fileList->SelectMediaIds(added);
            UpdateFileButtons();
        }
    }
    // Cleared only after the block has ended its scopes, so a call that arrives while they close
    // is still turned away.
    m_running = false;
    return result == kImportOk;
}

// --- Commands ----------------------------------------------------------------------------

bool CTabImport::ImportCollection(const wxArrayString& paths, bool twoMakeMulti)
{
    // The paths are reduced to audio files first; when none remain, no job starts and the status
    // line is left as it was.
    const wxArrayString files = CollectAudioFiles(paths);
    if (files.IsEmpty())
        return false;
    return RunAssign(files, wxArrayString(), CollectionImportSettings(twoMakeMulti));
}

bool CTabImport::AddFilesAtKey(int key, const wxArrayString& files, bool loopEnabled)
{
    // The page's settings are the base, and the key and loop choice are applied on top. The folder
    // is remembered below whether or not the job succeeded.
    const bool done = RunAssign(files, wxArrayString(), FilesAtKeySettings(GetPageSettings(), key, loopEnabled));
    if (!files.IsEmpty())
        RememberMediaFolder(files[0]);
    return done;
}

bool CTabImport::ImportDroppedFiles(const wxArrayString& files, int key, bool twoMakeMulti)
{
    // A dropped collection is placed by the collection settings, so the key under the mouse
    // matters only for the other drops.
    if (IsDroppedCollection(files))
        return ImportCollection(files, twoMakeMulti);
    // The job's own result is not passed on: the drop counts as handled even when the import
    // failed, and the status line carries the outcome.
    AddFilesAtKey(key, files, false);
    return true;
}

bool CTabImport::ImportSmart()
{
    wxArrayString paths;
    if (!GetImportWindows().ChooseFiles(wxGetTopLevelParent(this), kImportSelectFiles, MediaFolder(),
                                        GetAudioFileDialogFilter(), true, paths)) {
        ChooserCancelled();
        return false;
    }
    // The import's result is dropped on purpose of the return value, which tells only that the
    // dialog was confirmed.
    ImportCollection(paths, false);
    if (!paths.IsEmpty())
        RememberMediaFolder(paths[0]);
    return true;
}

bool CTabImport::ImportFolder(bool simple)
{
    Status("Adding folder...");
    wxString folder;
    if (!GetImportWindows().ChooseFolder(wxGetTopLevelParent(this), "Adding folder...", MediaFolder(), folder)) {
        ChooserCancelled();
        return false;
    }
    // The chosen folder is stored directly, because RememberMediaFolder would cut off its last
    // component and store the parent.
    if (IConfigSettings* settings = IConfigSettings::GetApplicationSettings())
        settings->SetMediaFilesDir(folder);
    // In simple mode the folder is expanded to its audio files and imported as a collection;
    // otherwise the job receives the folder itself together with the page's settings.
    if (simple) {
        wxArrayString paths;
        paths.Add(folder);
        return ImportCollection(paths, false);
    }
    wxArrayString folders;
    folders.Add(folder);
    return RunAssign(wxArrayString(), folders, GetPageSettings());
}

bool CTabImport::ImportFiles(bool simple)
{
    wxArrayString paths;
    if (!GetImportWindows().ChooseFiles(wxGetTopLevelParent(this), kImportSelectFiles, MediaFolder(),
                                        GetAudioFileDialogFilter(), true, paths)) {
        ChooserCancelled();
        return false;
    }
    wxArrayString files, folders;
    for (const wxString& path : paths) {
        const wxFileName name(path);
        // A path with neither name nor extension ends in a separator and is taken as a folder:
        // "/audio/drums/" goes to the folders, "/audio/drums/kick.wav" to the files. The disk is
        // not consulted.
        if (!name.GetName().empty() || !name.GetExt().empty())
            files.Add(path);
        else
            folders.Add(path);
    }
    if (simple)
        ImportCollection(files, false);
    else
        RunAssign(files, folders, GetPageSettings());
    if (!files.IsEmpty())
        RememberMediaFolder(files[0]);
    return true;
}

bool CTabImport::ImportMulti()
{
    CPnlMultiSample dialog(wxGetTopLevelParent(this));
    // The dialog lives on the stack until the method returns, so its files and values can still be
    // read after the modal loop has ended.
    if (GetImportWindows().ShowModal(dialog) != wxID_OK) {
        ChooserCancelled();
        return false;
    }
    // Confirming without files returns false silently; ChooserCancelled is only for a closed
    // dialog.
    if (dialog.GetFiles().IsEmpty())
        return false;
    const wxArrayString files = CollectAudioFiles(dialog.GetFiles());
    if (files.IsEmpty())
        return false;
    return RunAssign(files, wxArrayString(),
                     ManualImportSettings(dialog.GetStartKey(), dialog.GetInterval(), dialog.IsMultiSampleFile()));
}

bool CTabImport::ImportSingle()
{
    wxArrayString paths;
    if (!GetImportWindows().ChooseFiles(wxGetTopLevelParent(this), kImportSelectFiles, MediaFolder(),
                                        GetAudioFileDialogFilter(), true, paths)) {
        ChooserCancelled();
        return false;
    }
    const bool done = RunAssign(CollectAudioFiles(paths), wxArrayString(), SingleImportSettings());
    // Here the folder is remembered only after a successful import, unlike in the other file
    // commands.
    if (done && !paths.IsEmpty())
        RememberMediaFolder(paths[0]);
    return done;
}

bool CTabImport::ImportFileAtKey(int key, bool loopEnabled)
{
    wxArrayString paths;
    if (!GetImportWindows().ChooseFiles(wxGetTopLevelParent(this), "Select file to add...", MediaFolder(),
                                        GetAudioFileDialogFilter(), false, paths)) {
        ChooserCancelled();
        return false;
    }
    wxArrayString files;
    // Entries that end in a separator are dropped, as this command takes files only.
    for (const wxString& path : paths)
        if (!wxFileName(path).GetName().empty() || !wxFileName(path).GetExt().empty())
            files.Add(path);
    AddFilesAtKey(key, files, loopEnabled);
    return true;
}

void CTabImport::ImportSelection(int start, int end)
{
    Project::CProject* project = CurrentProject();
    // This path does not go through RunAssign: it runs the job directly on the focused file,
    // without the busy hold or the yield and cancel scopes, and opens its own sync scope.
    if (!project || !project->HasFocusedMedia())
        return;
    const Project::CMediaFile* media = project->GetFocusedMedia();
    if (!media)
        return;
    const int boxesBefore = GetImportMessageCount();
    int result = kImportOk;
    {
        // One change: one sync and one undo step.
        Project::CSyncScope scope(project);
        CImportJob job(SelectionImportSettings(start, end), this);
        result = job.AnalyseAndPlace(media->GetFullName(), *project);
    }
    // Any box shown during the job has already told the user the reason, so the status line is
    // then left alone.
    if (result == kImportOk || GetImportMessageCount() != boxesBefore)
        return;
    // For a selection, a parse error concerns the chosen range, so it gets a text of its own
    // instead of the general one.
    if (result == kImportParseError)
        Refuse("Sample assign failed: The range lies outside the audio file or holds no audio.");
    else
        Refuse("Sample assign failed: " + GetImportResultText(result));
}

bool CTabImport::SingleAssign()
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return false;
    std::vector<int> ids;
    // The files selected in the list take precedence; the focused file is used only when nothing
    // is selected or the list does not exist.
    if (!m_fileList || m_fileList->GetSelectedMediaIds(ids) == 0)
        if (project->HasFocusedMedia())
            ids.push_back(project->GetFocusedMediaId());
    wxArrayString paths;
    // Ids the project no longer knows are skipped, and the job gets full names rather than ids.
    for (int id : ids)
        if (const Project::CMediaFile* media = project->GetMedia(id))
            paths.Add(media->GetFullName());
    if (paths.IsEmpty())
        return false;
    // The scheme is 0 by name, 1 by number, and stays -1 when neither radio button is set.
    int scheme = -1;
    if (m_byName && m_byName->GetValue())
        scheme = 0;
    else if (m_byNumber && m_byNumber->GetValue())
        scheme = 1;
    return RunAssign(paths, wxArrayString(), SingleAssignSettings(GetPageSettings(), scheme));
}

bool CTabImport::MultiAssign()
{
    Project::CProject* project = CurrentProject();
    // Works on the focused file alone; a selection of several files in the list is not considered
    // here, unlike in SingleAssign.
    if (!project || !project->HasFocusedMedia())
        return false;
    const Project::CMediaFile* media = project->GetFocusedMedia();
    if (!media)
        return false;
    wxArrayString paths;
    paths.Add(media->GetFullName());
    // A missing checkbox counts as not continuous.
    return RunAssign(paths, wxArrayString(),
                     MultiAssignSettings(GetPageSettings(), m_continuous && m_continuous->GetValue()));
}

// --- IImportPage ----------------------------------------------------------------------------

void CTabImport::OnImportSmart(bool)
{
    ImportSmart();
}

void CTabImport::OnImportFolder(bool ask)
{
    // The flag becomes the simple mode of ImportFolder, which decides between a collection import
    // and the page's settings.
    ImportFolder(ask);
}

void CTabImport::ImportFilesDialog(bool ask)
{
    ImportFiles(ask);
}

void CTabImport::OnImportMulti(bool)
{
    ImportMulti();
}

void CTabImport::OnImportSingle(bool)
{
    ImportSingle();
}

void CTabImport::ImportFileAtKey(int key)
{
    // Calls the two-argument overload with the loop switched off; its answer is not needed by the
    // interface.
    ImportFileAtKey(key, false);
}

void CTabImport::SelectAllFiles()
{
    if (m_fileList)
        m_fileList->SelectAll();
    // The buttons are brought in line with the new selection here, without waiting for a sync of
    // the project.
    UpdateFileButtons();
}
