// Malformed project files: each fails with its code, and no partly read
// project reaches the caller.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "file_test_support.h"
#include "project/file/project_file.h"
#include "project/file/project_file_context.h"
#include "project/instrument.h"
#include "project/param_tables.h"
#include "project_fixtures.h"
#include "test_support.h"

using namespace Project;
using namespace ProjectFileTest;
namespace fs = std::filesystem;

namespace {

// The tests here start from one good file, the small project as it is saved, and damage a single
// spot in it. A failure can then be traced to that spot, and the patterns they search for depend
// on the exact layout the writer produces.
class ProjectFileMalformed : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto project = SmallProject(dir / "small.vsmpproj");
        m_valid = SavedText(*project, dir / "small.vsmpproj");
    }

    // The valid text with the first occurrence of from replaced.
    std::string With(const std::string& from, const std::string& to) const
    {
        // Only the first match is changed, so a pattern must hold enough of its surroundings,
        // often the indentation and the line after it, to pick the intended block. If nothing
        // matches, the test is marked as failed and the text comes back unchanged.
        std::string text = m_valid;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return text;
    }

    ProjectFileError LoadText(const std::string& text, std::unique_ptr<CProject>* out = nullptr)
    {
        const fs::path path = dir / "case.vsmpproj";
        WriteFileBytes(path, text);
        ProjectFileError error = ProjectFileError::kSuccess;
        std::unique_ptr<CProject> project = LoadProjectFile(Wx(path), error);
        // A project is returned exactly when the code is kSuccess. Checking it here covers each
        // load made through this helper. On failure a caller's old project is also replaced by
        // null.
        EXPECT_EQ(project != nullptr, error == ProjectFileError::kSuccess);
        if (out)
            *out = std::move(project);
        return error;
    }

    SFixedIdentity identity;
    VeskTest::CScratchDir dir;
    std::string m_valid;
};

} // namespace

