// The file manager's queue beside the bare file-transfer client doing the
// same transfers, in one process, on the same simulated instrument and the
// same local files: 1,000 small programs and 10 large sample libraries
// downloaded to the instrument and uploaded back into a folder. The client
// gets each file opened as an instrument file stream and written back into a
// container, one request after the other in one open partition; the manager
// runs its whole queue (checks, target slots, placeholders, the file's
// record read after each download, temporary names, the closing state read).
// Printed: both times and the manager's over the client's as a ratio; the
// manager should add little. The simulator spends no wire time.
#include "bench_stats.h"
#include "fm_rig.h"

#include "kestor/filestream/container_streams.h"
#include "kestor/filestream/file_convert.h"
#include "kestor/filestream/file_streams.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace Kestor::FileManager;
using Kestor::Protocol::FileTransfer::CFileTransfer;
// The same model number goes to CFmRig, which plugs the instrument and sets the current product,
// and to Fill, which lays out the flash. All three have to describe one model.
constexpr int PRODUCT = 46;

// The manager's run is followed through IsIdle in RunQueue, and its outcome is judged afterwards
// by counting files, so no callback needs a body here.
class CQuiet : public CNullCallback {};

// The bare client's listener: each answer ends the wait.
class CDone : public Kestor::Protocol::FileTransfer::IFileTransfer {
public:
    void OnDownloadCompleted(int r, const SFileLocation&, double, const wxString&) override { End(r); }
    void OnUploadCompleted(int r, const SFileLocation&, double, const wxString&) override { End(r); }
    void OnBeginSent(int r, std::int32_t, const wxString&) override { End(r); }
    void OnEndSent(int r, std::int32_t, const wxString&) override { End(r); }
    void OnPartitionListCompleted(int r, const SPartitionInfo*, std::uint32_t, const wxString&) override { End(r); }
    // An error counts as an answer with a non-zero result. Without this the wait loop in RunClient
    // would keep turning after a failed request.
    void OnError(const wxString&, const wxString&) override { End(1); }
    void End(int r)
    {
        result = r;
        done = true;
    }
    // Stays true once set, so the waiting side has to clear it before it waits for the next
    // answer.
    bool done = false;
    int result = 0;
};

// One workload. The benchmark's argument is an index into kSets, so the order of the rows there is
// part of the interface.
struct SSet {
    const char* name;
    std::uint32_t count;
    // Payload bytes in one file, before the container around them.
    std::uint32_t size;
    // Name by which the partition's index is looked up in the simulated flash.
    const char* partition;
    const char* tag;
    const char* extension;
};

// The two rows stress different costs: 1,000 x 2,000 is 2,000,000 payload bytes, where the work
// per file dominates, and 10 x 8 MiB is 83,886,080 bytes, where the work per byte does.
const SSet kSets[] = {
    {"small", 1000, 2000, "Program", "vb4p", "vb4p"},
    {"large", 10, 8u << 20, "Samp Lib", "vsmp", "vsmp4"},
};

void Fill(VeskSim::CFlashFamily& flash)
{
    VeskSim::SPopulateSpec content;
    // The partitions start without files, because RunManager later expects the partition to hold
    // exactly as many files as it downloaded.
    content.filesPerPartition = 0;
    // 8 banks of 128 slots make 1,024 places, enough for the 1,000 small files. A larger set needs
    // more banks or slots here.
    content.banks = 8;
    content.slotsPerBank = 128;
    content.totalBlocks = 1u << 22;
    VeskSim::Populate(flash, PRODUCT, content);
}

