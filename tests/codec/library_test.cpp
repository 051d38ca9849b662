/*
 * Encodes a small three-zone instrument in each listed format, decodes it again and compares
 * structure, samples, section order and whole-file hashes. BuildInstrument fills the instrument
 * and its strokes, EncodeLibrary drives an encoder from the header through the strokes to Finish,
 * and DecodeLibrary picks a decoder by the format it reads and follows the key map's layers to the
 * strokes. Other tests push values out of range or damage encoded bytes and expect the codec's own
 * error codes. The expected ids and hashes rest on the fixture's exact values, so a change in
 * BuildInstrument reaches them too.
 */
#include "codec_test_signals.h"

#include "kestor/codec/format.h"
#include "kestor/codec/section.h"
#include "kestor/codec/smp_decode.h"
#include "kestor/codec/smp_encode.h"
#include "kestor/codec/value_conversions.h"
#include "kestor/codec/vs1_codec.h"
#include "kestor/codec/vs1_sections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>

using namespace CodecTest;
using namespace Kestor::Codec::VS1;

namespace {
// The hash table in EncodedFilesKeepTheirBytes has one row per entry in this same order. A format
// added here needs its row at the same place; without one, the missing hashes are zero and that
// test fails.
const SFormat FORMATS[] = {{1, 0, 1, 0},  {2, 0, 1, 0},  {3, 0, 2, 12},
                           {3, 1, 2, 12}, {3, 0, 1, 11}, {4, 0, 2, 5}};

struct SLibraryStroke {
    SStrokeInfo info;
    SStroke stroke;
};

// Three zones of one layer each (the oldest kinds store one layer per zone), strokes of both widths.
void BuildInstrument(SInstrument& in, std::vector<SLibraryStroke>& strokes, int channels)
{
    // The name version 20 and the three names match the file name that the tests pass to the
    // decoder, because kind 1 takes them from there.
    in.GetHeader().SetVersions(430, 77);
    in.GetHeader().SetNames("Grand", "Bright", "Close", false);
    in.GetHeader().SetNameVersion(20);
    SKeyMap& map = in.GetKeyMap();
    map.m_gain = -3.0;
    map.m_detune = 12;
    map.m_keyGain[60] = -1.5;
    map.m_keyDetune[61] = -50;
    const int roots[3] = {36, 60, 84};
    const int tops[3] = {47, 71, 127};
    // The ids follow neither the order of adding nor that of the roots, so a mix-up between stroke
    // id, layer position and zone order shows up in the checks.
    const int ids[3] = {7, 3, 12};
    for (int z = 0; z < 3; ++z) {
        SMapZone zone(roots[z]);
        zone.m_topNote = tops[z];
        // The zones meet without gaps: 1 to 47, 48 to 71 and 72 to 127.
        zone.m_bottomNote = z == 0 ? 1 : tops[z - 1] + 1;
        zone.m_zoneMode = 1;
        map.AddZone(zone);
        SMapLayer layer(ids[z]);
        layer.m_relativeStrength = 30000 + z;
        map.AddLayer(layer);

        SLibraryStroke s;
        s.info.m_id = ids[z];
        s.info.m_rootKey = roots[z];
        // The middle stroke has no loop, so each library holds looped and unlooped strokes side by
        // side.
        s.info.m_loopEnabled = z != 1;
        s.stroke =
            MakeStroke(MakeSignal(z == 2 ? ESignal::Pluck : ESignal::Sine, 3000 + 500 * z, channels, z),
                       channels, 400, 2000, s.info.m_loopEnabled);
        strokes.push_back(s);
    }
    SCategoryInfo* c = in.CreateCategory();
    c->m_category = 5;
    c->m_subCategory = 2;
    SPresetBlock* preset = in.CreatePreset();
    preset->m_codes.m_codes = {1, 2, 0, 1, 1, 2, 0, 0, 0};
    preset->m_values.m_values[3] = 43;
    SProgramBlock* program = in.CreateProgram();
    const std::uint8_t data[] = {9, 8, 7};
    program->SetData(data, 3);
}

void EncodeLibrary(const SFormat& format, SInstrument& in, std::vector<SLibraryStroke>& strokes,
                   CBinStream& out)
{
    SEncoderOptions options;
    // Encoding starts from 14 bits. The coder may settle lower, which is why the round-trip test
    // searches for the shift it ended on.
    options.startResolution = 14;
    auto encoder = CreateEncoder(format, options, nullptr);
    // The header call comes first because it hands over the key map, against which the strokes'
    // ids are checked. The output stream is passed to Finish alone, so nothing reaches it when an
    // earlier call throws.
    encoder->WriteHeader(in);
    for (SLibraryStroke& s : strokes) {
        auto stream = MakeStream(s.stroke);
        encoder->EncodeStroke(s.info, *stream);
    }
    encoder->Finish(out);
}

// Strokes are keyed by id, so they are walked in ascending id order whatever their order in the
// file or the map; the hash test relies on that. Each sink is owned by its entry.
struct SDecodedLibrary {
    SInstrument instrument;
    std::map<std::int32_t, std::pair<SStrokeInfo, std::unique_ptr<CVectorSink>>> strokes;
    SFormat format;
};

// Decodes a whole file; throws CSmpDecode::EException.
void DecodeLibrary(CBinStreamMemory& file, const wxString& name, SDecodedLibrary& out)
{
    out.format = ReadFormat(file);
    if (out.format.kind == 0)
        throw CSmpDecode::DECODE_ERROR; // not a sample library: the caller reports it
    auto decoder = CreateDecoder(out.format, name);
    // Finding the format has already read from the file, so it goes back to the start before the
    // decoder reads the header.
    file.Seek(0);
    decoder->ReadHeader(file, out.instrument);
    const SKeyMap& map = out.instrument.GetKeyMap();
    // Strokes are reached only through layers, so one that no layer names is not decoded. If two
    // layers share an id, it is decoded twice and the later result stays.
    for (int i = 0; i < map.GetLayerCount(); ++i) {
        const std::int32_t id = map.GetLayer(i).m_strokeId;
        auto sink = std::make_unique<CVectorSink>();
        SStrokeInfo info;
        Util::CBinStreamRef view(file); // one view per stroke, as each decode worker has
        decoder->DecodeStroke(id, view, info, *sink);
        out.strokes[id] = {info, std::move(sink)};
    }
    // Runs after the last stroke and takes the instrument once more, so the instrument is complete
    // for the callers' checks only when this has returned.
    decoder->Finish(file, out.instrument);
}
} // namespace