TEST_F(ProjectFileMalformed, EachCaseGivesItsCode)
{
    struct SCase {
        const char* name;
        std::string text;
        ProjectFileError code;
    };
    // A whole line with its line end, so that replacing it with nothing removes the key and leaves
    // no empty line behind.
    const std::string common = "      m_start = 10.000000\n";
    // A wrong count fails in both directions: if it is too large, a block is missing where the
    // reader looks for one; if it is too small, a block is left over where another line belongs.
    // Ids that refer to an unknown zone, stroke or media file are kParseError as well, whereas a
    // value that reads well but breaks its limits is kOutOfRange.
    const SCase cases[] = {
        {"empty file", "", ProjectFileError::kParseError},
        {"other header", With("KOVAEditorProject {", "KOVAProject {"), ProjectFileError::kParseError},
        {"no blank before brace", With("document {", "document{"), ProjectFileError::kParseError},
        {"key in other case", With("m_audioFiles.size", "m_AudioFiles.size"), ProjectFileError::kParseError},
        {"version 11", With("m_fileFormatVersion = 54", "m_fileFormatVersion = 11"),
         ProjectFileError::kUnsupportedVersion},
        {"version 40", With("m_fileFormatVersion = 54", "m_fileFormatVersion = 40"),
         ProjectFileError::kObsoleteBeta},
        {"version 55", With("m_fileFormatVersion = 54", "m_fileFormatVersion = 55"),
         ProjectFileError::kUnsupportedVersion},
        {"version not a number", With("m_fileFormatVersion = 54", "m_fileFormatVersion = fifty"),
         ProjectFileError::kUnsupportedVersion},
        {"keys out of order",
         With("      m_begin = 0.000000\n      m_end = 96000.000000\n",
              "      m_end = 96000.000000\n      m_begin = 0.000000\n"),
         ProjectFileError::kParseError},
        {"missing key", With(common, ""), ProjectFileError::kParseError},
        {"value without blank after equals", With("      m_buffer = \n", "      m_buffer =\n"),
         ProjectFileError::kParseError},
        {"boolean 2", With("          m_isEnabled = 1\n", "          m_isEnabled = 2\n"),
         ProjectFileError::kOutOfRange},
        {"bad number reads as 0, out of range", With("m_octaveShift = 0", "m_octaveShift = 5"),
         ProjectFileError::kOutOfRange},
        {"stroke type not a number is 0", With("m_strokeType = 0", "m_strokeType = x"),
         ProjectFileError::kSuccess},
        {"velocity above its range", With("m_velocityMax = 127", "m_velocityMax = 99999999999"),
         ProjectFileError::kSuccess}, // does not parse: 0, which is in range
        {"stroke count too large",
         With("    m_strokes.size = 1\n    m_modifyDate", "    m_strokes.size = 2\n    m_modifyDate"),
         ProjectFileError::kParseError},
        {"stroke count too small",
         With("    m_strokes.size = 1\n    m_modifyDate", "    m_strokes.size = 0\n    m_modifyDate"),
         ProjectFileError::kParseError},
        {"note count too large", With("m_notes.size = 2", "m_notes.size = 3"), ProjectFileError::kParseError},
        {"note count too small", With("m_notes.size = 2", "m_notes.size = 1"), ProjectFileError::kParseError},
        {"media count too large", With("m_audioFiles.size = 1", "m_audioFiles.size = 2147483647"),
         ProjectFileError::kParseError},
        {"negative zone count",
         With("    m_zones.size = 1\n    m_instruments", "    m_zones.size = -1\n    m_instruments"),
         ProjectFileError::kParseError},
        {"map media id unknown",
         With("        m_id = 1\n        m_isEnabled", "        m_id = 7\n        m_isEnabled"),
         ProjectFileError::kParseError},
        {"instrument zone id unknown",
         With("      m_zoneId = 129\n      m_strokes", "      m_zoneId = 130\n      m_strokes"),
         ProjectFileError::kParseError},
        {"map zone id unknown", With("        m_zoneId = 129\n", "        m_zoneId = 999\n"),
         ProjectFileError::kParseError},
        {"instrument stroke id unknown",
         With("        m_globalID = 1\n        m_modifyDate", "        m_globalID = 5\n        m_modifyDate"),
         ProjectFileError::kParseError},
        {"map stroke id unknown", With("          m_globalID = 1\n", "          m_globalID = 2\n"),
         ProjectFileError::kParseError},
        {"closing line missing at the end", m_valid.substr(0, m_valid.size() - 2),
         ProjectFileError::kParseError},
        {"map top note ignored", With("m_mapTopNote = 0", "m_mapTopNote = 77"), ProjectFileError::kSuccess},
        {"two equals signs in a path", With("Media/kick.wav", "Media/a=b.wav"), ProjectFileError::kSuccess},
        {"CR LF line ends",
         [&] {
             std::string t;
             for (char c : m_valid)
                 t += c == '\n' ? std::string("\r\n") : std::string(1, c);
             return t;
         }(),
         ProjectFileError::kSuccess},
        {"tabs and no indentation",
         [&] {
             std::string t;
             // True at the start so that the first line gets its tab too.
             bool lineStart = true;
             for (char c : m_valid) {
                 // Leading blanks are dropped and the first other character of a line is preceded
                 // by a tab, so "  m_id = 1" becomes a tab and "m_id = 1". Blanks inside the line
                 // stay, because those around the equals sign are required.
                 if (lineStart && c == ' ')
                     continue;
                 if (lineStart)
                     t += '\t';
                 lineStart = c == '\n';
                 t += c;
             }
             return t;
         }(),
         ProjectFileError::kSuccess},
        {"byte-order mark", "\xEF\xBB\xBF" + m_valid, ProjectFileError::kSuccess},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadText(c.text), c.code);
    }
}

// Every file cut off at a line end before its last line fails, and so does
// every file cut inside a line.
TEST_F(ProjectFileMalformed, EveryTruncationFails)
{
    size_t cuts = 0;
    for (size_t at = 1; at < m_valid.size(); ++at) {
        // Takes each cut directly after a line end, plus those at multiples of 7 to fall inside
        // lines as well. Testing each byte would load the file many more times for little gain.
        if (m_valid[at - 1] != '\n' && at % 7 != 0)
            continue;
        // A cut that removes only the final white space still holds every line.
        if (m_valid.find_first_not_of(" \n", at) == std::string::npos)
            continue;
        const std::string cut = m_valid.substr(0, at);
        // The context reads from memory, which spares a file on disk for each cut. The string is
        // declared first and so outlives the context that reads from it.
        ProjectFileContext context(Wx(dir / "cut.vsmpproj"));
        context.OpenForReadFromMemory(cut.data(), cut.size());
        // LoadProject fills the object it is given and may stop halfway, so each cut starts with a
        // new project.
        CProject project(Wx(dir / "cut.vsmpproj"));
        // The exact code is left open, since a cut in the middle of a value can change what that
        // value reads as.
        EXPECT_NE(LoadProject(context, project), ProjectFileError::kSuccess) << "cut at byte " << at;
        ++cuts;
    }
    // Guards the loop itself: if the conditions above skipped nearly everything, the test would
    // otherwise pass without having tried much.
    EXPECT_GT(cuts, 1000u);
}

