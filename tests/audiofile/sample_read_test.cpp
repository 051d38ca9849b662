// Samples read from every supported format, as floats and as integers, at
// known values; reads at positions, clamping, channel selection and min/max.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "audio_fixtures.h"
#include "kestor/audiofile/aiff_file.h"
#include "kestor/audiofile/audio_file_reader.h"
#include "kestor/audiofile/audio_status.h"
#include "kestor/audiofile/byte_source.h"
#include "kestor/audiofile/wave_file.h"
#include "test_support.h"

using namespace AudioFixtures;
using namespace Kestor::RIFF;

namespace {

// The clamp targets for float files read as integers. A sample of 1.0 scales to 2^31, one more
// than int32_t holds, so the tables expect kIntMax for it, while -1.0 lands on kIntMin exactly.
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

Bytes FloatBytes(std::initializer_list<float> values)
{
    Bytes b;
    for (float v : values) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        PutLe32(b, u);
    }
    return b;
}

// The 64-bit counterpart of FloatBytes. The low half has to go out before the high half, so that
// the two 32-bit writes together form one little-endian double.
Bytes DoubleBytes(std::initializer_list<double> values)
{
    Bytes b;
    for (double v : values) {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        PutLe32(b, static_cast<uint32_t>(u));
        PutLe32(b, static_cast<uint32_t>(u >> 32));
    }
    return b;
}

// One file to build and what must be read from it. The payload holds raw bytes in the byte order
// of the file type. The two value lists hold one entry per sample, interleaved by channel, and
// must be equally long: the frame count is taken from the floats and is used for the integer read
// as well.
struct SFormatCase {
    const char* name;
    bool aiff;
    uint16_t format; // WAV only
    uint16_t channels;
    uint16_t bits;
    Bytes payload;
    std::vector<float> floats;
    std::vector<int32_t> ints;
};

// PCM integers are expected at the depth of the file, not scaled up to 32 bits, and the floats are
// those integers divided by 2^(bits-1). 8-bit WAV is unsigned around 128: 0x40 gives 64 - 128 =
// -64, then -64 / 128 = -0.5. 8-bit AIFF is signed, so there 0x80 is -128 and 0x00 is silence.
std::vector<SFormatCase> FormatCases()
{
    // Float files are scaled by 2^31 for integer reads, cut toward zero and clamped. 0.25 gives
    // 536870912, 0.1 gives 214748364.8 and so 214748364, and 2.0 or -1.5 stop at the limits. As
    // floats the same samples come back unclamped.
    return {
        {"wav pcm 8",
         false,
         1,
         1,
         8,
         {0x00, 0x80, 0xFF, 0x40},
         {-1.0f, 0.0f, 127 / 128.0f, -0.5f},
         {-128, 0, 127, -64}},
        {"wav pcm 16",
         false,
         1,
         1,
         16,
         {0x00, 0x80, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x40},
         {-1.0f, 32767 / 32768.0f, 0.0f, 0.5f},
         {-32768, 32767, 0, 16384}},
        {"wav pcm 16 stereo",
         false,
         1,
         2,
         16,
         {0x01, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0xFE, 0xFF},
         {1 / 32768.0f, -1 / 32768.0f, 2 / 32768.0f, -2 / 32768.0f},
         {1, -1, 2, -2}},
        {"wav pcm 24",
         false,
         1,
         1,
         24,
         {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x40, 0x01, 0x00, 0x00},
         {-1.0f, 8388607 / 8388608.0f, 0.5f, 1 / 8388608.0f},
         {-8388608, 8388607, 4194304, 1}},
        {"wav pcm 32",
         false,
         1,
         1,
         32,
         {0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF},
         {0.5f, -1.0f, -1 / 2147483648.0f},
         {0x40000000, kIntMin, -1}},
        {"wav float 32",
         false,
         3,
         1,
         32,
         FloatBytes({0.25f, -1.5f, 2.0f, -1.0f, 1.0f}),
         {0.25f, -1.5f, 2.0f, -1.0f, 1.0f},
         {536870912, kIntMin, kIntMax, kIntMin, kIntMax}},
        {"wav float 64",
         false,
         3,
         1,
         64,
         DoubleBytes({0.1, -0.5, 3.0}),
         {0.1f, -0.5f, 3.0f},
         {214748364, -1073741824, kIntMax}},
        {"aiff 8", true, 0, 1, 8, {0x80, 0x00, 0x7F}, {-1.0f, 0.0f, 127 / 128.0f}, {-128, 0, 127}},
        {"aiff 16",
         true,
         0,
         1,
         16,
         {0x80, 0x00, 0x7F, 0xFF, 0x40, 0x00},
         {-1.0f, 32767 / 32768.0f, 0.5f},
         {-32768, 32767, 16384}},
        {"aiff 24 stereo",
         true,
         0,
         2,
         24,
         {0x80, 0x00, 0x00, 0x00, 0x00, 0x01},
         {-1.0f, 1 / 8388608.0f},
         {-8388608, 1}},
        {"aiff 32",
         true,
         0,
         1,
         32,
         {0x40, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
         {0.5f, -1 / 2147483648.0f},
         {0x40000000, -1}},
    };
}

} // namespace

