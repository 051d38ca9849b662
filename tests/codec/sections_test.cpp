/*
 * Tests the section classes one by one, below the level of whole libraries: exact bytes, body
 * lengths, fill to whole words, and what a read gives back. Most tests write a file header and one
 * section through SectionBytes, then let the matching class read the same stream, since a read
 * looks for its section behind that header. A format and its coder profile always travel together,
 * because the format picks the fields and the profile the word size. Reads report through result
 * codes, while a write whose value does not fit its field throws.
 */
#include "kestor/codec/bin_stream.h"
#include "kestor/codec/coder_profile.h"
#include "kestor/codec/format.h"
#include "kestor/codec/instrument.h"
#include "kestor/codec/section.h"
#include "kestor/codec/smp_encode.h"
#include "kestor/codec/vs1_sections.h"

#include <gtest/gtest.h>

#include "codec_test_signals.h"

#include <vector>

using namespace Kestor::Codec;
using namespace Kestor::Codec::VS1;

using CodecTest::StreamBytes;

namespace {

// Writes the file header, then the section; answers the section's bytes.
template <class F> std::vector<std::uint8_t> SectionBytes(const SFormat& f, F&& write, CBinStreamMemory& s)
{
    // The header comes first so that the stream can also be read back by the caller. Only bytes
    // from the start position on are returned, so offsets in the result count from the section's
    // own header and include the zero fill at its end.
    SInstrument scratch;
    CSectionVSMP(scratch).Write(f, GetCoderProfile(f), s);
    const std::uint32_t start = s.GetPosition();
    write(s);
    const auto all = StreamBytes(s);
    return {all.begin() + start, all.end()};
}
} // namespace

TEST(HeaderSections, ContainerAndCommonLayouts)
{
    SInstrument in;
    CBinStreamMemory k3;
    CSectionVSMP(in).Write({3, 0, 2, 12}, PROFILE_32_KIND3, k3);
    // Tag, a word with 30 for kind 3 variant 0, the body size 4, then the word kind 2 and the
    // version 12 in 16 bits each.
    EXPECT_EQ((std::vector<std::uint8_t>{'V', 'S', 'M', 'P', 0, 0, 0, 30, 0, 0, 0, 4, 0, 2, 0, 12}),
              StreamBytes(k3));
    // The same stream fails in two ways: the right tag with a profile that does not match is a bad
    // version, while kind 1 looks for a different tag and finds no section.
    EXPECT_EQ(SECTION_OK, CSectionVSMP(in).Read({3, 0, 2, 12}, PROFILE_32_KIND3, k3));
    EXPECT_EQ(SECTION_BAD_VERSION, CSectionVSMP(in).Read({3, 0, 2, 12}, PROFILE_24, k3));
    EXPECT_EQ(SECTION_MISSING, CSectionVSMP(in).Read({1, 0, 1, 0}, PROFILE_24, k3));

    in.GetHeader().SetVersions(430, 5);
    in.GetHeader().SetNames(L"Gr\u00e4nd", "Sub", "", false);
    const SFormat kind1{1, 0, 1, 0};
    CBinStreamMemory s1;
    const auto common1 = SectionBytes(
        kind1, [&](CBinStream& s) { CSectionCommon(in).Write(kind1, PROFILE_24, s); }, s1);
    ASSERT_EQ(9u + 18u, common1.size());
    // Kind 1 uses 24-bit fields: the 9-byte section header ends with the body size 18, and the
    // body starts with the application version 430 = 0x0001AE and the build 5.
    EXPECT_EQ((std::vector<std::uint8_t>{'h', 'd', 'r', 0, 8, 0, 0, 0, 18, 0, 0x01, 0xAE, 0, 0, 5}),
              std::vector<std::uint8_t>(common1.begin(), common1.begin() + 15));

    const SFormat kind4{4, 0, 2, 5};
    CBinStreamMemory s4;
    const auto common4 = SectionBytes(
        kind4, [&](CBinStream& s) { CSectionCommon(in).Write(kind4, PROFILE_32_KIND4, s); }, s4);
    // converter id u8, build u16, app build u24, name version u24, flags u8, then the names.
    const std::size_t name = 12 + 10;
    // The letter outside ASCII is stored as an underscore, and a zero byte ends the name.
    EXPECT_EQ((std::vector<std::uint8_t>{'G', 'r', '_', 'n', 'd', 0}),
              std::vector<std::uint8_t>(common4.begin() + name, common4.begin() + name + 6));
    EXPECT_EQ(12u + 10u + 99u + 3u, common4.size()); // 109-byte body, 3 zero bytes to a whole word

    // Reading kind 1 names the instrument from the file name.
    SInstrument back;
    CLegacyZoneTable zones(kind1);
    // The names and the version 25 come from the file name, but the application version 430 is
    // read from the section.
    EXPECT_EQ(SECTION_OK,
              CSectionCommon(back, "Choir_Soft_Warm 1.25.vsmp", &zones).Read(kind1, PROFILE_24, s1));
    EXPECT_EQ("Choir", back.GetHeader().GetNameMain());
    EXPECT_EQ("Soft", back.GetHeader().GetNameSub());
    EXPECT_EQ("Warm", back.GetHeader().GetNameAux());
    EXPECT_EQ(25u, back.GetHeader().GetNameVersion());
    EXPECT_EQ(430u, back.GetHeader().GetAppVersion());
}

