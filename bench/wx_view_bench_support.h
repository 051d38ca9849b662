// Benchmarks that run the program's view: the toolkit started with the
// program's layouts, colours and fonts (its log to stderr, so that no modal
// log box waits for a click when the benchmark ends), and the view in a
// 1024 by 720 frame over the project manager, on the scripted sound card,
// with the stroke cache, the undo history and the other services the
// program's frame owns. Timers are manual: the benchmark fires them. Needs a
// display (bench/run.sh starts them under xvfb-run when there is none).
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/config.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/memconf.h>
#include <wx/xrc/xmlres.h>

#include "app.h"
#include "app_settings.h"
#include "audio/audio_cache_hooks.h"
#include "audio/audio_handler.h"
#include "audio/media_buffer.h"
#include "audio/player_stroke.h"
#include "audio/stroke_cache.h"
#include "audio/thumb_file_list.h"
#include "audio/tick_timer.h"
#include "framework/progress.h"
#include "kestor/base/manual_timer.h"
#include "kestor/product/limits.h"
#include "project/manager/project_manager.h"
#include "project/manager/sample_warnings.h"
#include "project/manager/shell_hooks.h"
#include "project/manager/undo_history.h"
#include "project/manager/zone_clipboard.h"
#include "project/media_file.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/zone.h"
#include "quiet_shell.h"
#include "test_audio_backend.h"
#include "view.h"
#include "widgets/gui_style.h"

namespace VeskBench {

// Every queued event handled.
inline void Pump()
{
    for (int i = 0; i < 1000 && wxTheApp->HasPendingEvents(); ++i)
        wxTheApp->ProcessPendingEvents();
}

// The toolkit with the program's layouts, colours and fonts; false without a display.
inline bool StartViewBench(int argc, char** argv)
{
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv))
        return false;
    delete wxLog::SetActiveTarget(new wxLogStderr);
    delete wxConfigBase::Set(new wxMemoryConfig);
    SetAppContentScaleFactor(1.0);
    (new CGuiStyle)->Init();
    wxInitAllImageHandlers(); // the layouts' icons, as the program's start adds them
    wxXmlResource::Get()->InitAllHandlers();
    CApp::LoadLayouts();
    CApp::AddProgramLayoutHandlers();
    return true;
}

// The application as the view asks it: no questions, manual timers, the
// stroke player on the scripted card noted.
class CBenchHost : public IViewHost {
public:
    using Clock = std::chrono::steady_clock;
    CAppSettings* GetSettings() override { return settings; }
    wxString GetWorkFolder() override { return folder; }
    bool IsRecording() override { return false; }
    void SetRecording(bool) override {}
    bool IsUIEnabled() override { return true; }
    void UpdateUI() override {}
    void EnableMenuItem(const wxString&, const wxString&, bool) override {}
    void OpenFile(const wxString&) override {}
    void RaiseMainFrame() override {}
    int Ask(const wxString&, const wxString&, long) override { return wxNO; }
    void ShowMessage(const wxString&, const wxString&, long) override {}
    int64_t NowMicroseconds() override
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
    }
    std::unique_ptr<Kestor::ITimer> MakeTimer(std::function<void()> expired) override
    {
        return timers.Factory()(std::move(expired));
    }
    int ShowModal(wxDialog&) override { return wxID_CANCEL; }
    void AdjustAudioHooks(VAudio::SAudioHandlerHooks& hooks) override
    {
        hooks.makeStrokePlayer = [this](Kestor::Audio::CStreamBase* stream, VAudio::IPlayClient* client) {
            auto p = std::make_unique<VAudio::CPlayerStroke>(stream, client);
            p->SetSleeper([this](int ms) { backend->Pump(static_cast<unsigned long>(48 * ms)); });
            player = p.get();
            return std::unique_ptr<VAudio::IPlayer>(std::move(p));
        };
        hooks.config = wxConfigBase::Get();
    }

    CAppSettings* settings = nullptr;
    wxString folder;
    Kestor::CManualTimers timers;
    Kestor::Audio::CTestAudioBackend* backend = nullptr;
    VAudio::CPlayerStroke* player = nullptr;
};

// A media file of the project (the file need not exist until it is read).
inline int AddMedia(Project::CProject& p, const wxString& path, int rate)
{
    auto media = std::make_unique<Project::CMediaFile>(path, rate);
    media->SetId(p.NewMediaId());
    return p.AdoptMedia(std::move(media))->GetId();
}

