// Big-endian loads and stores of 16-, 24- and 32-bit words in one step.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Kestor::Codec {

inline std::uint32_t SwapBytes(std::uint32_t v)
{
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_bswap32(v);
#else
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
#endif
}

inline std::uint32_t LoadBE32(const std::uint8_t* p)
{
    std::uint32_t v;
    // Copying through memcpy lets p have any alignment; casting it to a word pointer would be
    // undefined for an odd address.
    std::memcpy(&v, p, 4);
    return std::endian::native == std::endian::little ? SwapBytes(v) : v;
}

inline void StoreBE32(std::uint8_t* p, std::uint32_t v)
{
    if constexpr (std::endian::native == std::endian::little)
        v = SwapBytes(v);
    std::memcpy(p, &v, 4);
}

inline std::uint64_t LoadBE64(const std::uint8_t* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::little) {
#if defined(__GNUC__) || defined(__clang__)
        v = __builtin_bswap64(v);
#else
        // Each half is swapped on its own and the halves then change places: bytes 01 02 03 04 05
        // 06 07 08 load with 04030201 as the low half, which becomes 01020304 on top.
        v = std::uint64_t(SwapBytes(static_cast<std::uint32_t>(v))) << 32 |
            SwapBytes(static_cast<std::uint32_t>(v >> 32));
#endif
    }
    return v;
}

// Copies `words` words of `bytes` bytes each (2, 3 or 4) from a stride of `fromStride` words
// to a stride of `toStride` words.
inline void CopyWords(std::uint8_t* to, std::size_t toStride, const std::uint8_t* from,
                      std::size_t fromStride, std::size_t words, int bytes)
{
    // The size arrives as a type, so each memcpy has a length fixed at compile time. Strides count
    // words, not bytes: with 3-byte words and a toStride of 2, word 5 goes to byte 30.
    const auto copy = [&](auto size) {
        for (std::size_t w = 0; w < words; ++w)
            std::memcpy(to + w * toStride * size, from + w * fromStride * size, size);
    };
    // A size other than 4 or 3 is copied as 2 bytes.
    if (bytes == 4)
        copy(std::integral_constant<std::size_t, 4>{});
    else if (bytes == 3)
        copy(std::integral_constant<std::size_t, 3>{});
    else
        copy(std::integral_constant<std::size_t, 2>{});
}

inline std::uint32_t LoadBE24(const std::uint8_t* p)
{
    // Touches exactly three bytes, so it can read the last word of a buffer. The result is
    // 0..0xFFFFFF, without sign extension.
    return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
}

inline void StoreBE24(std::uint8_t* p, std::uint32_t v)
{
    // Bits 24 and up are dropped, so a negative value keeps its low 24 bits: -1 is stored as FF FF
    // FF.
    p[0] = static_cast<std::uint8_t>(v >> 16);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v);
}

inline std::uint32_t LoadBE16(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 8 | p[1];
}

inline void StoreBE16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

} // namespace Kestor::Codec
