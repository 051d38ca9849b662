// Key numbering and note names: key 60 is "C4", key 0 "C-1", 12 keys per octave.
#pragma once

#include <wx/string.h>

namespace Kestor::Product {

// 1 for a white key (C D E F G A B), 0 for a black key; keys of 0 and above.
int IsWhiteKey(int key);
// The nearest white (black) key strictly above the key.
int NextWhiteKey(int key);
int NextBlackKey(int key);

// "C4", "C#4", "C-1"; sharps only. A negative key (no key) gives an empty text.
wxString NoteName(int key);

// The key a note name names: the first of the letters C D E F G A B found
// anywhere in the text (case ignored) gives the pitch class, "#" anywhere
// adds one, a lower-case "b" anywhere takes one off, and the last character
// is the octave digit. -1 when the text holds no note letter or does not end
// in a digit.
int ParseNoteName(const wxString& text);

} // namespace Kestor::Product
