/*
 * Writes small files into memory and reads them back to check format detection, coder profile
 * choice and section framing. A shared helper puts down the file header and then dummy sections,
 * and the tests either read the result as it is or patch its bytes first. Scans go through a
 * section reader that starts at the front of the stream, so each check that needs a new scan makes
 * a new reader.
 */
#include "kestor/codec/bin_stream.h"
#include "kestor/codec/coder_profile.h"
#include "kestor/codec/format.h"
#include "kestor/codec/section.h"

#include <gtest/gtest.h>

using namespace Kestor::Codec;

namespace {
// Writes a file header and the given sections, each with a body of bodyBytes bytes.
void WriteFile(CBinStream& s, const SFormat& format, std::initializer_list<SSectionId> sections,
               int bodyBytes = 5)
{
    const SCoderProfile& profile = GetCoderProfile(format);
    {
        // The inner block ends this writer's life before the first section starts, so the header
        // is complete by then.
        CSectionHeaderWriter header(profile, format, FileHeaderId(format), s);
        // From kind 3 on, four more bytes follow the header: word kind, then revision.
        if (format.kind >= 3) {
            s.WriteU16(static_cast<std::uint32_t>(format.wordKind));
            s.WriteU16(static_cast<std::uint32_t>(format.revision));
        }
    }
    for (const SSectionId& id : sections) {
        CSectionHeaderWriter writer(profile, format, id, s);
        // The bytes count up from 0xA0, so a reader can tell that it stands on the first body
        // byte.
        for (int i = 0; i < bodyBytes; ++i)
            s.WriteU8(0xA0 + i);
        writer.Finish();
    }
}
} // namespace

TEST(Format, DetectsEveryGenerationAndKeepsThePosition)
{
    struct SCase {
        SFormat written;
        std::int32_t mapVersion;
        SFormat expected;
    };
    // The two rows of kind 3 with revision 12 differ in their second field, 0 or 1, and in the map
    // version that goes with it, 12 or 14.
    const SCase cases[] = {
        {{4, 0, 2, 5}, 21, {4, 0, 2, 5}},   {{3, 0, 2, 12}, 12, {3, 0, 2, 12}},
        {{3, 1, 2, 12}, 14, {3, 1, 2, 12}}, {{3, 0, 1, 11}, 12, {3, 0, 1, 11}},
        {{2, 0, 1, 0}, 10, {2, 0, 1, 0}},   {{1, 0, 1, 0}, 9, {1, 0, 1, 0}},
    };
    for (const SCase& c : cases) {
        CBinStreamMemory s;
        WriteFile(s, c.written, {CommonId(c.written), {Tags::MAP, c.mapVersion, -1}});
        // Position 7 lies inside the header. Detection has to find the start by itself and then
        // put the stream back here.
        s.Seek(7);
        SFormat found;
        EXPECT_TRUE(ReadFormat(s, found)) << c.written.kind;
        EXPECT_EQ(c.expected, found) << c.written.kind << "/" << c.mapVersion;
        EXPECT_EQ(7u, s.GetPosition());
        EXPECT_EQ(c.expected.kind, SniffFormatKind(s));
    }
}

TEST(Format, RejectsUnknownVersionsAndAKind3FileWithoutMap)
{
    CBinStreamMemory noMap;
    WriteFile(noMap, {3, 0, 2, 12}, {CommonId({3, 0, 2, 12})});
    EXPECT_EQ(SFormat{}, ReadFormat(noMap));

    CBinStreamMemory vss9;
    vss9.WriteU24(Tags::VSS);
    vss9.WriteU16(9);
    vss9.WriteU32(0);
    // Filled with nines so the check below shows that a failed read resets the result instead of
    // leaving it alone.
    SFormat none{9, 9, 9, 9};
    EXPECT_FALSE(ReadFormat(vss9, none));
    EXPECT_EQ(SFormat{}, none);
    EXPECT_EQ(0, SniffFormatKind(vss9));

    CBinStreamMemory vsmp31;
    vsmp31.WriteU32(Tags::VSMP);
    vsmp31.WriteU32(31);
    vsmp31.WriteU32(4);
    // The upper half is word kind 2 and the lower half revision 5, so only the version 31 sets
    // this header apart from a known one.
    vsmp31.WriteU32(0x00020005);
    EXPECT_EQ(SFormat{}, ReadFormat(vsmp31));

    for (std::uint32_t n = 0; n < 12; ++n) { // every truncated header
        CBinStreamMemory full, cut;
        WriteFile(full, {4, 0, 2, 5}, {});
        const std::uint8_t* data = full.GetData();
        for (std::uint32_t i = 0; i < n; ++i)
            cut.WriteU8(data[i]);
        EXPECT_EQ(SFormat{}, ReadFormat(cut)) << n;
    }
}

