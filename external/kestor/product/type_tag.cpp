#include "kestor/product/type_tag.h"

#include <cstring>

namespace Kestor::FileStream {

CTag::CTag() : m_chars{'*', 0, 0, 0, 0} {}

CTag::CTag(const char* text) : m_chars{0, 0, 0, 0, 0}
{
    for (int i = 0; text && i < 4 && text[i] != 0; ++i)
        m_chars[i] = text[i];
}

CTag::CTag(const wxString& text) : m_chars{0, 0, 0, 0, 0}
{
    int i = 0;
    for (auto it = text.begin(); it != text.end() && i < 4; ++it, ++i)
        m_chars[i] = static_cast<char>(static_cast<unsigned char>((*it).GetValue() & 0xFF));
}

bool CTag::operator==(const CTag& other) const
{
    return std::memcmp(m_chars, other.m_chars, 4) == 0;
}

wxString CTag::ToString() const
{
    wxString text;
    for (int i = 0; i < 4 && m_chars[i] != 0; ++i)
        text += wxUniChar(static_cast<unsigned char>(m_chars[i]));
    return text;
}

bool CTag::IsWildcard() const
{
    return *this == CTag();
}

}  // namespace Kestor::FileStream
