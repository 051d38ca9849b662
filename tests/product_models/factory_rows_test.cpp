// The product factory's answers for every product id the program knows.
#include "model_fakes.h"

#include "kestor/product/generic.h"
#include "kestor/product/models_brom.h"
#include "kestor/product/models_fenna.h"
#include "kestor/product/models_kelt.h"
#include "kestor/product/models_marlo.h"
#include "kestor/product/models_orvik.h"
#include "kestor/product/models_quor.h"
#include "kestor/product/models_sello.h"
#include "kestor/product/models_tolle.h"
#include "kestor/product/product_factory.h"
#include "kestor/product/product_registry.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace Kestor::Product;
using ModelsTest::Caps;

namespace {

// Tests the product factory and the current-product state built on it. The first test maps
// capability records to model classes and result codes, using Made to turn the dynamic type into a
// readable class name. The others follow the current product through successful and failed
// changes, and compare bare product creation with the table of supported OS versions. The registry
// is shared by the whole process, so each test holds one of these guards, whose destructor resets
// it even when a fatal assertion leaves the test early.
struct SRegistryReset {
    ~SRegistryReset() { CProductRegistry::Get().Reset(); }
};

// The class of the model the factory makes, "" when it refuses.
std::string Made(const SCaps& caps, uint32_t expectedResult)
{
    std::unique_ptr<CProductBase> model;
    const uint32_t result = CreateProductModel(caps, model);
    // A non-fatal check is needed here, since fatal assertions only work in functions that return
    // void.
    EXPECT_EQ(result, expectedResult) << "id " << caps.productId << " OS " << caps.osVersion;
    if (!model)
        return "";
    // Applying typeid to the object gives its dynamic class; applied to the pointer it would
    // describe just the pointer type.
    const CProductBase& made = *model;
    std::string name = typeid(made).name();
    // Itanium mangling: N6Kestor7Product<length><name>E
    const std::size_t at = name.find("7Product");
    // Skips the eight characters of the marker. From N6Kestor7Product5CBromE this leaves 5CBromE,
    // whose digit gives the length 5 and thus CBrom.
    name = name.substr(at + 8);
    std::size_t digits = 0;
    while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits])))
        ++digits;
    return name.substr(digits, std::stoul(name.substr(0, digits)));
}

} // namespace

