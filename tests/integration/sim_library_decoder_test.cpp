// The simulated instrument's own decoder against libraries that the
// program's encoder made from known strokes: every generation the models
// take, mono and stereo, looped and unlooped strokes, strokes that begin in
// digital silence at a segment start, deep sources, quiet ones and loops
// shorter than a segment, each decoded sample for sample to what was
// rendered at the coder's kept resolution; and malformed files, cut short
// or damaged, refused with a reason.
#include "encode_fixture.h"
#include "sim_library_decoder.h"

#include "audio_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace SimDecoderTest {
namespace {

namespace fs = std::filesystem;
using namespace Kestor::Codec;
using namespace Kestor::Codec::Util;
using VeskSim::Bytes;
using VeskSim::DecodeLibraryFile;
using VeskSim::DecodeLibraryPayload;
using VeskSim::SLibrary;
using VeskSim::SLibraryResult;
using VeskSim::SLibraryStroke;

// One stroke of a test library.
struct SCase {
    const char* name;
    int channels;
    int bits;
    bool loop;
    int frames;
    int secondFrame;
    int loopFrame;
    CodecTest::ESignal signal;
    std::vector<std::pair<int, int>> silences; // frame ranges of digital silence
    int divisor = 1;                           // a quiet stroke: the signal divided by this
};

const std::vector<SCase>& Cases()
{
    using CodecTest::ESignal;
    static const std::vector<SCase> cases = {
        {"mono", 1, 16, false, 3000, 0, 1500, ESignal::Sine, {}},
        {"mono looped, second start", 1, 16, true, 3000, 375, 1500, ESignal::Pluck, {}},
        {"stereo, second start", 2, 16, false, 2600, 400, 1300, ESignal::Noise, {}},
        {"stereo looped", 2, 16, true, 3000, 0, 1200, ESignal::Sine, {}},
        {"mono, silent start", 1, 16, false, 3000, 0, 1500, ESignal::Sine, {{0, 300}}},
        // Silence at the start, at the second start and at the loop start:
        // each segment begins with a block of exactly the end-of-stroke fields.
        {"stereo looped, silent at every start", 2, 16, true, 3200, 500, 1600, ESignal::Pluck,
         {{0, 700}, {1550, 1700}}},
        {"stereo 24-bit looped", 2, 24, true, 3000, 0, 2000, ESignal::Pluck, {}},
        {"mono, loop shorter than a segment", 1, 16, true, 2000, 0, 1960, ESignal::Sine, {}},
        {"mono quiet", 1, 16, false, 2500, 0, 1200, ESignal::Sine, {}, 40},
        {"mono silence throughout", 1, 16, false, 1000, 0, 500, ESignal::Silence, {}},
    };
    return cases;
}

CodecTest::SStroke MakeCaseStroke(const SCase& c)
{
    std::vector<std::int32_t> samples = CodecTest::MakeSignal(c.signal, c.frames, c.channels, 3);
    for (std::int32_t& v : samples)
        v = v / c.divisor * (c.bits == 24 ? 256 : 1);
    for (const auto& [from, to] : c.silences)
        std::fill(samples.begin() + from * c.channels, samples.begin() + to * c.channels, 0);
    CodecTest::SStroke s = CodecTest::MakeStroke(std::move(samples), c.channels, c.secondFrame, c.loopFrame, c.loop);
    s.bits = c.bits;
    return s;
}

// Zone i plays stroke 200 + i on root 30 + 6i; the zones join without gaps.
int RootOf(std::size_t i)
{
    return 30 + 6 * static_cast<int>(i);
}
int BottomOf(std::size_t i)
{
    return i == 0 ? 0 : RootOf(i - 1) + 3;
}
int TopOf(std::size_t i)
{
    return RootOf(i) + 2;
}
std::int32_t IdOf(std::size_t i)
{
    return 200 + static_cast<std::int32_t>(i);
}

// A library of the cases made by the program's encoder: the CBIN file's bytes.
struct SMadeLibrary {
    Bytes file;
    std::vector<CodecTest::SStroke> rendered;
};

::testing::AssertionResult MakeLibrary(const SFormat& format, const std::vector<SCase>& cases, SMadeLibrary& out)
{
    SInstrument instrument;
    instrument.GetHeader().SetVersions(430, 12);
    instrument.GetHeader().SetNames("Grand", "Bright", "Close", false);
    instrument.GetHeader().SetNameVersion(20);
    CStrokeInputList inputs;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SMapZone zone(RootOf(i));
        zone.m_bottomNote = BottomOf(i);
        zone.m_topNote = TopOf(i);
        instrument.GetKeyMap().AddZone(zone);
        instrument.GetKeyMap().AddLayer(SMapLayer(IdOf(i)));
        SStrokeInfo info;
        info.m_id = IdOf(i);
        info.m_rootKey = RootOf(i);
        info.m_loopEnabled = cases[i].loop;
        out.rendered.push_back(MakeCaseStroke(cases[i]));
        inputs.Add(std::make_unique<SStrokeInfo>(info), CodecTest::MakeStream(out.rendered.back()));
    }
    SCategoryInfo* category = instrument.CreateCategory();
    category->m_category = 5;
    category->m_subCategory = 2;
    instrument.CreatePreset();

