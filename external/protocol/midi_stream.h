// 7-bit bit streams: fields packed into the low seven bits of MIDI data bytes,
// most significant bit first. Data bit p lives in byte p / 7 under the mask
// 0x40 >> (p % 7); bit 7 of every byte written is 0. Sizes are in bytes, the
// cursor in data bits.
//
// Like the 8-bit streams they never touch a byte at or past their size:
// reads there give zeros, writes are dropped, and the overrun flag is raised.
#pragma once

#include <cstdint>
#include <span>

namespace Druvo {

class CBitStreamI;
class CBitStreamO;

class CMIDIStreamI {
public:
    explicit CMIDIStreamI(std::span<const std::uint8_t> bytes);
    CMIDIStreamI(const std::uint8_t* buffer, std::uint32_t sizeBytes);
    // Starts at the byte that holds the 8-bit stream's cursor and ends at its
    // read limit; the 8-bit stream itself is not moved.
    explicit CMIDIStreamI(const CBitStreamI& stream);
    virtual ~CMIDIStreamI() = default;

    const std::uint8_t* GetBuffer() const { return m_buffer; }
    std::uint32_t GetBitCount() const { return m_position; }
    std::uint32_t GetBytesUsed() const { return m_position / 7; }
    std::uint32_t GetSize() const { return m_size; }
    std::uint32_t SetBytePosition(std::uint32_t bytes);
    bool IsOverrun() const { return m_overrun; }

    std::uint32_t ReadBit();
    std::uint32_t ReadU7() { return ReadBits(7); }
    std::uint32_t ReadS7();  // 7 bits as an 8-bit two's-complement value
    std::uint32_t ReadU8() { return ReadBits(8); }
    std::uint32_t ReadU16() { return ReadBits(16); }
    std::uint32_t ReadU32() { return ReadBits(32); }
    std::uint32_t ReadBits(unsigned count);
    std::int32_t ReadSigned(unsigned count);

private:
    std::uint32_t m_size;      // bytes
    std::uint32_t m_position;  // data bits
    const std::uint8_t* m_buffer;
    bool m_overrun = false;
};

class CMIDIStreamO {
public:
    explicit CMIDIStreamO(std::span<std::uint8_t> bytes);
    CMIDIStreamO(std::uint8_t* buffer, std::uint32_t sizeBytes);
    // Starts at the byte that holds the 8-bit stream's cursor; the 8-bit
    // stream itself is not moved.
    explicit CMIDIStreamO(const CBitStreamO& stream);
    virtual ~CMIDIStreamO() = default;

    std::uint8_t* GetBuffer() const { return m_buffer; }
    std::uint32_t GetBitCount() const { return m_position; }
    std::uint32_t GetBytesUsed() const { return m_position / 7; }
    std::uint32_t GetSize() const { return m_size; }
    std::uint32_t SetBytePosition(std::uint32_t bytes);
    bool IsOverrun() const { return m_overrun; }

    void WriteBit(std::uint32_t bit);
    void WriteU7(std::uint32_t value) { WriteBits(value, 7); }
    void WriteU8(std::uint32_t value) { WriteBits(value, 8); }
    void WriteU16(std::uint32_t value) { WriteBits(value, 16); }
    void WriteU32(std::uint32_t value) { WriteBits(value, 32); }
    void WriteBits(std::uint32_t value, unsigned count);

private:
    std::uint32_t m_size;      // bytes
    std::uint32_t m_position;  // data bits
    std::uint8_t* m_buffer;
    bool m_overrun = false;
};

class CMIDIStreamIO : public CMIDIStreamI, public CMIDIStreamO {
public:
    CMIDIStreamIO(std::uint8_t* buffer, std::uint32_t sizeBytes);
};

}  // namespace Druvo
