// The whole import job over the folder of 88 files, into a new project each
// run: by name (the trailing key number of "Pluck 21.wav" ..., file by file,
// mode 3) and by pitch (analysed, pitch estimated and placed, mode 4). Files
// per second and times real time; the pitch import also reports the shares
// of its time that the sample detection and the pitch estimation take (the
// same steps the importer runs on every file, timed on their own).
#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/init.h>

#include "import/import_job.h"
#include "import/importer_audio.h"
#include "import/sample_detection.h"
#include "import_bench_files.h"
#include "kestor/audiofile/audio_file_reader.h"
#include "project/project.h"
#include "project/sync_scope.h"

namespace {

using ImportBench::Folder;
using Clock = std::chrono::steady_clock;

ImportSettings ByName()
{
    ImportSettings s;
    s.mode = 3;
    s.importerType = 0;
    s.parseNames = true;
    s.nameScheme = 1;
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

// One whole import into a new project, in one change scope; the strokes made.
int ImportOnce(const ImportSettings& settings)
{
    static wxInitializer initializer;
    Project::CProject project(Folder().Folder() + "/bench.vsmpproj");
    {
        Project::CSyncScope scope(&project);
        CImportJob job(settings, nullptr);
        job.RunFolder(Folder().Folder(), project);
    }
    return project.GetStrokeCount();
}

void BM_ImportJobByName(benchmark::State& state)
{
    Folder(); // written before the clock runs
    int strokes = 0;
    for (auto _ : state)
        strokes = ImportOnce(ByName());
    state.counters["strokes"] = strokes;
    ImportBench::SetFolderCounters(state);
}
BENCHMARK(BM_ImportJobByName)->Unit(benchmark::kMillisecond)->UseRealTime();

// The detection of the pitch import on every file: the multi-sample
// segmentation (automatic, then from the measured floor) and the single
// region that a file of one note falls back to.
std::vector<ImportCandidate> DetectAll()
{
    const ImportSettings settings = ByPitch();
    std::vector<ImportCandidate> all;
    for (const wxString& path : Folder().Paths()) {
        CAudioFileReader reader(path);
        std::vector<ImportCandidate> found;
        CImporterAudio::segmentRecording(reader, settings, found);
        found.clear();
        detectSoundRegions(reader, settings, true, found);
        finalizeBounds(settings, reader, found);
        all.insert(all.end(), found.begin(), found.end());
    }
    return all;
}

// The pitch estimation of the detected candidates, one reader per file (the
// candidates of a file come together).
void EstimateAll(std::vector<ImportCandidate>& found)
{
    for (auto first = found.begin(); first != found.end();) {
        auto last =
            std::find_if(first, found.end(), [&](const ImportCandidate& c) { return c.path != first->path; });
        std::vector<ImportCandidate> ofFile(first, last);
        CAudioFileReader reader(first->path);
        CImporterAudio::estimatePitches(reader, ofFile, 10);
        first = std::copy(ofFile.begin(), ofFile.end(), first);
    }
}

double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

void BM_ImportJobByPitch(benchmark::State& state)
{
    Folder();
    double whole = 0, detection = 0, pitch = 0;
    int strokes = 0, notes = 0;
    for (auto _ : state) {
        Clock::time_point t = Clock::now();
        strokes = ImportOnce(ByPitch());
        whole += Seconds(t);
        // The shares, outside the measured time.
        state.PauseTiming();
        t = Clock::now();
        std::vector<ImportCandidate> found = DetectAll();
        detection += Seconds(t);
        t = Clock::now();
        EstimateAll(found);
        pitch += Seconds(t);
        notes = 0;
        for (const ImportCandidate& c : found)
            notes += c.hasNote ? 1 : 0;
        state.ResumeTiming();
    }
    state.counters["strokes"] = strokes;
    state.counters["notes"] = notes;
    state.counters["detect_pct"] = 100 * detection / whole;
    state.counters["pitch_pct"] = 100 * pitch / whole;
    ImportBench::SetFolderCounters(state);
}
BENCHMARK(BM_ImportJobByPitch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

} // namespace
