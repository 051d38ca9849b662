/*
 * Saves whole projects, compares the text with what is expected and loads it back. The projects
 * come from the fixtures and are built under a fixed clock and application info, so their text is
 * the same on each run. SavedText writes a file and returns its bytes, and Load reads a file and
 * checks the outcome. Two of the tests also save the loaded project again and expect the same
 * bytes as before. Another moves the file to a different folder and checks where its media paths
 * then lead.
 */
#include <gtest/gtest.h>

#include <string>

#include "file_test_support.h"
#include "project/file/project_blocks.h"
#include "project/file/project_file.h"
#include "project/file/project_file_context.h"
#include "project/instrument.h"
#include "project/media_file.h"
#include "project/param_tables.h"
#include "project/sync_descriptor.h"
#include "project_fixtures.h"
#include "test_support.h"

using namespace Project;
using namespace ProjectFileTest;
namespace fs = std::filesystem;

namespace {

// Holds what the tests share. Members are built in order of declaration and destroyed in reverse,
// so the fixed identity is in place before the scratch folder is made and lasts until after it is
// gone, around the whole test body.
class ProjectFileTestBase : public ::testing::Test {
protected:
    SFixedIdentity identity;
    VeskTest::CScratchDir dir;
};

// Loads a project and checks the error code and the pointer together: there is a project exactly
// when success is expected. The checks do not end the test, so a caller gets null after a failed
// load.
std::unique_ptr<CProject> Load(const fs::path& path, ProjectFileError expected = ProjectFileError::kSuccess)
{
    ProjectFileError error = ProjectFileError::kSuccess;
    std::unique_ptr<CProject> project = LoadProjectFile(Wx(path), error);
    EXPECT_EQ(error, expected);
    EXPECT_EQ(project != nullptr, expected == ProjectFileError::kSuccess);
    return project;
}

} // namespace

class ProjectFileDocument : public ProjectFileTestBase {};