TEST(Library, EveryKindRoundTripsStructureAndSamples)
{
    for (const SFormat& format : FORMATS) {
        for (int channels : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "kind " << format.kind << " variant " << format.variant
                                            << " words " << format.wordKind << " channels " << channels);
            SInstrument in;
            std::vector<SLibraryStroke> strokes;
            BuildInstrument(in, strokes, channels);
            CBinStreamMemory file;
            ASSERT_NO_THROW(EncodeLibrary(format, in, strokes, file));

            SDecodedLibrary out;
            // Kind 1 reads the names and the version from this file name, where 1.2 counts as 20.
            // It agrees with the fixture, so the same expectations hold for each kind.
            ASSERT_NO_THROW(DecodeLibrary(file, "Grand_Bright_Close 1.2.vsmp", out));
            EXPECT_EQ(format, out.format);
            const SInstrumentHeader& h = out.instrument.GetHeader();
            EXPECT_EQ("Grand", h.GetNameMain());
            EXPECT_EQ("Bright", h.GetNameSub());
            EXPECT_EQ("Close", h.GetNameAux());
            EXPECT_EQ(20u, h.GetNameVersion());
            EXPECT_EQ(77u, h.GetAppBuild());

            const SKeyMap& map = out.instrument.GetKeyMap();
            // Gains are stored in fixed point and come back only close to the original, while
            // these detunes in whole cents come back exactly.
            EXPECT_NEAR(-3.0, map.m_gain, 1e-4);
            EXPECT_EQ(12, map.m_detune);
            EXPECT_NEAR(-1.5, map.m_keyGain[60], 1e-4);
            EXPECT_EQ(-50, map.m_keyDetune[61]);
            ASSERT_EQ(3, map.GetZoneCount());
            ASSERT_EQ(3, map.GetLayerCount());
            // Zones come back in file order (descending root keys where the version sorts them).
            std::map<int, const SMapZone*> byRoot;
            // The pointers refer to zones inside the decoded map, which stays unchanged while they
            // are in use.
            for (int z = 0; z < 3; ++z)
                byRoot[map.GetZone(z).m_rootKey] = &map.GetZone(z);
            ASSERT_EQ(3u, byRoot.size());
            EXPECT_EQ(71, byRoot[60]->m_topNote);
            EXPECT_EQ(48, byRoot[60]->m_bottomNote);
            // Version 12 stores no bottom notes: the lowest zone keeps 0.
            EXPECT_EQ(MapId(format).version == 12 ? 0 : 1, byRoot[36]->m_bottomNote);
            // Ids are matched through the root key and not the position, because sorting may move
            // zones. It fails if a zone is moved without its layers.
            for (int z = 0; z < 3; ++z) {
                const SMapLayer& layer = map.GetLayer(z);
                const SMapZone& zone = map.FindZoneOfLayer(z);
                const int expectedId = zone.m_rootKey == 36 ? 7 : zone.m_rootKey == 60 ? 3 : 12;
                EXPECT_EQ(expectedId, layer.m_strokeId);
            }
            ASSERT_TRUE(out.instrument.HasCategory());
            // Kind 1 has no category section, so its category is the default 14 instead of the 5
            // that was set.
            EXPECT_EQ(format.kind == 1 ? 14u : 5u, out.instrument.GetCategory()->m_category);
            ASSERT_TRUE(out.instrument.HasPreset());
            // The program block survives in kind 1 alone. The meta block appears from kind 3 on
            // although the fixture never creates one, since the encoder writes that section
            // itself.
            EXPECT_EQ(format.kind == 1, out.instrument.HasProgram());
            if (format.kind == 1) {
                EXPECT_EQ(3, out.instrument.GetProgram()->GetDataLength());
            }
            EXPECT_EQ(format.kind >= 3, out.instrument.HasMeta());

            for (const SLibraryStroke& s : strokes) {
                ASSERT_EQ(1u, out.strokes.count(s.info.m_id));
                const auto& [info, sink] = out.strokes[s.info.m_id];
                const SStrokeAudio& audio = sink->GetInfo();
                EXPECT_EQ(s.info.m_loopEnabled, info.m_loopEnabled);
                EXPECT_EQ(35002, audio.m_rate);
                EXPECT_EQ(channels, audio.m_channels);
                EXPECT_EQ(s.stroke.secondStart, audio.m_secondStart);
                // The loop start is compared for looped strokes only.
                if (s.info.m_loopEnabled) {
                    EXPECT_EQ(s.stroke.loopStart, audio.m_loopStart);
                }
                // The decoder may deliver more than playEnd samples; those beyond it are not
                // compared. The check also guards the indexing below.
                ASSERT_GE(sink->GetSize(), static_cast<std::uint32_t>(s.stroke.playEnd));
                // The samples at the resolution the coder settled on (14 bits or lower).
                int shift = -2;
                while (shift > -5 && sink->Samples()[1] != Expected(s.stroke, 1, shift))
                    --shift;
                for (std::int32_t i = 0; i < s.stroke.playEnd; ++i)
                    ASSERT_EQ(Expected(s.stroke, i, shift), sink->Samples()[i]) << s.info.m_id << " " << i;
            }
        }
    }
}

