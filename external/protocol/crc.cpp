#include "protocol/crc.h"

#include <array>

namespace Druvo::CRC {
namespace {

// Both tables are computed by the compiler: they exist before any code runs
// and are only ever read, so every function here is safe on any thread.
constexpr std::array<std::uint16_t, 256> MakeCrc16Table()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned value = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 0x8000u) ? (value << 1) ^ 0x1021u : value << 1;
        table[i] = static_cast<std::uint16_t>(value);
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> MakeCrc32Table()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1u) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        table[i] = value;
    }
    return table;
}

constexpr auto kCrc16Table = MakeCrc16Table();
constexpr auto kCrc32Table = MakeCrc32Table();
static_assert(kCrc16Table[1] == 0x1021);
static_assert(kCrc32Table[128] == 0xEDB88320u);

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
    for (std::size_t i = 0; i < length; ++i)
        value = (value >> 8) ^ kCrc32Table[(value ^ p[i]) & 0xFF];
    m_state = value;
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
