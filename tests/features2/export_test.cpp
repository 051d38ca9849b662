// The sound-list export through the protocol manager's feature handler,
// against a simulated Brom 4 whose banks and files carry names with commas,
// quotes, markup characters, line breaks and letters beyond ASCII: the files
// are compared with what they must hold, read back with Python's csv module
// and parsed as XML.
#include "features2_fixture.h"
#include "raw_zip.h"

#include "kestor/features/export.h"
#include "kestor/filemanager/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"

#include <gtest/gtest.h>

#include <wx/datetime.h>

#include <filesystem>

namespace Feature2Test {
namespace {

using FeatureTest::ReadRawFile;
using PmTest::Str;

// Fixture for the list exports. SetUp builds an instrument whose names and gaps strain the
// escaping, ExportAs runs one export through the real feature, and the remaining helpers find the
// resulting files in `folder` and hand them to Python. The expected texts further down depend on
// exactly the names set here, so a change to one needs a change to the other.
class ExportTest : public CFeature2Test {
protected:
    void SetUp() override
    {
        VeskSim::SInstrumentSpec spec;
        spec.productId = 46;
        // The callback fills the flash as part of connecting, so that RefreshAll below already
        // reads the altered names and the gaps.
        instrument = Connect(spec, [](VeskSim::SInstrument& i, VeskSim::CSimDevice&) {
            VeskSim::SPopulateSpec content;
            content.filesPerPartition = 2;
            VeskSim::Populate(*i.flash, 46, content);
            auto& partitions = i.flash->Partitions();
            const auto index = [&](const char* name) {
                return static_cast<std::size_t>(VeskSim::FindSimPartition(*i.flash, name));
            };
            VeskSim::SSimPartition& program = partitions[index("Program")];
            program.banks[0].name = "Bank \"A\", <1> & 'x'";
            program.files.at({0, 0}).name = "Lead, \"Big\"; <b>&amp;";
            program.files.at({0, 1}).name = "Two\nLines";
            VeskSim::SSimPartition& piano = partitions[index("Piano")];
            // One byte, 0xFC, stands for the u-umlaut here, while the lists are expected to hold
            // the two UTF-8 bytes C3 BC. The escape ends before the "g" because that is no hex
            // digit.
            piano.files.at({0, 0}).name = "Fl\xfcgel";
            // A program's dependency carries its own copy of the piano's name, so every dependency
            // on piano 0:0 is renamed along with it.
            for (auto& [at, f] : program.files)
                for (VeskSim::SSimDep& d : f.deps)
                    if (d.partition == static_cast<std::int32_t>(index("Piano")) && d.bank == 0 && d.location == 0)
                        d.name = piano.files.at({0, 0}).name;
            // The second program's sample is gone; the organ presets too.
            partitions[index("Samp Lib")].files.erase({0, 1});
            // Only the files go; the partition itself stays, which gives the case of a list with
            // nothing but its header.
            partitions[index("Organ Preset")].files.clear();
        });
        manager->RefreshAll();
        Settle();
        folder = scratch / "lists";
        std::filesystem::create_directories(folder);
        dialogs.folder = wxString(folder.string());
        // ListPath and the expected file names rely on this form, year-month-day with dashes,
        // being the one the export puts into its names.
        date = Str(wxDateTime::Now().Format("%Y-%m-%d"));
    }