    VeskTest::CScratchDir dir;
    const fs::path path = dir / "Grand_Bright_Close 1.2.lib";
    CoderunTest::CTestRun run(format, CoderunTest::Wx(path));
    run.SetThreadCount(2);
    if (run.Start(instrument, inputs) != 0 || !CoderunTest::RunToEnd(run) || run.results != std::vector<int>{0})
        return ::testing::AssertionFailure() << "the encode run failed";
    out.file = AudioFixtures::ReadAll(path);
    return ::testing::AssertionSuccess();
}

// Bits the coder's sample reader counts for a stroke's peak, sign included.
int PeakBits(const CodecTest::SStroke& s)
{
    std::int32_t peak = 0;
    for (std::int32_t v : s.samples)
        if (std::abs(static_cast<std::int64_t>(v)) > std::abs(static_cast<std::int64_t>(peak)) ||
            (v == -peak && v > 0))
            peak = v;
    std::uint32_t magnitude = static_cast<std::uint32_t>(peak < 0 ? -(peak + 1) : peak);
    int bits = 1;
    for (; magnitude != 0; magnitude >>= 1)
        ++bits;
    return bits;
}

std::string FormatName(const SFormat& f)
{
    return std::to_string(f.kind) + "_" + std::to_string(f.variant) + "_" + std::to_string(f.wordKind) + "_" +
           std::to_string(f.revision);
}

class SimLibraryDecoder : public ::testing::TestWithParam<SFormat> {};

