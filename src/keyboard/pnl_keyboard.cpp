/*
 * Turns mouse events into hover, drag and drop on the keyboard and paints from a buffered picture.
 * The chooser turns a point into a hit, Retarget makes the target object for it, and that target
 * receives the hover and drag calls. SetFeedback passes changed feedback on to the cursor, the
 * engine and the geometry and asks for a repaint. m_dragging marks a running gesture: while it is
 * set HoverAt does nothing, so it has to be cleared before the hover is brought up to date.
 * Presses, releases and context menus go out as CPnlKbdEvent, some at once and some queued.
 */
#include "keyboard/pnl_keyboard.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "keyboard/current_project.h"
#include "keyboard/drop_target.h"
#include "keyboard/kbd_event.h"
#include "project/project.h"

namespace {

// Shared by the panels and empty until SetTimerFactory fills it; an empty factory makes CCursor
// fall back to the toolkit's timers.
Kestor::TimerFactory& PanelTimers()
{
    static Kestor::TimerFactory factory;
    return factory;
}

// Compares the whole set of bits, so Ctrl and Shift together, or either with another modifier,
// give false.
bool ExactlyCtrlOrShift(const CModifierKeys& m)
{
    return m.GetBits() == CModifierKeys::CTRL || m.GetBits() == CModifierKeys::SHIFT;
}

} // namespace

// The cursor.

CCursor::CCursor(CPnlKeyboard* panel, Kbd::CKeyGeometry* geometry, const Kestor::TimerFactory& timers)
    : m_panel(panel), m_geometry(geometry)
{
    const Kestor::TimerFactory factory = timers ? timers : Kestor::MakeToolkitTimers();
    m_timer = factory([this] { Notify(); });
}

CCursor::~CCursor() = default;

// Kinds up to kCursorCtrlBadge apply at once; higher ones wait kDelayMs, so a cursor wanted only
// for a moment does not flash up.
void CCursor::SetKind(int kind, const wxPoint& point)
{
    m_point = point;
    const bool badge = kind == Kbd::kCursorShiftBadge || kind == Kbd::kCursorCtrlBadge;
    // Asking again for the pending kind lets its delay run on; restarting it with each mouse move
    // would put the cursor off for as long as the mouse moves. Any other kind without a badge
    // drops the pending one.
    if (!badge && m_timer->IsRunning()) {
        if (kind == m_pending)
            return;
        m_timer->Stop();
    }
    // Going back to the current kind during a delay ends here, with the timer already stopped. A
    // badge goes on even when unchanged, because its point moves with the mouse.
    if (kind == m_current && !badge)
        return;
    if (kind <= Kbd::kCursorCtrlBadge) {
        m_timer->Stop();
        Apply(kind);
    } else {
        m_pending = kind;
        m_timer->Start(kDelayMs, true);
    }
}

void CCursor::Notify()
{
    Apply(m_pending);
}

// The badge is placed and repainted with each call, while the window cursor is set only when the
// kind changes. A kind without a badge passes 0, which replaces an earlier badge.
void CCursor::Apply(int kind)
{
    const int badge = kind == Kbd::kCursorShiftBadge ? 1 : kind == Kbd::kCursorCtrlBadge ? 2 : 0;
    m_geometry->SetDragBadge(badge, m_point);
    m_panel->Invalidate();
    if (kind == m_current)
        return;
    m_current = kind;
    if (const CGuiStyle* style = CGuiStyle::Get())
        m_panel->SetCursor(style->GetCursor(kind));
}

// The panel.

wxIMPLEMENT_DYNAMIC_CLASS(CPnlKeyboard, CPnlCustomBase);

wxBEGIN_EVENT_TABLE(CPnlKeyboard, CPnlCustomBase)
    EVT_PAINT(CPnlKeyboard::OnPaint)
    EVT_LEFT_DOWN(CPnlKeyboard::OnLeftDown)
    EVT_LEFT_DCLICK(CPnlKeyboard::OnLeftDClick)
    EVT_LEFT_UP(CPnlKeyboard::OnLeftUp)
    EVT_RIGHT_DOWN(CPnlKeyboard::OnRightDown)
    EVT_LEAVE_WINDOW(CPnlKeyboard::OnLeaveWindow)
    EVT_ENTER_WINDOW(CPnlKeyboard::OnEnterWindow)
    EVT_MOTION(CPnlKeyboard::OnMotion)
    EVT_ERASE_BACKGROUND(CPnlKeyboard::OnEraseBackground)
    EVT_MOUSE_CAPTURE_LOST(CPnlKeyboard::OnMouseCaptureLost)
    EVT_SET_FOCUS(CPnlKeyboard::OnFocusEvent)
    EVT_KILL_FOCUS(CPnlKeyboard::OnFocusEvent)