TEST_F(ProjectFileMalformed, ProgramBlockCases)
{
    // The count is kept as text so that it can be negative or wrong. An empty list of bytes means
    // that the program is dropped while the load still succeeds.
    struct SCase {
        const char* count;
        std::string text;
        std::vector<uint8_t> bytes;
    };
    // Two characters make one byte, so the count must be half the length of the text, and 1023 is
    // the largest count taken. A pair is read as far as it makes a number: "0z" gives 0, "zz"
    // gives nothing and empties the program, and "-1" wraps round to 0xFF.
    const SCase cases[] = {
        {"3", "0aff00", {0x0A, 0xFF, 0x00}},
        {"3", "0AFF00", {0x0A, 0xFF, 0x00}},
        {"1", "7", {}},                       // length and count disagree
        {"4", "0aff00", {}},                  // length and count disagree
        {"1024", std::string(2048, 'a'), {}}, // too large
        {"-1", "", {}},
        {"2", "zz00", {}}, // a pair without a number empties the program
        {"2", "0z00", {0x00, 0x00}},
        {"1", "-1", {0xFF}},
        {"1023", std::string(2046, 'F'), std::vector<uint8_t>(1023, 0xFF)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.count) + " " + c.text.substr(0, 8));
        std::unique_ptr<CProject> project;
        // Both lines are replaced in one go because count and text are judged together. Success is
        // required even for the bad pairs, as a faulty program must not cost the user the rest of
        // the project.
        ASSERT_EQ(LoadText(With("      m_bufferSize = 0\n      m_buffer = \n",
                                std::string("      m_bufferSize = ") + c.count +
                                    "\n      m_buffer = " + c.text + "\n"),
                           &project),
                  ProjectFileError::kSuccess);
        const CEmbeddedProgram& program = project->GetInstrument()->GetProgram();
        // Stops the test on a wrong size, so that the loop below does not read past the end of the
        // buffer.
        ASSERT_EQ(program.GetCount(), c.bytes.size());
        for (size_t i = 0; i < c.bytes.size(); ++i)
            EXPECT_EQ(program.GetBuffer()[i], c.bytes[i]);
    }
}

TEST_F(ProjectFileMalformed, HandEditedRelativeStrengthIsRecomputed)
{
    std::unique_ptr<CProject> project;
    ASSERT_EQ(LoadText(With("m_relStrength = 1\n", "m_relStrength = 999\n"), &project),
              ProjectFileError::kSuccess);
    EXPECT_EQ(project->GetStroke(1)->GetParam(StrokeParam::kRelStrength).AsInt(), 1);
    // Working out the strength anew at load time must not make the project look edited.
    EXPECT_FALSE(project->IsModified());
    // The two neighbouring lines are changed together. The same 999 that was replaced by 1 above
    // is now marked as set by hand, and so it is kept.
    ASSERT_EQ(LoadText(With("m_relStrength = 1\n          m_relStrengthEdited = 0",
                            "m_relStrength = 999\n          m_relStrengthEdited = 1"),
                       &project),
              ProjectFileError::kSuccess);
    EXPECT_EQ(project->GetStroke(1)->GetParam(StrokeParam::kRelStrength).AsInt(), 999);
}

TEST_F(ProjectFileMalformed, StrokePositionsAreTakenAsStored)
{
    std::unique_ptr<CProject> project;
    // The stroke begins at 0, so -5 lies before its beginning. The reader neither refuses the
    // value nor moves it into the stroke's limits.
    ASSERT_EQ(LoadText(With("m_start = 10.000000", "m_start = -5.000000"), &project),
              ProjectFileError::kSuccess);
    EXPECT_EQ(project->GetStroke(1)->GetParam(StrokeParam::kStart).GetNumber(), -5.0);
}

