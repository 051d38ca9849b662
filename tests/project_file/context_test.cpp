/*
 * Checks the text form of project files from both sides: what the context writes byte for byte,
 * and how it takes such bytes apart again. Writing goes to a temporary beside the target, and the
 * target changes only at Commit, so these tests look at the folder and the old content once a
 * context is gone. Reading is strictly sequential: a failed match uses up its line just as a
 * successful one does, so the calls in a test must follow the order of the input lines. Most
 * inputs come from memory; tests of files, links and chunk sizes use a scratch folder. The static
 * number parsers double as the reference for values read from bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "file_test_support.h"
#include "project/file/project_file_context.h"
#include "project/param_value.h"
#include "project_fixtures.h"
#include "test_support.h"

using namespace Project;
namespace fs = std::filesystem;
using ProjectFileTest::ReadFileBytes;
using ProjectFileTest::WriteFileBytes;
using ProjectFileTest::Wx;

namespace {

// Counts the direct entries of a folder without descending into it. The writing tests use it to
// find temporaries: 1 means the target stands alone, 2 means a temporary lies beside it.
size_t CountEntries(const fs::path& folder)
{
    size_t n = 0;
    // The loop variable only drives the iterator, hence the attribute against an unused-variable
    // warning.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder))
        ++n;
    return n;
}

// A reading context over bytes in memory.
struct SReader {
    // The path only gives the context a name; the text comes from the bytes, so nothing has to
    // exist on disk.
    explicit SReader(const std::string& bytes) : context(L"/nowhere/test.vsmpproj")
    {
        // EXPECT rather than ASSERT, because ASSERT contains a return statement that a constructor
        // does not accept. A failed open is reported and the test goes on.
        EXPECT_EQ(context.OpenForReadFromMemory(bytes.data(), bytes.size()), ProjectFileError::kSuccess);
    }
    // Holds the read position, so a second pass over the same text needs a new SReader.
    ProjectFileContext context;
};

} // namespace

// Codes are plain integers here so that values without a text of their own can be cast in as well:
// 11 and -3 must fall back to a message that carries the number, the same for text and advice.
TEST(ProjectFileErrorTexts, EveryCodeHasItsTexts)
{
    struct SCase {
        int code;
        const wchar_t* text;
        const wchar_t* advice;
    };
    // Shared by codes 8 and 9, whose advice is the same although their texts differ.
    const wchar_t* range =
        L"Please make sure that the data values in the project file are valid, and try again";
    const SCase cases[] = {
        {0, L"Success", L"Be happy"},
        {1, L"File does exist", L"Please choose another file name or delete the old file, and try again"},
        {2, L"File does not exist", L"Please check if file has been moved or renamed, and try again"},
        {3, L"Unable to open file",
         L"Please make sure that you have permissions to access the file, and try again"},
        {4, L"File parse error", L"Please make sure that this is a valid project file, and try again"},
        {5, L"File write error",
         L"Please make sure that you have sufficient permissions and diskspace, and try again"},
        {6, L"Unsupported file format",
         L"Please make sure that you are opening the correct file, and try again"},
        {7, L"Unsupported file version",
         L"Please make sure that you are using the correct version, and try again"},
        {8, L"Parameter out of range", range},
        {9, L"Unknown or invalid parameter", range},
        {10, L"Obsolete beta project version",
         L"This project file version is an obsolete beta version, and not supported anymore. Sorry. (^-^)"},
        {11, L"Undefined error: 11", L"Undefined error: 11"},
        {-3, L"Undefined error: -3", L"Undefined error: -3"},
    };
    for (const SCase& c : cases) {
        // All rows fail at the same source line, so the trace names the code that is at fault.
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ProjectFileErrorText(static_cast<ProjectFileError>(c.code)), wxString(c.text));
        EXPECT_EQ(ProjectFileErrorAdvice(static_cast<ProjectFileError>(c.code)), wxString(c.advice));
    }
}

// The rows stand on both sides of each edge: 11/12, 37/38, 48/49 and 54/55. Versions 12 to 37 and
// 49 to 54 are readable, 38 to 48 are reported as beta, and anything below or above is
// unsupported. A newer readable version moves the last edge and so needs its rows changed.
TEST(ProjectFileVersion, ReadableVersionRules)
{
    struct SCase {
        int32_t version;
        ProjectFileError expected;
    };
    const SCase cases[] = {
        {-1, ProjectFileError::kUnsupportedVersion},
        {0, ProjectFileError::kUnsupportedVersion},
        {10, ProjectFileError::kUnsupportedVersion},
        {11, ProjectFileError::kUnsupportedVersion},
        {12, ProjectFileError::kSuccess},
        {13, ProjectFileError::kSuccess},
        {24, ProjectFileError::kSuccess},
        {37, ProjectFileError::kSuccess},
        {38, ProjectFileError::kObsoleteBeta},
        {40, ProjectFileError::kObsoleteBeta},
        {48, ProjectFileError::kObsoleteBeta},
        {49, ProjectFileError::kSuccess},
        {50, ProjectFileError::kSuccess},
        {54, ProjectFileError::kSuccess},
        {55, ProjectFileError::kUnsupportedVersion},
        {1000, ProjectFileError::kUnsupportedVersion},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(CheckProjectFileVersion(c.version), c.expected);
    }
}

// Writes one line for each value form and compares the whole file, so a change in spacing,
// rounding or line ends shows up here.
TEST(ProjectFileWriting, ValueFormsIndentationAndLineEnds)
{
    VeskTest::CScratchDir dir;
    const fs::path path = dir / "forms.vsmpproj";
    {
        // The inner scope destroys the context before the file is compared and the folder is
        // counted.
        ProjectFileContext out(Wx(path));
        // ASSERT, since no later check means anything without an open file. The argument false
        // forbids replacing an existing file; the scratch folder is new, so there is none.
        ASSERT_EQ(out.OpenForWrite(false), ProjectFileError::kSuccess);
        EXPECT_EQ(out.OpenBlock("outer"), ProjectFileError::kSuccess);
        EXPECT_EQ(out.WriteParam("b0", ParamValue::Bool(false)), ProjectFileError::kSuccess);
        // A flag can hold a number other than 0 and 1; the writer reduces any nonzero one to 1, so
        // 2 becomes "1".
        EXPECT_EQ(out.WriteParam("b1", ParamValue(ParamType::kBool, 2)), ProjectFileError::kSuccess);
        // NaN is unequal to zero and therefore counts as true.
        EXPECT_EQ(out.WriteParam("bn", ParamValue(ParamType::kBool, std::nan(""))),
                  ProjectFileError::kSuccess);
        // Conversion to an integer cuts toward zero: -7.9 gives -7, not -8.
        EXPECT_EQ(out.WriteParam("i", ParamValue(ParamType::kInt32, -7.9)), ProjectFileError::kSuccess);
        EXPECT_EQ(out.WriteParam("u16", ParamValue::UInt16(65535)), ProjectFileError::kSuccess);
        // Printed as unsigned. The same number passed to WriteUIntAsInt below comes out as -1, so
        // the two writers are not interchangeable.
        EXPECT_EQ(out.WriteParam("u32", ParamValue::UInt32(4294967295u)), ProjectFileError::kSuccess);
        // Moves the indentation one level in without writing a line, unlike OpenBlock, which also
        // writes "outer {". EndBlock takes the level back.
        out.BeginBlock();
        EXPECT_EQ(out.WriteParam("d1", ParamValue::Double(1)), ProjectFileError::kSuccess);
        EXPECT_EQ(out.WriteParam("dh", ParamValue::Double(-0.5)), ProjectFileError::kSuccess);
        // Doubles have six fixed decimals, so 0.1234567 is rounded to 0.123457 and the seventh
        // digit is lost in a save.
        EXPECT_EQ(out.WriteParam("dr", ParamValue::Double(0.1234567)), ProjectFileError::kSuccess);
        // Below half of the last decimal nothing remains: 0.0000001 is stored as 0.000000, with no
        // exponent form to rescue it.
        EXPECT_EQ(out.WriteParam("ds", ParamValue::Double(0.0000001)), ProjectFileError::kSuccess);
        EXPECT_EQ(out.WriteParam("f", ParamValue::Float(0.75f)), ProjectFileError::kSuccess);
        out.EndBlock();
        // The "=" inside the value is written unescaped; the reader copes because it splits at the
        // first "=" only.
        EXPECT_EQ(out.WriteParam("s", ParamValue(wxString(L"Caf\u00e9 = 1"))), ProjectFileError::kSuccess);
        // A value without a type has no written form. The call fails and leaves no line behind,
        // yet the writes after it and the Commit still succeed.
        EXPECT_EQ(out.WriteParam("none", ParamValue()), ProjectFileError::kWriteError);
        EXPECT_EQ(out.WriteInt("n", -12), ProjectFileError::kSuccess);
        // The 32 bits are taken as signed, so 4294967295 is written as -1. ReadUInt turns that
        // back into the original number.
        EXPECT_EQ(out.WriteUIntAsInt("count", 4294967295u), ProjectFileError::kSuccess);
        EXPECT_EQ(out.WriteInt64("date", 1700000000), ProjectFileError::kSuccess);
        // The blank after "=" must stay even with nothing behind it: the reader accepts "key = "
        // as an empty value but rejects "key =".
        EXPECT_EQ(out.WriteString("empty", wxString()), ProjectFileError::kSuccess);
        EXPECT_EQ(out.CloseBlock(), ProjectFileError::kSuccess);
        // Closing the one open block brings the level back to zero.
        EXPECT_EQ(out.GetIndent(), 0);
        EXPECT_EQ(out.Commit(), ProjectFileError::kSuccess);
    }
    // Lines end in a bare LF and text is stored as UTF-8, so the accented letter takes the two
    // bytes C3 A9. No byte order mark is written.
    EXPECT_EQ(ReadFileBytes(path), "outer {\n"
                                   "  b0 = 0\n"
                                   "  b1 = 1\n"
                                   "  bn = 1\n"
                                   "  i = -7\n"
                                   "  u16 = 65535\n"
                                   "  u32 = 4294967295\n"
                                   "    d1 = 1.000000\n"
                                   "    dh = -0.500000\n"
                                   "    dr = 0.123457\n"
                                   "    ds = 0.000000\n"
                                   "    f = 0.750000\n"
                                   "  s = Caf\xc3\xa9 = 1\n"
                                   "  n = -12\n"
                                   "  count = -1\n"
                                   "  date = 1700000000\n"
                                   "  empty = \n"
                                   "}\n");
    EXPECT_EQ(CountEntries(dir.Path()), 1u); // no temporary file left
}

// The program must not write "0,500000" on a desktop whose locale uses a
// decimal comma: number forms never go through the global locale.
TEST(ProjectFileWriting, NumbersIgnoreTheGlobalLocale)
{
    // A numeric facet with a decimal comma and a dot between groups of three digits. Through it a
    // stream would print 1234567.25 with the groups split, as 1.234.567 before the comma.
    struct SComma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        // The string holds a character of value 3, not the digit: the size of a group.
        std::string do_grouping() const override { return "\3"; }
    };
    // The new locale owns the facet and deletes it with its last reference, so there is no delete
    // here. The former global locale is kept to be put back at the end.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new SComma));
    EXPECT_EQ(ProjectFileContext::FormatDouble(0.5), "0.500000");
    // Large enough for grouping to show, which 0.5 is not.
    EXPECT_EQ(ProjectFileContext::FormatDouble(1234567.25), "1234567.250000");
    EXPECT_DOUBLE_EQ(ProjectFileContext::ParseDouble(L"0.5"), 0.5);
    EXPECT_EQ(ProjectFileContext::ParseInt32(L"1234567"), 1234567);
    // The global locale belongs to the whole process; left in place, it would reach the tests that
    // run afterwards.
    std::locale::global(previous);
}

// Each kind of break is offered to all three text writers, and each must refuse it with
// kInvalidParameter rather than a write error. A break let through would split one value into two
// lines and shift every later read.
TEST(ProjectFileWriting, TextWithALineBreakIsRefusedBeforeWriting)
{
    VeskTest::CScratchDir dir;
    const fs::path path = dir / "p.vsmpproj";
    WriteFileBytes(path, "old content\n");
    // The one test that the writers and the save's pre-check share.
    EXPECT_FALSE(ProjectFileContext::HoldsLineBreak(L"plain = text\t\u00e9"));
    // The reader ends a line at NUL, so NUL counts as a break too. The explicit length is needed
    // because a plain wide literal would be cut at the first NUL.
    EXPECT_TRUE(ProjectFileContext::HoldsLineBreak(wxString(L"nul\0inside", 11)));
    // A break inside, a carriage return alone, and a break at the very end. The lone carriage
    // return matters because the reader drops it, which would turn "a\rb" into "ab".
    for (const wchar_t* bad : {L"a\nb", L"a\rb", L"trailing\n"}) {
        EXPECT_TRUE(ProjectFileContext::HoldsLineBreak(bad));
        ProjectFileContext out(Wx(path));
        // The context is new in each round, and true permits replacing the file that already
        // exists.
        ASSERT_EQ(out.OpenForWrite(true), ProjectFileError::kSuccess);
        // A good line first, so the refusals meet a pass that has already begun.
        EXPECT_EQ(out.WriteInt("before", 1), ProjectFileError::kSuccess);
        EXPECT_EQ(out.WriteString("m_name", wxString(bad)), ProjectFileError::kInvalidParameter);
        EXPECT_EQ(out.WriteParam("m_name", ParamValue(wxString(bad))), ProjectFileError::kInvalidParameter);
        EXPECT_EQ(out.WriteLine(wxString(bad)), ProjectFileError::kInvalidParameter);
        // The pass is abandoned: the old file stays whole, no temporary remains.
    }
    // Compared after the loop, when the last context has been destroyed and had its chance to
    // clean up.
    EXPECT_EQ(ReadFileBytes(path), "old content\n");
    EXPECT_EQ(CountEntries(dir.Path()), 1u);
}

// Takes one existing file through three passes: refused at opening, dropped without Commit, and
// committed. The order matters, since the first two must leave the old content for the next.
TEST(ProjectFileWriting, SaveReplacesTheOldFileOnlyOnCommit)
{
    VeskTest::CScratchDir dir;
    const fs::path path = dir / "p.vsmpproj";
    WriteFileBytes(path, "old content\n");
    // Owner read and write plus group read, a set that the end of the test can recognise on the
    // replaced file.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    {
        ProjectFileContext refused(Wx(path));
        EXPECT_EQ(refused.OpenForWrite(false), ProjectFileError::kFileExists);
        // A failed OpenForWrite leaves nothing to write to, so writing and Commit both report
        // kWriteError instead of touching the old file.
        EXPECT_EQ(refused.WriteInt("x", 1), ProjectFileError::kWriteError);
        EXPECT_EQ(refused.Commit(), ProjectFileError::kWriteError);
    }
    EXPECT_EQ(ReadFileBytes(path), "old content\n");
    {
        ProjectFileContext abandoned(Wx(path));
        ASSERT_EQ(abandoned.OpenForWrite(true), ProjectFileError::kSuccess);
        EXPECT_EQ(abandoned.WriteInt("x", 1), ProjectFileError::kSuccess);
        EXPECT_EQ(CountEntries(dir.Path()), 2u); // the temporary beside the target
    }
    // Leaving the scope without Commit discards the pass: the old text is still there and the
    // temporary is gone.
    EXPECT_EQ(ReadFileBytes(path), "old content\n");
    EXPECT_EQ(CountEntries(dir.Path()), 1u);
    {
        ProjectFileContext saved(Wx(path));
        ASSERT_EQ(saved.OpenForWrite(true), ProjectFileError::kSuccess);
        EXPECT_EQ(saved.WriteInt("x", 1), ProjectFileError::kSuccess);
        EXPECT_EQ(saved.Commit(), ProjectFileError::kSuccess);
        // The first Commit ends the pass, so a repeated one has nothing to publish and fails.
        EXPECT_EQ(saved.Commit(), ProjectFileError::kWriteError); // once only
    }
    EXPECT_EQ(ReadFileBytes(path), "x = 1\n");
    EXPECT_EQ(CountEntries(dir.Path()), 1u);
    // The new content arrives under the old permissions, not under those a new file would get by
    // default.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A missing folder is not created on the way, and both write cases give kCannotOpen. A missing
// file opened for reading has its own code, kFileNotFound.
TEST(ProjectFileWriting, OpenFailures)
{
    VeskTest::CScratchDir dir;
    ProjectFileContext missingFolder(Wx(dir / "no_such_folder" / "p.vsmpproj"));
    EXPECT_EQ(missingFolder.OpenForWrite(true), ProjectFileError::kCannotOpen);
    // The trailing slash leaves a path with no file name in it.
    ProjectFileContext folderPath(Wx(dir.Path()) + L"/");
    EXPECT_EQ(folderPath.OpenForWrite(true), ProjectFileError::kCannotOpen);
    ProjectFileContext missing(Wx(dir / "absent.vsmpproj"));
    EXPECT_EQ(missing.OpenForRead(), ProjectFileError::kFileNotFound);
}

// Walks a fixed list of lines and checks which spellings count as a match.
TEST(ProjectFileReading, LinesBlocksAndKeys)
{
    // Eleven lines ended by LF, then one that holds a NUL. The calls below take them one by one,
    // failures included, so a line added here needs a call at the same place. Indentation,
    // trailing blanks and CRLF are ignored when a line is matched.
    SReader r("  audio_file {\r\n"
              "\t audio_file {  \n"
              "audio_file{\n"
              "Audio_file {\n"
              "key = \n"
              "key =\n"
              "m_fullName = Media/a=b.wav\n"
              "m_fullName = Media/a=b.wav\n"
              "m_fullname = x\n"
              "novalue\n"
              "  key   =   spaced value  \n" +
              std::string("a\0b = 1\n", 8));
    ProjectFileContext& c = r.context;
    wxString v;
    EXPECT_EQ(c.Expect("audio_file {"), ProjectFileError::kSuccess);
    EXPECT_EQ(c.Expect("audio_file {"), ProjectFileError::kSuccess);
    // No blank before the brace, so the text differs; the next line fails on its capital letter.
    EXPECT_EQ(c.Expect("audio_file {"), ProjectFileError::kParseError);
    EXPECT_EQ(c.Expect("audio_file {"), ProjectFileError::kParseError);
    EXPECT_EQ(c.ReadKeyValue("key", v), ProjectFileError::kSuccess);
    EXPECT_EQ(v, wxString());
    // Here the line stops right after "=". Without at least the blank it is a parse error, not an
    // empty value.
    EXPECT_EQ(c.ReadKeyValue("key", v), ProjectFileError::kParseError);
    EXPECT_EQ(c.ReadKeyValue("m_fullName", v), ProjectFileError::kSuccess);
    EXPECT_EQ(v, wxString(L"Media/a=b.wav")); // everything after the first "="
    // The line holds m_fullName, so asking for m_name fails, and the line is gone all the same.
    // The next call therefore meets m_fullname, which fails on case alone.
    EXPECT_EQ(c.ReadKeyValue("m_name", v), ProjectFileError::kParseError);
    EXPECT_EQ(c.ReadKeyValue("m_fullName", v), ProjectFileError::kParseError);
    EXPECT_EQ(c.ReadKeyValue("novalue", v), ProjectFileError::kParseError);
    EXPECT_EQ(c.ReadKeyValue("key", v), ProjectFileError::kSuccess);
    // Blanks around key and value are trimmed while those inside the value stay, so outer blanks
    // do not survive a round trip.
    EXPECT_EQ(v, wxString(L"spaced value"));
    EXPECT_EQ(c.GetLineNumber(), 11u);
    // A NUL ends a line like LF.
    EXPECT_EQ(c.Expect("a"), ProjectFileError::kSuccess);
    EXPECT_EQ(c.Expect("b = 1"), ProjectFileError::kSuccess);
    // Past the end every line is empty.
    EXPECT_EQ(c.Expect("}"), ProjectFileError::kParseError);
    EXPECT_EQ(c.ReadKeyValue("key", v), ProjectFileError::kParseError);
    // The end of the text looks like an empty line. Only the line number, which stops rising,
    // tells them apart.
    EXPECT_EQ(c.ReadLine(), std::wstring_view());
}

// Opening empty input succeeds, as SReader checks; the error appears only when the first line is
// asked for.
TEST(ProjectFileReading, EmptyFileFailsAtItsFirstLine)
{
    SReader r("");
    EXPECT_EQ(r.context.Expect("KOVAEditorProject {"), ProjectFileError::kParseError);
}

// Runs the three parsers over the same texts. They skip leading blanks, take one sign and then the
// longest numeric prefix, and yield 0 where there is none; no form is reported as an error.
TEST(ProjectFileReading, NumberForms)
{
    struct SCase {
        const wchar_t* text;
        int32_t asInt;
        uint32_t asUInt;
        double asDouble;
    };
    // Out-of-range numbers give 0 and are not clamped: 2147483648 is 0 as signed but itself as
    // unsigned. A minus wraps the unsigned result, so -1 becomes 4294967295. An exponent counts
    // only for doubles, so 1e3 is 1 as an integer and 1000 as a double, and the overflowing 1e999
    // is 0.
    const SCase cases[] = {
        {L"12", 12, 12u, 12.0},
        {L"12abc", 12, 12u, 12.0},
        {L"abc", 0, 0u, 0.0},
        {L"", 0, 0u, 0.0},
        {L"99999999999", 0, 0u, 99999999999.0},
        {L"-1", -1, 4294967295u, -1.0},
        {L"4294967295", 0, 4294967295u, 4294967295.0},
        {L"+5", 5, 5u, 5.0},
        {L"+-5", 0, 0u, 0.0},
        {L" \t-42", -42, static_cast<uint32_t>(-42), -42.0},
        {L"2147483647", 2147483647, 2147483647u, 2147483647.0},
        {L"-2147483648", INT32_MIN, 2147483648u, -2147483648.0},
        {L"2147483648", 0, 2147483648u, 2147483648.0},
        {L"0.5", 0, 0u, 0.5},
        {L"-0.500000", 0, 0u, -0.5},
        {L"1,5", 1, 1u, 1.0},
        {L"1e3", 1, 1u, 1000.0},
        {L"1e999", 1, 1u, 0.0},
        {L"\u0661\u0662", 0, 0u, 0.0}, // digits of another script are no number
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(wxString(c.text).ToStdString());
        EXPECT_EQ(ProjectFileContext::ParseInt32(c.text), c.asInt);
        EXPECT_EQ(ProjectFileContext::ParseUInt32(c.text), c.asUInt);
        EXPECT_DOUBLE_EQ(ProjectFileContext::ParseDouble(c.text), c.asDouble);
    }
}

// One line for each typed reader, taken in the order of the keys.
TEST(ProjectFileReading, TypedReads)
{
    SReader r("a = -1\n"
              "b = -1\n"
              "c = 1\n"
              "d = 2\n"
              "e = 1700000000\n"
              "f = -5\n"
              "g = 4294967295\n"
              "h = 0.1234567\n"
              "i = some text\n"
              "j = 2\n"
              "k = x\n");
    ProjectFileContext& c = r.context;
    int32_t i = 0;
    uint32_t u = 0;
    int64_t l = 0;
    bool b = false;
    EXPECT_EQ(c.ReadInt("a", i), ProjectFileError::kSuccess);
    EXPECT_EQ(i, -1);
    // The counterpart of WriteUIntAsInt: the text -1 read as unsigned is 4294967295.
    EXPECT_EQ(c.ReadUInt("b", u), ProjectFileError::kSuccess);
    EXPECT_EQ(u, 4294967295u);
    EXPECT_EQ(c.ReadBool("c", b), ProjectFileError::kSuccess);
    EXPECT_TRUE(b);
    // Only 1 reads as true, so 2 gives false. The variable is still true from the read before,
    // which shows that it is really overwritten.
    EXPECT_EQ(c.ReadBool("d", b), ProjectFileError::kSuccess);
    EXPECT_FALSE(b);
    EXPECT_EQ(c.ReadInt64("e", l), ProjectFileError::kSuccess);
    EXPECT_EQ(l, 1700000000);
    EXPECT_EQ(c.ReadInt64("f", l), ProjectFileError::kSuccess);
    EXPECT_EQ(l, -5);

    // The type already held by the value picks the parser, and the read keeps it. A caller must
    // therefore set the type first; the number given here is just replaced.
    ParamValue u32 = ParamValue::UInt32(0);
    EXPECT_EQ(c.ReadParam("g", u32), ProjectFileError::kSuccess);
    EXPECT_EQ(u32.GetType(), ParamType::kUInt32);
    EXPECT_EQ(u32.AsUInt(), 4294967295u);
    ParamValue d = ParamValue::Double(7);
    EXPECT_EQ(c.ReadParam("h", d), ProjectFileError::kSuccess);
    // All seven decimals are read; the limit of six applies to writing alone.
    EXPECT_DOUBLE_EQ(d.GetNumber(), 0.1234567);
    ParamValue s(wxString(L"default"));
    EXPECT_EQ(c.ReadParam("i", s), ProjectFileError::kSuccess);
    EXPECT_EQ(s.GetText(), wxString(L"some text"));
    ParamValue flag = ParamValue::Bool(false);
    EXPECT_EQ(c.ReadParam("j", flag), ProjectFileError::kSuccess); // no range test here
    // Unlike ReadBool, ReadParam keeps the raw number in a flag, so 2 stays 2.
    EXPECT_EQ(flag.GetNumber(), 2.0);
    ParamValue none;
    // The key matches, but a value without a type gives no way to parse the text.
    EXPECT_EQ(c.ReadParam("k", none), ProjectFileError::kParseError);
}

// Feeds one line in six encodings and expects the same text from each.
TEST(ProjectFileReading, Encodings)
{
    const std::string utf8 = "m_name = Caf\xc3\xa9 \xe2\x82\xac\n";
    const wxString expected(L"Caf\u00e9 \u20ac");
    // Builds a byte order mark and then one 16-bit unit per character. That suffices because the
    // characters used lie below U+10000 and need no surrogate pairs.
    auto utf16 = [&](bool be) {
        std::string out = be ? std::string("\xFE\xFF", 2) : std::string("\xFF\xFE", 2);
        for (wchar_t ch : std::wstring(L"m_name = Caf\u00e9 \u20ac\r\n")) {
            const char hi = static_cast<char>((ch >> 8) & 0xFF), lo = static_cast<char>(ch & 0xFF);
            out += be ? std::string{hi, lo} : std::string{lo, hi};
        }
        return out;
    };
    auto utf32 = [&](bool be) {
        // The explicit length keeps the zero bytes of the mark. The little-endian mark FF FE 00 00
        // begins with the UTF-16 mark FF FE, so a decoder has to tell the longer one apart.
        std::string out = be ? std::string("\0\0\xFE\xFF", 4) : std::string("\xFF\xFE\0\0", 4);
        for (wchar_t ch : std::wstring(L"m_name = Caf\u00e9 \u20ac\n")) {
            // Lowest byte first; the big-endian form takes the same four bytes in reverse.
            char b[4] = {char(ch & 0xFF), char((ch >> 8) & 0xFF), char((ch >> 16) & 0xFF), char(ch >> 24)};
            out += be ? std::string{b[3], b[2], b[1], b[0]} : std::string(b, 4);
        }
        return out;
    };
    const std::string inputs[] = {utf8,        "\xEF\xBB\xBF" + utf8, utf16(false),
                                  utf16(true), utf32(false),          utf32(true)};
    for (const std::string& bytes : inputs) {
        SReader r(bytes);
        wxString v;
        EXPECT_EQ(r.context.ReadKeyValue("m_name", v), ProjectFileError::kSuccess);
        EXPECT_EQ(v, expected);
    }
    // Bytes that are no valid UTF-8 are taken as ISO-8859-1.
    SReader latin("m_name = Caf\xe9 \xa4\r\nnext = 1\n");
    wxString v;
    EXPECT_EQ(latin.context.ReadKeyValue("m_name", v), ProjectFileError::kSuccess);
    // The byte E9 followed by a blank is no valid UTF-8 sequence, and that decides for the whole
    // text: A4 becomes U+00A4 as well.
    EXPECT_EQ(v, wxString(L"Caf\u00e9 \u00a4"));
    int32_t n = 0;
    EXPECT_EQ(latin.context.ReadInt("next", n), ProjectFileError::kSuccess);
    EXPECT_EQ(n, 1);
}

TEST(ProjectFileReading, MalformedWideEncodingsStayInBounds)
{
    // Odd byte counts and lone surrogates decode without fault.
    const std::string inputs[] = {std::string("\xFF\xFE"
                                              "a\0=\0",
                                              6) +
                                      "\x00\xD8"
                                      "b",
                                  std::string("\xFE\xFF\xDC\x00\x00", 5),
                                  std::string("\x00\x00\xFE\xFF\x7F\xFF\xFF\xFF\x00", 9), "\xEF\xBB"};
    // The inputs include a lone low surrogate with a stray byte behind it, a UTF-32 unit far above
    // U+10FFFF and a byte order mark cut short. Decoded text is not compared; it is enough that
    // reading comes to an end.
    for (const std::string& bytes : inputs) {
        SReader r(bytes);
        // Stops at the first empty line, which the end of the text supplies at the latest.
        while (!r.context.ReadLine().empty()) {
        }
    }
}

// Sends values through a real file and back. Results of the single writes are not checked here,
// because a missing line would make the reads below fail.
TEST(ProjectFileReading, WrittenFileReadsBack)
{
    VeskTest::CScratchDir dir;
    const fs::path path = dir / "round.vsmpproj";
    {
        ProjectFileContext out(Wx(path));
        ASSERT_EQ(out.OpenForWrite(false), ProjectFileError::kSuccess);
        out.OpenBlock("block");
        // -1234.5 is exact both in binary and in six decimals, so the comparison below can demand
        // equality.
        out.WriteParam("d", ParamValue::Double(-1234.5));
        out.WriteParam("u", ParamValue::UInt32(4000000000u));
        out.WriteUIntAsInt("count", 4294967295u);
        // The last character lies above U+FFFF and takes four bytes in UTF-8.
        out.WriteString("t", wxString(L"\u00e9t\u00e9 \U0001F3B9"));
        out.CloseBlock();
        ASSERT_EQ(out.Commit(), ProjectFileError::kSuccess);
    }
    ProjectFileContext in(Wx(path));
    ASSERT_EQ(in.OpenForRead(), ProjectFileError::kSuccess);
    EXPECT_EQ(in.Expect("block {"), ProjectFileError::kSuccess);
    ParamValue d = ParamValue::Double(0);
    EXPECT_EQ(in.ReadParam("d", d), ProjectFileError::kSuccess);
    EXPECT_EQ(d.GetNumber(), -1234.5);
    ParamValue u = ParamValue::UInt32(0);
    EXPECT_EQ(in.ReadParam("u", u), ProjectFileError::kSuccess);
    EXPECT_EQ(u.AsUInt(), 4000000000u);
    uint32_t count = 0;
    // The file holds -1 for this key; reading it as unsigned restores the count.
    EXPECT_EQ(in.ReadUInt("count", count), ProjectFileError::kSuccess);
    EXPECT_EQ(count, 4294967295u);
    wxString t;
    EXPECT_EQ(in.ReadKeyValue("t", t), ProjectFileError::kSuccess);
    EXPECT_EQ(t, wxString(L"\u00e9t\u00e9 \U0001F3B9"));
    EXPECT_EQ(in.Expect("}"), ProjectFileError::kSuccess);
    // The folder comes back without a trailing separator.
    EXPECT_EQ(in.GetFolder(), Wx(dir.Path()));
}

// Commit must follow the link and replace the file behind it. Replacing the link itself would
// leave a plain file in its place and the real one with the old text.
TEST(ProjectFileWriting, SavingThroughALinkReplacesTheFileItNames)
{
    VeskTest::CScratchDir dir;
    fs::create_directories(dir / "real");
    WriteFileBytes(dir / "real" / "p.vsmpproj", "old\n");
    fs::create_symlink(dir / "real" / "p.vsmpproj", dir / "link.vsmpproj");
    ProjectFileContext out(Wx(dir / "link.vsmpproj"));
    ASSERT_EQ(out.OpenForWrite(true), ProjectFileError::kSuccess);
    EXPECT_EQ(out.WriteInt("x", 2), ProjectFileError::kSuccess);
    ASSERT_EQ(out.Commit(), ProjectFileError::kSuccess);
    EXPECT_TRUE(fs::is_symlink(dir / "link.vsmpproj"));
    EXPECT_EQ(ReadFileBytes(dir / "real" / "p.vsmpproj"), "x = 2\n");
}

TEST(ProjectFileReading, LineByLineDecodingMatchesTheWholeText)
{
    // Carriage returns anywhere, NUL as a line end, long ASCII runs beside
    // multi-byte characters, and a tail of carriage returns only: UTF-8 (read
    // a line at a time) and UTF-32 (decoded whole) give the same lines and numbers.
    static const wchar_t raw[] = L"first line that is plain ASCII and long\r\n"
                                 L"a\rb = 1\n"
                                 L"\n"
                                 L"x\u00e9y = \u20ac and more ASCII after it\r\n"
                                 L"nul"
                                 L"\0"
                                 L"ends\n"
                                 L"\U00010348 last\r\r";
    // Taking the length from the array keeps the text behind the inner NUL; the subtraction drops
    // only the terminator.
    const std::wstring text(raw, std::size(raw) - 1);
    std::string utf8;
    std::string utf32("\0\0\xFE\xFF", 4);
    // Treats each wchar_t as a whole code point, which needs a 32-bit wchar_t for U+10348.
    // Encoding by hand keeps the input independent of the code under test.
    for (wchar_t ch : text) {
        const auto c = static_cast<uint32_t>(ch);
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            // Two bytes, five bits and then six: U+00E9 gives C3 A9.
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three bytes, four bits and then twice six: U+20AC gives E2 82 AC.
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Four bytes, three bits and then three times six: U+10348 gives F0 90 8D 88.
            utf8 += static_cast<char>(0xF0 | (c >> 18));
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
        // Highest byte first, to agree with the big-endian mark the string starts with.
        utf32 += std::string{char(c >> 24), char((c >> 16) & 0xFF), char((c >> 8) & 0xFF), char(c & 0xFF)};
    }
    auto lines = [](const std::string& bytes) {
        SReader r(bytes);
        std::vector<std::pair<std::wstring, size_t>> out;
        // The text has seven lines; the other five reads check behaviour past the end. A fixed
        // count is needed because the third line is empty and would stop a loop that waits for an
        // empty one.
        for (int i = 0; i < 12; ++i) {
            const std::wstring_view line = r.context.ReadLine();
            // Copied, because the view must not outlive the reader, which is local to this lambda.
            out.emplace_back(std::wstring(line), r.context.GetLineNumber());
        }
        return out;
    };
    const auto wide = lines(utf32);
    EXPECT_EQ(lines(utf8), wide);
    EXPECT_EQ(wide[0].first, L"first line that is plain ASCII and long");
    // A carriage return is dropped inside a line too, not only before LF.
    EXPECT_EQ(wide[1].first, L"ab = 1");
    EXPECT_EQ(wide[4].first, L"nul");
    EXPECT_EQ(wide[6].second, 7u); // the tail of carriage returns is no line
    EXPECT_EQ(wide[7].second, 7u);
}

TEST(ProjectFileReading, ChunkedFileReadsGiveTheSameLinesAndValues)
{
    // A file is read a chunk at a time: lines, multi-byte characters, carriage
    // returns and a long line cut by every chunk size read as from memory, and
    // one byte that is no UTF-8 far behind the first chunk still makes the
    // whole file ISO-8859-1.
    const std::string longValue(300, 'x');
    // Nine lines with the awkward spots together: characters of two, three and four bytes,
    // carriage returns before a key, a 300-character value, a NUL as a line end, and a last line
    // closed by a carriage return without LF.
    const std::string common = "block {\r\n"
                               "  m_name = Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9\n"
                               "\r\r  n = \t-42\r\n"
                               "  d = 1e3\n"
                               "  u = -1\n"
                               "  long = " +
                               longValue + "\n" + std::string("  a\0b = 7\n", 10) + "}\r";
    // The last input is UTF-16 and holds just one line, so most value reads on it fail; those
    // failures must be the same for every chunk size.
    const std::string inputs[] = {
        common,
        "\xEF\xBB\xBF" + common,
        common + "\n  late = \xe9\n",  // ISO-8859-1 found at the end
        common + "\n  cut = \xe2\x82", // a sequence cut off by the file's end
        std::string("\xFF\xFE", 2) + std::string("k\0=\0"
                                                 "1\0",
                                                 6),
    };
    auto readAll = [](ProjectFileContext& c) {
        std::vector<std::pair<std::wstring, size_t>> out;
        // More reads than any input has lines, so the behaviour past the end is compared as well.
        for (int i = 0; i < 14; ++i) {
            const std::wstring_view line = c.ReadLine();
            out.emplace_back(std::wstring(line), c.GetLineNumber());
        }
        return out;
    };
    auto readValues = [](ProjectFileContext& c) {
        std::vector<std::wstring> out;
        // Joins the numeric error code and the value, so "0-42" means success with -42. A failing
        // read is recorded together with whatever its variable then holds, which makes side
        // effects on failure part of the comparison.
        auto note = [&out](ProjectFileError e, const std::wstring& value) {
            out.push_back(std::to_wstring(static_cast<int>(e)) + value);
        };
        wxString text;
        int32_t n = 0;
        uint32_t u = 0;
        ParamValue d = ParamValue::Double(0);
        ProjectFileError e = c.Expect("block {");
        note(e, L"");
        e = c.ReadKeyValue("m_name", text);
        note(e, text.ToStdWstring());
        e = c.ReadInt("n", n);
        note(e, std::to_wstring(n));
        e = c.ReadParam("d", d);
        note(e, std::to_wstring(d.GetNumber()));
        e = c.ReadUInt("u", u);
        note(e, std::to_wstring(u));
        e = c.ReadKeyValue("long", text);
        note(e, text.ToStdWstring());
        e = c.Expect("a");
        note(e, L"");
        e = c.ReadInt("b", n);
        note(e, std::to_wstring(n));
        // The first round matches the closing brace; the second asks past the end and records that
        // the line number stays consistent.
        for (int i = 0; i < 2; ++i) {
            e = c.Expect("}");
            note(e, std::to_wstring(c.GetLineNumber()));
        }
        return out;
    };
    VeskTest::CScratchDir dir;
    const fs::path path = dir / "chunks.vsmpproj";
    for (const std::string& bytes : inputs) {
        WriteFileBytes(path, bytes);
        // The reading from memory is the reference. Lines and values each need a reader of their
        // own, since a pass uses up the text.
        SReader whole(bytes);
        const auto lines = readAll(whole.context);
        SReader again(bytes);
        const auto values = readValues(again.context);
        // Size 1 cuts every multi-byte character, 64 cuts the long value several times, and 100000
        // exceeds each input, so the file fits into one chunk.
        for (size_t chunk : {1, 2, 3, 5, 64, 100000}) {
            SCOPED_TRACE(chunk);
            ProjectFileContext byLines(Wx(path));
            // Set before OpenForRead, so that it already holds for anything the opening itself
            // reads.
            byLines.SetChunkSize(chunk);
            ASSERT_EQ(byLines.OpenForRead(), ProjectFileError::kSuccess);
            EXPECT_EQ(readAll(byLines), lines);
            ProjectFileContext byValues(Wx(path));
            byValues.SetChunkSize(chunk);
            ASSERT_EQ(byValues.OpenForRead(), ProjectFileError::kSuccess);
            EXPECT_EQ(readValues(byValues), values);
        }
    }
    // The values themselves, as the UTF-8 file gives them.
    SReader r(common);
    // Two equally wrong readings would agree above, so the results are also held against literal
    // values.
    const auto values = readValues(r.context);
    EXPECT_EQ(values[1], L"0Caf\u00e9 \u20ac \U0001F3B9");
    EXPECT_EQ(values[2], L"0-42");
    EXPECT_EQ(values[4], L"04294967295");
    EXPECT_EQ(values[5], L"0" + std::wstring(300, L'x'));
    EXPECT_EQ(values[7], L"07");
    EXPECT_EQ(values[8], L"09");
}

TEST(ProjectFileReading, NumbersReadFromBytesAsFromWideText)
{
    // The value of a UTF-8 or ISO-8859-1 line is parsed from its bytes: every
    // form gives what the wide parsers give.
    const std::string forms[] = {"12",
                                 "12abc",
                                 "abc",
                                 "",
                                 "99999999999",
                                 "-1",
                                 "+5",
                                 "+-5",
                                 "++5",
                                 " \t-42",
                                 "-2147483648",
                                 "2147483648",
                                 "0.5",
                                 "1,5",
                                 "1e3",
                                 "1e999",
                                 "nan(12)",
                                 "-inf",
                                 "0x1A",
                                 "1.5e-3x",
                                 "\xd9\xa1\xd9\xa2",
                                 "7\xe9",
                                 std::string(600, '9')};
    for (const std::string& form : forms) {
        SCOPED_TRACE(form);
        std::wstring wide;
        // A separate reader gives the decoded line, whose part after "=" becomes the input for the
        // wide parsers. Its leading blank stays, as the parsers skip it.
        SReader decode("v = " + form + "\n");
        const std::wstring_view line = decode.context.ReadLine();
        wide.assign(line.substr(line.find(L'=') + 1));
        // One line for each type, as a line can be read only once. The blank after "=" keeps the
        // empty form valid.
        SReader r("a = " + form + "\nb = " + form + "\nc = " + form + "\n");
        int32_t n = 0;
        ParamValue u = ParamValue::UInt32(0);
        ParamValue d = ParamValue::Double(0);
        ASSERT_EQ(r.context.ReadInt("a", n), ProjectFileError::kSuccess);
        ASSERT_EQ(r.context.ReadParam("b", u), ProjectFileError::kSuccess);
        ASSERT_EQ(r.context.ReadParam("c", d), ProjectFileError::kSuccess);
        EXPECT_EQ(n, ProjectFileContext::ParseInt32(wide));
        EXPECT_EQ(u.AsUInt(), ProjectFileContext::ParseUInt32(wide));
        // For 600 nines a double overflows just as 1e999 does, and both routes must treat it
        // alike.
        const double expected = ProjectFileContext::ParseDouble(wide);
        // NaN differs even from itself, so an equality check would fail on a correct result.
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(d.GetNumber()));
        else
            EXPECT_EQ(d.GetNumber(), expected);
    }
}
