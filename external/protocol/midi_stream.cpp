/*
 * Reads and writes bit fields in MIDI data bytes, seven bits to a byte. Multi-bit calls are built
 * from ReadBit or WriteBit, which turn the cursor into a byte and a mask, move it on and check the
 * size, so bounds are handled in those two places alone.
 */
#include "protocol/midi_stream.h"

#include "protocol/bit_stream.h"

#include <algorithm>

namespace Druvo {
namespace {

// Caps the size at 536870911 bytes, which keeps the size times 7 or 8 within 32 bits.
std::uint32_t ClampBytes(std::size_t bytes)
{
    return static_cast<std::uint32_t>(std::min<std::size_t>(bytes, 0xFFFFFFFFu / 8));
}

}  // namespace

// ---------------------------------------------------------------- reader

CMIDIStreamI::CMIDIStreamI(std::span<const std::uint8_t> bytes)
    : CMIDIStreamI(bytes.data(), ClampBytes(bytes.size()))
{
}

// A null buffer gets size 0, so every access counts as an overrun and the pointer is not followed.
CMIDIStreamI::CMIDIStreamI(const std::uint8_t* buffer, std::uint32_t sizeBytes)
    : m_size(buffer ? sizeBytes : 0), m_position(0), m_buffer(buffer)
{
}

CMIDIStreamI::CMIDIStreamI(const CBitStreamI& stream) : m_size(0), m_position(0), m_buffer(stream.GetBuffer())
{
    // The readable bytes of the 8-bit stream end at its limit; a cursor at or
    // past it leaves an empty stream rather than a negative size.
    const std::uint32_t end = stream.GetLimit() / 8;
    const std::uint32_t start = std::min(stream.GetPosition() / 8, end);
    if (m_buffer) {
        m_buffer += start;
        m_size = end - start;
    }
}

// Returns the old position rounded down to a byte: a cursor at bit 10 gives 1. Restoring it
// therefore loses the offset within the byte.
std::uint32_t CMIDIStreamI::SetBytePosition(std::uint32_t bytes)
{
    const std::uint32_t previous = m_position / 7;
    m_position = bytes * 7;
    return previous;
}

std::uint32_t CMIDIStreamI::ReadBit()
{
    const std::uint32_t byte = m_position / 7;
    const unsigned mask = 0x40u >> (m_position % 7);
    // Moves even past the end, so the cursor counts the bits asked for.
    ++m_position;
    if (byte >= m_size) {
        m_overrun = true;
        return 0;
    }
    return (m_buffer[byte] & mask) ? 1u : 0u;
}

std::uint32_t CMIDIStreamI::ReadS7()
{
    std::uint32_t value = ReadBits(7);
    // Copies the sign from bit 6 to bit 7: 0x7F becomes 0xFF, while 0x3F stays.
    if (value & 0x40u)
        value |= 0x80u;
    return value;
}

std::uint32_t CMIDIStreamI::ReadBits(unsigned count)
{
    count = std::min(count, kMaxField);
    std::uint32_t value = 0;
    for (unsigned i = 0; i < count; ++i)
        value = (value << 1) | ReadBit();
    return value;
}

std::int32_t CMIDIStreamI::ReadSigned(unsigned count)
{
    count = std::min(count, kMaxField);
    std::uint32_t value = ReadBits(count);
    // Sign extension: the four bits 1010 give 10, then -6. The limits on count avoid shifts by 32
    // or more, which are undefined.
    if (count > 0 && count < 32 && (value >> (count - 1)) & 1u)
        value |= ~0u << count;
    return static_cast<std::int32_t>(value);
}

// ---------------------------------------------------------------- writer

CMIDIStreamO::CMIDIStreamO(std::span<std::uint8_t> bytes) : CMIDIStreamO(bytes.data(), ClampBytes(bytes.size()))
{
}

CMIDIStreamO::CMIDIStreamO(std::uint8_t* buffer, std::uint32_t sizeBytes)
    : m_size(buffer ? sizeBytes : 0), m_position(0), m_buffer(buffer)
{
}

CMIDIStreamO::CMIDIStreamO(const CBitStreamO& stream) : m_size(0), m_position(0), m_buffer(stream.GetBuffer())
{
    const std::uint32_t end = stream.GetSize() / 8;
    const std::uint32_t start = std::min(stream.GetPosition() / 8, end);
    if (m_buffer) {
        m_buffer += start;
        m_size = end - start;
    }
}

std::uint32_t CMIDIStreamO::SetBytePosition(std::uint32_t bytes)
{
    const std::uint32_t previous = m_position / 7;
    m_position = bytes * 7;
    return previous;
}

void CMIDIStreamO::WriteBit(std::uint32_t bit)
{
    const std::uint32_t byte = m_position / 7;
    const unsigned mask = 0x40u >> (m_position % 7);
    ++m_position;
    if (byte >= m_size) {
        m_overrun = true;
        return;
    }
    const unsigned old = m_buffer[byte];
    const unsigned value = (bit & 1u) ? (old | mask) : (old & ~mask);
    // Neighbouring bits are kept, but bit 7 is cleared whatever the buffer held before.
    m_buffer[byte] = static_cast<std::uint8_t>(value & 0x7Fu);
}

void CMIDIStreamO::WriteBits(std::uint32_t value, unsigned count)
{
    count = std::min(count, kMaxField);
    // Highest bit first: 0xA5 as eight bits puts 0x52 into one byte and its last 1 under mask 0x40
    // of the next. WriteBit ignores the higher bits.
    for (unsigned i = count; i > 0; --i)
        WriteBit(value >> (i - 1));
}

// ---------------------------------------------------------------- both

CMIDIStreamIO::CMIDIStreamIO(std::uint8_t* buffer, std::uint32_t sizeBytes)
    : CMIDIStreamI(buffer, sizeBytes), CMIDIStreamO(buffer, sizeBytes)
{
}

}  // namespace Druvo