TEST(FactoryRows, EveryProductIdAndVariant)
{
    SRegistryReset reset;
    // Rows sit on both sides of each limit, such as 500 and 499 for product 3. A third argument of
    // 1 waives the minimum OS and 2 does not. Product 35 is decided by the fifth argument, where 1
    // to 3 are valid, and product 36 by the fourth, where 8 and above select the FTv8 class.
    struct SCase {
        SCaps caps;
        uint32_t result;
        const char* model;
    } cases[] = {
        {Caps(3, 500), 0, "CBrom"},
        {Caps(3, 499), 0, "CBrom_PreVKLTv5"},
        {Caps(3, 400), 0, "CBrom_PreVKLTv5"},
        {Caps(3, 399), 0, "CBromPreV400"},
        {Caps(3, 312), 0, "CBromPreV400"},
        {Caps(3, 311), 2, ""},
        {Caps(3, 1, 1), 0, "CBrom"},
        {Caps(3, 1, 2), 2, ""},
        {Caps(3, 0x80000000), 0, "CBrom"}, // compared unsigned
        {Caps(5, 0), 0, "CSello"},
        {Caps(7, 250), 0, "CMarlo3"},
        {Caps(7, 249), 0, "CMarlo3_PreVKLTv5"},
        {Caps(7, 99), 2, ""},
        {Caps(7, 1, 1), 0, "CMarlo3"},
        {Caps(7, 1, 2), 2, ""},
        {Caps(7, 0xEFFFFFFF), 0, "CMarlo3"},
        {Caps(8, 550), 0, "CBromEX"},
        {Caps(8, 549), 0, "CBromEX_PreVKLTv5"},
        {Caps(8, 399), 2, ""},
        {Caps(8, 1, 1), 0, "CBromEX"},
        {Caps(9, 0), 0, "COrvik2"},
        {Caps(11, 0), 0, "CMarlo3HP"},
        {Caps(12, 0), 0, "COrvik2D"},
        {Caps(32, 0), 0, "CKelt"},
        {Caps(33, 0), 0, "CBrom2"},
        {Caps(34, 100), 0, "CKelt2"},
        {Caps(34, 99), 2, ""},
        {Caps(34, 1, 1), 0, "CKelt2"},
        {Caps(35, 120, 1, 0, 0), 1, ""},
        {Caps(35, 120, 1, 0, 1), 0, "CMarlo4"},
        {Caps(35, 120, 1, 0, 2), 0, "CMarlo4"},
        {Caps(35, 120, 1, 0, 3), 0, "CMarlo4"},
        {Caps(35, 120, 1, 0, 4), 1, ""},
        {Caps(36, 0, 0, 7), 0, "CQuor4_FTv7"},
        {Caps(36, 0, 0, 8), 0, "CQuor4_FTv8"},
        {Caps(36, 0, 0, 0xFFFFFFFF), 0, "CQuor4_FTv8"},
        {Caps(37, 0), 0, "CFenna"},
        {Caps(38, 0), 0, "CBrom3"},
        {Caps(39, 100), 0, "CMarlo5"},
        {Caps(39, 50), 2, ""},
        {Caps(39, 1, 1), 2, ""}, // no exemption for the Marlo 5
        {Caps(40, 0), 0, "CKelt3"},
        {Caps(41, 0), 0, "CMarlo6"},
        {Caps(42, 0), 0, "CKelt4"},
        {Caps(43, 0), 0, "CTolle"},
        {Caps(44, 0), 0, "CSello2"},
        {Caps(45, 100), 0, "CKelt5"},
        {Caps(45, 99), 2, ""},
        {Caps(46, 0), 0, "CBrom4"},
        {Caps(56, 0), 0, "CTolle2"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Made(c.caps, c.result), c.model) << "id " << c.caps.productId << " OS " << c.caps.osVersion;

    // The very high OS version rules out a refusal for age, so the expected result is 1, unknown
    // product, and not 2.
    for (int32_t id : {-2, -1, 0, 1, 2, 4, 6, 10, 13, 20, 31, 47, 50, 55, 57, 99})
        EXPECT_EQ(Made(Caps(id, 0xEFFFFFFF), 1), "") << id;
    // Ids without a model now get the generic one, even -1 with OS 0, while known ids such as 38
    // keep their own class.
    SetAcceptOtherProducts(true);
    EXPECT_EQ(Made(Caps(47, 0xEFFFFFFF), 0), "CGeneric");
    EXPECT_EQ(Made(Caps(-1, 0), 0), "CGeneric");
    EXPECT_EQ(Made(Caps(38, 0), 0), "CBrom3");
}

TEST(FactoryRows, CurrentProductGetsTheHardwareValue)
{
    SRegistryReset reset;
    EXPECT_EQ(SetCurrentProduct(Caps(56, 100, 1, 9, 1)), 0u);
    ASSERT_NE(GetCurrentProduct(), nullptr);
    EXPECT_EQ(GetCurrentProduct()->GetName(), L"Vesk Tolle 2");
    // The range comes from the fifth Caps argument, 1, which SetCurrentProduct passes on to the
    // new model without a separate call.
    EXPECT_EQ(GetCurrentProduct()->GetLowestKey(), 28u);
    EXPECT_EQ(GetCurrentProduct()->GetHighestKey(), 100u);
    EXPECT_EQ(GetCurrentProductId(), 56);

    EXPECT_EQ(SetCurrentProduct(Caps(38, 254, 2000, 9, 4)), 0u);
    // Points into the current product without owning it, so it must not be used after the next
    // SetCurrentProduct.
    const auto* brom3 = dynamic_cast<CBrom3*>(GetCurrentProduct());
    ASSERT_NE(brom3, nullptr);
    EXPECT_TRUE(brom3->RenamesPianoBanks());

    ModelsTest::SPartitionList list;
    list.names = {L"Piano (Native)", L"Piano"};
    GetCurrentProduct()->OrderPartitions(list);
    // Shows the hook is alive first; otherwise the expiry check below would also pass if none had
    // been registered.
    ASSERT_FALSE(list.hooks[1].expired());

    // Changing the current product leaves no hook behind on the piano partition.
    EXPECT_EQ(SetCurrentProduct(Caps(99, 100)), 1u);
    EXPECT_TRUE(list.hooks[1].expired());
    EXPECT_EQ(GetCurrentProduct(), nullptr);
    EXPECT_EQ(GetCurrentProductId(), 99);
    EXPECT_EQ(SetCurrentProduct(Caps(39, 50)), 2u);
    EXPECT_EQ(GetCurrentProduct(), nullptr);
    EXPECT_EQ(GetCurrentProductId(), 39);
}

TEST(FactoryRows, BareProductsAndSupportedOsVersions)
{
    SRegistryReset reset;
    // Without capabilities, product 36 becomes the FTv7 class.
    const auto quor = CreateProduct(36);
    EXPECT_NE(dynamic_cast<CQuor4_FTv7*>(quor.get()), nullptr);
    // Creation by id alone succeeds for product 35, although a record with 0 as its fifth argument
    // is refused by the factory.
    const auto marlo4 = CreateProduct(35);
    ASSERT_NE(marlo4, nullptr);
    EXPECT_EQ(marlo4->GetBackupExtension(), L"vm4db");
    // The temporary model lives until the end of the statement, which is enough because only the
    // outcome of the cast is compared.
    EXPECT_NE(dynamic_cast<CBrom*>(CreateProduct(3).get()), nullptr);
    EXPECT_NE(dynamic_cast<CBromEX*>(CreateProduct(8).get()), nullptr);
    EXPECT_NE(dynamic_cast<CMarlo3*>(CreateProduct(7).get()), nullptr);
    EXPECT_EQ(CreateProduct(47), nullptr);

    // These minimums are not limits the factory enforces for every product: 38 lists 250, yet the
    // factory makes a CBrom3 at OS 0.
    struct SVersions {
        int32_t id;
        uint32_t min, recommended;
    } versions[] = {{3, 312, 508},  {5, 200, 214},  {7, 100, 314},  {8, 400, 608},  {9, 100, 132},
                    {11, 100, 314}, {12, 100, 112}, {32, 100, 148}, {33, 100, 300}, {34, 100, 120},
                    {35, 100, 120}, {36, 100, 130}, {37, 100, 134}, {38, 250, 254}, {39, 100, 140},
                    {40, 100, 122}, {41, 250, 250}, {42, 250, 250}, {43, 150, 150}, {44, 80, 100},
                    {45, 100, 100}, {46, 90, 100},  {56, 100, 100}};
    for (const SVersions& v : versions) {
        uint32_t min = 0, recommended = 0;
        ASSERT_TRUE(GetSupportedOsVersions(v.id, min, recommended)) << v.id;
        EXPECT_EQ(min, v.min) << v.id;
        EXPECT_EQ(recommended, v.recommended) << v.id;
    }
    // The starting value 7 shows that a failed lookup leaves both outputs unchanged.
    uint32_t min = 7, recommended = 7;
    EXPECT_FALSE(GetSupportedOsVersions(47, min, recommended));
    EXPECT_EQ(min, 7u);
    EXPECT_EQ(recommended, 7u);
}
