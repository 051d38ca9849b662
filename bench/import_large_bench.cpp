// The import of one long recording by pitch (stereo, 48 kHz, 24 bits; 1.9 GB
// by default, VESK_IMPORT_MB megabytes else): ten seconds of a tone and then
// silence, written sparse so that the disk holds a few megabytes and the
// reads come from memory. Counters: the seconds of the import, and the read
// calls the process makes during it (from /proc/self/io) with the bytes they
// bring and the bytes per call: a reader that asks for small pieces makes
// the system do one call per piece.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <wx/init.h>

#include "bench_wav.h"
#include "import/import_job.h"
#include "project/project.h"
#include "project/sync_scope.h"

namespace {

// The read calls and bytes read of this process so far.
struct SReads {
    int64_t calls = 0;
    int64_t bytes = 0;
    static SReads Now()
    {
        SReads r;
        std::ifstream io("/proc/self/io");
        std::string key;
        int64_t value = 0;
        while (io >> key >> value) {
            if (key == "syscr:")
                r.calls = value;
            else if (key == "rchar:")
                r.bytes = value;
        }
        return r;
    }
};

void BM_ImportLargeRecording(benchmark::State& state)
{
    static wxInitializer initializer;
    const char* mb = std::getenv("VESK_IMPORT_MB");
    const uint64_t bytes = (mb ? std::strtoull(mb, nullptr, 10) : 1900) * 1000000 / 6 * 6;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vesk_import_large_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    VeskBench::WriteSparse24BitWav((dir / "Take 1.wav").string(), bytes, 48000);
    ImportSettings settings;
    settings.mode = 4;
    settings.importerType = 0;
    settings.estimatePitch = true;
    int strokes = 0;
    SReads reads;
    for (auto _ : state) {
        Project::CProject project(wxString::FromUTF8((dir / "bench.vsmpproj").string()));
        const SReads before = SReads::Now();
        {
            Project::CSyncScope scope(&project);
            CImportJob job(settings, nullptr);
            job.RunFolder(wxString::FromUTF8(dir.string()), project);
        }
        const SReads after = SReads::Now();
        reads.calls = after.calls - before.calls;
        reads.bytes = after.bytes - before.bytes;
        strokes = project.GetStrokeCount();
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    state.counters["file_MB"] = static_cast<double>(bytes + 44) / 1e6;
    state.counters["strokes"] = strokes;
    state.counters["read_calls"] = static_cast<double>(reads.calls);
    state.counters["read_MB"] = static_cast<double>(reads.bytes) / 1e6;
    state.counters["KB_per_read"] =
        reads.calls > 0 ? static_cast<double>(reads.bytes) / reads.calls / 1e3 : 0;
}
BENCHMARK(BM_ImportLargeRecording)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
