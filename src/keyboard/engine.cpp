/*
 * Works out from the project what the keyboard panels show, and carries out the drops and
 * selections made on them. There are two buffers: the committed one follows the current project
 * through OnSync, the preview one is filled from an edited clone, and m_active says which of them
 * is shown. Previews and drop verdicts run on clones, so only Drop and the public selection calls
 * change the project itself. Copying zones and importing files is left to the view, which receives
 * queued events. A change of picture ends in NotifyPanels, which invalidates the registered
 * panels.
 */
#include "keyboard/engine.h"

#include <algorithm>

#include <wx/event.h>

#include "keyboard/kbd_event.h"
#include "kestor/product/limits.h"
#include "keyboard/current_project.h"
#include "project/model_limits.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_descriptor.h"
#include "project/sync_scope.h"
#include "project/zone_layout.h"

namespace Kbd {

namespace {

// The shared engine set by Create. Engines from CreateDetached are not recorded here, so Get does
// not return them.
CEngine* g_engine = nullptr;

// A zone rooted here gets no sample blocks and never sets the focus key in OnSync; if it is not
// playable, it gets no inactive marker either.
constexpr int kParkingKey = Project::CZoneLayout::kParkingKey;

// The octave of 14 half-white-key steps: the white key of each step (each
// white key covers two steps), the black key of each step and whether the
// step belongs to a black key (each black key covers the two steps that
// straddle the border of its white neighbours).
constexpr int kStepWhite[14] = {0, 0, 2, 2, 4, 4, 5, 5, 7, 7, 9, 9, 11, 11};
// The zeros at steps 0, 5, 6 and 13 are fillers, not keys, so an entry counts only where
// kStepIsBlack is true.
constexpr int kStepBlack[14] = {0, 1, 1, 3, 3, 0, 0, 6, 6, 8, 8, 10, 10, 0};
constexpr bool kStepIsBlack[14] = {false, true, true, true, true, false, false,
                                   true,  true, true, true, true, true,  false};
// Eighteen octaves of 14 steps plus four more, which reaches white key 218 and so lies well past
// the last key of the keyboard.
constexpr int kSteps = 256;

// Steps 16 and 17 both give key 14: octave 1 adds 12, and entries 2 and 3 of the table are 2.
int WhiteKeyOfStep(int step)
{
    return (step / 14) * 12 + kStepWhite[step % 14];
}

// Steps 17 and 18 both give key 15: octave 1 adds 12, and entries 3 and 4 of the table are 3.
int BlackKeyOfStep(int step)
{
    return (step / 14) * 12 + kStepBlack[step % 14];
}

// The zones in ascending order of root key: the project keeps them by
// descending root key, so this walks its list from the last to the first.
template <class F> void ForEachZoneAscending(const Project::CProject& project, F f)
{
    const auto& zones = project.GetZones();
    for (auto it = zones.rbegin(); it != zones.rend(); ++it)
        f(**it);
}

// The keys a playable zone covers on the drawn keyboard: its range within
// 0 .. 126, or its root alone when the stored range holds no key (a file may
// carry any edges); an empty span (from > to) when even the root is no key.
std::pair<int, int> CoveredKeys(const Project::CZone& zone)
{
    const int root = zone.GetRootKey();
    int from = std::max(zone.GetBottomKey(), 0);
    int to = std::min(zone.GetTopKey(), kKeyCount - 1);
    // Edges 130 and 140 clip to 130 .. 126, which holds no key. Root 60 then gives 60 .. 60, while
    // root 130 gives the empty span 130 .. 129, over which the loop in RebuildBuffer does not run.
    if (from > to) {
        from = root;
        to = IsKeyIndex(root) ? root : root - 1;
    }
    return {from, to};
}

int FocusedRoot(const Project::CProject& project)
{
    if (!project.HasFocus())
        return kNoKey;
    const Project::CZone* zone = project.GetZone(project.GetFocusedZoneId());
    return zone ? zone->GetRootKey() : kNoKey;
}

} // namespace

// Replaces the shared engine, so pointers from an earlier Create or Get are dead afterwards, and
// panels have to register again with the new one. The two -1 arguments make the constructor take
// the range from the application's limits.
CEngine* CEngine::Create(wxEvtHandler* view)
{
    delete g_engine;
    g_engine = new CEngine(view, -1, -1);
    return g_engine;
}

// Without a view this engine discards the events it would post for copied zones and dropped files.
// A negative bound falls back to the application's limits.
std::unique_ptr<CEngine> CEngine::CreateDetached(int lowestKey, int highestKey)
{
    return std::unique_ptr<CEngine>(new CEngine(nullptr, lowestKey, highestKey));
}

CEngine* CEngine::Get()
{
    return g_engine;
}

void CEngine::Destroy()
{
    delete g_engine;
    g_engine = nullptr;
}

CEngine::CEngine(wxEvtHandler* view, int lowestKey, int highestKey) : m_view(view)
{
    // The keyboard range of the application's limits, unless one is given.
    const Kestor::Product::CLimits& limits = Project::ModelLimits();
    // One negative bound is enough to replace both, so a half-given range is never mixed with the
    // limits.
    if (lowestKey < 0 || highestKey < 0) {
        lowestKey = limits.GetLowestKey();
        highestKey = limits.GetHighestKey();
    }
    BuildKeyLayout(m_layout, lowestKey, highestKey);
    m_buffers[kCommitted] = std::make_unique<CVisualState>(this);
    m_buffers[kPreview] = std::make_unique<CVisualState>(this);
}

// Clears the shared pointer only when it is this engine, so a detached engine can go away while
// the shared one stays reachable.
CEngine::~CEngine()
{
    if (g_engine == this)
        g_engine = nullptr;
}

const SKeyLayoutEntry& CEngine::GetKeyLayout(int key) const
{
    // Static, so the returned reference stays valid for a key off the keyboard too.
    static const SKeyLayoutEntry none;
    return IsKeyIndex(key) ? m_layout.keys[key] : none;
}

// Gives each key in range its colour (0 white, 1 black) and its position in half-white-key steps,
// counted separately from the first white and the first black key. With lowest key 21, white 21
// starts at step 24 and gets 0, 23 gets 2 and 24 gets 4; black 22 starts at step 25 and gets 0,
// and 25, at step 29, gets 4. Keys outside the range keep their default entry.
void CEngine::BuildKeyLayout(SKeyLayout& layout, int lowestKey, int highestKey)
{
    layout = SKeyLayout();
    layout.lowestKey = lowestKey;
    layout.highestKey = highestKey;
    int firstWhite = -1, lastWhite = -1, firstBlack = -1, lastBlack = -1;
    for (int step = 0; step < kSteps; ++step) {
        const int white = WhiteKeyOfStep(step);
        if (firstWhite < 0 && white >= lowestKey)
            firstWhite = step;
        if (white <= highestKey)
            lastWhite = step;
        // Filler steps must not reach the search below. With lowest key 12, step 14 would pass for
        // black key 12 and become firstBlack in place of step 15.
        if (!kStepIsBlack[step % 14])
            continue;
        const int black = BlackKeyOfStep(step);
        if (firstBlack < 0 && black >= lowestKey)
            firstBlack = step;
        if (black <= highestKey)
            lastBlack = step;
    }
    // Each white key starts on an even step, so going on by two from the first one meets each key
    // once.
    if (firstWhite >= 0)
        for (int step = firstWhite; step <= lastWhite; step += 2)
            if (const int key = WhiteKeyOfStep(step); IsKeyIndex(key))
                layout.keys[key] = {0, step - firstWhite};
    // Black keys start on odd steps in every octave, so going on by two meets each key once. The
    // gaps without a black key, such as steps 5 and 13, are skipped by the kStepIsBlack test.
    if (firstBlack >= 0)
        for (int step = firstBlack; step <= lastBlack; step += 2)
            if (const int key = BlackKeyOfStep(step); kStepIsBlack[step % 14] && IsKeyIndex(key))
                layout.keys[key] = {1, step - firstBlack};
}

// Null and repeated registrations are ignored, so a panel is invalidated once per notification.
// The list holds plain pointers: a panel must unregister before it is destroyed.
void CEngine::RegisterPanel(IKeyboardPnl* panel)
{
    if (panel && std::find(m_panels.begin(), m_panels.end(), panel) == m_panels.end())
        m_panels.push_back(panel);
}

void CEngine::UnregisterPanel(IKeyboardPnl* panel)
{
    m_panels.erase(std::remove(m_panels.begin(), m_panels.end(), panel), m_panels.end());
}

void CEngine::NotifyPanels()
{
    // A copy: a panel may go away while it repaints.
    const std::vector<IKeyboardPnl*> panels = m_panels;
    // The second look-up passes over a panel that was unregistered during an earlier Invalidate,
    // since its pointer in the copy may already be dead.
    for (IKeyboardPnl* panel : panels)
        if (std::find(m_panels.begin(), m_panels.end(), panel) != m_panels.end())
            panel->Invalidate();
}

// Brings the picture up to date after a project change and ends any preview. A change that affects
// zones or their selection rebuilds the whole buffer, a change of focused stroke or an added or
// removed stroke refills only the sample blocks, and anything else leaves the buffer as it is
// apart from the focus key. A null project only ends the preview.
void CEngine::OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor)
{
    const bool wasPreviewing = m_active != kCommitted;
    // Set before anything is rebuilt, because Rebuild and RefreshSampleBlocks write to the active
    // buffer and would otherwise fill the preview.
    m_active = kCommitted;
    if (!project) {
        if (wasPreviewing)
            NotifyPanels();
        return;
    }
    using namespace Project;
    // A change to any zone, stroke or media file counts, not only to the focused ones.
    CSyncDescriptor d(descriptor);
    d.MarkSomeChanged(kZone);
    d.MarkSomeChanged(kStroke);
    d.MarkSomeChanged(kMedia);
    const bool rebuild =
        d.IsFocusParamChanged(FocusParam::kZoneID) || d.IsFocusParamChanged(FocusParam::kSelection) ||
        d.IsZoneParamChanged(ZoneParam::kIsEnabled) || d.IsZoneParamChanged(ZoneParam::kZoneMode) ||
        d.IsZoneParamChanged(ZoneParam::kRootKey) || d.IsZoneParamChanged(ZoneParam::kBtmNote) ||
        d.IsZoneParamChanged(ZoneParam::kTopNote) || d.IsMediaParamChanged(AudioFileParam::kIsEnabled) ||
        d.IsStrokeParamChanged(StrokeParam::kIsEnabled) || d.IsStrokeParamChanged(StrokeParam::kFileID) ||
        d.IsStrokeParamChanged(StrokeParam::kStrokeWarnInfo) || d.WasAdded(kZone) || d.WasMoved(kZone) ||
        d.WasRemoved(kZone);
    bool notified = false;
    if (rebuild) {
        Rebuild(*project);
        notified = true;
    } else if (d.IsFocusParamChanged(FocusParam::kStrokeID) || d.WasAdded(kStroke) || d.WasRemoved(kStroke)) {
        RefreshSampleBlocks(*project);
        notified = true;
    }
    const int root = FocusedRoot(*project);
    // SetFocusKey stands before the test of notified so that the focus key is also updated after a
    // rebuild has already told the panels.
    if (root != kNoKey && root != kParkingKey && Active().SetFocusKey(root) && !notified) {
        NotifyPanels();
        notified = true;
    }
    // The panels still show the preview, so they need a repaint even when nothing in the committed
    // picture changed.
    if (wasPreviewing && !notified)
        NotifyPanels();
}

