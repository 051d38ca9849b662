// Copy and comparison of a large project: a copy is made for every undo
// snapshot and every drag preview, and undo compares the two projects.
#include <benchmark/benchmark.h>

#include <memory>

#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_descriptor.h"

namespace {

// 88 zones of 16 strokes, each stroke with its own media file (1408).
std::unique_ptr<Project::CProject> MakeLargeProject()
{
    using namespace Project;
    auto p = std::make_unique<CProject>("Large");
    for (int key = 21; key <= 108; ++key) {
        auto zone = std::make_unique<CZone>(key);
        zone->SetId(p->NewZoneId());
        zone->SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(true));
        // Bottom and top are both the root key, so each zone covers one key and no two overlap.
        zone->SetParam(ZoneParam::kBtmNote, ParamValue::Int32(key));
        zone->SetParam(ZoneParam::kTopNote, ParamValue::Int32(key));
        for (int i = 0; i < 16; ++i) {
            auto media =
                std::make_unique<CMediaFile>(wxString::Format("/samples/key%d/take%02d.wav", key, i), 48000);
            // The id is kept in a local because the media pointer is empty once the project adopts
            // it, and the stroke still needs the id for kFileID.
            const int mediaId = p->NewMediaId();
            media->SetId(mediaId);
            p->AdoptMedia(std::move(media));
            auto stroke = std::make_unique<CStroke>(p->NewStrokeId());
            stroke->StoreParam(StrokeParam::kFileID, ParamValue::Int32(mediaId));
            // At the media rate of 48000, 96000 frames are 2 s. The distance is asked for again at
            // each SetParam, since the stroke has changed in between.
            stroke->SetParam(StrokeParam::kEnd, ParamValue::Double(96000),
                             p->GetSecondaryStartDistance(*stroke));
            stroke->SetParam(StrokeParam::kStop, ParamValue::Double(96000),
                             p->GetSecondaryStartDistance(*stroke));
            // Strengths run from 0 to 15000, different for each stroke of a zone.
            stroke->StoreParam(StrokeParam::kStrength, ParamValue::Int32(i * 1000));
            zone->AdoptStroke(std::move(stroke));
        }
        p->AdoptZone(std::move(zone));
    }
    p->SortZones();
    return p;
}

} // namespace

static void BM_ProjectCopy(benchmark::State& state)
{
    auto project = MakeLargeProject();
    for (auto _ : state) {
        // The unique_ptr frees the copy at the end of each iteration, so the time covers
        // destroying a project as well as cloning it.
        std::unique_ptr<Project::CProject> copy(Project::CProject::Clone(*project));
        benchmark::DoNotOptimize(copy.get());
    }
}
BENCHMARK(BM_ProjectCopy)->Unit(benchmark::kMillisecond);

static void BM_ProjectDiff(benchmark::State& state)
{
    auto before = MakeLargeProject();
    // The clone starts out equal, so the edit below is the one difference to find. Key 64 is the
    // 44th of the 88 zones, and in build order 43 * 16 + 8 = 696 of the 1408 strokes come before
    // the changed one.
    std::unique_ptr<Project::CProject> after(Project::CProject::Clone(*before));
    // One changed parameter in the middle, as after a typical edit.
    after->GetZoneByRootKey(64)->GetStrokeAt(8)->StoreParam(Project::StrokeParam::kGain,
                                                            Project::ParamValue::Double(0.5));
    // One descriptor takes the result of every iteration, so making it is not timed.
    Project::CSyncDescriptor d;
    for (auto _ : state) {
        before->Diff(*after, d);
        benchmark::DoNotOptimize(d.GetRecords().size());
    }
}
BENCHMARK(BM_ProjectDiff)->Unit(benchmark::kMillisecond);
