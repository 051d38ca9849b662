// Polyphase interpolation tables of the resampler: a windowed-sinc prototype
// (Kaiser window, beta 8, 15 source frames on each side, cut-off 18251.79 Hz)
// in 512 phases of 30 taps, stored in rows of 32. One table per prototype
// rate (44100, 48000, 96000 Hz), built once and shared read-only.
#pragma once

#include <vector>

namespace VAudio {

struct SPolyphaseTable {
    static constexpr int kPhases = 512;
    static constexpr int kTaps = 30;
    static constexpr int kRow = 32;
    static constexpr int kSpan = 15; // source frames on each side
    static constexpr double kCutoff = 18251.79;

    int phases = kPhases;
    int taps = kTaps;
    double prototypeRate = 0.0;
    std::vector<float> coefficients; // phases x kRow

    const float* Row(int phase) const { return coefficients.data() + phase * kRow; }
};

// cutoff x sinc(cutoff x t) under a Kaiser window (beta 8, half-width 15),
// t in source frames (0 <= t <= 15), cutoff a fraction of the Nyquist frequency.
double KaiserSinc(double t, double cutoff);
// The prototype h(t), t in source frames (0 <= t <= 15), for a prototype rate.
double PolyphasePrototype(double t, double prototypeRate);
// The table for a source rate: 48000 and 96000 Hz have their own, every other rate the 44100-Hz one.
const SPolyphaseTable& PolyphaseTableFor(double sourceRate);

} // namespace VAudio