void CEngine::Rebuild(const Project::CProject& project)
{
    RebuildBuffer(Active(), project);
    NotifyPanels();
}

// Fills a buffer from scratch in three passes: key states, then labels, then sample blocks. It
// reads the project only and tells no panel, so it serves the committed and the preview buffer
// alike.
void CEngine::RebuildBuffer(CVisualState& buffer, const Project::CProject& project)
{
    buffer.Reset();
    const bool focusComplete = project.HasFocus();
    const int focusedRoot = FocusedRoot(project);
    // Counts playable zones only, from the lowest root up: with roots 36, 48 and 60 of which 48 is
    // not playable, 36 gets 0 and 60 gets 1.
    int ordinal = 0;
    ForEachZoneAscending(project, [&](const Project::CZone& zone) {
        const int root = zone.GetRootKey();
        const bool selected = project.IsSelected(0, zone.GetId());
        if (project.IsZonePlayable(&zone)) {
            const auto [from, to] = CoveredKeys(zone);
            // Where stored ranges overlap, the zone with the higher root comes later and
            // overwrites the zone fields of the shared keys.
            for (int key = from; key <= to; ++key) {
                SKeyState& s = buffer.EditKeyState(key);
                s.zoneOrdinal = ordinal;
                s.inZone = true;
                s.isRoot = key == root;
                s.isBottom = key == from;
                s.isTop = key == to;
                s.inFocusedZone = root == focusedRoot;
                s.inSelectedZone = focusComplete && selected;
                s.strokeCount = zone.GetStrokeCount();
                buffer.UpdateKeyPaint(key);
            }
            ++ordinal;
        } else if (root != kParkingKey && IsKeyIndex(root)) {
            // Only the inactive fields are written, so a key that a playable zone covers can carry
            // the root of an inactive zone as well.
            SKeyState& s = buffer.EditKeyState(root);
            s.inactiveRoot = true;
            s.inactiveFocused = root == focusedRoot;
            s.inactiveSelected = selected;
            s.inactiveStrokeCount = zone.GetStrokeCount();
            buffer.UpdateKeyPaint(root);
            SZoneLabel label;
            label.bottomKey = label.topKey = label.rootKey = root;
            buffer.InactiveLabels().push_back(label);
        }
    });
    ForEachZoneAscending(project, [&](const Project::CZone& zone) {
        if (!project.IsZonePlayable(&zone))
            return;
        const auto [from, to] = CoveredKeys(zone);
        // A zone without any key on the keyboard gets no label.
        if (from > to)
            return;
        SZoneLabel label;
        label.bottomKey = from;
        label.topKey = to;
        label.rootKey = zone.GetRootKey();
        label.name = ZoneLabelName(label.rootKey);
        buffer.ZoneLabels().push_back(label);
    });
    // Has to come after the labels are built, since a zone whose label is not found gets no
    // blocks.
    RefreshBlocks(buffer, project);
}

