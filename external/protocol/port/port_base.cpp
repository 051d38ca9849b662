/*
 * Keeps the table of protocols by id and routes received frames and port events through it. Every
 * place holds either a registered protocol or the shared placeholder, so dispatch and notification
 * call through it without a null test. A derived port fills m_lastHeader and then calls
 * DispatchFrame; while the handler decodes its message, ReadHeader hands that header back.
 */
#include "protocol/port/port_base.h"

#include "protocol/bit_stream.h"
#include "protocol/port/protocol_base.h"
#include "protocol/port/protocol_dummy.h"

namespace Druvo::Port {

CPortBase::CPortBase()
{
    // Must run before anything else uses the table, because its pointers have no initial value of
    // their own.
    for (auto*& place : m_protocols)
        place = CProtocolDummy::Get();
}

std::uint32_t CPortBase::RegisterProtocol(CProtocolBase* protocol)
{
    if (!protocol)
        return 0xFFFFFFFFu;
    const std::uint32_t id = protocol->GetProtocolId();
    if (id >= PROTOCOL_COUNT)
        return 0xFFFFFFFFu;
    m_protocols[id] = protocol;
    return id;
}

void CPortBase::UnregisterProtocol(CProtocolBase* protocol)
{
    if (!protocol)
        return;
    const std::uint32_t id = protocol->GetProtocolId();
    if (id < PROTOCOL_COUNT)
        m_protocols[id] = CProtocolDummy::Get();
}

void CPortBase::ReadHeader(CProtocolBase* protocol, CBitStreamI& stream, std::uint32_t code, SFrameHeader* out)
{
    // The protocol, stream and code arguments play no part here; the header was already consumed
    // when the frame was parsed.
    if (out)
        *out = m_lastHeader;
}

const char* CPortBase::GetErrorText(const SPortResult& result) const
{
    switch (result.code) {
    case PORT_FAILURE:
        return "Port failure";
    case PORT_CRC_ERROR:
        return "Message CRC error";
    case PORT_BUFFER_SIZE_ERROR:
        return "Buffer size error";
    case PORT_UNKNOWN_PROTOCOL:
        return "Unknown protocol";
    case PORT_UNREGISTERED_PROTOCOL:
        return "Unregistered protocol";
    case PORT_SEND_FAILED:
        return "Send failed";
    case PORT_UNKNOWN_MESSAGE:
        return "Unknown message";
    default:
        return GetPortErrorText(result.code);
    }
}

std::uint32_t CPortBase::GetProtocolVersion(std::uint32_t id) const
{
    return id < PROTOCOL_COUNT ? m_protocols[id]->GetVersion() : 0;
}

bool CPortBase::IsRegistered(const CProtocolBase* protocol) const
{
    if (!protocol)
        return false;
    for (const auto* place : m_protocols) {
        if (place == protocol)
            return true;
    }
    return false;
}

bool CPortBase::IsProtocolRegistered(std::uint32_t id) const
{
    // The placeholder counts as empty, so this is false for it even though the place is not null.
    return id < PROTOCOL_COUNT && m_protocols[id] != CProtocolDummy::Get();
}

void CPortBase::NotifyOpened()
{
    for (std::uint32_t id = 0; id < PROTOCOL_COUNT; ++id)
        m_protocols[id]->OnPortOpened();
}

void CPortBase::NotifyClosed()
{
    for (std::uint32_t id = 0; id < PROTOCOL_COUNT; ++id)
        m_protocols[id]->OnPortClosed();
}

void CPortBase::NotifyError(const SPortResult& result)
{
    for (std::uint32_t id = 0; id < PROTOCOL_COUNT; ++id)
        m_protocols[id]->OnPortError(result);
}

void CPortBase::DispatchFrame(CBitStreamI& stream, std::uint32_t payloadEndBits)
{
    // The protocol gets its own copy: a handler may send, and a port that
    // answers at once parses the next frame into lastHeader.
    const SFrameHeader header = m_lastHeader;
    // The old limit is kept because the handler's message may lift the narrowed one while stepping
    // over the trailer.
    const std::uint32_t limit = stream.SetLimit(payloadEndBits);
    // The id is not checked here: the caller must have refused ids of PROTOCOL_COUNT and above
    // before filling the header.
    m_protocols[header.protocol]->Dispatch(stream, header);
    stream.SetLimit(limit);
}

}  // namespace Druvo::Port
