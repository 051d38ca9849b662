/*
 * Sets up a model with a single partition and answers every partition lookup with it, whatever
 * name or index is asked.
 */
#include "kestor/product/generic.h"

#include "kestor/product/partitions.h"

namespace Kestor::Product {

CGeneric::CGeneric(const SCaps& caps) : CProductBase(L"Generic", caps)
{
    m_minOsVersion = 0;
    m_recommendedOsVersion = 0;
    m_maxOsVersion = OS_VERSION_NONE;
    m_backupExtension = L"vbackup";
    m_backupDescription = L"Vesk Generic Backup";

    auto* partition = new SPartitionNative(L"Generic");
    partition->m_inBackup = true;
    partition->m_hidden = false;
    // Both ends count, so the partition gets 53 categories, numbered 0 to 52.
    for (int32_t id = 0; id <= 52; ++id)
        partition->AddCategory(static_cast<uint32_t>(id), GetStandardCategoryName(id));
    // The lookups dereference this pointer, so the partition must stay in the map for the model's
    // lifetime.
    m_generic = partition;
    AddPartition(partition);
}

SPartition& CGeneric::FindPartition(const wxString&)
{
    return *m_generic;
}

SPartition& CGeneric::GetPartition(uint32_t)
{
    return *m_generic;
}

bool CGeneric::IsContentVersionSupported(uint32_t) const
{
    return true;
}

void CGeneric::OrderPartitions(const IPartitionSource&) {}

} // namespace Kestor::Product
