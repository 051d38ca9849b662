// The view in a frame over the project manager, on the scripted sound card:
// 1. the time from a stroke setting's change to the first buffer at the
//    card's output that carries the changed sound (the project's sync, the
//    stroke cache's re-render of the first slice, the player's hand-over, one
//    256-frame buffer), for a level change and for a change that re-renders
//    the stroke;
// 2. the GUI thread's longest stall while an 88-zone project renders in the
//    background: the longest single tick of the stroke renderer (16384
//    frames), and the sync of a setting change made while it renders.
// 3. opening a project whose media is a 1.9 GB file: the GUI thread's time
//    in the open and the pages' answer, and when the file's thumbnail,
//    built on a worker, is there.
// All as ratios of a 16.7 ms display frame. Timers are fired here, so the
// figures are the work done, not the timer intervals. Needs a display
// (bench/run.sh starts it under xvfb-run when there is none).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "audio/stroke_fader.h"
#include "audio/thumbnails.h"
#include "project/file/project_file.h"
#include "project/sync_scope.h"
#include "view_scene.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr double kFrameMs = 1000.0 / 60.0;
constexpr int kBuffer = 256;

double Ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

using VeskBench::AddStrokeOverFile;
using VeskBench::AddToneStroke;
using VeskBench::PumpEvents;

void Change(Project::CProject& p, Project::CStroke* stroke, int id, double value)
{
    Project::CSyncScope scope(&p);
    p.SetStrokeParamAs(stroke, id, Project::ParamValue(stroke->GetParamDescriptor(id).defaultValue.GetType(), value),
                       0);
}

struct SFigures {
    double median = 0, worst = 0;
};

SFigures Summary(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.back()};
}

void Row(const char* what, const SFigures& f)
{
    std::printf("  %-58s median %7.2f ms (%.2f frames)   worst %7.2f ms (%.2f frames)\n", what, f.median,
                f.median / kFrameMs, f.worst, f.worst / kFrameMs);
}

} // namespace

