// Save and load of a large project (88 zones of 16 strokes) through the
// project file, with the time per operation and the peak heap it needs.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/init.h>

#include "large_project.h"
#include "project/file/project_file.h"
#include "project/param_tables.h"
#include "project/project.h"

// Heap accounting: current and peak bytes, for the peak-memory counters.
namespace {
std::atomic<long long> g_current{0};
std::atomic<long long> g_peak{0};

void Account(long long delta)
{
    const long long now = g_current.fetch_add(delta) + delta;
    long long peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}
} // namespace

void* operator new(std::size_t size)
{
    void* p = std::malloc(size + 16);
    if (!p)
        throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = size;
    Account(static_cast<long long>(size));
    return static_cast<char*>(p) + 16;
}

void operator delete(void* p) noexcept
{
    if (!p)
        return;
    char* base = static_cast<char*>(p) - 16;
    Account(-static_cast<long long>(*reinterpret_cast<std::size_t*>(base)));
    std::free(base);
}

void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}

namespace {

using namespace Project;

struct SFolder {
    SFolder()
    {
        char pattern[] = "/tmp/vesk_bench_XXXXXX";
        path = mkdtemp(pattern);
    }
    ~SFolder()
    {
        std::remove((path + "/large.vsmpproj").c_str());
        rmdir(path.c_str());
    }
    std::string path;
};

using BenchProject::LargeProject;

void BM_SaveLargeProject(benchmark::State& state)
{
    static wxInitializer initializer;
    SFolder folder;
    const wxString path = folder.path + "/large.vsmpproj";
    auto project = LargeProject(path, 88, 16);
    long long peak = 0;
    for (auto _ : state) {
        g_peak = g_current.load();
        const long long base = g_current.load();
        if (SaveProjectFile(*project, path) != ProjectFileError::kSuccess)
            state.SkipWithError("save failed");
        peak = std::max(peak, g_peak.load() - base);
    }
    state.counters["peak_heap_KiB"] = static_cast<double>(peak) / 1024.0;
}
BENCHMARK(BM_SaveLargeProject)->Unit(benchmark::kMillisecond);

// Load time by project size (zones of 16 strokes): it should grow linearly.
void BM_LoadLargeProject(benchmark::State& state)
{
    static wxInitializer initializer;
    SFolder folder;
    const wxString path = folder.path + "/large.vsmpproj";
    {
        auto project = LargeProject(path, static_cast<int>(state.range(0)), 16);
        SaveProjectFile(*project, path);
    }
    // The first load of each size, before any warm-up (the case of opening a project,
    // but in a process that has just saved it; bench/project_load.sh loads in fresh processes).
    static std::map<std::int64_t, double> firstLoad;
    if (!firstLoad.count(state.range(0))) {
        const auto start = std::chrono::steady_clock::now();
        ProjectFileError error = ProjectFileError::kSuccess;
        auto loaded = LoadProjectFile(path, error);
        firstLoad[state.range(0)] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["first_load_ms"] = firstLoad[state.range(0)];
    long long peak = 0;
    for (auto _ : state) {
        g_peak = g_current.load();
        const long long base = g_current.load();
        ProjectFileError error = ProjectFileError::kSuccess;
        auto loaded = LoadProjectFile(path, error);
        if (!loaded)
            state.SkipWithError("load failed");
        peak = std::max(peak, g_peak.load() - base);
        benchmark::DoNotOptimize(loaded.get());
    }
    state.counters["peak_heap_KiB"] = static_cast<double>(peak) / 1024.0;
    state.counters["zones"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_LoadLargeProject)->Arg(22)->Arg(88)->Arg(176)->Arg(352)->Unit(benchmark::kMillisecond);

} // namespace

// Every stroke, its zone and its media file found by id, as a view does when
// it walks the project: the lookups go through the project's id maps.
void BM_LookupEveryStroke(benchmark::State& state)
{
    static wxInitializer initializer;
    auto project = LargeProject("lookups.vsmpproj", static_cast<int>(state.range(0)), 16);
    std::vector<int> ids;
    for (const auto& z : project->GetZones())
        for (const auto& s : z->GetStrokes())
            ids.push_back(s->GetGlobalId());
    for (auto _ : state) {
        long found = 0;
        for (int id : ids) {
            const CStroke* stroke = project->GetStroke(id);
            found += project->GetZoneOfStroke(id) != nullptr;
            found += project->GetMedia(stroke->GetParam(StrokeParam::kFileID).AsInt()) != nullptr;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["lookups"] = static_cast<double>(3 * ids.size());
}
BENCHMARK(BM_LookupEveryStroke)->Arg(22)->Arg(88)->Arg(352)->Unit(benchmark::kMicrosecond);

// One lookup after each change of ids: every lookup rebuilds the maps (the
// cost an edit adds to its first lookup).
void BM_LookupAfterAChange(benchmark::State& state)
{
    static wxInitializer initializer;
    auto project = LargeProject("lookups.vsmpproj", static_cast<int>(state.range(0)), 16);
    CStroke* stroke = project->GetZones().front()->GetStrokeAt(0);
    const int id = stroke->GetGlobalId();
    for (auto _ : state) {
        stroke->SetGlobalId(id);
        benchmark::DoNotOptimize(project->GetStroke(id));
    }
}
BENCHMARK(BM_LookupAfterAChange)->Arg(22)->Arg(88)->Arg(352)->Unit(benchmark::kMicrosecond);
