// Naming the instrument and the project's hooks.
#include "manager_fixture.h"

#include "../project/project_fixture.h"
#include "project/file/project_file.h"
#include "project/manager/file_names.h"
#include "project/manager/instrument_naming.h"

using namespace ManagerTest;

namespace {

// Checks how a free name is found, how paths are split and joined, when an instrument takes or
// keeps a name, and which cache calls a project's changes cause. The plain helpers are called
// directly, with a list of taken names behind the lookup. The rest goes through the fixture's
// manager, where real files in the test's folders decide which names are in use. The cache tests
// first replace that manager by one that reports to a recording object, and reset it before the
// object goes out of scope.
class CTakenNames : public IGetGlobalName {
public:
    // The comparison is exact and case-sensitive, so "a" in the list does not take "A".
    bool Exists(const wxString& name) const override
    {
        for (const auto& n : taken)
            if (n == name)
                return true;
        return false;
    }
    std::vector<wxString> taken;
};

TEST(MakeUniqueNameTest, FirstFreeCandidate)
{
    CTakenNames names;
    EXPECT_EQ(MakeUniqueName(names, "A"), "A");
    names.taken = {"A"};
    EXPECT_EQ(MakeUniqueName(names, "A"), "A 2");
    // The first gap wins, not the number after the highest: 3 is free although "A 4" is taken.
    names.taken = {"A", "A 2", "A 4"};
    EXPECT_EQ(MakeUniqueName(names, "A"), "A 3");
    names.taken = {"A"};
    // With "A" and "A 2" to "A 999" all taken the search gives up, so an empty result means that
    // no name was found.
    for (int i = 2; i <= 999; ++i)
        names.taken.push_back(wxString::Format("A %d", i));
    EXPECT_EQ(MakeUniqueName(names, "A"), "");
}

TEST(FileNamesTest, PartsAndAsciiNames)
{
    using namespace ProjectNames;
    EXPECT_EQ(FolderOf("/p/Song.vsmpproj"), "/p");
    EXPECT_EQ(FolderOf("Instrument"), "");
    EXPECT_EQ(NameOf("/p/Song.x.vsmpproj"), "Song.x");
    EXPECT_EQ(ExtensionOf("/p.q/Song"), "");
    EXPECT_EQ(Join("/p/", "a"), "/p/a");
    EXPECT_EQ(MakeAsciiName(wxString::FromUTF8("\xc3\xa2\xc3\x85\xc3\xbf\xc3\x9d\xc3\x8c\xe2\x82\xac")),
              "aAyYI_");
}

TEST(FileNamesTest, AnExtensionTwiceComesOnce)
{
    // Repeats are found whatever their case and collapse into the spelling passed in, while a
    // single extension keeps its own case. Doubled extensions in a folder's name, or with no name
    // before them, stay.
    const struct {
        const char* path;
        const char* result;
    } rows[] = {
        {"/p/Copy.vsmpproj.vsmpproj", "/p/Copy.vsmpproj"},
        {"/p/Copy.VSMPPROJ.vsmpproj", "/p/Copy.vsmpproj"},
        {"/p/Copy.vsmpproj.VsmpProj", "/p/Copy.vsmpproj"},
        {"/p/Copy.vsmpproj.vsmpproj.vsmpproj", "/p/Copy.vsmpproj"},
        {"Copy.vsmpproj.vsmpproj", "Copy.vsmpproj"},
        {"/p/Copy.vsmpproj", "/p/Copy.vsmpproj"},
        {"/p/Copy.VSMPPROJ", "/p/Copy.VSMPPROJ"},
        {"/p/Copy.txt.vsmpproj", "/p/Copy.txt.vsmpproj"},
        {"/p/Copyvsmpproj.vsmpproj", "/p/Copyvsmpproj.vsmpproj"},
        {"/a.vsmpproj.vsmpproj/Copy", "/a.vsmpproj.vsmpproj/Copy"},
        {"/p/.vsmpproj.vsmpproj", "/p/.vsmpproj.vsmpproj"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ProjectNames::WithOneExtension(row.path, "vsmpproj"), row.result) << row.path;
}

class NamingTest : public ManagerTestBase {};

TEST_F(NamingTest, TheFirstMediaFileNamesANewInstrument)
{
    // A file put here from outside the manager takes the name whatever its content, unlike one the
    // manager saved here itself, as a later test shows.
    WriteFile(dir / "apptemp" / "Strings.vsmpproj", "taken");
    AddMedia(dir / "samples" / "Strings.wav");
    EXPECT_EQ(Name(), "Strings 2");
    AddMedia(dir / "samples" / "Other.wav"); // only the first one names
    EXPECT_EQ(Name(), "Strings 2");

    // In a new project the next media file is the first one again.
    manager->NewProject(1);
    // A folder without the extension takes a name too: the file holds "Strings" and this folder
    // "Strings 2", which leaves "Strings 3".
    fs::create_directories(dir / "apptemp" / "Strings 2");
    AddMedia(dir / "samples" / "Strings.wav");
    EXPECT_EQ(Name(), "Strings 3");
}

TEST_F(NamingTest, NamesThatStay)
{
    AddMedia(dir / "apptemp" / "rec.wav"); // a recording
    EXPECT_EQ(Name(), "Instrument");

    manager->NewProject(1);
    // Differs from the default name only in case, and still counts as a name of its own that media
    // must not replace.
    SetName("instrument");
    AddMedia(dir / "a.wav");
    EXPECT_EQ(Name(), "instrument");

    manager->NewProject(1);
    ASSERT_EQ(manager->SaveAsInstrumentName(), 0); // saved into the temp folder
    AddMedia(dir / "a.wav");
    EXPECT_EQ(Name(), "Instrument");
}

// A generate saves a project never saved into the temp folder: that file
// takes no name from the next project, whichever of the name checks looks.
TEST_F(NamingTest, AProjectSavedOnlyIntoTheTempFolderTakesNoName)
{
    SetName("Strings");
    ASSERT_EQ(manager->SaveAsInstrumentName(), 0);
    manager->NewProject(1);
    // If the saved temp file counted as taken, this would give "Strings 2".
    AddMedia(dir / "samples" / "Strings.wav");
    EXPECT_EQ(Name(), "Strings");

    manager->NewProject(1);
    // Only an empty name gets filled in, so it is emptied to make the second name check search
    // again.
    SetName("");
    manager->EnsureInstrumentName();
    ASSERT_EQ(Name(), "Unnamed");
    ASSERT_EQ(manager->SaveAsInstrumentName(), 0);
    manager->NewProject(1);
    SetName("");
    manager->EnsureInstrumentName();
    EXPECT_EQ(Name(), "Unnamed");
}

TEST_F(NamingTest, EnsureInstrumentName)
{
    SetName("Unnamed");
    manager->EnsureInstrumentName();
    EXPECT_EQ(Name(), "Unnamed");
    SetName("");
    manager->EnsureInstrumentName();
    EXPECT_EQ(Name(), "Unnamed");
    // The projects folder is searched as well, so the next empty name has to move on to "Unnamed
    // 2".
    WriteFile(dir / "projects" / "Unnamed.vsmpproj", "x");
    SetName("");
    manager->EnsureInstrumentName();
    EXPECT_EQ(Name(), "Unnamed 2");
}

TEST_F(NamingTest, InstrumentNamedAsProjectIsCaseSensitive)
{
    SetName("Strings");
    ui.dialogAnswers.push_back({W(dir / "projects" / "Strings.vsmpproj")});
    ASSERT_EQ(manager->SaveAsWithDialog(settings.projectFileDir, true), 0);
    EXPECT_TRUE(manager->IsInstrumentNamedAsProject());
    SetName("strings");
    EXPECT_FALSE(manager->IsInstrumentNamedAsProject());
}

TEST_F(NamingTest, ANameMadeFileSafeIsStillNamedAsItsProject)
{
    // The slash cannot stand in a file name, so the match has to be made on the file-safe form,
    // "a_b".
    SetName("a/b");
    ui.dialogAnswers.push_back({W(dir / "projects" / "a_b.vsmpproj")});
    ASSERT_EQ(manager->SaveAsWithDialog(settings.projectFileDir, true), 0);
    EXPECT_TRUE(manager->IsInstrumentNamedAsProject());
    // Saving under the instrument's name writes the project's own file unasked.
    P().SetModified(true);
    EXPECT_EQ(manager->SaveAsInstrumentName(), 0);
    // Repeated with no edit in between: it must not ask about overwriting the file just written.
    EXPECT_EQ(manager->SaveAsInstrumentName(), 0);
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_EQ(manager->GetProjectPath(), W(dir / "projects" / "a_b.vsmpproj"));
}

// Keeps ids and a count, not the objects passed in, so the records can still be compared once
// those objects are gone.
class CRecordingCaches : public IAudioCaches {
public:
    void ClearAll() override { ++cleared; }
    void RemovePitch(int strokeId) override { removed.push_back(strokeId); }
    void PrepareStroke(Project::CProject&, const Project::CStroke& s) override
    {
        prepared.push_back(s.GetGlobalId());
    }
    void PrepareThumb(const Project::CMediaFile& m) override { thumbs.push_back(m.GetId()); }
    int cleared = 0;
    std::vector<int> removed, prepared, thumbs;
};

TEST_F(NamingTest, StrokeHooksReachTheCaches)
{
    CRecordingCaches caches;
    // Assigning alone would build the new manager while the old one still lives.
    manager.reset();
    manager = std::make_unique<CProjectManager>(&view, &ui, &settings, &caches);
    const int media = AddMedia(dir / "a.wav");
    const int stroke = P().CreateStroke(media, 1.0f, 60, 0, 0, 1000, 0, 1000, false, 0, 100, true, 0, false);
    ASSERT_GT(stroke, 0);
    EXPECT_EQ(caches.prepared, std::vector<int>{stroke});
    P().RemoveStroke(stroke, 0);
    EXPECT_EQ(caches.removed, std::vector<int>{stroke});
    // Clears made while setting up are not fixed here, so only the increase counts: one for the
    // new project, one more for the manager's end.
    const int before = caches.cleared;
    manager->NewProject(1);
    EXPECT_EQ(caches.cleared, before + 1);
    manager.reset();
    EXPECT_EQ(caches.cleared, before + 2);
}

} // namespace

namespace {

TEST_F(NamingTest, OpeningPreparesThumbnailsAndStrokesWithProgress)
{
    CRecordingCaches caches;
    manager.reset();
    manager = std::make_unique<CProjectManager>(&view, &ui, &settings, &caches);
    const fs::path file = dir / "projects" / "Cached.vsmpproj";
    {
        // Built and saved without the manager, so the caches hear of these objects only through
        // the open.
        Project::CProject p(W(file));
        WriteFile(dir / "a.wav", "a");
        WriteFile(dir / "b.wav", "b");
        auto* a = ProjectTest::AddMedia(p, W(dir.Path() / "a.wav").wc_str());
        auto* b = ProjectTest::AddMedia(p, W(dir.Path() / "b.wav").wc_str());
        ProjectTest::AddZone(p, 60, 2, a->GetId());
        ProjectTest::AddZone(p, 72, 1, b->GetId());
        ProjectTest::AddZone(p, 84, 1, 99); // a stroke of no known media file
        ASSERT_EQ(Project::SaveProjectFile(p, W(file)), Project::ProjectFileError::kSuccess);
    }
    const int cleared = caches.cleared;
    ASSERT_EQ(manager->Open(W(file)), 0);
    EXPECT_EQ(caches.cleared, cleared + 1);
    EXPECT_EQ(caches.thumbs, (std::vector<int>{1, 2}));
    // The zones hold 2 + 1 + 1 = 4 strokes; the one that names media file 99 is not prepared.
    EXPECT_EQ(caches.prepared.size(), 3u);
    ASSERT_FALSE(ui.progress.empty());
    EXPECT_EQ(ui.progress.front(), 0);
    // Progress may repeat a value but must not fall; only its first and last values are fixed.
    for (size_t i = 1; i < ui.progress.size(); ++i)
        EXPECT_LE(ui.progress[i - 1], ui.progress[i]);
    EXPECT_EQ(ui.progress.back(), 94);
    manager.reset(); // before the caches go
}

} // namespace