TEST_F(ProjectFileMalformed, UnstorableTextIsRefusedBeforeWriting)
{
    auto project = SmallProject(dir / "p.vsmpproj");
    // A known content stands in for an earlier save, so that a write to the file would show in the
    // comparison below.
    WriteFileBytes(dir / "p.vsmpproj", "previous\n");
    // The format holds one value per line. A name with a line end in it would spill onto a second
    // line that the reader could not match to a key.
    project->GetInstrument()->SetParam(InstrumentParam::kName, ParamValue(wxString(L"two\nlines")));
    EXPECT_TRUE(HoldsUnstorableText(*project));
    EXPECT_EQ(SaveProjectFile(*project, Wx(dir / "p.vsmpproj")), ProjectFileError::kInvalidParameter);
    EXPECT_EQ(ReadFileBytes(dir / "p.vsmpproj"), "previous\n");
    EXPECT_TRUE(project->IsModified()); // still unsaved
    // Counting the directory entries shows that the refused save left no extra file, such as a
    // half-written one, next to the project.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.Path()))
        ++entries;
    EXPECT_EQ(entries, 2u); // small.vsmpproj of the fixture and p.vsmpproj
}

// The reader takes a program of at most 1023 bytes and empties a longer one:
// such a program is refused before anything is written.
TEST_F(ProjectFileMalformed, OverlongProgramIsRefusedBeforeWriting)
{
    const fs::path path = dir / "p.vsmpproj";
    auto project = SmallProject(path);
    WriteFileBytes(path, "previous\n");
    CEmbeddedProgram& program = project->GetInstrument()->GetProgram();
    // One byte more than the longest program the reader accepts.
    const std::vector<uint8_t> bytes(1024, 0x5A);
    program.SetBytes(bytes.data(), bytes.size());
    EXPECT_EQ(SaveProjectFile(*project, Wx(path)), ProjectFileError::kInvalidParameter);
    EXPECT_EQ(ReadFileBytes(path), "previous\n");
    EXPECT_TRUE(project->IsModified()); // still unsaved
    {
        // The check must also hold for a caller that opens the context itself and skips
        // SaveProjectFile. The inner scope ends the context before the file is read again, so the
        // comparison covers what happens when a write is abandoned.
        ProjectFileContext context(Wx(path));
        ASSERT_EQ(context.OpenForWrite(true), ProjectFileError::kSuccess);
        EXPECT_EQ(SaveProject(context, *project), ProjectFileError::kInvalidParameter);
    }
    EXPECT_EQ(ReadFileBytes(path), "previous\n");

    // The longest program allowed goes through a full save and load, which shows that writer and
    // reader agree on the limit.
    program.SetBytes(bytes.data(), 1023);
    ASSERT_EQ(SaveProjectFile(*project, Wx(path)), ProjectFileError::kSuccess);
    ProjectFileError error = ProjectFileError::kSuccess;
    const std::unique_ptr<CProject> loaded = LoadProjectFile(Wx(path), error);
    ASSERT_EQ(error, ProjectFileError::kSuccess);
    const CEmbeddedProgram& read = loaded->GetInstrument()->GetProgram();
    ASSERT_EQ(read.GetCount(), 1023u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 1023, read.GetBuffer()));
}

// A zone's and a stroke's date stand in three blocks; the last one read wins.
TEST_F(ProjectFileMalformed, LaterDatesWin)
{
    std::string text = m_valid;
    // The indentation before "m_modifyDate" makes the pattern fit one depth only: four blanks for
    // the zone's own block, eight for its map block. The instrument's zone block in between keeps
    // 1700000000.
    const std::string zoneDate = "    m_strokes.size = 1\n    m_modifyDate = 1700000000\n";
    text.replace(text.find(zoneDate), zoneDate.size(), "    m_strokes.size = 1\n    m_modifyDate = 11\n");
    const std::string mapDate = "        m_strokes.size = 1\n        m_modifyDate = 1700000000\n";
    text.replace(text.find(mapDate), mapDate.size(),
                 "        m_strokes.size = 1\n        m_modifyDate = 33\n");
    const std::string mediaDate = "        m_isEnabled = 1\n        m_modifyDate = 1700000000\n";
    text.replace(text.find(mediaDate), mediaDate.size(),
                 "        m_isEnabled = 1\n        m_modifyDate = 44\n");
    std::unique_ptr<CProject> project;
    ASSERT_EQ(LoadText(text, &project), ProjectFileError::kSuccess);
    // The zone ends up with 33 although the block read before it holds the far larger 1700000000.
    // So the order in the file decides and not the greater date; the media file's 44 shows the
    // same.
    EXPECT_EQ(project->GetZones()[0]->CModifiable::GetModifyDate(), 33);
    EXPECT_EQ(project->GetMedia(1)->GetModifyDate(), 44);
    // Nothing in the project reads as modified, and the creator is the file's.
    EXPECT_FALSE(project->IsModified());
}
