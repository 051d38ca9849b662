// Recordings for programs that show or measure the editor on a made-up
// project (the widget gallery, the benchmarks): a decaying tone written as
// a 16-bit mono WAV file at 48 kHz (or the rate given).
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "kestor/audiofile/wave_file.h"

namespace VeskTest {

inline void WriteDecayingTone(const wxString& path, double peak, double frequency, double seconds,
                              int rate = 48000)
{
    Kestor::RIFF::CWaveFile file(path, 1, 2, rate, Kestor::RIFF::CWaveFile::kFormatPCM);
    std::vector<int16_t> samples(static_cast<size_t>(rate * seconds));
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        samples[i] = static_cast<int16_t>(32767 * peak * std::exp(-2 * t) * std::sin(2 * M_PI * frequency * t));
    }
    file.WriteFrames(samples.data(), static_cast<int64_t>(samples.size()));
}

} // namespace VeskTest
