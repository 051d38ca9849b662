// Small text operations shared by the models and the instrument link.
#pragma once

#include <string>
#include <string_view>

#include <wx/string.h>

// Upper-cases the first character and each character that follows a single
// space (a to z only, as in the C locale); nothing else changes.
wxString CapitalizeWords(const wxString& text);

// Decodes UTF-8 into one wide character per code point. Bytes from outside
// may be malformed: each invalid or truncated sequence becomes U+FFFD, so the
// conversion never fails.
std::wstring Utf8ToWide(std::string_view utf8);
std::wstring Utf8ToWide(const char* utf8);
// Whether the bytes are UTF-8 as the standard has it: no malformed,
// truncated or overlong sequence, no UTF-16 surrogate (U+D800..U+DFFF) and
// nothing above U+10FFFF, which lenient decoders let through.
bool IsUtf8(std::string_view bytes);