TEST_P(SimLibraryDecoder, EveryStrokePlaysAsRendered)
{
    const SFormat format = GetParam();
    SMadeLibrary made;
    ASSERT_TRUE(MakeLibrary(format, Cases(), made));
    const SLibraryResult result = DecodeLibraryFile(made.file);
    ASSERT_TRUE(result.ok) << result.reason;
    const SLibrary& lib = result.library;

    // The container and the header sections.
    EXPECT_TRUE(lib.container.present);
    EXPECT_EQ(1u, lib.container.layout);
    EXPECT_EQ("vsmp", lib.container.tag);
    EXPECT_EQ(100 * format.kind + 20, lib.container.version);
    EXPECT_EQ(format.kind, lib.generation);
    EXPECT_EQ(format.kind == 3 ? format.variant : 0, lib.variant);
    EXPECT_EQ(format.kind == 2 ? 1 : format.wordKind, lib.profileId);
    EXPECT_EQ(lib.profileId == 1 ? 3 : 4, lib.wordBytes);
    EXPECT_EQ("Grand", lib.nameMain);
    EXPECT_EQ("Bright", lib.nameSub);
    EXPECT_EQ("Close", lib.nameAux);
    EXPECT_EQ(20u, lib.nameVersion);
    ASSERT_TRUE(lib.hasCategory);
    EXPECT_EQ(5u, lib.category);
    EXPECT_EQ(2u, lib.subCategory);
    EXPECT_TRUE(lib.hasPreset);
    if (format.kind >= 3) {
        // The meta section closes the library and records its own place.
        EXPECT_EQ(format.revision, lib.revision);
        ASSERT_TRUE(lib.hasMeta);
        EXPECT_EQ(made.file.size() - 44 - 24, lib.metaOffset);
        EXPECT_EQ(static_cast<std::uint32_t>(lib.profileId), lib.metaProfileId);
    }
    if (lib.mapVersion == 21) {
        // A library generated from a project carries the defaults of the
        // settings block; found where they are, they show its length.
        for (std::size_t i = 0; i < 13; ++i)
            EXPECT_EQ(i < 9 ? 0u : 2u, lib.settings[i]) << "S" << i + 1;
        for (std::uint32_t level : lib.levelsQ20)
            EXPECT_EQ(1u << 20, level);
        EXPECT_FALSE(lib.settingFlag);
        for (std::size_t k = 0; k < 128; ++k)
            EXPECT_EQ((std::array<std::uint8_t, 4>{std::uint8_t(k), std::uint8_t(k), std::uint8_t(k),
                                                   std::uint8_t(k)}),
                      lib.keyPairs[k]);
    }

    // The key map: one zone per stroke with its keys.
    ASSERT_EQ(Cases().size(), lib.zones.size());
    for (const VeskSim::SLibraryZone& zone : lib.zones) {
        ASSERT_EQ(1u, zone.layers.size());
        const std::size_t i = static_cast<std::size_t>(zone.layers.front().strokeId - 200);
        ASSERT_LT(i, Cases().size());
        EXPECT_EQ(RootOf(i), zone.rootKey);
        EXPECT_EQ(TopOf(i), zone.topNote);
        // The second generation starts its lowest zone at key 1.
        EXPECT_EQ(i == 0 && format.kind == 2 ? 1 : BottomOf(i), zone.bottomNote) << "zone " << i;
    }
    for (std::size_t k = 0; k < 128; ++k)
        EXPECT_EQ(1u << 20, lib.keyGainQ20[k]);

    // Every stroke, sample for sample.
    ASSERT_EQ(Cases().size(), lib.strokes.size());
    for (std::size_t i = 0; i < Cases().size(); ++i) {
        const SCase& c = Cases()[i];
        const CodecTest::SStroke& rendered = made.rendered[i];
        SCOPED_TRACE(c.name);
        const SLibraryStroke* stroke = lib.FindStroke(IdOf(i));
        ASSERT_NE(nullptr, stroke);
        EXPECT_EQ(RootOf(i), stroke->rootKey);
        EXPECT_EQ(35002, stroke->rate);
        EXPECT_EQ(c.channels, stroke->channels);
        EXPECT_EQ(c.loop, stroke->loop);
        EXPECT_EQ(rendered.secondStart, stroke->secondStart);
        const std::int32_t loopLength = rendered.playEnd - rendered.loopStart;
        if (!c.loop) {
            EXPECT_EQ(rendered.playEnd, stroke->end);
            EXPECT_EQ(stroke->end, stroke->loopStart);
        } else {
            // The coder may repeat a loop (a short one until it fills a
            // segment, any one to bring it to whole granules): the loop
            // then plays its rendered cycle more than once.
            EXPECT_EQ(rendered.loopStart, stroke->loopStart);
            EXPECT_GE(stroke->end, rendered.playEnd);
            EXPECT_EQ(0, (stroke->end - stroke->loopStart) % loopLength);
            if (loopLength < 64 * c.channels) {
                EXPECT_GT(stroke->end, rendered.playEnd);
            }
        }
        EXPECT_EQ(static_cast<std::size_t>(stroke->end), stroke->samples.size());
        int shift = -1;
        EXPECT_EQ("", VeskSim::DifferenceFromRendered(*stroke, rendered.samples, rendered.loopStart,
                                                      rendered.playEnd, &shift));
        // The coder keeps 14 bits of the peak, or 13 or 12 where 14 would not code.
        const int bits = PeakBits(rendered);
        if (c.signal != CodecTest::ESignal::Silence) {
            EXPECT_TRUE(shift == std::max(0, bits - 14) || shift == std::max(0, bits - 13) ||
                        shift == std::max(0, bits - 12))
                << shift << " bits down from a peak of " << bits << " bits";
        }
        EXPECT_GT(stroke->blocks, 0u);
    }
}

