/*
 * Checks two clean-up mechanisms, the second against the real file system: objects that register
 * themselves for a run of exit hooks, and temporary folders that go with their owner or, when
 * kept, with those hooks. The folder tests copy the path while the owner lives, act on the owner,
 * and then look at the disk itself. The hook list is static, so a test that runs it also runs
 * whatever else is registered at that moment.
 */
#include "kestor/base/app_exit.h"
#include "kestor/base/file_system.h"
#include "kestor/base/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;
using Kestor::FileSystem::CTempFolder;

namespace {

fs::path P(const wxString& s)
{
    return fs::path(s.ToStdString());
}

void Fill(const fs::path& folder)
{
    fs::create_directories(folder / "sub");
    std::ofstream(folder / "a.wav") << "x";
    std::ofstream(folder / "sub" / "b.wav") << "x";
}

// Hooks that share one log show their call order by the order of the ids in it. The log is
// borrowed and must outlive the hooks.
class CRecordingHook : public Kestor::CAppExit {
public:
    CRecordingHook(std::vector<int>* log, int id) : m_log(log), m_id(id) {}
    void OnExit() override { m_log->push_back(m_id); }

private:
    std::vector<int>* m_log;
    int m_id;
};

} // namespace

TEST(AppExit, HooksRunOnceInRegistrationOrder)
{
    Kestor::CAppExit::RunExitHooks(); // start from an empty list
    std::vector<int> log;
    {
        CRecordingHook a(&log, 1), b(&log, 2), c(&log, 3);
        CRecordingHook* gone = new CRecordingHook(&log, 99);
        delete gone; // a destroyed hook leaves the list
        EXPECT_EQ(3, Kestor::CAppExit::GetHookCount());
        Kestor::CAppExit::RunExitHooks();
        EXPECT_EQ((std::vector<int>{1, 2, 3}), log);
        // All three objects still exist, so the unchanged log shows that a run uses up the
        // registrations.
        Kestor::CAppExit::RunExitHooks();
        EXPECT_EQ(3u, log.size());
    }
    EXPECT_EQ(0, Kestor::CAppExit::GetHookCount());
}

TEST(TempFolder, UniqueFoldersInsideTempGoneWithOwner)
{
    fs::path first, second;
    {
        CTempFolder a, b;
        first = P(a.GetPath());
        second = P(b.GetPath());
        EXPECT_NE(first, second);
        EXPECT_TRUE(fs::is_directory(first));
        EXPECT_TRUE(Kestor::FileSystem::IsInTempFolder(a.GetPath()));
        EXPECT_FALSE(a.GetPath().EndsWith("/"));
        // An exact comparison: a single permission bit for group or others fails it.
        EXPECT_EQ(fs::perms::owner_all, fs::status(first).permissions());
        // A file and a filled subfolder make the owner's clean-up delete recursively; an empty
        // folder would not test that.
        Fill(first);
    }
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
}

TEST(TempFolder, RecreateEmptiesAndDeleteNeverTouchesForeignFolders)
{
    CTempFolder t;
    const fs::path path = P(t.GetPath());
    Fill(path);
    EXPECT_EQ(0, t.Recreate());
    EXPECT_EQ(path, P(t.GetPath()));
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_TRUE(fs::is_empty(path));

    // Someone else takes the name after we removed ours: Create moves on to a
    // new name and the foreign folder is never deleted.
    EXPECT_EQ(0, t.Delete());
    EXPECT_FALSE(fs::exists(path));
    fs::create_directory(path);
    std::ofstream(path / "theirs.txt") << "x";
    EXPECT_EQ(0, t.Create());
    EXPECT_NE(path, P(t.GetPath()));
    EXPECT_EQ(0, t.Delete());
    EXPECT_TRUE(fs::exists(path / "theirs.txt"));
    // The owner leaves this folder alone, so the test has to remove it.
    fs::remove_all(path);
}

TEST(TempFolder, KeptFoldersSurviveOwnerAndGoAtExit)
{
    fs::path a, b, gone;
    {
        CTempFolder k1(CTempFolder::KEEP_UNTIL_EXIT), k2(CTempFolder::KEEP_UNTIL_EXIT),
            k3(CTempFolder::KEEP_UNTIL_EXIT);
        a = P(k1.GetPath());
        b = P(k2.GetPath());
        gone = P(k3.GetPath());
        Fill(a);
    }
    EXPECT_TRUE(fs::is_directory(a));
    EXPECT_TRUE(fs::is_directory(b));
    fs::remove_all(gone); // removed by someone else: skipped quietly
    Kestor::CAppExit::RunExitHooks();
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
}
