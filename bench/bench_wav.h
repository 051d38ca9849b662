// WAV files written for the benchmarks: a stereo 32-bit float file of given
// samples, and a long 24-bit stereo file that is mostly a hole on the disk.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace VeskBench {

// The n low bytes of v, least significant first.
inline void PutLE(std::ofstream& f, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i)
        f.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The 44 bytes before the frames of a stereo file: format 1 (integers) or 3 (floats).
inline void PutStereoWavHeader(std::ofstream& f, int format, int bits, int rate, uint64_t dataBytes)
{
    const int frameBytes = 2 * bits / 8;
    f.write("RIFF", 4);
    PutLE(f, static_cast<uint32_t>(36 + dataBytes), 4);
    f.write("WAVEfmt ", 8);
    PutLE(f, 16, 4);
    PutLE(f, format, 2);
    PutLE(f, 2, 2);
    PutLE(f, rate, 4);
    PutLE(f, rate * frameBytes, 4);
    PutLE(f, frameBytes, 2);
    PutLE(f, bits, 2);
    f.write("data", 4);
    PutLE(f, static_cast<uint32_t>(dataBytes), 4);
}

inline void WriteFloatWav(const std::string& path, int rate, const std::vector<float>& s)
{
    std::ofstream f(path, std::ios::binary);
    const uint32_t bytes = static_cast<uint32_t>(s.size() * 4);
    PutStereoWavHeader(f, 3, 32, rate, bytes);
    f.write(reinterpret_cast<const char*>(s.data()), bytes);
}

// 24-bit stereo frames filling `dataBytes` bytes (a multiple of 6): ten
// seconds of a 440 Hz tone at half scale, then a hole, so that the disk holds
// a few megabytes however long the file.
inline void WriteSparse24BitWav(const std::string& path, uint64_t dataBytes, int rate)
{
    {
        std::ofstream f(path, std::ios::binary);
        PutStereoWavHeader(f, 1, 24, rate, dataBytes);
        for (int i = 0; i < 10 * rate; ++i) {
            const auto v = static_cast<int32_t>(std::lround(0.5 * 8388607.0 * std::sin(2 * M_PI * 440.0 * i / rate)));
            PutLE(f, static_cast<uint32_t>(v), 3);
            PutLE(f, static_cast<uint32_t>(v), 3);
        }
    }
    std::filesystem::resize_file(path, 44 + dataBytes);
}

} // namespace VeskBench
