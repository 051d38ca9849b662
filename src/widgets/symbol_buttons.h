// Small drawn buttons that show a symbol instead of a text: a repeating
// push button with a minus, plus or arrow; two-state toggles whose owner
// decides the value (with a star for a setting that differs among the
// selected items) and their drawn kinds; and a square check box that shows
// its value by the brightness of a bar.
#pragma once

#include "widgets/button.h"

#include <utility>
#include <vector>

class CButtonSymbol : public CButton {
public:
    enum { SYMBOL_NONE = 0, SYMBOL_MINUS = 1, SYMBOL_PLUS = 2, SYMBOL_LEFT = 3, SYMBOL_RIGHT = 4 };

    CButtonSymbol();
    CButtonSymbol(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = 0);
    // No repaint (set before the button is shown): the symbol shows at the
    // next paint.
    void SetSymbol(int kind)
    {
        m_symbol = kind;
        MarkPictureStale();
    }
    int GetSymbol() const { return m_symbol; }

protected:
    void Draw(wxDC& dc, int width, int height, const ColourSet& colours) override;

private:
    int m_symbol = SYMBOL_NONE;

    wxDECLARE_DYNAMIC_CLASS(CButtonSymbol);
};

// A click only reports itself; the owner reads, inverts and sets the value.
class CButtonToggle : public CWidgetBase {
public:
    CButtonToggle() = default;
    CButtonToggle(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = 0)
        : CWidgetBase(parent, id, pos, size, style)
    {
    }

    bool GetValue() const { return m_value; }
    // Also clears the mixed star.
    void SetValue(bool value);
    void SetMixed();
    bool IsMixed() const { return m_mixed; }
    void DrawMixedStar(wxDC& dc, const wxColour& colour, int x, int y);

protected:
    void Draw(wxDC& dc, int width, int height, const ColourSet& colours) override;
    // The face; on shows the hover face whatever the state.
    void DrawFace(wxDC& dc, const ColourSet& colours);
    // The symbol colour: black when on, else colour 3 (colour 0 disabled).
    wxColour SymbolColour(const ColourSet& colours) const;
    wxBrush SymbolBrush(const ColourSet& colours) const;
    // Client size less the content scale, cut toward zero.
    int InnerWidth() const;
    int InnerHeight() const;
    // The fade triangle of the fade toggles, with face and star.
    void DrawFadeSymbol(wxDC& dc, const ColourSet& colours, bool fadeIn);
    // The keyboard picture of the zone-selection toggles.
    void DrawZoneKeyboard(wxDC& dc, const ColourSet& colours, int left, int rightInset,
                          const std::vector<std::pair<int, int>>& fractions);

private:
    bool m_value = false;
    bool m_mixed = false;

    wxDECLARE_DYNAMIC_CLASS(CButtonToggle);
};

#define VESK_DECLARE_TOGGLE(Name)                                                                            \
    class Name : public CButtonToggle {                                                                      \
    public:                                                                                                  \
        Name() = default;                                                                                    \
        Name(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,                        \
             const wxSize& size = wxDefaultSize, long style = 0)                                             \
            : CButtonToggle(parent, id, pos, size, style)                                                    \
        {                                                                                                    \
        }                                                                                                    \
                                                                                                             \
    protected:                                                                                               \
        void Draw(wxDC& dc, int width, int height, const ColourSet& colours) override;                       \
                                                                                                             \
    private:                                                                                                 \
        wxDECLARE_DYNAMIC_CLASS(Name);                                                                       \
    }

VESK_DECLARE_TOGGLE(CButtonFadeIn);
VESK_DECLARE_TOGGLE(CButtonFadeOut);
VESK_DECLARE_TOGGLE(CButtonLoop);
VESK_DECLARE_TOGGLE(CButtonRemoveZone);
VESK_DECLARE_TOGGLE(CButtonSelectZone);
VESK_DECLARE_TOGGLE(CButtonSelectZoneAll);
VESK_DECLARE_TOGGLE(CButtonShowFile);
VESK_DECLARE_TOGGLE(CButtonUnpitched);

#undef VESK_DECLARE_TOGGLE

class CCheckBoxSymbol : public CWidgetBase {
public:
    enum { SYMBOL_NONE = 0, SYMBOL_BAR = 1 };

    CCheckBoxSymbol() = default;
    CCheckBoxSymbol(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = 0)
        : CWidgetBase(parent, id, pos, size, style)
    {
    }

    bool GetValue() const { return m_value; }
    void SetValue(bool value);
    void SetSymbol(int kind)
    {
        m_symbol = kind;
        Refresh();
    }

protected:
    void Draw(wxDC& dc, int width, int height, const ColourSet& colours) override;
    bool ClickAction() override;

private:
    bool m_value = false;
    int m_symbol = SYMBOL_NONE;

    wxDECLARE_DYNAMIC_CLASS(CCheckBoxSymbol);
};
