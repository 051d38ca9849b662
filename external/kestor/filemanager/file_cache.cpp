/*
 * Every path to a cached file leads through the one-entry memo in m_last and a comparison of its
 * header CRC, and a file is copied in or out only after its content has also been read and checked
 * in full. The database supplies the order of eviction, while the bytes in use come from the data
 * folder itself, held in m_usage for as long as the folder's change time stays the same. An
 * asynchronous fetch does its checks before the worker starts; the worker's end reaches
 * OnCopyDone, and the timer then calls Notify, which frees the worker and tells the listener. Code
 * that replaces or deletes a file in the data folder must reset m_last, or a later look may answer
 * from the old file object.
 */
#include "kestor/filemanager/file_cache.h"

#include "kestor/base/file_collection.h"
#include "kestor/base/file_system.h"
#include "kestor/base/safe_file_writer.h"
#include "kestor/filestream/stream_errors.h"

#include <wx/dir.h>
#include <wx/filename.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace Kestor::FileManager {

namespace {

wxString Join(const wxString& folder, const wxString& name)
{
    return folder + wxFileName::GetPathSeparator() + name;
}

// The files directly in a folder (hidden ones too), by name with extension.
std::vector<wxString> FilesIn(const wxString& folder)
{
    // The names are gathered before the caller acts on them, so files may be copied or removed
    // while the list is walked. A missing folder, as before the first use, gives an empty list.
    std::vector<wxString> names;
    wxDir dir;
    if (!Kestor::FileSystem::FolderExists(folder) || !dir.Open(folder))
        return names;
    wxString name;
    for (bool more = dir.GetFirst(&name, wxString(), wxDIR_FILES | wxDIR_HIDDEN); more;
         more = dir.GetNext(&name))
        names.push_back(name);
    return names;
}

std::uint64_t SizeOf(const wxString& path)
{
    // A missing file counts 0 and so does a symbolic link, because lstat does not follow it.
    // ScanBytes applies the same rule, which keeps the sums made in Changing equal to a fresh
    // scan.
    struct stat st {};
    return ::lstat(path.fn_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size)
                                                                   : 0;
}

// The sizes of the regular files directly in a folder (hidden ones too).
std::uint64_t ScanBytes(const wxString& folder)
{
    DIR* dir = ::opendir(folder.fn_str());
    if (!dir)
        return 0;
    std::uint64_t total = 0;
    while (const dirent* e = ::readdir(dir)) {
        struct stat st {};
        // The entries "." and ".." are directories and drop out here together with links and
        // subfolders.
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            total += static_cast<std::uint64_t>(st.st_size);
    }
    ::closedir(dir);
    return total;
}

} // namespace

// The deduced return type requires this definition to stand ahead of Add and Remove, which call
// it. The size is measured before and after the change rather than assumed, so a change that
// failed is accounted for correctly too. With 500 bytes in use, replacing a file of 100 bytes by
// one of 140 gives 500 - 100 + 140 = 540. The new folder stamp is stored with the sum, otherwise
// our own change would look like a foreign one and cause a scan.
template <class F> auto CFileCache::Changing(const wxString& path, F change)
{
    const std::uint64_t total = GetUsedBytes();
    // GetUsedBytes has just refreshed m_usage; it is invalid only when there was no folder, and
    // then the next look has to scan.
    const bool known = m_usage.valid;
    const std::uint64_t before = SizeOf(path);
    const auto result = change();
    std::int64_t seconds = 0, nanoseconds = 0;
    if (known && FolderStamp(seconds, nanoseconds))
        m_usage = {true, seconds, nanoseconds, total - std::min(total, before) + SizeOf(path)};
    else
        m_usage.valid = false;
    return result;
}

// ---- the worker ---------------------------------------------------------------------

CCopyThread::CCopyThread(const wxString& source, const wxString& target)
    : m_source(source.wc_str()), m_target(target.wc_str())
{
}

int CCopyThread::Run()
{
    return Kestor::FileSystem::CopyFileSafely(m_source, m_target, true) ? 0 : 2;
}

