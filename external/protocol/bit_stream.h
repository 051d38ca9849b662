// Bit streams: light cursors over a byte buffer they do not own, reading and
// writing fields of 0..32 bits, most significant bit first, at any bit
// alignment. Bit 0 of a stream is the top bit of byte 0, so byte-aligned 16-
// and 32-bit fields are big-endian integers.
//
// Every access is bounded: a reader never touches a byte at or past its
// read limit (the size, unless a caller narrowed it to a frame's payload) and
// reads zeros there instead; a writer drops bits past its size. Either case
// raises the stream's overrun flag, which the framing and message layers test
// to refuse a message that did not fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Druvo {

// The widest field one read or write moves; wider requests are cut to it.
inline constexpr unsigned kMaxField = 32;

class CBitStreamI {
public:
    explicit CBitStreamI(std::span<const std::uint8_t> bytes);
    CBitStreamI(const std::uint8_t* buffer, std::uint32_t sizeBits);
    virtual ~CBitStreamI() = default;

    const std::uint8_t* GetBuffer() const { return m_buffer; }
    std::uint32_t GetPosition() const { return m_position; }
    std::uint32_t GetSize() const { return m_size; }
    std::uint32_t SetPosition(std::uint32_t bits);

    // The bits at and after the limit read as zeros (and raise the overrun
    // flag). The limit never exceeds the size; SetLimit returns the old one.
    std::uint32_t GetLimit() const { return m_limit; }
    std::uint32_t SetLimit(std::uint32_t bits);
    // Bits left between the cursor and the limit (0 when the cursor is past it).
    std::uint32_t GetRemaining() const { return m_position < m_limit ? m_limit - m_position : 0; }
    bool IsOverrun() const { return m_overrun; }
    void SetOverrun() { m_overrun = true; }
    void ClearOverrun() { m_overrun = false; }

    std::uint32_t ReadBit() { return ReadBits(1); }
    std::uint32_t ReadU8() { return ReadBits(8); }
    std::uint32_t ReadU16() { return ReadBits(16); }
    std::uint32_t ReadU32() { return ReadBits(32); }
    std::uint32_t ReadBits(unsigned count);
    std::int32_t ReadSigned(unsigned count);
    std::uint32_t ReadSmall(unsigned count) { return ReadBits(count); }

    std::uint32_t PeekBit() const { return ReadBitsAt(m_position, 1); }
    std::uint32_t PeekU8() const { return ReadBitsAt(m_position, 8); }
    std::uint32_t PeekU16() const { return ReadBitsAt(m_position, 16); }
    std::uint32_t PeekU32() const { return ReadBitsAt(m_position, 32); }

    std::uint32_t ReadBitsAt(std::uint32_t position, unsigned count) const;
    std::int32_t ReadSignedAt(std::uint32_t position, unsigned count) const;
    std::uint32_t ReadSmallAt(std::uint32_t position, unsigned count) const
    {
        return ReadBitsAt(position, count);
    }

    // Copies count bytes from the cursor (zeros past the limit) and moves on.
    void ReadBytes(void* destination, std::uint32_t count);
    // Moves the cursor over count bytes, but never past the limit: skipping
    // beyond it stops at the limit and raises the overrun flag.
    void SkipBytes(std::uint32_t count);
    // A pointer to count bytes at the (byte-aligned) cursor, which then moves
    // past them; null, with the cursor at the limit and the overrun flag
    // raised, when they do not all lie before the limit.
    const std::uint8_t* TakeBytes(std::uint32_t count);

private:
    std::uint32_t m_size;      // bits
    std::uint32_t m_position;  // bits
    const std::uint8_t* m_buffer;
    std::uint32_t m_limit;  // bits, <= m_size
    mutable bool m_overrun = false;
};

class CBitStreamO {
public:
    explicit CBitStreamO(std::span<std::uint8_t> bytes);
    CBitStreamO(std::uint8_t* buffer, std::uint32_t sizeBits);
    virtual ~CBitStreamO() = default;

    std::uint8_t* GetBuffer() const { return m_buffer; }
    std::uint32_t GetPosition() const { return m_position; }
    std::uint32_t GetSize() const { return m_size; }
    std::uint32_t SetPosition(std::uint32_t bits);
    bool IsOverrun() const { return m_overrun; }
    void SetOverrun() { m_overrun = true; }

    void WriteBit(std::uint32_t bit) { WriteBits(bit & 1u, 1); }
    void WriteU8(std::uint32_t value) { WriteBits(value, 8); }
    void WriteU16(std::uint32_t value) { WriteBits(value, 16); }
    void WriteU32(std::uint32_t value) { WriteBits(value, 32); }
    void WriteBits(std::uint32_t value, unsigned count);
    void WriteSmall(std::uint32_t value, unsigned count) { WriteBits(value, count); }
    void WriteBitsAt(std::uint32_t position, std::uint32_t value, unsigned count);
    void WriteSmallAt(std::uint32_t position, std::uint32_t value, unsigned count)
    {
        WriteBitsAt(position, value, count);
    }
    void WriteBytes(const void* source, std::uint32_t count);

private:
    std::uint32_t m_size;      // bits
    std::uint32_t m_position;  // bits
    std::uint8_t* m_buffer;
    bool m_overrun = false;
};

// A reader and a writer over the same buffer, with independent cursors.
class CBitStreamIO : public CBitStreamI, public CBitStreamO {
public:
    CBitStreamIO(std::uint8_t* buffer, std::uint32_t sizeBits);

    std::uint8_t* GetBuffer() const { return CBitStreamO::GetBuffer(); }
    std::uint32_t GetSize() const { return CBitStreamO::GetSize(); }
};

}  // namespace Druvo
