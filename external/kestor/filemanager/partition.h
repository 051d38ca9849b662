// The librarian's picture of one partition of the connected instrument: what
// the instrument reported about it (its information record), the files it
// holds by location (and by name where names are unique), and the flags with
// which the file manager tracks whether that picture is current. A copy is a
// snapshot with independent file records. GUI thread only.
#pragma once

#include "kestor/filemanager/command.h"
#include "kestor/product/post_info_hook.h"

#include <wx/string.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Kestor::FileManager {

class CLocalFilePtr;
struct SFileMatch;

class CPartition : private IPartitionInfoEdit {
public:
    // Property flag bytes of the information record.
    enum {
        FLAG_HIDDEN = 0,
        FLAG_PLAIN_NAMES = 6,
        FLAG_NAMES_MAY_REPEAT = 7,
        FLAG_DATED = 9,
        FLAG_DELETED_KEPT = 10,
        FLAG_DEPENDENT_FILES = 11,
        FLAG_CACHED = 12,
        FLAG_COMPARE_CRC = 13,
    };
    // Usage counters, for GetUsage(which).
    enum { USAGE_FILES = 0, USAGE_FREE = 1, USAGE_USED = 2, USAGE_DELETED = 3, USAGE_OTHER = 4 };
    // Targets of DeleteFileTo.
    enum { TO_FREE = 0, TO_DELETED = 1 };
    // The most banks a record holds.
    static constexpr std::uint32_t MAX_BANKS = 32;

    CPartition() = default;
    // A snapshot: flags, record, Begin depth, hook and independent copies of every file.
    CPartition(const CPartition& other);
    CPartition& operator=(const CPartition&) = delete;
    ~CPartition() override;

    // Copies index, properties, name, banks and usage (a bank count above 32
    // is cut to 32); then runs the model's hook.
    void SetInfo(const SPartitionInfo& info);
    const SPartitionInfo& GetInfo() const { return m_info; }
    SPartitionInfo& GetInfo() { return m_info; }
    const SPartitionProperties& GetProperties() const { return m_info; }
    SPartitionProperties& GetProperties() { return m_info; }
    wxString GetName() const { return m_info.name; }
    const SPartitionUsage& GetUsage() const { return m_info.usage; }
    SPartitionUsage& GetUsage() { return m_info.usage; }
    // One counter (USAGE_*); 0 for another index.
    std::uint32_t GetUsage(std::uint32_t which) const;
    bool GetFlag(std::uint32_t flagByte) const { return flagByte < 14 && m_info.flags[flagByte] != 0; }
    void SetFlag(std::uint32_t flagByte, bool on)
    {
        if (flagByte < 14)
            m_info.flags[flagByte] = on ? 1 : 0;
    }
    // Names are unique (flag byte 7 clear): the partition keeps a name index.
    bool HasNameIndex() const { return !GetFlag(FLAG_NAMES_MAY_REPEAT); }
    // The sum of the slot counts of the valid banks (at most UINT32_MAX).
    std::uint32_t GetTotalSlotCount() const;
    // Blocks a file of that size takes (size plus per-file overhead, a part
    // block counting whole); 0 while no block size is known.
    std::uint32_t GetBlocks(std::uint32_t size) const;
    // Blocks a file of the partition holds on the instrument, what deleting
    // or replacing it gives back. A file in order holds what its size takes.
    // A faulty one (a download cut off half way) holds the blocks reserved
    // when it was made, while its listed size counts only what arrived: the
    // used blocks that the files in order leave unaccounted are its own when
    // it is the only faulty file of a current listing.
    std::uint32_t GetHeldBlocks(const CFile& file) const;
    // The hook is held weakly: once the model that made it is gone it is
    // never called again.
    void SetPostInfoHook(std::weak_ptr<IPostInfoHook> hook) { m_hook = std::move(hook); }

    bool IsValid() const { return m_valid; }
    void SetValid(bool v) { m_valid = v; }
    bool IsModified() const { return m_modified; }
    void SetModified(bool v) { m_modified = v; }
    bool IsStateCurrent() const { return m_stateCurrent; }
    void SetStateCurrent(bool v) { m_stateCurrent = v; }
    bool IsActive() const { return m_active; }
    void SetActive(bool v) { m_active = v; }
    bool IsStale() const { return m_stale; }
    void ClearStale() { m_stale = false; }
    // The file list must be read again (and the state with it).
    void SetStale()
    {
        m_stale = true;
        m_stateCurrent = false;
    }
    bool IsLocationBased() const { return m_locationBased; }
    void SetLocationBased(bool v) { m_locationBased = v; }
    bool IsInvalidateEnabled() const { return m_invalidateEnabled; }
    void SetInvalidateEnabled(bool v) { m_invalidateEnabled = v; }
    std::uint32_t GetBeginDepth() const { return m_beginDepth; }
    void SetBeginDepth(std::uint32_t depth) { m_beginDepth = depth; }
    // Adding a file whose name is indexed drops the indexed file first. There
    // is no way back.
    void SetReplaceSameName() { m_replaceSameName = true; }
    bool IsReplaceSameName() const { return m_replaceSameName; }

