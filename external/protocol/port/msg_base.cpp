/*
 * Carries the framing and the field encodings that the messages share. The framing calls go from
 * the message through its protocol to the port, which alone knows the frame format. The field
 * helpers are static and work at the stream's cursor, so a Read has to take the fields in the
 * order in which Write put them. The packed forms run a 7-bit stream over the same buffer and then
 * move the outer cursor themselves.
 */
#include "protocol/port/msg_base.h"

#include "protocol/bit_stream.h"
#include "protocol/midi_stream.h"
#include "protocol/port/port_base.h"
#include "protocol/port/protocol_base.h"

#include <algorithm>
#include <cstring>

namespace Druvo::Port {
namespace {

// Returns the position at which the field began. For 16 bits, five zero bits bring the count to
// 21, which is three 7-bit groups, so the cursor ends 24 bits past the start; 32 bits pad to 35
// and take 40.
std::uint32_t WritePacked(CBitStreamO& stream, std::uint32_t value, unsigned bits)
{
    const std::uint32_t start = stream.GetPosition();
    CMIDIStreamO seven(stream);
    seven.WriteBits(value, bits);
    while (seven.GetBitCount() % 7 != 0)
        seven.WriteBit(0);
    // The 7-bit stream keeps its own overrun flag, which would be lost with it at the end of this
    // function.
    if (seven.IsOverrun())
        stream.SetOverrun();
    stream.SetPosition(start + 8 * (seven.GetBitCount() / 7));
    return start;
}

std::uint32_t ReadPacked(CBitStreamI& stream, unsigned bits)
{
    CMIDIStreamI seven(stream);
    const std::uint32_t value = seven.ReadBits(bits);
    while (seven.GetBitCount() % 7 != 0)
        seven.ReadBit();
    if (seven.IsOverrun())
        stream.SetOverrun();
    // Relies on the outer cursor still being at the start of the field, and steps over the padding
    // as well as the data.
    stream.SetPosition(stream.GetPosition() + 8 * (seven.GetBitCount() / 7));
    return value;
}

} // namespace

void CMsgBase::WriteHeader(CBitStreamO& stream, std::uint32_t code, bool* sevenBit) const
{
    if (m_protocol && m_protocol->GetPort())
        m_protocol->GetPort()->WriteHeader(m_protocol, stream, code, sevenBit);
}

void CMsgBase::Finish(CBitStreamO& stream) const
{
    if (m_protocol && m_protocol->GetPort())
        m_protocol->GetPort()->FinishFrame(m_protocol, stream);
}

void CMsgBase::ReadHeader(CBitStreamI& stream, std::uint32_t code, SFrameHeader* out) const
{
    if (m_protocol && m_protocol->GetPort())
        m_protocol->GetPort()->ReadHeader(m_protocol, stream, code, out);
}

void CMsgBase::ReadTrailer(CBitStreamI& stream) const
{
    if (m_protocol && m_protocol->GetPort())
        m_protocol->GetPort()->ReadTrailer(m_protocol, stream);
}

std::uint32_t CMsgBase::WritePackedU16(CBitStreamO& stream, std::uint32_t value)
{
    return WritePacked(stream, value, 16);
}

std::uint32_t CMsgBase::WritePackedU32(CBitStreamO& stream, std::uint32_t value)
{
    return WritePacked(stream, value, 32);
}

std::uint32_t CMsgBase::ReadPackedU16(CBitStreamI& stream)
{
    return ReadPacked(stream, 16);
}

std::uint32_t CMsgBase::ReadPackedU32(CBitStreamI& stream)
{
    return ReadPacked(stream, 32);
}

void CMsgBase::WriteString(CBitStreamO& stream, const char* text, std::uint32_t maxChars)
{
    // The length is fixed before any text goes out and counts no terminator; a null text becomes a
    // field of length 0.
    const std::uint32_t length = text ? static_cast<std::uint32_t>(strnlen(text, maxChars)) : 0;
    stream.WriteU32(length);
    stream.WriteBytes(text, length);
}

std::uint32_t CMsgBase::ReadString(CBitStreamI& stream, char* out, std::uint32_t maxChars)
{
    const std::uint32_t length = stream.ReadU32();
    // Only the characters that lie inside the payload are read; a length that
    // points past it marks the stream overrun through SkipBytes below.
    const std::uint32_t available = stream.GetRemaining() / 8;
    // With L = 10, maxChars = 4 and all ten bytes present, 4 characters are kept, 6 are skipped
    // and 10 is returned, so a result above maxChars tells the caller that the text was cut. As
    // kept never exceeds length, the subtraction below cannot wrap.
    const std::uint32_t kept = std::min({length, maxChars, available});
    stream.ReadBytes(out, kept);
    out[kept] = '\0';
    stream.SkipBytes(length - kept);
    return length;
}

void CMsgBase::WriteBlock(CBitStreamO& stream, const void* data, std::uint32_t count)
{
    // Null data is sent as a count of 0 whatever the caller passed, so the count never announces
    // bytes that do not follow.
    stream.WriteU32(data ? count : 0);
    if (data)
        stream.WriteBytes(data, count);
}

const std::uint8_t* CMsgBase::ReadBlock(CBitStreamI& stream, std::uint32_t& count)
{
    const std::uint32_t declared = stream.ReadU32();
    const std::uint8_t* bytes = stream.TakeBytes(declared);
    count = bytes ? declared : 0;
    return bytes;
}

void CMsgBase::WriteU16Field(CBitStreamO& stream, bool sevenBit, std::uint32_t value)
{
    // Both ends must choose the same form, since a packed 16-bit field takes 3 bytes and a plain
    // one 2; a mismatch would shift every later field.
    if (sevenBit)
        WritePackedU16(stream, value);
    else
        stream.WriteU16(value);
}

void CMsgBase::WriteU32Field(CBitStreamO& stream, bool sevenBit, std::uint32_t value)
{
    if (sevenBit)
        WritePackedU32(stream, value);
    else
        stream.WriteU32(value);
}

std::uint32_t CMsgBase::ReadU16Field(CBitStreamI& stream, bool sevenBit)
{
    return sevenBit ? ReadPackedU16(stream) : stream.ReadU16();
}

std::uint32_t CMsgBase::ReadU32Field(CBitStreamI& stream, bool sevenBit)
{
    return sevenBit ? ReadPackedU32(stream) : stream.ReadU32();
}

} // namespace Druvo::Port