TEST_F(ProjectFileDocument, NewProjectGoldenText)
{
    auto project = NewProject(dir / "new.vsmpproj");
    // The whole text of an untouched project, with keys, order, indentation and number forms all
    // significant. The product version v4.30_b7 is made from the 430 and 7 that SFixedIdentity
    // sets. The modify dates are 0 although a clock is installed, so creating a project must not
    // stamp its parts.
    std::string expected = "KOVAEditorProject {\n"
                           "  m_fileFormatVersion = 54\n"
                           "  m_createdByProdName = Vesk Sample Editor\n"
                           "  m_createdByProdVer = v4.30_b7\n"
                           "  document {\n"
                           "    m_zones.size = 0\n"
                           "    m_instruments.size = 1\n"
                           "    m_audioFiles.size = 0\n"
                           "    m_maxStrength = 0\n"
                           "    m_minStrength = 2147483647\n"
                           "    m_modifyDate = 0\n"
                           "  }\n"
                           "  instrument {\n"
                           "    m_id = 0\n"
                           "    m_type = 0\n"
                           "    m_name = Instrument\n"
                           "    m_crc = 4294967295\n"
                           "    m_crcProj = 4294967295\n"
                           "    m_revision = 0\n"
                           "    m_zones.size = 0\n"
                           "    m_maps.size = 1\n"
                           "    m_modifyDate = 0\n"
                           "    m_loopDecayEnabled = 0\n"
                           "    m_loopDecayHi = 20.000000\n"
                           "    m_loopDecayLo = 20.000000\n"
                           "    default_params {\n"
                           "      m_bufferSize = 0\n"
                           "      m_buffer = \n"
                           "    }\n"
                           "    samplib_attrs {\n"
                           "      m_decay = 5\n"
                           "      m_release = 30\n"
                           "      m_monoMode = 0\n"
                           "      m_dynamics = 0\n"
                           "      m_velAmpl = 0\n"
                           "      m_velTimbre = 0\n"
                           "      m_octaveShift = 0\n"
                           "      m_atkVelocityAmount = 0\n"
                           "      m_vm3SlowAttackMode = 0\n"
                           "      m_fltSlope = 0\n"
                           "      m_phaseVar = 0\n"
                           "      m_rndStart = 0\n"
                           "      m_fltKBT = 2\n"
                           "      m_voiceMode = 0\n"
                           "    }\n"
                           "    m_categoryCategory = 15\n"
                           "    m_categorySubCategory = 0\n"
                           "    m_categoryTimbre = 0\n"
                           "    m_categoryEnvelope = 0\n"
                           "    m_categoryMotion = 1\n"
                           "    m_categoryProduction = Production\n"
                           "    m_categoryOrigin = Origin\n"
                           "    m_categoryDynamicsEnable = 0\n"
                           "    m_eqLowCutFreq = 50.000000\n"
                           "    m_eqLowCutEnable = 0\n"
                           "    m_eqMidGain_0 = 0.000000\n"
                           "    m_eqMidGain_1 = 0.000000\n"
                           "    m_eqMidFreq_0 = 1000.000000\n"
                           "    m_eqMidFreq_1 = 4000.000000\n"
                           "    m_eqMidQ_0 = 0.500000\n"
                           "    m_eqMidQ_1 = 0.500000\n"
                           "    m_eqMidEnable_0 = 0\n"
                           "    m_eqMidEnable_1 = 0\n"
                           "    map_info {\n"
                           "      m_id = 0\n"
                           "      m_name = Map\n"
                           "      m_gain = 1.000000\n"
                           "      m_detune = 0\n"
                           "      m_files.size = 0\n"
                           "      m_notes.size = 92\n"
                           "      m_zones.size = 0\n"
                           "      m_modifyDate = 0\n";
    // The index is part of the key, and these eight lines belong between the date of the map and
    // its m_normalize line.
    for (int i = 0; i < 8; ++i)
        expected += "      m_macroSpinCtrlVal[" + std::to_string(i) + "] = 1.000000\n";
    expected += "      m_normalize = 0\n"
                "      m_emphasisMode = 0\n";
    // Keys 17 to 108, both included, make 92 blocks. This has to agree with m_notes.size = 92
    // above and with the count checked after loading.
    for (int key = 17; key <= 108; ++key)
        expected += "      note_info {\n"
                    "        m_no = " +
                    std::to_string(key) +
                    "\n"
                    "        m_gain = 1.000000\n"
                    "        m_detune = 0\n"
                    "        m_modifyDate = 0\n"
                    "      }\n";
    expected += "    }\n"
                "  }\n"
                "}\n";
    EXPECT_EQ(SavedText(*project, dir / "new.vsmpproj"), expected);

    auto loaded = Load(dir / "new.vsmpproj");
    EXPECT_EQ(loaded->GetZoneCount(), 0);
    EXPECT_TRUE(loaded->GetMediaFiles().empty());
    EXPECT_EQ(loaded->GetInstrument()->GetNotes().size(), 92u);
    EXPECT_EQ(loaded->GetMinStrength(), 2147483647);
    // The text above has no line for this counter, so loading has to set it up. With no zones in
    // the file it stands at 128.
    EXPECT_EQ(loaded->GetZoneIdCounter(), 128);
    // Goes to a second file in the same folder, so the first one stays as it was written.
    EXPECT_EQ(SavedText(*loaded, dir / "again.vsmpproj"), expected);
}

