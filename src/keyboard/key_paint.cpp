// The painting of a keyboard picture (CKeyGeometry::Paint and its parts).
#include "keyboard/key_geometry.h"

#include <algorithm>
#include <map>

#include <wx/dc.h>

#include "widgets/gui_style.h"

namespace Kbd {

namespace {

const wxColour& Role(int role)
{
    return CGuiStyle::GetColour(role);
}

// Returned by value, so callers can change the size without touching the style's own font. With no
// style object, slots from 2 up fall back to the normal font and lower slots to the small one.
wxFont StyleFont(int slot)
{
    if (const CGuiStyle* style = CGuiStyle::Get())
        return style->GetFont(slot);
    return slot >= 2 ? *wxNORMAL_FONT : *wxSMALL_FONT;
}

// A height of zero or less leaves the style's own size in place; the width of 0 lets the platform
// pick the matching character width.
wxFont FontOfPixelHeight(int slot, int pixels)
{
    wxFont font = StyleFont(slot);
    if (pixels > 0)
        font.SetPixelSize(wxSize(0, pixels));
    return font;
}

// The text centred in the rectangle; extent: the text's size in the DC's
// font (measured here when not given).
void DrawCentredText(wxDC& dc, const wxString& text, const wxRect& rect, wxSize extent = wxDefaultSize)
{
    if (extent == wxDefaultSize)
        extent = dc.GetTextExtent(text);
    // A text larger than the rectangle is not cut: it sticks out evenly on both sides, so a width
    // of 50 in a rectangle of 40 starts 5 pixels left of it.
    dc.DrawText(text, rect.x + (rect.width - extent.x) / 2, rect.y + (rect.height - extent.y) / 2);
}

// A plus or a minus sign of the drag badge at (x, y): the outer bars in the
// badge colour, the inner ones in white.
void DrawSign(wxDC& dc, int x, int y, double s, bool plus)
{
    // Half lengths and half thicknesses; each bar measures twice that plus one, which keeps it
    // centred on (x, y). At s = 1 the outer bar is 9 by 3 and the inner 7 by 1; at s = 2 they are
    // 17 by 7 and 13 by 3.
    const int four = static_cast<int>(4 * s), three = static_cast<int>(3 * s);
    const int thick = static_cast<int>(2 * s - 1), thin = static_cast<int>(s - 1);
    const double radius = s;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(Role(35)));
    dc.DrawRoundedRectangle(x - four, y - thick, 2 * four + 1, 2 * thick + 1, radius);
    if (plus)
        dc.DrawRoundedRectangle(x - thick, y - four, 2 * thick + 1, 2 * four + 1, radius);
    // White starts only after both outer bars are down; otherwise the upright outer bar would
    // cover the middle of the level white one.
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRoundedRectangle(x - three, y - thin, 2 * three + 1, 2 * thin + 1, radius);
    if (plus)
        dc.DrawRoundedRectangle(x - thin, y - three, 2 * thin + 1, 2 * three + 1, radius);
}

} // namespace

CKeyGeometry::SPaintInputs CKeyGeometry::GetPaintInputs(int width, int height, const CVisualState& state,
                                                         double scale) const
{
    // The values must stand in the order in which SPaintInputs declares its members. The layout is
    // copied although the geometry only refers to it, so a later change in the engine shows up as
    // a difference between two snapshots.
    return SPaintInputs{wxSize(width, height),
                        scale,
                        m_applied,
                        m_metrics,
                        m_layout,
                        m_points,
                        m_markerRadius,
                        m_bandTotal,
                        m_feedback,
                        state};
}

