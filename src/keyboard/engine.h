// The model behind every drawn keyboard: the key layout of the keyboard
// range, the committed picture (which mirrors the project) and the preview
// picture (what a drag or selection in progress would produce), the panels
// that draw them, and the keyboard's operations on the project: previews on
// a copy of the project, feasibility tests, drops and rubber-band
// selections. It follows the project through the sync events the view
// forwards, and queues keyboard events to the view. One engine, owned by the
// view and reached through Get; GUI thread only.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include <wx/arrstr.h>

#include "keyboard/visual_state.h"

class wxEvtHandler;

namespace Project {
class CProject;
class CSyncDescriptor;
} // namespace Project

namespace Kbd {

// A panel that draws the engine's picture.
class IKeyboardPnl {
public:
    // Repaint the panel.
    virtual void Invalidate() = 0;
    virtual void Freeze() = 0;
    virtual void Thaw() = 0;
    virtual void UpdateHover() = 0;
    virtual ~IKeyboardPnl() = default;
};

// Operations and objects of the previews, feasibility tests and drops.
enum EDropOp : int { kOpMove = 0, kOpCopy = 1, kOpRemove = 2 };
enum EDropObject : int { kZonesByHeader = 0, kZonesByRoot = 1, kStrokes = 2, kNoObject = 3 };

class CEngine : public IVisualState {
public:
    enum EBuffer : int { kCommitted = 0, kPreview = 1 };

    // Creates the engine for the view (the receiver of its keyboard events)
    // and makes it the one reached through Get; an engine made before is
    // deleted first.
    static CEngine* Create(wxEvtHandler* view);
    static CEngine* Get();
    static void Destroy();
    // An engine that is not the one of Get and has no view: it shows the
    // keyboard range without a project (panels made before the view's
    // engine), or a key range of its own (a model's, the benchmarks').
    static std::unique_ptr<CEngine> CreateDetached(int lowestKey = -1, int highestKey = -1);

    const SKeyLayoutEntry& GetKeyLayout(int key) const override;
    ~CEngine() override;
    CEngine(const CEngine&) = delete;
    CEngine& operator=(const CEngine&) = delete;

    // The key layout of a range, in half-white-key steps (see the .cpp).
    static void BuildKeyLayout(SKeyLayout& layout, int lowestKey, int highestKey);

    // Panels: registered when created, taken out when destroyed.
    void RegisterPanel(IKeyboardPnl* panel);
    void UnregisterPanel(IKeyboardPnl* panel);
    void NotifyPanels();

    // Following the project.
    void OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor);
    void Rebuild(const Project::CProject& project);
    void RefreshSampleBlocks(const Project::CProject& project);

    // Note flags of the shown picture.
    void SetAllNotesOn(bool on);
    void SetKeyNoteOn(int key, bool on);
    void SetKeyPlaying(int key, bool on);

    // Previews, tests and edits on the project manager's current project.
    // op: EDropOp; object: EDropObject.
    void PreviewDrop(int op, int object, int key, bool force);
    void PreviewFileDrop(int key);
    void PreviewStrokeSelection(const std::vector<int>& blocks, bool flag);
    void PreviewZoneSelection(const std::vector<int>& rootKeys, bool focusFirst);
    void ClearPreview();
    bool CanDrop(int op, int object, int key);
    void Drop(int op, int object, int key);
    void SelectStrokesByIndex(const std::vector<int>& blocks, bool flag);
    void SelectZonesByRootKey(const std::vector<int>& rootKeys, bool focusFirst);
    void PostFilesDropped(int target, int key, const wxArrayString& files);

    // The same selections on a given project (the previews use copies).
    static void SelectStrokesByIndex(Project::CProject& project, const std::vector<int>& blocks, bool flag);
    static void SelectZonesByRootKey(Project::CProject& project, const std::vector<int>& rootKeys,
                                     bool focusFirst);

    // Queries.
    const CVisualState& GetActiveState() const { return *m_buffers[m_active]; }
    const CVisualState& GetBuffer(int buffer) const { return *m_buffers[buffer]; }
    int GetActiveBuffer() const { return m_active; }
    bool IsPreviewing() const { return m_active == kPreview; }
    int GetFocusKey() const { return GetActiveState().GetFocusKey(); }
    const wxBrush& GetKeyBrush(int key) const { return GetActiveState().GetKeyPaint(key).fill; }
    const wxPen& GetKeyPen(int key) const { return GetActiveState().GetKeyPaint(key).outline; }
    const SKeyLayout& GetLayout() const { return m_layout; }
    int GetLowestKey() const { return m_layout.lowestKey; }
    int GetHighestKey() const { return m_layout.highestKey; }
    wxEvtHandler* GetView() const { return m_view; }
    const std::vector<IKeyboardPnl*>& GetPanels() const { return m_panels; }

private:
    CEngine(wxEvtHandler* view, int lowestKey, int highestKey);

    CVisualState& Active() { return *m_buffers[m_active]; }
    void RebuildBuffer(CVisualState& buffer, const Project::CProject& project);
    void RefreshBlocks(CVisualState& buffer, const Project::CProject& project);
    // Makes the preview buffer active, rebuilds it from the copy, focuses the key.
    void ShowPreview(const Project::CProject& copy, int key);
    void PreviewZoneRemoval(Project::CProject& copy);
    // Applies a move or copy to a project; false when it fails.
    static bool ApplyDrop(Project::CProject& project, int op, int object, int key, bool preview);

    wxEvtHandler* m_view;
    std::array<std::unique_ptr<CVisualState>, 2> m_buffers;
    int m_active = kCommitted;
    SKeyLayout m_layout;
    std::vector<IKeyboardPnl*> m_panels;
    std::array<int, 2> m_zoneMemo{kNoKey, kNoKey};
    std::array<int, 2> m_strokeMemo{kNoBlock, kNoBlock};
};

} // namespace Kbd