wxEND_EVENT_TABLE()

void CPnlKeyboard::SetTimerFactory(Kestor::TimerFactory factory)
{
    // Affects only panels made afterwards, since the constructor hands the factory to the cursor.
    PanelTimers() = std::move(factory);
}

// The bases are built before the members, so GetGeometry() already works when the cursor is made.
// Starting with a CDragDropNone means m_target is never null, and the handlers call it without a
// test.
CPnlKeyboard::CPnlKeyboard()
    : CKeyboardPanelBase(Kbd::CEngine::Get()), m_chooser(std::make_unique<Kbd::CDragDropChooser>(this)),
      m_target(std::make_unique<Kbd::CDragDropNone>(this)),
      m_cursor(std::make_unique<CCursor>(this, &GetGeometry(), PanelTimers()))
{
    InitFocusMark(this);
}

// Create registered the panel with the engine, which must drop it before the panel is gone.
CPnlKeyboard::~CPnlKeyboard()
{
    GetEngine()->UnregisterPanel(this);
}

bool CPnlKeyboard::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    CPnlCustomBase::Create(parent, id, pos, size, style);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    GetEngine()->RegisterPanel(this);
    // The window takes ownership of the drop target and deletes it.
    SetDropTarget(new Kbd::CDropTarget(GetEngine(), this));
    return true;
}

// Painting.

void CPnlKeyboard::Invalidate()
{
    // A hidden panel needs no refresh: it gets a paint when it is shown, and RenderBuffer then
    // compares the inputs.
    if (IsShownOnScreen())
        Refresh(false);
}

void CPnlKeyboard::Freeze()
{
    wxWindow::Freeze();
}

void CPnlKeyboard::Thaw()
{
    wxWindow::Thaw();
    Invalidate();
}

const wxBitmap& CPnlKeyboard::RenderBuffer()
{
    const wxSize client = wxWindow::GetClientSize();
    // A bitmap cannot be created with a side of 0, which a panel not yet laid out may have.
    const int width = std::max(client.x, 1);
    const int height = std::max(client.y, 1);
    // A larger panel gets a new buffer; a smaller one keeps the old.
    if (!m_buffer.IsOk() || m_buffer.GetLogicalWidth() < width || m_buffer.GetLogicalHeight() < height) {
        m_buffer = wxBitmap();
        m_buffer.CreateWithDIPSize(wxSize(width, height), GetContentScaleFactor());
        // The new bitmap has no picture yet, so the record of the last drawing must not match,
        // even with equal inputs.
        m_drawn.reset();
    }
    // The buffer is drawn again only when what it shows changed: a refresh
    // of the same picture (a project closed and opened again, a page shown
    // again) copies the buffer as it is.
    const double scale = GetAppContentScaleFactor();
    // Whatever changes the picture has to be part of this record; a state left out would keep the
    // old picture on screen.
    SDrawn drawn{GetGeometry().GetPaintInputs(width, height, GetActiveState(), scale), ShowsFocusMark()};
    if (!m_drawn || !(*m_drawn == drawn)) {
        wxMemoryDC memory(m_buffer);
        wxGCDC dc(memory);
        Paint(dc, width, height);
        if (drawn.focusMark)
            CFocusMark::DrawMark(dc, wxRect(0, 0, width, height), scale, 0);
        m_drawn = std::move(drawn);
        ++m_renders;
    }
    return m_buffer;
}

void CPnlKeyboard::OnPaint(wxPaintEvent&)
{
    wxPaintDC paint(this);
    const wxBitmap& buffer = RenderBuffer();
    const wxSize client = wxWindow::GetClientSize();
    wxMemoryDC memory;
    // Selected as a source only, which suits a const bitmap and avoids a copy. The buffer may be
    // larger than the panel, so the blit takes just the client size.
    memory.SelectObjectAsSource(buffer);
    paint.Blit(0, 0, client.x, client.y, &memory, 0, 0);
}

void CPnlKeyboard::OnEraseBackground(wxEraseEvent&) {}