TEST(Library, SectionsStandInTheirFixedOrder)
{
    for (const SFormat& format : FORMATS) {
        SInstrument in;
        std::vector<SLibraryStroke> strokes;
        BuildInstrument(in, strokes, 2);
        CBinStreamMemory file;
        EncodeLibrary(format, in, strokes, file);
        std::vector<std::int32_t> tags;
        std::vector<std::int32_t> ids;
        // The reader stands on the file's opening section from the start, so its tag is taken
        // before the first NextSection.
        CSectionReader reader(format.kind, file);
        tags.push_back(reader.GetTag());
        while (reader.NextSection()) {
            tags.push_back(reader.GetTag());
            if (reader.GetTag() == Tags::STK) {
                // A stroke body begins with its 32-bit id.
                file.Seek(reader.GetBodyStart());
                ids.push_back(static_cast<std::int32_t>(file.ReadU32()));
            }
        }
        // The category is left out in kind 1, PAR is written in kind 1 only, and META closes the
        // file from kind 3 on.
        std::vector<std::int32_t> expected = {format.kind >= 3 ? Tags::VSMP : Tags::VSS, Tags::HDR};
        if (format.kind != 1)
            expected.push_back(Tags::CAT);
        expected.insert(expected.end(), {Tags::MAP, Tags::STK, Tags::STK, Tags::STK, Tags::STY});
        if (format.kind == 1)
            expected.push_back(Tags::PAR);
        if (format.kind >= 3)
            expected.push_back(Tags::META);
        EXPECT_EQ(expected, tags) << format.kind;
        // Strokes stand by descending id, although they were encoded as 7, 3, 12.
        EXPECT_EQ((std::vector<std::int32_t>{12, 7, 3}), ids);
        if (format.kind >= 3) {
            // The meta section records its own position.
            CSectionReader meta(format.kind, file);
            ASSERT_TRUE(meta.FindSection(Tags::META));
            file.Seek(meta.GetBodyStart());
            // The body holds the coder profile's id in 16 bits, then the position of its own
            // section header, 12 bytes before the body, then a zero word.
            EXPECT_EQ(GetCoderProfile(format).id, file.ReadU16());
            EXPECT_EQ(meta.GetBodyStart() - 12, file.ReadU32());
            EXPECT_EQ(0u, file.ReadU32());
        }
    }
}

