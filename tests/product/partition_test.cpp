/*
 * Exercises partitions, which decide what files they take, list categories, order banks, name the
 * items that depend on each other and fill the settings of a file view. The check functions share
 * one set of results: 0 accepts, 3 refuses the version and 4 refuses an unknown type or extension.
 * Linking a program to the partitions it references changes both sides, because each takes nouns
 * from the other, so those tests build fresh partitions. The library peek function is global and
 * has to be set before a local file check and cleared afterwards.
 */
#include "fakes.h"

#include "kestor/product/categories.h"
#include "kestor/product/partitions.h"

#include <gtest/gtest.h>

using namespace Kestor::Product;
using Kestor::FileStream::CTag;

TEST(Partition, NativeAdmitsAnyFileButItsOwnChecksOnlyTheWildcard)
{
    SPartitionNative native(L"RAMFS");
    EXPECT_TRUE(native.m_acceptsAnyFile);
    EXPECT_TRUE(native.m_compareDates);
    EXPECT_TRUE(native.m_hidden);
    EXPECT_TRUE(native.m_hasCategories);
    EXPECT_TRUE(native.m_showDate);
    // The flag that admits any file is separate from this check, which still refuses a real
    // extension and takes only the asterisk.
    EXPECT_EQ(4u, native.CheckExtension(L"vsmp"));
    EXPECT_EQ(0u, native.CheckExtension(L"*"));
    EXPECT_EQ(13u, native.GetType());
    EXPECT_EQ(L"file", native.GetItemNoun());
    EXPECT_EQ(0u, native.m_checks.GetCount());
}

TEST(Partition, SampleLibraryGenerations)
{
    SPartitionSampLibV4 v4;
    ASSERT_EQ(1u, v4.m_fileSpecs.GetCount());
    EXPECT_EQ(0u, v4.CheckExtension(L"vsmp4"));
    EXPECT_EQ(4u, v4.CheckExtension(L"vsmp3"));
    // Generation 4 covers versions 400 to 499. A known tag outside that range gives 3, while a
    // foreign tag gives 4 even with a version in range.
    EXPECT_EQ(3u, v4.CheckVersion(CTag("vsmp"), 350));
    EXPECT_EQ(0u, v4.CheckVersion(CTag("vsmp"), 400));
    EXPECT_EQ(0u, v4.CheckVersion(CTag("vsmp"), 499));
    EXPECT_EQ(3u, v4.CheckVersion(CTag("vsmp"), 500));
    EXPECT_EQ(4u, v4.CheckVersion(CTag("vklt"), 400));
    EXPECT_TRUE(v4.m_hasCategories);
    EXPECT_FALSE(v4.m_hidden);
    EXPECT_TRUE(v4.m_inBackup);
    EXPECT_TRUE(v4.m_soundPartition);
    EXPECT_EQ(L"Samp Lib", v4.GetName());
    EXPECT_EQ(7, v4.GetIconIndex());

    SPartitionSampLibV1 v1;
    // The generations share one tag and are told apart by version alone: 250 belongs to generation
    // 2, and generation 1 takes the all-ones value.
    EXPECT_EQ(0u, v1.CheckVersion(CTag("vsmp"), 0xFFFFFFFF));
    EXPECT_EQ(3u, v1.CheckVersion(CTag("vsmp"), 250));
    EXPECT_FALSE(v1.m_hasCategories);
    SPartitionSampLibV2 v2;
    EXPECT_EQ(0u, v2.CheckVersion(CTag("vsmp"), 250));
    EXPECT_EQ(L"vsmp", v2.DescribeFileType(CTag("vsmp"), 250));

    EXPECT_TRUE(v4.IsPartOfBackup());
    EXPECT_EQ(0u, v4.GetConversionVersion());
    SPartitionProgram program(CFileSpec(L"vb2p", CTag("vb2p")));
    // The conversion version comes from the version check among the partition's checks; without
    // such a check it is 0, as for the sample library above.
    program.m_checks.Add(CCheckFileVersion(6, L"convert"));
    EXPECT_EQ(6u, program.GetConversionVersion());

    SPartitionPianoV6 piano;
    EXPECT_EQ(2u, piano.m_fileSpecs.GetCount());
    EXPECT_EQ(0u, piano.CheckVersion(GetPianoTypeTag(), 650));
    EXPECT_EQ(3u, piano.CheckVersion(GetPianoTypeTag(), 400));
    EXPECT_TRUE(piano.m_locationBased);
    EXPECT_EQ(1u, piano.m_checks.GetCount());

    SPartitionPedal pedal;
    EXPECT_EQ(2u, pedal.m_checks.GetCount());
    EXPECT_FALSE(pedal.m_hasCategories);
    EXPECT_FALSE(pedal.m_showDate);
    EXPECT_TRUE(pedal.m_hidden);
    ProductTest::SFakePartition none;
    EXPECT_FALSE(pedal.m_checks.Run(none));
    // Read after the run, which has to fail first for the code to tell which result was reached.
    EXPECT_EQ(2, pedal.m_checks.GetResultCode());
}

