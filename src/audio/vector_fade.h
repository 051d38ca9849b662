// Last stage of a stroke's chain: a short ramp at the start point, the
// fade-in, the fade-out before the stop point with silence after it, and the
// loop with its cross-fade. Works in output frames; source positions and
// lengths are converted by the resampler.
//
// The stage keeps the frames of its cross-fade only: every other frame is
// the equaliser's frame times its gain, worked out again when it is read (the
// same value each time: the equaliser's frames change only when the fade's
// held range is reset with them). Its primary cache therefore only follows
// the held range, so that fills ask the equaliser exactly what a stage that
// kept every frame would ask; a cross-fade frame keeps the value it got when
// it was filled, its partner as the equaliser held it then.
#pragma once

#include "audio/vector_base.h"

#include <vector>

namespace VAudio {

class CVectorEqualizer;

class CVectorFade : public CVectorBase {
public:
    CVectorFade(CVectorEqualizer* equalizer, const char* owner);
    CVectorFade(const CVectorFade& other) = default;

    int ApplyRenderSettings(const SRenderSettings& settings) override;
    int ReadParams(const Project::CProject& project, const Project::CSyncDescriptor& changes,
                   int strokeId) override;
    bool Reserve(const int range[2]) override;
    void Fill(const int range[2]) override;
    void Truncate(const int range[2]) override;
    void Reset() override;
    int GetCacheBytes() const override;
    // The frames [from, to) after a Fill of that range, as interleaved
    // values: both channels (channel -1), or channel 0 or 1 alone.
    void ReadFrames(int from, int to, int channel, float* out) const;

    // How frame i is shaped: by one factor, or in the cross-fade by the
    // gains of the frame and of its partner, then the ramp and fade-in.
    struct SGain {
        bool crossFade = false;
        double factor = 1.0; // without cross-fade: cur x factor
        double out = 1.0;    // in the cross-fade: (cur x out + partner x in) x ramp
        double in = 0.0;
        double ramp = 1.0;
    };
    SGain GainOf(int i) const;
    static float Apply(const SGain& g, float cur, float partner, bool hasPartner);
    // The value frame i gets, given its frame and its cross-fade partner.
    float Gain(int i, float cur, float partner, bool hasPartner) const
    {
        return Apply(GainOf(i), cur, partner, hasPartner);
    }

    // Output-frame positions.
    int GetBeginFrame() const { return m_pos.begin; }
    int GetStartSecondaryFrame() const { return m_pos.startSecondary; }
    int GetEndFrame() const { return m_pos.end; }
    int GetStopFrame() const { return m_pos.stop; }
    int GetLoopStartFrame() const { return m_pos.loopStart; }
    int GetLoopEndFrame() const { return m_pos.loopEnd; }
    int GetFullLoopEndFrame() const { return m_pos.fullLoopEnd; }
    int GetLoopLengthFrames() const { return m_pos.loopLength; }
    int GetFullLoopLengthFrames() const { return m_pos.fullLoopLength; }
    int GetLoopXFadeFrames() const { return m_pos.xfadeLength; }
    int GetFadeInFrames() const { return m_pos.fadeInLength; }
    int GetFadeOutStartFrame() const { return m_pos.fadeOutStart; }
    int GetPlayEndFrame() const { return m_pos.playEnd; }
    int GetStartRampFrames() const { return m_pos.startRamp; }
    bool IsLoopActive() const { return m_pos.loopActive; }
    bool IsFadeInActive() const { return m_pos.fadeInActive; }
    bool IsStopFadeActive() const { return m_pos.stopFadeActive; }
    bool IsCrossFadeActive() const { return m_pos.xfadeActive; }
    int GetCrossFadeMode() const { return m_xfadeMode; }
    double GetCrossFadeSourceLength() const { return m_xfadeLength; }
    // The frames of the secondary cache that serve the cross-fade of [s, e).
    void PartnerRange(int s, int e, int out[2]) const;

protected:
    void Compute(CFrameCache& cache, int c, int d) override;

private:
    struct SPositions {
        int begin = 0, startSecondary = 0, end = 0, stop = 0, loopStart = 0, loopEnd = 0, fullLoopEnd = 0;
        int fadeOutStart = 0, loopLength = 0, fullLoopLength = 0, xfadeLength = 0, fadeInLength = 0;
        int playEnd = 0, startRamp = 0;
        bool loopActive = false, fadeInActive = false, stopFadeActive = false, xfadeActive = false;
        bool loopStartSide = false, loopEndSide = false, startRampOn = true;
    };
    void ComputePositions();
    CVectorEqualizer* Equalizer() const;
    // The value of frame i's channels when it is not a cross-fade frame, by
    // its gain; silent when the equaliser does not hold it.
    void PlainFrame(int i, const SGain& g, bool held, float* out) const;
    bool SourceHolds(int from, int to) const;

    bool m_loopEnabled = false;
    bool m_shortLoop = false;
    double m_begin = 0, m_startSecondary = 0, m_end = 0, m_stop = 0, m_loopStart = 0;
    double m_loopLength = 0;
    int m_xfadeMode = 0;
    double m_xfadeLength = 0, m_fadeInLength = 0, m_fadeOutLength = 0, m_startRampLength = 0;
    SPositions m_pos;
    // The stroke's values have been read once (the positions stand for them).
    bool m_read = false;
    SRenderSettings m_settings;
    // The cross-fade frames computed: frames [m_zoneFirst, m_zoneFirst + n) as pairs.
    std::vector<float> m_zone;
    int m_zoneFirst = 0;
};

} // namespace VAudio