// Without zones, layers or strokes the file must still decode, and blocks that were never created
// stay absent. For kinds 0 and 5 the encoder accepts the same calls and writes no bytes.
TEST(Library, EmptyInstrumentAndVoidCodecs)
{
    SInstrument in;
    CBinStreamMemory file;
    std::vector<SLibraryStroke> none;
    EncodeLibrary({4, 0, 2, 5}, in, none, file);
    SDecodedLibrary out;
    DecodeLibrary(file, "x", out);
    EXPECT_EQ(0, out.instrument.GetKeyMap().GetLayerCount());
    EXPECT_FALSE(out.instrument.HasPreset());

    for (int kind : {0, 5}) {
        CBinStreamMemory nothing;
        EncodeLibrary({kind, 0, 2, 5}, in, none, nothing);
        EXPECT_EQ(0u, nothing.GetSize());
    }
}

TEST(Library, EncoderErrors)
{
    // Builds a new fixture for each case, so no change leaks into the next one. Gives the thrown
    // code, or -1 when encoding succeeds.
    auto code = [](auto&& change) {
        SInstrument in;
        std::vector<SLibraryStroke> strokes;
        BuildInstrument(in, strokes, 1);
        change(in, strokes);
        CBinStreamMemory file;
        try {
            EncodeLibrary({4, 0, 2, 5}, in, strokes, file);
        } catch (CSmpEncode::EException e) {
            return static_cast<int>(e);
        }
        return -1;
    };
    EXPECT_EQ(-1, code([](SInstrument&, std::vector<SLibraryStroke>&) {}));
    // No layer refers to stroke 99, so the encoder has no place for it.
    EXPECT_EQ(CSmpEncode::UNKNOWN_STROKE,
              code([](SInstrument&, std::vector<SLibraryStroke>& s) { s[0].info.m_id = 99; }));
    EXPECT_EQ(CSmpEncode::VALUE_RANGE,
              code([](SInstrument& in, std::vector<SLibraryStroke>&) { in.GetKeyMap().m_gain = 24.1; }));
    EXPECT_EQ(-1, code([](SInstrument& in, std::vector<SLibraryStroke>&) { in.GetKeyMap().m_gain = 24.0; }));
    EXPECT_EQ(CSmpEncode::VALUE_RANGE, code([](SInstrument& in, std::vector<SLibraryStroke>&) {
                  // Three zones exist already, so this makes 256, one more than the one-byte zone
                  // count can hold.
                  for (int i = 0; i < 253; ++i)
                      in.GetKeyMap().AddZone(SMapZone(1));
              }));
    // The detune is folded into the rate: 1200 cents double 35002 to 70004, beyond the 16-bit
    // field's 65535.
    EXPECT_EQ(CSmpEncode::VALUE_RANGE, code([](SInstrument&, std::vector<SLibraryStroke>& s) {
                  s[0].info.m_detune = 1200; // 70004 Hz
              }));
    EXPECT_EQ(CSmpEncode::VALUE_RANGE, code([](SInstrument&, std::vector<SLibraryStroke>& s) {
                  s[0].info.m_gain = 30; // beyond the 24-bit gain field
              }));
    // Values whose fixed-point form would wrap, or that are not numbers, never become a field.
    EXPECT_EQ(CSmpEncode::VALUE_RANGE, code([](SInstrument& in, std::vector<SLibraryStroke>&) {
                  in.GetKeyMap().m_detune = 1677721600; // 2^32 in 1/256 semitone
              }));
    EXPECT_EQ(CSmpEncode::VALUE_RANGE, code([](SInstrument& in, std::vector<SLibraryStroke>&) {
                  in.GetKeyMap().m_detune = INT32_MIN;
              }));
    // Comparisons with NaN are false, so a test that only asks whether a value is too large would
    // let it through.
    EXPECT_EQ(CSmpEncode::VALUE_RANGE, code([](SInstrument& in, std::vector<SLibraryStroke>&) {
                  in.GetKeyMap().m_gain = std::nan("");
              }));
    EXPECT_EQ(CSmpEncode::VALUE_RANGE,
              code([](SInstrument&, std::vector<SLibraryStroke>& s) { s[0].info.m_gain = std::nanf(""); }));
}

