#include "audio/thumb_file_list.h"

#include <algorithm>

#include "audio/audio_file.h"
#include "audio/media_buffer.h"
#include "audio/thumbnails.h"
#include "project/media_file.h"
#include "project/sync_descriptor.h"

namespace VAudio {

namespace {

CThumbFileList* g_thumbList = nullptr;

// One file's points, on a worker thread. It holds its own reference to the
// media buffer, so the file stays readable whatever the GUI thread drops.
class CThumbJob : public Kestor::Thread::CThreadBase {
public:
    CThumbJob(CMediaBuffer* buffer, int frames, CThumbFileList::PartHook hook)
        : m_buffer(buffer), m_frames(frames), m_hook(std::move(hook))
    {
        buffer->AddRef(); // the reference m_buffer releases
    }
    // Read on the GUI thread once the job has ended.
    CAThumbFile::SBuilt& GetResult() { return m_result; }

    int Run() override
    {
        const bool done = CAThumbFile::ComputePoints(m_buffer.Get(), m_frames, m_result, [this] {
            if (m_hook)
                m_hook(*this);
            return !IsStopRequested();
        });
        // A job asked to stop ends with the pool's "stopped" result.
        return done || IsStopRequested() ? 0 : kFailed;
    }

    static constexpr int kFailed = 1;

private:
    CMediaBufferRef m_buffer;
    int m_frames;
    CThumbFileList::PartHook m_hook;
    CAThumbFile::SBuilt m_result;
};

} // namespace

CThumbFileList::CThumbFileList()
    : m_pool(std::make_unique<Kestor::Thread::CThreadHandler>(kBuildThreads,
                                                               static_cast<Kestor::Thread::IThreadHandler*>(this)))
{
    g_thumbList = this;
    RegisterAudioCache([] {
        if (g_thumbList)
            g_thumbList->Clear();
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
    thumb->SetAwaitingPoints(true);
    m_builds.push_back(SBuild{thumb.get()});
    StartBuilds();
    return thumb;
}

void CThumbFileList::StartBuilds()
{
    bool builtHere = false;
    for (SBuild& build : m_builds) {
        if (build.job)
            continue;
        if (!m_pool->HasFreeSlot())
            break;
        CAThumbFile& thumb = *build.thumb;
        auto* job = new CThumbJob(thumb.GetBuffer(), thumb.GetEndFrame(), m_partHook);
        const int started = m_pool->Start(job);
        if (started == 0) {
            build.job = job;
            continue;
        }
        if (started == 1) {
            delete job;
            break;
        }
        // No thread could be made (the pool has deleted the job): the
        // points are computed here, as they were before there were workers,
        // rather than never.
        thumb.SetAwaitingPoints(false);
        thumb.BuildPoints();
        build.thumb = nullptr;
        builtHere = true;
    }
    if (builtHere)
        m_builds.erase(std::remove_if(m_builds.begin(), m_builds.end(), [](const SBuild& b) { return !b.thumb; }),
                       m_builds.end());
}

void CThumbFileList::CancelBuild(const CAThumbFile* thumb)
{
    const auto it = std::find_if(m_builds.begin(), m_builds.end(), [thumb](const SBuild& b) { return b.thumb == thumb; });
    if (it == m_builds.end())
        return;
    if (it->job)
        it->job->RequestStop(); // it ends on its own; its result finds no build
    m_builds.erase(it);
}

void CThumbFileList::OnThreadDone(int result, Kestor::Thread::CThreadBase* thread)
{
    const auto it = std::find_if(m_builds.begin(), m_builds.end(), [thread](const SBuild& b) { return b.job == thread; });
    if (it != m_builds.end()) {
        CAThumbFile* thumb = it->thumb;
        m_builds.erase(it);
        // A file that failed to read on the way (result kFailed) shows what was read.
        (void)result;
        thumb->Adopt(std::move(static_cast<CThumbJob*>(thread)->GetResult()));
    }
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
    for (const SBuild& build : m_builds)
        if (build.job)
            build.job->RequestStop();
    m_builds.clear();
    m_thumbs.clear();
}

} // namespace VAudio
