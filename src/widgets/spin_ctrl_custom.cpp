/*
 * Draws a three-part number control and turns clicks, wheel turns, menu picks and drags into a new
 * value and an event. Stepping goes through StepBy, which clamps and stores the value but leaves
 * the label as it was, so the new number appears once the owner answers the event with SetValue. A
 * drag runs from BeginDrag through motion events to EndDrag or CallOffDrag; both pass through
 * StopDrag, so a drag is closed once. Configure belongs before SetValue, because the range and
 * kind it stores decide the clamping and the text.
 */
#include "widgets/spin_ctrl_custom.h"

#include "widgets/gui_style.h"

#include "kestor/product/note_names.h"
#include "kestor/ui/widgets.h"

#include <wx/dc.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include <algorithm>
#include <climits>
#include <cmath>

wxDEFINE_EVENT(EVT_SPINCTRL_CUSTOM, CSpinCtrlCustomEvent);
wxDEFINE_EVENT(EVT_SPINCTRL_CUSTOM_DRAG, CSpinCtrlCustomEvent);

namespace {

// Truncation toward zero, held within the range of int.
int TruncToInt(double value)
{
    // Negated so that a NaN, which fails every ordering comparison, lands here too and becomes 0.
    // Casting a NaN or a number outside int's range would be undefined behaviour, hence the tests
    // before the cast.
    if (!(value > INT_MIN))
        return value != value ? 0 : INT_MIN;
    if (!(value < INT_MAX))
        return INT_MAX;
    return static_cast<int>(value);
}

// Rounding with halves away from zero, held within the range of int.
int RoundToInt(double value)
{
    return TruncToInt(std::round(value));
}

wxString Fixed1(double value)
{
    // FromCDouble ignores the user's locale, so the decimal separator is a point everywhere.
    return wxString::FromCDouble(value, 1);
}

} // namespace

// Segment.

wxIMPLEMENT_DYNAMIC_CLASS(CButtonSegment2, CButton);

CButtonSegment2::CButtonSegment2()
{
    SetAutoRepeat(true);
}

void CButtonSegment2::Draw(wxDC& dc, int w, int h, const ColourSet& colours)
{
    const double f = GetScale();
    // Room for the frame: at scale 1 a segment 40 pixels wide gives W = 39, and a shape drawn from
    // x = 1 then ends on pixel 39, the last one.
    const int W = static_cast<int>(w - f);
    const int H = static_cast<int>(h - f);
    const double r = GetCornerRadius();
    // Width of the square patch laid over the rounded corners on the side that meets the value. It
    // has to exceed the radius, or part of the curve would stay visible.
    const int joint = static_cast<int>(r + 2);
    if (m_position == 1) {
        dc.SetPen(wxPen(colours[2], 1));
        const int state = GetState();
        // Held (a drag on the value) it is framed in the pressed colour and
        // shows the value it has come to in the colour of a value at rest:
        // the pressed set's text is the grey of a disabled control.
        if (state == STATE_HOVER)
            dc.SetBrush(wxBrush(colours[2]));
        else
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
        // One pixel wider than the segment, which puts the right frame line just past its edge;
        // the left, top and bottom lines remain.
        const wxRect rect(0, 1, w + 1, H);
        dc.DrawRectangle(rect);
        // The value has no face of its own: disabled, it is drawn in the
        // grey of the disabled segments, as the disabled set's text colour
        // is the page's background and would hide it.
        const wxColour& text = state == STATE_DISABLED  ? colours[2]
                               : state == STATE_PRESSED ? GetColourSet(STATE_NORMAL)[4]
                                                        : colours[4];
        DrawCentredText(dc, rect, text, GetLabel(), 0);
        return;
    }
    dc.SetBrush(wxBrush(colours[2]));
    dc.SetPen(wxPen(colours[1], 1));
    dc.DrawRoundedRectangle(1, 1, W, H, r);
    if (m_position == 2) {
        // Square the left corners and hide the frame line toward the value.
        dc.DrawRectangle(0, 1, joint, H);
        // The patch brings a frame line of its own at joint - 1, inside the face. Drawing over it
        // in the fill colour removes it, and starting at y = 2 spares the top frame line.
        dc.SetPen(wxPen(colours[2], 1));
        dc.DrawLine(joint - 1, 2, joint - 1, H - 1);
        dc.SetPen(wxPen(colours[3], 2));
        dc.DrawLine(W / 2 + 1, H / 4 + 1, W / 2 + 1, 3 * H / 4 + 1);
        dc.DrawLine(W / 4 + 1, H / 2 + 1, 3 * W / 4 + 1, H / 2 + 1);
    } else {
        // The mirror image for the minus: the patch starts at W - r and is wide enough to run past
        // the right edge, so the line to paint over is its left one, at x0.
        const int x0 = static_cast<int>(W - r);
        dc.DrawRectangle(x0, 1, joint, H);
        dc.SetPen(wxPen(colours[2], 1));
        dc.DrawLine(x0, 2, x0, H - 1);
        dc.SetPen(wxPen(colours[3], 2));
        dc.DrawLine(W / 4 + 2, H / 2 + 1, 3 * W / 4 + 2, H / 2 + 1);
    }
}

