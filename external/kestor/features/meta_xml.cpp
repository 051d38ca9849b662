/*
 * Reads and writes the integer attributes of XML meta files and converts path separators in names.
 * Reading is lenient: text without leading digits counts as 0, and numbers too large are held at
 * the limits of a 32-bit int.
 */
#include "kestor/features/meta_xml.h"

#include <wx/filename.h>
#include <wx/xml/xml.h>

#include <climits>

namespace Kestor::FileManager::Feature {

long ReadDecimal(const wxString& text)
{
    size_t i = 0;
    while (i < text.length() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < text.length() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.length() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // The cap is one above INT_MAX so that -2147483648 survives the negation below; a positive
        // value is cut to INT_MAX afterwards.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1; // saturates: no wrap-around
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<long>(value);
}

bool ReadIntAttribute(const wxXmlNode* element, const wxString& name, long& value)
{
    wxString text;
    // A missing element or attribute leaves the caller's value untouched, so a default set
    // beforehand stays.
    if (!element || !element->GetAttribute(name, &text))
        return false;
    value = ReadDecimal(text);
    return true;
}

void SetIntAttribute(wxXmlNode* element, const wxString& name, long value)
{
    // The cast matches "%d", since long is wider than int on some platforms.
    element->AddAttribute(name, wxString::Format("%d", static_cast<int>(value)));
}

const wxString& NativeSeparator()
{
    static const wxString separator(wxFileName::GetPathSeparator());
    return separator;
}

void ToSlashSeparators(wxString& text)
{
    const wxString native(wxFileName::GetPathSeparator());
    if (native != "/")
        text.Replace(native, "/");
}

void ToNativeSeparators(wxString& text)
{
    const wxString native(wxFileName::GetPathSeparator());
    if (native != "/")
        text.Replace("/", native);
}

} // namespace Kestor::FileManager::Feature
