// The Quor A1 (product id 37), described by the class CFenna.
#pragma once

#include "kestor/product/product_base.h"

namespace Kestor::Product {

class CFenna : public CProductBase {
public:
    explicit CFenna(const SCaps& caps);
    bool IsContentVersionSupported(uint32_t version) const override { return version < 2; }
};

} // namespace Kestor::Product