// The generations the models take: the second (24-bit words), the third in
// both variants and with 24-bit words, and the fourth.
INSTANTIATE_TEST_SUITE_P(Generations, SimLibraryDecoder,
                         ::testing::Values(SFormat{2, 0, 1, 0}, SFormat{3, 0, 2, 12}, SFormat{3, 1, 2, 12},
                                           SFormat{3, 0, 1, 10}, SFormat{4, 0, 2, 5}),
                         [](const ::testing::TestParamInfo<SFormat>& info) { return FormatName(info.param); });

// A fourth-generation library made by hand, byte by byte, as the file
// format lays it out: one mono stroke that begins with a block of digital
// silence coded at one bit, whose header has every field of the
// end-of-stroke header, count included.
class CHandMadeLibrary {
public:
    explicit CHandMadeLibrary(const std::vector<std::uint32_t>& blockWords)
    {
        Section("VSMP", 40, [](Bytes& b) {
            VeskSim::PutU16(b, 2); // 32-bit words, each channel in its own
            VeskSim::PutU16(b, 5);
        });
        Section(std::string("\0hdr", 4), 11, [](Bytes& b) {
            b.insert(b.end(), 10, 0); // converter, build, name version, flags
            for (const char* name : {"Hand", "Made", "Library"}) {
                Bytes field(33, 0);
                std::memcpy(field.data(), name, std::strlen(name));
                b.insert(b.end(), field.begin(), field.end());
            }
        });
        Section(std::string("\0map", 4), 21, [](Bytes& b) {
            PutU24(b, 1u << 20);
            PutU24(b, 0);
            for (std::uint32_t k = 0; k < 128; ++k) {
                PutU24(b, 1u << 20);
                PutU24(b, 0);
                b.insert(b.end(), 4, static_cast<std::uint8_t>(k));
            }
            b.insert(b.end(), 13, 0); // S1-S9
            b.insert(b.end(), 4, 2);  // S10-S13
            for (int i = 0; i < 4; ++i)
                PutU24(b, 1u << 20);
            b.insert(b.end(), 2, 0);
            VeskSim::PutU8(b, 1);                       // one zone
            b.insert(b.end(), {60, 127, 0, 0, 0, 0});   // root, top, bottom, mode, playback, one shot
            VeskSim::PutU16(b, 1);                      // one layer
            VeskSim::PutU32(b, 7);                      // stroke 7
            VeskSim::PutU16(b, 32767);
            b.insert(b.end(), {0, 127});
            VeskSim::PutU32(b, 1);
            VeskSim::PutU8(b, 0);
        });
        // The stroke: no loop, so its loop start and end are the end word,
        // which zero words before the data put on a granule of 32 words.
        const std::size_t sectionAt = m_bytes.size();
        const std::uint32_t v = static_cast<std::uint32_t>((sectionAt + 108) / 4);
        const std::uint32_t data = static_cast<std::uint32_t>(blockWords.size());
        const std::uint32_t zeros = (32 - (v + data) % 32) % 32;
        const std::uint32_t start = v + zeros, end = v + zeros + data;
        Section(std::string("\0stk", 4), 11, [&](Bytes& b) {
            VeskSim::PutU32(b, 7);
            b.insert(b.end(), {0, 60});
            VeskSim::PutU16(b, 44100);
            VeskSim::PutU8(b, 1);
            PutU24(b, 0x400000);
            VeskSim::PutU8(b, 10);
            PutU24(b, 32);
            VeskSim::PutU16(b, 0);
            for (std::uint32_t word : {start, start, end}) {
                VeskSim::PutU32(b, word);
                PutU24(b, 0x800000);
                VeskSim::PutU16(b, 0);
            }
            VeskSim::PutU32(b, end);
            VeskSim::PutU16(b, 0);
            b.insert(b.end(), 5, 0);  // attack
            b.insert(b.end(), 35, 0); // extension
            b.insert(b.end(), 5, 0);
            b.insert(b.end(), 4 * static_cast<std::size_t>(zeros), 0);
            for (std::uint32_t word : blockWords)
                VeskSim::PutU32(b, word);
            VeskSim::PutU32(b, 0x800000 | 32); // end of stroke
        });
        const std::uint32_t metaAt = static_cast<std::uint32_t>(m_bytes.size());
        Section("meta", 1, [&](Bytes& b) {
            VeskSim::PutU16(b, 2);
            VeskSim::PutU32(b, metaAt);
            VeskSim::PutU32(b, 0);
        });
    }
    const Bytes& GetBytes() const { return m_bytes; }

private:
    static void PutU24(Bytes& b, std::uint32_t v)
    {
        VeskSim::PutU8(b, v >> 16);
        VeskSim::PutU16(b, v);
    }
    void Section(const std::string& tag, std::uint32_t version, const std::function<void(Bytes&)>& body)
    {
        m_bytes.insert(m_bytes.end(), tag.begin(), tag.end());
        VeskSim::PutU32(m_bytes, version);
        const std::size_t sizeAt = m_bytes.size();
        VeskSim::PutU32(m_bytes, 0);
        body(m_bytes);
        while (m_bytes.size() % 4 != 0)
            m_bytes.push_back(0);
        const std::uint32_t size = static_cast<std::uint32_t>(m_bytes.size() - sizeAt - 4);
        for (int i = 0; i < 4; ++i)
            m_bytes[sizeAt + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
    }

    Bytes m_bytes;
};

TEST(SimLibraryDecoderByHand, ASilentFirstBlockIsNoEndOfStroke)
{
    const std::vector<std::uint32_t> blocks = {
        0x800000 | 32, 0,           // independent, 1 bit, order 0, 32 samples: silence
        32, 0,                      // 1 bit, order 0, 32 samples: silence
        3u << 19 | 1u << 14 | 32,   // 4 bits, order 1: a ramp of steps of 1
        0x11111111, 0x11111111, 0x11111111, 0x11111111,
        3u << 19 | 32,              // 4 bits, order 0: 5 and -6 in turn
        0x5A5A5A5A, 0x5A5A5A5A, 0x5A5A5A5A, 0x5A5A5A5A,
    };
    const CHandMadeLibrary made(blocks);
    const SLibraryResult r = DecodeLibraryPayload(made.GetBytes().data(), made.GetBytes().size());
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ("Hand", r.library.nameMain);
    ASSERT_EQ(1u, r.library.strokes.size());
    const SLibraryStroke& stroke = r.library.strokes.front();
    std::vector<std::int32_t> expected(64, 0);
    for (int i = 1; i <= 32; ++i)
        expected.push_back(i);
    for (int i = 0; i < 32; ++i)
        expected.push_back(i % 2 == 0 ? 5 : -6);
    EXPECT_EQ(expected, stroke.samples);
    EXPECT_EQ(128, stroke.end);
    EXPECT_EQ(128, stroke.loopStart);
    EXPECT_FALSE(stroke.loop);
    EXPECT_EQ(4u, stroke.blocks);
}

// A small library of each of the two word sizes, made once.
class SimLibraryDecoderMalformed : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const std::vector<SCase> small = {
            {"mono looped", 1, 16, true, 400, 0, 200, CodecTest::ESignal::Pluck, {}},
            {"stereo", 2, 16, false, 300, 100, 150, CodecTest::ESignal::Sine, {{0, 80}}},
        };
        for (const SFormat& format : {SFormat{4, 0, 2, 5}, SFormat{2, 0, 1, 0}}) {
            SMadeLibrary made;
            ASSERT_TRUE(MakeLibrary(format, small, made));
            (format.kind == 4 ? s_fourth : s_second) = made.file;
        }
    }
    static void TearDownTestSuite()
    {
        s_fourth.clear();
        s_second.clear();
    }

    static Bytes Payload(const Bytes& file) { return Bytes(file.begin() + 44, file.end()); }
    // The offset of a section's header in a payload, found by its tag.
    static std::size_t SectionAt(const Bytes& payload, const char* tag, std::size_t tagBytes)
    {
        const auto it = std::search(payload.begin(), payload.end(), tag, tag + tagBytes);
        return it == payload.end() ? SIZE_MAX : static_cast<std::size_t>(it - payload.begin());
    }
    static std::uint32_t Be32(const Bytes& b, std::size_t at)
    {
        return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 |
               b[at + 3];
    }
    static void PutBe32(Bytes& b, std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    }

    static Bytes s_fourth;
    static Bytes s_second;
};

