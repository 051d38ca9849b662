// Throughput of the file-transfer protocol: a 64 MiB file downloaded to and
// uploaded from the simulated instrument's flash file system, through the
// client, the USB port and the simulator's firmware. The simulator spends no
// wire time, so the figure is the protocol layers' own work (both sides'
// framing, checksums, copies and dispatch); a USB 2.0 bulk link carries at
// most about 53 MB/s, which the figure must exceed by a wide margin.
#include "kestor/base/manual_timer.h"
#include "kestor/filestream/stream.h"
#include "kestor/usb/ftp/file_transfer.h"
#include "kestor/usb/port_usb.h"
#include "kestor/usb/usb_factory.h"
#include "mem_streams.h"
#include "sim_backend.h"
#include "sim_flash_fs.h"

#include "wx_bench_support.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>

#include <cstring>
#include <vector>

namespace {

using namespace Kestor::Protocol::FileTransfer;
constexpr std::uint32_t FILE_SIZE = 64u << 20;

// Loops because handling one event may queue another.
void Pump()
{
    while (wxTheApp->HasPendingEvents())
        wxTheApp->ProcessPendingEvents();
}

// Claims each event as handled without looking at it. It stands in as the owner that the factory
// and the port report to.
class CIgnore : public wxEvtHandler {
public:
    bool ProcessEvent(wxEvent&) override { return true; }
};

class CDone : public IFileTransfer {
public:
    void OnDownloadCompleted(int r, const SFileLocation&, double, const wxString&) override
    {
        result = r, done = true;
    }
    void OnUploadCompleted(int r, const SFileLocation&, double, const wxString&) override
    {
        result = r, done = true;
    }
    void OnError(const wxString&, const wxString&) override { done = true, result = 1; }
    void OnDeleteCompleted(int r, const wxString&) override { result = r, done = true; }
    // Sets the flag alone, as the partition list does, so result still holds what the last
    // transfer, deletion or error left.
    void OnBeginSent(int, std::int32_t, const wxString&) override { done = true; }
    void OnPartitionListCompleted(int, const SPartitionInfo*, std::uint32_t, const wxString&) override
    {
        done = true;
    }
    bool done = false;
    int result = 0;
};

// A client on a simulated instrument with room for the file; frames of 48 KiB.
struct SRig {
    // Builds from the bottom up: factory, device, port, then client, with the events handled in
    // between so that each layer finds the one below it ready. It ends with partition 0 open, so
    // the transfers measured later include no opening.
    SRig()
    {
        factory = std::make_unique<Kestor::USB::CFactory>(sim, VeskSim::TestSettings(), &owner, 1,
                                                          timers.Factory());
        sim.AddDevice(VeskSim::CSimBackend::TestDevice(0));
        sim.WithDevice("sim:0", [](VeskSim::CSimDevice& d) {
            auto fs = std::make_unique<VeskSim::CFlashFamily>();
            // Has to be set while the file system is still held here, since the registration below
            // takes it over.
            fs->Partitions()[0].totalBlocks = 1u << 20;
            d.Firmware().KeepReceived(false);
            d.Firmware().RegisterFamily(12, std::move(fs));
        });
        Pump();
        // The timer is fired by hand, so no real time has to pass before the factory acts on the
        // new device.
        timers.timers.at(0)->Fire();
        Run();
        port = std::make_unique<Kestor::Port::CPortUSB>(factory.get(), Kestor::USB::SDeviceFilter(-2, -2),
                                                        &owner, false, timers.Factory());
        Run();
        client = std::make_unique<CFileTransfer>(static_cast<Druvo::Port::CPortUSBBase*>(port.get()), &done);
        Wait([&] { return client->QueryPartitionList(); });
        Wait([&] { return client->Begin(0); });
    }
    // Takes the layers down in the reverse order, as the client uses the port and the port the
    // factory. Events still queued are then handled while owner and done are alive.
    ~SRig()
    {
        client.reset();
        port.reset();
        factory.reset();
        Pump();
    }
    void Run()
    {
        while (sim.RunUntilIdle() > 0)
            Pump();
        // Once more after the loop, for events queued by the last call that reported no work.
        Pump();
    }
    template <class F> void Wait(F start)
    {
        // Cleared before the request is made, so an answer that arrives during the call itself is
        // not lost.
        done.done = false;
        start();
        while (!done.done) {
            sim.RunUntilIdle();
            Pump();
        }
    }
    // Declared first, and therefore destroyed last, because the factory works on it.
    VeskSim::CSimBackend sim;
    Kestor::CManualTimers timers;
    CIgnore owner;
    CDone done;
    std::unique_ptr<Kestor::USB::CFactory> factory;
    std::unique_ptr<Kestor::Port::CPortUSB> port;
    std::unique_ptr<CFileTransfer> client;
};

// The shift adds one for each 512-byte block: byte 0 is 0 and byte 512 is 1, where i * 31 alone
// would give 0 for both. Neighbouring blocks thus differ, and one out of place is noticed. The
// pattern repeats after 128 KiB.
std::vector<std::uint8_t> Content()
{
    std::vector<std::uint8_t> d(FILE_SIZE);
    for (std::size_t i = 0; i < d.size(); ++i)
        d[i] = static_cast<std::uint8_t>(i * 31 + (i >> 9));
    return d;
}

void BM_Download64MiB(benchmark::State& state)
{
    VeskBench::EnsureWx();
    const auto content = Content();
    SRig rig;
    std::int32_t location = 0;
    VeskSim::CMemInput in(content);
    for (auto _ : state) {
        // Moves on through slots 0 to 15 and then starts again at 0.
        CFile file(SFileLocation(0, 0, location++ % 16));
        file.meta.SetSize(FILE_SIZE);
        file.meta.SetName("Big");
        // The previous pass has read the stream to its end.
        in.Seek(0);
        rig.Wait([&] { return rig.client->Download(file, in); });
        if (rig.done.result != 0)
            state.SkipWithError("download failed");
        // The deletion frees the room for the next pass and is kept out of the measured time.
        state.PauseTiming();
        rig.Wait([&] { return rig.client->DeleteFile(file.GetFileLocation()); });
        state.ResumeTiming();
    }
    // Lets the library print bytes per second, with 67,108,864 bytes for each pass.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FILE_SIZE);
}
BENCHMARK(BM_Download64MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Upload64MiB(benchmark::State& state)
{
    VeskBench::EnsureWx();
    const auto content = Content();
    SRig rig;
    CFile file(SFileLocation(0, 0, 0));
    file.meta.SetSize(FILE_SIZE);
    VeskSim::CMemInput in(content);
    // Puts the file on the instrument before the timed loop, which then reads the same one each
    // time.
    rig.Wait([&] { return rig.client->Download(file, in); });
    for (auto _ : state) {
        CFile target;
        VeskSim::CMemOutput out;
        // Reserved in one go, so that a growing buffer does not copy the data again and again
        // during the transfer.
        out.data.reserve(FILE_SIZE);
        rig.Wait([&] { return rig.client->Upload(SFileLocation(0, 0, 0), target, out); });
        if (rig.done.result != 0 || out.data != content)
            state.SkipWithError("upload failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FILE_SIZE);
}
BENCHMARK(BM_Upload64MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
