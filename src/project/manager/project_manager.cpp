// The project manager: project life, opening and saving.
#include "project/manager/project_manager.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>

#include <wx/filefn.h>
#include <wx/log.h>

#include "kestor/base/file_system.h"
#include "kestor/base/safe_file_writer.h"
#include "project/file/project_file.h"
#include "project/manager/file_names.h"
#include "project/manager/shell_hooks.h"
#include "project/manager/undo_history.h"
#include "project/media_file.h"
#include "project/named_values.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "project/zone_stroke_fixers.h"

using namespace ProjectNames;

namespace {
CProjectManager* g_manager = nullptr;

const wxString kExtension = "vsmpproj";
const wxString kOldExtension = "vsiproj";
const wxString kInitialName = "Instrument";
const wxString kAppTitle = "Vesk Sample Editor";
// The folder inside the program's scratch folder that holds the file of a
// project never saved, which a generate saves there. The instrument's name
// is checked against the scratch folder itself, and no instrument name is
// ever this one (names lose their leading dots), so the scratch save never
// takes a name from the next project.
const wxString kScratchProjectFolder = ".unsaved";
} // namespace

CProjectManager::CProjectManager(Project::IView* view, IProjectUI* ui, IProjectSettings* settings,
                                 IAudioCaches* caches)
    : m_view(view), m_ui(ui), m_settings(settings), m_caches(caches)
{
    g_manager = this;
    m_busy.Listen([this](bool busy) {
        if (m_ui)
            m_ui->EnableUI(!busy);
    });
    ResetProject(true);
    UpdateTitle();
}

CProjectManager::~CProjectManager()
{
    ClearCaches();
    m_project.reset();
    if (g_manager == this)
        g_manager = nullptr;
}

CProjectManager* CProjectManager::Get()
{
    return g_manager;
}

IProjectUI* CProjectManager::CurrentUI()
{
    return g_manager ? g_manager->GetUI() : nullptr;
}

CBusyState::CHold CProjectManager::HoldBusy()
{
    return g_manager ? g_manager->m_busy.Hold() : CBusyState::CHold();
}

wxString CProjectManager::GetProjectPath() const
{
    return m_project->GetPath();
}

wxString CProjectManager::GetProjectFileExtension()
{
    return kExtension;
}

wxString CProjectManager::GetNewProjectName()
{
    return kInitialName;
}

void CProjectManager::GetProjectFileExtensions(wxArrayString& list)
{
    list.Clear();
    list.Add(kExtension);
    list.Add(kOldExtension);
}

bool CProjectManager::IsProjectFileExtension(const wxString& extension)
{
    return extension == kExtension || extension == kOldExtension;
}

void CProjectManager::ClearCaches()
{
    if (m_caches)
        m_caches->ClearAll();
}

void CProjectManager::Adopt(std::unique_ptr<Project::CProject> project)
{
    m_project = std::move(project);
    m_project->AddView(this);
    m_project->SetProjMan(this);
}

void CProjectManager::ResetProject(bool announce)
{
    if (m_viewsNotified) {
        m_viewsNotified = false;
        m_project->NotifyProjectClosed();
    }
    m_project.reset();
    Adopt(std::make_unique<Project::CProject>(kInitialName));
    if (announce && !m_viewsNotified) {
        m_viewsNotified = true;
        m_project->NotifyProjectOpened();
    }
    // A new project has nothing to save: its empty state stands for a file.
    NoteFileState();
}

void CProjectManager::NoteFileState()
{
    NoteFileState(*m_project);
}

void CProjectManager::NoteFileState(const Project::CProject& written)
{
    if (CUndoHistory* history = CUndoHistory::Get())
        history->SetSavedState(written.IsModified() ? nullptr : &written);
}

int CProjectManager::NewProject(int mode)
{
    if (mode == 1) {
        ClearCaches();
        ResetProject(true);
        m_savedToFile = false;
        m_hasProjectFile = false;
        UpdateTitle();
    }
    return kDone;
}

