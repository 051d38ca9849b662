// The instrument side's own view of a USB frame: a big-endian header of four
// 32-bit words (length, protocol, version, code), the payload and a CRC-16
// (polynomial 0x1021, preset 0xFFFF). Written independently of the message
// library so that the firmware checks the host's frames rather than mirrors them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace VeskSim {

using Bytes = std::vector<std::uint8_t>;

struct SFrame {
    std::uint32_t protocol = 0;
    std::uint32_t version = 0;
    std::uint32_t code = 0;
    Bytes payload;
};

enum class EDecode { Ok, TooShort, BadLength, BadCrc };

std::uint16_t FrameCrc16(const std::uint8_t* data, std::size_t count);
Bytes EncodeFrame(std::uint32_t protocol, std::uint32_t version, std::uint32_t code, const Bytes& payload);
EDecode DecodeFrame(const std::uint8_t* data, std::size_t count, SFrame& frame);

// Big-endian payload builders and a bounded reader.
void PutU8(Bytes& out, std::uint32_t v);
void PutU16(Bytes& out, std::uint32_t v);
void PutU32(Bytes& out, std::uint32_t v);

class CPayloadReader {
public:
    explicit CPayloadReader(const Bytes& payload) : m_data(payload) {}
    std::uint32_t U8();
    std::uint32_t U16();
    std::uint32_t U32();
    bool Overrun() const { return m_overrun; }
    std::size_t Remaining() const { return m_pos < m_data.size() ? m_data.size() - m_pos : 0; }

private:
    std::uint32_t Take(std::size_t n);
    const Bytes& m_data;
    std::size_t m_pos = 0;
    bool m_overrun = false;
};

} // namespace VeskSim