TEST(Partition, FileDialogFilters)
{
    SPartitionSampLibV4 v4;
    v4.AddConvertSpecVsmp();
    v4.AddConvertSpecVsmp3();
    // Adding the same conversion twice leaves a single entry in the filter below.
    v4.AddConvertSpecVsmp3();
    const SFileFilter filter = v4.GetFileDialogFilter();
    EXPECT_EQ(L"Samp Lib files", filter.description);
    // The partition's own extension comes first, then the convertible ones in the order they were
    // added.
    EXPECT_EQ((std::vector<wxString>{L"vsmp4", L"vsmp", L"vsmp3"}), filter.extensions);
    EXPECT_TRUE(v4.IsConvertibleExtension(L"vsmp3"));
    // Its own extension needs no conversion, so it does not count as convertible.
    EXPECT_FALSE(v4.IsConvertibleExtension(L"vsmp4"));

    SPartitionProgram program(CFileSpec(L"vq4p", CTag("vq4p")));
    // The bundle has a filter of its own and does not mix with the partition's extensions.
    program.SetBundleSpec({1, L"Program Bundle", L"vq4pbundle"});
    const SFileFilter bundle = program.GetBundleDialogFilter();
    EXPECT_EQ(L"Program Bundle files", bundle.description);
    EXPECT_EQ(std::vector<wxString>{L"vq4pbundle"}, bundle.extensions);
}

TEST(Partition, CategoriesSortNoneLastThenByNameAndId)
{
    SPartition partition(PT_PROGRAM, L"Program", L"program");
    EXPECT_FALSE(partition.HasCategories());
    partition.AddCategory(8, L"Pad");
    partition.AddCategory(17, L"None");
    partition.AddCategory(1, L"Bass");
    partition.AddCategory(43, L"User");
    partition.AddCategory(14, L"User");
    partition.AddCategory(8, L"Other");
    std::vector<uint32_t> ids;
    for (const auto& item : partition.GetCategoryList())
        ids.push_back(item.id);
    // Sorted by name this is Bass, Other, Pad, User, User, with None moved to the end. The two
    // entries named User are ordered by id, 14 before 43, and both entries with id 8 are kept.
    EXPECT_EQ((std::vector<uint32_t>{1, 8, 8, 14, 43, 17}), ids);
    // For a doubled id the name added first is returned, although Other sorts ahead of it in the
    // list.
    EXPECT_EQ(L"Pad", partition.GetCategoryName(8));
    EXPECT_EQ(L"Undefined", partition.GetCategoryName(99));
    EXPECT_TRUE(partition.HasCategories());
    // This flag wins over a filled list.
    partition.m_noCategories = true;
    EXPECT_FALSE(partition.HasCategories());
    EXPECT_EQ(17u, partition.GetNoneCategory());
}

TEST(Partition, BankOrderIsBoundsChecked)
{
    SPartition partition(PT_PIANO, L"Piano", L"piano");
    // Until an order is set, display index and bank are the same number.
    EXPECT_EQ(3, partition.GetDisplayIndexOfBank(3));
    EXPECT_EQ(2, partition.GetBankByDisplayIndex(2));
    // The arguments name the bank at each display position: position 0 shows bank 3 and position 2
    // shows bank 0. The two lookups below are inverse to each other.
    partition.SetBankOrder(3, 1, 0, 2, 4, 5);
    EXPECT_EQ(0, partition.GetDisplayIndexOfBank(3));
    EXPECT_EQ(0, partition.GetBankByDisplayIndex(2));
    // Numbers outside the six positions, negative ones included, come back unchanged instead of
    // reading past the table.
    EXPECT_EQ(7, partition.GetDisplayIndexOfBank(7));
    EXPECT_EQ(-1, partition.GetBankByDisplayIndex(-1));
    EXPECT_EQ(-2, partition.GetBankByDisplayIndex(-2));
    EXPECT_EQ(6, partition.GetBankByDisplayIndex(6));
    EXPECT_EQ(100, partition.GetBankByDisplayIndex(100));
}

namespace {

// Collects the slot captions in order, so that a whole set can be compared at once.
std::vector<wxString> SlotTexts(const SPartition& partition)
{
    std::vector<wxString> texts;
    for (uint32_t i = 0; i < partition.GetNaming().slotCount; ++i)
        texts.push_back(partition.GetNaming().GetSlotText(i));
    return texts;
}

} // namespace

