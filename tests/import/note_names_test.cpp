// Notes read from file names, and what an import uses when there is none.
#include <gtest/gtest.h>

#include "import/import_result.h"
#include "import/import_settings.h"

namespace {

// One row of the table below. The path goes through wxString::FromUTF8, so a row may hold UTF-8
// text.
struct SNameCase {
    const char* path;
    int expected; // -1: no note
};

class NoteFromNameTest : public ::testing::TestWithParam<SNameCase> {};

// Where notes repeat an octave apart, the number is 12 x (octave + 1) + semitone: Bb2 gives 12 x 3
// + 10 = 46. A name that matches the pattern can still be refused by its range, as E0 (16) and C#8
// (109) are.
TEST_P(NoteFromNameTest, DefaultPatternFindsTheRightmostNoteOnTheKeyboard)
{
    const SNameCase& c = GetParam();
    int32_t note = -1;
    const bool found =
        ParseNoteFromName(ImportSettings::kDefaultNamePattern, wxString::FromUTF8(c.path), note);
    // The result is checked for each row, the note just where one is expected, so what a refused
    // name leaves in note is not tested here.
    EXPECT_EQ(found, c.expected >= 0) << c.path;
    if (c.expected >= 0) {
        EXPECT_EQ(note, c.expected) << c.path;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, NoteFromNameTest,
    ::testing::Values(SNameCase{"/x/Harp_C4.wav", 60}, SNameCase{"Strings-Bb2.aif", 46},
                      SNameCase{"Organ h3.wav", 59}, // H read as B
                      SNameCase{"Pad eb3.wav", 51}, SNameCase{"/a/b/Piano C3.wav", 48},
                      SNameCase{"Piano_F#4.aif", 66}, SNameCase{"Str_A3_Bb2.wav", 46}, // rightmost wins
                      SNameCase{"Bass_E0.wav", -1},                                    // 16 lies below F0
                      SNameCase{"Bass_F0.wav", 17}, SNameCase{"Lead_C8.wav", 108},
                      SNameCase{"Lead_C#8.wav", -1},     // above C8
                      SNameCase{"Synth_C9.wav", -1},     // octaves 0 to 8 only
                      SNameCase{"HarpC4.wav", -1},       // no separator
                      SNameCase{"Harp_C4 soft.wav", 60}, // no end anchor by default
                      SNameCase{"Harp_C4U.wav", 60}, SNameCase{"Harp_G2R.wav", 43},
                      SNameCase{"Harp-C4-.wav", 60}, SNameCase{"Piano.wav", -1}, SNameCase{"", -1},
                      SNameCase{"/folder_C4/take.wav", -1})); // the folder does not count

// The same "Harp_C4 soft" gives 60 with the default pattern above. Here the text after the note
// stops the match, so an empty pattern is not the same as the default one.
TEST(NoteFromName, EmptyPatternIsTheAnchoredBuiltInOne)
{
    int32_t note = -1;
    EXPECT_FALSE(ParseNoteFromName(L"", L"/x/Harp_C4 soft.wav", note));
    EXPECT_TRUE(ParseNoteFromName(L"", L"/x/Harp_C4.wav", note));
    EXPECT_EQ(note, 60);
}

// The bracket in this pattern is never closed. The call has to return false and leave the caller's
// note as it was.
TEST(NoteFromName, PatternThatDoesNotCompileFindsNothing)
{
    int32_t note = -1;
    EXPECT_FALSE(ParseNoteFromName(L"[-_(", L"/x/Harp_C4.wav", note));
    EXPECT_EQ(note, -1);
}

TEST(NoteFromName, TrailingNumberScheme)
{
    // The number must stand right before the extension, so "C4 1" gives 1 and not 41. It has to
    // fit an int32_t: 2147483647 is read, one more is refused. Zero counts as no note, and there
    // is no upper limit of 127.
    struct {
        const char* path;
        int expected;
    } cases[] = {{"/x/Kick_36.wav", 36},   {"take_0.wav", -1},
                 {"kick.wav", -1},         {"Snare 127.aif", 127},
                 {"Pad 200.wav", 200}, // placement refuses it later
                 {"n99999999999.wav", -1}, {"x2147483647.wav", 2147483647},
                 {"x2147483648.wav", -1},  {"C4 1.wav", 1}};
    for (const auto& c : cases) {
        int32_t note = -1;
        const bool found = parseMidiNoteFromName(wxString::FromUTF8(c.path), note);
        EXPECT_EQ(found, c.expected >= 0) << c.path;
        if (c.expected >= 0) {
            EXPECT_EQ(note, c.expected) << c.path;
        }
    }
}

TEST(NoteFromName, SettingsChooseSchemeAndFallBackToStartKey)
{
    // The scheme stays at its default of 2, the pattern, until it is set to 1 further down.
    ImportSettings settings;
    settings.startKey = 40;
    settings.strokeType = 3;

    // Names are not read: every file gets the start key and the stroke type.
    SNameNote n = parseNoteFromFileName(settings, L"/x/Harp_C4.wav");
    EXPECT_FALSE(n.found);
    EXPECT_EQ(n.note, 40);
    EXPECT_EQ(n.strokeType, 3);

    settings.parseNames = true;
    n = parseNoteFromFileName(settings, L"/x/Harp_C4.wav");
    EXPECT_TRUE(n.found);
    EXPECT_EQ(n.note, 60);
    // The name was read, so the 3 from the settings is not used; that value comes back with the
    // start key when nothing is found.
    EXPECT_EQ(n.strokeType, 0);

    n = parseNoteFromFileName(settings, L"/x/Harp.wav");
    EXPECT_FALSE(n.found);
    EXPECT_EQ(n.note, 40);
    EXPECT_EQ(n.strokeType, 3);

    // The pattern scheme does not read numbers; the number scheme no note names.
    n = parseNoteFromFileName(settings, L"/x/Kick_36.wav");
    EXPECT_FALSE(n.found);
    settings.nameScheme = 1;
    n = parseNoteFromFileName(settings, L"/x/Kick_36.wav");
    EXPECT_TRUE(n.found);
    EXPECT_EQ(n.note, 36);
    n = parseNoteFromFileName(settings, L"/x/Harp_C4.wav"); // the trailing digit is the number
    EXPECT_TRUE(n.found);
    EXPECT_EQ(n.note, 4);
    n = parseNoteFromFileName(settings, L"/x/Harp C.wav");
    EXPECT_FALSE(n.found);
    EXPECT_EQ(n.note, 40);

    // A caller's empty pattern anchors the built-in one at the end.
    settings.nameScheme = 2;
    // Both changes are needed: under scheme 1 this name has no trailing number and would fail
    // anyway, and the default pattern would find its C4.
    settings.namePattern.clear();
    EXPECT_FALSE(parseNoteFromFileName(settings, L"/x/Harp_C4 soft.wav").found);
}

TEST(ImportRecords, DefaultsAndNoteAssignment)
{
    // Other tests set a few fields and rely on these values for the rest, so a changed default
    // reaches them too.
    const ImportSettings s;
    EXPECT_FALSE(s.placementFlag);
    EXPECT_FALSE(s.parseNames);
    EXPECT_EQ(s.nameScheme, 2);
    EXPECT_EQ(s.importerType, 3);
    EXPECT_EQ(s.mode, 0);
    EXPECT_EQ(s.endMode, 0);
    EXPECT_TRUE(s.stackLayers); // 16 strokes per zone
    EXPECT_EQ(s.startKey, 24);
    EXPECT_EQ(s.interval, 1);
    EXPECT_EQ(s.thresholdDb, -45);
    EXPECT_EQ(s.loopLengthPercent, 25);
    EXPECT_EQ(s.mediaId, -1);
    EXPECT_EQ(s.strokeType, 0);
    // Inside the brackets the bar is a plain character, not an "or": hyphen, bar, space and
    // underscore all separate.
    EXPECT_EQ(s.namePattern, L"[-| |_][A-Ha-h][b#]?[0-8][UDR]?");
    EXPECT_TRUE(s.loopEnabled);
    EXPECT_EQ(s.noMargins, 0);
    EXPECT_FALSE(s.estimatePitch);
    EXPECT_FALSE(s.twoMakeMulti);
    EXPECT_EQ(s.regionBegin, 0);
    EXPECT_EQ(s.regionEnd, 0);

    ImportCandidate c;
    EXPECT_FALSE(c.hasNote);
    EXPECT_EQ(c.note, -1);
    // One call sets the note, the flag and the confidence together.
    c.SetNote(61, ImportCandidate::kNamedConfidence);
    EXPECT_TRUE(c.hasNote);
    EXPECT_EQ(c.note, 61);
    EXPECT_FLOAT_EQ(c.confidence, 2.0f);
}

TEST(ImportRecords, ResultTexts)
{
    // The position in this list is the result code, so a text put in the middle shifts the codes
    // after it.
    const char* texts[] = {"Success",
                           "File not found",
                           "Unable to access dir",
                           "Unable to access file",
                           "Dir is empty",
                           "Format is unknown",
                           "Parse error",
                           "Duplicate zone",
                           "Invalid zone",
                           "Unknown error",
                           "Cancelled",
                           "Sample too large"};
    // The 12 is the number of texts above and must grow with them.
    for (int code = 0; code < 12; ++code)
        EXPECT_EQ(GetImportResultText(code), wxString::FromUTF8(texts[code])) << code;
    // The first code past either end of the table gets the same text as code 9.
    EXPECT_EQ(GetImportResultText(12), L"Unknown error");
    EXPECT_EQ(GetImportResultText(-1), L"Unknown error");
}

} // namespace
