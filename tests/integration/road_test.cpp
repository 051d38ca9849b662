// The main road: twelve recordings named by note become a project on their
// keys, the project file reads back unchanged, the library generated from it
// travels to the simulated instrument's sample partition, lists there with
// its size and checksum, comes back byte for byte, and what the instrument
// stores plays, by the instrument's own decoder, the very strokes that were
// rendered.
#include "road_fixture.h"

#include "encode_fixture.h"
#include "import_files.h"

#include "kestor/audiofile/audio_file_reader.h"
#include "kestor/filestream/meta_data.h"
#include "kestor/product/note_names.h"
#include "project/param_tables.h"
#include "project/sync_descriptor.h"

#include <map>

namespace RoadTest {
namespace {

using namespace Project;

class MainRoad : public CRoadTest {};

TEST_F(MainRoad, TheModelTakesFourthGenerationLibraries)
{
    EXPECT_EQ(wxString("vsmp4"), extension);
    EXPECT_EQ(4, format.kind);
}

TEST_F(MainRoad, RecordingsBecomeOneZonePerNamedKey)
{
    ImportTest::CRecordingUI boxes;
    ImportTest::CProgress progress;
    ASSERT_NO_FATAL_FAILURE(Import(TwelveRecordings(), &progress));
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().caption << ": " << boxes.boxes.front().text;
    ASSERT_FALSE(progress.percents.empty());
    EXPECT_EQ(0, progress.percents.front());
    EXPECT_EQ(100, progress.percents.back());
    EXPECT_TRUE(std::is_sorted(progress.percents.begin(), progress.percents.end()));
    ImportTest::ExpectValidZones(*project);
    ASSERT_EQ(12, project->GetZoneCount());
    ASSERT_EQ(12, project->GetMediaCount());
    for (const SRecording& r : recordings) {
        SCOPED_TRACE(r.name);
        // The files read as written.
        CAudioFileReader reader(Wx(recordingFolder / r.name));
        ASSERT_TRUE(reader.IsValid()) << reader.GetErrorText();
        EXPECT_EQ(r.channels, reader.GetChannels());
        EXPECT_EQ(r.bits, reader.GetBitsPerSample());
        EXPECT_EQ(r.rate, reader.GetSampleRate());
        EXPECT_EQ(r.frames, reader.GetFrameCount());

        const CStroke* stroke = StrokeOfRecording(*project, r);
        ASSERT_NE(nullptr, stroke);
        const CZone* zone = project->GetZoneOfStroke(stroke->GetGlobalId());
        ASSERT_NE(nullptr, zone);
        EXPECT_EQ(r.key, zone->GetRootKey()) << Kestor::Product::NoteName(zone->GetRootKey());
        EXPECT_EQ(1, zone->GetStrokeCount());
        EXPECT_TRUE(zone->IsEnabled());
        EXPECT_TRUE(project->IsStrokePlayable(stroke->GetGlobalId()));
        EXPECT_LE(zone->GetBottomKey(), r.key);
        EXPECT_GE(zone->GetTopKey(), r.key);
        EXPECT_EQ(r.frames, stroke->GetParam(StrokeParam::kEnd).GetNumber());
        EXPECT_GE(stroke->GetParam(StrokeParam::kStart).GetNumber(), 0);
        EXPECT_LT(stroke->GetParam(StrokeParam::kStart).GetNumber(), r.frames / 10);
        const CMediaFile* media = project->GetMediaOfStroke(stroke->GetGlobalId());
        ASSERT_NE(nullptr, media);
        EXPECT_EQ(r.rate, media->GetParam(AudioFileParam::kSampleRate).AsInt());
    }
    // The zones cover the keyboard between the lowest and the highest root
    // without overlapping: each zone starts above its lower neighbour's top.
    std::map<int, const CZone*> byRoot;
    for (const auto& zone : project->GetZones())
        byRoot[zone->GetRootKey()] = zone.get();
    const CZone* lower = nullptr;
    for (const auto& [root, zone] : byRoot) {
        if (lower) {
            EXPECT_GT(zone->GetBottomKey(), lower->GetTopKey()) << "zone on " << root;
        }
        lower = zone;
    }
}

TEST_F(MainRoad, ProjectReadsBackUnchanged)
{
    ASSERT_NO_FATAL_FAILURE(Import(TwelveRecordings()));
    ApplyLoop();
    ASSERT_NO_FATAL_FAILURE(SaveAndReopen());
    EXPECT_FALSE(project->IsModified());
    EXPECT_FALSE(reopened->IsModified());
    EXPECT_EQ(0, DocumentDifferences(*project, *reopened));
    // Written again, the reopened project gives the same file.
    const Bytes first = ReadBytes(projectPath);
    const fs::path again = dir / "Again.vsmpproj";
    ASSERT_EQ(ProjectFileError::kSuccess, SaveProjectFile(*reopened, Wx(again)));
    EXPECT_EQ(first, ReadBytes(again));
    // The loop point is there.
    const SRecording& looped = recordings[6];
    const CStroke* stroke = StrokeOfRecording(*reopened, looped);
    ASSERT_NE(nullptr, stroke);
    EXPECT_TRUE(stroke->GetParam(StrokeParam::kLoopEnabled).AsBool());
    EXPECT_EQ(looped.loopStart, stroke->GetParam(StrokeParam::kLoopStart).GetNumber());
    EXPECT_EQ(looped.loopLength, stroke->GetParam(StrokeParam::kLoopLengthLong).GetNumber());
}

// With the import's own loops (a quarter of every sample) the positions carry
// fractions; the file keeps six decimals of them, so the reopened project
// equals the saved one to that precision and writes the same file again.
TEST_F(MainRoad, ImportedLoopsReopenToTheFilesPrecisionAndStayPut)
{
    ImportSettings settings = RoadImportSettings();
    settings.loopEnabled = true;
    ASSERT_NO_FATAL_FAILURE(Import(TwelveRecordings(), nullptr, settings));
    for (const SRecording& r : recordings) {
        const CStroke* stroke = StrokeOfRecording(*project, r);
        ASSERT_NE(nullptr, stroke) << r.name;
        EXPECT_TRUE(stroke->GetParam(StrokeParam::kLoopEnabled).AsBool()) << r.name;
    }
    ASSERT_NO_FATAL_FAILURE(SaveAndReopen());
    ImportTest::ExpectSavesAndLoadsBack(*project, dir / "Check.vsmpproj");
    const fs::path again = dir / "Again.vsmpproj";
    ASSERT_EQ(ProjectFileError::kSuccess, SaveProjectFile(*reopened, Wx(again)));
    EXPECT_EQ(ReadBytes(projectPath), ReadBytes(again));
}

TEST_F(MainRoad, LibraryGoesToTheInstrumentAndComesBackAsRendered)
{
    ASSERT_NO_FATAL_FAILURE(BuildLibrary());
    // Beside the project file, named after the instrument.
    EXPECT_EQ(dir / "Piano.vsmp4", LibraryPath());
    ASSERT_EQ(12u, generate->GetInputs().Size());

    CInstrumentRig rig;
    ASSERT_TRUE(rig.Open());
    ASSERT_TRUE(rig.List());
    EXPECT_EQ(0, rig.Log().listed.GetCount());
    EXPECT_EQ("Samp Lib", rig.Log().partition.name);
    ASSERT_LE(rig.SpaceNeeded(static_cast<std::uint32_t>(library.size())), rig.SpaceFree());
    ASSERT_TRUE(rig.Download(library, "Piano", 0, 0)) << rig.Log().lines.back();

    // Listed at its place with its size and the instrument's checksum.
    ASSERT_TRUE(rig.List());
    ASSERT_EQ(1, rig.Log().listed.GetCount());
    CInstrumentRig::CFile* listed = rig.Log().listed.Find(CInstrumentRig::SFileLocation(0, 0, 0));
    ASSERT_NE(nullptr, listed);
    EXPECT_EQ("Piano", listed->meta.GetName());
    EXPECT_EQ(library.size(), listed->meta.GetSize());
    // The checksum is the one the library's header records, the one the
    // project notes for its generated library and compares with the instrument's.
    EXPECT_NE(Kestor::FileStream::CMetaData::NO_CRC, LibraryCrc(LibraryPath()));
    EXPECT_EQ(LibraryCrc(LibraryPath()), listed->meta.GetCRC());
    EXPECT_EQ(0, listed->GetStatus());

    // Back byte for byte.
    Bytes uploaded;
    ASSERT_TRUE(rig.Upload(0, 0, uploaded)) << rig.Log().lines.back();
    ASSERT_EQ(library.size(), uploaded.size());
    EXPECT_TRUE(library == uploaded);

    // What the instrument stores plays, by the instrument's own decoder,
    // every rendered stroke at the coder's kept resolution.
    const VeskSim::SLibraryResult played = VeskSim::DecodeLibraryFile(rig.StoredFile(0, 0));
    ASSERT_TRUE(played.ok) << played.reason;
    EXPECT_EQ(4, played.library.generation);
    EXPECT_EQ(12u, played.library.zones.size());
    ASSERT_EQ(generate->GetInputs().Size(), played.library.strokes.size());
    int loops = 0;
    for (const auto& input : generate->GetInputs()) {
        SCOPED_TRACE(testing::Message() << "stroke " << input.info->m_id);
        const VeskSim::SLibraryStroke* back = played.library.FindStroke(input.info->m_id);
        ASSERT_NE(nullptr, back);
        const CodecTest::SStroke rendered = CoderunTest::StrokeOfInput(input);
        EXPECT_EQ(input.info->m_rootKey, back->rootKey);
        EXPECT_EQ(input.info->m_loopEnabled, back->loop);
        EXPECT_EQ(rendered.channels, back->channels);
        EXPECT_EQ(rendered.secondStart, back->secondStart);
        if (back->loop) {
            EXPECT_EQ(rendered.loopStart, back->loopStart);
        }
        EXPECT_EQ(rendered.playEnd, back->end);
        EXPECT_EQ("", VeskSim::DifferenceFromRendered(*back, rendered.samples, rendered.loopStart,
                                                      rendered.playEnd));
        loops += back->loop ? 1 : 0;
    }
    // The one loop point of the folder is the one loop of the library.
    EXPECT_EQ(1, loops);
}

} // namespace
} // namespace RoadTest