    // File list; results 0 success, 1 no file there (RemoveFile: 2).
    void AddFile(const CFile& file);
    void ClearFiles();
    // The instrument's listing. Where a file replaces another of its name,
    // a listing of two files of one name keeps the later one.
    void SetFiles(const CFileMap& files);
    // The files of the last listing that the record does not keep, as they
    // were listed (those a later file of the same name replaced).
    const std::vector<CFile>& GetDroppedFiles() const { return m_dropped; }
    std::uint32_t FindFile(const SFileLocation& location, CFile*& file) const;
    CFile* FindFile(const SFileLocation& location) const { return m_files.Find(location); }
    // scan false: the name index; true: the first file of that name in location order.
    std::uint32_t FindFileByName(const wxString& name, CFile*& file, bool scan) const;
    std::uint32_t RenameFile(const SFileLocation& location, const wxString& name);
    std::uint32_t RemoveFile(const SFileLocation& location);
    std::uint32_t GetFileCount() const { return static_cast<std::uint32_t>(m_files.GetCount()); }
    const CFileMap& GetFileMap() const { return m_files; }
    CFileMap::Map::const_iterator Begin() const { return m_files.begin(); }
    CFileMap::Map::const_iterator End() const { return m_files.end(); }
    std::uint32_t SetDependencies(const SFileLocation& location, std::int32_t status,
                                  const DependencyList& deps);
    std::uint32_t SetCategory(const SFileLocation& location, std::int32_t category);
    // Drops the file at the record's location; adds a copy of the record when add is set.
    void ReplaceFile(const CFile& file, bool add);
    // 1 when no file is at from, or when another file is at to (nothing moves).
    std::uint32_t MoveFile(const SFileLocation& from, const SFileLocation& to);
    std::uint32_t SwapFiles(const SFileLocation& a, const SFileLocation& b);
    // The instrument file that corresponds to a local file, and how they
    // differ (file_compare.h); false when no comparison was possible (the
    // match's text says why).
    bool GetFile(const CLocalFilePtr& file, SFileMatch& match) const;
    // The same for a local file that stands for the instrument's file of that
    // name (a name made safe for a folder is no longer the instrument's).
    bool GetFile(const CLocalFilePtr& file, const wxString& name, SFileMatch& match) const;

    // With usage: each sets modified and clears state current (except ApplyEraseDone).
    // The blocks go to deleted when the partition keeps deleted space until a
    // clean, else back to free.
    std::uint32_t DeleteFile(const SFileLocation& location, std::uint32_t blocks);
    std::uint32_t DeleteFileFreeing(const SFileLocation& location, std::uint32_t blocks);
    // target TO_FREE, TO_DELETED, or any other value: neither.
    std::uint32_t DeleteFileTo(const SFileLocation& location, std::uint32_t blocks, std::uint32_t target);
    std::uint32_t AddFileWithUsage(const CFile& file, std::uint32_t blocks);
    // Moves blocks from deleted to free (never more than are deleted).
    std::uint32_t ApplyErase(std::uint32_t blocks);
    std::uint32_t ApplyEraseDone(std::uint32_t blocks);

private:
    void SetBankName(std::uint32_t bank, const wxString& name) override;
    // Indexes the file's name; false when the index keeps another file.
    bool IndexName(CFile* file);
    // Indexes another file of that name when the index lost it.
    void Reindex(const wxString& name);
    void UnindexFile(const CFile* file);
    void MoveErased(std::uint32_t blocks);

    bool m_valid = false;
    bool m_modified = false;
    bool m_stateCurrent = false;
    bool m_active = false;
    bool m_stale = false;
    bool m_locationBased = false;
    bool m_invalidateEnabled = false;
    SPartitionInfo m_info;
    CFileMap m_files; // owns its files
    std::map<wxString, CFile*> m_names;
    std::vector<CFile> m_dropped;
    std::uint32_t m_beginDepth = 0;
    bool m_replaceSameName = false;
    std::weak_ptr<IPostInfoHook> m_hook;
};

} // namespace Kestor::FileManager
