// Coarse per-channel minima and maxima ("points") of a media file or a
// stroke, so that a zoomed-out waveform view does not scan every frame for
// every pixel. GUI thread only, but for CAThumbFile::ComputePoints, which a
// worker runs to build a file's points off the GUI thread.
#pragma once

#include <functional>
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

    // How many points a frame count gets and the frames [From, To) of each.
    struct SPlan {
        explicit SPlan(int frames);
        int From(unsigned i) const { return static_cast<int>(static_cast<float>(i) * fpp); }
        int To(unsigned i) const { return static_cast<int>(static_cast<float>(From(i)) + fpp); }
        unsigned count = 0;
        float fpp = 0.0f;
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
    // Takes a point table computed elsewhere (from the first point on): built.
    void AdoptPoints(std::vector<SPoint> points, float fpp);

    bool m_alwaysUsePoints = false;

private:
    std::vector<SPoint> m_points;
    float m_fpp = 0.0f;
    unsigned m_firstComputed = 0;
    bool m_built = false;
};

// A whole media file with its points (kept by the thumbnail list). Its
// points are built either here (BuildPoints) or on a worker thread
// (ComputePoints) and handed over (Adopt); while it awaits them it never
// reads the whole file itself.
class CAThumbFile : public CAFile, public CAThumbBase {
public:
    explicit CAThumbFile(const Project::CMediaFile& media) : CAFile(media) {}
    explicit CAThumbFile(const wxString& path) : CAFile(path) {}
    int GetMinMax(const int range[2], float* mins, float* maxs) override;
    // The file's peak. While the thumbnail awaits its points: 1 (full scale),
    // without reading; once adopted, the peak computed with them.
    float GetPeak() override;

    // The frames ComputePoints reads at a time between two questions whether to go on.
    static constexpr int kComputePartFrames = 4 * kFramesPerPage;

    // What a build elsewhere hands over: the points BuildPoints computes and
    // the peak CAFile::GetPeak finds, the same values to the bit.
    struct SBuilt {
        std::vector<SPoint> points;
        float fpp = 0.0f;
        float peak = 0.0f;
        bool complete = false; // every frame read (else a read failed on the way)
    };
    // Computes them for the first `frames` frames of the buffer in one pass
    // over the file, on any thread. Asks keepGoing before each part of the
    // file it reads and returns false at once when told to stop; also false
    // when a read fails, with the points read so far (the others uncomputed).
    static bool ComputePoints(CMediaBuffer* buffer, int frames, SBuilt& out,
                              const std::function<bool()>& keepGoing);

    // Whether a build elsewhere is to hand the points over. Meanwhile the
    // thumbnail is not built, a range long enough for the points finds no
    // data (2 and -2) and GetPeak answers 1: nothing reads the whole file.
    void SetAwaitingPoints(bool awaiting) { m_awaiting = awaiting; }
    bool IsAwaitingPoints() const { return m_awaiting; }
    // Takes a build's result: built, and no longer awaiting.
    void Adopt(SBuilt&& built);

protected:
    int ThumbFrameCount() override { return GetEndFrame(); }
    int ThumbChannels() override { return GetChannels(); }
    int ThumbExactMinMax(const int range[2], float* mins, float* maxs) override
    {
        return CAFile::GetMinMax(range, mins, maxs);
    }

private:
    bool m_awaiting = false;
    bool m_hasPeak = false;
    float m_peak = 0.0f;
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
