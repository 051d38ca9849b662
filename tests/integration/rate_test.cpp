// Takes of every common rate with their loop at its earliest place, coded
// into a library of every generation the program writes and played back by
// the simulated instrument's own decoder: the second start keeps as long a
// time after the start at every rate, so the coder never finds it inside a
// sample's first frames.
#include "road_fixture.h"

#include "encode_fixture.h"

#include "kestor/coderun/encode_run.h"
#include "project/param_tables.h"
#include "project/stroke_editor.h"
#include "project/sync_scope.h"

#include <functional>
#include <string>

namespace RoadTest {
namespace {

using namespace Project;

class FastTake : public CRoadTest {
protected:
    // A stereo take of half a second of that rate on C4 in a folder of its
    // own, made one playable sample of a new project: the sample's id.
    int MakeTake(int rate, const std::string& folderName)
    {
        SRecording take;
        take.name = "Take C4.wav";
        take.channels = 2;
        take.bits = 24;
        take.rate = rate;
        take.frames = rate / 2;
        take.key = 60;
        // The way a recording becomes a sample (the import takes 44.1,
        // 48 and 96 kHz only; a recording, a file located for a missing
        // one or a SECT file may be of any rate).
        const fs::path folder = dir / folderName;
        fs::create_directories(folder);
        const fs::path path = WriteRecording(folder, take);
        project = std::make_unique<CProject>(Wx(folder / "Piano.vsmpproj"));
        project->SetInstrumentParam(InstrumentParam::kName, ParamValue(wxString("Piano")));
        CSyncScope scope(project.get());
        const int media = project->AddMediaFile(CMediaFile(Wx(path)));
        EXPECT_EQ(rate, media == -1 ? 0 : project->GetMedia(media)->GetParam(AudioFileParam::kSampleRate).AsInt());
        const int id = project->CreateStroke(media, 1.0f, take.key, 0, 0.0, take.frames, 0.0, take.frames, false,
                                             -1, -1, true, 0, false);
        if (id != -1)
            project->SetStrokeEnabled(id, true);
        EXPECT_TRUE(id != -1 && project->IsStrokePlayable(id));
        return id;
    }

