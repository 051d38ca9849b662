#include "audio/thumb_file_list.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "audio/audio_file.h"
#include "audio/media_buffer.h"
#include "audio/thumbnails.h"
#include "kestor/base/file_system.h"
#include "project/media_file.h"
#include "project/sync_descriptor.h"

namespace VAudio {

// The queue's mutex guards the states of the builds and the list of those waiting.
struct CThumbFileList::SWork {
    SWork(CMediaBuffer* source, int frameCount, std::string filePath)
        : buffer(source), frames(frameCount), path(std::move(filePath)), reading(source->GetStampReading())
    {
        source->AddRef(); // the reference buffer releases
    }

    enum EState { kWaiting, kTaken, kEnded, kDropped };

    const CMediaBufferRef buffer;
    const int frames;
    // The file as it was when its buffer read its format, before any of its
    // points: they are kept only when that reading was settled.
    const std::string path;
    const SStampReading reading;
    EState state = kWaiting;
    Kestor::Thread::CThreadBase* job = nullptr; // the worker, while taken
    CAThumbFile::SBuilt result;                 // once ended
};

struct CThumbFileList::SQueue {
    std::mutex mutex;
    std::deque<std::shared_ptr<SWork>> waiting;
};

// Takes one file after another from the queue and computes its points until
// the queue is empty or it is asked to stop; it touches neither the list nor
// the thumbnails. Each ended build is announced with a progress event.
class CThumbFileList::CBuildJob : public Kestor::Thread::CThreadBase {
public:
    CBuildJob(std::shared_ptr<SQueue> queue, PartHook hook) : m_queue(std::move(queue)), m_hook(std::move(hook)) {}

