// A simulated instrument on the simulated bus, the USB factory that finds it
// and a port to it: what the librarian's tests and benchmarks build their
// file managers on. Header only; the caller delivers completions and events
// in its own loop (settle).
#pragma once

#include "kestor/base/manual_timer.h"
#include "kestor/product/product_base.h"
#include "kestor/usb/port_usb.h"
#include "kestor/usb/usb_factory.h"
#include "sim_backend.h"
#include "sim_instrument.h"

#include <wx/event.h>

#include <functional>
#include <memory>

namespace VeskSim {

struct CSimBus {
    ~CSimBus()
    {
        port.reset();
        factory.reset();
    }
    // Plugs the instrument in, fills its file system and lets the bus find it.
    void PlugInstrument(const SInstrumentSpec& spec, const std::function<void(CFlashFamily&)>& fill,
                        const std::function<void()>& settle)
    {
        factory = std::make_unique<Kestor::USB::CFactory>(sim, TestSettings(), &owner, 1, timers.Factory());
        instrument = AddInstrument(sim, spec);
        sim.WithDevice(instrument.path, [&](CSimDevice&) { fill(*instrument.flash); });
        settle();
        timers.timers.at(0)->Fire(); // the factory's first scan
        settle();
    }
    // A new port to the instrument (the old one goes).
    Druvo::Port::CPortUSBBase* OpenPort(const std::function<void()>& settle)
    {
        port.reset();
        port = std::make_unique<Kestor::Port::CPortUSB>(factory.get(), Kestor::USB::SDeviceFilter(-2, -2), &owner,
                                                        false, portTimers.Factory());
        settle();
        return static_cast<Druvo::Port::CPortUSBBase*>(port.get());
    }

    CSimBackend sim;
    Kestor::CManualTimers timers;
    Kestor::CManualTimers portTimers;
    Kestor::CManualTimers cacheTimers;
    wxEvtHandler owner;
    std::unique_ptr<Kestor::USB::CFactory> factory;
    std::unique_ptr<Kestor::Port::CPortUSB> port;
    SInstrument instrument;
};

// The partitions of whatever reports them (a file manager), for the model's
// ordering of its descriptions.
template <class TSource> class CPartitionNames : public Kestor::Product::IPartitionSource {
public:
    explicit CPartitionNames(TSource& source) : m_source(source) {}
    std::uint32_t GetPartitionCount() const override { return m_source.GetPartitionCount(); }
    wxString GetPartitionName(std::uint32_t index) const override { return m_source.GetPartitionName(index); }

private:
    TSource& m_source;
};

} // namespace VeskSim