// Control.

wxIMPLEMENT_DYNAMIC_CLASS(CSpinCtrlCustom, CPnlCustomBase);

// clang-format off
wxBEGIN_EVENT_TABLE(CSpinCtrlCustom, CPnlCustomBase)
    EVT_BUTTON(CSpinCtrlCustom::ID_MINUS, CSpinCtrlCustom::OnMinus)
    EVT_BUTTON(CSpinCtrlCustom::ID_PLUS, CSpinCtrlCustom::OnPlus)
    EVT_MOUSEWHEEL(CSpinCtrlCustom::OnWheel)
    EVT_MENU_RANGE(CSpinCtrlCustom::MENU_RESET, CSpinCtrlCustom::MENU_EXTRA2, CSpinCtrlCustom::OnMenu)
wxEND_EVENT_TABLE()
    // clang-format on

    CSpinCtrlCustom::CSpinCtrlCustom(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                     long style)
{
    // A virtual call made in a constructor stays in this class, so a derived class's Create does
    // not run from here.
    Create(parent, id, pos, size, style);
}

bool CSpinCtrlCustom::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                             long style)
{
    CPnlCustomBase::Create(parent, id, pos, size, style);
    // Each side gets a fifth, rounded down, and the middle takes the rest, so no pixel is lost: a
    // width of 203 splits into 40, 123 and 40. SetControlSize repeats this split and must stay in
    // step with it.
    const wxSize side(size.x / 5, size.y);
    const wxSize middle(size.x - 2 * (size.x / 5), size.y);
    auto make = [&](int segmentId, const wxSize& segmentSize, int position) {
        auto* segment = new CButtonSegment2;
        segment->Create(this, segmentId, wxDefaultPosition, segmentSize, wxBORDER_NONE);
        segment->SetAutoRepeat(true);
        segment->SetSegmentPosition(position);
        // The wheel turned over any segment steps the control.
        segment->Bind(wxEVT_MOUSEWHEEL, &CSpinCtrlCustom::OnWheel, this);
        return segment;
    };
    m_minus = make(ID_MINUS, side, 0);
    m_plus = make(ID_PLUS, side, 2);
    m_valueSegment = make(ID_VALUE, middle, 1);
    m_valueSegment->SetLabel(wxString());
    // Tab visits the minus and the plus segment, which Space presses; the
    // value takes nothing from the keyboard.
    m_valueSegment->SetKeyboardStop(false);
    // The value segment's own clicks mean nothing to the owner.
    m_valueSegment->Bind(wxEVT_BUTTON, [](wxCommandEvent&) {});

    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_minus, 0);
    sizer->Add(m_valueSegment, 0);
    sizer->Add(m_plus, 0);
    InstallSizer(sizer, size);

    // Handlers added with Bind run before the segment's own event table. OnSegmentMouse therefore
    // skips the left button and motion events, so that the segment's own handling of them still
    // takes place.
    for (wxEventType type :
         {wxEVT_RIGHT_DOWN, wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK, wxEVT_LEFT_UP, wxEVT_MOTION, wxEVT_LEAVE_WINDOW})
        m_valueSegment->Bind(wxEventTypeTag<wxMouseEvent>(type), &CSpinCtrlCustom::OnSegmentMouse, this);
    m_valueSegment->Bind(wxEVT_MOUSE_CAPTURE_LOST, &CSpinCtrlCustom::OnSegmentCaptureLost, this);
    return true;
}

