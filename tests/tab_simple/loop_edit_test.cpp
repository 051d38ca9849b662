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

#include "audio/thumb_file_list.h"
#include "audio/thumbnails.h"
#include "audio_fixture.h"
#include "framework/status.h"
#include "project/media_file.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/stroke_editor.h"
#include "tab/loop_edit.h"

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
    // Runs the rows on the stroke of a media file of the given frames and rate.
    void Run(int id, const std::vector<SRow>& rows, double frames, double rate)
    {
        for (const SRow& r : rows) {
            SCOPED_TRACE(r.name);
            Prepare(id, r.before, frames, rate);
            Status::StoreLoopXFade(Status::GetLoopXFadeSetting(), r.xfadePercent);
            uint32_t changed = 0;
            {
                CLoopEdit edit(&Project(), Stroke(id), MediaOf(id), r.noSnap, false, r.exact);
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
            if (r.shortLoop >= 0) {
                EXPECT_EQ(StrokeValue(id, SP::kShortLoopEnabled), r.shortLoop);
                if (r.shortLoop == 1)
                    EXPECT_EQ(StrokeValue(id, SP::kLoopXFadeShort),
                              TabSimple::XFadePercent(StrokeValue(id, SP::kLoopXFadeLengthLong),
                                                      now.GetLoopLength()));
            }
            check(r.xfade, StrokeValue(id, SP::kLoopXFadeLengthLong), "cross-fade");
            // Always: the region kept around the sample lies inside the media,
            // the second start half way from the start to the loop start, the
            // loop inside the sample.
            const double start = StrokeValue(id, SP::kStart);
            EXPECT_GE(StrokeValue(id, SP::kLoopStart), start + 92);
            EXPECT_LE(StrokeValue(id, SP::kLoopStart) + now.GetLoopLength(), StrokeValue(id, SP::kStop) + 1e-6);
            EXPECT_EQ(StrokeValue(id, SP::kBegin), std::max(0.0, start - rate));
            EXPECT_EQ(StrokeValue(id, SP::kEnd), std::min(frames, StrokeValue(id, SP::kStop) + rate));
            EXPECT_NEAR(StrokeValue(id, SP::kStartSecondary),
                        std::max((start + StrokeValue(id, SP::kLoopStart)) / 2, start + 92), 1e-6);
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
        {"with the loop moved it is made again, up to the start", {39000, 60000, true, 40000, 20000}, 100, true,
         false, kNot, 40000 - 5, kNot, 8, 39000, 60000, 39995, 20005, 0, 995},
        // The sample itself keeps its second start, and so its loop start,
        // 92 frames after its start; the loop is shortened to end at the stop.
        {"a loop start before the start is held 92 frames after it", looped, 0, true, false,
         kNot, 500, kNot, 8, 1000, 60000, 1092, 60000 - 1092, 0, kNot},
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
            CLoopEdit edit(&Project(), Stroke(id), MediaOf(id), false, false);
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

TEST_F(LoopEdit, ARecordIsOneUndoStepOrNoneDuringADrag)
{
    const int id = AddSample("a4.wav", 69, 88200, 440.0)->GetGlobalId();
    Prepare(id, {1000, 60000, true, 40000, 20000}, 88200, 44100);
    for (bool skipUndo : {false, true}) {
        SCOPED_TRACE(skipUndo);
        const int steps = UndoSteps();
        {
            CLoopEdit edit(&Project(), Stroke(id), MediaOf(id), true, skipUndo);
            edit.SetStart(StrokeValue(id, SP::kStart) + 500);
        }
        Pump();
        EXPECT_EQ(UndoSteps(), steps + (skipUndo ? 0 : 1));
        // A record that changes nothing leaves the history as it was, and the next change is a step.
        {
            CLoopEdit edit(&Project(), Stroke(id), MediaOf(id), true, true);
            edit.SetStop(StrokeValue(id, SP::kStop));
        }
        Pump();
        {
            CLoopEdit edit(&Project(), Stroke(id), MediaOf(id), true, false);
            edit.SetStart(StrokeValue(id, SP::kStart) + 500);
        }
        Pump();
        EXPECT_EQ(UndoSteps(), steps + (skipUndo ? 1 : 2));
    }
}

} // namespace SimpleTest
