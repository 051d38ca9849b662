/*
 * Turns a panel's size into key metrics, the metrics into an outline of points for each key, and
 * answers from those points what lies under the mouse or inside a rubber band. FitMetrics only
 * computes a candidate; SetMetrics stores it and rebuilds the points, so it has to run before the
 * hit tests can find a key. From top to bottom the panel holds the header with the sample blocks,
 * the zone band and the keys. Zone and block tests take their labels from the visual state passed
 * in and place them through GetZoneRect, which they share.
 */
#include "keyboard/key_geometry.h"

#include <algorithm>
#include <cmath>

namespace Kbd {

namespace {

// The half-white-key step of a key within its octave (C 0, C# 1, D 2, ...,
// F 6, ..., B 12), as the engine's key layout counts them.
constexpr int kStepInOctave[12] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12};

int StepOfKey(int key)
{
    // An octave is 14 steps because E to F and B to C span a whole white key with no black key
    // between: E is 4, F is 6, and B at 12 is followed by the next C at 14. The key must not be
    // negative, as the remainder indexes the table.
    return (key / 12) * 14 + kStepInOctave[key % 12];
}

const CKeyGeometry::KeyPoints& NoPoints()
{
    static const CKeyGeometry::KeyPoints none{};
    return none;
}

} // namespace

CKeyGeometry::CKeyGeometry(const SKeyLayout& layout) : m_layout(layout) {}

// All sizes scale from a white key width of 14: w = 14 gives a band of 11, white keys of 64, black
// keys of 36 and a font of 8. The header would be 20 but is held at its minimum of 31.
SKeyMetrics CKeyGeometry::MetricsForWidth(int w, const std::array<int, 2>& bandPair, int topWindowHeight)
{
    SKeyMetrics m;
    m.leftMargin = static_cast<int>(bandPair[0] * 1.25);
    m.headerHeight = static_cast<int>(std::clamp(static_cast<float>(w) * 20.0f / 14.0f, 31.0f, 38.0f));
    m.zoneBandHeight = w * 11 / 14;
    m.whiteKeyHeight = w * 64 / 14;
    m.blackKeyHeight = w * 36 / 14;
    m.whiteKeyWidth = w;
    m.fontSize = static_cast<int>(std::clamp(static_cast<float>(w) * (10.0f * 0.8f) / 14.0f, 6.0f, 24.0f));
    // Keys no taller than a sixth of the main window; black keys keep their proportion.
    const int limit = topWindowHeight / 6;
    if (topWindowHeight > 0 && m.whiteKeyHeight > limit && m.whiteKeyHeight > 0) {
        // Scales by the uncapped white height, so this has to come before that height is
        // overwritten. With a window height of 300 the limit is 50, and a black key of 36 beside a
        // white one of 64 becomes 36 * 50 / 64 = 28.
        m.blackKeyHeight = static_cast<int>(static_cast<int64_t>(m.blackKeyHeight) * limit / m.whiteKeyHeight);
        m.whiteKeyHeight = limit;
    }
    return m;
}

bool CKeyGeometry::FitMetrics(int width, int height, int topWindowHeight, SKeyMetrics& metrics,
                              wxSize& size) const
{
    const int n = m_layout.GetWhiteKeyCount();
    // Two key widths beyond the white keys are kept for the margins, and the width is made even so
    // that two half-key steps add up to exactly one key. For 830 pixels and 52 white keys, 830 /
    // 54 = 15 becomes 14, leaving 74 spare pixels, of which 37 go to the left margin.
    int w = std::max(width, 0) / (n + 2);
    w -= w % 2;
    metrics = MetricsForWidth(w, m_bandPair, topWindowHeight);
    // The spare pixels centre the keys.
    metrics.leftMargin += (width - (n + 2) * w) / 2;
    // The candidate is written to metrics in either case, but size is set only when true is
    // returned.
    if (m_applied && metrics == m_metrics)
        return false;
    size = wxSize(width, metrics.whiteKeyHeight + metrics.zoneBandHeight + metrics.headerHeight);
    return true;
}

