// The view in a frame over the project manager, on the scripted sound card:
// 1. the time from a stroke setting's change to the first buffer at the
//    card's output that carries the changed sound (the project's sync, the
//    stroke cache's re-render of the first slice, the player's hand-over, one
//    256-frame buffer), for a level change and for a change that re-renders
//    the stroke;
// 2. the GUI thread's longest stall while an 88-zone project renders in the
//    background: the longest single tick of the stroke renderer (16384
//    frames), and the sync of a setting change made while it renders.
// Both as ratios of a 16.7 ms display frame. Timers are fired here, so the
// figures are the work done, not the timer intervals. Needs a display
// (bench/run.sh starts it under xvfb-run when there is none).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/stroke_fader.h"
#include "bench_wav.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "wx_view_bench_support.h"

namespace {

using VeskBench::Pump;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr double kFrameMs = 1000.0 / 60.0;
constexpr int kBuffer = 256;

double Ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// A stroke over a whole stereo file of a tone, on its own zone at the key.
Project::CStroke* AddStroke(Project::CProject& p, const std::string& path, int rate, double seconds, int key)
{
    const int frames = static_cast<int>(rate * seconds);
    std::vector<float> s(2 * static_cast<size_t>(frames));
    const double step = 2 * M_PI * 440.0 * std::pow(2.0, (key - 69) / 12.0) / rate;
    for (int i = 0; i < frames; ++i)
        s[2 * i] = s[2 * i + 1] = static_cast<float>(0.4 * std::sin(step * i));
    VeskBench::WriteFloatWav(path, rate, s);
    Project::CStroke* stroke =
        VeskBench::AddStroke(p, VeskBench::AddMedia(p, wxString::FromUTF8(path), rate), key, 0, frames);
    stroke->GetStoredParams().Set(Project::StrokeParam::kFadeInLength,
                                  Project::ParamValue(stroke->GetParamDescriptor(Project::StrokeParam::kFadeInLength)
                                                          .defaultValue.GetType(),
                                                      rate));
    return stroke;
}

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
    if (!VeskBench::StartViewBench(argc, argv)) {
        std::printf("bench_view: needs a display (start it under xvfb-run)\n");
        return 0;
    }
    const fs::path folder = fs::temp_directory_path() / "vesk_view_bench";
    auto bench = std::make_unique<VeskBench::CViewBench>(folder);
    Kestor::Audio::CTestAudioBackend& backend = bench->backend;
    VeskBench::CBenchHost& host = bench->host;
    CView* view = bench->view;
    std::unique_ptr<CProjectManager>& manager = bench->manager;
    const std::unique_ptr<VAudio::CStrokeCache>& cache = bench->cache;
    Project::CProject& project = *manager->GetProject();
    project.SetSystemParam(Project::SystemParam::kTabFocus, Project::ParamValue::Int32(CTabBase::kPageSimple));

    // 1. Change to sound.
    std::printf("bench_view: a 16.7 ms display frame is the unit\n");
    std::printf("change of a playing stroke's setting to the first buffer at the card's output "
                "(plus the card's own buffer period, 5.3 ms at 256 frames)\n");
    Project::CStroke* playing = AddStroke(project, (folder / "play.wav").string(), 48000, 30.0, 60);
    project.FocusStroke(playing->GetGlobalId(), false);
    project.RefreshAll();
    Pump();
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
            Pump();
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
    Pump();
    Project::CProject& large = *manager->GetProject();
    large.SetSystemParam(Project::SystemParam::kTabFocus, Project::ParamValue::Int32(CTabBase::kPageSimple));
    std::vector<Project::CStroke*> strokes;
    for (int z = 0; z < 88; ++z)
        strokes.push_back(AddStroke(large, (folder / ("key" + std::to_string(z) + ".wav")).string(), 44100, 2.0,
                                    21 + z));
    large.FocusStroke(strokes[40]->GetGlobalId(), false);
    large.RefreshAll();
    Pump();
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
            Pump();
            syncs.push_back(Ms(s0, Clock::now()));
        }
    }
    std::printf("  %zu ticks of at most 16384 frames, %.0f ms of work in all\n", ticks.size(),
                Ms(start, Clock::now()));
    Row("one renderer tick (the GUI thread's stall)", Summary(ticks));
    if (!syncs.empty())
        Row("a setting change's sync while rendering", Summary(syncs));

    bench.reset();
    std::fflush(stdout);
    wxEntryCleanup();
    return 0;
}