// The same transfers through the bare client: every file down, then up.
bool RunClient(VeskBench::CFmRig& rig, std::int32_t partition, const std::vector<wxString>& files,
               const std::filesystem::path& folder, const char* extension, double& down, double& up)
{
    // Declared before the client, which keeps using its address, so that it is destroyed after it.
    CDone done;
    CFileTransfer client(rig.OpenPort(), &done);
    // Takes the return value of a request that has already been made. Non-zero means it was not
    // sent, so no answer is awaited; otherwise the simulator and the event queue are run in turn
    // until the listener reports.
    auto wait = [&](int sent) {
        if (sent != 0)
            return false;
        // The request was made while the argument was evaluated, so this relies on answers
        // arriving from the loop below. One delivered inside the request call itself would be
        // erased here.
        done.done = false;
        while (!done.done) {
            rig.sim.RunUntilIdle();
            VeskBench::Pump();
        }
        return done.result == 0;
    };
    // Has to come first: the slot count below is read from the list this request fetches.
    if (!wait(client.QueryPartitionList()))
        return false;
    // The size of bank 0 stands for that of every bank, which holds for the even layout made by
    // Fill.
    const std::int32_t slots = client.GetPartition(static_cast<std::uint32_t>(partition)).banks[0].GetSize();
    // Fills the banks in order. With 128 slots per bank, file 300 goes to bank 2, slot 44, since
    // 300 = 2 x 128 + 44.
    auto at = [&](std::size_t i) {
        return SFileLocation(partition, static_cast<std::int32_t>(i) / slots, static_cast<std::int32_t>(i) % slots);
    };
    // The clock starts after the partition list has been read, as the manager's starts after
    // Connect, so neither contender is charged for getting acquainted.
    auto start = std::chrono::steady_clock::now();
    if (!wait(client.Begin(partition)))
        return false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        Kestor::FileStream::CMetaData meta;
        // Receives a raw pointer that the caller owns; the unique_ptr below takes it over and
        // frees it at the end of the pass.
        Kestor::Stream::IInput* stream = nullptr;
        if (Kestor::FileStream::OpenFileStream(files[i], stream, &meta,
                                               Kestor::Product::GetCurrentProduct()->GetConverter(), 1) != 0)
            return false;
        std::unique_ptr<Kestor::Stream::IInput> input(stream);
        CFile record(meta);
        // The description comes from the local file, the place from the index. The upload loop
        // computes the same place again to find the file.
        record.SetFileLocation(at(i));
        if (!wait(client.Download(record, *input)))
            return false;
    }
    if (!wait(client.End(partition)))
        return false;
    // Read after End has been answered, so closing the partition is part of the time.
    down = BenchStats::Seconds(start);
    start = std::chrono::steady_clock::now();
    if (!wait(client.Begin(partition)))
        return false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The upload and the output stream both work on this one record: the stream gets the
        // address of its meta. It is declared before the stream so that it outlives it.
        CFile record(at(i));
        const wxString path = wxString((folder / ("raw " + std::to_string(i) + "." + extension)).string());
        Kestor::FileStream::CBINFileOutputStream out(path, &record.meta, 1);
        // Close runs only after a successful upload, and its own failure fails the run too. It
        // lies inside the timed part, so finishing the container is counted.
        if (!wait(client.Upload(at(i), record, out)) || !out.Close())
            return false;
    }
    if (!wait(client.End(partition)))
        return false;
    up = BenchStats::Seconds(start);
    return true;
}

// The same transfers through the file manager's queue.
bool RunManager(VeskBench::CFmRig& rig, std::int32_t partition, const std::vector<wxString>& files,
                const std::filesystem::path& folder, double& down, double& up)
{
    CQuiet quiet;
    // Connect reads all partitions by default, so that work is done before the clock starts. The
    // cache folder lies beside the upload folder, not in it, because the files there are counted
    // at the end.
    if (!rig.Connect(SCacheSettings{false, false, wxString((folder.parent_path() / "cache").string()), 1024}, quiet))
        return false;
    CLocalFileCollection collection;
    for (const wxString& f : files)
        collection.AddFile(f);
    auto start = std::chrono::steady_clock::now();
    // Bank and slot are -1, so no place is given and the manager picks the slots itself, whereas
    // the client's run computes them.
    if (rig.fm->Download(SDownloadTarget(SFileLocation(partition, -1, -1)), collection, ICommand::REPLACE_KEEP) != 0)
        return false;
    // Download only queues the work. The transfers happen in here, until the manager is idle, so
    // the clock must be read after it.
    rig.RunQueue();
    down = BenchStats::Seconds(start);
    const CPartition* p = rig.fm->GetPartition(static_cast<std::uint32_t>(partition));
    // The listener is silent, so a file that failed shows up only as a wrong count. This works
    // because the partition began empty.
    if (p->GetFileCount() != files.size())
        return false;
    // The places the manager chose are read back from its file map, outside both timed parts.
    LocationList all;
    for (const auto& [l, f] : p->GetFileMap())
        all.push_back(l);
    start = std::chrono::steady_clock::now();
    if (rig.fm->Upload(all, 0, wxString(folder.string())) != 0)
        return false;
    rig.RunQueue();
    up = BenchStats::Seconds(start);
    // One entry per file is expected. It relies on the caller having emptied the folder, as a
    // leftover would fail the run just as a missing file would.
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {})) == files.size();
}