void CPnlKeyboard::OnFocusEvent(wxFocusEvent& event)
{
    OnFocusMarkEvent(event);
}

// Targets and hover.

void CPnlKeyboard::Retarget(const wxPoint& point)
{
    const Kbd::SDragDropHit& hit = m_chooser->HitTest(point);
    // An equal hit keeps the same target object, together with any state it holds, while the mouse
    // moves within one item.
    if (hit == m_hit)
        return;
    m_hit = hit;
    m_target.reset(m_chooser->CreateTarget(m_hit));
}

void CPnlKeyboard::HoverAt(const wxPoint& point, const CModifierKeys& modifiers)
{
    if (m_dragging)
        return;
    Retarget(point);
    m_target->OnHover(point, modifiers);
}

void CPnlKeyboard::UpdateHover()
{
    if (IsShownOnScreen())
        HoverAt(MousePosition(), CModifierKeys::Current());
}

// Ends a running drag first, then sends the point (-1, -1), which lies outside the panel, as the
// hover position.
void CPnlKeyboard::ClearHover()
{
    if (m_dragging)
        EndDrag(wxPoint(-1, -1), true);
    if (m_hit.kind != Kbd::SDragDropHit::kNone) {
        // The hit and the target change together. With an old hit left behind, Retarget would find
        // it equal on the mouse's return and keep the empty target.
        m_hit = Kbd::SDragDropHit();
        m_target = std::make_unique<Kbd::CDragDropNone>(this);
    }
    m_target->OnHover(wxPoint(-1, -1), CModifierKeys());
}

wxPoint CPnlKeyboard::MousePosition() const
{
    return ScreenToClient(wxGetMousePosition());
}

// Feedback.

bool CPnlKeyboard::SetFeedback(const Kbd::SDragDropFeedback& f)
{
    // Returns false, with no repaint, when nothing changed. The steps below compare with
    // m_feedback field by field, so it is replaced only at the end.
    if (f == m_feedback)
        return false;
    Kbd::CEngine* engine = GetEngine();
    Kbd::CKeyGeometry& geometry = GetGeometry();
    if (f.cursorKind != m_feedback.cursorKind || f.cursorPoint != m_feedback.cursorPoint)
        m_cursor->SetKind(f.cursorKind, f.cursorPoint);
    if (!f.SamePreview(m_feedback)) {
        if (f.previewOp == Kbd::kOpCopy)
            engine->PreviewDrop(Kbd::kOpCopy, f.previewObject, f.previewKey, false);
        else
            engine->ClearPreview();
        // The branch above has already cleared the old preview for a move. Verdict 1 shows a
        // preview for any object, verdict 2 only for zones: a block with verdict 2 stays without
        // one.
        if (f.previewOp == Kbd::kOpMove) {
            const bool zones = f.previewObject == Kbd::kZonesByHeader || f.previewObject == Kbd::kZonesByRoot;
            if (f.previewVerdict == 1 || (f.previewVerdict == 2 && zones))
                engine->PreviewDrop(Kbd::kOpMove, f.previewObject, f.previewKey, false);
            else if (f.previewVerdict == 0)
                engine->ClearPreview();
        }
    }
    if (f.borderHighlight != m_feedback.borderHighlight)
        geometry.SetBorderHighlight(f.borderHighlight);
    if (f.hoverZoneKey != m_feedback.hoverZoneKey)
        geometry.SetHoverZoneKey(f.hoverZoneKey);
    if (f.highlightedKey != m_feedback.highlightedKey)
        geometry.SetHighlightedKey(f.highlightedKey);
    if (f.hoverBlock != m_feedback.hoverBlock || f.onIndicator != m_feedback.onIndicator)
        geometry.SetHoverBlock(f.hoverBlock, f.onIndicator);
    if (!f.SameRubberBand(m_feedback)) {
        // The band may be drawn in any direction, so its corners are sorted. A drag from (50, 40)
        // to (10, 60) gives a rectangle from (10, 40) to (50, 60), and forward is false because 10
        // < 50.
        const wxRect rect(wxPoint(std::min(f.rubberBandFirst.x, f.rubberBandSecond.x),
                                  std::min(f.rubberBandFirst.y, f.rubberBandSecond.y)),
                          wxPoint(std::max(f.rubberBandFirst.x, f.rubberBandSecond.x),
                                  std::max(f.rubberBandFirst.y, f.rubberBandSecond.y)));
        geometry.SetRubberBand(f.rubberBandShown, rect);
        bool previewed = false;
        if (f.rubberBandShown) {
            const bool forward = f.rubberBandSecond.x >= f.rubberBandFirst.x;
            std::vector<int> found;
            ZonesInRect(rect, found);
            // Zones win over blocks, in the same order as in SelectInRect, so the preview matches
            // what that method would select.
            if (!found.empty()) {
                engine->PreviewZoneSelection(found, forward);
                previewed = true;
            } else {
                BlocksInRect(rect, found);
                if (!found.empty()) {
                    engine->PreviewStrokeSelection(found, forward);
                    previewed = true;
                }
            }
        }
        // A band over nothing, and a band that ended, show no earlier selection.
        if (!previewed && m_feedback.rubberBandShown)
            engine->ClearPreview();
    }
    m_feedback = f;
    Invalidate();
    return true;
}

