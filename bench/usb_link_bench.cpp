// Cost of the USB link's own layers against the simulated instrument (no bus
// time): a protocol-list query answered and dispatched, and full-size bulk
// writes through the device manager.
#include "kestor/base/manual_timer.h"
#include "kestor/usb/ctrl_protocol.h"
#include "kestor/usb/port_usb.h"
#include "kestor/usb/usb_factory.h"
#include "kestor/usb/usb_man.h"
#include "sim_backend.h"

#include "wx_bench_support.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>

#include <vector>

namespace {

using VeskBench::EnsureWx;

void Pump()
{
    // Handling an event may queue another, so this repeats until the queue is empty.
    while (wxTheApp->HasPendingEvents())
        wxTheApp->ProcessPendingEvents();
}

class CCount : public Kestor::Protocol::Ctrl::ICtrlProtocol {
public:
    void OnProtocols(int result) override { ++answers; }
    int answers = 0;
};

class CIgnore : public wxEvtHandler {
public:
    // Returning true without calling the base class swallows whatever is sent to the owner.
    bool ProcessEvent(wxEvent&) override { return true; }
};

void BM_ProtocolListRoundTrip(benchmark::State& state)
{
    EnsureWx();
    using namespace Kestor::USB;
    // The simulator, timers and owner sit outside the inner block because the factory and port are
    // given references to them. Those two go first at the block's end, and the last Pump then
    // handles leftover events while these three still exist.
    VeskSim::CSimBackend sim;
    Kestor::CManualTimers timers;
    CIgnore owner;
    {
        CFactory factory(sim, VeskSim::TestSettings(), &owner, 1, timers.Factory());
        sim.AddDevice(VeskSim::CSimBackend::TestDevice(0));
        Pump();
        // Timers run only when fired by hand. The at(0) call throws if none has been made yet, so
        // this must follow the factory's construction.
        timers.timers.at(0)->Fire();
        Kestor::Port::CPortUSB port(&factory, SDeviceFilter(-2, -2), &owner, false, timers.Factory());
        sim.RunUntilIdle();
        Pump();
        CCount count;
        Kestor::Protocol::Ctrl::CCtrlProtocol client(&port, &count);
        for (auto _ : state) {
            client.Reset();
            client.QueryProtocols();
            // Answers add up over the iterations, so the wait is for a change, not a fixed value:
            // the first round ends when 0 becomes 1, the second when 1 becomes 2.
            const int before = count.answers;
            while (count.answers == before) {
                sim.RunUntilIdle();
                Pump();
            }
        }
        state.SetItemsProcessed(state.iterations());
    }
    Pump();
}
BENCHMARK(BM_ProtocolListRoundTrip);

void BM_FullSizeWrites(benchmark::State& state)
{
    EnsureWx();
    using namespace Kestor::USB;
    VeskSim::CSimBackend sim;
    Kestor::CManualTimers timers;
    CUSBMan manager(nullptr, sim, VeskSim::TestSettings(), DEFAULT_SLOT_COUNT, timers.Factory());
    sim.AddDevice(VeskSim::CSimBackend::TestDevice(0));
    Pump();
    timers.timers.at(0)->Fire();
    class CNone : public IStreamCallback {
        void OnInterrupt(const SResult&, const std::uint8_t*, std::uint32_t) override {}
        void OnRead(const SResult&, const std::uint8_t*, std::uint32_t) override {}
        void OnWritten(const SResult&, std::uint32_t, std::uint64_t, std::int32_t) override {}
        void OnResult(const SResult&) override {}
        void OnClosed() override {}
    } none;
    manager.OpenPort(0, &none, false);
    std::vector<std::uint8_t> block(MAX_WRITE_SIZE, 0x5A);
    // Each write gets one simulator step. Queued wx events are not pumped inside the loop, so
    // handling them stays out of the measured time.
    for (auto _ : state) {
        manager.WriteAsync(0, block.data(), MAX_WRITE_SIZE, 0);
        sim.Step();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(block.size()));
    // The callback object is declared after the manager and destroyed before it, so the port is
    // closed while the callback still exists.
    manager.ClosePort(0);
    Pump();
}
BENCHMARK(BM_FullSizeWrites);

} // namespace
