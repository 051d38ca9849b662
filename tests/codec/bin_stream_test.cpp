/*
 * Exercises the in-memory byte stream through its public calls: values of 8, 16, 24 and 32 bits go
 * in at the cursor and are read back after a Seek. Reads and writes share one cursor, so a case
 * seeks back before it reads what it wrote. The cases centre on offset 4096, on overwriting
 * earlier bytes, and on reads past the end.
 */
#include "kestor/codec/bin_stream.h"

#include <gtest/gtest.h>

using namespace Kestor::Codec;

TEST(BinStream, WindowBoundaryStoresOnceAndValuesStraddleIt)
{
    CBinStreamMemory s;
    for (int i = 0; i < 4096; ++i)
        s.WriteU8(i & 0xFF);
    EXPECT_EQ(4096u, s.GetPosition());
    EXPECT_EQ(4096u, s.GetSize());
    s.WriteU8(0xAB); // the 4097th byte starts a new window
    EXPECT_EQ(4097u, s.GetSize());

    CBinStreamMemory t;
    for (int i = 0; i < 4094; ++i)
        t.WriteU8(0);
    t.WriteU32(0x11223344); // straddles 4096
    t.WriteU24(0xABCDEF);
    t.Seek(4094);
    EXPECT_EQ(0x11223344u, t.ReadU32());
    EXPECT_EQ(0xABCDEFu, t.ReadU24());
    t.Seek(4095);
    // Offset 4095 holds the second byte of the U32, and the read runs on into the U24: 22 33 44,
    // then AB. Values are stored most significant byte first.
    EXPECT_EQ(0x223344ABu, t.ReadU32());
}

TEST(BinStream, PatchingASizeWordLeavesTheRestAndTheSize)
{
    CBinStreamMemory s;
    s.WriteU32(0);
    for (int i = 0; i < 5000; ++i)
        s.WriteU8(i * 7);
    const std::uint32_t end = s.GetPosition();
    s.Seek(0);
    s.WriteU32(0xDEADBEEF);
    s.Seek(end);
    EXPECT_EQ(5004u, s.GetSize());
    s.Seek(0);
    EXPECT_EQ(0xDEADBEEFu, s.ReadU32());
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(static_cast<std::uint8_t>(i * 7), s.ReadU8()) << i;
}

TEST(BinStream, WritesInsideALoadedWindowSurviveASeekBack)
{
    CBinStreamMemory s;
    for (int i = 0; i < 100; ++i)
        s.WriteU8(i);
    s.Seek(0);
    EXPECT_EQ(0u, s.ReadU8()); // loads the window
    s.Seek(10);
    s.WriteU16(0xFFFF);
    s.Seek(5); // inside the window: the written bytes past the cursor must not be lost
    EXPECT_EQ(100u, s.GetSize());
    s.Seek(10);
    EXPECT_EQ(0xFFFFu, s.ReadU16());
    // WriteU16 replaced offsets 10 and 11, so offset 12 still holds its first value.
    EXPECT_EQ(12u, s.ReadU8());
}

TEST(BinStream, SignedAndUnsignedReadsAndFloats)
{
    CBinStreamMemory s;
    s.WriteU24(0xFFFFFE);
    s.WriteF32(-1.5f);
    s.WriteU16(0x1234);
    s.Seek(0);
    // 0xFFFFFE sign-extended from 24 bits is -2; the same three bytes read unsigned give 16777214.
    EXPECT_EQ(-2, s.ReadS24());
    s.Seek(0);
    EXPECT_EQ(16777214u, s.ReadU24());
    EXPECT_EQ(-1.5f, s.ReadF32());
    EXPECT_EQ(0x1234, s.ReadU16());
}

TEST(BinStream, ReadsPastTheEndGiveZeroAndLoadNothing)
{
    CBinStreamMemory s;
    s.WriteU16(0xABCD);
    std::uint8_t byte = 0x55;
    EXPECT_EQ(0u, s.LoadBlock(2, 1, &byte));
    EXPECT_EQ(0u, s.LoadBlock(1000, 1, &byte));
    EXPECT_EQ(0x55, byte);
    s.Seek(1);
    EXPECT_EQ(0xCD, s.ReadU8());
    EXPECT_EQ(0u, s.ReadU32());
    // The four-byte read at offset 2 gives zero yet still moves the cursor: 2 + 4 = 6.
    EXPECT_EQ(6u, s.GetPosition());
}

TEST(BinStream, AppendKeepsTheSourcePositionAndViewsReadIndependently)
{
    CBinStreamMemory source;
    for (int i = 0; i < 9000; ++i)
        source.WriteU8(i % 251);
    source.Seek(1234);
    CBinStreamMemory target;
    target.WriteU8(0xEE);
    target.AppendStream(source);
    EXPECT_EQ(1234u, source.GetPosition());
    EXPECT_EQ(9001u, target.GetSize());

    Util::CBinStreamRef a(target), b(target);
    a.Seek(4097);
    // The 0xEE at offset 0 shifts the appended bytes by one, so offset 4097 holds source byte
    // 4096, and 4096 % 251 = 80.
    EXPECT_EQ(4096 % 251, a.ReadU8());
    EXPECT_EQ(0xEE, b.ReadU8());
    EXPECT_EQ(0, b.ReadU8());
    EXPECT_EQ(9001u, a.GetSize());
    a.WriteU8(1); // a view stores nothing
    EXPECT_EQ(9001u, a.GetSize());
}
