#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

#include "project/param_tables.h"
#include "project/project.h"
#include "project/stroke.h"
#include "project/stroke_editor.h"
#include "project/zone.h"
#include "project_fixture.h"
#include "test_support.h"
#include "test_view.h"

using namespace Project;

using ProjectTest::D;

namespace {

// A stroke with begin 0, end 10000, start 100, secondary 500, loop start 1000, stop 9000.
std::unique_ptr<CStroke> MakeStroke(int id)
{
    auto s = std::make_unique<CStroke>(id);
    CStrokeEditor e(s.get());
    e.SetParam(StrokeParam::kEnd, D(10000));
    e.SetParam(StrokeParam::kStart, D(100));
    e.SetParam(StrokeParam::kStartSecondary, D(500));
    e.SetParam(StrokeParam::kLoopStart, D(1000));
    e.SetParam(StrokeParam::kStop, D(9000));
    e.SetParam(StrokeParam::kLoopLengthLong, D(4100));
    return s;
}

double Get(const CStroke& s, int id)
{
    return s.GetParam(id).GetNumber();
}

} // namespace

TEST(Stroke, NewStrokeDefaults)
{
    CStroke s;
    EXPECT_EQ(s.GetGlobalId(), -1);
    EXPECT_EQ(s.GetParam(StrokeParam::kFileID).AsInt(), 0);
    EXPECT_EQ(Get(s, StrokeParam::kBegin), 0);
    EXPECT_EQ(Get(s, StrokeParam::kLoopLengthLong), 4100);
    EXPECT_EQ(s.GetParam(StrokeParam::kLoopXFadeShort).AsInt(), 10);
    EXPECT_EQ(s.GetParam(StrokeParam::kShortLoopUsesPitch).AsInt(), 1);
    EXPECT_EQ(Get(s, StrokeParam::kFadeInLength), 9600);
    EXPECT_EQ(Get(s, StrokeParam::kFadeOutLength), 9600);
    EXPECT_EQ(Get(s, StrokeParam::kGain), 1);
    EXPECT_EQ(s.GetParam(StrokeParam::kVelocityMax).AsInt(), 127);
    EXPECT_FALSE(s.GetParam(StrokeParam::kIsEnabled).AsBool());
    EXPECT_FALSE(s.IsModified());
    EXPECT_STREQ(s.GetParamDescriptor(StrokeParam::kBegin).key, "m_begin");
}

TEST(Stroke, ClampedSetTable)
{
    struct SCase {
        const char* name;
        int id;
        double value;
        double stored;
    };
    const SCase cases[] = {
        {"begin is free", StrokeParam::kBegin, 5000, 5000},
        {"start below begin", StrokeParam::kStart, -10, 0},
        {"start above loop start", StrokeParam::kStart, 2000, 1000},
        {"start inside", StrokeParam::kStart, 300, 300},
        {"secondary below start + 92", StrokeParam::kStartSecondary, 150, 192},
        {"secondary above loop start", StrokeParam::kStartSecondary, 1500, 1000},
        {"loop start below secondary", StrokeParam::kLoopStart, 200, 500},
        {"loop start above end", StrokeParam::kLoopStart, 20000, 10000},
        {"stop below secondary", StrokeParam::kStop, 100, 500},
        {"long loop past the end", StrokeParam::kLoopLengthLong, 10000, 9000},
        {"long loop fits", StrokeParam::kLoopLengthLong, 3000, 3000},
        {"short loop past the end", StrokeParam::kLoopLengthShort, 9500, 9000},
        {"gain unclamped", StrokeParam::kGain, 7, 7},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = MakeStroke(1);
        EXPECT_FALSE(s->IsEditLocked());
        s->SetParam(c.id, D(c.value), CStroke::kSecondaryStartDistance);
        EXPECT_EQ(Get(*s, c.id), c.stored);
    }
    // The lower bound wins when the bounds cross.
    auto s = MakeStroke(1);
    s->SetParam(StrokeParam::kStart, D(950), CStroke::kSecondaryStartDistance);
    s->SetParam(StrokeParam::kStartSecondary, D(960), CStroke::kSecondaryStartDistance);
    EXPECT_EQ(Get(*s, StrokeParam::kStartSecondary), 1042);

    // With the loop start above the end a loop-length clamp is negative: refused.
    auto t = MakeStroke(1);
    t->SetParam(StrokeParam::kEnd, D(500), CStroke::kSecondaryStartDistance);
    EXPECT_EQ(t->SetParam(StrokeParam::kLoopLengthLong, D(100), CStroke::kSecondaryStartDistance),
              ParamSetResult::kInvalid);
    EXPECT_EQ(Get(*t, StrokeParam::kLoopLengthLong), 4100);
}

