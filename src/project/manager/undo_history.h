// Undo and redo from whole-project snapshots: after every change that counts
// as an edit a deep copy of the current project goes onto the undo stack (at
// most 30 per stack); undo and redo hand a stored copy to the project
// manager. Also remembers the project checksums the current project had, so
// that output generated from an earlier state is still recognised. One
// history for the program, GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Project {
class CProject;
class CSyncDescriptor;
} // namespace Project

class IUndoUI {
public:
    virtual ~IUndoUI() = default;
    // The stacks may have changed: ask CanUndo and CanRedo.
    virtual void OnUndoStateChanged() = 0;
};

class CUndoHistory {
public:
    static constexpr int kDepth = 30;

    // Creates the global history.
    CUndoHistory();
    ~CUndoHistory();
    CUndoHistory(const CUndoHistory&) = delete;
    CUndoHistory& operator=(const CUndoHistory&) = delete;
    static CUndoHistory* Get();
    static void Destroy();

    void SetHandler(IUndoUI* ui);
    void OnProjectSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor);
    void Snapshot();
    void SkipNextSync();
    // The next change continues the step on the top of the undo stack when
    // that step was made by changes passed here since the last EndJoin (a
    // name typed letter by letter is one step): its snapshot takes the top's
    // place. Else its snapshot goes on top and begins such a step. Its sync
    // is to be the next one, so the change is delivered at once.
    void JoinNextSync();
    // The next change passed to JoinNextSync begins a step of its own.
    void EndJoin();
    void Undo();
    void Redo();
    bool CanUndo() const { return m_undo.size() > 1; }
    bool CanRedo() const { return !m_redo.empty(); }
    void Clear();
    bool HasProjectCrc(uint32_t crc) const;

    int GetUndoCount() const { return static_cast<int>(m_undo.size()); }
    int GetRedoCount() const { return static_cast<int>(m_redo.size()); }
    const std::vector<uint32_t>& GetProjectCrcs() const { return m_crcs; }

private:
    using Stack = std::vector<std::unique_ptr<Project::CProject>>;

    void NoteCrc(const Project::CProject& project);
    // join: the change continues the open joined step.
    void TakeSnapshot(const Project::CProject& project, bool join = false);
    static void Push(Stack& stack, std::unique_ptr<Project::CProject> snapshot);
    void Restore(std::unique_ptr<Project::CProject> snapshot);
    // The records hold a change of the document (focus, run-time values and
    // output checksums aside): of a sync, or the difference between two
    // states.
    static bool HasEditRecords(const Project::CSyncDescriptor& descriptor);
    void Changed();

    IUndoUI* m_ui = nullptr;
    Stack m_undo;
    Stack m_redo;
    int m_skip = 0;
    bool m_joinNext = false;
    // The top of the undo stack is a joined step still open.
    bool m_joinedTop = false;
    bool m_restoring = false;
    std::vector<uint32_t> m_crcs;
};
