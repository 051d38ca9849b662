// Test tones of a known fundamental: sine, band-limited sawtooth, a plucked
// string whose upper harmonics die away faster, and a tone without its
// fundamental. Shared by the pitch tests and the pitch benchmark.
#pragma once

#include <cmath>
#include <string>
#include <vector>

namespace PitchTones {

enum class EWave { kSine, kSaw, kPluck, kMissingFundamental };

inline const char* WaveName(EWave wave)
{
    switch (wave) {
    case EWave::kSine:
        return "sine";
    case EWave::kSaw:
        return "saw";
    case EWave::kPluck:
        return "pluck";
    case EWave::kMissingFundamental:
        return "missing-fundamental";
    }
    return "?";
}

inline double KeyFrequency(int key)
{
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

// frames of the tone at amplitude 0.5 (peak below 1), harmonics below 0.45 x rate.
inline std::vector<float> Tone(EWave wave, double frequency, double rate, int frames)
{
    constexpr double kPi = 3.14159265358979323846;
    std::vector<double> acc(static_cast<size_t>(frames), 0.0);
    const int maxHarmonic = wave == EWave::kSine ? 1 : 40;
    double norm = 0.0;
    for (int k = 1; k <= maxHarmonic && k * frequency < 0.45 * rate; ++k) {
        double amp = 0.0;
        double decay = 0.0; // per second
        switch (wave) {
        case EWave::kSine:
            amp = 1.0;
            break;
        case EWave::kSaw:
            amp = 1.0 / k;
            break;
        case EWave::kPluck:
            amp = 1.0 / k;
            decay = 1.5 + 0.6 * k;
            break;
        case EWave::kMissingFundamental:
            amp = k >= 2 && k <= 6 ? 1.0 : 0.0;
            break;
        }
        if (amp == 0.0)
            continue;
        norm += amp;
        const double step = 2.0 * kPi * k * frequency / rate;
        const double fall = std::exp(-decay / rate);
        double g = amp;
        for (int i = 0; i < frames; ++i) {
            acc[static_cast<size_t>(i)] += g * std::sin(step * i + 0.3 * k);
            g *= fall;
        }
    }
    std::vector<float> out(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        out[static_cast<size_t>(i)] =
            norm > 0 ? static_cast<float>(0.5 * acc[static_cast<size_t>(i)] / norm) : 0.0f;
    return out;
}

inline double Cents(double estimated, double truth)
{
    return estimated > 0 && truth > 0 ? 1200.0 * std::log2(estimated / truth) : 1e9;
}

} // namespace PitchTones
