// Undo and redo from whole-project snapshots: after every change that counts
// as an edit a deep copy of the current project goes onto the undo stack (at
// most 30 per stack); undo and redo hand a stored copy to the project
// manager. Knows the state the project's file holds, so that an undo back to
// it leaves the project saved. Also remembers the project checksums the
// current project had, so that output generated from an earlier state is
// still recognised. One history for the program, GUI thread only.
//
// Gestures. A press held across many events that changes the project as it
// goes (a marker of the waveform, a zone's border on the drawn keyboard, a
// value dragged on a spin control such as TUNE or GAIN) is held here from
// its press to its end (HoldGesture), with the values it may change as the
// press found them. Every road it can take:
// - Press: what was changed before it comes to the history first; its own
//   changes make no step while it is held.
// - Let go where it takes the release (on the waveform, on the keyboard,
//   anywhere for a value drag): EndGesture, one step when it changed
//   something. One that comes back to its press changed nothing: it is
//   called off.
// - Let go where it does not take the release (off the waveform), Escape
//   (the keyboard and the value drags), the mouse lost (a dialog or a box
//   that takes the mouse, the button let go where the window did not see
//   it): CallOff. The project is left as at the press, its saved status,
//   library and size too, with no step, whatever the gesture passed
//   through; what else changed meanwhile stays.
// - Keys while it is held: the commands of the jobs and of the history (save,
//   save as, generate, transfer, consolidate, undo, redo) and the keys that
//   move the focus or edit the focused sample (the arrows, with or without
//   Ctrl or Shift, Delete, Backspace, paste) do nothing, so that a gesture
//   changes only what it was pressed on (CMainFrame::TryBefore). On the
//   drawn keyboard Ctrl or Shift pressed during a drag ends it there as a
//   drop, before the key's own command.
// - A job that saves the project while it is held (a run that ends) writes
//   it without the gesture's change (WithoutGesture); the gesture's end is
//   an edit made after that save.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <wx/string.h>

