// The local file cache: copies of the instrument's large files (piano and
// sample-library files) on the computer, so that a file the instrument sent
// once, or one the computer sent to it, need not travel over USB again. Files
// are kept by name and found by name and CRC; the cache holds at most its
// limit in megabytes and evicts the least recently used files past it; the
// time of last use is kept in "cache_db.xml" beside the folder "Data" that
// holds the files. Runs on the GUI thread; only the copy of an asynchronous
// fetch runs on a worker thread, whose end is handed over from a 1 ms timer.
#pragma once

#include "kestor/base/thread_pool.h"
#include "kestor/base/timer.h"
#include "kestor/filemanager/cache_db.h"
#include "kestor/filemanager/local_file.h"

#include <memory>

namespace Kestor::FileManager {

// The cache hears that its worker finished a copy.
class ICopyAsync {
public:
    virtual void OnCopyDone() = 0;
    virtual ~ICopyAsync() = default;
};

// The file manager hears that an asynchronous fetch ended (GUI thread).
class ICacheCopy {
public:
    virtual void OnCacheCopyDone(bool succeeded) = 0;
    virtual ~ICacheCopy() = default;
};

// One file copied from a path to another, replacing the target: 0, or 2.
class CCopyThread : public Kestor::Thread::CThreadBase {
public:
    CCopyThread(const wxString& source, const wxString& target);
    int Run() override;

private:
    // Copies made on the GUI thread and then used by the worker only.
    wxString m_source;
    wxString m_target;
};

// The worker of one asynchronous fetch: a pool of one thread slot that tells
// its owner when the copy ended. Deleting it waits for the copy to end.
class CCopyAsync : public Kestor::Thread::CThreadHandler, public Kestor::Thread::IThreadHandler {
public:
    explicit CCopyAsync(ICopyAsync& owner) : CThreadHandler(1, this), m_owner(owner) {}
    // 0 started; otherwise the copy did not start and nothing will be told.
    int Start(const wxString& source, const wxString& target);
    bool IsSucceeded() const { return m_succeeded; }

    void OnThreadDone(int result, Kestor::Thread::CThreadBase* thread) override;
    void OnThreadsStopped() override {}

private:
    ICopyAsync& m_owner;
    bool m_succeeded = false;
};

class CFileCache : public ICopyAsync {
public:
    // Results of Add, Fetch, FetchAsync, Remove and SetFolder.
    enum : std::uint32_t {
        CACHE_OK = 0,
        CACHE_NOT_CACHEABLE = 1, // also: not there, header unreadable, no file of that name and CRC
        CACHE_REFUSED = 2,       // Remove: not a cacheable file; SetLimit: above the largest limit
        CACHE_CHECK_FAILED = 3,
        CACHE_CHECKSUM = 4,
        CACHE_FOLDER = 5,
        CACHE_COPY = 6,
        CACHE_DELETE = 7,
    };
    static constexpr std::uint32_t MAX_LIMIT_MB = 10240;
    static constexpr std::uint64_t MB = 1048576;

    // What a caller looks for: the cache name (file name with extension) and the CRC.
    struct SKey {
        SKey() = default;
        SKey(const wxString& n, std::uint32_t c) : name(n), crc(c) {}
        wxString name;
        std::uint32_t crc = 0xFFFFFFFFu;
    };

    // An empty folder, or one that cannot be made, means the default place
    // (made when the cache first needs it). The timers hand the end of an
    // asynchronous fetch over (the toolkit's by default).
    CFileCache(const wxString& folder, std::uint32_t limitMB, TimerFactory timers = MakeToolkitTimers());
    // Saves the database when it changed; a running fetch is waited for and not reported.
    ~CFileCache() override;
    CFileCache(const CFileCache&) = delete;
    CFileCache& operator=(const CFileCache&) = delete;

    // Copies a local file into the cache (nothing when the same name and CRC
    // is there), then evicts past the limit.
    std::uint32_t Add(const CLocalFilePtr& file);
    // out: a file of the key's name and CRC is cached. 0, or 5 without a folder.
    std::uint32_t IsCached(const SKey& key, bool& out);
    // Copies the cached file to the target's path now. A cached file that
    // fails its full check is dropped and its code answered.
    std::uint32_t Fetch(const SKey& key, const CLocalFilePtr& target);
    // The same on the worker thread: 0 when the copy started, and the
    // listener's OnCacheCopyDone follows.
    std::uint32_t FetchAsync(const SKey& key, const CLocalFilePtr& target, ICacheCopy* listener);
    // Drops a cached file: its entry and the file.
    std::uint32_t Remove(const CLocalFilePtr& file);
    // Moves the database and the cached files to another base folder.
    std::uint32_t SetFolder(const wxString& folder);
    // 2 above 10240; otherwise the limit holds from now on.
    std::uint32_t SetLimit(std::uint32_t limitMB);
    wxString GetFolder() const { return m_baseFolder; }
    wxString GetDataFolder() const { return m_dataFolder; }
    std::uint32_t GetLimit() const { return m_limit; }
    // The size of the files in the data folder, in whole MiB.
    std::uint32_t GetUsedMB() const;
    std::uint64_t GetUsedBytes() const;
    bool IsCopying() const { return m_copy != nullptr; }
    const CCacheDB& GetDatabase() const { return *m_database; }

    // The default base folder: the user's cache folder of the program, + "Cache".
    static wxString GetDefaultFolder();
    // Only piano and sample-library files ("vklt", "vsmp", "vsmp3", "vsmp4", any case).
    static bool IsCacheable(const wxString& extension);

    void OnCopyDone() override;

private:
    bool Resolve(const wxString& requested, wxString& base) const;
    bool MakeDataFolder() const;
    void Reload();
    // The one-entry memo of the cached file looked at last.
    CLocalFilePtr LastCached(const wxString& name);
    // The cached file exists, its header reads and its CRC is the key's.
    bool Matches(const CLocalFilePtr& file, std::uint32_t crc) const;
    std::uint32_t Verify(const CLocalFilePtr& file) const;
    // Finds the cached file for a fetch and checks it fully; 0 with the file.
    std::uint32_t PrepareFetch(const SKey& key, CLocalFilePtr& cached);
    void Trim();
    void Notify();
    // The data folder's change time; false when there is no folder.
    bool FolderStamp(std::int64_t& seconds, std::int64_t& nanoseconds) const;
    // Runs a change of the file at path in the data folder and keeps the
    // folder's size current without reading the folder again.
    template <class F> auto Changing(const wxString& path, F change);

    // The size of the data folder's files, kept between looks while the
    // folder's change time says nothing else changed it.
    struct SUsage {
        bool valid = false;
        std::int64_t seconds = 0;
        std::int64_t nanoseconds = 0;
        std::uint64_t bytes = 0;
    };

    wxString m_baseFolder;
    wxString m_dataFolder;
    std::uint32_t m_limit;
    std::unique_ptr<CCacheDB> m_database;
    CLocalFilePtr m_last;
    ICacheCopy* m_copyListener = nullptr;
    std::unique_ptr<CCopyAsync> m_copy;
    wxString m_copyName;
    std::unique_ptr<ITimer> m_timer;
    mutable SUsage m_usage;
};

} // namespace Kestor::FileManager
