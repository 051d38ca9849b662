/*
 * Filters stereo audio in place, one left/right pair per call, for equaliser bands, cuts, sweeps,
 * offset removal and stereo mixing. The biquad elements share one kernel, Filter, and differ in
 * how they set its coefficients: once in the constructor, or again from Process as the frame
 * number advances. Setting coefficients leaves the sample history alone, so a sweep carries on
 * from the running signal. The history ties each output to the pairs before it, so frames have to
 * arrive in order. The Process methods here leave negative frames untouched.
 */
#include "audio/filter_elements.h"

#include <numbers>
#include <cmath>
#include <complex>

namespace VAudio {

namespace {


// Product formed in double from two floats and rounded to float. The product
// of two floats is exact in double, so this is the float product itself.
inline float Mul(float a, float b)
{
    return a * b;
}

// w0 = 2 pi f / fs with fs rounded to float first, w0 rounded to float.
float Omega(double frequency, double rate)
{
    const float fs = static_cast<float>(rate);
    return static_cast<float>(2.0 * std::numbers::pi * frequency / static_cast<double>(fs));
}

} // namespace

void CBiquadBase::ResetState()
{
    for (auto& channel : m_hist)
        for (float& v : channel)
            v = 0.0f;
}

void CBiquadBase::Process(int frame, float* pair)
{
    if (frame < 0)
        return;
    Filter(pair);
}

// Each channel's history holds the last three inputs in h[0..2] and the last three outputs in
// h[3..5], newest first. The shifts run from the oldest slot up, as the other order would
// overwrite values still needed. After them h[4] and h[5] are the previous two outputs, which the
// feedback terms use.
void CBiquadBase::Filter(float* pair)
{
    for (int c = 0; c < 2; ++c) {
        float* h = m_hist[c];
        h[2] = h[1];
        h[1] = h[0];
        h[5] = h[4];
        h[4] = h[3];
        h[0] = pair[c];
        float y = Mul(m_b0, h[0]);
        y += Mul(m_b1, h[1]);
        y += Mul(m_b2, h[2]);
        y -= Mul(m_a1, h[4]);
        y -= Mul(m_a2, h[5]);
        h[3] = y;
        pair[c] = y;
    }
}

double CBiquadBase::MagnitudeAt(double frequency) const
{
    // H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2) on the unit circle.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * frequency / m_rate);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> num = double(m_b0) + double(m_b1) * z1 + double(m_b2) * z2;
    const std::complex<double> den = 1.0 + double(m_a1) * z1 + double(m_a2) * z2;
    return std::abs(num / den);
}

void CBiquadBase::SetPeaking(double frequency, double gainDb, double q)
{
    const float w0 = Omega(frequency, m_rate);
    // Divided by 40, not 20, because the factor acts twice, in the numerator and inverted in the
    // denominator. For 6 dB, a is about 1.413 and the gain at the centre is a * a, about 1.995. At
    // 0 dB both halves are equal and the signal passes unchanged.
    const double a = std::pow(10.0, gainDb / 40.0);
    const double alpha = static_cast<double>(std::sin(w0)) / (2.0 * q);
    const double cosw = std::cos(w0);
    // Dividing every coefficient by n makes a0 equal to 1, which Filter relies on: it never
    // applies m_a0.
    const double n = 1.0 + alpha / a;
    m_a0 = 1.0f;
    m_b0 = static_cast<float>((1.0 + alpha * a) / n);
    m_b1 = m_a1 = static_cast<float>(-2.0 * cosw / n);
    m_b2 = static_cast<float>((1.0 - alpha * a) / n);
    m_a2 = static_cast<float>((1.0 - alpha / a) / n);
}

// High-pass (sign +1) or low-pass (sign -1) with Q 0.5: the two differ only
// in the sign of cos(w0) in the numerator.
void CBiquadBase::SetCut(double frequency, double sign)
{
    const float w0 = Omega(frequency, m_rate);
    const double alpha = std::sin(w0);
    const double cosw = std::cos(w0);
    const double n = 1.0 + alpha;
    m_a0 = 1.0f;
    m_b0 = m_b2 = static_cast<float>((1.0 + sign * cosw) / (2.0 * n));
    // Works out as -2 * b0 for the high-pass, so the numerator sums to zero and a constant input
    // is blocked, and as +2 * b0 for the low-pass.
    m_b1 = static_cast<float>(-sign * (1.0 + sign * cosw) / n);
    m_a1 = static_cast<float>(-2.0 * cosw / n);
    m_a2 = static_cast<float>((1.0 - alpha) / n);
}

void CBiquadBase::SetHighPass(double frequency)
{
    SetCut(frequency, 1.0);
}

void CBiquadBase::SetLowPass(double frequency)
{
    SetCut(frequency, -1.0);
}

CBand::CBand(double rate, double frequency, double gainDb, double q) : CBiquadBase(rate)
{
    SetPeaking(frequency, gainDb, q);
}

CBandTimeVaryingGain::CBandTimeVaryingGain(double rate, double frequency, double gainDb, double q,
                                           double attackSeconds, double decaySeconds)
    : CBiquadBase(rate), m_frequency(frequency), m_gain(gainDb), m_q(q)
{
    m_attackEnd = static_cast<int>(rate * attackSeconds);
    // Counted from frame 0, not from the end of the attack: at 48000 Hz, 0.01 s and 0.1 s give 480
    // and 5280.
    m_decayEnd = static_cast<int>(rate * decaySeconds + m_attackEnd);
}

double CBandTimeVaryingGain::MagnitudeAt(double frequency) const
{
    // Measured on a fresh band at full gain, since this object's own coefficients depend on the
    // last frame processed.
    return CBand(m_rate, m_frequency, m_gain, m_q).MagnitudeAt(frequency);
}

void CBandTimeVaryingGain::Process(int frame, float* pair)
{
    if (frame < 0 || frame >= m_decayEnd)
        return;
    double g;
    // The gain ramps linearly in dB. With 6 dB, an attack end of 480 and a decay end of 5280,
    // frame 240 gets 3 dB, frame 480 the full 6 and frame 2880 again 3. An empty attack or decay
    // never reaches its division.
    if (frame < m_attackEnd)
        g = (static_cast<float>(frame) / m_attackEnd) * m_gain;
    else
        g = m_gain - (static_cast<float>(frame - m_attackEnd) / (m_decayEnd - m_attackEnd)) * m_gain;
    SetPeaking(m_frequency, g, m_q);
    Filter(pair);
}

CLowCut::CLowCut(double rate, double frequency) : CBiquadBase(rate)
{
    SetHighPass(frequency);
}

CDynamicLowCut::CDynamicLowCut(double rate, double frequency, double glideSeconds)
    : CBiquadBase(rate), m_target(frequency)
{
    m_glide = static_cast<int>(rate * glideSeconds);
    // The cutoff climbs evenly in octaves from 5 Hz: for a target of 80 Hz over 4 frames the step
    // is one octave, giving 10, 20 and 40, then the target itself at frame 4.
    m_octavesPerFrame = m_glide >= 1 && frequency > 0 ? std::log2(frequency / 5.0) / m_glide : 0.0;
    SetHighPass(5.0);
}

void CDynamicLowCut::Process(int frame, float* pair)
{
    if (frame < 0)
        return;
    // Filtering comes first, so a cutoff computed here takes effect from the next frame.
    Filter(pair);
    if (frame > 0 && frame < m_glide)
        SetHighPass(5.0 * std::exp2(frame * m_octavesPerFrame));
    else if (frame == m_glide)
        SetHighPass(m_target);
}

CLowpass::CLowpass(double rate, double frequency) : CBiquadBase(rate)
{
    SetLowPass(frequency);
}

CDynamicLowPass::CDynamicLowPass(double rate, double holdOffSeconds, double initial, double seconds,
                                 double final, double release, int type)
    : CBiquadBase(rate), m_initial(initial), m_final(final)
{
    static const double kShare[4] = {1.0, 0.75, 0.5, 0.25};
    m_holdOff = static_cast<int>(rate * holdOffSeconds);
    m_segment1 = type >= 0 && type < 4 ? static_cast<int>(rate * seconds * kShare[type]) : 0;
    m_segment2 = static_cast<int>(rate * seconds - m_segment1);
    // A segment of no frames has no ratio to step by.
    m_ratio1 =
        initial > final && m_segment1 > 0 && final > 0 ? std::pow(final / initial, 1.0 / m_segment1) : 1.0;
    m_ratio2 =
        final > release && m_segment2 > 0 && release > 0 ? std::pow(release / final, 1.0 / m_segment2) : 1.0;
    m_current = initial;
    SetLowPass(initial);
}

void CDynamicLowPass::Process(int frame, float* pair)
{
    if (frame < 0)
        return;
    Filter(pair);
    const int h = m_holdOff;
    if (frame > h && frame <= h + m_segment1) {
        // Computed from the segment's start instead of the previous cutoff, so rounding does not
        // build up.
        m_current = m_initial * std::pow(m_ratio1, frame - h);
        SetLowPass(m_current);
    } else if (frame > h + m_segment1 && frame <= h + m_segment1 + m_segment2) {
        m_current = m_final * std::pow(m_ratio2, frame - h - m_segment1);
        SetLowPass(m_current);
    }
}

void CStartDCRemover::Process(int frame, float* pair)
{
    if (frame < 0 || frame > 10999)
        return;
    // The first pair is taken as the offset. It is subtracted whole at frame 0, which becomes
    // silent, and then ever less: an offset of 0.11 has shrunk to 0.055 by frame 5500.
    if (frame == 0) {
        m_offset[0] = pair[0];
        m_offset[1] = pair[1];
    }
    for (int c = 0; c < 2; ++c) {
        const float step = static_cast<float>(m_offset[c] / 11000.0f);
        pair[c] -= m_offset[c] - static_cast<float>(step * frame);
    }
}

void CStereoImaging::Process(int frame, float* pair)
{
    if (frame < 0)
        return;
    // Both inputs are copied first, because the right output still needs the left sample that
    // pair[0] loses.
    const double l = pair[0];
    const double r = pair[1];
    pair[0] = static_cast<float>(l * m_l + r * m_r2l);
    pair[1] = static_cast<float>(l * m_l2r + r * m_r);
}

} // namespace VAudio
