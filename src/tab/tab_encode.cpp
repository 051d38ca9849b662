// The "Encode" page: every generate run, from the project to the library
// file and on to the instrument.
#include "tab/tab_encode.h"

#include <functional>
#include <limits>
#include <vector>

#include <wx/filename.h>
#include <wx/textctrl.h>

#include "audio/audio_file.h"
#include "framework/progress.h"
#include "kestor/base/safe_file_writer.h"
#include "kestor/coderun/project_input.h"
#include "kestor/coderun/stroke_render.h"
#include "kestor/filestream/container_streams.h"
#include "kestor/product/limits.h"
#include "kestor/protocolmanager/manager.h"
#include "panel/config_settings.h"
#include "panel/dlg_delete.h"
#include "project/manager/project_manager.h"
#include "project/manager/shell_hooks.h"
#include "project/manager/undo_history.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/stroke.h"
#include "project/zone.h"

wxIMPLEMENT_DYNAMIC_CLASS(CEntryList, wxListCtrl);
wxIMPLEMENT_DYNAMIC_CLASS(CTabEncode, CTabBase);

// The batch-encode controls have no behaviour: the table is empty.
wxBEGIN_EVENT_TABLE(CTabEncode, CTabBase)
wxEND_EVENT_TABLE();

namespace {

// The library of the plain generate commands and of the size check: "v3 B (vsmp3)".
constexpr int kPlainFormat = 3;

} // namespace

CTabEncode::CTabEncode() : CTabBase(kPageEncode, "Encode"), m_fileTransfer(*this)
{
    CGeneratedFileTransfer::SHooks hooks;
    // A dialog of the transfer shows the ordinary cursor while it is up,
    // and the busy state shows again after it; the state itself stays (what
    // waits for the jobs to end keeps waiting while the dialog is up).
    hooks.enableUI = [](bool enable) {
        CProjectManager* manager = CProjectManager::Get();
        if (IProjectUI* ui = CProjectManager::CurrentUI())
            ui->EnableUI(enable || !manager || !manager->Busy().IsBusy());
    };
    hooks.showMessage = [](const wxString& caption, const wxString& text) {
        if (IProjectUI* ui = CProjectManager::CurrentUI())
            ui->ShowMessage(caption, text, EMessageIcon::kError);
    };
    // The "Sample Memory Full" and "Browse Samples" dialog, run by the
    // shell's user interface (a shell without windows cancels it).
    hooks.chooseDeletes = [](Kestor::FileManager::ICommandEx& commands, uint32_t partition, int32_t missing,
                             bool browse, Kestor::FileManager::LocationList& chosen) {
        IProjectUI* ui = CProjectManager::CurrentUI();
        if (!ui)
            return false;
        CDlgDelete dialog(&commands, partition, missing, browse);
        if (ui->RunModal(dialog) != wxID_OK)
            return false;
        dialog.GetSelection(chosen);
        return true;
    };
    m_fileTransfer.SetHooks(std::move(hooks));
}

CTabEncode::~CTabEncode()
{
    m_libraryCheck.Stop();
    // The workers stop before the inputs they read go.
    m_encoder.reset();
    m_conversion.reset();
}

bool CTabEncode::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    CTabBase::Create(parent, id, pos, size, style);
    CreateControls();
    m_log = FindControl<wxTextCtrl>("ID_ENCODE_LOG", "wxTextCtrl");
    for (const char* panel : {"ID_PANEL_RECORD", "ID_PANEL_CATEGORY"})
        if (wxWindow* window = FindControl<wxWindow>(panel, "wxPanel"))
            window->Hide();
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    m_runState = kIdle;
    return true;
}

void CTabEncode::CreateControls()
{
    LoadLayoutPanel("ID_ENCODE_DIALOG", "CTabEncode::CreateControls");
}

void CTabEncode::EnableUI(bool enable)
{
    if (enable)
        m_busy.Release();
    else if (!m_busy.IsHeld())
        m_busy = CProjectManager::HoldBusy();
}

void CTabEncode::ShowErrorBox(const wxString& text)
{
    if (IProjectUI* ui = CProjectManager::CurrentUI())
        ui->ShowMessage("Generate Failed", text, EMessageIcon::kError);
}

