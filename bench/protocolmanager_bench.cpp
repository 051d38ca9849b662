// The protocol manager against the simulated instrument (no wire time, so
// the figures are the program's own work on both sides):
// - plug-in to "connected": from the device appearing on the bus to the end
//   of the start-up sequence (protocol list, display, partition list and
//   bank lists, content version, invalidation switch, partition reads, MIDI
//   upstream);
// - the request queue's cost per instrument request beside the bare
//   file-transfer client making the same requests (begin, select, end), as
//   a ratio, in one run on the same instrument.
#include "kestor/base/manual_timer.h"
#include "kestor/protocolmanager/callback.h"
#include "kestor/protocolmanager/manager.h"
#include "kestor/protocolmanager/port_manager.h"
#include "kestor/usb/ftp/file_transfer.h"
#include "kestor/usb/port_usb.h"
#include "kestor/usb/usb_factory.h"
#include "sim_instrument.h"

#include "wx_bench_support.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>

#include <chrono>
#include <functional>
#include <vector>

namespace {

using namespace Kestor::ProtocolManager;
using Clock = std::chrono::steady_clock;

void Pump()
{
    while (wxTheApp->HasPendingEvents())
        wxTheApp->ProcessPendingEvents();
}

class CCallback : public ICallback {
public:
    void OnProductReady() override {}
    void OnConnected(int result) override { connected = result == 0; }
    void OnDisconnected() override {}
    void OnProtocolError(const wxString&) override {}
    bool OnIdle(int result) override
    {
        idle = true;
        failed = failed || result != 0;
        return true;
    }
    void OnBusy(const SFeatureValues*) override {}
    void OnQuitReady() override {}
    void SetStatusText(const wxString&, int) override {}
    void OnInstrumentEvent(const wxEvent&) override {}
    void ShowError(const wxString&, const wxString&) override { failed = true; }
    void OnPartitionStatus(std::int32_t, std::int32_t, const wxString&) override {}
    bool connected = false;
    bool idle = false;
    bool failed = false;
};

class CProgress : public IProgress {
public:
    void SetText(const wxString&) override {}
    void ShowError(const wxString&, const wxString&) override {}
    void EnableCancel(bool) override {}
    void SetInfo(int) override {}
    void SetTarget(int, int) override {}
    bool SetPercent(const SProgressRecord&) override { return false; }
};

// A manager on a simulated bus; completions stepped by hand.
struct SRig {
    explicit SRig(std::uint32_t flags)
    {
        SManagerSetup setup;
        setup.backend = &sim;
        setup.usbSettings = VeskSim::TestSettings();
        setup.timers = timers.Factory();
        int ids[] = {46};
        manager = std::make_unique<CManager>(Kestor::USB::SDeviceFilter(0, ids, 1), flags, 0, &callback, &progress,
                                             CManagerOptions{}, 0, setup);
    }
    ~SRig()
    {
        manager.reset();
        Pump();
    }
    void Settle(const std::function<bool()>& done)
    {
        for (int round = 0; round < 100000 && !done(); ++round) {
            sim.RunUntilIdle();
            Pump();
            timers.FireRunning(250);
        }
    }
    VeskSim::CSimBackend sim;
    Kestor::CManualTimers timers;
    CCallback callback;
    CProgress progress;
    std::unique_ptr<CManager> manager;
};

void BM_PlugInToConnected(benchmark::State& state)
{
    VeskBench::EnsureWx();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<SRig>(14);
        VeskSim::SInstrumentSpec spec;
        spec.n = n++;
        state.ResumeTiming();
        VeskSim::AddInstrument(rig->sim, spec);
        rig->Settle([&] { return rig->callback.connected && rig->callback.idle; });
        state.PauseTiming();
        if (!rig->callback.connected)
            state.SkipWithError("not connected");
        rig.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlugInToConnected)->Unit(benchmark::kMicrosecond)->Iterations(50);

// What the bare client hears: one request answered at a time.
class CAnswers : public Kestor::Protocol::FileTransfer::IFileTransfer {
public:
    void OnDownloadCompleted(int, const SFileLocation&, double, const wxString&) override {}
    void OnUploadCompleted(int, const SFileLocation&, double, const wxString&) override {}
    void OnError(const wxString&, const wxString&) override { done = true; }
    void OnBeginSent(int, std::int32_t, const wxString&) override { done = true; }
    void OnEndSent(int, std::int32_t, const wxString&) override { done = true; }
    void OnSetFocusCompleted(int, const wxString&) override { done = true; }
    void OnPartitionListCompleted(int, const Kestor::FileManager::SPartitionInfo*, std::uint32_t,
                                  const wxString&) override
    {
        done = true;
    }
    bool done = false;
};

// Each round: a select command through the manager's queue (file transfer
// only, so no display requests: begin, select and end on the instrument),
// and the same three requests made by a bare client on the same instrument.
void BM_QueueOverheadPerRequest(benchmark::State& state)
{
    VeskBench::EnsureWx();
    SRig rig(CManager::PROTOCOL_FILE_TRANSFER);
    VeskSim::SInstrument instrument = VeskSim::AddInstrument(rig.sim, {});
    rig.sim.WithDevice(instrument.path, [](VeskSim::CSimDevice& d) { d.Firmware().KeepReceived(false); });
    rig.Settle([&] { return rig.callback.connected && rig.callback.idle; });
    if (!rig.callback.connected) {
        state.SkipWithError("not connected");
        return;
    }
    // The bare client takes the protocol's place on the same port for its turns.
    auto* port = static_cast<Druvo::Port::CPortUSBBase*>(rig.manager->GetPortManager()->GetPort());
    constexpr int kCommands = 200;
    double queued = 0, bare = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (int i = 0; i < kCommands; ++i) {
            rig.callback.idle = false;
            rig.manager->SetFocus(SFileLocation(0, 0, i % 16));
            rig.Settle([&] { return rig.callback.idle; });
        }
        queued += std::chrono::duration<double, std::micro>(Clock::now() - start).count();

        CAnswers answers;
        auto client = std::make_unique<Kestor::Protocol::FileTransfer::CFileTransfer>(port, &answers);
        auto wait = [&](auto request) {
            answers.done = false;
            request();
            while (!answers.done) {
                rig.sim.RunUntilIdle();
                Pump();
            }
        };
        wait([&] { return client->QueryPartitionList(); });
        start = Clock::now();
        for (int i = 0; i < kCommands; ++i) {
            wait([&] { return client->Begin(0); });
            wait([&] { return client->SetFocus(SFileLocation(0, 0, i % 16)); });
            wait([&] { return client->End(0); });
        }
        bare += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        // The manager's own client takes its place back.
        client.reset();
        port->RegisterProtocol(&rig.manager->GetFileManager()->GetClient());
    }
    if (rig.callback.failed)
        state.SkipWithError("a command failed");
    const double requests = 3.0 * kCommands * static_cast<double>(state.iterations());
    state.counters["queued_us_per_request"] = queued / requests;
    state.counters["bare_us_per_request"] = bare / requests;
    state.counters["ratio"] = queued / bare;
}
BENCHMARK(BM_QueueOverheadPerRequest)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
