#include "protocol/crc.h"

#include <array>

namespace Druvo::CRC {
namespace {

// The tables are computed by the compiler: they exist before any code runs
// and are only ever read, so every function here is safe on any thread.
//
// Both CRCs take eight bytes per step ("slicing by eight"): table k holds the
// register's change for a byte followed by k zero bytes, so the eight lookups
// of a step are independent of each other. Table 0 is the classic byte table.
constexpr int kSlices = 8;

constexpr std::array<std::array<std::uint16_t, 256>, kSlices> MakeCrc16Tables()
{
    std::array<std::array<std::uint16_t, 256>, kSlices> tables{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned value = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 0x8000u) ? (value << 1) ^ 0x1021u : value << 1;
        tables[0][i] = static_cast<std::uint16_t>(value);
    }
    for (int k = 1; k < kSlices; ++k)
        for (unsigned i = 0; i < 256; ++i) {
            const unsigned previous = tables[k - 1][i];
            tables[k][i] = static_cast<std::uint16_t>((previous << 8) ^ tables[0][previous >> 8]);
        }
    return tables;
}

constexpr std::array<std::array<std::uint32_t, 256>, kSlices> MakeCrc32Tables()
{
    constexpr std::uint32_t kPolynomial = 0xEDB88320u;
    std::array<std::array<std::uint32_t, 256>, kSlices> tables{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1u) ? (value >> 1) ^ kPolynomial : value >> 1;
        tables[0][i] = value;
    }
    for (int k = 1; k < kSlices; ++k)
        for (std::uint32_t i = 0; i < 256; ++i) {
            const std::uint32_t previous = tables[k - 1][i];
            tables[k][i] = (previous >> 8) ^ tables[0][previous & 0xFF];
        }
    return tables;
}

constexpr auto kCrc16Tables = MakeCrc16Tables();
constexpr auto kCrc32Tables = MakeCrc32Tables();
constexpr const auto& kCrc16Table = kCrc16Tables[0];
constexpr const auto& kCrc32Table = kCrc32Tables[0];
static_assert(kCrc16Table[1] == 0x1021);
static_assert(kCrc32Table[128] == 0xEDB88320u);

// Products modulo the CRC-32 polynomial, in the reflected bit order of the
// register (bit 31 holds x^0): a register shifted over n zero bytes is the
// register times x^(8n).
constexpr std::uint32_t MultiplyModP(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t product = 0;
    for (std::uint32_t m = 1u << 31; m != 0; m >>= 1) {
        if (a & m)
            product ^= b;
        b = (b & 1u) ? (b >> 1) ^ 0xEDB88320u : b >> 1;
    }
    return product;
}

// x^(2^k) modulo the polynomial, k = 0..63.
constexpr std::array<std::uint32_t, 64> MakePowers()
{
    std::array<std::uint32_t, 64> powers{};
    std::uint32_t p = 1u << 30; // x^1
    for (std::size_t k = 0; k < powers.size(); ++k) {
        powers[k] = p;
        p = MultiplyModP(p, p);
    }
    return powers;
}

constexpr auto kPowers = MakePowers();

// The register as it would be after `bytes` more zero bytes, starting from 0 (no preset).
std::uint32_t ShiftOverZeros(std::uint32_t reg, std::uint64_t bytes)
{
    std::uint64_t bits = bytes * 8;
    for (std::size_t k = 0; bits != 0 && k < kPowers.size(); ++k, bits >>= 1)
        if (bits & 1u)
            reg = MultiplyModP(kPowers[k], reg);
    return reg;
}

std::uint32_t LoadLE32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

}  // namespace

std::uint16_t* Crc16Init(std::uint16_t* reg)
{
    *reg = 0xFFFF;
    return reg;
}

std::uint16_t Crc16Reset(std::uint16_t* reg)
{
    *reg = 0xFFFF;
    return 0xFFFF;
}

void Crc16Update(std::uint16_t* reg, const void* bytes, std::size_t length)
{
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    std::uint16_t value = *reg;
    const auto& t = kCrc16Tables;
    // The register's two bytes meet the step's first two bytes; every byte's
    // table says what it contributes after the bytes that follow it.
    for (; length >= kSlices; length -= kSlices, p += kSlices) {
        const unsigned b0 = p[0] ^ (value >> 8);
        const unsigned b1 = p[1] ^ (value & 0xFF);
        value = static_cast<std::uint16_t>(t[7][b0] ^ t[6][b1] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^
                                           t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
    }
    for (std::size_t i = 0; i < length; ++i)
        value = static_cast<std::uint16_t>((value << 8) ^ kCrc16Table[((value >> 8) ^ p[i]) & 0xFF]);
    *reg = value;
}

std::uint16_t* Crc16(std::uint16_t* reg, const void* bytes, std::size_t length)
{
    Crc16Init(reg);
    Crc16Update(reg, bytes, length);
    return reg;
}

int Crc16Value(const std::uint16_t* reg)
{
    return *reg;
}

void CCRC32::Update(const void* bytes, std::size_t length)
{
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    std::uint32_t value = m_state;
    const auto& t = kCrc32Tables;
    for (; length >= kSlices; length -= kSlices, p += kSlices) {
        const std::uint32_t low = LoadLE32(p) ^ value;
        const std::uint32_t high = LoadLE32(p + 4);
        value = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
                t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
    }
    for (std::size_t i = 0; i < length; ++i)
        value = (value >> 8) ^ kCrc32Table[(value ^ p[i]) & 0xFF];
    m_state = value;
}

void CCRC32::Append(std::uint32_t crcOfBytes, std::uint64_t length)
{
    // Linearity again: the CRC so far carried over the new bytes' length, plus theirs.
    m_state = ~(ShiftOverZeros(~m_state, length) ^ crcOfBytes);
}

void CCRC32::Replace(const void* oldBytes, const void* newBytes, std::size_t length, std::uint64_t after)
{
    // The register is linear in the message: the new register is the old one
    // plus the register of the difference (the changed bytes XOR-ed, then the
    // bytes after them as zeros), computed without preset.
    const auto* a = static_cast<const std::uint8_t*>(oldBytes);
    const auto* b = static_cast<const std::uint8_t*>(newBytes);
    std::uint32_t difference = 0;
    for (std::size_t i = 0; i < length; ++i)
        difference = (difference >> 8) ^ kCrc32Table[(difference ^ a[i] ^ b[i]) & 0xFF];
    m_state ^= ShiftOverZeros(difference, after);
}

std::uint32_t ByteSum(const void* bytes, std::size_t length, std::uint32_t start)
{
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    std::uint32_t sum = start;
    for (std::size_t i = 0; i < length; ++i)
        sum += p[i];
    return sum;
}

std::uint16_t ByteSum16(const void* bytes, std::size_t length, std::uint32_t start)
{
    return static_cast<std::uint16_t>(ByteSum(bytes, length, start));
}

std::uint8_t ByteSum8(const void* bytes, std::size_t length, std::uint32_t start)
{
    return static_cast<std::uint8_t>(ByteSum(bytes, length, start));
}

}  // namespace Druvo::CRC
