/*
 * Covers the text side of the product code: splitting instrument names into parts and a version,
 * formatting them again, and fitting them to displays of different widths. It then checks the
 * tables of output formats, categories and banks, and the generic product that answers each lookup
 * with one partition. Most tests run a table of inputs through one function and print the input
 * when a row fails. The output format list is a shared static object, so its test destroys it
 * before the first use and again at the end.
 */
#include "kestor/product/categories.h"
#include "kestor/product/generic.h"
#include "kestor/product/instrument_name.h"
#include "kestor/product/model_tables.h"
#include "kestor/product/output_formats.h"
#include "kestor/product/partition.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Kestor::Product;

TEST(InstrumentName, Parsing)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* main;
        const wchar_t* sub;
        const wchar_t* aux;
        int major, minor;
    };
    // The minor version counts hundredths, so 2.4 gives 40 and 3.05 gives 5, while the v form
    // means major 1 with the digit times ten: v3 gives 1 and 30. Two parts fill main and aux and
    // leave sub empty; anything past the third part stays in aux, as in C_D. A suffix that is no
    // number is treated by its shape: vx stays in aux yet sets major 1, whereas x.yz is cut off
    // and leaves the version at zero.
    const Case cases[] = {
        {L"Strings_Violin_Bowed v3", L"Strings", L"Violin", L"Bowed", 1, 30},
        {L"Strings_Violin_Bowed 2.4", L"Strings", L"Violin", L"Bowed", 2, 40},
        {L"Strings_Cello 3.05", L"Strings", L"", L"Cello", 3, 5},
        {L"Strings_Cello 3.5", L"Strings", L"", L"Cello", 3, 50},
        {L"Cello", L"Cello", L"", L"", 0, 0},
        {L"A_B", L"A", L"", L"B", 0, 0},
        {L"A_B_C_D", L"A", L"B", L"C_D", 0, 0},
        {L"A_B_Cello vx", L"A", L"B", L"Cello vx", 1, 0},
        {L"A_B_Cv", L"A", L"B", L"Cv", 0, 0},
        {L"A_B_C x.yz", L"A", L"B", L"C", 0, 0},
        {L"A_B_Bowed V7  ", L"A", L"B", L"Bowed", 1, 70},
    };
    for (const auto& c : cases) {
        const SInstrumentName name(c.text);
        // The full text is kept as given, including trailing spaces that the parts drop.
        EXPECT_EQ(c.text, name.GetText());
        EXPECT_EQ(c.main, name.GetMain()) << c.text;
        EXPECT_EQ(c.sub, name.GetSub()) << c.text;
        EXPECT_EQ(c.aux, name.GetAux()) << c.text;
        EXPECT_EQ(c.major, name.GetMajorVersion()) << c.text;
        EXPECT_EQ(c.minor, name.GetMinorVersion()) << c.text;
    }
}

TEST(InstrumentName, FormatPerGeneration)
{
    // Generations 3 and 4 leave out the sub part. A trailing zero of the minor version is dropped,
    // so 50 prints as .5, but 5 must print as .05 to stay distinct, and 0 still prints one digit.
    EXPECT_EQ(L"main_aux 3.5", FormatInstrumentName(3, L"main", L"sub", L"aux", 50));
    EXPECT_EQ(L"main_aux 3.05", FormatInstrumentName(3, L"main", L"sub", L"aux", 5));
    EXPECT_EQ(L"main_aux 4.0", FormatInstrumentName(4, L"main", L"sub", L"aux", 0));
    // Generation 1 prints only the minor version divided by ten, 30 as v3, which is the form the
    // parser turns back into 1 and 30.
    EXPECT_EQ(L"main_sub_aux v3", FormatInstrumentName(1, L"main", L"sub", L"aux", 30));
    EXPECT_EQ(L"main_sub_aux 2.4", FormatInstrumentName(2, L"main", L"sub", L"aux", 40));
    EXPECT_EQ(L"ERROR", FormatInstrumentName(5, L"main", L"sub", L"aux", 40));
}

