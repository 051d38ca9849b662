// Undo history from whole-project snapshots.
#include "project/manager/undo_history.h"

#include <algorithm>

#include "project/manager/project_manager.h"
#include "project/media_file.h"
#include "project/named_values.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"

namespace {
CUndoHistory* g_history = nullptr;
} // namespace

CUndoHistory::CUndoHistory()
{
    g_history = this;
}

CUndoHistory::~CUndoHistory()
{
    if (g_history == this)
        g_history = nullptr;
}

CUndoHistory* CUndoHistory::Get()
{
    return g_history;
}

void CUndoHistory::Destroy()
{
    delete g_history;
    g_history = nullptr;
}

void CUndoHistory::SetHandler(IUndoUI* ui)
{
    m_ui = ui;
    if (m_ui)
        m_ui->OnUndoStateChanged();
}

void CUndoHistory::Changed()
{
    if (m_ui)
        m_ui->OnUndoStateChanged();
}

void CUndoHistory::NoteCrc(const Project::CProject& project)
{
    const uint32_t crc = project.GetInstrumentParam(Project::InstrumentParam::kCrcProj).AsUInt();
    if (crc == Project::InstrumentParam::kNoLibraryCrc)
        return;
    if (!m_crcs.empty() && m_crcs.back() == crc)
        return;
    m_crcs.push_back(crc);
}

void CUndoHistory::NoteSavedLibrarySize(const Project::CProject& project)
{
    using namespace Project;
    const uint32_t crc = project.GetInstrumentParam(InstrumentParam::kCrc).AsUInt();
    if (m_saved && crc != InstrumentParam::kNoLibraryCrc &&
        crc == m_saved->GetInstrumentParam(InstrumentParam::kCrc).AsUInt())
        m_savedLibrarySize = project.GetSystemParam(SystemParam::kVsmpSize).AsUInt();
}

void CUndoHistory::ForgetLibrarySize(uint32_t crc)
{
    if (m_saved && m_saved->GetInstrumentParam(Project::InstrumentParam::kCrc).AsUInt() == crc)
        m_savedLibrarySize = 0;
}

void CUndoHistory::NoteLibrarySize(uint32_t crc, uint32_t size)
{
    if (m_saved && crc != Project::InstrumentParam::kNoLibraryCrc &&
        m_saved->GetInstrumentParam(Project::InstrumentParam::kCrc).AsUInt() == crc)
        m_savedLibrarySize = size;
}

bool CUndoHistory::Holds(const Project::CProject& project, const Project::CProject& state) const
{
    const std::unique_ptr<Project::CProject> withoutGesture = WithoutGesture(project);
    return Compare(state, withoutGesture ? *withoutGesture : project) != EDifference::kEdit;
}

bool CUndoHistory::HasProjectCrc(uint32_t crc) const
{
    return std::find(m_crcs.begin(), m_crcs.end(), crc) != m_crcs.end();
}

void CUndoHistory::SkipNextSync()
{
    if (m_skip == 0)
        m_skip = 1;
}

void CUndoHistory::JoinNextSync()
{
    m_joinNext = true;
}

void CUndoHistory::EndJoin()
{
    m_joinedTop = false;
}

void CUndoHistory::Clear()
{
    m_undo.clear();
    m_redo.clear();
    m_crcs.clear();
    m_joinedTop = false;
    m_restoring = false;
    // The gesture's objects are those of the project the history followed.
    m_gesture.reset();
}

void CUndoHistory::OnProjectSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor)
{
    NoteCrc(*project);
    NoteSavedLibrarySize(*project);
    const bool join = m_joinNext;
    m_joinNext = false;
    if (m_skip > 0) {
        --m_skip;
    } else if (m_gesture) {
        // The gesture's own change: its end brings the state.
    } else if (m_deriving && !m_restoring && !m_undo.empty()) {
        m_undo.pop_back();
        Push(m_undo, std::unique_ptr<Project::CProject>(Project::CProject::Clone(*project)));
        Changed();
    } else if (IsMusiciansChange(*project, descriptor)) {
        TakeSnapshot(*project, join);
    }
    m_restoring = false;
}

void CUndoHistory::Derive(Project::CProject& project, const std::function<void()>& fill)
{
    project.DeliverQueuedSyncs();
    m_deriving = true;
    {
        Project::CSyncScope scope(&project, 1);
        fill();
    }
    m_deriving = false;
}

void CUndoHistory::Snapshot()
{
    m_skip = 0;
    CProjectManager* manager = CProjectManager::Get();
    if (manager) {
        NoteCrc(*manager->GetProject());
        TakeSnapshot(*manager->GetProject());
    }
    m_restoring = false;
}

