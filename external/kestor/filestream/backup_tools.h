// Operations on instrument files lying on disk that the backup conversions of
// the instrument models run over an unpacked archive: read a file's bank,
// location and CVBP type word, rewrite its container header with a new bank
// and location, and give clashing file names unique numbered forms.
#pragma once

#include <wx/string.h>

#include <cstdint>

namespace Kestor::FileManager::Util {

// Bank and location of the file's metadata (default converter); false when
// the file cannot be opened as an instrument file.
bool GetLocation(const wxString& path, int32_t& bank, int32_t& location);
// The type word of the CVBP header inside a CBIN or CVBP container; false for
// a plain file or one whose CVBP header cannot be read.
bool GetStreamType(const wxString& path, uint32_t& type);
// Rewrites the file as a CBIN container whose header carries the new bank and
// location and whose payload is the file's content; the file is replaced only
// once the new one is complete. 0 (also when nothing needs changing), the
// stream error when the file cannot be read (a damaged checksum included), 5
// when the new file cannot be written.
uint32_t CreateTempCopy(const wxString& path, int32_t bank, int32_t location);

// "Strings#2.vklt" -> "Strings.vklt": the name part is cut before its last '#'.
wxString StripNameSuffix(const wxString& text);
// Renames the files below folder/subFolder whose names clash once their '#'
// suffix is stripped, or that hold a '#', to "name N" forms; true when every
// rename succeeded.
bool MakeNamesUnique(const wxString& folder, const wxString& subFolder);

} // namespace Kestor::FileManager::Util
