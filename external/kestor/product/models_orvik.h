// The two organ models: Orvik2 (product id 9) and Orvik2D (product id 12).
#pragma once

#include "kestor/product/product_base.h"

namespace Kestor::Product {

class COrvik2 : public CProductBase {
public:
    explicit COrvik2(const SCaps& caps);
};

class COrvik2D : public CProductBase {
public:
    explicit COrvik2D(const SCaps& caps);
};

} // namespace Kestor::Product
