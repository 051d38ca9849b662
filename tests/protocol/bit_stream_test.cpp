/*
 * Pins down the bit-level behaviour of the 8-bit streams and of the MIDI streams, which carry
 * seven payload bits per byte. Most tests write fields into a small local buffer, compare the raw
 * bytes, then read them back through a second stream over the same memory. Fields are laid out
 * most significant bit first, and a cursor advances with each sequential call, so reads must
 * repeat the order and widths of the writes. The expectations also fix what happens at the edges:
 * reads yield zeros, writes are dropped, and the overrun flag is raised.
 */
#include "protocol/bit_stream.h"
#include "protocol/midi_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

using namespace Druvo;

namespace {
using Bytes = std::vector<std::uint8_t>;
}

TEST(BitStream, ByteAlignedFieldsAreBigEndian)
{
    Bytes buffer(8, 0);
    CBitStreamO out(buffer);
    out.WriteU8(0xAB);
    out.WriteU16(0x1234);
    out.WriteU32(0xDEADBEEF);
    // A lone bit lands in the top bit of the next byte, hence the final 0x80 and a position of 8 +
    // 16 + 32 + 1 = 57.
    out.WriteBit(1);
    EXPECT_EQ(57u, out.GetPosition());
    EXPECT_EQ((Bytes{0xAB, 0x12, 0x34, 0xDE, 0xAD, 0xBE, 0xEF, 0x80}), buffer);
    EXPECT_FALSE(out.IsOverrun());

    CBitStreamI in(buffer);
    EXPECT_EQ(64u, in.GetSize());
    EXPECT_EQ(0xABu, in.PeekU8());
    EXPECT_EQ(0u, in.GetPosition());
    EXPECT_EQ(0xABu, in.ReadU8());
    EXPECT_EQ(0x1234u, in.ReadU16());
    EXPECT_EQ(0xDEADBEEFu, in.ReadU32());
    EXPECT_EQ(1u, in.ReadBit());
    EXPECT_FALSE(in.IsOverrun());
}

TEST(BitStream, UnalignedWordKeepsTheNeighbouringBits)
{
    // The field covers bits 3 to 34, so it touches five bytes. Filling with ones exposes a writer
    // that clears bits it does not own in byte 4 or spills into byte 5.
    Bytes buffer(6, 0xFF);
    buffer[0] = 0xA0;  // 101 then the field
    CBitStreamO out(buffer);
    out.WriteBitsAt(3, 0x12345678, 32);
    // The At variants take an explicit position and leave the cursor alone.
    EXPECT_EQ(0u, out.GetPosition());
    EXPECT_EQ(5u, buffer[0] >> 5);      // the three bits before
    EXPECT_EQ(0x1Fu, buffer[4] & 0x1F);  // the five bits after
    EXPECT_EQ(0xFFu, buffer[5]);

    CBitStreamI in(buffer);
    EXPECT_EQ(0x12345678u, in.ReadBitsAt(3, 32));
    in.SetPosition(3);
    EXPECT_EQ(0x12345678u, in.ReadU32());
    EXPECT_EQ(35u, in.GetPosition());
}

TEST(BitStream, EveryWidthAtEveryOffsetRoundTrips)
{
    for (unsigned width = 0; width <= 32; ++width) {
        for (unsigned offset = 0; offset < 8; ++offset) {
            // The widest case ends at bit 7 + 32 = 39, so six bytes always leave at least nine
            // bits behind the field to check.
            Bytes buffer(6, 0x5A);
            // Takes the top bits of the constant, so width 4 gives 0xC. Width 0 is handled apart
            // because shifting a 32-bit value by 32 is undefined.
            const std::uint32_t value = width == 0 ? 0 : (0xC3A5F00Fu >> (32 - width));
            CBitStreamO out(buffer);
            out.SetPosition(offset);
            out.WriteBits(value, width);
            EXPECT_EQ(offset + width, out.GetPosition());
            CBitStreamI in(buffer);
            EXPECT_EQ(value, in.ReadBitsAt(offset, width)) << width << "@" << offset;
            // Untouched bits around the field keep the fill pattern.
            const Bytes pattern(6, 0x5A);
            CBitStreamI fill(pattern);
            EXPECT_EQ(fill.ReadBitsAt(0, offset), in.ReadBitsAt(0, offset));
            // Capped at 32, the widest single read used here; with offset and width both 0, 48
            // bits would remain.
            const unsigned after = std::min(48u - offset - width, 32u);
            EXPECT_EQ(fill.ReadBitsAt(offset + width, after), in.ReadBitsAt(offset + width, after));
        }
    }
}