TEST(InstrumentName, FitTwoLineDisplay)
{
    SInstrumentNameParts parts;
    parts.main = L"A Very Long Main Name";
    parts.category = 9;
    parts.subcategory = 1;
    struct Case {
        const wchar_t* sub;
        uint32_t status;
        const wchar_t* line;
    };
    // The second line has 16 characters: five for sub, then the 11 of SoloStrings. Violin loses
    // its sixth letter and is truncated; Cello fills all five and leaves no gap, which counts as
    // compressed; Vio is padded with two spaces and fits.
    const Case cases[] = {
        {L"Violin", NAME_TRUNCATED, L"VioliSoloStrings"},
        {L"Cello", NAME_COMPRESSED, L"CelloSoloStrings"},
        {L"Vio", NAME_FITS, L"Vio  SoloStrings"},
        {L"", NAME_FITS, L"     SoloStrings"},
    };
    for (const auto& c : cases) {
        parts.sub = c.sub;
        SNameFit first, second;
        const uint32_t result = FitInstrumentName(1, parts, first, &second);
        EXPECT_EQ(L"A Very Long Main", first.text);
        EXPECT_EQ(NAME_TRUNCATED, first.status);
        EXPECT_EQ(c.line, second.text) << c.sub;
        EXPECT_EQ(c.status, second.status) << c.sub;
        // The return value is the worse status of the two lines. The first line is cut to 16
        // characters in each of these cases, so it decides the result here.
        EXPECT_EQ(std::max<uint32_t>(NAME_TRUNCATED, c.status), result);
    }
    // With a first line that fits, the second line alone sets the returned status.
    parts.main = L"Short";
    parts.sub = L"Cello";
    SNameFit first, second;
    EXPECT_EQ(NAME_COMPRESSED, FitInstrumentName(0, parts, first, &second));
    EXPECT_EQ(NAME_FITS, first.status);

    // A two-line display needs the second output, and the display kind must be known. On either
    // error the first output keeps its old content.
    SNameFit untouched;
    untouched.text = L"kept";
    EXPECT_EQ(NAME_ERROR, FitInstrumentName(1, parts, untouched, nullptr));
    EXPECT_EQ(NAME_ERROR, FitInstrumentName(3, parts, untouched, &second));
    EXPECT_EQ(NAME_ERROR, FitInstrumentName(-1, parts, untouched, &second));
    EXPECT_EQ(L"kept", untouched.text);
}

TEST(InstrumentName, FitPixelDisplay)
{
    SInstrumentNameParts parts;
    SNameFit fit, second;
    // Stale values make it visible that the one-line display resets the second output, although it
    // puts no text there.
    second.text = L"x";
    second.status = NAME_ERROR;
    EXPECT_EQ(NAME_FITS, FitInstrumentName(2, parts, fit, &second));
    EXPECT_EQ(L"", fit.text);
    EXPECT_EQ(NAME_FITS, second.status);
    EXPECT_EQ(L"", second.text);

    // W is 8 pixels wide in the normal font and 6 in the narrow one, so 17 of them take 136 or
    // 102. They fit only when narrow, hence compressed; an 18th would need 108 and is cut off.
    parts.main = wxString(L'W', 17);
    EXPECT_EQ(136, DisplayTextWidth(parts.main, false));
    EXPECT_EQ(102, DisplayTextWidth(parts.main, true));
    // The second output may be left out for this display kind.
    EXPECT_EQ(NAME_COMPRESSED, FitInstrumentName(2, parts, fit));
    EXPECT_EQ(parts.main, fit.text);
    parts.main = wxString(L'W', 18);
    EXPECT_EQ(NAME_TRUNCATED, FitInstrumentName(2, parts, fit));
    EXPECT_EQ(wxString(L'W', 17), fit.text);

    parts.main = L"Grand";
    parts.sub = L"Piano";
    EXPECT_EQ(NAME_FITS, FitInstrumentName(2, parts, fit));
    EXPECT_EQ(L"Grand Piano", fit.text);
    EXPECT_EQ(61, DisplayTextWidth(wxString(wxUniChar(127)), true));
    // Characters without a glyph, here an accented letter and a tab, add no width.
    EXPECT_EQ(0, DisplayTextWidth(L"\u00e9\t", false));
}

