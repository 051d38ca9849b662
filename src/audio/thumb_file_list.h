// The shared thumbnails of the project's media files, one per media file,
// created on first request and dropped when the project removes the file.
// The list is used on the GUI thread only. A thumbnail's points are computed
// on the list's worker threads: the files wait in a queue shared with the
// workers, and each worker takes one file after another from it until it is
// empty, so the workers never wait for the GUI thread between two files. A
// worker reads the file through the build's own reference to the media buffer
// and touches neither the list nor the thumbnail; each result reaches its
// thumbnail on the GUI thread through a queued progress event of the pool
// (or the worker's "finished" event). Until then the thumbnail is not built
// and awaits its points. Dropping a thumbnail (its file removed, the list
// cleared) takes its file out of the queue, or asks the worker reading it to
// stop, and throws the result away; the files behind it go to another worker.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "audio/file_stamp.h"
#include "audio/thumbnails.h"
#include "kestor/base/thread_pool.h"

namespace Project {
class CMediaFile;
class CProject;
class CSyncDescriptor;
} // namespace Project

namespace VAudio {

class CThumbFileList : private Kestor::Thread::IThreadHandler {
public:
    // Builds at once: each reads a whole file from the disk, so a few at a time.
    static constexpr int kBuildThreads = 2;

    // The points of files built before are kept, up to this many bytes, and
    // a thumbnail of a file unchanged since (the same stamp: file, size and
    // times of its last changes) takes them at once: reopening a project, or
    // opening another of the same recordings, reads no file again.
    static constexpr uint64_t kKeptPointBytes = uint64_t{32} << 20;

    // The one instance; it is emptied with the other audio caches (the kept
    // points stay: they are of files, not of a project).
    CThumbFileList();
    // Stops the builds that run and waits for them (each stops within a part of its file).
    ~CThumbFileList() override;
    CThumbFileList(const CThumbFileList&) = delete;
    CThumbFileList& operator=(const CThumbFileList&) = delete;

    static CThumbFileList* GetInstance();

    // The media file's thumbnail, made on first request and returned at once;
    // its points are built on a worker thread (a file of no points, or one
    // that cannot be read, is built here, reading nothing).
    std::shared_ptr<CAThumbFile> GetThumb(const Project::CMediaFile& media);
    // Drops the thumbnails of removed media files, stopping their builds.
    void ApplyProjectChanges(const Project::CProject& project, const Project::CSyncDescriptor& changes);
    void Clear();

    const std::vector<std::shared_ptr<CAThumbFile>>& GetThumbs() const { return m_thumbs; }
    // Thumbnails of the list still waiting for their points (queued or being built).
    int GetBuildsPending() const { return static_cast<int>(m_builds.size()); }
    // Jobs on the worker threads, those whose thumbnails were dropped included.
    int GetJobsRunning() const;
    // Files whose points are kept, and their bytes.
    size_t GetKeptCount() const { return m_kept.size(); }
    uint64_t GetKeptBytes() const { return m_keptBytes; }
    // For tests: the bound of the kept points (kKeptPointBytes by default).
    void SetKeptPointBytesForTests(uint64_t bytes) { m_keptLimit = bytes; }

    // For tests: runs on the worker thread before each part of the file a
    // build reads, given the job (to see its stop request). Taken by the
    // workers started afterwards.
    using PartHook = std::function<void(const Kestor::Thread::CThreadBase& job)>;
    void SetPartHookForTests(PartHook hook) { m_partHook = std::move(hook); }

private:
    // One file's build, shared by the list and the worker that takes it.
    struct SWork;
    // The builds no worker has taken yet, shared by the list and its workers.
    struct SQueue;
    // A worker: takes files from the queue until it is empty.
    class CBuildJob;

    struct SBuild {
        CAThumbFile* thumb; // in m_thumbs
        std::shared_ptr<SWork> work;
    };
    // The points of a file as it was when its build began.
    struct SKept {
        SFileStamp stamp;
        int frames = 0;
        CAThumbFile::SBuilt built;
        uint64_t lastUse = 0;
    };

    // Starts workers while files wait for one and the pool has room.
    void StartBuilds();
    // Hands the points of the builds that ended to their thumbnails.
    void AdoptEnded();
    // Forgets the build of a thumbnail that leaves the list: its file leaves
    // the queue, or the worker reading it is asked to stop.
    void CancelBuild(const CAThumbFile* thumb);
    // The kept points of the file when it is as it was, else false.
    bool AdoptKept(CAThumbFile& thumb, const std::string& path, const SFileStamp& stamp);
    void Keep(const SWork& work);
    // Drops what is kept of one file.
    void Forget(std::unordered_map<std::string, SKept>::iterator kept);
    void OnThreadDone(int result, Kestor::Thread::CThreadBase* thread) override;
    void OnThreadsStopped() override {}

    std::vector<std::shared_ptr<CAThumbFile>> m_thumbs;
    std::vector<SBuild> m_builds;
    std::shared_ptr<SQueue> m_queue;
    PartHook m_partHook;
    std::unique_ptr<Kestor::Thread::CThreadHandler> m_pool;
    std::unordered_map<std::string, SKept> m_kept; // by the file's path
    uint64_t m_keptBytes = 0;
    uint64_t m_keptLimit = kKeptPointBytes;
    uint64_t m_useClock = 0;
};

} // namespace VAudio
