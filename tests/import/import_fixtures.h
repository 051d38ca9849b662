// Audio files written by the import tests: WAV and AIFF files of given
// samples, extra chunks after the sample data, and recordings of plucked
// notes over a noise floor.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../audiofile/audio_fixtures.h"

namespace ImportFixtures {

using AudioFixtures::Bytes;

// Full-scale integer of a sample in -1..1 at a bit depth, clamped.
inline int32_t ToInt(float x, int bits)
{
    const double scale = std::ldexp(1.0, bits - 1);
    const double v = std::nearbyint(static_cast<double>(x) * scale);
    return static_cast<int32_t>(std::clamp(v, -scale, scale - 1));
}

inline std::vector<int32_t> ToInts(const std::vector<float>& samples, int bits)
{
    std::vector<int32_t> ints(samples.size());
    std::transform(samples.begin(), samples.end(), ints.begin(), [bits](float x) { return ToInt(x, bits); });
    return ints;
}

// PCM bytes, little-endian (WAV) or big-endian (AIFF); 8-bit WAV is unsigned.
inline Bytes PcmBytes(const std::vector<int32_t>& samples, int bits, bool bigEndian)
{
    const int bytes = bits / 8;
    Bytes out;
    out.reserve(samples.size() * static_cast<size_t>(bytes));
    for (int32_t s : samples) {
        uint32_t u = static_cast<uint32_t>(s);
        if (bits == 8 && !bigEndian)
            u = static_cast<uint32_t>(s + 128);
        for (int i = 0; i < bytes; ++i) {
            const int shift = bigEndian ? 8 * (bytes - 1 - i) : 8 * i;
            out.push_back(static_cast<uint8_t>((u >> shift) & 0xFF));
        }
    }
    return out;
}

// A chunk to put after the sample data of a WAV file.
struct SChunk {
    std::string id; // four characters
    Bytes data;
};

inline Bytes MakeWav(int rate, int channels, int bits, const std::vector<int32_t>& samples,
                     const std::vector<SChunk>& after = {})
{
    AudioFixtures::SWaveShape shape;
    shape.channels = static_cast<uint16_t>(channels);
    shape.rate = static_cast<uint32_t>(rate);
    shape.bits = static_cast<uint16_t>(bits);
    shape.payload = PcmBytes(samples, bits, false);
    shape.frames = static_cast<uint32_t>(samples.size() / static_cast<size_t>(channels));
    Bytes file = AudioFixtures::MakeWave(shape); // no samples: frames 0, an empty data chunk
    for (const SChunk& c : after) {
        AudioFixtures::PutId(file, c.id.c_str());
        AudioFixtures::PutLe32(file, static_cast<uint32_t>(c.data.size()));
        file.insert(file.end(), c.data.begin(), c.data.end());
        if (c.data.size() & 1)
            file.push_back(0);
    }
    const uint32_t riffSize = static_cast<uint32_t>(file.size() - 8);
    for (int i = 0; i < 4; ++i)
        file[4 + static_cast<size_t>(i)] = static_cast<uint8_t>((riffSize >> (8 * i)) & 0xFF);
    return file;
}

inline void WriteWavInts(const std::filesystem::path& path, int rate, int channels, int bits,
                         const std::vector<int32_t>& samples, const std::vector<SChunk>& after = {})
{
    AudioFixtures::WriteFile(path, MakeWav(rate, channels, bits, samples, after));
}

inline void WriteWav(const std::filesystem::path& path, int rate, int channels, int bits,
                     const std::vector<float>& samples, const std::vector<SChunk>& after = {})
{
    WriteWavInts(path, rate, channels, bits, ToInts(samples, bits), after);
}

inline void WriteAiff(const std::filesystem::path& path, int rate, int channels, int bits,
                      const std::vector<float>& samples)
{
    AudioFixtures::SAiffShape shape;
    shape.channels = static_cast<uint16_t>(channels);
    shape.rate = static_cast<uint32_t>(rate);
    shape.bits = static_cast<uint16_t>(bits);
    shape.frames = static_cast<uint32_t>(samples.size() / static_cast<size_t>(channels));
    shape.payload = PcmBytes(ToInts(samples, bits), bits, true);
    AudioFixtures::WriteFile(path, AudioFixtures::MakeAiff(shape));
}

// A small deterministic generator of noise in -1..1.
class CNoise {
public:
    explicit CNoise(uint32_t seed = 12345) : m_state(seed) {}
    float Next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<int32_t>(m_state)) / 2147483648.0f;
    }

private:
    uint32_t m_state;
};

// A recording of plucked notes: a gap of noise, then each note (a decaying
// sine) followed by a gap. Noise of the given peak level in dB lies under
// everything. attacks receives each note's first frame.
struct SPlucks {
    int rate = 48000;
    int channels = 2;
    int count = 4;
    double noteSeconds = 2.0;
    double gapSeconds = 0.5;
    double amplitude = 0.8;
    double decaySeconds = 0.2; // time constant of the exponential decay
    double noiseDb = -70.0;
    double firstHz = 220.0;
};

inline std::vector<float> MakePlucks(const SPlucks& p, std::vector<int64_t>* attacks = nullptr)
{
    const int64_t gap = static_cast<int64_t>(p.gapSeconds * p.rate);
    const int64_t note = static_cast<int64_t>(p.noteSeconds * p.rate);
    const int64_t frames = gap + p.count * (note + gap);
    std::vector<float> out(static_cast<size_t>(frames * p.channels));
    CNoise noise;
    const double noisePeak = std::pow(10.0, p.noiseDb / 20.0);
    for (int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < p.channels; ++c)
            out[static_cast<size_t>(f * p.channels + c)] = static_cast<float>(noisePeak * noise.Next());
    for (int k = 0; k < p.count; ++k) {
        const int64_t attack = gap + k * (note + gap);
        if (attacks)
            attacks->push_back(attack);
        const double hz = p.firstHz * std::pow(2.0, k / 12.0);
        for (int64_t i = 0; i < note; ++i) {
            const double t = static_cast<double>(i) / p.rate;
            const double v = p.amplitude * std::exp(-t / p.decaySeconds) * std::sin(2 * M_PI * hz * t + 0.5);
            for (int c = 0; c < p.channels; ++c)
                out[static_cast<size_t>((attack + i) * p.channels + c)] += static_cast<float>(v);
        }
    }
    return out;
}

// Seconds after the attack at which a pluck has decayed to a level in dB.
inline double DecayTime(const SPlucks& p, double db)
{
    return p.decaySeconds * std::log(p.amplitude / std::pow(10.0, db / 20.0));
}

} // namespace ImportFixtures
