/*
 * Gives partitions their program categories and maps sample categories to banks. A bank number is
 * simply a row number of one table, read in full or in a shorter form without two of its rows.
 * FindBankOfCategory reads through GetCategoryBankRow, so both forms share one search.
 */
#include "kestor/product/model_tables.h"

#include "kestor/product/partition.h"

namespace Kestor::Product {

namespace {

// Row order is the bank numbering, so moving a row changes the banks of files. Subcategory -1
// takes any subcategory; the last row, category 0, catches what no other row takes.
constexpr SCategoryBankRow kBanks[CATEGORY_BANK_ROWS] = {
    {3, -1},  {1, -1},  {12, 2}, {12, 1}, {11, -1}, {2, -1},  {4, -1},  {5, -1}, {16, -1},
    {14, -1}, {13, -1}, {6, -1}, {7, -1}, {8, -1},  {17, -1}, {9, 3},   {9, 2},  {9, 1},
    {10, 3},  {10, 4},  {10, 7}, {10, 1}, {18, 2},  {18, 1},  {15, -1}, {0, -1},
};

void AddStandard(SPartition& partition, std::initializer_list<int32_t> ids)
{
    for (const int32_t id : ids)
        partition.AddCategory(static_cast<uint32_t>(id), GetStandardCategoryName(id));
}

} // namespace

void AddProgramCategoriesA(SPartition& partition)
{
    AddStandard(partition, {0, 1, 27, 30, 4, 5, 21, 28, 6, 7, 8, 10, 11, 12, 22, 13, 2, 14, 17});
    // Ids 23 and 24 get names of their own here, and different ones in AddProgramCategoriesB.
    partition.AddCategory(23, L"EPiano1");
    partition.AddCategory(24, L"EPiano2");
}

void AddProgramCategoriesB(SPartition& partition)
{
    AddStandard(partition, {36, 1, 34, 27, 21, 28, 6, 38, 7, 8, 10, 11, 12, 22, 37, 14, 17});
    partition.AddCategory(24, L"Electric Piano");
    partition.AddCategory(23, L"Digital Piano");
    partition.AddCategory(5, L"Effects");
    partition.AddCategory(13, L"Choir");
    partition.AddCategory(3, L"Percussion Tuned");
}

SCategoryBankRow GetCategoryBankRow(uint32_t row, uint32_t rowCount)
{
    if (rowCount == CATEGORY_BANK_ROWS_SHORT) {
        // The short table drops the two Wind rows (22 and 23).
        if (row < 22)
            return kBanks[row];
        if (row < CATEGORY_BANK_ROWS_SHORT)
            return kBanks[row + 2];
        return {0, -1};
    }
    return row < CATEGORY_BANK_ROWS ? kBanks[row] : SCategoryBankRow{0, -1};
}

int32_t FindBankOfCategory(int32_t category, int32_t subcategory, uint32_t rowCount)
{
    if (rowCount != CATEGORY_BANK_ROWS_SHORT)
        rowCount = CATEGORY_BANK_ROWS;
    // The second pass looks for category 0. Category 18, subcategory 1 is bank 23 in the full
    // table; the short one has no row for 18, so it falls to category 0, also row 23 there.
    for (int pass = 0; pass < 2; ++pass) {
        for (uint32_t row = 0; row < rowCount; ++row) {
            const SCategoryBankRow entry = GetCategoryBankRow(row, rowCount);
            if (entry.category == category &&
                (entry.subcategory == -1 || entry.subcategory == subcategory || subcategory == -1))
                return static_cast<int32_t>(row);
        }
        category = 0;
        subcategory = -1;
    }
    return static_cast<int32_t>(rowCount - 1);
}

} // namespace Kestor::Product
