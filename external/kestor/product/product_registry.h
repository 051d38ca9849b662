// The one registry of the program: the current product (the model of the
// connected instrument) and two switches.
#pragma once

#include <cstdint>
#include <memory>

namespace Kestor::Product {

class CProductBase;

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
    // Back to the start-up state: the plain "Generic" model, id 0, switches off.
    void Reset();

private:
    std::unique_ptr<CProductBase> m_current;
    int32_t m_currentProductId = 0;
    bool m_acceptOtherProducts = false;
    bool m_relaxedChecks = false;
};

// Free twins of the registry operations.
CProductBase* GetCurrentProduct();
int32_t GetCurrentProductId();
bool GetRelaxedChecks();
void SetRelaxedChecks(bool on);
bool GetAcceptOtherProducts();
void SetAcceptOtherProducts(bool on);

}  // namespace Kestor::Product