TEST(BitStream, ZeroWidthAndSignedFields)
{
    Bytes buffer{0xA0, 0xFF, 0xFF, 0xFF, 0xFE};
    CBitStreamI in(buffer);
    EXPECT_EQ(0u, in.ReadBits(0));
    EXPECT_EQ(0u, in.GetPosition());
    EXPECT_EQ(-6, in.ReadSigned(4));  // 1010
    EXPECT_EQ(-6, in.ReadSignedAt(0, 4));
    EXPECT_EQ(2, in.ReadSignedAt(1, 3));  // 010
    // Bits 8 to 39 hold 0xFFFFFFFE, a full-width field that needs no sign extension.
    EXPECT_EQ(-2, in.ReadSignedAt(8, 32));
    EXPECT_EQ(5u, in.ReadSmallAt(0, 3));

    CBitStreamO out(buffer);
    // The value is all ones so that any bit leaking out of a zero-width write would change the
    // buffer.
    out.WriteBits(0xFFFFFFFF, 0);
    EXPECT_EQ(0u, out.GetPosition());
    EXPECT_EQ(0xA0u, buffer[0]);
}

TEST(BitStream, CountPatchedAfterTheListWithoutMovingTheCursor)
{
    Bytes buffer(4, 0);
    CBitStreamO out(buffer);
    // Remembers where the placeholder count goes; once the two entries are written, the real count
    // is patched in at that position.
    const std::uint32_t countAt = out.GetPosition();
    out.WriteU8(0);
    out.WriteU8(6);
    out.WriteU8(12);
    out.WriteBitsAt(countAt, 2, 8);
    EXPECT_EQ(24u, out.GetPosition());
    EXPECT_EQ((Bytes{2, 6, 12, 0}), buffer);
    // SetPosition returns the position it replaces, here 24, not the new one.
    EXPECT_EQ(24u, out.SetPosition(8));
}

TEST(BitStream, ReadsStopAtTheLimitAndGiveZeros)
{
    const Bytes buffer{0x12, 0x34, 0x56};
    CBitStreamI in(buffer);
    // Limits are counted in bits, so 16 leaves two readable bytes.
    in.SetLimit(16);
    EXPECT_EQ(0x1234u, in.ReadU16());
    EXPECT_FALSE(in.IsOverrun());
    EXPECT_EQ(0u, in.ReadU8());  // byte 2 exists but lies past the limit
    EXPECT_TRUE(in.IsOverrun());

    // A field that straddles the end keeps its readable bits.
    CBitStreamI tail(buffer.data(), 20);
    // Only 20 bits exist: 0x12345 fills the top of the result and the missing 12 low bits read as
    // zero.
    EXPECT_EQ(0x12345000u, tail.ReadU32());
    EXPECT_TRUE(tail.IsOverrun());
    // A limit never exceeds the size.
    EXPECT_EQ(20u, tail.GetLimit());
    // The read after this starts at 0xFFFFFFF0, where adding 32 in 32-bit arithmetic wraps to 16,
    // which is below the limit. A bounds check built on that sum would wrongly accept it.
    tail.SetLimit(1000);
    EXPECT_EQ(20u, tail.GetLimit());
    // Far past the end, even near the top of the position range.
    EXPECT_EQ(0u, tail.ReadBitsAt(0xFFFFFFF0u, 32));
}

