// The one way the simple page changes where a sample starts, loops and
// stops: a record opened on a stroke, given new positions, and committed
// when it goes. The commit turns them into one consistent set of stroke
// parameters (start and stop inside the media and at most 60 seconds apart,
// the loop inside the sample and snapped to whole cycles of the sample's
// pitch, at least two samples at 35002 Hz long, the cross-fade no longer
// than the distance from the start to the loop start, the audio region one
// second around the sample), written in one change of the project.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "project/param_value.h"

namespace Project {
class CProject;
class CStroke;
} // namespace Project
namespace VAudio {
class CAData;
}

namespace TabSimple {

// The loop of one stroke, as the stroke holds it.
struct SLoopValues {
    enum EChanged : uint32_t { kStartChanged = 2, kStopChanged = 4, kLoopChanged = 8 };

    SLoopValues() = default;
    explicit SLoopValues(const Project::CStroke& stroke);

    double GetStart() const { return m_start; }
    double GetLoopStart() const { return m_loopStart; }
    double GetLoopLength() const { return m_loopLength; }
    double GetStop() const { return m_stop; }
    int32_t GetXFade() const { return m_xfadePercent; }
    bool IsLoopEnabled() const { return m_loopEnabled; }

    // 1: the setters take every value, also one within a sample of the old.
    int32_t m_exact = 0;
    double m_start = 0;
    bool m_loopEnabled = false;
    double m_loopStart = 0;
    double m_loopLength = 0;
    // The smaller of the stop and the loop's end.
    double m_stop = 0;
    // The page's loop cross-fade setting, a percentage.
    int32_t m_xfadePercent = 0;
    uint32_t m_changed = 0;
};

class CLoopEdit {
public:
    // source: the stroke's media audio (its rate and frame count are used).
    // noSnap: keep the loop length as given; exact: see SLoopValues::m_exact.
    // A commit is an edit like any other: during a drag the gesture the drag
    // holds (CUndoHistory::HoldGesture) keeps it out of the undo history.
    CLoopEdit(Project::CProject* project, Project::CStroke* stroke, std::shared_ptr<VAudio::CAData> source,
              bool noSnap, bool exact = false);
    // Commits (nothing is written while the project has no focus, nor when
    // the stroke already holds every value).
    ~CLoopEdit();
    CLoopEdit(const CLoopEdit&) = delete;
    CLoopEdit& operator=(const CLoopEdit&) = delete;

    void SetStart(double position);
    void SetLoopStart(double position);
    void SetStop(double position);
    void SetLoopEnabled(bool on);
    void SetXFade(int32_t percent);

    const SLoopValues& GetValues() const { return m_values; }
    double GetStart() const { return m_values.m_start; }
    double GetLoopStart() const { return m_values.m_loopStart; }
    double GetLoopLength() const { return m_values.m_loopLength; }
    double GetStop() const { return m_values.m_stop; }
    bool IsLoopEnabled() const { return m_values.m_loopEnabled; }
    Project::CStroke* GetStroke() const { return m_stroke; }

    // Writes the values now (the destructor then writes nothing more).
    void Commit();

    // The parameters a commit may write into the stroke.
    static const std::vector<int>& WrittenParams();

private:
    bool Takes(double oldValue, double newValue) const;

    Project::CProject* m_project;
    Project::CStroke* m_stroke;
    std::shared_ptr<VAudio::CAData> m_source;
    bool m_noSnap;
    bool m_committed = false;
    SLoopValues m_values;
};

// The cross-fade of a stroke's loop in whole percent of its length.
int XFadePercentOf(const Project::CStroke& stroke);

} // namespace TabSimple
