/*
 * Turns category and sub-category numbers into names and packs both numbers into one key. The name
 * table and the table of sub-category tables share one index, the category number, so their rows
 * must stay in step. The text builders get both names through the bounds-checked lookups, so a bad
 * number shows up as an empty name or as "Error" in the text.
 */
#include "kestor/product/categories.h"

namespace Kestor::Product {

namespace {

struct SNames {
    const wchar_t* longName;
    const wchar_t* shortName;
};

// The position in the array is the category number, so 9 is Strings and 10 is Synth. A row
// inserted in the middle renumbers the rows after it.
constexpr SNames kCategories[CATEGORY_COUNT] = {
    {L"Undefined", L"Undef"}, {L"Bass", L"Bass"},
    {L"Drums", L"Drums"},     {L"Accordion/Harm", L"Accord/Harm"},
    {L"Effects", L"FX"},      {L"Guitar/Plucked", L"Gtr/Pluck"},
    {L"Organ", L"Organ"},     {L"Percussion", L"Perc"},
    {L"Piano", L"Piano"},     {L"Strings", L"Strings"},
    {L"Synth", L"Syn"},       {L"Choir", L"Choir"},
    {L"Brass", L"Brass"},     {L"Orchestral", L"Orchest"},
    {L"Misc", L"Misc"},       {L"User", L"User"},
    {L"Mellotron", L"Mello"}, {L"Rhythmic", L"Rhythm"},
    {L"Wind", L"Wind"},
};

constexpr SNames kNone[] = {{L"", L""}};
constexpr SNames kBass[] = {{L"", L""}, {L"Acoustic", L""}, {L"Electric", L""}, {L"Synth", L""}};
constexpr SNames kDrums[] = {{L"", L""}, {L"Acoustic", L""}, {L"Electric", L""}, {L"Loops", L""}};
constexpr SNames kAccordion[] = {{L"", L""}, {L"Accordion", L""}, {L"Harmonica", L""}, {L"Organ", L""}};
constexpr SNames kGuitar[] = {{L"", L""}, {L"Acoustic", L""}, {L"Electric", L""}, {L"Traditional", L""}};
constexpr SNames kOrgan[] = {{L"", L""}, {L"Pipe", L""}, {L"Transistor", L""}, {L"Tonewheel", L""}};
constexpr SNames kPercussion[] = {{L"", L""}, {L"Tuned", L"Tuned"}, {L"Percussive", L""}};
constexpr SNames kPiano[] = {{L"", L""}, {L"Acoustic", L""}, {L"Electric", L""}, {L"Synth", L""}};
constexpr SNames kStrings[] = {{L"", L""}, {L"Solo", L"Solo"}, {L"Ensemble", L"Ensem"}, {L"Analog", L"Ana"}};
// Entry 0 has a name here, unlike in the other tables, so category 10 with sub-category 0 reads
// "Synth Misc".
constexpr SNames kSynth[] = {{L"Misc", L"Misc"}, {L"Pad", L"Pad"},     {L"FX", L"FX"},
                             {L"Bass", L"Bass"}, {L"Classic", L"Cla"}, {L"Rhythmic", L"Rhy"},
                             {L"Brass", L"Bra"}, {L"Lead", L"Lead"}};
constexpr SNames kSoloEnsemble[] = {{L"", L""}, {L"Solo", L"Solo"}, {L"Ensemble", L"Ensem"}};

struct SSubTable {
    const SNames* names;
    uint32_t count;
};

// Taking the array by reference lets the compiler deduce N, so the bound checked in
// SubcategoryName follows the table when entries are added.
template <std::size_t N> constexpr SSubTable Table(const SNames (&names)[N])
{
    return {names, static_cast<uint32_t>(N)};
}

constexpr SSubTable kSubcategories[CATEGORY_COUNT] = {
    Table(kNone),   Table(kBass),         Table(kDrums),        Table(kAccordion),    Table(kNone),
    Table(kGuitar), Table(kOrgan),        Table(kPercussion),   Table(kPiano),        Table(kStrings),
    Table(kSynth),  Table(kSoloEnsemble), Table(kSoloEnsemble), Table(kNone),         Table(kNone),
    Table(kNone),   Table(kNone),         Table(kNone),         Table(kSoloEnsemble),
};

// Each pair is category, then sub-category: {9, 2} is Strings Ensemble and {10, 4} is Synth
// Classic.
constexpr SCategoryPair kCategoryList[CATEGORY_LIST_SIZE] = {
    {9, 2},  {9, 1},  {12, 2}, {12, 1}, {18, 2}, {18, 1}, {13, 0}, {1, 0},  {5, 0},
    {7, 1},  {8, 0},  {6, 0},  {3, 0},  {11, 0}, {9, 3},  {16, 0}, {10, 4}, {10, 1},
    {10, 7}, {10, 3}, {17, 0}, {2, 0},  {4, 0},  {14, 0}, {15, 0}, {0, 0},
};

} // namespace

SCategoryPair SCategoryIndex::GetEntry() const
{
    // The last list entry is (0, 0) too, so only IsValid tells it from a position outside the
    // list.
    return IsValid() ? kCategoryList[position] : SCategoryPair();
}

wxString CategoryName(uint32_t category, bool shortName)
{
    if (category >= CATEGORY_COUNT)
        return wxString();
    return shortName ? kCategories[category].shortName : kCategories[category].longName;
}

uint32_t SubcategoryCount(uint32_t category)
{
    // Entry 0 is counted as well: category 7 gives 3, for sub-categories 0 to 2.
    return category < CATEGORY_COUNT ? kSubcategories[category].count : 0;
}

wxString SubcategoryName(uint32_t category, uint32_t subcategory, bool shortName)
{
    const uint32_t sub = subcategory & 0xFF;
    // The category test comes first because it guards the index into kSubcategories.
    if (category >= CATEGORY_COUNT || sub >= kSubcategories[category].count)
        return L"Error";
    const SNames& names = kSubcategories[category].names[sub];
    return shortName ? names.shortName : names.longName;
}

uint32_t MakeCategoryKey(const SCategoryPair& pair)
{
    return (pair.category << 16) | pair.subcategory;
}

uint32_t MakeCategoryKey(uint32_t category, uint32_t subcategory)
{
    // Category 10 with sub-category 4 gives 0xA0004, which SplitCategoryKey takes apart again.
    return (category << 16) | (subcategory & 0xFF);
}

SCategoryPair SplitCategoryKey(uint32_t key)
{
    return SCategoryPair(key >> 16, static_cast<uint8_t>(key & 0xFF));
}

wxString CategorySubcategoryText(uint32_t category, uint32_t subcategory, bool categoryFirst)
{
    const wxString sub = SubcategoryName(category, subcategory, false);
    const wxString cat = CategoryName(category, false);
    // An out-of-range sub-category is not empty, so (9, 7) reads "Strings Error".
    if (sub.empty())
        return cat;
    return categoryFirst ? cat + L" " + sub : sub + L" " + cat;
}

wxString CategoryDisplayText(uint32_t category, uint32_t subcategory, bool categoryFirst)
{
    // Many sub-categories have no short name, so (1, 1) gives just "Bass" here but "Bass Acoustic"
    // in the long text.
    const wxString sub = SubcategoryName(category, subcategory, true);
    const wxString cat = CategoryName(category, true);
    return categoryFirst ? cat + sub : sub + cat;
}

} // namespace Kestor::Product
