// The base of every drawn control: a plain window that keeps hover and
// pressed flags from the mouse, picks one of four colour sets (normal, hover,
// pressed, disabled) from them, paints through a back buffer with an
// anti-aliased graphics context, turns a completed left click into the
// toolkit's button-click event with the window id, and can repeat that click
// while the button is held. A widget that the keyboard focused (Tab) shows the
// focus mark, and Space or Return press it as a click would. Layouts create
// the subclasses by class name through CWidgetBaseXmlHandler.
#pragma once

#include "widgets/focus_mark.h"
#include "widgets/layout_handler.h"
#include "widgets/press_capture.h"

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <array>

class wxDC;

class CWidgetBase : public wxWindow, public CFocusMark {
public:
    enum { ID_TIMER_REPEAT = 36000, ID_TIMER_FLASH = 36001 };
    enum EState { STATE_NORMAL = 0, STATE_HOVER = 1, STATE_PRESSED = 2, STATE_DISABLED = 3 };
    static constexpr int kRepeatDelayMs = 750;
    static constexpr int kFlashMs = 250;

    using ColourSet = std::array<wxColour, 5>;

    CWidgetBase();
    CWidgetBase(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);
    ~CWidgetBase() override;

    // Creates the native window, named "panel".
    virtual bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                        const wxSize& size = wxDefaultSize, long style = 0);

    void SetAutoRepeat(bool on) { m_autoRepeat = on; }
    bool GetAutoRepeat() const { return m_autoRepeat; }
    // Colour 2 of the normal set.
    void SetColour(const wxColour& colour);
    void SetCursorSlot(int slot);
    // The pressed look for a moment, without an event.
    void Flash();
    // 3 disabled, else 2 pressed, else 1 hovered, else 0.
    int GetState() const;
    bool IsPressed() const { return m_pressed; }
    bool IsHovered() const { return m_hover; }
    double GetCornerRadius() const { return 5.0 * GetScale(); }
    double GetScale() const;
    const ColourSet& GetColourSet(int state) const { return m_colours[state]; }
    const wxFont& GetWidgetFont() const { return m_font; }

    void DrawCentredText(wxDC& dc, const wxRect& rect, const wxColour& colour, const wxString& text,
                         int xOffset);
    // Runs ClickAction and, when it agrees, sends the button-click event.
    void SendClick();

    // Draws the whole widget into the back buffer, always, and returns the
    // buffer.
    const wxBitmap& RenderBuffer();
    // The picture a paint copies to the screen: the kept buffer while nothing
    // it was drawn for changed (the state, the focus mark, the keyboard focus,
    // the client size and the content scale), else drawn anew.
    const wxBitmap& PaintedPicture();
    // How many times the picture was drawn.
    int GetRenderCount() const { return m_renderCount; }
    // Every repaint request makes the kept picture out of date.
    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;

    // The timers, for callers that drive them by hand.
    const wxTimer& GetRepeatTimer() const { return m_repeatTimer; }
    const wxTimer& GetFlashTimer() const { return m_flashTimer; }
    int GetRepeatCount() const { return m_repeatCount; }

    // As a click, from the keyboard: the pressed look for a moment, then
    // the click (when the widget is enabled).
    void PressFromKeyboard();
    // Whether Tab stops here (true, unless the widget takes no input or its
    // owner takes it out of the order for a while).
    bool AcceptsFocus() const override;
    void SetKeyboardStop(bool stop) { m_keyboardStop = stop; }
    void SetFocusFromKbd() override { FocusFromToolkit(); }
    // Space and Return, for a widget that takes clicks.
    bool TakesKey(int keyCode) const override;

    bool Show(bool show = true) override;
    bool Enable(bool enable = true) override;
    bool SetBackgroundColour(const wxColour& colour) override;
    bool SetFont(const wxFont& font) override;

protected:
    virtual void OnMouse(wxMouseEvent& event);
    virtual void OnCaptureLost(wxMouseCaptureLostEvent& event);
    virtual void OnPaint(wxPaintEvent& event);
    virtual void OnEraseBackground(wxEraseEvent& event);
    virtual void DrawBackground(wxDC& dc, int width, int height, const ColourSet& colours);
    virtual void Draw(wxDC& dc, int width, int height, const ColourSet& colours);
    // The focus mark over the drawn widget: its outline.
    virtual void DrawFocusMark(wxDC& dc, int width, int height);
    // Widgets that only show something (captions, lines, pictures) take no
    // focus and no keys.
    virtual bool TakesInput() const { return true; }
    virtual void OnEnter() {}
    virtual void OnLeave() {}
    virtual void OnLeftDown() {}
    virtual void OnLeftUp() {}
    virtual void OnRightDown() {}
    virtual void OnRightUp() {}
    virtual bool ClickAction() { return true; }
    virtual void OnLeftDClick() {}
    virtual void OnMotion(const wxPoint& pos) {}
    virtual void OnDrag(const wxPoint& pressPoint, const wxPoint& current) {}

    wxPoint GetPressPoint() const { return m_pressPoint; }
    // The kept picture is out of date, without a repaint: for a change that
    // shows at the next paint.
    void MarkPictureStale() { m_pictureStale = true; }
    // Whole notches of a wheel event, without sign (a turn below one notch
    // gives 0).
    static int WheelSteps(const wxMouseEvent& event);

private:
    void Init();
    void DrawWhole(wxDC& dc, int width, int height);
    void OnRepeatTimer(wxTimerEvent& event);
    void OnFlashTimer(wxTimerEvent& event);
    void OnFocusEvent(wxFocusEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void StopPress();

    // What a picture depends on besides the widget's own data, whose
    // setters mark it stale.
    struct SPictureKey {
        int state = -1;
        bool hover = false;
        bool pressed = false;
        bool focusMark = false;
        bool focused = false;
        wxSize size;
        double contentScale = 0;
        double appScale = 0;
        bool operator==(const SPictureKey&) const = default;
    };
    SPictureKey CurrentPictureKey() const;

    wxBitmap m_buffer;
    SPictureKey m_drawnFor;
    bool m_pictureStale = true;
    int m_renderCount = 0;
    bool m_hover = false;
    bool m_pressed = false;
    bool m_savedHover = false;
    bool m_autoRepeat = false;
    bool m_keyboardStop = true;
    wxTimer m_repeatTimer;
    wxTimer m_flashTimer;
    int m_repeatCount = 0;
    std::array<ColourSet, 4> m_colours;
    wxFont m_font;
    wxPoint m_pressPoint;
    // The mouse, held from a press on the widget until its release.
    CPressCapture m_capture{this};

    wxDECLARE_DYNAMIC_CLASS(CWidgetBase);
    wxDECLARE_EVENT_TABLE();
};

// Creates layout objects of class "CWidgetBase"; the subclass attribute names
// the registered class to create.
class CWidgetBaseXmlHandler : public TLayoutHandler<CWidgetBase> {
public:
    CWidgetBaseXmlHandler() : TLayoutHandler("CWidgetBase") {}

private:
    wxDECLARE_DYNAMIC_CLASS(CWidgetBaseXmlHandler);
};
