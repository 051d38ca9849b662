#include "kestor/product/models_fenna.h"

#include "kestor/product/model_helpers.h"
#include "kestor/product/partitions.h"

namespace Kestor::Product {

namespace {

void AddFennaCategories(SPartition& partition)
{
    AddStandardCategories(partition, {1, 34, 3, 4, 5, 6, 7, 9, 8, 32, 11, 13, 14, 15, 16, 17});
}

} // namespace

CFenna::CFenna(const SCaps& caps) : CProductBase(L"Vesk Quor A1", caps)
{
    m_minOsVersion = 100;
    m_recommendedOsVersion = 134;
    m_maxOsVersion = OS_VERSION_NONE;
    m_backupExtension = L"vqab";
    m_backupDescription = L"Vesk Quor A1 Backup";
    m_lowestKey = 36;
    m_highestKey = 84;

    const SPartition::SNamingSpec noSlots(nullptr, nullptr, 1, 1, L"Slot", 1);

    auto* performance =
        new SPartitionUserE2P(PT_PAGED_PROGRAM, L"Performance", L"performance", TagSpec("vqap"));
    performance->SetReferencedPartitions({1, L"Performance Bundle", L"vqapbundle"}, noSlots);
    AddFennaCategories(*performance);
    AddPartition(performance);

    auto* program = new SPartitionProgram(TagSpec("vqas"));
    program->SetReferencedPartitions({1, L"Program Bundle", L"vqasbundle"}, noSlots);
    AddFennaCategories(*program);
    AddPartition(program);

    AddPartition(new SPartitionSettings(L"Settings", TagSpec("vqat")));
}

} // namespace Kestor::Product
