// Instrument names: the parsed parts of a generated library's name, the name
// text per file generation, and the fitting of a name to the instrument's display.
#pragma once

#include <wx/string.h>

#include <cstdint>

namespace Kestor::Product {

// "Strings_Violin_Bowed v3": main "Strings", sub "Violin", aux "Bowed", major 1, minor 30.
class SInstrumentName {
public:
    explicit SInstrumentName(const wxString& name);

    const wxString& GetText() const { return m_text; }
    const wxString& GetMain() const { return m_main; }
    const wxString& GetSub() const { return m_sub; }
    const wxString& GetAux() const { return m_aux; }
    int32_t GetMajorVersion() const { return m_major; }
    int32_t GetMinorVersion() const { return m_minor; }

private:
    wxString m_text;
    wxString m_main;
    wxString m_sub;
    wxString m_aux;
    int32_t m_major = 0;
    int32_t m_minor = 0; // hundredths: "v3" and "2.3" give 30, "3.05" gives 5
};

// The version suffix at the end of a name part: "v3" (only when withV) gives
// major 1 and minor 30, "2.4" major 2 and minor 40, "3.05" major 3 and minor 5.
// The suffix is cut off with the white space before it when its last digit is
// there ("vx" sets major 1 and leaves the part; "x.yz" is cut all the same), and
// the answer tells whether the part was cut. A part of fewer than two characters
// has no suffix; a major or minor not found keeps its value.
bool TakeVersionSuffix(wxString& part, bool withV, int32_t& major, int32_t& minor);

struct SInstrumentNameParts {
    wxString main;
    wxString sub;
    wxString aux;
    int32_t version = 0;
    int32_t category = 0;
    uint8_t subcategory = 0;
};

// Status: 0 fits, 1 compressed, 2 truncated, 3 error.
enum ENameFitStatus : uint32_t {
    NAME_FITS = 0,
    NAME_COMPRESSED = 1,
    NAME_TRUNCATED = 2,
    NAME_ERROR = 3,
};

struct SNameFit {
    uint32_t status = NAME_ERROR;
    wxString text; // as the display will show it
};

// The name text of a file generation (1 to 4); "ERROR" for any other.
wxString FormatInstrumentName(int32_t generation, const wxString& main, const wxString& sub,
                              const wxString& aux, int32_t minor);

// Fits the name to the display. Modes 0 and 1: two lines of 16 characters
// (both results needed: first line the main part, second the sub part with
// the short category text at the right). Mode 2: one line 104 pixels wide of
// main and sub (second result, when given, is cleared). Answers the larger
// status; another mode, or mode 0 or 1 without a second result, answers 3
// and leaves the results as they were.
uint32_t FitInstrumentName(int32_t mode, const SInstrumentNameParts& parts, SNameFit& first,
                           SNameFit* second = nullptr);

// Width in pixels of a text in the display's normal or condensed font.
int DisplayTextWidth(const wxString& text, bool condensed);

struct SRgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const SRgb& other) const
    {
        return red == other.red && green == other.green && blue == other.blue;
    }
};

// Colour of a name monitor: 0 white, 1 orange, any other red.
SRgb NameStatusColour(uint32_t status);

} // namespace Kestor::Product