bool CUndoHistory::IsMusiciansChange(const Project::CProject& project, const Project::CSyncDescriptor& descriptor)
{
    using namespace Project;
    // An edit of the document (also one that leaves no complete focus: the
    // last sample of a file removed, files added to an empty project; were
    // it left out, undo would skip over it and take the edit before it back
    // too). A redraw of the drawn views (a selection, a setting) is none.
    if (HasEditRecords(descriptor))
        return true;
    if (descriptor.IsGraphLevel())
        return false;
    // Or the focus moved to a sample (the state the musician sees then
    // takes up what changed with it unannounced); a note focused alone, the
    // run-time values and the library's checksums are not the musician's.
    if (!project.HasFocus())
        return false;
    for (const CChangeRecord& r : descriptor.GetRecords())
        if (r.GetType() == kFocus && r.GetParamId() != FocusParam::kNoteID)
            return true;
    return false;
}

CUndoHistory::EDifference CUndoHistory::Compare(const Project::CProject& other, const Project::CProject& state)
{
    Project::CSyncDescriptor d;
    other.Diff(state, d);
    if (d.IsEmpty())
        return EDifference::kNone;
    return HasEditRecords(d) ? EDifference::kEdit : EDifference::kNoEdit;
}

void CUndoHistory::TakeSnapshot(const Project::CProject& project, bool join)
{
    // A state that differs from the top in the document is a step of its
    // own, or continues the joined step on the top. One that differs from
    // the top only where the musician sees no edit (the focus, the
    // selection, the checksums of a library) is no step: it takes the top's
    // place, so that an undo of the next edit leaves the focus where that
    // edit was made, and keeps what could be redone (a key clicked to
    // listen between Ctrl+Z and Ctrl+Y leaves the redo). One equal to the
    // top is not stored twice, and the change that led to it still ends
    // what could be redone.
    const EDifference difference = m_undo.empty() ? EDifference::kEdit : Compare(*m_undo.back(), project);
    const bool replace =
        difference == EDifference::kNoEdit || (difference == EDifference::kEdit && join && m_joinedTop);
    if (replace)
        m_undo.pop_back();
    else if (difference == EDifference::kEdit)
        m_joinedTop = join;
    if (difference != EDifference::kNone)
        Push(m_undo, std::unique_ptr<Project::CProject>(Project::CProject::Clone(project)));
    if (!m_restoring && difference != EDifference::kNoEdit)
        m_redo.clear();
    Changed();
}

void CUndoHistory::Push(Stack& stack, std::unique_ptr<Project::CProject> snapshot)
{
    // On the snapshot's own instrument, as no change (its date stays the
    // state's): the system state, such as the size of the library, is the
    // current project's, not the snapshot's to change.
    snapshot->GetInstrument()->GetStoredParams().Set(
        Project::InstrumentParam::kCrc, Project::ParamValue::UInt32(Project::InstrumentParam::kNoLibraryCrc));
    if (static_cast<int>(stack.size()) >= kDepth)
        stack.erase(stack.begin());
    stack.push_back(std::move(snapshot));
}

bool CUndoHistory::HasEditRecords(const Project::CSyncDescriptor& descriptor)
{
    using namespace Project;
    for (const CChangeRecord& r : descriptor.GetRecords()) {
        if (r.GetType() == kFocus || r.GetType() == kSystem)
            continue;
        if (r.GetType() == kInstrument &&
            (r.GetParamId() == InstrumentParam::kCrc || r.GetParamId() == InstrumentParam::kCrcProj))
            continue;
        return true;
    }
    return false;
}

void CUndoHistory::HoldGesture(const Project::CNamedValues& start)
{
    // What was changed before the press comes to the history as it was made.
    if (CProjectManager* manager = CProjectManager::Get())
        manager->GetProject()->DeliverQueuedSyncs();
    m_gesture = std::make_unique<Project::CNamedValues>(start);
}

void CUndoHistory::EndGesture()
{
    CProjectManager* manager = CProjectManager::Get();
    // The gesture's changes still queued are its own.
    if (manager)
        manager->GetProject()->DeliverQueuedSyncs();
    // Back at its press's values it changed nothing: called off, so that
    // the project is as it was at the press, saved when it was.
    if (manager && m_gesture && !m_gesture->Differs(*manager->GetProject())) {
        CallOff();
        return;
    }
    const std::unique_ptr<Project::CNamedValues> ended = std::move(m_gesture);
    // Its change, held until now, is the project's from here on: one change
    // names it, which the project's listeners take as an edit made now (a
    // library made while it was held holds the state without it).
    if (manager && ended && ended->Differs(*manager->GetProject())) {
        Project::CProject& project = *manager->GetProject();
        Project::CSyncScope scope(&project, 1);
        ended->NameDifferences(project);
    }
    Snapshot();
}

