// The "/Global" settings record on a configuration file in a scratch home.
#include <gtest/gtest.h>
#include <wx/fileconf.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app.h"
#include "app_settings.h"
#include "main_test_support.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

wxString Str(const fs::path& path)
{
    return wxString::FromUTF8(path.string());
}

// A scratch home whose configuration is a file in it; Reopen writes the file
// and reads it back, as a new start of the program would.
class SettingsTest : public ::testing::Test {
protected:
    SettingsTest() : m_home(m_scratch.Path(), nullptr) { Reopen(); }

    void Reopen()
    {
        m_config.reset(); // flushes the file
        m_config = std::make_unique<wxFileConfig>("Vesk Sample Editor", wxEmptyString, Str(ConfigPath()),
                                                  wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    }
    fs::path ConfigPath() const { return m_scratch / "settings.conf"; }
    fs::path Home() const { return m_scratch.Path(); }
    wxConfigBase& Config() { return *m_config; }

    VeskTest::CScratchDir m_scratch;
    MainTest::CScratchHome m_home;
    std::unique_ptr<wxFileConfig> m_config;
};

const char* const kKeys[] = {"WorkingDir",        "MediaFilesDir",      "ProjectFileDir", "AudioLevel",
                             "ToolTipEnable",     "PlayKbdEnable",      "OutputCodec",    "DefaultProjectDir",
                             "ConsolidateAtSave", "RecordTrig",         "RecordCountIn",  "RecordThreshold",
                             "InputMono",         "CreateProjectFolder"};

TEST_F(SettingsTest, FirstStartDerivesTheFoldersAndWritesEveryKeyOnce)
{
    {
        CAppSettings settings(&Config());
        EXPECT_EQ(settings.GetWorkingDir(), Str(Home()));
        EXPECT_EQ(settings.GetDefaultProjectDir(), Str(Home() / "VeskSampleEditor3Projects"));
        EXPECT_TRUE(fs::is_directory(Home() / "VeskSampleEditor3Projects"));
        EXPECT_DOUBLE_EQ(settings.GetAudioLevel(), 0.8);
        EXPECT_TRUE(settings.GetToolTipEnable());
        EXPECT_TRUE(settings.GetPlayKbdEnable());
        EXPECT_EQ(settings.GetOutputCodec(), 0);
        EXPECT_TRUE(settings.GetConsolidateAtSave());
        EXPECT_EQ(settings.GetRecordTrig(), 0);
        EXPECT_EQ(settings.GetRecordCountIn(), 4);
        EXPECT_FLOAT_EQ(settings.GetRecordThreshold(), -40.0f);
        EXPECT_FALSE(settings.GetInputMono());
        EXPECT_FALSE(settings.GetCreateProjectFolder());
        // Nothing is written before the record goes.
        EXPECT_FALSE(Config().HasEntry("/Global/WorkingDir"));
    }
    for (const char* key : kKeys)
        EXPECT_TRUE(Config().HasEntry(wxString("/Global/") + key)) << key;
    EXPECT_EQ(Config().Read("/Global/WorkingDir", ""), Str(Home()));
}

// Where a first start makes the projects folder (and takes the working
// folder): in the documents folder the desktop names (its user-dirs file in
// the XDG configuration folder), else in ~/Documents, else in the home.
TEST(SettingsFolders, TheProjectsFolderIsMadeInTheDocumentsFolder)
{
    struct SCase {
        const char* what;
        bool documents;      // ~/Documents exists
        const char* desktop; // the folder the desktop names for documents; null: no user-dirs file
        const char* base;    // where the folders go, below the home; "" the home itself
    };
    const SCase cases[] = {
        {"a bare home", false, nullptr, ""},
        {"a home with Documents", true, nullptr, "Documents"},
        {"the desktop's documents folder", true, "Dokumente", "Dokumente"},
    };
    for (const SCase& c : cases) {
        VeskTest::CScratchDir scratch;
        const fs::path home = scratch.Path();
        MainTest::CScratchHome scratchHome(home);
        if (c.documents)
            fs::create_directories(home / "Documents");
        if (c.desktop) {
            fs::create_directories(home / c.desktop);
            fs::create_directories(home / ".config");
            std::ofstream(home / ".config" / "user-dirs.dirs")
                << "XDG_DOCUMENTS_DIR=\"$HOME/" << c.desktop << "\"\n";
        }
        const fs::path base = *c.base ? home / c.base : home;
        {
            CAppSettings settings(wxConfigBase::Get());
            EXPECT_EQ(settings.GetWorkingDir(), Str(base)) << c.what;
            EXPECT_EQ(settings.GetDefaultProjectDir(), Str(base / "VeskSampleEditor3Projects")) << c.what;
        }
        for (const fs::path& elsewhere : {home, home / "Documents", home / "Dokumente"})
            EXPECT_EQ(fs::is_directory(elsewhere / "VeskSampleEditor3Projects"), elsewhere == base)
                << c.what << ": " << elsewhere;
    }
}

TEST_F(SettingsTest, ValuesSurviveARestart)
{
    const fs::path media = Home() / "media";
    fs::create_directories(media);
    {
        CAppSettings settings(&Config());
        settings.SetMediaFilesDir(Str(media));
        settings.SetProjectFileDir(Str(Home() / "projects"));
        settings.SetDefaultProjectDir(Str(media));
        settings.SetToolTipEnable(false);
        settings.SetOutputCodec(3);
        settings.SetRecordTrig(1);
        settings.SetRecordThreshold(-35.5f);
        settings.SetInputMono(true);
        settings.SetAudioLevel(0.25f);
    }
    Reopen();
    CAppSettings settings(&Config());
    EXPECT_EQ(settings.GetMediaFilesDir(), Str(media));
    EXPECT_EQ(settings.GetProjectFileDir(), Str(Home() / "projects"));
    EXPECT_EQ(settings.GetDefaultProjectDir(), Str(media));
    EXPECT_FALSE(settings.GetToolTipEnable());
    EXPECT_EQ(settings.GetOutputCodec(), 3);
    EXPECT_EQ(settings.GetRecordTrig(), 1);
    EXPECT_FLOAT_EQ(settings.GetRecordThreshold(), -35.5f);
    EXPECT_TRUE(settings.GetInputMono());
    EXPECT_DOUBLE_EQ(settings.GetAudioLevel(), 0.25);
    // Stored as a double.
    double threshold = 0;
    ASSERT_TRUE(Config().Read("/Global/RecordThreshold", &threshold));
    EXPECT_DOUBLE_EQ(threshold, -35.5);
}

TEST_F(SettingsTest, DeletedFoldersAreReplacedAndTheReplacementIsSaved)
{
    const fs::path gone = Home() / "gone";
    Config().Write("/Global/WorkingDir", Str(gone / "work"));
    Config().Write("/Global/DefaultProjectDir", Str(gone / "projects"));
    Config().Write("/Global/AudioLevel", 0.5);
    {
        CAppSettings settings(&Config());
        EXPECT_EQ(settings.GetWorkingDir(), Str(Home()));
        // The folder under the documents folder, not the old one made again.
        EXPECT_EQ(settings.GetDefaultProjectDir(), Str(Home() / "VeskSampleEditor3Projects"));
        EXPECT_FALSE(fs::exists(gone));
        // No one set a level: the loaded one is saved unchanged.
    }
    EXPECT_EQ(Config().Read("/Global/WorkingDir", ""), Str(Home()));
    EXPECT_EQ(Config().Read("/Global/DefaultProjectDir", ""), Str(Home() / "VeskSampleEditor3Projects"));
    EXPECT_DOUBLE_EQ(Config().ReadDouble("/Global/AudioLevel", 0), 0.5);
}

TEST_F(SettingsTest, AProjectsFolderThatCannotBeMadeFallsBackToTheWorkingFolder)
{
    // A file where the projects folder would go.
    std::ofstream(Home() / "VeskSampleEditor3Projects") << "x";
    const fs::path work = Home() / "work";
    fs::create_directories(work);
    Config().Write("/Global/WorkingDir", Str(work));
    CAppSettings settings(&Config());
    EXPECT_EQ(settings.GetWorkingDir(), Str(work));
    EXPECT_EQ(settings.GetDefaultProjectDir(), Str(work));
}

} // namespace

namespace {

// The main frame's smallest and default size follow the display scale,
// truncated toward zero.
TEST(AppFrameSize, ScaledFromTheDisplayScale)
{
    struct SCase {
        double scale;
        wxSize size;
    };
    for (const SCase& c : {SCase{1.0, {1024, 720}}, SCase{1.25, {1280, 900}}, SCase{1.5, {1536, 1080}},
                           SCase{1.33, {1361, 957}}})
        EXPECT_EQ(CApp::ScaledFrameSize(c.scale), c.size) << c.scale;
}

} // namespace
