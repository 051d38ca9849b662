/*
 * Checks the two conversions between a full media path and the text kept for it in a project file.
 * Tables of made-up paths run MediaPathToFile and MediaPathFromFile apart from each other. A
 * scratch folder then supplies real files for names where a backslash can be read two ways, and
 * one such file goes through a save and a load of a whole project.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "file_test_support.h"
#include "project/file/media_paths.h"
#include "project/file/project_file.h"
#include "project/media_file.h"
#include "project_fixtures.h"
#include "test_support.h"

using namespace Project;
using namespace ProjectFileTest;

TEST(ProjectFileMediaPaths, WrittenRelativeToTheProjectFolder)
{
    struct SCase {
        const wchar_t* full;
        const wchar_t* folder;
        const wchar_t* stored;
    };
    // Dot segments are resolved before the folder is taken off, and a slash at the end of the
    // folder changes nothing. From /p/q, /shared/pad.aif has to climb two levels, hence
    // ../../shared/pad.aif. A path that is already relative, or empty, is stored as it is.
    const SCase cases[] = {
        {L"/p/Media/kick.wav", L"/p", L"Media/kick.wav"},
        {L"/p/Media/kick.wav", L"/p/", L"Media/kick.wav"},
        {L"/p/kick.wav", L"/p", L"kick.wav"},
        {L"/shared/pad.aif", L"/p/q", L"../../shared/pad.aif"},
        {L"/p/./Media/../Media/a=b.wav", L"/p", L"Media/a=b.wav"},
        {L"relative/x.wav", L"/p", L"relative/x.wav"},
        {L"", L"/p", L""},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(MediaPathToFile(c.full, c.folder), wxString(c.stored)) << wxString(c.full);
}

TEST(ProjectFileMediaPaths, ReadAgainstTheProjectFolder)
{
    struct SCase {
        const wchar_t* stored;
        const wchar_t* folder;
        const wchar_t* full;
    };
    // An absolute stored path ignores the folder, and climbing stops at the root, so four steps up
    // from /p still give /x.wav. The backslash rows rely on no file of that literal name existing
    // below /p.
    const SCase cases[] = {
        {L"Media/kick.wav", L"/p", L"/p/Media/kick.wav"},
        {L"Media\\kick.wav", L"/p", L"/p/Media/kick.wav"},
        {L"..\\shared\\pad.aif", L"/p/q", L"/p/shared/pad.aif"},
        {L"./a/../b.wav", L"/p", L"/p/b.wav"},
        {L"/abs/c.wav", L"/p", L"/abs/c.wav"},
        {L"../../../../x.wav", L"/p", L"/x.wav"},
        {L"", L"/p", L""},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(MediaPathFromFile(c.stored, c.folder), wxString(c.full)) << wxString(c.stored);
}

// A backslash is a separator in paths written on Windows but part of a file
// name on Linux: the file that exists decides.
TEST(ProjectFileMediaPaths, BackslashesOfAnExistingFileNameAreKept)
{
    VeskTest::CScratchDir dir;
    const wxString folder = Wx(dir.Path());
    // WriteFileBytes opens a plain stream, which creates no folders, so both must exist before the
    // files are written.
    std::filesystem::create_directories(dir / "Media");
    std::filesystem::create_directories(dir / "x");
    for (const char* name : {"Media/kick.wav", "Media/we\\ird.wav", "x/y.wav", "x\\y.wav"})
        WriteFileBytes(dir / name, "RIFF");
    struct SCase {
        const wchar_t* stored;
        const char* full; // below the folder
    } cases[] = {
        {L"Media/we\\ird.wav", "Media/we\\ird.wav"}, // a Linux name with a backslash
        {L"Media\\kick.wav", "Media/kick.wav"},      // a Windows path
        {L"x\\y.wav", "x\\y.wav"},                   // both exist: the name as stored
        {L"Media\\gone.wav", "Media/gone.wav"},      // neither: a Windows path
        {L"Media/./we\\ird.wav", "Media/we\\ird.wav"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(MediaPathFromFile(c.stored, folder).utf8_string(), (dir / c.full).string()) << c.full;

    // A project keeps such a media file through a save and a load.
    SFixedIdentity identity;
    const std::filesystem::path path = dir / "p.vsmpproj";
    auto project = NewProject(path);
    auto media = std::make_unique<CMediaFile>(Wx(dir / "Media/we\\ird.wav"), 44100);
    // The id is set before the move, because media is null once the project has adopted the
    // object.
    media->SetId(project->NewMediaId());
    project->AdoptMedia(std::move(media));
    ASSERT_EQ(SaveProjectFile(*project, Wx(path)), ProjectFileError::kSuccess);
    ProjectFileError error = ProjectFileError::kSuccess;
    const std::unique_ptr<CProject> loaded = LoadProjectFile(Wx(path), error);
    // Stops here on a failed load, since the lines below go through the loaded pointer.
    ASSERT_EQ(error, ProjectFileError::kSuccess);
    ASSERT_EQ(loaded->GetMediaFiles().size(), 1u);
    EXPECT_EQ(loaded->GetMediaFiles()[0]->GetFullName().utf8_string(), (dir / "Media/we\\ird.wav").string());
}
