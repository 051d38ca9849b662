// File-list texts of the sample-library and piano partitions.
#include "kestor/product/categories.h"
#include "kestor/product/partitions.h"

namespace Kestor::Product {

namespace {

// ASCII digits only, so digits of other scripts never make up a version.
bool IsDigit(wxUniChar c)
{
    return c >= L'0' && c <= L'9';
}

bool IsWholeNumber(const wxString& text)
{
    // An empty text would pass the loop below, and a tail such as ".5" would then count as a
    // version.
    if (text.empty())
        return false;
    for (const wxUniChar c : text)
        if (!IsDigit(c))
            return false;
    return true;
}

size_t CountOf(const wxString& text, wxUniChar c)
{
    return static_cast<size_t>(text.Freq(c));
}

} // namespace

wxString StripVersionSuffix(const wxString& text)
{
    const int found = text.Find(L'.', true);
    // A dot in front has no character before it for text[p - 1] to read.
    if (found == wxNOT_FOUND || found == 0)
        return text;
    const size_t p = static_cast<size_t>(found);
    const size_t r = text.length() - p;
    // r counts the dot and all after it, which keeps the reads behind the dot in range. "Concert
    // 5.1" has r 2 and is cut; "Concert 5.1a" has r 3 but no second digit and stays.
    const bool cut = (r >= 3 && IsDigit(text[p - 1]) && IsDigit(text[p + 1]) && IsDigit(text[p + 2])) ||
                     (r == 2 && IsDigit(text[p - 1]) && IsDigit(text[p + 1]));
    return cut ? text.Left(p - 1) : text;
}

wxString FormatSampleName(const wxString& name, int mode)
{
    wxString text = name;
    const size_t underscores = CountOf(name, L'_');
    if (underscores == 0) {
        // Without underscores the version may follow the last blank: "Warm Pad 3.10" becomes "Warm
        // Pad", while "Warm Pad 3.1.2" has two dots in its tail and stays.
        if (mode == 1 && name.Find(L'.') != wxNOT_FOUND && name.Find(L' ') != wxNOT_FOUND) {
            const size_t blank = static_cast<size_t>(name.Find(L' ', true));
            const wxString tail = name.Mid(blank + 1);
            if (CountOf(tail, L'.') == 1) {
                const int dot = tail.Find(L'.');
                if (IsWholeNumber(tail.Left(dot)) && IsWholeNumber(tail.Mid(dot + 1)))
                    text = name.Left(blank);
            }
        }
    } else if ((mode == 1 && underscores >= 1) || (mode == 0 && underscores >= 2)) {
        // In mode 0 a single underscore belongs to the name, so "Grand_Piano" stays whole and
        // "Grand_Piano_XL" loses "_XL". Mode 1 cuts at a single one too.
        text = name.Left(static_cast<size_t>(name.Find(L'_', true)));
    }
    // A doubled underscore leaves one behind: "Pad__XL" is cut to "Pad_", then to "Pad".
    if (text.length() > 1 && text.EndsWith(L"_"))
        text.RemoveLast();
    const int first = text.Find(L'_');
    if (first != wxNOT_FOUND)
        text[static_cast<size_t>(first)] = L' ';
    return text;
}

wxString FormatSampleInfo(const wxString& name)
{
    // With one underscore FormatSampleName keeps both halves in the name in mode 0, so nothing is
    // left for this column.
    if (CountOf(name, L'_') < 2)
        return wxString();
    wxString text = name.Mid(static_cast<size_t>(name.Find(L'_', true)) + 1);
    int letter = text.Find(L'v', true);
    if (letter == wxNOT_FOUND)
        letter = text.Find(L'V', true);
    // Only a v with a digit behind it starts a version: "XLv2" gives "XL", but "Live" stays.
    if (letter != wxNOT_FOUND && static_cast<size_t>(letter) + 1 < text.length() &&
        IsDigit(text[static_cast<size_t>(letter) + 1]))
        text = text.Left(static_cast<size_t>(letter));
    return StripVersionSuffix(text);
}

wxString FormatSampleInfoV3(const wxString& name)
{
    const int last = name.Find(L'_', true);
    if (last == wxNOT_FOUND)
        return wxString();
    return StripVersionSuffix(name.Mid(static_cast<size_t>(last) + 1));
}

wxString FormatSampleCategory(uint32_t key)
{
    // All bits set is what a category of -1 becomes when SPartitionSampLib::FormatCategory casts
    // it.
    if (key == 0xFFFFFFFFu)
        return wxString();
    const SCategoryPair pair = SplitCategoryKey(key);
    const wxString category = CategoryName(pair.category);
    if (SubcategoryCount(pair.category) > 0) {
        const wxString sub = SubcategoryName(pair.category, pair.subcategory);
        if (!sub.empty())
            return sub + L" " + category;
    }
    return category;
}

} // namespace Kestor::Product