// Paints back to front on one DC: background, white keys, black keys, zone outlines, zone band,
// sample blocks, drag badge, rubber band. Later layers cover earlier ones, so the order is part of
// the picture.
void CKeyGeometry::Paint(wxDC& dc, int width, int height, const CVisualState& state, double scale)
{
    m_panelSize = wxSize(width, height);
    dc.SetPen(wxPen(Role(7)));
    dc.SetBrush(wxBrush(Role(7)));
    dc.DrawRectangle(0, 0, width, height);
    // Until SetMetrics has run, all key points are still zero, so the panel shows only its
    // background.
    if (!m_applied)
        return;
    // Outline width in whole pixels, never below 1: a scale of 1.5 gives 1 and a scale of 2 gives
    // 2.
    const int u = std::max(1, static_cast<int>(scale));
    const int a = m_metrics.whiteKeyWidth;

    // The fonts of the octave names and of the root markers' counts, made
    // once per paint.
    const wxFont octaveFont = FontOfPixelHeight(1, m_metrics.fontSize);
    wxFont markerFont = StyleFont(1);
    const int ownHeight = markerFont.GetPixelSize().y;
    // The count font may shrink to the metrics' size but not grow: own height 12 with font size 10
    // gives 10, own height 8 stays 8. If the font reports no pixel height, the metrics' size is
    // used.
    markerFont.SetPixelSize(wxSize(0, ownHeight > 0 ? std::min(ownHeight, m_metrics.fontSize) : m_metrics.fontSize));

    // The sizes of the markers' counts in their font, each measured once
    // (a paint of a full keyboard measured the same "1" 88 times).
    std::map<int, wxSize> countSizes;

    // White keys, each C with its octave name; then the black keys over them.
    for (int key = m_layout.lowestKey; key <= m_layout.highestKey; ++key) {
        if (!m_layout.IsInRange(key) || m_layout.IsBlack(key))
            continue;
        PaintKey(dc, key, state, u, markerFont, countSizes);
        // Multiples of 12 are the Cs, and key 60 is named C4 (60 / 12 - 1).
        if (key % 12 == 0) {
            dc.SetFont(octaveFont);
            dc.SetTextForeground(Role(33));
            const wxString name = wxString::Format("C%d", key / 12 - 1);
            wxCoord tw = 0, th = 0;
            dc.GetTextExtent(name, &tw, &th);
            const KeyPoints& k = m_points[key];
            // The name ends 4 pixels above the key's bottom. With a key width of 14 its middle
            // lies 6 pixels from the key's left side, so a name 10 wide starts 1 pixel in.
            dc.DrawText(name, k[3].x + a / 2 - 1 - tw / 2, k[3].y - 4 - th);
        }
    }
    for (int key = m_layout.lowestKey; key <= m_layout.highestKey; ++key)
        if (m_layout.IsInRange(key) && m_layout.IsBlack(key))
            PaintKey(dc, key, state, u, markerFont, countSizes);

    PaintZoneOutlines(dc, state);
    PaintZoneBand(dc, state);
    PaintBlocks(dc, state);
    PaintBadge(dc, height, scale);
    if (m_feedback.rubberBandShown) {
        // Without a transparent brush the rubber band would fill its rectangle and hide the keys
        // beneath it.
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(*wxWHITE, 1, wxPENSTYLE_SHORT_DASH));
        dc.DrawRoundedRectangle(m_feedback.rubberBand, 3 * scale);
    }
}