void CTabEncode::SetLibrarySize(int64_t bytes)
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    const int64_t clamped = std::clamp<int64_t>(bytes, 0, std::numeric_limits<int32_t>::max());
    project->SetSystemParam(Project::SystemParam::kVsmpSize,
                            Project::ParamValue::UInt32(static_cast<uint32_t>(clamped)));
}

// --- A run -------------------------------------------------------------------------------

bool CTabEncode::Generate(const Kestor::Codec::SFormat& format, const Codec::EncodeOutputFiles& output,
                          bool transfer, IEncode* encode)
{
    return Run(format, output, transfer, encode);
}

void CTabEncode::DropRunningEncode()
{
    if (!m_encoder || !m_encoder->IsRunning())
        return;
    m_encoder->Cancel();
    // Deleting the run joins its workers and drops its temporary file; what
    // it had queued for this page is never delivered.
    m_encoder.reset();
    m_conversion.reset();
}

bool CTabEncode::Run(const Kestor::Codec::SFormat& format, const Codec::EncodeOutputFiles& output, bool transfer,
                     IEncode* listener)
{
    Progress::CProgress* sink = GetProgressSink();
    // A generate asked for while the project is being converted (the sink
    // lets the event loop run then) would free the conversion under itself.
    if (m_runState == kBuffering)
        return false;
    m_listener = listener;
    Project::CProject* project = CurrentProject();
    if (!project || project->GetEnabledZoneCount() == 0) {
        sink->SetText("Nothing to generate.");
        sink->SetState(kStateError, "No Zones Enabled");
        ReportNothingGenerated();
        return false;
    }
    // Samples whose audio file went cannot be encoded: nothing is generated
    // and the user is told which files, unless the save this run follows
    // has told them.
    CProjectManager* manager = CProjectManager::Get();
    const std::vector<const Project::CMediaFile*> missing = manager && manager->GetProject() == project
                                                                ? manager->GetMissingMedia(true)
                                                                : std::vector<const Project::CMediaFile*>();
    if (!missing.empty()) {
        const int count = static_cast<int>(missing.size());
        sink->SetState(kStateError,
                       count == 1 ? wxString("Generate failed: 1 audio file is missing")
                                  : wxString::Format("Generate failed: %d audio files are missing", count));
        if (!m_listener || !m_listener->WasToldMissing(missing))
            ShowErrorBox(wxString::Format(
                "Unable to generate: %s missing:\n\n%s\n\nLocate %s (\"Locate Missing File...\" in "
                "the sample's menu) or remove %s samples, then generate again.",
                count == 1 ? "this audio file is" : "these audio files are",
                CProjectManager::ListMedia(missing), count == 1 ? "it" : "them",
                count == 1 ? "its" : "their"));
        if (m_listener)
            m_listener->OnEncodeDone(1, wxString(), {});
        return false;
    }
    // Samples whose audio file cannot be read (its bytes are no audio the
    // program reads) would be encoded as silence: nothing is generated and
    // the user is told which files, with the reason each gives.
    if (manager && manager->GetProject() == project && ReportUnreadableMedia(*manager))
        return false;
    // The program keeps every sample within its file (a shorter file
    // located or opened shortens its samples); a sample that still reaches
    // past its file's end, or has nothing of its file left, would be encoded
    // with silence the file never held.
    if (manager && manager->GetProject() == project && ReportSamplesPastFileEnd(*manager))
        return false;
    // Without a folder for the library (a project never saved and no media
    // folder set) nothing is written anywhere.
    if (output.GetOutputPath().empty()) {
        sink->SetState(kStateError, "Generate failed: the library has no folder");
        ShowErrorBox(
            "Unable to generate: the sample library has no folder to go to.\n\nSave the project, then "
            "generate again.");
        if (m_listener)
            m_listener->OnEncodeDone(1, wxString(), {});
        return false;
    }
    m_transfer = transfer;
    // The page holds the window's busy state while the library is made
    // (a transfer gave its part back): the keys and the other jobs wait,
    // and nothing ends or replaces the project meanwhile (the pointer's
    // edits still come: see below).
    EnableUI(false);
    // The new run replaces one that still encodes.
    DropRunningEncode();
    // Its library takes the place of the one the open found.
    m_libraryCheck.Stop();
    SetLibrarySize(0);
    m_outputPath = output.GetOutputPath();
    // The window takes edits while the run goes on (the progress lets the
    // event loop run from here on, and an undo puts another project in the
    // current one's place): the run works on a copy of the project as it is
    // now, a gesture held aside, as a save now writes it.
    CUndoHistory* history = CUndoHistory::Get();
    m_runProject = history ? history->WithoutGesture(*project) : nullptr;
    if (!m_runProject)
        m_runProject.reset(Project::CProject::Clone(*project));
    project = nullptr;

    // Cancel is live until the run ends; the toolkit runs at the reports
    // while the library is built here.
    m_cancelable.emplace();
    m_building.emplace();
    m_runState = kBuffering;
    sink->SetState(kStateGenerating, "Buffering...", 0);
    if (m_listener)
        m_listener->OnEncodeStart();

    if (!m_renderer) {
        if (!m_ownRenderer)
            m_ownRenderer = std::make_unique<Codec::CAudioStrokeRenderer>();
        m_renderer = m_ownRenderer.get();
    }
    const Kestor::Product::SApplicationInfo app = Kestor::Product::CLimits::GetApplicationInfo();
    m_conversion = std::make_unique<Codec::CProject2Struct>(format, *m_runProject, this, *m_renderer,
                                                            Codec::SAppVersion{app.version, app.build});
    if (m_conversion->Build(output) != 0) {
        // Only a cancel stops the build: the run ends as one cancelled while
        // it encodes, nothing written and nothing recorded.
        m_conversion.reset();
        OnEncodeFailed(Kestor::Codec::Util::ENCODE_CANCELLED);
        return false;
    }

    // The encoding runs on the worker pool: the window needs no yielding.
    m_building.reset();
    m_runState = kGenerating;
    sink->SetText("Generating...");
    m_encoder.reset();
    m_encoder = m_runFactory ? m_runFactory(format, m_outputPath, this, this)
                             : std::make_unique<Kestor::Codec::Util::CEncodeBundle>(format, m_outputPath, this, this);
    const int started = m_encoder->Start(m_conversion->GetInstrument(), m_conversion->GetInputs());
    if (started != 0) {
        m_conversion.reset();
        OnEncodeFailed(started);
        return false;
    }
    return true;
}