int CCopyAsync::Start(const wxString& source, const wxString& target)
{
    return CThreadHandler::Start(new CCopyThread(source, target));
}

void CCopyAsync::OnThreadDone(int result, Kestor::Thread::CThreadBase*)
{
    // The result is stored before the owner is told, since OnCopyDone asks IsSucceeded at once.
    m_succeeded = result == 0;
    m_owner.OnCopyDone();
}

// ---- the cache ----------------------------------------------------------------------

bool CFileCache::IsCacheable(const wxString& extension)
{
    // The extension comes without its dot, as wxFileName::GetExt gives it: "VSMP" passes, ".vsmp"
    // does not.
    return extension.CmpNoCase("vklt") == 0 || extension.CmpNoCase("vsmp") == 0 ||
           extension.CmpNoCase("vsmp3") == 0 || extension.CmpNoCase("vsmp4") == 0;
}

wxString CFileCache::GetDefaultFolder()
{
    return Join(Kestor::FileSystem::GetUserCacheFolder(), "Cache");
}

// A limit that is too large is lowered to the largest one here, whereas SetLimit refuses it.
// Nothing is evicted yet: a folder already over the limit stays so until the next copying Add or a
// SetLimit.
CFileCache::CFileCache(const wxString& folder, std::uint32_t limitMB, TimerFactory timers)
    : m_limit(std::min(limitMB, MAX_LIMIT_MB)), m_last(CLocalFile::GetNull())
{
    m_timer = timers([this] { Notify(); });
    if (!Resolve(folder, m_baseFolder))
        m_baseFolder = GetDefaultFolder();
    m_dataFolder = Join(m_baseFolder, "Data");
    Reload();
}

CFileCache::~CFileCache()
{
    // The worker may still copy: its pool waits for it and reports nothing.
    m_copy.reset();
    // Apart from SetFolder this is the only explicit save of the times of last use in this class.
    if (m_database->IsDirty())
        m_database->Save();
}

bool CFileCache::Resolve(const wxString& requested, wxString& base) const
{
    // The default place is made when the cache first needs it, so that a
    // cache that is never used leaves nothing in the user's folders.
    const wxString fallback = GetDefaultFolder();
    wxString folder = requested;
    // Trailing separators go, so that "/a/b/" and "/a/b" name the same base when compared; a lone
    // "/" is kept.
    while (folder.length() > 1 && folder.EndsWith(wxFileName::GetPathSeparator()))
        folder.RemoveLast();
    if (folder.empty() || folder == fallback) {
        base = fallback;
        return true;
    }
    // Unlike the default place, a requested folder is made right away, because only that shows
    // whether it can be used.
    if (Kestor::FileSystem::FolderExists(folder) || Kestor::FileSystem::CreateFolder(folder)) {
        base = folder;
        return true;
    }
    base = fallback;
    return true;
}

bool CFileCache::MakeDataFolder() const
{
    return Kestor::FileSystem::FolderExists(m_dataFolder) || Kestor::FileSystem::CreateFolder(m_dataFolder);
}

void CFileCache::Reload()
{
    m_database = std::make_unique<CCacheDB>(Join(m_baseFolder, "cache_db.xml"));
    m_database->Load();
    // Files lying in the folder without an entry are given one, because Trim picks what to evict
    // from the database. Names that are unsafe or not cacheable are passed over and never become
    // candidates.
    for (const wxString& name : FilesIn(m_dataFolder)) {
        if (IsCacheable(wxFileName(name).GetExt()) && CCacheDB::IsSafeName(name) && !m_database->Has(name))
            m_database->Touch(name);
    }
}

CLocalFilePtr CFileCache::LastCached(const wxString& name)
{
    // Repeated looks at one name share a file object and what it has already read. The path test
    // catches the null file, which stands for an empty memo. Whether the file exists is left to
    // Matches.
    if (m_last->GetFullName() != name || m_last->GetFullPath().empty())
        m_last = CLocalFile::Create(Join(m_dataFolder, name));
    return m_last;
}

