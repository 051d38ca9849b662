// The loop edit record on samples of the real project: which new positions
// it takes, and the one consistent set of values its commit writes (the
// sample inside its media and at most 60 seconds long, the loop inside the
// sample, short or long, at least two samples at the instrument's rate,
// snapped to whole cycles of the sample's pitch, the cross-fade never before
// the start, the second start half way to the loop, one second of audio
// kept around the sample), in one undo step or none.
#include "simple_fixture.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "audio/audio_stroke.h"
#include "audio/stroke_edit.h"
#include "audio/thumb_file_list.h"
#include "audio/thumbnails.h"
#include "audio/vector_fade.h"
#include "audio/vector_resample.h"
#include "audio_fixture.h"
#include "framework/status.h"
#include "panel/graph/plot_marker.h"
#include "panel/graph/pnl_wave_plot.h"
#include "project/manager/undo_history.h"
#include "project/media_file.h"
#include "project/named_values.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/stroke_editor.h"
#include "tab/loop_edit.h"
#include "widgets/spin_ctrl_custom.h"

namespace SimpleTest {

namespace {

namespace SP = Project::StrokeParam;
using TabSimple::CLoopEdit;
using TabSimple::SLoopValues;

constexpr double kNot = std::numeric_limits<double>::quiet_NaN();

// A stroke's start, loop and stop.
struct SLoop {
    double start;
    double stop;
    bool loop;
    double loopStart;
    double length;
};

// One use of a record: the stroke before, the page's cross-fade setting, the
// record's flags, what it is given (NaN: not given) and what is written
// (NaN: not checked).
struct SRow {
    const char* name;
    SLoop before;
    int xfadePercent;
    bool noSnap;
    bool exact;
    double setStart, setLoopStart, setStop;
    uint32_t changed; // the record's bits after the setters
    double start, stop, loopStart, length;
    int shortLoop; // -1: not checked
    double xfade;  // frames
    int percent = -1; // the cross-fade in percent as the page reads it; -1: not checked
};

class LoopEdit : public CSimpleTest {
protected:
    // Puts the stroke in a state, as it would be after earlier edits (the
    // second start half way to the loop, one second kept around the sample).
    void Prepare(int id, const SLoop& s, double frames, double rate)
    {
        Project::CProject& p = Project();
        {
            Project::CStrokeEditor editor(&p, Stroke(id));
            auto set = [&](int param, double v) {
                editor.SetParam(param, Project::ParamValue(Stroke(id)->GetParamDescriptor(param).defaultValue.GetType(), v));
            };
            set(SP::kBegin, std::max(0.0, s.start - rate));
            set(SP::kEnd, std::min(frames, s.stop + rate));
            set(SP::kStart, s.start);
            set(SP::kStartSecondary, (s.start + s.loopStart) / 2);
            set(SP::kLoopEnabled, s.loop);
            set(SP::kLoopStart, s.loopStart);
            const bool shortLoop = s.length < 0.1 * rate;
            set(SP::kShortLoopEnabled, shortLoop);
            set(shortLoop ? SP::kLoopLengthShort : SP::kLoopLengthLong, s.length);
            set(SP::kStop, s.stop);
            set(SP::kLoopXFadeLengthLong, 0);
            set(SP::kLoopXFadeShort, 0);
        }
        Pump();
    }
    std::shared_ptr<VAudio::CAData> MediaOf(int id)
    {
        const Project::CMediaFile* media = Project().GetMedia(Stroke(id)->GetParam(SP::kFileID).AsInt());
        EXPECT_NE(media, nullptr);
        return VAudio::CThumbFileList::GetInstance()->GetThumb(*media);
    }
    // Runs the rows on the stroke of a media file of the given frames and
    // rate, whose second start keeps the distance after the start (the
    // short loop's with it on).
    void Run(int id, const std::vector<SRow>& rows, double frames, double rate, double longDistance = 92,
             double shortDistance = 138)
    {
        for (const SRow& r : rows) {
            SCOPED_TRACE(r.name);
            Prepare(id, r.before, frames, rate);
            Status::StoreLoopXFade(Status::GetLoopXFadeSetting(), r.xfadePercent);
            uint32_t changed = 0;
            {
                CLoopEdit edit(&Project(), Stroke(id), MediaOf(id), r.noSnap, r.exact);
                if (!std::isnan(r.setStart))
                    edit.SetStart(r.setStart);
                if (!std::isnan(r.setLoopStart))
                    edit.SetLoopStart(r.setLoopStart);
                if (!std::isnan(r.setStop))
                    edit.SetStop(r.setStop);
                changed = edit.GetValues().m_changed;
            }
            Pump();
            EXPECT_EQ(changed, r.changed);
            const SLoopValues now(*Stroke(id));
            auto check = [&](double expected, double value, const char* what) {
                if (!std::isnan(expected))
                    EXPECT_NEAR(value, expected, 1e-6) << what;
            };
            check(r.start, StrokeValue(id, SP::kStart), "start");
            check(r.stop, StrokeValue(id, SP::kStop), "stop");
            check(r.loopStart, StrokeValue(id, SP::kLoopStart), "loop start");
            check(r.length, now.GetLoopLength(), "loop length");
            if (r.shortLoop >= 0)
                EXPECT_EQ(StrokeValue(id, SP::kShortLoopEnabled), r.shortLoop);
            check(r.xfade, StrokeValue(id, SP::kLoopXFadeLengthLong), "cross-fade");
            // A short loop keeps the percent itself, a long one its frames.
            if (r.percent >= 0)
                EXPECT_EQ(TabSimple::XFadePercentOf(*Stroke(id)), r.percent) << "cross-fade in percent";
            // Always: the region kept around the sample lies inside the media,
            // the second start half way from the start to the loop start and
            // the distance after the start at the least, the loop inside the
            // sample.
            const double start = StrokeValue(id, SP::kStart);
            const double distance =
                StrokeValue(id, SP::kLoopEnabled) != 0 && StrokeValue(id, SP::kShortLoopEnabled) != 0
                    ? shortDistance
                    : longDistance;
            EXPECT_GE(StrokeValue(id, SP::kLoopStart), start + distance);
            EXPECT_LE(StrokeValue(id, SP::kLoopStart) + now.GetLoopLength(), StrokeValue(id, SP::kStop) + 1e-6);
            EXPECT_EQ(StrokeValue(id, SP::kBegin), std::max(0.0, start - rate));
            EXPECT_EQ(StrokeValue(id, SP::kEnd), std::min(frames, StrokeValue(id, SP::kStop) + rate));
            EXPECT_NEAR(StrokeValue(id, SP::kStartSecondary),
                        std::max((start + StrokeValue(id, SP::kLoopStart)) / 2, start + distance), 1e-6);
        }
    }
};

} // namespace

TEST_F(LoopEdit, ItsRulesOnASampleOfTwoSeconds)
{
    // 88200 frames at 44100 Hz: 0.1 s is 4410 frames; two samples at 35002 Hz are 2.52 frames.
    const int id = AddSample("a4.wav", 69, 88200, 440.0)->GetGlobalId();
    const SLoop looped{1000, 60000, true, 40000, 20000};
    const SLoop plain{1000, 60000, false, 40000, 20000};
    const double twoSamples = 2 * 44100.0 / 35002;
    const std::vector<SRow> rows = {
        {"a start less than a sample away is not taken", looped, 0, true, false,
         1000.4, kNot, kNot, 0, 1000, 60000, 40000, 20000, 0, kNot},
        {"with the exact flag it is, and so is an unchanged stop", looped, 0, true, true,
         1000.4, kNot, 60000, 2 | 4, 1000.4, 60000, 40000, 20000, 0, kNot},
        {"a long loop", looped, 0, true, false,
         kNot, 30000, kNot, 8, 1000, 60000, 30000, 30000, 0, kNot},
        {"a loop shorter than a tenth of a second is a short loop", looped, 25, true, false,
         kNot, 58000, kNot, 8, 1000, 60000, 58000, 2000, 1, 500},
        {"a cross-fade of 100 % reaches back to the start and no further", {39000, 60000, true, 40000, 20000}, 100,
         true, false, kNot, kNot, 60000.0 + 0.5, 0, 39000, 60000, 40000, 20000, 0, kNot},
        // 995 frames from the start to the loop: 996 reach back to the start.
        {"with the loop moved it is made again, up to the start", {39000, 60000, true, 40000, 20000}, 100, true,
         false, kNot, 40000 - 5, kNot, 8, 39000, 60000, 39995, 20005, 0, 996},
        // The sample itself keeps its second start, and so its loop start,
        // 92 frames after its start; the loop is shortened to end at the stop.
        {"a loop start before the start is held 92 frames after it", looped, 0, true, false,
         kNot, 500, kNot, 8, 1000, 60000, 1092, 60000 - 1092, 0, kNot},
        // A loop that comes out short keeps them 138 frames after it (the
        // instrument's tuning of a short loop shortens the sample).
        {"a short loop's start before the start is held 138 frames after it", {1000, 3000, true, 2000, 1000}, 0,
         true, false, kNot, 500, kNot, 8, 1000, 3000, 1138, 3000 - 1138, 1, kNot},
        {"a stop past the media ends at the media", plain, 0, true, false,
         kNot, kNot, 100000, 4, 1000, 88200, kNot, kNot, -1, kNot},
        {"a start before the media begins at 0", plain, 0, true, false,
         -500, kNot, kNot, 2, 0, 60000, kNot, kNot, -1, kNot},
        // Lengthened to two samples the loop begins earlier to end at the stop.
        {"a loop is at least two samples at the instrument's rate", looped, 0, true, false,
         kNot, 59999, kNot, 8, 1000, 60000, 60000 - twoSamples, twoSamples, 1, kNot},
        // The loop start 92 frames after the new start, the loop end at the stop.
        {"a start moved past the loop start takes the loop along", looped, 0, true, false,
         50000, kNot, kNot, 2, 50000, 60000, 50092, 60000 - 50092, 0, kNot},
    };
    Run(id, rows, 88200, 44100);
}

// At 96 kHz the sample keeps its second start, and so its loop start, 201
// frames after its start (as long a time as 92 frames at 44.1 kHz), 302
// with a short loop: the loop edit places them there, the loop ending at
// the stop.
TEST_F(LoopEdit, TheLoopIsPlacedWithTheDistanceOfTheSamplesRate)
{
    // 2 s at 96 kHz: a tenth of a second is 9600 frames.
    const int rate = 96000;
    const int id =
        AddSampleOf("a4_96k.wav", 69, AudioTest::Sine(2 * rate, 1, rate, 440.0), 1, rate)->GetGlobalId();
    const SLoop looped{1000, 60000, true, 40000, 20000};
    const std::vector<SRow> rows = {
        {"a loop start before the start is held 201 frames after it", looped, 0, true, false, kNot, 500, kNot,
         8, 1000, 60000, 1201, 60000 - 1201, 0, kNot},
        {"a short loop's start before the start is held 302 frames after it",
         {1000, 3000, true, 2000, 1000},
         0,
         true,
         false,
         kNot,
         500,
         kNot,
         8,
         1000,
         3000,
         1302,
         3000 - 1302,
         1,
         kNot},
        {"a start moved past the loop start takes the loop along, 201 frames after it", looped, 0, true,
         false, 50000, kNot, kNot, 2, 50000, 60000, 50201, 60000 - 50201, 0, kNot},
    };
    Run(id, rows, 2 * rate, rate, 201, 302);
}

// A record that changes nothing writes nothing, also where the loop starts
// so near the start that the second start lies at its distance after the
// start, not half way to the loop: no undo step, the project as it was.
TEST_F(LoopEdit, ARecordOfASecondStartAtItsDistanceChangesNothing)
{
    const int id = AddSample("a4.wav", 69, 88200, 440.0)->GetGlobalId();
    // Half way from 1000 to 1150 is 1075: the second start stays at 1092.
    Prepare(id, {1000, 60000, true, 1150, 58850}, 88200, 44100);
    ASSERT_EQ(StrokeValue(id, SP::kStartSecondary), 1092);
    const int steps = UndoSteps();
    Project().SetModified(false);
    CLoopEdit(&Project(), Stroke(id), MediaOf(id), true, false).Commit();
    Pump();
    EXPECT_EQ(UndoSteps(), steps);
    EXPECT_FALSE(Project().IsModified());
    EXPECT_EQ(StrokeValue(id, SP::kStartSecondary), 1092);
    EXPECT_EQ(StrokeValue(id, SP::kLoopStart), 1150);
}

TEST_F(LoopEdit, ASampleLongerThanSixtySecondsIsCutWhereTheUserWorked)
{
    // 70 seconds at 8000 Hz.
    const int id = AddSampleOf("long.wav", 60, AudioTest::Sine(560000, 1, 8000, 261.63), 1, 8000)->GetGlobalId();
    const SLoop whole{0, 560000, false, 500000, 60000};
    const std::vector<SRow> rows = {
        {"the start moved: the rest is 60 s up to the stop", whole, 0, true, false,
         1000, kNot, kNot, 2, 80000, 560000, kNot, kNot, -1, kNot},
        {"the stop moved: 60 s from the start", whole, 0, true, false,
         kNot, kNot, 550000, 4, 0, 480000, kNot, kNot, -1, kNot},
        {"60 s exactly are kept", whole, 0, true, false,
         kNot, kNot, 480000, 4, 0, 480000, kNot, kNot, -1, kNot},
    };
    Run(id, rows, 560000, 8000);
}

TEST_F(LoopEdit, LoopsSnapToWholeCyclesOfTheSamplesPitch)
{
    // A4 (440 Hz by its key) holding a tone of 330 Hz: the estimate is
    // trusted, so cycles are 133.6 frames, not the key's 100.2.
    const int id = AddSample("e4_on_a4.wav", 69, 88200, 330.0)->GetGlobalId();
    const double cycle = 44100 / 330.0;
    // The loop 40000..60000: 149.66 cycles, counted as 150.
    const SLoop looped{1000, 60000, true, 40000, 20000};
    struct SSnap {
        const char* name;
        double setLoopStart;
        double setStop;
        bool keepsOldLength;
    };
    const SSnap rows[] = {
        {"less than half a cycle longer: the same count, the loop as it was", 40000 - 30, kNot, true},
        {"a cycle and a half longer: whole cycles again, ending at the stop", 40000 - 200, kNot, false},
        {"the stop moved by many cycles: whole cycles from the loop start", kNot, 70000, false},
    };
    for (const SSnap& r : rows) {
        SCOPED_TRACE(r.name);
        Prepare(id, looped, 88200, 44100);
        {
            CLoopEdit edit(&Project(), Stroke(id), MediaOf(id), false);
            if (!std::isnan(r.setLoopStart))
                edit.SetLoopStart(r.setLoopStart);
            if (!std::isnan(r.setStop))
                edit.SetStop(r.setStop);
        }
        Pump();
        const double length = StrokeValue(id, SP::kLoopLengthLong);
        const double loopStart = StrokeValue(id, SP::kLoopStart);
        const double stop = StrokeValue(id, SP::kStop);
        if (r.keepsOldLength) {
            EXPECT_EQ(length, 20000);
            EXPECT_EQ(loopStart, 40000);
        } else {
            EXPECT_NEAR(length / cycle, std::round(length / cycle), 0.02) << length;
            EXPECT_NE(std::round(length / cycle), 150);
        }
        EXPECT_NEAR(loopStart + length, stop, 1e-6);
        if (!std::isnan(r.setStop)) {
            // The loop keeps its start; the stop follows the whole cycles.
            EXPECT_EQ(loopStart, 40000);
            EXPECT_NEAR(stop, 70000, cycle);
        } else {
            EXPECT_EQ(stop, 60000);
        }
    }
    // Snapping off: the length as given.
    Prepare(id, looped, 88200, 44100);
    {
        CLoopEdit edit(&Project(), Stroke(id), MediaOf(id), true, false);
        edit.SetLoopStart(40000 - 200);
    }
    Pump();
    EXPECT_EQ(StrokeValue(id, SP::kLoopLengthLong), 20200);
}

// The cross-fade in whole percent of its loop, worked by hand: the percent
// set comes back; one held to the frames that the distance from the start to
// the loop leaves room for (a cross-fade of X frames mixes in the frames from
// the loop start - X + 1 on: 139 after a short loop's 138, 93 after a long
// loop's 92) comes back as the whole percent below, which stands for no more
// than those.
TEST_F(LoopEdit, ACrossFadeIsAWholePercentThatNeverReachesBeforeTheStart)
{
    // At 44100 Hz a loop shorter than 4410 frames is a short loop.
    const int id = AddSample("a4.wav", 69, 88200, 440.0)->GetGlobalId();
    // A short loop 138 frames after the start, ending at the stop.
    auto closeTo = [](double length) { return SLoop{1000, 1138 + length, true, 1138, length}; };
    const SLoop odd{1000, 60000, true, 60000 - 12345.678, 12345.678};
    const std::vector<SRow> rows = {
        {"5 % of a short loop of 3000 is 150 frames: held to 139 (4.63 %), 4 % stands for 120", closeTo(3000),
         5, true, false, kNot, kNot, kNot, 0, 1000, 4138, 1138, 3000, 1, 139, 4},
        {"4 % of it is 120 frames, which fit", closeTo(3000), 4, true, false, kNot, kNot, kNot, 0, 1000, 4138,
         1138, 3000, 1, 120, 4},
        {"5 % of 2760 is 138 frames, which fit", closeTo(2760), 5, true, false, kNot, kNot, kNot, 0, 1000,
         3898, 1138, 2760, 1, 138, 5},
        {"5 % of 2780 is 139 frames, just what fits", closeTo(2780), 5, true, false, kNot, kNot, kNot, 0, 1000,
         3918, 1138, 2780, 1, 139, 5},
        {"8 % of 1800 is 144 frames: held to 139 (7.72 %), 7 % stands for 126", closeTo(1800), 8, true, false,
         kNot, kNot, kNot, 0, 1000, 2938, 1138, 1800, 1, 139, 7},
        {"50 % of 400 is 200 frames: held to 139 (34.75 %), 34 % stands for 136", closeTo(400), 50, true,
         false, kNot, kNot, kNot, 0, 1000, 1538, 1138, 400, 1, 139, 34},
        {"5 % of a long loop of 5000, 92 frames after the start, is 250 frames: held to 93 (1.86 %), read as "
         "1 %",
         SLoop{1000, 6092, true, 1092, 5000}, 5, true, false, kNot, kNot, kNot, 0, 1000, 6092, 1092, 5000, 0, 93,
         1},
        {"29 % of a long loop of 12345.678 frames reads 29 %", odd, 29, true, false, kNot, kNot, kNot, 0,
         1000, 60000, 60000 - 12345.678, 12345.678, 0, 3580.24662, 29},
    };
    Run(id, rows, 88200, 44100);
}

// A cross-fade held short by the start is rendered, marked on the waveform,
// measured by the stroke's edit and shown on the page as the same whole
// percent of the loop, and every frame of it mixes the loop's end with audio
// at or after the start: on a flat signal it stays flat. The short loops
// begin 138 frames after the start, at 35002 Hz (rendered frames are media
// frames).
TEST_F(LoopEdit, ACappedCrossFadeRendersNothingFromBeforeTheStart)
{
    const int rate = 35002; // short loops up to 3500 frames
    const int frames = 20000;
    const int id = AddSampleOf("flat.wav", 60, std::vector<float>(frames, 0.5f), 1, rate)->GetGlobalId();
    const double start = 5000;
    const double loopStart = start + 138;
    struct SCapped {
        double length;
        int set;     // percent
        int percent; // kept
        int xfade;   // frames of the kept percent
    };
    // The last takes all the room there is: 139 frames, the first of which
    // plays as it is, so the marks begin a frame before the start.
    const SCapped rows[] = {
        {3000, 5, 4, 120},  {1800, 8, 7, 126},  {3500, 4, 3, 105}, {3400, 5, 4, 136}, {2600, 6, 5, 130},
        {3300, 10, 4, 132}, {400, 50, 34, 136}, {2760, 5, 5, 138}, {1300, 10, 10, 130}, {2780, 5, 5, 139},
    };
    for (const SCapped& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.set << " % of " << r.length);
        Prepare(id, {start, loopStart + r.length, true, loopStart, r.length}, frames, rate);
        Status::StoreLoopXFade(Status::GetLoopXFadeSetting(), r.set);
        CLoopEdit(&Project(), Stroke(id), MediaOf(id), true, false).Commit();
        Pump();
        ASSERT_EQ(StrokeValue(id, SP::kShortLoopEnabled), 1);
        EXPECT_EQ(StrokeValue(id, SP::kLoopXFadeShort), r.percent);
        EXPECT_EQ(Control<CSpinCtrlCustom>("ID_SPIN_LOOP_XFADE")->GetText().ToStdString(),
                  std::to_string(r.percent) + " %");
        const int loopFrame = static_cast<int>(loopStart);
        const int endFrame = static_cast<int>(loopStart + r.length);
        int first = -1;
        int second = -1;
        Plot().GetMarkerRange(Plot::MARKER_LOOP_START_XFADE, first, second);
        EXPECT_EQ(std::make_pair(first, second), std::make_pair(loopFrame - r.xfade, loopFrame));
        Plot().GetMarkerRange(Plot::MARKER_LOOP_END_XFADE, first, second);
        EXPECT_EQ(std::make_pair(first, second), std::make_pair(endFrame - r.xfade, endFrame));
        EXPECT_EQ(CStrokeEdit(&Project(), Stroke(id)).GetLoopXFadeShortFrames(), r.xfade);

        // Rendered: frame 0 is the start, the loop begins at frame 138.
        VAudio::CAStroke audio(Project(), *Stroke(id), "Test");
        ASSERT_EQ(audio.GetResampleStage().GetRatio(), 1.0);
        const VAudio::CVectorFade& fade = audio.GetFadeStage();
        ASSERT_TRUE(fade.IsLoopActive());
        ASSERT_TRUE(fade.IsCrossFadeActive());
        EXPECT_EQ(fade.GetLoopStartFrame(), 138);
        EXPECT_EQ(fade.GetLoopXFadeFrames(), r.xfade);
        const int loopEnd = fade.GetLoopEndFrame();
        ASSERT_EQ(loopEnd, 138 + static_cast<int>(r.length));
        // The loop's last 150 frames, up to its end, the cross-fade among
        // them: a frame whose partner would lie before the start has none and
        // fades out alone.
        const std::vector<float> v = AudioTest::ReadStereo(audio, loopEnd - 149, 150);
        std::vector<int> uneven;
        for (int i = 0; i < 150; ++i)
            if (std::fabs(v[2 * i] - 0.5f) > 1e-6)
                uneven.push_back(loopEnd - 149 + i);
        EXPECT_EQ(uneven, std::vector<int>{});
    }
}

