// Media paths as the project file stores them: relative to the folder of the
// project file, so that a project moved together with its media still finds
// them. Paths are resolved against that folder explicitly; the process's
// current directory plays no part.
#pragma once

#include <wx/string.h>

namespace Project {

// The path to write for a media file: an absolute path below or beside the
// folder becomes relative to it (with ".." where needed); a relative path is
// written unchanged.
wxString MediaPathToFile(const wxString& fullName, const wxString& folder);

// The full path of a media file read from a project file: a relative path is
// joined to the folder, and "." and ".." elements are resolved. Backslashes
// stay in the path when it then names an existing file (they belong to its
// name); otherwise they are separators, as in relative paths written on
// Windows such as "Media\kick.wav".
wxString MediaPathFromFile(const wxString& stored, const wxString& folder);

} // namespace Project
