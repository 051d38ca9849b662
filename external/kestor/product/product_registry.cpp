#include "kestor/product/product_registry.h"

#include "kestor/product/product_base.h"

namespace Kestor::Product {

namespace {

std::unique_ptr<CProductBase> MakeStartupProduct()
{
    SCaps caps;
    caps.productId = -2;
    caps.osVersion = 0xFFFFFFFFu;
    caps.buildNumber = 0xFFFFFFFFu;
    return std::make_unique<CProductBase>(L"Generic", caps);
}

} // namespace

CProductRegistry::CProductRegistry() : m_current(MakeStartupProduct()) {}

CProductRegistry::~CProductRegistry() = default;

CProductRegistry& CProductRegistry::Get()
{
    static CProductRegistry registry;
    return registry;
}

void CProductRegistry::ReplaceCurrentProduct(std::unique_ptr<CProductBase> product, int32_t productId)
{
    m_current.reset();
    m_current = std::move(product);
    m_currentProductId = productId;
}

void CProductRegistry::Reset()
{
    m_current = MakeStartupProduct();
    m_currentProductId = 0;
    m_acceptOtherProducts = false;
    m_relaxedChecks = false;
    m_rows = {};
    m_hasRows = false;
}

CProductBase* GetCurrentProduct()
{
    return CProductRegistry::Get().GetCurrentProduct();
}

SPartition& GetCurrentPartition(int32_t index)
{
    CProductBase* product = GetCurrentProduct();
    if (!product || index < 0)
        return CProductBase::GetEmptyPartition();
    return product->GetPartitionByIndex(static_cast<uint32_t>(index));
}

int32_t GetCurrentProductId()
{
    return CProductRegistry::Get().GetCurrentProductId();
}

bool GetRelaxedChecks()
{
    return CProductRegistry::Get().GetRelaxedChecks();
}

void SetRelaxedChecks(bool on)
{
    CProductRegistry::Get().SetRelaxedChecks(on);
}

bool GetAcceptOtherProducts()
{
    return CProductRegistry::Get().GetAcceptOtherProducts();
}

void SetAcceptOtherProducts(bool on)
{
    CProductRegistry::Get().SetAcceptOtherProducts(on);
}

} // namespace Kestor::Product