CSpinCtrlCustom::~CSpinCtrlCustom() = default;

void CSpinCtrlCustom::Configure(int kind, double min, double max, double step, bool noReset, int mixed)
{
    // The value and the label keep their old state until the next SetValue. The step is ignored
    // for KIND_MS, where GetStep picks its own, and noReset governs both the menu's Reset entry
    // and the double click.
    m_kind = kind;
    m_min = min;
    m_max = max;
    m_step = step;
    m_resetAllowed = !noReset;
    m_mixed = mixed;
}

void CSpinCtrlCustom::StoreValue(double value)
{
    // A NaN fails both comparisons and comes out as m_max, since std::min returns its first
    // argument when neither is smaller.
    m_value = value < m_min ? m_min : std::min(m_max, value);
    m_undefined = false;
}

void CSpinCtrlCustom::SetValue(double value)
{
    StoreValue(value);
    // There is no segment before Create. A value set that early is kept, but Create empties the
    // label, so it shows only after another SetValue.
    if (m_valueSegment)
        m_valueSegment->SetLabel(GetText());
}

void CSpinCtrlCustom::SetUndefined()
{
    // The number itself stays: GetValue still returns it, and the next step starts from it and
    // clears the flag.
    m_undefined = true;
    if (m_valueSegment)
        m_valueSegment->SetLabel(GetText());
    Refresh();
}

void CSpinCtrlCustom::SetMenuItem(int index, const wxString& text, bool enabled)
{
    // There is room for two entries, so another index is dropped silently. A disabled entry keeps
    // its text, but GetMenuEntries leaves it out.
    if (index < 0 || index > 1)
        return;
    m_extraEnabled[index] = enabled;
    m_extraText[index] = text;
}

bool CSpinCtrlCustom::SetFont(const wxFont& font)
{
    return m_valueSegment ? m_valueSegment->SetFont(font) : false;
}

void CSpinCtrlCustom::SetControlSize(const wxSize& size)
{
    // Needs the segments made by Create. The minimum sizes are set along with the sizes because
    // the sizer lays out by minimum size, and Layout would otherwise bring back the old widths.
    SetSize(size);
    SetMinSize(size);
    const wxSize side(size.x / 5, size.y);
    const wxSize middle(size.x - 2 * (size.x / 5), size.y);
    for (CButtonSegment2* segment : {m_minus, m_plus}) {
        segment->SetSize(side);
        segment->SetMinSize(side);
    }
    m_valueSegment->SetSize(middle);
    m_valueSegment->SetMinSize(middle);
    Layout();
}

wxString CSpinCtrlCustom::GetText() const
{
    wxString suffix;
    if (m_undefined) {
        // With m_mixed at 0 an undefined value shows dashes alone; otherwise the last number stays
        // readable and gets a star, as in "12 dB" shown as "12.0 dB *".
        if (m_mixed == 0)
            return "-----";
        suffix = " *";
    }
    const double v = m_value;
    switch (m_kind) {
    case KIND_MS:
        // Exactly 1000 still reads "1000 ms"; 1500 reads "1.5 s".
        if (v > 1000)
            return Fixed1(v / 1000) + " s" + suffix;
        return wxString::Format("%d ms", TruncToInt(v + 0.5)) + suffix;
    case KIND_SECONDS:
        return wxString::Format("%d s", RoundToInt(v)) + suffix;
    case KIND_DB:
        return Fixed1(v) + " dB" + suffix;
    case KIND_CENTS:
        // Rounds by magnitude on both sides of zero: -12.6 reads "-13 cent".
        return wxString::Format("%d cent", RoundToInt(v)) + suffix;
    case KIND_NOTE:
        return Kestor::Product::NoteName(TruncToInt(v + 0.5));
    case KIND_SEMITONES:
        return wxString::Format("%d semi", TruncToInt(v + 0.5)) + suffix;
    case KIND_PERCENT:
        // The doubled sign prints a single percent character: 49.6 reads "50 %".
        return wxString::Format("%d %%", TruncToInt(v + 0.5)) + suffix;
    default:
        return wxString::Format("%d", TruncToInt(v + 0.5)) + suffix;
    }
}

