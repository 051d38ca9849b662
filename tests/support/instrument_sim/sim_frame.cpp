/*
 * Builds and checks the big-endian frames that cross the simulated link. EncodeFrame appends
 * header, payload and CRC through the Put helpers. DecodeFrame tests length and CRC before it
 * fills the caller's frame. CPayloadReader then walks a payload with fixed-width reads that share
 * one cursor and one overrun flag.
 */
#include "sim_frame.h"

#include <array>

namespace VeskSim {

std::uint16_t FrameCrc16(const std::uint8_t* data, std::size_t count)
{
    // One table of the byte-wise steps, built on first use, so that the
    // simulated instrument keeps up with long transfers.
    static const auto table = [] {
        std::array<std::uint16_t, 256> t{};
        for (std::uint32_t b = 0; b < 256; ++b) {
            std::uint16_t crc = static_cast<std::uint16_t>(b << 8);
            for (int bit = 0; bit < 8; ++bit)
                crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
            t[b] = crc;
        }
        return t;
    }();
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < count; ++i)
        crc = static_cast<std::uint16_t>((crc << 8) ^ table[((crc >> 8) ^ data[i]) & 0xFF]);
    return crc;
}

void PutU8(Bytes& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
}

void PutU16(Bytes& out, std::uint32_t v)
{
    PutU8(out, v >> 8);
    PutU8(out, v);
}

void PutU32(Bytes& out, std::uint32_t v)
{
    PutU16(out, v >> 16);
    PutU16(out, v);
}

Bytes EncodeFrame(std::uint32_t protocol, std::uint32_t version, std::uint32_t code, const Bytes& payload)
{
    Bytes out;
    // The length word counts the whole frame, CRC included: an empty payload gives 18, the
    // smallest count DecodeFrame accepts.
    PutU32(out, static_cast<std::uint32_t>(16 + payload.size() + 2));
    PutU32(out, protocol);
    PutU32(out, version);
    PutU32(out, code);
    out.insert(out.end(), payload.begin(), payload.end());
    // The CRC covers the header too, so it must be appended last.
    PutU16(out, FrameCrc16(out.data(), out.size()));
    return out;
}

EDecode DecodeFrame(const std::uint8_t* data, std::size_t count, SFrame& frame)
{
    if (count < 18)
        return EDecode::TooShort;
    auto word = [data](std::size_t at) {
        return static_cast<std::uint32_t>(data[at]) << 24 | static_cast<std::uint32_t>(data[at + 1]) << 16 |
               static_cast<std::uint32_t>(data[at + 2]) << 8 | data[at + 3];
    };
    // The count must match exactly; a buffer with bytes of a following frame behind it is refused.
    if (word(0) != count)
        return EDecode::BadLength;
    const std::uint16_t crc = static_cast<std::uint16_t>(data[count - 2] << 8 | data[count - 1]);
    if (crc != FrameCrc16(data, count - 2))
        return EDecode::BadCrc;
    // Earlier returns leave the caller's frame untouched.
    frame.protocol = word(4);
    frame.version = word(8);
    frame.code = word(12);
    frame.payload.assign(data + 16, data + count - 2);
    return EDecode::Ok;
}

std::uint32_t CPayloadReader::Take(std::size_t n)
{
    // A read past the end consumes the rest, so later reads also give 0 and callers can test
    // Overrun once, after the last field.
    if (m_pos + n > m_data.size()) {
        m_overrun = true;
        m_pos = m_data.size();
        return 0;
    }
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < n; ++i)
        v = v << 8 | m_data[m_pos++];
    return v;
}

std::uint32_t CPayloadReader::U8()
{
    return Take(1);
}

std::uint32_t CPayloadReader::U16()
{
    return Take(2);
}

std::uint32_t CPayloadReader::U32()
{
    return Take(4);
}

} // namespace VeskSim