bool CTabEncode::ReportUnreadableMedia(const CProjectManager& manager)
{
    std::vector<const Project::CMediaFile*> present;
    for (auto it = manager.GetProject()->MediaBegin(); it != manager.GetProject()->MediaEnd(); ++it)
        present.push_back(it->get());
    std::vector<const Project::CMediaFile*> unreadable;
    std::vector<wxString> reasons;
    for (const Project::CMediaFile* media : manager.GetPlayedMedia(present)) {
        // The buffer the waveform shows: the reason its card gives.
        const VAudio::CAFile file(*media);
        if (file.GetStatus() != VAudio::kMediaUnreadable)
            continue;
        unreadable.push_back(media);
        reasons.push_back(file.GetBuffer()->GetErrorReason());
    }
    if (unreadable.empty())
        return false;
    const int count = static_cast<int>(unreadable.size());
    GetProgressSink()->SetState(
        kStateError, count == 1 ? wxString("Generate failed: 1 audio file cannot be read")
                                : wxString::Format("Generate failed: %d audio files cannot be read", count));
    ShowErrorBox(
        wxString::Format("Unable to generate: %s:\n\n%s\n\nReplace %s, or remove %s samples, then "
                         "generate again.",
                         count == 1 ? "this audio file cannot be read" : "these audio files cannot be read",
                         CProjectManager::ListMedia(unreadable, reasons),
                         count == 1 ? "it with a file that can be read" : "them with files that can be read",
                         count == 1 ? "its" : "their"));
    if (m_listener)
        m_listener->OnEncodeDone(1, wxString(), {});
    return true;
}

