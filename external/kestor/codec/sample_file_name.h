// Instrument names carried by sample-library file names: up to three parts
// separated by underscores, optionally followed by a version ("v2", "1.25").
#pragma once

#include <wx/string.h>

namespace Kestor::Codec {

// Splits a file name into its name parts and version; outputs a case does not
// set keep their values. Always true.
bool SplitSampleFileName(const wxString& text, wxString& main, wxString& sub, wxString& aux, int& major,
                         int& minor);

} // namespace Kestor::Codec