TEST(Stroke, EditLockDefersTheClampsToTheLastRelease)
{
    auto s = MakeStroke(1);
    s->LockEdit();
    s->LockEdit();
    s->SetParam(StrokeParam::kLoopStart, D(200), CStroke::kSecondaryStartDistance);
    EXPECT_EQ(Get(*s, StrokeParam::kLoopStart), 200);
    s->UnlockEdit(CStroke::kSecondaryStartDistance);
    EXPECT_EQ(Get(*s, StrokeParam::kLoopStart), 200); // still locked
    s->UnlockEdit(CStroke::kSecondaryStartDistance);
    // The walk clamps the secondary start down to the new loop start first.
    EXPECT_EQ(Get(*s, StrokeParam::kStartSecondary), 200);
    EXPECT_EQ(Get(*s, StrokeParam::kLoopStart), 200);
    EXPECT_FALSE(s->HasPendingClamps());
    // Unlocked, the same write is raised to the secondary start at once.
    auto unlocked = MakeStroke(1);
    unlocked->SetParam(StrokeParam::kLoopStart, D(200), CStroke::kSecondaryStartDistance);
    EXPECT_EQ(Get(*unlocked, StrokeParam::kLoopStart), 500);

    // Only position writes raise the flag, even when the value is equal.
    s->LockEdit();
    s->StoreParam(StrokeParam::kGain, D(2));
    EXPECT_FALSE(s->HasPendingClamps());
    s->SetParam(StrokeParam::kEnd, D(10000), CStroke::kSecondaryStartDistance);
    EXPECT_TRUE(s->HasPendingClamps());
    s->UnlockEdit(CStroke::kSecondaryStartDistance);

    // Sequential: each clamp sees the ones before it.
    auto t = MakeStroke(1);
    {
        CStrokeEditor e(t.get());
        e.SetParam(StrokeParam::kBegin, D(2000));
        e.SetParam(StrokeParam::kLoopLengthLong, D(9500));
    }
    EXPECT_EQ(Get(*t, StrokeParam::kStart), 2000);          // the lower bound wins
    EXPECT_EQ(Get(*t, StrokeParam::kStartSecondary), 2092); // against the clamped start
    EXPECT_EQ(Get(*t, StrokeParam::kLoopStart), 2092);
    EXPECT_EQ(Get(*t, StrokeParam::kLoopLengthLong), 7908); // against the clamped loop start

    // A release without a lock leaves the count at -1: behaves as unlocked.
    CStroke u;
    u.UnlockEdit(CStroke::kSecondaryStartDistance);
    EXPECT_FALSE(u.IsEditLocked());
    u.SetParam(StrokeParam::kEnd, D(100), CStroke::kSecondaryStartDistance);
    u.SetParam(StrokeParam::kStop, D(500), CStroke::kSecondaryStartDistance);
    EXPECT_EQ(Get(u, StrokeParam::kStop), 100);
}

