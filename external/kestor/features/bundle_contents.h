// The files of a bundle as a small graph: one entry per instrument file, each
// with the entries its file depends on, in the instrument's dependency order.
// Built from a bundle's "meta.xml" (download) or from the user's selection and
// the instrument's dependency answers (upload), and walked to order the
// transfers, to write "meta.xml" and to link the files again. Also the path
// and size operations over the command interface that bundles need.
//
// A dependency graph read from a file may have cycles: every walk visits an
// entry at most once on its current path, so no walk runs forever.
#pragma once

#include "kestor/filemanager/command.h"
#include "kestor/filemanager/local_file.h"

#include <wx/string.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Kestor::FileManager::Feature {

// One "file" element of a bundle's "meta.xml".
struct SBundleMetaFile {
    wxString name;
    std::vector<wxString> dependencies;
};

struct SBundleEntry {
    enum EState : std::uint32_t { Top = 0, Leaf = 1, Inner = 2, Unset = 3 };

    // Path relative to the contents folder: partition / bank folder / name.ext.
    wxString name;
    SFileLocation location;
    bool done = false;
    std::uint32_t state = Unset;
    std::vector<SBundleEntry*> dependencies; // not owned; may repeat

    bool HasOwnElement() const { return state == Top || state == Inner; }
    bool IsDependency() const { return state == Leaf || state == Inner; }
    bool IsDone() const { return done; }
    void SetDone(bool flag) { done = flag; }
    void SetState(std::uint32_t s) { state = s; }
    void SetLocation(const SFileLocation& l) { location = l; }
    void Reset();
    // This entry, then (when it has an element of its own) its dependencies the same way.
    void CollectPreOrder(std::vector<SBundleEntry*>& out) const;
    // The dependencies of a Top or Inner entry first, then this entry unless it is Top.
    void CollectPostOrder(std::vector<SBundleEntry*>& out) const;
};

// One planned transfer of a bundle download; ordered by target.
struct SBundleDownload {
    SFileLocation existing;
    bool deleteFirst = false;
    bool download = false;
    CLocalFilePtr file;
    SFileLocation target;
    bool operator<(const SBundleDownload& other) const { return target < other.target; }
};

// Partition name to a total (file count or bytes).
using PartitionTotals = std::map<wxString, std::int32_t>;
void AddToTotal(PartitionTotals& totals, const wxString& name, std::int32_t value);

class CBundleContents {
public:
    enum EList : int { ListTree = 0, ListTop = 1, ListDependencies = 2, ListAll = 3 };

    CBundleContents() = default;
    // From the "file" elements of a bundle's "meta.xml", in document order.
    CBundleContents(const std::vector<SBundleMetaFile>& files, const wxString& folder);
    // From a selection of instrument files: every location a Top entry.
    CBundleContents(const LocationList& locations, const wxString& folder);
    ~CBundleContents();
    CBundleContents(const CBundleContents&) = delete;
    CBundleContents& operator=(const CBundleContents&) = delete;

    void List(int kind, std::vector<SBundleEntry*>& out) const;
    SBundleEntry* FindByLocation(const SFileLocation& location) const;
    SBundleEntry* FindByName(const wxString& name) const;
    SBundleEntry* FindByPath(const wxString& fullPath) const;
    SBundleEntry* GetOrCreateByName(const wxString& name);
    SBundleEntry* GetOrCreateByLocation(const SFileLocation& location);
    void AddDependencies(const SFileLocation& file, const LocationList& dependencies, bool allowRepeats);
    void RemoveTop(const SFileLocation& location);
    void SetNameByLocation(const SFileLocation& location, const wxString& fullPath);
    void SetDoneByLocations(const LocationList& locations);
    bool HasInnerEntries() const;
    void RemoveDuplicateDependencies();
    wxString GetFolder() const { return m_folder; }
    std::size_t GetCount() const { return m_entries.size(); }

    // The upload size rule: per partition name, over every entry.
    void SumEntrySizes(ICommandEx& command, PartitionTotals& totals) const;
    // What a download needs: per partition name, over the entries the
    // instrument does not hold yet; false with the error text of the first
    // local file that cannot be read.
    bool SumDownloadSizes(ICommandEx& command, PartitionTotals& totals, wxString& errorText) const;

private:
    wxString Relative(const wxString& fullPath) const;

    std::vector<std::unique_ptr<SBundleEntry>> m_entries;
    wxString m_folder;
};

// The first folder name of a relative path; empty for a path without one.
wxString GetTopFolder(const wxString& relativePath);
// True with the first partition whose name is the path's top folder.
bool FindPartitionByPath(ICommandEx& command, const wxString& relativePath, std::int32_t& partition);
// The first partition of that name, else one shared empty partition record.
const CPartition& FindPartitionByName(ICommandEx& command, const wxString& name);
// Every file takes one location whatever its size: the partition's usage is
// its files against its slots (every partition but the cached sound ones).
bool IsFileCounting(const CPartition& partition);
// Bytes a file of that size takes in the partition: whole blocks of size plus overhead.
std::uint32_t AllocatedSize(const CPartition& partition, std::uint32_t size);
// The allocated size of a local file from its own metadata; false with its open error.
bool GetRoundedSize(const CLocalFilePtr& file, const CPartition& partition, std::uint32_t& size,
                    wxString& errorText);
// True when the partition holds a file matching the local one; differs tells
// whether its content differs or it is older or newer.
bool FindMatch(const CPartition& partition, const CLocalFilePtr& file, bool* differs);

} // namespace Kestor::FileManager::Feature
