// Client sessions of the user-interface, instrument-control and MIDI-extension
// families with the simulated instrument over the USB port: the requests,
// what the instrument keeps, the answers, an unexpected answer, a time-out
// fired by hand, and notes and strokes played on the instrument arriving as
// events in the order they were played.
#include "kestor/usb/instrctrl_protocol.h"
#include "kestor/usb/midix_protocol.h"
#include "kestor/usb/port_usb.h"
#include "kestor/usb/ui_protocol.h"
#include "sim_link_families.h"
#include "usb_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace FamilyTest {
namespace {

using namespace UsbTest;
using Kestor::Port::CPortUSB;
namespace UI = Kestor::Protocol::UI;
namespace IC = Kestor::Protocol::InstrCtrl;
namespace MX = Kestor::Protocol::MIDIX;

// An instrument on the simulated bus with the three families, and a USB port
// opened on it.
class Session : public CFactoryFixture {
protected:
    // Asks the virtual InstrCtrlVersion(), so a derived fixture changes the instrument's version
    // by overriding that one method; the rest of the set-up stays shared.
    void SetUp() override { Connect(InstrCtrlVersion()); }
    // Releases the port while the factory, the owner and the timers handed to it in Connect still
    // exist.
    void TearDown() override { port.reset(); }
    // The version the simulated instrument speaks. A test passes the same number to its CInstrCtrl
    // by hand, so the two have to be changed together.
    virtual std::uint32_t InstrCtrlVersion() const { return 3; }

    // The order matters: the device joins the bus before Device() can look it up as "sim:0", the
    // families are registered before the rescan, and the port is opened after it. The ASSERT at
    // the end returns from this helper alone, but a fatal failure during SetUp also keeps
    // googletest from running the test body.
    void Connect(std::uint32_t instrCtrlVersion)
    {
        auto device = CSimBackend::TestDevice(0);
        device.capability = 0x8000;
        sim.AddDevice(device);
        // Plain pointers are kept because the tests read and steer the families later, while the
        // unique_ptrs made below hand their ownership to the firmware.
        ui = new VeskSim::CUIFamily;
        ic = new VeskSim::CInstrCtrlFamily(instrCtrlVersion);
        mx = new VeskSim::CMIDIXFamily;
        Device([&](VeskSim::CFirmware& f) {
            f.RegisterFamily(VeskSim::CUIFamily::ID, std::unique_ptr<VeskSim::IFamily>(ui));
            f.RegisterFamily(VeskSim::CInstrCtrlFamily::ID, std::unique_ptr<VeskSim::IFamily>(ic));
            f.RegisterFamily(VeskSim::CMIDIXFamily::ID, std::unique_ptr<VeskSim::IFamily>(mx));
        });
        Rescan();
        port = std::make_unique<CPortUSB>(factory.get(), SDeviceFilter(-2, -2), &owner, false,
                                          portTimers.Factory());
        Settle();
        ASSERT_TRUE(port->IsOpen());
    }
    Druvo::Port::CPortBase* Port() { return static_cast<Druvo::Port::CPortUSBBase*>(port.get()); }
    // Runs f on the instrument's firmware, under the simulator's lock.
    template <class F> void Device(F f)
    {
        // Expectations placed inside f read the family's fields while the simulator cannot change
        // them.
        sim.WithDevice("sim:0", [&](CSimDevice& d) { f(d.Firmware()); });
    }

