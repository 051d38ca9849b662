// Feeds arbitrary bytes to the WAV and AIFF header parsers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "kestor/audiofile/aiff_file.h"
#include "kestor/audiofile/byte_source.h"
#include "kestor/audiofile/wave_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so the sanitizer sees any read beyond the input.
    std::vector<uint8_t> bytes(data, data + size);
    using namespace Kestor::RIFF;
    CWaveFile wave(std::make_unique<CMemoryByteSource>(bytes.data(), bytes.size()), "fuzz.wav");
    if (wave.IsValid())
        (void)wave.GetFrameCount();
    CAIFFFile aiff(std::make_unique<CMemoryByteSource>(bytes.data(), bytes.size()), "fuzz.aif");
    if (aiff.IsValid())
        (void)aiff.GetBytesPerFrame();
    return 0;
}