bool CPnlKeyboard::CanDrop(int op, int object, int key)
{
    return GetEngine()->CanDrop(op, object, key);
}

void CPnlKeyboard::Drop(int op, int object, int key)
{
    GetEngine()->Drop(op, object, key);
}

// Blocks count only when the rectangle holds no zone. A rectangle over neither leaves the
// selection as it is.
void CPnlKeyboard::SelectInRect(const wxRect& rect, bool forward)
{
    std::vector<int> found;
    ZonesInRect(rect, found);
    if (!found.empty()) {
        GetEngine()->SelectZonesByRootKey(found, forward);
        return;
    }
    BlocksInRect(rect, found);
    if (!found.empty())
        GetEngine()->SelectStrokesByIndex(found, forward);
}

// Keyboard events.

int CPnlKeyboard::TargetCode(const wxPoint& point)
{
    // Tests the event's own point instead of using m_hit, which may belong to an earlier position
    // or to a hit set by hand.
    const Kbd::SDragDropHit hit = m_chooser->HitTest(point);
    switch (hit.kind) {
    case Kbd::SDragDropHit::kZoneRoot:
        return CPnlKbdEvent::kTargetRootKey;
    case Kbd::SDragDropHit::kZoneBorder:
        return hit.side == 0 ? CPnlKbdEvent::kTargetBottomBorder : CPnlKbdEvent::kTargetTopBorder;
    case Kbd::SDragDropHit::kZoneHeader:
        return CPnlKbdEvent::kTargetHeader;
    case Kbd::SDragDropHit::kBlock:
        return CPnlKbdEvent::kTargetBlock;
    // Plain keys and points that hit nothing are both reported as kTargetKey.
    default:
        return CPnlKbdEvent::kTargetKey;
    }
}

// With now set, the handlers have finished when this returns, and BeginDrag relies on that.
// Otherwise a clone is queued, because the queue takes ownership and the event given here lives on
// the caller's stack.
void CPnlKeyboard::Send(CPnlKbdEvent& event, bool now)
{
    event.SetEventObject(this);
    event.SetId(GetId());
    if (now)
        GetEventHandler()->ProcessEvent(event);
    else
        GetEventHandler()->QueueEvent(event.Clone());
}

void CPnlKeyboard::SendKbdEvent(int kind, const wxPoint& point, int key, bool now)
{
    CPnlKbdEvent event(kind, TargetCode(point), key);
    Send(event, now);
}

void CPnlKeyboard::SendBlockEvent(int kind, const wxPoint& point, int block, bool now)
{
    CPnlKbdEvent event(kind, TargetCode(point), -1);
    event.SetBlock(block);
    Send(event, now);
}

// The mouse.

void CPnlKeyboard::BeginDrag(const wxPoint& point, bool reportClick)
{
    // Set before the target and the view are called, so that a CancelDrag from within those calls
    // finds a running gesture to end.
    m_dragging = true;
    m_escape.Start();
    // A result of 0 lets the click be reported to the view first. The event is handled at once,
    // then the target is chosen again and begins a second time with what the view has changed.
    if (m_target->OnBeginDrag(point, CModifierKeys::Current()) == 0 && reportClick) {
        int key;
        if (KeyAtPoint(point, key)) {
            SendKbdEvent(CPnlKbdEvent::kPress, point, key, true);
        } else {
            // The point is on no key here, so the click belongs to a block or to nothing;
            // BlockAtPoint may then give kNoBlock.
            const int kind =
                BlockPartAtPoint(point) == Kbd::kBlockIndicator ? CPnlKbdEvent::kActivate : CPnlKbdEvent::kPress;
            SendBlockEvent(kind, point, BlockAtPoint(point), true);
        }
        // The view may have moved the focus or the selection.
        Retarget(point);
        m_target->OnBeginDrag(point, CModifierKeys::Current());
    }
    // The press handler may have ended the gesture in the meantime.
    if (m_dragging)
        DragStep(point);
}