// Draws the key's whole bounding box, then its root marker if it has one. A white key's box
// includes the parts its black neighbours occupy, so the black keys have to be painted afterwards.
void CKeyGeometry::PaintKey(wxDC& dc, int key, const CVisualState& state, int u, const wxFont& markerFont,
                            std::map<int, wxSize>& countSizes) const
{
    const SKeyPaint& paint = state.GetKeyPaint(key);
    const KeyPoints& k = m_points[key];
    wxColour colour = paint.fill.GetColour();
    // Sounding wins over highlighted and playing: such a key gets darker even under the mouse. Of
    // the brightened keys, the focus key gets the stronger factor.
    if (state.IsSounding(key))
        colour = ScaleColourDarker(colour, 0.8f);
    else if (key == m_feedback.highlightedKey || state.IsPlaying(key))
        colour = ScaleColourBrighter(colour, key == state.GetFocusKey() ? 1.3f : 1.2f);
    const wxPen pen(paint.outline.GetColour(), u, wxPENSTYLE_SOLID);
    const wxRect box(k[3].x, k[0].y, k[4].x - k[3].x, k[4].y - k[0].y);
    dc.SetPen(pen);
    dc.SetBrush(wxBrush(colour));
    dc.DrawRoundedRectangle(box, u + 1);
    // A patterned fill takes two passes, since a hatch draws only its lines: the box is first
    // filled with the key's colour, then the pattern goes over it.
    if (paint.fill.GetStyle() != wxBRUSHSTYLE_SOLID) {
        dc.SetBrush(wxBrush(Role(29), paint.fill.GetStyle()));
        dc.DrawRoundedRectangle(box, u + 1);
    }
    // Square top corners.
    const int left = box.x + (key == m_layout.lowestKey ? u : 0);
    // At the two ends of the keyboard the line stops u pixels short, leaving the outer corner
    // rounded; everywhere else it runs the full width and squares the corners.
    const int right = box.x + box.width - (key == m_layout.highestKey ? u : 0);
    dc.DrawLine(left, box.y, right, box.y);

    if (!paint.hasRootMarker)
        return;
    const SKeyState& s = state.GetKeyState(key);
    const int r = m_markerRadius;
    const wxPoint& c = k[kCentre];
    dc.SetPen(paint.markerPen);
    dc.SetBrush(paint.markerBrush);
    dc.DrawRoundedRectangle(c.x - r, c.y - r, 2 * r + 1, 2 * r + 1, 3);
    // One marker serves both kinds of zone: the playing zone's count and selection are shown when
    // the key is its root and lies in it, otherwise those of the inactive zone.
    const bool playable = s.isRoot && s.inZone;
    const int count = playable ? s.strokeCount : s.inactiveStrokeCount;
    const bool selected = playable ? s.inSelectedZone : s.inactiveSelected;
    dc.SetFont(markerFont);
    dc.SetTextForeground(Role(selected ? 33 : 28));
    // Evens out the marker size: for radii 4 to 9, r + c2 - 2 comes to 5, so the count's lower
    // edge stays 5 pixels below the centre. At r = 5, c2 is 2; at r = 9 it is -2.
    const int c2 = (r < 9) + (r < 8) + (r < 6) - (r > 6) - (r > 4);
    const int c1 = ((r <= 6 && count == 2) || (r < 5 && count == 3)) ? 1 : 0;
    const wxString text = wxString::Format("%d", count);
    // Inserts an empty size only for a count not met before in this paint, and then measures it.
    // The marker font must already be set in the DC, because the cached sizes hold for that font
    // alone.
    const auto [size, fresh] = countSizes.try_emplace(count);
    if (fresh)
        size->second = dc.GetTextExtent(text);
    const wxSize& extent = size->second;
    dc.DrawText(text, c.x + c1 - extent.x / 2, c.y + r + c2 - 2 - extent.y);
}

// Draws with the pen the caller has set. PaintZoneOutlines uses it for both sides of a zone, as
// the left edge of the key above the zone is also the zone's right border.
void CKeyGeometry::PaintLeftEdge(wxDC& dc, int key) const
{
    const KeyPoints& k = m_points[key];
    if (m_layout.IsBlack(key)) {
        // Down the black key, along its bottom and down the next white key.
        const int next = key + 1;
        // A black key at the upper end of the keyboard has no next key to follow, so its own right
        // side and bottom stand in.
        const int nextX = m_layout.IsInRange(next) ? m_points[next][2].x : k[4].x;
        const int nextBottom = m_layout.IsInRange(next) ? m_points[next][3].y - 1 : k[3].y - 1;
        const wxPoint path[] = {k[0], wxPoint(k[0].x, k[3].y - 1), wxPoint(nextX, k[3].y - 1),
                                wxPoint(nextX, nextBottom)};
        dc.DrawLines(4, path);
    } else if (k[1].x != k[2].x) {
        // Around the black neighbour on the left.
        const wxPoint path[] = {wxPoint(k[0].x - 1, k[0].y), wxPoint(k[0].x - 1, k[1].y - 1),
                                wxPoint(k[2].x, k[1].y - 1), wxPoint(k[2].x, k[3].y - 1)};
        dc.DrawLines(4, path);
    } else {
        // Points 1 and 2 share an x here, so no black key cuts into the left side and one straight
        // line is enough.
        dc.DrawLine(k[0].x, k[0].y, k[0].x, k[3].y - 1);
    }
}

