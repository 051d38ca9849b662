// The parts of the features that need no instrument: weighted step progress,
// the meta files of backups and bundles, the bundle's dependency graph and
// the restore's planning of moves and swaps.
#include "raw_zip.h"
#include "test_support.h"

#include "kestor/features/backup.h"
#include "kestor/features/backup_meta.h"
#include "kestor/features/backup_places.h"
#include "kestor/features/bundle_contents.h"
#include "kestor/features/bundle_meta.h"
#include "kestor/features/feature_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <set>

namespace FeatureTest {
namespace {

using namespace Kestor::FileManager::Feature;
using Kestor::FileManager::SFileLocation;

// Goes through UTF-8 so that names outside ASCII compare and print the same in any locale.
std::string S(const wxString& text)
{
    return text.ToStdString(wxConvUTF8);
}

TEST(StepProgress, WeightsBecomeSharesOfTheWholeJob)
{
    CStepProgress steps;
    // The weights add up to 122, and each step's share is its weight over that sum.
    for (std::uint32_t w : {2u, 10u, 100u, 10u})
        steps.AddStep(w);
    EXPECT_DOUBLE_EQ(0.0, steps.GetTotal(0));
    // The first step is current from the start, so two calls make the third one current, the step
    // of weight 100.
    steps.NextStep();
    steps.NextStep();
    // The finished steps give 2 + 10 and half of the current one gives 50: 62 of 122 is 50.82
    // percent.
    EXPECT_NEAR(50.82, steps.GetTotal(50), 0.005);
    steps.AddStep(1000); // after the first total: not counted until Reset
    steps.NextStep();
    // The fourth step is complete here, 112 + 10 of 122. Had the late weight of 1000 counted, the
    // total would be near 11.
    EXPECT_NEAR(100.0, steps.GetTotal(100), 1e-9);
    steps.NextStep(); // past the last step counted
    EXPECT_DOUBLE_EQ(0.0, steps.GetTotal(50));
    // Reset drops the old weights and the position. The single step of weight 1 is then the whole
    // job, and its 25 percent are the total.
    steps.Reset();
    steps.AddStep(1);
    EXPECT_DOUBLE_EQ(25.0, steps.GetTotal(25));
}

std::vector<std::string> Names(const std::vector<SBundleEntry*>& entries)
{
    std::vector<std::string> names;
    for (const SBundleEntry* e : entries)
        names.push_back(S(e->name));
    return names;
}

class MetaTest : public ::testing::Test {
protected:
    // Every call overwrites the same file, so a reader has to load its text before the next call.
    wxString Write(const std::string& text)
    {
        const auto path = scratch / "meta.xml";
        WriteRawFile(path, text);
        return wxString(path.string());
    }
    VeskTest::CScratchDir scratch;
};

TEST_F(MetaTest, BackupMetaWritesItsEightAttributesInOrder)
{
    const wxString path((scratch / "meta.xml").string());
    CBackupMeta meta(path, true);
    // Starts at 1 because value 0, file_version, is left to the class, which writes it as 1. The
    // others get 10 to 70, all different, so two attributes that changed places would show in the
    // text.
    for (int i = 1; i < CBackupMeta::VALUE_COUNT; ++i)
        meta.SetValue(i, i * 10);
    ASSERT_TRUE(meta.Save());
    const std::string text = ReadRawFile(scratch / "meta.xml");
    EXPECT_NE(std::string::npos, text.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text;
    EXPECT_NE(std::string::npos,
              text.find("<backup file_version=\"1\" backup_format_version=\"10\" product_id=\"20\" "
                        "product_version=\"30\" product_build=\"40\" product_content_version=\"50\" "
                        "manager_version=\"60\" manager_build=\"70\"/>"))
        << text;
    CBackupMeta read(path, false);
    ASSERT_TRUE(read.Load());
    // PRODUCT_CONTENT_VERSION is index 5, so it comes back as 5 * 10.
    EXPECT_EQ(50, read.GetValue(CBackupMeta::PRODUCT_CONTENT_VERSION));
}

TEST_F(MetaTest, BackupMetaLoadRules)
{
    const std::string all = "file_version=\"1\" backup_format_version=\"1\" product_id=\"46\" product_version=\"100\" "
                            "product_build=\"12\" product_content_version=\"0\" manager_version=\"430\" "
                            "manager_build=\"1\"";
    // The same eight attributes in another order and with format version 2, to show that loading
    // goes by name and does not judge the format version.
    const std::string reordered = "manager_build=\"1\" product_id=\"46\" file_version=\"1\" product_version=\"100\" "
                                  "product_content_version=\"0\" product_build=\"12\" backup_format_version=\"2\" "
                                  "manager_version=\"430\"";
    struct SCase {
        std::string text;
        bool loads;
    };
    // Order, additional attributes, child elements and text do not matter. A missing attribute,
    // another root name (letter case counts), file version 2, an element that is not closed and an
    // empty file each make Load fail. The substr calls derive the bad texts from the good one:
    // cutting at " manager_build" loses the last attribute, and starting at " backup_format" lets
    // another file_version be put in front.
    const std::vector<SCase> cases = {
        {"<backup " + all + "/>", true},
        {"<backup " + reordered + "/>", true}, // format 2 loads; the restore refuses it
        {"<backup " + all + " extra=\"5\"><child/>text</backup>", true},
        {"<backup file_version=\"1\"/>", false},
        {"<Backup " + all + "/>", false},
        {"<bundle " + all + "/>", false},
        {"<backup " + all.substr(0, all.find(" manager_build")) + "/>", false},
        {"<backup file_version=\"2\"" + all.substr(all.find(" backup_format")) + "/>", false},
        {"<backup " + all, false},
        {"", false},
    };
    for (const SCase& c : cases) {
        CBackupMeta meta(Write(c.text), false);
        EXPECT_EQ(c.loads, meta.Load()) << c.text;
    }
}

TEST_F(MetaTest, BundleMetaReaderRules)
{
    const std::string root = "<bundle version=\"1\" product=\"46\" source=\"0\"";
    struct SCase {
        std::string text;
        bool loads;
    };
    // A bundle needs a product and at least one file, and nothing but file elements. Each file
    // needs a name and a depCnt that is not negative and is covered by its depN attributes: 2 with
    // dep0 alone fails, while 1 with dep0 and dep1 loads and the second is ignored. The version
    // and source values are not limited to positive numbers.
    const std::vector<SCase> cases = {
        {root + "><file name=\"a/b/c.x\" depCnt=\"0\"/></bundle>", true},
        {root + "></bundle>", false},
        {root + "><file name=\"a\" depCnt=\"0\"/><other/></bundle>", false},
        {root + "><file name=\"a\"/></bundle>", false},
        {root + "><file depCnt=\"0\"/></bundle>", false},
        {root + "><file name=\"a\" depCnt=\"2\" dep0=\"b\"/></bundle>", false},
        {root + "><file name=\"a\" depCnt=\"-1\" dep0=\"b\"/></bundle>", false},
        {root + "><file name=\"a\" depCnt=\"1\" dep0=\"b\" dep1=\"ignored\" more=\"x\"/></bundle>", true},
        {"<bundle version=\"1\" source=\"0\"><file name=\"a\" depCnt=\"0\"/></bundle>", false},
        {"<bundle version=\"0\" product=\"46\" source=\"-2\"><file name=\"a\" depCnt=\"0\"/></bundle>", true},
        {"<bundle version=\"-3\" product=\"46\" source=\"-1\"><file name=\"a\" depCnt=\"0\"/></bundle>", true},
    };
    for (const SCase& c : cases) {
        CBundleMetaReader reader(Write(c.text));
        EXPECT_EQ(c.loads, reader.Load()) << c.text;
    }
    CBundleMetaReader reader(Write(root + " content_version=\"7\"><file name=\"P/B/p.x\" depCnt=\"1\" dep0=\"S/B/s.y\"/></bundle>"));
    ASSERT_TRUE(reader.Load());
    // The text has no product_version, which is reported as -1 and is no reason to refuse the
    // file; content_version is there and is read.
    EXPECT_EQ(-1, reader.GetProductVersion());
    EXPECT_EQ(7, reader.GetContentVersion());
    ASSERT_EQ(1u, reader.GetFiles().size());
    EXPECT_EQ("S/B/s.y", S(reader.GetFiles()[0].dependencies.at(0)));
}

// Found by fuzzing: an element that lists itself among its dependencies.
TEST_F(MetaTest, ABundleFileThatUsesItself)
{
    // K/B/k has two elements. Their lists join to S/B/B/s.y, K/B/k and S/B/s.s.y, where the second
    // name is the entry itself. It stays in the list as an ordinary dependency, and building the
    // contents must still come to an end.
    CBundleMetaReader reader(Write("<bundle version=\"1\" product=\"46\" source=\"5\"><file name=\"P/B/p.x\" "
                                   "depCnt=\"2\" dep0=\"S/B/s.y\" dep1=\"K/B/k\"/><file name=\"K/B/k\" depCnt=\"2\" "
                                   "dep0=\"S/B/B/s.y\" dep1=\"K/B/k\"/><file name=\"K/B/k\" depCnt=\"1\" "
                                   "dep0=\"S/B/s.s.y\"/></bundle>"));
    ASSERT_TRUE(reader.Load());
    CBundleContents contents(reader.GetFiles(), "/tmp");
    EXPECT_EQ((std::vector<std::string>{"S/B/B/s.y", "K/B/k", "S/B/s.s.y"}),
              Names(contents.FindByName("K/B/k")->dependencies));
}

TEST_F(MetaTest, BundleMetaWriterElements)
{
    const wxString path((scratch / "meta.xml").string());
    CBundleMetaWriter writer(path);
    writer.SetVersion(1);
    writer.SetProduct(46);
    writer.SetProductVersion(100);
    writer.SetContentVersion(3);
    // A negative source is written as it is, which the reader rules above also accept.
    writer.SetSource(-1);
    // The caller gives only the list; depCnt and the numbering from dep0 follow from it, in the
    // order given.
    writer.AddFile("Program/Bank A/P.vb4p", {"Samp Lib/Bank A/S.vsmp4", "Piano/Bank A/K.vklt"});
    ASSERT_TRUE(writer.Save());
    const std::string text = ReadRawFile(scratch / "meta.xml");
    EXPECT_NE(std::string::npos, text.find("<bundle version=\"1\" product=\"46\" product_version=\"100\" "
                                           "content_version=\"3\" source=\"-1\">"))
        << text;
    EXPECT_NE(std::string::npos, text.find("  <file name=\"Program/Bank A/P.vb4p\" depCnt=\"2\" "
                                           "dep0=\"Samp Lib/Bank A/S.vsmp4\" dep1=\"Piano/Bank A/K.vklt\"/>"))
        << text;
}

TEST(BundleContents, FromMetaFiles)
{
    // A program, then the sound it uses as an element of its own with a
    // dependency of its own; the sound listed twice.
    const std::vector<SBundleMetaFile> files = {
        {"P/p1", {"K/k1", "S/s1"}},
        {"K/k1", {"S/s2", "S/s2", "S/s3"}},
        {"K/k1", {"S/s2"}},
        {"P/p2", {"S/s1"}},
    };
    CBundleContents contents(files, "/tmp/x");
    std::vector<SBundleEntry*> list;
    // Top entries are those that no other entry uses. K/k1 has an element of its own but is used
    // by P/p1, so it is not among them.
    contents.List(CBundleContents::ListTop, list);
    EXPECT_EQ((std::vector<std::string>{"P/p1", "P/p2"}), Names(list));
    // An entry that is used by another and lists dependencies itself is Inner; S/s1, which is only
    // named as a dependency, is a Leaf.
    EXPECT_EQ(SBundleEntry::Inner, contents.FindByName("K/k1")->state);
    EXPECT_EQ(SBundleEntry::Leaf, contents.FindByName("S/s1")->state);
    EXPECT_TRUE(contents.HasInnerEntries());
    // Repeats of an Inner entry's dependencies (both elements' lists joined)
    // are gone, the first ones kept in order.
    EXPECT_EQ((std::vector<std::string>{"S/s2", "S/s3"}), Names(contents.FindByName("K/k1")->dependencies));
    // List replaces what the vector held, as the exact comparison shows, so one vector serves all
    // calls. The tree puts each entry before its dependencies and repeats S/s1 under both
    // programs.
    contents.List(CBundleContents::ListTree, list);
    EXPECT_EQ((std::vector<std::string>{"P/p1", "K/k1", "S/s2", "S/s3", "S/s1", "P/p2", "S/s1"}), Names(list));
    // Every dependency after its own; shared ones once per path.
    contents.List(CBundleContents::ListDependencies, list);
    // P/p1 gives S/s2, S/s3, K/k1 and S/s1, then P/p2 gives S/s1 again. The top entries themselves
    // are left out. Read in this order, a sound is met after the samples it needs.
    EXPECT_EQ((std::vector<std::string>{"S/s2", "S/s3", "K/k1", "S/s1", "S/s1"}), Names(list));
    // Paths are the folder given to the constructor, a slash and the name, so the same name below
    // another folder finds nothing.
    EXPECT_EQ(nullptr, contents.FindByPath("/elsewhere/P/p1"));
    EXPECT_EQ(contents.FindByName("P/p1"), contents.FindByPath("/tmp/x/P/p1"));
}

TEST(BundleContents, CyclesEndEveryWalk)
{
    // B uses itself too (a file's own "meta.xml" may say anything).
    const std::vector<SBundleMetaFile> files = {{"A", {"B"}}, {"B", {"A", "C", "B", "B"}}, {"C", {"B"}}};
    // A and B use each other, C and B do too, and B also lists itself twice. Every entry is used
    // by some other, so none is a natural place to start a walk.
    CBundleContents contents(files, "/tmp/x");
    std::vector<SBundleEntry*> list;
    for (int kind : {CBundleContents::ListTree, CBundleContents::ListDependencies, CBundleContents::ListAll}) {
        contents.List(kind, list);
        // Three entries can be repeated along different paths, so the exact length is left open;
        // the bound catches a walk that goes round a cycle several times before it stops.
        EXPECT_LE(list.size(), 10u) << kind;
    }
}

TEST(BundleContents, FromASelectionAndTheInstrumentsAnswers)
{
    const SFileLocation p1(8, 0, 0), p2(8, 0, 1), k1(4, 0, 0), s1(9, 0, 0);
    // The selection names p1 twice, and it becomes one entry: the count is 2, not 3.
    CBundleContents contents(Kestor::FileManager::LocationList{p1, p2, p1}, "/tmp/x");
    EXPECT_EQ(2u, contents.GetCount());
    // The repeated s1 is kept once, which leaves k1 and s1 as the two dependencies checked below.
    contents.AddDependencies(p1, {k1, s1, s1}, false);
    contents.AddDependencies(p2, {p1}, false); // a selected file used by another
    EXPECT_EQ(2u, contents.FindByLocation(p1)->dependencies.size());
    // Being used by p2 takes p1 out of the top entries. It is a Leaf although it has dependencies,
    // because they were added with false; the call for k1 with true makes that entry Inner.
    EXPECT_EQ(SBundleEntry::Leaf, contents.FindByLocation(p1)->state);
    contents.AddDependencies(k1, {s1}, true);
    EXPECT_EQ(SBundleEntry::Inner, contents.FindByLocation(k1)->state);
    std::vector<SBundleEntry*> top;
    contents.List(CBundleContents::ListTop, top);
    ASSERT_EQ(1u, top.size());
    EXPECT_EQ(p2, top[0]->location);
    // p2 was the only way to p1, k1 and s1. Removing it must not turn p1 into a top entry again,
    // and the dependency list ends up empty as well.
    contents.RemoveTop(p2);
    contents.List(CBundleContents::ListTop, top);
    EXPECT_TRUE(top.empty());
    contents.List(CBundleContents::ListDependencies, top);
    EXPECT_TRUE(top.empty());
}

// The bank (or partition) a folder stands for, by its name: the first of
// that very name, else the only one whose name it is in other letters. A
// folder whose name two names are in other letters ("BANK B" where banks
// "Bank B" and "bank b" are) stands for neither, nor does a name that is
// none of them.
TEST(FolderOfAName, AFolderStandsForItsNameOrTheOnlyNameItIsInOtherLetters)
{
    const std::vector<wxString> names = {"Bank A", "Bank B", "bank b", "Bank D", "Same", "Same"};
    // Names are fetched by index through a callback. An index past the sixth name would throw
    // here, so a search that runs too far cannot go unnoticed.
    const auto nameOf = [&](std::uint32_t i) { return names.at(i); };
    // An exact match wins even when another name differs only in letter case, so "bank b" gives 2.
    // "Same" is there twice and gives the first, 4, while "SAME" fits both only in other letters
    // and gives -1. "bank a" fits a single name and gives 0. An empty folder name matches nothing.
    const struct {
        const char* folder;
        std::int32_t index;
    } cases[] = {
        {"Bank B", 1},  {"bank b", 2}, {"BANK D", 3},  {"bank a", 0}, {"Same", 4},
        {"BANK B", -1}, {"SAME", -1},  {"Bank C", -1}, {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.index, IndexOfFolder(static_cast<std::uint32_t>(names.size()), nameOf, c.folder))
            << "\"" << c.folder << "\"";
    // Only the names counted.
    EXPECT_EQ(-1, IndexOfFolder(3, nameOf, "BANK D"));
    // With two names counted, "bank b" at index 2 is out of sight, so "BANK B" fits "Bank B" alone
    // and gives 1; with all six it gave -1.
    EXPECT_EQ(1, IndexOfFolder(2, nameOf, "BANK B"));
}

// Runs a plan (swaps first, then moves) on a table of places; the file at
// each place afterwards.
std::map<SFileLocation, int> RunPlan(std::map<SFileLocation, int> at, const std::vector<CBackup::SMove>& swaps,
                                     const std::vector<CBackup::SMove>& moves)
{
    // A swap exchanges the files of two occupied places. One with an empty place would have to be
    // a move, so it is reported as an error.
    for (const CBackup::SMove& s : swaps) {
        const auto a = at.find(s.from), b = at.find(s.to);
        EXPECT_TRUE(a != at.end() && b != at.end());
        // EXPECT_TRUE lets the function go on, so the iterators are checked again before they are
        // used.
        if (a != at.end() && b != at.end())
            std::swap(a->second, b->second);
    }
    for (const CBackup::SMove& m : moves) {
        // The target must be free at this moment, which makes the order of moves part of the plan.
        // For files at 0 and 1 bound for 1 and 2, the move from 1 to 2 has to come first.
        EXPECT_EQ(0u, at.count(m.to)) << "a move into an occupied place";
        const auto a = at.find(m.from);
        EXPECT_TRUE(a != at.end());
        if (a == at.end())
            continue;
        // Adding an element to a std::map leaves its iterators valid, so a can still be erased
        // afterwards.
        at[m.to] = a->second;
        at.erase(a);
    }
    return at;
}

TEST(RestorePlan, EveryFileEndsWhereTheArchiveSaysWhateverCyclesTheMovesForm)
{
    // All places lie in one bank and differ by slot alone, which is enough to form any cycle or
    // chain.
    auto L = [](int slot) { return SFileLocation(9, 0, slot); };
    // Files A, B, C at 0, 1, 2; the archive lists A at 1, C at 0, B at 2.
    std::map<SFileLocation, SFileLocation> targets = {{L(0), L(1)}, {L(2), L(0)}, {L(1), L(2)}};
    std::vector<CBackup::SMove> swaps, moves;
    CBackup::PlanPlaces(targets, swaps, moves);
    // The three files form one cycle with no free place. Swapping slots 0 and 1 gives B A C, and
    // swapping 0 and 2 then gives C A B, the wanted order.
    const auto done = RunPlan({{L(0), 'A'}, {L(1), 'B'}, {L(2), 'C'}}, swaps, moves);
    EXPECT_EQ('A', done.at(L(1)));
    EXPECT_EQ('C', done.at(L(0)));
    EXPECT_EQ('B', done.at(L(2)));
    // Each swap in a cycle settles one file and the last settles two, so a cycle of three takes
    // two swaps and no move.
    EXPECT_EQ(2u, swaps.size());
    EXPECT_TRUE(moves.empty());

    // Random tables of cycles and chains that end in free places.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        // Between 2 and 13 places.
        const int places = 2 + static_cast<int>(random() % 12);
        std::vector<int> slots(static_cast<std::size_t>(places));
        std::iota(slots.begin(), slots.end(), 0);
        std::shuffle(slots.begin(), slots.end(), random);
        // From one file up to as many as there are places. With all places filled there is no free
        // one, and the table consists of cycles only.
        const int files = 1 + static_cast<int>(random() % static_cast<unsigned>(places));
        // Targets are a second shuffle of the same slots, so no two files share a source or a
        // target. A target may be free, the file's own place, or the place of another file, which
        // then has a target of its own in the plan.
        std::vector<int> targetsOf(slots.begin(), slots.end());
        std::shuffle(targetsOf.begin(), targetsOf.end(), random);
        std::map<SFileLocation, SFileLocation> plan;
        std::map<SFileLocation, int> at;
        for (int f = 0; f < files; ++f) {
            plan[L(slots[static_cast<std::size_t>(f)])] = L(targetsOf[static_cast<std::size_t>(f)]);
            at[L(slots[static_cast<std::size_t>(f)])] = f;
        }
        // Emptied for each round, so the plan that is run holds no step from the round before.
        swaps.clear();
        moves.clear();
        CBackup::PlanPlaces(plan, swaps, moves);
        // RunPlan takes the table by value, so at still holds the places before the plan and can
        // tell which file each target should have.
        const auto result = RunPlan(at, swaps, moves);
        for (const auto& [from, to] : plan)
            EXPECT_EQ(at.at(from), result.at(to)) << "round " << round;
    }
}

} // namespace
} // namespace FeatureTest
