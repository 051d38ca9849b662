// The MIDI-extension client: switches the instrument's upstream note reports
// on and off and turns every reported note-on and note-off into an event, in
// the order the instrument sent them. It has no idle state: every request is
// sent at once; the time-out only tells the event receiver.
#pragma once

#include "kestor/usb/timeout_handler.h"
#include "protocol/midix/midix_base.h"

#include <wx/event.h>

#include <cstdint>
#include <vector>

namespace Kestor::Protocol::MIDIX {

using namespace Druvo::Protocol::MIDIX;

class CMIDIXEvent : public wxEvent {
public:
    enum EKind : int {
        NOTE_ON = 0,
        NOTE_OFF = 1,
        PORT_CLOSED = 2,     // every key counts as released
        ENABLE_ANSWERED = 3, // the instrument acknowledged an enable request
        TIMED_OUT = 4,       // no acknowledge arrived in time
        EMPTY = 5,
    };
    CMIDIXEvent();
    CMIDIXEvent(int kind, int key, int velocity);
    wxEvent* Clone() const override { return new CMIDIXEvent(*this); }

    int GetKind() const { return m_kind; }
    int GetKey() const { return m_key; }
    int GetVelocity() const { return m_velocity; }

private:
    int m_kind;
    int m_key;
    int m_velocity;
};

wxDECLARE_EVENT(EVT_MIDIX, CMIDIXEvent);

class IMIDIX {
public:
    // The instrument's answer to an enable or disable request; 0 is success.
    virtual void OnMIDIXEnabled(std::uint32_t result) = 0;
    // A note-on, note-off or port-closed event.
    virtual void OnMIDIXEvent(const CMIDIXEvent& event) = 0;
    virtual ~IMIDIX() = default;
};

class CMIDIX : public CMIDIXBase, public Kestor::Port::CTimeoutHandler {
public:
    static constexpr std::uint32_t SEND_BUFFER_SIZE = 128;
    // Note numbers beyond this are not notes: such reports are dropped.
    static constexpr std::uint32_t MAX_KEY = 127;

    CMIDIX(Druvo::Port::CPortBase* port, IMIDIX* callback);
    CMIDIX(Druvo::Port::CPortBase* port, wxEvtHandler* receiver);
    ~CMIDIX() override;

    void EnableUpstream(bool flag);

    void OnTimeout() override;
    void OnPortClosed() override;

    void OnReqNoteOff(const CReqNoteOff&) override {}
    void OnReqNoteOn(const CReqNoteOn&) override {}
    void OnReqUpstreamEnable(const CReqUpstreamEnable&) override {}
    void OnAckNoteOff(const CAckNoteOff&) override {}
    void OnAckNoteOn(const CAckNoteOn&) override {}
    void OnAckUpstreamEnable(const CAckUpstreamEnable& msg) override;
    void OnNoteOn(const CNoteOn& msg) override;
    void OnNoteOff(const CNoteOff& msg) override;

private:
    void Deliver(CMIDIXEvent& event);
    void DeliverNote(int kind, const CNote& msg);

    wxEvtHandler* m_receiver = nullptr; // not owned
    IMIDIX* m_callback = nullptr;       // not owned
    std::vector<std::uint8_t> m_sendBuffer;
};

} // namespace Kestor::Protocol::MIDIX