TEST(SampleRead, EveryFormatAsFloatAndInteger)
{
    VeskTest::CScratchDir dir;
    for (const SFormatCase& c : FormatCases()) {
        SCOPED_TRACE(c.name);
        Bytes bytes;
        if (c.aiff) {
            SAiffShape s;
            s.channels = c.channels;
            s.bits = c.bits;
            // The AIFF shape takes a frame count of its own, so it must agree with the payload.
            // For 24-bit stereo the 6 bytes are divided by 2 * 24 / 8 = 6, which makes one frame.
            s.frames = static_cast<uint32_t>(c.payload.size() / (c.channels * c.bits / 8));
            s.payload = c.payload;
            bytes = MakeAiff(s);
        } else {
            SWaveShape s;
            s.format = c.format;
            s.channels = c.channels;
            s.bits = c.bits;
            s.payload = c.payload;
            bytes = MakeWave(s);
        }
        const auto path = dir / (c.aiff ? "take.aif" : "take.wav");
        WriteFile(path, bytes);
        // The reader lives inside the loop body, so it is gone before the next case writes over
        // the same file name.
        CAudioFileReader reader(wxString(path.string()));
        ASSERT_TRUE(reader.IsValid()) << reader.GetErrorText();
        EXPECT_EQ(reader.GetChannels(), c.channels);
        EXPECT_EQ(reader.GetBitsPerSample(), c.bits);
        // The lists count samples, the reader counts frames: the four values of the stereo case
        // are two frames.
        const int64_t frames = static_cast<int64_t>(c.floats.size()) / c.channels;
        ASSERT_EQ(reader.GetFrameCount(), frames);

        // Ask for more than there is: only the frames present come back.
        std::vector<float> f(c.floats.size() + 8, 99.0f);
        // The eight spare samples cover the four extra frames asked for even in stereo, so a
        // reader that failed to clamp would change the 99.0 markers instead of running out of the
        // buffer.
        EXPECT_EQ(reader.ReadFrames(f.data(), frames + 4), frames);
        for (size_t i = 0; i < c.floats.size(); ++i)
            EXPECT_EQ(f[i], c.floats[i]) << "sample " << i;
        // 99.0 occurs in none of the tables, so finding it here shows that the read stopped after
        // the last real sample.
        EXPECT_EQ(f[c.floats.size()], 99.0f);
        EXPECT_EQ(reader.ReadFrames(f.data(), 1), 0); // at the end

        std::vector<int32_t> n(c.ints.size() + 8, 99);
        // The float reads left the position at the end. Giving frame 0 explicitly makes the
        // integer read independent of that.
        EXPECT_EQ(reader.ReadIntFramesAt(0, n.data(), frames), frames);
        for (size_t i = 0; i < c.ints.size(); ++i)
            EXPECT_EQ(n[i], c.ints[i]) << "sample " << i;

        // From the last frame on.
        EXPECT_EQ(reader.ReadFramesAt(frames - 1, f.data(), 10), 1);
        // A frame starts at its first channel, so the last frame begins channels entries before
        // the end of the list. In the 16-bit stereo case that is index 4 - 2 = 2, the value 2 /
        // 32768.
        EXPECT_EQ(f[0], c.floats[c.floats.size() - c.channels]);
        // A read at a position also moves the position: it started at frames - 1 and delivered one
        // frame. Starting beyond the end gives no frames, and a negative seek is refused.
        EXPECT_EQ(reader.GetPosition(), frames);
        EXPECT_EQ(reader.ReadFramesAt(frames + 1, f.data(), 1), 0);
        EXPECT_FALSE(reader.Seek(-1));
    }
}

