/*
 * Encodes and decodes the one-field result message, header first and trailer last, and provides a
 * bounded text copy.
 */
#include "protocol/port/msg_result.h"

#include "protocol/bit_stream.h"

#include <cstring>

namespace Druvo::Port {

void CopyText(char* out, const char* text, std::size_t maxChars)
{
    std::size_t n = 0;
    while (text && n < maxChars && text[n] != '\0')
        ++n;
    if (n > 0)
        std::memcpy(out, text, n);
    out[n] = '\0';
}

std::uint32_t CMsgResult::Write(CBitStreamO& stream) const
{
    WriteHeader(stream, m_code);
    // An 8-bit result keeps only its low byte: 0x1FF goes out as 0xFF.
    stream.WriteBits(m_bits == 8 ? result & 0xFFu : result, m_bits);
    Finish(stream);
    return stream.GetPosition() / 8;
}

std::uint32_t CMsgResult::Read(CBitStreamI& stream)
{
    SFrameHeader header;
    ReadHeader(stream, m_code, &header);
    result = stream.ReadBits(m_bits);
    ReadTrailer(stream);
    return stream.GetPosition() / 8;
}

} // namespace Druvo::Port
