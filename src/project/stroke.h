// One sample take inside a zone: the media file it plays, its positions in
// that file, loop, fade, gain, tuning and strength values. Position writes
// are clamped to keep the positions in order, or deferred while the stroke's
// edit lock is held.
#pragma once

#include <cstdint>
#include <vector>

#include "project/modifiable.h"
#include "project/param_value.h"

namespace Project {

class CStroke : public CModifiable {
public:
    // The secondary start keeps at least this many frames after the start in
    // a file of kSecondaryStartDistanceRate or less, and as long a time in a
    // file of a higher rate: 73 frames at the instrument's rate, more than
    // the least segment the library's coder takes before a second start
    // (64 frames; 72 in the second generation).
    static constexpr double kSecondaryStartDistance = 92;
    static constexpr double kSecondaryStartDistanceRate = 44100;
    // The secondary start's least distance after the start, in frames of a
    // file of that rate: kSecondaryStartDistance, or the frames of as long a
    // time at a higher rate, rounded up (201 at 96 kHz). A rate that is not
    // known (not above 0) gives kSecondaryStartDistance.
    static double SecondaryStartDistance(double rate);
    // The coder plays a short loop as a whole number n of frames at the
    // instrument's rate: it makes the whole sample n / x times as long, x
    // the loop's length there, rounded to n (n / x above n / (n + 0.5), at
    // least 2/3; a loop below half a frame is left as it is). A sample
    // whose short loop is on keeps its secondary start
    // kShortLoopDistanceFactor times the rate's distance after the start,
    // rounded up, so that the coder still finds it 73 frames after the
    // start however the loop is tuned.
    static constexpr double kShortLoopDistanceFactor = 1.5;
    // The distance of a sample with its short loop on or not.
    static double SecondaryStartDistance(double rate, bool shortLoop);
    // The loop is on and it is the short loop.
    bool HasShortLoop() const;

    CStroke();
    explicit CStroke(int globalId);
    // A copy starts unmodified; it keeps the date, the id, the values, the
    // lock count and the pending flag (a stroke made new from it is stamped
    // when it is marked modified).
    CStroke(const CStroke& other);
    CStroke& operator=(const CStroke&) = delete;

    const ParamValue& GetParam(int id) const { return m_params.Value(id); }
    const ParamDescriptor& GetParamDescriptor(int id) const { return m_params.Descriptor(id); }
    const ParamSet& GetParams() const { return m_params; }
    // For the file readers, which store values as the file holds them: writes
    // through it mark nothing modified, record nothing and clamp nothing.
    ParamSet& GetStoredParams() { return m_params; }

    int GetGlobalId() const { return m_globalId; }
    // Stores the id and marks the stroke modified.
    void SetGlobalId(int id);

    // The setter of all editing code: clamped at once when unlocked, stored
    // as given (and the clamp deferred) while locked. The clamps keep the
    // secondary start `distance` frames after the start (the project gives
    // the distance of the stroke's file, SecondaryStartDistance).
    ParamSetResult SetParam(int id, const ParamValue& value, double distance);
    ParamSetResult SetParamClamped(int id, const ParamValue& value, double distance);
    ParamSetResult StoreParam(int id, const ParamValue& value);

    void LockEdit() { ++m_lockCount; }
    // The last unlock applies the deferred clamps, with that distance.
    void UnlockEdit(double distance);
    bool IsEditLocked() const { return m_lockCount > 0; }
    bool HasPendingClamps() const { return m_pending; }
    void ApplyPendingClamps(double distance);

    void DiffParams(const CStroke& other, std::vector<int>& ids) const { m_params.Diff(other.m_params, ids); }