namespace {

// The playable samples of the readable audio files that the test picks (it
// gets the sample and the frames the audio engine reads of its file), by
// file: the files, each with the keys of its samples picked.
struct SSamplesPicked {
    std::vector<const Project::CMediaFile*> files;
    std::vector<wxString> notes;
    int samples = 0;
};

SSamplesPicked PickPlayedSamples(const CProjectManager& manager,
                                 const std::function<bool(const Project::CStroke&, double)>& picks)
{
    const Project::CProject& project = *manager.GetProject();
    std::vector<const Project::CMediaFile*> present;
    for (auto it = project.MediaBegin(); it != project.MediaEnd(); ++it)
        present.push_back(it->get());
    SSamplesPicked picked;
    for (const Project::CMediaFile* media : manager.GetPlayedMedia(present)) {
        const VAudio::CAFile file(*media);
        if (file.GetStatus() != VAudio::kMediaUsable)
            continue;
        const double frames = static_cast<double>(file.GetBuffer()->GetFileFrames());
        std::vector<int> keys;
        for (auto z = project.ZonesBegin(); z != project.ZonesEnd(); ++z)
            for (const auto& stroke : (*z)->GetStrokes())
                if (stroke->GetParam(Project::StrokeParam::kFileID).AsInt() == media->GetId() &&
                    project.IsStrokePlayable(stroke->GetGlobalId()) && picks(*stroke, frames))
                    keys.push_back((*z)->GetRootKey());
        if (keys.empty())
            continue;
        picked.samples += static_cast<int>(keys.size());
        picked.files.push_back(media);
        picked.notes.push_back(CProjectManager::SamplesOnKeys(keys));
    }
    return picked;
}

// The sample of the run's state whose coding ended the run: its audio file
// under its folder with its key, as the refusals above list them, for the
// box, and "the sample on C5 in Piano C5.wav" for the status line; both
// empty when the run names none or the state holds no such sample.
struct SRefusedSample {
    wxString listed;
    wxString brief;
};

SRefusedSample RefusedSample(const Project::CProject* state, int strokeId)
{
    const Project::CStroke* stroke = state && strokeId >= 0 ? state->GetStroke(strokeId) : nullptr;
    const Project::CZone* zone = stroke ? state->GetZoneOfStroke(strokeId) : nullptr;
    const Project::CMediaFile* media =
        stroke ? state->GetMedia(stroke->GetParam(Project::StrokeParam::kFileID).AsInt()) : nullptr;
    if (!zone || !media)
        return {};
    const wxString samples = CProjectManager::SamplesOnKeys({zone->GetRootKey()});
    return {CProjectManager::ListMedia({media}, {samples}), samples + " in " + media->GetDisplayName()};
}

} // namespace