// The stroke of MakeStroke (begin 0, end 10000, start 100, secondary 500,
// loop start 1000 with a long loop of 4100 and a cross-fade of 2000, stop
// 9000, and a short loop of 9500 reaching past its end) against files of
// so many frames. A file that holds its END leaves it as it is, its short
// loop past END too; a shorter one brings END to the file's end and every
// position and loop past it back to it, the long loop's cross-fade held to
// the long loop. Fitted once, the stroke fits: a second fit changes nothing.
TEST(Stroke, FitToFramesBringsTheSampleWithinItsFile)
{
    const double nan = std::nan("");
    struct {
        double frames;
        bool changed;
        double end, start, secondary, loopStart, stop, longLoop, xfade, shortLoop;
    } cases[] = {
        {12000, false, 10000, 100, 500, 1000, 9000, 4100, 2000, 9500},
        {10000, false, 10000, 100, 500, 1000, 9000, 4100, 2000, 9500},
        {nan, false, 10000, 100, 500, 1000, 9000, 4100, 2000, 9500},
        {8000, true, 8000, 100, 500, 1000, 8000, 4100, 2000, 7000},
        {5000, true, 5000, 100, 500, 1000, 5000, 4000, 2000, 4000},
        {2500, true, 2500, 100, 500, 1000, 2500, 1500, 1500, 1500},
        {700, true, 700, 100, 500, 700, 700, 0, 0, 0},
        {50, true, 50, 50, 50, 50, 50, 0, 0, 0},
        {0, true, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        auto s = MakeStroke(1);
        s->StoreParam(StrokeParam::kLoopXFadeLengthLong, D(2000));
        s->StoreParam(StrokeParam::kLoopLengthShort, D(9500));
        s->SetModified(false);
        EXPECT_EQ(s->ReachesPast(c.frames), c.changed);
        EXPECT_EQ(s->FitToFrames(c.frames), c.changed);
        EXPECT_EQ(s->IsModified(), c.changed);
        EXPECT_EQ(Get(*s, StrokeParam::kBegin), 0);
        EXPECT_EQ(Get(*s, StrokeParam::kEnd), c.end);
        EXPECT_EQ(Get(*s, StrokeParam::kStart), c.start);
        EXPECT_EQ(Get(*s, StrokeParam::kStartSecondary), c.secondary);
        EXPECT_EQ(Get(*s, StrokeParam::kLoopStart), c.loopStart);
        EXPECT_EQ(Get(*s, StrokeParam::kStop), c.stop);
        EXPECT_EQ(Get(*s, StrokeParam::kLoopLengthLong), c.longLoop);
        EXPECT_EQ(Get(*s, StrokeParam::kLoopXFadeLengthLong), c.xfade);
        EXPECT_EQ(Get(*s, StrokeParam::kLoopLengthShort), c.shortLoop);
        EXPECT_FALSE(s->ReachesPast(c.frames));
        EXPECT_FALSE(s->FitToFrames(c.frames));
    }
}

// The later part of a 2 s recording split at 1.25 s (begin and start at
// 60000, secondary start 60092, loop start 70000 with a long loop of 4100,
// stop and END at 96000), and that part as a first fit to a 1 s file left
// it (the secondary start's lowest place, 92 after the start, carried the
// loop start and STOP to 48092, past END at 48000), against files of so
// many frames. Every position past the file, or past END, comes back to
// END, BEGIN too; a file that ends before the start leaves the sample with
// nothing to play. Fitted once, a second fit changes nothing.
TEST(Stroke, FitToFramesBringsEveryPositionWithinTheFileAndEnd)
{
    // begin, start, secondary start, loop start, stop, END, long loop.
    using SPositions = std::array<double, 7>;
    const SPositions split = {60000, 60000, 60092, 70000, 96000, 96000, 4100};
    const SPositions firstFit = {48000, 48000, 48000, 48092, 48092, 48000, 0};
    struct {
        const char* name;
        SPositions before;
        double frames;
        bool changed;
        SPositions after;
        bool playsNothing;
    } cases[] = {
        {"the file holds it", split, 96000, false, split, false},
        {"the file ends in its loop", split, 72000, true, {60000, 60000, 60092, 70000, 72000, 72000, 2000}, false},
        {"the file ends after its start", split, 60050, true, {60000, 60000, 60050, 60050, 60050, 60050, 0},
         false},
        {"the file ends at its start", split, 60000, true, {60000, 60000, 60000, 60000, 60000, 60000, 0}, true},
        {"the file ends before its begin", split, 48000, true, {48000, 48000, 48000, 48000, 48000, 48000, 0},
         true},
        {"an empty file", split, 0, true, {0, 0, 0, 0, 0, 0, 0}, true},
        {"the first fit, the file unchanged", firstFit, 48000, true, {48000, 48000, 48000, 48000, 48000, 48000, 0},
         true},
        {"the first fit, a longer file", firstFit, 96000, false, firstFit, true},
        // END well within the file, the loop and STOP past it (a damaged
        // project): they come back to END, not to the file's end, and the
        // loop keeps only the room up to END.
        {"END within the file, the loop and STOP past the file", {0, 100, 500, 1000, 9000, 5000, 4100}, 8000, true,
         {0, 100, 500, 1000, 5000, 5000, 4000}, false},
    };
    const int ids[] = {StrokeParam::kBegin,     StrokeParam::kStart, StrokeParam::kStartSecondary,
                       StrokeParam::kLoopStart, StrokeParam::kStop,  StrokeParam::kEnd,
                       StrokeParam::kLoopLengthLong};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CStroke s(1);
        for (size_t i = 0; i < c.before.size(); ++i)
            s.StoreParam(ids[i], D(c.before[i]));
        s.StoreParam(StrokeParam::kLoopLengthShort, D(0));
        s.SetModified(false);
        EXPECT_EQ(s.ReachesPast(c.frames), c.changed);
        EXPECT_EQ(s.FitToFrames(c.frames), c.changed);
        EXPECT_EQ(s.IsModified(), c.changed);
        for (size_t i = 0; i < c.after.size(); ++i)
            EXPECT_EQ(Get(s, ids[i]), c.after[i]) << s.GetParamDescriptor(ids[i]).key;
        EXPECT_EQ(s.PlaysNothing(), c.playsNothing);
        EXPECT_FALSE(s.ReachesPast(c.frames));
        EXPECT_FALSE(s.FitToFrames(c.frames));
    }
}

namespace {

// The stroke of a new zone over a take of that rate, END at 200000 and
// STOP at 150000.
CStroke* StrokeOfTake(CProject& p, int rate)
{
    const int media = p.AddMediaFile(CMediaFile(L"/m/take.wav", rate));
    CStroke* s = ProjectTest::AddZone(p, 60, 1, media)->GetStrokeAt(0);
    CStrokeEditor e(&p, s);
    e.SetParam(StrokeParam::kEnd, D(200000));
    e.SetParam(StrokeParam::kStop, D(150000));
    return s;
}

} // namespace

