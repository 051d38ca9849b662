// The WAV writer: byte-exact header and appends, sizes rewritten after every
// append, and the file read by other handles while it grows.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "audio_fixtures.h"
#include "kestor/audiofile/audio_file_reader.h"
#include "kestor/audiofile/audio_status.h"
#include "kestor/audiofile/wave_file.h"
#include "test_support.h"

using namespace AudioFixtures;
using namespace Kestor::RIFF;

namespace {

// The 44-byte header of a PCM file as it must be written.
Bytes ExpectedHeader(uint16_t channels, uint16_t bytesPerSample, uint32_t rate, uint32_t dataBytes)
{
    Bytes b;
    PutId(b, "RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 for the form type, 24 for the fmt chunk
    // and 8 for the data header make 36. With 40 data bytes the field holds 76.
    PutLe32(b, 36 + dataBytes);
    PutId(b, "WAVE");
    PutId(b, "fmt ");
    PutLe32(b, 16);
    PutLe16(b, 1);
    PutLe16(b, channels);
    PutLe32(b, rate);
    // Bytes per second, and below it bytes per frame. For 48000 Hz, two channels and two bytes
    // these are 192000 and 4.
    PutLe32(b, rate * channels * bytesPerSample);
    PutLe16(b, static_cast<uint16_t>(channels * bytesPerSample));
    PutLe16(b, static_cast<uint16_t>(bytesPerSample * 8));
    PutId(b, "data");
    PutLe32(b, dataBytes);
    return b;
}

} // namespace

TEST(WaveWrite, HeaderAndTenFramesByteExact)
{
    VeskTest::CScratchDir dir;
    const auto path = dir / "rec.wav";
    // Ten stereo 16-bit frames of 4 bytes. The 40 byte values all differ, even where they wrap at
    // 256, so a shifted or swapped byte shows in the comparison.
    Bytes frames;
    for (int i = 0; i < 40; ++i)
        frames.push_back(static_cast<uint8_t>(i * 7 + 1));
    {
        CWaveFile wave(wxString(path.string()), 2, 2, 48000, CWaveFile::kFormatPCM);
        ASSERT_TRUE(wave.IsValid()) << wave.GetErrorText();
        EXPECT_TRUE(wave.IsWriter());
        EXPECT_EQ(wave.GetStatus(), kStatusUsable);
        EXPECT_EQ(wave.GetErrorText(), "");
        // The constructor alone must put a complete header on disk, readable through another
        // handle while the writer is still open.
        EXPECT_EQ(ReadAll(path), ExpectedHeader(2, 2, 48000, 0));

        // WriteFrames takes a count of frames but returns bytes: 10 frames * 4 = 40.
        EXPECT_EQ(wave.WriteFrames(frames.data(), 10), 40);
        EXPECT_EQ(wave.GetFrameCount(), 10);
    }
    Bytes expected = ExpectedHeader(2, 2, 48000, 40);
    expected.insert(expected.end(), frames.begin(), frames.end());
    const Bytes written = ReadAll(path);
    EXPECT_EQ(written.size(), 84u);
    EXPECT_EQ(Le32At(written, 4), 76u);
    EXPECT_EQ(Le32At(written, 40), 40u);
    EXPECT_EQ(written, expected);

    // Closed without frames: 44 bytes, 36 and 0.
    {
        // Constructed and destroyed at once, so closing must neither add to the header nor change
        // its sizes.
        CWaveFile empty(wxString((dir / "empty.wav").string()), 2, 2, 48000, CWaveFile::kFormatPCM);
    }
    EXPECT_EQ(ReadAll(dir / "empty.wav"), ExpectedHeader(2, 2, 48000, 0));
}

TEST(WaveWrite, SizesAfterEveryAppendAndReadWhileAppending)
{
    VeskTest::CScratchDir dir;
    const wxString path((dir / "grow.wav").string());
    CWaveFile wave(path, 1, 3, 44100, CWaveFile::kFormatPCM); // mono 24-bit: odd block align
    ASSERT_TRUE(wave.IsValid());

    // A reader opened on the empty file sees no frames and stays usable.
    CAudioFileReader early(path);
    // Kept open through all the appends below and checked again at the end.
    ASSERT_TRUE(early.IsValid()) << early.GetErrorText();
    EXPECT_EQ(early.GetFrameCount(), 0);

    std::vector<int32_t> all;
    // Steps of 7919 over 1011 samples run from -4000000 to 3998190. That stays inside the 24-bit
    // range and crosses zero, so both signs are written.
    int32_t next = -4000000;
    std::unique_ptr<CAudioFileReader> middle;
    // The totals after each append are 1, 3, 8, 1008 and 1011 frames, so the data size is odd
    // after the first, second and last.
    for (int64_t count : {1, 2, 5, 1000, 3}) {
        Bytes block;
        for (int64_t i = 0; i < count; ++i, next += 7919) {
            all.push_back(next);
            // The low three bytes of the two's complement value, lowest first, are a 24-bit WAV
            // sample.
            block.push_back(static_cast<uint8_t>(next));
            block.push_back(static_cast<uint8_t>(next >> 8));
            block.push_back(static_cast<uint8_t>(next >> 16));
        }
        ASSERT_EQ(wave.WriteFrames(block.data(), count), count * 3);
        const int64_t frames = static_cast<int64_t>(all.size());
        EXPECT_EQ(wave.GetFrameCount(), frames);

        // The file on disk is complete after every append (odd data: no pad).
        const Bytes disk = ReadAll(dir / "grow.wav");
        // After the first append that is 44 + 3 = 47 bytes, with 39 and 3 in the two size fields.
        ASSERT_EQ(disk.size(), 44u + frames * 3);
        EXPECT_EQ(Le32At(disk, 4), 36u + frames * 3);
        EXPECT_EQ(Le32At(disk, 40), frames * 3);

        // Another handle reads every frame written so far.
        CAudioFileReader reader(path);
        ASSERT_TRUE(reader.IsValid()) << reader.GetErrorText();
        EXPECT_EQ(reader.GetFrameCount(), frames);
        std::vector<int32_t> got(all.size());
        ASSERT_EQ(reader.ReadIntFrames(got.data(), frames), frames);
        EXPECT_EQ(got, all);
        // Reached after the third append, 1 + 2 + 5 frames, with the two largest steps of growth
        // still split around it: 1000 and 3 frames follow.
        if (frames == 8)
            middle = std::make_unique<CAudioFileReader>(path);
    }
    // A reader opened earlier keeps reading the frames it saw, correctly,
    // while the file went on growing.
    ASSERT_TRUE(middle && middle->IsValid());
    EXPECT_EQ(middle->GetFrameCount(), 8);
    std::vector<int32_t> got(8);
    // By now the file holds 1011 frames, yet a request for 100 stops at the 8 counted when this
    // reader was opened.
    ASSERT_EQ(middle->ReadIntFramesAt(0, got.data(), 100), 8);
    EXPECT_EQ(got, std::vector<int32_t>(all.begin(), all.begin() + 8));
    EXPECT_EQ(early.GetFrameCount(), 0);
    int32_t none;
    EXPECT_EQ(early.ReadIntFrames(&none, 1), 0);
}

TEST(WaveWrite, WrittenFormatsReadBack)
{
    VeskTest::CScratchDir dir;
    // Each case is a single frame, so its bytes number channels * bytes, which is also what
    // WriteFrames must return.
    struct SCase {
        int32_t channels;
        int32_t bytes;
        uint16_t format;
        Bytes frame;
        std::vector<float> floats;
    } const cases[] = {
        {1, 1, 1, {0x00}, {-1.0f}},
        {2, 2, 1, {0x00, 0x80, 0x00, 0x40}, {-1.0f, 0.5f}},
        {1, 4, 3, {0x00, 0x00, 0x80, 0x3E}, {0.25f}},
    };
    for (const SCase& c : cases) {
        const wxString path((dir / "fmt.wav").string());
        {
            // The inner scope destroys the writer before the reader opens the file.
            CWaveFile wave(path, c.channels, c.bytes, 96000, c.format);
            ASSERT_TRUE(wave.IsValid());
            ASSERT_EQ(wave.WriteFrames(c.frame.data(), 1), static_cast<int64_t>(c.frame.size()));
        }
        CAudioFileReader reader(path);
        ASSERT_TRUE(reader.IsValid()) << reader.GetErrorText();
        EXPECT_EQ(reader.GetSampleRate(), 96000);
        EXPECT_EQ(reader.GetBitsPerSample(), c.bytes * 8);
        std::vector<float> f(c.floats.size());
        ASSERT_EQ(reader.ReadFrames(f.data(), 1), 1);
        EXPECT_EQ(f, c.floats);
    }
}

TEST(WaveWrite, RefusesWhatItCannotWrite)
{
    VeskTest::CScratchDir dir;
    const wxString path((dir / "bad.wav").string());
    // The cases are no channels, no sample bytes, no rate, samples of 9 bytes, and 40000 channels
    // of 2 bytes. The last would need a block align of 80000, more than the 16-bit header field
    // can hold.
    struct SCase {
        int32_t channels, bytes, rate;
    } const cases[] = {{0, 2, 48000}, {2, 0, 48000}, {2, 2, 0}, {2, 9, 48000}, {40000, 2, 48000}};
    for (const SCase& c : cases) {
        CWaveFile wave(path, c.channels, c.bytes, c.rate, CWaveFile::kFormatPCM);
        EXPECT_FALSE(wave.IsValid());
        EXPECT_EQ(wave.GetStatus(), kStatusNotUsable);
        EXPECT_EQ(wave.WriteFrames("abcd", 1), 0);
    }
    // The folder "none" is not created, so here the open itself fails. That has a status of its
    // own, apart from refused parameters.
    CWaveFile noFolder(wxString((dir / "none" / "x.wav").string()), 2, 2, 48000, CWaveFile::kFormatPCM);
    EXPECT_FALSE(noFolder.IsValid());
    EXPECT_EQ(noFolder.GetStatus(), kStatusCannotOpen);
    EXPECT_FALSE(noFolder.IsOpen());
    EXPECT_TRUE(noFolder.GetErrorText().StartsWith("Could not open file: "));

    // A reader is never a writer.
    CWaveFile good(path, 1, 2, 48000, CWaveFile::kFormatPCM);
    ASSERT_TRUE(good.IsValid());
    EXPECT_TRUE(good.IsOpen());
    CWaveFile reader(path);
    ASSERT_TRUE(reader.IsValid());
    EXPECT_FALSE(reader.IsWriter());
    // "ab" is one whole mono 16-bit frame, so the 0 comes from the object being a reader and not
    // from the amount of data.
    EXPECT_EQ(reader.WriteFrames("ab", 1), 0);
}