void CUndoHistory::CallOff()
{
    CProjectManager* manager = CProjectManager::Get();
    if (!m_gesture || !manager) {
        m_gesture.reset();
        return;
    }
    Project::CProject& project = *manager->GetProject();
    // The gesture's changes still queued, and the taking back, are delivered
    // while it is held: they make no step.
    project.DeliverQueuedSyncs();
    manager->TakeBack(*m_gesture);
    m_gesture.reset();
    // What else changed while the gesture was held: the focus or the
    // library's checksums take the top's place, an edit is a step.
    if (!m_undo.empty() && Compare(*m_undo.back(), project) != EDifference::kNone)
        TakeSnapshot(project);
}

std::unique_ptr<Project::CProject> CUndoHistory::WithoutGesture(const Project::CProject& project) const
{
    if (!m_gesture || !m_gesture->Differs(project))
        return nullptr;
    std::unique_ptr<Project::CProject> copy(Project::CProject::Clone(project));
    m_gesture->WriteBack(*copy, false);
    return copy;
}

// A restored state goes back onto the undo stack when its sync arrives; a
// request before then would pop past it and lose it, so it is ignored.
void CUndoHistory::Undo()
{
    m_joinedTop = false;
    if (m_undo.size() > 1 && !m_restoring && !m_gesture) {
        std::unique_ptr<Project::CProject> top = std::move(m_undo.back());
        m_undo.pop_back();
        Push(m_redo, std::move(top));
        std::unique_ptr<Project::CProject> previous = std::move(m_undo.back());
        m_undo.pop_back();
        Restore(std::move(previous));
    }
    Changed();
}

void CUndoHistory::Redo()
{
    m_joinedTop = false;
    if (!m_redo.empty() && !m_restoring && !m_gesture) {
        std::unique_ptr<Project::CProject> top = std::move(m_redo.back());
        m_redo.pop_back();
        Restore(std::move(top));
    }
    Changed();
}

void CUndoHistory::Restore(std::unique_ptr<Project::CProject> snapshot)
{
    CProjectManager* manager = CProjectManager::Get();
    if (!manager)
        return;
    m_restoring = true;
    if (!manager->RestoreSnapshot(*snapshot)) {
        // No sync follows to store the restored state: it is stored now.
        TakeSnapshot(*manager->GetProject());
        m_restoring = false;
    }
}

void CUndoHistory::MoveMedia(const wxString& from, const Project::CMediaFile& now)
{
    using namespace Project;
    // The rate read from the file where it was found goes with its path:
    // no state differs from another by where a file lies.
    for (Stack* stack : {&m_undo, &m_redo})
        for (const auto& snapshot : *stack) {
            CMediaFile* media = snapshot->GetMedia(now.GetId());
            if (!media || media->GetFullName() != from)
                continue;
            media->SetParam(AudioFileParam::kFullName, now.GetParam(AudioFileParam::kFullName));
            media->SetParam(AudioFileParam::kSampleRate, now.GetParam(AudioFileParam::kSampleRate));
        }
}

void CUndoHistory::FitMedia(const Project::CMediaFile& file, double frames)
{
    for (Stack* stack : {&m_undo, &m_redo})
        for (const auto& snapshot : *stack) {
            const Project::CMediaFile* media = snapshot->GetMedia(file.GetId());
            if (media && media->GetFullName() == file.GetFullName())
                snapshot->FitStrokesOfMedia(file.GetId(), frames);
        }
}

void CUndoHistory::SetSavedState(const Project::CProject* project)
{
    m_saved.reset(project ? Project::CProject::Clone(*project) : nullptr);
    m_savedLibrarySize = 0;
    if (project)
        NoteSavedLibrarySize(*project);
}

bool CUndoHistory::ReturnToSavedState(Project::CProject& project, uint32_t& librarySize) const
{
    using namespace Project;
    librarySize = 0;
    if (!m_saved || Compare(*m_saved, project) == EDifference::kEdit)
        return false;
    // On the state's own instrument, as no change: whoever installs the
    // state tells what changed. Its objects take the dates the file holds
    // (the library made after a save stamps the instrument later than the
    // edit before it did), so that a save writes that file again.
    for (int id : {InstrumentParam::kCrc, InstrumentParam::kCrcProj})
        project.GetInstrument()->GetStoredParams().Set(id, m_saved->GetInstrumentParam(id));
    project.TakeDatesOf(*m_saved);
    if (m_saved->GetInstrumentParam(InstrumentParam::kCrc).AsUInt() != InstrumentParam::kNoLibraryCrc)
        librarySize = m_savedLibrarySize;
    return true;
}