bool CKeyGeometry::SetMetrics(const SKeyMetrics& metrics)
{
    // Equal metrics keep the existing points; false tells the caller that nothing moved.
    if (m_applied && metrics == m_metrics)
        return false;
    m_metrics = metrics;
    m_applied = true;
    m_points.fill(KeyPoints{});

    const int a = metrics.whiteKeyWidth;
    const int f = a / 2;
    const int x0 = metrics.leftMargin;
    const int top = metrics.headerHeight + metrics.zoneBandHeight;
    // A black key is about two thirds of a white one: for a = 14, b is 10, the marker radius 3 and
    // the grab margin 3.
    const int b = a - a / 3;
    m_bandTotal = metrics.zoneBandHeight + 2 * kInset;
    m_bandPair = {m_bandTotal, m_bandTotal};
    m_markerRadius = b / 2 - 2;
    m_grabMargin = a / 4;

    // The origins of the white and the black keys: the black keys sit where
    // they straddle the border of their white neighbours, one pixel right of
    // the half-white-key steps between them (black origin = white origin +
    // steps x f + 1), and the key that starts the range lies one pixel right
    // of the margin. A range starting on F has one step, on E three (its
    // first black key follows F), on a black key minus one.
    int firstWhite = -1, firstBlack = -1;
    for (int key = m_layout.lowestKey; key <= m_layout.highestKey; ++key) {
        if (!m_layout.IsInRange(key))
            continue;
        if (m_layout.IsBlack(key)) {
            if (firstBlack < 0)
                firstBlack = key;
        } else if (firstWhite < 0) {
            firstWhite = key;
        }
    }
    int whiteOrigin = x0 + 1;
    int blackOrigin = x0 + 1;
    if (firstWhite >= 0 && firstBlack >= 0) {
        // For a = 14 and a range starting on A, A# is one step on, so the offset is 7 + 1 = 8.
        // When the black key comes first the steps are negative, and the white origin moves right
        // instead.
        const int offset = f * (StepOfKey(firstBlack) - StepOfKey(firstWhite)) + 1;
        if (firstWhite < firstBlack)
            blackOrigin = whiteOrigin + offset;
        else
            whiteOrigin = blackOrigin - offset;
    }

    // Black keys come first because the white keys below take their notches from the finished
    // points of their black neighbours.
    for (int key = 0; key < kKeyCount; ++key) {
        if (!m_layout.IsInRange(key) || !m_layout.IsBlack(key))
            continue;
        const int p = m_layout.keys[key].position;
        const int t = blackOrigin + f * p + a / 6;
        const int bottom = top + metrics.blackKeyHeight;
        const int mid = top + metrics.blackKeyHeight / 2;
        // Points run from the top left down the left side, along the bottom and up the right side
        // to the top right, with the centre last. The doubled middle points give a plain rectangle
        // the same indices as a notched white key.
        m_points[key] = {wxPoint(t, top),          wxPoint(t, mid),     wxPoint(t, mid),
                         wxPoint(t, bottom),       wxPoint(t + b, bottom), wxPoint(t + b, mid),
                         wxPoint(t + b, mid),      wxPoint(t + b, top),    wxPoint(t + b / 2, mid)};
    }
    for (int key = 0; key < kKeyCount; ++key) {
        if (!m_layout.IsInRange(key) || m_layout.IsBlack(key))
            continue;
        const int p = m_layout.keys[key].position;
        const int v = whiteOrigin + f * p;
        // With an even width the next white key starts at v + a, so neighbours share their border
        // pixels; FindKey gives those to the lower key.
        const int r = v + a + 1;
        const int bottom = top + metrics.whiteKeyHeight;
        const int mid = top + metrics.whiteKeyHeight / 2;
        KeyPoints& k = m_points[key];
        // The upper part starts one pixel right of the black key, and the step back to the full
        // width lies one pixel below it.
        if (HasLeftBlack(key)) {
            const KeyPoints& lb = m_points[key - 1];
            k[0] = wxPoint(lb[4].x + 1, top);
            k[1] = wxPoint(lb[4].x + 1, lb[3].y + 1);
            k[2] = wxPoint(v, lb[3].y + 1);
        } else {
            k[0] = wxPoint(v, top);
            k[1] = wxPoint(v, mid);
            k[2] = wxPoint(v, mid);
        }
        k[3] = wxPoint(v, bottom);
        k[4] = wxPoint(r, bottom);
        if (HasRightBlack(key)) {
            const KeyPoints& rb = m_points[key + 1];
            k[5] = wxPoint(r, rb[3].y + 1);
            k[6] = wxPoint(rb[0].x - 1, rb[3].y + 1);
            k[7] = wxPoint(rb[0].x - 1, top);
        } else {
            k[5] = wxPoint(r, mid);
            k[6] = wxPoint(r, mid);
            k[7] = wxPoint(r, top);
        }
        // Three quarters of the way down, so that in the usual proportions the root marker stands
        // below the black keys: at 48 of 64 pixels, where these end at 36.
        k[kCentre] = wxPoint(v + f, top + metrics.whiteKeyHeight / 2 + metrics.whiteKeyHeight / 4);
    }
    return true;
}

