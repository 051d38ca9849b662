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

#include <string>

namespace RoadTest {
namespace {

using namespace Project;

class FastTake : public CRoadTest {};

// A stereo take of half a second on C4, its second start and loop start
// asked for at its start (as a drag of LOOP before the start asks), a long
// loop of a quarter second ending at the stop, the loop on or off. The
// project keeps both 92 frames after the start at 44.1 kHz and as long a
// time at the other rates (so many frames, rounded up); at the
// instrument's 35002 Hz that is 73 or 74 frames, past the least segment of
// every coder (64 frames, 72 in the second generation). Each generation's
// run succeeds, and the instrument plays the rendered stroke with its
// second start there.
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
            SRecording take;
            take.name = "Take C4.wav";
            take.channels = 2;
            take.bits = 24;
            take.rate = row.rate;
            take.frames = row.rate / 2;
            take.key = 60;
            // The way a recording becomes a sample (the import takes 44.1,
            // 48 and 96 kHz only; a recording, a file located for a missing
            // one or a SECT file may be of any rate).
            const fs::path folder = dir / (std::to_string(row.rate) + (loop ? " on" : " off"));
            fs::create_directories(folder);
            const fs::path path = WriteRecording(folder, take);
            project = std::make_unique<CProject>(Wx(folder / "Piano.vsmpproj"));
            project->SetInstrumentParam(InstrumentParam::kName, ParamValue(wxString("Piano")));
            int id = -1;
            {
                CSyncScope scope(project.get());
                const int media = project->AddMediaFile(CMediaFile(Wx(path)));
                ASSERT_NE(-1, media);
                ASSERT_EQ(row.rate, project->GetMedia(media)->GetParam(AudioFileParam::kSampleRate).AsInt());
                id = project->CreateStroke(media, 1.0f, take.key, 0, 0.0, take.frames, 0.0, take.frames, false, -1,
                                           -1, true, 0, false);
                ASSERT_NE(-1, id);
                project->SetStrokeEnabled(id, true);
            }
            CStroke* stroke = project->GetStroke(id);
            ASSERT_TRUE(stroke && project->IsStrokePlayable(id));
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
                EXPECT_EQ(2 * row.coderFrames, back.secondStart);
                EXPECT_EQ(rendered.secondStart, back.secondStart);
                if (!loop) {
                    // A loop's end lies where its granules end.
                    EXPECT_EQ(rendered.playEnd, back.end);
                }
                EXPECT_EQ("", VeskSim::DifferenceFromRendered(back, rendered.samples, rendered.loopStart,
                                                              rendered.playEnd));
            }
        }
    }
}

} // namespace
} // namespace RoadTest
