/*
 * Converts between key numbers and note names and finds the next white or black key. Everything
 * rests on two twelve-entry tables indexed by pitch class, with C at 0, so their order must stay
 * in step.
 */
#include "kestor/product/note_names.h"

namespace Kestor::Product {

namespace {

constexpr int kWhiteKey[12] = {1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1};
// A black key has the letter of the white key below it. ParseNoteName stops at the first match, so
// it lands on the white key.
constexpr wchar_t kLetters[] = L"CCDDEFFGGAAB";

int PitchClass(int key)
{
    return key % 12;
}

} // namespace

int IsWhiteKey(int key)
{
    if (key < 0)
        return 0;
    return kWhiteKey[PitchClass(key)];
}

int NextWhiteKey(int key)
{
    int candidate = key + 1;
    // The sign is tested first because a negative remainder would index outside the table; from -5
    // the search ends at 0.
    while (candidate < 0 || !kWhiteKey[PitchClass(candidate)])
        ++candidate;
    return candidate;
}

int NextBlackKey(int key)
{
    int candidate = key + 1;
    while (candidate < 0 || kWhiteKey[PitchClass(candidate)])
        ++candidate;
    return candidate;
}

wxString NoteName(int key)
{
    if (key < 0)
        return wxString();
    const int pc = PitchClass(key);
    wxString name(kLetters[pc]);
    if (!kWhiteKey[pc])
        name += L'#';
    name += wxString::Format(L"%d", key / 12 - 1);
    return name;
}

int ParseNoteName(const wxString& text)
{
    const wxString upper = text.Upper();
    int pitch = -1;
    for (int i = 0; kLetters[i] != 0; ++i) {
        if (upper.Find(kLetters[i]) != wxNOT_FOUND) {
            pitch = i;
            break;
        }
    }
    if (pitch < 0 || text.empty())
        return -1;
    const wxUniChar last = text.Last();
    if (last < L'0' || last > L'9')
        return -1;
    const int octave = static_cast<int>(last.GetValue() - L'0');
    const int sharp = text.Find(L'#') != wxNOT_FOUND ? 1 : 0;
    const int flat = text.Find(L'b') != wxNOT_FOUND ? 1 : 0;
    // "Db4" gives 4 * 12 + 12 + 2 - 1 = 61, the same key as "C#4".
    return octave * 12 + 12 + pitch + sharp - flat;
}

} // namespace Kestor::Product
