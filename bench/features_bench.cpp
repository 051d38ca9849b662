// Backup and restore of a 512 MiB instrument through the simulated instrument
// (no wire time: the figures are the program's own work on both sides),
// beside the raw transfers of the same files through the same protocol
// manager (an upload of every file into a folder, a download of them back),
// as ratios from one run; and the process's peak memory growth during each
// job, which stays far below the archive's size because the archive is
// streamed and never held whole. Then what checking every file against its
// own checksum costs an update and a restore of a full archive.
#include "kestor/base/manual_timer.h"
#include "kestor/features/backup.h"
#include "kestor/features/feature_ui.h"
#include "kestor/filemanager/local_file.h"
#include "kestor/filemanager/partition.h"
#include "kestor/filestream/backup_tools.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"
#include "kestor/protocolmanager/callback.h"
#include "kestor/protocolmanager/manager.h"
#include "kestor/zip/archive.h"
#include "sim_content.h"
#include "sim_instrument.h"

#include "wx_bench_support.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

namespace {

using namespace Kestor::ProtocolManager;
using namespace Kestor::FileManager::Feature;
using Clock = std::chrono::steady_clock;

// The process's resident memory now, in KiB.
long ResidentKiB()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// The highest resident memory seen since the last Start, sampled at every
// progress report and every turn of the event loop.
struct SPeak {
    void Start() { base = peak = ResidentKiB(); }
    void Sample() { peak = std::max(peak, ResidentKiB()); }
    double GrowthMiB() const { return static_cast<double>(peak - base) / 1024.0; }
    long base = 0;
    long peak = 0;
};
SPeak g_peak;

class CCallback : public ICallback {
public:
    void OnProductReady() override {}
    void OnConnected(int result) override { connected = result == 0; }
    void OnDisconnected() override {}
    void OnProtocolError(const wxString&) override {}
    bool OnIdle(int) override { return true; }
    void OnBusy(const SFeatureValues*) override {}
    void OnQuitReady() override {}
    void SetStatusText(const wxString& text, int) override { status = text; }
    void OnInstrumentEvent(const wxEvent&) override {}
    void ShowError(const wxString& text, const wxString&) override { error = text; }
    void OnPartitionStatus(std::int32_t, std::int32_t, const wxString&) override {}
    bool connected = false;
    wxString status;
    wxString error;
};

class CProgress : public IProgress {
public:
    void SetText(const wxString&) override {}
    void ShowError(const wxString& message, const wxString&) override { error = message; }
    void EnableCancel(bool) override {}
    void SetInfo(int) override {}
    void SetTarget(int, int) override {}
    bool SetPercent(const SProgressRecord&) override
    {
        g_peak.Sample();
        return false;
    }
    wxString error;
};

class CUI : public IFeatureUI {
public:
    int ShowMessage(const wxString&, const wxString&, long style) override
    {
        return answer != 0 ? answer : ClosedAnswer(style);
    }
    bool ChooseFile(const SFileChoice&, wxString& out) override
    {
        out = path;
        return true;
    }
    int ShowBackupContents(const wxString&, const wxString&) override { return wxID_OK; }
    int ShowBundleDownload(const SBundleDownloadDialog&, SBundleDownloadChoice&) override { return wxID_CANCEL; }
    wxString path;
    int answer = 0; // every question's answer; 0: as a closed box
};


struct SRig {
    SRig()
    {
        SManagerSetup setup;
        setup.backend = &sim;
        setup.usbSettings = VeskSim::TestSettings();
        setup.timers = timers.Factory();
        setup.featureUI = &ui;
        int ids[] = {46};
        manager = std::make_unique<CManager>(Kestor::USB::SDeviceFilter(0, ids, 1), 14, FEATURE_BACKUP, &callback,
                                             &progress, CManagerOptions{}, 0, setup);
    }
    ~SRig()
    {
        manager.reset();
        while (wxTheApp->HasPendingEvents())
            wxTheApp->ProcessPendingEvents();
    }
    // Until nothing moves any more.
    void Settle()
    {
        for (int round = 0; round < 1000000; ++round) {
            g_peak.Sample();
            const std::size_t delivered = sim.RunUntilIdle();
            const bool pending = wxTheApp->HasPendingEvents();
            while (wxTheApp->HasPendingEvents())
                wxTheApp->ProcessPendingEvents();
            const bool fired = timers.FireRunning(250);
            if (!delivered && !pending && !fired)
                return;
        }
    }
    void Wipe()
    {
        sim.WithDevice(instrument.path, [&](VeskSim::CSimDevice&) {
            for (VeskSim::SSimPartition& p : instrument.flash->Partitions()) {
                p.files.clear();
                p.deletedBlocks = 0;
            }
        });
    }
    // The instrument of the benchmarks, connected and listed: two
    // partitions of 32 sound files of 8 MiB (piano and samples) and the
    // small files of the others, 512 MiB and a little more. Its backup
    // feature; null, and the benchmark skipped, when it did not connect.
    CBackup* Populate512MiB(benchmark::State& state)
    {
        VeskSim::SInstrumentSpec spec;
        instrument = VeskSim::AddInstrument(sim, spec);
        VeskSim::SPopulateSpec content;
        content.filesPerPartition = 32;
        content.largePayload = 8u << 20;
        content.uniqueFiles = false;
        content.totalBlocks = 80000;
        sim.WithDevice(instrument.path,
                       [&](VeskSim::CSimDevice&) { VeskSim::Populate(*instrument.flash, 46, content); });
        Settle();
        manager->RefreshAll();
        Settle();
        auto* backup = dynamic_cast<CBackup*>(manager->GetFeatureHandler().GetFeature(FEATURE_BACKUP));
        if (!callback.connected || !backup) {
            state.SkipWithError("not connected");
            return nullptr;
        }
        return backup;
    }
    std::uint64_t Bytes()
    {
        std::uint64_t total = 0;
        sim.WithDevice(instrument.path, [&](VeskSim::CSimDevice&) {
            for (const VeskSim::SSimPartition& p : instrument.flash->Partitions())
                for (const auto& [at, f] : p.files)
                    total += f.data.size();
        });
        return total;
    }
    VeskSim::CSimBackend sim;
    Kestor::CManualTimers timers;
    CCallback callback;
    CProgress progress;
    CUI ui;
    std::unique_ptr<CManager> manager;
    VeskSim::SInstrument instrument;
};

// The archive the benchmarks' backups write, in folder.
wxString ArchiveIn(const std::filesystem::path& folder)
{
    return wxString((folder / "Backup.").string()) +
           Kestor::Product::GetCurrentProduct()->GetBackupExtension();
}

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_BackupAndRestore512MiB(benchmark::State& state)
{
    VeskBench::EnsureWx();
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("vesk-bench-features-" + std::to_string(::getpid()));
    fs::create_directories(folder / "raw");
    for (auto _ : state) {
        SRig rig;
        CBackup* backup = rig.Populate512MiB(state);
        if (!backup)
            break;
        const std::uint64_t bytes = rig.Bytes();
        Kestor::FileManager::LocationList locations;
        for (const SBackupParams::SPartitionEntry& entry : backup->GetParams().partitions)
            for (const auto& [location, file] : rig.manager->GetPartition(entry.index)->GetFileMap())
                locations.push_back(location);

        // The backup.
        rig.ui.path = ArchiveIn(folder);
        g_peak.Start();
        auto start = Clock::now();
        rig.manager->Backup();
        rig.Settle();
        const double backupSeconds = Seconds(start);
        const double backupPeak = g_peak.GrowthMiB();
        if (rig.callback.status != "Backup completed successfully.") {
            state.SkipWithError(("backup: " + rig.callback.status).ToStdString().c_str());
            break;
        }

        // The raw upload of the same files.
        g_peak.Start();
        start = Clock::now();
        rig.manager->Upload(locations, 1, wxString((folder / "raw").string()));
        rig.Settle();
        const double uploadSeconds = Seconds(start);
        const double uploadPeak = g_peak.GrowthMiB();

        // The restore onto the wiped instrument.
        rig.Wipe();
        g_peak.Start();
        start = Clock::now();
        rig.manager->RestoreAsk();
        rig.Settle();
        const double restoreSeconds = Seconds(start);
        const double restorePeak = g_peak.GrowthMiB();
        if (rig.callback.status != "Restore completed successfully." || rig.Bytes() != bytes) {
            state.SkipWithError(("restore: " + rig.callback.status).ToStdString().c_str());
            break;
        }

        // The raw download of the same files back, partition by partition.
        rig.Wipe();
        rig.manager->RefreshAll();
        rig.Settle();
        g_peak.Start();
        start = Clock::now();
        for (const SBackupParams::SPartitionEntry& entry : backup->GetParams().partitions) {
            const fs::path sub = folder / "raw" / rig.manager->GetPartition(entry.index)->GetName().ToStdString();
            if (!fs::exists(sub))
                continue;
            Kestor::FileManager::CLocalFileCollection files;
            files.AddFolder(wxString(sub.string()), 0);
            rig.manager->Download(Kestor::FileManager::SDownloadTarget(
                                      Kestor::FileManager::SFileLocation(static_cast<std::int32_t>(entry.index), -1, -1)),
                                  files, 0);
            rig.Settle();
        }
        const double downloadSeconds = Seconds(start);
        const double downloadPeak = g_peak.GrowthMiB();

        state.counters["MiB"] = static_cast<double>(bytes) / 1048576.0;
        state.counters["backup_s"] = backupSeconds;
        state.counters["raw_upload_s"] = uploadSeconds;
        state.counters["backup_ratio"] = backupSeconds / uploadSeconds;
        state.counters["restore_s"] = restoreSeconds;
        state.counters["raw_download_s"] = downloadSeconds;
        state.counters["restore_ratio"] = restoreSeconds / downloadSeconds;
        // Resident memory growth over the start of each job; the simulated
        // instrument's own flash (512 MiB, in this process) is in the base.
        // A restore refills the wiped flash, so it and the raw download grow
        // by the instrument's bytes themselves.
        state.counters["backup_peak_MiB"] = backupPeak;
        state.counters["raw_upload_peak_MiB"] = uploadPeak;
        state.counters["restore_peak_MiB"] = restorePeak;
        state.counters["raw_download_peak_MiB"] = downloadPeak;
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_BackupAndRestore512MiB)->Iterations(1)->Unit(benchmark::kSecond);

// What checking every file against its own checksum costs an update that
// keeps every file of its older archive and a restore of that archive (the
// instrument of the benchmark above, 512 MiB): each job is timed with its
// check, and in the same run the check alone over the same files, as the
// job makes it (an update: CreateTempCopy of each kept file at its own
// place, which reads it whole and writes nothing; a restore: each file of
// the unpacked archive opened with its checksum verified). The job without
// its check is the first less the second. The files are in the system's
// cache for both, as the job unpacked them just before.
void BM_UpdateAndRestoreChecks512MiB(benchmark::State& state)
{
    VeskBench::EnsureWx();
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("vesk-bench-checks-" + std::to_string(::getpid()));
    fs::create_directories(folder / "unpacked");
    for (auto _ : state) {
        SRig rig;
        CBackup* backup = rig.Populate512MiB(state);
        if (!backup)
            break;
        const std::uint64_t bytes = rig.Bytes();
        const wxString archive = ArchiveIn(folder);
        rig.ui.path = archive;
        rig.manager->Backup();
        rig.Settle();
        if (rig.callback.status != "Backup completed successfully.") {
            state.SkipWithError(("backup: " + rig.callback.status).ToStdString().c_str());
            break;
        }

        // The update: every file of the partitions matched by name is kept.
        rig.ui.answer = wxID_OK;
        auto start = Clock::now();
        rig.manager->Backup();
        rig.Settle();
        const double updateSeconds = Seconds(start);
        if (rig.callback.status != "Backup completed successfully.") {
            state.SkipWithError(("update: " + rig.callback.status).ToStdString().c_str());
            break;
        }

        // The checks alone over the unpacked archive.
        Kestor::Zip::CArchive(archive, nullptr).Extract(wxString((folder / "unpacked").string()));
        std::uint64_t keptBytes = 0;
        std::vector<wxString> kept;
        for (const SBackupParams::SPartitionEntry& entry : backup->GetParams().partitions) {
            if (entry.whole != 0)
                continue;
            const fs::path sub =
                folder / "unpacked" / rig.manager->GetPartition(entry.index)->GetName().ToStdString();
            if (!fs::exists(sub))
                continue;
            for (const auto& file : fs::recursive_directory_iterator(sub))
                if (file.is_regular_file()) {
                    kept.push_back(wxString(file.path().string()));
                    keptBytes += file.file_size();
                }
        }
        start = Clock::now();
        for (const wxString& path : kept) {
            std::int32_t bank = -1;
            std::int32_t location = -1;
            if (!Kestor::FileManager::Util::GetLocation(path, bank, location) ||
                Kestor::FileManager::Util::CreateTempCopy(path, bank, location) != 0)
                state.SkipWithError("a kept file does not verify");
        }
        const double updateCheckSeconds = Seconds(start);
        std::vector<wxString> all;
        for (const auto& file : fs::recursive_directory_iterator(folder / "unpacked"))
            if (file.is_regular_file() && file.path().filename() != "meta.xml")
                all.push_back(wxString(file.path().string()));
        start = Clock::now();
        for (const wxString& path : all) {
            std::int32_t verified = 0;
            const Kestor::FileManager::CLocalFilePtr file = Kestor::FileManager::CLocalFile::Create(path);
            file->GetStream(&verified, false);
            file->Suspend();
            if (verified != 0)
                state.SkipWithError("a file of the archive does not verify");
        }
        const double restoreCheckSeconds = Seconds(start);

        // The restore onto the wiped instrument.
        rig.Wipe();
        start = Clock::now();
        rig.manager->RestoreAsk();
        rig.Settle();
        const double restoreSeconds = Seconds(start);
        if (rig.callback.status != "Restore completed successfully." || rig.Bytes() != bytes) {
            state.SkipWithError(("restore: " + rig.callback.status).ToStdString().c_str());
            break;
        }

        state.counters["MiB"] = static_cast<double>(bytes) / 1048576.0;
        state.counters["kept_MiB"] = static_cast<double>(keptBytes) / 1048576.0;
        state.counters["update_s"] = updateSeconds;
        state.counters["update_check_s"] = updateCheckSeconds;
        state.counters["update_without_check_s"] = updateSeconds - updateCheckSeconds;
        state.counters["update_check_share"] = updateCheckSeconds / updateSeconds;
        state.counters["restore_s"] = restoreSeconds;
        state.counters["restore_check_s"] = restoreCheckSeconds;
        state.counters["restore_without_check_s"] = restoreSeconds - restoreCheckSeconds;
        state.counters["restore_check_share"] = restoreCheckSeconds / restoreSeconds;
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_UpdateAndRestoreChecks512MiB)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
