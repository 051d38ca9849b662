/*
 * Runs a request and answer state machine over the port. A request is written into one reused
 * buffer, the state leaves idle for a waiting state and the time-out is armed; the answer handler
 * stops the timer and, if that state still holds, reports the result to the callback. Texts and
 * progress values need the idle state too, but arm nothing and wait for nothing. A time-out, or a
 * port error while not idle, leads to STATE_FAILED, where later sends are refused as busy.
 */
#include "kestor/usb/ui_protocol.h"

#include "protocol/bit_stream.h"
#include "protocol/port/port_base.h"

#include <algorithm>

namespace Kestor::Protocol::UI {

CUIProtocol::CUIProtocol(Druvo::Port::CPortBase* port, IUIFinish* callback)
    : CUIBase(port), m_sendBuffer(SEND_BUFFER_SIZE, 0), m_callback(callback)
{
    if (m_port)
        m_port->RegisterProtocol(this);
}

CUIProtocol::~CUIProtocol()
{
    StopTimeout();
    if (m_port)
        m_port->UnregisterProtocol(this);
}

std::int32_t CUIProtocol::SendNow(const CMsgBase& msg)
{
    // The stream takes its capacity in bits: 4096 bytes make 32768.
    Druvo::CBitStreamO stream(m_sendBuffer.data(), SEND_BUFFER_SIZE * 8);
    msg.Write(stream);
    return Send(stream);
}

int CUIProtocol::SendWaiting(const CMsgBase& msg, EState state)
{
    if (m_state != STATE_IDLE)
        return UI_BUSY;
    SendNow(msg);
    m_state = state;
    StartTimeout(Kestor::Port::REQUEST_TIMEOUT_MS);
    return UI_SENT;
}

int CUIProtocol::Begin()
{
    return SendWaiting(CReqBegin(this), STATE_WAIT_BEGIN);
}

int CUIProtocol::End()
{
    return SendWaiting(CReqEnd(this), STATE_WAIT_END);
}

int CUIProtocol::QueryInfo()
{
    return SendWaiting(CQryInfo(this), STATE_WAIT_INFO);
}

int CUIProtocol::SendProgressOn(std::uint32_t value, std::uint32_t line)
{
    if (line >= UI_MAX_LINES)
        return UI_BAD_LINE;
    CReqProgress msg(this);
    msg.line = line;
    // Kind 2 and above sets the graphic flag to 1; kinds 0 and 1 leave it at 0.
    msg.graphic = m_entries[line].kind > 1 ? 1 : 0;
    msg.value = value;
    SendNow(msg);
    return UI_SENT;
}

int CUIProtocol::SendProgress(std::uint32_t value)
{
    if (m_state != STATE_IDLE)
        return UI_BUSY;
    // Only the overloads without a line ask for a known layout; the others check the line range
    // alone.
    if (m_entryCount == 0)
        return UI_NO_INFO;
    return SendProgressOn(value, 0);
}

int CUIProtocol::SendProgress(std::uint32_t value, std::uint32_t line)
{
    if (m_state != STATE_IDLE)
        return UI_BUSY;
    return SendProgressOn(value, line);
}

int CUIProtocol::SendTextOn(const wxString& text, std::uint32_t line)
{
    if (line >= UI_MAX_LINES)
        return UI_BAD_LINE;
    CReqText msg(this);
    msg.line = line;
    // A text the default 8-bit conversion cannot take is sent empty.
    const wxCharBuffer converted = text.mb_str();
    msg.SetText(converted.data() ? converted.data() : "");
    SendNow(msg);
    return UI_SENT;
}

int CUIProtocol::SendText(const wxString& text)
{
    if (m_state != STATE_IDLE)
        return UI_BUSY;
    if (m_entryCount == 0)
        return UI_NO_INFO;
    return SendTextOn(text, 0);
}

int CUIProtocol::SendText(const wxString& text, std::uint32_t line)
{
    if (m_state != STATE_IDLE)
        return UI_BUSY;
    return SendTextOn(text, line);
}

void CUIProtocol::OnAckBegin(const CAckBegin& msg)
{
    StopTimeout();
    // An answer that comes after the time-out finds STATE_FAILED and is dropped without a
    // callback.
    if (m_state != STATE_WAIT_BEGIN)
        return;
    // Idle again before the callback runs, so that OnBegin may send the next request at once.
    m_state = STATE_IDLE;
    if (m_callback)
        m_callback->OnBegin(msg.result != 0);
}

void CUIProtocol::OnAckEnd(const CAckEnd& msg)
{
    StopTimeout();
    if (m_state != STATE_WAIT_END)
        return;
    // Unlike a refused begin, a refused end does not return to idle.
    m_state = msg.result == 0 ? STATE_IDLE : STATE_FAILED;
    if (m_callback)
        m_callback->OnEnd(msg.result != 0);
}

void CUIProtocol::OnRpyInfo(const CRpyInfo& msg)
{
    StopTimeout();
    if (m_state != STATE_WAIT_INFO)
        return;
    if (msg.result != 0) {
        if (m_callback)
            m_callback->OnInfo(true, 0, m_entries.data());
        return;
    }
    // The decoder keeps at most UI_MAX_LINES entries.
    m_entryCount = std::min(msg.count, UI_MAX_LINES);
    // Copied into the member first, because the callback gets a pointer to m_entries and not to
    // the message.
    for (std::uint32_t i = 0; i < m_entryCount; ++i)
        m_entries[i] = msg.entries[i];
    m_state = STATE_IDLE;
    if (m_callback)
        m_callback->OnInfo(false, m_entryCount, m_entries.data());
}

void CUIProtocol::OnTimeout()
{
    m_state = STATE_FAILED;
}

void CUIProtocol::OnPortError(const Druvo::Port::SPortResult&)
{
    // In the idle state no answer is awaited, so the error spoils nothing and is ignored.
    if (m_state != STATE_IDLE)
        m_state = STATE_FAILED;
}

} // namespace Kestor::Protocol::UI