void BM_QueueBesideTheClient(benchmark::State& state)
{
    VeskBench::EnsureWx();
    const SSet& set = kSets[state.range(0)];
    // The process id keeps two runs of the program at the same time apart, and the set's name
    // keeps the two workloads apart.
    const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                       ("vesk-bench-fm-queue-" + std::to_string(::getpid()) + "-" + set.name);
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "local");
    // The local files, made once with the program's own container writer.
    std::vector<wxString> files;
    {
        // One payload is built once and put in every file, so the files differ in name and not in
        // the work they cause.
        const VeskSim::Bytes payload = VeskSim::PatternBytes(set.size, 7);
        for (std::uint32_t i = 0; i < set.count; ++i) {
            const VeskSim::Bytes bytes = VeskSim::MakeInstrumentFile(set.tag, -1, -1, 3, 410, payload);
            const std::filesystem::path path =
                root / "local" / ("File " + std::to_string(i) + "." + std::string(set.extension));
            std::FILE* out = std::fopen(path.c_str(), "wb");
            if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
                state.SkipWithError("cannot write the local files");
                return;
            }
            std::fclose(out);
            files.push_back(wxString(path.string()));
        }
    }
    constexpr int ROUNDS = 3;
    // Entry n of each vector belongs to round n. The contender adds both of its times even when it
    // fails, which keeps the vectors paired for the ratios.
    std::vector<double> clientDown, clientUp, managerDown, managerUp;
    bool failed = false;
    // One contender's run on an instrument of its own, into an empty folder.
    auto contender = [&](bool viaManager) {
        // A new rig for each run gives a freshly filled flash, so nothing a previous contender
        // wrote is there to be replaced.
        VeskBench::CFmRig rig(PRODUCT, &Fill);
        std::int32_t partition = -1;
        rig.Flash([&](VeskSim::CFlashFamily& flash) { partition = VeskSim::FindSimPartition(flash, set.partition); });
        std::filesystem::remove_all(root / "up");
        std::filesystem::create_directories(root / "up");
        double down = 0, up = 0;
        const bool ok = viaManager ? RunManager(rig, partition, files, root / "up", down, up)
                                   : RunClient(rig, partition, files, root / "up", set.extension, down, up);
        // Once set it stays set, which ends the rounds after the current pair.
        failed = failed || !ok;
        (viaManager ? managerDown : clientDown).push_back(down);
        (viaManager ? managerUp : clientUp).push_back(up);
    };
    auto client = [&] { contender(false); };
    auto manager = [&] { contender(true); };
    for (auto _ : state) {
        for (int round = 0; round < ROUNDS && !failed; ++round)
            BenchStats::Alternate(round, client, manager);
        if (failed) {
            // The error alone does not leave the loop. The break skips the figures of an
            // incomplete set and goes on to the removal of the folder.
            state.SkipWithError("a transfer failed");
            break;
        }
        // The ratio is formed per round and the median taken over the ratios, instead of dividing
        // one median by the other.
        const auto downRatios = BenchStats::Ratios(managerDown, clientDown);
        const auto upRatios = BenchStats::Ratios(managerUp, clientUp);
        state.counters["files"] = set.count;
        state.counters["client_down_s"] = BenchStats::Median(clientDown);
        state.counters["manager_down_s"] = BenchStats::Median(managerDown);
        state.counters["down_manager_over_client"] = BenchStats::Median(downRatios);
        state.counters["client_up_s"] = BenchStats::Median(clientUp);
        state.counters["manager_up_s"] = BenchStats::Median(managerUp);
        state.counters["up_manager_over_client"] = BenchStats::Median(upRatios);
        std::printf("%u %s files, %d runs each in turns: down the manager %.3f s beside the client %.3f s = %s; "
                    "up %.3f s beside %.3f s = %s\n",
                    set.count, set.name, ROUNDS, BenchStats::Median(managerDown), BenchStats::Median(clientDown),
                    BenchStats::RatioText(downRatios).c_str(), BenchStats::Median(managerUp),
                    BenchStats::Median(clientUp), BenchStats::RatioText(upRatios).c_str());
    }
    std::filesystem::remove_all(root);
}
// A single iteration, because the body repeats the contest itself. The time the library reports
// covers the rigs and both contenders, so the counters are the figures to read.
BENCHMARK(BM_QueueBesideTheClient)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