void CKeyGeometry::PaintZoneOutlines(wxDC& dc, const CVisualState& state) const
{
    dc.SetPen(wxPen(Role(14), 1));
    for (const SZoneLabel& label : state.GetZoneLabels()) {
        int lower = label.bottomKey, upper = label.topKey;
        // Cuts lower and upper in place, so the key indices used below lie on the keyboard; a
        // label wholly outside it draws nothing.
        if (!ClipToKeyboard(lower, upper))
            continue;
        PaintLeftEdge(dc, lower);
        for (int key = lower; key <= upper; ++key)
            if (!m_layout.IsBlack(key)) {
                const KeyPoints& k = m_points[key];
                dc.DrawLine(k[3].x, k[3].y - kInset, k[4].x, k[4].y - kInset);
            }
        // The right border is the next key's left edge, with its step around a black key. The
        // topmost key has no neighbour, so its own right side is drawn, one pixel inside.
        if (upper < m_layout.highestKey) {
            PaintLeftEdge(dc, upper + 1);
        } else {
            const KeyPoints& k = m_points[upper];
            dc.DrawLine(k[7].x - kInset, k[7].y - kInset, k[4].x - kInset, k[4].y - kInset);
        }
    }
}

// x is the zone's side and y the top of the band. The handle is a square of the band's height that
// lies outside the zone: the lower one is moved left by its width, the upper one starts at x.
void CKeyGeometry::PaintBorderHandle(wxDC& dc, int x, int y, int side) const
{
    const int g = m_bandTotal;
    if (side == kLowerBorder)
        x -= g;
    const wxColour fill =
        m_feedback.borderHighlight == side ? ScaleColourBrighter(Role(28), 1.2f) : wxColour(Role(28));
    dc.SetPen(wxPen(Role(29)));
    dc.SetBrush(wxBrush(fill));
    dc.DrawRoundedRectangle(x, y, g, g, 4);
    // The corners next to the zone are square.
    const int squareX = side == kLowerBorder ? x + g - kInset - 4 : x + kInset;
    // The brush still holds the fill, so two 4 by 4 squares cover the rounding of radius 4; the
    // inset of one pixel spares the outline.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(squareX, y + kInset, 4, 4);
    dc.DrawRectangle(squareX, y + g - kInset - 4, 4, 4);
    // A chevron pointing away from the zone.
    dc.SetPen(wxPen(Role(30), 2));
    // With g = 18 the upper handle's chevron runs (6, 6), (12, 9), (6, 12), its tip to the right;
    // the lower one swaps 6 and 12 in x.
    const int near = g / 3, far = 2 * g / 3;
    const int xa = side == kUpperBorder ? near : far;
    const int xb = side == kUpperBorder ? far : near;
    const wxPoint chevron[] = {wxPoint(x + xa, y + g / 3), wxPoint(x + xb, y + g / 2), wxPoint(x + xa, y + 2 * g / 3)};
    dc.DrawLines(3, chevron);
}