TEST(Format, ProfilesAndFileVersions)
{
    // Kinds 0 and 5 fall back to the default profile, and so does kind 4 with word kind 3. For
    // kind 3 the word kind decides: 1 selects the 24 profile, 2 the 32 one. Addresses are
    // compared, so the profiles must stay single shared objects.
    EXPECT_EQ(&PROFILE_DEFAULT, &GetCoderProfile({0, 0, 2, 0}));
    EXPECT_EQ(&PROFILE_DEFAULT, &GetCoderProfile({5, 0, 2, 0}));
    EXPECT_EQ(&PROFILE_24, &GetCoderProfile({1, 0, 2, 0}));
    EXPECT_EQ(&PROFILE_24, &GetCoderProfile({2, 0, 1, 0}));
    EXPECT_EQ(&PROFILE_24, &GetCoderProfile({3, 0, 1, 0}));
    EXPECT_EQ(&PROFILE_32_KIND3, &GetCoderProfile({3, 1, 2, 12}));
    EXPECT_EQ(&PROFILE_32_KIND4, &GetCoderProfile({4, 0, 2, 5}));
    EXPECT_EQ(&PROFILE_DEFAULT, &GetCoderProfile({4, 0, 3, 5}));
    // Kind 1 adds its number to the minor version, 1 + 7 = 8, while kinds 2 to 4 count in
    // hundreds: 2 * 100 + 7 = 207.
    EXPECT_EQ(8, GetFileVersion({1, 0, 1, 0}, 7));
    EXPECT_EQ(207, GetFileVersion({2, 0, 1, 0}, 7));
    EXPECT_EQ(301, GetFileVersion({3, 0, 2, 12}, 1));
    EXPECT_EQ(400, GetFileVersion({4, 0, 2, 5}, 0));
    EXPECT_EQ(0, GetFileVersion({0, 0, 0, 0}, 3));
}

TEST(Section, BodiesArePaddedToWholeWordsAndTheSizePatched)
{
    for (const SFormat& f : {SFormat{4, 0, 2, 5}, SFormat{2, 0, 1, 0}}) {
        CBinStreamMemory s;
        WriteFile(s, f, {CommonId(f)}, 5);
        const std::uint32_t word = GetCoderProfile(f).bytesPerWord;
        // Tag, version and size take 4 + 4 + 4 bytes from kind 3 on, and 3 + 2 + 4 before.
        const std::uint32_t header = f.kind >= 3 ? 12 : 9;
        const std::uint32_t fileHeader = header + (f.kind >= 3 ? 4 : 0);
        // Five body bytes grow to 8 or 6, giving 16 + 12 + 8 = 36 bytes for kind 4 and 9 + 9 + 6 =
        // 24 for kind 2.
        EXPECT_EQ(fileHeader + header + 5 + (word == 4 ? 3 : 1), s.GetSize());
        CSectionReader r(f.kind, s);
        EXPECT_EQ(f.kind >= 3 ? 4u : 0u, r.GetSize()); // the file header keeps the id's size
        ASSERT_EQ(SECTION_OK, r.CheckSection(Tags::HDR, CommonId(f).version, -1));
        EXPECT_EQ(word == 4 ? 8u : 6u, r.GetSize());
        // A successful check leaves the stream at the start of the body.
        EXPECT_EQ(0xA0, s.ReadU8());
        EXPECT_EQ(r.GetSize() - 1, r.GetRemaining());
    }
}

