// Path and name texts of the project manager: the parts of a path, the ASCII
// form of a chosen file name and the file name an instrument name gives.
#pragma once

#include <wx/string.h>

namespace ProjectNames {

// The path without its last component and without a trailing separator.
wxString FolderOf(const wxString& path);
// The last component without its extension.
wxString NameOf(const wxString& path);
// The last component.
wxString FullNameOf(const wxString& path);
// The text after the last dot of the last component; empty without one.
wxString ExtensionOf(const wxString& path);
// folder + separator + name.
wxString Join(const wxString& folder, const wxString& name);
// The path with the extension (given without its dot) once where its name
// ends in it twice or more, in any letter case ("Copy.vsmpproj.vsmpproj" and
// "Copy.VSMPPROJ.vsmpproj" give "Copy.vsmpproj"); else the path unchanged.
wxString WithOneExtension(const wxString& path, const wxString& extension);

// Plain letters for the accented vowels a, o, u, e, i and y in both cases.
wxString RemoveAccents(const wxString& text);
// RemoveAccents, then every character above 127 becomes "_".
wxString MakeAsciiName(const wxString& text);
// An instrument name made safe as a file name inside a folder: separators
// become "_", ".." becomes "_", leading dots and blanks go; "Unnamed" when
// nothing is left.
wxString SafeFileName(const wxString& name);

} // namespace ProjectNames
