#include "kestor/filemanager/partition.h"

#include <vector>

namespace Kestor::FileManager {

CPartition::CPartition(const CPartition& o)
    : m_valid(o.m_valid), m_modified(o.m_modified), m_stateCurrent(o.m_stateCurrent), m_active(o.m_active),
      m_stale(o.m_stale), m_locationBased(o.m_locationBased), m_invalidateEnabled(o.m_invalidateEnabled),
      m_info(o.m_info), m_beginDepth(o.m_beginDepth), m_replaceSameName(o.m_replaceSameName), m_hook(o.m_hook)
{
    for (const auto& [location, file] : o.m_files)
        AddFile(*file);
}

CPartition::~CPartition()
{
    ClearFiles();
}

void CPartition::SetInfo(const SPartitionInfo& info)
{
    m_info.number = info.number;
    m_info.bankCount = info.bankCount;
    m_info.blockSize = info.blockSize;
    m_info.blockPadding = info.blockPadding;
    m_info.granule = info.granule;
    m_info.word4 = info.word4;
    std::copy(std::begin(info.flags), std::end(info.flags), m_info.flags);
    m_info.name = info.name;
    m_info.banks = info.banks;
    std::copy(std::begin(info.usage), std::end(info.usage), m_info.usage);
    if (auto hook = m_hook.lock())
        hook->OnPartitionInfo(*this);
}

void CPartition::SetBankName(std::uint32_t bank, const wxString& name)
{
    if (bank < m_info.banks.size())
        m_info.banks[bank].SetNameAndSafeName(name);
}

std::uint32_t CPartition::GetTotalSlotCount() const
{
    std::uint32_t total = 0;
    for (std::uint32_t b = 0; b < m_info.bankCount && b < m_info.banks.size(); ++b)
        total += static_cast<std::uint32_t>(std::max(0, m_info.banks[b].GetSize()));
    return total;
}

std::uint32_t CPartition::GetBlocks(std::uint32_t size) const
{
    if (m_info.blockSize == 0)
        return 0;
    const std::uint64_t n = static_cast<std::uint64_t>(size) + m_info.blockPadding;
    return static_cast<std::uint32_t>((n + m_info.blockSize - 1) / m_info.blockSize);
}

void CPartition::IndexName(CFile* file)
{
    if (!HasNameIndex())
        return;
    const wxString name = file->meta.GetName();
    auto it = m_names.find(name);
    if (it == m_names.end()) {
        m_names.emplace(name, file);
        return;
    }
    if (!m_replaceSameName)
        return; // the index keeps the older file
    RemoveFile(it->second->GetFileLocation());
    m_names.emplace(name, file);
}

void CPartition::UnindexFile(const CFile* file)
{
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
    const SFileLocation location = copy->GetFileLocation();
    if (m_files.Find(location)) {
        delete copy; // a location holds one file
        return;
    }
    m_files.Add(copy);
    IndexName(copy);
}

void CPartition::ClearFiles()
{
    m_names.clear();
    m_files.DeleteAll();
}

void CPartition::SetFiles(const CFileMap& files)
{
    ClearFiles();
    for (const auto& [location, file] : files)
        AddFile(*file);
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
    file->meta.SetName(name);
    if (HasNameIndex()) {
        UnindexFile(file);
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
    m_files.Remove(location);
    if (HasNameIndex()) {
        auto it = m_names.find(name);
        if (it != m_names.end())
            m_names.erase(it);
    }
    delete file;
    return 0;
}

std::uint32_t CPartition::SetDependencies(const SFileLocation& location, std::int32_t status,
                                          const DependencyList& deps)
{
    CFile* file = m_files.Find(location);
    if (!file)
        return 1;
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
    m_files.Remove(from);
    file->SetFileLocation(to);
    if (!m_files.Add(file).second) {
        // The target was taken: the file goes back where it was.
        file->SetFileLocation(from);
        m_files.Add(file);
        return 1;
    }
    m_modified = true;
    return 0;
}

std::uint32_t CPartition::SwapFiles(const SFileLocation& a, const SFileLocation& b)
{
    CFile* fa = m_files.Find(a);
    CFile* fb = m_files.Find(b);
    if (!fa || !fb)
        return 1;
    m_files.Remove(a);
    m_files.Remove(b);
    fa->SetFileLocation(b);
    fb->SetFileLocation(a);
    m_files.Add(fa);
    m_files.Add(fb);
    m_modified = true;
    return 0;
}

std::uint32_t CPartition::DeleteFileTo(const SFileLocation& location, std::uint32_t blocks, int target)
{
    const std::uint32_t result = RemoveFile(location);
    m_modified = true;
    m_stateCurrent = false;
    if (result != 0)
        return result;
    auto& u = m_info.usage;
    u[USAGE_FILES] = u[USAGE_FILES] ? u[USAGE_FILES] - 1 : 0;
    u[USAGE_USED] = u[USAGE_USED] > blocks ? u[USAGE_USED] - blocks : 0;
    if (target == 0)
        u[USAGE_FREE] += blocks;
    else if (target == 1)
        u[USAGE_DELETED] += blocks;
    return 0;
}

std::uint32_t CPartition::DeleteFile(const SFileLocation& location, std::uint32_t blocks)
{
    return DeleteFileTo(location, blocks, GetFlag(FLAG_DELETED_KEPT) ? 1 : 0);
}

std::uint32_t CPartition::DeleteFileFreeing(const SFileLocation& location, std::uint32_t blocks)
{
    return DeleteFileTo(location, blocks, 0);
}

std::uint32_t CPartition::AddFileWithUsage(const CFile& file, std::uint32_t blocks)
{
    AddFile(file);
    auto& u = m_info.usage;
    u[USAGE_FREE] = u[USAGE_FREE] > blocks ? u[USAGE_FREE] - blocks : 0;
    u[USAGE_USED] += blocks;
    u[USAGE_FILES] += 1;
    m_modified = true;
    m_stateCurrent = false;
    return 0;
}

std::uint32_t CPartition::ApplyErase(std::uint32_t blocks)
{
    auto& u = m_info.usage;
    const std::uint32_t moved = std::min(blocks, u[USAGE_DELETED]);
    u[USAGE_DELETED] -= moved;
    u[USAGE_FREE] += moved;
    m_modified = true;
    m_stateCurrent = false;
    return 0;
}

} // namespace Kestor::FileManager