TEST(InstrumentName, StatusColours)
{
    EXPECT_EQ((SRgb{255, 255, 255}), NameStatusColour(0));
    EXPECT_EQ((SRgb{255, 140, 0}), NameStatusColour(1));
    EXPECT_EQ((SRgb{255, 0, 0}), NameStatusColour(2));
    EXPECT_EQ((SRgb{255, 0, 0}), NameStatusColour(3));
}

TEST(OutputFormats, ListIsBuiltLazilyAndRebuilt)
{
    // Starts without a list, so the next call has to build one.
    COutputFormatList::Destroy();
    const COutputFormatList& list = COutputFormatList::Get();
    ASSERT_EQ(5, list.GetCount());
    EXPECT_EQ(L"v3 B (vsmp3)", list.GetFormat(3).name);
    EXPECT_EQ((SFormatSpec{3, 1, 2, 12}), list.GetSpec(3));
    const wchar_t* names[] = {L"NOT DONE - v2 A (vsmp)", L"NOT DONE - v2 B (vsmp)", L"v3 A (vsmp3)",
                              L"v3 B (vsmp3)", L"v4 (vsmp4)"};
    // Rows match the names by index: the first number is the version in the name, and the second
    // is 1 for the B variants.
    const SFormatSpec specs[] = {{2, 0, 1, 0}, {2, 1, 1, 0}, {3, 0, 2, 12}, {3, 1, 2, 12}, {4, 0, 2, 5}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(names[i], list.GetFormat(i).name);
        EXPECT_EQ(specs[i], list.GetSpec(i));
    }
    EXPECT_THROW(list.GetSpec(5), std::out_of_range);
    EXPECT_THROW(list.GetSpec(-1), std::out_of_range);
    // The reference taken above must not be used from here on; the list is fetched anew.
    COutputFormatList::Destroy();
    EXPECT_EQ((SFormatSpec{4, 0, 2, 5}), COutputFormatList::Get().GetSpec(4));
    EXPECT_EQ(L"vsmp4", COutputFormatList::GetExtensionOfVersion(4));
    EXPECT_EQ(L"vsmp3", COutputFormatList::GetExtensionOfVersion(3));
    EXPECT_EQ(L"vsmp", COutputFormatList::GetExtensionOfVersion(2));
    COutputFormatList::Destroy();
}

TEST(OutputFormats, CategoryChoices)
{
    wxArrayString choices;
    // The old entry has to disappear, since filling replaces the content instead of appending to
    // it.
    choices.Add(L"stale");
    FillCategoryChoices(choices);
    const wchar_t* expected[] = {L"Strings Ensemble",
                                 L"Strings Solo",
                                 L"Brass Ensemble",
                                 L"Brass Solo",
                                 L"Wind Ensemble",
                                 L"Wind Solo",
                                 L"Orchestral",
                                 L"Bass",
                                 L"Guitar/Plucked",
                                 L"Percussion Tuned",
                                 L"Piano",
                                 L"Organ",
                                 L"Accordion/Harm",
                                 L"Choir",
                                 L"Strings Analog",
                                 L"Mellotron",
                                 L"Synth Classic",
                                 L"Synth Pad",
                                 L"Synth Lead",
                                 L"Synth Bass",
                                 L"Rhythmic",
                                 L"Drums",
                                 L"Effects",
                                 L"Misc",
                                 L"User",
                                 L"Undefined"};
    // Stops the test on a wrong count, so the loop can't index past the end.
    ASSERT_EQ(26u, choices.size());
    for (size_t i = 0; i < 26; ++i)
        EXPECT_EQ(expected[i], choices[i]);

    EXPECT_EQ(0, FindCategoryIndex(9, 2));
    EXPECT_EQ(25, FindCategoryIndex(0, 0));
    EXPECT_EQ(-1, FindCategoryIndex(10, 0));
    // Only the low byte of the subcategory is compared: 258 is 256 + 2, so it finds the same row
    // as 2.
    EXPECT_EQ(0, FindCategoryIndex(9, 258));
    EXPECT_EQ(-1, FindCategoryIndex(-1, 0));
}

