/*
 * Runs product creation through a small table that pairs ids with maker functions. Capabilities go
 * in, the maker found by id fills a unique_ptr, and a code comes back: 0 with a model, 1 or 2 for
 * a refusal. The first test calls the creation function directly; the others go through a
 * registry, which also remembers the current id and product. The last test uses the process-wide
 * registry, so it has to reset it before it ends.
 */
#include "kestor/product/generic.h"
#include "kestor/product/product_factory.h"
#include "kestor/product/product_registry.h"

#include <gtest/gtest.h>

using namespace Kestor::Product;

namespace {

// Stand-in models of a family with OS variants, newest first.
class CNewModel : public CProductBase {
public:
    explicit CNewModel(const SCaps& caps) : CProductBase(L"New", caps)
    {
        // The switch point between the two models: for id 7, version 250 gives New and 249 falls
        // through to Old.
        m_minOsVersion = 250;
        m_recommendedOsVersion = 260;
        ++s_made;
    }
    // Stores the value where GetLowestKey() can show it, so the registry test can see whether
    // hardwareValue reached the model.
    uint32_t SetHardwareValue(uint32_t value) override
    {
        m_lowestKey = value;
        return 0;
    }
    static int s_made;
};
int CNewModel::s_made = 0;

// The lowest rung of the ladder. Its minimum of 100 decides where an ordinary version is refused:
// 100 passes, 99 returns 2.
class COldModel : public CProductBase {
public:
    explicit COldModel(const SCaps& caps) : CProductBase(L"Old", caps)
    {
        m_minOsVersion = 100;
        m_recommendedOsVersion = 120;
    }
};

uint32_t MakeWhenHardwareKnown(const SCaps& caps, std::unique_ptr<CProductBase>& out)
{
    // Accepts 1 to 3; the case table tries 0 and 4, just outside both ends. The refusal returns
    // without touching out, so clearing an earlier model is left to CreateProductModel.
    if (caps.hardwareValue < 1 || caps.hardwareValue > 3)
        return 1;
    out = std::make_unique<COldModel>(caps);
    return 0;
}

// The boolean of the ladder decides what happens to version 1 with build 1: row 7 (true) answers
// with its newest model, row 39 (false) refuses with 2.
const SProductFactoryRow kRows[] = {
    {7, &MakeOsLadder<true, CNewModel, COldModel>, &LadderOsVersions<CNewModel, COldModel>},
    {9, &MakeAlways<COldModel>},
    {35, &MakeWhenHardwareKnown},
    {39, &MakeOsLadder<false, COldModel>},
};

wxString Made(const SCaps& caps, uint32_t expected)
{
    // Starts with a model in place, so a refusal passes only if creation clears the pointer
    // instead of leaving the old object there.
    std::unique_ptr<CProductBase> model = std::make_unique<COldModel>(caps);
    const uint32_t result = CreateProductModel(caps, model, kRows, false);
    EXPECT_EQ(expected, result) << caps.productId << " os " << caps.osVersion;
    if (result != 0) {
        EXPECT_EQ(nullptr, model);
        return L"";
    }
    return model ? model->GetName() : wxString(L"<null>");
}

} // namespace

