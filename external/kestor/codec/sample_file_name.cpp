/*
 * Cuts a sample file name at its underscores into name parts and leaves the version at the end to
 * Product::TakeVersionSuffix. The number of underscores picks the case.
 */
#include "kestor/codec/sample_file_name.h"

#include "kestor/product/instrument_name.h"

#include <wx/filename.h>

namespace Kestor::Codec {

bool SplitSampleFileName(const wxString& text, wxString& main, wxString& sub, wxString& aux, int& major,
                         int& minor)
{
    wxString name = text;
    const wxFileName file(text);
    const wxString ext = file.GetExt().Lower();
    // Only these extensions are stripped, along with any directory; other text is split as it
    // stands.
    if (ext == "vsmp" || ext == "vsmp3" || ext == "vsmp4")
        name = file.GetName();
    const size_t len = name.length();
    // A lone underscore before "v" and a digit belongs to the version: "Piano_v2" becomes "Piano_
    // _v2", giving main "Piano", a blank sub and "v2" in aux.
    if (len > 2 && name[len - 3] == '_' && name[len - 2] == 'v' && name[len - 1] >= '0' &&
        name[len - 1] <= '9' && name.Freq('_') == 1) {
        const int at = name.Find('_');
        name = name.Left(at) + "_ _" + name.Mid(at + 1);
    }
    const int underscores = name.Freq('_');
    if (underscores == 2) {
        const int first = name.Find('_');
        const int second = name.find('_', first + 1);
        main = name.Left(first);
        sub = name.Mid(first + 1, second - first - 1);
        aux = name.Mid(second + 1);
        aux.Trim(true);
        Product::TakeVersionSuffix(aux, true, major, minor);
    } else if (underscores == 1) {
        const int at = name.Find('_');
        main = name.Left(at);
        aux = name.Mid(at + 1);
        // Two parts: no "v" suffix, and trailing blanks stay unless a suffix is cut.
        if (aux.length() >= 3)
            Product::TakeVersionSuffix(aux, false, major, minor);
    } else {
        // No underscore, or more than two: the text stays whole.
        main = text;
    }
    return true;
}

} // namespace Kestor::Codec