// Converting a NaN or an out-of-range float to int32_t is undefined in C++, so the reader has to
// settle these values before the cast: NaN becomes 0, and infinities and 1e30 go to the nearest
// limit.
TEST(SampleRead, FloatNaNAndHugeValuesGiveDefinedIntegers)
{
    SWaveShape s;
    s.format = 3;
    s.channels = 1;
    s.bits = 32;
    s.payload = FloatBytes({std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 1e30f});
    const Bytes bytes = MakeWave(s);
    CWaveFile w(std::make_unique<CMemoryByteSource>(bytes.data(), bytes.size()), "x.wav");
    ASSERT_TRUE(w.IsValid());
    int32_t n[4];
    ASSERT_EQ(w.ReadIntFrames(n, 4), 4);
    EXPECT_EQ(n[0], 0);
    EXPECT_EQ(n[1], kIntMax);
    EXPECT_EQ(n[2], kIntMin);
    EXPECT_EQ(n[3], kIntMax);
    float mm[2];
    // The integer read used up all four frames, so the scan for minimum and maximum has to start
    // over.
    ASSERT_TRUE(w.SeekFrame(0));
    EXPECT_EQ(w.GetMinMax(mm, 4), 4);
    // The NaN comes first in the payload and must not stick as the minimum or maximum. A
    // comparison with NaN is false either way, so a scan that took its starting value from the
    // first sample would be stuck with it.
    EXPECT_EQ(mm[0], -std::numeric_limits<float>::infinity());
    EXPECT_EQ(mm[1], std::numeric_limits<float>::infinity());
}

TEST(SampleRead, MinMaxAndChannelSelection)
{
    // Stereo 16-bit, 70000 frames (three scan blocks): left a ramp that stays
    // positive, right a tone reaching -0.9 and +0.5 in the last block.
    const int frames = 70000;
    SWaveShape s;
    s.channels = 2;
    s.bits = 16;
    for (int i = 0; i < frames; ++i) {
        // The left ramp runs from 0 to 999 and starts again. 70000 is a multiple of 1000, so the
        // last frame holds 999 as well.
        PutLe16(s.payload, static_cast<uint16_t>(i % 1000));
        // Even frames hold +100 and odd ones -100, apart from the last two. The extremes sit in
        // those two alone, so a scan that lost the tail of the file would report only +-100 for
        // the right channel.
        int16_t right = static_cast<int16_t>((i % 2) ? -100 : 100);
        if (i == frames - 2)
            right = -29491; // -0.9
        if (i == frames - 1)
            right = 16384;
        PutLe16(s.payload, static_cast<uint16_t>(right));
    }
    VeskTest::CScratchDir dir;
    WriteFile(dir / "st.wav", MakeWave(s));
    CAudioFileReader reader(wxString((dir / "st.wav").string()));
    ASSERT_TRUE(reader.IsValid());
    // GetMinMax fills the minima of all channels first, then the maxima: left minimum, right
    // minimum, left maximum, right maximum.
    float mm[4];
    EXPECT_EQ(reader.GetMinMax(mm, frames + 100), frames);
    EXPECT_EQ(mm[0], 0.0f); // all left samples are >= 0: the minimum stays 0
    EXPECT_EQ(mm[1], -29491 / 32768.0f);
    EXPECT_EQ(mm[2], 999 / 32768.0f);
    EXPECT_EQ(mm[3], 0.5f);
    EXPECT_EQ(reader.GetPosition(), frames);

    // A stretch: frames 1..2 of the right channel only reach +-100.
    ASSERT_TRUE(reader.Seek(1));
    // Frame 1 is odd and holds -100 on the right, frame 2 holds +100. The far larger values at the
    // end of the file must not show, so the scan has to begin at the current position and stop
    // after the count given. It leaves the position at 1 + 2 = 3.
    EXPECT_EQ(reader.GetMinMax(mm, 2), 2);
    EXPECT_EQ(mm[1], -100 / 32768.0f);
    EXPECT_EQ(mm[3], 100 / 32768.0f);
    EXPECT_EQ(reader.GetPosition(), 3);

    // Channel selection: right only, then none.
    const uint8_t rightOnly[2] = {0, 1};
    std::vector<float> out(frames, 0.0f);
    ASSERT_TRUE(reader.Seek(frames - 3));
    // The flags stand for the channels in file order. Samples of a selected channel are packed
    // without gaps for the others, so three frames of one channel fill out[0] to out[2].
    EXPECT_EQ(reader.ReadFramesOfChannels(out.data(), 10, rightOnly), 3);
    // Frame 69997 is odd, so -100 / 32768 is expected here. The two after it are the special
    // frames written above.
    EXPECT_EQ(out[0], 100 / 32768.0f * ((frames - 3) % 2 ? -1 : 1));
    EXPECT_EQ(out[1], -29491 / 32768.0f);
    EXPECT_EQ(out[2], 0.5f);
    const uint8_t none[2] = {0, 0};
    // Seeking to the start rules out the end of the file as the reason for the 0 that follows.
    ASSERT_TRUE(reader.Seek(0));
    EXPECT_EQ(reader.ReadFramesOfChannels(out.data(), 10, none), 0);
    // Both channels over more than one block come out in channel order.
    const uint8_t both[2] = {1, 1};
    std::vector<float> all(2 * frames);
    // No seek stands before this read. It can return all 70000 frames only because the read with
    // no channel selected left the position at 0.
    EXPECT_EQ(reader.ReadFramesOfChannels(all.data(), frames, both), frames);
    EXPECT_EQ(all[2 * 40000], (40000 % 1000) / 32768.0f);

    // Silence: all zeros.
    SWaveShape silent;
    silent.payload.assign(400, 0);
    WriteFile(dir / "silent.wav", MakeWave(silent));
    CAudioFileReader quiet(wxString((dir / "silent.wav").string()));
    // Filled with ones, so that the zeros checked below must have been written by GetMinMax. The
    // 400 payload bytes make 100 frames of four bytes, fewer than the 1000 asked for.
    float z[4] = {1, 1, 1, 1};
    EXPECT_EQ(quiet.GetMinMax(z, 1000), 100);
    for (float v : z)
        EXPECT_EQ(v, 0.0f);
}

