// Synchronising a simulated instrument that holds 10,000 files across its
// partitions: the file manager's first reading of every partition with its
// files (time and heap memory per file) and a second reading beside it; then
// bringing the piano and sample files (the ones the local file cache keeps)
// to the computer twice, the second time served from the cache, printed
// beside the first as a ratio. The simulator spends no wire time: the
// figures are the program's own work, the saves' disk syncs included.
#include "fm_rig.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace Kestor::FileManager;
constexpr std::uint32_t FILES = 10000;
constexpr int PRODUCT = 46;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

class CQuiet : public CNullCallback {};

// A file manager on a simulated Vesk Brom 4 that holds FILES files.
struct SRig : VeskBench::CFmRig {
    explicit SRig(const std::filesystem::path& root) : CFmRig(PRODUCT, &Fill), folder(root) {}
    static void Fill(VeskSim::CFlashFamily& flash)
    {
        VeskSim::SPopulateSpec content;
        content.filesPerPartition = 2000;
        content.banks = 16;
        content.slotsPerBank = 128;
        content.payload = 512;
        content.largePayload = 32768;
        content.uniqueFiles = false;
        content.totalBlocks = 1u << 22;
        VeskSim::Populate(flash, PRODUCT, content);
        // Exactly FILES files: the surplus goes from the end.
        std::size_t total = 0;
        for (auto& p : flash.Partitions())
            total += p.files.size();
        for (auto it = flash.Partitions().rbegin(); it != flash.Partitions().rend() && total > FILES; ++it)
            while (total > FILES && !it->files.empty()) {
                it->files.erase(std::prev(it->files.end()));
                --total;
            }
    }
    bool Connect()
    {
        SCacheSettings settings;
        settings.cacheEnabled = true;
        settings.cacheFolder = wxString((folder / "cache").string());
        settings.cacheSizeLimit = 4096;
        return CFmRig::Connect(settings, quiet, false);
    }
    std::uint32_t Sync()
    {
        fm->RefreshAll();
        RunQueue();
        std::uint32_t files = 0;
        for (std::uint32_t i = 0; i < fm->GetPartitionCount(); ++i)
            files += fm->GetPartition(i)->GetFileCount();
        return files;
    }
    // Every file of the partitions the cache keeps into the folder, a
    // sub-folder per partition and bank; the number of files and their bytes.
    std::uint32_t UploadCached(const std::filesystem::path& target, std::uint64_t& bytes)
    {
        bytes = 0;
        std::filesystem::remove_all(target);
        std::filesystem::create_directories(target);
        std::uint32_t files = 0;
        for (std::uint32_t i = 0; i < fm->GetPartitionCount(); ++i) {
            const CPartition* p = fm->GetPartition(i);
            if (!p->GetFlag(CPartition::FLAG_CACHED))
                continue;
            LocationList all;
            for (const auto& [l, f] : p->GetFileMap()) {
                all.push_back(l);
                bytes += f->meta.GetSize();
            }
            if (all.empty())
                continue;
            if (fm->Upload(all, 1, wxString(target.string())) != 0)
                return 0;
            RunQueue();
            files += static_cast<std::uint32_t>(all.size());
        }
        return files;
    }

    std::filesystem::path folder;
    CQuiet quiet;
};

void BM_Synchronise10000Files(benchmark::State& state)
{
    VeskBench::EnsureWx();
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("vesk-bench-filemanager-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    for (auto _ : state) {
        SRig rig(root);
        if (!rig.Connect()) {
            state.SkipWithError("no partition list");
            break;
        }
        const std::size_t heapBefore = HeapInUse();
        auto start = std::chrono::steady_clock::now();
        const std::uint32_t files = rig.Sync();
        const double sync = Seconds(start);
        const std::size_t heapAfter = HeapInUse();
        if (files != FILES) {
            state.SkipWithError("not every file was listed");
            break;
        }
        start = std::chrono::steady_clock::now();
        rig.Sync();
        const double again = Seconds(start);
        start = std::chrono::steady_clock::now();
        std::uint64_t bytes = 0;
        const std::uint32_t copied = rig.UploadCached(root / "up", bytes);
        const double upload = Seconds(start);
        start = std::chrono::steady_clock::now();
        const std::uint32_t again2 = rig.UploadCached(root / "up", bytes);
        const double fromCache = Seconds(start);
        if (copied == 0 || again2 != copied) {
            state.SkipWithError("an upload was refused");
            break;
        }
        state.counters["files"] = files;
        state.counters["sync_us_per_file"] = sync / files * 1e6;
        state.counters["sync_heap_bytes_per_file"] =
            static_cast<double>(heapAfter > heapBefore ? heapAfter - heapBefore : 0) / files;
        state.counters["resync_over_sync"] = again / sync;
        state.counters["cached_files"] = copied;
        state.counters["copy_us_per_file"] = upload / copied * 1e6;
        state.counters["copy_from_cache_us_per_file"] = fromCache / copied * 1e6;
        state.counters["from_cache_over_first"] = fromCache / upload;
        // The simulator moves data in no time; over an instrument's link the
        // first copy also waits for the wire, at the queue's default upload
        // rate (442 KiB/s) until one is measured.
        const double wire = static_cast<double>(bytes) / 1024.0 / Queue::CProgress::DEFAULT_RATES[0];
        state.counters["copy_with_wire_us_per_file"] = (upload + wire) / copied * 1e6;
        state.counters["from_cache_over_first_with_wire"] = fromCache / (upload + wire);
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_Synchronise10000Files)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
