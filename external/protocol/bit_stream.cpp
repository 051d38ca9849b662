/*
 * Reads and writes bit fields of up to kMaxField bits at any bit position of a byte buffer, the
 * most significant bit first. Fields are cut into pieces of at most 8 bits, so one piece touches
 * no more than two bytes. Running past the end does not stop the stream: reads fill up with zeros,
 * writes drop what does not fit, and both raise m_overrun, which no code here clears. The combined
 * stream gives one buffer to a reader and a writer that each keep their own position.
 */
#include "protocol/bit_stream.h"

#include <algorithm>
#include <cstring>

namespace Druvo {
namespace {

// The width-bit piece (1..8 bits) that starts at bit position p, right-aligned.
// Touches the byte after p / 8 only when the piece reaches into it.
std::uint32_t ReadPiece(const std::uint8_t* buffer, std::uint64_t p, unsigned width)
{
    const std::size_t byte = static_cast<std::size_t>(p / 8);
    const unsigned offset = static_cast<unsigned>(p % 8);
    std::uint32_t value = static_cast<std::uint32_t>(buffer[byte]) << 8;
    // With p % 8 = 6 and width 5 the piece takes 2 bits of this byte and 3 of the next, and the
    // shift below is 16 - 6 - 5 = 5. A piece that ends within the byte must not load the next one,
    // which may lie past the buffer.
    if (offset + width > 8)
        value |= buffer[byte + 1];
    return (value >> (16 - offset - width)) & ((1u << width) - 1u);
}

// Stores the low width bits (1..8) of value at bit position p; every other bit
// of the bytes involved keeps its value.
void WritePiece(std::uint8_t* buffer, std::uint64_t p, std::uint32_t value, unsigned width)
{
    const std::size_t byte = static_cast<std::size_t>(p / 8);
    const unsigned offset = static_cast<unsigned>(p % 8);
    const std::uint32_t bits = value & ((1u << width) - 1u);
    const unsigned shift = 16 - offset - width;  // within a 16-bit window over two bytes
    // For offset 6 and width 5 the shift is 5 and the mask 0x3E0: 0x03 selects bits of the first
    // byte, 0xE0 bits of the second.
    const std::uint32_t mask = ((1u << width) - 1u) << shift;
    const std::uint32_t merged = (bits << shift) & mask;
    buffer[byte] = static_cast<std::uint8_t>((buffer[byte] & ~(mask >> 8)) | (merged >> 8));
    if (offset + width > 8)
        buffer[byte + 1] = static_cast<std::uint8_t>((buffer[byte + 1] & ~mask) | merged);
}

// Bounds are the caller's to check. Whole 8-bit pieces come first and the remainder last, so a
// 12-bit field is read as 8 bits and then 4.
std::uint32_t ReadInRange(const std::uint8_t* buffer, std::uint64_t p, unsigned count)
{
    std::uint32_t result = 0;
    while (count > 8) {
        result = (result << 8) | ReadPiece(buffer, p, 8);
        p += 8;
        count -= 8;
    }
    if (count > 0)
        result = (result << count) | ReadPiece(buffer, p, count);
    return result;
}

void WriteInRange(std::uint8_t* buffer, std::uint64_t p, std::uint32_t value, unsigned count)
{
    while (count > 8) {
        // Bits above the piece are still in the shifted value; WritePiece masks them off.
        WritePiece(buffer, p, value >> (count - 8), 8);
        p += 8;
        count -= 8;
    }
    if (count > 0)
        WritePiece(buffer, p, value, count);
}

// Copies the field's top bit into all higher bits: 1101 in 4 bits becomes -3. Widths 0 and 32 are
// left out because they need no extension and shifting by 32 is undefined.
std::int32_t SignExtend(std::uint32_t value, unsigned count)
{
    if (count > 0 && count < 32 && (value >> (count - 1)) & 1u)
        value |= ~0u << count;
    return static_cast<std::int32_t>(value);
}

std::uint32_t ToBits(std::size_t bytes)
{
    // A stream addresses at most 2^32 - 1 bits; a larger buffer is used up to that.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{bytes} * 8, 0xFFFFFFF8u));
}

}  // namespace

// ---------------------------------------------------------------- reader

CBitStreamI::CBitStreamI(std::span<const std::uint8_t> bytes)
    : CBitStreamI(bytes.data(), ToBits(bytes.size()))
{
}

// A null buffer gets size 0, so no read reaches the pointer. m_limit starts from m_size, which
// must therefore be initialised before it.
CBitStreamI::CBitStreamI(const std::uint8_t* buffer, std::uint32_t sizeBits)
    : m_size(buffer ? sizeBits : 0), m_position(0), m_buffer(buffer), m_limit(m_size)
{
}

// Accepts positions past the limit; the next read of at least one bit there reports the overrun.
std::uint32_t CBitStreamI::SetPosition(std::uint32_t bits)
{
    const std::uint32_t previous = m_position;
    m_position = bits;
    return previous;
}

// The limit can be lowered and raised again, but not above the buffer's size. The position stays
// where it is, even if it now lies past the limit.
std::uint32_t CBitStreamI::SetLimit(std::uint32_t bits)
{
    const std::uint32_t previous = m_limit;
    m_limit = std::min(bits, m_size);
    return previous;
}

std::uint32_t CBitStreamI::ReadBitsAt(std::uint32_t position, unsigned count) const
{
    count = std::min(count, kMaxField);
    if (count == 0)
        return 0;
    // The sum is taken in 64 bits, since a position near 2^32 would wrap and pass the check.
    if (std::uint64_t{position} + count <= m_limit)
        return ReadInRange(m_buffer, position, count);
    // Straddles or lies past the limit: the readable bits one by one, zeros after.
    m_overrun = true;
    std::uint32_t result = 0;
    for (unsigned i = 0; i < count; ++i) {
        const std::uint64_t p = std::uint64_t{position} + i;
        // With limit 10, position 8 and count 4, two real bits are followed by two zeros.
        result = (result << 1) | (p < m_limit ? ReadPiece(m_buffer, p, 1) : 0u);
    }
    return result;
}

std::int32_t CBitStreamI::ReadSignedAt(std::uint32_t position, unsigned count) const
{
    // Clamped here as well, so that the sign bit is looked for at the width actually read.
    count = std::min(count, kMaxField);
    return SignExtend(ReadBitsAt(position, count), count);
}

std::uint32_t CBitStreamI::ReadBits(unsigned count)
{
    count = std::min(count, kMaxField);
    const std::uint32_t value = ReadBitsAt(m_position, count);
    // Advances by the full width even after an overrun, unlike SkipBytes and TakeBytes, which stop
    // at the limit.
    m_position += count;
    return value;
}

std::int32_t CBitStreamI::ReadSigned(unsigned count)
{
    count = std::min(count, kMaxField);
    return SignExtend(ReadBits(count), count);
}

void CBitStreamI::ReadBytes(void* destination, std::uint32_t count)
{
    auto* out = static_cast<std::uint8_t*>(destination);
    // Only an aligned run that fits entirely is copied at once; otherwise bytes are read singly,
    // which handles odd offsets and the limit.
    if (m_position % 8 == 0 && std::uint64_t{m_position} + std::uint64_t{count} * 8 <= m_limit) {
        if (count > 0)
            std::memcpy(out, m_buffer + m_position / 8, count);
        m_position += count * 8;
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i)
        out[i] = static_cast<std::uint8_t>(ReadU8());
}

void CBitStreamI::SkipBytes(std::uint32_t count)
{
    const std::uint64_t end = std::uint64_t{m_position} + std::uint64_t{count} * 8;
    if (end <= m_limit) {
        m_position = static_cast<std::uint32_t>(end);
        return;
    }
    m_overrun = true;
    // Moves to the limit, but never backwards when the position is already past it.
    m_position = std::max(m_position, m_limit);
}

// Returns a pointer into the stream's own buffer, not a copy, so it lasts only as long as that
// buffer. An unaligned position fails like a missing byte: null, m_overrun set, and the rest up to
// the limit skipped.
const std::uint8_t* CBitStreamI::TakeBytes(std::uint32_t count)
{
    const std::uint64_t end = std::uint64_t{m_position} + std::uint64_t{count} * 8;
    if (m_position % 8 != 0 || end > m_limit) {
        m_overrun = true;
        m_position = std::max(m_position, m_limit);
        return nullptr;
    }
    const std::uint8_t* bytes = m_buffer + m_position / 8;
    m_position = static_cast<std::uint32_t>(end);
    return bytes;
}

// ---------------------------------------------------------------- writer

CBitStreamO::CBitStreamO(std::span<std::uint8_t> bytes) : CBitStreamO(bytes.data(), ToBits(bytes.size())) {}

CBitStreamO::CBitStreamO(std::uint8_t* buffer, std::uint32_t sizeBits)
    : m_size(buffer ? sizeBits : 0), m_position(0), m_buffer(buffer)
{
}

std::uint32_t CBitStreamO::SetPosition(std::uint32_t bits)
{
    const std::uint32_t previous = m_position;
    m_position = bits;
    return previous;
}

void CBitStreamO::WriteBitsAt(std::uint32_t position, std::uint32_t value, unsigned count)
{
    count = std::min(count, kMaxField);
    if (count == 0)
        return;
    if (std::uint64_t{position} + count <= m_size) {
        WriteInRange(m_buffer, position, value, count);
        return;
    }
    m_overrun = true;
    for (unsigned i = 0; i < count; ++i) {
        const std::uint64_t p = std::uint64_t{position} + i;
        // The leading bits that fit are still written: size 10, position 8 and the 4-bit value
        // 1011 store 1 and 0 and drop the rest.
        if (p < m_size)
            WritePiece(m_buffer, p, value >> (count - 1 - i), 1);
    }
}

void CBitStreamO::WriteBits(std::uint32_t value, unsigned count)
{
    count = std::min(count, kMaxField);
    WriteBitsAt(m_position, value, count);
    m_position += count;
}

void CBitStreamO::WriteBytes(const void* source, std::uint32_t count)
{
    const auto* in = static_cast<const std::uint8_t*>(source);
    // The range check also keeps count * 8 below from overflowing 32 bits. Unaligned or overlong
    // runs go byte by byte, so the part that fits is still stored.
    if (m_position % 8 == 0 && std::uint64_t{m_position} + std::uint64_t{count} * 8 <= m_size) {
        if (count > 0)
            std::memcpy(m_buffer + m_position / 8, in, count);
        m_position += count * 8;
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i)
        WriteU8(in[i]);
}

// ---------------------------------------------------------------- both

CBitStreamIO::CBitStreamIO(std::uint8_t* buffer, std::uint32_t sizeBits)
    : CBitStreamI(buffer, sizeBits), CBitStreamO(buffer, sizeBits)
{
}

}  // namespace Druvo