bool CProjectManager::RestoreSnapshot(const Project::CProject& snapshot)
{
    std::unique_ptr<Project::CProject> restored(Project::CProject::Clone(snapshot));
    // The state the file holds is saved again, with the library made from it
    // and that library's size.
    CUndoHistory* history = CUndoHistory::Get();
    uint32_t librarySize = 0;
    const bool saved = history && history->ReturnToSavedState(*restored, librarySize);
    Project::CSyncDescriptor descriptor;
    m_project->Diff(*restored, descriptor);
    // The restored state keeps the current file: a snapshot from before a save
    // must not send the next save to the placeholder path of a new project.
    restored->SetPath(m_project->GetPath());
    m_project.reset();
    Adopt(std::move(restored));
    // Any other state is a change against the file, as an edit is; either
    // way every object keeps the date it has in the state.
    if (saved) {
        m_project->SetModified(false);
    } else {
        const int64_t date = m_project->CModifiable::GetModifyDate();
        m_project->CModifiable::SetModified(true);
        m_project->SetModifyDate(date);
    }
    {
        Project::CSyncScope scope(m_project.get());
        m_project->PostSync(descriptor);
        if (saved)
            m_project->SetSystemParam(Project::SystemParam::kVsmpSize, Project::ParamValue::UInt32(librarySize));
    }
    return !descriptor.IsEmpty() || descriptor.GetLevel() != Project::ESync::kNone;
}

bool CProjectManager::TakeBack(const Project::CNamedValues& values)
{
    using namespace Project;
    CProject& project = *m_project;
    // Values that came back already may still have left the project
    // changed on their way (no library, unsaved): its saved status is
    // brought back all the same.
    const bool differs = values.Differs(project);
    if (!differs && !project.IsModified())
        return false;
    CSyncScope scope(&project, 1);
    if (differs)
        values.WriteBack(project, true);
    // Back at the state the file holds: saved again, with the library made
    // from it and that library's size, as RestoreSnapshot brings it back.
    CUndoHistory* history = CUndoHistory::Get();
    const uint32_t crcs[] = {project.GetInstrumentParam(InstrumentParam::kCrc).AsUInt(),
                             project.GetInstrumentParam(InstrumentParam::kCrcProj).AsUInt()};
    uint32_t librarySize = 0;
    if (history && history->ReturnToSavedState(project, librarySize)) {
        const int ids[] = {InstrumentParam::kCrc, InstrumentParam::kCrcProj};
        for (size_t i = 0; i < std::size(ids); ++i)
            if (project.GetInstrumentParam(ids[i]).AsUInt() != crcs[i])
                project.AddChange(CChangeRecord::InstrumentParam(ids[i]));
        project.SetModified(false);
        project.SetSystemParam(SystemParam::kVsmpSize, ParamValue::UInt32(librarySize));
    } else if (!differs) {
        return false;
    } else if (!project.IsModified()) {
        // Any other state is a change against the file; the project's own
        // date stays.
        const int64_t date = project.CModifiable::GetModifyDate();
        project.CModifiable::SetModified(true);
        project.SetModifyDate(date);
    }
    return true;
}

void CProjectManager::UpdateTitle()
{
    m_ui->SetTitle(wxString::Format("%s - %s", DisplayName(), kAppTitle));
}

wxString CProjectManager::DisplayName() const
{
    return m_hasProjectFile ? NameOf(GetProjectPath())
                            : m_project->GetInstrumentParam(Project::InstrumentParam::kName).GetText();
}

wxString CProjectManager::InstrumentName(const Project::CProject* state) const
{
    const Project::CProject& saved = state ? *state : *m_project;
    return saved.GetInstrumentParam(Project::InstrumentParam::kName).GetText();
}

wxString CProjectManager::InstrumentFileName(const Project::CProject* state) const
{
    return SafeFileName(InstrumentName(state)) + "." + kExtension;
}

bool CProjectManager::IsInTempFolder(const wxString& path) const
{
    const wxString temp = m_settings->GetTempFolder();
    if (temp.empty() || path.empty())
        return false;
    return path == temp || Kestor::FileSystem::IsInFolder(path, temp);
}

wxString CProjectManager::GetWorkFolder() const
{
    const wxString temp = m_settings->GetTempFolder();
    if (!temp.empty() && Kestor::FileSystem::FolderExists(temp))
        return temp;
    return m_settings->GetWorkingDir();
}

wxString CProjectManager::GetScratchProjectFolder() const
{
    const wxString temp = m_settings->GetTempFolder();
    if (temp.empty() || !Kestor::FileSystem::FolderExists(temp))
        return GetWorkFolder();
    return Join(temp, kScratchProjectFolder);
}