TEST(SampleRead, UnsupportedDepthsParseButReadNothing)
{
    // 12-bit PCM in two bytes and 16-bit float: valid headers, no frames read.
    for (auto [format, bits] : {std::pair<uint16_t, uint16_t>{1, 12}, {3, 16}}) {
        SWaveShape s;
        s.format = format;
        s.channels = 1;
        s.bits = bits;
        s.payload.assign(8, 0x11);
        const Bytes bytes = MakeWave(s);
        // MakeWave writes a block align of channels x bits / 8: 1 for 12 bits.
        Bytes fixed = bytes;
        // Byte 32 is the low byte of the block align field: 12 bytes of form header, 8 of chunk
        // header, then 12 bytes into the fmt data. For 16 bits it holds 2 already; for 12 bits the
        // 1 written there would make twice as many frames.
        fixed[32] = 2;
        CWaveFile w(std::make_unique<CMemoryByteSource>(fixed.data(), fixed.size()), "x.wav");
        ASSERT_TRUE(w.IsValid()) << w.GetErrorText();
        // The frame count follows from the header alone, 8 bytes / 2 per frame = 4, so it stays
        // right although neither read can convert the samples.
        EXPECT_EQ(w.GetFrameCount(), 4);
        float f[8];
        int32_t n[8];
        EXPECT_EQ(w.ReadFrames(f, 4), 0);
        EXPECT_EQ(w.ReadIntFrames(n, 4), 0);
    }
    SAiffShape a;
    a.channels = 1;
    a.bits = 12;
    a.frames = 3;
    // A 12-bit AIFF sample takes up two whole bytes, so three mono frames need 6 bytes.
    a.payload.assign(6, 0x11);
    const Bytes aiff = MakeAiff(a);
    CAIFFFile af(std::make_unique<CMemoryByteSource>(aiff.data(), aiff.size()), "x.aif");
    ASSERT_TRUE(af.IsValid()) << af.GetErrorText();
    float f[4];
    EXPECT_EQ(af.ReadFrames(f, 3), 0);
}

