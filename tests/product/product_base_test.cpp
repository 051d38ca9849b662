/*
 * Checks how a product model answers questions about partitions, file types and content versions,
 * and how the registry swaps the current model. A small model is built from partition classes, and
 * a fake source supplies the names that give the partitions their index order. Until that order is
 * set, an index lookup gives the shared empty partition, the same object a failed name lookup
 * returns. A version check returns a code and keeps a message in the model, so the tests read the
 * two in turn. In the registry the model and its id are separate values, and the model can be
 * absent.
 */
#include "fakes.h"

#include "kestor/filestream/file_convert.h"
#include "kestor/product/partitions.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"

#include <gtest/gtest.h>

using namespace Kestor::Product;
using Kestor::FileStream::CTag;

namespace {

// A small model as a model constructor builds one.
class CTestModel : public CProductBase {
public:
    CTestModel() : CProductBase(L"Vesk Brom 3", SCaps{38, 250, 7, 6, 0})
    {
        m_backupExtension = L"vb3b";
        m_backupDescription = L"Vesk Brom 3 Backup";
        auto* piano = new SPartitionPianoV6();
        auto* samples = new SPartitionSampLibV4();
        auto* program = new SPartitionProgram(CFileSpec(L"vb3p", CTag("vb3p"), 300, 399, L"3.x"));
        // The program partition is handed the raw pointers of the piano and sample partitions, so
        // both have to exist before this call. The bundle extension set here is what
        // GetFileTypeByExtension later answers with "Vesk Brom 3 Program Bundle".
        program->SetReferencedPartitions({1, L"Program Bundle", L"vb3pbundle"},
                                         {piano, samples, 1, 0, L"", 0});
        AddPartition(piano);
        AddPartition(samples);
        AddPartition(program);
        AddPartition(new SPartitionNative(L"RAMFS"));
    }
};

} // namespace

TEST(ProductBase, PartitionLookupsNeverFail)
{
    CTestModel model;
    EXPECT_TRUE(model.HasPartition(L"Piano"));
    EXPECT_FALSE(model.HasPartition(L"piano"));
    EXPECT_EQ(L"Samp Lib", model.FindPartition(L"Samp Lib").GetName());

    SPartition& missing = model.FindPartition(L"Song");
    // Misses are compared by address: one shared empty partition answers for them, so a caller
    // gets a usable reference and tells a miss by identity.
    EXPECT_EQ(&CProductBase::GetEmptyPartition(), &missing);
    EXPECT_EQ(13u, missing.GetType());
    EXPECT_EQ(L"", missing.GetName());
    EXPECT_EQ(L"file", missing.GetItemNoun());
    EXPECT_EQ(&missing, &model.GetPartition(0)); // not ordered yet

    ProductTest::SFakeSource source;
    // The source's list decides the index. "Unknown" has no partition in the model but keeps slot
    // 1, answered by the empty partition, so later indexes stay aligned with the source. RAMFS is
    // in the model but not in the list, and gets no index.
    source.names = {L"Program", L"Unknown", L"Piano", L"Samp Lib"};
    model.OrderPartitions(source);
    EXPECT_EQ(4u, model.GetPartitionCount());
    EXPECT_EQ(L"Program", model.GetPartition(0).GetName());
    EXPECT_EQ(&missing, &model.GetPartition(1));
    EXPECT_EQ(L"Piano", model.GetPartition(2).GetName());
    EXPECT_EQ(L"Samp Lib", model.GetPartition(3).GetName());
    EXPECT_EQ(&missing, &model.GetPartition(4));
    EXPECT_EQ(&missing, &model.GetPartition(0xFFFFFFFF));
}

TEST(ProductBase, FileTypeTexts)
{
    CTestModel model;
    struct Case {
        const wchar_t* extension;
        const wchar_t* text;
    };
    // Extensions match by exact case, so VSMP4 is unsupported while vsmp4 is a sample. The vb3b
    // text comes from the backup members set in the constructor.
    const Case cases[] = {
        {L"vb3p", L"Vesk Brom 3 Program"}, {L"vsmp4", L"Vesk Brom 3 Sample"},
        {L"vklt", L"Vesk Brom 3 Piano"},   {L"vb3pbundle", L"Vesk Brom 3 Program Bundle"},
        {L"vb3b", L"Vesk Brom 3 Backup"},  {L"VSMP4", L"Unsupported File Extension: VSMP4"},
        {L"*", L"Vesk Brom 3 Piano"}, // the first partition in name order
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, model.GetFileTypeByExtension(c.extension)) << c.extension;

    // By tag the item noun is lower case, unlike the text by extension; the samples' tag is vsmp
    // although their extension is vsmp4.
    EXPECT_EQ(L"Vesk Brom 3 program", model.GetFileTypeByTag(CTag("vb3p")));
    EXPECT_EQ(L"Vesk Brom 3 sample", model.GetFileTypeByTag(CTag("vsmp")));
    EXPECT_EQ(L"Unknown File Type: abcd", model.GetFileTypeByTag(CTag("abcd")));
    EXPECT_TRUE(model.HasPianoOrSampLib());
    EXPECT_TRUE(model.HasPianoAndSampLib());

    CProductBase samplesOnly(L"Samples", SCaps{});
    samplesOnly.AddPartition(new SPartitionSampLibV4());
    EXPECT_TRUE(samplesOnly.HasPianoOrSampLib());
    EXPECT_FALSE(samplesOnly.HasPianoAndSampLib());
    EXPECT_EQ(&samplesOnly.FindPartition(L"Samp Lib"), &samplesOnly.GetPartitionByName(L"Samp Lib"));
}