void CPnlKeyboard::DragStep(const wxPoint& point)
{
    const CModifierKeys modifiers = CModifierKeys::Current();
    // With exactly Ctrl or Shift held the drop happens at once, without waiting for the release. A
    // Ctrl click is thus complete inside BeginDrag, and OnLeftUp finds no drag and does not drop
    // again.
    if (ExactlyCtrlOrShift(modifiers)) {
        m_target->OnDrop(point, modifiers);
        m_dragging = false;
        m_escape.Stop();
    } else {
        m_target->OnDrag(point, modifiers);
    }
}

void CPnlKeyboard::EndDrag(const wxPoint& point, bool cancel)
{
    m_capture.Release();
    // Remembered because the flag must be cleared before HoverAt, while OnCancel is due only if a
    // gesture was running.
    const bool wasDragging = m_dragging;
    m_dragging = false;
    m_escape.Stop();
    if (cancel && wasDragging)
        m_target->OnCancel();
    HoverAt(point, CModifierKeys::Current());
    // Sent even when no drag was running, as after a lost capture, so the view still learns that
    // the press is over.
    SendKbdEvent(CPnlKbdEvent::kRelease, point, -1, false);
}

void CPnlKeyboard::CancelDrag()
{
    if (m_dragging)
        EndDrag(wxPoint(-1, -1), true);
}

void CPnlKeyboard::OnLeftDown(wxMouseEvent& event)
{
    ClearMark(); // the mouse took over from the keyboard
    const wxPoint point = event.GetPosition();
    // A gesture whose release went elsewhere (one that an enter with the
    // button held began) is called off before the new one.
    if (m_dragging)
        EndDrag(point, true);
    // Taken before the gesture begins, so that an end of the drag inside BeginDrag has a capture
    // to release.
    m_capture.Take(event);
    BeginDrag(point, true);
    if (!m_dragging)
        HoverAt(point, CModifierKeys::Current());
}

void CPnlKeyboard::OnMotion(wxMouseEvent& event)
{
    const wxPoint point = event.GetPosition();
    if (m_dragging && CPressCapture::ReleasedUnseen(event)) {
        // The button went up where the panel did not see it: the gesture is
        // called off, as when the mouse is lost.
        EndDrag(point, true);
    } else if (m_dragging) {
        DragStep(point);
    } else {
        HoverAt(point, CModifierKeys::Current());
    }
}

void CPnlKeyboard::OnLeftUp(wxMouseEvent& event)
{
    const wxPoint point = event.GetPosition();
    m_capture.Release();
    if (m_dragging) {
        m_target->OnDrop(point, CModifierKeys::Current());
        // Cleared after the drop but before HoverAt, which would otherwise ignore the point and
        // leave the old target in place.
        m_dragging = false;
        m_escape.Stop();
    }
    HoverAt(point, CModifierKeys::Current());
    SendKbdEvent(CPnlKbdEvent::kRelease, point, -1, false);
}

// wxWidgets expects a window that captures the mouse to handle this event; the gesture cannot
// finish without its release.
void CPnlKeyboard::OnMouseCaptureLost(wxMouseCaptureLostEvent&)
{
    EndDrag(wxPoint(-1, -1), true);
}

// The second press of a double click arrives here instead of as a left-down. Off the focused
// zone's band it is reported as a plain press, and no drag begins.
void CPnlKeyboard::OnLeftDClick(wxMouseEvent& event)
{
    const wxPoint point = event.GetPosition();
    if (IsOnFocusedZoneBand(point)) {
        SendKbdEvent(CPnlKbdEvent::kActivate, point, -1, true);
        return;
    }
    int key;
    if (KeyAtPoint(MousePosition(), key))
        SendKbdEvent(CPnlKbdEvent::kPress, point, key, true);
}

