/*
 * Checks the CRC-16, CRC-32 and byte-sum code in two ways: against fixed results for short inputs,
 * and against slow bit-at-a-time versions kept here, run over generated bytes. A message is fed
 * whole, in pieces, patched afterwards or joined from two CRCs, and each route has to give the
 * same value. The generated bytes depend on length and seed alone, so a failing case can be
 * repeated exactly.
 */
#include "protocol/crc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Druvo::CRC;

namespace {
const std::string kCheck = "123456789";

// Appends the four bytes that drive a CRC-32 register to zero before the
// final inversion, so the buffer's CRC-32 reads 0xFFFFFFFF.
std::vector<unsigned char> WithCrc32Residue(const std::string& text)
{
    std::vector<unsigned char> bytes(text.begin(), text.end());
    CCRC32 crc(bytes.data(), bytes.size());
    std::uint32_t reg = ~crc.GetValue();  // register before inversion
    // Feeding the register's own bytes (little-endian) into a reflected CRC
    // clears it.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<unsigned char>(reg >> (8 * i)));
    return bytes;
}
}  // namespace

// The register starts as 0, not 0xFFFF, so a right result shows that Crc16 sets it up itself; the
// second call likewise must not carry on from 0x29B1.
TEST(Crc16, PublishedCheckValueAndEmptyInput)
{
    std::uint16_t reg = 0;
    EXPECT_EQ(0x29B1, Crc16Value(Crc16(&reg, kCheck.data(), kCheck.size())));
    EXPECT_EQ(0xFFFF, Crc16Value(Crc16(&reg, nullptr, 0)));
    EXPECT_EQ(0xFFFF, Crc16Reset(&reg));
    EXPECT_EQ(0xFFFF, reg);
}

TEST(Crc16, PiecewiseUpdatesMatchOneCall)
{
    // A split of 0 or 9 makes one of the two pieces empty, which must leave the register as it
    // was.
    for (std::size_t split = 0; split <= kCheck.size(); ++split) {
        std::uint16_t reg = 0;
        Crc16Init(&reg);
        Crc16Update(&reg, kCheck.data(), split);
        Crc16Update(&reg, kCheck.data() + split, kCheck.size() - split);
        EXPECT_EQ(0x29B1, Crc16Value(&reg)) << "split at " << split;
    }
}

TEST(Crc32, PublishedCheckValueWithBothClasses)
{
    EXPECT_EQ(0xCBF43926u, CCRC32(kCheck.data(), kCheck.size()).GetValue());
    EXPECT_EQ(0xCBF43926u, CCRC32X(kCheck.data(), kCheck.size()).GetValue());
    EXPECT_EQ(0u, CCRC32().GetValue());
    EXPECT_EQ(0u, CCRC32X().GetValue());
}

TEST(Crc32, PiecewiseUpdatesAndReset)
{
    CCRC32X crc;
    crc.Update(kCheck.data(), 4);
    crc.Update(kCheck.data() + 4, kCheck.size() - 4);
    EXPECT_EQ(0xCBF43926u, crc.GetValue());
    // Reset must forget the nine digits: the value returns to that of an empty message, and the
    // next CRC starts afresh.
    crc.Reset();
    EXPECT_EQ(0u, crc.GetValue());
    crc.Update("a", 1);
    EXPECT_EQ(0xE8B7BE43u, crc.GetValue());
}

// The four added bytes bring the register to 0, whose inversion is 0xFFFFFFFF. CCRC32 reports that
// while CCRC32X reports 0, so for such a message the two classes can't stand in for each other.
TEST(Crc32, ZeroRegisterReadsDifferentlyInTheTwoClasses)
{
    const auto bytes = WithCrc32Residue("vesk");
    EXPECT_EQ(0xFFFFFFFFu, CCRC32(bytes.data(), bytes.size()).GetValue());
    EXPECT_EQ(0u, CCRC32X(bytes.data(), bytes.size()).GetValue());
}

// The bytes add up to 0x101, which 8 bits cut to 0x01. The last argument is the starting sum:
// 0xFEFF + 0x101 is 0x10000, so 16 bits leave 0, and 0xFFFFFFFF + 0x101 leaves 0x100 in 32 bits.
TEST(ByteSums, WrapAtTheirWidths)
{
    const unsigned char bytes[] = {0xFF, 0x02};
    EXPECT_EQ(0x01u, ByteSum8(bytes, 2, 0));
    EXPECT_EQ(0x101u, ByteSum(bytes, 2, 0));
    EXPECT_EQ(0x101u, ByteSum16(bytes, 2, 0));
    EXPECT_EQ(0x0000u, ByteSum16(bytes, 2, 0xFEFF));
    EXPECT_EQ(0x100u, ByteSum(bytes, 2, 0xFFFFFFFFu));
    EXPECT_EQ(7u, ByteSum(bytes, 0, 7));
}