TEST(Library, MalformedFilesEndWithTheDecoderError)
{
    SInstrument in;
    std::vector<SLibraryStroke> strokes;
    BuildInstrument(in, strokes, 2);
    CBinStreamMemory source;
    EncodeLibrary({4, 0, 2, 5}, in, strokes, source);
    const std::uint8_t* data = source.GetData();
    const std::vector<std::uint8_t> bytes(data, data + source.GetSize());

    // Decodes a copy of the bytes in its own stream. False stands for DECODE_ERROR alone: another
    // code fails the expectation and another type of exception fails the test.
    auto decodes = [](const std::vector<std::uint8_t>& b) {
        CBinStreamMemory file;
        for (std::uint8_t x : b)
            file.WriteU8(x);
        SDecodedLibrary out;
        try {
            DecodeLibrary(file, "x", out);
        } catch (CSmpDecode::EException e) {
            EXPECT_EQ(CSmpDecode::DECODE_ERROR, e);
            return false;
        }
        return true;
    };
    // The untouched bytes must decode, or the failures below would prove nothing.
    ASSERT_TRUE(decodes(bytes));
    // Every truncation before the last stroke's end fails cleanly.
    CSectionReader reader(4, source);
    std::uint32_t lastStrokeEnd = 0;
    while (reader.NextSection())
        if (reader.GetTag() == Tags::STK)
            lastStrokeEnd = static_cast<std::uint32_t>(reader.GetBodyEnd());
    // The step is odd, so the cuts fall on each alignment within a four-byte word. Length 0, an
    // empty file, is included. Cuts after the last stroke are not tested.
    for (std::uint32_t n = 0; n < lastStrokeEnd; n += 97)
        EXPECT_FALSE(decodes(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + n))) << n;

    // Size words that lie, counts beyond the data, start words outside their section.
    struct SPatch {
        const char* what;
        std::int32_t tag;
        std::uint32_t offset; // from the section header
        std::uint32_t value;
        int width;
    };
    // In kind 4 a section header is 12 bytes with the size word at offset 8, so 12 + n is byte n
    // of the body. The one-byte zone count follows 6 + 1280 + 31 bytes of the map, and the first
    // zone's 16-bit layer count comes six bytes after it. These sums must follow any change of the
    // layout.
    const SPatch patches[] = {
        {"map size wraps", Tags::MAP, 8, 0xFFFFFFF0u, 4},
        {"map size past the end", Tags::MAP, 8, 0x00100000u, 4},
        {"common size negative", Tags::HDR, 8, 0x80000000u, 4},
        {"stroke size past the end", Tags::STK, 8, 0x7FFFFFFFu, 4},
        {"zone count", Tags::MAP, 12 + 6 + 1280 + 31, 255, 1},
        {"layer count", Tags::MAP, 12 + 6 + 1280 + 31 + 1 + 6, 65535, 2},
        {"stroke start word before the section", Tags::STK, 12 + 18, 0, 4},
        {"stroke start word after the section", Tags::STK, 12 + 18, 0x00FFFFFFu, 4},
        {"stroke channels", Tags::STK, 12 + 8, 3, 1},
    };
    for (const SPatch& p : patches) {
        std::vector<std::uint8_t> bad = bytes;
        CSectionReader scan(4, source);
        // Position 0 holds the file header and is no patch target, so 0 can mean that the tag was
        // not found. The first section with the tag is patched, for strokes the one with id 12.
        std::uint32_t at = 0;
        while (scan.NextSection()) {
            if (scan.GetTag() == p.tag) {
                at = scan.GetBodyStart() - 12 + p.offset;
                break;
            }
        }
        ASSERT_NE(0u, at) << p.what;
        // Numbers are stored with the high byte first: 0x00FFFFFF in four bytes becomes 00 FF FF
        // FF.
        for (int i = 0; i < p.width; ++i)
            bad[at + i] = static_cast<std::uint8_t>(p.value >> (8 * (p.width - 1 - i)));
        EXPECT_FALSE(decodes(bad)) << p.what;
    }
}