void CEngine::RefreshSampleBlocks(const Project::CProject& project)
{
    RefreshBlocks(Active(), project);
    NotifyPanels();
}

// Only the focused zone shows blocks. Their order is that of the zone's strokes, which
// SelectStrokesByIndex counts in the same way, so a block index can be used there directly.
void CEngine::RefreshBlocks(CVisualState& buffer, const Project::CProject& project)
{
    const bool focusComplete = project.HasFocus();
    const int focusedZone = project.GetFocusedZoneId();
    const int focusedStroke = project.GetFocusedStrokeId();
    ForEachZoneAscending(project, [&](const Project::CZone& zone) {
        SZoneLabel* label = buffer.FindLabelByRoot(zone.GetRootKey());
        if (!label)
            return;
        // Cleared before the focus test, so that a zone that has lost the focus also loses its
        // blocks.
        label->blocks.clear();
        if (!focusComplete || zone.GetId() != focusedZone || zone.GetRootKey() == kParkingKey)
            return;
        for (const auto& stroke : zone.GetStrokes()) {
            // Block indices run 0 .. 15, 17 meaning none: a zone read from a
            // file with more strokes than a zone may hold shows the first 16.
            if (static_cast<int>(label->blocks.size()) >= kMaxBlocks)
                break;
            const int id = stroke->GetGlobalId();
            // The flags combine: an enabled stroke can be focused and selected at the same time.
            int flags = 0;
            if (stroke->GetParam(Project::StrokeParam::kIsEnabled).GetNumber() != 0)
                flags |= kBlockEnabled;
            if (id == focusedStroke)
                flags |= kBlockFocused;
            if (project.IsSelected(1, id))
                flags |= kBlockSelected;
            label->blocks.push_back({id, flags});
        }
    });
}