namespace {
// Bit-at-a-time definitions of both CRCs: what the table-driven code must match.
std::uint16_t BitwiseCrc16(const std::vector<unsigned char>& bytes)
{
    std::uint16_t reg = 0xFFFF;
    for (unsigned char b : bytes) {
        // Works from the top bit down: a byte enters at bits 8 to 15, and the cast below drops the
        // bit that shifting pushes out at 16.
        reg ^= static_cast<std::uint16_t>(b << 8);
        for (int bit = 0; bit < 8; ++bit)
            reg = static_cast<std::uint16_t>((reg & 0x8000) ? (reg << 1) ^ 0x1021 : reg << 1);
    }
    return reg;
}

std::uint32_t BitwiseCrc32(const std::vector<unsigned char>& bytes)
{
    std::uint32_t reg = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        reg ^= b;
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 1u) ? (reg >> 1) ^ 0xEDB88320u : reg >> 1;
    }
    return ~reg;
}

std::vector<unsigned char> Pattern(std::size_t n, unsigned seed)
{
    std::vector<unsigned char> bytes(n);
    std::uint32_t x = seed * 2654435761u + 1;
    for (unsigned char& b : bytes) {
        x = x * 1103515245u + 12345u;
        // Takes bits 23 to 30, since the low bits of such a generator repeat after short periods.
        b = static_cast<unsigned char>(x >> 23);
    }
    return bytes;
}
} // namespace

// Lengths around the eight-byte steps, whole buffers and pieces that start
// at every alignment.
TEST(Crc, SlicedUpdatesMatchTheBitwiseDefinition)
{
    for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 63u, 64u, 65u, 1000u, 4099u}) {
        const auto bytes = Pattern(n, static_cast<unsigned>(n));
        std::uint16_t reg = 0;
        EXPECT_EQ(BitwiseCrc16(bytes), Crc16Value(Crc16(&reg, bytes.data(), n))) << n;
        EXPECT_EQ(BitwiseCrc32(bytes), CCRC32(bytes.data(), n).GetValue()) << n;
        // Splits beyond the end are skipped because n - split is unsigned and would wrap; an n of
        // 0 still runs with a split of 0.
        for (std::size_t split : {std::size_t(1), std::size_t(3), n / 2}) {
            if (split > n)
                continue;
            Crc16Init(&reg);
            Crc16Update(&reg, bytes.data(), split);
            Crc16Update(&reg, bytes.data() + split, n - split);
            CCRC32 crc(bytes.data(), split);
            crc.Update(bytes.data() + split, n - split);
            EXPECT_EQ(BitwiseCrc16(bytes), Crc16Value(&reg)) << n << " split " << split;
            EXPECT_EQ(BitwiseCrc32(bytes), crc.GetValue()) << n << " split " << split;
        }
    }
}

// A running CRC-32 follows bytes that are rewritten after it took them (a
// size field patched at the start of a section already written).
TEST(Crc32, ReplacedBytesGiveTheCrcOfTheNewMessage)
{
    struct SCase {
        std::size_t size, at, length;
    };
    for (const SCase& c : {SCase{1, 0, 1}, SCase{8, 4, 4}, SCase{100, 0, 4}, SCase{100, 96, 4},
                           SCase{5000, 1234, 4}, SCase{70000, 3, 17}, SCase{70000, 65000, 1}}) {
        auto bytes = Pattern(c.size, 3);
        CCRC32X crc(bytes.data(), bytes.size());
        const auto replacement = Pattern(c.length, 9);
        // Comes before the copy because it needs the old bytes, still in the buffer, as well as
        // the new ones. The last argument counts the bytes after the replaced part: 5000 - 1234 -
        // 4 is 3762.
        crc.Replace(bytes.data() + c.at, replacement.data(), c.length, c.size - c.at - c.length);
        std::copy(replacement.begin(), replacement.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.at));
        EXPECT_EQ(BitwiseCrc32(bytes), crc.GetValue()) << c.size << " at " << c.at;
    }
}

// A CRC-32 continued over bytes whose own CRC-32 is known (taken on another
// thread) equals one computed over all of them.
TEST(Crc32, AppendingAKnownCrcEqualsUpdating)
{
    for (std::size_t first : {0u, 1u, 100u, 4096u})
        for (std::size_t second : {0u, 3u, 8u, 70000u}) {
            const auto a = Pattern(first, 5);
            const auto b = Pattern(second, 6);
            CCRC32X joined(a.data(), a.size());
            // Append gets the second part's finished CRC and its length, not its bytes. A length
            // of 0 must leave the first CRC unchanged.
            joined.Append(CCRC32(b.data(), b.size()).GetValue(), b.size());
            auto all = a;
            all.insert(all.end(), b.begin(), b.end());
            EXPECT_EQ(BitwiseCrc32(all), joined.GetValue()) << first << " + " << second;
        }
}
