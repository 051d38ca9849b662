// Key geometry: metrics for a width, fitting, key outlines for every model
// range at several widths, and the hit tests (keys, zone bars, border
// handles, sample blocks, rubber band) on hand-made pictures.
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/dcmemory.h>

#include "keyboard/engine.h"
#include "keyboard/key_geometry.h"

using namespace Kbd;

namespace {

// A layout and a picture on it, without an engine.
struct SPicture : IVisualState {
    SKeyLayout layout;
    CVisualState state{this};
    CKeyGeometry geometry{layout};
    SPicture(int lowest, int highest, const SKeyMetrics& metrics)
    {
        CEngine::BuildKeyLayout(layout, lowest, highest);
        state.Reset();
        geometry.SetMetrics(metrics);
    }
    const SKeyLayoutEntry& GetKeyLayout(int key) const override { return layout.keys.at(key); }
    // A playable zone label; focused marks its keys as in the focused zone.
    SZoneLabel& AddZone(int bottom, int top, int root, bool focused, int blocks = 0)
    {
        for (int key = bottom; key <= top; ++key) {
            SKeyState& s = state.EditKeyState(key);
            s.inZone = true;
            s.isRoot = key == root;
            s.inFocusedZone = focused;
            s.inSelectedZone = focused;
            state.UpdateKeyPaint(key);
        }
        SZoneLabel label;
        label.bottomKey = bottom;
        label.topKey = top;
        label.rootKey = root;
        label.name = ZoneLabelName(root);
        for (int i = 0; i < blocks; ++i)
            label.blocks.push_back({i, kBlockEnabled});
        state.ZoneLabels().push_back(label);
        return state.ZoneLabels().back();
    }
    int Key(wxPoint p, bool nearest = false) const
    {
        int key = -1;
        (nearest ? geometry.NearestKeyAtPoint(p, key) : geometry.KeyAtPoint(p, key));
        return key;
    }
};

// The application's range and the ranges of the instrument models, among
// them one that starts on a black key and one that starts on E.
const std::pair<int, int> kRanges[] = {{17, 108}, {21, 108}, {27, 103}, {28, 100}, {29, 101}, {36, 84}, {36, 96}};

SKeyMetrics Metrics(int whiteWidth, int margin = 34)
{
    SKeyMetrics m = CKeyGeometry::MetricsForWidth(whiteWidth, {0, 0}, 0);
    m.leftMargin = margin;
    return m;
}

} // namespace

TEST(KeyMetrics, ScaleWithTheWhiteKeyWidthWithinTheirLimits)
{
    struct SCase {
        int width;
        int band;
        int window;
        SKeyMetrics expected; // margin, header, zone band, white h, black h, white w, font
    };
    const SCase cases[] = {
        {14, 0, 0, {0, 31, 11, 64, 36, 14, 8}},
        {16, 14, 0, {17, 31, 12, 73, 41, 16, 9}},
        {28, 24, 0, {30, 38, 22, 128, 72, 28, 16}},
        {2, 0, 0, {0, 31, 1, 9, 5, 2, 6}},
        {50, 0, 0, {0, 38, 39, 228, 128, 50, 24}},
        // A sixth of a 600 pixel window: the keys are 100 high, black keys in proportion.
        {28, 0, 600, {0, 38, 22, 100, 56, 28, 16}},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CKeyGeometry::MetricsForWidth(c.width, {c.band, c.band}, c.window), c.expected) << c.width;
}

TEST(KeyMetrics, FittingRoundsToEvenWidthsCentresAndSettlesOnTheSecondFit)
{
    SKeyLayout layout;
    CEngine::BuildKeyLayout(layout, 17, 108);
    CKeyGeometry geometry(layout);
    SKeyMetrics m;
    wxSize size;
    // 54 white keys and two spare: 1000 / 56 = 17, rounded down to 16.
    ASSERT_TRUE(geometry.FitMetrics(1000, 120, 0, m, size));
    EXPECT_EQ(m.whiteKeyWidth, 16);
    EXPECT_EQ(m.leftMargin, (1000 - 56 * 16) / 2);
    EXPECT_EQ(size, wxSize(1000, 73 + 12 + 31));
    geometry.SetMetrics(m);
    ASSERT_TRUE(geometry.FitMetrics(1000, 120, 0, m, size));
    EXPECT_EQ(m.leftMargin, 17 + 52); // the zone band's total, times 1.25
    geometry.SetMetrics(m);
    EXPECT_FALSE(geometry.FitMetrics(1000, 120, 0, m, size));
    EXPECT_FALSE(geometry.SetMetrics(m));
}

