/*
 * Models one partition in memory: an information record with usage counters, a map that owns the
 * file records by location, and, where names are unique, an index from name to record that points
 * into that map. Files enter as copies through AddFile and leave through RemoveFile or ClearFiles,
 * which keep map and index in step, so no record may be deleted past them. SetInfo belongs before
 * SetFiles, because a flag of the record decides whether names are indexed and a later change of
 * it does not rebuild the index.
 */
#include "kestor/filemanager/partition.h"

#include <algorithm>
#include <cstdint>

namespace Kestor::FileManager {

CPartition::CPartition(const CPartition& o)
    : m_valid(o.m_valid), m_modified(o.m_modified), m_stateCurrent(o.m_stateCurrent), m_active(o.m_active),
      m_stale(o.m_stale), m_locationBased(o.m_locationBased), m_invalidateEnabled(o.m_invalidateEnabled),
      m_info(o.m_info), m_dropped(o.m_dropped), m_beginDepth(o.m_beginDepth),
      m_replaceSameName(o.m_replaceSameName), m_hook(o.m_hook)
{
    // Filled here and not in the initializer list: AddFile reads the flags and the replace rule
    // copied above, and builds a name index that points to the new copies instead of the other
    // partition's records.
    for (const auto& [location, file] : o.m_files)
        AddFile(*file);
}

CPartition::~CPartition()
{
    ClearFiles();
}

void CPartition::SetInfo(const SPartitionInfo& info)
{
    m_info.index = info.index;
    // Assigned through the base, which takes the properties alone; the other fields follow one by
    // one.
    static_cast<SPartitionProperties&>(m_info) = info;
    // The records hold 32 banks; an instrument that reports more is cut short.
    m_info.bankCount = std::min(info.bankCount, MAX_BANKS);
    m_info.name = info.name;
    m_info.banks = info.banks;
    m_info.usage = info.usage;
    // Runs last, so that the hook finds the new record complete; lock() keeps the hook alive for
    // the length of the call.
    if (auto hook = m_hook.lock())
        hook->OnPartitionInfo(*this);
}

void CPartition::SetBankName(std::uint32_t bank, const wxString& name)
{
    if (bank < m_info.banks.size())
        m_info.banks[bank].SetNameAndSafeName(name);
}

std::uint32_t CPartition::GetUsage(std::uint32_t which) const
{
    const SPartitionUsage& u = m_info.usage;
    switch (which) {
    case USAGE_FILES:
        return u.fileCount;
    case USAGE_FREE:
        return u.freeBlocks;
    case USAGE_USED:
        return u.usedBlocks;
    case USAGE_DELETED:
        return u.deletedBlocks;
    case USAGE_OTHER:
        return u.otherBlocks;
    default:
        return 0;
    }
}

std::uint32_t CPartition::GetTotalSlotCount() const
{
    // The sizes are the instrument's: 32 of the largest overflow 32 bits.
    std::uint64_t total = 0;
    // Both limits are needed, since the bank count and the bank array are set separately; a
    // negative size counts as 0.
    for (std::uint32_t b = 0; b < m_info.bankCount && b < m_info.banks.size(); ++b)
        total += static_cast<std::uint64_t>(std::max(0, m_info.banks[b].GetSize()));
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(total, UINT32_MAX));
}

std::uint32_t CPartition::GetBlocks(std::uint32_t size) const
{
    if (m_info.blockSize == 0)
        return 0;
    // In 64 bits, as size plus padding can pass 32. The division rounds up: with blocks of 512 and
    // a padding of 24, a size of 1000 takes 2 blocks and 1001 takes 3.
    const std::uint64_t n = static_cast<std::uint64_t>(size) + m_info.blockPadding;
    return static_cast<std::uint32_t>((n + m_info.blockSize - 1) / m_info.blockSize);
}

std::uint32_t CPartition::GetHeldBlocks(const CFile& file) const
{
    // The fallback whenever the real figure cannot be worked out. With 100 blocks used, 60 of them
    // by files in order, and a faulty file listed at 10, the result is 40.
    const std::uint32_t listed = GetBlocks(file.meta.GetSize());
    if (file.GetStatus() == 0 || !m_valid || m_stale)
        return listed;
    std::uint64_t accounted = 0;
    for (const auto& [location, other] : m_files) {
        // Compared by address, so the argument must be the partition's own record: a copy would
        // meet its original as a second faulty file and get the listed figure.
        if (other == &file)
            continue;
        if (other->GetStatus() != 0)
            return listed; // how the faulty files share the rest is unknown
        accounted += GetBlocks(other->meta.GetSize());
    }
    const std::uint64_t used = m_info.usage.usedBlocks;
    return used > accounted + listed ? static_cast<std::uint32_t>(used - accounted) : listed;
}