TEST(ProductBase, SetFileSpecVersionsReplacesTheSpec)
{
    CTestModel model;
    EXPECT_FALSE(model.SetFileSpecVersions(L"Song", L"vb3p", 0, 1, L""));
    // The same extension replaces the 300 to 399 entry, so the count stays 1. The reference taken
    // below is to the live list, so the later call shows in it without a new lookup.
    EXPECT_TRUE(model.SetFileSpecVersions(L"Program", L"vb3p", 400, 499, L"4.x"));
    const CFileSpecList& specs = model.FindPartition(L"Program").m_fileSpecs;
    ASSERT_EQ(1u, specs.GetCount());
    EXPECT_EQ(400, specs[0].GetMinVersion());
    EXPECT_EQ(L"4.x", specs[0].GetDescription());
    EXPECT_TRUE(model.SetFileSpecVersions(L"Program", L"vb3x", 1, 2, L""));
    EXPECT_EQ(2u, specs.GetCount());
}

TEST(ProductBase, BaseCapabilitiesAndContentVersion)
{
    CProductBase base(L"Generic", SCaps{});
    EXPECT_FALSE(base.HasPianoOrSampLib());
    EXPECT_FALSE(base.IsSampleEditorCompatible());
    EXPECT_EQ(0u, base.SetHardwareValue(3));
    EXPECT_EQ(L"Success", base.GetCheckMessage());
    EXPECT_EQ(&Kestor::FileStream::IConvert::GetDefault(), &base.GetConverter());
    // Preset so that a write by the default converter would show: it returns 1 and leaves the bank
    // at 7.
    int32_t bank = 7, location = 8;
    EXPECT_EQ(1, base.GetConverter().ConvertLocation(CTag("vklt"), 0, 0, 1, 2, bank, location));
    EXPECT_EQ(7, bank);
    EXPECT_TRUE(base.IsContentVersionSupported(0));
    EXPECT_FALSE(base.IsContentVersionSupported(1));
    EXPECT_FALSE(base.GetDependencySupport().hasDependencies);

    EXPECT_EQ(0u, base.CheckBackupContentVersion(0, L"/tmp", 0));
    EXPECT_EQ(L"Success", base.GetCheckMessage());
    EXPECT_EQ(0u, base.CheckBackupContentVersion(1, L"/tmp", 0xFFFFFFFF));
    // For kind 1 a refusal leaves the message at Success, so a caller has to go by the return
    // value.
    EXPECT_EQ(1u, base.CheckBackupContentVersion(1, L"/tmp", 3));
    EXPECT_EQ(L"Success", base.GetCheckMessage());
    base.SetContentVersion(2);
    // For kind 0 the refusal also fills in the message: archive 1 against the 2 just set.
    EXPECT_EQ(1u, base.CheckBackupContentVersion(0, L"/tmp", 1));
    EXPECT_EQ(
        L"The backup archive you have selected does not match the content version of the connected "
        L"instrument (archive is v1, instrument is v2).\n\nMake sure you are using the latest version of "
        L"both Vesk Sound Manager and the instrument OS.\n\nDownload the latest software from " +
            GetMakerWebAddress() + L".",
        base.GetCheckMessage());
}

TEST(ProductRegistry, StartsWithGenericAndHoldsNoneAfterRefusal)
{
    CProductRegistry registry;
    ASSERT_NE(nullptr, registry.GetCurrentProduct());
    EXPECT_EQ(L"Generic", registry.GetCurrentProduct()->GetName());
    // The generic model's own product id is -2 while the registry reports 0; the two are kept
    // apart.
    EXPECT_EQ(-2, registry.GetCurrentProduct()->GetVersionInfo().productId);
    EXPECT_EQ(0xFFFFFFFFu, registry.GetCurrentProduct()->GetVersionInfo().osVersion);
    EXPECT_EQ(0, registry.GetCurrentProductId());
    EXPECT_FALSE(registry.GetAcceptOtherProducts());
    EXPECT_FALSE(registry.GetRelaxedChecks());

    registry.ReplaceCurrentProduct(std::make_unique<CTestModel>(), 38);
    EXPECT_EQ(L"Vesk Brom 3", registry.GetCurrentProduct()->GetName());
    // A null model is stored as none, yet its id 99 is kept, so an id alone does not show that a
    // model is present.
    registry.ReplaceCurrentProduct(nullptr, 99);
    EXPECT_EQ(nullptr, registry.GetCurrentProduct());
    EXPECT_EQ(99, registry.GetCurrentProductId());
    registry.Reset();
    EXPECT_EQ(L"Generic", registry.GetCurrentProduct()->GetName());
}
