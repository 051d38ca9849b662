// The codec's reader of sample-library headers for the instrument models:
// which generation of the container a local file holds and whether it is a
// factory library. The models ask it (Kestor::Product::PeekLibrary) to tell
// which files they must convert before a download; the program installs it
// at start-up.
#pragma once

#include "kestor/product/instrument_files.h"

#include <wx/string.h>

namespace Kestor::Codec::Util {

// Reads the header of the library file at the path (its checksum checked):
// format kind 0 when it cannot be read or is no sample library.
Kestor::Product::SLibraryPeek PeekLibraryFile(const wxString& path);
// Makes PeekLibraryFile the models' header reader.
void InstallLibraryPeek();

} // namespace Kestor::Codec::Util