// A file of more than two channels is told so, also where its header holds
// the extensible form (as recording tools write it) or a coding the reader
// refuses (mu-law): the channel count comes first. Of one or two channels,
// the extensible form reads and mu-law is refused for its coding.
TEST(AudioFileReader, RefusesMoreThanTwoChannels)
{
    VeskTest::CScratchDir dir;
    const wxString coding = "Audio format was not FormatCode_kPCM or FormatCode_kIEEE_FLOAT which is required.";
    for (uint16_t channels : {1, 2, 3, 6}) {
        SWaveShape w;
        w.channels = channels;
        WriteFile(dir / "multi.wav", MakeWave(w));
        WriteFile(dir / "extensible.wav", MakeExtensibleWave(w, 16, 1));
        // A copy of w, so the channel count stays the same and only the coding and the depth
        // differ.
        SWaveShape muLaw = w;
        muLaw.format = 7;
        muLaw.bits = 8;
        WriteFile(dir / "mulaw.wav", MakeWave(muLaw));
        SAiffShape a;
        a.channels = channels;
        WriteFile(dir / "multi.aif", MakeAiff(a));
        for (const char* name : {"multi.wav", "extensible.wav", "multi.aif"}) {
            SCOPED_TRACE(name);
            CAudioFileReader reader(wxString((dir / name).string()));
            const bool usable = channels <= 2;
            EXPECT_EQ(reader.IsValid(), usable);
            EXPECT_EQ(reader.GetStatus(), usable ? kStatusUsable : kStatusTooManyChannels);
            // A refused file reports 0 channels and 0 frames. The real count can be learned only
            // from the error text, which is why that is compared word for word.
            EXPECT_EQ(reader.GetChannels(), usable ? channels : 0);
            EXPECT_EQ(reader.GetFrameCount(), usable ? 10 : 0);
            if (!usable) {
                EXPECT_EQ(reader.GetErrorText(),
                          wxString::Format(
                              "The file has %d channels; only files of one or two channels can be used.",
                              int(channels)));
                float buffer[64];
                // Calls on a refused reader are allowed and return 0 without needing a check of
                // IsValid first.
                EXPECT_EQ(reader.ReadFrames(buffer, 1), 0);
                EXPECT_EQ(reader.GetMinMax(buffer, 1), 0);
            }
        }
        // mu-law is refused at any of these channel counts; only the reason changes. With 1 or 2
        // channels the coding is named, with 3 or 6 the channel count.
        CAudioFileReader muLawReader(wxString((dir / "mulaw.wav").string()));
        EXPECT_FALSE(muLawReader.IsValid());
        EXPECT_EQ(muLawReader.GetErrorText(),
                  channels <= 2 ? coding
                                : wxString::Format("The file has %d channels; only files of one or two channels "
                                                   "can be used.",
                                                   int(channels)));
    }
}

TEST(SampleRead, ChunkOrderAndTheSoundOffsetFieldDoNotMatter)
{
    // The same three mono 16-bit samples behind different layouts.
    const Bytes samples = {0x00, 0x40, 0x00, 0xC0, 0x01, 0x00};
    const float expected[3] = {0.5f, -0.5f, 1 / 32768.0f};
    std::vector<Bytes> files;
    for (int layout = 0; layout < 3; ++layout) {
        SWaveShape w;
        w.channels = 1;
        w.payload = samples;
        w.listChunkBetween = layout == 1;
        w.dataFirst = layout == 2;
        files.push_back(MakeWave(w));
    }
    for (int layout = 0; layout < 2; ++layout) {
        SAiffShape a;
        a.channels = 1;
        a.frames = 3;
        a.payload = {0x40, 0x00, 0xC0, 0x00, 0x00, 0x01};
        a.ssndFirst = layout == 1;
        Bytes b = MakeAiff(a);
        // Only the layout with COMM first has the field at this place: 12 bytes of form header and
        // 26 of COMM put SSND at 38, and its big-endian offset field at 46 to 49, with the low
        // byte last.
        if (layout == 0)
            b[49] = 0x20; // the SSND offset field says 32: the samples still follow the block size
        files.push_back(b);
    }
    VeskTest::CScratchDir dir;
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        // The first three entries are the WAV layouts and the last two the AIFF ones, so the index
        // decides the extension.
        const auto path = dir / (i < 3 ? "layout.wav" : "layout.aif");
        WriteFile(path, files[i]);
        CAudioFileReader reader(wxString(path.string()));
        ASSERT_TRUE(reader.IsValid()) << reader.GetErrorText();
        float f[3];
        ASSERT_EQ(reader.ReadFrames(f, 3), 3);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(f[k], expected[k]);
    }
}

