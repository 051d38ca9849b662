// The widths of texts as a window's client DC measures them in a font, kept
// by font and text: making the DC costs as much as the measuring, and the
// simple page measures the same few texts (its status line in three fonts,
// the size and connection captions) again at every change of its status
// line. The widths are those the DC gives. GUI thread only.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include <wx/font.h>
#include <wx/string.h>

class wxWindow;

namespace TabSimple {

class CTextWidths {
public:
    // The width of the text in the font, measured on the window's client DC
    // the first time.
    int Width(wxWindow& window, const wxFont& font, const wxString& text);
    // How many widths were measured on a DC (the others were known).
    size_t GetMeasuredCount() const { return m_measured; }

private:
    // At most so many fonts and texts per font are kept; beyond, they are
    // measured afresh.
    static constexpr size_t kMaxFonts = 8;
    static constexpr size_t kMaxTexts = 256;
    struct SFont {
        wxFont font;
        std::unordered_map<wxString, int, wxStringHash, wxStringEqual> widths;
    };
    std::vector<SFont> m_fonts;
    size_t m_measured = 0;
};

} // namespace TabSimple
