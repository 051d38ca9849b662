// The shared stroke handles of the project and the background renderer that
// fills their caches. One handle per project stroke, created on first
// request, dropped when the project removes the stroke or when the cached
// audio of all handles passes the cap (oldest-created first). The renderer
// reads each handle once through its play end in slices of 16384 frames, one
// slice per 25 ms tick, so a stroke is ready before anybody plays or draws it.
// Everything here runs on the GUI thread; the audio thread only ever sees
// private clones (CloneCachedStroke).
#pragma once

#include "kestor/base/timer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Project {
class CProject;
class CStroke;
class CSyncDescriptor;
} // namespace Project

namespace VAudio {

class CAStroke;

// What the renderer tells its owner.
class IStrokeRenderer {
public:
    virtual ~IStrokeRenderer() = default;
    // One stroke has been rendered to its end.
    virtual void OnStrokeRendered(int strokeId) = 0;
};

// Told by the cache when a stroke has been rendered to its end: a view that
// draws a stroke only once it is rendered draws it then.
class IStrokeRenderedListener {
public:
    virtual ~IStrokeRenderedListener() = default;
    virtual void OnStrokeRendered(int strokeId) = 0;
};

// One stroke's background rendering. The empty job (no handle, every number
// -1) stands where the current index names no job.
struct SRenderJob {
    std::shared_ptr<CAStroke> handle;
    int32_t strokeId = -1;
    int32_t done = -1;     // frames rendered so far
    int32_t total = -1;    // frames to render
    int32_t position = -1; // output frame of the next read

    bool IsUnfinished() const { return done != total; }
};

class CStrokeRenderer {
public:
    static constexpr int kSliceFrames = 16384;
    static constexpr int kTickMilliseconds = 25;
    // Rendered at most up to this output frame.
    static constexpr int32_t kMaxRenderFrames = 5952000;
    // Rendered past the play end of a stroke without a loop.
    static constexpr int32_t kTailFrames = 1024;

    // Starts the first tick at once. timers empty: MakeTimer().
    explicit CStrokeRenderer(IStrokeRenderer* owner, const Kestor::TimerFactory& timers = {});
    ~CStrokeRenderer();
    CStrokeRenderer(const CStrokeRenderer&) = delete;
    CStrokeRenderer& operator=(const CStrokeRenderer&) = delete;

    // A job for a new handle, at the end of the list.
    void AddStroke(const std::shared_ptr<CAStroke>& handle);
    // The handle's audio changed: its job starts over, becomes current and
    // (when enabled) renders its first slice at once.
    void RequeueStroke(const std::shared_ptr<CAStroke>& handle);
    void RemoveStroke(const std::shared_ptr<CAStroke>& handle);
    void RemoveAll();
    void Enable(bool on);
    bool IsEnabled() const { return m_enabled; }

    // One slice of the current job, then on to the next unfinished job.
    void RenderStep();
    // The timer's tick.
    void Notify();

    // A freshly sized job for the handle.
    static SRenderJob MakeJob(const std::shared_ptr<CAStroke>& handle);

    const std::vector<SRenderJob>& GetJobs() const { return m_jobs; }
    int GetCurrentIndex() const { return m_current; }
    // The current job, or the empty job.
    const SRenderJob& GetCurrentJob() const;
    const SRenderJob* FindJob(int strokeId) const;
    bool IsTimerRunning() const;
    // How often a stroke's rendering started over because its audio changed.
    int64_t GetRequeueCount() const { return m_requeues; }

private:
    void StartTimer();
    void Advance();

    IStrokeRenderer* m_owner;
    std::unique_ptr<Kestor::ITimer> m_timer;
    std::vector<SRenderJob> m_jobs;
    int m_current = -1;
    bool m_enabled = true;
    int64_t m_requeues = 0;
    std::vector<float> m_scratch; // kSliceFrames stereo frames, thrown away
};

class CStrokeCache : public IStrokeRenderer {
public:
    static constexpr int64_t kDefaultCap = 0x80000000LL;

    // The one instance; installs itself as the provider of the shared handles
    // (GetCachedStrokeRef) and as an audio cache (ClearAudioCaches).
    explicit CStrokeCache(const Kestor::TimerFactory& timers = {}, int64_t cap = kDefaultCap);
    ~CStrokeCache() override;
    CStrokeCache(const CStrokeCache&) = delete;
    CStrokeCache& operator=(const CStrokeCache&) = delete;

    static CStrokeCache* GetInstance();

    // The shared handle of the stroke: created, measured against the cap and
    // queued for rendering on first request.
    std::shared_ptr<CAStroke> GetStroke(const Project::CProject& project, const Project::CStroke& stroke);
    // The same, in the project manager's current project (null without one).
    std::shared_ptr<CAStroke> GetStroke(const Project::CStroke& stroke);
    std::shared_ptr<CAStroke> GetStrokeShared(const Project::CProject& project,
                                              const Project::CStroke& stroke)
    {
        return GetStroke(project, stroke);
    }

    // Drops the handles of removed strokes, lets the others re-read their
    // parameters and re-queues those whose audio changed.
    void ApplyProjectChanges(const Project::CProject& project, const Project::CSyncDescriptor& changes);
    void EnableRendering(bool on) { m_renderer->Enable(on); }
    // Every handle and job removed.
    void Clear();
    // Drops the oldest-created handles while the cached audio exceeds the cap.
    void EvictStrokes();

    // Listeners are told after the cache has evicted what passes its cap;
    // one may add or remove listeners (itself too) while it is told.
    void AddRenderedListener(IStrokeRenderedListener* listener);
    void RemoveRenderedListener(IStrokeRenderedListener* listener);

    // IStrokeRenderer.
    void OnStrokeRendered(int strokeId) override;

    // The bytes cached by all handles, summed now.
    int64_t GetUsage() const;
    int64_t GetCap() const { return m_cap; }
    const std::vector<std::shared_ptr<CAStroke>>& GetHandles() const { return m_handles; }
    // The cached handle of a stroke id, or null.
    std::shared_ptr<CAStroke> FindStroke(int strokeId) const;
    CStrokeRenderer& GetRenderer() { return *m_renderer; }

private:
    void Drop(size_t index);

    std::vector<std::shared_ptr<CAStroke>> m_handles;
    std::vector<IStrokeRenderedListener*> m_listeners;
    int64_t m_cap;
    int64_t m_usage = 0;
    std::unique_ptr<CStrokeRenderer> m_renderer;
};

} // namespace VAudio