// A record is an edit like any other: one undo step. While a drag holds its
// gesture the records it commits make none, a record that changes nothing
// leaves the history as it was, and the gesture's end is one step for all
// of them; the next record after it is a step of its own.
TEST_F(LoopEdit, ARecordIsOneUndoStepOrNoneWhileAGestureIsHeld)
{
    const int id = AddSample("a4.wav", 69, 88200, 440.0)->GetGlobalId();
    Prepare(id, {1000, 60000, true, 40000, 20000}, 88200, 44100);
    CUndoHistory& history = *CUndoHistory::Get();
    auto moveStart = [&] {
        {
            CLoopEdit edit(&Project(), Stroke(id), MediaOf(id), true);
            edit.SetStart(StrokeValue(id, SP::kStart) + 500);
        }
        Pump();
    };
    for (bool held : {false, true}) {
        SCOPED_TRACE(held ? "a gesture held" : "no gesture");
        const int steps = UndoSteps();
        const double start = StrokeValue(id, SP::kStart);
        if (held) {
            Project::CNamedValues press;
            press.TakeStroke(*Stroke(id), CLoopEdit::WrittenParams());
            history.HoldGesture(press);
        }
        moveStart();
        EXPECT_EQ(UndoSteps(), steps + (held ? 0 : 1));
        {
            CLoopEdit edit(&Project(), Stroke(id), MediaOf(id), true);
            edit.SetStop(StrokeValue(id, SP::kStop));
        }
        Pump();
        moveStart();
        EXPECT_EQ(UndoSteps(), steps + (held ? 0 : 2));
        EXPECT_EQ(StrokeValue(id, SP::kStart), start + 1000);
        if (held) {
            history.EndGesture();
            Pump();
            EXPECT_EQ(UndoSteps(), steps + 1);
        }
        moveStart();
        EXPECT_EQ(UndoSteps(), steps + (held ? 2 : 3));
    }
}

} // namespace SimpleTest
