/*
 * Converts loop cross-fades between percent and frames, and keeps a stroke's positions in order as
 * they are edited. An unlocked SetParam passes the value through ClampedPosition; under LockEdit
 * it is stored raw and m_pending is raised, and the UnlockEdit that brings the count to 0 clamps
 * the final values in ApplyPendingClamps. Both paths end in StoreParam, which marks the stroke
 * modified. FitToFrames stores through it too, but leaves the clamps out because it fits the
 * positions to a file's length instead.
 */
#include "project/stroke.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kestor/codec/coder_profile.h"
#include "project/id_maps.h"
#include "project/param_tables.h"

namespace Project {

namespace {

// The order matters to ApplyPendingClamps: the secondary start is bounded by the start, the loop
// start by the secondary start, and the loop lengths by the loop start, so each bound is settled
// before the values that lean on it.
const int kPositionOrder[] = {StrokeParam::kBegin,           StrokeParam::kEnd,           StrokeParam::kStart,
                              StrokeParam::kStartSecondary,  StrokeParam::kLoopStart,     StrokeParam::kStop,
                              StrokeParam::kLoopLengthShort, StrokeParam::kLoopLengthLong};

// What a cross-fade may exceed the frames of its percent by and still stand
// for that percent: more than a project file's six decimals move a
// cross-fade and its loop length by, far less than a frame.
constexpr double kXFadeSlack = 1e-5;

} // namespace

double LoopXFadeShare(int percent, double loopLength)
{
    // Written as a negated comparison so that a length that is not a number gives 0 as well.
    if (percent <= 0 || !(loopLength > 0))
        return 0.0;
    return percent * loopLength / 100.0;
}

double LoopXFadeFrames(int percent, double loopLength)
{
    if (percent <= 0 || !(loopLength > 0))
        return 0.0;
    // The half is added before the division: 10 percent of a 250 frame loop gives 25.005, where
    // LoopXFadeShare gives 25.
    return (percent * loopLength + 0.5) / 100.0;
}

int LoopXFadePercent(double xfadeFrames, double loopLength)
{
    if (!(loopLength > 0) || !(xfadeFrames > 0))
        return 0;
    // The cap comes before the cast, since converting a double beyond the range of int is
    // undefined.
    const int nearest = static_cast<int>(std::floor(std::min(
        xfadeFrames / loopLength * 100.0 + 0.5, static_cast<double>(std::numeric_limits<int>::max()))));
    // Rounding to the nearest percent may go up, so the share is checked again. 24 frames of a 250
    // frame loop are 9.6 percent, rounded to 10; the share of 10 is 25 frames, more than 24, so
    // the result is 9.
    return nearest > 0 && LoopXFadeShare(nearest, loopLength) > xfadeFrames + kXFadeSlack ? nearest - 1
                                                                                          : nearest;
}

double LoopXFadeLimit(double startToLoop)
{
    return std::max(0.0, startToLoop + 1.0);
}

double CStroke::SecondaryStartDistance(double rate)
{
    if (!(rate > kSecondaryStartDistanceRate) || !std::isfinite(rate))
        return kSecondaryStartDistance;
    return std::ceil(kSecondaryStartDistance * rate / kSecondaryStartDistanceRate);
}

double CStroke::SecondaryStartDistance(double rate, bool shortLoop)
{
    const double distance = SecondaryStartDistance(rate);
    // Rounded up a second time: at 48 kHz the distance is 101, and 101 * 1.5 = 151.5 becomes 152.
    return shortLoop ? std::ceil(distance * kShortLoopDistanceFactor) : distance;
}

bool CStroke::HasShortLoop() const
{
    return m_params.Value(StrokeParam::kLoopEnabled).AsBool() &&
           m_params.Value(StrokeParam::kShortLoopEnabled).AsBool();
}

CStroke::CStroke() : m_params(StrokeParamTable()) {}

CStroke::CStroke(int globalId) : m_globalId(globalId), m_params(StrokeParamTable()) {}

// The base class is left out of the initializers and so starts fresh, which is why the date is
// carried over by hand. A copy of a locked stroke is locked too and needs its own unlocks.
CStroke::CStroke(const CStroke& other)
    : m_globalId(other.m_globalId), m_params(other.m_params), m_lockCount(other.m_lockCount),
      m_pending(other.m_pending)
{
    SetModifyDate(other.GetModifyDate());
}

void CStroke::SetGlobalId(int id)
{
    m_globalId = id;
    NoteIdChange();
    SetModified(true);
}

bool CStroke::IsPositionParam(int id)
{
    for (int p : kPositionOrder)
        if (p == id)
            return true;
    return false;
}

ParamSetResult CStroke::SetParam(int id, const ParamValue& value, double distance)
{
    if (m_lockCount <= 0)
        return SetParamClamped(id, value, distance);
    // Raised before the value is checked: a refused or equal position write
    // still asks for the clamps at release.
    if (!m_pending && IsPositionParam(id))
        m_pending = true;
    return StoreParam(id, value);
}

// Returns where v may lie, judged by the values stored now; nothing is written. The lower bound is
// tested first and wins when the bounds cross: with start 1000, distance 92 and loop start 1050, a
// secondary start of 1010 becomes 1092, past the loop start. Begin and end fall to the default and
// come back unchanged.
double CStroke::ClampedPosition(int id, double v, double distance) const
{
    switch (id) {
    case StrokeParam::kStart:
        if (v < Num(StrokeParam::kBegin))
            return Num(StrokeParam::kBegin);
        if (v > Num(StrokeParam::kLoopStart))
            return Num(StrokeParam::kLoopStart);
        return v;
    case StrokeParam::kStartSecondary: {
        const double low = Num(StrokeParam::kStart) + distance;
        if (v < low)
            return low;
        if (v > Num(StrokeParam::kLoopStart))
            return Num(StrokeParam::kLoopStart);
        return v;
    }
    case StrokeParam::kLoopStart:
    case StrokeParam::kStop:
        if (v < Num(StrokeParam::kStartSecondary))
            return Num(StrokeParam::kStartSecondary);
        if (v > Num(StrokeParam::kEnd))
            return Num(StrokeParam::kEnd);
        return v;
    case StrokeParam::kLoopLengthShort:
    case StrokeParam::kLoopLengthLong:
        if (Num(StrokeParam::kLoopStart) + v > Num(StrokeParam::kEnd))
            return Num(StrokeParam::kEnd) - Num(StrokeParam::kLoopStart);
        return v;
    default:
        return v;
    }
}

// Moves the written position alone; its neighbours stay where they are, even if the new value now
// crowds them. Strings skip the clamp because it works on numbers.
ParamSetResult CStroke::SetParamClamped(int id, const ParamValue& value, double distance)
{
    if (value.GetType() == ParamType::kString || !IsPositionParam(id))
        return StoreParam(id, value);
    return StoreParam(id, ParamValue(value.GetType(), ClampedPosition(id, value.GetNumber(), distance)));
}

ParamSetResult CStroke::StoreParam(int id, const ParamValue& value)
{
    const ParamSetResult result = m_params.Set(id, value);
    if (result == ParamSetResult::kSet)
        SetModified(true);
    return result;
}

// With nested locks the distances passed by the inner unlocks go unused; the one given to the last
// unlock counts.
void CStroke::UnlockEdit(double distance)
{
    --m_lockCount;
    if (m_lockCount == 0 && m_pending) {
        m_pending = false;
        ApplyPendingClamps(distance);
    }
}

void CStroke::ApplyPendingClamps(double distance)
{
    // Each result is stored before the next id is read. Start 1000, secondary start 1010, loop
    // start 1050, end 5000 and distance 92 give a secondary start of 1092, then a loop start of
    // 1092; a long loop of 4000 is then cut to 3908.
    for (int id : kPositionOrder) {
        const ParamValue& current = m_params.Value(id);
        StoreParam(id, ParamValue(current.GetType(), ClampedPosition(id, current.GetNumber(), distance)));
    }
}

bool CStroke::FitToFrames(double frames)
{
    bool past = false;
    for (int id : {StrokeParam::kBegin, StrokeParam::kStart, StrokeParam::kStartSecondary, StrokeParam::kLoopStart,
                   StrokeParam::kStop, StrokeParam::kEnd})
        past = past || Num(id) > frames;
    if (!past)
        return false;
    auto store = [this](int id, double v) { StoreParam(id, ParamValue(m_params.Value(id).GetType(), v)); };
    // END is settled first, as the other positions are held to END and not to the file: with 900
    // frames, END 800 and stop 950, the stop goes to 800.
    if (Num(StrokeParam::kEnd) > frames)
        store(StrokeParam::kEnd, frames);
    const double end = Num(StrokeParam::kEnd);
    for (int id : {StrokeParam::kBegin, StrokeParam::kStart, StrokeParam::kStartSecondary,
                   StrokeParam::kLoopStart, StrokeParam::kStop})
        if (Num(id) > end)
            store(id, end);
    // Measured after the loop start was pulled back to END, so the room does not fall below 0.
    const double room = end - Num(StrokeParam::kLoopStart);
    if (Num(StrokeParam::kLoopLengthShort) > room)
        store(StrokeParam::kLoopLengthShort, room);
    if (Num(StrokeParam::kLoopLengthLong) > room) {
        store(StrokeParam::kLoopLengthLong, room);
        // Looked at just when the long loop is shortened: with END 900 and loop start 700 a loop
        // of 300 becomes 200, and a cross-fade of 250 becomes 200 with it. The short loop's
        // cross-fade is a percent and shrinks with its loop.
        if (Num(StrokeParam::kLoopXFadeLengthLong) > room)
            store(StrokeParam::kLoopXFadeLengthLong, room);
    }
    return true;
}

bool CStroke::ReachesPast(double frames) const
{
    // Running the real fit on a copy keeps this answer in step with FitToFrames and leaves this
    // stroke as it is.
    CStroke copy(*this);
    return copy.FitToFrames(frames);
}

bool CStroke::PlaysNothing() const
{
    return Num(StrokeParam::kStart) >= Num(StrokeParam::kEnd);
}

bool CStroke::KeepsSecondaryStartWithinEnd(double distance) const
{
    return Num(StrokeParam::kStart) + distance <= Num(StrokeParam::kEnd);
}

bool CStroke::SecondaryStartOpensEmptyLoop() const
{
    const double loopLength = Num(m_params.Value(StrokeParam::kShortLoopEnabled).AsBool() ? StrokeParam::kLoopLengthShort
                                                                                         : StrokeParam::kLoopLengthLong);
    // The exact comparison holds after a fit, which stores the same END value in both positions.
    return m_params.Value(StrokeParam::kLoopEnabled).AsBool() && loopLength <= 0 &&
           Num(StrokeParam::kStartSecondary) == Num(StrokeParam::kLoopStart);
}

double CStroke::CodedShortLoop() const
{
    return HasShortLoop() ? Num(StrokeParam::kLoopLengthShort) : 0.0;
}

bool CStroke::SecondaryStartUncodable(double rate) const
{
    // Takes the same CodedShortLoop as LeastCodedSecondaryStart, so that the test and the least
    // distance count frames alike.
    const double coded = Kestor::Codec::CodedFrame(
        Num(StrokeParam::kStartSecondary) - Num(StrokeParam::kStart), rate, CodedShortLoop());
    return coded > 0 && !Kestor::Codec::TakesSecondStart(coded) && !SecondaryStartOpensEmptyLoop();
}

double CStroke::LeastCodedSecondaryStart(double rate) const
{
    return Kestor::Codec::LeastSecondStart(rate, CodedShortLoop());
}

// A strict order fit for std::sort: two strokes with equal file and start are less in neither
// direction. Both pointers must be non-null.
bool CStroke::LessByFileAndStart(const CStroke* a, const CStroke* b)
{
    const int fa = a->GetParam(StrokeParam::kFileID).AsInt();
    const int fb = b->GetParam(StrokeParam::kFileID).AsInt();
    if (fa != fb)
        return fa < fb;
    return a->Num(StrokeParam::kStart) < b->Num(StrokeParam::kStart);
}

} // namespace Project