bool CPartition::IndexName(CFile* file)
{
    if (!HasNameIndex())
        return false;
    const wxString name = file->meta.GetName();
    auto it = m_names.find(name);
    if (it == m_names.end()) {
        m_names.emplace(name, file);
        return true;
    }
    if (!m_replaceSameName)
        return false; // the index keeps the older file
    // Copied, because RemoveFile deletes the record it comes from.
    const SFileLocation older = it->second->GetFileLocation();
    RemoveFile(older);
    // RemoveFile erased the entry, which ends the iterator, and its Reindex may have entered
    // another file of that name; hence an assignment by key.
    m_names.insert_or_assign(name, file);
    return true;
}

void CPartition::UnindexFile(const CFile* file)
{
    // Searched by pointer, not by name: RenameFile calls this when the record already carries its
    // new name.
    for (auto it = m_names.begin(); it != m_names.end(); ++it) {
        if (it->second == file) {
            m_names.erase(it);
            return;
        }
    }
}

void CPartition::AddFile(const CFile& file)
{
    auto* copy = new CFile(file);
    // The name first: a file of the same name that gives way frees its
    // location for the new one.
    const bool indexed = IndexName(copy);
    if (!m_files.Add(copy).second) {
        // A location holds one file: the map stays as it was.
        if (indexed) {
            // The index must let go of the copy before it is deleted, or it would keep a dangling
            // pointer.
            UnindexFile(copy);
            Reindex(copy->meta.GetName());
        }
        delete copy;
    }
}

void CPartition::Reindex(const wxString& name)
{
    if (!HasNameIndex() || m_names.count(name))
        return;
    for (const auto& [l, f] : m_files) {
        if (f->meta.GetName() == name) {
            m_names.emplace(name, f);
            return;
        }
    }
}

void CPartition::ClearFiles()
{
    // The index goes first, as it points to the records that DeleteAll frees.
    m_names.clear();
    m_files.DeleteAll();
}

void CPartition::SetFiles(const CFileMap& files)
{
    // The argument must not be this partition's own map, which is emptied here before it is read.
    ClearFiles();
    m_dropped.clear();
    for (const auto& [location, file] : files) {
        // The older file is copied before AddFile deletes it.
        if (m_replaceSameName && HasNameIndex())
            if (const auto it = m_names.find(file->meta.GetName()); it != m_names.end())
                m_dropped.push_back(*it->second);
        AddFile(*file);
    }
}

std::uint32_t CPartition::FindFile(const SFileLocation& location, CFile*& file) const
{
    file = m_files.Find(location);
    return file ? 0 : 1;
}

std::uint32_t CPartition::FindFileByName(const wxString& name, CFile*& file, bool scan) const
{
    file = nullptr;
    if (!scan) {
        // Where names may repeat nothing is indexed, so only a scan finds a file by name there.
        auto it = m_names.find(name);
        if (it != m_names.end())
            file = it->second;
        return file ? 0 : 1;
    }
    for (const auto& [location, f] : m_files) {
        if (f->meta.GetName() == name) {
            file = f;
            return 0;
        }
    }
    return 1;
}

std::uint32_t CPartition::RenameFile(const SFileLocation& location, const wxString& name)
{
    CFile* file = m_files.Find(location);
    if (!file)
        return 1;
    if (file->meta.GetName() == name)
        return 0;
    const wxString oldName = file->meta.GetName();
    file->meta.SetName(name);
    if (HasNameIndex()) {
        // The old name passes to another file that bears it, if there is one. emplace leaves an
        // existing entry alone: when the new name is already indexed, this file is found only by
        // location or by a scan.
        UnindexFile(file);
        Reindex(oldName);
        m_names.emplace(name, file);
    }
    m_modified = true;
    return 0;
}

std::uint32_t CPartition::RemoveFile(const SFileLocation& location)
{
    CFile* file = m_files.Find(location);
    if (!file)
        return 2;
    const wxString name = file->meta.GetName();
    // Remove only detaches the record, which is still compared below and then deleted. The
    // location is passed as a copy, which stays whole even if the argument refers to the entry
    // being removed.
    m_files.Remove(SFileLocation(location));
    bool reindex = false;
    if (HasNameIndex()) {
        auto it = m_names.find(name);
        if (it != m_names.end() && it->second == file) {
            m_names.erase(it);
            reindex = true;
        }
    }
    delete file;
    // Another file of that name that the index did not hold takes its place,
    // so that a name that is still on the partition is still found.
    if (reindex)
        Reindex(name);
    return 0;
}

