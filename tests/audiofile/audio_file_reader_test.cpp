/*
 * Builds small WAV and AIFF images in memory, hands them to the header parsers and checks what
 * these report or refuse. The lowest layer, the chunk walk over a byte source, is tested directly
 * with hand-made sizes; CWaveFile and CAIFFFile are tested on top of it, and CAudioFileReader
 * through files in a scratch folder, since it picks a parser by the path's extension. Fixture
 * shapes carry a usable default header, so a case sets only the fields it is about. Refusals are
 * checked through IsValid, often with the exact status or error text, so rewording a message
 * breaks tests here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "audio_fixtures.h"
#include "kestor/audiofile/aiff_file.h"
#include "kestor/audiofile/audio_file_reader.h"
#include "kestor/audiofile/byte_source.h"
#include "kestor/audiofile/chunk_walker.h"
#include "kestor/audiofile/wave_file.h"
#include "test_support.h"

using namespace AudioFixtures;
using namespace Kestor::RIFF;

namespace {

// Wraps a byte vector as the source the parsers take, so no disk file is needed. The source gets a
// pointer and a length; tests that read frames afterwards keep the vector in a named variable.
std::unique_ptr<IByteSource> Memory(const Bytes& b)
{
    return std::make_unique<CMemoryByteSource>(b.data(), b.size());
}

} // namespace

TEST(WaveFile, ReadsTheHeaderOfUsualLayouts)
{
    struct SCase {
        const char* name;
        SWaveShape shape;
    };
    SWaveShape list;
    list.listChunkBetween = true;
    SWaveShape dataFirst;
    dataFirst.dataFirst = true;
    // The plain format fields take 16 bytes. Chunks of 18 and 40 bytes with an ordinary format
    // code must parse the same, with the extra bytes not disturbing the search for the data chunk.
    SWaveShape fmt18;
    fmt18.fmtSize = 18;
    SWaveShape fmt40;
    fmt40.fmtSize = 40;
    // Seven mono frames of 3 bytes give 21 data bytes. The odd size must still come back as
    // exactly 7 frames.
    SWaveShape mono24;
    mono24.channels = 1;
    mono24.bits = 24;
    mono24.rate = 96000;
    mono24.frames = 7;
    // Format code 3 is IEEE float, the other code accepted besides PCM.
    SWaveShape float32;
    float32.format = 3;
    float32.bits = 32;
    float32.rate = 48000;
    for (const SCase& c : {SCase{"plain", SWaveShape{}}, SCase{"list between", list},
                           SCase{"data first", dataFirst}, SCase{"fmt 18", fmt18}, SCase{"fmt 40", fmt40},
                           SCase{"mono 24", mono24}, SCase{"float", float32}}) {
        SCOPED_TRACE(c.name);
        CWaveFile wave(Memory(MakeWave(c.shape)), "x.wav");
        ASSERT_TRUE(wave.IsValid()) << wave.GetErrorText();
        EXPECT_EQ(wave.GetStatus(), 0);
        // Success leaves the text at "Unknown" rather than empty, so callers must test IsValid or
        // the status, not whether there is a text.
        EXPECT_EQ(wave.GetErrorText(), "Unknown");
        EXPECT_EQ(wave.GetSampleRate(), c.shape.rate);
        EXPECT_EQ(wave.GetChannels(), c.shape.channels);
        EXPECT_EQ(wave.GetBitsPerSample(), c.shape.bits);
        EXPECT_EQ(wave.GetFrameCount(), c.shape.frames);
    }
}

TEST(WaveFile, RefusesWhatItCannotUse)
{
    // Only the format code changes here; no sub-format is supplied to say what the samples are, so
    // the code alone is not enough. Status 2 stands for a file that was read but whose format was
    // refused.
    SWaveShape extensible;
    extensible.format = 0xFFFE;
    CWaveFile ext(Memory(MakeWave(extensible)), "x.wav");
    EXPECT_FALSE(ext.IsValid());
    EXPECT_EQ(ext.GetStatus(), 2);
    EXPECT_EQ(ext.GetErrorText(),
              "Audio format was not FormatCode_kPCM or FormatCode_kIEEE_FLOAT which is required.");

    // A well-formed file of the other kind: the form type is compared before any chunk is looked
    // for, and the text quotes the type found.
    Bytes aiffBytes = MakeAiff({});
    CWaveFile notWave(Memory(aiffBytes), "x.wav");
    EXPECT_FALSE(notWave.IsValid());
    EXPECT_EQ(notWave.GetErrorText(), "Format is not supported. Expected 'WAVE', got 'AIFF'.");

    // A RIFF size of 0xFFFFFFFF counts as 0: no chunks.
    Bytes huge = MakeWave({});
    // Bytes 4 to 7 hold the RIFF size. As the walk then yields nothing, the complaint is about
    // missing chunks although both are present in the bytes.
    huge[4] = huge[5] = huge[6] = huge[7] = 0xFF;
    CWaveFile h(Memory(huge), "x.wav");
    EXPECT_FALSE(h.IsValid());
    EXPECT_EQ(h.GetErrorText(), "Did not find both kIdFmt and kIdData chunks.");

    SWaveShape noChannels;
    noChannels.channels = 0;
    EXPECT_FALSE(CWaveFile(Memory(MakeWave(noChannels)), "x.wav").IsValid());

    // This constructor takes a path. Failing to open gives status 1, which keeps it apart from the
    // format refusals with status 2.
    CWaveFile missing("/nonexistent/folder/none.wav");
    EXPECT_FALSE(missing.IsValid());
    EXPECT_EQ(missing.GetStatus(), 1);
    EXPECT_TRUE(missing.GetErrorText().StartsWith("Could not open file: "));
}

TEST(ChunkWalker, SkipsPadBytesAndStopsAtTheFormEnd)
{
    // A 3-byte chunk with its pad byte, then a chunk that runs past the form.
    Bytes b;
    PutId(b, "RIFF");
    // The form size counts what follows it: 4 for the form type, 12 for the first chunk (8 header,
    // 3 data, 1 pad), 8 for the second header and 100 for its data, 124 in all.
    PutLe32(b, 4 + 12 + 8 + 100);
    PutId(b, "WAVE");
    PutId(b, "abcd");
    PutLe32(b, 3);
    // Chunks start at even offsets, so a zero follows the three data bytes. Without skipping it
    // the walk would read the next id one byte early and never find "long".
    b.insert(b.end(), {1, 2, 3, 0});
    PutId(b, "long");
    PutLe32(b, 1000);
    b.insert(b.end(), 100, 0);
    CMemoryByteSource src(b.data(), b.size());
    const SForm form = ReadRootForm(src, EByteOrder::kLittleEndian);
    ASSERT_TRUE(form.valid);
    std::vector<SChunk> seen;
    // Returning true lets the walk go on to the next chunk.
    WalkChildren(src, form, EByteOrder::kLittleEndian, [&](const SChunk& c) {
        seen.push_back(c);
        return true;
    });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(FourCCText(seen[0].id), "abcd");
    EXPECT_EQ(seen[0].availableSize, 3u);
    EXPECT_EQ(FourCCText(seen[1].id), "long");
    // The declared size is kept as written, while the available size is cut to the form's end:
    // 1000 against 100. Reads must go by the available one.
    EXPECT_EQ(seen[1].declaredSize, 1000u);
    EXPECT_EQ(seen[1].availableSize, 100u);
    uint8_t buf[200];
    // The buffer has room for 200 bytes, but the chunk has only 100 to give. An offset right at
    // the end yields 0 bytes, not an error.
    EXPECT_EQ(ReadChunkData(src, seen[1], 0, buf, sizeof buf), 100u);
    EXPECT_EQ(ReadChunkData(src, seen[1], 100, buf, sizeof buf), 0u);
    EXPECT_TRUE(IsFormId(FourCC("LIST")));
    EXPECT_FALSE(IsFormId(FourCC("data")));

    // A RIFF size of 0 to 4 yields no children.
    for (uint32_t size : {0u, 4u}) {
        // The 120 bytes of chunks stay in place behind the form header, so only the declared size
        // can stop the walk. A size of 4 covers the form type and leaves no room for a chunk.
        Bytes small = b;
        small[4] = static_cast<uint8_t>(size);
        small[5] = small[6] = small[7] = 0;
        CMemoryByteSource s2(small.data(), small.size());
        int count = 0;
        WalkChildren(s2, ReadRootForm(s2, EByteOrder::kLittleEndian), EByteOrder::kLittleEndian,
                     [&](const SChunk&) { return ++count, true; });
        EXPECT_EQ(count, 0);
    }
}

// Every truncated prefix and every size field set to lying values: the
// parsers must neither crash nor read outside the bytes (the sanitizers watch).
TEST(ChunkWalker, MalformedFilesNeverReadOutOfBounds)
{
    SWaveShape list;
    list.listChunkBetween = true;
    const Bytes files[] = {MakeWave(list), MakeAiff({})};
    for (const Bytes& whole : files) {
        // Runs from the empty file up to and including the whole one, and gives both parsers both
        // kinds of file.
        for (size_t n = 0; n <= whole.size(); ++n) {
            Bytes prefix(whole.begin(), whole.begin() + static_cast<long>(n));
            Bytes copy = prefix; // exact-size heap block, so ASan sees any overrun
            CWaveFile w(Memory(copy), "x.wav");
            CAIFFFile a(Memory(copy), "x.aif");
            // Too short for the root form header and the first chunk: never valid.
            if (n < 20) {
                // From 20 bytes on nothing is asserted about validity, because a longer prefix may
                // already hold enough of the header to be accepted.
                EXPECT_FALSE(w.IsValid());
                EXPECT_FALSE(a.IsValid());
            }
        }
        // Size fields: at 4 (the form) and after every chunk id we can find.
        for (size_t pos = 4; pos + 4 <= whole.size(); ++pos) {
            for (uint32_t lie : {0u, 1u, 7u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
                Bytes bad = whole;
                // Written low byte first. The AIFF parser reads big-endian and sees other values:
                // 1 becomes 0x01000000 and 0x7FFFFFFF becomes 0xFFFFFF7F, which are extreme sizes
                // too.
                for (int i = 0; i < 4; ++i)
                    bad[pos + i] = static_cast<uint8_t>(lie >> (8 * i));
                CWaveFile w(Memory(bad), "x.wav");
                CAIFFFile a(Memory(bad), "x.aif");
                (void)w.GetFrameCount();
                (void)a.GetBytesPerFrame();
            }
        }
    }
}

TEST(AiffFile, ReadsTheHeaderAndRoundsTheRate)
{
    for (uint32_t rate : {22050u, 44100u, 48000u, 96000u}) {
        SAiffShape s;
        s.rate = rate;
        CAIFFFile a(Memory(MakeAiff(s)), "x.aif");
        ASSERT_TRUE(a.IsValid());
        EXPECT_EQ(a.GetSampleRate(), static_cast<int32_t>(rate));
        EXPECT_EQ(a.GetChannels(), 2);
        EXPECT_EQ(a.GetSampleSize(), 16);
        EXPECT_EQ(a.GetFrameCount(), 10);
    }
    // An 80-bit extended number: exponent 0x400E less the bias 16383 is 15, so the mantissa's top
    // 16 bits are the integer part, and 0xAC44 is 44100.
    const uint8_t r44100[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(CAIFFFile::RateFromExtended(r44100), 44100);
    // 44100.5 Hz: one more mantissa bit below the integer part.
    const uint8_t r441005[10] = {0x40, 0x0E, 0xAC, 0x44, 0x80, 0, 0, 0, 0, 0};
    // The half is rounded up, not cut off.
    EXPECT_EQ(CAIFFFile::RateFromExtended(r441005), 44101);
    // Exponent 0x401F less 16383 is 32, so this is 2 to the power 32. It does not fit the 32-bit
    // result and gives 0 instead of a wrapped value.
    const uint8_t r2p32[10] = {0x40, 0x1F, 0x80, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(CAIFFFile::RateFromExtended(r2p32), 0);

    // The sample chunk may come before COMM, so the parser cannot rely on knowing the format when
    // it meets the samples.
    SAiffShape ssndFirst;
    ssndFirst.ssndFirst = true;
    EXPECT_TRUE(CAIFFFile(Memory(MakeAiff(ssndFirst)), "x.aif").IsValid());
    SAiffShape aifc;
    aifc.formType = "AIFC";
    EXPECT_FALSE(CAIFFFile(Memory(MakeAiff(aifc)), "x.aif").IsValid());
    SAiffShape noChannels;
    noChannels.channels = 0;
    EXPECT_FALSE(CAIFFFile(Memory(MakeAiff(noChannels)), "x.aif").IsValid());
}

TEST(AiffFile, RequiresPositiveChannelsAndSampleSize)
{
    // COMM holds both as signed 16-bit values; no frames, so no sample data.
    struct SCase {
        uint16_t channels;
        uint16_t bits;
        bool valid;
    } const cases[] = {
        {2, 16, true},       {0xFFFE, 0xFFF0, false}, // -2 x -16: a positive frame size all the same
        {0xFFFE, 16, false}, {2, 0xFFF0, false},      {0, 16, false},
        {2, 0, false},       {1, 4, false}, // under one byte a frame
    };
    VeskTest::CScratchDir dir;
    for (const SCase& c : cases) {
        SAiffShape shape;
        shape.channels = c.channels;
        shape.bits = c.bits;
        // The first case thereby also shows that a file without frames is valid as long as its
        // fields are good.
        shape.frames = 0;
        const Bytes bytes = MakeAiff(shape);
        EXPECT_EQ(CAIFFFile(Memory(bytes), "x.aif").IsValid(), c.valid) << c.channels << " " << c.bits;

        WriteFile(dir / "take.aif", bytes);
        CAudioFileReader reader(wxString((dir / "take.aif").string()));
        EXPECT_EQ(reader.IsValid(), c.valid);
        // A refused file reports 0 here, not the raw header value, so 0xFFFE never reaches a
        // caller as a channel count.
        EXPECT_EQ(reader.GetChannels(), c.valid ? int32_t(c.channels) : 0);
        EXPECT_EQ(reader.GetBitsPerSample(), c.valid ? int32_t(c.bits) : 0);
    }
}

TEST(WaveFile, RequiresBitsPerSample)
{
    // Bits per sample 0 behind a block align of 4.
    Bytes bytes = MakeWave({});
    // The field sits at 12 for the form header, 8 for the chunk header and 14 into the format
    // data, which is 34. The check guards against a changed fixture layout, where the next line
    // would clear some other byte.
    ASSERT_EQ(bytes[34], 16);
    bytes[34] = 0;
    CWaveFile wave(Memory(bytes), "x.wav");
    EXPECT_FALSE(wave.IsValid());
    EXPECT_EQ(wave.GetStatus(), 2);
    EXPECT_EQ(wave.GetErrorText(), "Audio format has no channels, no block align or no bits per sample.");
}

TEST(AudioFileReader, ChoosesTheReaderByExtension)
{
    VeskTest::CScratchDir dir;
    SWaveShape w48;
    w48.rate = 48000;
    WriteFile(dir / "take.wav", MakeWave(w48));
    // The upper-case name shows that the extension is matched without regard to case.
    WriteFile(dir / "TAKE.AIFF", MakeAiff({}));
    WriteFile(dir / "wave.aiff", MakeWave(w48));
    WriteFile(dir / "take.txt", MakeWave(w48));

    CAudioFileReader wav(wxString((dir / "take.wav").string()));
    EXPECT_EQ(wav.GetKind(), CAudioFileReader::kWav);
    EXPECT_TRUE(wav.IsValid());
    EXPECT_EQ(wav.GetSampleRate(), 48000);
    EXPECT_EQ(wav.GetChannels(), 2);
    EXPECT_EQ(wav.GetFrameCount(), 10);
    // Closing makes a good reader invalid, so values must be fetched before it.
    wav.Close();
    EXPECT_FALSE(wav.IsValid());

    CAudioFileReader aiff(wxString((dir / "TAKE.AIFF").string()));
    EXPECT_EQ(aiff.GetKind(), CAudioFileReader::kAiff);
    EXPECT_TRUE(aiff.IsValid());
    EXPECT_EQ(aiff.GetSampleRate(), 44100);

    // The extension alone picks the parser: WAV bytes named .aiff go to the AIFF one and fail,
    // with no second try by content.
    CAudioFileReader mislabelled(wxString((dir / "wave.aiff").string()));
    EXPECT_FALSE(mislabelled.IsValid());
    EXPECT_EQ(mislabelled.GetSampleRate(), 0);

    // Likewise, good WAV bytes under an unknown extension are not looked at as WAV.
    CAudioFileReader other(wxString((dir / "take.txt").string()));
    EXPECT_EQ(other.GetKind(), CAudioFileReader::kOther);
    EXPECT_FALSE(other.IsValid());

    CAudioFileReader missing(wxString((dir / "missing.wav").string()));
    EXPECT_FALSE(missing.IsValid());
}

TEST(AudioFileReader, ExtensionsAndFilter)
{
    for (const char* e : {"WAV", "Wav", "AIF", "aiff"})
        EXPECT_TRUE(IsSupportedAudioExtension(e)) << e;
    // Extensions are given without their dot, and a near match is not enough.
    for (const char* e : {"wave", ".wav", "", "aifc"})
        EXPECT_FALSE(IsSupportedAudioExtension(e)) << e;
    // The order counts: the dialog filter lists the patterns in the same one.
    EXPECT_EQ(GetSupportedAudioExtensions(), (std::vector<wxString>{"wav", "aiff", "aif"}));
    EXPECT_EQ(GetAudioFileDialogFilter(), "Audio Files (*.wav;*.aiff;*.aif)|*.wav;*.aiff;*.aif");
}

// The extensible format chunk (code 0xFFFE, 40 bytes) that recording tools
// write for 24-bit and float files: with a PCM or float sub-format and one or
// two channels it reads exactly as the plain chunk; every other sub-format,
// more channels, valid bits past the container and a chunk without its
// extension are refused.
TEST(WaveFile, ExtensibleFormatReadsAsItsSubFormat)
{
    // The plain shape is both the base of the extensible file and the yardstick it is compared
    // with. A guidByte of 0x11 beside the accepted sub-format code 1 shows that the rest of the
    // GUID is checked too.
    struct SCase {
        const char* name;
        SWaveShape plain;
        uint16_t validBits;
        uint16_t subFormat;
        uint8_t guidByte;
        bool valid;
    };
    auto shape = [](uint16_t format, uint16_t channels, uint16_t bits) {
        SWaveShape s;
        s.format = format;
        s.channels = channels;
        s.bits = bits;
        return s;
    };
    const char* refused = "Audio format was not FormatCode_kPCM or FormatCode_kIEEE_FLOAT which is required.";
    const SCase cases[] = {
        {"24-bit PCM stereo", shape(1, 2, 24), 24, 1, 0x10, true},
        {"20 valid bits of 24", shape(1, 2, 24), 20, 1, 0x10, true},
        {"16-bit PCM mono", shape(1, 1, 16), 16, 1, 0x10, true},
        {"32-bit float stereo", shape(3, 2, 32), 32, 3, 0x10, true},
        {"64-bit float mono", shape(3, 1, 64), 64, 3, 0x10, true},
        {"A-law sub-format", shape(1, 2, 16), 16, 6, 0x10, false},
        {"a GUID of another kind", shape(1, 2, 16), 16, 1, 0x11, false},
        {"three channels", shape(1, 3, 16), 16, 1, 0x10, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes plainBytes = MakeWave(c.plain);
        CWaveFile plain(Memory(plainBytes), "p.wav");
        const Bytes extBytes = MakeExtensibleWave(c.plain, c.validBits, c.subFormat, c.guidByte);
        CWaveFile ext(Memory(extBytes), "x.wav");
        // The plain twin is valid even in the refused cases, three channels included, so the
        // refusal comes from the extensible part alone.
        ASSERT_TRUE(plain.IsValid());
        EXPECT_EQ(ext.IsValid(), c.valid);
        if (!c.valid) {
            EXPECT_EQ(ext.GetErrorText(), refused);
            continue;
        }
        // Callers see the sub-format, 1 or 3, and never 0xFFFE. The bit count is the container's:
        // 20 valid bits of 24 report 24.
        EXPECT_EQ(ext.GetFormatCode(), c.plain.format);
        EXPECT_EQ(ext.GetBitsPerSample(), c.plain.bits);
        EXPECT_EQ(ext.GetFrameCount(), plain.GetFrameCount());
        // Room for ten frames of two channels. Both vectors start at zero, so whatever a mono read
        // leaves untouched still compares equal.
        std::vector<float> a(2 * 10), b(2 * 10);
        EXPECT_EQ(ext.ReadFrames(a.data(), 10), 10);
        EXPECT_EQ(plain.ReadFrames(b.data(), 10), 10);
        EXPECT_EQ(a, b);
    }
    // Valid bits past the container are refused with their own text.
    const Bytes wideBytes = MakeExtensibleWave(shape(1, 2, 16), 24, 1);
    CWaveFile wide(Memory(wideBytes), "x.wav");
    EXPECT_FALSE(wide.IsValid());
    EXPECT_EQ(wide.GetErrorText(), "Valid bits 24 exceed the 16 bits of each sample.");
    // Through the reader the program opens files with, from disk.
    VeskTest::CScratchDir dir;
    const Bytes bytes = MakeExtensibleWave(shape(1, 2, 24), 24, 1);
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the reader opens the file.
    std::ofstream((dir.Path() / "take.wav").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    CAudioFileReader reader(wxString::FromUTF8((dir.Path() / "take.wav").string()));
    EXPECT_TRUE(reader.IsValid());
    EXPECT_EQ(reader.GetBitsPerSample(), 24);
    EXPECT_EQ(reader.GetFrameCount(), 10);
}
