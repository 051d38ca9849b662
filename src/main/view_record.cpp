// Recording from the view: the recorder is armed on a new WAV file, the
// growing file is shown on key 126 while it is written, and the take is
// imported at the end (at a key, or through the analysing import).
#include "view.h"

#include <wx/datetime.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "app_settings.h"
#include "audio/audio_handler.h"
#include "kestor/audiofile/audio_file_reader.h"
#include "kestor/base/file_system.h"
#include "project/manager/project_manager.h"
#include "project/manager/undo_history.h"
#include "project/media_file.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "project/zone.h"
#include "widgets/monitor_events.h"

namespace {

// Sends a record-state event to the simple page at once.
void SendRecordState(wxWindow* simple, int id, int value)
{
    if (!simple)
        return;
    wxCommandEvent event(EVT_RECORD_STATE, id);
    event.SetInt(value);
    event.SetEventObject(simple);
    simple->GetEventHandler()->ProcessEvent(event);
}

// Why a take ended by itself, and what is said when nothing came of it.
const char* const kInputStopped = "The audio input stopped (the device is gone or failed)";
const char* const kFileFull = "The recording file could not take more audio (the disk may be full)";
const char* const kNothingRecorded = ", so nothing was recorded.";

} // namespace

wxString CView::MakeRecordPath() const
{
    // A project with a file records into its media folder, where the take
    // stays beside the project; a project without one into the work folder,
    // from which the first save copies it into the media folder.
    wxString folder;
    CProjectManager* manager = CProjectManager::Get();
    if (manager && manager->HasProjectFile() && !manager->GetProjectPath().empty()) {
        folder = CProjectManager::GetMediaFolder(wxFileName(manager->GetProjectPath()).GetPath());
        if (!Kestor::FileSystem::FolderExists(folder))
            wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        if (!Kestor::FileSystem::FolderExists(folder))
            folder.clear();
    }
    if (folder.empty())
        folder = m_host->GetWorkFolder();
    const wxString stamp = wxDateTime::Now().Format("%Y-%m-%d_%H-%M-%S");
    // Two takes in one second get names of their own: a take is never
    // written over another.
    wxFileName name(folder, "rec_" + stamp + ".wav");
    for (int n = 2; name.FileExists() && n < 1000; ++n)
        name.SetName(wxString::Format("rec_%s_%d", stamp, n));
    return name.GetFullPath();
}

bool CView::RecordFileInProjectFolder(const wxString& path) const
{
    CProjectManager* manager = CProjectManager::Get();
    return manager && manager->HasProjectFile() && manager->IsInMediaFolder(path);
}

void CView::StartRecordTimer(int milliseconds)
{
    m_recordTimer->Start(milliseconds, true);
}

void CView::SayRecordingNeedsInput(const wxString& caption, const wxString& cause)
{
    wxString text = cause.empty() ? wxString("Recording needs an input device, and no sound card input is open.")
                                  : cause;
    text += "\n\nChoose an input device in \"Configuration...\" (Ctrl+,), then press Record again.";
    m_host->ShowMessage(caption, text, wxICON_ERROR);
}

void CView::StartRecording(int key)
{
    if (!m_audio || !m_audio->HasRecordInput()) {
        SayRecordingNeedsInput("Recording", wxString());
        return;
    }
    m_recordKey = key;
    const wxString path = MakeRecordPath();
    auto* simple = GetPageAs<ISimplePage>(CTabBase::kPageSimple);
    if (simple)
        simple->LockKeyboard(true);
    m_host->SetRecording(true);
    CAppSettings* settings = m_host->GetSettings();
    const int trig = settings ? settings->GetRecordTrig() : 0;
    m_audio->ArmRecording(path);
    if (trig != 1)
        StartRecordingNow();
}

