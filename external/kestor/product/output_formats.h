// Output formats of generated sample libraries, and the category choices of
// the instrument name panels.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstdint>
#include <vector>

namespace Kestor::Product {

// The codec's format descriptor, as the encoder is started with it: format
// version (file generation), variant, word kind and a fourth value.
struct SFormatSpec {
    int32_t version = 0;
    int32_t variant = 0;
    int32_t wordKind = 0;
    int32_t fourth = 0;
    bool operator==(const SFormatSpec& other) const
    {
        return version == other.version && variant == other.variant && wordKind == other.wordKind &&
               fourth == other.fourth;
    }
};

struct SOutputFormat {
    wxString name;
    SFormatSpec spec;
};

// The five output formats: 0 "NOT DONE - v2 A (vsmp)", 1 "NOT DONE - v2 B (vsmp)",
// 2 "v3 A (vsmp3)", 3 "v3 B (vsmp3)", 4 "v4 (vsmp4)".
class COutputFormatList {
public:
    // Built on first use, kept until Destroy.
    static COutputFormatList& Get();
    static void Destroy();

    // Throws std::out_of_range for an index outside 0 to 4.
    const SFormatSpec& GetSpec(int32_t index) const;
    const SOutputFormat& GetFormat(int32_t index) const;
    int32_t GetCount() const { return static_cast<int32_t>(m_formats.size()); }

    // The extension of a generated file of the format version: "vsmp4", "vsmp3" or "vsmp".
    static wxString GetExtensionOfVersion(int32_t version);

private:
    COutputFormatList() { Build(); }
    void Build();

    std::vector<SOutputFormat> m_formats;
};

// Clears the array and appends the texts of the 26 category-list entries.
void FillCategoryChoices(wxArrayString& choices);
// Position 0 to 25 of the pair in the category list (only the low byte of
// the sub-category counts); -1 when absent.
int32_t FindCategoryIndex(int32_t category, int32_t subcategory);

} // namespace Kestor::Product