    // The project coded in each generation's format: each run succeeds, and
    // the instrument plays the rendered stroke with its second start that
    // many samples (of both channels) into it.
    void CodeInEveryGeneration(bool loop, int secondStart)
    {
        for (const ::Codec::SGenerateFormat& offered : ::Codec::GetGenerateFormats()) {
            SCOPED_TRACE(offered.label.ToStdString());
            CGenerate generate(offered.format, *project, dir / "Library");
            ASSERT_EQ(0, generate.Render());
            const int result = generate.Encode(0);
            ASSERT_EQ(0, result) << ::Kestor::Codec::Util::EncodeResultText(result).ToStdString();
            const VeskSim::SLibraryResult played =
                VeskSim::DecodeLibraryFile(ReadBytes(generate.GetOutputPath().ToStdString()));
            ASSERT_TRUE(played.ok) << played.reason;
            ASSERT_EQ(1u, played.library.strokes.size());
            const VeskSim::SLibraryStroke& back = played.library.strokes[0];
            const CodecTest::SStroke rendered = CoderunTest::StrokeOfInput(generate.GetInputs()[0]);
            EXPECT_EQ(loop, back.loop);
            EXPECT_EQ(secondStart, back.secondStart);
            EXPECT_EQ(rendered.secondStart, back.secondStart);
            if (!loop) {
                // A loop's end lies where its granules end.
                EXPECT_EQ(rendered.playEnd, back.end);
            }
            EXPECT_EQ("", VeskSim::DifferenceFromRendered(back, rendered.samples, rendered.loopStart,
                                                          rendered.playEnd));
        }
    }
};

// A take of each rate, its second start and loop start asked for at its
// start (as a drag of LOOP before the start asks), a long loop of a quarter
// second ending at the stop, the loop on or off. The project keeps both 92
// frames after the start at 44.1 kHz and as long a time at the other rates
// (so many frames, rounded up); at the instrument's 35002 Hz that is 73 or
// 74 frames, past the least segment of every coder (64 frames, 72 in the
// second generation).
TEST_F(FastTake, ALoopAtItsEarliestPlaceIsCodedAtEveryRateInEveryGeneration)
{
    const struct {
        int rate;
        double distance;  // 92 x rate / 44100, rounded up
        int coderFrames; // distance x 35002 / rate, rounded
    } rows[] = {
        {44100, 92, 73}, {48000, 101, 74}, {88200, 184, 73}, {96000, 201, 73}, {192000, 401, 73},
    };
    for (const auto& row : rows) {
        for (bool loop : {true, false}) {
            SCOPED_TRACE(testing::Message() << row.rate << " Hz, loop " << (loop ? "on" : "off"));
            const int id = MakeTake(row.rate, std::to_string(row.rate) + (loop ? " on" : " off"));
            CStroke* stroke = project->GetStroke(id);
            ASSERT_NE(nullptr, stroke);
            const double start = row.rate / 20;
            const double length = row.rate / 4;
            {
                CStrokeEditor edit(project.get(), stroke);
                edit.SetParam(StrokeParam::kLoopEnabled, ParamValue::Bool(loop));
                edit.SetParam(StrokeParam::kStart, ParamValue::Double(start));
                edit.SetParam(StrokeParam::kStartSecondary, ParamValue::Double(start));
                edit.SetParam(StrokeParam::kLoopStart, ParamValue::Double(start));
                edit.SetParam(StrokeParam::kStop, ParamValue::Double(start + row.distance + length));
                edit.SetParam(StrokeParam::kLoopLengthLong, ParamValue::Double(length));
                edit.SetParam(StrokeParam::kLoopXFadeLengthLong, ParamValue::Double(0));
            }
            EXPECT_EQ(stroke->GetParam(StrokeParam::kStartSecondary).GetNumber(), start + row.distance);
            EXPECT_EQ(stroke->GetParam(StrokeParam::kLoopStart).GetNumber(), start + row.distance);
            CodeInEveryGeneration(loop, 2 * row.coderFrames);
        }
    }
}

// A short loop of a few frames, asked for at the start with the second
// start. The coder plays a short loop as a whole number n of its frames:
// the whole take is made n / x times as long, x the loop's length at
// 35002 Hz, and x rounds to n, so n / x stays above n / (n + 0.5), at least
// 2/3 (1 / 1.5, a loop just short of 1.5 frames). The project keeps a short
// loop's second start half as far again from the start (its distance at
// the rate times 1.5, rounded up): above 73 frames at 35002 Hz, times 2/3
// above 48, times 3/2 back above 73, past every coder's least segment
// however the loop is tuned. Made with the long loop's distance the take is
// refused: 92 frames at 44.1 kHz are 61 coder frames with a loop of three.
TEST_F(FastTake, AShortLoopAtItsEarliestPlaceIsCodedAtEveryRateInEveryGeneration)
{
    const struct {
        int rate;
        double loop;      // the short loop's length in the file's frames
        double distance;  // 1.5 x the rate's distance (92, 101, 201), rounded up
        int coderFrames;  // distance x n / loop, rounded: the second start at 35002 Hz, tuned
    } rows[] = {
        {44100, 3, 138, 92},      // x = 2.381, n = 2: 138 x 2 / 3
        {44100, 1.875, 138, 74},  // x = 1.488, n = 1: 138 / 1.875 = 73.6
        {48000, 2.05, 152, 74},   // x = 1.495, n = 1: 152 / 2.05 = 74.1
        {48000, 3.4, 152, 89},    // x = 2.479, n = 2: 152 x 2 / 3.4 = 89.4
        {96000, 4.1, 302, 74},    // x = 1.495, n = 1: 302 / 4.1 = 73.7
        {96000, 6.8, 302, 89},    // x = 2.479, n = 2: 302 x 2 / 6.8 = 88.8
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.rate << " Hz, a short loop of " << row.loop << " frames");
        const int id = MakeTake(row.rate, std::to_string(row.rate) + " short " + std::to_string(row.loop));
        CStroke* stroke = project->GetStroke(id);
        ASSERT_NE(nullptr, stroke);
        const double start = row.rate / 20;
        {
            CStrokeEditor edit(project.get(), stroke);
            edit.SetParam(StrokeParam::kLoopEnabled, ParamValue::Bool(true));
            edit.SetParam(StrokeParam::kShortLoopEnabled, ParamValue::Bool(true));
            edit.SetParam(StrokeParam::kLoopLengthShort, ParamValue::Double(row.loop));
            edit.SetParam(StrokeParam::kLoopXFadeShort, ParamValue::Int32(0));
            edit.SetParam(StrokeParam::kStart, ParamValue::Double(start));
            edit.SetParam(StrokeParam::kStartSecondary, ParamValue::Double(start));
            edit.SetParam(StrokeParam::kLoopStart, ParamValue::Double(start));
            edit.SetParam(StrokeParam::kStop, ParamValue::Double(start + row.distance + row.loop));
        }
        EXPECT_EQ(stroke->GetParam(StrokeParam::kStartSecondary).GetNumber(), start + row.distance);
        EXPECT_EQ(stroke->GetParam(StrokeParam::kLoopStart).GetNumber(), start + row.distance);
        CodeInEveryGeneration(true, 2 * row.coderFrames);
    }
}

// A second start nearer than the program keeps it (as an older program
// kept it, 92 frames after the start at every rate): the coder takes it
// where it lies at least 72 frames after the start at 35002 Hz in every
// generation, 64 in the 32-bit ones, the take resampled (a short loop
// tuned) and the place rounded. The least such distance, worked by hand
// (71.5 coder frames in the take's frames, rounded up): 99 frames at
// 48 kHz (98.05), 197 at 96 kHz (196.10), 91 at 44.1 kHz (90.08), and 91
// with a short loop of 100 frames there (n = 79: 71.5 x 100 / 79 = 90.51).
// One frame nearer is 71 coder frames: the 24-bit generation refuses it,
// and so does the stroke's own rule.
TEST_F(FastTake, ASecondStartIsCodedFromTheLeastDistanceTheCoderTakes)
{
    const struct {
        int rate;
        double shortLoop; // 0: a long loop of a quarter second
        double least;
    } rows[] = {{48000, 0, 99}, {96000, 0, 197}, {44100, 0, 91}, {44100, 100, 91}};
    for (const auto& row : rows) {
        for (double distance : {row.least, row.least - 1}) {
            SCOPED_TRACE(testing::Message()
                         << row.rate << " Hz, a short loop of " << row.shortLoop
                         << " frames, the second start " << distance << " frames after the start");
            const int id = MakeTake(row.rate, std::to_string(row.rate) + " " + std::to_string(row.shortLoop) +
                                                  " " + std::to_string(static_cast<int>(distance)));
            CStroke* stroke = project->GetStroke(id);
            ASSERT_NE(nullptr, stroke);
            // As the older program's file holds it: no clamp.
            const double start = row.rate / 20;
            const double loopStart = start + row.rate / 8;
            const double length = row.shortLoop > 0 ? row.shortLoop : row.rate / 4;
            ParamSet& stored = stroke->GetStoredParams();
            stored.Set(StrokeParam::kLoopEnabled, ParamValue::Bool(true));
            stored.Set(StrokeParam::kShortLoopEnabled, ParamValue::Bool(row.shortLoop > 0));
            stored.Set(StrokeParam::kLoopLengthShort, ParamValue::Double(row.shortLoop));
            stored.Set(StrokeParam::kLoopXFadeShort, ParamValue::Int32(0));
            stored.Set(StrokeParam::kLoopLengthLong, ParamValue::Double(row.shortLoop > 0 ? 0 : length));
            stored.Set(StrokeParam::kLoopXFadeLengthLong, ParamValue::Double(0));
            stored.Set(StrokeParam::kStart, ParamValue::Double(start));
            stored.Set(StrokeParam::kStartSecondary, ParamValue::Double(start + distance));
            stored.Set(StrokeParam::kLoopStart, ParamValue::Double(loopStart));
            stored.Set(StrokeParam::kStop, ParamValue::Double(loopStart + length));
            const bool least = distance == row.least;
            EXPECT_EQ(!least, stroke->SecondaryStartUncodable(row.rate));
            if (least) {
                CodeInEveryGeneration(true, 2 * 72);
                continue;
            }
            int refused = 0;
            for (const ::Codec::SGenerateFormat& offered : ::Codec::GetGenerateFormats()) {
                SCOPED_TRACE(offered.label.ToStdString());
                CGenerate generate(offered.format, *project, dir / "Library");
                ASSERT_EQ(0, generate.Render());
                EXPECT_EQ(2 * 71, CoderunTest::StrokeOfInput(generate.GetInputs()[0]).secondStart);
                // 71 frames: short of the 24-bit profile's least segment (72
                // frames), past those of the others (32 and 64).
                const bool taken =
                    &::Kestor::Codec::GetCoderProfile(offered.format) != &::Kestor::Codec::PROFILE_24;
                refused += taken ? 0 : 1;
                EXPECT_EQ(taken ? ::Kestor::Codec::Util::ENCODE_OK
                                : ::Kestor::Codec::Util::ENCODE_INVALID_LOOP,
                          generate.Encode(0));
            }
            EXPECT_GT(refused, 0);
        }
    }
}

} // namespace
} // namespace RoadTest
