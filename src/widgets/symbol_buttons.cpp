/*
 * Paints small buttons from a colour set and the widget's size, with plain lines, arcs and
 * polygons instead of images. The Draw methods that have a face paint it first, then the symbol
 * and, in some toggles, the star, because later strokes cover earlier ones and some shapes reuse
 * the brush set before them. The toggles share their face, symbol colours and inner size through
 * CButtonToggle, whose value and mixed flag steer the painting. Setters of those flags ask for a
 * repaint and send no event themselves.
 */
#include "widgets/symbol_buttons.h"

#include "widgets/gui_style.h"

#include <wx/dc.h>

// Symbol button.

wxIMPLEMENT_DYNAMIC_CLASS(CButtonSymbol, CButton);

// Both constructors switch auto-repeat on, so a button made with the default one and created later
// repeats as well.
CButtonSymbol::CButtonSymbol()
{
    SetAutoRepeat(true);
}

CButtonSymbol::CButtonSymbol(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                             long style)
    : CButton(parent, id, pos, size, style)
{
    SetAutoRepeat(true);
}

void CButtonSymbol::Draw(wxDC& dc, int width, int height, const ColourSet& colours)
{
    // The frame starts at 1, so taking off the scale keeps it inside: a width of 24 at scale 1
    // gives W = 23, which covers columns 1 to 23.
    const int W = static_cast<int>(width - GetScale());
    const int H = static_cast<int>(height - GetScale());
    dc.SetBrush(wxBrush(colours[2], wxBRUSHSTYLE_SOLID));
    dc.SetPen(wxPen(colours[1], 1, wxPENSTYLE_SOLID));
    dc.DrawRoundedRectangle(1, 1, W, H, GetCornerRadius());
    dc.SetPen(wxPen(colours[3], 2, wxPENSTYLE_SOLID));
    switch (m_symbol) {
    case SYMBOL_PLUS:
        // A plus is this upright stroke and the bar of the minus, hence the fall through. With W =
        // H = 23 the upright runs at x = 12 from y = 6 to 18, and the bar at y = 12 from x = 6 to
        // 18.
        dc.DrawLine(W / 2 + 1, H / 4 + 1, W / 2 + 1, 3 * H / 4 + 1);
        [[fallthrough]];
    case SYMBOL_MINUS:
        dc.DrawLine(W / 4 + 1, H / 2 + 1, 3 * W / 4 + 1, H / 2 + 1);
        break;
    case SYMBOL_LEFT: {
        // Two strokes meet at the tip. W = H = 23 makes A and B 25, so the line goes from (16, 8)
        // to the tip (8, 12) and back to (16, 16).
        const int A = W + 2, B = H + 2;
        dc.DrawLine(2 * A / 3, B / 3, A / 3, B / 2);
        dc.DrawLine(A / 3, B / 2, 2 * A / 3, 2 * B / 3);
        break;
    }
    case SYMBOL_RIGHT: {
        const int A = W + 3, B = H + 2;
        dc.DrawLine(A / 3, B / 3, 2 * A / 3, B / 2);
        dc.DrawLine(2 * A / 3, B / 2, A / 3, 2 * B / 3);
        break;
    }
    default:
        break;
    }
}

// Toggle.

wxIMPLEMENT_DYNAMIC_CLASS(CButtonToggle, CWidgetBase);

// An equal value may be skipped only when no star shows: a mixed toggle that is off and is set to
// off must still lose its star and be repainted.
void CButtonToggle::SetValue(bool value)
{
    if (value == m_value && !m_mixed)
        return;
    m_value = value;
    m_mixed = false;
    Refresh();
}

// Leaves m_value as it was, so face and symbol keep showing the last value below the star.
void CButtonToggle::SetMixed()
{
    m_mixed = true;
    Refresh();
}

int CButtonToggle::InnerWidth() const
{
    return static_cast<int>(GetClientSize().x - GetScale());
}

int CButtonToggle::InnerHeight() const
{
    return static_cast<int>(GetClientSize().y - GetScale());
}

void CButtonToggle::DrawMixedStar(wxDC& dc, const wxColour& colour, int x, int y)
{
    if (!m_mixed)
        return;
    // This is a copy, and wxFont separates its data when changed, so the larger size doesn't reach
    // the style's own font. Without a style the toolkit's normal font serves.
    wxFont font = CGuiStyle::Get() ? CGuiStyle::Get()->GetFont(2) : *wxNORMAL_FONT;
    font.SetPointSize(font.GetPointSize() + 1);
    dc.SetFont(font);
    dc.SetTextForeground(colour);
    dc.DrawText("*", x, y);
}

void CButtonToggle::DrawFace(wxDC& dc, const ColourSet& colours)
{
    const ColourSet& face = m_value ? GetColourSet(STATE_HOVER) : colours;
    dc.SetBrush(wxBrush(face[2], wxBRUSHSTYLE_SOLID));
    dc.SetPen(wxPen(face[1], 1, wxPENSTYLE_SOLID));
    dc.DrawRoundedRectangle(1, 1, InnerWidth(), InnerHeight(), GetCornerRadius());
}

