/*
 * Samples one side of a symmetric windowed sinc at 512 points per source frame and sorts the
 * samples into one row of taps per phase. PolyphasePrototype sets the cut-off for a rate, Build
 * fills the rows, and PolyphaseTableFor picks the finished table.
 */
#include "audio/polyphase.h"

#include <cmath>
#include <numbers>

namespace VAudio {

namespace {

// Modified Bessel function of the first kind, order 0.
double BesselI0(double x)
{
    // Each term follows from the last by (x*x/4)/(k*k); for x = 8 they run 1, 16, 64. The loop
    // ends once a term is too small to matter.
    double sum = 1.0;
    double term = 1.0;
    const double q = x * x / 4.0;
    for (int k = 1; k < 200; ++k) {
        term *= q / (static_cast<double>(k) * k);
        sum += term;
        if (term < sum * 1e-17)
            break;
    }
    return sum;
}

SPolyphaseTable Build(double rate)
{
    constexpr int kPoints = SPolyphaseTable::kSpan * SPolyphaseTable::kPhases; // 7680
    std::vector<double> h(kPoints + 1);
    for (int n = 0; n <= kPoints; ++n)
        h[n] = PolyphasePrototype(static_cast<double>(n) / SPolyphaseTable::kPhases, rate);
    SPolyphaseTable table;
    table.prototypeRate = rate;
    table.coefficients.assign(static_cast<size_t>(SPolyphaseTable::kPhases) * SPolyphaseTable::kRow, 0.0f);
    // Taps 14 and 15 are the frames around the position: at phase 256 both read h[256], half a
    // frame away. Phase 0 reads up to h[7680], hence the extra point. Taps 30 and 31 stay zero.
    for (int j = 0; j < SPolyphaseTable::kPhases; ++j) {
        float* row = table.coefficients.data() + j * SPolyphaseTable::kRow;
        for (int m = 0; m <= 14; ++m)
            row[14 - m] = static_cast<float>(h[m * SPolyphaseTable::kPhases + j]);
        for (int k = 0; k <= 14; ++k)
            row[15 + k] = static_cast<float>(h[(k + 1) * SPolyphaseTable::kPhases - j]);
    }
    return table;
}

} // namespace

double KaiserSinc(double t, double cutoff)
{
    const double x = cutoff * t;
    const double sinc = x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
    const double r = t / SPolyphaseTable::kSpan;
    const double w =
        r >= 1.0 ? BesselI0(0.0) / BesselI0(8.0) : BesselI0(8.0 * std::sqrt(1.0 - r * r)) / BesselI0(8.0);
    return cutoff * sinc * w;
}

double PolyphasePrototype(double t, double rate)
{
    // For 44100 Hz this is about 0.828 of the Nyquist frequency.
    return KaiserSinc(t, 2.0 * SPolyphaseTable::kCutoff / rate);
}

const SPolyphaseTable& PolyphaseTableFor(double sourceRate)
{
    // The first call builds all three tables.
    static const SPolyphaseTable t44 = Build(44100.0);
    static const SPolyphaseTable t48 = Build(48000.0);
    static const SPolyphaseTable t96 = Build(96000.0);
    const double r = std::trunc(sourceRate);
    if (r == 48000.0)
        return t48;
    if (r == 96000.0)
        return t96;
    return t44;
}

} // namespace VAudio