std::uint32_t CPartition::SetDependencies(const SFileLocation& location, std::int32_t status,
                                          const DependencyList& deps)
{
    CFile* file = m_files.Find(location);
    if (!file)
        return 1;
    // Neither location nor name changes, so map and index need no update.
    file->SetDependencyStatus(status);
    file->SetDependencies(deps);
    m_modified = true;
    return 0;
}

std::uint32_t CPartition::SetCategory(const SFileLocation& location, std::int32_t category)
{
    CFile* file = m_files.Find(location);
    if (!file)
        return 1;
    file->meta.SetCategory(category);
    m_modified = true;
    return 0;
}

void CPartition::ReplaceFile(const CFile& file, bool add)
{
    m_modified = true;
    // The argument may be the partition's own record, which RemoveFile deletes.
    CFile copy(file);
    RemoveFile(copy.GetFileLocation());
    if (add)
        AddFile(copy);
}

std::uint32_t CPartition::MoveFile(const SFileLocation& from, const SFileLocation& to)
{
    CFile* file = m_files.Find(from);
    if (!file)
        return 1;
    // Tested before the target is looked up, where the file would find itself and be refused.
    if (from == to)
        return 0;
    // A location holds one file: a move onto another file would lose one of
    // them, so it is refused and nothing moves.
    if (m_files.Find(to))
        return 1;
    // The map is keyed by location, so the file is taken out before its location changes. The
    // index stays right: name and pointer are the same.
    m_files.Remove(from);
    file->SetFileLocation(to);
    m_files.Add(file);
    m_modified = true;
    return 0;
}

std::uint32_t CPartition::SwapFiles(const SFileLocation& a, const SFileLocation& b)
{
    CFile* fa = m_files.Find(a);
    CFile* fb = m_files.Find(b);
    if (!fa || !fb)
        return 1;
    // Both leave before either returns, because Add refuses an occupied location.
    m_files.Remove(a);
    m_files.Remove(b);
    fa->SetFileLocation(b);
    fb->SetFileLocation(a);
    m_files.Add(fa);
    m_files.Add(fb);
    m_modified = true;
    return 0;
}

std::uint32_t CPartition::DeleteFileTo(const SFileLocation& location, std::uint32_t blocks,
                                       std::uint32_t target)
{
    const std::uint32_t result = RemoveFile(location);
    // Set even when no file was found: the model then disagrees with its caller, and the state no
    // longer counts as current.
    m_modified = true;
    m_stateCurrent = false;
    if (result != 0)
        return result;
    // The counters never wrap: a model that is already off (a file the
    // instrument counted differently) stays at 0 until the next state read.
    SPartitionUsage& u = m_info.usage;
    u.fileCount = u.fileCount ? u.fileCount - 1 : 0;
    u.usedBlocks = u.usedBlocks > blocks ? u.usedBlocks - blocks : 0;
    if (target == TO_FREE)
        u.freeBlocks += blocks;
    else if (target == TO_DELETED)
        u.deletedBlocks += blocks;
    return 0;
}

std::uint32_t CPartition::DeleteFile(const SFileLocation& location, std::uint32_t blocks)
{
    return DeleteFileTo(location, blocks, GetFlag(FLAG_DELETED_KEPT) ? TO_DELETED : TO_FREE);
}

std::uint32_t CPartition::DeleteFileFreeing(const SFileLocation& location, std::uint32_t blocks)
{
    return DeleteFileTo(location, blocks, TO_FREE);
}

std::uint32_t CPartition::AddFileWithUsage(const CFile& file, std::uint32_t blocks)
{
    AddFile(file);
    SPartitionUsage& u = m_info.usage;
    u.freeBlocks = u.freeBlocks > blocks ? u.freeBlocks - blocks : 0;
    u.usedBlocks += blocks;
    u.fileCount += 1;
    m_modified = true;
    m_stateCurrent = false;
    return 0;
}

void CPartition::MoveErased(std::uint32_t blocks)
{
    SPartitionUsage& u = m_info.usage;
    // With 10 blocks deleted and 15 asked for, 10 move; the sum of deleted and free does not
    // change.
    const std::uint32_t moved = std::min(blocks, u.deletedBlocks);
    u.deletedBlocks -= moved;
    u.freeBlocks += moved;
}

std::uint32_t CPartition::ApplyErase(std::uint32_t blocks)
{
    MoveErased(blocks);
    m_modified = true;
    m_stateCurrent = false;
    return 0;
}

std::uint32_t CPartition::ApplyEraseDone(std::uint32_t blocks)
{
    // Unlike ApplyErase, this leaves the state-current flag as it was.
    MoveErased(blocks);
    m_modified = true;
    return 0;
}

} // namespace Kestor::FileManager
