// A simulated instrument of one model on the simulated USB bus with a port to
// it, and a file manager (or a bare file-transfer client) on that port: the
// rig of the librarian benchmarks. Completions are delivered by hand; the
// simulator keeps no transcript and spends no wire time.
#pragma once

#include "kestor/filemanager/file_manager.h"
#include "kestor/product/product_factory.h"
#include "kestor/product/product_registry.h"
#include "sim_bus.h"
#include "sim_content.h"

#include "wx_bench_support.h"

#include <wx/app.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace VeskBench {

using namespace Kestor::FileManager;

inline void Pump()
{
    while (wxTheApp->HasPendingEvents())
        wxTheApp->ProcessPendingEvents();
}

class CListHack : public Hack_IFileManager {
public:
    void OnPartitionListReceived() override { listed = true; }
    void OnFileInvalidated(const SFileLocation&) override {}
    void OnPartitionInvalidated(std::int32_t) override {}
    void OnContentVersion(std::uint32_t) override {}
    bool listed = false;
};

struct CFmRig : VeskSim::CSimBus {
    // fill: the instrument's file system after the model's partitions are made.
    CFmRig(int product, const std::function<void(VeskSim::CFlashFamily&)>& fill) : productId(product)
    {
        EnsureWx();
        VeskSim::SInstrumentSpec spec;
        spec.productId = product;
        PlugInstrument(spec, fill, [this] { Run(); });
        sim.WithDevice(instrument.path, [](VeskSim::CSimDevice& d) { d.Firmware().KeepReceived(false); });
        Kestor::Product::CProductRegistry::Get().ReplaceCurrentProduct(Kestor::Product::CreateProduct(product),
                                                                       product);
    }
    ~CFmRig()
    {
        fm.reset();
        port.reset();
        factory.reset();
        Pump();
        Kestor::Product::CProductRegistry::Get().Reset();
    }
    void Flash(const std::function<void(VeskSim::CFlashFamily&)>& f)
    {
        sim.WithDevice(instrument.path, [&](VeskSim::CSimDevice& d) {
            f(*static_cast<VeskSim::CFlashFamily*>(d.Firmware().GetFamily(VeskSim::CFlashFamily::ID)));
        });
    }
    // A new port to the instrument (the old one, and a file manager on it, go).
    Druvo::Port::CPortUSBBase* OpenPort()
    {
        fm.reset();
        return CSimBus::OpenPort([this] { Run(); });
    }
    // A file manager on a new port, connected, every partition attached (and
    // read when asked).
    bool Connect(const SCacheSettings& settings, ICallback& listener, bool read = true)
    {
        Druvo::Port::CPortUSBBase* stream = OpenPort();
        fm = std::make_unique<CFileManager>(stream, settings, cacheTimers.Factory());
        fm->SetHack(&hack);
        fm->SetListener(&listener);
        hack.listed = false;
        if (fm->Reset() != 0)
            return false;
        Run();
        if (!hack.listed)
            return false;
        Kestor::Product::GetCurrentProduct()->OrderPartitions(VeskSim::CPartitionNames<CFileManager>(*fm));
        for (std::uint32_t i = 0; i < fm->GetPartitionCount(); ++i)
            fm->Attach(static_cast<std::int32_t>(i), &listener);
        if (read) {
            fm->RefreshAll();
            RunQueue();
        }
        return true;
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

    int productId;
    CListHack hack;
    std::unique_ptr<CFileManager> fm;
};

} // namespace VeskBench
