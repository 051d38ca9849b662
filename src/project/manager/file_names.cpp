// Path and name texts of the project manager.
#include "project/manager/file_names.h"

namespace ProjectNames {

namespace {
// Cuts paths at their last slash and turns typed names into ones fit for files. NameOf and
// ExtensionOf work on what FullNameOf returns, so a dot in a folder's name is never taken for an
// extension. MakeAsciiName runs RemoveAccents first, so known accented vowels keep a plain letter
// instead of becoming "_". The functions share no changing state and return new texts.
const wxUniChar kSeparator = '/';

struct SAccentRow {
    const wchar_t* letters;
    wchar_t plain;
};

// Lower-case letters only; RemoveAccents derives the capitals from them.
const SAccentRow kAccents[] = {
    {L"\u00e2\u00e4\u00e1\u00e0\u00e5", L'a'}, {L"\u00f4\u00f6\u00f3\u00f2", L'o'},
    {L"\u00fb\u00fc\u00fa\u00f9", L'u'},       {L"\u00ea\u00eb\u00e9\u00e8", L'e'},
    {L"\u00ee\u00ef\u00ed\u00ec", L'i'},       {L"\u00ff\u00fd", L'y'},
};
} // namespace

wxString FolderOf(const wxString& path)
{
    const int pos = path.Find(kSeparator, true);
    if (pos == wxNOT_FOUND)
        return wxString();
    // The root keeps its slash: "/a" gives "/", while an empty result means the path has no folder
    // part.
    if (pos == 0)
        return wxString(kSeparator);
    return path.Left(pos);
}

wxString FullNameOf(const wxString& path)
{
    const int pos = path.Find(kSeparator, true);
    return pos == wxNOT_FOUND ? path : path.Mid(pos + 1);
}

wxString NameOf(const wxString& path)
{
    const wxString full = FullNameOf(path);
    const int dot = full.Find('.', true);
    return dot == wxNOT_FOUND ? full : full.Left(dot);
}

wxString ExtensionOf(const wxString& path)
{
    const wxString full = FullNameOf(path);
    const int dot = full.Find('.', true);
    return dot == wxNOT_FOUND ? wxString() : full.Mid(dot + 1);
}

wxString Join(const wxString& folder, const wxString& name)
{
    if (folder.empty())
        return name;
    // A root folder already ends in the separator, so "/" and "a" give "/a", not "//a".
    if (folder.Last() == kSeparator)
        return folder + name;
    return folder + kSeparator + name;
}

wxString WithOneExtension(const wxString& path, const wxString& extension)
{
    const wxString dotted = "." + extension;
    wxString name = FullNameOf(path);
    // Each extension taken off leaves a name before it.
    const auto endsInIt = [&](const wxString& text) {
        return text.length() > dotted.length() && text.Right(dotted.length()).IsSameAs(dotted, false);
    };
    int count = 0;
    while (endsInIt(name)) {
        name.RemoveLast(dotted.length());
        ++count;
    }
    if (count < 2)
        return path;
    // The folder part stays as it was and the extension returns in the caller's letter case:
    // "/p/A.VSMPPROJ.vsmpproj" gives "/p/A.vsmpproj".
    return path.Left(path.length() - FullNameOf(path).length()) + name + dotted;
}

wxString RemoveAccents(const wxString& text)
{
    wxString out;
    out.reserve(text.length());
    for (wxUniChar c : text) {
        wxUniChar result = c;
        for (const SAccentRow& row : kAccents) {
            for (const wchar_t* p = row.letters; *p; ++p) {
                // Latin-1 capitals lie 0x20 below their small letters: 0xE4 gives 0xC4. The y with
                // diaeresis, 0xFF, is left out because 0xDF is the sharp s.
                if (c == *p)
                    result = row.plain;
                else if (c == wxUniChar(*p).GetValue() - 0x20 && *p != L'\u00ff')
                    result = row.plain - 0x20;
            }
        }
        // The capital of the y with diaeresis lies outside Latin-1.
        if (c == L'\u0178')
            result = L'Y';
        out += result;
    }
    return out;
}

wxString MakeAsciiName(const wxString& text)
{
    wxString out = RemoveAccents(text);
    for (size_t i = 0; i < out.length(); ++i) {
        if (out[i].GetValue() > 127)
            out[i] = '_';
    }
    return out;
}

wxString SafeFileName(const wxString& name)
{
    wxString out = name;
    out.Replace("/", "_");
    out.Replace("\\", "_");
    while (out.Replace("..", "_") > 0) {
    }
    // Runs after the replacements, so " .My/Kit " is " .My_Kit " here and ends as "My_Kit".
    size_t start = 0;
    while (start < out.length() && (out[start] == '.' || out[start] == ' '))
        ++start;
    out = out.Mid(start);
    out.Trim(true);
    // Tested after both ends are trimmed, so a name of blanks alone also gets the fallback.
    return out.empty() ? wxString("Unnamed") : out;
}

} // namespace ProjectNames