void CKeyGeometry::PaintZoneBand(wxDC& dc, const CVisualState& state) const
{
    const std::vector<SZoneLabel>& labels = state.GetZoneLabels();
    const wxRect whole = GetZoneRect(m_layout.lowestKey, m_layout.highestKey);
    dc.SetPen(wxPen(Role(34)));
    dc.SetBrush(wxBrush(Role(23)));
    dc.DrawRectangle(whole);
    if (labels.empty()) {
        dc.SetFont(StyleFont(1));
        dc.SetTextForeground(ScaleColourDarker(Role(24), 0.9f));
        DrawCentredText(dc, "Drag Audio Files to Keys for Direct Import", whole);
    }
    // Counts the selected zones of both lists, playing and inactive. The total decides below
    // whether the focused zone gets handles and whether its neighbours leave room for them.
    int selected = 0;
    for (const SZoneLabel& label : labels)
        selected += state.GetKeyState(label.rootKey).inSelectedZone;
    for (const SZoneLabel& label : state.GetInactiveLabels())
        selected += state.GetKeyState(label.rootKey).inactiveSelected;
    const int g = m_bandTotal;
    const SZoneLabel* focused = FocusedLabel(state);
    // Compares addresses, so FocusedLabel has to point into this same vector. The bound comes
    // first and lets the loop ask about i + 1 at the last label.
    auto isFocused = [&](size_t i) { return i < labels.size() && &labels[i] == focused; };
    for (size_t i = 0; i < labels.size(); ++i) {
        const SZoneLabel& label = labels[i];
        const wxRect r = GetZoneRect(label.bottomKey, label.topKey);
        if (r.width <= 0)
            continue;
        wxColour fill = state.GetKeyPaint(label.rootKey).labelColour;
        // Any key of the zone's range can be the hover key; the whole bar brightens.
        if (m_feedback.hoverZoneKey >= label.bottomKey && m_feedback.hoverZoneKey <= label.topKey)
            fill = ScaleColourBrighter(fill, 1.2f);
        dc.SetPen(wxPen(Role(34)));
        dc.SetBrush(wxBrush(fill));
        dc.DrawRectangle(r);

        // Keep room for the handles of a focused neighbour.
        int keepLeft = 0, keepRight = 0;
        // Neighbours are taken by their place in the list, which relies on the labels being in key
        // order. With two or more zones selected no handles appear, so names may use the full bar.
        if (selected < 2) {
            if (i > 0 && isFocused(i - 1))
                keepLeft = g;
            if (isFocused(i + 1))
                keepRight = g;
        }
        dc.SetFont(StyleFont(r.height < 20 ? 1 : 2));
        dc.SetTextForeground(Role(33));
        const wxSize extent = dc.GetTextExtent(label.name);
        const int tw = extent.x;
        // A name that does not fit is left out, not shortened. A bar 60 wide with 18 kept on one
        // side has room for 40.
        if (tw > r.width - 2 * kInset - keepLeft - keepRight)
            continue;
        wxRect area = r;
        const int centredLeft = r.x + (r.width - tw) / 2;
        // The name is centred in the whole bar unless that would run under a handle. In a bar 60
        // wide with 18 kept at the left, a name 30 wide would start at 15, so it is centred in the
        // remaining 42 and starts at 24.
        if (centredLeft < r.x + keepLeft || centredLeft + tw > r.GetRight() + 1 - keepRight)
            area = wxRect(r.x + keepLeft, r.y, r.width - keepLeft - keepRight, r.height);
        DrawCentredText(dc, label.name, area, extent);
    }
    // Drawn after all the bars, since the handles lie over the neighbouring zones and would
    // otherwise be covered by a later bar.
    if (focused && selected == 1) {
        const wxRect r = GetZoneRect(focused->bottomKey, focused->topKey);
        if (r.width > 0) {
            PaintBorderHandle(dc, r.x, r.y, kLowerBorder);
            PaintBorderHandle(dc, r.GetRight() + 1, r.y, kUpperBorder);
        }
    }
}

