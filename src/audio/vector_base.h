// Base of the render stages of a stroke: media, resampler, equaliser, fade.
// A stage computes frames on demand for the range the stage after it asks
// for, and keeps them in its frame caches so that a stroke is computed once.
// A stage is used by one thread at a time.
#pragma once

#include "audio/audio_data.h"
#include "audio/frame_cache.h"

namespace Project {
class CProject;
class CSyncDescriptor;
} // namespace Project

namespace VAudio {

// How a request that continues a held range is served.
enum ECacheKind : int {
    kCacheOff = 0,       // every fill computes exactly the range asked
    kCacheContinue = 1,  // a continuing request computes only the new frames
    kCacheContinue2 = 2, // the same, for the media stage and the equaliser
};

// Saturating conversion of a frame position to int (truncating like a cast).
int ClampToInt(double value);

class CVectorBase {
public:
    CVectorBase(int kind, const char* owner);
    CVectorBase(const CVectorBase& other) = default;
    CVectorBase& operator=(const CVectorBase&) = delete;
    virtual ~CVectorBase() = default;

    // The stage before this one; the media stage has none.
    CVectorBase* GetSource() const { return m_source; }
    void SetSource(CVectorBase* source) { m_source = source; }

    virtual bool IsMediaValid() const { return m_source && m_source->IsMediaValid(); }
    virtual double GetOutputRate() const { return m_source ? m_source->GetOutputRate() : 0.0; }
    virtual int GetChannels() const { return m_source ? m_source->GetChannels() : 0; }
    virtual int GetCacheBytes() const { return (m_primary.GetCapacity() + m_secondary.GetCapacity()) * 8; }
    // 1 when this stage or one before reset its cache.
    virtual int ApplyRenderSettings(const SRenderSettings& settings) = 0;
    // Re-reads the stroke's parameters; 1 when the output may have changed.
    virtual int ReadParams(const Project::CProject& project, const Project::CSyncDescriptor& changes,
                           int strokeId) = 0;
    // Grows the caches so that the range fits; true when a cache grew.
    virtual bool Reserve(const int range[2]);
    // Makes the primary cache hold the range.
    virtual void Fill(const int range[2]);
    virtual void FillSecondary(const int range[2]) {}
    // Called after a reader copied frames; nothing to do.
    virtual void Release()
    {
        if (m_source)
            m_source->Release();
    }
    virtual void Truncate(const int range[2]);
    virtual void TruncateSecondary(const int range[2]) { m_secondary.Truncate(range[0], range[1]); }
    virtual void Reset();
    virtual double ToSourcePosition(int frame) const
    {
        return m_source ? m_source->ToSourcePosition(frame) : 0.0;
    }
    virtual int ToFrame(double sourcePosition) const
    {
        return m_source ? m_source->ToFrame(sourcePosition) : 0;
    }
    virtual double ToSourceLength(int frames) const
    {
        return m_source ? m_source->ToSourceLength(frames) : 0.0;
    }
    virtual int ToOutputLength(double sourceFrames) const
    {
        return m_source ? m_source->ToOutputLength(sourceFrames) : 0;
    }

    int GetCacheKind() const { return m_kind; }
    void SetCacheKind(int kind) { m_kind = kind; }
    const CFrameCache& GetPrimary() const { return m_primary; }
    const CFrameCache& GetSecondary() const { return m_secondary; }
    // Frame f of the primary cache (must be held).
    const float* PrimaryFrame(int f) const { return m_primary.At(f); }
    const float* SecondaryFrame(int f) const { return m_secondary.At(f); }

    // Frames computed by this stage since it was made (for tests and benchmarks).
    int64_t GetComputedFrames() const { return m_computed; }

protected:
    // Serves a request in a cache: plans the frames to compute and lets the
    // stage compute them.
    void FillCache(CFrameCache& cache, const int range[2]);
    // Computes the frames [c, d) into the cache (already planned).
    virtual void Compute(CFrameCache& cache, int c, int d) = 0;

    int m_kind;
    CFrameCache m_primary;
    CFrameCache m_secondary;
    CVectorBase* m_source = nullptr;
    int64_t m_computed = 0;
};

} // namespace VAudio