// An enabled zone on the key with one enabled stroke over frames [begin,
// end) of the media file, started at its beginning, stopped at its end,
// without loop or fade-in.
inline Project::CStroke* AddStroke(Project::CProject& p, int mediaId, int key, int begin, int end)
{
    using namespace Project;
    auto zone = std::make_unique<CZone>(key);
    zone->SetId(p.NewZoneId());
    zone->SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(true));
    zone->SetParam(ZoneParam::kBtmNote, ParamValue::Int32(key));
    zone->SetParam(ZoneParam::kTopNote, ParamValue::Int32(key));
    CZone* z = p.AdoptZone(std::move(zone));
    CStroke* stroke = z->AdoptStroke(std::make_unique<CStroke>(p.NewStrokeId()));
    auto set = [stroke](int id, double v) {
        stroke->GetStoredParams().Set(id, ParamValue(stroke->GetParamDescriptor(id).defaultValue.GetType(), v));
    };
    set(StrokeParam::kFileID, mediaId);
    set(StrokeParam::kIsEnabled, 1);
    set(StrokeParam::kBegin, begin);
    set(StrokeParam::kStart, begin);
    set(StrokeParam::kEnd, end);
    set(StrokeParam::kStop, end);
    set(StrokeParam::kLoopEnabled, 0);
    set(StrokeParam::kFadeInEnable, 0);
    return stroke;
}

// The project manager's folders: the benchmark's scratch folder.
class CBenchSettings : public IProjectSettings {
public:
    explicit CBenchSettings(wxString folder) : m_folder(std::move(folder)) {}
    wxString GetProjectFileDir() const override { return m_folder; }
    void SetProjectFileDir(const wxString&) override {}
    wxString GetWorkingDir() const override { return m_folder; }
    wxString GetDefaultProjectDir() const override { return m_folder; }
    wxString GetTempFolder() const override { return wxString(); }
    void AddFileToHistory(const wxString&) override {}

private:
    wxString m_folder;
};

// The view in its frame with everything the program's frame gives it; the
// folder is made here and removed at the end.
class CViewBench {
public:
    explicit CViewBench(const std::filesystem::path& scratch)
        : folder(scratch), m_use(backend), projectSettings(wxString::FromUTF8(scratch.string()))
    {
        std::filesystem::create_directories(folder);
        VAudio::SetTimerFactory(engineTimers.Factory());
        Progress::CProgress::Create();
        Kestor::Product::CLimits::Create();
        settings = std::make_unique<CAppSettings>(wxConfigBase::Get());
        host.settings = settings.get();
        host.folder = wxString::FromUTF8(folder.string());
        host.backend = &backend;
        cache = std::make_unique<VAudio::CStrokeCache>(engineTimers.Factory());
        thumbs = std::make_unique<VAudio::CThumbFileList>();
        caches = std::make_unique<VAudio::CAudioCacheHooks>();
        new CUndoHistory;
        new CSampleWarnings;
        new CZoneClipboard;
        frame = new wxFrame(nullptr, wxID_ANY, "view bench", wxDefaultPosition, wxSize(1024, 720));
        view = new CView(&host);
        view->Create(frame);
        frame->SendSizeEvent();
        manager = std::make_unique<CProjectManager>(view, &ui, &projectSettings, caches.get());
        view->InitAfterCreate(false);
        Pump();
    }
    ~CViewBench()
    {
        manager.reset();
        frame->Destroy();
        wxTheApp->ProcessIdle();
        cache.reset();
        thumbs.reset();
        caches.reset();
        CUndoHistory::Destroy();
        CSampleWarnings::Destroy();
        CZoneClipboard::Destroy();
        Kestor::Product::CLimits::Destroy();
        VAudio::SetTimerFactory(nullptr);
        VAudio::ClearMediaBuffers();
        CGuiStyle::Destroy();
        settings.reset();
        std::filesystem::remove_all(folder);
    }
    CViewBench(const CViewBench&) = delete;
    CViewBench& operator=(const CViewBench&) = delete;

    Project::CProject& Project() { return *manager->GetProject(); }

    std::filesystem::path folder;
    Kestor::Audio::CTestAudioBackend backend;

private:
    Kestor::Audio::CScopedAudioBackend m_use;

public:
    Kestor::CManualTimers engineTimers; // the renderer's and the players'
    std::unique_ptr<CAppSettings> settings;
    CBenchHost host;
    std::unique_ptr<VAudio::CStrokeCache> cache;
    std::unique_ptr<VAudio::CThumbFileList> thumbs;
    std::unique_ptr<VAudio::CAudioCacheHooks> caches;
    VeskTest::CQuietUI ui;
    CBenchSettings projectSettings;
    wxFrame* frame = nullptr;
    CView* view = nullptr;
    std::unique_ptr<CProjectManager> manager;
};

} // namespace VeskBench
