// The product factory: makes the model of an instrument from its product id,
// choosing among variants by OS version, file-transfer version or hardware value.
// Result codes: 0 made, 1 product not supported, 2 OS version not supported.
#pragma once

#include "kestor/product/product_base.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>

namespace Kestor::Product {

// Makes the model of one product id; 0 with `out` set, else 1 or 2 with `out` empty.
using ProductMakeFunction = uint32_t (*)(const SCaps& caps, std::unique_ptr<CProductBase>& out);
// Minimum and recommended OS versions of a product id with OS variants.
using ProductOsVersionsFunction = bool (*)(int32_t productId, uint32_t& min, uint32_t& recommended);
using ProductConstructor = std::unique_ptr<CProductBase> (*)(const SCaps& caps);

struct SProductFactoryRow {
    int32_t productId;
    ProductMakeFunction make;
    // Null: the versions of the model made for the bare product id.
    ProductOsVersionsFunction osVersions = nullptr;
};

// The rows of the models the program knows (product_factory_table.cpp).
std::span<const SProductFactoryRow> GetProductFactoryRows();

// Building blocks of the rows. Every model class has a constructor taking the SCaps.
template <class TModel> std::unique_ptr<CProductBase> ConstructProduct(const SCaps& caps)
{
    return std::make_unique<TModel>(caps);
}

// Variants newest first: the first whose minimum OS version the caps reach is
// kept (the first also for OS 1 with build 1 when firstExempt); else result 2.
// A refused variant is deleted before the next one is made.
uint32_t MakeOsVariant(const SCaps& caps, std::unique_ptr<CProductBase>& out, bool firstExempt,
                       std::initializer_list<ProductConstructor> variants);
// Minimum of the oldest variant (the last) and recommendation of the newest (the first).
bool GetVariantOsVersions(int32_t productId, uint32_t& min, uint32_t& recommended,
                          std::initializer_list<ProductConstructor> variants);

// A model made for every caps.
template <class TModel> uint32_t MakeAlways(const SCaps& caps, std::unique_ptr<CProductBase>& out)
{
    out = std::make_unique<TModel>(caps);
    return 0;
}

// An OS ladder of variants, newest first.
template <bool FirstExempt, class... TVariants>
uint32_t MakeOsLadder(const SCaps& caps, std::unique_ptr<CProductBase>& out)
{
    return MakeOsVariant(caps, out, FirstExempt, {&ConstructProduct<TVariants>...});
}

template <class... TVariants> bool LadderOsVersions(int32_t productId, uint32_t& min, uint32_t& recommended)
{
    return GetVariantOsVersions(productId, min, recommended, {&ConstructProduct<TVariants>...});
}

// The caps a model for a bare product id is made with: newest OS, hardware
// value 1 for product id 35.
SCaps MakeBareCaps(int32_t productId);

// The factory over the given rows; ids outside them give CGeneric when
// acceptOther is on, else 1.
uint32_t CreateProductModel(const SCaps& caps, std::unique_ptr<CProductBase>& out,
                            std::span<const SProductFactoryRow> rows, bool acceptOther);

// Free functions on the one registry (CProductRegistry has member twins).
uint32_t CreateProductModel(const SCaps& caps, std::unique_ptr<CProductBase>& out);
uint32_t SetCurrentProduct(const SCaps& caps);
std::unique_ptr<CProductBase> CreateProduct(int32_t productId);
bool GetSupportedOsVersions(int32_t productId, uint32_t& min, uint32_t& recommended);

} // namespace Kestor::Product