bool CTabEncode::ReportSamplesPastFileEnd(const CProjectManager& manager)
{
    const SSamplesPicked past = PickPlayedSamples(
        manager, [](const Project::CStroke& stroke, double frames) { return stroke.ReachesPast(frames); });
    const SSamplesPicked empty =
        PickPlayedSamples(manager, [](const Project::CStroke& stroke, double) { return stroke.PlaysNothing(); });
    // The coder refuses a second start inside a sample's first frames.
    const SSamplesPicked tooShort = PickPlayedSamples(manager, [&manager](const Project::CStroke& stroke, double) {
        return !stroke.PlaysNothing() && manager.SecondaryStartUncodable(stroke);
    });
    if (past.files.empty() && empty.files.empty() && tooShort.files.empty())
        return false;
    if (!past.files.empty()) {
        const int count = past.samples;
        GetProgressSink()->SetState(
            kStateError, count == 1 ? wxString("Generate failed: 1 sample reaches past the end of its audio file")
                                    : wxString::Format("Generate failed: %d samples reach past the end of their "
                                                       "audio files",
                                                       count));
        ShowErrorBox(wxString::Format(
            "Unable to generate: %s past the end of %s:\n\n%s\n\nSave the project and open it again, which "
            "brings %s within %s, then generate again.",
            count == 1 ? "this sample reaches" : "these samples reach",
            count == 1               ? "its audio file"
            : past.files.size() == 1 ? "their audio file"
                                     : "their audio files",
            CProjectManager::ListMedia(past.files, past.notes), count == 1 ? "the sample" : "the samples",
            past.files.size() == 1 ? "the file" : "their files"));
    } else if (!empty.files.empty()) {
        // Encoded, it would be silence the file never held.
        const int count = empty.samples;
        GetProgressSink()->SetState(kStateError, count == 1 ? wxString("Generate failed: 1 sample plays nothing")
                                                            : wxString::Format("Generate failed: %d samples play "
                                                                               "nothing",
                                                                               count));
        ShowErrorBox(wxString::Format(
            "Unable to generate: nothing is left of %s in %s, which %s before %s:\n\n%s\n\nDelete %s, or "
            "put the audio %s made of in the %s and open the project again, then generate again.",
            count == 1 ? "this sample" : "these samples",
            empty.files.size() == 1 ? "its audio file" : "their audio files",
            empty.files.size() == 1 ? "ends" : "end", count == 1 ? "the sample begins" : "the samples begin",
            CProjectManager::ListMedia(empty.files, empty.notes), count == 1 ? "the sample" : "the samples",
            count == 1 ? "it was" : "they were", empty.files.size() == 1 ? "file's place" : "files' places"));
    } else {
        const int count = tooShort.samples;
        GetProgressSink()->SetState(kStateError, count == 1 ? wxString("Generate failed: 1 sample is too short")
                                                            : wxString::Format("Generate failed: %d samples are "
                                                                               "too short",
                                                                               count));
        ShowErrorBox(wxString::Format(
            "Unable to generate: %s too short to hold %s second %s, which the instrument needs a little after "
            "%s start:\n\n%s\n\nDelete %s, or put the audio %s made of in the %s and open the project "
            "again, then generate again.",
            count == 1 ? "this sample is" : "these samples are", count == 1 ? "its" : "their",
            count == 1 ? "start" : "starts", count == 1 ? "the sample's" : "each sample's",
            CProjectManager::ListMedia(tooShort.files, tooShort.notes), count == 1 ? "the sample" : "the samples",
            count == 1 ? "it was" : "they were", tooShort.files.size() == 1 ? "file's place" : "files' places"));
    }
    if (m_listener)
        m_listener->OnEncodeDone(1, wxString(), {});
    return true;
}

void CTabEncode::ReportNothingGenerated()
{
    if (m_listener)
        m_listener->OnEncodeDone(0, wxString(), {});
}

int CTabEncode::SetPercent(int percent)
{
    Progress::CProgress* sink = GetProgressSink();
    if (m_runState == kBuffering) {
        if (sink->SetPercent(static_cast<int>(percent / 100.0 * 50.0)) && m_conversion)
            m_conversion->Cancel();
    } else if (m_runState == kGenerating) {
        if (sink->SetPercent(static_cast<int>(percent / 100.0 * 50.0 + 50.0)) && m_encoder)
            m_encoder->Cancel();
    }
    return 0;
}

void CTabEncode::SetText(const wxString& text)
{
    GetProgressSink()->SetText(text);
}

void CTabEncode::OnEncodeDone(int result)
{
    Progress::CProgress* sink = GetProgressSink();
    m_cancelable.reset();
    m_building.reset();
    m_conversion.reset();
    if (result != 0) {
        OnEncodeFailed(result);
        return;
    }
    sink->SetState(kStateGenerated, "Generate completed.");
    SEncodeMade made;
    made.state = m_runProject.get();
    if (m_encoder) {
        Kestor::Codec::Util::SEncodeStatistics statistics;
        m_encoder->GetStatistics(statistics);
        // What the codec wrote is the payload; the library is the whole file.
        const wxULongLong size = wxFileName::GetSize(m_outputPath);
        made.size = size != wxInvalidSize ? static_cast<int64_t>(size.GetValue()) : statistics.outputBytes;
    }
    // Whoever started the run records the library, with its size, on the
    // state it was made from.
    if (m_listener)
        m_listener->OnEncodeDone(0, m_outputPath, made);
    else if (made.size >= 0)
        SetLibrarySize(made.size);
    m_runProject.reset();
    AfterGenerate();
}

