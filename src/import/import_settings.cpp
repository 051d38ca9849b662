#include "import/import_settings.h"

#include <vector>

#include <wx/filename.h>
#include <wx/regex.h>

#include "kestor/product/limits.h"
#include "kestor/product/note_names.h"
#include "project/model_limits.h"

namespace {

// The name of the file without folder and extension: only it is examined.
wxString BareName(const wxString& path)
{
    return wxFileName(path).GetName();
}

bool IsNameSeparator(wxUniChar c)
{
    return c == L'_' || c == L' ' || c == L'-';
}

// Enters a match into the list of matches: an equal entry ends the visit
// with nothing entered, an entry the text ends with is replaced by it, and
// a text that met neither is appended.
void EnterMatch(std::vector<wxString>& list, const wxString& text)
{
    for (wxString& entry : list) {
        if (entry == text)
            return;
        if (text.EndsWith(entry)) {
            entry = text;
            return;
        }
    }
    list.push_back(text);
}

// The match text as a note name: H is read as B, the text upper-cased with a
// second-place B kept as the flat sign. A trailing U, D or R after the octave
// digit marks a kind of sample of that note and is dropped, so "C4U" is C4.
wxString NormaliseNoteText(wxString text)
{
    text.Replace(L"H", L"B");
    text.Replace(L"h", L"b");
    text.MakeUpper();
    if (text.length() > 1 && text[1] == L'B')
        text[1] = L'b';
    if (text.length() > 1) {
        const wxUniChar last = text.Last();
        const wxUniChar before = text[text.length() - 2];
        if ((last == L'U' || last == L'D' || last == L'R') && before >= L'0' && before <= L'9')
            text.RemoveLast();
    }
    return text;
}

bool IsOnKeyboard(int key)
{
    const Kestor::Product::CLimits& limits = Project::ModelLimits();
    return key >= limits.GetLowestKey() && key <= limits.GetHighestKey();
}

} // namespace

ImportSettings::ImportSettings() : stackLayers(Project::ModelLimits().GetMaxStrokesPerZone() > 1) {}

SNameNote parseNoteFromFileName(const ImportSettings& settings, const wxString& path)
{
    SNameNote result;
    if (settings.parseNames) {
        int32_t note = -1;
        const bool found = settings.nameScheme == 1 ? parseMidiNoteFromName(path, note)
                                                    : ParseNoteFromName(settings.namePattern, path, note);
        if (found) {
            result.found = true;
            result.note = note;
            result.strokeType = 0;
            return result;
        }
    }
    result.note = settings.startKey;
    result.strokeType = settings.strokeType;
    return result;
}

bool ParseNoteFromName(const wxString& pattern, const wxString& path, int32_t& note)
{
    const wxString name = BareName(path);
    wxRegEx regex;
    // Errors of a pattern that does not compile would be logged; a caller's
    // pattern that does not compile simply finds no note.
    {
        wxLogNull quiet;
        if (!regex.Compile(pattern.empty() ? wxString(ImportSettings::kAnchoredNamePattern) : pattern,
                           wxRE_EXTENDED))
            return false;
    }
    if (name.empty() || !regex.Matches(name))
        return false;

    // From the last character back to the first, the first match in each
    // tail of the name, without its separator.
    std::vector<wxString> matches;
    for (size_t n = name.length(); n-- > 0;) {
        const wxString tail = name.Mid(n);
        size_t start = 0;
        size_t length = 0;
        if (!regex.Matches(tail) || !regex.GetMatch(&start, &length, 0))
            continue;
        EnterMatch(matches, tail.Mid(start, length).Mid(1));
    }
    if (matches.empty())
        return false;

    wxString text = matches.front();
    if (!text.empty() && IsNameSeparator(text.Last()))
        text.RemoveLast();
    const int key = Kestor::Product::ParseNoteName(NormaliseNoteText(text));
    if (key < 0 || !IsOnKeyboard(key))
        return false;
    note = key;
    return true;
}

bool parseMidiNoteFromName(const wxString& path, int32_t& note)
{
    const wxString name = BareName(path);
    size_t first = name.length();
    while (first > 0 && name[first - 1] >= L'0' && name[first - 1] <= L'9')
        --first;
    if (first == name.length())
        return false;
    int64_t value = 0;
    for (size_t i = first; i < name.length(); ++i) {
        value = value * 10 + (name[i].GetValue() - L'0');
        if (value > INT32_MAX)
            return false;
    }
    if (value < 1)
        return false;
    note = static_cast<int32_t>(value);
    return true;
}
