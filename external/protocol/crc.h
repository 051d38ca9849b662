// Checksums on the wire and in instrument files: the CRC-16 that closes every
// USB frame, the CRC-32 of files and codec data, and plain byte sums.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Druvo::CRC {

// CRC-16/IBM-3740 (polynomial 0x1021, MSB first, preset 0xFFFF, no final XOR).
// The running register belongs to the caller.
std::uint16_t* Crc16(std::uint16_t* reg, const void* bytes, std::size_t length);  // preset, then process
std::uint16_t* Crc16Init(std::uint16_t* reg);
std::uint16_t Crc16Reset(std::uint16_t* reg);
void Crc16Update(std::uint16_t* reg, const void* bytes, std::size_t length);
int Crc16Value(const std::uint16_t* reg);

// CRC-32/ISO-HDLC (reflected 0xEDB88320, preset 0xFFFFFFFF, final inversion).
class CCRC32 {
public:
    CCRC32() = default;
    CCRC32(const void* bytes, std::size_t length) { Update(bytes, length); }
    virtual ~CCRC32() = default;

    void Update(const void* bytes, std::size_t length);
    void Reset() { m_state = 0xFFFFFFFFu; }
    std::uint32_t GetValue() const { return ~m_state; }
    // The CRC of the same message with length bytes replaced, the last of
    // them lying `after` bytes before the message's end: costs a few dozen
    // operations whatever the message's length.
    void Replace(const void* oldBytes, const void* newBytes, std::size_t length, std::uint64_t after);
    // Continues over bytes whose own CRC-32 (GetValue of a fresh CCRC32) is
    // known, without reading them: the same as Update over those bytes.
    void Append(std::uint32_t crcOfBytes, std::uint64_t length);

protected:
    std::uint32_t m_state = 0xFFFFFFFFu;
};

// The same CRC-32, except that a register of 0 reads as 0 (not 0xFFFFFFFF).
class CCRC32X : public CCRC32 {
public:
    using CCRC32::CCRC32;
    std::uint32_t GetValue() const { return m_state == 0 ? 0u : ~m_state; }
};

// start plus the sum of the bytes as unsigned values, modulo 2^32, 2^16 and 2^8.
std::uint32_t ByteSum(const void* bytes, std::size_t length, std::uint32_t start = 0);
std::uint16_t ByteSum16(const void* bytes, std::size_t length, std::uint32_t start = 0);
std::uint8_t ByteSum8(const void* bytes, std::size_t length, std::uint32_t start = 0);

}  // namespace Druvo::CRC
