/*
 * Turns mouse, keyboard and timer events into hover and pressed flags, and those flags into a
 * cached picture and button clicks. GetState folds the flags into one of four colour sets, and
 * OnPaint copies the kept picture, which PaintedPicture draws anew when it was marked stale or its
 * key changed. Clicks from the mouse, the repeat timer and the keyboard meet in SendClick.
 * Subclasses join in through the virtual hooks; a change to their own drawing data must end in
 * Refresh or MarkPictureStale, or the old picture stays on screen.
 */
#include "widgets/widget_base.h"

#include "widgets/back_buffer.h"
#include "widgets/gui_style.h"

#include <wx/dc.h>

wxIMPLEMENT_DYNAMIC_CLASS(CWidgetBase, wxWindow);

// clang-format off
wxBEGIN_EVENT_TABLE(CWidgetBase, wxWindow)
    EVT_ERASE_BACKGROUND(CWidgetBase::OnEraseBackground)
    EVT_PAINT(CWidgetBase::OnPaint)
    EVT_MOUSE_EVENTS(CWidgetBase::OnMouse)
    EVT_MOUSE_CAPTURE_LOST(CWidgetBase::OnCaptureLost)
    EVT_TIMER(CWidgetBase::ID_TIMER_REPEAT, CWidgetBase::OnRepeatTimer)
    EVT_TIMER(CWidgetBase::ID_TIMER_FLASH, CWidgetBase::OnFlashTimer)
    EVT_SET_FOCUS(CWidgetBase::OnFocusEvent)
    EVT_KILL_FOCUS(CWidgetBase::OnFocusEvent)
    EVT_KEY_DOWN(CWidgetBase::OnKeyDown)
wxEND_EVENT_TABLE()
    // clang-format on

    namespace
{

    // Rows follow EState and columns the colour index of a ColourSet. Column 0, the background,
    // has role 2 in all four rows, so it starts out the same in every state.
    const int kSetRoles[4][5] = {
        {2, 50, 51, 52, 53},
        {2, 54, 55, 56, 57},
        {2, 58, 59, 60, 61},
        {2, 62, 63, 64, 65},
    };

} // namespace

CWidgetBase::CWidgetBase()
{
    Init();
}

CWidgetBase::CWidgetBase(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    // Runs before Create so that colours, font and timer owners are in place when the native
    // window starts to send events.
    Init();
    Create(parent, id, pos, size, style);
}

CWidgetBase::~CWidgetBase()
{
    m_repeatTimer.Stop();
    m_flashTimer.Stop();
}

void CWidgetBase::Init()
{
    InitFocusMark(this);
    m_repeatTimer.SetOwner(this, ID_TIMER_REPEAT);
    m_flashTimer.SetOwner(this, ID_TIMER_FLASH);
    for (int set = 0; set < 4; ++set) {
        for (int c = 0; c < 5; ++c)
            m_colours[set][c] = CGuiStyle::GetColour(kSetRoles[set][c]);
    }
    // Before start-up has built the style the toolkit's normal font serves.
    m_font = CGuiStyle::Get() ? CGuiStyle::Get()->GetFont(2) : *wxNORMAL_FONT;
}

bool CWidgetBase::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    return wxWindow::Create(parent, id, pos, size, style, "panel");
}

void CWidgetBase::SetColour(const wxColour& colour)
{
    m_colours[STATE_NORMAL][2] = colour;
    Refresh();
}

void CWidgetBase::Refresh(bool eraseBackground, const wxRect* rect)
{
    // The whole picture becomes stale even when only a rectangle is to be repainted, because the
    // buffer is always redrawn in full.
    m_pictureStale = true;
    wxWindow::Refresh(eraseBackground, rect);
}

void CWidgetBase::SetCursorSlot(int slot)
{
    if (CGuiStyle::Get())
        SetCursor(CGuiStyle::Get()->GetCursor(slot));
}

void CWidgetBase::Flash()
{
    // Hover is put aside here and given back by OnFlashTimer; the call returns at once, while the
    // pressed look lasts until that timer fires.
    m_savedHover = m_hover;
    m_hover = false;
    m_pressed = true;
    Refresh();
    m_flashTimer.StartOnce(kFlashMs);
}

int CWidgetBase::GetState() const
{
    // The order is the precedence: a disabled widget looks disabled even while pressed, and a
    // press hides the hover look.
    if (!IsEnabled())
        return STATE_DISABLED;
    if (m_pressed)
        return STATE_PRESSED;
    return m_hover ? STATE_HOVER : STATE_NORMAL;
}

double CWidgetBase::GetScale() const
{
    return GetAppContentScaleFactor();
}

void CWidgetBase::DrawCentredText(wxDC& dc, const wxRect& rect, const wxColour& colour, const wxString& text,
                                  int xOffset)
{
    dc.SetFont(m_font);
    const wxSize extent = dc.GetTextExtent(text);
    dc.SetTextForeground(colour);
    // Half the spare room goes on each side: with x 10, width 100, a text 40 wide and no offset,
    // drawing starts at 10 + 30 = 40.
    dc.DrawText(text, rect.x + (rect.width - extent.x) / 2 + xOffset, rect.y + (rect.height - extent.y) / 2);
}

