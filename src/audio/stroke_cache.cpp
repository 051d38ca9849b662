/*
 * Keeps one handle per stroke and fills its audio cache by reading it through in slices whose
 * samples are discarded. Handles in the cache and jobs in the renderer are matched by stroke id,
 * and adding or dropping a handle does the same to its job. When a job ends, the renderer calls
 * back into the cache, which evicts handles and then tells its listeners. That callback can change
 * the job list in the middle of RenderStep, so indices and references into it must not be relied
 * on afterwards.
 */
#include "audio/stroke_cache.h"

#include <algorithm>

#include "audio/audio_file.h"
#include "audio/audio_stroke.h"
#include "audio/stroke_handles.h"
#include "audio/tick_timer.h"
#include "project/manager/project_manager.h"
#include "project/project.h"
#include "project/sync_descriptor.h"

namespace VAudio {

namespace {

// The installed callbacks go through this pointer instead of capturing the instance, so after its
// destruction they find null and do nothing.
CStrokeCache* g_strokeCache = nullptr;

const SRenderJob& EmptyJob()
{
    // Its done and total are both -1, so it counts as finished and never keeps the timer going.
    static const SRenderJob empty;
    return empty;
}

} // namespace

// ---------------------------------------------------------------------------
// Renderer

CStrokeRenderer::CStrokeRenderer(IStrokeRenderer* owner, const Kestor::TimerFactory& timers)
    : m_owner(owner), m_timer(timers ? timers([this] { Notify(); }) : MakeTimer([this] { Notify(); })),
      m_scratch(2 * static_cast<size_t>(kSliceFrames))
{
    // The first tick finds nothing to do and does not re-arm.
    m_timer->Start(kTickMilliseconds, true);
}

CStrokeRenderer::~CStrokeRenderer()
{
    // The timer's callback captures this, so ticks must end before the members go.
    m_timer->Stop();
}

SRenderJob CStrokeRenderer::MakeJob(const std::shared_ptr<CAStroke>& handle)
{
    SRenderJob job;
    job.handle = handle;
    job.strokeId = handle->GetStrokeId();
    // Limiting before the tail is added keeps the sum from overflowing. A play end of 100000
    // without a loop gives 101024 frames, or seven slices; 5951500 is cut to 5952000.
    int32_t total = std::min(handle->GetPlayEndFrame(), kMaxRenderFrames);
    if (!handle->IsLoopActive())
        total = std::min(total + kTailFrames, kMaxRenderFrames);
    // A stroke whose play end lies before its start has nothing to render.
    job.total = std::max(total, 0);
    job.done = 0;
    job.position = 0;
    return job;
}

// The index may be stale after a removal, so it is checked here. The reference points into m_jobs
// and holds only until the list changes.
const SRenderJob& CStrokeRenderer::GetCurrentJob() const
{
    if (m_current >= 0 && m_current < static_cast<int>(m_jobs.size()))
        return m_jobs[m_current];
    return EmptyJob();
}

const SRenderJob* CStrokeRenderer::FindJob(int strokeId) const
{
    for (const SRenderJob& job : m_jobs)
        if (job.strokeId == strokeId)
            return &job;
    return nullptr;
}

bool CStrokeRenderer::IsTimerRunning() const
{
    return m_timer->IsRunning();
}

void CStrokeRenderer::StartTimer()
{
    // A tick already pending is left in place, so frequent requests cannot keep pushing it back.
    if (!m_timer->IsRunning())
        m_timer->Start(kTickMilliseconds, true);
}

void CStrokeRenderer::AddStroke(const std::shared_ptr<CAStroke>& handle)
{
    // The current index stays as it is. While it is still -1, the next tick renders nothing and
    // only selects a job; the tick after that renders the first slice.
    m_jobs.push_back(MakeJob(handle));
    if (m_enabled)
        StartTimer();
}

void CStrokeRenderer::RequeueStroke(const std::shared_ptr<CAStroke>& handle)
{
    const int id = handle->GetStrokeId();
    // The handle is tested too, because the empty job's id of -1 could otherwise match.
    if (GetCurrentJob().strokeId != id || !GetCurrentJob().handle) {
        auto it = std::find_if(m_jobs.begin(), m_jobs.end(),
                               [id](const SRenderJob& j) { return j.strokeId == id; });
        if (it == m_jobs.end()) {
            // Not a handle of the cache: it gets a job of its own.
            m_jobs.push_back(SRenderJob());
            it = m_jobs.end() - 1;
        }
        m_current = static_cast<int>(it - m_jobs.begin());
    }
    m_jobs[m_current] = MakeJob(handle);
    ++m_requeues;
    if (m_enabled) {
        StartTimer();
        // A stroke of at most 16384 frames is finished by this one step, so the owner may be
        // called before this method returns.
        RenderStep();
    }
}

void CStrokeRenderer::RemoveStroke(const std::shared_ptr<CAStroke>& handle)
{
    const int id = handle->GetStrokeId();
    auto it =
        std::find_if(m_jobs.begin(), m_jobs.end(), [id](const SRenderJob& j) { return j.strokeId == id; });
    // m_current is not adjusted. With jobs A, B, C and B current, removing A makes the index name
    // C; B keeps its progress and is found again by Advance.
    if (it != m_jobs.end())
        m_jobs.erase(it);
}

void CStrokeRenderer::RemoveAll()
{
    m_jobs.clear();
}

void CStrokeRenderer::Enable(bool on)
{
    // Switching off keeps the jobs and their progress, so switching on resumes where rendering
    // stopped.
    m_enabled = on;
    if (on)
        StartTimer();
    else
        m_timer->Stop();
}

void CStrokeRenderer::RenderStep()
{
    if (m_current >= 0 && m_current < static_cast<int>(m_jobs.size())) {
        SRenderJob& job = m_jobs[m_current];
        if (job.handle && job.done < job.total) {
            // The last slice is shorter: 20000 frames are read as 16384 and then 3616.
            const int n = std::min(job.total - job.done, kSliceFrames);
            CAStroke& handle = *job.handle;
            handle.Begin(handle.GetChannels() > 1 ? -1 : 0, job.position);
            handle.Read(n, m_scratch.data());
            handle.End();
            job.done += n;
            job.position += n;
            if (job.done >= job.total && m_owner) {
                // The owner may trim the job list here: don't touch job after this.
                m_owner->OnStrokeRendered(job.strokeId);
            } else if (job.done < job.total) {
                // An unfinished job stays current, so one stroke is completed before the next
                // begins unless a re-queue or removal intervenes.
                return;
            }
        }
    }
    Advance();
}

void CStrokeRenderer::Advance()
{
    const int n = static_cast<int>(m_jobs.size());
    if (n == 0)
        return;
    // Every job is looked at once, from the current one on (or from the last
    // one when the current index ran past the end after a removal).
    const int start = m_current < 0 ? 0 : std::min(m_current, n - 1);
    // With four jobs and start 2 the order is 2, 3, 0, 1.
    for (int i = 0; i < n; ++i) {
        const int index = (start + i) % n;
        if (m_jobs[index].IsUnfinished()) {
            m_current = index;
            return;
        }
    }
    // Nothing is left to render; the index rests on a finished job, and Notify lets the timer
    // lapse.
    m_current = start;
}

void CStrokeRenderer::Notify()
{
    RenderStep();
    // Each tick starts the next only while work remains; AddStroke, RequeueStroke or Enable start
    // the timer again.
    if (GetCurrentJob().IsUnfinished()) {
        m_enabled = true;
        StartTimer();
    }
}

// ---------------------------------------------------------------------------
// Cache

CStrokeCache::CStrokeCache(const Kestor::TimerFactory& timers, int64_t cap)
    : m_cap(cap), m_renderer(std::make_unique<CStrokeRenderer>(this, timers))
{
    g_strokeCache = this;
    SetCachedStrokeProvider([](const Project::CProject& project, const Project::CStroke& stroke) {
        return g_strokeCache ? g_strokeCache->GetStroke(project, stroke) : nullptr;
    });
    RegisterAudioCache([] {
        if (g_strokeCache)
            g_strokeCache->Clear();
    });
}

CStrokeCache::~CStrokeCache()
{
    // Jobs share ownership of the handles, so both lists must be emptied to release them.
    m_renderer->RemoveAll();
    m_handles.clear();
    m_usage = 0;
    // A newer instance may have taken over, and its provider must stay installed.
    if (g_strokeCache == this) {
        g_strokeCache = nullptr;
        SetCachedStrokeProvider(nullptr);
    }
    m_renderer.reset();
}

CStrokeCache* CStrokeCache::GetInstance()
{
    return g_strokeCache;
}

std::shared_ptr<CAStroke> CStrokeCache::FindStroke(int strokeId) const
{
    for (const auto& handle : m_handles)
        if (handle->GetStrokeId() == strokeId)
            return handle;
    return nullptr;
}

std::shared_ptr<CAStroke> CStrokeCache::GetStroke(const Project::CProject& project,
                                                  const Project::CStroke& stroke)
{
    if (std::shared_ptr<CAStroke> found = FindStroke(stroke.GetGlobalId()))
        return found;
    // Eviction comes before the new handle exists, so the handle being returned cannot be dropped
    // by it. Usage may pass the cap until the next eviction.
    EvictStrokes();
    auto handle = std::make_shared<CAStroke>(project, stroke, "StrokeCache");
    m_usage += handle->GetCacheBytes();
    m_handles.push_back(handle);
    m_renderer->AddStroke(handle);
    return handle;
}

std::shared_ptr<CAStroke> CStrokeCache::GetStroke(const Project::CStroke& stroke)
{
    CProjectManager* manager = CProjectManager::Get();
    const Project::CProject* project = manager ? manager->GetProject() : nullptr;
    return project ? GetStroke(*project, stroke) : nullptr;
}

int64_t CStrokeCache::GetUsage() const
{
    // Caches grow as strokes are rendered, so m_usage is only a snapshot and is refreshed from
    // this sum.
    int64_t sum = 0;
    for (const auto& handle : m_handles)
        sum += handle->GetCacheBytes();
    return sum;
}

void CStrokeCache::Drop(size_t index)
{
    // Held by value, so the handle outlives its removal from both lists. Anyone else sharing it
    // keeps it alive too.
    const std::shared_ptr<CAStroke> handle = m_handles[index];
    m_usage = GetUsage() - handle->GetCacheBytes();
    m_renderer->RemoveStroke(handle);
    m_handles.erase(m_handles.begin() + static_cast<std::ptrdiff_t>(index));
}

void CStrokeCache::EvictStrokes()
{
    m_usage = GetUsage();
    // With a cap of 100 and handles of 60, 50 and 30, dropping the first leaves 80 and the loop
    // ends.
    while (m_usage > m_cap && !m_handles.empty())
        Drop(0);
}

void CStrokeCache::AddRenderedListener(IStrokeRenderedListener* listener)
{
    // Null and repeated registrations are ignored, so a listener is told once per stroke.
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void CStrokeCache::RemoveRenderedListener(IStrokeRenderedListener* listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void CStrokeCache::OnStrokeRendered(int strokeId)
{
    // This can drop the very stroke that was just rendered, so a listener must not count on
    // finding its handle in the cache.
    EvictStrokes();
    // Over a copy: a listener told may remove itself or others; one removed
    // meanwhile is not told.
    const std::vector<IStrokeRenderedListener*> listeners = m_listeners;
    for (IStrokeRenderedListener* listener : listeners)
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
            listener->OnStrokeRendered(strokeId);
}

void CStrokeCache::Clear()
{
    // A tick still pending finds no job and does not start another.
    m_renderer->RemoveAll();
    m_handles.clear();
    m_usage = 0;
}

void CStrokeCache::ApplyProjectChanges(const Project::CProject& project,
                                       const Project::CSyncDescriptor& changes)
{
    Project::CSyncDescriptor copy(changes);
    // A re-queued stroke renders a slice at once, and a finished one may
    // evict handles: walk a copy of the list and skip what has gone.
    const std::vector<std::shared_ptr<CAStroke>> handles = m_handles;
    for (const std::shared_ptr<CAStroke>& handle : handles) {
        // The position is looked up afresh for each handle, since earlier drops shift the list.
        const auto it = std::find(m_handles.begin(), m_handles.end(), handle);
        if (it == m_handles.end())
            continue;
        const int id = handle->GetStrokeId();
        // The filter makes the descriptor answer for this stroke alone and is set anew on each
        // pass.
        copy.SetFilter(Project::kStroke, id);
        // A handle whose stroke the project no longer holds is dropped too
        // (its id could come back with other audio).
        if (copy.WasRemoved(Project::kStroke) || !project.GetStroke(id)) {
            Drop(static_cast<size_t>(it - m_handles.begin()));
            continue;
        }
        // Without a zone the filter is cleared, or the previous handle's zone would still apply.
        const Project::CZone* zone = project.GetZoneOfStroke(id);
        if (zone)
            copy.SetFilter(Project::kZone, zone->GetId());
        else
            copy.ClearFilter(Project::kZone);
        // Each re-queued stroke becomes the current job, so of several changed ones the last is
        // continued first if it is unfinished.
        if (handle->ApplyProjectChanges(project, copy))
            m_renderer->RequeueStroke(handle);
    }
}

} // namespace VAudio