void CTabEncode::OnEncodeFailed(int code)
{
    Progress::CProgress* sink = GetProgressSink();
    // A stroke the coder refused is named, from the state the run coded.
    const SRefusedSample refused = RefusedSample(m_runProject.get(), m_encoder ? m_encoder->GetFailedStroke() : -1);
    if (m_listener)
        m_listener->OnEncodeDone(1, m_outputPath, {});
    m_runProject.reset();
    sink->SetState(kStateError);
    m_cancelable.reset();
    m_building.reset();
    EnableUI(true);
    m_runState = kIdle;
    // The library file there is the earlier run's: the failed run wrote
    // into a temporary file, which is gone already. It stays.
    if (code == Kestor::Codec::Util::ENCODE_CANCELLED) {
        sink->SetText("Generate cancelled.");
        return;
    }
    if (code == Kestor::Codec::Util::ENCODE_OPEN_FAILED) {
        const wxString name = wxFileName(m_outputPath).GetFullName();
        ShowErrorBox(wxString::Format(
            "Unable to open %s.\n\nPlease verify that the output folder is not read-only (such as a CD/DVD), "
            "and that %s is not marked as read-only.\n\nIf this does not solve the problem, please save your "
            "project in another folder and re-generate the instrument.",
            m_outputPath, name));
        sink->SetText(wxString::Format("Generate failed: Unable to open %s", m_outputPath));
        return;
    }
    const wxString text = Kestor::Codec::Util::EncodeResultText(code);
    if (!refused.listed.empty()) {
        sink->SetText(wxString::Format("Generate failed: %s: %s", text, refused.brief));
        ShowErrorBox(wxString::Format(
            "%s\n\nThe library's coder cannot take this sample:\n\n%s%s", text, refused.listed,
            code == Kestor::Codec::Util::ENCODE_INVALID_LOOP
                ? "\n\nMove its second start and its loop further after its start, or delete it, then "
                  "generate again."
                : ""));
        return;
    }
    sink->SetText(wxString::Format("Generate failed: %s", text));
    // A library the disk did not take (full, gone, read-only, or it did not
    // keep what was written) is named with its folder and the reason.
    const int error = m_encoder ? m_encoder->GetSystemError() : 0;
    if (error == 0) {
        ShowErrorBox(text);
        return;
    }
    const wxFileName file(m_outputPath);
    ShowErrorBox(wxString::Format("%s\n\nThe file %s cannot be written in the folder %s: %s.", text,
                                  file.GetFullName(), file.GetPath(),
                                  Kestor::FileSystem::WriteErrorText(error)));
}

void CTabEncode::AfterGenerate()
{
    Progress::CProgress* sink = GetProgressSink();
    if (!m_transfer) {
        sink->SetText("Generate complete.");
        if (m_fileTransfer.CanTransfer())
            sink->SetState(kStateIdle);
        EnableUI(true);
        m_runState = kIdle;
        return;
    }
    if (!m_fileTransfer.CanTransfer()) {
        sink->SetText("Generate complete. Not downloading since synth is not connected.");
        EnableUI(true);
        m_runState = kIdle;
        return;
    }
    sink->SetState(kStateDownloading, "Initiating file transfer...", 0);
    m_runState = kTransferring;
    const uint32_t answer = m_fileTransfer.Download(m_outputPath);
    // The rest of the program stays usable while the instrument receives the file.
    EnableUI(true);
    if (answer == CGeneratedFileTransfer::kQueued)
        return;
    // An answer already reported through OnDownloadDone left the run state
    // at idle; the states below are this page's summary.
    if (answer == CGeneratedFileTransfer::kUpToDate)
        sink->SetState(kStateDownloaded, "Synth is up to date");
    else if (answer == CGeneratedFileTransfer::kFailed)
        sink->SetState(kStateError, "Download error");
    m_runState = kIdle;
}

// --- The transfer -------------------------------------------------------------------------

