// The application-wide look of the drawn controls: a fixed table of colour
// roles, the mouse cursors and the fonts, plus the display's content scale
// factor and the "refresh the menus and buttons now" request that the
// application object answers. The modifier-key set of the mouse and keyboard
// handlers lives here too.
#pragma once

#include <wx/colour.h>
#include <wx/cursor.h>
#include <wx/font.h>
#include <wx/pen.h>

#include <cstdint>
#include <functional>

struct SColourRole {
    int32_t id;
    wxColour colour;
};

// Each of red, green and blue times the factor, cut toward zero; alpha 255.
// Brighter keeps channels at most 255, darker at least 0.
wxColour ScaleColourBrighter(const wxColour& colour, float factor);
wxColour ScaleColourDarker(const wxColour& colour, float factor);

class CGuiStyle {
public:
    static constexpr int kColourRoles = 71;
    static constexpr int kCursors = 19;
    static constexpr int kFonts = 5;

    CGuiStyle() = default;
    // Deletes the cursors and fonts when this is the current style.
    ~CGuiStyle();
    CGuiStyle(const CGuiStyle&) = delete;
    CGuiStyle& operator=(const CGuiStyle&) = delete;

    // Builds cursors and fonts and makes this the current style; a previous
    // current style is deleted first. Call after the content scale factor is set.
    CGuiStyle* Init();
    // The current style, or null before start-up built one.
    static CGuiStyle* Get();
    // Deletes the current style (program exit).
    static void Destroy();

    // Role 0 to 70; no range check.
    static const wxColour& GetColour(int role);
    static const SColourRole& GetColourRole(int role);
    // Slot 0 to 18, 0 to 4; no range check.
    const wxCursor& GetCursor(int slot) const;
    const wxFont& GetFont(int slot) const;
    const wxFont& GetSmallFont() const { return GetFont(1); }
    const wxFont& GetAxisLabelFont() const { return GetFont(1); }

    // 172,183,192: the plot's brightened frame colour.
    static const wxColour& GetPlotColour();
    static const wxPen& GetTransparentPen(int index);

    // The name of the embedded copy-cursor picture used at a content scale:
    // "PNG_CURSOR_COPY", or "PNG_CURSOR_COPY_2X" above 1.
    static const char* CopyCursorResourceName(double contentScale);
    // The embedded copy-cursor picture of that name (invalid for other names).
    static wxImage LoadCursorImage(const wxString& name);

    // Cursors and fonts alive (for the checks of rebuilding).
    static int GetLiveCursorCount();
    static int GetLiveFontCount();

private:
    static void FreeShared();
};

// The display's content scale factor as the application measured it at
// start-up (1.0 until it is set).
double GetAppContentScaleFactor();
void SetAppContentScaleFactor(double factor);
// Measures the content scale factor from a temporary window.
double MeasureContentScaleFactor();

// The desktop's own controls (menus, native buttons and fields, file and
// message dialogs) in the dark variant of the toolkit's theme, so that they
// look of one piece with the drawn controls. Call before the toolkit starts
// (in the application object's constructor); a theme the user chose through
// the environment (GTK_THEME) is kept.
void PreferDarkDesktopTheme();

// Asks the application to refresh its view, menus and buttons at once; does
// nothing until the application installed its handler.
void AppUpdateUI();
void SetAppUpdateUIHandler(std::function<void()> handler);
// Asks the application to tick or untick the item of that text in the menu of
// that title (a page's tool and its menu item kept alike); does nothing until
// the application installed its handler.
void AppCheckMenuItem(const wxString& menu, const wxString& item, bool check);
void SetAppCheckMenuItemHandler(std::function<void(const wxString&, const wxString&, bool)> handler);
// Asks the application to lay its main window out again shortly (after a
// panel changed its own size); does nothing until a handler is installed.
void AppRequestRelayout();
void SetAppRequestRelayoutHandler(std::function<void()> handler);

// The state of Ctrl, Shift and Alt.
class CModifierKeys {
public:
    enum : uint32_t { CTRL = 2, SHIFT = 4, ALT = 8 };

    CModifierKeys() = default;
    explicit CModifierKeys(uint32_t bits) : m_bits(bits) {}
    static CModifierKeys FromBits(uint32_t bits) { return CModifierKeys(bits); }
    // The live key state of the keyboard.
    static CModifierKeys FromKeyboard();
    static CModifierKeys ReadKeyboard() { return FromKeyboard(); }
    static CModifierKeys Current() { return FromKeyboard(); }

    uint32_t GetBits() const { return m_bits; }
    bool operator==(const CModifierKeys& other) const { return m_bits == other.m_bits; }
    bool operator!=(const CModifierKeys& other) const { return m_bits != other.m_bits; }
    void Add(uint32_t bits) { m_bits |= bits; }
    void Remove(uint32_t bits) { m_bits &= ~bits; }
    void Set(uint32_t bits, bool on) { on ? Add(bits) : Remove(bits); }

    // With only, the set must be exactly that key.
    bool IsCtrl(bool only = false) const { return only ? m_bits == CTRL : (m_bits & CTRL) != 0; }
    bool IsShift(bool only = false) const { return only ? m_bits == SHIFT : (m_bits & SHIFT) != 0; }
    bool IsAlt(bool only = false) const { return only ? m_bits == ALT : (m_bits & ALT) != 0; }
    bool IsCtrlDown() const { return IsCtrl(false); }
    bool IsShiftDown() const { return IsShift(false); }
    bool IsShiftHeld() const { return IsShift(false); }
    bool IsCtrlOnly() const { return IsCtrl(true); }
    bool IsShiftOnly() const { return IsShift(true); }
    bool IsNone() const { return m_bits == 0; }
    bool HasAny(uint32_t bits) const { return (m_bits & bits) != 0; }
    // exact: the set equals the bits; otherwise any of them is set.
    bool Test(uint32_t bits, bool exact) const { return exact ? m_bits == bits : HasAny(bits); }
    bool Equals(uint32_t bits) const { return m_bits == bits; }

private:
    uint32_t m_bits = 0;
};