void CPnlKeyboard::OnRightDown(wxMouseEvent& event)
{
    ClearMark();
    if (m_dragging)
        return;
    const wxPoint point = event.GetPosition();
    Project::CProject* project = Kbd::CurrentProject();
    const Project::CZone* focused =
        project && project->HasFocus() ? project->GetZone(project->GetFocusedZoneId()) : nullptr;
    int key = -1;
    // On a border handle or the focused zone's band the menu is for the focused zone, whatever key
    // lies under the mouse. Without a focused zone the key stays -1 and the block test below
    // decides.
    if (BorderAtPoint(point) < Kbd::kNoBorder || IsOnFocusedZoneBand(point)) {
        if (focused)
            key = focused->GetRootKey();
    } else if (KeyAtPoint(point, key)) {
        // On the band of another zone the menu gets that zone's root key: a right click at key 64
        // in a zone rooted at 60 sends 60. This applies only while some zone has the focus;
        // otherwise the key itself is sent.
        if (IsOnZoneBand(point) && focused)
            if (const Project::CZone* zone = project->GetZoneAtKey(key))
                key = zone->GetRootKey();
    } else {
        // KeyAtPoint may have written to key although it found none.
        key = -1;
    }
    if (key != -1) {
        SendKbdEvent(CPnlKbdEvent::kContextMenu, point, key, false);
        return;
    }
    if (const int block = BlockAtPoint(point); block != Kbd::kNoBlock)
        SendBlockEvent(CPnlKbdEvent::kContextMenu, point, block, false);
}

void CPnlKeyboard::OnEnterWindow(wxMouseEvent& event)
{
    if (!event.LeftIsDown() || m_dragging)
        return;
    // A press made outside the panel: a rubber band starts where the mouse
    // entered. The mouse stays where the press was made, and so does the
    // release: the band ends with a release over the panel, or is called off
    // at the first motion or leave without the button.
    const wxPoint point = event.GetPosition();
    // The hit is set by hand instead of through Retarget, so the gesture starts as one on a plain
    // key even if a border or block lies under the point.
    Kbd::SDragDropHit hit;
    hit.kind = Kbd::SDragDropHit::kKey;
    if (hit != m_hit) {
        m_hit = hit;
        m_target.reset(m_chooser->CreateTarget(m_hit));
    }
    m_target->OnHover(point, CModifierKeys::Current());
    // No click is reported, as the press did not happen on this panel.
    BeginDrag(point, false);
}

void CPnlKeyboard::OnLeaveWindow(wxMouseEvent& event)
{
    // A drag goes on outside the panel while the button is held.
    if (m_dragging && !CPressCapture::ReleasedUnseen(event))
        return;
    if (m_dragging)
        EndDrag(wxPoint(-1, -1), true);
    ClearHover();
    // A leave event can come while the mouse is still over the panel; the hover just cleared is
    // then set again.
    const wxPoint mouse = MousePosition();
    if (wxRect(wxWindow::GetClientSize()).Contains(mouse))
        HoverAt(mouse, CModifierKeys::Current());
}

// Help.

int CPnlKeyboard::GetHelpId(const wxPoint& screenPoint, int& anchor)
{
    const wxPoint point = ScreenToClient(screenPoint);
    int border = 0;
    anchor = IsOnBorder(point, border) ? border : GetZoneBandHeight();
    const bool modified = !CModifierKeys::Current().IsNone();
    // The first two answers come from the feedback last set, not from the point, so they agree
    // with what is highlighted. The rest are hit tests at the point.
    if (m_feedback.hoverZoneKey != -1)
        return modified ? kHelpHeaderModified : kHelpHeader;
    if (m_feedback.borderHighlight == 0 || m_feedback.borderHighlight == 1)
        return modified ? kHelpBorderModified : kHelpBorder;
    int key;
    if (KeyAtPoint(point, key)) {
        Project::CProject* project = Kbd::CurrentProject();
        const Project::CZone* zone = project ? project->GetZoneAtKey(key) : nullptr;
        if (!zone)
            return kHelpOutsideZone;
        // Tested before the focus, so the root key of the focused zone also gives kHelpRootKey.
        if (key == zone->GetRootKey())
            return kHelpRootKey;
        if (project->HasFocus() && zone->GetId() == project->GetFocusedZoneId())
            return kHelpInFocusedZone;
        return kHelpInZone;
    }
    if (BlockAtPoint(point) != Kbd::kNoBlock) {
        // Replaces the band height set above: a tip about blocks is placed at the panel's top.
        anchor = 0;
        return kHelpBlocks;
    }
    return kHelpNone;
}