TEST(HeaderSections, CategoryByKind)
{
    SInstrument in;
    SCategoryInfo* c = in.CreateCategory();
    c->m_category = 17;
    c->m_subCategory = 2;
    c->m_production = std::string(80, 'p');
    c->m_origin = "o";
    const SFormat kind2{2, 0, 1, 0}, kind4{4, 0, 2, 5};
    CBinStreamMemory s2, s4;
    const auto b2 = SectionBytes(
        kind2, [&](CBinStream& s) { CSectionCategory(in).Write(kind2, PROFILE_24, s); }, s2);
    // Offset 9 is the first body byte. Kind 2 does not keep category 17: it is written as 7, with
    // the subcategory 0.
    EXPECT_EQ(7, b2[9]);
    EXPECT_EQ(0, b2[10]);
    // Each text follows its length byte. The 80 characters are cut to 64, so the next length byte
    // stands at 15 + 64.
    EXPECT_EQ(64, b2[14]);
    EXPECT_EQ(1, b2[15 + 64]);
    const auto b4 = SectionBytes(
        kind4, [&](CBinStream& s) { CSectionCategory(in).Write(kind4, PROFILE_32_KIND4, s); }, s4);
    EXPECT_EQ(17, b4[12]);
    EXPECT_EQ(2, b4[13]);

    SInstrument back2, back1;
    EXPECT_EQ(SECTION_OK, CSectionCategory(back2).Read(kind2, PROFILE_24, s2));
    EXPECT_EQ(7u, back2.GetCategory()->m_category);
    EXPECT_EQ(64u, back2.GetCategory()->m_production.size());
    EXPECT_EQ("o", back2.GetCategory()->m_origin);
    // Read as kind 1, the same stream succeeds and gives category 14, whatever the section in it
    // says.
    EXPECT_EQ(SECTION_OK, CSectionCategory(back1).Read({1, 0, 1, 0}, PROFILE_24, s2));
    EXPECT_EQ(14u, back1.GetCategory()->m_category);
    SInstrument none;
    CBinStreamMemory empty;
    CSectionVSMP(none).Write(kind4, PROFILE_32_KIND4, empty);
    // From the later kind, a file without the section is reported as missing and no category block
    // is created.
    EXPECT_EQ(SECTION_MISSING, CSectionCategory(none).Read(kind4, PROFILE_32_KIND4, empty));
    EXPECT_FALSE(none.HasCategory());
}

