// Ids read from a file stay low enough for the id counters to go on: a zone,
// stroke or media id above the bound fails the read with kOutOfRange, one at
// the bound is taken and the next new id follows it.
#include <gtest/gtest.h>

#include <string>

#include "file_test_support.h"
#include "project/file/project_file.h"
#include "project/file/project_file_context.h"
#include "project/media_file.h"
#include "project/param_tables.h"
#include "project_fixtures.h"
#include "test_support.h"

using namespace Project;
using namespace ProjectFileTest;
namespace fs = std::filesystem;

namespace {

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    size_t found = 0;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
        ++found;
    }
    EXPECT_GT(found, 0u) << from;
    return text;
}

class ProjectFileIds : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto project = SmallProject(dir / "small.vsmpproj");
        m_valid = SavedText(*project, dir / "small.vsmpproj");
    }

    // The small project's file (media id 1, zone id 129, stroke id 1) with
    // one kind of id set to the value in every place that names it.
    std::string WithId(const std::string& kind, const std::string& value) const
    {
        if (kind == "zone")
            return ReplaceAll(m_valid, "m_zoneId = 129\n", "m_zoneId = " + value + "\n");
        if (kind == "stroke")
            return ReplaceAll(m_valid, "m_globalID = 1\n", "m_globalID = " + value + "\n");
        std::string text = ReplaceAll(m_valid, "m_id = 1\n", "m_id = " + value + "\n");
        return ReplaceAll(text, "m_fileID = 1\n", "m_fileID = " + value + "\n");
    }

    ProjectFileError LoadText(const std::string& text, std::unique_ptr<CProject>* out = nullptr)
    {
        const fs::path path = dir / "case.vsmpproj";
        WriteFileBytes(path, text);
        ProjectFileError error = ProjectFileError::kSuccess;
        std::unique_ptr<CProject> project = LoadProjectFile(Wx(path), error);
        if (out)
            *out = std::move(project);
        return error;
    }

    SFixedIdentity identity;
    VeskTest::CScratchDir dir;
    std::string m_valid;
};

} // namespace

TEST_F(ProjectFileIds, IdsAboveTheBoundAreRefused)
{
    static_assert(kMaxStoredId == 1073741824);
    for (const char* kind : {"zone", "stroke", "media"}) {
        for (const char* value : {"1073741825", "2147483647"}) {
            SCOPED_TRACE(std::string(kind) + " " + value);
            EXPECT_EQ(LoadText(WithId(kind, value)), ProjectFileError::kOutOfRange);
        }
    }
}

TEST_F(ProjectFileIds, IdsAtTheBoundLeaveRoomForNewIds)
{
    std::unique_ptr<CProject> project;
    ASSERT_EQ(LoadText(WithId("zone", "1073741824"), &project), ProjectFileError::kSuccess);
    EXPECT_EQ(project->GetZoneIdCounter(), kMaxStoredId);
    EXPECT_EQ(project->NewZoneId(), kMaxStoredId + 1);

    ASSERT_EQ(LoadText(WithId("stroke", "1073741824"), &project), ProjectFileError::kSuccess);
    EXPECT_NE(project->GetStroke(kMaxStoredId), nullptr);
    EXPECT_EQ(project->NewStrokeId(), kMaxStoredId + 1);

    ASSERT_EQ(LoadText(WithId("media", "1073741824"), &project), ProjectFileError::kSuccess);
    ASSERT_NE(project->GetMedia(kMaxStoredId), nullptr);
    EXPECT_TRUE(project->IsStrokePlayable(1));
    EXPECT_EQ(project->NewMediaId(), kMaxStoredId + 1);
}

TEST_F(ProjectFileIds, LowAndNegativeIdsAreKept)
{
    std::unique_ptr<CProject> project;
    ASSERT_EQ(LoadText(WithId("zone", "-5"), &project), ProjectFileError::kSuccess);
    EXPECT_NE(project->GetZone(-5), nullptr);
    EXPECT_EQ(project->GetZoneIdCounter(), 128);
    ASSERT_EQ(LoadText(WithId("media", "-1"), &project), ProjectFileError::kSuccess);
    EXPECT_NE(project->GetMedia(-1), nullptr);
    EXPECT_EQ(project->GetMediaIdCounter(), 0);
}

