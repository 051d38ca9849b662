/*
 * Looks a text up under its font and makes a client DC only for one not yet known. A full store is
 * emptied whole before the new entry goes in.
 */
#include "tab/text_widths.h"

#include <wx/dcclient.h>
#include <wx/window.h>

namespace TabSimple {

int CTextWidths::Width(wxWindow& window, const wxFont& font, const wxString& text)
{
    SFont* entry = nullptr;
    for (SFont& known : m_fonts)
        if (known.font == font) {
            entry = &known;
            break;
        }
    if (!entry) {
        if (m_fonts.size() >= kMaxFonts)
            m_fonts.clear();
        // The pointer is taken after the push, since growing the vector can move its elements.
        m_fonts.push_back({font, {}});
        entry = &m_fonts.back();
    }
    if (const auto found = entry->widths.find(text); found != entry->widths.end())
        return found->second;
    wxClientDC dc(&window);
    dc.SetFont(font);
    const int width = dc.GetTextExtent(text).x;
    ++m_measured;
    if (entry->widths.size() >= kMaxTexts)
        entry->widths.clear();
    entry->widths.emplace(text, width);
    return width;
}

} // namespace TabSimple
