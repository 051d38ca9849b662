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
    crc.Reset();
    EXPECT_EQ(0u, crc.GetValue());
    crc.Update("a", 1);
    EXPECT_EQ(0xE8B7BE43u, crc.GetValue());
}

TEST(Crc32, ZeroRegisterReadsDifferentlyInTheTwoClasses)
{
    const auto bytes = WithCrc32Residue("vesk");
    EXPECT_EQ(0xFFFFFFFFu, CCRC32(bytes.data(), bytes.size()).GetValue());
    EXPECT_EQ(0u, CCRC32X(bytes.data(), bytes.size()).GetValue());
}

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
