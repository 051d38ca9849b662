// The keyboard focus made visible. A window that is a CFocusMark (the drawn
// widgets, the waveform plot, the drawn keyboard) draws a mark in the
// program's accent colour while it holds the focus that the keyboard gave it
// (Tab, Shift+Tab); a focus that a click or the program gave shows none, and
// a click ends the mark. MoveFocus is the Tab key of the main window and of
// the dialogs: it walks the controls of a window's tree in their order,
// passing over what takes no input (captions, lines, pictures, empty panels,
// hidden and disabled controls). GUI thread only.
#pragma once

#include <vector>

#include <wx/colour.h>
#include <wx/gdicmn.h>

class wxDC;
class wxFocusEvent;
class wxWindow;

class CFocusMark {
public:
    CFocusMark() = default;
    CFocusMark(const CFocusMark&) = delete;
    CFocusMark& operator=(const CFocusMark&) = delete;
    virtual ~CFocusMark();

    // The window has the focus and got it from the keyboard; a pop-up menu
    // it opened leaves it the mark while the menu is up, the command chosen
    // runs and after the menu closes.
    bool ShowsFocusMark() const;
    // Gives the window the focus as Tab does, with the mark.
    void TakeFocusFromKeyboard();
    // Whether the window acts on the key itself while it shows the mark
    // (Space and Return press a button); the main window's shortcuts leave
    // such keys to it.
    virtual bool TakesKey(int keyCode) const;

    // The window the keyboard gave the focus to last (null after a click, or
    // when it lost the focus to another window of the program); it keeps its
    // place while a dialog of the program is open.
    static wxWindow* GetMarkedWindow();
    // A click: no window shows the mark any more.
    static void ClearMark();
    // The windows that Tab visits under root, in order: enabled controls
    // shown on the screen that take the focus from the keyboard.
    static std::vector<wxWindow*> TabStops(wxWindow* root);
    // Moves the focus to the next (previous) of root's tab stops, from the
    // one that has the focus, or to the first (last) when none has it.
    // False when root has none.
    static bool MoveFocus(wxWindow* root, bool forward);
    // Gives a tab stop the focus as Tab does.
    static void FocusFromKeyboard(wxWindow* window);

    // The mark: an outline of the rectangle in the accent colour, two
    // pixels at the content scale, with rounded corners of the radius.
    static void DrawMark(wxDC& dc, const wxRect& rect, double scale, double radius);
    static const wxColour& GetMarkColour();

protected:
    // The window that draws the mark (this object's own window); call once
    // from the constructor.
    void InitFocusMark(wxWindow* window);
    // The toolkit gives the window the focus as its keyboard navigation does
    // (its SetFocusFromKbd): with the mark when the user's last input was Tab
    // or a navigation key, as a plain focus otherwise (a panel passes its
    // focus to its first control that way too, when a page is shown).
    void FocusFromToolkit();
    // From the window's focus handlers (its event table's set-focus and
    // kill-focus entries); repaints through RefreshFocusMark.
    void OnFocusMarkEvent(wxFocusEvent& event);
    // Repaints the window so that the mark appears or goes; windows with a
    // picture of their own mark it out of date here.
    virtual void RefreshFocusMark();

private:
    wxWindow* m_window = nullptr;
};
