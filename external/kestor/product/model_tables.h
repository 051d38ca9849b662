// Tables shared by several instrument models: program category lists and the
// category-to-bank table of the sample converters.
#pragma once

#include <cstdint>

namespace Kestor::Product {

class SPartition;

// Adds category list A (standard names, then 23 "EPiano1" and 24 "EPiano2").
void AddProgramCategoriesA(SPartition& partition);
// Adds category list B (standard names, then "Electric Piano", "Digital
// Piano", "Effects", "Choir" and "Percussion Tuned").
void AddProgramCategoriesB(SPartition& partition);

// One bank of the category-to-bank table; sub-category -1 means any.
struct SCategoryBankRow {
    int32_t category;
    int32_t subcategory;
};

inline constexpr uint32_t CATEGORY_BANK_ROWS = 26;
inline constexpr uint32_t CATEGORY_BANK_ROWS_SHORT = 24; // without the two Wind rows

// Row n of the table (26 rows, or the 24-row table without the Wind rows).
SCategoryBankRow GetCategoryBankRow(uint32_t row, uint32_t rowCount = CATEGORY_BANK_ROWS);

// The bank of a sound category (sub-category -1: any); the Undefined bank
// (the last row) when no row matches.
int32_t FindBankOfCategory(int32_t category, int32_t subcategory, uint32_t rowCount = CATEGORY_BANK_ROWS);

} // namespace Kestor::Product
