// A scoped edit of one stroke: holds the stroke's edit lock (so position
// clamps run once, on the final values) and, with a project, one change
// scope, so all its writes end in one sync event after the lock is gone.
#pragma once

#include <memory>

#include "project/param_value.h"

namespace Project {

class CProject;
class CStroke;
class CSyncScope;

class CStrokeEditor {
public:
    CStrokeEditor(CProject* project, CStroke* stroke);
    // The same, its clamps at the release keeping the secondary start that
    // far after the start in place of the project's distance for the stroke
    // (a second start kept where the library's coder takes it).
    CStrokeEditor(CProject* project, CStroke* stroke, double distance);
    // Without a project: the writes are not recorded, and the clamps at the
    // release keep the secondary start the distance of a file of that rate
    // after the start (CStroke::SecondaryStartDistance).
    CStrokeEditor(CStroke* stroke, double fileRate);
    // The same for a stroke whose file's rate is not known here (the zone's
    // own edits, which move no position).
    explicit CStrokeEditor(CStroke* stroke) : CStrokeEditor(stroke, 0.0) {}
    ~CStrokeEditor();
    CStrokeEditor(const CStrokeEditor&) = delete;
    CStrokeEditor& operator=(const CStrokeEditor&) = delete;

    const ParamValue& GetParam(int id) const;
    ParamSetResult SetParam(int id, const ParamValue& value);

private:
    // How far the clamps keep the secondary start after the start.
    double Distance() const;
    std::unique_ptr<CSyncScope> m_scope;
    CProject* m_project = nullptr;
    CStroke* m_stroke;
    double m_fileRate = 0.0;
    // Not below 0: the distance given for the clamps.
    double m_distance = -1.0;
};

} // namespace Project