    std::filesystem::path ListPath(const std::string& partition, const char* extension)
    {
        return folder / ("Vesk Brom 4 " + partition + " " + date + "." + extension);
    }
    std::vector<std::string> Listed()
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no specified order; sorting makes the names comparable with a
        // fixed list and keeps the order of files given to Python stable.
        std::sort(names.begin(), names.end());
        return names;
    }
    void ExportAs(CExport::EFormat format)
    {
        auto* feature = dynamic_cast<CExport*>(manager->GetFeatureHandler().GetFeature(FEATURE_EXPORT));
        // A fatal assertion leaves only this helper, not the test that called it; it is here to
        // keep the null pointer from being used.
        ASSERT_NE(nullptr, feature);
        feature->Export(format);
        Settle();
    }
    // Runs a Python script over the files; its output.
    std::string Python(const std::string& script, const std::vector<std::filesystem::path>& files)
    {
        const std::filesystem::path path = scratch / "check.py";
        FeatureTest::WriteRawFile(path, script);
        // The quotes keep a path with spaces, such as that of the "Samp Lib" list, a single
        // argument for the shell.
        std::string command = "python3 '" + path.string() + "'";
        for (const auto& f : files)
            command += " '" + f.string() + "'";
        int status = 0;
        // Error output is merged in, so a Python traceback shows up in the failure message. An
        // assert that fails in the script ends it with a nonzero status, which fails the test on
        // the next line.
        const std::string out = FeatureTest::RunCommand(command + " 2>&1", &status);
        EXPECT_EQ(0, status) << out;
        return out;
    }
    std::vector<std::filesystem::path> AllLists(const char* extension)
    {
        std::vector<std::filesystem::path> files;
        // `extension` is passed without its dot, whereas path::extension() returns it with one,
        // hence the dot added for the comparison.
        for (const std::string& name : Listed())
            if (std::filesystem::path(name).extension() == std::string(".") + extension)
                files.push_back(folder / name);
        return files;
    }