TEST(ProductFactory, ChoosesVariantsAndRefuses)
{
    struct Case {
        int32_t id;
        uint32_t os, build, hw;
        uint32_t result;
        const wchar_t* model;
    };
    // For id 7, 249 misses 250 but reaches 100, giving Old, while 99 misses both and gives 2. Ids
    // 99 and -5 have no row and give 1, so the code tells an unknown id from an unsuitable
    // version.
    const Case cases[] = {
        {7, 249, 0, 0, 0, L"Old"},        {7, 250, 0, 0, 0, L"New"}, {7, 99, 0, 0, 2, L""},
        {7, 1, 1, 0, 0, L"New"},          {7, 1, 2, 0, 2, L""},      {7, OS_VERSION_NONE, 0, 0, 0, L"New"},
        {9, 0, 0, 0, 0, L"Old"},          {35, 0, 0, 0, 1, L""},     {35, 0, 0, 4, 1, L""},
        {35, 0, 0, 2, 0, L"Old"},         {39, 50, 0, 0, 2, L""},    {39, 1, 1, 0, 2, L""},
        {39, 100, 0, 0, 0, L"Old"},       {99, 0, 0, 0, 1, L""},     {-5, 0, 0, 0, 1, L""},
        {7, 0xFFFFFFFF, 0, 0, 0, L"New"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.model, Made(SCaps{c.id, c.os, c.build, 0, c.hw}, c.result));

    // With the last argument true, an id without a row yields a CGeneric. Id 7 still gets its own
    // model, so the flag is a fallback and does not override the table.
    std::unique_ptr<CProductBase> model;
    EXPECT_EQ(0u, CreateProductModel(SCaps{99, 0, 0, 0, 0}, model, kRows, true));
    ASSERT_NE(nullptr, model);
    EXPECT_NE(nullptr, dynamic_cast<CGeneric*>(model.get()));
    EXPECT_EQ(0u, CreateProductModel(SCaps{7, 300, 0, 0, 0}, model, kRows, true));
    EXPECT_EQ(L"New", model->GetName());
}

TEST(ProductFactory, RegistrySetsCurrentProduct)
{
    CProductRegistry registry;
    registry.SetFactoryRows(kRows);

    EXPECT_EQ(0u, registry.SetCurrentProduct(SCaps{7, 300, 5, 6, 42}));
    ASSERT_NE(nullptr, registry.GetCurrentProduct());
    EXPECT_EQ(L"New", registry.GetCurrentProduct()->GetName());
    EXPECT_EQ(42u, registry.GetCurrentProduct()->GetLowestKey()); // hardware value handed on
    EXPECT_EQ(7, registry.GetCurrentProductId());

    // A refusal drops the previous product yet records the requested id. Callers must test the
    // pointer, since the id alone does not prove that a product exists.
    EXPECT_EQ(1u, registry.SetCurrentProduct(SCaps{99, 0, 0, 0, 0}));
    EXPECT_EQ(nullptr, registry.GetCurrentProduct());
    EXPECT_EQ(99, registry.GetCurrentProductId());

    EXPECT_EQ(2u, registry.SetCurrentProduct(SCaps{39, 50, 0, 0, 0}));
    EXPECT_EQ(nullptr, registry.GetCurrentProduct());
    EXPECT_EQ(39, registry.GetCurrentProductId());

    registry.SetAcceptOtherProducts(true);
    EXPECT_EQ(0u, registry.SetCurrentProduct(SCaps{99, 0, 0, 0, 0}));
    ASSERT_NE(nullptr, registry.GetCurrentProduct());
    EXPECT_EQ(L"Generic", registry.GetCurrentProduct()->GetName());
    EXPECT_EQ(L"Generic", registry.GetCurrentProduct()->GetPartition(3).GetName());
}

TEST(ProductFactory, BareProductsAndSupportedOsVersions)
{
    CProductRegistry registry;
    registry.SetFactoryRows(kRows);

    // No capabilities are passed here. Row 7 sees OS_VERSION_NONE and picks its newest model; row
    // 35 gets hardware value 1, the lowest its maker accepts.
    std::unique_ptr<CProductBase> product = registry.CreateProduct(7);
    ASSERT_NE(nullptr, product);
    EXPECT_EQ(L"New", product->GetName());
    EXPECT_EQ(OS_VERSION_NONE, product->GetVersionInfo().osVersion);
    product = registry.CreateProduct(35);
    ASSERT_NE(nullptr, product);
    EXPECT_EQ(1u, product->GetVersionInfo().hardwareValue);
    EXPECT_EQ(nullptr, registry.CreateProduct(99));

    uint32_t min = 1, recommended = 2;
    // The range spans the whole ladder: the minimum comes from COldModel (100), the recommended
    // version from CNewModel (260).
    EXPECT_EQ(0u, registry.GetSupportedOsVersions(7, min, recommended));
    EXPECT_EQ(100u, min);
    EXPECT_EQ(260u, recommended);
    EXPECT_EQ(0u, registry.GetSupportedOsVersions(9, min, recommended));
    EXPECT_EQ(100u, min);
    EXPECT_EQ(120u, recommended);
    // Distinct starting values show that a refusal leaves both outputs unwritten.
    min = 1;
    recommended = 2;
    EXPECT_EQ(1u, registry.GetSupportedOsVersions(99, min, recommended));
    EXPECT_EQ(1u, min);
    EXPECT_EQ(2u, recommended);
}

TEST(ProductFactory, GlobalRegistryRefusesUnknownIds)
{
    // The free functions below work on this same object, which is why Reset() on the reference
    // shows through GetCurrentProduct().
    CProductRegistry& registry = CProductRegistry::Get();
    EXPECT_EQ(1u, SetCurrentProduct(SCaps{1234, 0, 0, 0, 0}));
    EXPECT_EQ(nullptr, GetCurrentProduct());
    EXPECT_EQ(1234, GetCurrentProductId());
    EXPECT_EQ(nullptr, CreateProduct(1234));
    uint32_t min = 0, recommended = 0;
    EXPECT_FALSE(GetSupportedOsVersions(1234, min, recommended));
    SetAcceptOtherProducts(true);
    EXPECT_TRUE(GetAcceptOtherProducts());
    EXPECT_TRUE(GetSupportedOsVersions(1234, min, recommended));
    // Reset leaves a Generic product, not null, and turns acceptance of other products off again.
    registry.Reset();
    EXPECT_EQ(L"Generic", GetCurrentProduct()->GetName());
    EXPECT_FALSE(GetAcceptOtherProducts());
    SetRelaxedChecks(true);
    EXPECT_TRUE(GetRelaxedChecks());
    // The registry outlives this test, so relaxed checks would otherwise leak into later tests of
    // the process.
    registry.Reset();
}
