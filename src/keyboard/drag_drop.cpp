/*
 * Decides what lies under the mouse on the keyboard and carries out the drag that starts there.
 * CDragDropChooser::HitTest describes the thing hit and CreateTarget turns that description into
 * an object for it. The object then gets OnBeginDrag, followed by OnDrag steps and OnDrop or
 * OnCancel, while OnHover serves the cursor and highlights; results are shown by posting an
 * SDragDropFeedback. Zone borders change the project during the drag inside an undo gesture,
 * whereas roots and headers only preview and call the panel's Drop on release. The last key and
 * modifiers are remembered so that a drag step that changes neither does no work.
 */
#include "keyboard/drag_drop.h"

#include <algorithm>
#include <cstdlib>

#include "kestor/product/limits.h"
#include "keyboard/current_project.h"
#include "project/manager/undo_history.h"
#include "project/named_values.h"
#include "project/model_limits.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"

namespace Kbd {

namespace {

// The focused zone when the project's focus is complete, else null.
Project::CZone* FocusedZone(Project::CProject* project)
{
    return project && project->HasFocus() ? project->GetZone(project->GetFocusedZoneId()) : nullptr;
}

// Zone keys may lie outside the keys of the model; HitTest limits them before it asks the panel
// for a key's centre.
int ClampToLimits(int key)
{
    const Kestor::Product::CLimits& limits = Project::ModelLimits();
    return std::clamp(key, limits.GetLowestKey(), limits.GetHighestKey());
}

constexpr uint32_t kCtrl = CModifierKeys::CTRL;
constexpr uint32_t kShift = CModifierKeys::SHIFT;
constexpr uint32_t kAlt = CModifierKeys::ALT;

} // namespace

int CDragDropBase::OnBeginDrag(const wxPoint&, const CModifierKeys& modifiers)
{
    m_lastModifiers = modifiers;
    // -1 matches no key, so the first step of the drag is not taken for a repetition.
    m_lastKey = -1;
    return 0;
}

// The point is filled in only together with a badge; the fallback cursor goes without one.
void CDragDropBase::BadgeCursor(SDragDropFeedback& f, const wxPoint& point, const CModifierKeys& m, int otherwise)
{
    if (Exactly(m, kCtrl)) {
        f.cursorKind = kCursorCtrlBadge;
        f.cursorPoint = point;
    } else if (Exactly(m, kShift)) {
        f.cursorKind = kCursorShiftBadge;
        f.cursorPoint = point;
    } else {
        f.cursorKind = otherwise;
    }
}

// Nothing.

void CDragDropNone::OnHover(const wxPoint&, const CModifierKeys&)
{
    Post(SDragDropFeedback());
}

void CDragDropNone::OnDrag(const wxPoint& point, const CModifierKeys&)
{
    // Dragging on nothing posts the same empty feedback as hovering, whatever the modifiers.
    OnHover(point, CModifierKeys());
}

// Keys: the rubber band.

wxPoint CDragDropKey::Clamp(const wxPoint& point) const
{
    const wxSize size = m_panel->GetClientSize();
    // The inner maximum keeps the upper bound from dropping below 0 in a panel without width or
    // height, where std::clamp would be undefined. A width of 800 allows x from 0 to 799.
    return wxPoint(std::clamp(point.x, 0, std::max(size.x - 1, 0)), std::clamp(point.y, 0, std::max(size.y - 1, 0)));
}

int CDragDropKey::OnBeginDrag(const wxPoint& point, const CModifierKeys& modifiers)
{
    // The press position is not taken from the point given here: the first OnDrag without
    // modifiers sets it and m_started.
    m_started = false;
    m_pressPoint = wxPoint(0, 0);
    return CDragDropBase::OnBeginDrag(point, modifiers);
}

void CDragDropKey::OnHover(const wxPoint& point, const CModifierKeys& modifiers)
{
    SDragDropFeedback f;
    f.highlightedKey = m_key;
    BadgeCursor(f, point, modifiers, kCursorArrow);
    Post(f);
}

void CDragDropKey::OnDrag(const wxPoint& point, const CModifierKeys& modifiers)
{
    // A modifier suspends the rubber band: nothing is posted, and the press point stays as it was.
    if (!modifiers.IsNone())
        return;
    const wxPoint p = Clamp(point);
    if (!m_started) {
        m_started = true;
        m_pressPoint = p;
    }
    // Passing the threshold in one direction is enough, so a purely horizontal band works too.
    if (std::abs(p.x - m_pressPoint.x) <= kRubberBandThreshold &&
        std::abs(p.y - m_pressPoint.y) <= kRubberBandThreshold)
        return;
    SDragDropFeedback f;
    f.rubberBandShown = true;
    f.rubberBandFirst = m_pressPoint;
    f.rubberBandSecond = p;
    Post(f);
}

void CDragDropKey::OnDrop(const wxPoint& point, const CModifierKeys& modifiers)
{
    const wxPoint p = Clamp(point);
    // Measured again from the release point, which may differ from that of the last OnDrag.
    // Without m_started the press point is only the (0, 0) of the reset and must not be used.
    const bool moved = std::abs(p.x - m_pressPoint.x) > kRubberBandThreshold ||
                       std::abs(p.y - m_pressPoint.y) > kRubberBandThreshold;
    if (m_started && moved && modifiers.IsNone()) {
        // wxRect needs its top left corner first and includes both corners: a drag from (40, 10)
        // to (10, 30) becomes (10, 10) to (40, 30), 31 by 21 pixels. The direction is lost in
        // that, so it is passed separately, here as false for a drag to the left.
        const wxRect rect(wxPoint(std::min(p.x, m_pressPoint.x), std::min(p.y, m_pressPoint.y)),
                          wxPoint(std::max(p.x, m_pressPoint.x), std::max(p.y, m_pressPoint.y)));
        m_panel->SelectInRect(rect, p.x >= m_pressPoint.x);
    }
    // Posted even when nothing was selected, so that the band disappears.
    Post(SDragDropFeedback());
    m_started = false;
    m_pressPoint = wxPoint(0, 0);
}

// Sample blocks.

void CDragDropStroke::OnHover(const wxPoint& point, const CModifierKeys& modifiers)
{
    SDragDropFeedback f;
    f.hoverBlock = m_block;
    f.onIndicator = m_panel->BlockPartAtPoint(point) == 1;
    BadgeCursor(f, point, modifiers, kCursorArrow);
    Post(f);
}

// Zone borders.

CDragDropZoneBorder::~CDragDropZoneBorder() = default;

int CDragDropZoneBorder::OnBeginDrag(const wxPoint& point, const CModifierKeys& modifiers)
{
    CDragDropBase::OnBeginDrag(point, modifiers);
    // Stays false until a step moves the edge; OnDrop decides by it whether there is anything to
    // undo.
    m_changed = false;
    // The drag moves zone borders as it goes (a shared border moves two
    // zones, the layout may fit others): the undo history holds it as a
    // gesture with every zone's borders as the press finds them.
    const Project::CProject* project = CurrentProject();
    CUndoHistory* history = CUndoHistory::Get();
    if (project && history) {
        Project::CNamedValues start;
        start.TakeZones(*project, {Project::ZoneParam::kBtmNote, Project::ZoneParam::kTopNote});
        history->HoldGesture(start);
    }
    return 1;
}

void CDragDropZoneBorder::OnCancel()
{
    // The borders go back as they were, so the cancelled drag leaves neither
    // an edit nor an undo step.
    if (CUndoHistory* history = CUndoHistory::Get())
        history->CallOff();
    m_changed = false;
}

// Tells whether the focused zone can grow on this side without touching another zone. For a zone
// from 48 to 60, side 1 looks at key 61 and side 0 at key 47. A neighbouring key outside the
// model's range counts as free; without a focused zone the answer is false.
bool CDragDropZoneBorder::IsBorderFree() const
{
    Project::CProject* project = CurrentProject();
    const Project::CZone* zone = FocusedZone(project);
    if (!zone)
        return false;
    const Kestor::Product::CLimits& limits = Project::ModelLimits();
    const int beyond = m_side == 1 ? zone->GetTopKey() + 1 : zone->GetBottomKey() - 1;
    if (beyond > limits.GetHighestKey() || beyond < limits.GetLowestKey())
        return true;
    return project->GetZoneAtKey(beyond) == nullptr;
}

void CDragDropZoneBorder::OnHover(const wxPoint&, const CModifierKeys& modifiers)
{
    SDragDropFeedback f;
    f.borderHighlight = m_side;
    // Alt shows the cursor of a free border even where two zones touch, in line with OnDrag, which
    // hands Alt on to the edge move. With other modifiers on a touching border the cursor keeps
    // its default.
    if (Exactly(modifiers, kAlt) || IsBorderFree())
        f.cursorKind = m_side == 0 ? kCursorSizeLower : kCursorSizeUpper;
    else if (modifiers.IsNone())
        f.cursorKind = kCursorSizeTouching;
    Post(f);
}

void CDragDropZoneBorder::PreviewNop()
{
    SDragDropFeedback f;
    f.cursorKind = kCursorNoEntry;
    f.borderHighlight = m_side;
    Post(f);
}

void CDragDropZoneBorder::OnDrag(const wxPoint& point, const CModifierKeys& modifiers)
{
    // Removes the distance between mouse and key centre measured at the hit, so the edge does not
    // jump when the drag begins. A pointer above the panel is treated as being on its top row.
    const wxPoint grabbed(point.x - m_grabOffset, std::max(point.y, 0));
    int key;
    if (!m_panel->NearestKeyAtPoint(grabbed, key)) {
        // Without a key the edge stays where the last step put it.
        PreviewNop();
        return;
    }
    // Modifiers count as well as the key: pressing or releasing Alt on the same key applies the
    // move again with the new setting.
    if (key != m_lastKey || modifiers != m_lastModifiers) {
        m_lastKey = key;
        m_lastModifiers = modifiers;
        // The whole drag is one undo step: the drop ends the gesture.
        m_changed = true;
        if (Project::CProject* project = CurrentProject()) {
            // One change per step (a shared border moves two zones), so the
            // one sync the undo history skips is the whole step.
            Project::CSyncScope scope(project);
            project->MoveFocusedZoneEdge(m_side == 1 ? Project::ZoneParam::kTopNote : Project::ZoneParam::kBtmNote,
                                         key, Exactly(modifiers, kAlt));
        }
    }
    // Comes after the move, so that IsBorderFree judges the borders as they are now.
    OnHover(grabbed, modifiers);
}

void CDragDropZoneBorder::OnDrop(const wxPoint&, const CModifierKeys&)
{
    CUndoHistory* history = CUndoHistory::Get();
    // With at least one step the gesture becomes an undo step; a press without movement calls off
    // the gesture held since OnBeginDrag.
    if (history && m_changed)
        history->EndGesture();
    else if (history)
        history->CallOff();
    m_changed = false;
}

// Zones.

bool CDragDropZoneBase::NextDropKey(const wxPoint& grabbed, const CModifierKeys& modifiers, int& key)
{
    // Off the keys the no-entry cursor is posted here, so callers can simply return on false.
    if (!m_panel->KeyAtPoint(grabbed, key)) {
        ForgetLastStep();
        SDragDropFeedback f;
        f.cursorKind = kCursorNoEntry;
        Post(f);
        return false;
    }
    // An unchanged step also returns false, without posting: the previous preview stays and the
    // caller does not ask CanDrop again.
    if (key == m_lastKey && modifiers == m_lastModifiers)
        return false;
    m_lastKey = key;
    m_lastModifiers = modifiers;
    return true;
}

// Judges a key by the zone that has its root there, not by zones that merely cover it. Without a
// project no zone is found and the key counts as free, so project is known to exist once rooted is
// set.
int CDragDropZoneBase::ClassifyDropKey(int key)
{
    Project::CProject* project = CurrentProject();
    const Project::CZone* rooted = project ? project->GetZoneByRootKey(key) : nullptr;
    if (!rooted)
        return kFree;
    if (rooted == FocusedZone(project))
        return kOwnPosition;
    // A selected zone moves along with the drag.
    return project->IsKeySelected(key) ? kFree : kOccupied;
}

void CDragDropZoneRoot::OnHover(const wxPoint& point, const CModifierKeys& modifiers)
{
    SDragDropFeedback f;
    f.highlightedKey = m_key;
    if (Exactly(modifiers, kAlt)) {
        f.cursorKind = kCursorCopy;
        f.cursorPoint = point;
    } else {
        BadgeCursor(f, point, modifiers, modifiers.IsNone() ? kCursorHand : kCursorArrow);
    }
    Post(f);
}

void CDragDropZoneRoot::OnDrag(const wxPoint& point, const CModifierKeys& modifiers)
{
    int key;
    if (!NextDropKey(wxPoint(point.x - m_grabOffset, point.y), modifiers, key))
        return;
    SDragDropFeedback f;
    f.highlightedKey = key;
    // Alt asks for a copy, everything else for a move. The first two arguments of CanDrop and Drop
    // match previewOp and previewObject: 1 or 0 for copy or move, then 1 for a root and 0 for a
    // header.
    const int placement = ClassifyDropKey(key);
    if (Exactly(modifiers, kAlt)) {
        if (placement == kOwnPosition) {
            f.cursorKind = kCursorCopyDrag;
            ForgetLastStep();
        } else if (m_panel->CanDrop(1, 1, key)) {
            f.cursorKind = kCursorCopyDrag;
            f.cursorPoint = point;
            f.previewOp = 1;
            f.previewObject = 1;
            f.previewKey = key;
        } else {
            // Starts from an empty feedback, so a refused copy shows neither the key highlight nor
            // a preview.
            f = SDragDropFeedback();
            f.cursorKind = kCursorNoEntry;
        }
    } else if (placement == kOwnPosition) {
        f.cursorKind = kCursorHandDrag;
        f.previewOp = 0;
        f.previewObject = 1;
        f.previewKey = key;
        ForgetLastStep();
    } else {
        // An occupied key is not refused outright here; the panel's CanDrop decides. A header drag
        // rejects such a key without asking.
        const bool possible = m_panel->CanDrop(0, 1, key);
        f.cursorKind = possible ? kCursorHandDrag : kCursorNoEntry;
        f.previewVerdict = possible ? 1 : 2;
        f.previewOp = 0;
        f.previewObject = 1;
        f.previewKey = key;
    }
    Post(f);
}

void CDragDropZoneRoot::OnDrop(const wxPoint& point, const CModifierKeys& modifiers)
{
    if (Exactly(modifiers, kCtrl) || Exactly(modifiers, kShift))
        return;
    const wxPoint grabbed(point.x - m_grabOffset, point.y);
    int key;
    if (!m_panel->KeyAtPoint(grabbed, key)) {
        Post(SDragDropFeedback());
        return;
    }
    m_key = key;
    const int placement = ClassifyDropKey(key);
    if (placement == kOwnPosition)
        return;
    if (Exactly(modifiers, kAlt)) {
        // A copy needs a free key as well as the panel's consent, while the move below needs only
        // the consent, except on the zone's own position, which has already returned. CanDrop is
        // asked again because the release may hit another key than the last step.
        if (placement == kFree && m_panel->CanDrop(1, 1, key))
            m_panel->Drop(1, 1, key);
        return;
    }
    if (m_panel->CanDrop(0, 1, key))
        m_panel->Drop(0, 1, key);
}

// The hit's offset is kept apart in m_hitGrabOffset because the drag rewrites m_grabOffset. The
// two spans are initialised from m_lowestKey and m_highestKey, so the class has to declare those
// before them.
CDragDropZoneHeader::CDragDropZoneHeader(IDragDrop* panel, int key, int grabOffset, int lowestKey, int highestKey)
    : CDragDropZoneBase(panel, 0, key, grabOffset), m_hitGrabOffset(grabOffset), m_lowestKey(std::min(lowestKey, highestKey)),
      m_highestKey(std::max(lowestKey, highestKey)), m_spanLow(m_lowestKey), m_spanHigh(m_highestKey)
{
}

int CDragDropZoneHeader::OnBeginDrag(const wxPoint& point, const CModifierKeys& modifiers)
{
    ResetSpan();
    // An earlier drag may have left a changed offset; each drag starts again from the one measured
    // at the hit.
    m_grabOffset = m_hitGrabOffset;
    return CDragDropBase::OnBeginDrag(point, modifiers);
}

void CDragDropZoneHeader::ResetSpan()
{
    // -1 marks the neighbours as not looked up yet; the first drag step over a zone does that.
    m_anchorRoot = -1;
    m_spanLow = m_lowestKey;
    m_spanHigh = m_highestKey;
    m_spanLowX = 0;
    m_spanHighX = 0;
}

void CDragDropZoneHeader::OnHover(const wxPoint& point, const CModifierKeys& modifiers)
{
    SDragDropFeedback f;
    // The key for the zone highlight is set only without modifiers; Ctrl and Shift show their
    // badge, and other combinations post an empty feedback.
    if (modifiers.IsNone()) {
        f.cursorKind = kCursorHand;
        int key;
        f.hoverZoneKey = m_panel->KeyAtPoint(point, key) ? key : -1;
    } else if (Exactly(modifiers, kCtrl) || Exactly(modifiers, kShift)) {
        BadgeCursor(f, point, modifiers, kCursorArrow);
    }
    Post(f);
}

// Adjusts the grab offset so that a zone held far from its root does not leave the space between
// its neighbours while the mouse is still inside it. The first call that finds a zone only records
// the span, from root to root of the neighbours or to the ends of the keyboard; later calls
// correct the offset against it.
void CDragDropZoneHeader::KeepBetweenNeighbours(const wxPoint& point)
{
    int mouseKey, grabKey;
    if (!m_panel->KeyAtPoint(point, mouseKey))
        mouseKey = -1;
    if (!m_panel->KeyAtPoint(wxPoint(point.x - m_grabOffset, point.y), grabKey))
        grabKey = -1;
    // Looked up once per drag, so the span stays that of the starting position.
    if (m_anchorRoot == -1) {
        Project::CProject* project = CurrentProject();
        const Project::CZone* zone = project && grabKey >= 0 ? project->GetZoneAtKey(grabKey) : nullptr;
        if (!zone)
            return;
        m_anchorRoot = zone->GetRootKey();
        const auto [lower, upper] = project->GetZoneNeighbours(zone);
        const int low = lower ? lower->GetRootKey() : m_lowestKey;
        const int high = upper ? upper->GetRootKey() : m_highestKey;
        m_spanLow = std::min(low, high);
        m_spanHigh = std::max(low, high);
        m_spanLowX = m_panel->GetKeyCentre(m_spanLow);
        m_spanHighX = m_panel->GetKeyCentre(m_spanHigh);
        return;
    }
    // A pointer off the keys has key -1 and therefore counts as outside the span.
    const bool mouseInside = mouseKey >= m_spanLow && mouseKey <= m_spanHigh;
    if (!mouseInside)
        m_grabOffset = 0; // past a neighbour: the zone follows the mouse itself
    else if (grabKey < m_spanLow)
        m_grabOffset = point.x - m_spanLowX;
    else if (grabKey > m_spanHigh)
        m_grabOffset = point.x - m_spanHighX;
}

void CDragDropZoneHeader::OnDrag(const wxPoint& point, const CModifierKeys& modifiers)
{
    // Must come first, because it may change the m_grabOffset used for the key below.
    KeepBetweenNeighbours(point);
    int key;
    if (!NextDropKey(wxPoint(point.x - m_grabOffset, std::max(point.y, 0)), modifiers, key))
        return;
    SDragDropFeedback f;
    f.hoverZoneKey = key;
    f.previewOp = 0;
    f.previewObject = 0;
    f.previewKey = key;
    switch (ClassifyDropKey(key)) {
    case kFree: {
        const bool possible = m_panel->CanDrop(0, 0, key);
        f.cursorKind = possible ? kCursorHandDrag : kCursorNoEntry;
        f.previewVerdict = possible ? 1 : 2;
        break;
    }
    case kOwnPosition:
        f.cursorKind = kCursorHandDrag;
        f.previewVerdict = 0;
        ForgetLastStep();
        break;
    default:
        f.cursorKind = kCursorNoEntry;
        f.previewVerdict = 2;
        ForgetLastStep();
        break;
    }
    Post(f);
}

void CDragDropZoneHeader::OnDrop(const wxPoint& point, const CModifierKeys& modifiers)
{
    // Clears only the span; m_grabOffset keeps the value from the last drag step, so the release
    // is judged with the same offset as the preview.
    ResetSpan();
    if (Exactly(modifiers, kCtrl) || Exactly(modifiers, kShift))
        return;
    int key;
    if (!m_panel->KeyAtPoint(wxPoint(point.x - m_grabOffset, point.y), key)) {
        Post(SDragDropFeedback());
        return;
    }
    m_key = key;
    if (ClassifyDropKey(key) == kFree && m_panel->CanDrop(0, 0, key))
        m_panel->Drop(0, 0, key);
}

// The chooser.

const SDragDropHit& CDragDropChooser::HitTest(const wxPoint& point)
{
    // Tests from the most specific target to the most general: border, zone band, root, block,
    // key. The first match wins, and the last branch accepts any point. The result is a reference
    // to m_lastHit, so the next call overwrites it.
    m_lastHit = SDragDropHit();
    Project::CProject* project = CurrentProject();
    const Project::CZone* focused = FocusedZone(project);
    int key = -1;
    // Borders can be grabbed only on the focused zone and not while several are selected, since
    // the drag moves the focused zone's edge.
    if (project && focused && !project->HasMultipleSelected(0)) {
        const int side = m_panel->BorderAtPoint(point);
        if (side == 0 || side == 1) {
            const int edge = ClampToLimits(side == 0 ? focused->GetBottomKey() : focused->GetTopKey());
            m_lastHit.kind = SDragDropHit::kZoneBorder;
            m_lastHit.side = side;
            // With the edge key centred at 300 and the mouse at 306 the offset is 6; a later mouse
            // position of 350 then looks for the key at 344.
            m_lastHit.grabOffset = point.x - m_panel->GetKeyCentre(edge);
            return m_lastHit;
        }
    }
    if (focused && m_panel->IsOnZoneBand(point) && m_panel->KeyAtPoint(point, key)) {
        if (const Project::CZone* zone = project->GetZoneAtKey(key)) {
            m_lastHit.kind = SDragDropHit::kZoneHeader;
            m_lastHit.key = zone->GetRootKey();
            // Measured to the root even when the mouse is elsewhere in the zone, because a header
            // drag places the zone by its root key.
            m_lastHit.grabOffset = point.x - m_panel->GetKeyCentre(ClampToLimits(m_lastHit.key));
            return m_lastHit;
        }
    }
    if (focused && m_panel->KeyAtPoint(point, key) && project->GetZoneByRootKey(key)) {
        m_lastHit.kind = SDragDropHit::kZoneRoot;
        m_lastHit.key = key;
        return m_lastHit;
    }
    // 17 is the result taken as no block here; such a point falls through to the keys.
    if (const int block = m_panel->BlockAtPoint(point); block != 17) {
        m_lastHit.kind = SDragDropHit::kBlock;
        m_lastHit.block = block;
        return m_lastHit;
    }
    m_lastHit.kind = SDragDropHit::kKey;
    // -1 records a point that lies on no key.
    m_lastHit.key = m_panel->KeyAtPoint(point, key) ? key : -1;
    return m_lastHit;
}

// The object is allocated here and no pointer to it is kept, so the caller owns it.
CDragDropBase* CDragDropChooser::CreateTarget(const SDragDropHit& hit) const
{
    switch (hit.kind) {
    case SDragDropHit::kZoneRoot:
        return new CDragDropZoneRoot(m_panel, hit.key, hit.grabOffset);
    case SDragDropHit::kZoneBorder:
        return new CDragDropZoneBorder(m_panel, hit.side, hit.grabOffset);
    case SDragDropHit::kZoneHeader: {
        const Kestor::Product::CLimits& limits = Project::ModelLimits();
        // The header starts with the whole key range of the model as its span; its first drag step
        // narrows this to the neighbours.
        return new CDragDropZoneHeader(m_panel, hit.key, hit.grabOffset, limits.GetLowestKey(),
                                       limits.GetHighestKey());
    }
    case SDragDropHit::kKey:
        return new CDragDropKey(m_panel, hit.key);
    case SDragDropHit::kBlock:
        return new CDragDropStroke(m_panel, hit.block);
    default:
        return new CDragDropNone(m_panel);
    }
}

} // namespace Kbd