// The value is tested before the enabled state, so a toggle that is on keeps its black symbol even
// when disabled.
wxColour CButtonToggle::SymbolColour(const ColourSet& colours) const
{
    if (m_value)
        return wxColour(0, 0, 0);
    return IsEnabled() ? colours[3] : colours[0];
}

wxBrush CButtonToggle::SymbolBrush(const ColourSet& colours) const
{
    if (m_value)
        return *wxBLACK_BRUSH;
    return wxBrush(SymbolColour(colours), wxBRUSHSTYLE_SOLID);
}

void CButtonToggle::Draw(wxDC& dc, int, int, const ColourSet& colours)
{
    DrawFace(dc, colours);
}

// Call DrawFace first: the outer rounded rectangle is filled with the brush that DrawFace left in
// the DC. Each fraction {k, n} places one dividing line at k/n of the way from left to right; n
// must not be 0.
void CButtonToggle::DrawZoneKeyboard(wxDC& dc, const ColourSet& colours, int left, int rightInset,
                                     const std::vector<std::pair<int, int>>& fractions)
{
    const int W = InnerWidth();
    const int H = InnerHeight();
    dc.SetPen(wxPen(SymbolColour(colours), 1, wxPENSTYLE_SOLID));
    dc.DrawRoundedRectangle(7, 5, W - 12, H - 8, 1.5);
    dc.SetBrush(SymbolBrush(colours));
    const int right = W - rightInset;
    dc.DrawRectangle(left, 8, right - left + 1, H - 14);
    dc.SetPen(wxPen(colours[2], 2, wxPENSTYLE_SOLID));
    // H - 7 is the last row of the filled block, and the lines end a little below its middle. With
    // H = 24 the block covers rows 8 to 17 and the lines reach 17 - 4 + 2 = 15.
    const int bottom = (H - 7) - ((H - 7) - 8) / 2 + 2;
    for (const auto& [k, n] : fractions) {
        // Multiplied before dividing, as k / n alone would be cut to 0. With left 16 and right 44,
        // {2, 5} gives 16 + 56 / 5 = 27 and {4, 5} gives 38.
        const int x = left + (right - left) * k / n;
        dc.DrawLine(x, 8, x, bottom);
    }
}

wxIMPLEMENT_DYNAMIC_CLASS(CButtonFadeIn, CButtonToggle);
wxIMPLEMENT_DYNAMIC_CLASS(CButtonFadeOut, CButtonToggle);
wxIMPLEMENT_DYNAMIC_CLASS(CButtonLoop, CButtonToggle);
wxIMPLEMENT_DYNAMIC_CLASS(CButtonRemoveZone, CButtonToggle);
wxIMPLEMENT_DYNAMIC_CLASS(CButtonSelectZone, CButtonToggle);
wxIMPLEMENT_DYNAMIC_CLASS(CButtonSelectZoneAll, CButtonToggle);
wxIMPLEMENT_DYNAMIC_CLASS(CButtonShowFile, CButtonToggle);
wxIMPLEMENT_DYNAMIC_CLASS(CButtonUnpitched, CButtonToggle);