void CWidgetBase::SendClick()
{
    // ClickAction can veto the event by returning false.
    if (!ClickAction())
        return;
    wxCommandEvent event(wxEVT_BUTTON, GetId());
    event.SetEventObject(this);
    GetEventHandler()->ProcessEvent(event);
}

void CWidgetBase::PressFromKeyboard()
{
    if (!IsEnabled())
        return;
    Flash();
    SendClick();
}

bool CWidgetBase::AcceptsFocus() const
{
    return m_keyboardStop && TakesInput();
}

bool CWidgetBase::TakesKey(int keyCode) const
{
    return TakesInput() && (keyCode == WXK_SPACE || keyCode == WXK_RETURN || keyCode == WXK_NUMPAD_ENTER);
}

void CWidgetBase::OnFocusEvent(wxFocusEvent& event)
{
    OnFocusMarkEvent(event);
}

void CWidgetBase::OnKeyDown(wxKeyEvent& event)
{
    const int code = event.GetKeyCode();
    // Keys act only while the focus mark shows; a key with a modifier, or one not taken, is
    // skipped so that other handlers can still use it.
    if (!event.HasAnyModifiers() && ShowsFocusMark() && TakesKey(code)) {
        PressFromKeyboard();
        return;
    }
    event.Skip();
}

bool CWidgetBase::Show(bool show)
{
    if (!show) {
        // Ending the press also stops the repeat timer, so a hidden widget sends no further
        // clicks.
        StopPress();
        // A hidden window must not keep the mouse.
        m_capture.Release();
    }
    return wxWindow::Show(show);
}

void CWidgetBase::StopPress()
{
    // The hook runs before the flags are cleared, so an override can still see whether a press was
    // under way.
    OnLeave();
    m_repeatTimer.Stop();
    m_hover = false;
    m_pressed = false;
    Refresh();
}

bool CWidgetBase::Enable(bool enable)
{
    // Enabled as it was: nothing to draw anew.
    if (!wxWindow::Enable(enable))
        return false;
    Refresh();
    return true;
}

bool CWidgetBase::SetBackgroundColour(const wxColour& colour)
{
    for (auto& set : m_colours)
        set[0] = colour;
    MarkPictureStale();
    return wxWindow::SetBackgroundColour(colour);
}

bool CWidgetBase::SetFont(const wxFont& font)
{
    m_font = font;
    MarkPictureStale();
    return wxWindow::SetFont(font);
}

void CWidgetBase::OnEraseBackground(wxEraseEvent&) {}

void CWidgetBase::DrawWhole(wxDC& dc, int width, int height)
{
    const ColourSet& colours = m_colours[GetState()];
    // The picture does not depend on the one drawn before: the anti-aliased
    // edges of the background blend with the cleared buffer.
    dc.SetBackground(wxBrush(colours[0], wxBRUSHSTYLE_SOLID));
    dc.Clear();
    // Later layers cover earlier ones: the background, then the subclass's drawing, then the focus
    // mark on top.
    DrawBackground(dc, width, height, colours);
    Draw(dc, width, height, colours);
    if (ShowsFocusMark())
        DrawFocusMark(dc, width, height);
}

void CWidgetBase::DrawFocusMark(wxDC& dc, int width, int height)
{
    CFocusMark::DrawMark(dc, wxRect(0, 0, width, height), GetScale(), GetCornerRadius());
}

CWidgetBase::SPictureKey CWidgetBase::CurrentPictureKey() const
{
    SPictureKey key;
    // The state alone is not enough: a disabled widget gives 3 whatever its flags are, yet an
    // overridden Draw may read hover and pressed separately.
    key.state = GetState();
    key.hover = m_hover;
    key.pressed = m_pressed;
    key.focusMark = ShowsFocusMark();
    key.focused = HasFocus();
    key.size = GetClientSize();
    key.contentScale = GetContentScaleFactor();
    key.appScale = GetScale();
    return key;
}

const wxBitmap& CWidgetBase::RenderBuffer()
{
    // Key and stale flag are settled before drawing, so a Refresh made during the drawing marks
    // the picture stale again and is not lost.
    m_drawnFor = CurrentPictureKey();
    m_pictureStale = false;
    ++m_renderCount;
    return RenderBackBuffer(this, m_buffer, [this](wxDC& dc, int w, int h) { DrawWhole(dc, w, h); });
}

const wxBitmap& CWidgetBase::PaintedPicture()
{
    if (m_pictureStale || !m_buffer.IsOk() || CurrentPictureKey() != m_drawnFor)
        return RenderBuffer();
    return m_buffer;
}

void CWidgetBase::OnPaint(wxPaintEvent&)
{
    PaintBuffer(this, PaintedPicture());
}

