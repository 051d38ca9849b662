// The drawn keyboard strip of the top panel: paints the keyboard engine's
// shown picture through its own key geometry and turns the mouse into
// keyboard events for the view, drag-and-drop edits carried out by one
// target at a time, and feedback (cursor, highlights, rubber band, previews).
// It also tells the tooltip system which help belongs to a point, and
// accepts audio files dragged in from the desktop. Escape, or the loss of
// the mouse, cancels a drag in progress. GUI thread only.
#pragma once

#include <memory>
#include <optional>

#include <wx/bitmap.h>

#include "keyboard/drag_drop.h"
#include "keyboard/engine.h"
#include "keyboard/keyboard_panel_base.h"
#include "kestor/base/timer.h"
#include "widgets/escape_watch.h"
#include "widgets/focus_mark.h"
#include "widgets/pnl_custom_base.h"
#include "widgets/press_capture.h"
#include "widgets/tooltip.h"

class wxMouseCaptureLostEvent;
class wxKeyEvent;

class CPnlKeyboard;
class CPnlKbdEvent;

// The panel's mouse cursor: arrows (with or without a drag badge) follow at
// once, every other cursor shows only after the mouse rested 50 ms on it.
class CCursor {
public:
    static constexpr int kDelayMs = 50;
    CCursor(CPnlKeyboard* panel, Kbd::CKeyGeometry* geometry, const Kestor::TimerFactory& timers);
    ~CCursor();
    void SetKind(int kind, const wxPoint& point);
    // The timer's expiry: applies the pending kind.
    void Notify();
    void Apply(int kind);
    int GetCurrentKind() const { return m_current; }
    int GetPendingKind() const { return m_pending; }
    bool IsPending() const { return m_timer && m_timer->IsRunning(); }

private:
    CPnlKeyboard* m_panel;
    int m_current = 0;
    int m_pending = 0;
    Kbd::CKeyGeometry* m_geometry;
    wxPoint m_point{0, 0};
    std::unique_ptr<Kestor::ITimer> m_timer;
};