TEST(MapSection, Version12SortsZonesAndDerivesBottomNotes)
{
    SInstrument in;
    SKeyMap& map = in.GetKeyMap();
    const int roots[3] = {40, 70, 55};
    const int tops[3] = {50, 90, 65};
    for (int z = 0; z < 3; ++z) {
        SMapZone zone(roots[z]);
        zone.m_topNote = tops[z];
        map.AddZone(zone);
        // The zones get one, two and three layers, with the zone's index in the hundreds of each
        // id, so a layer that ends up under another zone can be recognised.
        for (int l = 0; l <= z; ++l)
            map.AddLayer(SMapLayer(100 * z + l));
    }
    map.m_keyDetune[0] = -50;
    map.m_keyDetune[1] = 1;
    const SFormat f{3, 0, 2, 12};
    CBinStreamMemory s;
    SectionBytes(
        f, [&](CBinStream& st) { CSectionMap(in).Write(f, PROFILE_32_KIND3, st); }, s);
    // The section starts after the 16-byte file header and has a 12-byte header of its own. -50
    // cents are half a semitone, stored as -128 in 1/256 semitone.
    s.Seek(16 + 12 + 9); // detune of key 0
    EXPECT_EQ(-128, s.ReadS24());
    SInstrument back;
    ASSERT_EQ(SECTION_OK, CSectionMap(back).Read(f, PROFILE_32_KIND3, s));
    const SKeyMap& m = back.GetKeyMap();
    ASSERT_EQ(3, m.GetZoneCount());
    EXPECT_EQ(70, m.GetZone(0).m_rootKey);
    EXPECT_EQ(55, m.GetZone(1).m_rootKey);
    EXPECT_EQ(40, m.GetZone(2).m_rootKey);
    // Bottom notes are not stored; each is one above the top of the next lower zone: 65 + 1 = 66
    // and 50 + 1 = 51. The lowest zone has none below it and gets 0.
    EXPECT_EQ(66, m.GetZone(0).m_bottomNote);
    EXPECT_EQ(51, m.GetZone(1).m_bottomNote);
    EXPECT_EQ(0, m.GetZone(2).m_bottomNote);
    // Each zone keeps its own layers.
    EXPECT_EQ(100, m.GetLayer(0).m_strokeId);
    EXPECT_EQ(101, m.GetLayer(1).m_strokeId);
    EXPECT_EQ(200, m.GetLayer(2).m_strokeId);
    EXPECT_EQ(0, m.GetLayer(5).m_strokeId);
    EXPECT_EQ(55, m.FindZoneOfLayer(4).m_rootKey);
    EXPECT_EQ(-50, m.m_keyDetune[0]);
    // One cent is 2.56 steps of the stored form and must still come back as 1.
    EXPECT_EQ(1, m.m_keyDetune[1]);

    SInstrument emptyIn, emptyBack;
    CBinStreamMemory e;
    SectionBytes(
        f, [&](CBinStream& st) { CSectionMap(emptyIn).Write(f, PROFILE_32_KIND3, st); }, e);
    EXPECT_EQ(SECTION_OK, CSectionMap(emptyBack).Read(f, PROFILE_32_KIND3, e));
    EXPECT_EQ(0, emptyBack.GetKeyMap().GetZoneCount());
}

TEST(StrokeSection, DataLandsOnTheLoopGranule)
{
    // Positions in the layout are words counted from the start of the data. The 133 words carry
    // their own index as value, so the checks can tell where the data begins.
    SStrokeRecord record;
    record.m_info.m_id = 42;
    record.m_info.m_detune = 1200;
    record.m_audio.m_rate = 24000;
    record.m_audio.m_channels = 1;
    record.m_audio.m_bits = 16;
    record.m_layout.loopStart = 100;
    record.m_layout.loopEnd = 132;
    record.m_layout.secondStart = 10;
    for (int i = 0; i < 133; ++i)
        record.m_data->WriteU32(i);
    const SFormat f{3, 0, 2, 12};
    CBinStreamMemory s;
    // 4096 bytes, or 1024 words, in front of the section show that its start words count from the
    // beginning of the stream and not from the section.
    for (int i = 0; i < 4096; ++i)
        s.WriteU8(0);
    CSectionStroke(record, SNormalisation{}).Write(f, PROFILE_32_KIND3, s);
    s.Seek(4096 + 12 + 6);
    // The stored rate has the detune worked in: 24000 Hz raised by 1200 cents is 48000.
    EXPECT_EQ(48000, s.ReadU16());
    s.Seek(4096 + 12 + 18);
    // Without the fill word the loop would start at 1051 + 100 = 1151. One word more gives 1052 +
    // 100 = 1152 = 36 * 32, so the loop lands on the granule.
    EXPECT_EQ(1052u, s.ReadU32()); // start: v = 1051, one zero word before the data
    EXPECT_EQ(0x800000u, s.ReadU24());
    s.Seek(4096 + 12 + 36);
    EXPECT_EQ(1152u, s.ReadU32()); // loop start on a multiple of 32
    EXPECT_EQ(0x800000u, s.ReadU24());
    s.Seek(4 * 1052);
    EXPECT_EQ(0u, s.ReadU32());
    EXPECT_EQ(1u, s.ReadU32());

    // A section file to read it back from: the stroke needs a file header before it.
    SStrokeInfo info;
    SStrokeAudio audio;
    SStrokeLayout layout;
    CSectionStroke reader(42, info, audio, layout);
    CBinStreamMemory file;
    SInstrument scratch;
    CSectionVSMP(scratch).Write(f, PROFILE_32_KIND3, file);
    CSectionStroke(record, SNormalisation{}).Write(f, PROFILE_32_KIND3, file);
    ASSERT_EQ(SECTION_OK, reader.Read(f, PROFILE_32_KIND3, file));
    // The rate comes back with the detune included, so the detune must be 0 or it would be applied
    // twice.
    EXPECT_EQ(48000, audio.m_rate);
    EXPECT_EQ(0, info.m_detune);
    EXPECT_TRUE(info.m_loopEnabled);
    EXPECT_FALSE(info.m_loopDecayEnabled);
    EXPECT_EQ(0u, layout.loopStart % 32);
    // A successful read leaves the stream at the first data word, ready for decoding.
    EXPECT_EQ(file.GetPosition(), static_cast<std::uint32_t>(layout.start) * 4);
    SStrokeInfo i2;
    // Strokes exist but none with id 7, which is a different result from a file with no stroke
    // section at all.
    EXPECT_EQ(SECTION_NO_STROKE, CSectionStroke(7, i2, audio, layout).Read(f, PROFILE_32_KIND3, file));
    CBinStreamMemory headerOnly;
    CSectionVSMP(scratch).Write(f, PROFILE_32_KIND3, headerOnly);
    EXPECT_EQ(SECTION_MISSING, CSectionStroke(7, i2, audio, layout).Read(f, PROFILE_32_KIND3, headerOnly));
}

