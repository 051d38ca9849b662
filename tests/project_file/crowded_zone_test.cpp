// A file whose one zone holds thousands of strokes of equal strength (the
// hardest case for making the relative strengths distinct) loads, and every
// stroke ends with a value of its own.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "file_test_support.h"
#include "project/file/project_file.h"
#include "project/media_file.h"
#include "project/param_tables.h"
#include "project_fixtures.h"
#include "test_support.h"

using namespace Project;
using namespace ProjectFileTest;

TEST(ProjectFileCrowdedZone, ThousandsOfStrokesInOneZoneLoad)
{
    constexpr int kStrokes = 3000;
    SFixedIdentity identity;
    VeskTest::CScratchDir dir;
    const auto path = dir / "crowded.vsmpproj";
    {
        auto project = NewProject(path);
        CMediaFile* media = project->AdoptMedia(std::make_unique<CMediaFile>(Wx(dir / "take.wav"), 48000));
        media->SetId(project->NewMediaId());
        auto zone = std::make_unique<CZone>(60);
        zone->SetId(project->NewZoneId());
        zone->SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(true));
        for (int i = 0; i < kStrokes; ++i) {
            auto stroke = std::make_unique<CStroke>(project->NewStrokeId());
            stroke->StoreParam(StrokeParam::kFileID, ParamValue::Int32(media->GetId()));
            stroke->StoreParam(StrokeParam::kStart, ParamValue::Double(i));
            zone->AdoptStroke(std::move(stroke));
        }
        project->AdoptZone(std::move(zone));
        ASSERT_EQ(SaveProjectFile(*project, Wx(path)), ProjectFileError::kSuccess);
    }

    ProjectFileError error = ProjectFileError::kSuccess;
    std::unique_ptr<CProject> loaded = LoadProjectFile(Wx(path), error);
    ASSERT_EQ(error, ProjectFileError::kSuccess);
    ASSERT_EQ(loaded->GetZoneCount(), 1);
    const CZone& zone = *loaded->GetZones()[0];
    ASSERT_EQ(zone.GetStrokeCount(), kStrokes);
    std::set<int> values;
    for (const auto& stroke : zone.GetStrokes())
        values.insert(stroke->GetParam(StrokeParam::kRelStrength).AsInt());
    // Equal strengths all scale to 1; made distinct they are 2 .. n and 1 for the last.
    EXPECT_EQ(values.size(), static_cast<size_t>(kStrokes));
    EXPECT_EQ(*values.begin(), 1);
    EXPECT_EQ(*values.rbegin(), kStrokes);
    EXPECT_EQ(zone.GetStrokes().back()->GetParam(StrokeParam::kRelStrength).AsInt(), 1);
}