TEST(Partition, DependencySlotsAndNouns)
{
    struct Case {
        uint32_t perPartition;
        int32_t sharing;
        int32_t style;
        std::vector<wxString> slots;
    };
    // With one slot per partition, sharing 1 joins both names in a single slot and sharing 2 keeps
    // them apart; a count of 0 also keeps them apart. With two per partition the slots go round by
    // round, Piano A, Samp Lib A, then Piano B, and the style picks letters or numbers.
    const Case cases[] = {
        {1, 1, 0, {L"Piano/Samp Lib"}},
        {1, 2, 0, {L"Piano", L"Samp Lib"}},
        {0, 1, 0, {L"Piano", L"Samp Lib"}},
        {2, 0, 1, {L"Piano A", L"Samp Lib A", L"Piano B", L"Samp Lib B"}},
        {2, 0, 2, {L"Piano 1", L"Samp Lib 1", L"Piano 2", L"Samp Lib 2"}},
    };
    for (const auto& c : cases) {
        // Built anew for each case, because linking writes nouns and a flag into the referenced
        // partitions.
        SPartitionPianoV5 piano;
        SPartitionSampLibV4 samples;
        SPartitionProgram program(CFileSpec(L"vb3p", CTag("vb3p")));
        program.SetReferencedPartitions({1, L"Program Bundle", L"vb3pbundle"},
                                        {&piano, &samples, c.perPartition, c.sharing, L"Slot", c.style});
        EXPECT_EQ(c.slots, SlotTexts(program)) << c.perPartition << " " << c.sharing;
        // The slot word is kept only when a partition has two or more slots.
        EXPECT_EQ(c.perPartition >= 2 ? L"Slot" : L"", program.GetNaming().slotWord);
        // The program joins the nouns of both partitions, singular in one and plural in the other,
        // while each referenced partition takes the noun of the program.
        EXPECT_EQ(L"piano/sample", program.GetNounB());
        EXPECT_EQ(L"pianos/samples", program.GetNounD());
        EXPECT_EQ(L"program", piano.GetNounA());
        EXPECT_EQ(L"programs", samples.GetNounC());
        EXPECT_TRUE(piano.m_referenced);
        EXPECT_EQ(L"vb3pbundle", program.GetBundleExtension());
    }

    SPartitionPianoV5 piano;
    SPartitionProgram first(CFileSpec(L"a", CTag("a")));
    SPartitionProgram second(CFileSpec(L"b", CTag("b")));
    first.AddReferencedPartition(piano, L"");
    // A second program on the same piano must not double the noun, which stays program.
    second.AddReferencedPartition(piano, L"X");
    EXPECT_EQ(L"program", piano.GetNounA());
    EXPECT_EQ(L"programs", piano.GetNounC());
    EXPECT_EQ(std::vector<wxString>{L"Piano X"}, SlotTexts(second));
    const auto& shared = SlotTexts(first);
    // An empty suffix adds no trailing space to the caption.
    EXPECT_EQ(std::vector<wxString>{L"Piano"}, shared);
}

TEST(Partition, NinthDependencySlotIsDropped)
{
    SPartitionPianoV5 piano;
    SPartitionProgram program(CFileSpec(L"a", CTag("a")));
    // Ten are added but only eight slots exist; the extra ones are dropped, and reading index 8
    // gives an empty text.
    for (int i = 0; i < 10; ++i)
        program.AddReferencedPartition(piano, wxString::Format(L"%d", i));
    EXPECT_EQ(8u, program.GetNaming().slotCount);
    EXPECT_EQ(L"", program.GetNaming().GetSlotText(8));
}