int CProjectManager::Open(const wxString& path)
{
    // The extension is tested first: a file that is no project never costs
    // the user the project that is open.
    if (!IsProjectFileExtension(ExtensionOf(path)))
        return kNotProjectFile;

    ClearCaches();
    ResetProject(false);
    m_savedToFile = false;
    m_hasProjectFile = false;
    UpdateTitle();

    // Nothing ends or replaces the project while it is being opened.
    CBusyState::CHold busy = m_busy.Hold();
    m_ui->SetProgress(0);

    using Project::ProjectFileError;
    ProjectFileError code = ProjectFileError::kSuccess;
    std::unique_ptr<Project::CProject> loaded;
    if (!Kestor::FileSystem::FileExists(path)) {
        code = ProjectFileError::kFileNotFound;
    } else {
        int32_t version = -1;
        // A file whose header cannot be read is damaged (an empty or cut-off
        // file, for instance), not of another version: the read's own code
        // says so.
        const ProjectFileError header = Project::ReadProjectFileVersion(path, version);
        if (header != ProjectFileError::kSuccess)
            code = header;
        else if (version >= 38 && version <= 48)
            code = ProjectFileError::kObsoleteBeta;
        else if (version >= 10 && version <= 54)
            loaded = Project::LoadProjectFile(path, code);
        else
            code = ProjectFileError::kUnsupportedVersion;
    }
    m_lastError = static_cast<int>(code);
    if (code == ProjectFileError::kSuccess && loaded) {
        loaded->SetPath(path);
        Adopt(std::move(loaded));
    } else if (code == ProjectFileError::kSuccess) {
        code = ProjectFileError::kCannotOpen;
        m_lastError = static_cast<int>(code);
    }

    // The repairs and the announcement end in one sync of the opened project.
    std::optional<Project::CSyncScope> scope;
    scope.emplace(m_project.get());
    m_ui->SetProgress(5);

    // Told once the project shows, in one box.
    SRepairs repairs;
    if (code == ProjectFileError::kSuccess) {
        repairs.removed = RemoveSamplesWithoutFile();
        FindMissingMedia({m_ui, 5, 9});
        // A file rewritten shorter since the last save, or a shorter one
        // chosen in place of a missing file.
        std::vector<Project::CMediaFile*> files;
        for (const auto& file : m_project->GetMediaFiles())
            files.push_back(file.get());
        repairs.fitted = FitSamplesToFiles(files);
        const int mediaCount = m_project->GetMediaCount();
        int i = 0;
        for (auto it = m_project->MediaBegin(); it != m_project->MediaEnd(); ++it) {
            if (m_caches)
                m_caches->PrepareThumb(**it);
            ++i;
            m_ui->SetProgress(10 + 39 * i / mediaCount);
        }
        const int strokeCount = m_project->GetStrokeCount();
        int n = 0;
        for (auto z = m_project->ZonesBegin(); z != m_project->ZonesEnd(); ++z) {
            for (const auto& stroke : (*z)->GetStrokes()) {
                if (m_caches && m_project->GetMedia(stroke->GetParam(Project::StrokeParam::kFileID).AsInt()))
                    m_caches->PrepareStroke(*m_project, *stroke);
                ++n;
                m_ui->SetProgress(50 + 39 * n / strokeCount);
            }
        }
        CFixAllZoneStrokes(m_project.get(), 0);
        repairs.moved = ValidateSamplePointers({m_ui, 93, 94}, repairs.fitted.refusedIds, repairs.warning);
        ApplyHighKeyHiCut();
        // The library the file names was made from the file's state: once a
        // repair changed the project (a sample shortened to its file, for
        // one), that library holds another state, and shows no size.
        if (m_project->IsModified())
            m_project->GetInstrument()->GetStoredParams().Set(
                Project::InstrumentParam::kCrc, Project::ParamValue::UInt32(Project::InstrumentParam::kNoLibraryCrc));
        m_settings->SetProjectFileDir(FolderOf(path));
        m_savedToFile = true;
        m_hasProjectFile = true;
        UpdateTitle();
    }

    busy.Release();

    {
        Project::CSyncScope second(m_project.get());
        m_project->FocusLastZone();
        if (code != ProjectFileError::kSuccess) {
            ResetProject(true);
        } else if (!m_viewsNotified) {
            m_viewsNotified = true;
            m_project->NotifyProjectOpened();
        }
    }
    scope.reset();
    // A change that the repairs made is a change against the file.
    NoteFileState();
    TellRepairs(repairs);
    if (code != ProjectFileError::kSuccess) {
        m_ui->ShowMessage("Open failed",
                          wxString::Format("Unable to open project file %s: %s.\n\n%s.", path,
                                           Project::ProjectFileErrorText(code),
                                           Project::ProjectFileErrorAdvice(code)),
                          EMessageIcon::kError);
        return kFailed;
    }
    return kDone;
}