TEST(Library, MapSettingsAndTailSurviveAReencode)
{
    SInstrument in;
    std::vector<SLibraryStroke> strokes;
    BuildInstrument(in, strokes, 1);
    SKeyMap& map = in.GetKeyMap();
    for (int i = 0; i < 13; ++i)
        map.m_settings[i] = 10 + i;
    map.m_levels = {-1, -2, -3, -4};
    map.m_settingValue = 9;
    map.m_settingFlag = true;
    map.m_tailValue = 5;
    map.m_keyPairA[3] = {1, 2};
    CBinStreamMemory file;
    EncodeLibrary({4, 0, 2, 5}, in, strokes, file);
    SDecodedLibrary out;
    DecodeLibrary(file, "x", out);
    const SKeyMap& back = out.instrument.GetKeyMap();
    EXPECT_EQ(map.m_settings, back.m_settings);
    EXPECT_NEAR(-4, back.m_levels[3], 1e-4);
    EXPECT_EQ(9u, back.m_settingValue);
    EXPECT_TRUE(back.m_settingFlag);
    EXPECT_EQ(5u, back.m_tailValue);
    // Only key 3 of the first pair list was changed; key 4 of the second still maps to itself.
    EXPECT_EQ((SIntPair{1, 2}), back.m_keyPairA[3]);
    EXPECT_EQ((SIntPair{4, 4}), back.m_keyPairB[4]);
}

TEST(Library, EncodedFilesKeepTheirBytes)
{
    // One hash per generation and channel count over the whole file and every
    // decoded stroke (samples and audio description); printed when it changes.
    const std::uint64_t expected[std::size(FORMATS)][2] = {
        {0x2eb45018833a5ef6ull, 0xd1778a4ccf4152bbull}, {0x7745c199e40bac4dull, 0xa3cfaaf5e6359253ull},
        {0xa9cd3eef1501ee03ull, 0xfa206680dab2c781ull}, {0xd478a69413fc7556ull, 0xbac22829fc9e372cull},
        {0x824442958a3bdc62ull, 0x259ab7ae8785ccacull}, {0xa83f048c5d55e3dfull, 0xe882477e01b59435ull},
    };
    for (std::size_t f = 0; f < std::size(FORMATS); ++f) {
        for (int channels : {1, 2}) {
            SInstrument in;
            std::vector<SLibraryStroke> strokes;
            BuildInstrument(in, strokes, channels);
            CBinStreamMemory file;
            EncodeLibrary(FORMATS[f], in, strokes, file);
            CHash hash;
            hash.Stream(file);
            SDecodedLibrary out;
            DecodeLibrary(file, "Grand_Bright_Close 1.2.vsmp", out);
            // The order is part of the hash: the file first, then for each stroke in ascending id
            // (3, 7, 12) its id, the audio fields as listed and the samples. Reordering any of
            // this changes the values even if the codec is unchanged.
            for (const auto& [id, decoded] : out.strokes) {
                const SStrokeAudio& a = decoded.second->GetInfo();
                hash.Int(id);
                for (std::int32_t v : {a.m_rate, a.m_channels, a.m_bits, a.m_secondStart, a.m_loopStart,
                                       a.m_playEnd, a.m_peak, a.m_emphasisPeak})
                    hash.Int(v);
                hash.Ints(decoded.second->Samples());
            }
            EXPECT_EQ(expected[f][channels - 1], hash.Value())
                << "kind " << FORMATS[f].kind << " variant " << FORMATS[f].variant << " words "
                << FORMATS[f].wordKind << " channels " << channels;
        }
    }
}