// The secondary start keeps 92 frames after the start in a file of 44.1 kHz
// or less, and as long a time in a file of a higher rate (so many frames,
// rounded up), however the project writes the positions: the secondary
// start written before the start, the start moved past the secondary
// start, and an editor's clamps at its release.
TEST(Stroke, TheSecondaryStartKeepsItsTimeAfterTheStartAtEveryRate)
{
    const struct {
        int rate;
        double distance; // 92 x rate / 44100, rounded up
    } rows[] = {{22050, 92},  {44100, 92},  {48000, 101}, {88200, 184},
                {96000, 201}, {176400, 368}, {192000, 401}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rate);
        CProject p{"p"};
        CStroke* s = StrokeOfTake(p, row.rate);
        {
            CStrokeEditor e(&p, s);
            e.SetParam(StrokeParam::kLoopStart, D(50000));
            e.SetParam(StrokeParam::kStart, D(1000));
            e.SetParam(StrokeParam::kStartSecondary, D(30000));
        }
        ASSERT_EQ(Get(*s, StrokeParam::kStartSecondary), 30000);

        p.SetStrokeParam(s, StrokeParam::kStartSecondary, D(1000));
        EXPECT_EQ(Get(*s, StrokeParam::kStartSecondary), 1000 + row.distance);
        p.SetStrokePosition(s, StrokeParam::kStart, D(3000));
        EXPECT_EQ(Get(*s, StrokeParam::kStart), 3000);
        EXPECT_EQ(Get(*s, StrokeParam::kStartSecondary), 3000 + row.distance);
        {
            CStrokeEditor e(&p, s);
            e.SetParam(StrokeParam::kStart, D(5000));
            e.SetParam(StrokeParam::kStartSecondary, D(5010));
            e.SetParam(StrokeParam::kLoopStart, D(5000));
        }
        EXPECT_EQ(Get(*s, StrokeParam::kStartSecondary), 5000 + row.distance);
        EXPECT_EQ(Get(*s, StrokeParam::kLoopStart), 5000 + row.distance);
    }
}

// A sample whose short loop is on keeps its secondary start half as far
// again after the start as its rate's distance (the coder tunes the short
// loop, which shortens the sample by as much as 2/3): 138 frames at
// 44.1 kHz, 152 at 48 kHz, 302 at 96 kHz. Switching the loop on or to the
// short loop takes the secondary start and the loop start there, written
// alone or in an editor; the long loop and the loop off keep the rate's
// distance and move nothing back; a sample whose END lies nearer is left.
TEST(Stroke, AShortLoopKeepsItsSecondaryStartHalfAsFarAgainAfterTheStart)
{
    const struct {
        int rate;
        double distance;      // 92 x rate / 44100, rounded up
        double shortDistance; // 1.5 x distance, rounded up
    } rows[] = {{44100, 92, 138}, {48000, 101, 152}, {96000, 201, 302}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rate);
        CProject p{"p"};
        CStroke* s = StrokeOfTake(p, row.rate);
        {
            CStrokeEditor e(&p, s);
            e.SetParam(StrokeParam::kLoopEnabled, ParamValue::Bool(true));
            e.SetParam(StrokeParam::kStart, D(1000));
            e.SetParam(StrokeParam::kStartSecondary, D(1000));
            e.SetParam(StrokeParam::kLoopStart, D(1000));
            e.SetParam(StrokeParam::kLoopLengthShort, D(3));
        }
        const auto expectAt = [&](double second, double loop) {
            EXPECT_EQ(Get(*s, StrokeParam::kStartSecondary), second);
            EXPECT_EQ(Get(*s, StrokeParam::kLoopStart), loop);
            EXPECT_EQ(Get(*s, StrokeParam::kStop), 150000);
        };
        expectAt(1000 + row.distance, 1000 + row.distance);
        EXPECT_EQ(p.GetSecondaryStartDistance(*s), row.distance);

        p.SetStrokeParam(s, StrokeParam::kShortLoopEnabled, ParamValue::Bool(true));
        expectAt(1000 + row.shortDistance, 1000 + row.shortDistance);
        EXPECT_EQ(p.GetSecondaryStartDistance(*s), row.shortDistance);
        p.SetStrokeParam(s, StrokeParam::kStartSecondary, D(1000));
        expectAt(1000 + row.shortDistance, 1000 + row.shortDistance);

        // Back to the long loop: nothing moves back, and the rate's distance holds.
        p.SetStrokeParam(s, StrokeParam::kShortLoopEnabled, ParamValue::Bool(false));
        expectAt(1000 + row.shortDistance, 1000 + row.shortDistance);
        p.SetStrokePosition(s, StrokeParam::kLoopStart, D(1000));
        expectAt(1000 + row.distance, 1000 + row.distance);

        // The loop off, its short loop's switch on: the rate's distance.
        p.SetStrokeParam(s, StrokeParam::kLoopEnabled, ParamValue::Bool(false));
        p.SetStrokeParam(s, StrokeParam::kShortLoopEnabled, ParamValue::Bool(true));
        expectAt(1000 + row.distance, 1000 + row.distance);
        // The loop switched on in an editor: at its release.
        {
            CStrokeEditor e(&p, s);
            e.SetParam(StrokeParam::kLoopEnabled, ParamValue::Bool(true));
            expectAt(1000 + row.distance, 1000 + row.distance);
        }
        expectAt(1000 + row.shortDistance, 1000 + row.shortDistance);

        // END before the short loop's distance: the sample is left as it is.
        p.SetStrokeParam(s, StrokeParam::kLoopEnabled, ParamValue::Bool(false));
        {
            CStrokeEditor e(&p, s);
            e.SetParam(StrokeParam::kStartSecondary, D(1000));
            e.SetParam(StrokeParam::kLoopStart, D(1000));
            e.SetParam(StrokeParam::kStop, D(1000 + row.distance));
            e.SetParam(StrokeParam::kEnd, D(1000 + row.distance + 10));
        }
        ASSERT_EQ(Get(*s, StrokeParam::kStartSecondary), 1000 + row.distance);
        p.SetStrokeParam(s, StrokeParam::kLoopEnabled, ParamValue::Bool(true));
        EXPECT_EQ(Get(*s, StrokeParam::kStartSecondary), 1000 + row.distance);
        EXPECT_EQ(Get(*s, StrokeParam::kLoopStart), 1000 + row.distance);
    }
}

