/*
 * Stress-tests the project's zone layout with random edits. For each seed a new project gets one
 * media file and then 300 edits, with arguments drawn from one generator and stroke ids and root
 * keys taken from the project's current state. After each edit the zones are sorted, Consistent
 * checks the layout, and the test confirms that no change or sync scope is left open. Every
 * fiftieth step also clones the project and expects an empty difference. Edits accumulate within a
 * seed, so a failure depends on the steps before it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "test_support.h"

using namespace Project;

namespace {

// The key-range rules that every edit leaves behind, for the enabled zones
// off key 126, plus the id and stroke-count rules.
::testing::AssertionResult Consistent(const CProject& p)
{
    std::vector<const CZone*> zones;
    std::vector<int> zoneIds, strokeIds;
    for (size_t i = 0; i < p.GetZones().size(); ++i) {
        const CZone* z = p.GetZones()[i].get();
        // The list must run from the highest root key to the lowest. Equal neighbours pass here,
        // so a disabled zone may share a root key with another zone.
        if (i > 0 && p.GetZones()[i - 1]->GetRootKey() < z->GetRootKey())
            return ::testing::AssertionFailure() << "zone list not sorted";
        if (z->GetStrokeCount() > 16)
            return ::testing::AssertionFailure() << "more than 16 strokes";
        if (z->GetEnabledStrokeCount() > 1)
            return ::testing::AssertionFailure() << "zone " << z->GetRootKey() << " has two enabled strokes";
        zoneIds.push_back(z->GetId());
        for (const auto& s : z->GetStrokes())
            strokeIds.push_back(s->GetGlobalId());
        if (z->IsEnabled() && z->GetRootKey() != 126)
            zones.push_back(z);
    }
    // Zone ids and stroke ids are checked as separate lists, so a zone and a stroke may carry the
    // same number. Sorting puts equal ids side by side, where adjacent_find sees them.
    for (std::vector<int>* ids : {&zoneIds, &strokeIds}) {
        std::sort(ids->begin(), ids->end());
        if (std::adjacent_find(ids->begin(), ids->end()) != ids->end())
            return ::testing::AssertionFailure() << "duplicate id";
    }
    // The collected zones run high to low. After reversing, zones[i + 1] is the next zone up the
    // keyboard, which the overlap check relies on.
    std::reverse(zones.begin(), zones.end());
    for (size_t i = 0; i < zones.size(); ++i) {
        const CZone* z = zones[i];
        const int r = z->GetRootKey(), b = z->GetBottomKey(), t = z->GetTopKey();
        // A zone at root 60 may reach down to 17 and up to 84. At root 100 the limit is 108,
        // because 100 + 24 goes past the cap.
        if (!(17 <= b && b <= r && r <= t && t <= std::min(r + 24, 108)))
            return ::testing::AssertionFailure() << "zone " << r << " has range " << b << ".." << t;
        // If the zone at 60 ends at 63, the next one needs both its root and its bottom at 64 or
        // higher. Two enabled zones on one root fail here too, since t is at least r.
        if (i + 1 < zones.size() && !(t < zones[i + 1]->GetRootKey() && t < zones[i + 1]->GetBottomKey()))
            return ::testing::AssertionFailure()
                   << "zone " << r << " overlaps " << zones[i + 1]->GetRootKey();
    }
    return ::testing::AssertionSuccess();
}

} // namespace

// Long seeded runs of random edits: nothing crashes, loops or breaks the rules.
TEST(LayoutProperty, RandomEditsKeepTheLayoutConsistent)
{
    VeskTest::PumpPendingEvents();
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        // A failing seed replays the same edits with the same build. Another standard library may
        // map the draws differently, and the order in which call arguments are evaluated can vary
        // as well.
        std::mt19937 rng(seed);
        auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        CProject p("p");
        const int media = p.AddMediaFile(CMediaFile(L"/m/a.wav", 48000));
        // Gives -1 when the media file has no strokes, so the edits below also run with an id that
        // matches no stroke.
        auto anyStroke = [&]() -> int {
            std::vector<int> ids;
            p.GetStrokesOfMedia(media, ids);
            return ids.empty() ? -1 : ids[static_cast<size_t>(pick(0, static_cast<int>(ids.size()) - 1))];
        };
        // Falls back to key 60 in an empty project, so zone edits are also tried where there is no
        // zone.
        auto anyRoot = [&]() -> int {
            if (p.GetZoneCount() == 0)
                return 60;
            return p.GetZones()[static_cast<size_t>(pick(0, p.GetZoneCount() - 1))]->GetRootKey();
        };
        for (int step = 0; step < 300; ++step) {
            const int op = pick(0, 14);
            switch (op) {
            case 0:
            case 1:
                // About one stroke in eleven goes to key 126, outside the usual 17 to 108 and
                // exempt from the range rules in Consistent.
                p.CreateStroke(media, 1.0f, pick(0, 10) == 0 ? 126 : pick(17, 108), 0, 0, 48000, -1, -1,
                               false, -1, -1, false, pick(0, 1), false);
                break;
            case 2:
                p.MoveStrokeToKey(anyStroke(), pick(17, 108), pick(0, 1) == 1);
                break;
            case 3:
                p.RemoveStroke(anyStroke(), pick(0, 3));
                break;
            case 4:
                p.MoveZoneToKey(anyRoot(), pick(17, 108), pick(0, 1), pick(0, 1) == 1, pick(0, 1) == 1);
                break;
            case 5:
                p.TransposeZones(pick(-5, 5), pick(0, 1) ? -1 : pick(17, 108));
                break;
            case 6: {
                // The braces of this case close the scope before the checks after the switch,
                // which expect no open scope.
                CSyncScope scope(&p);
                p.SetZoneEnabled(p.GetZoneByRootKey(anyRoot()), pick(0, 1) == 1, pick(0, 1) == 1);
                break;
            }
            case 7:
                p.RemoveZone(anyRoot(), pick(0, 3), 0, pick(0, 1) == 1);
                break;
            case 8:
                p.FocusStroke(anyStroke(), pick(0, 1) == 1);
                // Edges are drawn from 10 to 115, past both limits, so the project itself has to
                // keep the range within 17 to 108.
                p.MoveFocusedZoneEdge(pick(0, 1) ? ZoneParam::kTopNote : ZoneParam::kBtmNote, pick(10, 115),
                                      pick(0, 1) == 1);
                break;
            case 9:
                p.FitZoneRanges(pick(0, 1) ? -1 : anyRoot());
                break;
            case 10:
                p.SetStrokeEnabled(anyStroke(), pick(0, 1) == 1);
                break;
            case 11:
                p.FocusKey(pick(17, 108), false);
                p.ExtendStrokeSelection(pick(-1, 1));
                p.StepFocus(pick(-2, 2), false);
                break;
            case 12: {
                const int kind = pick(0, 1);
                const int id =
                    kind == 0 ? (p.GetZoneByRootKey(anyRoot()) ? p.GetZoneByRootKey(anyRoot())->GetId() : 0)
                              : anyStroke();
                switch (pick(0, 3)) {
                case 0:
                    p.AddToSelection(kind, id);
                    break;
                case 1:
                    p.RemoveFromSelection(kind, id);
                    break;
                case 2:
                    p.SelectRange(kind, p.GetFocusedStrokeId(), id);
                    break;
                default:
                    p.SelectAll();
                    break;
                }
                break;
            }
            case 13:
                p.MoveSelectedZonesToKey(pick(17, 108), pick(0, 1), false, false);
                break;
            case 14:
                if (pick(0, 1))
                    p.CopySelectedZonesToKey(pick(17, 108));
                else
                    p.MoveSelectedStrokesToKey(pick(17, 108), false);
                break;
            }
            // A zone disabled without its range closed may overlap until the
            // next layout edit; the rules are checked once everything is sorted.
            p.SortZones();
            // ASSERT stops the whole test at the first broken step, as later edits would only
            // build on a bad layout.
            ASSERT_TRUE(Consistent(p)) << "after step " << step << ", operation " << op;
            ASSERT_FALSE(p.IsChangeOpen());
            ASSERT_EQ(CSyncScope::GetOpenScopeCount(), 0);
            if (step % 50 == 0) {
                std::unique_ptr<CProject> copy(CProject::Clone(p));
                CSyncDescriptor d;
                p.Diff(*copy, d);
                ASSERT_TRUE(d.IsEmpty());
                ASSERT_TRUE(Consistent(*copy));
            }
        }
        VeskTest::PumpPendingEvents();
    }
}