bool CFileCache::Matches(const CLocalFilePtr& file, std::uint32_t crc) const
{
    if (!file->Exists())
        return false;
    std::int32_t result = 0;
    Kestor::FileStream::CMetaData* meta = file->GetMetaData(&result);
    // NO_CRC matches nothing, not even a file that reports the same value, so Add copies a file
    // without a CRC each time.
    return result == 0 && crc != Kestor::FileStream::CMetaData::NO_CRC && meta->GetCRC() == crc;
}

std::uint32_t CFileCache::Verify(const CLocalFilePtr& file) const
{
    std::int32_t result = 0;
    // Only the result of opening the stream is wanted, so the file is suspended straight away. A
    // checksum error keeps its own code, 4; any other failure becomes 3.
    file->GetStream(&result, false);
    file->Suspend();
    if (result == 0)
        return CACHE_OK;
    return result == Kestor::FileStream::STREAM_CHECKSUM_ERROR ? CACHE_CHECKSUM : CACHE_CHECK_FAILED;
}

std::uint32_t CFileCache::Add(const CLocalFilePtr& file)
{
    const wxString name = file->GetFullName();
    if (!IsCacheable(file->GetExt()) || !CCacheDB::IsSafeName(name) || !file->Exists())
        return CACHE_NOT_CACHEABLE;
    std::int32_t result = 0;
    Kestor::FileStream::CMetaData* meta = file->GetMetaData(&result);
    if (result != 0)
        return CACHE_NOT_CACHEABLE;
    const std::uint32_t crc = meta->GetCRC();
    if (!MakeDataFolder())
        return CACHE_FOLDER;
    if (!Matches(LastCached(name), crc)) {
        // The source is checked before the copy, so a damaged local file cannot replace a good
        // cached one.
        if (const std::uint32_t check = Verify(file))
            return check;
        m_last = CLocalFile::GetNull(); // the memo may hold the file about to be replaced
        const wxString target = Join(m_dataFolder, name);
        if (!Changing(target,
                      [&] { return Kestor::FileSystem::CopyFileSafely(file->GetFullPath(), target, true); }))
            return CACHE_COPY;
        m_database->Touch(name);
        // This runs after Touch so that the new file already has its entry and time when the
        // oldest is looked for. A file larger than the whole limit can still be evicted here, and
        // Add answers 0 all the same.
        Trim();
    } else {
        m_database->Touch(name);
    }
    // The next look reads the cached file again.
    m_last = CLocalFile::GetNull();
    return CACHE_OK;
}

std::uint32_t CFileCache::IsCached(const SKey& key, bool& out)
{
    out = false;
    if (!MakeDataFolder())
        return CACHE_FOLDER;
    // The name is tested before LastCached joins it to the data folder's path; the order of the &&
    // terms matters.
    out = CCacheDB::IsSafeName(key.name) && IsCacheable(wxFileName(key.name).GetExt()) &&
          Matches(LastCached(key.name), key.crc);
    return CACHE_OK;
}

std::uint32_t CFileCache::PrepareFetch(const SKey& key, CLocalFilePtr& cached)
{
    if (!CCacheDB::IsSafeName(key.name) || !IsCacheable(wxFileName(key.name).GetExt()))
        return CACHE_NOT_CACHEABLE;
    cached = LastCached(key.name);
    if (!Matches(cached, key.crc))
        return CACHE_NOT_CACHEABLE; // a cached file of another CRC is left alone
    // Every fetch reads the whole file again: bytes that changed on disk
    // since an earlier look are never served.
    cached->Close();
    // A cached file that fails is deleted with its entry, and the caller gets 3 or 4 instead of 1,
    // so it can tell a damaged copy from a missing one.
    if (const std::uint32_t check = Verify(cached)) {
        Remove(cached);
        m_last = CLocalFile::GetNull();
        return check;
    }
    // The file that was verified is the one asked for (another cache on the
    // same folder may have replaced it since the header was read).
    if (cached->GetMetaData()->GetCRC() != key.crc) {
        m_last = CLocalFile::GetNull();
        return CACHE_NOT_CACHEABLE;
    }
    return CACHE_OK;
}

