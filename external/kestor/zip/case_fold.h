// Letter case folded by one fixed rule, whatever the user's locale: the
// simple case folding of Unicode (each character to one character; "A" and
// "a", "\u00C9" and "\u00E9", "\u03A3", "\u03C3" and "\u03C2" meet; "I"
// folds to "i" also where the locale is Turkish), and the simple
// upper-casing of Unicode beside it, by which some file systems compare
// names ("P\u0131ano" and "PIANO" are one name there). Used wherever two
// names must be told to be one name on a file system that does not tell
// case apart.
#pragma once

#include <wx/string.h>

namespace Kestor::Zip {

wxUniChar FoldCase(wxUniChar c);
wxString FoldCase(const wxString& text);
wxUniChar UpperCase(wxUniChar c);
// The key under which names meet where case is not told apart: two names
// have one key when their simple case foldings are equal or their simple
// upper-casings are.
wxString CaseKey(const wxString& text);

} // namespace Kestor::Zip
