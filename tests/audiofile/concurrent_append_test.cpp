// A recording written on one thread while another opens and reads it over and
// over: every open sees a complete WAV file whose frames are all correct.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "kestor/audiofile/audio_file_reader.h"
#include "kestor/audiofile/wave_file.h"
#include "test_support.h"

using Kestor::RIFF::CWaveFile;

namespace {

// The sample of frame f, channel c: every frame is recognisable.
int16_t SampleOf(int64_t frame, int channel)
{
    return static_cast<int16_t>((frame * 7 + channel * 3001) % 30011 - 15000);
}

} // namespace

TEST(ConcurrentAppend, EveryOpenSeesACompleteFileWithCorrectFrames)
{
    VeskTest::CScratchDir dir;
    const wxString path((dir / "rec.wav").string());
    constexpr int kBlocks = 400;
    constexpr int64_t kFramesPerBlock = 37;
    auto wave = std::make_unique<CWaveFile>(path, 2, 2, 48000, CWaveFile::kFormatPCM);
    ASSERT_TRUE(wave->IsValid());

    std::atomic<bool> done{false};
    std::thread writer([&] {
        std::vector<int16_t> block(kFramesPerBlock * 2);
        for (int b = 0; b < kBlocks; ++b) {
            for (int64_t f = 0; f < kFramesPerBlock; ++f)
                for (int c = 0; c < 2; ++c)
                    block[f * 2 + c] = SampleOf(b * kFramesPerBlock + f, c);
            wave->WriteFrames(block.data(), kFramesPerBlock);
        }
        done = true;
    });

    int64_t last = 0;
    int opens = 0;
    std::vector<int32_t> frames;
    bool finished = false;
    while (!finished) {
        finished = done.load();
        CAudioFileReader reader(path);
        ASSERT_TRUE(reader.IsValid()) << reader.GetErrorText();
        const int64_t count = reader.GetFrameCount();
        ASSERT_GE(count, last); // never shrinks
        last = count;
        frames.assign(static_cast<size_t>(count * 2), 0);
        ASSERT_EQ(reader.ReadIntFrames(frames.data(), count), count);
        for (int64_t f = 0; f < count; ++f)
            for (int c = 0; c < 2; ++c)
                ASSERT_EQ(frames[f * 2 + c], SampleOf(f, c)) << "frame " << f << " of " << count;
        ++opens;
    }
    writer.join();
    EXPECT_EQ(last, kBlocks * kFramesPerBlock);
    EXPECT_GT(opens, 0);
}