void CKeyGeometry::PaintBlocks(wxDC& dc, const CVisualState& state) const
{
    bool inactive = false;
    const SZoneLabel* label = GetBlockLabel(state, &inactive);
    if (!label)
        return;
    std::vector<wxRect> rects;
    // The rectangles come back in the order of the label's blocks, so one index serves both, as
    // well as the hover block and the caption's number.
    LayoutBlocks(*label, rects);
    for (size_t i = 0; i < rects.size(); ++i) {
        const wxRect& r = rects[i];
        const int flags = label->blocks[i].flags;
        const bool hovered = static_cast<int>(i) == m_feedback.hoverBlock;
        const bool pressed = hovered && m_feedback.blockPressed;
        wxColour fill;
        int text;
        // Focused takes precedence over selected when a block has both flags.
        if (flags & (kBlockFocused | kBlockSelected)) {
            fill = Role(flags & kBlockFocused ? 10 : 11);
            if (hovered)
                fill = ScaleColourBrighter(fill, 1.2f);
            text = 65;
        } else {
            fill = Role(hovered ? 54 : 50);
            text = hovered ? 57 : 53;
        }
        dc.SetPen(wxPen(fill, 1));
        dc.SetBrush(wxBrush(fill));
        dc.DrawRoundedRectangle(wxRect(r).Deflate(1), 2);
        // The indicator's radius: a block 20 high gives 5, so the dot is 10 wide and starts 15
        // from the right side, leaving 5 free beside it.
        const int h = r.height / 3 - 1;
        // The caption keeps clear of the indicator: a smaller font where the
        // style's is too wide for the block.
        wxFont font = StyleFont(r.height > 19 ? 2 : 1);
        dc.SetFont(font);
        dc.SetTextForeground(Role(text));
        const wxString caption = wxString::Format("Sample %d", static_cast<int>(i) + 1);
        const int room = r.width - 3 * h - 4 - 2;
        wxCoord tw = 0, th = 0;
        dc.GetTextExtent(caption, &tw, &th);
        // Scales the font by the ratio of room to width, but not below 6 pixels: a caption 70 wide
        // and 14 high with room for 59 gets height 11. It is measured again because the vertical
        // centring needs the new height.
        if (tw > room && tw > 0 && room > 0) {
            font.SetPixelSize(wxSize(0, std::max(6, th * room / tw)));
            dc.SetFont(font);
            dc.GetTextExtent(caption, &tw, &th);
        }
        dc.DrawText(caption, r.x + 4, r.y + (r.height - th) / 2);
        wxColour dot;
        // A block of an inactive label shows its dot as off even when its enabled flag is set.
        if ((flags & kBlockEnabled) && !inactive)
            dot = pressed ? ScaleColourBrighter(Role(28), 1.2f) : wxColour(Role(28));
        else
            dot = Role(pressed ? 51 : 7);
        dc.SetPen(wxPen(Role(7), 3));
        dc.SetBrush(wxBrush(dot));
        dc.DrawEllipse(r.x + r.width - 3 * h, r.y + r.height / 2 - h, 2 * h, 2 * h);
    }
}

// Kind 1 is a plus, kind 2 a plus and a minus with a slash between them; other kinds draw nothing.
void CKeyGeometry::PaintBadge(wxDC& dc, int height, double s) const
{
    if (m_feedback.badgeKind != 1 && m_feedback.badgeKind != 2)
        return;
    // The room kept above and below the plus's centre: 4 at a scale of 1, 9 at a scale of 2.
    const int k = static_cast<int>(2 * (2 * s - 1) + s + 1);
    const int x = m_feedback.badgePoint.x + static_cast<int>(12 * s);
    int y = m_feedback.badgePoint.y - static_cast<int>(2 * s);
    // Pushes the badge down so the top of the plus stays in the panel. The lower limits are
    // applied after this and win in a panel too low for both.
    if (y < k)
        y = k;
    if (m_feedback.badgeKind == 1) {
        y = std::min(y, height - k - 1);
        DrawSign(dc, x, y, s, true);
        return;
    }
    // Leaves room for the minus, which sits 12 units lower. At a scale of 1 and a height of 100, y
    // is at most 86, which puts the minus at 98 and its last row at 99.
    y = std::min(y, height - k - static_cast<int>(2 * 5 * s));
    DrawSign(dc, x, y, s, true);
    dc.SetPen(*wxMEDIUM_GREY_PEN);
    dc.DrawLine(x + static_cast<int>(3 * s), y + static_cast<int>(9 * s), x + static_cast<int>(10 * s),
                y + static_cast<int>(2 * s));
    DrawSign(dc, x + static_cast<int>(12 * s), y + static_cast<int>(12 * s), s, false);
}

} // namespace Kbd
