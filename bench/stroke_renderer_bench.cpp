// The background renderer's tick: one slice of 16384 output frames of a new
// stroke through the whole chain (media, resampler to 35002 Hz, equaliser,
// fades), driven by a manual timer. Each iteration renders a fresh stroke of
// 10 s to its end; the time reported is per tick, so it reads directly
// against the 25 ms between ticks (the "of_budget" counter is the share).
// Sources: 48 and 44.1 kHz stereo; "cold" empties the media pool
// first (the file is read and decoded within the ticks), "warm" keeps it.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/init.h>

#include "audio/audio_stroke.h"
#include "audio/media_buffer.h"
#include "audio/stroke_cache.h"
#include "bench_wav.h"
#include "kestor/base/manual_timer.h"
#include "project/param_tables.h"
#include "project/project.h"

namespace {

constexpr int kSeconds = 10;

// A stereo sine of kSeconds at the rate.
void WriteSine(const std::string& path, int rate)
{
    std::vector<float> s(2 * static_cast<size_t>(rate) * kSeconds);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<float>(0.5 * std::sin(0.0731 * static_cast<double>(i / 2)));
    VeskBench::WriteFloatWav(path, rate, s);
}

struct SSource {
    std::string path;
    std::unique_ptr<Project::CProject> project;
    const Project::CStroke* stroke = nullptr;
};

SSource& Source(int rate)
{
    static std::vector<std::unique_ptr<SSource>>* all = new std::vector<std::unique_ptr<SSource>>();
    const std::string name = "vesk_renderer_bench_" + std::to_string(rate) + ".wav";
    for (auto& s : *all)
        if (s->path.find(name) != std::string::npos)
            return *s;
    auto s = std::make_unique<SSource>();
    s->path = (std::filesystem::temp_directory_path() / name).string();
    const int frames = rate * kSeconds;
    WriteSine(s->path, rate);
    using namespace Project;
    s->project = std::make_unique<CProject>(wxString("bench.vsmpproj"));
    auto media = std::make_unique<CMediaFile>(wxString::FromUTF8(s->path), rate);
    media->SetId(s->project->NewMediaId());
    const int mediaId = s->project->AdoptMedia(std::move(media))->GetId();
    auto zone = std::make_unique<CZone>(60);
    zone->SetId(s->project->NewZoneId());
    zone->SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(true));
    auto stroke = std::make_unique<CStroke>(s->project->NewStrokeId());
    auto set = [&stroke](int id, double v) {
        stroke->GetStoredParams().Set(id,
                                      ParamValue(stroke->GetParamDescriptor(id).defaultValue.GetType(), v));
    };
    set(StrokeParam::kFileID, mediaId);
    set(StrokeParam::kEnd, frames);
    set(StrokeParam::kStop, frames - 1000);
    set(StrokeParam::kBegin, 0);
    set(StrokeParam::kStart, 0);
    set(StrokeParam::kFadeInEnable, 1);
    set(StrokeParam::kFadeInLength, 2000);
    set(StrokeParam::kFadeOutEnable, 1);
    set(StrokeParam::kFadeOutLength, 20000);
    s->stroke = zone->AdoptStroke(std::move(stroke));
    zone->GetStoredParams().Set(ZoneParam::kEqLowCutEnable, ParamValue::Bool(true));
    zone->GetStoredParams().Set(ZoneParam::kEqLowCutFreq, ParamValue::Double(40));
    zone->GetStoredParams().Set(ZoneParam::kEqMidEnable0, ParamValue::Bool(true));
    zone->GetStoredParams().Set(ZoneParam::kEqMidFreq0, ParamValue::Double(3000));
    zone->GetStoredParams().Set(ZoneParam::kEqMidGain0, ParamValue::Double(3));
    zone->GetStoredParams().Set(ZoneParam::kEqMidQ0, ParamValue::Double(1));
    s->project->AdoptZone(std::move(zone));
    all->push_back(std::move(s));
    return *all->back();
}

// Args: source rate, cold (1) or warm (0) media pool.
void BM_RendererTick(benchmark::State& state)
{
    SSource& source = Source(static_cast<int>(state.range(0)));
    const bool cold = state.range(1) != 0;
    int64_t ticks = 0;
    int64_t frames = 0;
    double seconds = 0;
    for (auto _ : state) {
        if (cold)
            VAudio::ClearMediaBuffers();
        Kestor::CManualTimers timers;
        VAudio::CStrokeCache cache(timers.Factory());
        Kestor::CManualTimer* manual = timers.timers.at(0);
        manual->Fire(); // the constructor's idle tick
        cache.GetStroke(*source.project, *source.stroke);
        manual->Fire(); // finds the new job
        const int total = cache.GetRenderer().GetJobs().front().total;
        const auto start = std::chrono::steady_clock::now();
        int n = 0;
        while (manual->Fire())
            ++n;
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed / n);
        ticks += n;
        frames += total;
        seconds += elapsed;
    }
    state.counters["ticks_per_stroke"] = static_cast<double>(ticks) / static_cast<double>(state.iterations());
    state.counters["of_budget_pct"] = 100.0 * seconds / static_cast<double>(ticks) / 0.025;
    state.counters["frames_per_tick"] = static_cast<double>(frames) / static_cast<double>(ticks);
    state.SetLabel(cold ? "cold pool" : "warm pool");
}
BENCHMARK(BM_RendererTick)
    ->Args({48000, 0})
    ->Args({48000, 1})
    ->Args({44100, 0})
    ->Args({44100, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    wxInitializer wx;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    VAudio::ClearMediaBuffers();
    std::filesystem::remove(Source(48000).path);
    std::filesystem::remove(Source(44100).path);
    return 0;
}
