#include "kestor/product/product_factory.h"

#include "kestor/product/generic.h"
#include "kestor/product/product_registry.h"

namespace Kestor::Product {

namespace {

const SProductFactoryRow* FindRow(std::span<const SProductFactoryRow> rows, int32_t productId)
{
    for (const SProductFactoryRow& row : rows)
        if (row.productId == productId && row.make)
            return &row;
    return nullptr;
}

} // namespace

uint32_t MakeOsVariant(const SCaps& caps, std::unique_ptr<CProductBase>& out, bool firstExempt,
                       std::initializer_list<ProductConstructor> variants)
{
    out.reset();
    bool first = true;
    for (const ProductConstructor construct : variants) {
        std::unique_ptr<CProductBase> model = construct(caps);
        const bool exempt = first && firstExempt && caps.osVersion == 1 && caps.buildNumber == 1;
        first = false;
        if (exempt || caps.osVersion >= model->GetMinOsVersion()) {
            out = std::move(model);
            return 0;
        }
    }
    return 2;
}

bool GetVariantOsVersions(int32_t productId, uint32_t& min, uint32_t& recommended,
                          std::initializer_list<ProductConstructor> variants)
{
    if (variants.size() == 0)
        return false;
    const SCaps caps = MakeBareCaps(productId);
    recommended = (*variants.begin())(caps)->GetRecommendedOsVersion();
    min = (*(variants.end() - 1))(caps)->GetMinOsVersion();
    return true;
}

SCaps MakeBareCaps(int32_t productId)
{
    SCaps caps;
    caps.productId = productId;
    caps.osVersion = OS_VERSION_NONE;
    caps.buildNumber = OS_VERSION_NONE;
    caps.hardwareValue = productId == 35 ? 1 : 0;
    return caps;
}

uint32_t CreateProductModel(const SCaps& caps, std::unique_ptr<CProductBase>& out,
                            std::span<const SProductFactoryRow> rows, bool acceptOther)
{
    out.reset();
    if (const SProductFactoryRow* row = FindRow(rows, caps.productId)) {
        const uint32_t result = row->make(caps, out);
        if (result != 0)
            out.reset();
        else if (!out)
            return 1;
        return result;
    }
    if (!acceptOther)
        return 1;
    out = std::make_unique<CGeneric>(caps);
    return 0;
}

// Registry twins.

std::span<const SProductFactoryRow> CProductRegistry::GetFactoryRows() const
{
    return m_hasRows ? m_rows : GetProductFactoryRows();
}

void CProductRegistry::SetFactoryRows(std::span<const SProductFactoryRow> rows)
{
    m_rows = rows;
    m_hasRows = true;
}

uint32_t CProductRegistry::CreateProductModel(const SCaps& caps, std::unique_ptr<CProductBase>& out) const
{
    return Kestor::Product::CreateProductModel(caps, out, GetFactoryRows(), m_acceptOtherProducts);
}

uint32_t CProductRegistry::SetCurrentProduct(const SCaps& caps)
{
    m_current.reset();
    std::unique_ptr<CProductBase> model;
    const uint32_t result = CreateProductModel(caps, model);
    if (result == 0)
        model->SetHardwareValue(caps.hardwareValue);
    m_current = std::move(model);
    m_currentProductId = caps.productId;
    return result;
}

std::unique_ptr<CProductBase> CProductRegistry::CreateProduct(int32_t productId) const
{
    std::unique_ptr<CProductBase> model;
    CreateProductModel(MakeBareCaps(productId), model);
    return model;
}

uint32_t CProductRegistry::GetSupportedOsVersions(int32_t productId, uint32_t& min,
                                                  uint32_t& recommended) const
{
    const SProductFactoryRow* row = FindRow(GetFactoryRows(), productId);
    if (row && row->osVersions)
        return row->osVersions(productId, min, recommended) ? 0 : 1;
    std::unique_ptr<CProductBase> model;
    const uint32_t result = CreateProductModel(MakeBareCaps(productId), model);
    if (result != 0)
        return result;
    min = model->GetMinOsVersion();
    recommended = model->GetRecommendedOsVersion();
    return 0;
}

uint32_t CreateProductModel(const SCaps& caps, std::unique_ptr<CProductBase>& out)
{
    return CProductRegistry::Get().CreateProductModel(caps, out);
}

uint32_t SetCurrentProduct(const SCaps& caps)
{
    return CProductRegistry::Get().SetCurrentProduct(caps);
}

std::unique_ptr<CProductBase> CreateProduct(int32_t productId)
{
    return CProductRegistry::Get().CreateProduct(productId);
}

bool GetSupportedOsVersions(int32_t productId, uint32_t& min, uint32_t& recommended)
{
    return CProductRegistry::Get().GetSupportedOsVersions(productId, min, recommended) == 0;
}

} // namespace Kestor::Product
