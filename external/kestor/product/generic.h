// The fallback model for a product without a model of its own: one native
// partition "Generic" that admits every file and answers every lookup.
#pragma once

#include "kestor/product/product_base.h"

namespace Kestor::Product {

class CGeneric : public CProductBase {
public:
    explicit CGeneric(const SCaps& caps);

    SPartition& FindPartition(const wxString& name) override;
    SPartition& GetPartition(uint32_t index) override;
    bool IsContentVersionSupported(uint32_t version) const override;
    void OrderPartitions(const IPartitionSource& partitions) override;

private:
    SPartition* m_generic; // owned by the partition map
};

} // namespace Kestor::Product