// 24-bit samples are unpacked in blocks: every count of samples (whole groups
// and a rest of each size, a block's end included), read in pieces of
// several sizes, gives the values assembled byte by byte, in both byte orders.
TEST(SampleRead, TwentyFourBitBlocksMatchBytewiseValues)
{
    VeskTest::CScratchDir dir;
    // A fixed start makes the bytes the same in each run, so a failure can be repeated. The seed
    // carries on from case to case, which gives each combination different data.
    uint32_t seed = 7;
    for (bool aiff : {false, true})
        for (uint16_t channels : {uint16_t(1), uint16_t(2)})
            for (uint32_t frames : {1u, 2u, 3u, 5u, 6u, 7u, 9u, 13u, 40u, 30001u}) {
                SCOPED_TRACE(std::string(aiff ? "aiff " : "wav ") + std::to_string(channels) + " ch, " +
                             std::to_string(frames) + " frames");
                Bytes payload(static_cast<size_t>(frames) * channels * 3);
                // Steps a linear congruential generator, whose unsigned overflow is well defined.
                // The byte is taken from bit 23 upward because the low bits of such a generator
                // repeat after short periods.
                for (uint8_t& b : payload)
                    b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 23);
                std::vector<int32_t> expected;
                for (size_t i = 0; i + 2 < payload.size(); i += 3) {
                    const uint8_t* p = payload.data() + i;
                    // The three bytes go into the top of a 32-bit word so that their sign bit
                    // becomes bit 31. The shift by 8 below then brings the value down and extends
                    // the sign: AIFF bytes 80 00 01 make 0x80000100, which ends as -8388607.
                    const uint32_t u = aiff ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8
                                            : uint32_t(p[2]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 8;
                    expected.push_back(static_cast<int32_t>(u) >> 8);
                }
                Bytes bytes;
                if (aiff) {
                    SAiffShape s;
                    s.channels = channels;
                    s.bits = 24;
                    s.frames = frames;
                    s.payload = payload;
                    bytes = MakeAiff(s);
                } else {
                    SWaveShape s;
                    s.channels = channels;
                    s.bits = 24;
                    s.payload = payload;
                    bytes = MakeWave(s);
                }
                const auto path = dir / (aiff ? "take.aif" : "take.wav");
                WriteFile(path, bytes);
                CAudioFileReader reader(wxString(path.string()));
                ASSERT_TRUE(reader.IsValid()) << reader.GetErrorText();
                // Pieces of one frame and of seven make reads start at places that do not line up
                // with the unpacking groups. 30001 frames in sevens are 4285 full pieces and a
                // last one of 6, hence the std::min in the calls.
                for (int64_t piece : {int64_t(1), int64_t(7), int64_t(frames)}) {
                    std::vector<int32_t> ints(expected.size());
                    std::vector<float> floats(expected.size());
                    ASSERT_TRUE(reader.Seek(0));
                    // Positions count frames but the buffer holds samples, so the target moves on
                    // by at * channels. The reader keeps its own position between pieces.
                    for (int64_t at = 0; at < frames; at += piece)
                        reader.ReadIntFrames(ints.data() + at * channels, std::min<int64_t>(piece, frames - at));
                    // The integer pass ended at the last frame, so the float pass needs a fresh
                    // start.
                    ASSERT_TRUE(reader.Seek(0));
                    for (int64_t at = 0; at < frames; at += piece)
                        reader.ReadFrames(floats.data() + at * channels, std::min<int64_t>(piece, frames - at));
                    EXPECT_EQ(ints, expected) << "pieces of " << piece;
                    // Exact comparison is right here: a 24-bit integer fits the significand of a
                    // float, and scaling by 2^-23 changes only the exponent. The break limits a
                    // broken block to one reported sample per piece size.
                    for (size_t i = 0; i < expected.size(); ++i)
                        if (floats[i] != static_cast<float>(expected[i]) * (1.0f / 8388608.0f)) {
                            ADD_FAILURE() << "float sample " << i << " in pieces of " << piece;
                            break;
                        }
                }
            }
}