namespace Project {
class CMediaFile;
class CNamedValues;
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
    // A sync not skipped brings the project's state to the history when it
    // is the musician's change and no gesture is held.
    void OnProjectSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor);
    // Brings the project's state now, whatever the last sync was.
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
    // `fill` fills in what the project derives from what it holds (the
    // library's preset values from the sound category, before a generate):
    // no step of its own, its state takes the place of the top, which holds
    // the project as it was just before (the changes still queued, such as
    // a rename or a restored state, are delivered first), and keeps what
    // could be redone. Its change is delivered at once.
    void Derive(Project::CProject& project, const std::function<void()>& fill);
    // A gesture that changes the project as it goes (a marker or border
    // drag) is held from its press to its end; `start` holds the values it
    // may change, as the press found them. While it is held its changes make
    // no step, no undo or redo is done, and a save writes the project
    // without its change (WithoutGesture). A new press takes the place of a
    // gesture still held.
    void HoldGesture(const Project::CNamedValues& start);
    bool IsGestureHeld() const { return m_gesture != nullptr; }
    // The gesture ends where it is: its change, when it made one, is
    // delivered at once as one change that names the values it changed (an
    // edit made now, for all that follows the project), and the project's
    // state comes to the history as Snapshot brings it, that change one step.
    // One that holds its press's values again made no change: it is called
    // off (CallOff), which brings back the saved status its passing took.
    void EndGesture();
    // The gesture is called off: its values go back to those of its press,
    // and nothing else changes (the dates of the other objects, what could
    // be undone or redone). Back at the state the project's file holds, it
    // is saved again with that state's library and size, also when the
    // values had come back already (CProjectManager::TakeBack). No step is
    // made; what else changed while it was held (the focus, a library made)
    // comes to the history as it would have. Nothing when no gesture is
    // held.
    void CallOff();
    // The project as a job that saves it while a gesture is held writes it:
    // a copy with the gesture's change taken back; null when no gesture is
    // held or it has changed nothing.
    std::unique_ptr<Project::CProject> WithoutGesture(const Project::CProject& project) const;
    // Nothing while a gesture is held (its change would stay over the
    // restored state).
    void Undo();
    void Redo();
    bool CanUndo() const { return m_undo.size() > 1; }
    bool CanRedo() const { return !m_redo.empty(); }
    void Clear();
    bool HasProjectCrc(uint32_t crc) const;
    // The project's library checksum (kCrcProj), as one the project had:
    // every sync notes it; a job notes the one of the state it made a
    // library from, which the project no longer holds.
    void NoteCrc(const Project::CProject& project);
    // Whether the project holds the state's document, a gesture held aside
    // (the focus, the selection and the library's checksums aside): what a
    // job made from that state is the project's own.
    bool Holds(const Project::CProject& project, const Project::CProject& state) const;

    // Where a sample's file lives is no edit: the media file of that id that
    // lay at `from` now lies where `now` says (a file located, or copied into
    // the project's folder), in every state of the history too, so that no
    // undo or redo takes the project back to where the file was. The saved
    // state keeps the path its file holds.
    void MoveMedia(const wxString& from, const Project::CMediaFile& now);
    // Nor is the length of a sample's file: the file of the media file
    // holds that many frames, and every state's samples of it (where the
    // state has it at the same path) are brought within them as the
    // project's were (Project::CStroke::FitToFrames), so that no undo or
    // redo brings back a position past the file's end. The saved state
    // keeps the positions its file holds.
    void FitMedia(const Project::CMediaFile& file, double frames);
    // The state the project's file holds (a new project: its empty state);
    // null: none (the project differs from its file already, or the file
    // was not written as asked).
    void SetSavedState(const Project::CProject* project);
    // Whether the project holds the saved state's document (the focus, the
    // selection and the library's checksums aside); when it does, it takes
    // the saved state's checksums, as the library made from that state
    // belongs to it again, and the dates its file holds; librarySize is that
    // library's size (the size last shown while the project held its
    // checksum; 0: none).
    bool ReturnToSavedState(Project::CProject& project, uint32_t& librarySize) const;
    // The library of that checksum was found not whole after its size was
    // shown: a return to the saved state that made it shows no size.
    void ForgetLibrarySize(uint32_t crc);
    // The library of that checksum, made from the saved state while the
    // project was edited, is that large: a return to the saved state shows
    // its size.
    void NoteLibrarySize(uint32_t crc, uint32_t size);

    // The records hold a change of the document (focus, run-time values and
    // output checksums aside): of a sync, or the difference between two
    // states. An edit, an undo and a redo each bring such a sync.
    static bool HasEditRecords(const Project::CSyncDescriptor& descriptor);

    int GetUndoCount() const { return static_cast<int>(m_undo.size()); }
    int GetRedoCount() const { return static_cast<int>(m_redo.size()); }
    const std::vector<uint32_t>& GetProjectCrcs() const { return m_crcs; }

private:
    using Stack = std::vector<std::unique_ptr<Project::CProject>>;

    // While the project holds the library of the saved state (by its
    // checksum), the size shown is that library's.
    void NoteSavedLibrarySize(const Project::CProject& project);
    // The one rule of what a change is to the history: a sync brings the
    // project's state when it is the musician's change
    // (IsMusiciansChange), and the state's difference from the top decides
    // whether it is a step (Compare; the same comparison tells the saved
    // state). join: the change continues the open joined step.
    static bool IsMusiciansChange(const Project::CProject& project, const Project::CSyncDescriptor& descriptor);
    void TakeSnapshot(const Project::CProject& project, bool join = false);
    static void Push(Stack& stack, std::unique_ptr<Project::CProject> snapshot);
    void Restore(std::unique_ptr<Project::CProject> snapshot);
    // How the state differs from the other: not at all, only where no edit
    // is (the focus, the selection, the library's checksums), or in the
    // document.
    enum class EDifference { kNone, kNoEdit, kEdit };
    static EDifference Compare(const Project::CProject& other, const Project::CProject& state);
    void Changed();

    IUndoUI* m_ui = nullptr;
    Stack m_undo;
    Stack m_redo;
    int m_skip = 0;
    bool m_joinNext = false;
    bool m_deriving = false;
    // The top of the undo stack is a joined step still open.
    bool m_joinedTop = false;
    bool m_restoring = false;
    // The values of the gesture held, as its press found them; null: none.
    std::unique_ptr<Project::CNamedValues> m_gesture;
    std::vector<uint32_t> m_crcs;
    // The state the project's file holds; null: none.
    std::unique_ptr<Project::CProject> m_saved;
    // The size of the library made from the saved state; 0: none known.
    uint32_t m_savedLibrarySize = 0;
};