std::uint32_t CFileCache::Fetch(const SKey& key, const CLocalFilePtr& target)
{
    CLocalFilePtr cached;
    if (const std::uint32_t result = PrepareFetch(key, cached))
        return result;
    if (!Kestor::FileSystem::CopyFileSafely(cached->GetFullPath(), target->GetFullPath(), true))
        return CACHE_COPY;
    // Only a copy that succeeded counts as a use; a failed one leaves the file's place in the
    // eviction order.
    m_database->Touch(key.name);
    return CACHE_OK;
}

std::uint32_t CFileCache::FetchAsync(const SKey& key, const CLocalFilePtr& target, ICacheCopy* listener)
{
    // m_copy stays set until Notify has run, so a new fetch is still refused in the short time
    // between the worker's end and the timer.
    if (m_copy)
        return CACHE_COPY; // one fetch at a time
    CLocalFilePtr cached;
    if (const std::uint32_t result = PrepareFetch(key, cached))
        return result;
    // The name must be in place before the worker starts: Trim spares the file by it and
    // OnCopyDone touches it.
    m_copyListener = listener;
    m_copyName = key.name;
    m_copy = std::make_unique<CCopyAsync>(*this);
    if (m_copy->Start(cached->GetFullPath(), target->GetFullPath()) != 0) {
        // No worker: nothing will be reported, so the caller hears it now.
        m_copy.reset();
        m_copyListener = nullptr;
        m_copyName.clear();
        return CACHE_COPY;
    }
    return CACHE_OK;
}

void CFileCache::OnCopyDone()
{
    if (m_copy && m_copy->IsSucceeded())
        m_database->Touch(m_copyName);
    // The pool still holds the finished thread until this call returns: the
    // copy object goes from the timer.
    m_timer->Start(1, true);
}

void CFileCache::Notify()
{
    if (!m_copy)
        return;
    // The result is read before the worker is deleted, and all state of the fetch is cleared
    // before the listener is called. The listener may therefore start the next FetchAsync from
    // inside its callback.
    const bool succeeded = m_copy->IsSucceeded();
    m_copy.reset();
    ICacheCopy* listener = m_copyListener;
    m_copyListener = nullptr;
    m_copyName.clear();
    if (listener)
        listener->OnCacheCopyDone(succeeded);
}

std::uint32_t CFileCache::Remove(const CLocalFilePtr& file)
{
    const wxString name = file->GetFullName();
    // The entry goes first, whatever the answer will be, so an entry whose file has vanished is
    // cleared as well. If the deletion fails, the file remains without an entry until Trim or
    // Reload enters it again.
    m_database->Erase(name);
    if (!IsCacheable(file->GetExt()))
        return CACHE_REFUSED;
    if (!file->Exists())
        return CACHE_NOT_CACHEABLE;
    return Changing(file->GetFullPath(), [&] { return file->Remove(); }) ? CACHE_OK : CACHE_DELETE;
}

bool CFileCache::FolderStamp(std::int64_t& seconds, std::int64_t& nanoseconds) const
{
    struct stat st {};
    if (::stat(m_dataFolder.fn_str(), &st) != 0)
        return false;
    // A folder's change time moves when a file is added, removed or renamed, not when one is
    // rewritten in place. The nanoseconds tell apart changes within one second.
    seconds = st.st_mtim.tv_sec;
    nanoseconds = st.st_mtim.tv_nsec;
    return true;
}

std::uint64_t CFileCache::GetUsedBytes() const
{
    // The stamp is taken before the scan, so a change made during the scan shows as a different
    // stamp at the next look.
    std::int64_t seconds = 0, nanoseconds = 0;
    if (!FolderStamp(seconds, nanoseconds)) {
        m_usage.valid = false;
        return 0;
    }
    // Another cache on the folder (another instrument's file manager) that
    // added or removed a file changed the folder: it is read again.
    if (!m_usage.valid || m_usage.seconds != seconds || m_usage.nanoseconds != nanoseconds)
        m_usage = {true, seconds, nanoseconds, ScanBytes(m_dataFolder)};
    return m_usage.bytes;
}

std::uint32_t CFileCache::GetUsedMB() const
{
    // Rounded down: 1572864 bytes give 1, and anything below 1048576 gives 0.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(GetUsedBytes() / MB, 0xFFFFFFFFu));
}