TEST(Partition, ViewSettings)
{
    using Kestor::FileManager::View::CFormatDummy;
    using Kestor::FileManager::View::SViewSettings;
    SViewSettings view;
    // A fresh view points to a dummy formatter, so it can be called before a partition is
    // assigned; it returns an empty name.
    EXPECT_EQ(&CFormatDummy::Get(), view.formatter);
    EXPECT_EQ(L"", view.formatter->FormatName(L"x"));
    EXPECT_TRUE(view.versionColumn);
    EXPECT_EQ(L"sounds", view.itemWordPlural);

    SPartitionSampLibV4 samples;
    SPartitionProgram program(CFileSpec(L"a", CTag("a")));
    program.AddCategory(1, L"Bass");
    // Shows up later as the spanned files setting of the program's view.
    program.m_current = true;
    program.SetReferencedPartitions({}, {&samples, nullptr, 1, 0, L"", 0});

    // Set beforehand to prove that filling the view leaves these two fields alone.
    view.spare9 = true;
    view.secondViewUpdates = true;
    samples.GetViewInfo({true, false, false}, 6, view);
    // The view holds a pointer to the partition itself, so the partition must exist for as long as
    // the formatter is used.
    EXPECT_EQ(&samples, view.formatter);
    EXPECT_TRUE(view.substitution);
    EXPECT_TRUE(view.categoryListOrder); // sample library
    EXPECT_TRUE(view.transferCommands);  // not a song
    EXPECT_TRUE(view.duplicateCommand);  // property flag 12
    EXPECT_FALSE(view.duplicateNamesAllowed);
    EXPECT_FALSE(view.categoryEditable); // no categories listed
    EXPECT_TRUE(view.cleanAndFormat);    // protocol 5 or later
    EXPECT_TRUE(view.infoColumn);
    EXPECT_EQ(L"sample", view.itemWord);
    EXPECT_EQ(L"program", view.itemWordAlt);
    EXPECT_EQ(L"programs", view.itemWordPlural);
    EXPECT_TRUE(view.spare9); // left as the caller set them
    EXPECT_TRUE(view.secondViewUpdates);

    // The view is reused on purpose: substitution was on and has to be switched off again, not
    // just left as it was.
    samples.GetViewInfo({false, false, true}, 6, view);
    EXPECT_FALSE(view.substitution);
    EXPECT_TRUE(view.dependencies);

    program.GetViewInfo({false, true, false}, 4, view);
    EXPECT_TRUE(view.categoryEditable);
    EXPECT_TRUE(view.focusSupported);
    EXPECT_FALSE(view.cleanAndFormat);
    EXPECT_TRUE(view.spannedFiles); // the partition's current flag
    EXPECT_FALSE(view.substitution);
    EXPECT_FALSE(view.dateColumn);
    EXPECT_TRUE(view.duplicateNamesAllowed); // property flag 16
    EXPECT_EQ(L"sample", view.itemWordAlt);
    EXPECT_EQ(L"samples", view.itemWordPlural);

    SPartition song(PT_SONG, L"Song", L"song");
    song.GetViewInfo({}, 6, view);
    EXPECT_TRUE(view.deepDependencyCheck);
    EXPECT_FALSE(view.transferCommands);
}

TEST(Partition, StandardCategoryNames)
{
    // Only -1 gives an empty name; other ids without a name, such as 47 and -2, give Undefined.
    EXPECT_EQ(L"", GetStandardCategoryName(-1));
    EXPECT_EQ(L"Acoustic", GetStandardCategoryName(0));
    EXPECT_EQ(L"Wind", GetStandardCategoryName(2));
    // Two ids may share a name, as 2 and 37 do, so a name can't be turned back into one id.
    EXPECT_EQ(L"Wind", GetStandardCategoryName(37));
    EXPECT_EQ(L"User", GetStandardCategoryName(14));
    EXPECT_EQ(L"User", GetStandardCategoryName(43));
    EXPECT_EQ(L"None", GetStandardCategoryName(17));
    EXPECT_EQ(L"Clav/Hps", GetStandardCategoryName(25));
    EXPECT_EQ(L"Synth Pad", GetStandardCategoryName(46));
    EXPECT_EQ(L"Undefined", GetStandardCategoryName(47));
    EXPECT_EQ(L"Undefined", GetStandardCategoryName(-2));
}

namespace {

// Stands in for reading a real library: the path alone decides whether it counts as factory
// content.
SLibraryPeek FactoryLibrary(const wxString& path)
{
    return {3, path.Contains(L"factory")};
}

} // namespace

TEST(Partition, VersionThreeFactoryLibrariesAreRefused)
{
    SPartitionSampLibV4_NotV3Factory samples;
    ProductTest::SFakeLocalFile factory, user;
    factory.path = L"/lib/factory.vsmp3";
    user.path = L"/lib/user.vsmp3";
    wxString message;
    SetLibraryPeek(FactoryLibrary);
    // Refusal takes both a version 3 file and a peek that reports factory content. The user file
    // fails the second condition and version 420 the first, so both pass.
    EXPECT_EQ(3u, samples.CheckLocalFile(350, factory, message));
    EXPECT_EQ(L"VSMP v3 Factory Library files are not supported.\nPlease use VSMP v4 Factory Library files.",
              message);
    // Emptied so that the later check can show that accepted files write no message.
    message.clear();
    EXPECT_EQ(0u, samples.CheckLocalFile(350, user, message));
    EXPECT_EQ(0u, samples.CheckLocalFile(420, factory, message));
    EXPECT_EQ(L"", message);
    // Clears the global function for later tests, and shows that without it a factory file can't
    // be recognised and is accepted.
    SetLibraryPeek(nullptr);
    EXPECT_EQ(0u, samples.CheckLocalFile(350, factory, message));
    SPartition plain(PT_PROGRAM, L"Program", L"program");
    EXPECT_EQ(0u, plain.CheckLocalFile(350, factory, message));
}