double CSpinCtrlCustom::GetStep() const
{
    // Times use a step that grows with the value, read afresh before each step. A limit belongs to
    // the larger step: 100 goes down by 25 to 75, and from there by 5 to 70.
    if (m_kind != KIND_MS)
        return m_step;
    if (m_value < 100)
        return 5;
    if (m_value < 500)
        return 25;
    if (m_value < 1000)
        return 50;
    if (m_value < 10000)
        return 100;
    if (m_value < 20000)
        return 500;
    return 1000;
}

void CSpinCtrlCustom::StepBy(double direction)
{
    const double s = GetStep();
    double candidate = m_value;
    // A step of zero (or less) has no multiples to snap to: only clamp.
    if (s > 0 && std::isfinite(s)) {
        if (m_stepToNextMultiple) {
            // The multiples at or next to the value, within a rounding error.
            const double q = m_value / s;
            // Without the tolerance a value on a multiple could stand still: 0.3 / 0.1 comes out
            // just under 3, so floor would give 2 and the step up would land on 0.3 again. Scaling
            // by the quotient keeps the margin useful for large values.
            const double tolerance = 1e-9 * std::max(1.0, std::abs(q));
            candidate = (direction > 0 ? std::floor(q + tolerance) + 1 : std::ceil(q - tolerance) - 1) * s;
        } else {
            // Moves first, then snaps: 110 with a step of 25 goes up to 135, which is 5.4 steps,
            // and lands on 125.
            candidate = RoundToInt((m_value + direction * s) / s) * s;
        }
    }
    m_undefined = false;
    // A limit need not be a multiple of the step. With a maximum of 98 and a step of 25, 75 goes
    // up to 98, and the next step down returns to 75.
    m_value = m_min > candidate ? m_min : std::min(m_max, candidate);
}

void CSpinCtrlCustom::StepUp()
{
    StepBy(+1);
}

void CSpinCtrlCustom::StepDown()
{
    StepBy(-1);
}

void CSpinCtrlCustom::RaiseEvent(int action)
{
    // The event carries the current value even for a reset or an extra entry; nothing is changed
    // here, and the owner decides what follows.
    SendSpinEvent(EVT_SPINCTRL_CUSTOM, action, false);
}

void CSpinCtrlCustom::SendSpinEvent(wxEventType type, int action, bool dragStep)
{
    CSpinCtrlCustomEvent event(type, GetId());
    event.SetValue(m_value);
    event.SetAction(action);
    event.SetDragStep(dragStep);
    event.SetEventObject(this);
    // Handlers run before this returns, so an owner's SetValue has already changed m_value when
    // the caller goes on.
    GetEventHandler()->ProcessEvent(event);
}

void CSpinCtrlCustom::StepSegment(int index)
{
    (index == 1 ? m_plus : m_minus)->Flash();
    // Any index other than 1 counts as the minus.
    if (index == 1)
        StepUp();
    else
        StepDown();
    RaiseEvent(CSpinCtrlCustomEvent::ACTION_CHANGED);
}

void CSpinCtrlCustom::SetLabel(const wxString& label)
{
    // Replaces the shown text alone. The next SetValue or SetUndefined writes the text of GetText
    // over it.
    if (m_valueSegment)
        m_valueSegment->SetLabel(label);
}

bool CSpinCtrlCustom::Enable(bool enable)
{
    if (!m_valueSegment)
        return false;
    // Three separate calls, since wxWindow::Enable returns false when the state was already the
    // wanted one, and a chain of && would then leave later segments untouched.
    const bool minus = m_minus->Enable(enable);
    const bool plus = m_plus->Enable(enable);
    const bool value = m_valueSegment->Enable(enable);
    // The panel itself is not disabled and can still get wheel events, so OnWheel checks this
    // flag.
    m_enabled = enable;
    return minus && plus && value;
}