class CPnlKeyboard : public CPnlCustomBase,
                     public Kbd::CKeyboardPanelBase,
                     public Kbd::IKeyboardPnl,
                     public Kbd::IDragDrop,
                     public CFocusMark {
public:
    // Help ids of the tooltip system; a held modifier key picks the next id
    // of the boundary and the header, the focused zone the next of a zone.
    enum EHelp : int {
        kHelpNone = Tooltip::kNoHelp,
        kHelpBorder = Tooltip::kZoneBoundary,
        kHelpBorderModified = Tooltip::kZoneBoundary + 1,
        kHelpRootKey = Tooltip::kRootKey,
        kHelpHeader = Tooltip::kZoneHeader,
        kHelpHeaderModified = Tooltip::kZoneHeader + 1,
        kHelpOutsideZone = Tooltip::kKeyboardOutside,
        kHelpInZone = Tooltip::kKeyboardInside,
        kHelpInFocusedZone = Tooltip::kKeyboardInside + 1,
        kHelpBlocks = Tooltip::kSampleButtons,
    };

    // The view's engine (Kbd::CEngine::Get) must exist.
    CPnlKeyboard();
    ~CPnlKeyboard() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;

    // Kbd::IKeyboardPnl.
    void Invalidate() override;
    void Freeze() override;
    void Thaw() override;
    void UpdateHover() override;

    // Kbd::IDragDrop.
    int GetKeyCentre(int key) const override { return CKeyboardPanelBase::GetKeyCentre(key); }
    bool KeyAtPoint(const wxPoint& point, int& key) const override
    {
        return CKeyboardPanelBase::KeyAtPoint(point, key);
    }
    bool NearestKeyAtPoint(const wxPoint& point, int& key) const override
    {
        return CKeyboardPanelBase::NearestKeyAtPoint(point, key);
    }
    int BorderAtPoint(const wxPoint& point) const override { return CKeyboardPanelBase::BorderAtPoint(point); }
    int BlockAtPoint(const wxPoint& point) const override { return CKeyboardPanelBase::BlockAtPoint(point); }
    int BlockPartAtPoint(const wxPoint& point) const override
    {
        return CKeyboardPanelBase::BlockPartAtPoint(point);
    }
    bool IsOnFocusedZoneBand(const wxPoint& point) const override
    {
        return CKeyboardPanelBase::IsOnFocusedZoneBand(point);
    }
    bool IsOnZoneBand(const wxPoint& point) const override { return CKeyboardPanelBase::IsOnZoneBand(point); }
    bool IsOnRootMarker(const wxPoint& point) const override { return CKeyboardPanelBase::IsOnRootMarker(point); }
    bool SetFeedback(const Kbd::SDragDropFeedback& feedback) override;
    const Kbd::SDragDropFeedback& GetFeedback() const override { return m_feedback; }
    bool CanDrop(int op, int object, int key) override;
    void Drop(int op, int object, int key) override;
    void SelectInRect(const wxRect& rect, bool forward) override;
    wxSize GetClientSize() const override { return wxWindow::GetClientSize(); }

    // Resets the hover (and ends a drag in progress without its drop).
    void ClearHover();
    // The tooltip help id for a point on the screen; anchor gets the y at
    // which the tip is placed.
    int GetHelpId(const wxPoint& screenPoint, int& anchor);
    // Ends a drag in progress without its drop, undoing what it changed.
    void CancelDrag();

    // Draws the picture into the back buffer at the client size, when what
    // it shows differs from what the buffer holds, and returns it (the paint
    // copies it to the window).
    const wxBitmap& RenderBuffer();
    // How often the buffer was drawn.
    int GetRenderCount() const { return m_renders; }
    // The toolkit's navigation reaches the keyboard: the mark around the
    // keys when Tab brought it there.
    void SetFocusFromKbd() override { FocusFromToolkit(); }

    bool IsDragging() const { return m_dragging; }
    Kbd::CDragDropBase* GetTarget() const { return m_target.get(); }
    const Kbd::SDragDropHit& GetCurrentHit() const { return m_hit; }
    CCursor& GetCursorTimer() { return *m_cursor; }

    // The timers of the panels made from now on (tests); empty: the toolkit's.
    static void SetTimerFactory(Kestor::TimerFactory factory);

private:
    // Replaces the target when the hit at the point differs from the current one.
    void Retarget(const wxPoint& point);
    void HoverAt(const wxPoint& point, const CModifierKeys& modifiers);
    // Steps 1 to 3 of a press: capture, begin (reporting the click when the
    // target says so), and the first drag step.
    void BeginDrag(const wxPoint& point, bool reportClick);
    void EndDrag(const wxPoint& point, bool cancel);
    // One step of a drag in progress: Ctrl alone or Shift alone end it with
    // the drop (a modified click selects, it never drags).
    void DragStep(const wxPoint& point);
    int TargetCode(const wxPoint& point);
    void SendKbdEvent(int kind, const wxPoint& point, int key, bool now);
    void SendBlockEvent(int kind, const wxPoint& point, int block, bool now);
    void Send(CPnlKbdEvent& event, bool now);
    wxPoint MousePosition() const;

    void OnPaint(wxPaintEvent& event);
    void OnFocusEvent(wxFocusEvent& event);
    void RefreshFocusMark() override { Invalidate(); }
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnLeaveWindow(wxMouseEvent& event);
    void OnEnterWindow(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnMouseCaptureLost(wxMouseCaptureLostEvent& event);

    std::unique_ptr<Kbd::CDragDropChooser> m_chooser;
    std::unique_ptr<Kbd::CDragDropBase> m_target;
    Kbd::SDragDropHit m_hit;
    Kbd::SDragDropFeedback m_feedback;
    std::unique_ptr<CCursor> m_cursor;
    // What the buffer shows: the picture's inputs and the focus mark.
    struct SDrawn {
        Kbd::CKeyGeometry::SPaintInputs picture;
        bool focusMark = false;
        bool operator==(const SDrawn&) const = default;
    };
    wxBitmap m_buffer;
    std::optional<SDrawn> m_drawn;
    int m_renders = 0;
    bool m_dragging = false;
    // The mouse, held for a gesture that a press on the panel began.
    CPressCapture m_capture{this};
    // Escape calls the drag off.
    CEscapeWatch m_escape{[this] { CancelDrag(); }};

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CPnlKeyboard);
    wxDECLARE_EVENT_TABLE();
};
