/*
 * Sends requests to the instrument and passes its answers on, either to a callback object or, as
 * queued events, to an event handler. Stroke enable and the instrument parameter each set a
 * waiting state and start a timer, which the matching ack ends; note parameters are sent without
 * waiting. Opening the port moves the state out of STATE_NOT_READY, closing it moves it back.
 */
#include "kestor/usb/instrctrl_protocol.h"

#include "protocol/bit_stream.h"
#include "protocol/port/port_base.h"

namespace Kestor::Protocol::InstrCtrl {

wxDEFINE_EVENT(EVT_STROKE_PLAYED, CStrokeEvent);

namespace {
constexpr std::size_t SMALL_BUFFER = 128;
constexpr std::size_t MAP_BUFFER = 1024;
} // namespace

CStrokeEvent::CStrokeEvent() : wxEvent(0, EVT_STROKE_PLAYED) {}

CStrokeEvent::CStrokeEvent(const CStroke& msg)
    : wxEvent(0, EVT_STROKE_PLAYED), m_kind(msg.first <= 1 ? static_cast<std::int32_t>(msg.first) : 2),
      m_word(static_cast<std::int32_t>(msg.word)), m_third(static_cast<std::int32_t>(msg.third)),
      m_fourth(static_cast<std::int32_t>(msg.fourth))
{
}

// The kind is 1 here as it can be for a real stroke, so a receiver has to look at GetPortClosed
// before it reads the kind.
CStrokeEvent CStrokeEvent::PortClosed()
{
    CStrokeEvent e;
    e.m_kind = 1;
    e.m_portClosed = 1;
    e.m_word = -1;
    e.m_third = -1;
    e.m_fourth = 0;
    return e;
}

CInstrCtrl::CInstrCtrl(Druvo::Port::CPortBase* port, std::uint32_t version, IInstrCtrl* callback)
    : CInstrCtrlBase(port, version), m_callback(callback), m_strokeBuffer(SMALL_BUFFER),
      m_paramBuffer(SMALL_BUFFER), m_noteBuffer{std::vector<std::uint8_t>(SMALL_BUFFER),
                                                std::vector<std::uint8_t>(SMALL_BUFFER)},
      m_mapBuffer{std::vector<std::uint8_t>(MAP_BUFFER), std::vector<std::uint8_t>(MAP_BUFFER)}
{
    if (m_port)
        m_port->RegisterProtocol(this);
}

// The delegated constructor registers with the port before m_receiver is set; until then the null
// checks in the handlers skip the receiver.
CInstrCtrl::CInstrCtrl(Druvo::Port::CPortBase* port, std::uint32_t version, wxEvtHandler* receiver)
    : CInstrCtrl(port, version, static_cast<IInstrCtrl*>(nullptr))
{
    m_receiver = receiver;
}

CInstrCtrl::~CInstrCtrl()
{
    // The timer and the port both call back into this object, so both are detached while its
    // members still exist.
    StopTimeout();
    if (m_port)
        m_port->UnregisterProtocol(this);
}

std::int32_t CInstrCtrl::SendInto(std::vector<std::uint8_t>& buffer, const CMsgBase& msg)
{
    // The stream counts in bits: a buffer of 128 bytes gives it room for 1024.
    Druvo::CBitStreamO stream(buffer.data(), static_cast<std::uint32_t>(buffer.size() * 8));
    msg.Write(stream);
    return Send(stream);
}

void CInstrCtrl::StrokePlayedEnable(bool flag)
{
    CReqStrokeEnable msg(this);
    msg.enable = flag;
    // Set before the send, so that an ack handled meanwhile does not have its STATE_IDLE
    // overwritten.
    m_state = STATE_WAIT_STROKE_ENABLE;
    SendInto(m_strokeBuffer, msg);
    StartTimeout(Kestor::Port::REQUEST_TIMEOUT_MS);
}

void CInstrCtrl::SetInstrParam(std::int32_t value)
{
    CReqSetInstrParam msg(this);
    msg.parameter = 0;
    msg.value = value;
    m_state = STATE_WAIT_INSTR_PARAM;
    SendInto(m_paramBuffer, msg);
    StartTimeout(Kestor::Port::REQUEST_TIMEOUT_MS);
}

bool CInstrCtrl::SetNoteParam(std::uint32_t selector, std::uint32_t note, std::int32_t value)
{
    if (m_state == STATE_NOT_READY || note >= NOTE_COUNT)
        return false;
    CReqSetNoteParam msg(this);
    msg.note = note;
    msg.selector = selector;
    msg.value = value;
    // The selector indexes the buffer pair unchecked; the public wrappers pass only 0 or 1.
    SendInto(m_noteBuffer[selector], msg);
    return true;
}

bool CInstrCtrl::SetNoteParamMap(std::uint32_t selector, const NoteValues& values)
{
    if (m_state == STATE_NOT_READY)
        return false;
    CReqSetNoteParamMap msg(this);
    msg.selector = selector;
    msg.values = values;
    SendInto(m_mapBuffer[selector], msg);
    return true;
}

void CInstrCtrl::OnPortOpened()
{
    m_state = STATE_IDLE;
}

void CInstrCtrl::OnPortClosed()
{
    m_state = STATE_NOT_READY;
    if (m_receiver)
        m_receiver->AddPendingEvent(CStrokeEvent::PortClosed());
}

void CInstrCtrl::OnPortError(const Druvo::Port::SPortResult& result)
{
    // Reported while the port is not ready or a request is waiting (states 18 and 22); errors in
    // the idle (0) and timed-out (2) states are dropped.
    if ((m_state == STATE_NOT_READY || m_state > 5) && m_callback) {
        const char* text = GetErrorText(result);
        m_callback->OnResult(RESULT_PORT_ERROR, text ? text : "");
    }
}

void CInstrCtrl::OnAckStrokeEnable(const CAckStrokeEnable& msg)
{
    StopTimeout();
    m_state = STATE_IDLE;
    if (!m_callback)
        return;
    if (msg.result != 0)
        m_callback->OnResult(static_cast<int>(msg.result), "StrokePlayedEnable failed");
    else
        m_callback->OnResult(0, "Success");
}

// Ends the wait without telling the callback, unlike the stroke-enable ack.
void CInstrCtrl::OnAckSetInstrParam(const CAckSetInstrParam&)
{
    StopTimeout();
    m_state = STATE_IDLE;
}

void CInstrCtrl::OnStroke(const CStroke& msg)
{
    const CStrokeEvent event(msg);
    // AddPendingEvent queues a clone, so the local event may go out of scope; the callback below
    // instead runs at once, on the calling thread.
    if (m_receiver)
        m_receiver->AddPendingEvent(event);
    if (m_callback)
        m_callback->OnStrokePlayed(event);
}

void CInstrCtrl::OnTimeout()
{
    if (!m_callback)
        return;
    m_state = STATE_TIMED_OUT;
    m_callback->OnResult(RESULT_TIMEOUT, "Timeout: No reply from synth");
}

} // namespace Kestor::Protocol::InstrCtrl
