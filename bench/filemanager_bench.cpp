// Synchronising a simulated instrument that holds 10,000 files across its
// partitions: the file manager's first reading of every partition with its
// files (time and heap memory per file) and a second reading beside it; then
// bringing the piano and sample files (the ones the local file cache keeps)
// to the computer twice, the second time served from the cache, printed
// beside the first as a ratio. The simulator spends no wire time: the
// figures are the program's own work, the saves' disk syncs included.
#include "kestor/base/manual_timer.h"
#include "kestor/filemanager/file_manager.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_factory.h"
#include "kestor/product/product_registry.h"
#include "kestor/usb/port_usb.h"
#include "kestor/usb/usb_factory.h"
#include "sim_backend.h"
#include "sim_content.h"
#include "sim_instrument.h"

#include "wx_bench_support.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <wx/app.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

using namespace Kestor::FileManager;
constexpr std::uint32_t FILES = 10000;
constexpr int PRODUCT = 46;

void Pump()
{
    while (wxTheApp->HasPendingEvents())
        wxTheApp->ProcessPendingEvents();
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

class CQuiet : public CNullCallback {};

class CNames : public Kestor::Product::IPartitionSource {
public:
    explicit CNames(CFileManager& fm) : m_fm(fm) {}
    std::uint32_t GetPartitionCount() const override { return m_fm.GetPartitionCount(); }
    wxString GetPartitionName(std::uint32_t index) const override { return m_fm.GetPartitionName(index); }

private:
    CFileManager& m_fm;
};

class CHack : public Hack_IFileManager {
public:
    void OnPartitionListReceived() override { listed = true; }
    void OnFileInvalidated(const SFileLocation&) override {}
    void OnPartitionInvalidated(std::int32_t) override {}
    void OnContentVersion(std::uint32_t) override {}
    bool listed = false;
};

// A file manager on a simulated Vesk Brom 4 that holds FILES files.
struct SRig {
    explicit SRig(const std::filesystem::path& root) : folder(root)
    {
        factory = std::make_unique<Kestor::USB::CFactory>(sim, VeskSim::TestSettings(), &owner, 1,
                                                          timers.Factory());
        VeskSim::SInstrumentSpec spec;
        spec.productId = PRODUCT;
        instrument = VeskSim::AddInstrument(sim, spec);
        sim.WithDevice(instrument.path, [](VeskSim::CSimDevice& d) {
            d.Firmware().KeepReceived(false);
            auto* flash =
                static_cast<VeskSim::CFlashFamily*>(d.Firmware().GetFamily(VeskSim::CFlashFamily::ID));
            VeskSim::SPopulateSpec content;
            content.filesPerPartition = 2000;
            content.banks = 16;
            content.slotsPerBank = 128;
            content.payload = 512;
            content.largePayload = 32768;
            content.uniqueFiles = false;
            content.totalBlocks = 1u << 22;
            VeskSim::Populate(*flash, PRODUCT, content);
            // Exactly FILES files: the surplus goes from the end.
            std::size_t total = 0;
            for (auto& p : flash->Partitions())
                total += p.files.size();
            for (auto it = flash->Partitions().rbegin(); it != flash->Partitions().rend() && total > FILES;
                 ++it)
                while (total > FILES && !it->files.empty()) {
                    it->files.erase(std::prev(it->files.end()));
                    --total;
                }
        });
        Pump();
        timers.timers.at(0)->Fire();
        Run();
        port = std::make_unique<Kestor::Port::CPortUSB>(factory.get(), Kestor::USB::SDeviceFilter(-2, -2),
                                                        &owner, false, portTimers.Factory());
        Run();
        Kestor::Product::CProductRegistry::Get().ReplaceCurrentProduct(
            Kestor::Product::CreateProduct(PRODUCT), PRODUCT);
        SCacheSettings settings;
        settings.cacheEnabled = true;
        settings.cacheFolder = wxString((folder / "cache").string());
        settings.cacheSizeLimit = 4096;
        fm = std::make_unique<CFileManager>(static_cast<Druvo::Port::CPortUSBBase*>(port.get()), settings,
                                            cacheTimers.Factory());
        fm->SetHack(&hack);
        fm->SetListener(&quiet);
    }
    ~SRig()
    {
        fm.reset();
        port.reset();
        factory.reset();
        Pump();
        Kestor::Product::CProductRegistry::Get().Reset();
    }
    void Run()
    {
        while (sim.RunUntilIdle() > 0)
            Pump();
        Pump();
    }
    // Until the file manager is idle, handing cache copies over as they end.
    void RunQueue()
    {
        while (!fm->IsIdle()) {
            const std::size_t n = sim.RunUntilIdle();
            Pump();
            bool fired = false;
            for (Kestor::CManualTimer* t : std::vector<Kestor::CManualTimer*>(cacheTimers.timers))
                fired = t->Fire() || fired;
            if (n == 0 && !fired)
                std::this_thread::yield();
        }
    }
    bool Connect()
    {
        if (fm->Reset() != 0)
            return false;
        Run();
        if (!hack.listed)
            return false;
        Kestor::Product::GetCurrentProduct()->OrderPartitions(CNames(*fm));
        for (std::uint32_t i = 0; i < fm->GetPartitionCount(); ++i)
            fm->Attach(static_cast<std::int32_t>(i), &quiet);
        return true;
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
    VeskSim::CSimBackend sim;
    Kestor::CManualTimers timers;
    Kestor::CManualTimers portTimers;
    Kestor::CManualTimers cacheTimers;
    wxEvtHandler owner;
    std::unique_ptr<Kestor::USB::CFactory> factory;
    std::unique_ptr<Kestor::Port::CPortUSB> port;
    VeskSim::SInstrument instrument;
    CHack hack;
    CQuiet quiet;
    std::unique_ptr<CFileManager> fm;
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