    VeskSim::SInstrument instrument;
    std::filesystem::path folder;
    std::string date;
};

// Every field is quoted and followed by a semicolon, the last one too; quotes within a field are
// doubled and a line break stays as it is. The second program's sample lay at 0:1 and was erased
// in SetUp, so its cell reads "1:2 is empty", counted from one, and the last column warns of 1
// missing file.
const char* const PROGRAM_CSV =
    "\"Partition\";\"Bank\";\"Location\";\"Name\";\"Category\";\"Version\";\"Piano Piano A\";\"Samp Lib Synth A\";"
    "\"Piano Piano B\";\"Samp Lib Synth B\";\"Samp Lib Synth C\";\"Info\";\n"
    "\"Program\";\"Bank \"\"A\"\", <1> & 'x'\";\"11\";\"Lead, \"\"Big\"\"; <b>&amp;\";\"Tuned Perc\";\"1.00\";"
    "\"Fl\xc3\xbcgel\";\"Sample 1\";\"\";\"\";\"\";\"\";\n"
    "\"Program\";\"Bank \"\"A\"\", <1> & 'x'\";\"12\";\"Two\nLines\";\"Tuned Perc\";\"1.00\";\"Piano 2\";"
    "\"Not found: (1:2 is empty)\";\"\";\"\";\"\";\"WARNING: program is missing 1 pianos/samples\";\n";

// Every partition of sounds and programs gets one file (one without files
// only the header), the partitions the model keeps to itself none; the
// program partition's list holds every field, escaped for its format, in
// UTF-8, and Python's csv module reads the fields back as they were.
TEST_F(ExportTest, CsvListsOfEveryPartitionWithAwkwardNames)
{
    ExportAs(CExport::FORMAT_CSV);
    EXPECT_EQ("Sound lists exported successfully", LastStatus()) << Errors();
    // Sorted by bytes, "Piano 2..." comes before "Piano Preset" because a digit sorts before a
    // letter.
    EXPECT_EQ((std::vector<std::string>{"Vesk Brom 4 Organ Preset " + date + ".csv",
                                        "Vesk Brom 4 Piano " + date + ".csv",
                                        "Vesk Brom 4 Piano Preset " + date + ".csv",
                                        "Vesk Brom 4 Program " + date + ".csv",
                                        "Vesk Brom 4 Samp Lib " + date + ".csv",
                                        "Vesk Brom 4 Synth Preset " + date + ".csv"}),
              Listed());
    EXPECT_EQ(PROGRAM_CSV, ReadRawFile(ListPath("Program", "csv")));
    EXPECT_EQ("\"Partition\";\"Bank\";\"Location\";\"Name\";\"Category\";\"Version\";\"Info\";\n",
              ReadRawFile(ListPath("Organ Preset", "csv")));
    EXPECT_NE(std::string::npos, ReadRawFile(ListPath("Piano", "csv")).find("\"Used by 2 program/piano presets\""));
    // The comparisons above need no Python and have run by now; only the reading back is skipped.
    if (!FeatureTest::HasPython())
        GTEST_SKIP() << "python3 is not installed";
    // The semicolon that ends each line gives every row an empty 13th field after the 12 columns,
    // which the first assert checks. The slices pick bank, location and name (1 to 3), the first
    // piano (6) and the info (11).
    const std::string out = Python("import csv, sys\n"
                                   "for name in sys.argv[1:]:\n"
                                   "    with open(name, encoding='utf-8', newline='') as f:\n"
                                   "        rows = list(csv.reader(f, delimiter=';'))\n"
                                   "    assert all(r[-1] == '' for r in rows), rows\n"
                                   "    assert all(len(r) == len(rows[0]) for r in rows), rows\n"
                                   "    print(len(rows))\n"
                                   "    if 'Program' in name:\n"
                                   "        for r in rows[1:]:\n"
                                   "            print(repr(r[1:4] + r[6:7] + r[11:12]))\n",
                                   {ListPath("Program", "csv"), ListPath("Organ Preset", "csv")});
    // Three rows for the programs, the header and two files, then one row for the emptied organ
    // presets. Python's repr writes the line break as \n and escapes the single quotes, since the
    // text holds both kinds.
    EXPECT_EQ("3\n"
              "['Bank \"A\", <1> & \\'x\\'', '11', 'Lead, \"Big\"; <b>&amp;', 'Fl\xc3\xbcgel', '']\n"
              "['Bank \"A\", <1> & \\'x\\'', '12', 'Two\\nLines', 'Piano 2', 'WARNING: program is missing 1 pianos/samples']\n"
              "1\n",
              out);
    // Nothing is printed here; the check is the exit status, which Python() tests, for each of the
    // CSV lists.
    Python("import csv, sys\nfor name in sys.argv[1:]:\n    list(csv.reader(open(name, encoding='utf-8', newline=''), "
           "delimiter=';'))\n",
           AllLists("csv"));
}

// The HTML lists are well-formed XML whose cells read back as the fields were.
TEST_F(ExportTest, HtmlListsAreWellFormed)
{
    ExportAs(CExport::FORMAT_HTML);
    EXPECT_EQ("Sound lists exported successfully", LastStatus()) << Errors();
    ASSERT_EQ(6u, AllLists("html").size());
    const std::string program = ReadRawFile(ListPath("Program", "html"));
    EXPECT_EQ(0u, program.find("<html>\n<meta charset=\"utf-8\"/>\n<style>\n")) << program;
    EXPECT_NE(std::string::npos, program.find("<tr>\n<th>Partition</th>\n<th>Bank</th>\n")) << program;
    // The name itself contains "&amp;", so its ampersand is escaped once more to "&amp;amp;" and
    // reads back as the original text.
    EXPECT_NE(std::string::npos,
              program.find("<td class=\"odd\">Lead, &quot;Big&quot;; &lt;b&gt;&amp;amp;</td>\n")) << program;
    EXPECT_NE(std::string::npos, program.find("<td>Two\nLines</td>\n")) << "the second data row has no class";
    if (!FeatureTest::HasPython())
        GTEST_SKIP() << "python3 is not installed";
    // Each list must parse, but only the program list is printed. Line breaks between the cells
    // are text nodes, which the ELEMENT_NODE filter drops. An unescaped <b> would become a child
    // element and the cell text would no longer match.
    const std::string out = Python("import sys, xml.dom.minidom as m\n"
                                   "for name in sys.argv[1:]:\n"
                                   "    d = m.parse(name)\n"
                                   "    rows = d.getElementsByTagName('tr')\n"
                                   "    if 'Program' in name:\n"
                                   "        for r in rows:\n"
                                   "            cells = [c for c in r.childNodes if c.nodeType == c.ELEMENT_NODE]\n"
                                   "            print(repr([c.tagName + ':' + ''.join(t.data for t in c.childNodes) "
                                   "for c in cells[1:4]]))\n",
                                   AllLists("html"));
    EXPECT_EQ("['th:Bank', 'th:Location', 'th:Name']\n"
              "['td:Bank \"A\", <1> & \\'x\\'', 'td:11', 'td:Lead, \"Big\"; <b>&amp;']\n"
              "['td:Bank \"A\", <1> & \\'x\\'', 'td:12', 'td:Two\\nLines']\n",
              out);
}

// Existing lists: No for each writes nothing and still ends well; Cancel
// stops at once; a folder that takes no file reports every list it lost.
TEST_F(ExportTest, ExistingFilesAndFailures)
{
    ExportAs(CExport::FORMAT_HTML);
    const std::string before = ReadRawFile(ListPath("Program", "html"));
    // A marker in place of the real list shows later whether the export touched this file.
    FeatureTest::WriteRawFile(ListPath("Program", "html"), "mine");
    // One answer for each of the six lists, as each now exists and raises its own question.
    dialogs.answers.assign(6, wxID_NO);
    ExportAs(CExport::FORMAT_HTML);
    EXPECT_EQ(6u, dialogs.boxes.size());
    EXPECT_EQ("[Export Sound Lists] File " + ListPath("Organ Preset", "html").string() +
                  " does already exist. Do you wish to overwrite it?",
              dialogs.boxes.front());
    EXPECT_EQ("mine", ReadRawFile(ListPath("Program", "html")));
    EXPECT_EQ("Sound lists exported successfully", LastStatus());

    dialogs.boxes.clear();
    // Yes covers the first list, the organ presets; Cancel at the second question ends the run, so
    // no third box appears and the program list keeps its marker.
    dialogs.answers = {wxID_YES, wxID_CANCEL};
    ExportAs(CExport::FORMAT_HTML);
    EXPECT_EQ(2u, dialogs.boxes.size());
    EXPECT_EQ("Sound list export cancelled.", LastStatus());
    EXPECT_EQ("mine", ReadRawFile(ListPath("Program", "html")));

    dialogs.answers.assign(6, wxID_YES);
    ExportAs(CExport::FORMAT_HTML);
    // Equal to the first export byte for byte: the marker was replaced, not appended to.
    EXPECT_EQ(before, ReadRawFile(ListPath("Program", "html")));

    // A list whose place a folder takes cannot be written: the box names it,
    // the other lists are written and the folder stays.
    std::filesystem::remove(ListPath("Program", "csv"));
    // A directory under the list's exact name makes opening it for writing fail without any change
    // to access rights.
    std::filesystem::create_directories(ListPath("Program", "csv"));
    ExportAs(CExport::FORMAT_CSV);
    EXPECT_EQ("Sound list export failed.", LastStatus());
    ASSERT_FALSE(progress.errors.empty());
    EXPECT_EQ("[Sound List Export Failed] Unable to export sound lists:\n\n" + ListPath("Program", "csv").string() +
                  ": Unable to write to stream\n\nMake sure you close any application that might use these files, "
                  "and try again.",
              progress.errors.back());
    EXPECT_TRUE(std::filesystem::is_directory(ListPath("Program", "csv")));
    EXPECT_TRUE(std::filesystem::is_regular_file(ListPath("Piano", "csv")));
}

// The escaping and naming functions on their own, with no instrument. In the path case the four
// characters "/../" each become an underscore, so "/../x" turns into "____x".
TEST(ExportFormats, CellsAndPaths)
{
    // Only the quotes around c are doubled; semicolon, comma and line break need no more than the
    // enclosing quotes.
    EXPECT_EQ("\"a;b,\"\"c\"\"\n\"", Export::CExportCSV::Quote("a;b,\"c\"\n"));
    EXPECT_EQ("&lt;i&gt; &amp; &quot;x&quot; &#39;y&#39;", Export::CExportHTML::Escape("<i> & \"x\" 'y'"));
    // A partition name from the instrument never leaves the folder.
    EXPECT_EQ("/out/Model ____x 2025-01-01.html", Str(CExport::MakePath("/out", "Model", "/../x", "2025-01-01", "html")));
    // Code 2 gives the text that the failed export above shows after the path; 7 stands for a code
    // without a text of its own.
    EXPECT_EQ("Unable to write to stream", Str(Export::GetResultText(2)));
    EXPECT_EQ("Unknown error", Str(Export::GetResultText(7)));
}

} // namespace
} // namespace Feature2Test