    std::unique_ptr<CPortUSB> port;
    VeskSim::CUIFamily* ui = nullptr; // owned by the firmware
    VeskSim::CInstrCtrlFamily* ic = nullptr;
    VeskSim::CMIDIXFamily* mx = nullptr;
};

// Writes the callbacks as text lines in order of arrival, so that one comparison checks their
// order, their result and their content. An empty log shows that no callback came.
class CUIFinishLog : public UI::IUIFinish {
public:
    void OnBegin(bool failed) override
    {
        lines.push_back(std::string("begin ") + (failed ? "failed" : "ok"));
    }
    void OnEnd(bool failed) override { lines.push_back(std::string("end ") + (failed ? "failed" : "ok")); }
    void OnInfo(bool failed, std::uint32_t count, const UI::SInfoEntry* entries) override
    {
        std::string line = std::string("info ") + (failed ? "failed " : "ok ") + std::to_string(count);
        // Adds width/kind for each entry: two entries of 20/0 and 16/2 give "info ok 2 20/0 16/2".
        // With a count of 0 the entries pointer is not touched.
        for (std::uint32_t i = 0; i < count; ++i)
            line += " " + std::to_string(entries[i].width) + "/" + std::to_string(entries[i].kind);
        lines.push_back(line);
    }
    std::vector<std::string> lines;
};

// Walks one client through a whole session: begin, layout query, writes, end. The replies arrive
// during Settle(), so the state before and after it differs, and the writes need the layout that
// QueryInfo brought.
TEST_F(Session, UserInterfaceTakesTheDisplayWritesAndHandsItBack)
{
    CUIFinishLog log;
    UI::CUIProtocol client(Port(), &log);
    EXPECT_EQ(UI::CUIProtocol::UI_NO_INFO, client.SendText("early")); // no layout yet: nothing sent
    EXPECT_EQ(UI::CUIProtocol::UI_NO_INFO, client.SendProgress(1));

    EXPECT_EQ(0, client.Begin());
    EXPECT_EQ(UI::CUIProtocol::STATE_WAIT_BEGIN, client.GetState());
    EXPECT_TRUE(client.IsRunning());
    // The refused query leaves the pending begin alone: the log further down holds one info line,
    // from the query repeated after Settle().
    EXPECT_EQ(UI::CUIProtocol::UI_BUSY, client.QueryInfo()); // one request at a time
    Settle();
    EXPECT_FALSE(client.IsRunning());
    EXPECT_EQ(0, client.QueryInfo());
    Settle();
    EXPECT_EQ((std::vector<std::string>{"begin ok", "info ok 2 20/0 16/2"}), log.lines);
    EXPECT_EQ(2u, client.GetEntryCount());

    EXPECT_EQ(0, client.SendText("Transferring samples to the instrument")); // cut to 33, then to the width
    EXPECT_EQ(0, client.SendText("Bank 3", 1));
    EXPECT_EQ(0, client.SendProgress(50));    // line 0 is a text line
    EXPECT_EQ(0, client.SendProgress(70, 1)); // line 1 shows a graphic
    EXPECT_EQ(UI::CUIProtocol::UI_BAD_LINE, client.SendProgress(1, 8));
    EXPECT_EQ(UI::CUIProtocol::UI_BAD_LINE, client.SendText("x", 200));
    EXPECT_EQ(0, client.SendText("nowhere", 5)); // a line the instrument does not have
    Settle();
    Device([&](VeskSim::CFirmware&) {
        EXPECT_TRUE(ui->granted);
        // Compares 19 of the 20 characters kept; what stands in the last place is left open.
        EXPECT_EQ("Transferring sample", ui->lines[0].text.substr(0, 19));
        EXPECT_EQ(20u, ui->lines[0].text.size());
        EXPECT_EQ("Bank 3", ui->lines[1].text);
        EXPECT_EQ(50u, ui->lines[0].progress);
        EXPECT_EQ(0u, ui->lines[0].graphic);
        EXPECT_EQ(70u, ui->lines[1].progress);
        EXPECT_EQ(1u, ui->lines[1].graphic);
        EXPECT_EQ(1u, ui->ignoredWrites);
    });

    EXPECT_EQ(0, client.End());
    Settle();
    EXPECT_EQ("end ok", log.lines.back());
    EXPECT_EQ(UI::CUIProtocol::STATE_IDLE, client.GetState());
    Device([&](VeskSim::CFirmware&) { EXPECT_FALSE(ui->granted); });
}

// Replies made by hand play the instrument's part here. An answer that does not fit the state must
// change neither the log nor the state, and a fitting one must still be taken afterwards.
TEST_F(Session, UserInterfaceIgnoresUnexpectedAnswersAndFailsOnABadEnd)
{
    CUIFinishLog log;
    UI::CUIProtocol client(Port(), &log);
    // An acknowledge nobody waits for, and an info reply out of turn.
    Device([](VeskSim::CFirmware& f) {
        f.Reply(6, 1, 1, {0, 0, 0, 0});
        f.Reply(6, 1, 5, {0, 0, 0, 0, 1, 9, 9, 9});
    });
    Settle();
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(0u, client.GetEntryCount());
    EXPECT_EQ(UI::CUIProtocol::STATE_IDLE, client.GetState());

    // The end acknowledge answers a begin request: not what the client waits for.
    client.Begin();
    // Set after Begin() but before Settle(), which delivers the request: the instrument then stays
    // silent, and the replies sent by hand are the only ones the client sees.
    Device([](VeskSim::CFirmware& f) { f.Faults().noAnswer = true; });
    Settle();
    Device([](VeskSim::CFirmware& f) {
        f.Faults().noAnswer = false;
        f.Reply(6, 1, 3, {0, 0, 0, 0});
    });
    Settle();
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(UI::CUIProtocol::STATE_WAIT_BEGIN, client.GetState());
    // The matching acknowledge still completes the begin, so the wrong one before it did not use
    // up the wait.
    Device([](VeskSim::CFirmware& f) { f.Reply(6, 1, 1, {0, 0, 0, 0}); });
    Settle();
    EXPECT_EQ(std::vector<std::string>{"begin ok"}, log.lines);

    // A result other than 0 in the end acknowledge makes the callback report a failure and leaves
    // the client in STATE_FAILED, where a new Begin() is refused as busy.
    Device([&](VeskSim::CFirmware&) { ui->endResult = 3; });
    client.End();
    Settle();
    EXPECT_EQ("end failed", log.lines.back());
    EXPECT_EQ(UI::CUIProtocol::STATE_FAILED, client.GetState());
    EXPECT_EQ(UI::CUIProtocol::UI_BUSY, client.Begin());
}

TEST_F(Session, UserInterfaceTimeOutFailsTheClientWithoutACallback)
{
    CUIFinishLog log;
    UI::CUIProtocol client(Port(), &log);
    // The answer is held back in the simulator until ReleaseHeld(), so it arrives after the
    // time-out.
    Device([](VeskSim::CFirmware& f) { f.Faults().lateAnswer = true; });
    client.QueryInfo();
    Settle();
    EXPECT_EQ(60000, client.GetInterval());
    // Calling the timer's handler directly stands for the expiry, so the test does not wait a
    // minute.
    client.Notify(); // the 60 s time-out expires
    EXPECT_EQ(UI::CUIProtocol::STATE_FAILED, client.GetState());
    sim.ReleaseHeld("sim:0");
    Settle();
    EXPECT_TRUE(log.lines.empty()); // the late reply is not taken
    EXPECT_EQ(UI::CUIProtocol::UI_BUSY, client.SendText("x", 0));
}

// Keeps results as "code text" and strokes as "kind word third fourth". PlayStroke(f, 0, 9, 60,
// 1001, {1, 2, 3}, 7) becomes "0 1001 60 7"; the 9 and the three bytes are not logged.
class CInstrCtrlLog : public IC::IInstrCtrl {
public:
    void OnResult(int code, const std::string& text) override
    {
        results.push_back(std::to_string(code) + " " + text);
    }
    void OnStrokePlayed(const IC::CStrokeEvent& e) override
    {
        strokes.push_back(std::to_string(e.GetKind()) + " " + std::to_string(e.GetWord()) + " " +
                          std::to_string(e.GetThird()) + " " + std::to_string(e.GetFourth()));
    }
    std::vector<std::string> results;
    std::vector<std::string> strokes;
};

// Sends several requests without waiting in between, then checks what the instrument kept, how
// many messages went out, and that strokes come back in the order played.
TEST_F(Session, InstrumentControlSetsParametersAndReportsStrokesInOrder)
{
    CInstrCtrlLog log;
    IC::CInstrCtrl client(Port(), 3, &log);
    EXPECT_EQ(IC::CInstrCtrl::STATE_IDLE, client.GetState()); // the port was open already

    client.StrokePlayedEnable(true);
    // Both requests go out, but the client holds one waiting state, that of the later request. The
    // single "0 Success" in the log belongs to the stroke enable, as the acknowledge of an
    // instrument parameter is not reported.
    client.SetInstrParam(-7); // overwrites the waiting state
    EXPECT_EQ(IC::CInstrCtrl::STATE_WAIT_INSTR_PARAM, client.GetState());
    EXPECT_TRUE(client.SetNoteParam0(60, 5));
    EXPECT_TRUE(client.SetNoteParam1(127, -3));
    EXPECT_FALSE(client.SetNoteParam0(128, 1)); // not a note: nothing sent
    IC::NoteValues map{};
    // Gives every note its own value, from 1000 at note 0 down to 1000 - 127 = 873 at note 127, so
    // a shifted or cut map would show at its ends.
    for (int n = 0; n < 128; ++n)
        map[n] = 1000 - n;
    EXPECT_TRUE(client.SetNoteParamMap1(map));
    Settle();
    EXPECT_EQ(std::vector<std::string>{"0 Success"}, log.results);
    EXPECT_EQ(IC::CInstrCtrl::STATE_IDLE, client.GetState());
    EXPECT_FALSE(client.IsRunning());
    Device([&](VeskSim::CFirmware&) {
        EXPECT_TRUE(ic->strokesOn);
        EXPECT_EQ(-7, ic->instrParam);
        EXPECT_EQ(5, ic->noteParams[0][60]);
        EXPECT_EQ(1000, ic->noteParams[1][0]);
        // Note 127 was set to -3 before the map was sent; finding 873 shows that the instrument
        // took the messages in the order of the calls.
        EXPECT_EQ(873, ic->noteParams[1][127]); // the map replaced the single value
        EXPECT_EQ(0u, ic->refused);
    });
    Device([&](VeskSim::CFirmware& f) {
        // Three single-note calls were made, but the one for note 128 returned false and sent
        // nothing.
        EXPECT_EQ(2u, f.GetReceivedCount(10, 8)); // two single notes went out
        EXPECT_EQ(1u, f.GetReceivedCount(10, 12));
    });

    Device([&](VeskSim::CFirmware& f) {
        ic->PlayStroke(f, 0, 9, 60, 1001, {1, 2, 3}, 7);
        ic->PlayStroke(f, 1, 9, 61, 1002, {0, 0, 0}, 8);
        // Kind 7 arrives at the client as kind 2, as the expected line "2 1003 62 9" shows.
        ic->PlayStroke(f, 7, 9, 62, 1003, {0, 0, 0}, 9);
    });
    Settle();
    EXPECT_EQ((std::vector<std::string>{"0 1001 60 7", "1 1002 61 8", "2 1003 62 9"}), log.strokes);

    // A failed stroke-enable acknowledge, and an acknowledge nobody waits for.
    Device([&](VeskSim::CFirmware& f) {
        ic->strokeEnableResult = 4;
        f.Reply(10, 3, 5, {0});
    });
    Settle();
    EXPECT_EQ(IC::CInstrCtrl::STATE_IDLE, client.GetState());
    client.StrokePlayedEnable(false);
    Settle();
    EXPECT_EQ("4 StrokePlayedEnable failed", log.results.back());
    // One success and one failure: the acknowledge sent by hand added no result.
    EXPECT_EQ(2u, log.results.size());
}

// Unlike the user-interface client, which stays failed, this one reports the time-out through its
// callback and returns to idle when the late acknowledge comes.
TEST_F(Session, InstrumentControlTimeOutReportsAndALateAcknowledgeRecovers)
{
    CInstrCtrlLog log;
    IC::CInstrCtrl client(Port(), 3, &log);
    Device([](VeskSim::CFirmware& f) { f.Faults().lateAnswer = true; });
    client.SetInstrParam(3);
    Settle();
    client.Notify();
    EXPECT_EQ(std::vector<std::string>{"8 Timeout: No reply from synth"}, log.results);
    EXPECT_EQ(IC::CInstrCtrl::STATE_TIMED_OUT, client.GetState());
    sim.ReleaseHeld("sim:0");
    Settle();
    EXPECT_EQ(IC::CInstrCtrl::STATE_IDLE, client.GetState());
    EXPECT_EQ(1u, log.results.size()); // the instrument parameter's acknowledge is not reported
}

// Gives the client an event receiver in place of a callback object. Closing the port arrives as a
// further event of the stroke type, so a receiver has to tell the two apart.
TEST_F(Session, InstrumentControlEventsReachAReceiverAndTheClosingIsOne)
{
    CEventLog receiver;
    IC::CInstrCtrl client(Port(), 3, &receiver);
    client.StrokePlayedEnable(true);
    Settle();
    Device([&](VeskSim::CFirmware& f) { ic->PlayStroke(f, 1, 0, 40, 5, {0, 0, 0}, 2); });
    Settle();
    port->Close();
    Settle();
    EXPECT_EQ(IC::CInstrCtrl::STATE_NOT_READY, client.GetState());
    EXPECT_FALSE(client.SetNoteParam0(60, 1)); // not ready: dropped
    const auto events = receiver.OfType<IC::CStrokeEvent>(IC::EVT_STROKE_PLAYED);
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(0, events[0]->GetPortClosed());
    EXPECT_EQ(40, events[0]->GetThird());
    EXPECT_EQ(2, events[0]->GetFourth());
    EXPECT_EQ(1, events[1]->GetPortClosed());
    // The closing event carries kind 1, which a played stroke can have too; GetPortClosed() is
    // what identifies it, and the word of -1 goes with it.
    EXPECT_EQ(1, events[1]->GetKind());
    EXPECT_EQ(-1, events[1]->GetWord());
}

// An instrument that speaks version 2: strokes carry no fourth byte.
class SessionV2 : public Session {
protected:
    std::uint32_t InstrCtrlVersion() const override { return 2; }
};

TEST_F(SessionV2, StrokeAtVersionTwoHasNoFourthByte)
{
    CInstrCtrlLog log;
    IC::CInstrCtrl client(Port(), 2, &log);
    client.StrokePlayedEnable(true);
    Settle();
    // Plays the stroke with a fourth value of 77, which version 2 does not carry; the client
    // reports 0 in its place.
    Device([&](VeskSim::CFirmware& f) { ic->PlayStroke(f, 2, 0, 50, 9, {}, 77); });
    Settle();
    EXPECT_EQ(std::vector<std::string>{"2 9 50 0"}, log.strokes);
}

// Writes the answers to enabling as "enabled result" and the events as "kind key velocity". In the
// tests kind 0 is a press, 1 a release and 2 the closing of the port.
class CMIDIXLog : public MX::IMIDIX {
public:
    void OnMIDIXEnabled(std::uint32_t result) override
    {
        lines.push_back("enabled " + std::to_string(result));
    }
    void OnMIDIXEvent(const MX::CMIDIXEvent& e) override
    {
        lines.push_back(std::to_string(e.GetKind()) + " " + std::to_string(e.GetKey()) + " " +
                        std::to_string(e.GetVelocity()));
    }
    std::vector<std::string> lines;
};

TEST_F(Session, NotesPlayedOnTheKeyboardArriveInOrder)
{
    CMIDIXLog log;
    MX::CMIDIX client(Port(), &log);
    // Press() returns false while reports are off, and the log confirms it by starting with
    // "enabled 0".
    Device([&](VeskSim::CFirmware& f) { EXPECT_FALSE(mx->Press(f, 60, 100)); }); // reports are off
    client.EnableUpstream(true);
    EXPECT_TRUE(client.IsRunning());
    Settle();
    EXPECT_FALSE(client.IsRunning());
    Device([&](VeskSim::CFirmware& f) {
        mx->Press(f, 60, 100);
        mx->Press(f, 64, 90);
        mx->Release(f, 60);
        // Not a note number: dropped before it reaches anybody.
        f.Reply(13, 0, 2, {0, 0, 0, 0, 0, 0, 0, 200, 0, 0, 0, 1});
        // Note 0 is the lowest valid number and has to pass, right after the reply with 200 that
        // is dropped.
        mx->Press(f, 0, 1);
        mx->Release(f, 64);
        mx->Release(f, 0);
    });
    Settle();
    EXPECT_EQ(
        (std::vector<std::string>{"enabled 0", "0 60 100", "0 64 90", "1 60 0", "0 0 1", "1 64 0", "1 0 0"}),
        log.lines);

    // Switched off with a failing answer: the result reaches the owner unchanged.
    Device([&](VeskSim::CFirmware&) { mx->enableResult = 5; });
    client.EnableUpstream(false);
    Settle();
    EXPECT_EQ("enabled 5", log.lines.back());

    port->Close();
    Settle();
    // The closing comes through the event callback as kind 2, with key and velocity 0.
    EXPECT_EQ("2 0 0", log.lines.back());
}

// A client with a receiver hears of the time-out as an event, and an acknowledge that comes later
// is still delivered.
TEST_F(Session, MidiExtensionTimeOutTellsOnlyTheReceiver)
{
    CEventLog receiver;
    CMIDIXLog log;
    MX::CMIDIX withReceiver(Port(), &receiver);
    // The instrument still receives and counts the requests but does not acknowledge them.
    Device([&](VeskSim::CFirmware&) { mx->answerEnable = false; });
    withReceiver.EnableUpstream(true);
    withReceiver.EnableUpstream(true); // no idle state: both go out
    Settle();
    Device([](VeskSim::CFirmware& f) { EXPECT_EQ(2u, f.GetReceivedCount(13, 0)); });
    // Two requests are unanswered, yet one expiry gives one TIMED_OUT event.
    withReceiver.Notify();
    auto events = receiver.OfType<MX::CMIDIXEvent>(MX::EVT_MIDIX);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(MX::CMIDIXEvent::TIMED_OUT, events[0]->GetKind());

    // An unexpected acknowledge still stops the timer and reaches the receiver.
    withReceiver.EnableUpstream(true);
    Device([](VeskSim::CFirmware& f) { f.Reply(13, 0, 1, {0, 0, 0, 0}); });
    Settle();
    EXPECT_FALSE(withReceiver.IsRunning());
    events = receiver.OfType<MX::CMIDIXEvent>(MX::EVT_MIDIX);
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(MX::CMIDIXEvent::ENABLE_ANSWERED, events[1]->GetKind());
    EXPECT_EQ(MX::CMIDIXEvent::EMPTY, MX::CMIDIXEvent().GetKind());
    // A default event has key -1, so it cannot be taken for note 0.
    EXPECT_EQ(-1, MX::CMIDIXEvent().GetKey());
}

// The counterpart with a callback object: an expiry calls none of its methods, so an owner using
// this interface learns nothing of a missing answer.
TEST_F(Session, MidiExtensionTimeOutWithOnlyACallbackChangesNothing)
{
    CMIDIXLog log;
    Device([&](VeskSim::CFirmware&) { mx->answerEnable = false; });
    {
        // Two clients cannot share the id: this one alone.
        MX::CMIDIX client(Port(), &log);
        client.EnableUpstream(true);
        Settle();
        client.Notify();
    }
    EXPECT_TRUE(log.lines.empty());
}

} // namespace
} // namespace FamilyTest