// Looks only at the white pitch classes D, E, G, A and B, so a black key yields false. A black
// neighbour outside the range does not count, which leaves the first key of a range with a
// straight edge.
bool CKeyGeometry::HasLeftBlack(int key) const
{
    const int pc = key % 12;
    return (pc == 2 || pc == 4 || pc == 7 || pc == 9 || pc == 11) && m_layout.IsInRange(key - 1);
}

bool CKeyGeometry::HasRightBlack(int key) const
{
    const int pc = key % 12;
    return (pc == 0 || pc == 2 || pc == 5 || pc == 7 || pc == 9) && key < m_layout.highestKey &&
           m_layout.IsInRange(key + 1);
}

const CKeyGeometry::KeyPoints& CKeyGeometry::GetKeyPoints(int key) const
{
    return m_layout.IsInRange(key) ? m_points[key] : NoPoints();
}

// Changes both arguments even when it returns false. On a keyboard of 21 to 108, zone 10 to 30
// becomes 21 to 30, while 0 to 20 becomes 21 to 20 and fails, as does a reversed range.
bool CKeyGeometry::ClipToKeyboard(int& lowerKey, int& upperKey) const
{
    lowerKey = std::max(lowerKey, m_layout.lowestKey);
    upperKey = std::min(upperKey, m_layout.highestKey);
    return lowerKey <= upperKey && m_layout.IsInRange(lowerKey) && m_layout.IsInRange(upperKey);
}

wxRect CKeyGeometry::GetZoneRect(int lowerKey, int upperKey) const
{
    if (!ClipToKeyboard(lowerKey, upperKey))
        return wxRect();
    const KeyPoints& lower = m_points[lowerKey];
    const KeyPoints& upper = m_points[upperKey];
    // The band lies above the keys, so it follows their upper edges. Beside a black neighbour, the
    // end is measured from that key's edge and the inset, not from the white key's full width
    // below.
    const int left = HasLeftBlack(lowerKey) && !m_layout.IsBlack(lowerKey) ? m_points[lowerKey - 1][4].x - kInset
                                                                           : lower[0].x;
    const int right = !m_layout.IsBlack(upperKey) && HasRightBlack(upperKey) ? m_points[upperKey + 1][0].x + kInset
                                                                             : upper[7].x;
    return wxRect(left, m_metrics.headerHeight, std::max(right - left, 0), m_bandTotal);
}

// Checks the full width first, then the narrower upper part for points above the notch. There is
// no upper limit on y, so the zone band above a key counts as that key; FindKey has already cut
// off the header.
bool CKeyGeometry::KeyContains(int key, const wxPoint& pt, bool nearest) const
{
    const KeyPoints& k = m_points[key];
    if (pt.x < k[3].x || pt.x > k[4].x)
        return false;
    // A key notched only on the right, such as C, has equal x in points 1 and 2, so its notch
    // height comes from point 5. On a plain key both are the middle height.
    const int notch = k[1].x != k[2].x ? k[1].y : k[5].y;
    if (pt.y >= notch)
        return pt.y <= k[3].y || (nearest && !m_layout.IsBlack(key) && pt.y > k[3].y);
    return k[0].x <= pt.x && pt.x <= k[7].x;
}