void CWidgetBase::DrawBackground(wxDC& dc, int width, int height, const ColourSet& colours)
{
    dc.SetPen(wxPen(colours[0], 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(colours[0], wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(0, 0, width, height);
}

void CWidgetBase::Draw(wxDC& dc, int width, int height, const ColourSet& colours)
{
    dc.SetBrush(wxBrush(colours[0], wxBRUSHSTYLE_SOLID));
    dc.SetPen(wxPen(colours[3], 1, wxPENSTYLE_SOLID));
    dc.DrawRoundedRectangle(0, 0, width, height, GetCornerRadius());
}

void CWidgetBase::OnMouse(wxMouseEvent& event)
{
    const wxEventType type = event.GetEventType();
    const wxPoint pos = event.GetPosition();
    if (m_pressed && CPressCapture::ReleasedUnseen(event)) {
        // The button went up where the widget did not see it: the press
        // ends without a click, as when the mouse is lost.
        m_capture.Release();
        StopPress();
    }
    // Free movement goes to OnMotion; movement with the button held reaches OnDrag at the end of
    // this method.
    if (type == wxEVT_MOTION && !event.ButtonIsDown(wxMOUSE_BTN_ANY))
        OnMotion(pos);

    if (type == wxEVT_ENTER_WINDOW) {
        OnEnter();
        // A press goes on while its button is held (the display holds the
        // mouse for one it made): it left the widget and came back.
        if (!HasCapture() && !(m_pressed && event.ButtonIsDown(wxMOUSE_BTN_ANY))) {
            m_hover = true;
            m_pressed = false;
        }
        Refresh();
    } else if (type == wxEVT_LEAVE_WINDOW) {
        OnLeave();
        m_hover = false;
        Refresh();
    }

    if (type == wxEVT_RIGHT_DOWN || type == wxEVT_RIGHT_DCLICK)
        OnRightDown();
    else if (type == wxEVT_RIGHT_UP)
        OnRightUp();

    // The toolkit sends a double-click event in place of the second press, so it must count as a
    // press too, or the second of two quick clicks would be lost.
    const bool leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK;
    if (leftDown || type == wxEVT_RIGHT_DOWN)
        ClearMark(); // the mouse took over from the keyboard
    if (leftDown) {
        m_capture.Take(event);
        if (m_autoRepeat) {
            m_repeatCount = 0;
            m_repeatTimer.StartOnce(kRepeatDelayMs);
        }
        m_pressed = true;
        m_pressPoint = pos;
        OnLeftDown();
        if (type == wxEVT_LEFT_DCLICK)
            OnLeftDClick();
        Refresh();
    } else if (type == wxEVT_LEFT_UP) {
        // The mouse is let go and the pressed flag cleared before the hooks and the click handler
        // run, so these find the press already over.
        m_capture.Release();
        m_repeatTimer.Stop();
        // A press that StopPress ended earlier has cleared the flag, so its late release sends no
        // click.
        if (m_pressed) {
            m_pressed = false;
            AppUpdateUI();
            OnLeftUp();
            // Asked after OnLeftUp, so a hook that disables the widget also prevents the click.
            if (IsEnabled())
                SendClick();
        }
        Refresh();
    }

    if (m_pressed && pos != m_pressPoint)
        OnDrag(m_pressPoint, pos);
    event.Skip();
}

int CWidgetBase::WheelSteps(const wxMouseEvent& event)
{
    // A delta of zero is replaced by 1 to avoid dividing by zero. With a delta of 120, a rotation
    // of -240 gives 2 and one of 60 gives 0.
    const int delta = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 1;
    const int steps = event.GetWheelRotation() / delta;
    return steps < 0 ? -steps : steps;
}

void CWidgetBase::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    StopPress();
}

void CWidgetBase::OnRepeatTimer(wxTimerEvent&)
{
    // The hand let go of the button already: its release comes next, and
    // the click is that release's (a job held the events back meanwhile).
    if (m_capture.LetGo())
        return;
    ++m_repeatCount;
    if (m_pressed) {
        // Repeats speed up the longer the button is held: the wait is 100 ms after repeats 1 to
        // 10, 50 ms up to 30, 25 ms up to 50, then 12 ms.
        int interval = 100;
        if (m_repeatCount > 50)
            interval = 12;
        else if (m_repeatCount > 30)
            interval = 25;
        else if (m_repeatCount > 10)
            interval = 50;
        // Armed before the click is sent, so a click handler that hides the widget stops this
        // timer as well.
        m_repeatTimer.StartOnce(interval);
    }
    SendClick();
}

void CWidgetBase::OnFlashTimer(wxTimerEvent&)
{
    m_hover = m_savedHover;
    m_pressed = false;
    Refresh();
}

// Layout handler.

wxIMPLEMENT_DYNAMIC_CLASS(CWidgetBaseXmlHandler, wxXmlResourceHandler);
