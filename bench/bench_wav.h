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

inline void WriteFloatWav(const std::string& path, int rate, const std::vector<float>& s)
{
    std::ofstream f(path, std::ios::binary);
    auto le = [&f](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            f.put(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const uint32_t bytes = static_cast<uint32_t>(s.size() * 4);
    f.write("RIFF", 4);
    le(36 + bytes, 4);
    f.write("WAVEfmt ", 8);
    le(16, 4);
    le(3, 2);
    le(2, 2);
    le(rate, 4);
    le(rate * 8, 4);
    le(8, 2);
    le(32, 2);
    f.write("data", 4);
    le(bytes, 4);
    f.write(reinterpret_cast<const char*>(s.data()), bytes);
}

// 24-bit stereo frames filling `dataBytes` bytes (a multiple of 6): ten
// seconds of a 440 Hz tone at half scale, then a hole, so that the disk holds
// a few megabytes however long the file.
inline void WriteSparse24BitWav(const std::string& path, uint64_t dataBytes, int rate)
{
    {
        std::ofstream f(path, std::ios::binary);
        auto le = [&f](uint32_t v, int n) {
            for (int i = 0; i < n; ++i)
                f.put(static_cast<char>((v >> (8 * i)) & 0xFF));
        };
        f.write("RIFF", 4);
        le(static_cast<uint32_t>(36 + dataBytes), 4);
        f.write("WAVEfmt ", 8);
        le(16, 4);
        le(1, 2);
        le(2, 2);
        le(rate, 4);
        le(rate * 6, 4);
        le(6, 2);
        le(24, 2);
        f.write("data", 4);
        le(static_cast<uint32_t>(dataBytes), 4);
        for (int i = 0; i < 10 * rate; ++i) {
            const auto v = static_cast<int32_t>(std::lround(0.5 * 8388607.0 * std::sin(2 * M_PI * 440.0 * i / rate)));
            le(static_cast<uint32_t>(v), 3);
            le(static_cast<uint32_t>(v), 3);
        }
    }
    std::filesystem::resize_file(path, 44 + dataBytes);
}

} // namespace VeskBench
