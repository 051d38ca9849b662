// The small XML meta files of backups and bundles: integer attributes as the
// system writes and reads them, and path separators inside names.
#pragma once

#include <wx/string.h>

class wxXmlNode;

namespace Kestor::FileManager::Feature {

// False when the element has no such attribute; else the number formed by
// the digits at the start of its text (an optional sign first), 0 when there
// are none.
bool ReadIntAttribute(const wxXmlNode* element, const wxString& name, long& value);
// Appends the attribute with its "%d" text.
void SetIntAttribute(wxXmlNode* element, const wxString& name, long value);
// The number at the start of a text, as ReadIntAttribute reads it.
long ReadDecimal(const wxString& text);

// The platform's path separator as a text.
const wxString& NativeSeparator();
// Native separators to "/" and back, in place.
void ToSlashSeparators(wxString& text);
void ToNativeSeparators(wxString& text);

} // namespace Kestor::FileManager::Feature
