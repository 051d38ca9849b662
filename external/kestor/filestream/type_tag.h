// Four-character type tag of instrument files ("vklt", "vsmp", "vbp"): four
// 8-bit characters and a terminating zero byte. The instrument models, the
// file streams and the file-transfer protocol share it.
#pragma once

#include <wx/string.h>

#include <cstdint>

namespace Kestor::FileStream {

class CTag {
public:
    // The wildcard tag "*" (an asterisk and zero bytes), which the models'
    // file-type checks treat as matching any type.
    CTag();
    // The first four characters of the text as 8-bit (Latin-1) characters,
    // padded with zero bytes; a text that cannot be converted gives the empty tag.
    explicit CTag(const char* text);
    explicit CTag(const wxString& text);

    // All five bytes zero: the tag of a file whose type is not known.
    static CTag Empty();
    // The value's bytes, most significant first, up to the first zero byte.
    static CTag FromInt(uint32_t value);
    // A text's first four characters packed most significant first, and back.
    static uint32_t TextToInt(const wxString& text);
    static wxString IntToText(uint32_t value);

    bool operator==(const CTag& other) const;
    bool operator!=(const CTag& other) const { return !(*this == other); }

    // The tag as text, up to its first zero byte.
    wxString ToString() const;
    // Character i in bits 31-8i down to 24-8i; "CBIN" is 0x4342494E.
    uint32_t ToInt() const;
    const char* GetChars() const { return m_chars; }
    bool IsWildcard() const;
    bool IsEmpty() const;

private:
    char m_chars[5];
};

} // namespace Kestor::FileStream