void CEngine::SetAllNotesOn(bool on)
{
    if (Active().SetAllSounding(on))
        NotifyPanels();
}

void CEngine::SetKeyNoteOn(int key, bool on)
{
    if (Active().SetSounding(key, on))
        NotifyPanels();
}

void CEngine::SetKeyPlaying(int key, bool on)
{
    if (Active().SetPlaying(key, on))
        NotifyPanels();
}

// Makes the preview buffer active first, so that the rebuild leaves the committed one untouched.
// The buffer takes over values, not pointers into the copy, and both callers free the copy right
// after this call.
void CEngine::ShowPreview(const Project::CProject& copy, int key)
{
    m_active = kPreview;
    RebuildBuffer(Active(), copy);
    Active().SetFocusKey(key);
    NotifyPanels();
}

void CEngine::PreviewZoneRemoval(Project::CProject& copy)
{
    // Works on its own list of ids, because removing zones may change the selection, and looks
    // each zone up anew because it may be gone by then.
    const std::vector<int> ids = copy.GetSelection(0);
    for (int id : ids)
        if (const Project::CZone* zone = copy.GetZone(id))
            copy.RemoveZone(zone->GetRootKey(), 3, 0, true);
}

// Shows what a drop on the key would do by carrying it out on a clone. A pair of op and object
// that no branch handles shows the project unchanged, with the focus key on the given key.
void CEngine::PreviewDrop(int op, int object, int key, bool force)
{
    if (!force && key == m_zoneMemo[0])
        return;
    const Project::CProject* project = CurrentProject();
    if (!project)
        return;
    std::unique_ptr<Project::CProject> copy(Project::CProject::Clone(*project));
    const bool zones = object == kZonesByHeader || object == kZonesByRoot;
    if (zones && op == kOpMove) {
        // A failed move may have altered the copy part way, so the fallback starts from a second
        // clone.
        if (!ApplyDrop(*copy, kOpMove, object, key, true)) {
            // A move that fails shows the selected zones removed.
            copy.reset(Project::CProject::Clone(*project));
            PreviewZoneRemoval(*copy);
        }
    } else if (zones && op == kOpCopy) {
        copy->CopySelectedZonesToKey(key);
    } else if (zones && op == kOpRemove) {
        PreviewZoneRemoval(*copy);
    } else if (object == kStrokes && op == kOpMove) {
        copy->MoveSelectedStrokesToKey(key, true);
        // The receiving zone is enabled in the copy alone; ApplyDrop, which makes the real edit,
        // has no such step.
        if (Project::CZone* zone = copy->GetZoneByRootKey(key))
            copy->SetZoneParam(zone, Project::ZoneParam::kIsEnabled, Project::ParamValue::Bool(true));
    } else if (object == kStrokes && op == kOpCopy) {
        copy->DuplicateFocusedStroke(key, true);
    } else if (object == kStrokes && op == kOpRemove) {
        // Removes the focused stroke only, whereas the removal of zones above takes the whole
        // selection.
        copy->RemoveStroke(copy->GetFocusedStrokeId(), 3);
    }
    ShowPreview(*copy, key);
}