    int Run() override
    {
        for (;;) {
            std::shared_ptr<SWork> work;
            {
                std::lock_guard<std::mutex> lock(m_queue->mutex);
                // A stop asked while the list held the lock is seen here.
                if (IsStopRequested() || m_queue->waiting.empty())
                    return 0;
                work = m_queue->waiting.front();
                m_queue->waiting.pop_front();
                work->state = SWork::kTaken;
                work->job = this;
            }
            CAThumbFile::SBuilt built;
            const bool done = CAThumbFile::ComputePoints(work->buffer.Get(), work->frames, built, [this] {
                if (m_hook)
                    m_hook(*this);
                return !IsStopRequested();
            });
            const bool stopped = !done && IsStopRequested();
            {
                std::lock_guard<std::mutex> lock(m_queue->mutex);
                work->job = nullptr;
                if (work->state == SWork::kTaken) {
                    if (stopped) {
                        // Stopped for another reason than its file (the pool
                        // ends): the file waits for the next worker.
                        work->state = SWork::kWaiting;
                        m_queue->waiting.push_front(work);
                    } else {
                        // A file that failed to read on the way shows what was read.
                        work->result = std::move(built);
                        work->state = SWork::kEnded;
                    }
                }
            }
            if (stopped)
                return 0;
            PostProgress(0);
        }
    }

private:
    std::shared_ptr<SQueue> m_queue;
    PartHook m_hook;
};

namespace {

CThumbFileList* g_thumbList = nullptr;

} // namespace

CThumbFileList::CThumbFileList()
    : m_queue(std::make_shared<SQueue>()),
      m_pool(std::make_unique<Kestor::Thread::CThreadHandler>(kBuildThreads,
                                                               static_cast<Kestor::Thread::IThreadHandler*>(this)))
{
    g_thumbList = this;
    RegisterAudioCache([] {
        if (g_thumbList)
            g_thumbList->Clear();
    });
    // The workers' notices of ended builds; the pool itself reads only the "finished" ones.
    m_pool->Bind(wxEVT_THREAD, [this](wxThreadEvent& event) {
        event.Skip();
        if (event.GetId() == Kestor::Thread::THREAD_EVENT_PROGRESS)
            AdoptEnded();
    });
}

CThumbFileList::~CThumbFileList()
{
    if (g_thumbList == this)
        g_thumbList = nullptr;
    m_pool.reset(); // the jobs end before the rest goes
}

CThumbFileList* CThumbFileList::GetInstance()
{
    return g_thumbList;
}

int CThumbFileList::GetJobsRunning() const
{
    return m_pool->GetRunningCount();
}

std::shared_ptr<CAThumbFile> CThumbFileList::GetThumb(const Project::CMediaFile& media)
{
    const int id = media.GetId();
    for (const auto& thumb : m_thumbs)
        if (thumb->GetMediaId() == id)
            return thumb;
    auto thumb = std::make_shared<CAThumbFile>(media);
    m_thumbs.push_back(thumb);
    if (!thumb->IsValid() || CAThumbBase::SPlan(thumb->GetEndFrame()).count == 0) {
        // No points to compute: nothing of the file is read.
        thumb->BuildPoints();
        return thumb;
    }
    const std::string path = Kestor::FileSystem::ToNative(media.GetFullName());
    if (AdoptKept(*thumb, path, thumb->GetBuffer()->GetStampReading().stamp))
        return thumb;
    thumb->SetAwaitingPoints(true);
    auto work = std::make_shared<SWork>(thumb->GetBuffer(), thumb->GetEndFrame(), path);
    {
        std::lock_guard<std::mutex> lock(m_queue->mutex);
        m_queue->waiting.push_back(work);
    }
    m_builds.push_back(SBuild{thumb.get(), std::move(work)});
    StartBuilds();
    return thumb;
}

void CThumbFileList::StartBuilds()
{
    size_t waiting = 0;
    {
        std::lock_guard<std::mutex> lock(m_queue->mutex);
        waiting = m_queue->waiting.size();
    }
    for (size_t started = 0; started < waiting && m_pool->HasFreeSlot(); ++started) {
        const int result = m_pool->Start(new CBuildJob(m_queue, m_partHook));
        if (result == 1)
            break;
        if (result == 2) {
            // No thread could be made (the pool has deleted the job): with
            // no worker left to take them, the points of the waiting files
            // are computed here, as they were before there were workers,
            // rather than never.
            if (m_pool->GetRunningCount() == 0) {
                {
                    std::lock_guard<std::mutex> lock(m_queue->mutex);
                    for (const auto& work : m_queue->waiting)
                        work->state = SWork::kDropped;
                    m_queue->waiting.clear();
                }
                for (SBuild& build : m_builds)
                    if (build.work->state == SWork::kDropped) {
                        build.thumb->SetAwaitingPoints(false);
                        build.thumb->BuildPoints();
                        build.thumb = nullptr;
                    }
                m_builds.erase(std::remove_if(m_builds.begin(), m_builds.end(),
                                              [](const SBuild& b) { return !b.thumb; }),
                               m_builds.end());
            }
            break;
        }
    }
}

void CThumbFileList::AdoptEnded()
{
    std::vector<SBuild> ended;
    {
        std::lock_guard<std::mutex> lock(m_queue->mutex);
        for (SBuild& build : m_builds)
            if (build.work->state == SWork::kEnded) {
                ended.push_back(build);
                build.thumb = nullptr;
            }
    }
    if (ended.empty())
        return;
    m_builds.erase(std::remove_if(m_builds.begin(), m_builds.end(), [](const SBuild& b) { return !b.thumb; }),
                   m_builds.end());
    // An ended build is no worker's any more: its result is read without the lock.
    for (SBuild& build : ended) {
        Keep(*build.work);
        build.thumb->Adopt(std::move(build.work->result));
    }
}

bool CThumbFileList::AdoptKept(CAThumbFile& thumb, const std::string& path, const SFileStamp& stamp)
{
    const auto it = m_kept.find(path);
    if (it == m_kept.end())
        return false;
    SKept& kept = it->second;
    if (kept.stamp != stamp || kept.frames != thumb.GetEndFrame()) {
        // The file changed: what was kept of it is of no use any more.
        Forget(it);
        return false;
    }
    kept.lastUse = ++m_useClock;
    CAThumbFile::SBuilt copy = kept.built;
    thumb.Adopt(std::move(copy));
    return true;
}

void CThumbFileList::Forget(std::unordered_map<std::string, SKept>::iterator kept)
{
    m_keptBytes -= kept->second.built.points.size() * sizeof(CAThumbBase::SPoint);
    m_kept.erase(kept);
}

void CThumbFileList::Keep(const SWork& work)
{
    const CAThumbFile::SBuilt& result = work.result;
    const uint64_t bytes = result.points.size() * sizeof(CAThumbBase::SPoint);
    // A build that could not read its whole file is done again next time.
    if (!work.reading.settled || !result.complete || bytes > m_keptLimit)
        return;
    if (const auto it = m_kept.find(work.path); it != m_kept.end())
        Forget(it);
    // The least recently used go first.
    while (m_keptBytes + bytes > m_keptLimit && !m_kept.empty()) {
        auto oldest = m_kept.begin();
        for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
            if (it->second.lastUse < oldest->second.lastUse)
                oldest = it;
        Forget(oldest);
    }
    SKept& kept = m_kept[work.path];
    kept.stamp = work.reading.stamp;
    kept.frames = work.frames;
    kept.built = result;
    kept.lastUse = ++m_useClock;
    m_keptBytes += bytes;
}

void CThumbFileList::CancelBuild(const CAThumbFile* thumb)
{
    const auto it = std::find_if(m_builds.begin(), m_builds.end(), [thumb](const SBuild& b) { return b.thumb == thumb; });
    if (it == m_builds.end())
        return;
    {
        std::lock_guard<std::mutex> lock(m_queue->mutex);
        SWork& work = *it->work;
        if (work.state == SWork::kWaiting) {
            auto& waiting = m_queue->waiting;
            waiting.erase(std::remove(waiting.begin(), waiting.end(), it->work), waiting.end());
        } else if (work.state == SWork::kTaken && work.job) {
            // Its worker ends with it; the files behind it go to another one.
            work.job->RequestStop();
        }
        work.state = SWork::kDropped;
    }
    m_builds.erase(it);
}

void CThumbFileList::OnThreadDone(int, Kestor::Thread::CThreadBase*)
{
    AdoptEnded();
    StartBuilds();
}

void CThumbFileList::ApplyProjectChanges(const Project::CProject& project,
                                         const Project::CSyncDescriptor& changes)
{
    Project::CSyncDescriptor copy(changes);
    for (size_t i = 0; i < m_thumbs.size();) {
        copy.SetFilter(Project::kMedia, m_thumbs[i]->GetMediaId());
        if (copy.WasRemoved(Project::kMedia)) {
            CancelBuild(m_thumbs[i].get());
            m_thumbs.erase(m_thumbs.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void CThumbFileList::Clear()
{
    while (!m_builds.empty())
        CancelBuild(m_builds.back().thumb);
    m_thumbs.clear();
}

} // namespace VAudio