void CView::StartRecordingNow()
{
    // Only an armed take starts writing.
    if (!m_audio || !m_audio->IsRecordArmed())
        return;
    if (!m_audio->HasRecordInput()) {
        // The device went away while the take waited: nothing was recorded.
        StopRecording(false);
        SayRecordingNeedsInput("Recording stopped", wxString(kInputStopped) + kNothingRecorded);
        return;
    }
    const wxString path = m_audio->GetRecordFilePath();
    m_stopwatchStart = m_host->NowMicroseconds();
    m_stopwatchPaused = -1;
    m_audio->StartRecordingNow();
    if (!m_audio->IsRecording()) {
        // The file could not be made: say so and leave nothing armed.
        StopRecording(false);
        m_host->ShowMessage("Recording", wxString::Format("The recording file %s could not be created.", path),
                            wxICON_ERROR);
        return;
    }
    StartRecordTimer(kFirstRecordTickMs);
}

void CView::OnRecordTimer()
{
    // Only a take being written shows on its key.
    Project::CProject* project = CurrentProject();
    if (!project || !m_audio || !m_audio->IsRecording())
        return;
    const wxString path = m_audio->GetRecordFilePath();
    int64_t frames = -1;
    {
        CAudioFileReader reader(path);
        if (reader.IsValid())
            frames = reader.GetFrameCount();
    }
    if (frames >= 0) {
        Project::CSyncScope scope(project);
        if (Project::CMediaFile* old = project->FindMediaByName(path))
            project->RemoveMediaFile(old->GetId());
        const int mediaId = project->AddMediaFile(Project::CMediaFile(path));
        if (CUndoHistory* history = CUndoHistory::Get())
            history->SkipNextSync();
        if (mediaId != -1) {
            const double end = static_cast<double>(frames);
            project->CreateStroke(mediaId, 1.0f, kRecordKey, 0, 0.0, end, 0.0, end, false, -1, -1, true, 0,
                                  false);
            if (project->GetAddStatus() == 0) {
                if (Project::CZone* zone = project->GetZoneByRootKey(kRecordKey))
                    ShrinkZone(*zone);
                project->FocusMedia(mediaId);
            }
        }
    }
    const int64_t elapsedMs = (m_host->NowMicroseconds() - m_stopwatchStart) / 1000;
    if (elapsedMs <= kMaxRecordMilliseconds)
        StartRecordTimer(kRecordTickMs);
    else
        StopRecording(true);
}

void CView::ImportRecording(const wxString& path)
{
    wxArrayString paths;
    paths.Add(path);
    auto* import = GetPageAs<IImportPage>(CTabBase::kPageImport);
    Project::CProject* project = CurrentProject();
    if (import) {
        if (m_recordKey == -1) {
            import->ImportCollection(paths, true);
            return;
        }
        import->AddFilesAtKey(m_recordKey, paths, false);
    } else if (project) {
        // Without the import page the take still joins the project, as one
        // stroke over the whole file without a loop: on its key, or on the
        // first key from middle C up with room.
        int key = m_recordKey;
        if (key == -1)
            key = project->FindFreeRootKey(60, 0, false);
        if (key == -1)
            return;
        Project::CSyncScope scope(project);
        const int mediaId = project->AddMediaFile(Project::CMediaFile(path));
        CAudioFileReader reader(path);
        const double end = static_cast<double>(reader.GetFrameCount());
        if (mediaId != -1)
            project->CreateStroke(mediaId, 1.0f, key, 0, 0.0, end, 0.0, end, false, -1, -1, false, 0, false);
        if (m_recordKey == -1)
            return;
    }
    if (project)
        project->FocusKey(m_recordKey, false);
}

void CView::StopRecording(bool keep)
{
    if (!m_audio)
        return;
    const bool recording = m_audio->IsRecording();
    const bool armed = m_audio->IsRecordArmed();
    EndRecording(m_audio->GetRecordFilePath(), recording, armed, keep && recording && !armed);
}