void CButtonToggle::DrawFadeSymbol(wxDC& dc, const ColourSet& colours, bool fadeIn)
{
    DrawFace(dc, colours);
    const int W = InnerWidth(), H = InnerHeight();
    const wxColour s = SymbolColour(colours);
    dc.SetPen(wxPen(s, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(SymbolBrush(colours));
    // The raised corner is top right for a fade-in, top left for a fade-out.
    const wxPoint top = fadeIn ? wxPoint(3 * W / 4, H / 4) : wxPoint(W / 4 - 2, H / 4);
    // The first corner is repeated to close the outline. With W = 40 and H = 24 a fade-in has the
    // corners (30, 6), (30, 18) and (8, 18), all moved right by 2 when drawn.
    const wxPoint points[4] = {top, {3 * W / 4, 3 * H / 4}, {W / 4 - 2, 3 * H / 4}, top};
    dc.DrawPolygon(4, points, 2, 0, wxODDEVEN_RULE);
    DrawMixedStar(dc, s, W - 8, 0);
}

void CButtonFadeIn::Draw(wxDC& dc, int, int, const ColourSet& colours)
{
    DrawFadeSymbol(dc, colours, true);
}

void CButtonFadeOut::Draw(wxDC& dc, int, int, const ColourSet& colours)
{
    DrawFadeSymbol(dc, colours, false);
}

void CButtonLoop::Draw(wxDC& dc, int, int, const ColourSet& colours)
{
    DrawFace(dc, colours);
    const int W = InnerWidth(), H = InnerHeight();
    const wxColour s = SymbolColour(colours);
    const int cx = W / 2 + 1, cy = H / 2 + 1, y1 = 3 * H / 4 + 1;
    // DrawArc also fills with the current brush, so a transparent one is needed to leave a bare
    // ring. The arc runs anticlockwise from the lower right over the top to the lower left and
    // stays open at the bottom.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(s, 2, wxPENSTYLE_SOLID));
    dc.DrawArc(cx + 4, y1, cx - 5, y1, cx, cy);
    dc.SetBrush(SymbolBrush(colours));
    dc.SetPen(wxPen(s, 1, wxPENSTYLE_SOLID));
    // The arrow head sits on the arc's right end, where the first point equals the arc's start.
    const wxPoint head[4] = {{cx + 4, y1}, {cx + 10, 3 * H / 4}, {cx + 3, 3 * H / 4 - 5}, {cx + 4, y1}};
    dc.DrawPolygon(4, head, -1, 1, wxODDEVEN_RULE);
    DrawMixedStar(dc, s, W - 8, 0);
}

void CButtonRemoveZone::Draw(wxDC& dc, int, int, const ColourSet& colours)
{
    DrawFace(dc, colours);
    const int W = InnerWidth(), H = InnerHeight();
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(SymbolColour(colours), 2, wxPENSTYLE_SOLID));
    // Half the width of the cross, taken from the height alone so that both strokes stay diagonal:
    // H = 24 gives 5, and with W = 40 the cross spans x 16 to 26 and y 8 to 18.
    const int d = H / 5 + 1;
    dc.DrawLine(W / 2 - d + 1, H / 2 + d + 1, W / 2 + d + 1, H / 2 - d + 1);
    dc.DrawLine(W / 2 + d + 1, H / 2 + d + 1, W / 2 - d + 1, H / 2 - d + 1);
}

void CButtonSelectZone::Draw(wxDC& dc, int, int, const ColourSet& colours)
{
    DrawFace(dc, colours);
    DrawZoneKeyboard(dc, colours, 16, 16, {{2, 5}, {4, 5}});
}

void CButtonSelectZoneAll::Draw(wxDC& dc, int, int, const ColourSet& colours)
{
    DrawFace(dc, colours);
    DrawZoneKeyboard(dc, colours, 10, 9, {{2, 13}, {4, 13}, {7, 13}, {9, 13}, {11, 13}});
}

// Draws neither face nor star; the value has no effect on the text.
void CButtonShowFile::Draw(wxDC& dc, int, int, const ColourSet& colours)
{
    dc.SetFont(CGuiStyle::Get() ? CGuiStyle::Get()->GetFont(1) : *wxNORMAL_FONT);
    dc.SetTextForeground(colours[2]);
    dc.DrawText("Show in Folder", 1, 1);
}

void CButtonUnpitched::Draw(wxDC& dc, int, int, const ColourSet& colours)
{
    DrawFace(dc, colours);
    const int W = InnerWidth(), H = InnerHeight();
    const wxColour s = SymbolColour(colours);
    dc.SetBrush(SymbolBrush(colours));
    dc.SetPen(wxPen(s, 2, wxPENSTYLE_SOLID));
    dc.DrawLine(W / 2 + 5, H / 4, W / 2 + 5, 3 * H / 4 - 2);
    dc.DrawEllipse(W / 2 - 4, 3 * H / 4 - 4, 9, 5);
    // The slash is drawn over the filled head and its stem. With W = 40 and H = 24 it goes from
    // (16, 7) to (30, 16).
    dc.DrawLine(W / 2 - 4, H / 4 + 1, 2 * W / 3 + 4, 3 * H / 4 - 2);
    DrawMixedStar(dc, s, W - 8, 0);
}

// Symbol check box.

wxIMPLEMENT_DYNAMIC_CLASS(CCheckBoxSymbol, CWidgetBase);

void CCheckBoxSymbol::SetValue(bool value)
{
    m_value = value;
    Refresh();
}

// Flips its own value on a click, unlike CButtonToggle, which leaves that to its owner.
bool CCheckBoxSymbol::ClickAction()
{
    m_value = !m_value;
    Refresh();
    return true;
}

void CCheckBoxSymbol::Draw(wxDC& dc, int width, int height, const ColourSet& colours)
{
    const int W = static_cast<int>(width - GetScale());
    const int H = static_cast<int>(height - GetScale());
    dc.SetBrush(wxBrush(colours[2], wxBRUSHSTYLE_SOLID));
    dc.SetPen(wxPen(colours[1], 1, wxPENSTYLE_SOLID));
    // W serves for both sides, which keeps the box square whatever the height.
    dc.DrawRoundedRectangle(1, 1, W, W, GetCornerRadius());
    if (m_symbol != SYMBOL_BAR)
        return;
    // The bar is bright only when the box is both on and enabled, so a disabled box looks dim
    // whatever its value.
    const wxColour bar = (IsEnabled() && m_value) ? colours[3] : ScaleColourDarker(colours[3], 0.6f);
    wxPen pen(bar, 3, wxPENSTYLE_SOLID);
    pen.SetCap(wxCAP_ROUND);
    dc.SetPen(pen);
    // The gap above the bar: H = 24 gives 50 / 7 = 7, so the bar runs from y = 7 to 18, and the
    // round cap adds a little at each end.
    const int e = (2 * H + 2) / 7;
    dc.DrawLine(W / 2 + 1, e, W / 2 + 1, H - e + 1);
}