int CProjectManager::OpenWithDialog(const wxString& startFolder)
{
    wxString folder =
        IsInTempFolder(startFolder) ? m_settings->GetDefaultProjectDir() : m_settings->GetProjectFileDir();
    if (folder.empty())
        folder = m_settings->GetWorkingDir();
    SFileDialogRequest request;
    request.caption = "Open Project..";
    request.folder = folder;
    request.wildcard = wxString::Format("Vesk Sample Project file (*.%s;*.%s)|*.%s;*.%s", kExtension,
                                        kOldExtension, kExtension, kOldExtension);
    request.mustExist = true;
    wxString chosen;
    if (!m_ui->ChooseFileToOpen(request, chosen))
        return kCancelled;
    return Open(chosen);
}

wxString CProjectManager::SaveTarget() const
{
    return Join(m_settings->GetProjectFileDir(), InstrumentFileName());
}

int CProjectManager::Save(const wxString& folder, bool ordinarySave)
{
    if (!(m_hasProjectFile && m_savedToFile))
        return SaveAsWithDialog(folder, ordinarySave);
    return ConfirmAndSave(SaveTarget(), m_settings->GetProjectFileDir(), ordinarySave);
}

wxString CProjectManager::SaveQuestion(const wxString& target) const
{
    const wxString open = GetProjectPath();
    const wxString as = target == open ? wxString() : " as " + target;
    if (!m_project->IsModified())
        return wxString::Format("Do you want to save the project %s%s?", open, as);
    return wxString::Format("The project %s has changed.\n\nDo you want to save the changes%s?", open, as);
}

// Saves to the target, asking first when that would write over a project
// file other than the current one (its default answer is No: a Return
// loses nothing); No leads to the Save As dialog. The question names the
// open file too, as the close question does: the project copied in a file
// manager and opened is saved under its instrument's name, which is the
// name of the file it was copied from.
int CProjectManager::ConfirmAndSave(const wxString& target, const wxString& folder, bool ordinarySave,
                                    Project::CProject* state)
{
    if (target != GetProjectPath() && Kestor::FileSystem::FileExists(target) && !IsInTempFolder(target)) {
        wxString text = wxString::Format("The project %s already exist.\n\n", target);
        text += m_hasProjectFile ? SaveQuestion(target) : wxString("Do you want to overwrite?");
        if (m_ui->AskDefaultNo("Overwrite project", text) != EAnswer::kYes)
            return SaveAsWithDialog(folder, ordinarySave, state);
    }
    return SaveProject(target, ordinarySave, state);
}

int CProjectManager::SaveAsWithDialog(const wxString& folder, bool ordinarySave, Project::CProject* state)
{
    SFileDialogRequest request;
    if (m_hasProjectFile) {
        request.folder = m_settings->GetProjectFileDir();
    } else {
        request.folder = m_settings->GetDefaultProjectDir();
        if (request.folder.empty())
            request.folder = folder;
    }
    request.fileName = InstrumentFileName(state);
    request.caption = ordinarySave ? "Save As.." : "Consolidate Project..";
    request.wildcard = wxString::Format("Vesk Sample Project file (*.%s)|*.%s", kExtension, kExtension);
    request.confirmOverwrite = !ordinarySave;
    wxString answered;
    bool createFolder = false;
    if (!m_ui->ChooseFileToSave(request, answered, createFolder))
        return kCancelled;

    // The dialog offers the name with its extension and selects the name
    // alone: the extension typed over it comes twice, and nobody means that.
    const wxString chosen = WithOneExtension(answered, kExtension);
    wxString targetFolder = FolderOf(chosen);
    const wxString fileName = MakeAsciiName(FullNameOf(chosen));
    if (createFolder) {
        targetFolder = Join(targetFolder, MakeAsciiName(NameOf(chosen)));
        if (!CreateSaveFolder(targetFolder))
            return kFailed;
    }
    wxString target = Join(targetFolder, fileName);
    if (ExtensionOf(target) != kExtension)
        target = WithOneExtension(target + "." + kExtension, kExtension);
    // A dialog that asked about the chosen file has asked about the target.
    if (request.confirmOverwrite && target == answered)
        return SaveProject(target, ordinarySave, state);
    return ConfirmAndSave(target, folder, ordinarySave, state);
}

