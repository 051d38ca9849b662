// The recent projects on a scratch configuration file: newest first, at most
// ten, never twice the same file, never a file that is gone, written only
// when asked.
#include "main_test_support.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/filehistory.h>
#include <wx/menu.h>

#include <filesystem>
#include <fstream>

#include "file_history.h"

namespace {

namespace fs = std::filesystem;

class FileHistory : public ::testing::Test {
protected:
    void SetUp() override
    {
        configPath = scratch / "history.conf";
        config = new wxFileConfig("Vesk Sample Editor", wxEmptyString, wxString::FromUTF8(configPath.string()),
                                  wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
        home = std::make_unique<MainTest::CScratchHome>(scratch.Path(), config);
    }
    void TearDown() override
    {
        CFileHistory::Destroy();
        home.reset();
    }
    wxString Make(const std::string& name)
    {
        const fs::path path = scratch / name;
        std::ofstream(path) << "project";
        return wxString::FromUTF8(path.string());
    }
    wxString Stored(int slot) { return config->Read(wxString::Format("/FileHistory/file%d", slot), ""); }

    VeskTest::CScratchDir scratch;
    fs::path configPath;
    wxFileConfig* config = nullptr;
    std::unique_ptr<MainTest::CScratchHome> home;
};

TEST_F(FileHistory, LoadingDropsDuplicatesAndMissingFiles)
{
    const wxString a = Make("A.vsmpproj");
    const wxString b = Make("B.vsmpproj");
    config->Write("/FileHistory/file1", a);
    config->Write("/FileHistory/file2", wxString::FromUTF8((scratch / "gone.vsmpproj").string()));
    config->Write("/FileHistory/file3", wxString::FromUTF8((scratch / "sub" / ".." / "A.vsmpproj").string()));
    config->Write("/FileHistory/file4", b);
    config->Write("/FileHistory/file5", a);
    CFileHistory* history = CFileHistory::Create(CFileHistory::kMaxFiles);
    ASSERT_EQ(history, CFileHistory::Get());
    ASSERT_EQ(history->GetCount(), 2u);
    EXPECT_EQ(history->GetHistoryFile(0), a);
    EXPECT_EQ(history->GetHistoryFile(1), b);
    EXPECT_EQ(history->GetBaseId(), wxID_FILE1);
    EXPECT_EQ(history->GetMenu()->GetMenuItemCount(), 2u);
    // Nothing is written until the list is saved.
    EXPECT_EQ(Stored(2), (scratch / "gone.vsmpproj").string());
    history->Save();
    EXPECT_EQ(Stored(1), a);
    EXPECT_EQ(Stored(2), b);
    EXPECT_EQ(Stored(3), "");
}

TEST_F(FileHistory, AddingMovesToTheTopAndKeepsTen)
{
    CFileHistory* history = CFileHistory::Create(CFileHistory::kMaxFiles);
    std::vector<wxString> paths;
    for (int i = 0; i < 11; ++i)
        paths.push_back(Make("P" + std::to_string(i) + ".vsmpproj"));
    for (const wxString& path : paths)
        history->AddFileToHistory(path);
    ASSERT_EQ(history->GetCount(), 10u);
    EXPECT_EQ(history->GetHistoryFile(0), paths[10]);
    EXPECT_EQ(history->GetHistoryFile(9), paths[1]); // the oldest dropped
    // The same file again, written another way, moves to the top.
    history->AddFileToHistory(wxString::FromUTF8((scratch / "x" / ".." / "P5.vsmpproj").string()));
    EXPECT_EQ(history->GetCount(), 10u);
    EXPECT_EQ(history->GetHistoryFile(0), paths[5]);
    // An empty path is never added.
    history->AddFileToHistory("");
    EXPECT_EQ(history->GetHistoryFile(0), paths[5]);
    // A file that went is dropped at the next refresh; the menu follows.
    fs::remove(std::string(paths[7].utf8_str()));
    history->Refresh();
    EXPECT_EQ(history->GetCount(), 9u);
    EXPECT_EQ(history->GetMenu()->GetMenuItemCount(), 9u);
    history->Remove(0);
    EXPECT_EQ(history->GetHistoryFile(0), paths[10]);
    history->Remove(42); // out of range: nothing
    EXPECT_EQ(history->GetCount(), 8u);
    // Another menu shows the same entries.
    wxMenu other;
    history->UseMenu(&other);
    EXPECT_EQ(other.GetMenuItemCount(), 8u);
    history->AddFileToHistory(paths[0]);
    EXPECT_EQ(other.GetMenuItemCount(), 9u);
    CFileHistory::Destroy();
    EXPECT_EQ(CFileHistory::Get(), nullptr);
}

// Every entry reads alike: its number and its file's name, and where
// entries share a name, as much of the end of the folder as tells it apart
// from the others of that name (all of it when nothing less does).
TEST(FileHistoryLabels, EveryEntryReadsAlikeAndRepeatedNamesShowTheirFolder)
{
    struct SCase {
        std::vector<wxString> paths;
        std::vector<wxString> labels;
    };
    const SCase cases[] = {
        {{"/home/u/Documents/P/Piano.vsmpproj", "/media/usb/Strings.vsmpproj"},
         {"&1 Piano.vsmpproj", "&2 Strings.vsmpproj"}},
        {{"/m/Old/Piano.vsmpproj", "/m/Strings.vsmpproj", "/m/New/Piano.vsmpproj"},
         {"&1 Old/Piano.vsmpproj", "&2 Strings.vsmpproj", "&3 New/Piano.vsmpproj"}},
        {{"/m/a/x/P.vsmpproj", "/m/b/x/P.vsmpproj", "/m/a/y/P.vsmpproj"},
         {"&1 a/x/P.vsmpproj", "&2 b/x/P.vsmpproj", "&3 y/P.vsmpproj"}},
        {{"/a/x/P.vsmpproj", "/b/x/P.vsmpproj"}, {"&1 /a/x/P.vsmpproj", "&2 /b/x/P.vsmpproj"}},
        {{"/Songs/P.vsmpproj", "/y/Songs/P.vsmpproj"}, {"&1 /Songs/P.vsmpproj", "&2 /y/Songs/P.vsmpproj"}},
        {{"/P.vsmpproj", "/y/P.vsmpproj"}, {"&1 /P.vsmpproj", "&2 /y/P.vsmpproj"}},
        // Names compare exactly, as the file system does.
        {{"/a/P.vsmpproj", "/b/p.vsmpproj"}, {"&1 P.vsmpproj", "&2 p.vsmpproj"}},
        // An ampersand is no mnemonic.
        {{"/m/a/Rock & Roll/R&B.vsmpproj", "/m/b/Rock & Roll/R&B.vsmpproj"},
         {"&1 a/Rock && Roll/R&&B.vsmpproj", "&2 b/Rock && Roll/R&&B.vsmpproj"}},
        {{}, {}},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CFileHistory::MakeLabels(c.paths), c.labels) << (c.paths.empty() ? wxString() : c.paths[0]);
    // The tenth entry.
    std::vector<wxString> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back(wxString::Format("/p/%d.vsmpproj", i));
    EXPECT_EQ(CFileHistory::MakeLabels(ten).back(), "&10 9.vsmpproj");
}

// The menus the list fills carry those labels, and each item's help text
// is its full path, whatever changed the list.
TEST_F(FileHistory, MenuItemsCarryTheLabelsAndTheFullPaths)
{
    fs::create_directories(scratch / "Old");
    fs::create_directories(scratch / "New");
    const wxString old = Make("Old/Piano.vsmpproj");
    const wxString strings = Make("Strings.vsmpproj");
    const wxString fresh = Make("New/Piano.vsmpproj");
    config->Write("/FileHistory/file1", strings);
    config->Write("/FileHistory/file2", old);
    CFileHistory* history = CFileHistory::Create(CFileHistory::kMaxFiles);
    wxMenu other;
    history->UseMenu(&other);
    auto items = [&](const wxMenu& menu) {
        std::vector<std::pair<wxString, wxString>> shown;
        for (const wxMenuItem* item : menu.GetMenuItems())
            shown.emplace_back(item->GetItemLabel(), item->GetHelp());
        return shown;
    };
    using Items = std::vector<std::pair<wxString, wxString>>;
    EXPECT_EQ(items(*history->GetMenu()), (Items{{"&1 Strings.vsmpproj", strings}, {"&2 Piano.vsmpproj", old}}));
    history->AddFileToHistory(fresh);
    const Items three{
        {"&1 New/Piano.vsmpproj", fresh}, {"&2 Strings.vsmpproj", strings}, {"&3 Old/Piano.vsmpproj", old}};
    EXPECT_EQ(items(*history->GetMenu()), three);
    EXPECT_EQ(items(other), three);
    // The other "Piano" gone, the name is alone again.
    fs::remove(std::string(old.utf8_str()));
    history->Refresh();
    EXPECT_EQ(items(*history->GetMenu()), (Items{{"&1 Piano.vsmpproj", fresh}, {"&2 Strings.vsmpproj", strings}}));
    history->Remove(1);
    EXPECT_EQ(items(other), (Items{{"&1 Piano.vsmpproj", fresh}}));
}

// The newest entry added again (each save and open of the project adds it)
// leaves the list and every menu as they are: the same items, labels and
// help texts, in the same menus. The toolkit's list took the entry out and
// put it back, making new items of every menu.
TEST_F(FileHistory, AddingTheNewestEntryAgainChangesNothing)
{
    fs::create_directories(scratch / "Old");
    const wxString old = Make("Old/Piano.vsmpproj");
    const wxString piano = Make("Piano.vsmpproj");
    const wxString strings = Make("Strings.vsmpproj");
    CFileHistory* history = CFileHistory::Create(CFileHistory::kMaxFiles);
    wxMenu other;
    other.Append(wxID_OPEN, "Open");
    history->UseMenu(&other);
    for (const wxString& path : {strings, old, piano})
        history->AddFileToHistory(path);
    struct SItem {
        const wxMenuItem* item;
        wxString label;
        wxString help;
        bool operator==(const SItem&) const = default;
    };
    auto items = [](const wxMenu& menu) {
        std::vector<SItem> shown;
        for (const wxMenuItem* item : menu.GetMenuItems())
            shown.push_back({item, item->GetItemLabel(), item->GetHelp()});
        return shown;
    };
    const std::vector<SItem> own = items(*history->GetMenu());
    const std::vector<SItem> others = items(other);
    ASSERT_EQ(own.size(), 3u);
    ASSERT_EQ(others.size(), 5u); // "Open", a separator and the entries
    const std::vector<wxString> labels = CFileHistory::MakeLabels({piano, old, strings});
    for (size_t i = 0; i < own.size(); ++i) {
        EXPECT_EQ(own[i].label, labels[i]);
        EXPECT_EQ(others[i + 2].label, labels[i]);
    }
    for (const wxString& again : {piano, wxString::FromUTF8((scratch / "x" / ".." / "Piano.vsmpproj").string())}) {
        SCOPED_TRACE(again);
        history->AddFileToHistory(again);
        ASSERT_EQ(history->GetCount(), 3u);
        EXPECT_EQ(history->GetHistoryFile(0), piano);
        EXPECT_EQ(history->GetHistoryFile(1), old);
        EXPECT_EQ(history->GetHistoryFile(2), strings);
        EXPECT_TRUE(items(*history->GetMenu()) == own);
        EXPECT_TRUE(items(other) == others);
    }
    // What another entry changes still shows.
    history->AddFileToHistory(strings);
    EXPECT_EQ(history->GetHistoryFile(0), strings);
    EXPECT_EQ(items(*history->GetMenu())[0].label, "&1 Strings.vsmpproj");
    EXPECT_EQ(items(other)[2].help, strings);
}

} // namespace
