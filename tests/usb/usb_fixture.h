// Shared pieces of the USB tests: a recorder of the factory callbacks and of
// toolkit events, and a manager over a simulated bus with hand-fired timers.
#pragma once

#include "kestor/base/manual_timer.h"
#include "kestor/usb/ctrl_protocol.h"
#include "kestor/usb/usb_factory.h"
#include "kestor/usb/usb_man.h"
#include "sim_backend.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <wx/event.h>

#include <memory>
#include <string>
#include <vector>

namespace UsbTest {

using namespace Kestor::USB;
using VeskSim::Bytes;
using VeskSim::CSimBackend;
using VeskSim::CSimDevice;

// Everything the manager tells the factory, as text lines.
class CCallbackLog : public IFactoryCallback {
public:
    void OnDeviceArrived(std::uint8_t index) override { lines.push_back("arrived " + std::to_string(index)); }
    void OnDeviceRemoved(std::uint8_t index) override { lines.push_back("removed " + std::to_string(index)); }
    void OnDeviceError(std::uint8_t index, const SResult& r) override
    {
        lines.push_back("device error " + std::to_string(index) + " " + std::to_string(r.code));
    }
    void OnError(const SResult& r) override { lines.push_back("error " + std::to_string(r.code)); }

    std::vector<std::string> lines;
};

// Everything a stream callback hears.
class CStreamLog : public IStreamCallback {
public:
    void OnInterrupt(const SResult& r, const std::uint8_t* data, std::uint32_t length) override
    {
        lines.push_back("interrupt " + std::to_string(r.code) + " " + std::to_string(length));
    }
    void OnRead(const SResult& r, const std::uint8_t* data, std::uint32_t length) override
    {
        reads.emplace_back(data, data + length);
        lines.push_back("read " + std::to_string(r.code) + " " + std::to_string(length));
    }
    void OnWritten(const SResult& r, std::uint32_t bytes, std::uint64_t user, std::int32_t id) override
    {
        ids.push_back(id);
        lines.push_back("written " + std::to_string(r.code) + " " + std::to_string(bytes) + " " +
                        std::to_string(user));
    }
    void OnResult(const SResult& r) override { lines.push_back("result " + std::to_string(r.code)); }
    void OnClosed() override { lines.push_back("closed"); }

    std::vector<std::string> lines;
    std::vector<Bytes> reads;
    std::vector<std::int32_t> ids;
};

// A handler at the end of a chain: keeps every event that reaches it.
class CEventLog : public wxEvtHandler {
public:
    bool ProcessEvent(wxEvent& event) override
    {
        events.emplace_back(event.Clone());
        return true;
    }
    template <class T> std::vector<T*> OfType(wxEventType type) const
    {
        std::vector<T*> out;
        for (const auto& e : events)
            if (e->GetEventType() == type)
                out.push_back(static_cast<T*>(e.get()));
        return out;
    }
    std::size_t Count(wxEventType type) const { return OfType<wxEvent>(type).size(); }

    std::vector<std::unique_ptr<wxEvent>> events;
};

// A manager on a simulated bus; the rescan timer is the first manual timer.
class CManagerFixture : public ::testing::Test {
protected:
    CManagerFixture() : settings(VeskSim::TestSettings()) {}

    void MakeManager()
    {
        manager = std::make_unique<CUSBMan>(&log, sim, settings, DEFAULT_SLOT_COUNT, timers.Factory());
    }
    Kestor::CManualTimer& RescanTimer() { return *timers.timers.at(0); }
    // A device change as the hot-plug notice brings it: the queued request
    // arms the 250 ms timer, which the test fires.
    void Rescan()
    {
        VeskTest::PumpPendingEvents();
        RescanTimer().Expire();
    }

    SUSBSettings settings;
    CSimBackend sim;
    Kestor::CManualTimers timers;
    CCallbackLog log;
    std::unique_ptr<CUSBMan> manager;
};

// What a control client tells its owner.
class CProtocolsLog : public Kestor::Protocol::Ctrl::ICtrlProtocol {
public:
    void OnProtocols(int result) override { results.push_back(result); }
    std::vector<int> results;
};

// A factory (id 1) on a simulated bus whose events reach owner; the rescan
// timer is the first of timers, the ports' timers are portTimers.
class CFactoryFixture : public ::testing::Test {
protected:
    CFactoryFixture() : settings(VeskSim::TestSettings())
    {
        factory = std::make_unique<CFactory>(sim, settings, &owner, 1, timers.Factory());
    }
    ~CFactoryFixture() override
    {
        factory.reset();
        sim.StopIoThread();
        VeskTest::PumpPendingEvents();
    }
    void Rescan()
    {
        VeskTest::PumpPendingEvents();
        timers.timers.at(0)->Expire();
        Settle();
    }
    // Lets every ready completion and what it posted run.
    void Settle()
    {
        for (int i = 0; i < 10; ++i) {
            sim.WaitUntilIdle();
            VeskTest::PumpPendingEvents();
        }
    }

    SUSBSettings settings;
    CSimBackend sim;
    Kestor::CManualTimers timers;
    Kestor::CManualTimers portTimers;
    CEventLog owner; // the protocol manager's place
    std::unique_ptr<CFactory> factory;
};

} // namespace UsbTest