void CTabEncode::OnDownloadDone(int kind, const wxString& text)
{
    if (m_runState != kTransferring)
        return;
    Progress::CProgress* sink = GetProgressSink();
    if (kind == 0)
        sink->SetState(kStateDownloaded, "Download completed successfully.", 100);
    else if (kind == 1)
        sink->SetState(kStateCancel, "Cancelled By User");
    else
        sink->SetState(kStateError, text);
    EnableUI(true);
    m_runState = kIdle;
}

void CTabEncode::OnDownloadCancelled()
{
    GetProgressSink()->SetState(kStateCancel);
}

void CTabEncode::SetInstrument(Kestor::FileManager::ICommandEx* fileManager, Kestor::ProtocolManager::IProgress*)
{
    m_fileTransfer.SetFileManager(dynamic_cast<Kestor::ProtocolManager::CManager*>(fileManager));
}

void CTabEncode::OnTransferConnected(bool connected)
{
    if (!connected)
        OnDisconnected();
}

void CTabEncode::OnDisconnected()
{
    m_fileTransfer.Detach();
    if (m_fileTransfer.GetState() != CGeneratedFileTransfer::kIdle) {
        // The transfer reports its end at the protocol manager's last result,
        // which follows the disconnection; should none come, a moment later.
        CallAfter([this] { m_fileTransfer.FinishDetached(); });
        return;
    }
    // A run still converting or encoding goes on; only a transfer ends here.
    if (m_runState == kTransferring || m_runState == kIdle) {
        EnableUI(true);
        m_runState = kIdle;
    }
}

bool CTabEncode::OnIdle(int result)
{
    m_fileTransfer.OnCommandResult(result);
    return true;
}

uint32_t CTabEncode::BrowseAndDelete()
{
    return m_fileTransfer.BrowseAndDelete();
}

// --- The project -------------------------------------------------------------------------

void CTabEncode::OnProjectOpened(Project::CProject* project)
{
    CTabBase::OnProjectOpened(project);
    CProjectManager* manager = CProjectManager::Get();
    if (!project || !manager)
        return;
    IConfigSettings* settings = IConfigSettings::GetApplicationSettings();
    const wxString folder = settings ? settings->GetMediaFilesDir() : wxString();
    const Codec::EncodeOutputFiles output(Codec::GetGenerateFormats().at(kPlainFormat).format, folder, *manager);
    const wxString path = output.GetOutputPath();
    // The library made from the state the project file holds is known by
    // its checksum, which the project keeps until its next edit; a file time
    // can't tell (a stick keeps times to two seconds, and the checksum is
    // noted only after the library is written). A project that keeps none
    // has no library. Which library lies there, its header tells at once;
    // whether its bytes still hold the checksum, only the whole file, which
    // a worker thread reads: a large library on a USB stick takes seconds,
    // and the window is not held up for them.
    m_libraryCheck.Stop();
    const uint32_t made = project->GetInstrumentParam(Project::InstrumentParam::kCrc).AsUInt();
    int64_t size = 0;
    if (made != Project::InstrumentParam::kNoLibraryCrc &&
        Kestor::FileStream::ReadRecordedCrc(path) == made) {
        const wxULongLong bytes = wxFileName::GetSize(path);
        size = bytes != wxInvalidSize ? static_cast<int64_t>(bytes.GetValue()) : 0;
        m_libraryCheck.Start(path, made, [this, made](bool whole) {
            if (!whole)
                OnLibraryNotWhole(made);
        });
    }
    SetLibrarySize(size);
}

void CTabEncode::OnProjectClosed(Project::CProject* project)
{
    m_libraryCheck.Stop();
    CTabBase::OnProjectClosed(project);
}

void CTabEncode::OnLibraryNotWhole(uint32_t crc)
{
    // Neither the project as it is nor an undo back to the state that made
    // the library shows its size.
    if (CUndoHistory* history = CUndoHistory::Get())
        history->ForgetLibrarySize(crc);
    Project::CProject* project = CurrentProject();
    if (project && project->GetInstrumentParam(Project::InstrumentParam::kCrc).AsUInt() == crc)
        SetLibrarySize(0);
}