bool CSpinCtrlCustom::SetBackgroundColour(const wxColour& colour)
{
    if (m_valueSegment) {
        m_minus->SetBackgroundColour(colour);
        m_plus->SetBackgroundColour(colour);
        m_valueSegment->SetBackgroundColour(colour);
    }
    return CPnlCustomBase::SetBackgroundColour(colour);
}

std::vector<std::pair<int, wxString>> CSpinCtrlCustom::GetMenuEntries() const
{
    std::vector<std::pair<int, wxString>> entries;
    if (m_resetAllowed)
        entries.emplace_back(MENU_RESET, "Reset");
    if (m_extraEnabled[0])
        entries.emplace_back(MENU_EXTRA1, m_extraText[0]);
    if (m_extraEnabled[1])
        entries.emplace_back(MENU_EXTRA2, m_extraText[1]);
    return entries;
}

void CSpinCtrlCustom::OnMinus(wxCommandEvent&)
{
    // The event follows even when the value was already at its limit and did not move; only drag
    // steps are filtered for real changes.
    StepDown();
    RaiseEvent(CSpinCtrlCustomEvent::ACTION_CHANGED);
}

void CSpinCtrlCustom::OnPlus(wxCommandEvent&)
{
    StepUp();
    RaiseEvent(CSpinCtrlCustomEvent::ACTION_CHANGED);
}

void CSpinCtrlCustom::OnMenu(wxCommandEvent& event)
{
    // Indexed by menu id, which the event table limits to 1 to 3; entry 0 is a filler. The ids
    // cannot serve as actions themselves, because MENU_EXTRA2 is 3 while ACTION_EXTRA2 is 4.
    static const int kActions[] = {0, CSpinCtrlCustomEvent::ACTION_RESET, CSpinCtrlCustomEvent::ACTION_EXTRA1,
                                   CSpinCtrlCustomEvent::ACTION_EXTRA2};
    RaiseEvent(kActions[event.GetId()]);
}

void CSpinCtrlCustom::OnWheel(wxMouseEvent& event)
{
    if (m_enabled && event.GetWheelDelta() > 0) {
        // Whole notches only: a rotation of 240 with a delta of 120 makes two steps and one event,
        // while 60 makes none and is not carried over to the next turn.
        const int n = std::abs(event.GetWheelRotation()) / event.GetWheelDelta();
        if (n > 0) {
            for (int i = 0; i < n; ++i) {
                if (event.GetWheelRotation() > 0)
                    StepUp();
                else
                    StepDown();
            }
            RaiseEvent(CSpinCtrlCustomEvent::ACTION_CHANGED);
        }
    }
    event.Skip();
}

void CSpinCtrlCustom::BeginDrag(const wxPoint& pos)
{
    m_dragging = true;
    m_dragStart = pos;
    // 2 means the direction is still open; motion later fixes it to 0 for horizontal or 1 for
    // vertical.
    m_dragAxis = 2;
    m_dragStartValue = m_value;
    m_escape.Start();
    // Sent last, so that the owner's handler finds the drag fully set up and IsDragging true.
    SendSpinEvent(EVT_SPINCTRL_CUSTOM_DRAG, CSpinCtrlCustomEvent::DRAG_PRESS, false);
}

bool CSpinCtrlCustom::StopDrag()
{
    if (!m_dragging)
        return false;
    // Cleared before the closing event goes out. If a handler opens a dialog that takes the mouse,
    // the CallOffDrag this causes finds no drag and sends nothing.
    m_dragging = false;
    m_escape.Stop();
    return true;
}

void CSpinCtrlCustom::EndDrag()
{
    if (StopDrag())
        SendSpinEvent(EVT_SPINCTRL_CUSTOM_DRAG, CSpinCtrlCustomEvent::DRAG_END, false);
}

void CSpinCtrlCustom::CallOffDrag()
{
    if (!StopDrag())
        return;
    // Restored before sending, as the event takes its value from m_value; the label goes back with
    // it.
    SetValue(m_dragStartValue);
    SendSpinEvent(EVT_SPINCTRL_CUSTOM_DRAG, CSpinCtrlCustomEvent::DRAG_CALL_OFF, false);
}

