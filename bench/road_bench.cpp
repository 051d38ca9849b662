// Seconds per stage of the main road, for the twelve recordings of the
// integration test and for 88 one-second recordings (a whole keyboard):
// import of the folder with the import job, save and reopen of the project,
// render of every stroke, encode on all worker threads, download to the
// simulated instrument, upload back, and decode of the uploaded copy. The
// simulator spends no wire time: the transfer figures are the protocol
// layers' own work. The label names the slowest stage. Then the generate
// of 88 recordings as a musician makes them (one second each, stereo,
// 24 bits, 48 kHz) on 1 to 8 threads (BM_Generate).
#include "road.h"

#include "audio/media_buffer.h"
#include "bench_stats.h"
#include "phase_clock.h"
#include "project/project.h"
#include "wx_bench_support.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <unistd.h>

namespace {

// A fresh folder under the system's temporary folder, removed with the object.
struct SScratch {
    SScratch()
    {
        static std::atomic<int> counter{0};
        path = std::filesystem::temp_directory_path() /
               ("vesk_road_bench_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(path);
    }
    ~SScratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

void BM_Road(benchmark::State& state)
{
    VeskBench::EnsureWx();
    const int count = static_cast<int>(state.range(0));
    const std::vector<Road::SRecording> recordings =
        count == 12 ? Road::TwelveRecordings() : Road::KeyboardRecordings(count);
    double audioSeconds = 0;
    for (const Road::SRecording& r : recordings)
        audioSeconds += static_cast<double>(r.frames) / r.rate;

    Road::StageSeconds seconds{};
    double libraryBytes = 0;
    // The first round warms up (the first use of every layer in the process)
    // and is not counted.
    int rounds = 0;
    for (auto _ : state) {
        const bool counted = rounds++ > 0;
        state.PauseTiming();
        VAudio::ClearMediaBuffers();
        SScratch dir;
        Road::CTimedRoad road(recordings, dir.path);
        if (!road.IsReady()) {
            state.SkipWithError("the simulated instrument did not open");
            return;
        }
        state.ResumeTiming();
        Road::StageSeconds round{};
        const std::string failed = road.Run(round);
        if (!failed.empty()) {
            state.SkipWithError(("a stage failed: " + failed).c_str());
            return;
        }
        for (std::size_t i = 0; i < seconds.size(); ++i)
            seconds[i] += counted ? round[i] : 0.0;
        libraryBytes = static_cast<double>(road.GetLibraryBytes());
    }
    std::size_t slowest = 0;
    for (std::size_t i = 0; i < Road::kStageNames.size(); ++i) {
        state.counters[std::to_string(i + 1) + "_" + Road::kStageNames[i] + "_s"] =
            seconds[i] / std::max(1, rounds - 1);
        if (seconds[i] > seconds[slowest])
            slowest = i;
    }
    state.counters["audio_s"] = audioSeconds;
    state.counters["library_MB"] = libraryBytes / 1048576.0;
    state.SetLabel(std::string("slowest: ") + Road::kStageNames[slowest]);
}

BENCHMARK(BM_Road)->Arg(12)->Arg(88)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

// Generate (render and encode) of 88 recordings as a musician makes them:
// one second each, stereo, 24 bits, 48 kHz, heavier than the mixed formats
// of the road above (every recording two channels resampled from 48 kHz).
// On 1, 2, 4 and 8 threads (ROAD_THREADS, e.g. "1,8", picks others): the
// project is imported and saved once; every round renders and encodes it on
// each thread count in turns (the order rotating). Counters: the median
// seconds of render, encode and both per thread count, and the speed-up of
// generate against one thread with its spread. Beside them, figures that a
// busy machine hardly spoils (phase_clock.h): per thread count n > 1 the
// serial part of generate (CPU of the GUI thread, which makes the strokes'
// handles and writes the file, and the disk waits) against all its work (CPU
// of every thread and the disk waits): its share s, and the speed-up
// 1 / (s + (1 - s) / n) it allows. The scratch folder is made under TMPDIR:
// TMPDIR=/dev/shm (tmpfs) leaves the disk, which the encode's sync waits for,
// out of the figures.
void BM_Generate(benchmark::State& state)
{
    using PhaseClock::SPhase;
    using PhaseClock::SStamp;
    VeskBench::EnsureWx();
    const std::vector<Road::SRecording> recordings = Road::StudioRecordings(88);
    Kestor::Codec::SFormat format;
    wxString extension;
    if (!Road::OutputFormatOfProduct(Road::kProductId, format, extension)) {
        state.SkipWithError("the model takes no sample library");
        return;
    }
    SScratch dir;
    const auto folder = dir.path / "Recordings";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(dir.path / "Grand encoded");
    Road::WriteRecordings(folder, recordings);
    auto project = std::make_unique<Project::CProject>(Road::Wx(dir.path / "Grand.vsmpproj"));
    if (Road::ImportFolder(folder, *project) != 0) {
        state.SkipWithError("the import failed");
        return;
    }
    const std::vector<int> counts = PhaseClock::ThreadCounts("ROAD_THREADS");
    std::map<int, std::vector<double>> render, encode, total, serial, work, share, renderGui, encodeGui, diskWait;
    int round = 0;
    for (auto _ : state) {
        for (std::size_t k = 0; k < counts.size(); ++k) {
            const int threads = counts[(k + static_cast<std::size_t>(round)) % counts.size()];
            VAudio::ClearMediaBuffers(); // every generate reads its recordings
            Road::CGenerate generate(format, *project, dir.path / "Grand encoded" / "Grand");
            const SStamp begun = SStamp::Now();
            const int rendered = generate.Render(threads);
            const SStamp rendered_at = SStamp::Now();
            const int encoded = generate.Encode(threads);
            const SStamp ended = SStamp::Now();
            if (rendered != 0 || encoded != 0) {
                state.SkipWithError("generate failed");
                return;
            }
            if (round > 0) { // the first round warms up
                const SPhase r = SPhase::Between(begun, rendered_at);
                const SPhase e = SPhase::Between(rendered_at, ended);
                render[threads].push_back(r.wall);
                encode[threads].push_back(e.wall);
                total[threads].push_back(r.wall + e.wall);
                const double disk = r.fsync + r.writeBack + e.fsync + e.writeBack;
                const double serialPart = r.gui + e.gui + disk;
                const double allWork = r.gui + r.others + e.gui + e.others + disk;
                serial[threads].push_back(serialPart);
                renderGui[threads].push_back(r.gui);
                encodeGui[threads].push_back(e.gui);
                diskWait[threads].push_back(disk);
                work[threads].push_back(allWork);
                share[threads].push_back(allWork > 0 ? serialPart / allWork : 0);
            }
        }
        ++round;
    }
    state.SetLabel("88 x 1 s, stereo, 24-bit, 48 kHz");
    for (int threads : counts) {
        const std::string t = std::to_string(threads);
        state.counters["render_s_" + t] = BenchStats::Median(render[threads]);
        state.counters["encode_s_" + t] = BenchStats::Median(encode[threads]);
        state.counters["generate_s_" + t] = BenchStats::Median(total[threads]);
        const std::vector<double> speedups = BenchStats::Ratios(total[counts.front()], total[threads]);
        state.counters["speedup_" + t] =
            BenchStats::Median(total[counts.front()]) / BenchStats::Median(total[threads]);
        state.counters["speedup_lowest_" + t] = BenchStats::Lowest(speedups);
        state.counters["speedup_highest_" + t] = BenchStats::Highest(speedups);
        if (threads > 1) { // on one thread the GUI thread renders: serial and parallel are not told apart
            const double s = BenchStats::Median(share[threads]);
            state.counters["serial_cpu_s_" + t] = BenchStats::Median(serial[threads]);
            state.counters["serial_render_gui_s_" + t] = BenchStats::Median(renderGui[threads]);
            state.counters["serial_encode_gui_s_" + t] = BenchStats::Median(encodeGui[threads]);
            state.counters["serial_disk_s_" + t] = BenchStats::Median(diskWait[threads]);
            state.counters["work_cpu_s_" + t] = BenchStats::Median(work[threads]);
            state.counters["serial_share_" + t] = s;
            state.counters["allows_" + t] = 1.0 / (s + (1 - s) / threads);
            state.counters["allows_at_8_from_" + t] = 1.0 / (s + (1 - s) / 8);
        }
    }
}

BENCHMARK(BM_Generate)->Unit(benchmark::kSecond)->Iterations(6)->UseRealTime();

} // namespace
