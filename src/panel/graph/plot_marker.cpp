/*
 * Keeps a marker as a pair of sample positions with three parts, a left edge, a region and a right
 * edge, and draws, hit-tests and drags those parts. SetUpKind turns the kind into pens, labels and
 * cursors; Update then converts the positions to pixels through the host, and drawing and hit
 * testing read those stored pixels. Drawing also records the flag and strip rectangles that
 * HitPart compares with the mouse, so the order is update, draw, hit test. A drag runs from the
 * part to its owner, which applies the limits and updates itself. One hovered part is shared by
 * all markers.
 */
#include "panel/graph/plot_marker.h"

#include "panel/graph/plot_text.h"

#include "widgets/gui_style.h"
#include "widgets/text_extents.h"

#include <wx/dc.h>
#include <wx/dcmemory.h>

#include <algorithm>
#include <cstdlib>

namespace Plot {

namespace {

// Not owned. It has to agree with the part's hovered flag and its owner's m_hasHoveredPart, so
// change it through SetHoveredPart.
CMarkerPart* g_hoveredPart = nullptr;

const wxColour kLight(213, 225, 233);
// The numbered colours are the base colour times that percentage, cut to whole numbers: 213, 225,
// 233 at 60% gives 127, 135, 139. They are literals, so changing kLight or Colour::kFrame does not
// move them.
const wxColour kLight60(127, 135, 139);
const wxColour kLight80(170, 180, 186);
const wxColour kFrame60(56, 61, 64);
const wxColour kFrame80(75, 81, 85);

wxFont MarkerFont()
{
    if (CGuiStyle* style = CGuiStyle::Get())
        return style->GetFont(1);
    return *wxSMALL_FONT;
}

wxSize MeasureText(const wxFont& font, const wxString& text)
{
    if (text.empty())
        return wxSize(0, 0);
    // The measuring step selects a 1x1 bitmap because a memory DC needs one before it can measure
    // text; nothing is drawn into it.
    return CachedTextExtent(font, text, typeid(wxMemoryDC), 1.0, [&] {
        wxBitmap bitmap(1, 1);
        wxMemoryDC dc(bitmap);
        dc.SetFont(font);
        wxCoord w = 0;
        wxCoord h = 0;
        dc.GetTextExtent(text, &w, &h);
        return wxSize(w, h);
    });
}

wxColour Brighter(const wxColour& colour, float factor)
{
    return ScaleColourBrighter(colour, factor);
}

void SetPart(CMarkerPart& part, const wxPen& pen, const wxColour& brush)
{
    part.enabled = true;
    part.pen = pen;
    part.brush = wxBrush(brush);
}

// Being draggable is not enough for a drag: HitPart also wants the part enabled, so SetPart or the
// enabled flag has to go with this.
void SetDraggable(CMarkerPart& part, int hover, int drag)
{
    part.draggable = true;
    part.hoverCursor = hover;
    part.dragCursor = drag;
}

} // namespace

// Not the opposite of HasSpan: MARKER_CURSOR is listed here, yet HasSpan is true for it because
// its region part is enabled.
bool IsSinglePositionKind(int kind)
{
    return kind == MARKER_CURSOR || kind == MARKER_START || kind == MARKER_SECOND_START || kind == MARKER_STOP ||
           kind == MARKER_START_FLAG;
}

int CMarkerPart::GetPixel() const
{
    switch (index) {
    case LEFT:
        return owner->GetLeftPixel();
    case RIGHT:
        return owner->GetRightPixel();
    default:
        // Added in 64 bits, since two far-away pixels could overflow an int. Edges at 100 and 201
        // give 150.
        return static_cast<int>((static_cast<int64_t>(owner->GetLeftPixel()) + owner->GetRightPixel()) / 2);
    }
}

// Unscaled units, which HitPart multiplies by the display scale. The 30 here and the 10 in
// FlagHeight repeat the sizes DrawEdge uses for shapes 1 and 2, so they must change together.
int CMarkerPart::FlagWidth() const
{
    switch (flagShape) {
    case 1:
    case 2:
        return 30;
    case 3:
        return flagSize.x;
    default:
        return 0;
    }
}

int CMarkerPart::FlagHeight() const
{
    switch (flagShape) {
    case 1:
    case 2:
        return 10;
    case 3:
        return flagSize.y;
    default:
        return 0;
    }
}

// The part's index doubles as the drag mode of MovePart.
void CMarkerPart::DragPart(int x)
{
    owner->MovePart(x, index);
}

CMarker::CMarker(int kind, IHost* host, int first, int second)
    : m_kind(kind), m_host(host), m_first(first), m_second(second)
{
    const wxFont font = MarkerFont();
    for (int i = 0; i < 3; ++i) {
        m_parts[i].index = i;
        m_parts[i].owner = this;
        m_parts[i].alignment = i == 0 ? 0 : 2;
        // The font has to be in place before SetUpKind, because SetLabel measures the label with
        // it.
        m_parts[i].font = font;
    }
    SetUpKind();
}

CMarker::CMarker(const CMarker& other)
    : m_kind(other.m_kind),
      m_host(other.m_host),
      m_first(other.m_first),
      m_second(other.m_second),
      m_lower(other.m_lower),
      m_upper(other.m_upper),
      m_visible(other.m_visible),
      m_layer(other.m_layer),
      m_left(other.m_left),
      m_right(other.m_right),
      m_labels(other.m_labels),
      m_labelA(other.m_labelA),
      m_labelB(other.m_labelB),
      m_labelBackground(other.m_labelBackground)
{
    for (int i = 0; i < 3; ++i) {
        // Copying a part also copies its owner pointer, which still names the source marker, so it
        // is set to this one. The copy starts unhovered because the shared hovered part stays with
        // the source.
        m_parts[i] = other.m_parts[i];
        m_parts[i].owner = this;
        m_parts[i].hovered = false;
    }
}

CMarker::~CMarker()
{
    // The shared hovered part must never point into a deleted marker.
    if (g_hoveredPart && g_hoveredPart->owner == this)
        g_hoveredPart = nullptr;
}

CMarkerPart* CMarker::GetHoveredPart()
{
    return g_hoveredPart;
}

void CMarker::SetHoveredPart(CMarkerPart* part)
{
    // The old part is cleared before the new one is set: if both belong to the same marker, or are
    // the same part, the other order would wipe the flags just set. A null part simply ends the
    // hover.
    if (g_hoveredPart) {
        g_hoveredPart->hovered = false;
        g_hoveredPart->owner->m_hasHoveredPart = false;
    }
    g_hoveredPart = part;
    if (part) {
        part->hovered = true;
        part->owner->m_hasHoveredPart = true;
    }
}

// Chooses the look of the parts by kind; a part that is not enabled here is neither drawn nor hit.
// The SetLabel numbers are part, alignment, line style and flag shape.
void CMarker::SetUpKind()
{
    const wxPen none = *wxTRANSPARENT_PEN;
    CMarkerPart& p0 = m_parts[0];
    CMarkerPart& p1 = m_parts[1];
    CMarkerPart& p2 = m_parts[2];
    switch (m_kind) {
    case MARKER_CURSOR:
        SetPart(p1, wxPen(wxColour(0, 240, 0)), wxColour(0, 240, 0));
        // HitPart passes over a region whose rop is not wxCOPY, so the mouse does not pick up the
        // cursor.
        p1.rop = wxINVERT;
        SetLabel(1, 2, 0, 1, "");
        break;
    case MARKER_START:
        SetPart(p0, none, kLight);
        SetLabel(0, 0, 0, 1, "");
        break;
    case MARKER_SECOND_START:
        SetPart(p0, wxPen(wxColour(0, 140, 0)), wxColour(0, 140, 0));
        SetLabel(0, 0, 0, 2, "");
        break;
    case MARKER_STOP:
        SetPart(p2, none, kLight);
        SetLabel(2, 2, 0, 1, "");
        break;
    case MARKER_LOOP:
        SetPart(p1, wxPen(kLight), kLight);
        break;
    case MARKER_LOOP_START_XFADE:
        SetPart(p1, wxPen(kLight60), kLight60);
        SetPart(p0, wxPen(kFrame80), kFrame60);
        // DrawEdge writes text only for flag shape 3, so this label is measured but not painted;
        // shape 4 asks for the dotted line.
        SetLabel(0, 0, 0, 4, "Thin XFade Line");
        break;
    case MARKER_LOOP_END_XFADE:
        SetPart(p0, wxPen(kFrame80), kFrame60);
        SetLabel(0, 0, 0, 4, "Thin XFade Line");
        break;
    case MARKER_START_FLAG:
        SetPart(p0, none, kLight);
        SetLabel(0, 0, 0, 3, "START");
        SetDraggable(p0, 4, 4);
        break;
    case MARKER_START_STOP:
    case MARKER_LOOP_STOP:
        SetPart(p0, none, kLight);
        SetPart(p2, none, kLight);
        SetPart(p1, wxPen(kLight60), kLight60);
        if (m_kind == MARKER_START_STOP)
            SetLabel(0, 0, 0, 3, "START");
        else
            SetLabel(0, 0, 3, 3, "LOOP");
        SetLabel(2, 2, 0, 3, "STOP");
        SetDraggable(p0, 4, 4);
        SetDraggable(p2, 4, 4);
        SetDraggable(p1, 7, 8);
        break;
    case MARKER_FADE_OUT:
        SetPart(p1, wxPen(kLight80), kLight60);
        SetPart(p0, wxPen(kFrame80), kFrame60);
        SetLabel(0, 0, 0, 4, "Thin FadeOut Line");
        break;
    case MARKER_CURVE:
        // Only enabled here; the pen and brush come from SetCurveData.
        p1.enabled = true;
        break;
    case MARKER_SELECTION:
        SetPart(p1, wxPen(Colour::kFrame), Colour::kFrame);
        // The right edge keeps flag shape 0, so DrawEdges skips it, but it can still be found and
        // dragged to resize the selection.
        p2.enabled = true;
        SetLabel(1, 1, 0, 0, "SELECTION");
        SetLabel(2, 0, 0, 0, "");
        SetDraggable(p1, 3, 3);
        SetDraggable(p2, 3, 3);
        break;
    default:
        break;
    }
    switch (m_kind) {
    case MARKER_LOOP:
    case MARKER_LOOP_START_XFADE:
    case MARKER_LOOP_END_XFADE:
    case MARKER_LOOP_STOP:
    case MARKER_FADE_OUT:
    case MARKER_CURVE:
    case MARKER_SELECTION:
        m_layer = 2;
        break;
    default:
        m_layer = 0;
        break;
    }
}

// Styles the region part without enabling it, so the look shows only for a kind that enables its
// region, such as MARKER_CURVE.
void CMarker::SetCurveData(const SCurveMarkerStyle& style, const SCurveMarkerLabels& labels)
{
    m_parts[1].brush = style.brush;
    m_parts[1].pen = style.pen;
    m_labelA = style.labelA;
    m_labelB = style.labelB;
    m_labelBackground = style.labelBackground;
    m_labels = labels;
}

void CMarker::SetLabel(int part, int alignment, int lineStyle, int flagShape, const wxString& text)
{
    CMarkerPart& p = m_parts[part];
    p.alignment = alignment;
    p.lineStyle = lineStyle;
    p.flagShape = flagShape;
    p.label = text;
    p.textExtent = MeasureText(p.font, text);
    // Room for the text plus a border, at least 30 by 10: a 40 by 12 text gives 48 by 16, an empty
    // one 30 by 10. The size is unscaled.
    p.flagSize = wxSize(std::max(p.textExtent.x + 8, 30), std::max(p.textExtent.y + 4, 10));
}

// Must run after the positions or the host's range change, since drawing and hit testing use only
// the results stored here.
void CMarker::Update()
{
    int start = 0;
    int end = 0;
    m_host->GetVisibleRange(start, end);
    const int lo = std::min(m_first, m_second);
    const int hi = std::max(m_first, m_second);
    // The range end counts as inside, its start does not: with 1000 to 2000 in view, a span of
    // 2000 to 3000 passes and one of 500 to 1000 does not.
    m_visible = end >= lo && start < hi;
    // A span wholly off one side still counts as visible if its near edge is enabled. With 0 to
    // 100 in view and a span of 200 to 300, an enabled left edge gives 0 < 200 and 100 <= 300, so
    // it passes; DrawEdges then checks each edge against its own range.
    if (!m_visible && m_first != m_second)
        m_visible = (m_parts[0].enabled && start < m_first && end <= m_second) ||
                    (m_parts[2].enabled && start >= m_first && end > m_second);
    if (!m_visible && m_kind == MARKER_START_FLAG)
        m_visible = end < m_first;
    const int a = m_host->SampleToX(m_first);
    const int b = m_host->SampleToX(m_second);
    // A selection dragged backwards has its second position before the first, so the pixels are
    // ordered here.
    m_left = std::min(a, b);
    m_right = std::max(a, b);
}

// Looks at the enabled edges only, draggable or not, and returns null if there is none closer than
// 99999 pixels. The strict comparison gives a tie to the left edge.
CMarkerPart* CMarker::NearestEdgePart(const SPlotPoint& point)
{
    CMarkerPart* best = nullptr;
    int64_t bestDistance = 99999;
    for (int i : {0, 2}) {
        CMarkerPart& part = m_parts[i];
        if (!part.enabled)
            continue;
        const int64_t distance = std::llabs(static_cast<int64_t>(point.x) - part.GetPixel());
        if (distance < bestDistance) {
            best = &part;
            bestDistance = distance;
        }
    }
    return best;
}

// Finds the part under the mouse among those the filter admits, or null. It relies on rectangles
// left by the last DrawRegion and DrawEdge.
CMarkerPart* CMarker::HitPart(const SPlotPoint& point, int filter, double scale)
{
    auto passes = [filter](const CMarkerPart& part) {
        switch (filter) {
        case CMarkerPart::FILTER_ENABLED:
            return part.enabled;
        case CMarkerPart::FILTER_DRAGGABLE:
            return part.enabled && part.draggable;
        default:
            // Only enabled parts are ever found.
            return part.enabled && !part.draggable;
        }
    };
    const int64_t x = point.x;
    // The region first, then the edges by distance, the left one on a tie.
    CMarkerPart* order[3] = {&m_parts[1], &m_parts[0], &m_parts[2]};
    if (std::llabs(x - m_parts[2].GetPixel()) < std::llabs(x - m_parts[0].GetPixel()))
        std::swap(order[1], order[2]);
    for (CMarkerPart* part : order) {
        if (!passes(*part))
            continue;
        if (part->index == CMarkerPart::REGION) {
            if (part->rop != wxCOPY)
                continue;
            // These kinds have their region in the strip above the channels, so the point must lie
            // in no channel. The list has to match the one in DrawRegion, which records the strip
            // in hitRects.
            const bool strip = m_kind == MARKER_LOOP_START_XFADE || m_kind == MARKER_LOOP_END_XFADE ||
                               m_kind == MARKER_START_STOP || m_kind == MARKER_LOOP_STOP ||
                               m_kind == MARKER_FADE_OUT;
            if (strip) {
                // The five extra pixels on each side keep a very short region easy to grab.
                if (point.channel == -1 && x >= static_cast<int64_t>(m_left) - 5 &&
                    x <= static_cast<int64_t>(m_right) + 5 && part->hitRects[0].Contains(point.x, point.y))
                    return part;
            } else if (point.channel >= 0 && x >= m_left && x <= m_right) {
                return part;
            }
            continue;
        }
        if (point.y < part->flagRect.y)
            continue;
        const int64_t px = part->GetPixel();
        const int64_t k = Scaled(5, scale);
        const int64_t w = Scaled(part->FlagWidth(), scale);
        // Above this line the flag's width counts, below it only the thin line. At scale 1, a flag
        // at y 20 and 16 high gives 20 + 16 + 5 = 41.
        const int64_t zone = Scaled(part->flagRect.y + part->FlagHeight(), scale) + k;
        bool inside;
        if (point.y < zone) {
            // The zone covers the flag on the side it hangs and, for side alignments, a margin of
            // k on the other. With an edge at 100, width 30 and k = 5, alignment 0 takes x 70 to
            // 104, alignment 1 takes 85 to 114 and alignment 2 takes 95 to 129.
            switch (part->alignment) {
            case 0:
                inside = x >= px - w && x < px + k;
                break;
            case 1:
                inside = x >= px - w / 2 && x < px + w / 2;
                break;
            default:
                inside = x >= px - k && x < px + w;
                break;
            }
        } else {
            // With k = 5 this is 7.5 pixels to each side, so an edge at 100 takes x 93 to 107.
            const double d = 1.5 * static_cast<double>(k);
            inside = static_cast<double>(x) >= static_cast<double>(px) - d &&
                     static_cast<double>(x) < static_cast<double>(px) + d;
        }
        if (inside)
            return part;
    }
    return nullptr;
}

// False when exactly one edge is enabled and the region is not, as for MARKER_STOP: such a marker
// is a single position, and MovePart then moves both ends together.
bool CMarker::HasSpan() const
{
    return m_parts[1].enabled || (m_parts[0].enabled && m_parts[2].enabled) ||
           (!m_parts[0].enabled && !m_parts[2].enabled);
}

// Moves one end or the whole span to pixel x, then applies the limits. The work is done in 64 bits
// so that adding a width cannot overflow.
void CMarker::MovePart(int x, int mode)
{
    const int s = m_host->XToSample(x);
    int64_t first = m_first;
    int64_t second = m_second;
    switch (mode) {
    case CMarkerPart::LEFT:
        // With a span, the left edge stops at the second position instead of passing it.
        if (HasSpan())
            first = std::min<int64_t>(s, second);
        else
            first = second = s;
        break;
    case CMarkerPart::REGION: {
        const int64_t width = second - first;
        // x gives the new start, not the point that was grabbed, and the width is kept. For 100 to
        // 300 with an upper limit of 1000, s = 900 gives min(900, 800) = 800, so the end stops at
        // 1000. A span wider than the limits is cut by the checks below.
        first = s < m_lower ? m_lower : std::min<int64_t>(s, m_upper - width);
        second = first + width;
        break;
    }
    default:
        // A selection's end may cross its start, which leaves the positions reversed; Update sorts
        // the pixels.
        if (m_kind == MARKER_SELECTION)
            second = s;
        else if (HasSpan())
            second = std::max<int64_t>(s, first);
        else
            first = second = s;
        break;
    }
    if (first < m_lower)
        first = m_lower;
    // When both ends lie past the limit, the start comes back too, so the marker collapses onto
    // the limit rather than turning around.
    if (second > m_upper && first > m_upper)
        first = m_upper;
    // The limits may have crossed (a caller's choice): the lower one wins.
    second = std::max<int64_t>(std::min<int64_t>(second, m_upper), m_lower);
    m_first = ClampToInt(first);
    m_second = ClampToInt(second);
    Update();
}

void CMarker::SelectPenAndBrush(wxDC& dc, const CMarkerPart& part, float factor) const
{
    // Brightens copies of the pen and brush, so the part's own colours are unchanged when the
    // hover ends. Transparent ones are left alone, as they have no visible colour to lift.
    if (part.hovered && m_hasHoveredPart) {
        wxPen pen = part.pen;
        if (pen.IsOk() && pen.GetStyle() != wxPENSTYLE_TRANSPARENT)
            pen.SetColour(Brighter(pen.GetColour(), factor));
        wxBrush brush = part.brush;
        if (brush.IsOk() && brush.GetStyle() != wxBRUSHSTYLE_TRANSPARENT)
            brush.SetColour(Brighter(brush.GetColour(), factor));
        dc.SetPen(pen);
        dc.SetBrush(brush);
    } else {
        dc.SetPen(part.pen);
        dc.SetBrush(part.brush);
    }
}

void CMarker::DrawRegion(wxDC& dc, int channel, const wxRect& c, double s)
{
    CMarkerPart& part = m_parts[1];
    if (!m_visible || !part.enabled)
        return;
    const bool strip = m_kind == MARKER_LOOP_START_XFADE || m_kind == MARKER_LOOP_END_XFADE ||
                       m_kind == MARKER_START_STOP || m_kind == MARKER_LOOP_STOP || m_kind == MARKER_FADE_OUT;
    const int stripHeight = Scaled(20, s);
    const wxRect rect = strip ? wxRect(c.x, c.y - stripHeight, c.width, stripHeight) : c;
    // Recorded before the empty-size return, so HitPart gets the current rectangle even when
    // nothing is painted. The bounds check keeps other channel numbers out of the two-entry array.
    if (channel >= 0 && channel < 2)
        part.hitRects[channel] = rect;
    if (rect.width <= 0 || rect.height <= 0)
        return;
    wxDCClipper clip(dc, rect);
    SelectPenAndBrush(dc, part, 1.2f);
    const int64_t left = m_left;
    // At least two pixels wide, so a region whose ends share a pixel can still be seen.
    const int w = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(m_right) - m_left, 2, INT_MAX / 4));
    const int y = rect.y;
    const int h = rect.height + (s > 1 ? 1 : 0);
    const int t = Scaled(2, s);
    // Draw only what meets the rectangle: the pixels of a far marker stay
    // inside the int range when shifted to the window.
    const int l = static_cast<int>(std::clamp<int64_t>(left, rect.x - 4 * int64_t(rect.width) - 8, rect.GetRight() + 8));
    // With a rectangle at x 0 and 800 wide, l stays within -3208 to 807 and r within -8 to 4007.
    const int r = static_cast<int>(std::clamp<int64_t>(left + w, rect.x - 8, rect.GetRight() + 4 * int64_t(rect.width) + 8));
    switch (m_kind) {
    // The slope rises from the lower left to the upper right; the fade-out below falls from the
    // upper left instead.
    case MARKER_LOOP_START_XFADE: {
        const wxPoint tri[3] = {{l, y + h - t}, {r - t, y + h - t}, {r - t, y}};
        dc.DrawPolygon(3, tri);
        break;
    }
    case MARKER_FADE_OUT: {
        const wxPoint tri[3] = {{l, y}, {l, y + h - t}, {r, y + h - t}};
        dc.DrawPolygon(3, tri);
        break;
    }
    case MARKER_LOOP_END_XFADE:
        break;
    default:
        dc.DrawRectangle(l, y, std::max(r - l, 1), h);
        break;
    }
}