Bytes SimLibraryDecoderMalformed::s_fourth;
Bytes SimLibraryDecoderMalformed::s_second;

TEST_F(SimLibraryDecoderMalformed, TheSmallLibrariesDecode)
{
    for (const Bytes* file : {&s_fourth, &s_second}) {
        const SLibraryResult whole = DecodeLibraryFile(*file);
        ASSERT_TRUE(whole.ok) << whole.reason;
        EXPECT_EQ(2u, whole.library.strokes.size());
        // The payload alone, as the librarian stores it, decodes the same.
        const Bytes payload = Payload(*file);
        const SLibraryResult bare = DecodeLibraryFile(payload);
        ASSERT_TRUE(bare.ok) << bare.reason;
        EXPECT_FALSE(bare.library.container.present);
        for (std::size_t i = 0; i < 2; ++i)
            EXPECT_EQ(whole.library.strokes[i].samples, bare.library.strokes[i].samples);
    }
}

TEST_F(SimLibraryDecoderMalformed, EveryTruncationIsRefusedWithAReason)
{
    // The stored file cut anywhere fails its container's checksum or size.
    for (const Bytes* file : {&s_fourth, &s_second}) {
        for (std::size_t cut = 0; cut < file->size(); cut += cut < 64 ? 1 : 7) {
            const Bytes part(file->begin(), file->begin() + static_cast<std::ptrdiff_t>(cut));
            const SLibraryResult r = DecodeLibraryFile(part);
            EXPECT_FALSE(r.ok) << "cut at " << cut;
            EXPECT_FALSE(r.reason.empty()) << "cut at " << cut;
        }
    }
    // The bare library cut at every byte: the sections and blocks run out or
    // a section is missing (a fourth-generation library always ends with its
    // meta section).
    const Bytes payload = Payload(s_fourth);
    std::vector<std::string> reasons;
    for (std::size_t cut = 0; cut < payload.size(); ++cut) {
        const SLibraryResult r = DecodeLibraryPayload(payload.data(), cut);
        ASSERT_FALSE(r.ok) << "cut at " << cut;
        ASSERT_FALSE(r.reason.empty()) << "cut at " << cut;
        if (std::find(reasons.begin(), reasons.end(), r.reason) == reasons.end())
            reasons.push_back(r.reason);
    }
    EXPECT_GT(reasons.size(), 10u);
}

