// The one registry of the program: the current product (the model of the
// connected instrument) and two switches.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace Kestor::Product {

class CProductBase;
class SPartition;
struct SCaps;
struct SProductFactoryRow;

class CProductRegistry {
public:
    // Starts with a plain model named "Generic" without partitions.
    CProductRegistry();
    ~CProductRegistry();
    CProductRegistry(const CProductRegistry&) = delete;
    CProductRegistry& operator=(const CProductRegistry&) = delete;

    static CProductRegistry& Get();

    // The model of the connected instrument; null after a refused connection,
    // which every caller treats as "no instrument".
    CProductBase* GetCurrentProduct() const { return m_current.get(); }
    // Product id of the last SetCurrentProduct, refused or not (0 before the first).
    int32_t GetCurrentProductId() const { return m_currentProductId; }
    bool GetRelaxedChecks() const { return m_relaxedChecks; }
    void SetRelaxedChecks(bool on) { m_relaxedChecks = on; }
    bool GetAcceptOtherProducts() const { return m_acceptOtherProducts; }
    void SetAcceptOtherProducts(bool on) { m_acceptOtherProducts = on; }

    // Replaces the current product (null: none) and records the product id;
    // the old model is deleted first. Used by the product factory.
    void ReplaceCurrentProduct(std::unique_ptr<CProductBase> product, int32_t productId);
    // The product factory (product_factory.h) over the registry's rows and
    // its accept-other-products switch. Results: 0 made, 1 product not
    // supported, 2 OS version not supported.
    uint32_t CreateProductModel(const SCaps& caps, std::unique_ptr<CProductBase>& out) const;
    // Deletes the current product, makes the model of the caps (none on a
    // refusal), gives it the hardware value and records the product id.
    uint32_t SetCurrentProduct(const SCaps& caps);
    // A model for a bare product id (newest OS variant); null when refused.
    std::unique_ptr<CProductBase> CreateProduct(int32_t productId) const;
    // 0 with the minimum and recommended OS versions of the product, else
    // the factory's refusal with both left unchanged.
    uint32_t GetSupportedOsVersions(int32_t productId, uint32_t& min, uint32_t& recommended) const;
    // The factory rows the registry uses: the program's table unless others were set.
    std::span<const SProductFactoryRow> GetFactoryRows() const;
    void SetFactoryRows(std::span<const SProductFactoryRow> rows);

    // Back to the start-up state: the plain "Generic" model, id 0, switches off.
    void Reset();

private:
    std::unique_ptr<CProductBase> m_current;
    int32_t m_currentProductId = 0;
    bool m_acceptOtherProducts = false;
    bool m_relaxedChecks = false;
    std::span<const SProductFactoryRow> m_rows;
    bool m_hasRows = false;
};

// Free twins of the registry operations.
CProductBase* GetCurrentProduct();
int32_t GetCurrentProductId();
// The current product's description of a partition: the shared empty one when
// no product is chosen or the index is negative.
SPartition& GetCurrentPartition(int32_t index);
bool GetRelaxedChecks();
void SetRelaxedChecks(bool on);
bool GetAcceptOtherProducts();
void SetAcceptOtherProducts(bool on);

} // namespace Kestor::Product
