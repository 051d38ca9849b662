#include "kestor/base/text_helpers.h"

#include <cstdint>

wxString CapitalizeWords(const wxString& text)
{
    wxString result;
    result.reserve(text.length());
    bool startOfWord = true;
    for (wxUniChar ch : text) {
        if (startOfWord) {
            const wxUniChar::value_type v = ch.GetValue();
            if (v >= 'a' && v <= 'z')
                ch = wxUniChar(v - 'a' + 'A');
            startOfWord = false;
        } else if (ch == ' ') {
            startOfWord = true;
        }
        result += ch;
    }
    return result;
}

namespace {
constexpr wchar_t kReplacement = 0xFFFD;

// Number of continuation bytes a lead byte announces and the smallest code
// point such a sequence may carry (to refuse overlong forms); 0 for invalid leads.
int SequenceLength(std::uint8_t lead, char32_t& minimum)
{
    if (lead >= 0xC2 && lead <= 0xDF) { minimum = 0x80; return 1; }
    if (lead >= 0xE0 && lead <= 0xEF) { minimum = 0x800; return 2; }
    if (lead >= 0xF0 && lead <= 0xF4) { minimum = 0x10000; return 3; }
    return 0;
}

// The sequence that starts at utf8[i] (not ASCII): its code point and its
// length in bytes; false for a malformed, overlong, surrogate or out-of-range
// sequence, whose length is then that of the bad prefix (replaced as one unit).
bool NextSequence(std::string_view utf8, std::size_t i, char32_t& cp, std::size_t& used)
{
    const auto lead = static_cast<std::uint8_t>(utf8[i]);
    char32_t minimum = 0;
    const int extra = SequenceLength(lead, minimum);
    cp = extra ? (lead & (0x3F >> extra)) : 0;
    used = 1;
    if (extra == 0)
        return false;
    for (int k = 0; k < extra; ++k) {
        if (i + used >= utf8.size())
            return false;
        const auto cont = static_cast<std::uint8_t>(utf8[i + used]);
        if ((cont & 0xC0) != 0x80)
            return false;
        cp = (cp << 6) | (cont & 0x3F);
        ++used;
        // Reject overlong, surrogate and out-of-range forms as early as the
        // second byte allows, so the bad prefix is replaced as one unit.
        if (k == 0 && extra >= 2) {
            const char32_t top = cp << (6 * (extra - 1));
            if (top < minimum || (extra == 2 && top >= 0xD800 && top <= 0xDFFF) || top > 0x10FFFF) {
                --used;
                return false;
            }
        }
    }
    return true;
}
}  // namespace

std::wstring Utf8ToWide(std::string_view utf8)
{
    std::wstring out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<std::uint8_t>(utf8[i]);
        if (lead < 0x80) {
            out += static_cast<wchar_t>(lead);
            ++i;
            continue;
        }
        char32_t cp = 0;
        std::size_t used = 0;
        out += NextSequence(utf8, i, cp, used) ? static_cast<wchar_t>(cp) : kReplacement;
        i += used;
    }
    return out;
}

bool IsUtf8(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        std::size_t used = 1;
        if (static_cast<std::uint8_t>(bytes[i]) >= 0x80 && !NextSequence(bytes, i, cp, used))
            return false;
        i += used;
    }
    return true;
}

std::wstring Utf8ToWide(const char* utf8)
{
    return Utf8ToWide(std::string_view(utf8 ? utf8 : ""));
}