void CEngine::PreviewFileDrop(int key)
{
    if (key == m_zoneMemo[0])
        return;
    const Project::CProject* project = CurrentProject();
    if (!project)
        return;
    std::unique_ptr<Project::CProject> copy(Project::CProject::Clone(*project));
    // An empty media entry stands for the dragged files, so nothing is read from disk while the
    // mouse moves. It is added first because the stroke refers to it by its id.
    const int media = copy->AddMediaFile(Project::CMediaFile());
    Project::CStroke stroke;
    stroke.StoreParam(Project::StrokeParam::kIsEnabled, Project::ParamValue::Bool(true));
    stroke.StoreParam(Project::StrokeParam::kFileID, Project::ParamValue::Int32(media));
    copy->InsertStrokeScoped(key, stroke, true);
    if (Project::CZone* zone = copy->GetZoneByRootKey(key))
        copy->SetZoneParam(zone, Project::ZoneParam::kIsEnabled, Project::ParamValue::Bool(true));
    ShowPreview(*copy, key);
}

void CEngine::PreviewZoneSelection(const std::vector<int>& rootKeys, bool focusFirst)
{
    // Lists are told apart by their first and last key alone: {48, 50, 52} after {48, 52} does
    // nothing, while the reversed {52, 48} draws anew.
    if (rootKeys.empty() || (rootKeys.front() == m_zoneMemo[0] && rootKeys.back() == m_zoneMemo[1]))
        return;
    const Project::CProject* project = CurrentProject();
    if (!project)
        return;
    // Remembered only once a project is at hand, so a call without one does not suppress the next.
    m_zoneMemo = {rootKeys.front(), rootKeys.back()};
    std::unique_ptr<Project::CProject> copy(Project::CProject::Clone(*project));
    SelectZonesByRootKey(*copy, rootKeys, focusFirst);
    m_active = kPreview;
    RebuildBuffer(Active(), *copy);
    NotifyPanels();
}

