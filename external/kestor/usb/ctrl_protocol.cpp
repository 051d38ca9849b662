/*
 * Sends one protocol query at a time through the port and keeps a copy of the answer for lookups.
 * QueryProtocols moves the state from idle to waiting and starts a timer; OnRpyProtocol or
 * OnTimeout then reports to the callback. Reset and the opening or closing of the port drop the
 * kept answer, after which version lookups give 0xFFFFFFFF and support lookups give false.
 */
#include "kestor/usb/ctrl_protocol.h"

#include "kestor/usb/port_usb.h"
#include "protocol/bit_stream.h"

namespace Kestor::Protocol::Ctrl {

namespace {
Druvo::Port::CPortBase* PortBaseOf(Kestor::Port::CPortUSB* port)
{
    return port ? static_cast<Druvo::Port::CPortUSBBase*>(port) : nullptr;
}
} // namespace

CCtrlProtocol::CCtrlProtocol(Kestor::Port::CPortUSB* port, ICtrlProtocol* callback)
    : CCtrlBase(PortBaseOf(port)), m_portOwner(port), m_callback(callback), m_sendBuffer(SEND_BUFFER_SIZE, 0)
{
    if (m_port)
        m_port->RegisterProtocol(this);
}

CCtrlProtocol::~CCtrlProtocol()
{
    StopTimeout();
    if (m_port)
        m_port->UnregisterProtocol(this);
}

int CCtrlProtocol::QueryProtocols()
{
    if (m_state != STATE_IDLE)
        return 2;
    CQryProtocol query(this);
    Druvo::CBitStreamO stream(m_sendBuffer.data(), SEND_BUFFER_SIZE * 8);
    query.Write(stream);
    // Set before sending, because OnRpyProtocol discards an answer that arrives in any other
    // state.
    m_state = STATE_WAITING;
    Send(stream);
    StartTimeout(Kestor::Port::REQUEST_TIMEOUT_MS);
    return 0;
}

std::uint32_t CCtrlProtocol::GetProtocolVersion(std::uint32_t id) const
{
    return m_reply ? m_reply->GetVersion(id) : 0xFFFFFFFFu;
}

bool CCtrlProtocol::IsProtocolSupported(std::uint32_t id) const
{
    return m_reply && m_reply->IsSupported(id);
}

int CCtrlProtocol::Reset()
{
    m_reply.reset();
    m_hasReply = false;
    m_state = STATE_IDLE;
    return 0;
}

void CCtrlProtocol::OnRpyProtocol(const CRpyProtocol& msg)
{
    StopTimeout();
    if (m_state != STATE_WAITING)
        return;
    m_state = STATE_IDLE;
    m_reply = std::make_unique<CRpyProtocol>(msg);
    m_hasReply = true;
    // Called last, with the state idle and the answer stored, so the callback can look up versions
    // or start the next query.
    if (m_callback)
        m_callback->OnProtocols(0);
}

void CCtrlProtocol::OnTimeout()
{
    if (m_callback)
        m_callback->OnProtocols(1);
}

void CCtrlProtocol::OnPortOpened()
{
    m_reply.reset();
    m_hasReply = false;
    m_state = STATE_IDLE;
}

void CCtrlProtocol::OnPortClosed()
{
    m_reply.reset();
    m_hasReply = false;
}

} // namespace Kestor::Protocol::Ctrl
