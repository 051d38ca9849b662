// Operations on instrument files lying on disk that the backup conversions of
// the instrument models run over an unpacked archive: read a file's bank,
// location and CVBP type word, rewrite its container header with a new bank
// and location, and give clashing file names unique numbered forms.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace Kestor::FileManager::Util {

// Bank and location of the file's metadata (default converter); false when
// the file cannot be opened as an instrument file.
bool GetLocation(const wxString& path, int32_t& bank, int32_t& location);
// The type word of the CVBP header inside a CBIN or CVBP container; false for
// a plain file or one whose CVBP header cannot be read.
bool GetStreamType(const wxString& path, uint32_t& type);
// Rewrites the file as a CBIN container whose header carries the new bank and
// location and whose payload is the file's content; the file is replaced only
// once the new one is complete. The file is read whole against its checksum
// first, also where nothing needs changing. 0 (also when nothing needs
// changing), the stream error when the file cannot be read (a damaged
// checksum included; readError, when given, tells the system's error number
// of the open or read that failed, 0 when none did), 5 when the new file
// cannot be written (systemError, when given, tells the system's reason, or
// CSafeFileWriter::NOT_KEPT when the new file did not read back as written).
uint32_t CreateTempCopy(const wxString& path, int32_t bank, int32_t location, int* systemError = nullptr,
                        int* readError = nullptr);
// The system's error number when the file at path cannot be opened or read
// to its end (its disk fails: a stick pulled, its folder removed, reads that
// fail); 0 when it reads through, whatever its bytes hold.
int ReadThroughError(const wxString& path);
// Why a file cannot be read, for the user, once opening or reading it as an
// instrument file answered code (not 0) and the system systemError (the
// error number of the open or read that failed, 0 when none did): the
// system's reason where it gave one ("No such device or address",
// "Input/output error"), else the stream's text of the code.
wxString ReadFailureText(uint32_t code, int systemError);

// "Strings#2.vklt" -> "Strings.vklt": the name part is cut before its last '#'.
wxString StripNameSuffix(const wxString& text);

// The instrument's form of a unique name, over a lookup of the names taken.
class IGetUniqueName {
public:
    virtual bool IsNameTaken(const wxString& candidate) = 0;
    virtual ~IGetUniqueName() = default;

    // The name itself, cut to 16 characters, when it is free; else the name
    // (cut to 15) followed by a space and a number from 2 (or from one above
    // the number the name already ends in) to 999, shortened so that the
    // whole has at most 16 characters: "Strings" gives "Strings 2", "Strings
    // 7" gives "Strings 8". False when every number up to 999 is taken.
    bool GetUniqueName(const wxString& name, wxString& out);
};
// Renames the files below folder/subFolder whose names clash once their '#'
// suffix is stripped, or that hold a '#', to "name N" forms: rename (path,
// target), when given, gives a file its new name and answers whether it
// did; by default the file is renamed where nothing lies at the target.
// True when every rename succeeded.
bool MakeNamesUnique(const wxString& folder, const wxString& subFolder,
                     const std::function<bool(const wxString&, const wxString&)>& rename = {});
// The same over the files of a list (paths, each with its file's name last)
// instead of a folder's listing: rename (path, target) gives a file its new
// name and answers whether it did; the list follows the new names.
bool MakeNamesUnique(std::vector<wxString>& paths,
                     const std::function<bool(const wxString&, const wxString&)>& rename);

} // namespace Kestor::FileManager::Util