// A stroke not in a project yet (as an importer builds one), edited with
// its file's rate: the release of the editor keeps the secondary start that
// rate's distance after the start, the short loop's when it is on; a rate
// not known gives 92 frames (138 with the short loop on).
TEST(Stroke, AnEditorWithoutAProjectKeepsTheDistanceOfTheFilesRate)
{
    const struct {
        double rate;
        double distance;
        double shortDistance;
    } rows[] = {{0, 92, 138}, {44100, 92, 138}, {48000, 101, 152}, {96000, 201, 302}};
    for (const auto& row : rows) {
        for (bool shortLoop : {false, true}) {
            SCOPED_TRACE(testing::Message() << row.rate << (shortLoop ? ", the short loop on" : ""));
            CStroke s;
            {
                CStrokeEditor e = row.rate > 0 ? CStrokeEditor(&s, row.rate) : CStrokeEditor(&s);
                e.SetParam(StrokeParam::kEnd, D(100000));
                e.SetParam(StrokeParam::kStop, D(100000));
                e.SetParam(StrokeParam::kLoopEnabled, ParamValue::Bool(true));
                e.SetParam(StrokeParam::kShortLoopEnabled, ParamValue::Bool(shortLoop));
                e.SetParam(StrokeParam::kStart, D(1000));
                e.SetParam(StrokeParam::kStartSecondary, D(1000));
                e.SetParam(StrokeParam::kLoopStart, D(1000));
                EXPECT_EQ(Get(s, StrokeParam::kStartSecondary), 1000); // not before the release
            }
            const double distance = shortLoop ? row.shortDistance : row.distance;
            EXPECT_EQ(Get(s, StrokeParam::kStartSecondary), 1000 + distance);
            EXPECT_EQ(Get(s, StrokeParam::kLoopStart), 1000 + distance);
        }
    }
}

