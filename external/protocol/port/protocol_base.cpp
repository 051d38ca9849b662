#include "protocol/port/protocol_base.h"

#include "protocol/bit_stream.h"
#include "protocol/port/msg_base.h"
#include "protocol/port/port_base.h"
#include "protocol/port/protocol_dummy.h"

namespace Druvo::Port {
namespace {

// A stream whose cursor ran past its buffer would have the port send bytes
// that were never written (and that lie outside the buffer).
bool IsSendable(const CBitStreamO& stream)
{
    return !stream.IsOverrun() && stream.GetPosition() <= stream.GetSize();
}

}  // namespace

std::int32_t CProtocolBase::Send(CBitStreamO& stream)
{
    if (!m_port || !IsSendable(stream))
        return -1;
    return m_port->Send(this, stream);
}

std::uint32_t CProtocolBase::SendSync(CBitStreamO& stream)
{
    if (!m_port || !IsSendable(stream))
        return 1;
    return m_port->SendSync(this, stream);
}

const char* CProtocolBase::GetErrorText(const SPortResult& result) const
{
    return m_port ? m_port->GetErrorText(result) : "Port failure";
}

bool CProtocolBase::Decode(CMsgBase& msg, CBitStreamI& stream)
{
    msg.Read(stream);
    return !stream.IsOverrun();
}

CProtocolDummy* CProtocolDummy::Get()
{
    static CProtocolDummy instance;
    return &instance;
}

}  // namespace Druvo::Port