TEST(KeyGeometry, KeyOutlinesFollowTheLayout)
{
    struct SCase {
        int lowest, highest, key;
        int left, right; // x of the bottom edge
    };
    // White key width 14 (half step 7, black keys 10 wide), margin 34.
    const SCase cases[] = {
        {17, 108, 17, 35, 50},   // F0: the first key is white, one pixel right of the margin
        {17, 108, 18, 45, 55},   // F#0: half a key further
        {17, 108, 19, 49, 64},   // G0
        {17, 108, 20, 59, 69},   // G#0
        {17, 108, 24, 91, 106},  // C1
        {17, 108, 108, 777, 792}, // C8
        {28, 100, 28, 35, 50},   // E1 starts a range: F#1 still straddles F and G
        {28, 100, 29, 49, 64},
        {28, 100, 30, 59, 69},
        {27, 103, 27, 37, 47},   // D#1 starts a range: the black key comes first
        {27, 103, 28, 41, 56},
    };
    for (const SCase& c : cases) {
        SPicture p(c.lowest, c.highest, Metrics(14));
        EXPECT_EQ(p.geometry.GetKeyLeft(c.key), c.left) << c.lowest << " key " << c.key;
        EXPECT_EQ(p.geometry.GetKeyRight(c.key), c.right) << c.lowest << " key " << c.key;
    }
    SPicture p(17, 108, Metrics(14));
    const auto& d = p.geometry.GetKeyPoints(26); // D1: notches on both sides
    const auto& cs = p.geometry.GetKeyPoints(25);
    const auto& ds = p.geometry.GetKeyPoints(27);
    EXPECT_EQ(d[0], wxPoint(cs[4].x + 1, 31 + 11));
    EXPECT_EQ(d[1].y, cs[3].y + 1);
    EXPECT_EQ(d[7].x, ds[0].x - 1);
    EXPECT_EQ(d[CKeyGeometry::kCentre], wxPoint(d[3].x + 7, 42 + 32 + 16));
    EXPECT_EQ(p.geometry.GetMarkerRadius(), 10 / 2 - 2);
    // Keys off the range have no outline.
    EXPECT_EQ(p.geometry.GetKeyRight(16), 0);
    EXPECT_EQ(p.geometry.GetKeyRight(109), 0);
}

// Every key of every model range, at several widths: a point in the lower
// part of a white key and in the middle of a black key finds that key, the
// notch of a white key between two black keys finds the white key, white
// keys meet one pixel into the next, and black keys straddle the border.
TEST(KeyGeometry, EveryKeyIsFoundWhereItIsDrawnForEveryRangeAndWidth)
{
    for (const auto& [lowest, highest] : kRanges) {
        for (int width : {8, 12, 16, 22, 30}) {
            SPicture p(lowest, highest, Metrics(width, 20));
            const SKeyMetrics& m = p.geometry.GetMetrics();
            const int top = m.headerHeight + m.zoneBandHeight;
            int previousWhite = -1;
            for (int key = lowest; key <= highest; ++key) {
                const auto& k = p.geometry.GetKeyPoints(key);
                if (p.layout.IsBlack(key)) {
                    EXPECT_EQ(p.Key(k[CKeyGeometry::kCentre]), key) << lowest << "/" << width << " key " << key;
                    if (key + 1 <= highest) {
                        const int border = p.geometry.GetKeyLeft(key + 1);
                        EXPECT_LE(std::abs(k[CKeyGeometry::kCentre].x - border), 2) << lowest << " key " << key;
                    }
                    continue;
                }
                EXPECT_EQ(p.Key(wxPoint(k[3].x + width / 2, k[3].y - 1)), key) << lowest << "/" << width << " key " << key;
                EXPECT_EQ(p.Key(wxPoint((k[0].x + k[7].x) / 2, top + 1)), key) << lowest << "/" << width << " key " << key;
                if (previousWhite >= 0)
                    EXPECT_EQ(p.geometry.GetKeyRight(previousWhite), k[3].x + 1) << lowest << " key " << key;
                previousWhite = key;
            }
            // Beside the keyboard only the nearest test answers; above the
            // zone band and below the keys nothing does.
            const auto& first = p.geometry.GetKeyPoints(lowest);
            const auto& last = p.geometry.GetKeyPoints(highest);
            EXPECT_EQ(p.Key(wxPoint(first[0].x - 3, top + 5)), -1);
            EXPECT_EQ(p.Key(wxPoint(first[0].x - 3, top + 5), true), lowest);
            EXPECT_EQ(p.Key(wxPoint(last[7].x + 3, top + 5), true), highest);
            EXPECT_EQ(p.Key(wxPoint(first[3].x + 2, m.headerHeight - 1), true), -1);
            EXPECT_EQ(p.Key(wxPoint(first[3].x + 2, top + m.whiteKeyHeight)), -1);
            EXPECT_EQ(p.Key(wxPoint(first[3].x + 2, m.headerHeight)), lowest); // the zone band lies over the keys
        }
    }
}

