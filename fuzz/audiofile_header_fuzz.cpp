// Feeds arbitrary bytes to the whole WAV and AIFF readers: header parsing,
// then every read the program makes (floats, integers, a selected channel,
// min/max, seeks) over the frames the header reports.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "kestor/audiofile/aiff_file.h"
#include "kestor/audiofile/byte_source.h"
#include "kestor/audiofile/wave_file.h"

namespace {

template <class TReader> void ReadEverything(TReader& reader, int32_t channels)
{
    if (!reader.IsValid() || channels <= 0)
        return;
    const int64_t frames = reader.GetFrameCount();
    constexpr int64_t kBlock = 64;
    std::vector<float> f(static_cast<size_t>(kBlock * channels));
    std::vector<int32_t> n(f.size());
    std::vector<uint8_t> flags(static_cast<size_t>(channels), 0);
    flags.back() = 1;
    std::vector<float> minMax(static_cast<size_t>(2 * channels));
    // Bounded work per input: at most a few thousand frames.
    const int64_t limit = frames < 4096 ? frames : 4096;
    for (int64_t at = 0; at < limit; at += kBlock) {
        reader.SeekFrame(at);
        reader.ReadFrames(f.data(), kBlock);
        reader.SeekFrame(at);
        reader.ReadIntFrames(n.data(), kBlock);
        reader.SeekFrame(at);
        reader.ReadFramesOfChannels(f.data(), kBlock, flags.data());
    }
    reader.SeekFrame(0);
    reader.GetMinMax(minMax.data(), limit + 1);
    reader.SeekFrame(frames);
    reader.ReadFrames(f.data(), kBlock);
    reader.SeekFrame(frames + 1);
    reader.SeekFrame(-1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so the sanitizer sees any read beyond the input.
    std::vector<uint8_t> bytes(data, data + size);
    using namespace Kestor::RIFF;
    CWaveFile wave(std::make_unique<CMemoryByteSource>(bytes.data(), bytes.size()), "fuzz.wav");
    (void)wave.GetErrorText();
    ReadEverything(wave, wave.GetChannels());
    CAIFFFile aiff(std::make_unique<CMemoryByteSource>(bytes.data(), bytes.size()), "fuzz.aif");
    (void)aiff.GetBytesPerFrame();
    ReadEverything(aiff, aiff.GetChannels());
    return 0;
}
