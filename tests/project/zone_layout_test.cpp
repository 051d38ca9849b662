/*
 * Tests how the key ranges of a project's zones are kept in order while zones are moved,
 * re-rooted, transposed, enabled or normalised. Edits go through the project or its CZoneLayout,
 * and the results are read back from the zones, either as exact ranges or through a check of the
 * invariants. Tests that need a broken state write it with SetParam on the zone itself, which
 * skips the clamping. Two further groups run the operations with edges at the ends of the integer
 * range, and compare Normalise with a plain reference version on random zones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "project/change_record.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/zone_layout.h"
#include "project/zone_stroke_fixers.h"
#include "project_fixture.h"
#include "test_support.h"
#include "test_view.h"

using namespace Project;
using ProjectTest::AddMedia;
using ProjectTest::AddZone;

namespace {

// Fields are in the order root, bottom, top, so {72, 67, 80} is a zone rooted on 72 that covers 67
// to 80.
struct SRange {
    int root, bottom, top;
    bool operator==(const SRange& o) const { return root == o.root && bottom == o.bottom && top == o.top; }
};

// Lets GoogleTest print a range as 72:67..80 when a comparison fails. It must stay in the
// namespace of SRange to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const SRange& r)
{
    return os << r.root << ":" << r.bottom << ".." << r.top;
}

// Zones 48 (40..54), 60 (55..66) and 72 (67..80), touching, sorted.
class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VeskTest::PumpPendingEvents();
        AddMedia(p, L"/m/a.wav");
        // z60 is the only zone with two strokes. Ids are handed out in order of creation, so its
        // strokes are 2 and 3, which later tests rely on.
        z48 = AddZone(p, 48, 1, 1, 40, 54);
        z60 = AddZone(p, 60, 2, 1, 55, 66);
        z72 = AddZone(p, 72, 1, 1, 67, 80);
        p.SortZones();
        p.AddView(&view);
    }
    // Lists the zones in stored order, which is highest root first, so expected lists begin with
    // the top zone.
    std::vector<SRange> Ranges() const
    {
        std::vector<SRange> r;
        for (const auto& z : p.GetZones())
            r.push_back({z->GetRootKey(), z->GetBottomKey(), z->GetTopKey()});
        return r;
    }
    // The invariants that hold after every layout edit.
    void ExpectConsistent() const
    {
        // Disabled zones and zones on key 126 are exempt from the range rules, so they are left
        // out here. The sort order below is checked for every zone.
        std::vector<const CZone*> zones;
        for (const auto& z : p.GetZones())
            if (z->IsEnabled() && z->GetRootKey() != 126)
                zones.push_back(z.get());
        // Written as i + 1 < size because size() - 1 would wrap round for an empty list. Equal
        // roots are allowed.
        for (size_t i = 0; i + 1 < p.GetZones().size(); ++i)
            EXPECT_GE(p.GetZones()[i]->GetRootKey(), p.GetZones()[i + 1]->GetRootKey()) << "sorted";
        // Turned to ascending order so that zones[i + 1] is the upper neighbour of zones[i].
        std::reverse(zones.begin(), zones.end());
        for (size_t i = 0; i < zones.size(); ++i) {
            const CZone* z = zones[i];
            EXPECT_LE(17, z->GetBottomKey());
            EXPECT_LE(z->GetBottomKey(), z->GetRootKey());
            EXPECT_LE(z->GetRootKey(), z->GetTopKey());
            // A zone reaches at most 24 keys above its root and never past 108: root 60 allows 84,
            // root 100 only 108.
            EXPECT_LE(z->GetTopKey(), std::min(z->GetRootKey() + 24, 108));
            if (i + 1 < zones.size()) {
                EXPECT_LT(z->GetTopKey(), zones[i + 1]->GetRootKey());
                EXPECT_LT(z->GetTopKey(), zones[i + 1]->GetBottomKey());
            }
        }
    }

    CProject p{"p"};
    ProjectTest::CRecordingView view;
    // Plain pointers to zones owned by p. They stay valid when zones change places, since sorting
    // reorders the owning pointers and not the zones.
    CZone* z48 = nullptr;
    CZone* z60 = nullptr;
    CZone* z72 = nullptr;
};

} // namespace

TEST_F(LayoutTest, NeighboursAndAttachedEdges)
{
    CZoneLayout& layout = p.GetLayout();
    // Neighbours are looked up by key, and no zone needs to sit on that key: for 50 the upper
    // neighbour is the zone on 60.
    auto [lo, up] = layout.GetNeighbours(60);
    EXPECT_EQ(lo, z48);
    EXPECT_EQ(up, z72);
    EXPECT_EQ(layout.GetNeighbours(48).first, nullptr);
    EXPECT_EQ(layout.GetNeighbours(50).second, z60);
    // Attached means that the neighbour's range begins on the very next key: 54 and 55 below, 66
    // and 67 above. Without a neighbour on that side, as below 48, the answer is false.
    EXPECT_TRUE(layout.IsEdgeAttached(60, CZoneLayout::kLowerSide));
    EXPECT_TRUE(layout.IsEdgeAttached(60, CZoneLayout::kUpperSide));
    EXPECT_FALSE(layout.IsEdgeAttached(48, CZoneLayout::kLowerSide));
    // No zone has its root on 61, so the answer is false although 61 lies within the range of the
    // zone on 60.
    EXPECT_FALSE(layout.IsEdgeAttached(61, CZoneLayout::kLowerSide));
    z60->SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(false));
    EXPECT_EQ(layout.GetNeighbours(60).first, z48);
    EXPECT_EQ(layout.GetNeighbours(50).second, z72); // disabled zones are skipped
    EXPECT_TRUE(CZoneLayout::IsKeyParam(ZoneParam::kRootKey));
    EXPECT_TRUE(CZoneLayout::IsKeyParam(ZoneParam::kBtmNote));
    EXPECT_FALSE(CZoneLayout::IsKeyParam(ZoneParam::kIsEnabled));
}

TEST_F(LayoutTest, EdgeClampsAndProposals)
{
    // A bottom edge may go down to the key above the lower neighbour's root, here 49, and up to
    // the zone's own root, here 60. Without a neighbour the limit is 17, the lowest key of the
    // keyboard.
    EXPECT_EQ(z60->ClampBottomEdge(z48, 30), 49);
    EXPECT_EQ(z60->ClampBottomEdge(z48, 62), 60);
    EXPECT_EQ(z60->ClampBottomEdge(nullptr, 5), 17);
    // The top edge mirrors this: one key below the upper root (71), or 60 + 24 = 84 without a
    // neighbour, and never below the zone's own root.
    EXPECT_EQ(z60->ClampTopEdge(z72, 90), 71);
    EXPECT_EQ(z60->ClampTopEdge(nullptr, 90), 84);
    EXPECT_EQ(z60->ClampTopEdge(nullptr, 50), 60);
    CZone high(100);
    EXPECT_EQ(high.ClampTopEdge(nullptr, 130), 108);

    CZoneLayout& layout = p.GetLayout();
    // At least half-way to the neighbour's root, else just beyond its edge.
    EXPECT_EQ(layout.ComputeBottomEdge(z48, *z60, false), 54);
    // The roots 60 and 72 meet half-way at 66, as 48 and 60 do at 54. With no neighbour the
    // proposal is the outermost key allowed: 17 below, or 72 + 24 = 96 above.
    EXPECT_EQ(layout.ComputeTopEdge(*z60, z72, false), 66);
    EXPECT_EQ(layout.ComputeBottomEdge(nullptr, *z60, false), 17);
    EXPECT_EQ(layout.ComputeTopEdge(*z72, nullptr, false), 96);
    // With the last argument true the result is 55, the key just above the lower neighbour's top,
    // in place of the half-way key 54.
    EXPECT_EQ(layout.ComputeBottomEdge(z48, *z60, true), 55);
}

TEST_F(LayoutTest, SetKeyParamClampsAndPushesTheNeighbour)
{
    // The new top 70 runs into the zone above, which started on 67, so that zone's bottom is
    // pushed up to 71.
    p.SetZoneParam(z60, ZoneParam::kTopNote, ParamValue::Int32(70));
    EXPECT_EQ(z60->GetTopKey(), 70);
    EXPECT_EQ(z72->GetBottomKey(), 71);
    // A neighbour gives way only as far as its own root: 99 is cut to 71, and the zone on 72 then
    // starts on 72 itself.
    p.SetZoneParam(z60, ZoneParam::kTopNote, ParamValue::Int32(99)); // clamped below 72
    EXPECT_EQ(z60->GetTopKey(), 71);
    EXPECT_EQ(z72->GetBottomKey(), 72);
    // The same rule downward: 40 is cut to 49 and the lower zone shrinks to a top of 48, its root.
    p.SetZoneParam(z60, ZoneParam::kBtmNote, ParamValue::Int32(40));
    EXPECT_EQ(z60->GetBottomKey(), 49);
    EXPECT_EQ(z48->GetTopKey(), 48);
    ExpectConsistent();
    // Key 126 is stored as given.
    CZone* parking = AddZone(p, 126, 1, 1, 0, 0);
    p.SetZoneParam(parking, ZoneParam::kTopNote, ParamValue::Int32(3));
    EXPECT_EQ(parking->GetTopKey(), 3);
    p.SortZones();
    EXPECT_EQ(parking->GetTopKey(), 3); // never normalised
}

TEST_F(LayoutTest, NormaliseRepairsEveryRange)
{
    // SetParam on the zone stores the values unclamped. Normalise first fits each zone to its own
    // root: the bottom 62 becomes 60, the top 107 becomes 96 and the bottom 5 becomes 17. It then
    // removes overlaps: the top 65 of zone 48 is cut to 59, below root 60, and the bottom of zone
    // 72 rises from 17 to 67, above the top 66.
    z48->SetParam(ZoneParam::kTopNote, ParamValue::Int32(65));  // into 60
    z60->SetParam(ZoneParam::kBtmNote, ParamValue::Int32(62));  // above its root
    z72->SetParam(ZoneParam::kTopNote, ParamValue::Int32(107)); // beyond the span
    z72->SetParam(ZoneParam::kBtmNote, ParamValue::Int32(5));   // below the keyboard
    p.GetLayout().Normalise();
    EXPECT_EQ(Ranges(), (std::vector<SRange>{{72, 67, 96}, {60, 60, 66}, {48, 40, 59}}));
    ExpectConsistent();
}

TEST_F(LayoutTest, MovingAZoneKeepsItsNeighboursAttached)
{
    // The new root 62 still lies between both neighbours, so only the root changes and all edges
    // stay where they were.
    p.GetLayout().MoveZone(*z60, 62, false, false);
    EXPECT_EQ(Ranges(), (std::vector<SRange>{{72, 67, 80}, {62, 55, 66}, {48, 40, 54}}));
    VeskTest::PumpPendingEvents();
    ASSERT_EQ(view.syncs.size(), 1u);
    const auto& records = view.syncs[0].GetRecords();
    // Parameter records may come first, so the test looks at the end of the list: the moved zone,
    // followed by its two strokes.
    ASSERT_GE(records.size(), 3u);
    EXPECT_EQ(records[records.size() - 3], CChangeRecord(kMoved, kZone, z60->GetId()));
    EXPECT_EQ(records[records.size() - 2], CChangeRecord(kMoved, kStroke, 2));
    EXPECT_EQ(records.back(), CChangeRecord(kMoved, kStroke, 3));
    ExpectConsistent();

    // Past a neighbour: the old neighbours close the hole.
    p.GetLayout().MoveZone(*z60, 90, false, false);
    // Root 90 is now the highest, and the highest root comes first in the stored order.
    EXPECT_EQ(p.GetZones().front().get(), z60);
    EXPECT_EQ(z60->GetRootKey(), 90);
    // Only the fact that the two old neighbours touch is checked, not the key on which they meet.
    EXPECT_EQ(z48->GetTopKey() + 1, z72->GetBottomKey());
    ExpectConsistent();
}

TEST_F(LayoutTest, FillGapLetsAttachedNeighboursMeetHalfWay)
{
    // The disabled zone keeps its range 55 to 66, and that range is the gap to fill. Both
    // neighbours touch it, so they meet half-way between 48 and 72: one ends on 59, the other
    // starts on 60.
    z60->SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(false));
    p.GetLayout().FillGap(60);
    EXPECT_EQ(z48->GetTopKey(), 59);
    EXPECT_EQ(z72->GetBottomKey(), 60);

    // Only one attached neighbour takes the whole range.
    CProject q("q");
    CZone* a = AddZone(q, 48, 1, 1, 40, 54);
    CZone* b = AddZone(q, 60, 1, 1, 55, 62);
    // This zone starts on 70 while the gap ends on 62, so it is not attached and gets nothing. The
    // lower zone grows to 62, the end of the gap, and no further.
    AddZone(q, 72, 1, 1, 70, 80);
    q.SortZones();
    b->SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(false));
    q.GetLayout().FillGap(60);
    EXPECT_EQ(a->GetTopKey(), 62);
}

TEST_F(LayoutTest, DetachJoinAndMoveEdge)
{
    CZoneLayout& layout = p.GetLayout();
    // Detaching pulls both edges back to the roots, which leaves the keys 49 to 59 without a zone.
    layout.DetachFromLower(*z60);
    EXPECT_EQ(z60->GetBottomKey(), 60);
    EXPECT_EQ(z48->GetTopKey(), 48);
    layout.JoinWithLower(*z60);
    EXPECT_EQ(z48->GetTopKey() + 1, z60->GetBottomKey());
    ExpectConsistent();

    // An attached edge drags its neighbour's edge.
    const int before = z72->GetBottomKey();
    // The edges are moved relative to where they are now, because the join above does not promise
    // a particular key.
    layout.MoveEdge(*z60, ZoneParam::kTopNote, z60->GetTopKey() + 2, false);
    EXPECT_EQ(z72->GetBottomKey(), before + 2);
    EXPECT_EQ(z60->GetTopKey() + 1, z72->GetBottomKey());
    // With the last argument true the neighbour stays put, so pulling the top down by three keys
    // opens a gap.
    layout.MoveEdge(*z60, ZoneParam::kTopNote, z60->GetTopKey() - 3, true); // alone
    EXPECT_EQ(z72->GetBottomKey(), before + 2);
    ExpectConsistent();
}

TEST_F(LayoutTest, TransposeMovesEveryZoneOrRefuses)
{
    // The outer edges move with their zones: 40 becomes 52 and 80 becomes 92. The inner edges are
    // set anew half-way between the new roots, at 66 and 78, and not simply shifted to 67 and 79.
    // A second argument of -1 means that all zones take part.
    p.GetLayout().Transpose(12, -1);
    EXPECT_EQ(Ranges(), (std::vector<SRange>{{84, 78, 92}, {72, 66, 77}, {60, 52, 65}}));
    ExpectConsistent();
    // It is all or nothing: one zone that would leave the keyboard keeps the others in place as
    // well.
    p.GetLayout().Transpose(30, -1); // 84 + 30 > 108: nothing
    EXPECT_EQ(z72->GetRootKey(), 84);
    p.GetLayout().Transpose(-5, 80); // only the zones below 80
    EXPECT_EQ(z72->GetRootKey(), 84);
    EXPECT_EQ(z60->GetRootKey(), 67);
    EXPECT_EQ(z48->GetRootKey(), 55);
    ExpectConsistent();
    AddZone(p, 126, 1);
    p.SortZones();
    p.GetLayout().Transpose(1, -1); // a key-126 zone refuses every upward step
    EXPECT_EQ(z72->GetRootKey(), 84);
}

TEST_F(LayoutTest, SetRootKeyInsideTheRangeOrBeyond)
{
    // Key 63 lies within 55 to 66, so the root moves inside the range and the bottom edge is
    // untouched.
    p.GetLayout().SetRootKey(*z60, 63, false, false);
    EXPECT_EQ(z60->GetRootKey(), 63);
    EXPECT_EQ(z60->GetBottomKey(), 55);
    // Key 85 lies above the old top of 80, so the top follows the root and the root stays within
    // the range.
    p.GetLayout().SetRootKey(*z72, 85, false, false); // grows the range upward
    EXPECT_EQ(z72->GetRootKey(), 85);
    EXPECT_EQ(z72->GetTopKey(), 85);
    ExpectConsistent();
}

TEST_F(LayoutTest, SortZonesKeepsOneEnabledStrokePerZone)
{
    // StoreParam on the stroke enables the second stroke beside the first, a state that the sort
    // has to repair. The first enabled stroke is the one that stays on.
    z60->GetStrokeAt(1)->StoreParam(StrokeParam::kIsEnabled, ParamValue::Bool(true));
    EXPECT_EQ(z60->GetEnabledStrokeCount(), 2);
    p.SortZones();
    EXPECT_EQ(z60->GetEnabledStrokeCount(), 1);
    EXPECT_TRUE(z60->GetStrokeAt(0)->GetParam(StrokeParam::kIsEnabled).AsBool());

    for (const auto& s : z60->GetStrokes())
        s->StoreParam(StrokeParam::kIsEnabled, ParamValue::Bool(false));
    // With 0 as the last argument a zone without an enabled stroke is left that way; with 1 its
    // first stroke is switched on.
    CFixZoneStrokes(&p, z60->GetId(), 0);
    EXPECT_EQ(z60->GetEnabledStrokeCount(), 0);
    CFixZoneStrokes(&p, z60->GetId(), 1);
    EXPECT_TRUE(z60->GetStrokeAt(0)->GetParam(StrokeParam::kIsEnabled).AsBool());
    // The last argument is a stroke id, not a position: 3 is the second stroke of z60. Selecting
    // it switches the first one off.
    CSelectZoneStroke(&p, z60->GetId(), 3);
    EXPECT_FALSE(z60->GetStrokeAt(0)->GetParam(StrokeParam::kIsEnabled).AsBool());
    EXPECT_TRUE(z60->GetStrokeAt(1)->GetParam(StrokeParam::kIsEnabled).AsBool());
    CFixZoneStrokes(&p, 9999, 1); // no such zone
    EXPECT_EQ(CValidateZones(&p).GetResult(), 0);
}

namespace {

// At these two values an edge + 1 or edge - 1 no longer fits an int, and signed overflow is
// undefined behaviour in C++. Layout code has to limit a stored edge before it calculates with it.
constexpr int kLowest = std::numeric_limits<int32_t>::min();
constexpr int kHighest = std::numeric_limits<int32_t>::max();

// A file may store any 32-bit edge; loading normalises only the enabled zones
// off key 126, so the key-126 zone and disabled zones keep such edges.
struct SExtremeProject {
    CProject p{"extreme"};
    CZone* parking = nullptr;
    CZone* z60 = nullptr;
    CZone* z80 = nullptr;

    // With true the key-126 zone spans the whole integer range, from the lowest bottom to the
    // highest top. With false its edges are reversed, the bottom at the highest value and the top
    // at the lowest. The disabled zone on 80 spans the whole range in both cases.
    explicit SExtremeProject(bool extremeNeighbour)
    {
        AddMedia(p, L"/m/a.wav");
        z60 = AddZone(p, 60, 1, 1, 55, 66);
        parking = AddZone(p, 126, 1);
        z80 = AddZone(p, 80, 1);
        p.SortZones();
        parking->SetParam(ZoneParam::kBtmNote, ParamValue::Int32(extremeNeighbour ? kLowest : kHighest));
        parking->SetParam(ZoneParam::kTopNote, ParamValue::Int32(extremeNeighbour ? kHighest : kLowest));
        // Disabled so that normalising passes over the zone and its edges remain extreme when the
        // operations run.
        z80->SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(false));
        z80->SetParam(ZoneParam::kBtmNote, ParamValue::Int32(kLowest));
        z80->SetParam(ZoneParam::kTopNote, ParamValue::Int32(kHighest));
    }
    // Every enabled zone rooted on the keyboard keeps its range on it.
    void ExpectPlayableRanges() const
    {
        for (const auto& z : p.GetZones()) {
            // Some operations put a root off the keyboard, such as 110 or 127, and the range rules
            // do not apply to such a zone.
            if (!z->IsEnabled() || z->GetRootKey() < 17 || z->GetRootKey() > 108)
                continue;
            EXPECT_LE(17, z->GetBottomKey()) << z->GetRootKey();
            EXPECT_LE(z->GetBottomKey(), z->GetRootKey());
            EXPECT_LE(z->GetRootKey(), z->GetTopKey());
            EXPECT_LE(z->GetTopKey(), std::min(z->GetRootKey() + 24, 108));
        }
    }
};

} // namespace

TEST(LayoutExtremeEdges, EveryLayoutOperationWorksWithEdgesAtTheIntegerEnds)
{
    using Op = void (*)(SExtremeProject&);
    // The lambdas capture nothing, so each converts to a plain function pointer. All they need
    // comes in through the project they are given.
    const std::pair<const char*, Op> ops[] = {
        {"expand", [](SExtremeProject& e) { e.p.GetLayout().ExpandZone(*e.z60, false); }},
        {"expand keeping edges", [](SExtremeProject& e) { e.p.GetLayout().ExpandZone(*e.z60, true); }},
        {"attached edges",
         [](SExtremeProject& e) {
             CZoneLayout& layout = e.p.GetLayout();
             // No edge counts as attached here: zone 60 ends on 66 and no enabled zone starts on
             // 67, and comparing extreme edges must not wrap round into a match.
             for (int key : {60, 80, 126})
                 for (auto side : {CZoneLayout::kLowerSide, CZoneLayout::kUpperSide})
                     EXPECT_FALSE(layout.IsEdgeAttached(key, side)) << key;
         }},
        {"fill the key-126 gap", [](SExtremeProject& e) { e.p.GetLayout().FillGap(126); }},
        {"disable and fill", [](SExtremeProject& e) { e.p.SetZoneEnabled(e.z60, false, true); }},
        {"enable the disabled zone", [](SExtremeProject& e) { e.p.SetZoneEnabled(e.z80, true, true); }},
        {"enable without closing", [](SExtremeProject& e) { e.p.SetZoneEnabled(e.z80, true, false); }},
        {"refit all", [](SExtremeProject& e) { e.p.GetLayout().FitRanges(-1, false); }},
        {"refit keeping outer edges", [](SExtremeProject& e) { e.p.GetLayout().FitRanges(-1, true); }},
        {"join", [](SExtremeProject& e) { e.p.GetLayout().JoinWithUpper(*e.z60); }},
        {"detach", [](SExtremeProject& e) { e.p.GetLayout().DetachFromUpper(*e.z60); }},
        {"move the key-126 zone",
         [](SExtremeProject& e) { e.p.GetLayout().MoveZone(*e.parking, 100, false, false); }},
        {"move it stretching",
         [](SExtremeProject& e) { e.p.GetLayout().MoveZone(*e.parking, 100, false, true); }},
        {"move the disabled zone",
         [](SExtremeProject& e) { e.p.GetLayout().MoveZone(*e.z80, 90, false, false); }},
        {"move a zone past key 126",
         [](SExtremeProject& e) { e.p.GetLayout().MoveZone(*e.z60, 127, false, false); }},
        {"re-root the key-126 zone",
         [](SExtremeProject& e) { e.p.GetLayout().SetRootKey(*e.parking, 110, false, false); }},
        {"key-126 top edge",
         [](SExtremeProject& e) { e.p.GetLayout().MoveEdge(*e.parking, ZoneParam::kTopNote, 120, false); }},
        {"key-126 bottom edge",
         [](SExtremeProject& e) { e.p.GetLayout().MoveEdge(*e.parking, ZoneParam::kBtmNote, 100, false); }},
        {"top edge",
         [](SExtremeProject& e) { e.p.GetLayout().MoveEdge(*e.z60, ZoneParam::kTopNote, 70, false); }},
        {"top edge far away",
         [](SExtremeProject& e) { e.p.GetLayout().MoveEdge(*e.z60, ZoneParam::kTopNote, 1e12, false); }},
        {"bottom edge far away",
         [](SExtremeProject& e) { e.p.GetLayout().MoveEdge(*e.z60, ZoneParam::kBtmNote, -1e12, false); }},
        {"transpose down", [](SExtremeProject& e) { e.p.GetLayout().Transpose(-2, -1); }},
    };
    for (bool extremeNeighbour : {true, false}) {
        for (const auto& [name, op] : ops) {
            SCOPED_TRACE(std::string(name) +
                         (extremeNeighbour ? " (bottom at the lowest)" : " (bottom at the highest)"));
            // Each operation gets a project of its own, so a failure depends on that one operation
            // and not on those before it in the table.
            SExtremeProject e(extremeNeighbour);
            op(e);
            // The sort runs the usual clean-up over whatever the operation left, extreme edges
            // included, before the ranges are checked.
            e.p.SortZones();
            e.ExpectPlayableRanges();
        }
    }
}

TEST(LayoutExtremeEdges, FarEdgesAreTreatedAsBeyondTheKeyboard)
{
    SExtremeProject e(true);
    // Nothing above 60 but the key-126 zone, whose bottom lies far below:
    // the zone reaches half-way to 126, cut to its span, and pushes the edge.
    e.p.GetLayout().ExpandZone(*e.z60, false);
    // With no zone below, the bottom goes down to 17. Above, half-way between 60 and 126 is 93,
    // but the span ends at 60 + 24 = 84, so the key-126 zone gets 85 as its bottom. The disabled
    // zone on 80 does not count as a neighbour.
    EXPECT_EQ(e.z60->GetBottomKey(), 17);
    EXPECT_EQ(e.z60->GetTopKey(), 84);
    EXPECT_EQ(e.parking->GetBottomKey(), 85);

    // The edge of a zone dragged far off the keyboard stops at the span.
    SExtremeProject f(false);
    // 1e12 does not fit a 32-bit int, so the result is 84 only if the value is clamped before it
    // is narrowed.
    f.p.GetLayout().MoveEdge(*f.z60, ZoneParam::kTopNote, 1e12, true);
    EXPECT_EQ(f.z60->GetTopKey(), 84);
    f.p.GetLayout().MoveEdge(*f.z60, ZoneParam::kBtmNote, -1e12, true);
    EXPECT_EQ(f.z60->GetBottomKey(), 17);
}

// Normalising works from one pass over the zones (the speed is measured by
// the load benchmark); what it does is unchanged: each key's zone is the one
// a lookup by key finds, also where files put several zones on one key. The
// reference below is that rule written out with such lookups.
TEST(LayoutNormalise, ZonesSharingKeysAreNormalisedAsLookupsByKeyFindThem)
{
    VeskTest::PumpPendingEvents();
    // The fixed seed repeats the same zones on every run with a given standard library. The
    // distribution is not specified exactly, so another library may produce other zones.
    std::mt19937 random(34);
    auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        CProject p("p");
        CProject q("q");
        // Sixty zones on 129 possible keys make shared roots practically certain. The roots also
        // include key 126 and keys off the keyboard, and about one zone in five is disabled.
        for (int i = 0; i < 60; ++i) {
            // The values are drawn before the loop over the two projects, so p and q receive
            // identical zones in the same order.
            const int root = pick(0, 128);
            const int bottom = pick(0, 128);
            const int top = pick(0, 128);
            const bool enabled = pick(0, 4) != 0;
            for (CProject* project : {&p, &q}) {
                CZone* zone = AddZone(*project, root, 0, 1, 0, 0);
                zone->SetParam(ZoneParam::kBtmNote, ParamValue::Int32(bottom));
                zone->SetParam(ZoneParam::kTopNote, ParamValue::Int32(top));
                zone->SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(enabled));
            }
        }
        p.GetLayout().Normalise();
        // The rule with lookups by key, on the copy.
        std::vector<int> keys;
        // A key goes in once for each enabled zone on it, so a shared key appears several times.
        // Each lookup then finds the same zone, and the others on that key keep their edges.
        for (const auto& z : q.GetZones())
            if (z->IsEnabled() && z->GetRootKey() != 126)
                keys.push_back(z->GetRootKey());
        std::sort(keys.begin(), keys.end());
        auto set = [](CZone* z, int id, int v) { z->SetParam(id, ParamValue::Int32(v)); };
        // The first pass fits each zone to its own root. The lower limit is 17, or the root itself
        // when that is lower: for root 5 a bottom of 3 becomes 5.
        for (int key : keys) {
            CZone* z = q.GetZoneByRootKey(key);
            const int r = key, ceiling = std::min(r + 24, 108);
            const int top = z->GetTopKey(), bottom = z->GetBottomKey();
            set(z, ZoneParam::kTopNote, top < r ? r : std::min(top, ceiling));
            set(z, ZoneParam::kBtmNote, bottom < std::min(17, r) ? std::min(17, r) : std::min(bottom, r));
        }
        // The second pass goes upward and removes overlaps, and the order matters. A top is first
        // cut to just below the next root, and only then is the next zone's bottom compared with
        // it. With a top of 65 on root 48 and a bottom of 50 on root 60, the top becomes 59 and
        // the bottom then 60.
        for (size_t i = 0; i < keys.size(); ++i) {
            CZone* z = q.GetZoneByRootKey(keys[i]);
            if (i + 1 < keys.size() && z->GetTopKey() >= keys[i + 1])
                set(z, ZoneParam::kTopNote, keys[i + 1] - 1);
            if (i > 0 && q.GetZoneByRootKey(keys[i - 1])->GetTopKey() >= z->GetBottomKey())
                set(z, ZoneParam::kBtmNote, q.GetZoneByRootKey(keys[i - 1])->GetTopKey() + 1);
        }
        // An assertion rather than an expectation, because the loop below uses the same index for
        // both lists.
        ASSERT_EQ(p.GetZones().size(), q.GetZones().size());
        for (size_t i = 0; i < p.GetZones().size(); ++i) {
            const CZone& a = *p.GetZones()[i];
            const CZone& b = *q.GetZones()[i];
            EXPECT_EQ(a.GetBottomKey(), b.GetBottomKey()) << "zone " << i << " on key " << a.GetRootKey();
            EXPECT_EQ(a.GetTopKey(), b.GetTopKey()) << "zone " << i << " on key " << a.GetRootKey();
        }
    }
}
