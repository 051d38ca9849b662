// What the Brom backup conversions need of instrument files on disk. The
// codec and the librarian read and rewrite instrument file headers; they
// install their implementation here at start-up. Without one every
// operation fails, and so does every conversion that needs it.
#pragma once

#include <wx/string.h>

#include <cstdint>

namespace Kestor::Product {

class IBackupFileTools {
public:
    virtual ~IBackupFileTools() = default;
    // Bank and location from the instrument file's metadata; false when the
    // file cannot be read.
    virtual bool GetLocation(const wxString& path, int32_t& bank, int32_t& location) = 0;
    // Stream type word of a container file; false for a plain instrument file
    // or one that cannot be read.
    virtual bool GetStreamType(const wxString& path, uint32_t& type) = 0;
    // Rewrites the file with the new bank and location through a temporary
    // copy in the same folder; 0 on success, else an error code.
    virtual uint32_t SetLocation(const wxString& path, int32_t bank, int32_t location) = 0;
    // Gives the files under folder/subFolder unique names; true when every
    // rename succeeded.
    virtual bool MakeNamesUnique(const wxString& folder, const wxString& subFolder) = 0;
};

// Not owned; null restores the implementation that fails everything.
void SetBackupFileTools(IBackupFileTools* tools);
IBackupFileTools& GetBackupFileTools();

} // namespace Kestor::Product