TEST_F(ProjectFileDocument, RichProjectRoundTripIsByteIdentical)
{
    auto project = RichProject(dir / "rich.vsmpproj");
    const std::string first = SavedText(*project, dir / "rich.vsmpproj");
    // Saving clears the modified flag, and the load below must not raise it again while it fills
    // in values.
    EXPECT_FALSE(project->IsModified());

    auto loaded = Load(dir / "rich.vsmpproj");
    EXPECT_FALSE(loaded->IsModified());
    EXPECT_EQ(SavedText(*loaded, dir / "second.vsmpproj"), first);

    // The model reads back equal: no parameter, id or stroke differs.
    CSyncDescriptor diff;
    // Equal text cannot show a value that the writer leaves out, so the two models are compared
    // directly as well.
    project->Diff(*loaded, diff);
    EXPECT_TRUE(diff.GetRecords().empty());
    // Ends the test on a mismatch, because the loop uses one index for both zone lists. The stroke
    // counts below are asserted for the same reason.
    ASSERT_EQ(loaded->GetZoneCount(), project->GetZoneCount());
    for (int z = 0; z < project->GetZoneCount(); ++z) {
        const CZone& a = *project->GetZones()[z];
        const CZone& b = *loaded->GetZones()[z];
        EXPECT_EQ(a.GetId(), b.GetId());
        // The qualified call compares the date stored in the zone itself, whatever an override
        // would report.
        EXPECT_EQ(a.CModifiable::GetModifyDate(), b.CModifiable::GetModifyDate());
        ASSERT_EQ(a.GetStrokeCount(), b.GetStrokeCount());
        for (int s = 0; s < a.GetStrokeCount(); ++s)
            EXPECT_EQ(a.GetStrokeAt(s)->GetGlobalId(), b.GetStrokeAt(s)->GetGlobalId());
    }
    // The counters must continue where the saved project left off, or a later addition could be
    // given an id that is already taken.
    EXPECT_EQ(loaded->GetZoneIdCounter(), project->GetZoneIdCounter());
    EXPECT_EQ(loaded->GetStrokeIdCounter(), project->GetStrokeIdCounter());
    EXPECT_EQ(loaded->GetMediaIdCounter(), project->GetMediaIdCounter());
    EXPECT_EQ(loaded->GetMaxStrength(), 600);
    EXPECT_EQ(loaded->GetMinStrength(), 0);
    // The same four bytes that RichProject puts into the program. One of them is zero, so the data
    // must be restored by its length and not as a terminated string.
    const uint8_t bytes[] = {0x0A, 0xFF, 0x00, 0x7C};
    const CEmbeddedProgram& program = loaded->GetInstrument()->GetProgram();
    ASSERT_EQ(program.GetCount(), 4u);
    EXPECT_TRUE(std::equal(bytes, bytes + 4, program.GetBuffer()));
    // Media are numbered from 1 in the order RichProject adds them: kick, snare, pad. This name
    // contains " = ", the separator between key and value, so a line may be split at the first one
    // only.
    EXPECT_EQ(loaded->GetMedia(2)->GetFullName(), Wx(dir / "Media" / "snare = tight \u00e9.wav"));
    EXPECT_EQ(loaded->GetMedia(3)->GetFullName(), Wx(dir.Path().parent_path() / "shared" / "pad.aif"));
    // Key 36 takes its gain from the macro that RichProject set to 2.0 through kMacroSpinCtrlVal1.
    EXPECT_DOUBLE_EQ(loaded->GetInstrument()->GetKeyMacroGain(36), 2.0);
}

TEST_F(ProjectFileDocument, MediaPathsAreRelativeToTheProjectFolder)
{
    auto project = RichProject(dir / "rich.vsmpproj");
    const std::string text = SavedText(*project, dir / "rich.vsmpproj");
    EXPECT_NE(text.find("    m_fullName = Media/kick.wav\n"), std::string::npos);
    // The file is UTF-8, where é is the two bytes c3 a9. They are spelled out because the search
    // runs over raw bytes.
    EXPECT_NE(text.find("    m_fullName = Media/snare = tight \xc3\xa9.wav\n"), std::string::npos);
    EXPECT_NE(text.find("    m_fullName = ../shared/pad.aif\n"), std::string::npos);

    // Moved to another folder with its media, and written on Windows.
    fs::create_directories(dir / "moved" / "deeper");
    std::string windows = text;
    // The 14 is the length of "Media/kick.wav". The replacement is just as long, since the doubled
    // backslash in the source is one character.
    windows.replace(windows.find("Media/kick.wav"), 14, "Media\\kick.wav");
    WriteFileBytes(dir / "moved" / "deeper" / "p.vsmpproj", windows);
    auto loaded = Load(dir / "moved" / "deeper" / "p.vsmpproj");
    // No media file exists below the new folder, so the backslash is read as a separator, and the
    // load succeeds all the same.
    EXPECT_EQ(loaded->GetMedia(1)->GetFullName(), Wx(dir / "moved" / "deeper" / "Media" / "kick.wav"));
    // The stored ../shared/pad.aif now starts from moved/deeper and so leads to moved/shared. The
    // original location plays no part.
    EXPECT_EQ(loaded->GetMedia(3)->GetFullName(), Wx(dir / "moved" / "shared" / "pad.aif"));
}

// The whole file of a small project, kept beside the tests: any change of a
// key, its order, its indentation or a value form shows here.
TEST_F(ProjectFileDocument, SmallProjectGoldenFile)
{
    auto project = SmallProject(dir / "small.vsmpproj");
    const std::string golden = ReadFileBytes(fs::path(VESK_TEST_DATA_DIR) / "small_v54.vsmpproj");
    // ReadFileBytes gives an empty string for a file it cannot open. Stopping here tells a missing
    // golden file from a change in the text.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(SavedText(*project, dir / "small.vsmpproj"), golden);
}