bool CProjectManager::CreateSaveFolder(const wxString& folder)
{
    int error = 0;
    if (Kestor::FileSystem::CreateFolder(folder, &error))
        return true;
    m_ui->ShowMessage("Save project",
                      wxString::Format("Unable to save project: the folder %s cannot be created: %s.", folder,
                                       Kestor::FileSystem::FolderFailureText(folder, error)),
                      EMessageIcon::kError);
    return false;
}

int CProjectManager::SaveProject(const wxString& requestedPath, bool ordinarySave, Project::CProject* state)
{
    wxString path = requestedPath;
    // A project read from the older extension is written under the current
    // one, beside the old file; only the extension is rewritten.
    if (ExtensionOf(path) == kOldExtension) {
        path = path.Left(path.length() - kOldExtension.length()) + kExtension;
        // The new name may belong to another project already: the user is
        // asked before it is written over.
        if (path != GetProjectPath())
            return ConfirmAndSave(path, FolderOf(path), ordinarySave, state);
    }

    const wxString folder = FolderOf(path);
    const bool inTemp = IsInTempFolder(folder);
    // A project the file cannot hold is refused before any media file is copied.
    // What could not be copied (a copy that failed, a file that is missing)
    // is told after the save, in one box with its failure when it fails too.
    // A job's state is written as it is: its media files are where it
    // says, and the project's own are copied at its next save.
    int media = kMediaCopied;
    wxString notCopied;
    m_missingToldBySave.clear();
    if (!inTemp && !state && !Project::HoldsUnstorableText(*m_project))
        media = ConsolidateMedia(folder, !ordinarySave, &notCopied);
    const bool mediaCopied = media != kMediaNotCopied;

    // While a gesture (a drag) is held, its change is no part of what is
    // saved: the file gets the project as the gesture's press found it, the
    // state the job that saves began from.
    CUndoHistory* history = CUndoHistory::Get();
    const std::unique_ptr<Project::CProject> withoutGesture =
        history && !state ? history->WithoutGesture(*m_project) : nullptr;
    Project::CProject& written = state ? *state : withoutGesture ? *withoutGesture : *m_project;
    int writeError = 0;
    const Project::ProjectFileError code = Project::SaveProjectFile(written, path, &writeError);
    m_lastError = static_cast<int>(code);
    if (code != Project::ProjectFileError::kSuccess) {
        // A file that could not be written is named, with its folder and
        // the system's reason.
        const wxString where =
            writeError == 0
                ? wxString()
                : wxString::Format("The file %s cannot be written in the folder %s: %s.\n\n",
                                   FullNameOf(path), folder, Kestor::FileSystem::WriteErrorText(writeError));
        wxString text =
            wxString::Format("Unable to save project: %s\n\n%s%s.", Project::ProjectFileErrorText(code), where,
                             Project::ProjectFileErrorAdvice(code));
        if (!notCopied.empty())
            text += "\n\n" + notCopied;
        m_ui->ShowMessage("Save project", text, EMessageIcon::kError);
        return kFailed;
    }
    m_project->SetPath(path);
    m_savedToFile = true;
    if (!inTemp)
        m_hasProjectFile = true;
    UpdateTitle();
    // The scratch folder is no folder of the user's: the next save and open
    // are offered where the user's projects are.
    if (!inTemp) {
        m_settings->SetProjectFileDir(folder);
        m_settings->AddFileToHistory(path);
    }
    if (!notCopied.empty())
        m_ui->ShowMessage("Media not copied", notCopied, MediaNotCopiedIcon(media));
    // The file refers to the media that could not be copied where they are;
    // the save is not what was asked, and the project stays changed, so
    // closing it asks again. A missing file leaves nothing to try again
    // until it is located: that save stands.
    if (!mediaCopied) {
        m_project->SetModified(true);
        written.SetModified(true);
    }
    NoteFileState(written);
    return mediaCopied ? kDone : kFailed;
}