TEST(Section, ScanSkipsUnaskedSectionsAndReportsCodes)
{
    const SFormat f{4, 0, 2, 5};
    CBinStreamMemory s;
    WriteFile(s, f, {CommonId(f), {MakeTag("zzz"), 1, -1}, MapId(f)});
    {
        CSectionReader r(4, s);
        EXPECT_EQ(SECTION_OK, r.CheckSection(Tags::MAP, 12, 21, -1));
    }
    {
        CSectionReader r(4, s);
        std::int32_t version = 0;
        // The map has version 21, just above the accepted range of 12 to 20. The version found is
        // handed back although the check fails.
        EXPECT_EQ(SECTION_BAD_VERSION, r.CheckSection(Tags::MAP, 12, 20, -1, &version));
        EXPECT_EQ(21, version);
    }
    {
        CSectionReader r(4, s);
        // The last argument demands a size of 4, but the padded body has 8 bytes; -1 in the other
        // calls accepts any size.
        EXPECT_EQ(SECTION_BAD_SIZE, r.CheckSection(Tags::HDR, 11, 11, 4));
    }
    {
        CSectionReader r(4, s);
        EXPECT_EQ(SECTION_MISSING, r.CheckSection(Tags::STY, 17, -1));
    }
}

TEST(Section, SizesThatWrapOrRunPastTheEndStopTheScan)
{
    const SFormat f{4, 0, 2, 5};
    // The sizes fail in different ways: 0xFFFFFFF0 added to the body's offset 28 wraps back to 12,
    // which could loop forever, while 1000 simply runs past the 56-byte file.
    for (std::uint32_t badSize : {0xFFFFFFFFu, 0x80000000u, 0xFFFFFFF0u, 1000u}) {
        CBinStreamMemory s;
        WriteFile(s, f, {CommonId(f), MapId(f)});
        s.Seek(16 + 8); // size word of the common section
        s.WriteU32(badSize);
        CSectionReader r(4, s);
        EXPECT_FALSE(r.FindSection(Tags::MAP)) << badSize;
        EXPECT_FALSE(r.NextSection());
    }
    // A kind without framing never loops.
    CBinStreamMemory s;
    WriteFile(s, f, {CommonId(f)});
    CSectionReader none(0, s);
    EXPECT_FALSE(none.FindSection(Tags::HDR));
}

TEST(Section, LegacyMapSizeIsCorrectedInKind1Files)
{
    const SFormat f{1, 0, 1, 0};
    const SCoderProfile& p = GetCoderProfile(f);
    CBinStreamMemory s;
    {
        CSectionHeaderWriter h(p, f, FileHeaderId(f), s);
    }
    {
        CSectionHeaderWriter w(p, f, {Tags::MAP, 8, -1}, s);
        for (int i = 0; i < 783; ++i)
            s.WriteU8(0);
        s.WriteU24(10); // the stored size will be 30 bytes too large
        w.Finish();
    }
    {
        CSectionHeaderWriter w(p, f, {Tags::STY, 5, -1}, s);
        s.WriteU8(1);
    }
    // Inflate the map size as old files did.
    s.Seek(9 + 5);
    // The size word sits at offset 14: 9 bytes of file header, then 3 of tag and 2 of version. The
    // body is 783 + 3 = 786 bytes, a multiple of three.
    const std::uint32_t size = 786;
    s.WriteU32(size + 30);
    CSectionReader r(1, s);
    ASSERT_TRUE(r.FindSection(Tags::MAP));
    EXPECT_EQ(size, r.GetSize());
    // With the stored 816 the scan would jump 30 bytes too far and miss this section.
    EXPECT_TRUE(r.FindSection(Tags::STY));
}

TEST(Section, VoidKindsWriteNothing)
{
    CBinStreamMemory s;
    {
        CSectionHeaderWriter w(PROFILE_DEFAULT, SFormat{}, CommonId(SFormat{}), s);
        s.WriteU8(1);
    }
    // Only the body byte is there: no header, no padding and no patched size.
    EXPECT_EQ(1u, s.GetSize());
}
