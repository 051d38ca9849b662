// Small operations of the editing pages on a stroke's audio and on the zones
// of the project. Each constructor does the whole work (inside one change of
// the project when it changes parameters) and the object answers the result.
// Operations that only read audio work on a private copy of the stroke's
// shared handle with its caches off. GUI thread only.
//
// The enabled-stroke rules of the zones (CFixZoneStrokes, CFixAllZoneStrokes,
// CSelectZoneStroke, CValidateZones) live with the project model.
#pragma once

#include <cstdint>
#include <memory>

#include <wx/string.h>

namespace Project {
class CProject;
class CStroke;
} // namespace Project

namespace VAudio {

class CAStroke;

// Zero crossings of channel 0 of a handle, in output frames. A crossing
// between two frames is placed by linear interpolation.
// The first crossing in the fifth of a second from frame a; a when none (or count 0).
double NextZeroCrossing(CAStroke& handle, int a, int count);
// The last crossing in the fifth of a second that ends at frame a; a when none (or count 0).
double PrevZeroCrossing(CAStroke& handle, int a, int count);
// The crossing nearest to a (the later one on a tie); -1 beyond the end frame.
double NearestZeroCrossing(CAStroke& handle, int a);
// A private copy of the stroke's shared handle (caches off, tagged) that has
// read every parameter as the project holds it now, also changes made in a
// change that has not been synchronised yet.
std::shared_ptr<CAStroke> CloneCurrentStroke(const Project::CProject& project, const Project::CStroke& stroke,
                                            const char* tag);
// The average of up to 48 measured cycles of about period frames from start:
// true with the average, or false with the period itself when no cycle
// lies within about 99 cents of it.
bool AverageCycleLength(CAStroke& handle, double period, double start, double& average);

} // namespace VAudio

// Moves the strokes cut from one media file onto the keys start, start +
// interval, ... in the order of their starts.
class CMapStrokesToKeys {
public:
    CMapStrokesToKeys(Project::CProject* project, int mediaId, int startKey, int interval);
    // 1 on success.
    uint8_t GetResult() const { return m_result; }
    const wxString& GetMessage() const { return m_message; }

private:
    uint8_t m_result = 0;
    wxString m_message;
};

// The quietest frame near a target frame, never before frame 72: a zero
// crossing of a mono stroke, the frame of the smallest level within five
// nominal cycles of the target for a stereo stroke.
class CFindQuietPoint {
public:
    CFindQuietPoint(VAudio::CAStroke& handle, int target);
    int GetFrame() const { return m_frame; }

private:
    int m_frame = 0;
};

// A short loop's start moved onto a zero crossing (kind 0 the nearest, 1 a
// previous, 2 a next one, anything else where it is), in source frames, and
// whether the short loop still ends before the stroke's end.
class CShortLoopBegin {
public:
    CShortLoopBegin(Project::CProject* project, const Project::CStroke* stroke, int kind, int count);
    double GetStart() const { return m_start; }
    int32_t GetFailed() const { return m_failed; }

private:
    double m_start = 0.0;
    int32_t m_failed = 1;
};

// The length of a number of measured cycles of a pitch from the loop start
// (as the project holds it now), in source frames, and whether it still ends
// before the stroke's end.
class CShortLoopLength {
public:
    CShortLoopLength(const Project::CProject* project, const Project::CStroke* stroke, int cycles,
                     double pitch);
    int32_t GetFailed() const { return m_failed; }
    double GetLength() const { return m_length; }

private:
    int32_t m_failed = 1;
    double m_length = 0.0;
};

// Looks the zone up inside one change; changes nothing.
class CValidateZone {
public:
    CValidateZone(Project::CProject* project, int zoneId);
    uint8_t GetResult() const { return 0; }
};

// Recomputes the key ranges of every enabled zone so that they meet their neighbours.
class CFitZoneRanges {
public:
    explicit CFitZoneRanges(Project::CProject* project);
};

// Enables one zone per group of interval keys (the highest of the group) and
// disables every other.
class CEnableZonesByInterval {
public:
    CEnableZonesByInterval(Project::CProject* project, int interval);
};