TEST(BitStream, ByteRunsAreBoundedByTheLimit)
{
    const Bytes buffer{1, 2, 3, 4, 5, 6};
    CBitStreamI in(buffer);
    in.SetLimit(5 * 8);
    std::array<std::uint8_t, 3> copy{};
    in.ReadBytes(copy.data(), 3);
    EXPECT_EQ((std::array<std::uint8_t, 3>{1, 2, 3}), copy);
    // A run that does not fit is refused whole with a null pointer, yet the cursor still moves to
    // the limit at bit 40.
    EXPECT_EQ(nullptr, in.TakeBytes(3));  // only 2 before the limit
    EXPECT_TRUE(in.IsOverrun());
    EXPECT_EQ(40u, in.GetPosition());

    CBitStreamI again(buffer);
    again.SkipBytes(1);
    const std::uint8_t* block = again.TakeBytes(4);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(2, block[0]);
    EXPECT_EQ(40u, again.GetPosition());
    // The cursor stops at the end, bit 48. Converting this count to bits in 32-bit arithmetic
    // would wrap to -8 and move the cursor back to 32.
    again.SkipBytes(0xFFFFFFFFu);
    EXPECT_EQ(48u, again.GetPosition());
    EXPECT_TRUE(again.IsOverrun());
    // The array still holds 1, 2, 3 from the earlier read, so the zeros show that a failed read
    // overwrites the destination.
    again.ReadBytes(copy.data(), 3);
    EXPECT_EQ((std::array<std::uint8_t, 3>{0, 0, 0}), copy);
}

TEST(BitStream, WritesPastTheSizeAreDropped)
{
    Bytes buffer(3, 0xEE);
    // The stream is told of 16 bits although the buffer has three bytes; the last byte is a guard
    // that must stay 0xEE.
    CBitStreamO out(buffer.data(), 16);
    out.WriteU8(1);
    // The high byte 0xAB still fits and is stored, while 0xCD is dropped. The cursor advances by
    // the full width regardless, to 24.
    out.WriteU16(0xABCD);
    EXPECT_TRUE(out.IsOverrun());
    EXPECT_EQ(24u, out.GetPosition());
    EXPECT_EQ((Bytes{0x01, 0xAB, 0xEE}), buffer);
    const std::uint8_t more[] = {9, 9};
    out.WriteBytes(more, 2);
    EXPECT_EQ(0xEEu, buffer[2]);
}

TEST(BitStream, ReaderAndWriterOverOneBufferMoveApart)
{
    std::uint8_t buffer[4] = {};
    CBitStreamIO io(buffer, 32);
    io.WriteU16(0xBEEF);
    // Reader and writer bases each keep their own cursor, so the call has to name the base.
    // Writing 16 bits leaves the reader at 0, ready to read back what was just written.
    EXPECT_EQ(16u, io.CBitStreamO::GetPosition());
    EXPECT_EQ(0u, io.CBitStreamI::GetPosition());
    EXPECT_EQ(0xBEu, io.ReadU8());
    EXPECT_EQ(buffer, io.GetBuffer());
    EXPECT_EQ(32u, io.GetSize());
}

TEST(MidiStream, SixteenBitsOfOnesLeaveBitSevenClear)
{
    Bytes buffer(4, 0);
    CMIDIStreamO out(buffer);
    out.WriteU16(0xFFFF);
    // The 16 ones split 7 + 7 + 2 over three bytes; the last two sit in bits 6 and 5, giving 0x60.
    EXPECT_EQ((Bytes{0x7F, 0x7F, 0x60, 0x00}), buffer);
    EXPECT_EQ(16u, out.GetBitCount());
    // Counts full seven-bit groups, 16 / 7 = 2, so the partly filled third byte is not included.
    EXPECT_EQ(2u, out.GetBytesUsed());

    CMIDIStreamI in(buffer);
    EXPECT_EQ(0xFFFFu, in.ReadU16());
}

