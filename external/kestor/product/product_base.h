// Model base of every instrument model: name, OS versions, partitions with
// their file types, backup archive, keyboard range, content version and the
// capabilities the librarian, protocol manager and pages ask for.
#pragma once

#include "kestor/product/instrument_files.h"
#include "kestor/product/partition.h"

#include <wx/string.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Kestor::FileStream {
class IConvert;
}

namespace Kestor::Product {

// OS version (and build) not reported; as a maximum OS version: no upper limit.
inline constexpr uint32_t OS_VERSION_NONE = 0xEFFFFFFF;

// What a model is made for.
struct SCaps {
    int32_t productId = 0;
    uint32_t osVersion = 0; // times 100: 1.30 is 130
    uint32_t buildNumber = 0;
    uint32_t fileTransferVersion = 0;
    uint32_t hardwareValue = 0;
};

// A file of an unpacked backup archive that the archive's check moved (a
// conversion renamed it, or moved it into another folder): its paths before
// and after, relative to the archive's folder, "/" between folders.
struct SArchiveRename {
    wxString from;
    wxString to;
};

struct SDependencySupport {
    bool hasDependencies = false;
    uint32_t setDependenciesAfterBundle = 0;
};

class CProductBase {
public:
    using PartitionMap = std::map<wxString, std::unique_ptr<SPartition>>;

    CProductBase(const wxString& name, const SCaps& caps);
    CProductBase(const CProductBase&) = delete;
    CProductBase& operator=(const CProductBase&) = delete;
    virtual ~CProductBase();

    virtual wxString GetName() const;
    virtual uint32_t GetMinOsVersion() const;
    virtual uint32_t GetRecommendedOsVersion() const;
    virtual uint32_t GetMaxOsVersion() const;
    // Never fail: a name or index the model does not know gives the shared empty partition.
    virtual SPartition& FindPartition(const wxString& name);
    virtual SPartition& GetPartition(uint32_t index);
    virtual bool HasPartition(const wxString& name) const;
    virtual bool AcceptsArchiveContentVersion(uint32_t archiveContentVersion) const;
    virtual bool HasUniqueFileNames() const;
    virtual bool SupportsFileConversion() const;
    virtual bool IsSampleEditorCompatible() const;
    virtual bool NeedsConversion(const ILocalFileInfo& file);
    virtual const wxString& GetBackupExtension() const;
    virtual wxString GetBackupDescription() const;
    // Models set their key range from it; 5 for a value they do not know.
    virtual uint32_t SetHardwareValue(uint32_t value);
    virtual uint32_t GetLowestKey() const;
    virtual uint32_t GetHighestKey() const;
    virtual Kestor::FileStream::IConvert& GetConverter();
    virtual bool IsContentVersionSupported(uint32_t version) const;
    virtual void SetContentVersion(uint32_t version);
    // kind 0 backup restore, otherwise bundle; 0 when the archive may be used.
    // What a conversion of the archive moved on the way is told by
    // TakeArchiveRenames.
    virtual uint32_t CheckBackupContentVersion(int32_t kind, const wxString& folder,
                                               uint32_t archiveContentVersion);
    // Lines the partitions up in the instrument's order.
    virtual void OrderPartitions(const IPartitionSource& partitions);
    virtual const SDependencySupport& GetDependencySupport() const;

    // Takes ownership and files the partition under its name.
    void AddPartition(SPartition* partition);
    SPartition& LookupPartition(const wxString& name);
    const SCaps& GetVersionInfo() const { return m_versionInfo; }
    uint32_t GetContentVersion() const { return m_contentVersion; }
    wxString GetCheckMessage() const { return m_checkMessage; }
    // What the checks of unpacked archives moved in their folders since the
    // last take, in the order they moved it, and forgets it: a job that
    // knows its files by the names it wrote follows every move.
    std::vector<SArchiveRename> TakeArchiveRenames() { return std::exchange(m_archiveRenames, {}); }
    // Where a check of an unpacked archive failed since the last take as the
    // disk of its folder did not do what it asked (a file it listed gone, a
    // file it cannot read, move or rewrite, a folder it cannot make): the
    // system's error number (Kestor::FileSystem::WriteErrorText tells it),
    // and forgets it; 0 where the checks failed on the archive itself, or
    // did not fail. The check message then names what failed.
    int TakeCheckDiskError() { return std::exchange(m_checkDiskError, 0); }
    const PartitionMap& GetPartitionMap() const { return m_partitions; }
    uint32_t GetPartitionCount() const { return static_cast<uint32_t>(m_partitionsByIndex.size()); }
    // "Vesk Brom 3 Program", "... Bundle", "... Backup", or "Unsupported File Extension: x".
    wxString GetFileTypeByExtension(const wxString& extension) const;
    // "Vesk Brom 3 program", or "Unknown File Type: x".
    wxString GetFileTypeByTag(const Kestor::FileStream::CTag& tag) const;
    bool HasPianoOrSampLib() const;
    // True when the model has both a "Piano" and a "Samp Lib" partition.
    bool HasPianoAndSampLib() const;
    // Replaces the file spec of that extension in a partition's file types.
    bool SetFileSpecVersions(const wxString& partitionName, const wxString& extension, uint32_t min,
                             uint32_t max, const wxString& description);

    // The partition lookups answer when nothing matches.
    static SPartition& GetEmptyPartition();

    // The names the librarian and the protocol manager know these operations by.
    SPartition& GetPartitionByIndex(uint32_t index) { return GetPartition(index); }
    SPartition& GetPartitionByName(const wxString& name) { return FindPartition(name); }
    bool NeedsTranscode(const ILocalFileInfo& file) { return NeedsConversion(file); }
    const SDependencySupport& GetBundleOptions() const { return GetDependencySupport(); }
    bool IsLegacyContentVersion(uint32_t version) const { return AcceptsArchiveContentVersion(version); }

protected:
    // A check of an unpacked archive failed: the check message, and the
    // system's error number where the disk of its folder failed
    // (TakeCheckDiskError), 0 where the archive itself is at fault.
    void FailCheck(const wxString& message, int diskError = 0)
    {
        m_checkMessage = message;
        m_checkDiskError = diskError;
    }
    // Sets the lowest and the highest key the instrument plays.
    void SetKeyRange(uint32_t lowest, uint32_t highest)
    {
        m_lowestKey = lowest;
        m_highestKey = highest;
    }

    SCaps m_versionInfo;
    wxString m_name;
    uint32_t m_minOsVersion = 0;
    uint32_t m_recommendedOsVersion = 0;
    uint32_t m_maxOsVersion = OS_VERSION_NONE;
    PartitionMap m_partitions;
    std::vector<SPartition*> m_partitionsByIndex;
    wxString m_backupExtension;
    wxString m_backupDescription;
    wxString m_checkMessage;
    // Every move a check made in an unpacked archive (TakeArchiveRenames).
    std::vector<SArchiveRename> m_archiveRenames;
    int m_checkDiskError = 0; // TakeCheckDiskError
    uint32_t m_contentVersion = 0;
    uint32_t m_highestKey = 0;
    uint32_t m_lowestKey = 0;

private:
    std::vector<std::unique_ptr<SPartition>> m_duplicates; // partitions whose name was taken already
};

} // namespace Kestor::Product
