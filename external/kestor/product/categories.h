// Sound categories: 19 categories with their sub-categories, the 26-entry
// category list of the combo boxes and the 32-bit category key.
#pragma once

#include <wx/string.h>

#include <cstdint>

namespace Kestor::Product {

inline constexpr uint32_t CATEGORY_COUNT = 19;
inline constexpr int32_t CATEGORY_LIST_SIZE = 26;

struct SCategoryPair {
    constexpr SCategoryPair() = default;
    constexpr SCategoryPair(uint32_t category, uint8_t subcategory)
        : category(category), subcategory(subcategory)
    {
    }
    bool operator==(const SCategoryPair& other) const
    {
        return category == other.category && subcategory == other.subcategory;
    }
    uint32_t category = 0;
    uint8_t subcategory = 0;
};

// A position in the fixed 26-entry category list.
struct SCategoryIndex {
    explicit SCategoryIndex(int32_t position = 0) : position(position) {}
    static SCategoryIndex Begin() { return SCategoryIndex(0); }
    static SCategoryIndex End() { return SCategoryIndex(CATEGORY_LIST_SIZE); }
    SCategoryIndex& operator++()
    {
        ++position;
        return *this;
    }
    SCategoryIndex& operator--()
    {
        --position;
        return *this;
    }
    bool operator!=(const SCategoryIndex& other) const { return position != other.position; }
    bool operator==(const SCategoryIndex& other) const { return position == other.position; }
    bool IsValid() const { return position >= 0 && position < CATEGORY_LIST_SIZE; }
    // The pair at the position; (0, 0) outside the list.
    SCategoryPair GetEntry() const;

    int32_t position;
};

// Long or short name; empty for a category above 18.
wxString CategoryName(uint32_t category, bool shortName = false);
// 0 for a category above 18.
uint32_t SubcategoryCount(uint32_t category);
// Only the low byte of the sub-category counts; "Error" when out of range.
wxString SubcategoryName(uint32_t category, uint32_t subcategory, bool shortName = false);

uint32_t MakeCategoryKey(const SCategoryPair& pair);
uint32_t MakeCategoryKey(uint32_t category, uint32_t subcategory); // only the sub-category's low byte counts
SCategoryPair SplitCategoryKey(uint32_t key);

// Long names, "Strings Solo" (category first) or "Solo Strings"; the category
// alone when the sub-category's name is empty.
wxString CategorySubcategoryText(uint32_t category, uint32_t subcategory, bool categoryFirst);
// Short names joined without a blank: "StringsSolo" or "SoloStrings".
wxString CategoryDisplayText(uint32_t category, uint32_t subcategory, bool categoryFirst);

} // namespace Kestor::Product
