/*
 * Sends the request that switches upstream note reports on or off, and hands what comes back to
 * either a wxEvtHandler or an IMIDIX callback, depending on the constructor used. Notes and the
 * port's close go through Deliver to whichever target is set. The acknowledge bypasses Deliver,
 * because the callback takes the result as a plain call while the receiver gets an event without
 * it. Each request starts the time-out, and the acknowledge stops it.
 */
#include "kestor/usb/midix_protocol.h"

#include "protocol/bit_stream.h"
#include "protocol/port/port_base.h"

namespace Kestor::Protocol::MIDIX {

wxDEFINE_EVENT(EVT_MIDIX, CMIDIXEvent);

CMIDIXEvent::CMIDIXEvent() : CMIDIXEvent(EMPTY, -1, -1) {}

CMIDIXEvent::CMIDIXEvent(int kind, int key, int velocity)
    : wxEvent(0, EVT_MIDIX), m_kind(kind), m_key(key), m_velocity(velocity)
{
}

CMIDIX::CMIDIX(Druvo::Port::CPortBase* port, IMIDIX* callback)
    : CMIDIXBase(port), m_callback(callback), m_sendBuffer(SEND_BUFFER_SIZE, 0)
{
    if (m_port)
        m_port->RegisterProtocol(this);
}

// The cast picks the callback overload; a bare nullptr would fit both constructors and be
// ambiguous.
CMIDIX::CMIDIX(Druvo::Port::CPortBase* port, wxEvtHandler* receiver)
    : CMIDIX(port, static_cast<IMIDIX*>(nullptr))
{
    m_receiver = receiver;
}

CMIDIX::~CMIDIX()
{
    StopTimeout();
    if (m_port)
        m_port->UnregisterProtocol(this);
}

void CMIDIX::EnableUpstream(bool flag)
{
    Druvo::CBitStreamO stream(m_sendBuffer.data(), SEND_BUFFER_SIZE * 8);
    CReqUpstreamEnable(this, flag).Write(stream);
    Send(stream);
    StartTimeout(Kestor::Port::REQUEST_TIMEOUT_MS);
}

void CMIDIX::Deliver(CMIDIXEvent& event)
{
    if (m_receiver)
        m_receiver->ProcessEvent(event);
    if (m_callback)
        m_callback->OnMIDIXEvent(event);
}

void CMIDIX::DeliverNote(int kind, const CNote& msg)
{
    // The one limit covers velocity too: key 60 with velocity 128 is dropped like key 128. The
    // check comes before the casts to int, so an event carries only values up to 127.
    if (msg.key > MAX_KEY || msg.velocity > MAX_KEY)
        return;
    CMIDIXEvent event(kind, static_cast<int>(msg.key), static_cast<int>(msg.velocity));
    Deliver(event);
}

void CMIDIX::OnNoteOn(const CNoteOn& msg)
{
    DeliverNote(CMIDIXEvent::NOTE_ON, msg);
}

void CMIDIX::OnNoteOff(const CNoteOff& msg)
{
    DeliverNote(CMIDIXEvent::NOTE_OFF, msg);
}

void CMIDIX::OnPortClosed()
{
    CMIDIXEvent event(CMIDIXEvent::PORT_CLOSED, 0, 0);
    Deliver(event);
}

void CMIDIX::OnAckUpstreamEnable(const CAckUpstreamEnable& msg)
{
    StopTimeout();
    if (m_receiver) {
        CMIDIXEvent event(CMIDIXEvent::ENABLE_ANSWERED, 0, 0);
        m_receiver->ProcessEvent(event);
    }
    if (m_callback)
        m_callback->OnMIDIXEnabled(msg.result);
}

void CMIDIX::OnTimeout()
{
    if (m_receiver) {
        CMIDIXEvent event(CMIDIXEvent::TIMED_OUT, 0, 0);
        m_receiver->ProcessEvent(event);
    }
}

} // namespace Kestor::Protocol::MIDIX
