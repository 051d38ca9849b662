// The usage bar and circle.
#include "kestor/filemanagerview/usage_widgets.h"

#include <wx/dcbuffer.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Kestor::FileManager::View {

// Turns three percentages into a small drawing, either a bar or a circle. SetValues stores the
// shares and requests a repaint; the paint handlers of the bar and the circle then call Draw on an
// off-screen buffer with the client size. Draw reads the stored shares and gets its geometry from
// static functions that need no window, so the arithmetic can be checked apart from the painting.
// Shares that are not finite are filtered out before they reach an integer.
wxIMPLEMENT_DYNAMIC_CLASS(CUsageBase, wxPanel);

wxBEGIN_EVENT_TABLE(CUsageBase, wxPanel)
    EVT_PAINT(CUsageBase::Paint)
wxEND_EVENT_TABLE()

namespace {

// A share as the drawing uses it: values that are not numbers count as 0,
// so no conversion to an integer sees them.
double Finite(double share)
{
    return std::isfinite(share) ? share : 0.0;
}

// The whole part of a value, held inside what an int takes.
int WholeInt(double value)
{
    if (!std::isfinite(value))
        return 0;
    // Converting a double outside the range of int is undefined behaviour, so the value is clamped
    // while it is still a double, which represents both limits exactly.
    return static_cast<int>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

std::uint32_t WholeU32(double value)
{
    if (!std::isfinite(value) || value <= 0)
        return 0;
    return static_cast<std::uint32_t>(std::min(std::trunc(value), 4294967295.0));
}

} // namespace

CUsageBase::CUsageBase(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : wxPanel(parent, id, position, size, style, "panel")
{
    // wxBufferedPaintDC needs this style. It also means the background is not erased beforehand,
    // so each Draw fills the whole area first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
}

void CUsageBase::SetValues(double freeShare, double deletedShare, double usedShare)
{
    m_freeShare = freeShare;
    m_deletedShare = deletedShare;
    m_usedShare = usedShare;
    // A widget made without a window has no handle; it keeps the shares but requests no repaint.
    if (GetHandle())
        Refresh(false);
}

void CUsageBase::Draw(wxDC&, const wxSize&) {}

void CUsageBase::Paint(wxPaintEvent&)
{
    // Creating the paint DC is needed even with nothing to draw, because it marks the damaged
    // region as handled; without it Windows keeps sending paint events.
    wxPaintDC dc(this);
}

// ---- bar --------------------------------------------------------------------------

CUsageBar::CUsageBar(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : CUsageBase(parent, id, position, size, style)
{
}

int CUsageBar::UsedWidth(double usedShare, int width)
{
    if (!std::isfinite(usedShare))
        return 0;
    // Fractions are cut off: 33.3 percent of 50 pixels is 16.65, giving 16.
    return WholeInt(width * usedShare / 100.0);
}

int CUsageBar::AvailableWidth(double freeShare, double deletedShare, int width)
{
    const double available = deletedShare + freeShare;
    if (!std::isfinite(available))
        return 0;
    return WholeInt(available * width / 100.0);
}

void CUsageBar::Draw(wxDC& dc, const wxSize& size)
{
    const int w = size.x;
    const int h = size.y;
    const int used = UsedWidth(GetUsedShare(), w);
    const int available = AvailableWidth(GetFreeShare(), GetDeletedShare(), w);
    const wxColour background = GetParent() ? GetParent()->GetBackgroundColour() : GetBackgroundColour();
    dc.SetPen(wxPen(background));
    dc.SetBrush(wxBrush(background));
    dc.DrawRectangle(0, 0, w, h);
    int x = 0;
    if (used > 0) {
        const wxColour red(224, 116, 116);
        dc.SetPen(wxPen(red));
        dc.SetBrush(wxBrush(red));
        dc.DrawRectangle(0, 0, used, h);
        // A used part one pixel wide moves the border line to column 2, clear of the frame's left
        // edge at column 0.
        x = used == 1 ? 2 : used;
    }
    if (available > 0) {
        const wxColour green(116, 224, 116);
        dc.SetPen(wxPen(green));
        dc.SetBrush(wxBrush(green));
        // The available width only decides whether this part is drawn. The rectangle runs past the
        // right edge and is clipped, so pixels lost to rounding leave no gap.
        dc.DrawRectangle(x, 0, w, h);
        dc.SetPen(wxPen(wxColour(0, 0, 0)));
        dc.DrawLine(x, 0, x, h);
    }
    // The frame comes last because the coloured parts cover the edges; with nothing used, it also
    // paints over the black line at column 0.
    dc.SetPen(wxPen(wxColour(30, 30, 30)));
    dc.DrawLine(0, 0, w, 0);
    dc.DrawLine(0, h - 1, w, h - 1);
    dc.DrawLine(0, 0, 0, h - 1);
    dc.DrawLine(w - 1, 0, w - 1, h - 1);
}

void CUsageBar::Paint(wxPaintEvent&)
{
    // Composed off-screen and copied in one block, so the parts never flicker.
    wxBufferedPaintDC dc(this);
    Draw(dc, GetClientSize());
}

// ---- circle -----------------------------------------------------------------------

CUsageCircle::CUsageCircle(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                           long style)
    : CUsageBase(parent, id, position, size, style)
{
    // Only the older desktops of another system drew dialogs in beige; here
    // the circle stands on its panel's own colour.
    m_oldWindows = false;
}

double CUsageCircle::AvailableAngle(double freeShare, double deletedShare, double usedShare)
{
    // Nothing but the empty disc when every share is 0 (or none is a number).
    if (Finite(freeShare) == 0.0 && Finite(deletedShare) == 0.0 && Finite(usedShare) == 0.0)
        return -1.0;
    // Free and deleted are added before the fraction is cut, so 0.6 and 0.6 count as 1, not 0.
    const std::uint32_t f = WholeU32(Finite(freeShare) + Finite(deletedShare));
    const std::uint32_t u = WholeU32(Finite(usedShare));
    const std::uint32_t sum = f + u;
    // Shares that are all below one percent can truncate to 0, which would make the division below
    // 0 by 0.
    if (sum == 0)
        return -1.0;
    // With 25 free, 5 deleted and 70 used, this is 30 / 100 * 360 = 108 degrees.
    return static_cast<double>(f) / static_cast<double>(sum) * 360.0;
}

void CUsageCircle::Draw(wxDC& dc, const wxSize& size)
{
    const int w = size.x;
    const int h = size.y;
    const wxColour background =
        m_oldWindows ? wxColour(244, 243, 238)
                     : (GetParent() ? GetParent()->GetBackgroundColour() : wxColour(255, 255, 255));
    const wxColour edge(204, 204, 204);
    dc.SetPen(wxPen(background));
    dc.SetBrush(wxBrush(background));
    dc.DrawRectangle(0, 0, w, h);
    // In a 20 by 20 area the radius is 9, so the disc fills an 18-pixel box at (1, 1), the same
    // box the arcs use.
    const int m = w / 2 - 1;
    dc.SetPen(wxPen(edge));
    dc.SetBrush(wxBrush(wxColour(192, 192, 192)));
    dc.DrawEllipse(1, h / 2 - m, 2 * m, 2 * m);
    const double angle = AvailableAngle(GetFreeShare(), GetDeletedShare(), GetUsedShare());
    if (angle < 0)
        return;
    dc.SetPen(wxPen(edge));
    dc.SetBrush(wxBrush(background));
    // wxDC draws a complete ellipse when both arc angles are equal, so an empty sector must be
    // skipped; the same holds for the used sector at 360.
    if (angle > 0)
        dc.DrawEllipticArc(1, 1, w - 2, w - 2, 90, 90 + angle);
    if (angle < 360) {
        dc.SetBrush(wxBrush(edge));
        // 450 is 12 o'clock after a full turn. For 108 degrees, the available sector spans 90 to
        // 198 and the used one 198 to 450.
        dc.DrawEllipticArc(1, 1, w - 2, w - 2, 90 + angle, 450);
    }
}

void CUsageCircle::Paint(wxPaintEvent&)
{
    wxBufferedPaintDC buffered(this);
    // Declared after the buffer, so it is destroyed first and its drawing is complete before the
    // buffer is copied to the window.
    wxGCDC dc(buffered);
    Draw(dc, GetClientSize());
}

} // namespace Kestor::FileManager::View
