/*
 * Holds the state and default answers that instrument models build on. A model fills the partition
 * map through AddPartition; OrderPartitions then lines up pointers into that map in the
 * instrument's order, and until it has run every index gives the empty partition. Lookups by name
 * or index return a reference even on a miss, so callers need no null test. Most capability
 * queries answer no or zero until a model overrides them. Checks that refuse an archive leave
 * their reason in the check message.
 */
#include "kestor/product/product_base.h"

#include "kestor/base/constants.h"

#include "kestor/base/text_helpers.h"
#include "kestor/filestream/file_convert.h"

using Kestor::FileStream::CTag;

namespace Kestor::Product {

CProductBase::CProductBase(const wxString& name, const SCaps& caps)
    : m_versionInfo(caps), m_name(name), m_checkMessage(L"Success")
{
}

CProductBase::~CProductBase() = default;

SPartition& CProductBase::GetEmptyPartition()
{
    // One object shared by all models and all misses. It is not const, so a change made through a
    // failed lookup would show up in every later one.
    static SPartition empty(PT_NATIVE, wxString(), L"file");
    return empty;
}

wxString CProductBase::GetName() const
{
    return m_name;
}

uint32_t CProductBase::GetMinOsVersion() const
{
    return m_minOsVersion;
}

uint32_t CProductBase::GetRecommendedOsVersion() const
{
    return m_recommendedOsVersion;
}

uint32_t CProductBase::GetMaxOsVersion() const
{
    return m_maxOsVersion;
}

SPartition& CProductBase::FindPartition(const wxString& name)
{
    return LookupPartition(name);
}

SPartition& CProductBase::GetPartition(uint32_t index)
{
    // Also covers the time before OrderPartitions, when the list is empty and index 0 is already
    // out of range.
    if (index >= m_partitionsByIndex.size())
        return GetEmptyPartition();
    return *m_partitionsByIndex[index];
}

bool CProductBase::HasPartition(const wxString& name) const
{
    // The way to tell a real partition from the empty one, which the lookups return without a sign
    // of failure.
    return m_partitions.count(name) != 0;
}

bool CProductBase::AcceptsArchiveContentVersion(uint32_t) const
{
    return false;
}

bool CProductBase::HasUniqueFileNames() const
{
    return false;
}

bool CProductBase::SupportsFileConversion() const
{
    return false;
}

bool CProductBase::IsSampleEditorCompatible() const
{
    return false;
}

bool CProductBase::NeedsConversion(const ILocalFileInfo&)
{
    return false;
}

const wxString& CProductBase::GetBackupExtension() const
{
    return m_backupExtension;
}

wxString CProductBase::GetBackupDescription() const
{
    return m_backupDescription;
}

uint32_t CProductBase::SetHardwareValue(uint32_t)
{
    // Accepts any value and leaves the key range as it is, 0 to 0 unless a model has set it.
    return 0;
}

uint32_t CProductBase::GetLowestKey() const
{
    return m_lowestKey;
}

uint32_t CProductBase::GetHighestKey() const
{
    return m_highestKey;
}

Kestor::FileStream::IConvert& CProductBase::GetConverter()
{
    return Kestor::FileStream::IConvert::GetDefault();
}

bool CProductBase::IsContentVersionSupported(uint32_t version) const
{
    // Does not look at m_contentVersion: a model that supports other versions must override this,
    // and the backup check then follows it through the virtual call.
    return version == 0;
}

void CProductBase::SetContentVersion(uint32_t version)
{
    m_contentVersion = version;
}

uint32_t CProductBase::CheckBackupContentVersion(int32_t kind, const wxString&,
                                                 uint32_t archiveContentVersion)
{
    if (kind != 0) {
        // For bundles, all bits set passes whatever the model supports; a restore has no such
        // exception.
        if (archiveContentVersion == 0xFFFFFFFFu)
            return 0;
        return IsContentVersionSupported(archiveContentVersion) ? 0 : 1;
    }
    if (IsContentVersionSupported(archiveContentVersion))
        return 0;
    // Both versions go into the message: archive 3 on an instrument at 2 reads "archive is v3,
    // instrument is v2". The web address is appended after formatting, so a percent sign in it
    // could not be taken for a placeholder.
    m_checkMessage =
        wxString::Format(
            L"The backup archive you have selected does not match the content version of the "
            L"connected instrument (archive is v%u, instrument is v%u).\n\nMake sure you are using "
            L"the latest version of both Vesk Sound Manager and the instrument OS.\n\nDownload the "
            L"latest software from ",
            archiveContentVersion, m_contentVersion) +
        GetMakerWebAddress() + L".";
    return 1;
}

void CProductBase::OrderPartitions(const IPartitionSource& partitions)
{
    // All names are read before the old order is cleared, so that order stands while the source is
    // being asked.
    std::vector<wxString> names;
    const uint32_t count = partitions.GetPartitionCount();
    names.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        names.push_back(partitions.GetPartitionName(i));
    m_partitionsByIndex.clear();
    // A name the model does not know still takes a slot, filled with the empty partition. Skipping
    // it would shift every later index away from the instrument's own numbering.
    for (const wxString& name : names)
        m_partitionsByIndex.push_back(&LookupPartition(name));
}

const SDependencySupport& CProductBase::GetDependencySupport() const
{
    static const SDependencySupport support;
    return support;
}

void CProductBase::AddPartition(SPartition* partition)
{
    if (!partition)
        return;
    // Owned from here on, so the partition is freed even if a later step throws.
    std::unique_ptr<SPartition> owned(partition);
    const wxString name = owned->GetName();
    if (m_partitions.count(name) != 0) {
        // Names are unique within a model; keep the first and the new one alive.
        m_duplicates.push_back(std::move(owned));
        return;
    }
    m_partitions.emplace(name, std::move(owned));
}

SPartition& CProductBase::LookupPartition(const wxString& name)
{
    // The map owns partitions through pointers, so a reference given out here stays valid when
    // more are added.
    const auto it = m_partitions.find(name);
    return it != m_partitions.end() ? *it->second : GetEmptyPartition();
}

wxString CProductBase::GetFileTypeByExtension(const wxString& extension) const
{
    // Walks the map in name order, so if two partitions admit the same extension, the one whose
    // name sorts first gives the text.
    for (const auto& [name, partition] : m_partitions) {
        const wxString text = m_name + L" " + CapitalizeWords(partition->GetItemNoun());
        // 0 means the extension matches. A partition's own files are tested before its bundle, and
        // the backup extension only after all partitions.
        if (partition->m_fileSpecs.CheckExtension(extension) == 0)
            return text;
        if (partition->GetBundleKind() != 0 && partition->GetBundleExtension() == extension)
            return text + L" Bundle";
    }
    if (extension == m_backupExtension)
        return m_name + L" Backup";
    return L"Unsupported File Extension: " + extension;
}

wxString CProductBase::GetFileTypeByTag(const CTag& tag) const
{
    // Same name order as for extensions, but the item noun is not capitalized and bundles are not
    // considered.
    for (const auto& [name, partition] : m_partitions)
        if (partition->m_fileSpecs.CheckTypeTag(tag) == 0)
            return m_name + L" " + partition->GetItemNoun();
    return L"Unknown File Type: " + tag.ToString();
}

bool CProductBase::HasPianoOrSampLib() const
{
    return HasPartition(PARTITION_PIANO) || HasPartition(PARTITION_SAMP_LIB);
}

bool CProductBase::HasPianoAndSampLib() const
{
    return HasPartition(PARTITION_PIANO) && HasPartition(PARTITION_SAMP_LIB);
}

bool CProductBase::SetFileSpecVersions(const wxString& partitionName, const wxString& extension, uint32_t min,
                                       uint32_t max, const wxString& description)
{
    // Searches the map directly, since LookupPartition would answer a miss with the shared empty
    // partition and the spec would end up there.
    const auto it = m_partitions.find(partitionName);
    if (it == m_partitions.end())
        return false;
    CFileSpecList& specs = it->second->m_fileSpecs;
    // The type tag is built from the extension text, so this fits only file types whose tag and
    // extension are spelled alike.
    const CTag tag(extension);
    // An old spec goes first, so the extension does not end up with two version ranges. Without
    // one, the new spec is simply added and the result is still true.
    if (specs.CheckExtension(extension) == 0)
        specs.Remove(CFileSpec(extension, tag));
    specs.Add(CFileSpec(extension, tag, static_cast<int32_t>(min), static_cast<int32_t>(max), description));
    return true;
}

} // namespace Kestor::Product
