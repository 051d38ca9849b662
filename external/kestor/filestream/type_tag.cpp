/*
 * Converts four-character tags between text, bytes and a 32-bit number. Every way of building a
 * tag leaves the unused bytes zero, which lets equality compare raw bytes. Reading a tag back
 * stops at its first zero byte.
 */
#include "kestor/filestream/type_tag.h"

#include <cstring>

namespace Kestor::FileStream {

CTag::CTag() : m_chars{'*', 0, 0, 0, 0} {}

CTag::CTag(const char* text) : m_chars{0, 0, 0, 0, 0}
{
    // Testing text in the loop condition makes a null pointer give the empty tag.
    for (int i = 0; text && i < 4 && text[i] != 0; ++i)
        m_chars[i] = text[i];
}

CTag::CTag(const wxString& text) : m_chars{0, 0, 0, 0, 0}
{
    // The whole text is checked before anything is copied, so a wide character past the fourth
    // position also gives the empty tag.
    for (const wxUniChar c : text)
        if (c.GetValue() > 0xFF)
            return; // not an 8-bit text: the empty tag
    int i = 0;
    for (auto it = text.begin(); it != text.end() && i < 4; ++it, ++i)
        m_chars[i] = static_cast<char>(static_cast<unsigned char>((*it).GetValue()));
}

CTag CTag::Empty()
{
    CTag tag;
    tag.m_chars[0] = 0;
    return tag;
}

CTag CTag::FromInt(uint32_t value)
{
    CTag tag = Empty();
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
        // Bytes behind a zero are dropped: 0x76006200 gives just "v".
        if (c == 0)
            break;
        tag.m_chars[i] = c;
    }
    return tag;
}

uint32_t CTag::TextToInt(const wxString& text)
{
    return CTag(text).ToInt();
}

wxString CTag::IntToText(uint32_t value)
{
    return FromInt(value).ToString();
}

bool CTag::operator==(const CTag& other) const
{
    return std::memcmp(m_chars, other.m_chars, 4) == 0;
}

wxString CTag::ToString() const
{
    wxString text;
    for (int i = 0; i < 4 && m_chars[i] != 0; ++i)
        text += wxUniChar(static_cast<unsigned int>(static_cast<unsigned char>(m_chars[i])));
    return text;
}

uint32_t CTag::ToInt() const
{
    uint32_t value = 0;
    // "vbp" gives 0x76627000, the unused low byte staying zero.
    for (int i = 0; i < 4 && m_chars[i] != 0; ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(m_chars[i])) << (24 - 8 * i);
    return value;
}

bool CTag::IsWildcard() const
{
    return *this == CTag();
}

bool CTag::IsEmpty() const
{
    return *this == Empty();
}

} // namespace Kestor::FileStream