TEST_F(SimLibraryDecoderMalformed, DamagedBytesAreRefusedOrHarmless)
{
    for (const Bytes* file : {&s_fourth, &s_second}) {
        // Every damaged byte of the payload fails the container's checksum;
        // the header's own fields are not covered by it and show as read.
        for (std::size_t at = 0; at < file->size(); at += at < 64 ? 1 : 5) {
            Bytes damaged = *file;
            damaged[at] ^= 0x5A;
            const SLibraryResult r = DecodeLibraryFile(damaged);
            if ((at >= 8 && at < 24) || at >= 28) {
                if (at >= 44) {
                    EXPECT_FALSE(r.ok) << "damaged at " << at;
                }
            } else {
                EXPECT_FALSE(r.ok) << "damaged at " << at;
            }
            EXPECT_EQ(r.ok, r.reason.empty()) << "damaged at " << at;
        }
        // The bare library damaged at every byte of its headers and at every
        // fifth beyond: refused with a reason, or decoded, never read out of
        // bounds.
        const Bytes payload = Payload(*file);
        int refused = 0;
        for (std::size_t at = 0; at < payload.size(); at += at < 400 ? 1 : 5) {
            static const std::uint8_t flips[] = {0x01, 0x80, 0xFF};
            Bytes damaged = payload;
            damaged[at] ^= flips[at % 3];
            const SLibraryResult r = DecodeLibraryPayload(damaged.data(), damaged.size());
            EXPECT_EQ(r.ok, r.reason.empty()) << "damaged at " << at;
            refused += r.ok ? 0 : 1;
        }
        EXPECT_GT(refused, 0);
    }
}

