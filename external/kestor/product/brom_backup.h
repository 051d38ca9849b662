// What the Brom backup conversions need of instrument files on disk. By
// default the file streams read and rewrite the files' headers; a test may
// install its own implementation.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <vector>

namespace Kestor::Product {

struct SArchiveRename;

class IBackupFileTools {
public:
    virtual ~IBackupFileTools() = default;
    // Bank and location from the instrument file's metadata; false when the
    // file cannot be read.
    virtual bool GetLocation(const wxString& path, int32_t& bank, int32_t& location) = 0;
    // Stream type word of a container file; false for a plain instrument file
    // or one that cannot be read.
    virtual bool GetStreamType(const wxString& path, uint32_t& type) = 0;
    // Where GetLocation or GetStreamType found nothing: the system's error
    // number where the file's disk does not give it (a stick pulled, its
    // folder removed, reads that fail), 0 where it reads through, so that
    // what they found is the file's own.
    virtual int ReadThroughError(const wxString& path) = 0;
    // Rewrites the file with the new bank and location through a temporary
    // copy in the same folder; 0 on success, else an error code, with
    // diskError the system's error number where the disk failed (the file
    // could not be read, or its copy written; Kestor::FileSystem::
    // WriteErrorText tells it), 0 where the file itself is at fault.
    virtual uint32_t SetLocation(const wxString& path, int32_t bank, int32_t location, int& diskError) = 0;
    // Gives the files under folder/subFolder unique names, each rename added
    // to renames; true when every rename succeeded. False with failure (the
    // rename that failed and its reason; empty where no unique name was
    // left) and diskError the system's error number where the disk refused
    // the rename, 0 where the archive is at fault (RenameWithoutReplacing).
    virtual bool MakeNamesUnique(const wxString& folder, const wxString& subFolder,
                                 std::vector<SArchiveRename>& renames, wxString& failure, int& diskError) = 0;
};

// Not owned; null restores the file-stream implementation.
void SetBackupFileTools(IBackupFileTools* tools);
IBackupFileTools& GetBackupFileTools();

} // namespace Kestor::Product
