// A stereo 32-bit float WAV file written for the benchmarks' strokes.
#pragma once

#include <cstdint>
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

} // namespace VeskBench
