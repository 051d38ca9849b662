// Bundles and slots of the partition sets several models build the same way.
#include "model_fakes.h"

#include "kestor/product/models_fenna.h"
#include "kestor/product/models_kelt.h"
#include "kestor/product/models_marlo.h"
#include "kestor/product/models_quor.h"
#include "kestor/product/models_tolle.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Kestor::Product;
using ModelsTest::Caps;

// Guards the partition setup the models have in common: a change made for one of them shows up
// here when it alters the bundle or slot count of another. The program extensions are the
// partition's file extension with "bundle" added, as "vtp" gives "vtpbundle" for Tolle.
TEST(SharedPartitionSets, BundlesOfEachModel)
{
    struct SCase {
        // Each row owns its model, so CFenna is built once for each partition checked. The pointer
        // makes rows impossible to copy, which is why the loop takes them by reference.
        std::unique_ptr<CProductBase> model;
        const wchar_t* partition;
        const wchar_t* description;
        const wchar_t* extension;
        uint32_t slots;
    };
    SCase cases[] = {
        {std::make_unique<CFenna>(Caps(37, 100)), L"Performance", L"Performance Bundle", L"vqapbundle", 0},
        {std::make_unique<CFenna>(Caps(37, 100)), L"Program", L"Program Bundle", L"vqasbundle", 0},
        {std::make_unique<CQuor4_FTv7>(Caps(36, 110, 1, 7)), L"Performance", L"Performance Bundle",
         L"vq4pbundle", 0},
        {std::make_unique<CQuor4_FTv7>(Caps(36, 110, 1, 7)), L"Program", L"Program Bundle", L"vq4sbundle", 0},
        {std::make_unique<CKelt4>(Caps(42, 250)), L"Program", L"Program Bundle", L"vk4pbundle", 2},
        {std::make_unique<CKelt5>(Caps(45, 100)), L"Program", L"Program Bundle", L"vk5pbundle", 4},
        {std::make_unique<CMarlo6>(Caps(7, 250)), L"Program", L"Program Bundle", L"vm6pbundle", 2},
        {std::make_unique<CTolle>(Caps(43, 150)), L"Program", L"Program Bundle", L"vtpbundle", 2},
        {std::make_unique<CTolle2>(Caps(56, 100)), L"Program", L"Program Bundle", L"vt2pbundle", 4},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model->GetName() << " " << wxString(c.partition));
        const SPartition& partition = c.model->FindPartition(c.partition);
        // Checked first, so that a lookup ending at the wrong partition shows itself before the
        // bundle values disagree.
        EXPECT_EQ(partition.GetName(), c.partition);
        EXPECT_EQ(partition.GetBundleDescription(), c.description);
        EXPECT_EQ(partition.GetBundleExtension(), c.extension);
        EXPECT_EQ(partition.GetBundleKind(), 1);
        EXPECT_EQ(partition.GetNaming().slotCount, c.slots);
    }
}