// Files older than version 50 name a zone by its key: the id is 128 plus the
// key, and the key is the zone's root key. A key that is no root key (outside
// 0 .. 128) is refused, which also keeps the id far below the bound.
TEST_F(ProjectFileIds, LegacyZoneKeysOutsideTheRootKeysAreRefused)
{
    const auto load = [&](const std::string& key) {
        const std::string text = "KOVAEditorProject {\n m_fileFormatVersion = 30\n m_createdByProdName = x\n"
                                 " m_createdByProdVer = y\n document {\n  m_zones.size = 1\n"
                                 "  m_instruments.size = 1\n  m_audioFiles.size = 0\n  m_maxAudioFileID = 0\n"
                                 "  m_maxGlobalStrokeID = 0\n  m_maxStrength = 0\n  m_minStrength = 0\n"
                                 "  m_modifyDate = 0\n }\n common_zone {\n  m_no = " +
                                 key + "\n";
        ProjectFileContext context(Wx(dir / "legacy.vsiproj"));
        context.OpenForReadFromMemory(text.data(), text.size());
        CProject project(Wx(dir / "legacy.vsiproj"));
        return LoadProject(context, project);
    };
    for (const char* key : {"2147483647", "1073741697", "1073741696", "129", "-1", "-2147483648"})
        EXPECT_EQ(load(key), ProjectFileError::kOutOfRange) << key;
    // Taken: the read goes on and meets the end of the text.
    for (const char* key : {"0", "60", "126", "128"})
        EXPECT_EQ(load(key), ProjectFileError::kParseError) << key;
}

// Zone ids, stroke global ids and media ids name one object each: the blocks
// that find an object again by its id would otherwise fill the first of two
// namesakes with the values of both.
TEST_F(ProjectFileIds, DuplicateIdsAreRefused)
{
    auto rich = RichProject(dir / "rich.vsmpproj");
    const std::string valid = SavedText(*rich, dir / "rich.vsmpproj");
    ASSERT_EQ(LoadText(valid), ProjectFileError::kSuccess);
    const struct {
        const char* from;
        const char* to;
    } cases[] = {
        {"m_zoneId = 130\n", "m_zoneId = 129\n"}, // two zones
        {"m_globalID = 3\n", "m_globalID = 2\n"}, // two strokes of one zone
        {"m_globalID = 6\n", "m_globalID = 1\n"}, // strokes of two zones
        {"m_id = 2\n", "m_id = 1\n"},             // two media files
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoadText(ReplaceAll(valid, c.from, c.to)), ProjectFileError::kOutOfRange) << c.from;

    // Older files name a zone by its key, so two zones on one key clash too.
    const std::string legacy = "KOVAEditorProject {\n m_fileFormatVersion = 30\n m_createdByProdName = x\n"
                               " m_createdByProdVer = y\n document {\n  m_zones.size = 2\n"
                               "  m_instruments.size = 1\n  m_audioFiles.size = 0\n  m_maxAudioFileID = 0\n"
                               "  m_maxGlobalStrokeID = 0\n  m_maxStrength = 0\n  m_minStrength = 0\n"
                               "  m_modifyDate = 0\n }\n common_zone {\n  m_no = 60\n  m_strokes.size = 0\n"
                               "  m_modifyDate = 0\n  m_mapTopNote = 0\n }\n common_zone {\n  m_no = 60\n";
    ProjectFileContext context(Wx(dir / "legacy.vsiproj"));
    context.OpenForReadFromMemory(legacy.data(), legacy.size());
    CProject project(Wx(dir / "legacy.vsiproj"));
    EXPECT_EQ(LoadProject(context, project), ProjectFileError::kOutOfRange);
}