void CSpinCtrlCustom::OnSegmentCaptureLost(wxMouseCaptureLostEvent& event)
{
    CallOffDrag();
    event.Skip();
}

void CSpinCtrlCustom::OnSegmentMouse(wxMouseEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (m_dragging && CPressCapture::ReleasedUnseen(event)) {
        // The button went up where the value did not see it (a window that
        // took the mouse meanwhile): the drag is called off.
        CallOffDrag();
        event.Skip();
        return;
    }
    if (type == wxEVT_RIGHT_DOWN) {
        const auto entries = GetMenuEntries();
        if (entries.empty())
            return;
        wxMenu menu;
        for (const auto& [id, text] : entries)
            menu.Append(id, text, wxString());
        // The event's position counts from the value segment, so the segment's own position is
        // added to get panel coordinates.
        Kestor::Widget::ShowPopupMenu(*this, menu, m_valueSegment->GetPosition() + event.GetPosition());
        event.Skip();
    } else if (type == wxEVT_LEFT_DCLICK) {
        // The reset goes out before BeginDrag records its start value, so an owner that answers at
        // once makes the reset value the start of the drag.
        if (m_resetAllowed)
            RaiseEvent(CSpinCtrlCustomEvent::ACTION_RESET);
        // The second press of a double click may drag on from the reset.
        if (!m_dragging)
            BeginDrag(event.GetPosition());
        event.Skip();
    } else if (type == wxEVT_LEFT_DOWN) {
        // A drag whose release went elsewhere is called off before the new
        // one.
        CallOffDrag();
        BeginDrag(event.GetPosition());
        event.Skip();
    } else if (type == wxEVT_LEFT_UP) {
        // Let go wherever it is (the value holds the mouse): the drag ends
        // with the value it came to.
        EndDrag();
        event.Skip();
    } else if (type == wxEVT_MOTION) {
        if (!m_dragging || !event.ButtonIsDown(wxMOUSE_BTN_ANY)) {
            event.Skip();
            return;
        }
        // Five pixels a step, scaled and rounded down: a factor of 1.5 gives 7. The minimum of 1
        // keeps the division below from dividing by zero.
        const int pixelsPerStep = std::max(1, static_cast<int>(5 * GetContentScaleFactor()));
        const wxPoint pos = event.GetPosition();
        const int dx = (m_dragAxis == 2 || m_dragAxis == 0) ? pos.x - m_dragStart.x : 0;
        // Taken the other way round from dx, because y grows downward: moving up counts as
        // positive.
        const int dy = (m_dragAxis == 2 || m_dragAxis == 1) ? m_dragStart.y - pos.y : 0;
        const int distance =
            static_cast<int>(std::sqrt(static_cast<float>(dx) * dx + static_cast<float>(dy) * dy));
        const int n = distance / pixelsPerStep;
        // The first full step fixes the axis for the rest of the drag, with ties going to
        // vertical. At scale 1 a move of 3 across and 4 up has length 5, makes one step and locks
        // to vertical.
        if (n > 0 && m_dragAxis == 2)
            m_dragAxis = std::abs(dx) <= std::abs(dy) ? 1 : 0;
        const double shown = m_value;
        const bool wasUndefined = m_undefined;
        // Each motion counts afresh from the start value instead of adding to the last result.
        // Moving 12 pixels up gives two steps, and coming back to 6 gives one, so returning to the
        // start restores the value.
        m_value = m_dragStartValue;
        if (n > 0) {
            // The longer component decides: right or up raises the value, left or down lowers it.
            const bool down = dx * dx > dy * dy ? dx < 0 : dy < 0;
            for (int i = 0; i < n; ++i)
                down ? StepDown() : StepUp();
        }
        // Only a step that changes the value is a change: a move within a
        // step raises nothing (an owner that steps several values by the
        // difference from the focused one would step them again).
        if (m_value != shown || (wasUndefined && n > 0))
            SendSpinEvent(EVT_SPINCTRL_CUSTOM, CSpinCtrlCustomEvent::ACTION_CHANGED, true);
        event.Skip();
    } else {
        event.Skip();
    }
}
