/*
 * Checks typed numbers character by character before converting them, and builds native fields and
 * arrows in shared colours. IsNumberText stands before both parsers: it refuses stray characters
 * and hands on plain ASCII with a point as separator, so the conversions see no blanks or
 * exponents. The parsers do not strip anything themselves, so callers remove blanks and units
 * first, and they write their result only on success.
 */
#include "widgets/number_text.h"

#include <wx/event.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include "widgets/gui_style.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

wxString StripBlanksAndUnit(const wxString& text, const wxString& unit)
{
    wxString result;
    for (wxUniChar c : text) {
        if (c != ' ' && c != '\t')
            result += c;
    }
    // The blanks are gone by now: "12 dB" has become "12dB" and ends as "12". A unit that itself
    // contains a blank would not match.
    if (!unit.empty())
        result.Replace(unit, wxString(), true);
    return result;
}

namespace {

// Sign, digits, at most one separator when allowed; at least one digit.
bool IsNumberText(const wxString& text, bool allowSeparator, std::string& ascii)
{
    ascii.clear();
    bool digit = false;
    bool separator = false;
    for (size_t i = 0; i < text.length(); ++i) {
        const wxUniChar c = text[i];
        if ((c == '-' || c == '+') && i == 0) {
            ascii += static_cast<char>(c);
        } else if (c >= '0' && c <= '9') {
            ascii += static_cast<char>(c);
            digit = true;
        } else if ((c == '.' || c == ',') && allowSeparator && !separator) {
            // Either separator becomes a point, so "1,5" gives "1.5"; a second one, as in
            // "1.000,5", fails the whole text.
            ascii += '.';
            separator = true;
        } else {
            return false;
        }
    }
    // A lone sign or separator has passed the loop but is no number.
    return digit;
}

} // namespace

bool ParseWholeNumber(const wxString& text, int32_t& out)
{
    std::string ascii;
    if (!IsNumberText(text, false, ascii))
        return false;
    // strtoll sets errno on overflow but does not clear it, so an old ERANGE would refuse a good
    // number. 2147483648 fits long long and is caught by the limits instead.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(ascii.c_str(), &end, 10);
    if (errno == ERANGE || *end != '\0' || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

bool ParseDecimalNumber(const wxString& text, double& out)
{
    std::string ascii;
    if (!IsNumberText(text, true, ascii))
        return false;
    double value = 0;
    // The C locale's conversion: a point is the separator whatever the user's locale.
    if (!wxString(ascii).ToCDouble(&value) || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

void SendCommandEvent(wxWindow* window, int eventType, int value)
{
    wxCommandEvent event(eventType, window->GetId());
    event.SetEventObject(window);
    event.SetInt(value);
    window->GetEventHandler()->ProcessEvent(event);
}

void FitFieldToSample(wxTextCtrl* text, const wxString& sample, int margin)
{
    const int extent = text->GetTextExtent(sample).x;
    const int width = std::max(extent + margin, text->GetSizeFromTextSize(extent).x);
    text->SetSize(wxSize(width, text->GetSize().y));
    // The height of -1 leaves the smallest height to the toolkit.
    text->SetMinSize(wxSize(width, -1));
}

namespace {
void UseFieldColours(wxWindow* window)
{
    window->SetBackgroundColour(CGuiStyle::GetColour(51));
    window->SetForegroundColour(CGuiStyle::GetColour(53));
}
} // namespace

wxTextCtrl* CreateFieldText(wxWindow* parent, int id, const wxString& value, const wxSize& size, long style)
{
    auto* text = new wxTextCtrl(parent, id, value, wxDefaultPosition, size, style, wxDefaultValidator, "text");
    UseFieldColours(text);
    return text;
}

wxSpinButton* CreateArrows(wxWindow* parent, int id, const wxSize& size, long style)
{
    auto* arrows = new wxSpinButton(parent, id, wxDefaultPosition, size, style, "wxSpinButton");
    UseFieldColours(arrows);
    const int nativeWidth = arrows->GetBestSize().x;
    // A best width of 34 widens a requested 16; a best width of 14 leaves it.
    if (nativeWidth > size.x) {
        arrows->SetSize(wxSize(nativeWidth, size.y));
        arrows->SetMinSize(wxSize(nativeWidth, size.y));
    }
    return arrows;
}