// A copy is the stroke as it was, its date included (an undo state keeps
// it); a stroke made new from it is stamped when it is marked modified.
TEST(Stroke, CopiesStartUnmodifiedWithTheDate)
{
    ProjectTest::SClockGuard clock(1'600'000'000'000);
    auto s = MakeStroke(7);
    EXPECT_TRUE(s->IsModified());
    s->SetModifyDate(1'500'000'000);
    CStroke copy(*s);
    EXPECT_FALSE(copy.IsModified());
    EXPECT_EQ(copy.GetModifyDate(), 1'500'000'000);
    EXPECT_EQ(copy.GetGlobalId(), 7);
    std::vector<int> ids;
    copy.DiffParams(*s, ids);
    EXPECT_TRUE(ids.empty());
    copy.SetGlobalId(8);
    EXPECT_TRUE(copy.IsModified());
    EXPECT_EQ(copy.GetModifyDate(), 1'600'000'000);
}

// A loop's cross-fade in whole percent and in frames, worked by hand: a whole
// percent comes back, also from frames that a save moved by a hair; frames
// between two percents come back as the lower, which never stands for more;
// and the longest cross-fade a loop's distance from the start leaves room for.
TEST(Stroke, LoopCrossFadeInPercentAndFrames)
{
    // The share of the loop, and what a short loop plays: half a hundredth
    // of a frame more, (percent x length + 0.5) / 100.
    struct SFrames {
        int percent;
        double length;
        double share;
        double frames;
    };
    const SFrames toFrames[] = {
        {5, 2000, 100, 100.005},
        {4, 2000, 80, 80.005},
        {10, 1000, 100, 100.005},
        {10, 1004.98, 100.498, 100.503},
        {29, 12345.678, 3580.24662, 3580.25162},
        {0, 2000, 0, 0},
        {-3, 2000, 0, 0},
        {10, 0, 0, 0},
    };
    for (const SFrames& r : toFrames) {
        EXPECT_NEAR(LoopXFadeShare(r.percent, r.length), r.share, 1e-9) << r.percent << " % of " << r.length;
        EXPECT_NEAR(LoopXFadeFrames(r.percent, r.length), r.frames, 1e-9) << r.percent << " % of " << r.length;
    }

    struct SPercent {
        double frames;
        double length;
        int percent;
    };
    const SPercent toPercent[] = {
        {100, 2000, 5},
        {99.9999995, 2000, 5}, // 100 frames as a file's six decimals hold them
        {100.0000005, 2000, 5},
        {99.99, 2000, 4}, // 4.9995 %: 5 % would reach 0.01 frame further
        {92, 2000, 4},    // 4.6 %
        {92, 1840, 5},    // exactly
        {92, 400, 23},    // exactly
        {96, 1200, 8},
        {92, 1200, 7}, // 7.67 %
        {92, 5000, 1}, // 1.84 %
        {3580.24662, 12345.678, 29},
        {0, 2000, 0},
        {10, 0, 0},
        {std::nan(""), 2000, 0},
    };
    for (const SPercent& r : toPercent)
        EXPECT_EQ(LoopXFadePercent(r.frames, r.length), r.percent) << r.frames << " frames of " << r.length;

    // The longest cross-fade that mixes in nothing from before the start:
    // one that ends at the loop end reaches back to the loop start - X + 1,
    // so a loop 92 frames after the start has room for 93.
    const std::pair<double, double> limits[] = {{92, 93}, {99, 100}, {92.4, 93.4}, {0, 1}, {-1, 0}, {-5, 0}};
    for (const auto& [startToLoop, limit] : limits)
        EXPECT_DOUBLE_EQ(LoopXFadeLimit(startToLoop), limit) << startToLoop;
}

TEST(Zone, ConstructionAndModification)
{
    CZone z;
    EXPECT_EQ(z.GetId(), -1);
    EXPECT_EQ(z.GetRootKey(), 64);
    EXPECT_FALSE(z.GetParam(ZoneParam::kIsEnabled).AsBool());
    EXPECT_EQ(z.GetParam(ZoneParam::kBtmNote).AsInt(), 0);
    EXPECT_EQ(z.GetParam(ZoneParam::kTopNote).AsInt(), 0);
    EXPECT_EQ(z.GetParam(ZoneParam::kImagingL).GetNumber(), 1);
    EXPECT_EQ(z.GetParam(ZoneParam::kImagingR2L).GetNumber(), 0);
    EXPECT_EQ(z.GetParam(ZoneParam::kImagingR).GetNumber(), 1);
    EXPECT_FALSE(z.IsModified());
    EXPECT_EQ(CZone::GetIdBase(), 128);

    CZone keyed(60);
    EXPECT_EQ(keyed.GetRootKey(), 60);
    EXPECT_TRUE(keyed.IsModified());
    CZone refused(129);
    EXPECT_EQ(refused.GetRootKey(), 64);
    EXPECT_FALSE(refused.IsModified());

    // A zone is modified when one stroke is; its date is the latest.
    z.AdoptStroke(std::make_unique<CStroke>(1));
    z.AdoptStroke(std::make_unique<CStroke>(2));
    EXPECT_FALSE(z.IsModified());
    z.GetStrokeAt(1)->StoreParam(StrokeParam::kGain, D(2));
    EXPECT_TRUE(z.IsModified());
    EXPECT_EQ(z.GetModifyDate(), z.GetStrokeAt(1)->GetModifyDate());
    z.SetModified(false);
    EXPECT_FALSE(z.GetStrokeAt(1)->IsModified());
    z.SetParam(ZoneParam::kZoneMode, ParamValue::Int32(1));
    EXPECT_TRUE(z.GetStrokeAt(0)->IsModified());

    CZone copy(z);
    EXPECT_TRUE(copy.IsModified()); // its own flag comes with it
    EXPECT_EQ(copy.GetStrokeCount(), 2);
    EXPECT_NE(copy.GetStrokeAt(0), z.GetStrokeAt(0));

    EXPECT_EQ(z.FindStroke(2), z.GetStrokeAt(1));
    EXPECT_EQ(z.FindStroke(9), nullptr);
    EXPECT_FALSE(z.RemoveStroke(9));
    EXPECT_TRUE(z.RemoveStroke(1));
    EXPECT_EQ(z.GetStrokeCount(), 1);
    EXPECT_EQ(z.GetStrokeAt(0)->GetGlobalId(), 2);
    z.SetModified(false);
    CStroke* added = z.AddStrokeCopy(*copy.GetStrokeAt(0));
    EXPECT_TRUE(added->IsModified());
    EXPECT_TRUE(z.GetStrokeAt(0)->IsModified());
    added->StoreParam(StrokeParam::kIsEnabled, ParamValue::Bool(true));
    EXPECT_EQ(z.GetEnabledStrokeCount(), 1);
    EXPECT_TRUE(CZone::HigherRootKey(&keyed, &refused) == false);
    EXPECT_TRUE(CZone::HigherRootKey(&refused, &keyed));
}

TEST(Zone, ScaleStrengthBoundsAndNoOverflow)
{
    EXPECT_EQ(CZone::ScaleStrength(10, 20, 9), 0);
    EXPECT_EQ(CZone::ScaleStrength(10, 20, 21), 32768);
    EXPECT_EQ(CZone::ScaleStrength(10, 20, 10), 1);
    EXPECT_EQ(CZone::ScaleStrength(10, 20, 20), 32767);
    EXPECT_EQ(CZone::ScaleStrength(10, 20, 15), 16384);
    EXPECT_EQ(CZone::ScaleStrength(5, 5, 5), 1);
    EXPECT_EQ(CZone::ScaleStrength(-2000000000, 2000000000, 2000000000), 32767);
    EXPECT_EQ(CZone::ScaleStrength(-2000000000, 2000000000, 0), 16384);
}

TEST(Zone, SortStrokesWorkedExamples)
{
    auto rel = [](const CZone& z, size_t i) {
        return z.GetStrokeAt(i)->GetParam(StrokeParam::kRelStrength).AsInt();
    };
    auto top = [](const CZone& z, size_t i) {
        return z.GetStrokeAt(i)->GetParam(StrokeParam::kRelStrengthTop).AsInt();
    };
    {
        CZone z(60);
        for (int id = 1; id <= 3; ++id)
            z.AdoptStroke(std::make_unique<CStroke>(id));
        z.SortStrokes();
        EXPECT_EQ(rel(z, 0), 2);
        EXPECT_EQ(rel(z, 1), 3);
        EXPECT_EQ(rel(z, 2), 1);
        EXPECT_EQ(top(z, 0), 16384);
        EXPECT_EQ(top(z, 1), 1);
        EXPECT_EQ(top(z, 2), 1);
    }
    {
        CZone z(60);
        for (int id = 1; id <= 2; ++id) {
            auto s = std::make_unique<CStroke>(id);
            s->StoreParam(StrokeParam::kStrength, ParamValue::Int32(id * 10));
            s->SetParam(StrokeParam::kLoopStart, D(100), CStroke::kSecondaryStartDistance);
            s->SetParam(StrokeParam::kStart, D(id), CStroke::kSecondaryStartDistance); // keeps this order
            z.AdoptStroke(std::move(s));
        }
        z.SortStrokes();
        EXPECT_EQ(rel(z, 0), 1);
        EXPECT_EQ(rel(z, 1), 32767);
        EXPECT_EQ(top(z, 0), 16384);
        EXPECT_EQ(top(z, 1), 16384);
    }
}

TEST(Zone, SortStrokesOrdersByFileAndStartAndRespectsHandEdits)
{
    CZone z(60);
    const int files[] = {3, 1, 1};
    const double starts[] = {0, 50, 10};
    for (int i = 0; i < 3; ++i) {
        auto s = std::make_unique<CStroke>(i + 1);
        s->StoreParam(StrokeParam::kFileID, ParamValue::Int32(files[i]));
        s->SetParam(StrokeParam::kEnd, D(1000), CStroke::kSecondaryStartDistance);
        s->SetParam(StrokeParam::kLoopStart, D(100), CStroke::kSecondaryStartDistance);
        s->SetParam(StrokeParam::kStart, D(starts[i]), CStroke::kSecondaryStartDistance);
        s->StoreParam(StrokeParam::kStrength, ParamValue::Int32(1000 * (i + 1)));
        z.AdoptStroke(std::move(s));
    }
    // A hand-edited value equal to another one is still made distinct.
    z.GetStrokeAt(0)->StoreParam(StrokeParam::kRelStrength, ParamValue::UInt16(1));
    z.GetStrokeAt(0)->StoreParam(StrokeParam::kRelStrengthEdited, ParamValue::Bool(true));
    z.SortStrokes();
    EXPECT_EQ(z.GetStrokeAt(0)->GetGlobalId(), 3);
    EXPECT_EQ(z.GetStrokeAt(1)->GetGlobalId(), 2);
    EXPECT_EQ(z.GetStrokeAt(2)->GetGlobalId(), 1);
    EXPECT_EQ(z.GetStrokeAt(0)->GetParam(StrokeParam::kRelStrength).AsInt(), 32767);
    EXPECT_EQ(z.GetStrokeAt(1)->GetParam(StrokeParam::kRelStrength).AsInt(), 16384);
    EXPECT_EQ(z.GetStrokeAt(2)->GetParam(StrokeParam::kRelStrength).AsInt(), 1); // edited: kept
    // Another stroke landing on the edited value: the edited one is raised.
    z.GetStrokeAt(1)->StoreParam(StrokeParam::kRelStrengthEdited, ParamValue::Bool(true));
    z.GetStrokeAt(1)->StoreParam(StrokeParam::kRelStrength, ParamValue::UInt16(1));
    z.SortStrokes();
    EXPECT_EQ(z.GetStrokeAt(1)->GetParam(StrokeParam::kRelStrength).AsInt(), 2);
    EXPECT_EQ(z.GetStrokeAt(2)->GetParam(StrokeParam::kRelStrength).AsInt(), 1);
}

// A sort stamps the strokes whose derived values it changes, and only
// those: sorting a sorted zone again takes some values down to the scaled
// strength and back up to the distinct one, which changes nothing.
TEST(Zone, SortStrokesStampsOnlyTheStrokesItChanges)
{
    ProjectTest::SClockGuard clock(1'000'000);
    CZone z(60);
    for (int id = 1; id <= 3; ++id)
        z.AdoptStroke(std::make_unique<CStroke>(id));
    z.SortStrokes();
    z.SetModified(false); // as a project file is read
    struct {
        const char* name;
        int64_t ms;
        int strengthOfLast;
        int64_t dates[3];
        bool modified[3];
    } const rows[] = {
        // The values stay 2, 3, 1 (the first two pass through 1).
        {"sorted again", 2'000'000, 0, {1'000, 1'000, 1'000}, {false, false, false}},
        // The last stroke's strength stamps it; the sort takes the values to
        // 2, 1, 32767 (the first passing through 1 again).
        {"one strength changed", 3'000'000, 10, {1'000, 3'000, 3'000}, {false, true, true}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        clock.Set(r.ms);
        z.GetStrokeAt(2)->StoreParam(StrokeParam::kStrength, ParamValue::Int32(r.strengthOfLast));
        z.SortStrokes();
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(z.GetStrokeAt(i)->GetModifyDate(), r.dates[i]) << i;
            EXPECT_EQ(z.GetStrokeAt(i)->IsModified(), r.modified[i]) << i;
        }
    }
    EXPECT_EQ(z.GetStrokeAt(0)->GetParam(StrokeParam::kRelStrength).AsInt(), 2);
    EXPECT_EQ(z.GetStrokeAt(1)->GetParam(StrokeParam::kRelStrength).AsInt(), 1);
    EXPECT_EQ(z.GetStrokeAt(2)->GetParam(StrokeParam::kRelStrength).AsInt(), 32767);
}

TEST(Zone, SortStrokesEndsWhenValuesCannotBeSeparated)
{
    CZone z(60);
    for (int id = 1; id <= 3; ++id) {
        auto s = std::make_unique<CStroke>(id);
        s->StoreParam(StrokeParam::kRelStrength, ParamValue::UInt16(65535));
        s->StoreParam(StrokeParam::kRelStrengthEdited, ParamValue::Bool(true));
        s->StoreParam(StrokeParam::kStrength, ParamValue::Int32(5));
        z.AdoptStroke(std::move(s));
    }
    z.SortStrokes(); // must return
    EXPECT_EQ(z.GetStrokeAt(0)->GetParam(StrokeParam::kRelStrength).AsInt(), 65535);
}

TEST(StrokeEditor, OneEventAfterTheLockIsGone)
{
    VeskTest::PumpPendingEvents();
    CProject project("p");
    ProjectTest::CRecordingView view;
    project.AddView(&view);
    auto s = MakeStroke(5);
    {
        CStrokeEditor e(&project, s.get());
        e.SetParam(StrokeParam::kStart, D(2000)); // clamped to the loop start at release
        e.SetParam(StrokeParam::kGain, D(0.5));
        e.SetParam(StrokeParam::kDetune, ParamValue::Int32(3));
        EXPECT_EQ(e.GetParam(StrokeParam::kStart).GetNumber(), 2000);
    }
    EXPECT_EQ(Get(*s, StrokeParam::kStart), 1000);
    VeskTest::PumpPendingEvents();
    ASSERT_EQ(view.syncs.size(), 1u);
    EXPECT_EQ(view.syncs[0].GetRecords(),
              (std::vector<CChangeRecord>{CChangeRecord::StrokeParam(5, StrokeParam::kStart),
                                          CChangeRecord::StrokeParam(5, StrokeParam::kGain),
                                          CChangeRecord::StrokeParam(5, StrokeParam::kDetune)}));
    {
        CStrokeEditor e(s.get());
        e.SetParam(StrokeParam::kGain, D(0.25));
    }
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(view.syncs.size(), 1u);
}