TEST(KeyGeometry, ZoneBarsBordersAndSampleBlocks)
{
    SPicture p(17, 108, Metrics(14));
    // F0 .. A0: from F0's left edge to one pixel into A#0.
    EXPECT_EQ(p.geometry.GetZoneRect(17, 21), wxRect(35, 31, 74 - 35, 13));
    // D1 .. E1 starts one pixel left of C#1's right edge.
    EXPECT_EQ(p.geometry.GetZoneRect(26, 28).x, p.geometry.GetKeyPoints(25)[4].x - 1);
    // A range reaching past the keyboard is cut to it; one beside it has no bar.
    EXPECT_EQ(p.geometry.GetZoneRect(0, 18).x, 35);
    EXPECT_EQ(p.geometry.GetZoneRect(110, 120).width, 0);

    p.AddZone(40, 44, 41, false);
    SZoneLabel& focused = p.AddZone(60, 64, 62, true, 3);
    p.state.SetFocusKey(62);
    const wxRect bar = p.geometry.GetZoneRect(60, 64);
    EXPECT_TRUE(p.geometry.IsOnZoneBand(wxPoint(bar.x + 3, bar.y + 2), p.state));
    EXPECT_TRUE(p.geometry.IsOnFocusedZoneBand(wxPoint(bar.x + 3, bar.y + 2), p.state));
    const wxRect other = p.geometry.GetZoneRect(40, 44);
    EXPECT_TRUE(p.geometry.IsOnZoneBand(wxPoint(other.x + 3, other.y + 2), p.state));
    EXPECT_FALSE(p.geometry.IsOnFocusedZoneBand(wxPoint(other.x + 3, other.y + 2), p.state));
    EXPECT_FALSE(p.geometry.IsOnZoneBand(wxPoint(other.GetRight() + 20, other.y + 2), p.state));

    // Handles sit on the band above the zone's top corners, widened by a
    // quarter of a white key.
    int anchor = 0;
    const auto& low = p.geometry.GetKeyPoints(60);
    const auto& high = p.geometry.GetKeyPoints(64);
    const int g = p.geometry.GetBandTotal();
    EXPECT_EQ(p.geometry.BorderAtPoint(wxPoint(low[0].x - g / 2, low[0].y - g / 2), p.state, &anchor), kLowerBorder);
    EXPECT_EQ(anchor, low[0].y);
    EXPECT_EQ(p.geometry.BorderAtPoint(wxPoint(high[7].x + g / 2, high[7].y - 2), p.state), kUpperBorder);
    EXPECT_EQ(p.geometry.BorderAtPoint(wxPoint(high[7].x + g + 3 + 1, high[7].y - 2), p.state), kNoBorder);
    EXPECT_EQ(p.geometry.BorderAtPoint(wxPoint((low[0].x + high[7].x) / 2, high[7].y - 2), p.state), kNoBorder);

    // Three blocks centred over the zone in the header band.
    std::vector<wxRect> blocks;
    p.geometry.LayoutBlocks(focused, blocks);
    ASSERT_EQ(blocks.size(), 3u);
    const int d = 31 - 8 - 4;
    for (const wxRect& r : blocks) {
        EXPECT_EQ(r.y, 6);
        EXPECT_EQ(r.height, d);
        EXPECT_EQ(r.width, static_cast<int>(d * 3.5));
    }
    EXPECT_EQ(blocks[1].x - blocks[0].x, d / 2 + static_cast<int>(d * 3.5));
    const wxPoint body(blocks[1].x + 2, blocks[1].y + 2);
    const wxPoint dot(blocks[1].GetRight() - 1, blocks[1].y + 2);
    EXPECT_EQ(p.geometry.BlockAtPoint(body, p.state), 1);
    EXPECT_EQ(p.geometry.BlockPartAtPoint(body, p.state), kBlockBody);
    EXPECT_EQ(p.geometry.BlockPartAtPoint(dot, p.state), kBlockIndicator);
    EXPECT_EQ(p.geometry.BlockAtPoint(wxPoint(blocks[1].GetRight() + 1, body.y), p.state), kNoBlock);

    // Rubber band: zones whose bar it touches, then roots whose centre it holds.
    std::vector<int> roots;
    p.geometry.ZonesInRect(wxRect(other.x, 0, bar.GetRight() - other.x, 20), p.state, roots);
    EXPECT_TRUE(roots.empty()); // the header band only: no bar
    p.geometry.ZonesInRect(wxRect(other.x, other.y, 5, 5), p.state, roots);
    EXPECT_EQ(roots, std::vector<int>{41});
    p.geometry.BlocksInRect(wxRect(blocks[0].x, 8, blocks[1].x + 3 - blocks[0].x, 4), p.state, roots);
    EXPECT_EQ(roots, (std::vector<int>{0, 1}));
}

TEST(KeyGeometry, BlocksNearTheRightEdgeMoveLeftIntoThePanel)
{
    SPicture p(17, 108, Metrics(14));
    SZoneLabel& label = p.AddZone(104, 108, 106, true, 16);
    wxBitmap bitmap(900, 120);
    {
        wxMemoryDC dc(bitmap);
        p.geometry.Paint(dc, 900, 120, p.state, 1.0);
    }
    std::vector<wxRect> blocks;
    p.geometry.LayoutBlocks(label, blocks);
    ASSERT_EQ(blocks.size(), 16u);
    const int s = blocks[1].x - blocks[0].x - blocks[0].width;
    EXPECT_EQ(blocks.back().x + blocks.back().width + s, 900);
}
