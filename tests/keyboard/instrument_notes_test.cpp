// Keys played on the instrument light up on the drawn keyboard: note events
// of the MIDI-extension family, sent by the simulated instrument over the
// simulated USB bus, reach the keyboard engine through a note handler that
// does what the view's does (note-ons and note-offs inside the keyboard's
// range, and every note off when the port closes).
#include "keyboard_fixture.h"

#include "kestor/usb/midix_protocol.h"
#include "kestor/usb/port_usb.h"
#include "kestor/usb/usb_factory.h"
#include "sim_link_families.h"
#include "usb_fixture.h"
#include "widgets/gui_style.h"

using namespace KbdTest;
namespace MX = Kestor::Protocol::MIDIX;

namespace {

class CNoteHandler : public MX::IMIDIX {
public:
    // A result of 0 counts as success; any other value leaves the test's enabled check to fail.
    void OnMIDIXEnabled(std::uint32_t result) override { enabled = result == 0; }
    void OnMIDIXEvent(const MX::CMIDIXEvent& event) override
    {
        // The engine is looked up again for each event and not kept, so an event that arrives
        // while no engine exists is dropped instead of reaching a stale pointer.
        Kbd::CEngine* engine = Kbd::CEngine::Get();
        if (!engine)
            return;
        const int key = event.GetKey();
        // Both ends count as inside. The test's key 5 fails this check, so its note-on never
        // reaches SetKeyNoteOn.
        const bool inRange = key >= engine->GetLowestKey() && key <= engine->GetHighestKey();
        if ((event.GetKind() == MX::CMIDIXEvent::NOTE_ON || event.GetKind() == MX::CMIDIXEvent::NOTE_OFF) &&
            inRange)
            engine->SetKeyNoteOn(key, event.GetKind() == MX::CMIDIXEvent::NOTE_ON);
        else if (event.GetKind() == MX::CMIDIXEvent::PORT_CLOSED)
            engine->SetAllNotesOn(false);
    }
    bool enabled = false;
};

// Builds the USB chain on top of the keyboard fixture: the simulated backend feeds the factory,
// the factory feeds the port, and the client on that port calls the note handler.
class InstrumentNotesTest : public KeyboardTest {
protected:
    void SetUp() override
    {
        KeyboardTest::SetUp();
        factory = std::make_unique<Kestor::USB::CFactory>(sim, usbSettings, &owner, 1, usbTimers.Factory());
        auto device = VeskSim::CSimBackend::TestDevice(0);
        device.capability = 0x8000;
        sim.AddDevice(device);
        // The raw pointer stays usable for Press and Release after the unique_ptr below hands
        // ownership to the firmware, but only while the simulated device lives.
        family = new VeskSim::CMIDIXFamily;
        sim.WithDevice("sim:0", [&](VeskSim::CSimDevice& d) {
            d.Firmware().RegisterFamily(VeskSim::CMIDIXFamily::ID, std::unique_ptr<VeskSim::IFamily>(family));
        });
        Pump();
        // No real time passes here: the factory's first timer is expired by hand, and at() throws
        // if the factory has made none.
        usbTimers.timers.at(0)->Expire();
        Settle();
        port = std::make_unique<Kestor::Port::CPortUSB>(factory.get(), Kestor::USB::SDeviceFilter(-2, -2), &owner,
                                                        false, portTimers.Factory());
        Settle();
        ASSERT_TRUE(port->IsOpen());
        client = std::make_unique<MX::CMIDIX>(static_cast<Druvo::Port::CPortUSBBase*>(port.get()), &notes);
    }
    void TearDown() override
    {
        // Users go before what they use: client, port, then factory. The last Pump delivers what
        // is still queued before the base class destroys the engine.
        client.reset();
        port.reset();
        factory.reset();
        sim.StopIoThread();
        Pump();
        KeyboardTest::TearDown();
    }
    void Settle()
    {
        // Handling a queued event can start new bus traffic and the reverse, so waiting and
        // pumping alternate. Ten rounds is a fixed bound, not a check that all is quiet.
        for (int i = 0; i < 10; ++i) {
            sim.WaitUntilIdle();
            Pump();
        }
    }
    template <class F> void Play(F f)
    {
        // Settling comes after WithDevice has returned, so the notes have reached the engine by
        // the time Play returns.
        sim.WithDevice("sim:0", [&](VeskSim::CSimDevice& d) { f(d.Firmware()); });
        Settle();
    }

    Kestor::USB::SUSBSettings usbSettings = VeskSim::TestSettings();
    VeskSim::CSimBackend sim;
    Kestor::CManualTimers usbTimers;
    Kestor::CManualTimers portTimers;
    UsbTest::CEventLog owner;
    std::unique_ptr<Kestor::USB::CFactory> factory;
    std::unique_ptr<Kestor::Port::CPortUSB> port;
    VeskSim::CMIDIXFamily* family = nullptr; // owned by the firmware
    CNoteHandler notes;
    std::unique_ptr<MX::CMIDIX> client;
};

} // namespace

TEST_F(InstrumentNotesTest, NotesPlayedOnTheInstrumentLightUpTheirKeys)
{
    Zone(64, 1, 62, 66);
    Sync();
    client->EnableUpstream(true);
    Settle();
    ASSERT_TRUE(notes.enabled);
    Play([&](VeskSim::CFirmware& f) {
        family->Press(f, 60, 100);
        family->Press(f, 64, 90);
        family->Release(f, 60);
        family->Press(f, 120, 80); // beyond the keyboard
        family->Press(f, 5, 80);
    });
    const Kbd::CVisualState& s = engine->GetActiveState();
    EXPECT_TRUE(s.IsSounding(64));
    EXPECT_FALSE(s.IsSounding(60));
    EXPECT_FALSE(s.IsSounding(5));
    panel->Invalidate();
    const wxImage picture = panel->RenderBuffer().ConvertToImage();
    const wxPoint p = KeyPoint(64);
    // KeyPoint(64) lies on the white key's face below the black keys, so this pixel shows the
    // key's own fill.
    EXPECT_EQ(wxColour(picture.GetRed(p.x, p.y), picture.GetGreen(p.x, p.y), picture.GetBlue(p.x, p.y)),
              ScaleColourDarker(CGuiStyle::GetColour(20), 0.8f));
    // The port goes: every key is released.
    port->Close();
    Settle();
    EXPECT_FALSE(engine->GetActiveState().IsSounding(64));
}