TEST(PresetSection, BodiesByKindAndRevision)
{
    struct SCase {
        SFormat format;
        std::uint32_t body;
    };
    // The body depends on the version as well as the kind: version 11 of kind 3 still has the
    // 9-byte body of kind 1, and version 3 of kind 4 has an empty one.
    const SCase cases[] = {
        {{1, 0, 1, 0}, 9}, {{3, 0, 2, 11}, 9}, {{3, 0, 2, 12}, 24}, {{4, 0, 2, 5}, 105}, {{4, 0, 2, 3}, 0}};
    for (const SCase& c : cases) {
        SInstrument in;
        SPresetBlock* p = in.CreatePreset();
        p->m_codes.m_codes = {1, 2, 0, 1, 1, 2, 0, 0, 0};
        p->m_values.m_values[12] = 41;
        p->m_extended.m_mode = 3;
        p->m_extended.m_f3 = true;
        p->m_extended.m_w3[2] = 9;
        const SCoderProfile& profile = GetCoderProfile(c.format);
        CBinStreamMemory s;
        const auto bytes = SectionBytes(
            c.format, [&](CBinStream& st) { CSectionPreset(in).Write(c.format, profile, st); }, s);
        const std::uint32_t header = c.format.kind >= 3 ? 12 : 9;
        const std::uint32_t word = profile.bytesPerWord;
        // Header and body together are filled up to whole words: with four-byte words, 12 + 105 =
        // 117 becomes 120.
        EXPECT_EQ((header + c.body + word - 1) / word * word, bytes.size());
        SInstrument back;
        CSectionPreset reader(back);
        ASSERT_EQ(SECTION_OK, reader.Read(c.format, profile, s));
        EXPECT_EQ(c.format.kind, reader.GetFoundKind());
        const SPresetBlock* q = back.GetPreset();
        if (c.body == 9) {
            // The 9-byte body comes back as values, not as codes: entry 1 reads 102 although the
            // test never set it.
            EXPECT_EQ(102u, q->m_values.m_values[1]);
            EXPECT_EQ(0u, q->m_codes.m_codes[0]); // the block's own codes stay 0
        } else if (c.body == 24) {
            EXPECT_EQ(41u, q->m_values.m_values[12]);
            EXPECT_EQ(2u, q->m_codes.m_codes[5]);
        } else if (c.body == 105) {
            EXPECT_EQ(3u, q->m_extended.m_mode);
            EXPECT_TRUE(q->m_extended.m_f3);
            EXPECT_EQ(9u, q->m_extended.m_w3[2]);
        }
    }
}

