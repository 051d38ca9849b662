// The small XML files of the librarian core ("cache_db.xml",
// "sniffed_names.xml"): a file the user made read-only stays as it is, and a
// document is written through the program's safe save. GUI thread only.
#pragma once

#include <wx/string.h>

class wxXmlDocument;
class wxXmlNode;

namespace Kestor::FileManager::Util {

// True when a file is at the path and it may not be written (also when only
// its owner's write bit is off).
bool IsReadOnlyFile(const wxString& path);
// Writes the document (indentation 2) in place of the file, creating its
// folder when missing; false when anything failed (the old file then stays).
bool SaveXmlFile(const wxXmlDocument& document, const wxString& path);
// Appends the element after last (or as the first child of parent) in
// constant time; last becomes the element.
void AppendElement(wxXmlNode* parent, wxXmlNode*& last, wxXmlNode* element);

} // namespace Kestor::FileManager::Util
