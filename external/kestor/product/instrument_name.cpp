/*
 * Splits instrument names into parts and a version, builds names from parts, and fits them to a
 * small display. Names have the form main_sub_aux with a version at the end of aux;
 * SInstrumentName takes them apart and FormatInstrumentName writes them by generation.
 * FitInstrumentName either lays out two lines of 16 characters or measures one line with the glyph
 * width tables. Its status tells how much was squeezed or cut, and NameStatusColour turns that
 * into a colour.
 */
#include "kestor/product/instrument_name.h"

#include "kestor/product/categories.h"

#include <algorithm>

namespace Kestor::Product {

namespace {

// Indexed by character code minus 32, for codes 32 to 127; "A" (65) is 6 wide here and 5 in the
// condensed table.
constexpr uint8_t kNormalWidths[96] = {
    4, 2, 4, 6, 6, 6, 6, 2, 3, 3, 6, 6, 3, 4, 2, 4, // 32
    6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 2, 3, 4, 4, 4, 6, // 48
    6, 6, 6, 6, 6, 6, 6, 6, 6, 4, 6, 6, 6, 6, 6, 6, // 64
    6, 6, 6, 6, 6, 6, 6, 8, 6, 6, 6, 3, 5, 3, 5, 7, // 80
    2, 6, 6, 6, 6, 6, 4, 6, 6, 2, 6, 6, 2, 8, 6, 6, // 96
    6, 6, 6, 6, 4, 6, 6, 6, 6, 6, 6, 3, 2, 4, 8, 6, // 112
};

constexpr uint8_t kCondensedWidths[96] = {
    3, 2, 4, 6, 6, 6, 6, 2, 3, 3, 6, 6, 3, 4, 2, 4,  // 32
    5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 2, 3, 4, 4, 4, 6,  // 48
    6, 5, 5, 5, 5, 5, 5, 5, 5, 4, 5, 5, 5, 6, 5, 5,  // 64
    5, 5, 5, 5, 6, 5, 6, 6, 6, 6, 5, 3, 5, 3, 5, 7,  // 80
    2, 5, 5, 5, 5, 5, 4, 5, 5, 2, 5, 5, 2, 6, 5, 5,  // 96
    5, 5, 5, 5, 4, 5, 6, 6, 6, 5, 5, 3, 2, 3, 6, 61, // 112
};

constexpr int kDisplayWidth = 104;
constexpr size_t kLineLength = 16;

int GlyphWidth(wxUniChar c, bool condensed)
{
    const auto code = c.GetValue();
    // Guards the table index; characters outside the range add nothing to the width.
    if (code < 32 || code > 127)
        return 0;
    return condensed ? kCondensedWidths[code - 32] : kNormalWidths[code - 32];
}

bool IsDigit(wxUniChar c)
{
    return c >= L'0' && c <= L'9';
}

int DigitValue(wxUniChar c)
{
    // Valid only for characters that passed IsDigit.
    return static_cast<int>(c.GetValue() - L'0');
}

void TrimRight(wxString& text)
{
    text.Trim(true);
}

// The longest beginning of the text that fits the display line; true when it was cut.
bool FitToWidth(const wxString& text, bool condensed, wxString& fitted)
{
    int width = 0;
    size_t count = 0;
    for (const wxUniChar c : text) {
        const int next = width + GlyphWidth(c, condensed);
        // A text of exactly 104 still fits. Of a row of "A", 17 fit at normal width (102) and 20
        // condensed (100).
        if (next > kDisplayWidth)
            break;
        width = next;
        ++count;
    }
    fitted = text.Left(count);
    return count < text.length();
}

} // namespace

SInstrumentName::SInstrumentName(const wxString& name) : m_text(name)
{
    const int first = name.Find(L'_');
    if (first == wxNOT_FOUND) {
        m_main = name;
        return;
    }
    m_main = name.Left(static_cast<size_t>(first));
    const wxString rest = name.Mid(static_cast<size_t>(first) + 1);
    const int second = rest.Find(L'_');
    if (second == wxNOT_FOUND) {
        m_aux = rest;
    } else {
        m_sub = rest.Left(static_cast<size_t>(second));
        // Further underscores stay in aux, as only the first two separate parts.
        m_aux = rest.Mid(static_cast<size_t>(second) + 1);
    }
    // Trailing blanks must go first, because the version is looked for at the very end of the
    // text.
    TrimRight(m_aux);
    // An aux of one or two characters is kept whole, so "v3" alone is not taken as a version.
    if (m_aux.length() > 2)
        TakeVersionSuffix(m_aux, true, m_major, m_minor);
}

bool TakeVersionSuffix(wxString& part, bool withV, int32_t& major, int32_t& minor)
{
    // h is the last character, f the one before, e the one before that (a blank
    // when the part has only two).
    const size_t n = part.length();
    if (n < 2)
        return false;
    const wxUniChar h = part[n - 1];
    const wxUniChar f = part[n - 2];
    const wxUniChar e = n >= 3 ? part[n - 3] : wxUniChar(L' ');
    size_t cut = 0;
    if (withV && (f == L'v' || f == L'V')) {
        major = 1;
        if (IsDigit(h)) {
            // The single digit counts as tens: "Lrg v3" gives major 1, minor 30 and leaves "Lrg".
            minor = 10 * DigitValue(h);
            cut = 2;
        }
    } else if (f == L'.') {
        if (IsDigit(e))
            major = DigitValue(e);
        if (IsDigit(h)) {
            minor = 10 * DigitValue(h);
            // A part such as ".3" has only two characters, so the cut is limited to its length.
            cut = std::min<size_t>(3, n);
        }
    } else if (n >= 4 && e == L'.') {
        const wxUniChar m = part[n - 4];
        if (IsDigit(m))
            major = DigitValue(m);
        if (IsDigit(f) && IsDigit(h))
            minor = 10 * DigitValue(f) + DigitValue(h);
        // Two digits after the point are taken as they are: "Lrg 5.36" gives major 5, minor 36.
        cut = 4;
    }
    if (cut == 0)
        return false;
    part.RemoveLast(cut);
    TrimRight(part);
    return true;
}

wxString FormatInstrumentName(int32_t generation, const wxString& main, const wxString& sub,
                              const wxString& aux, int32_t minor)
{
    switch (generation) {
    case 1:
        // Only the tens of minor are written, so 30 and 36 both give "v3".
        return wxString::Format(L"%s_%s_%s v%d", main, sub, aux, minor / 10);
    case 2:
        return wxString::Format(L"%s_%s_%s 2.%1d", main, sub, aux, minor / 10);
    case 3:
    case 4:
        // Generation 4 with minor 30 ends in "4.3", with 36 in "4.36". Minor 5 needs the padded
        // "4.05", since "4.5" would be read back as 50.
        if (minor % 10 == 0)
            return wxString::Format(L"%s_%s %d.%1d", main, aux, generation, minor / 10);
        return wxString::Format(L"%s_%s %d.%02d", main, aux, generation, minor);
    default:
        return L"ERROR";
    }
}

uint32_t FitInstrumentName(int32_t mode, const SInstrumentNameParts& parts, SNameFit& first, SNameFit* second)
{
    if (mode == 0 || mode == 1) {
        // The two-line modes need the second line; without it nothing is written to first.
        if (!second)
            return NAME_ERROR;
        first.text = parts.main.Left(kLineLength);
        first.status = parts.main.length() > kLineLength ? NAME_TRUNCATED : NAME_FITS;

        const wxString k =
            CategoryDisplayText(static_cast<uint32_t>(parts.category), parts.subcategory, false);
        // One of the 16 places is set aside for a blank between sub and category. "SoloStrings"
        // has 11 characters, which leaves room for 4.
        const int room = 15 - static_cast<int>(k.length());
        wxString s;
        uint32_t status = NAME_ERROR;
        if (room >= 0) {
            s = parts.sub.Left(static_cast<size_t>(room));
            status = parts.sub.length() > static_cast<size_t>(room) ? NAME_TRUNCATED : NAME_FITS;
        }
        // The second try gives up that blank: beside "SoloStrings" a sub of 5 characters now fits
        // as compressed, and one of 6 is cut to 5.
        if (status != NAME_FITS && room + 1 >= 0) {
            s = parts.sub.Left(static_cast<size_t>(room + 1));
            status = parts.sub.length() > static_cast<size_t>(room + 1) ? NAME_TRUNCATED : NAME_COMPRESSED;
        }
        const int blanks =
            static_cast<int>(kLineLength) - static_cast<int>(s.length()) - static_cast<int>(k.length());
        // The blanks push the category to the right edge; max keeps a negative number from
        // becoming a huge count in the cast.
        second->text = s + wxString(L' ', static_cast<size_t>(std::max(blanks, 0))) + k;
        second->status = status;
        // The larger value is returned, so the result relies on the numeric order of the NAME_
        // constants.
        return std::max(first.status, second->status);
    }
    if (mode == 2) {
        const wxString text = parts.sub.empty() ? parts.main : parts.main + L" " + parts.sub;
        if (!FitToWidth(text, false, first.text)) {
            first.status = NAME_FITS;
        } else {
            // The condensed try overwrites the text cut at normal width. Eighteen "A" measure 108,
            // then 90 condensed, so they are kept whole as compressed.
            first.status = FitToWidth(text, true, first.text) ? NAME_TRUNCATED : NAME_COMPRESSED;
        }
        if (second) {
            second->status = NAME_FITS;
            second->text.clear();
        }
        return first.status;
    }
    return NAME_ERROR;
}

int DisplayTextWidth(const wxString& text, bool condensed)
{
    // The sum is not capped, so a result above 104 means the text does not fit the line.
    int width = 0;
    for (const wxUniChar c : text)
        width += GlyphWidth(c, condensed);
    return width;
}

SRgb NameStatusColour(uint32_t status)
{
    switch (status) {
    case NAME_FITS:
        return {255, 255, 255};
    case NAME_COMPRESSED:
        return {255, 140, 0};
    // Truncated names, errors and unknown values all end up red.
    default:
        return {255, 0, 0};
    }
}

} // namespace Kestor::Product
