// Coarse per-channel minima and maxima ("points") of a media file or a
// stroke, so that a zoomed-out waveform view does not scan every frame for
// every pixel. GUI thread only.
#pragma once

#include <memory>
#include <vector>

#include "audio/audio_file.h"
#include "audio/audio_stroke.h"

namespace VAudio {

class CAThumbBase {
public:
    static constexpr int kMaxPoints = 131072;
    static constexpr float kFramesPerPointMin = 100.0f;

    struct SPoint {
        bool computed = false;
        float mins[2] = {2.0f, 2.0f};
        float maxs[2] = {-2.0f, -2.0f};
    };

    virtual ~CAThumbBase() = default;

    // Fills the point table from the owner's exact values.
    void BuildPoints();
    bool IsBuilt() const { return m_built; }
    unsigned GetPointCount() const { return static_cast<unsigned>(m_points.size()); }
    float GetFramesPerPoint() const { return m_fpp; }
    const SPoint& GetPoint(unsigned i) const { return m_points[i]; }
    // The first point BuildPoints computed.
    unsigned GetFirstComputedPoint() const { return m_firstComputed; }

protected:
    // What the owner answers.
    virtual int ThumbFrameCount() = 0;
    virtual int ThumbChannels() = 0;
    virtual int ThumbExactMinMax(const int range[2], float* mins, float* maxs) = 0;
    virtual int ThumbStartOffset() { return 0; }

    // Minimum and maximum of [from, from + length): from the points, or
    // exactly for a short range (unless always-use-points). Returns the exact
    // scan's result, 0 from the points.
    int RangeMinMax(int from, int length, float* mins, float* maxs);

    bool m_alwaysUsePoints = false;

private:
    std::vector<SPoint> m_points;
    float m_fpp = 0.0f;
    unsigned m_firstComputed = 0;
    bool m_built = false;
};

// A whole media file with its points (kept by the thumbnail list).
class CAThumbFile : public CAFile, public CAThumbBase {
public:
    explicit CAThumbFile(const Project::CMediaFile& media) : CAFile(media) {}
    explicit CAThumbFile(const wxString& path) : CAFile(path) {}
    int GetMinMax(const int range[2], float* mins, float* maxs) override;

protected:
    int ThumbFrameCount() override { return GetEndFrame(); }
    int ThumbChannels() override { return GetChannels(); }
    int ThumbExactMinMax(const int range[2], float* mins, float* maxs) override
    {
        return CAFile::GetMinMax(range, mins, maxs);
    }
};

// A stroke's points from a start offset on, over its cached handle (shared:
// the thumbnail sets the handle's render settings and read position).
class CAThumbStroke : public CAData, public CAThumbBase {
public:
    CAThumbStroke(std::shared_ptr<CAStroke> handle, const SRenderSettings& settings, double sourcePosition);

    int Begin(int channel, int frame) override;
    void End() override { m_handle->End(); }
    int Read(int count, float* out) override { return m_handle->Read(count, out); }
    int Advance(double frames, float* mins, float* maxs) override;
    int GetBeginFrame() const override { return m_handle->GetBeginFrame(); }
    int GetEndFrame() const override { return m_handle->GetPlayEndFrame(); }
    double GetRate() const override { return m_handle->GetRate(); }
    int GetChannels() const override { return m_handle->GetChannels(); }
    int GetFramesPerCycle() const override { return m_handle->GetFramesPerCycle(); }
    float GetPeak() override { return m_handle->GetPeak(); }
    float GetPeakOfRange(const int range[2]) override { return m_handle->GetPeakOfRange(range); }
    int ToFrame(double sourcePosition) const override { return m_handle->ToFrame(sourcePosition); }
    double ToSourcePosition(int frame) const override { return m_handle->ToSourcePosition(frame); }

    int GetStartOffset() const { return m_offset; }
    int GetPosition() const { return m_position; }
    const std::shared_ptr<CAStroke>& GetHandle() const { return m_handle; }

protected:
    int ThumbFrameCount() override { return m_handle->GetPlayEndFrame(); }
    int ThumbChannels() override { return m_handle->GetChannels(); }
    int ThumbExactMinMax(const int range[2], float* mins, float* maxs) override;
    int ThumbStartOffset() override { return m_offset; }

private:
    std::shared_ptr<CAStroke> m_handle;
    int m_offset = 0;
    int m_position = 0;
    float m_fraction = 0.0f;
};

} // namespace VAudio
