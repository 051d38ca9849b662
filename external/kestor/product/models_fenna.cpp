/*
 * Describes one instrument model: its constructor sets OS versions, backup naming and key range,
 * then has AddQuorPartitions add the partitions.
 */
#include "kestor/product/models_fenna.h"

#include "kestor/product/model_helpers.h"
#include "kestor/product/partitions.h"

namespace Kestor::Product {

CFenna::CFenna(const SCaps& caps) : CProductBase(L"Vesk Quor A1", caps)
{
    m_minOsVersion = 100;
    m_recommendedOsVersion = 134;
    m_maxOsVersion = OS_VERSION_NONE;
    m_backupExtension = L"vqab";
    m_backupDescription = L"Vesk Quor A1 Backup";
    // Both ends count: 49 keys.
    SetKeyRange(36, 84);
    AddQuorPartitions(*this, TagSpec("vqap"), "vqas", "vqat",
                      {1, 34, 3, 4, 5, 6, 7, 9, 8, 32, 11, 13, 14, 15, 16, 17});
}

} // namespace Kestor::Product