void CEngine::PreviewStrokeSelection(const std::vector<int>& blocks, bool flag)
{
    // As with zones, only the first and last block are compared with the selection shown last.
    if (blocks.empty() || (blocks.front() == m_strokeMemo[0] && blocks.back() == m_strokeMemo[1]))
        return;
    const Project::CProject* project = CurrentProject();
    if (!project)
        return;
    m_strokeMemo = {blocks.front(), blocks.back()};
    std::unique_ptr<Project::CProject> copy(Project::CProject::Clone(*project));
    SelectStrokesByIndex(*copy, blocks, flag);
    m_active = kPreview;
    RebuildBuffer(Active(), *copy);
    NotifyPanels();
}

void CEngine::ClearPreview()
{
    // OnDragOver calls this on every move away from the keys; returning early spares the panels a
    // repaint each time.
    if (m_zoneMemo[0] == kNoKey && m_zoneMemo[1] == kNoKey && m_active == kCommitted)
        return;
    m_zoneMemo = {kNoKey, kNoKey};
    m_strokeMemo = {kNoBlock, kNoBlock};
    // Previews never write to the committed buffer, so switching back needs no rebuild.
    m_active = kCommitted;
    NotifyPanels();
}

// Does the edit on the project it is given, a clone or the real one, and answers whether it
// succeeded. In a preview, dragging a root key with several zones selected counts as a header
// move; otherwise the root mode is passed on however many zones are selected.
bool CEngine::ApplyDrop(Project::CProject& project, int op, int object, int key, bool preview)
{
    const bool zones = object == kZonesByHeader || object == kZonesByRoot;
    if (zones && op == kOpMove) {
        if (preview) {
            const bool byRoot = object == kZonesByRoot && !project.HasMultipleSelected(0);
            return project.MoveSelectedZonesToKey(key, byRoot ? 1 : 0, true, !byRoot);
        }
        return project.MoveSelectedZonesToKey(key, object == kZonesByRoot, false, object != kZonesByRoot);
    }
    if (zones && op == kOpCopy)
        return project.CopySelectedZonesToKey(key);
    if (object == kStrokes && op == kOpMove)
        return project.MoveSelectedStrokesToKey(key, false);
    if (object == kStrokes && op == kOpCopy)
        return project.DuplicateFocusedStroke(key, false);
    // A pair without an edit, such as a removal, succeeds and leaves the project alone.
    return true;
}

// Judges a drop by trying it on a clone. An op or object that edits nothing is always possible,
// while an edit needs a key in range and a current project.
bool CEngine::CanDrop(int op, int object, int key)
{
    const bool zones = object == kZonesByHeader || object == kZonesByRoot;
    const bool edit = (zones || object == kStrokes) && (op == kOpMove || op == kOpCopy);
    if (!edit)
        return true;
    // A key off the keyboard takes nothing.
    if (!m_layout.IsInRange(key))
        return false;
    Project::CProject* project = CurrentProject();
    if (!project)
        return false;
    std::unique_ptr<Project::CProject> copy(Project::CProject::Clone(*project));
    const bool several = zones && copy->HasMultipleSelected(0);
    // Asked before the move, because a selection that already had gaps may keep them; only one
    // that was contiguous and would be torn apart is refused below. Drop does not repeat this
    // test.
    const bool contiguousBefore = several && copy->IsSelectionContiguous(0);
    bool ok;
    if (zones && op == kOpMove) {
        const bool byRoot = object == kZonesByRoot;
        ok = copy->MoveSelectedZonesToKey(key, byRoot ? 1 : 0, !byRoot, !byRoot);
    } else {
        ok = ApplyDrop(*copy, op, object, key, false);
    }
    if (ok && contiguousBefore && !copy->IsSelectionContiguous(0))
        ok = false;
    return ok;
}