// Damage where the instrument looks, each refused for its own reason.
TEST_F(SimLibraryDecoderMalformed, EachFaultHasItsReason)
{
    const Bytes payload = Payload(s_fourth);
    const std::size_t map = SectionAt(payload, "\0map", 4);
    // The section of the stereo stroke (id 201, written first) and its fixed header's fields.
    const std::size_t stk = SectionAt(payload, "\0stk", 4);
    ASSERT_NE(SIZE_MAX, map);
    ASSERT_NE(SIZE_MAX, stk);
    ASSERT_EQ(201u, Be32(payload, stk + 12));
    const std::size_t body = stk + 12;
    const std::size_t startField = body + 18, secondField = body + 27, endField = body + 45;
    const std::size_t dataAt = 4 * static_cast<std::size_t>(Be32(payload, startField));
    const std::size_t mapZones = map + 12 + 6 + 128 * 10 + 31;
    ASSERT_EQ(2u, payload[mapZones]) << "the zone count follows a settings block of 31 bytes";

    struct SFault {
        const char* what;
        std::function<void(Bytes&)> damage;
        const char* reason; // a part of the reason
    };
    const std::vector<SFault> faults = {
        {"not a library", [](Bytes& b) { b[0] = 'X'; }, "neither \"VSS\" nor \"VSMP\""},
        {"an unknown version", [](Bytes& b) { b[7] = 31; }, "version 31"},
        {"an unknown coder profile", [](Bytes& b) { b[13] = 7; }, "coder profile 7"},
        {"a section longer than the file", [&](Bytes& b) { PutBe32(b, map + 8, 0x7FFFFFF0); }, "claims"},
        {"more zones than the map holds", [&](Bytes& b) { b[mapZones] = 200; }, "runs past its end"},
        {"a layer naming no stroke",
         [&](Bytes& b) { PutBe32(b, mapZones + 1 + 8, 999); }, "stroke 999 of the key map has no stroke section"},
        {"three channels", [&](Bytes& b) { b[body + 8] = 3; }, "3 channels"},
        {"data inside the header", [&](Bytes& b) { PutBe32(b, startField, 0); }, "inside its header"},
        {"an end beyond the section", [&](Bytes& b) { PutBe32(b, endField, 0x00FFFFFF); }, "lies past its section"},
        {"a second start inside a block",
         [&](Bytes& b) { PutBe32(b, secondField, Be32(b, startField) + 1); }, "does not begin a block"},
        {"predictor order 9",
         [&](Bytes& b) { PutBe32(b, dataAt, (Be32(b, dataAt) & ~(0xFu << 14)) | 9u << 14); }, "predictor order 9"},
        {"half a frame", [&](Bytes& b) { b[dataAt + 3] ^= 1; }, "not whole frames"},
        {"a wrong stroke version", [&](Bytes& b) { b[stk + 7] = 12; }, "version 12"},
    };
    for (const SFault& fault : faults) {
        SCOPED_TRACE(fault.what);
        Bytes damaged = payload;
        fault.damage(damaged);
        const SLibraryResult r = DecodeLibraryPayload(damaged.data(), damaged.size());
        EXPECT_FALSE(r.ok);
        EXPECT_NE(std::string::npos, r.reason.find(fault.reason)) << r.reason;
    }

    // The containers: too small, an unknown layout, the older layout's trailer.
    Bytes tiny(s_fourth.begin(), s_fourth.begin() + 25);
    EXPECT_NE(std::string::npos, DecodeLibraryFile(tiny).reason.find("too small"));
    Bytes layout2 = s_fourth;
    layout2[4] = 2;
    EXPECT_NE(std::string::npos, DecodeLibraryFile(layout2).reason.find("CBIN layout 2"));
    // The older layout: a 24-byte header, the payload and a CRC-16 of both.
    Bytes older(s_fourth.begin(), s_fourth.begin() + 24);
    older[4] = 0;
    older.insert(older.end(), payload.begin(), payload.end());
    const std::uint16_t crc = VeskSim::FrameCrc16(older.data(), older.size());
    older.push_back(static_cast<std::uint8_t>(crc));
    older.push_back(static_cast<std::uint8_t>(crc >> 8));
    const SLibraryResult olderResult = DecodeLibraryFile(older);
    EXPECT_TRUE(olderResult.ok) << olderResult.reason;
    EXPECT_EQ(0u, olderResult.library.container.layout);
    older[30] ^= 1;
    EXPECT_NE(std::string::npos, DecodeLibraryFile(older).reason.find("CRC-16"));
    // The first generation is no instrument's of this kind.
    const Bytes first = {'V', 'S', 'S', 0, 8, 0, 0, 0, 0};
    EXPECT_NE(std::string::npos, DecodeLibraryPayload(first.data(), first.size()).reason.find("first-generation"));
}

} // namespace
} // namespace SimDecoderTest