bool CKeyGeometry::FindKey(const wxPoint& pt, int& key, bool nearest) const
{
    key = kNoKey;
    const int lowest = m_layout.lowestKey;
    const int highest = m_layout.highestKey;
    if (!m_applied || !m_layout.IsInRange(lowest) || !m_layout.IsInRange(highest))
        return false;
    const int top = m_metrics.headerHeight;
    if (pt.y < top || pt.y >= top + m_metrics.zoneBandHeight + m_metrics.whiteKeyHeight)
        return false;
    // The last key whose left edge lies at or left of x: keys are ordered by it.
    int lo = lowest, hi = highest, found = kNoKey;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        if (m_points[mid][0].x <= pt.x) {
            found = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    // The search compares upper left edges, but white keys widen below the black ones. A point
    // under the right half of C# finds C#, although it belongs to D, so one neighbour on each side
    // is tested as well.
    bool spanned = false;
    for (int k = std::max(found - 1, lowest); found != kNoKey && k <= std::min(found + 1, highest); ++k)
        spanned |= m_points[k][3].x <= pt.x && pt.x <= m_points[k][4].x;
    if (spanned) {
        for (int k = std::max(found - 1, lowest); k <= std::min(found + 1, highest); ++k)
            if (KeyContains(k, pt, nearest)) {
                key = k;
                return true;
            }
    } else {
        for (int k = lowest; k <= highest; ++k)
            if (KeyContains(k, pt, nearest)) {
                key = k;
                return true;
            }
    }
    // Nearest extends the end keys sideways only; a point in the header or below the keys has
    // already been refused.
    if (nearest) {
        if (pt.x < m_points[lowest][0].x)
            key = lowest;
        else if (pt.x > m_points[highest][7].x)
            key = highest;
        return key != kNoKey;
    }
    return false;
}

bool CKeyGeometry::IsOnRootMarker(const wxPoint& pt, const CVisualState& state) const
{
    int key;
    if (!KeyAtPoint(pt, key) || !state.GetKeyPaint(key).hasRootMarker)
        return false;
    // The hit area is a square around the centre, 2 * r + 1 pixels wide: 7 for a radius of 3.
    const wxPoint& c = m_points[key][kCentre];
    const int r = m_markerRadius;
    return pt.x >= c.x - r && pt.x <= c.x + r && pt.y >= c.y - r && pt.y <= c.y + r;
}

bool CKeyGeometry::IsOnZoneBand(const wxPoint& pt, const CVisualState& state) const
{
    int key;
    if (!KeyAtPoint(pt, key))
        return false;
    for (const SZoneLabel& label : state.GetZoneLabels()) {
        if (key < label.bottomKey || key > label.topKey)
            continue;
        const wxRect r = GetZoneRect(label.bottomKey, label.topKey);
        // GetRight is the last pixel inside the rectangle, so adding 1 accepts the far edge too,
        // where the band's outline ends.
        if (pt.x >= r.x && pt.x <= r.GetRight() + 1 && pt.y >= r.y && pt.y <= r.GetBottom() + 1)
            return true;
    }
    return false;
}

const SZoneLabel* CKeyGeometry::FocusedLabel(const CVisualState& state) const
{
    return state.GetFocusedZoneLabel();
}

bool CKeyGeometry::IsOnFocusedZoneBand(const wxPoint& pt, const CVisualState& state) const
{
    const SZoneLabel* label = FocusedLabel(state);
    if (!label)
        return false;
    const wxRect r = GetZoneRect(label->bottomKey, label->topKey);
    return r.width > 0 && pt.x >= r.x && pt.x <= r.GetRight() + 1 && pt.y >= r.y && pt.y <= r.GetBottom() + 1;
}

int CKeyGeometry::BorderAtPoint(const wxPoint& pt, const CVisualState& state, int* anchor) const
{
    const SZoneLabel* label = FocusedLabel(state);
    if (!label)
        return kNoBorder;
    int lower = label->bottomKey, upper = label->topKey;
    if (!ClipToKeyboard(lower, upper))
        return kNoBorder;
    const int g = m_bandTotal;
    const int m = m_grabMargin;
    const wxPoint p0 = m_points[lower][0];
    const wxPoint p7 = m_points[upper][7];
    // Both handles lie outside the zone, touching its edges, so even a zone of one key keeps two
    // separate handles. With g = 20 and m = 3, a left edge at 100 gives x 78 to 100, and a right
    // edge at 150 gives 150 to 172. The margin widens them outwards, up and down, not into the
    // zone.
    const wxRect lowerHandle(p0.x - g + 1 - m, std::max(p0.y - g, 0) - m, g + m, g + 2 * m);
    const wxRect upperHandle(p7.x, std::max(p7.y - g, 0) - m, g + m, g + 2 * m);
    if (lowerHandle.Contains(pt)) {
        // The anchor is the handle's bottom edge without the margin, and stays untouched when no
        // border is hit.
        if (anchor)
            *anchor = std::max(p0.y - g, 0) + g;
        return kLowerBorder;
    }
    if (upperHandle.Contains(pt)) {
        if (anchor)
            *anchor = std::max(p7.y - g, 0) + g;
        return kUpperBorder;
    }
    return kNoBorder;
}

const SZoneLabel* CKeyGeometry::GetBlockLabel(const CVisualState& state, bool* inactive) const
{
    if (inactive)
        *inactive = false;
    // A focused label wins over inactive ones; these are searched by their root key's state only
    // when there is none. The result is null when neither exists, and inactive is then false.
    if (const SZoneLabel* label = FocusedLabel(state))
        return label;
    for (const SZoneLabel& label : state.GetInactiveLabels())
        if (state.GetKeyState(label.rootKey).inactiveFocused) {
            if (inactive)
                *inactive = true;
            return &label;
        }
    return nullptr;
}

void CKeyGeometry::LayoutBlocks(const SZoneLabel& label, std::vector<wxRect>& rects) const
{
    rects.clear();
    const int n = std::min(static_cast<int>(label.blocks.size()), kMaxBlocks);
    if (n == 0)
        return;
    const wxRect zone = GetZoneRect(label.bottomKey, label.topKey);
    if (zone.width <= 0)
        return;
    const wxRect header(zone.x, 0, zone.width, m_metrics.headerHeight);
    const wxRect inner = wxRect(header).Deflate(4);
    const int d = inner.height - 4;
    const double e = d * 3.5;
    const int width = static_cast<int>(e);
    const int s = d / 2;
    // Centres the row on the zone, counting one gap per block, but starts no further left than 4.
    // A header of 31 gives d = 19, width 66 and s = 9; two blocks on a zone at x 100, 300 wide,
    // start at 250 - 75 = 175 and at 250.
    int x = std::max(static_cast<int>(inner.width / 2 + inner.x - n * (s + width) * 0.5), 4);
    for (int i = 0; i < n; ++i) {
        rects.emplace_back(x, inner.y + 2, width, d);
        x += s + width;
    }
    // Blocks near the right edge move left to stay inside the panel.
    const int right = rects.back().x + s + width;
    const int excess = right - m_panelSize.x;
    // Shifts the whole row, keeping the gaps. In a panel 300 wide, that row would end at 325 with
    // its last gap, so it moves left by 25. A panel width of zero leaves the row in place.
    if (m_panelSize.x > 0 && excess > 0)
        for (wxRect& r : rects)
            r.x -= excess;
}

int CKeyGeometry::BlockAtPoint(const wxPoint& pt, const CVisualState& state) const
{
    const SZoneLabel* label = GetBlockLabel(state);
    if (!label)
        return kNoBlock;
    std::vector<wxRect> rects;
    LayoutBlocks(*label, rects);
    // The index is the block's place in the label, and a point in a gap hits no block.
    for (size_t i = 0; i < rects.size(); ++i)
        if (rects[i].Contains(pt))
            return static_cast<int>(i);
    return kNoBlock;
}

int CKeyGeometry::BlockPartAtPoint(const wxPoint& pt, const CVisualState& state) const
{
    const SZoneLabel* label = GetBlockLabel(state);
    if (!label)
        return kBlockNone;
    std::vector<wxRect> rects;
    LayoutBlocks(*label, rects);
    for (const wxRect& r : rects)
        if (r.Contains(pt))
            return pt.x >= r.x + r.width / 4 * 3 ? kBlockIndicator : kBlockBody;
    return kBlockNone;
}

void CKeyGeometry::ZonesInRect(const wxRect& rect, const CVisualState& state, std::vector<int>& rootKeys) const
{
    rootKeys.clear();
    // A zone can be caught by its band and again by its root key, so each root key is added once,
    // those found by band first.
    auto add = [&](int key) {
        if (std::find(rootKeys.begin(), rootKeys.end(), key) == rootKeys.end())
            rootKeys.push_back(key);
    };
    for (const SZoneLabel& label : state.GetZoneLabels()) {
        const wxRect r = GetZoneRect(label.bottomKey, label.topKey);
        if (r.width > 0 && r.Intersects(rect))
            add(label.rootKey);
    }
    for (int key = m_layout.lowestKey; key <= m_layout.highestKey; ++key) {
        if (!m_layout.IsInRange(key))
            continue;
        const SKeyState& s = state.GetKeyState(key);
        const wxPoint& c = m_points[key][kCentre];
        // The root key's centre must lie inside the rectangle, whereas a band need only overlap
        // it. This also reaches roots of inactive zones.
        if (((s.isRoot && s.inZone) || s.inactiveRoot) && rect.Contains(c))
            add(key);
    }
}

void CKeyGeometry::BlocksInRect(const wxRect& rect, const CVisualState& state, std::vector<int>& blocks) const
{
    blocks.clear();
    const SZoneLabel* label = GetBlockLabel(state);
    if (!label)
        return;
    std::vector<wxRect> rects;
    LayoutBlocks(*label, rects);
    // Touching a block is enough to select it. The indices come out ascending and match those of
    // BlockAtPoint, since both use the same label and layout.
    for (size_t i = 0; i < rects.size(); ++i)
        if (rects[i].Intersects(rect))
            blocks.push_back(static_cast<int>(i));
}

} // namespace Kbd
