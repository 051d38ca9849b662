// Base of every protocol message. A message encodes its whole frame into a bit
// stream (`Write`) and decodes its payload from a parsed frame (`Read`); the
// framing itself is the port's, reached through the owning protocol.
//
// Decoding is bounded by the frame's payload: past it every field reads as 0
// and the stream's overrun flag is raised. A dispatcher drops a message whose
// decoding overran (see CProtocolBase::Decode).
#pragma once

#include "protocol/port/port_types.h"

#include <cstdint>

namespace Druvo {
class CBitStreamI;
class CBitStreamO;
} // namespace Druvo

namespace Druvo::Port {

class CProtocolBase;

class CMsgBase {
public:
    explicit CMsgBase(CProtocolBase* protocol) : m_protocol(protocol) {}
    CMsgBase(const CMsgBase&) = default;
    CMsgBase& operator=(const CMsgBase&) = default;
    virtual ~CMsgBase() = default;

    // Encodes the whole frame; returns its length in bytes (the stream position / 8).
    virtual std::uint32_t Write(CBitStreamO& stream) const = 0;
    // Decodes the payload of a parsed frame (the cursor on its first payload
    // bit), moves past the trailer and returns the stream position in bytes.
    virtual std::uint32_t Read(CBitStreamI& stream) = 0;

    CProtocolBase* GetProtocol() const { return m_protocol; }

    // Framing through the owning protocol's port. Without a protocol or port
    // they do nothing (and ReadHeader leaves *out as it is).
    void WriteHeader(CBitStreamO& stream, std::uint32_t code, bool* sevenBit = nullptr) const;
    void Finish(CBitStreamO& stream) const;
    void ReadHeader(CBitStreamI& stream, std::uint32_t code, SFrameHeader* out) const;
    void ReadTrailer(CBitStreamI& stream) const;

    // 16- and 32-bit fields of a 7-bit frame: the data bits most significant
    // first, padded with zero bits to whole 7-bit bytes (3 bytes for 16 bits, 5
    // for 32). The write forms return the bit position at which the field began.
    static std::uint32_t WritePackedU16(CBitStreamO& stream, std::uint32_t value);
    static std::uint32_t WritePackedU32(CBitStreamO& stream, std::uint32_t value);
    static std::uint32_t ReadPackedU16(CBitStreamI& stream);
    static std::uint32_t ReadPackedU32(CBitStreamI& stream);
    // A 16- or 32-bit field as the frame carries it: packed in a 7-bit frame,
    // plain otherwise.
    static void WriteU16Field(CBitStreamO& stream, bool sevenBit, std::uint32_t value);
    static void WriteU32Field(CBitStreamO& stream, bool sevenBit, std::uint32_t value);
    static std::uint32_t ReadU16Field(CBitStreamI& stream, bool sevenBit);
    static std::uint32_t ReadU32Field(CBitStreamI& stream, bool sevenBit);

    // String fields: a 32-bit length L, then L bytes of 8-bit text, no
    // terminator. WriteString sends the text up to its terminator, at most
    // maxChars characters. ReadString keeps the first min(L, maxChars)
    // characters that lie inside the payload, terminates them in out (which
    // holds maxChars + 1 bytes), skips the rest of the field and returns L.
    static void WriteString(CBitStreamO& stream, const char* text, std::uint32_t maxChars);
    static std::uint32_t ReadString(CBitStreamI& stream, char* out, std::uint32_t maxChars);

    // Data-block fields: a 32-bit byte count N, then N raw bytes. ReadBlock
    // returns a pointer into the received frame (valid while its handler runs)
    // and sets count to N; when the N bytes do not all lie inside the payload it
    // returns null, sets count to 0 and marks the stream overrun.
    static void WriteBlock(CBitStreamO& stream, const void* data, std::uint32_t count);
    static const std::uint8_t* ReadBlock(CBitStreamI& stream, std::uint32_t& count);

private:
    CProtocolBase* m_protocol; // not owned
};

} // namespace Druvo::Port