TEST(ModelTables, ProgramCategoryLists)
{
    SPartition a(PT_PROGRAM, L"Program", L"program");
    AddProgramCategoriesA(a);
    ASSERT_EQ(21u, a.GetCategoryList().size());
    EXPECT_EQ(L"Acoustic", a.GetCategoryList().front().name);
    // Id 17 is None, which is listed last whatever its name would sort to.
    EXPECT_EQ(17u, a.GetCategoryList().back().id);
    EXPECT_EQ(L"EPiano1", a.GetCategoryName(23));
    EXPECT_EQ(L"EPiano2", a.GetCategoryName(24));
    EXPECT_EQ(L"Clavinet", a.GetCategoryName(27));

    SPartition b(PT_PROGRAM, L"Program", L"program");
    AddProgramCategoriesB(b);
    ASSERT_EQ(22u, b.GetCategoryList().size());
    EXPECT_EQ(L"Accordion/Harm", b.GetCategoryList().front().name);
    EXPECT_EQ(L"Percussion Tuned", b.GetCategoryName(3));
    EXPECT_EQ(L"Digital Piano", b.GetCategoryName(23));
    EXPECT_EQ(L"Wind", b.GetCategoryName(37));
    EXPECT_EQ(L"None", b.GetCategoryList().back().name);
}

TEST(ModelTables, BankOfCategory)
{
    struct Case {
        int32_t category, sub;
        uint32_t rows;
        int32_t bank;
    };
    // The row count picks the table. A pair that is not listed falls to the last row, 25 of 26 or
    // 23 of 24, so 18/1 gives 23 in both tables for different reasons. Category 3 accepts
    // subcategory 7, while category 9 accepts -1 but not 5.
    const Case cases[] = {
        {9, 2, 26, 16}, {9, 5, 26, 25}, {9, -1, 26, 15}, {18, 1, 26, 23}, {18, 1, 24, 23}, {40, 0, 26, 25},
        {3, 7, 26, 0},  {12, 1, 26, 3}, {15, 0, 24, 22}, {0, 0, 24, 23},  {10, 1, 24, 21}, {10, 2, 26, 25},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.bank, FindBankOfCategory(c.category, c.sub, c.rows))
            << c.category << "/" << c.sub << " " << c.rows;
    EXPECT_EQ(15, GetCategoryBankRow(24, 26).category);
    EXPECT_EQ(0, GetCategoryBankRow(23, 24).category);
}

TEST(Generic, OnePartitionForEveryLookup)
{
    CGeneric generic(SCaps{99, 100, 1, 0, 0});
    EXPECT_EQ(L"Generic", generic.GetName());
    SPartition& partition = generic.FindPartition(L"Program");
    EXPECT_EQ(L"Generic", partition.GetName());
    // Addresses are compared to show that lookup by name and by index reach the very same object.
    EXPECT_EQ(&partition, &generic.GetPartition(5));
    EXPECT_EQ(53u, partition.GetCategoryList().size());
    EXPECT_EQ(L"Undefined", partition.GetCategoryName(52));
    EXPECT_TRUE(partition.m_inBackup);
    EXPECT_FALSE(partition.m_hidden);
    EXPECT_TRUE(partition.m_acceptsAnyFile);
    EXPECT_TRUE(generic.IsContentVersionSupported(12345));
    // Zero means no objection, whatever version is passed.
    EXPECT_EQ(0u, generic.CheckBackupContentVersion(0, L"/tmp", 7));
    EXPECT_EQ(L"vbackup", generic.GetBackupExtension());
    EXPECT_EQ(L"Vesk Generic Backup", generic.GetBackupDescription());
    EXPECT_EQ(0u, generic.GetMinOsVersion());
    EXPECT_EQ(OS_VERSION_NONE, generic.GetMaxOsVersion());
}
