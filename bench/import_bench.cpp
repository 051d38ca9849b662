// The import job over a folder of 88 one-second stereo 48 kHz/24-bit files,
// one plucked note per key from A0 to C8, into a new project each run:
// - by name: files named "Piano_A0.wav" ... imported file by file (mode 3);
// - by pitch: files without a note in the name, analysed, their pitch
//   estimated and placed (mode 4).
// Files per second and times real time (seconds of audio per second), then
// the time of the pitch import split into the sample detection and the
// pitch estimation that the importer runs for every file.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/init.h>

#include "bench_timing.h"
#include "import/import_job.h"
#include "import/importer_audio.h"
#include "import/sample_detection.h"
#include "import_fixtures.h"
#include "kestor/audiofile/audio_file_reader.h"
#include "kestor/product/note_names.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "tones.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFirstKey = 21; // A0
constexpr int kFiles = 88;
constexpr int kRate = 48000;
constexpr double kSecondsPerFile = 1.0;

struct SFolders {
    fs::path root;
    fs::path named;
    fs::path unnamed;
    SFolders()
    {
        root = fs::temp_directory_path() / ("vesk-import-bench-" + std::to_string(getpid()));
        named = root / "named";
        unnamed = root / "unnamed";
        fs::create_directories(named);
        fs::create_directories(unnamed);
        for (int i = 0; i < kFiles; ++i) {
            const int key = kFirstKey + i;
            const std::vector<float> mono =
                PitchTones::Tone(PitchTones::EWave::kPluck, PitchTones::KeyFrequency(key), kRate,
                                 static_cast<int>(kRate * kSecondsPerFile));
            std::vector<float> stereo(mono.size() * 2);
            for (size_t f = 0; f < mono.size(); ++f)
                stereo[2 * f] = stereo[2 * f + 1] = mono[f];
            const std::string note = Kestor::Product::NoteName(key).ToStdString();
            ImportFixtures::WriteWav(named / ("Piano_" + note + ".wav"), kRate, 2, 24, stereo);
            char name[32];
            std::snprintf(name, sizeof name, "take%02d.wav", i);
            ImportFixtures::WriteWav(unnamed / name, kRate, 2, 24, stereo);
        }
    }
    ~SFolders() { fs::remove_all(root); }
};

SFolders& Folders()
{
    static SFolders folders;
    return folders;
}

ImportSettings ByName()
{
    ImportSettings s;
    s.mode = 3;
    s.importerType = 0;
    s.parseNames = true;
    return s;
}

ImportSettings ByPitch()
{
    ImportSettings s;
    s.mode = 4;
    s.importerType = 0;
    s.estimatePitch = true;
    return s;
}

// One whole import into a new project; the number of strokes made.
int ImportOnce(const ImportSettings& settings, const fs::path& folder)
{
    Project::CProject project(wxString::FromUTF8((Folders().root / "bench.vsmpproj").string()));
    {
        Project::CSyncScope scope(&project);
        CImportJob job(settings, nullptr);
        job.RunFolder(wxString::FromUTF8(folder.string()), project);
    }
    return project.GetStrokeCount();
}

void Counters(benchmark::State& state)
{
    state.counters["files_per_s"] = benchmark::Counter(kFiles, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["x_realtime"] =
        benchmark::Counter(kFiles * kSecondsPerFile, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ImportByName(benchmark::State& state)
{
    const fs::path folder = Folders().named;
    for (auto _ : state)
        benchmark::DoNotOptimize(ImportOnce(ByName(), folder));
    Counters(state);
}
BENCHMARK(BM_ImportByName)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportByPitch(benchmark::State& state)
{
    const fs::path folder = Folders().unnamed;
    for (auto _ : state)
        benchmark::DoNotOptimize(ImportOnce(ByPitch(), folder));
    Counters(state);
}
BENCHMARK(BM_ImportByPitch)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<wxString> UnnamedFiles()
{
    std::vector<wxString> files;
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "take%02d.wav", i);
        files.push_back(wxString::FromUTF8((Folders().unnamed / name).string()));
    }
    return files;
}

// The detection the audio importer runs on every file of the pitch import:
// the multi-sample segmentation (automatic, then at the measured floor), the
// single region, and the bounds.
std::vector<ImportCandidate> DetectAll(const std::vector<wxString>& files)
{
    const ImportSettings settings = ByPitch();
    std::vector<ImportCandidate> all;
    for (const wxString& path : files) {
        CAudioFileReader reader(path);
        std::vector<ImportCandidate> found;
        float threshold = 0.0f;
        segmentByLevel(reader, settings, found, threshold);
        if (!found.empty()) {
            found.clear();
            segmentByLevel(reader, settings, found, threshold);
        }
        found.clear();
        detectSoundRegions(reader, settings, true, found);
        all.insert(all.end(), found.begin(), found.end());
    }
    return all;
}

void Shares()
{
    const std::vector<wxString> files = UnnamedFiles();
    const double total = BenchTiming::SecondsPerRun([] { ImportOnce(ByPitch(), Folders().unnamed); }, 1.0, 2);
    const double byName = BenchTiming::SecondsPerRun([] { ImportOnce(ByName(), Folders().named); }, 1.0, 2);
    const std::vector<ImportCandidate> found = DetectAll(files);
    const double detection = BenchTiming::SecondsPerRun([&] { DetectAll(files); }, 1.0, 2);
    int placed = 0;
    const double pitch = BenchTiming::SecondsPerRun(
        [&] {
            std::vector<ImportCandidate> c = found;
            CImporterAudio::estimatePitches(c, 10);
            placed = 0;
            for (const ImportCandidate& x : c)
                placed += x.hasNote ? 1 : 0;
        },
        1.0, 2);
    const double audio = kFiles * kSecondsPerFile;
    std::printf("\nImport of %d files of %.1f s, stereo %d Hz, 24 bit\n", kFiles, kSecondsPerFile, kRate);
    std::printf("%-10s %10s %12s %12s\n", "import", "ms", "files/s", "x realtime");
    std::printf("%-10s %10.1f %12.1f %12.1f\n", "by name", byName * 1e3, kFiles / byName, audio / byName);
    std::printf("%-10s %10.1f %12.1f %12.1f\n", "by pitch", total * 1e3, kFiles / total, audio / total);
    std::printf("of the pitch import: detection %.1f ms (%.0f %%), pitch estimation %.1f ms (%.0f %%), "
                "the rest (media, strokes, placement) %.1f ms (%.0f %%); notes found %d of %zu\n",
                detection * 1e3, 100 * detection / total, pitch * 1e3, 100 * pitch / total,
                (total - detection - pitch) * 1e3, 100 * (total - detection - pitch) / total, placed,
                found.size());
}

} // namespace

int main(int argc, char** argv)
{
    wxInitializer wx;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Shares();
    return 0;
}
