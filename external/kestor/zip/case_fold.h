// Letter case folded by one fixed rule, whatever the user's locale: the
// simple case folding of Unicode (each character to one character; "A" and
// "a", "\u00C9" and "\u00E9", "\u03A3", "\u03C3" and "\u03C2" meet; "I"
// folds to "i" also where the locale is Turkish). Used wherever two names
// must be told to be one name on a file system that does not tell case apart.
#pragma once

#include <wx/string.h>

namespace Kestor::Zip {

wxUniChar FoldCase(wxUniChar c);
wxString FoldCase(const wxString& text);

} // namespace Kestor::Zip
