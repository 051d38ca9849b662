// Sample detection over the folder of 88 files: reading alone (the floor
// every pass stands on), the regions against the fixed threshold, and the
// two level segmentations of a multi-sample analysis, each with the bounds.
#include <vector>

#include <benchmark/benchmark.h>

#include "import/sample_detection.h"
#include "import_bench_files.h"
#include "kestor/audiofile/audio_file_reader.h"

namespace {

using ImportBench::Folder;

// Every frame of every file read as integers in 50 ms blocks, nothing more.
void BM_ImportReadBlocks(benchmark::State& state)
{
    const auto& paths = Folder().Paths();
    std::vector<int32_t> block(static_cast<size_t>(ImportBench::kRate / 20 * ImportBench::kChannels));
    for (auto _ : state) {
        int64_t frames = 0;
        for (const wxString& path : paths) {
            CAudioFileReader reader(path);
            int64_t n = 0;
            while ((n = reader.ReadIntFrames(block.data(), ImportBench::kRate / 20)) > 0)
                frames += n;
        }
        benchmark::DoNotOptimize(frames);
    }
    ImportBench::SetFolderCounters(state);
}
BENCHMARK(BM_ImportReadBlocks)->Unit(benchmark::kMillisecond);

// Runs the analysis over every file of the folder, each opened afresh.
template <class TAnalyse> void OverFolder(benchmark::State& state, TAnalyse analyse)
{
    const auto& paths = Folder().Paths();
    const ImportSettings settings;
    for (auto _ : state) {
        for (const wxString& path : paths) {
            CAudioFileReader reader(path);
            std::vector<ImportCandidate> found;
            analyse(reader, settings, found);
            finalizeBounds(settings, reader, found);
            benchmark::DoNotOptimize(found.data());
        }
    }
    ImportBench::SetFolderCounters(state);
}

// One region per file (the single-sample analysis of modes 1 and 5).
void BM_ImportDetectSingle(benchmark::State& state)
{
    OverFolder(state, [](CAudioFileReader& reader, const ImportSettings& settings,
                         std::vector<ImportCandidate>& found) {
        detectSoundRegions(reader, settings, true, found);
    });
}
BENCHMARK(BM_ImportDetectSingle)->Unit(benchmark::kMillisecond);

// Every region of every file (the per-file import of mode 3).
void BM_ImportDetectRegions(benchmark::State& state)
{
    OverFolder(state, [](CAudioFileReader& reader, const ImportSettings& settings,
                         std::vector<ImportCandidate>& found) {
        detectSoundRegions(reader, settings, false, found);
    });
}
BENCHMARK(BM_ImportDetectRegions)->Unit(benchmark::kMillisecond);

// The multi-sample analysis: automatic threshold, then again from the
// measured floor, each with its stop refinement.
void BM_ImportSegmentByLevel(benchmark::State& state)
{
    OverFolder(state, [](CAudioFileReader& reader, const ImportSettings& settings,
                         std::vector<ImportCandidate>& found) {
        float threshold = 0.0f;
        segmentByLevel(reader, settings, found, threshold);
        if (!found.empty()) {
            found.clear();
            segmentByLevel(reader, settings, found, threshold);
        }
    });
}
BENCHMARK(BM_ImportSegmentByLevel)->Unit(benchmark::kMillisecond);

} // namespace
