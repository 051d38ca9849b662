// Small per-frame processors of the equaliser chain. Each works in place on
// one stereo frame and knows the frame's number (0 = the stroke's start
// point); a negative frame number leaves frame and state untouched.
#pragma once

#include <memory>

namespace VAudio {

class CElement {
public:
    virtual ~CElement() = default;
    virtual std::unique_ptr<CElement> Clone() const = 0;
    // Forgets the filter history.
    virtual void ResetState() {}
    virtual void Process(int frame, float* pair) = 0;
};

// Stereo biquad in direct form I. Products are rounded to float, sums are float.
class CBiquadBase : public CElement {
public:
    explicit CBiquadBase(double rate) : m_rate(rate) {}
    void ResetState() override;
    void Process(int frame, float* pair) override;

    double GetRate() const { return m_rate; }
    float A0() const { return m_a0; }
    float A1() const { return m_a1; }
    float A2() const { return m_a2; }
    float B0() const { return m_b0; }
    float B1() const { return m_b1; }
    float B2() const { return m_b2; }

    // |H| at the frequency, from the coefficients the filter runs with.
    virtual double MagnitudeAt(double frequency) const;

    // Coefficient formulas of the peaking, high-pass (Q 0.5) and low-pass (Q 0.5) filters.
    void SetPeaking(double frequency, double gainDb, double q);
    void SetHighPass(double frequency);
    void SetLowPass(double frequency);

protected:
    void Filter(float* pair);
    void SetCut(double frequency, double sign);

    double m_rate;
    float m_a0 = 0, m_a1 = 0, m_a2 = 0, m_b0 = 0, m_b1 = 0, m_b2 = 0;
    // Per channel: x[n], x[n-1], x[n-2], y[n], y[n-1], y[n-2].
    float m_hist[2][6] = {};
};

class CBand : public CBiquadBase {
public:
    CBand(double rate, double frequency, double gainDb, double q);
    std::unique_ptr<CElement> Clone() const override { return std::make_unique<CBand>(*this); }
};

// A peaking band whose gain ramps from 0 up to the gain by the attack end and
// back to 0 by the decay end; from the decay end on it passes frames unchanged.
class CBandTimeVaryingGain : public CBiquadBase {
public:
    CBandTimeVaryingGain(double rate, double frequency, double gainDb, double q, double attackSeconds,
                         double decaySeconds);
    std::unique_ptr<CElement> Clone() const override { return std::make_unique<CBandTimeVaryingGain>(*this); }
    void Process(int frame, float* pair) override;
    int GetAttackEnd() const { return m_attackEnd; }
    int GetDecayEnd() const { return m_decayEnd; }
    // At the full gain, which the band reaches at the attack end.
    double MagnitudeAt(double frequency) const override;

private:
    double m_frequency, m_gain, m_q;
    int m_attackEnd, m_decayEnd;
};

class CLowCut : public CBiquadBase {
public:
    CLowCut(double rate, double frequency);
    std::unique_ptr<CElement> Clone() const override { return std::make_unique<CLowCut>(*this); }
};

// High-pass whose cut-off glides from 5 Hz up to the target.
class CDynamicLowCut : public CBiquadBase {
public:
    CDynamicLowCut(double rate, double frequency, double glideSeconds);
    std::unique_ptr<CElement> Clone() const override { return std::make_unique<CDynamicLowCut>(*this); }
    void Process(int frame, float* pair) override;

private:
    double m_target;
    int m_glide;
    double m_octavesPerFrame;
};

class CLowpass : public CBiquadBase {
public:
    CLowpass(double rate, double frequency);
    std::unique_ptr<CElement> Clone() const override { return std::make_unique<CLowpass>(*this); }
};

// Low-pass swept geometrically in two segments after a hold-off.
class CDynamicLowPass : public CBiquadBase {
public:
    CDynamicLowPass(double rate, double holdOffSeconds, double initial, double seconds, double final,
                    double release, int type);
    std::unique_ptr<CElement> Clone() const override { return std::make_unique<CDynamicLowPass>(*this); }
    void Process(int frame, float* pair) override;
    double GetCurrentFrequency() const { return m_current; }

private:
    double m_initial, m_final;
    int m_holdOff, m_segment1, m_segment2;
    double m_ratio1, m_ratio2;
    double m_current;
};

// Removes the offset of the first frame, the correction falling linearly to 0
// over 11000 frames.
class CStartDCRemover : public CElement {
public:
    std::unique_ptr<CElement> Clone() const override { return std::make_unique<CStartDCRemover>(*this); }
    void Process(int frame, float* pair) override;

private:
    float m_offset[2] = {};
};

// left' = left L + right R2L; right' = left L2R + right R.
class CStereoImaging : public CElement {
public:
    CStereoImaging(double l, double r2l, double l2r, double r) : m_l(l), m_r2l(r2l), m_l2r(l2r), m_r(r) {}
    std::unique_ptr<CElement> Clone() const override { return std::make_unique<CStereoImaging>(*this); }
    void Process(int frame, float* pair) override;

private:
    double m_l, m_r2l, m_l2r, m_r;
};

} // namespace VAudio
