/*
 * Keeps the fixed list of output formats and turns category pairs into choice texts and positions.
 * The format list is a single shared object that Get creates and Destroy deletes.
 * FillCategoryChoices and FindCategoryIndex walk the same category sequence, so a position found
 * by one selects the matching text of the other.
 */
#include "kestor/product/output_formats.h"

#include "kestor/base/constants.h"

#include "kestor/product/categories.h"

#include <stdexcept>

namespace Kestor::Product {

namespace {

COutputFormatList* g_list = nullptr;

} // namespace

COutputFormatList& COutputFormatList::Get()
{
    if (!g_list)
        g_list = new COutputFormatList();
    return *g_list;
}

void COutputFormatList::Destroy()
{
    delete g_list;
    // With the pointer cleared, a later Get builds a new list; references from the earlier one are
    // dead by then.
    g_list = nullptr;
}

void COutputFormatList::Build()
{
    // The position in this list is the index callers pass to GetSpec and GetFormat, so a
    // reordering changes what a given index means.
    m_formats = {
        {L"NOT DONE - v2 A (vsmp)", {2, 0, 1, 0}},
        {L"NOT DONE - v2 B (vsmp)", {2, 1, 1, 0}},
        {L"v3 A (vsmp3)", {3, 0, 2, 12}},
        {L"v3 B (vsmp3)", {3, 1, 2, 12}},
        {L"v4 (vsmp4)", {4, 0, 2, 5}},
    };
}

const SOutputFormat& COutputFormatList::GetFormat(int32_t index) const
{
    if (index < 0 || index >= GetCount())
        throw std::out_of_range("output format index out of range");
    return m_formats[static_cast<size_t>(index)];
}

const SFormatSpec& COutputFormatList::GetSpec(int32_t index) const
{
    return GetFormat(index).spec;
}

wxString COutputFormatList::GetExtensionOfVersion(int32_t version)
{
    if (version == 4)
        return EXT_VSMP4;
    if (version == 3)
        return EXT_VSMP3;
    // Any version other than 3 and 4 ends here, not just 2.
    return EXT_VSMP;
}

void FillCategoryChoices(wxArrayString& choices)
{
    choices.Clear();
    for (SCategoryIndex i = SCategoryIndex::Begin(); i != SCategoryIndex::End(); ++i) {
        const SCategoryPair pair = i.GetEntry();
        const wxString category = CategoryName(pair.category);
        const wxString sub = SubcategoryName(pair.category, pair.subcategory);
        choices.Add(sub.empty() ? category : category + L" " + sub);
    }
}

int32_t FindCategoryIndex(int32_t category, int32_t subcategory)
{
    // A sub-category of 0x105 is looked up as 5.
    const uint8_t sub = static_cast<uint8_t>(subcategory & 0xFF);
    for (SCategoryIndex i = SCategoryIndex::Begin(); i != SCategoryIndex::End(); ++i) {
        const SCategoryPair pair = i.GetEntry();
        if (static_cast<int64_t>(pair.category) == category && pair.subcategory == sub)
            return i.position;
    }
    return -1;
}

} // namespace Kestor::Product