int CProjectManager::AskToSave(const wxString& folder)
{
    const bool tempOnly = m_savedToFile && !m_hasProjectFile;
    if (!m_project->IsModified() && !tempOnly)
        return kNotSaved;
    EAnswer answer;
    if (m_hasProjectFile) {
        // Yes saves into the file named after the instrument (Save): after a
        // rename that is a new file beside the open one, and the question
        // names both.
        answer = m_ui->Ask("Save Changes", SaveQuestion(SaveTarget()), true);
    } else {
        answer = m_ui->Ask(
            "Save Project",
            wxString::Format("The project %s has not been saved yet.\n\nDo you want to save?", DisplayName()),
            true);
    }
    if (answer == EAnswer::kYes)
        return Save(folder, true);
    return answer == EAnswer::kNo ? kNotSaved : kCancelled;
}

int CProjectManager::SaveAsInstrumentName(Project::CProject* state)
{
    if (m_savedToFile && IsInstrumentNamedAsProject(state) && !FolderOf(GetProjectPath()).empty())
        return SaveProject(GetProjectPath(), true, state);
    // A project without a file of the user's is saved into a folder of its
    // own inside the scratch folder.
    wxString folder = m_settings->GetProjectFileDir();
    if (!m_hasProjectFile) {
        folder = GetScratchProjectFolder();
        if (!CreateSaveFolder(folder))
            return kFailed;
    }
    return ConfirmAndSave(Join(folder, InstrumentFileName(state)), m_settings->GetProjectFileDir(), true, state);
}

int CProjectManager::RecordLibrary(uint32_t crc, int64_t size, const Project::CProject* madeFrom, bool save)
{
    using namespace Project;
    const ParamValue bytes =
        ParamValue::UInt32(static_cast<uint32_t>(std::clamp<int64_t>(size, 0, std::numeric_limits<int32_t>::max())));
    CUndoHistory* history = CUndoHistory::Get();
    if (crc == InstrumentParam::kNoLibraryCrc || !madeFrom || !history || history->Holds(*m_project, *madeFrom)) {
        // The project holds the state the library was made from (a gesture
        // held aside, which a save leaves out): the library is its own.
        {
            CSyncScope scope(m_project.get());
            if (crc != InstrumentParam::kNoLibraryCrc) {
                m_project->SetInstrumentParam(InstrumentParam::kCrc, ParamValue::UInt32(crc));
                m_project->SetInstrumentParam(InstrumentParam::kCrcProj, ParamValue::UInt32(crc));
            }
            if (size >= 0)
                m_project->SetSystemParam(SystemParam::kVsmpSize, bytes);
        }
        return save ? SaveAsInstrumentName() : kDone;
    }
    // Another project took the place of the one the job began from (a New
    // or an Open while it ran): nothing of the job's is this project's.
    if (madeFrom->GetPath() != m_project->GetPath())
        return kDone;
    // The project was edited while the library was made: the library
    // belongs to the state it was made from, which the file gets, and an
    // undo back to it finds it saved with its library and size. The
    // project as it is records none and stays changed.
    const std::unique_ptr<CProject> state(CProject::Clone(*madeFrom));
    for (int id : {InstrumentParam::kCrc, InstrumentParam::kCrcProj})
        state->GetInstrument()->GetStoredParams().Set(id, ParamValue::UInt32(crc));
    history->NoteCrc(*state);
    if (!save)
        return kDone;
    const int result = SaveAsInstrumentName(state.get());
    if (result == kDone && size >= 0)
        history->NoteLibrarySize(crc, bytes.AsUInt());
    return result;
}

void CProjectManager::OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor)
{
    if (project != m_project.get())
        return;
    // A project without a file is called by its instrument's name.
    if (descriptor.IsInstrumentParamChanged(Project::InstrumentParam::kName))
        UpdateTitle();
    if (m_view)
        m_view->OnSync(project, descriptor);
}

void CProjectManager::OnProjectOpened(Project::CProject* project)
{
    if (m_view)
        m_view->OnProjectOpened(project);
}

void CProjectManager::OnProjectClosed(Project::CProject* project)
{
    if (m_view)
        m_view->OnProjectClosed(project);
}