    // A sample never reaches past the end of its media file: when a
    // position (begin, start, secondary start, loop start, stop, END) lies
    // past the frames the file holds, END goes to the file's end if it lies
    // past it, and every position past END comes back to END; each loop
    // length ends there too, and a long loop's cross-fade is held to the
    // long loop's new length. Stored as they are: no clamp runs and no
    // change is recorded; the stroke is marked modified. True when the
    // stroke changed; a stroke with every position within the file is left
    // as it is (a loop length reaching past it too). A sample that began at
    // or past the file's end is left with nothing to play (PlaysNothing).
    bool FitToFrames(double frames);
    // Whether FitToFrames would change the stroke.
    bool ReachesPast(double frames) const;
    // The start lies at or past END: the sample has no frame of its file to
    // play (the fit leaves a sample so whose file ends before its start).
    bool PlaysNothing() const;
    // The secondary start's lowest place (the distance after the start) lies
    // within END: the position clamps, which hold that distance first, then
    // keep every position within END.
    bool KeepsSecondaryStartWithinEnd(double distance) const;
    // The loop is on and empty and begins at the secondary start, as the fit
    // leaves a looped sample whose file ends there: the library's coder
    // takes a second start at the loop's start however near the start it
    // lies, and pads the sample.
    bool SecondaryStartOpensEmptyLoop() const;
    // The library's coder refuses the secondary start where it lies, in a
    // file of that rate (not above 0: not known): it lies after the start,
    // nearer than every profile of the coder takes a second start
    // (Kestor::Codec::TakesSecondStart, counted in frames at the coder's
    // rate as the stroke is rendered for it, its short loop tuned when on),
    // and opens no empty loop. One at or before the start, or not a
    // number, is none.
    bool SecondaryStartUncodable(double rate) const;
    // The least whole number of frames after the start, in a file of that
    // rate, at which the library's coder takes the secondary start, counted
    // as SecondaryStartUncodable counts (Kestor::Codec::LeastSecondStart).
    double LeastCodedSecondaryStart(double rate) const;

    // Order of the strokes in a zone: media id, then start position.
    static bool LessByFileAndStart(const CStroke* a, const CStroke* b);
    // The eight position parameters, in the order the deferred clamps walk them.
    static bool IsPositionParam(int id);

private:
    double Num(int id) const { return m_params.Value(id).GetNumber(); }
    // The short loop the coder tunes the stroke to: its length when on, else 0.
    double CodedShortLoop() const;
    double ClampedPosition(int id, double v, double distance) const;

    int32_t m_globalId = -1;
    ParamSet m_params;
    int32_t m_lockCount = 0;
    bool m_pending = false;
};

// A loop's cross-fade as a whole percent of the loop's length and in frames
// of the stroke's media: a short loop stores the percent, a long loop the
// frames; every reader turns one into the other with these.

// So many percent of a loop of that length, in frames: what a cross-fade set
// in percent is held to (0 for no percent or an empty loop).
double LoopXFadeShare(int percent, double loopLength);
// The frames a short loop with a cross-fade of so many percent of its length
// plays, (percent x length + 0.5) / 100: half a hundredth of a frame more
// than its share (0 for no percent or an empty loop).
double LoopXFadeFrames(int percent, double loopLength);
// The whole percent of a loop of that length that a cross-fade of so many
// frames stands for: the largest whose share is no more than the
// cross-fade, give or take the little that the six decimals of a project
// file move a cross-fade and its loop by (0 for an empty loop). A cross-fade
// of a whole percent comes back as that percent, also after a save and a
// reopen; one held shorter (to the way from the start to the loop) comes
// back as the percent below, which never stands for more.
int LoopXFadePercent(double xfadeFrames, double loopLength);
// The longest cross-fade of a loop that begins so many frames after the
// sample's start that mixes in nothing from before the start. A cross-fade
// of X frames ending at the loop end mixes the frames from loop start - X + 1
// up to the loop start into the loop's last X - 1 frames (its first frame
// is the loop end - X, still played as it is, and the loop end itself is
// the loop start again), so X may be one frame more than the way from the
// start to the loop (0 for a loop that begins before the start).
double LoopXFadeLimit(double startToLoop);

} // namespace Project