void CMarker::DrawEdges(wxDC& dc, const wxRect& area, double scale, int rangeStart, int rangeEnd)
{
    if (!m_visible)
        return;
    for (int i : {0, 2}) {
        CMarkerPart& part = m_parts[i];
        if (!part.enabled || part.flagShape == 0)
            continue;
        const int position = i == 0 ? m_first : m_second;
        // The range is half open: an edge at rangeStart is drawn, one at rangeEnd is not.
        if (position < rangeStart || position >= rangeEnd)
            continue;
        DrawEdge(dc, part, area, scale);
    }
}

void CMarker::DrawEdge(wxDC& dc, CMarkerPart& part, const wxRect& a, double s)
{
    wxDCClipper clip(dc, a);
    // The left line sits one pixel before the region's first pixel, the right one on m_right.
    wxRect line(part.index == 0 ? m_left - 1 : m_right, a.y, 1, Scaled(a.height - 18 * s, 1.0));
    const int o = part.flagShape == 4 ? 0 : part.FlagHeight();
    const int t = Scaled(8, s);
    // Styles 2 and 3 start the line at the top of the area and shorten only its end; the others
    // start it below the flag's height. With an area 200 high at y 0, scale 1 and a flag 16 high,
    // alignment 0 gives y 0 and height 182 - 25 = 157 for style 3, but y 17 and height 182 - 34 -
    // 8 = 140 for style 0.
    const bool solidFromTop = part.lineStyle == 2 || part.lineStyle == 3;
    if (part.alignment == 0 && solidFromTop) {
        line.height -= o + t + 1;
    } else if (part.alignment == 2 && solidFromTop) {
        line.height -= o + t;
    } else {
        line.y += o + 1;
        line.height -= 2 * (o + 1);
        line.height -= t;
    }
    SelectPenAndBrush(dc, part, 1.3f);
    if (part.flagShape == 4) {
        line.y = Scaled(line.y + 57 * s, 1.0);
        line.height = Scaled(line.height - 75 * s, 1.0);
        // Keeps the colour chosen above, so the hover still shows; only width and style change.
        dc.SetPen(wxPen(dc.GetPen().GetColour(), 1, wxPENSTYLE_DOT));
        if (line.height > 2)
            dc.DrawLine(line.x, line.y + 1, line.x, line.y + line.height - 1);
    } else if (line.height > 2) {
        // A filled rectangle rather than a line, because kinds such as MARKER_START have a
        // transparent pen and only the brush paints.
        dc.DrawRectangle(line.x, line.y + 1, 1, line.height - 2);
    }
    switch (part.flagShape) {
    case 1: {
        const int dx = part.alignment == 0 ? 30 : part.alignment == 1 ? -15 : -30;
        const wxPoint tri[3] = {{0, 0}, {dx, 5}, {0, 10}};
        dc.DrawPolygon(3, tri, line.x, line.y, wxODDEVEN_RULE);
        // Starting 12 above the line's end keeps the 10 high lower triangle within it.
        dc.DrawPolygon(3, tri, line.x, line.y + line.height - 12, wxODDEVEN_RULE);
        break;
    }
    case 2:
    case 3: {
        const int w = part.flagShape == 2 ? 30 : part.flagSize.x;
        const int h = part.flagShape == 2 ? 10 : part.flagSize.y;
        const int x = part.alignment == 0 ? line.x + 1 - w : part.alignment == 1 ? line.x + (1 - w) / 2 : line.x;
        dc.DrawRoundedRectangle(x, line.y, w, h, 2);
        // HitPart reads this rectangle's top to find where the flag zone starts, so it must follow
        // the flag drawn.
        part.flagRect = wxRect(x, line.y, w, h);
        if (part.flagShape == 3) {
            dc.SetFont(part.font);
            dc.SetTextForeground(*wxBLACK);
            Plot::DrawText(dc, part.label, x + (w - part.textExtent.x) / 2 - 1,
                           line.y + (h - part.textExtent.y) / 2);
        }
        break;
    }
    default:
        break;
    }
    part.lineTop = line.y;
}

} // namespace Plot