int main(int argc, char** argv)
{
    VeskBench::CViewScene scene;
    if (!scene.Start(argc, argv, "vesk_view_bench")) {
        std::printf("bench_view: needs a display (start it under xvfb-run)\n");
        return 0;
    }
    const fs::path& folder = scene.folder;
    Kestor::Audio::CTestAudioBackend& backend = scene.backend;
    VeskBench::CViewBenchHost& host = scene.host;
    CView* view = scene.view;
    CProjectManager* manager = scene.manager.get();
    VAudio::CStrokeCache* cache = scene.cache.get();
    Project::CProject& project = *manager->GetProject();
    project.SetSystemParam(Project::SystemParam::kTabFocus, Project::ParamValue::Int32(CTabBase::kPageSimple));

    // 1. Change to sound.
    std::printf("bench_view: a 16.7 ms display frame is the unit\n");
    std::printf("change of a playing stroke's setting to the first buffer at the card's output "
                "(plus the card's own buffer period, 5.3 ms at 256 frames)\n");
    Project::CStroke* playing = AddToneStroke(project, (folder / "play.wav").string(), 48000, 30.0, 60);
    project.FocusStroke(playing->GetGlobalId(), false);
    project.RefreshAll();
    PumpEvents();
    view->Play(false, 0);
    for (int i = 0; i < 20; ++i)
        backend.Pump(kBuffer);
    struct SCase {
        const char* what;
        int id;
        double a, b;
    };
    for (const SCase c : {SCase{"level (the element's gain)", Project::StrokeParam::kGain, 0.5, 0.6},
                          SCase{"fade-in on/off (the stroke renders again)", Project::StrokeParam::kFadeInEnable, 1, 0}}) {
        std::vector<double> times;
        int missed = 0;
        for (int i = 0; i < 60; ++i) {
            // Let any cross-fade of the last change finish first.
            for (int k = 0; k < 24; ++k)
                backend.Pump(kBuffer);
            if (host.player)
                host.player->GetFader().OnFadeDone();
            const auto t0 = Clock::now();
            Change(project, playing, c.id, i % 2 ? c.b : c.a);
            PumpEvents();
            const bool handedOver = host.player && host.player->GetFader().IsCrossFading();
            backend.Pump(kBuffer);
            const auto t1 = Clock::now();
            missed += handedOver ? 0 : 1;
            times.push_back(Ms(t0, t1));
        }
        Row(c.what, Summary(times));
        if (missed)
            std::printf("    (%d of 60 changes were not handed over at once)\n", missed);
    }
    view->Stop();

    // 2. The GUI thread while 88 zones render in the background.
    std::printf("the GUI thread while a project of 88 zones (2 s stereo 44.1 kHz each) renders in the background\n");
    manager->NewProject(1);
    PumpEvents();
    Project::CProject& large = *manager->GetProject();
    large.SetSystemParam(Project::SystemParam::kTabFocus, Project::ParamValue::Int32(CTabBase::kPageSimple));
    std::vector<Project::CStroke*> strokes;
    for (int z = 0; z < 88; ++z)
        strokes.push_back(AddToneStroke(large, (folder / ("key" + std::to_string(z) + ".wav")).string(), 44100, 2.0,
                                    21 + z));
    large.FocusStroke(strokes[40]->GetGlobalId(), false);
    large.RefreshAll();
    PumpEvents();
    for (Project::CStroke* s : strokes)
        cache->GetStroke(large, *s); // what the pages and the cache hooks ask for as strokes come in
    VAudio::CStrokeRenderer& renderer = cache->GetRenderer();
    std::vector<double> ticks, syncs;
    const auto start = Clock::now();
    int tick = 0;
    auto unfinished = [&] {
        for (const auto& job : renderer.GetJobs())
            if (job.IsUnfinished())
                return true;
        return false;
    };
    while (unfinished() && tick < 100000) {
        const auto t0 = Clock::now();
        renderer.Notify();
        ticks.push_back(Ms(t0, Clock::now()));
        // Now and then the user changes the focused sample meanwhile.
        if (++tick % 40 == 0) {
            const auto s0 = Clock::now();
            Change(large, strokes[40], Project::StrokeParam::kFadeInEnable, (tick / 40) % 2);
            PumpEvents();
            syncs.push_back(Ms(s0, Clock::now()));
        }
    }
    std::printf("  %zu ticks of at most 16384 frames, %.0f ms of work in all\n", ticks.size(),
                Ms(start, Clock::now()));
    Row("one renderer tick (the GUI thread's stall)", Summary(ticks));
    if (!syncs.empty())
        Row("a setting change's sync while rendering", Summary(syncs));

    // 3. Opening a project whose media is a 1.9 GB file.
    constexpr uint64_t kLongBytes = 1900000000ull / 6 * 6;
    const std::string longPath = (folder / "long.wav").string();
    VeskBench::WriteSparse24BitWav(longPath, kLongBytes, 48000);
    manager->NewProject(1);
    PumpEvents();
    Project::CProject& withLong = *manager->GetProject();
    withLong.SetSystemParam(Project::SystemParam::kTabFocus, Project::ParamValue::Int32(CTabBase::kPageSimple));
    AddStrokeOverFile(withLong, longPath, 48000, static_cast<int>(kLongBytes / 6), 60);
    const wxString projectPath = wxString::FromUTF8((folder / "long.vsmpproj").string());
    Project::SaveProjectFile(withLong, projectPath); // the file alone: the media stays where it is
    manager->NewProject(1);
    manager->GetProject()->SetSystemParam(Project::SystemParam::kTabFocus,
                                          Project::ParamValue::Int32(CTabBase::kPageSimple));
    PumpEvents();
    std::printf("opening a project whose media is a %.2f GB 24-bit stereo WAV (%.0f minutes at 48 kHz), "
                "the simple page shown\n",
                kLongBytes / 1e9, kLongBytes / 6.0 / 48000 / 60);
    const auto o0 = Clock::now();
    const int opened = manager->Open(projectPath);
    const auto o1 = Clock::now();
    PumpEvents(); // the pages answer the opened project
    const auto o2 = Clock::now();
    // The thumbnail's points: the GUI thread goes on handling events until they are there.
    auto waiting = [&] {
        for (const auto& thumb : scene.thumbs->GetThumbs())
            if (!thumb->IsBuilt())
                return true;
        return false;
    };
    double longestPump = 0;
    while (waiting() && Ms(o0, Clock::now()) < 600000) {
        const auto p0 = Clock::now();
        PumpEvents();
        longestPump = std::max(longestPump, Ms(p0, Clock::now()));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto o3 = Clock::now();
    std::printf("  open %s: CProjectManager::Open %.1f ms, then the pages' sync %.1f ms: the GUI thread "
                "busy %.1f ms (%.1f frames)\n",
                opened == CProjectManager::kDone ? "done" : "FAILED", Ms(o0, o1), Ms(o1, o2), Ms(o0, o2),
                Ms(o0, o2) / kFrameMs);
    std::printf("  the file's thumbnail there %.1f ms after the open began; meanwhile the GUI thread's "
                "longest event round %.1f ms\n",
                Ms(o0, o3), longestPump);
    return 0;
}
