// Named values of a project's objects as they were when they were taken:
// parameters of strokes and of zones, each object with its date and its
// modified flag. A change of just those values can be taken back with them,
// whatever else changed in the project since (a gesture that changes the
// project as it goes takes them at its press).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "project/param_value.h"

namespace Project {

class CProject;
class CStroke;

class CNamedValues {
public:
    // The stroke's parameters of these ids.
    void TakeStroke(const CStroke& stroke, const std::vector<int>& ids);
    // These parameters of every zone of the project.
    void TakeZones(const CProject& project, const std::vector<int>& ids);

    bool IsEmpty() const { return m_objects.empty(); }
    // Whether the project holds another value than one of these (the
    // objects that are gone aside).
    bool Differs(const CProject& project) const;
    // Adds to the project's open change a record of each of these values
    // that the project holds otherwise: what was changed since they were
    // taken, named as one change.
    void NameDifferences(CProject& project) const;
    // Writes the values back into the project's objects that are still
    // there, with the dates and modified flags those objects had, when any
    // of them differs. record: in one change of the project, whose records
    // name each value written (the caller's change when one is open); else
    // no change is recorded (a copy of a project that no view shows). True
    // when something was written.
    bool WriteBack(CProject& project, bool record) const;

private:
    enum class EKind { kStroke, kZone };
    // An object's date and modified flag (a zone's own, without its strokes').
    struct SStamp {
        int id;
        int64_t date;
        bool modified;
    };
    struct SObject {
        EKind kind;
        SStamp stamp;
        std::vector<std::pair<int, ParamValue>> values;
        // A zone's strokes: a change of the zone stamps them too.
        std::vector<SStamp> strokes;
    };
    std::vector<SObject> m_objects;
};

} // namespace Project