TEST(MidiStream, FieldsRoundTripAndClearTheTopBit)
{
    Bytes buffer(12, 0xFF);  // the writer must clear every bit 7 it touches
    CMIDIStreamO out(buffer);
    out.WriteBit(1);
    out.WriteU7(0x55);
    out.WriteU8(0xA5);
    out.WriteU32(0x89ABCDEF);
    out.WriteBits(0x5, 3);
    out.WriteU16(0x0102);
    // Rounds up to include a partly filled byte: 67 bits are written, so (67 + 6) / 7 = 10 bytes
    // are checked.
    const std::uint32_t used = (out.GetBitCount() + 6) / 7;
    for (std::uint32_t i = 0; i < used; ++i)
        EXPECT_EQ(0u, buffer[i] & 0x80) << "byte " << i;

    CMIDIStreamI in(buffer);
    EXPECT_EQ(1u, in.ReadBit());
    EXPECT_EQ(0x55u, in.ReadU7());
    EXPECT_EQ(0xA5u, in.ReadU8());
    EXPECT_EQ(0x89ABCDEFu, in.ReadU32());
    // The three bits written as 5 are 101, which is -3 when read as signed.
    EXPECT_EQ(-3, in.ReadSigned(3));
    EXPECT_EQ(0x0102u, in.ReadU16());
    EXPECT_FALSE(in.IsOverrun());
}

TEST(MidiStream, SignedSevenBitAndBytePositions)
{
    const Bytes buffer{0x40, 0x2A};
    CMIDIStreamI in(buffer);
    // The sign in bit 6 is extended only to eight bits, so the result compares as 0xC0 and not as
    // a negative int.
    EXPECT_EQ(0xC0u, in.ReadS7());  // 1000000 is -64
    // Returns the byte position before the move, which is 1 after one seven-bit read.
    EXPECT_EQ(1u, in.SetBytePosition(0));
    EXPECT_EQ(0u, in.GetBitCount());
    EXPECT_EQ(0x40u, in.ReadU7());
    EXPECT_EQ(0x2Au, in.ReadS7());

    // Five bytes hold 35 payload bits, the fewest bytes that fit a 32-bit field.
    Bytes wide(5, 0);
    CMIDIStreamO out(wide);
    out.WriteU32(0xFFFFFFFE);
    CMIDIStreamI back(wide);
    EXPECT_EQ(-2, back.ReadSigned(32));
    back.SetBytePosition(0);
    EXPECT_EQ(-1, back.ReadSigned(4));
}

TEST(MidiStream, BuiltOverAnEightBitStreamStartsAtItsByte)
{
    Bytes buffer{0, 0, 0x7F, 0x00, 0x00};
    CBitStreamI bits(buffer);
    // Bit 20 lies inside byte 2. The MIDI stream starts at that whole byte, ignoring the four bits
    // already passed, and the source cursor stays where it is.
    bits.SetPosition(20);
    CMIDIStreamI in(bits);
    EXPECT_EQ(buffer.data() + 2, in.GetBuffer());
    // MIDI stream sizes are in bytes, unlike the bit counts of the 8-bit streams: 5 - 2 = 3.
    EXPECT_EQ(3u, in.GetSize());
    EXPECT_EQ(0u, in.GetBitCount());
    EXPECT_EQ(20u, bits.GetPosition());
    EXPECT_EQ(0x7Fu, in.ReadU7());

    // A cursor past the readable bytes gives an empty stream, not a wrapped size.
    bits.SetLimit(16);
    CMIDIStreamI empty(bits);
    EXPECT_EQ(0u, empty.GetSize());
    EXPECT_EQ(0u, empty.ReadU16());
    EXPECT_TRUE(empty.IsOverrun());

    Bytes out(4, 0);
    CBitStreamO writer(out);
    writer.SetPosition(8);
    CMIDIStreamO seven(writer);
    EXPECT_EQ(3u, seven.GetSize());
    // Three bytes take 21 of the 32 bits. Byte 0 lies before the writer's start and stays zero.
    seven.WriteU32(0xFFFFFFFF);  // needs 5 bytes: the last two are dropped
    EXPECT_TRUE(seven.IsOverrun());
    EXPECT_EQ((Bytes{0, 0x7F, 0x7F, 0x7F}), out);
}