void CEngine::Drop(int op, int object, int key)
{
    const bool zones = object == kZonesByHeader || object == kZonesByRoot;
    // The same pairs count as edits in CanDrop, but here anything else is ignored.
    if (!(zones || object == kStrokes) || !(op == kOpMove || op == kOpCopy) || !m_layout.IsInRange(key))
        return;
    if (zones && op == kOpCopy) {
        // The view copies the selected zones.
        if (m_view) {
            CPnlKbdEvent event(CPnlKbdEvent::kZonesCopied,
                               object == kZonesByRoot ? CPnlKbdEvent::kTargetRootKey : CPnlKbdEvent::kTargetHeader,
                               key);
            // QueueEvent takes ownership of a heap object and delivers it later from the event
            // loop, so the local event has to be cloned.
            m_view->QueueEvent(event.Clone());
        }
        return;
    }
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    // All or nothing: an edit that would stop half way (a stroke that cannot
    // join a full zone, a zone that cannot land) is tried on a copy first,
    // and the whole drop is one change, so one sync and one undo step.
    {
        // The inner block frees this clone before the real edit starts.
        std::unique_ptr<Project::CProject> copy(Project::CProject::Clone(*project));
        if (!ApplyDrop(*copy, op, object, key, false))
            return;
    }
    Project::CSyncScope scope(project);
    // The answer is not needed, since the same edit has just succeeded on an identical clone.
    ApplyDrop(*project, op, object, key, false);
}

// Does nothing without a current project. The overload that takes a project does the work, also
// for the clone in PreviewStrokeSelection, so preview and real selection follow the same rules.
void CEngine::SelectStrokesByIndex(const std::vector<int>& blocks, bool flag)
{
    if (Project::CProject* project = CurrentProject())
        SelectStrokesByIndex(*project, blocks, flag);
}

void CEngine::SelectZonesByRootKey(const std::vector<int>& rootKeys, bool focusFirst)
{
    if (Project::CProject* project = CurrentProject())
        SelectZonesByRootKey(*project, rootKeys, focusFirst);
}

// Adds strokes of the focused zone to the selection that the reset leaves. Indices count from 0 in
// stored order: blocks {0, 2} of strokes with ids 11, 12 and 13 add 11 and 13. An index past the
// last stroke matches nothing, and the unnamed flag has no effect.
void CEngine::SelectStrokesByIndex(Project::CProject& project, const std::vector<int>& blocks, bool)
{
    if (blocks.empty())
        return;
    Project::CSyncScope scope(&project, 0);
    project.ResetSelectionToFocus();
    if (project.HasFocus()) {
        const Project::CZone* zone = project.GetZone(project.GetFocusedZoneId());
        int index = 0;
        for (const auto& stroke : zone->GetStrokes()) {
            if (std::find(blocks.begin(), blocks.end(), index) != blocks.end())
                project.AddToSelection(1, stroke->GetGlobalId());
            ++index;
        }
    }
}

// Selects the zones at the given root keys and leaves the focus on the first or last of them: {48,
// 50, 52} ends on 48 with focusFirst, else on 52. Keys without a zone add nothing. The order of
// the list therefore matters to the caller.
void CEngine::SelectZonesByRootKey(Project::CProject& project, const std::vector<int>& rootKeys, bool focusFirst)
{
    if (rootKeys.empty())
        return;
    // Holds the reset, the additions and both focus changes together as one sync.
    Project::CSyncScope scope(&project, 0);
    project.ResetSelectionToFocus();
    project.FocusKey(rootKeys.front(), false);
    for (int key : rootKeys)
        if (const Project::CZone* zone = project.GetZoneByRootKey(key))
            project.AddToSelection(0, zone->GetId());
    project.FocusKey(focusFirst ? rootKeys.front() : rootKeys.back(), true);
}

// Hands the files to the view, which imports them later from its own event handling; without a
// view they are dropped silently.
void CEngine::PostFilesDropped(int target, int key, const wxArrayString& files)
{
    if (!m_view)
        return;
    CPnlKbdEvent event(CPnlKbdEvent::kFilesDropped, target, key, files);
    m_view->QueueEvent(event.Clone());
}

} // namespace Kbd
