// Four-character type tag of instrument files ("vklt", "vsmp", "vbp").
#pragma once

#include <wx/string.h>

namespace Kestor::FileStream {

class CTag {
public:
    // The wildcard tag "*" (an asterisk and three zero bytes).
    CTag();
    // The first four 8-bit characters of the text; the rest zero bytes.
    explicit CTag(const char* text);
    explicit CTag(const wxString& text);

    bool operator==(const CTag& other) const;
    bool operator!=(const CTag& other) const { return !(*this == other); }

    // The tag as text, up to its first zero byte.
    wxString ToString() const;
    const char* GetChars() const { return m_chars; }
    bool IsWildcard() const;

private:
    char m_chars[5];
};

}  // namespace Kestor::FileStream