TEST(HeaderSections, Kind2TakesAMissingNameVersionFromTheFileName)
{
    // No name version is set here, so the section gives none and the reader takes 25 from the file
    // name.
    SInstrument in;
    in.GetHeader().SetNames("Choir", "Soft", "Warm", true);
    const SFormat kind2{2, 0, 1, 0};
    CBinStreamMemory s;
    SectionBytes(
        kind2, [&](CBinStream& st) { CSectionCommon(in).Write(kind2, PROFILE_24, st); }, s);
    SInstrument back;
    CLegacyZoneTable zones(kind2);
    ASSERT_EQ(SECTION_OK,
              CSectionCommon(back, "Choir_Soft_Warm 1.25.vsmp", &zones).Read(kind2, PROFILE_24, s));
    EXPECT_EQ(25u, back.GetHeader().GetNameVersion());
    EXPECT_TRUE(back.GetHeader().GetInstrumentFlag());
    EXPECT_EQ("Warm", back.GetHeader().GetNameAux());
}

TEST(MapSection, CountsThatDoNotFitTheirFieldsFailTheWrite)
{
    SInstrument in;
    SKeyMap& map = in.GetKeyMap();
    map.AddZone(SMapZone(60));
    // All layers fall to the single zone, whose count of 65536 is one more than its 16-bit field
    // can hold.
    for (int i = 0; i < 65536; ++i)
        map.AddLayer(SMapLayer(i));
    const SFormat f{4, 0, 2, 5};
    CBinStreamMemory s;
    EXPECT_THROW(CSectionMap(in).Write(f, PROFILE_32_KIND4, s), CSmpEncode::EException);
    // Only the zone's count is lowered; the map still holds 65536 layers. The write then passes,
    // so the limit is checked on the count and not on the list.
    map.m_zones[0].m_layerCount = 65535;
    CBinStreamMemory ok;
    EXPECT_NO_THROW(CSectionMap(in).Write(f, PROFILE_32_KIND4, ok));
}

TEST(HeaderSections, BodyLengthsByKind)
{
    struct SCase {
        SFormat format;
        std::uint32_t common;   // body bytes before the zero fill
        std::uint32_t category; // with empty texts
    };
    const SCase cases[] = {
        {{1, 0, 1, 0}, 18, 0}, {{2, 0, 1, 0}, 111, 7}, {{3, 0, 2, 12}, 109, 8}, {{4, 0, 2, 5}, 109, 8}};
    for (const SCase& c : cases) {
        SInstrument in;
        in.CreateCategory();
        const SCoderProfile& profile = GetCoderProfile(c.format);
        const std::uint32_t header = c.format.kind >= 3 ? 12 : 9;
        const std::uint32_t word = profile.bytesPerWord;
        // The common body of kind 4 gives 12 + 109 = 121, filled to 124. The category of kind 1
        // has no body, which leaves the section header alone.
        auto padded = [&](std::uint32_t body) { return (header + body + word - 1) / word * word; };
        CBinStreamMemory a, b;
        EXPECT_EQ(padded(c.common),
                  SectionBytes(
                      c.format, [&](CBinStream& s) { CSectionCommon(in).Write(c.format, profile, s); }, a)
                      .size())
            << c.format.kind;
        EXPECT_EQ(padded(c.category),
                  SectionBytes(
                      c.format, [&](CBinStream& s) { CSectionCategory(in).Write(c.format, profile, s); }, b)
                      .size())
            << c.format.kind;
    }
}

TEST(StrokeSection, PlaybackRatesOutsideTheFieldFailTheWrite)
{
    struct {
        std::int32_t detune;
        std::int32_t rate;
        bool fits;
    } const cases[] = {
        // -120000 cents round down to 0 Hz; 60000 cents give a rate beyond every integer
        // type, INT32_MAX an infinite one, and infinity times 0 Hz is not a number.
        {0, 65535, true},       {0, 0, true},          {1200, 32767, true},       {1200, 32768, false},
        {-120000, 48000, true}, {60000, 48000, false}, {INT32_MAX, 48000, false}, {INT32_MAX, 0, false},
    };
    for (const auto& c : cases) {
        SStrokeRecord record;
        record.m_info.m_id = 1;
        record.m_info.m_detune = c.detune;
        record.m_audio.m_rate = c.rate;
        record.m_audio.m_channels = 1;
        record.m_audio.m_bits = 16;
        CBinStreamMemory s;
        const SFormat f{3, 0, 2, 12};
        // -1 stands for a write that did not throw.
        int code = -1;
        try {
            CSectionStroke(record, SNormalisation{}).Write(f, PROFILE_32_KIND3, s);
        } catch (CSmpEncode::EException e) {
            code = e;
        }
        EXPECT_EQ(c.fits ? -1 : int(CSmpEncode::VALUE_RANGE), code) << c.detune << " " << c.rate;
    }
}
