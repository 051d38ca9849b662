/*
 * Ties a stroke's edit lock to the lifetime of an object: the constructors lock, SetParam writes
 * under the lock, through the project if there is one, and the destructor unlocks with Distance()
 * before it closes the change scope. A null stroke makes an editor that does nothing.
 */
#include "project/stroke_editor.h"

#include "project/project.h"
#include "project/stroke.h"
#include "project/sync_scope.h"

namespace Project {

CStrokeEditor::CStrokeEditor(CProject* project, CStroke* stroke)
    : m_scope(project ? std::make_unique<CSyncScope>(project, 0) : nullptr), m_project(project),
      m_stroke(stroke)
{
    if (m_stroke)
        m_stroke->LockEdit();
}

CStrokeEditor::CStrokeEditor(CProject* project, CStroke* stroke, double distance)
    : CStrokeEditor(project, stroke)
{
    m_distance = distance;
}

CStrokeEditor::CStrokeEditor(CStroke* stroke, double fileRate) : m_stroke(stroke), m_fileRate(fileRate)
{
    if (m_stroke)
        m_stroke->LockEdit();
}

// Distance() is worked out at the release, so it sees the edit's final flags: without a project,
// turning the short loop on at 44100 Hz moves it from 92 to 138.
CStrokeEditor::~CStrokeEditor()
{
    // The lock goes first (its deferred clamps may change positions), then the scope.
    if (m_stroke)
        m_stroke->UnlockEdit(Distance());
    m_scope.reset();
}

const ParamValue& CStrokeEditor::GetParam(int id) const
{
    return m_stroke ? m_stroke->GetParam(id) : EmptyParamValue();
}

ParamSetResult CStrokeEditor::SetParam(int id, const ParamValue& value)
{
    if (!m_stroke)
        return ParamSetResult::kInvalid;
    if (m_project)
        return m_project->SetStrokeParam(m_stroke, id, value);
    // Stored under the lock: the clamps wait for the release.
    return m_stroke->SetParam(id, value, Distance());
}

// Reads m_stroke unchecked; callers test it first.
double CStrokeEditor::Distance() const
{
    if (m_distance >= 0)
        return m_distance;
    return m_project ? m_project->GetSecondaryStartDistance(*m_stroke)
                     : CStroke::SecondaryStartDistance(m_fileRate, m_stroke->HasShortLoop());
}

} // namespace Project