void CFileCache::Trim()
{
    // The product needs 64 bits: 10240 MB are 10737418240 bytes.
    const std::uint64_t limit = std::uint64_t(m_limit) * MB;
    std::uint64_t used = GetUsedBytes();
    if (used <= limit)
        return;
    // Files another cache on the same folder added (another instrument's
    // file manager) are evicted like ours, oldest file first.
    for (const wxString& name : FilesIn(m_dataFolder)) {
        if (!IsCacheable(wxFileName(name).GetExt()) || !CCacheDB::IsSafeName(name) || m_database->Has(name))
            continue;
        wxDateTime when = Kestor::FileSystem::GetModificationTime(Join(m_dataFolder, name));
        // A file without a valid time counts as used now and is thus among the last to go.
        m_database->Touch(name, when.IsValid() ? when : wxDateTime::UNow());
    }
    wxString previous;
    while (used > limit) {
        // The file an asynchronous fetch is copying stays until it is copied.
        wxString name;
        // Getting the same name twice in a row means that the entry could not be dropped; stopping
        // here keeps the loop from running forever.
        if (!m_database->FindOldest(name, m_copy ? m_copyName : wxString()) || name == previous)
            break;
        previous = name;
        const wxString path = Join(m_dataFolder, name);
        if (!Kestor::FileSystem::FileExists(path)) {
            m_database->Erase(name);
            continue;
        }
        const std::uint64_t size = SizeOf(path);
        // Only a file really deleted lowers the total. With a limit of 100 MB and 120 MB in use,
        // evicting a file of 30 MB leaves 90 and ends the loop.
        if (Remove(CLocalFile::Create(path)) == CACHE_OK)
            used = used > size ? used - size : 0;
    }
}

std::uint32_t CFileCache::SetLimit(std::uint32_t limitMB)
{
    if (limitMB > MAX_LIMIT_MB)
        return CACHE_REFUSED;
    m_limit = limitMB;
    Trim();
    return CACHE_OK;
}

std::uint32_t CFileCache::SetFolder(const wxString& folder)
{
    if (folder == m_baseFolder)
        return CACHE_OK;
    wxString base;
    if (!Resolve(folder, base) || base == m_baseFolder)
        return CACHE_FOLDER;
    const wxString data = Join(base, "Data");
    if (!Kestor::FileSystem::FolderExists(data) && !Kestor::FileSystem::CreateFolder(data))
        return CACHE_FOLDER;
    // Saved first, so that the database copied below carries the latest times of use.
    m_database->Save();
    m_last = CLocalFile::GetNull();
    const wxString oldDatabase = m_database->GetPath();
    if (Kestor::FileSystem::FileExists(oldDatabase)) {
        if (!Kestor::FileSystem::CopyFileSafely(oldDatabase, Join(base, "cache_db.xml"), true))
            return CACHE_COPY;
        Kestor::FileSystem::RemoveFile(oldDatabase);
    }
    // All files are copied before the first one is removed, so a copy that fails part way leaves
    // every cached file in the old data folder.
    std::vector<wxString> moved;
    for (const wxString& name : FilesIn(m_dataFolder)) {
        if (!IsCacheable(wxFileName(name).GetExt()))
            continue;
        if (!Kestor::FileSystem::CopyFileSafely(Join(m_dataFolder, name), Join(data, name), true))
            return CACHE_COPY;
        moved.push_back(name);
    }
    for (const wxString& name : moved)
        if (!Kestor::FileSystem::RemoveFile(Join(m_dataFolder, name)))
            return CACHE_DELETE;
    // The inner folder goes first, since the base folder is not empty while it holds "Data".
    Kestor::FileSystem::RemoveEmptyFolder(m_dataFolder);
    Kestor::FileSystem::RemoveEmptyFolder(m_baseFolder);
    m_baseFolder = base;
    m_dataFolder = data;
    // Done last, because Reload reads through the two folder members; it also enters files that
    // already lay in the new place.
    Reload();
    return CACHE_OK;
}

} // namespace Kestor::FileManager