void CView::EndRecording(const wxString& path, bool recording, bool armed, bool import)
{
    m_recordTimer->Stop();
    if (m_stopwatchPaused < 0)
        m_stopwatchPaused = m_host->NowMicroseconds();

    Project::CProject* project = CurrentProject();
    if (recording && project) {
        if (Project::CMediaFile* growing = project->FindMediaByName(path)) {
            project->RemoveMediaFile(growing->GetId());
            if (CUndoHistory* history = CUndoHistory::Get())
                history->SkipNextSync();
        }
    }
    m_audio->StopRecording(0);
    if (import)
        ImportRecording(path);
    else if (recording && RecordFileInProjectFolder(path))
        // A take the user threw away does not stay in the project's media folder.
        wxRemoveFile(path);

    m_recordKey = -1;
    m_recordDiscarded = !import && (recording || armed);
    OnRecordStopped(0);
    if (auto* simple = GetPageAs<ISimplePage>(CTabBase::kPageSimple))
        simple->LockKeyboard(false);
    m_host->SetRecording(false);
}

void CView::SetInputMonitoring(bool on)
{
    if (m_audio)
        m_audio->SetInputMonitoring(on);
}

void CView::UpdateRecordThreshold()
{
    if (m_audio)
        m_audio->UpdateRecordThreshold();
}

void CView::ToggleRecord()
{
    if (auto* simple = GetPageAs<ISimplePage>(CTabBase::kPageSimple)) {
        simple->ToggleRecord();
        return;
    }
    // Without the simple page's record handler: idle starts, recording keeps.
    if (!m_audio)
        return;
    if (m_audio->IsRecording())
        StopRecording(true);
    else if (m_audio->IsRecordArmed())
        StartRecordingNow();
    else
        StartRecording(-1);
}

// --- What the recorder tells -----------------------------------------------------------

void CView::OnRecordStopped(int)
{
    wxWindow* simple = GetPage(CTabBase::kPageSimple);
    SendRecordState(simple, 4, m_recordDiscarded ? 1 : 0);
    m_recordDiscarded = false;
    if (auto* page = dynamic_cast<ISimplePage*>(simple))
        page->OnRecordData();
}

void CView::OnRecordArmed()
{
    SendRecordState(GetPage(CTabBase::kPageSimple), 0, m_recordKey);
}

void CView::OnRecordStarted()
{
    m_stopwatchStart = m_host->NowMicroseconds();
    m_stopwatchPaused = -1;
    if (!m_recordTimer->IsRunning())
        StartRecordTimer(kFirstRecordTickMs);
    SendRecordState(GetPage(CTabBase::kPageSimple), 2, 0);
}

void CView::OnRecordInterrupted()
{
    StopRecording(false);
}

void CView::OnRecordLevels(const Kestor::Audio::SRecordLevels* levels)
{
    wxWindow* simple = GetPage(CTabBase::kPageSimple);
    if (!simple || !levels)
        return;
    CRecordMonitorDataEvent event(EVT_RECORD_MONITOR_DATA, simple->GetId());
    event.SetLevels(*levels);
    event.SetEventObject(this);
    simple->GetEventHandler()->ProcessEvent(event);
}

void CView::OnRecordFailed(int reason)
{
    // Out of the recorder's own call: ending the recording drops the recorder.
    CallAfter([this, reason] { EndFailedRecording(reason); });
}

void CView::EndFailedRecording(int reason)
{
    // The recorder has stopped by itself; what it wrote is a complete WAV
    // file. A take that holds audio is kept as far as it goes, one that holds
    // none leaves nothing, and the user is told why it ended.
    if (!m_audio || m_audio->IsRecording() || !m_host->IsRecording())
        return;
    const wxString path = m_audio ? m_audio->GetRecordFilePath() : wxString();
    const bool deviceLost = reason == Kestor::Audio::kRecordDeviceLost;
    const wxString cause = deviceLost ? kInputStopped : kFileFull;
    const bool written = Kestor::FileSystem::FileExists(path);
    int64_t frames = 0;
    {
        CAudioFileReader reader(path);
        frames = reader.IsValid() ? reader.GetFrameCount() : 0;
    }
    EndRecording(path, written, !written, frames > 0);
    if (frames > 0)
        m_host->ShowMessage("Recording stopped",
                            wxString::Format("%s.\n\nWhat was recorded until then is kept in %s.", cause, path),
                            wxICON_ERROR);
    else if (deviceLost)
        SayRecordingNeedsInput("Recording stopped", cause + kNothingRecorded);
    else
        m_host->ShowMessage("Recording stopped", cause + kNothingRecorded, wxICON_ERROR);
}
