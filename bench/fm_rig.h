// A simulated instrument of one model on the simulated USB bus with a port to
// it, and a file manager (or a bare file-transfer client) on that port: the
// rig of the librarian benchmarks. Completions are delivered by hand; the
// simulator keeps no transcript and spends no wire time.
#pragma once

#include "kestor/base/manual_timer.h"
#include "kestor/filemanager/file_manager.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_factory.h"
#include "kestor/product/product_registry.h"
#include "kestor/usb/port_usb.h"
#include "kestor/usb/usb_factory.h"
#include "sim_backend.h"
#include "sim_content.h"
#include "sim_instrument.h"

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

// The instrument's partitions for the model's ordering.
class CPartitionNames : public Kestor::Product::IPartitionSource {
public:
    explicit CPartitionNames(CFileManager& fm) : m_fm(fm) {}
    std::uint32_t GetPartitionCount() const override { return m_fm.GetPartitionCount(); }
    wxString GetPartitionName(std::uint32_t index) const override { return m_fm.GetPartitionName(index); }

private:
    CFileManager& m_fm;
};

class CListHack : public Hack_IFileManager {
public:
    void OnPartitionListReceived() override { listed = true; }
    void OnFileInvalidated(const SFileLocation&) override {}
    void OnPartitionInvalidated(std::int32_t) override {}
    void OnContentVersion(std::uint32_t) override {}
    bool listed = false;
};

struct CFmRig {
    // fill: the instrument's file system after the model's partitions are made.
    CFmRig(int product, const std::function<void(VeskSim::CFlashFamily&)>& fill) : productId(product)
    {
        EnsureWx();
        factory = std::make_unique<Kestor::USB::CFactory>(sim, VeskSim::TestSettings(), &owner, 1,
                                                          timers.Factory());
        VeskSim::SInstrumentSpec spec;
        spec.productId = product;
        instrument = VeskSim::AddInstrument(sim, spec);
        Flash([&](VeskSim::CFlashFamily& flash) { fill(flash); });
        sim.WithDevice(instrument.path, [](VeskSim::CSimDevice& d) { d.Firmware().KeepReceived(false); });
        Pump();
        timers.timers.at(0)->Fire();
        Run();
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
        port.reset();
        port = std::make_unique<Kestor::Port::CPortUSB>(factory.get(), Kestor::USB::SDeviceFilter(-2, -2), &owner,
                                                        false, portTimers.Factory());
        Run();
        return static_cast<Druvo::Port::CPortUSBBase*>(port.get());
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
        Kestor::Product::GetCurrentProduct()->OrderPartitions(CPartitionNames(*fm));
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
    VeskSim::CSimBackend sim;
    Kestor::CManualTimers timers;
    Kestor::CManualTimers portTimers;
    Kestor::CManualTimers cacheTimers;
    wxEvtHandler owner;
    std::unique_ptr<Kestor::USB::CFactory> factory;
    std::unique_ptr<Kestor::Port::CPortUSB> port;
    VeskSim::SInstrument instrument;
    CListHack hack;
    std::unique_ptr<CFileManager> fm;
};

} // namespace VeskBench
