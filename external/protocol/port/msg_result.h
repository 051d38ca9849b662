// Small shapes shared by the families whose fields always travel plain (never
// 7-bit packed): a message of one result field of 8 or 32 bits, and the
// decode-then-handle step of a dispatcher.
#pragma once

#include "protocol/port/msg_base.h"
#include "protocol/port/protocol_base.h"

#include <cstddef>
#include <cstdint>

namespace Druvo::Port {

class CMsgResult : public CMsgBase {
public:
    // bits: 8 or 32.
    CMsgResult(CProtocolBase* protocol, std::uint32_t code, unsigned bits, std::uint32_t result)
        : CMsgBase(protocol), result(result), m_code(code), m_bits(bits)
    {
    }
    std::uint32_t Write(CBitStreamO& stream) const override;
    std::uint32_t Read(CBitStreamI& stream) override;

    std::uint32_t result;

private:
    std::uint32_t m_code;
    unsigned m_bits;
};

// Copies the text up to its terminator, at most maxChars characters, and
// terminates it: out holds maxChars + 1 bytes.
void CopyText(char* out, const char* text, std::size_t maxChars);

// Decodes a message of the handler's type from a dispatched frame and calls
// the handler, unless a field reached past the payload.
template <class TBase, class TMsg>
void DecodeAndCall(TBase* self, CBitStreamI& stream, void (TBase::*handler)(const TMsg&))
{
    TMsg msg(self);
    if (CProtocolBase::Decode(msg, stream))
        (self->*handler)(msg);
}

} // namespace Druvo::Port
