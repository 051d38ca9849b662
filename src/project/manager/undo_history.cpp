// Undo history from whole-project snapshots.
#include "project/manager/undo_history.h"

#include <algorithm>

#include "project/manager/project_manager.h"
#include "project/param_tables.h"
#include "project/project.h"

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
}

void CUndoHistory::OnProjectSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor)
{
    using namespace Project;
    NoteCrc(*project);
    const bool join = m_joinNext;
    m_joinNext = false;
    const size_t records = descriptor.GetRecords().size();
    bool take = false;
    if (m_skip > 0) {
        --m_skip;
    } else if (!project->HasFocus()) {
        // Without a complete focus only a change of the document is stored:
        // the last sample of a file removed, files added to an empty
        // project. Were it left out, undo would skip over it and take the
        // edit before it back too.
        take = HasEditRecords(descriptor);
    } else if (records == 1 && descriptor.IsFocusParamChanged(FocusParam::kNoteID)) {
    } else if (records == 1 && descriptor.IsSystemParamChanged(SystemParam::kVsmpSize)) {
    } else if (records == 1 && (descriptor.IsInstrumentParamChanged(InstrumentParam::kCrc) ||
                                descriptor.IsInstrumentParamChanged(InstrumentParam::kCrcProj))) {
    } else if (records == 2 && descriptor.IsInstrumentParamChanged(InstrumentParam::kCrc) &&
               descriptor.IsInstrumentParamChanged(InstrumentParam::kCrcProj)) {
    } else if (descriptor.IsEmpty()) {
    } else if (descriptor.IsGraphLevel()) {
        CSyncDescriptor copy(descriptor);
        for (EObjectType type : {kStroke, kZone}) {
            if (copy.GetFilter(type) != kFilterAllChanged)
                copy.SetFilter(type, kFilterAnyRecord);
        }
        take = copy.GetFilter(kStroke) == kFilterAllChanged || copy.GetFilter(kZone) == kFilterAllChanged ||
               copy.WasParamChanged(kStroke) || copy.WasParamChanged(kZone);
    } else {
        take = true;
    }
    if (take)
        TakeSnapshot(*project, join);
    m_restoring = false;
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

void CUndoHistory::TakeSnapshot(const Project::CProject& project, bool join)
{
    // A state that differs from the top only where the musician sees no
    // edit (the focus, the selection, the checksums of a library) is no
    // step of its own: it takes the top's place, so that an undo of the
    // next edit leaves the focus where that edit was made. So does a change
    // that continues the joined step on the top. A state that differs only
    // where nobody sees it keeps what could be redone, too: a key clicked to
    // listen between Ctrl+Z and Ctrl+Y leaves the redo.
    bool differs = true;
    bool focusOnly = false;
    bool replaces = false;
    if (!m_undo.empty()) {
        Project::CSyncDescriptor d;
        m_undo.back()->Diff(project, d);
        differs = !d.IsEmpty();
        focusOnly = differs && !HasEditRecords(d);
        replaces = focusOnly || (differs && join && m_joinedTop);
    }
    if (replaces)
        m_undo.pop_back();
    else if (differs)
        m_joinedTop = join;
    if (differs)
        Push(m_undo, std::unique_ptr<Project::CProject>(Project::CProject::Clone(project)));
    if (!m_restoring && !focusOnly)
        m_redo.clear();
    Changed();
}

void CUndoHistory::Push(Stack& stack, std::unique_ptr<Project::CProject> snapshot)
{
    // On the snapshot's own instrument, as no change: the system state, such
    // as the size of the library, is the current project's, not the
    // snapshot's to change.
    snapshot->GetInstrument()->SetParam(Project::InstrumentParam::kCrc,
                                        Project::ParamValue::UInt32(Project::InstrumentParam::kNoLibraryCrc));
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

// A restored state goes back onto the undo stack when its sync arrives; a
// request before then would pop past it and lose it, so it is ignored.
void CUndoHistory::Undo()
{
    m_joinedTop = false;
    if (m_undo.size() > 1 && !m_restoring) {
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
    if (!m_redo.empty() && !m_restoring) {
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
