// The view in a 1024 by 720 frame over the project manager, on the scripted
// sound card, for the benchmarks that drive the whole view: the program's
// layouts, colours and fonts at scale 1, every engine timer fired by hand,
// answers and boxes that never wait, and strokes over tone files of their
// own. Made in the order the program makes it and taken down in reverse.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/memconf.h>

#include "app.h"
#include "app_settings.h"
#include "audio/audio_cache_hooks.h"
#include "audio/audio_handler.h"
#include "audio/media_buffer.h"
#include "audio/player_stroke.h"
#include "audio/stroke_cache.h"
#include "audio/thumb_file_list.h"
#include "audio/tick_timer.h"
#include "bench_wav.h"
#include "framework/progress.h"
#include "kestor/base/manual_timer.h"
#include "kestor/product/limits.h"
#include "project/manager/project_manager.h"
#include "project/manager/sample_warnings.h"
#include "project/manager/shell_hooks.h"
#include "project/manager/undo_history.h"
#include "project/manager/zone_clipboard.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "quiet_shell.h"
#include "test_audio_backend.h"
#include "view.h"
#include "widgets/gui_style.h"

namespace VeskBench {

// Every queued event handled.
inline void PumpEvents()
{
    for (int i = 0; i < 1000 && wxTheApp->HasPendingEvents(); ++i)
        wxTheApp->ProcessPendingEvents();
}

class CViewBenchHost : public IViewHost {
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
    // The stroke player's waits pump the scripted card.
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

class CViewBenchSettings : public IProjectSettings {
public:
    explicit CViewBenchSettings(wxString folder) : m_folder(std::move(folder)) {}
    wxString GetProjectFileDir() const override { return m_folder; }
    void SetProjectFileDir(const wxString&) override {}
    wxString GetWorkingDir() const override { return m_folder; }
    wxString GetDefaultProjectDir() const override { return m_folder; }
    wxString GetTempFolder() const override { return wxString(); }
    void AddFileToHistory(const wxString&) override {}

private:
    wxString m_folder;
};

class CViewScene {
public:
    // False when there is no display to draw on.
    bool Start(int argc, char** argv, const std::string& folderName)
    {
        wxApp::SetInstance(new wxApp);
        if (!wxEntryStart(argc, argv))
            return false;
        m_started = true;
        // The toolkit's messages to stderr: a box would wait for a click.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        delete wxConfigBase::Set(new wxMemoryConfig);
        wxInitAllImageHandlers();
        SetAppContentScaleFactor(1.0);
        (new CGuiStyle)->Init();
        wxXmlResource::Get()->InitAllHandlers();
        CApp::LoadLayouts();
        CApp::AddProgramLayoutHandlers();
        folder = std::filesystem::temp_directory_path() / folderName;
        std::filesystem::create_directories(folder);

        m_use = std::make_unique<Kestor::Audio::CScopedAudioBackend>(backend);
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
        projectSettings = std::make_unique<CViewBenchSettings>(host.folder);

        frame = new wxFrame(nullptr, wxID_ANY, folderName, wxDefaultPosition, wxSize(1024, 720));
        view = new CView(&host);
        view->Create(frame);
        frame->SendSizeEvent();
        manager = std::make_unique<CProjectManager>(view, &ui, projectSettings.get(), caches.get());
        view->InitAfterCreate(false);
        PumpEvents();
        return true;
    }
    ~CViewScene()
    {
        if (!m_started)
            return;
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
        std::fflush(stdout);
        wxEntryCleanup();
    }
    Project::CProject& Project() { return *manager->GetProject(); }

    std::filesystem::path folder;
    Kestor::Audio::CTestAudioBackend backend;
    Kestor::CManualTimers engineTimers;
    std::unique_ptr<CAppSettings> settings;
    CViewBenchHost host;
    std::unique_ptr<VAudio::CStrokeCache> cache;
    std::unique_ptr<VAudio::CThumbFileList> thumbs;
    std::unique_ptr<VAudio::CAudioCacheHooks> caches;
    VeskTest::CQuietUI ui;
    std::unique_ptr<CViewBenchSettings> projectSettings;
    wxFrame* frame = nullptr;
    CView* view = nullptr;
    std::unique_ptr<CProjectManager> manager;

private:
    bool m_started = false;
    std::unique_ptr<Kestor::Audio::CScopedAudioBackend> m_use;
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
        stroke->GetStoredParams().Set(id,
                                      ParamValue(stroke->GetParamDescriptor(id).defaultValue.GetType(), v));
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

// A stroke over the whole of a media file of `frames` frames, on its own zone
// at the key, with a fade-in of one second ready to be switched on.
inline Project::CStroke* AddStrokeOverFile(Project::CProject& p, const std::string& path, int rate, int frames,
                                           int key)
{
    using namespace Project;
    CStroke* stroke = AddStroke(p, AddMedia(p, wxString::FromUTF8(path), rate), key, 0, frames);
    stroke->GetStoredParams().Set(
        StrokeParam::kFadeInLength,
        ParamValue(stroke->GetParamDescriptor(StrokeParam::kFadeInLength).defaultValue.GetType(), rate));
    return stroke;
}

// A stroke over a whole stereo file of a tone of the key's pitch (its level
// falling by 1/e in decaySeconds, 0: steady), on its own zone at the key.
inline Project::CStroke* AddToneStroke(Project::CProject& p, const std::string& path, int rate,
                                       double seconds, int key, double decaySeconds = 0)
{
    const int frames = static_cast<int>(rate * seconds);
    std::vector<float> s(2 * static_cast<size_t>(frames));
    const double step = 2 * M_PI * 440.0 * std::pow(2.0, (key - 69) / 12.0) / rate;
    for (int i = 0; i < frames; ++i) {
        const double level = decaySeconds > 0 ? std::exp(-i / (decaySeconds * rate)) : 1.0;
        s[2 * i] = s[2 * i + 1] = static_cast<float>(0.4 * level * std::sin(step * i));
    }
    WriteFloatWav(path, rate, s);
    return AddStrokeOverFile(p, path, rate, frames, key);
}

} // namespace VeskBench
