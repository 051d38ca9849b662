// The render chain over a stroke that spans a 1.9 GB WAV file (24-bit
// stereo, 48 kHz, 10 seconds of sound and then a sparse hole, so the disk
// holds a few megabytes; the file is removed at the end). Prints, step by
// step, the time, the media pool's bytes beside its cap and the peak
// resident memory of the process:
//   1. opening the stroke's chain (what selecting the stroke costs);
//   2. rendering it as the background renderer does (slices of 16384 frames
//      up to its limit of 5,952,000 output frames);
//   3. the peak of the whole source (a scan of all 1.9 GB through the pool).
// Ends with lines of the form
//   media-pool open: 0.4 ms, pool 0 MB of 2048 MB, peak RSS 20 MB
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <wx/init.h>

#include "audio/audio_stroke.h"
#include "audio/media_buffer.h"
#include "project/media_file.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/zone.h"

#include "bench_wav.h"

namespace {

constexpr int kRate = 48000;
constexpr uint64_t kDataBytes = 1900000000ull / 6 * 6; // whole 24-bit stereo frames

double PeakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

double Mb(uint64_t bytes)
{
    return bytes / (1024.0 * 1024.0);
}

std::unique_ptr<Project::CProject> StrokeOverFile(const std::string& path, int& strokeId)
{
    using namespace Project;
    auto project = std::make_unique<CProject>(wxString("bench.vsmpproj"));
    auto media = std::make_unique<CMediaFile>(wxString::FromUTF8(path), kRate);
    media->SetId(project->NewMediaId());
    const int mediaId = project->AdoptMedia(std::move(media))->GetId();
    CZone* zone = project->AdoptZone(std::make_unique<CZone>(60));
    zone->SetId(project->NewZoneId());
    zone->SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(true));
    CStroke* stroke = zone->AdoptStroke(std::make_unique<CStroke>(project->NewStrokeId()));
    const double frames = static_cast<double>(kDataBytes / 6);
    stroke->StoreParam(StrokeParam::kFileID, ParamValue::Int32(mediaId));
    stroke->StoreParam(StrokeParam::kIsEnabled, ParamValue::Bool(true));
    stroke->StoreParam(StrokeParam::kEnd, ParamValue::Double(frames));
    stroke->StoreParam(StrokeParam::kStop, ParamValue::Double(frames));
    strokeId = stroke->GetGlobalId();
    return project;
}

template <class F> double Milliseconds(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void Report(const char* step, double ms, const char* extra = "")
{
    VAudio::CMediaBufferPool& pool = VAudio::CMediaBufferPool::Get();
    std::printf("media-pool %s: %.1f ms, pool %.0f MB of %.0f MB, peak RSS %.0f MB%s\n", step, ms,
                Mb(pool.GetTotalBytes()), Mb(pool.GetByteLimit()), PeakRssMb(), extra);
}

} // namespace

int main(int argc, char** argv)
{
    wxInitializer init(argc, argv);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vesk_media_pool_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "long.wav").string();
    VeskBench::WriteSparse24BitWav(path, kDataBytes, kRate);
    struct stat st{};
    ::stat(path.c_str(), &st);
    std::printf("file: %.2f GB of 24-bit stereo at %d Hz (%.0f minutes), %.1f MB on disk\n", kDataBytes / 1e9,
                kRate, kDataBytes / 6.0 / kRate / 60.0, st.st_blocks * 512 / 1e6);
    {
        int strokeId = -1;
        auto project = StrokeOverFile(path, strokeId);
        const Project::CStroke* stroke = project->GetStroke(strokeId);
        std::unique_ptr<VAudio::CAStroke> chain;
        Report("start", 0.0);
        Report("open", Milliseconds([&] { chain = std::make_unique<VAudio::CAStroke>(*project, *stroke, "Bench"); }));
        // The background renderer's whole job: slices up to its limit.
        constexpr int kSlice = 16384;
        constexpr int kRenderLimit = 5952000;
        std::vector<float> out(2 * kSlice);
        const double render = Milliseconds([&] {
            chain->Begin(-1, 0);
            for (int done = 0; done < kRenderLimit; done += kSlice)
                chain->Read(std::min(kSlice, kRenderLimit - done), out.data());
        });
        char extra[96];
        std::snprintf(extra, sizeof extra, ", chain caches %.0f MB", Mb(static_cast<uint64_t>(chain->GetCacheBytes())));
        Report("render", render, extra);
        float peak = 0.0f;
        const double scan = Milliseconds([&] { peak = chain->GetSourcePeak(); });
        std::snprintf(extra, sizeof extra, ", source peak %.3f", peak);
        Report("whole-file peak", scan, extra);
    }
    VAudio::ClearMediaBuffers();
    std::filesystem::remove_all(folder);
    return 0;
}
