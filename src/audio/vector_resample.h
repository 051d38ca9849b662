// Second stage of a stroke's chain: resamples the source frames to the output
// rate (the instrument rate, the source rate or 32 x the source rate) with a
// polyphase windowed-sinc interpolator. Output frame i lies at source
// position start + i x ratio, so frame 0 is the stroke's start point.
#pragma once

#include "audio/polyphase.h"
#include "audio/vector_base.h"

namespace VAudio {

class CVectorMedia;

class CVectorResample : public CVectorBase {
public:
    CVectorResample(CVectorMedia* media, const char* owner);
    CVectorResample(const CVectorResample& other) = default;

    double GetOutputRate() const override;
    int ApplyRenderSettings(const SRenderSettings& settings) override;
    int ReadParams(const Project::CProject& project, const Project::CSyncDescriptor& changes,
                   int strokeId) override;
    bool Reserve(const int range[2]) override;
    // The frames are passed on as soon as the stage after this one has copied
    // them: a reader's release gives their memory back.
    void Release() override;
    double ToSourcePosition(int frame) const override;
    int ToFrame(double sourcePosition) const override;
    double ToSourceLength(int frames) const override;
    int ToOutputLength(double sourceFrames) const override;

    double GetRatio() const { return m_ratio; }
    double GetStart() const { return m_start; }
    const SPolyphaseTable& GetTable() const { return *m_table; }

protected:
    void Compute(CFrameCache& cache, int c, int d) override;

private:
    CVectorMedia* Media() const;
    void ComputeRate();
    // The media frames the output frames [c, d) read, with the margin of the taps.
    void SourceRange(int c, int d, int range[2]) const;

    double m_start = -1.0;
    double m_shortLoopLength = 0.0;
    bool m_shortLoopEnabled = false;
    bool m_loopEnabled = false;
    double m_ratio = 1.0;
    SRenderSettings m_settings;
    const SPolyphaseTable* m_table;
};

} // namespace VAudio
