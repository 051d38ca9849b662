// The stroke order and relative strengths of a zone compared, on random
// zones, with the straightforward form of the computation: raise a stroke's
// value by one and walk the zone again until no stroke of another id holds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "project/param_tables.h"
#include "project/stroke.h"
#include "project/stroke_editor.h"
#include "project/zone.h"

using namespace Project;

namespace {

// The reference: the whole computation over the strokes of a zone, in the
// order it leaves them in (cubic time in the number of strokes).
std::vector<CStroke*> ReferenceSortStrokes(const CZone& zone)
{
    // Only this list of pointers is sorted. The strokes still belong to the zone and are changed
    // in place, while the zone's own list keeps its order, which the caller relies on to trace a
    // stroke back to its original.
    std::vector<CStroke*> order;
    for (const auto& s : zone.GetStrokes())
        order.push_back(s.get());
    // The sort must be stable: strokes equal in file and start keep their list order, and the
    // later steps depend on the order.
    std::stable_sort(order.begin(), order.end(), CStroke::LessByFileAndStart);

    int lowest = 16777215;
    int highest = -16777215;
    for (CStroke* s : order) {
        const int strength = s->GetParam(StrokeParam::kStrength).AsInt();
        lowest = std::min(lowest, strength);
        highest = std::max(highest, strength);
    }
    // For each stroke type, the value of the stroke before it; 32767 stands in ahead of the first
    // one.
    uint16_t previous[3] = {32767, 32767, 32767};
    for (CStroke* s : order) {
        CStrokeEditor editor(s);
        const uint16_t scaled =
            CZone::ScaleStrength(lowest, highest, s->GetParam(StrokeParam::kStrength).AsInt());
        if (s->GetParam(StrokeParam::kRelStrength).AsInt() != scaled &&
            !s->GetParam(StrokeParam::kRelStrengthEdited).AsBool())
            editor.SetParam(StrokeParam::kRelStrength, ParamValue::UInt16(scaled));
        const int type = s->GetParam(StrokeParam::kStrokeType).AsInt();
        if (type < 0 || type > 2)
            continue;
        // Read again after the set above, so an edited stroke goes on with the value it kept, not
        // with the scaled one.
        const int r = s->GetParam(StrokeParam::kRelStrength).AsInt();
        const int q = previous[type];
        // Halfway between this stroke's value and the previous one of its type, cut to a whole
        // number: 1 after 32767 gives 1 + 16383 = 16384. The previous value may be the smaller
        // one; the difference is then negative, and signed arithmetic keeps it from wrapping.
        const uint16_t top = static_cast<uint16_t>(static_cast<int>(r + (q - r) * 0.5));
        if (s->GetParam(StrokeParam::kRelStrengthTop).AsInt() != top &&
            !s->GetParam(StrokeParam::kRelStrengthTopEdited).AsBool())
            editor.SetParam(StrokeParam::kRelStrengthTop, ParamValue::UInt16(top));
        previous[type] = static_cast<uint16_t>(r);
    }

    // Runs after all tops are computed, so raising a value here does not move any top. The edited
    // flag is not consulted: an edited value is raised like the others.
    for (CStroke* a : order) {
        bool restart = true;
        while (restart) {
            restart = false;
            for (CStroke* b : order) {
                // Strokes that share an id are not held apart and may end with the same value.
                if (b == a || b->GetGlobalId() == a->GetGlobalId())
                    continue;
                const int value = a->GetParam(StrokeParam::kRelStrength).AsInt();
                if (b->GetParam(StrokeParam::kRelStrength).AsInt() != value)
                    continue;
                CStrokeEditor editor(a);
                // A raised value may meet a stroke already passed, so the walk starts again from
                // the first. At 65535 the next value is not accepted, restart stays false, and the
                // tie remains; without this test the loop would never end.
                if (editor.SetParam(StrokeParam::kRelStrength, ParamValue::UInt16(value + 1)) ==
                    ParamSetResult::kSet)
                    restart = true;
                break;
            }
        }
    }
    return order;
}

// Makes random zones from a fixed seed. All draws come from one generator, so adding, removing or
// reordering a Pick changes every zone made after it.
class CZoneMaker {
public:
    explicit CZoneMaker(uint32_t seed) : m_random(seed) {}

    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    std::unique_ptr<CZone> Make(int strokes)
    {
        auto zone = std::make_unique<CZone>(60);
        // Few distinct strengths and values make ties, and values near the
        // top make the walk run into 65535.
        const int strengths = Pick(1, 4);
        const bool nearTop = Pick(0, 3) == 0;
        const bool sharedIds = Pick(0, 3) == 0;
        for (int i = 0; i < strokes; ++i) {
            // Shared ids come from the first third of the range, for example 1 to 8 for 24
            // strokes. The max keeps the range valid for one or two strokes, where the division
            // gives 0.
            const int id = sharedIds ? Pick(1, std::max(1, strokes / 3)) : i + 1;
            auto s = std::make_unique<CStroke>(id);
            s->StoreParam(StrokeParam::kFileID, ParamValue::Int32(Pick(0, 2)));
            s->StoreParam(StrokeParam::kStart, ParamValue::Double(Pick(0, strokes)));
            s->StoreParam(StrokeParam::kStrength, ParamValue::Int32(Pick(0, strengths) * 1000));
            s->StoreParam(StrokeParam::kStrokeType, ParamValue::Int32(Pick(0, 2)));
            const int value = nearTop ? Pick(65530, 65535) : Pick(0, 6);
            s->StoreParam(StrokeParam::kRelStrength, ParamValue::UInt16(static_cast<unsigned>(value)));
            s->StoreParam(StrokeParam::kRelStrengthTop,
                          ParamValue::UInt16(static_cast<unsigned>(Pick(0, 9))));
            s->StoreParam(StrokeParam::kRelStrengthEdited, ParamValue::Bool(Pick(0, 2) == 0));
            s->StoreParam(StrokeParam::kRelStrengthTopEdited, ParamValue::Bool(Pick(0, 3) == 0));
            zone->AdoptStroke(std::move(s));
        }
        // Storing the parameters marked the strokes as modified. The marks are cleared so that
        // IsModified later tells only what SortStrokes did.
        zone->SetModified(false);
        return zone;
    }

private:
    std::mt19937 m_random;
};

} // namespace

TEST(RelativeStrengths, MatchTheStraightforwardComputation)
{
    CZoneMaker maker(20261214);
    for (int trial = 0; trial < 400; ++trial) {
        // Every fiftieth trial, 8 of the 400, uses a large zone; the reference is too slow to do
        // so each time.
        const int strokes = trial % 50 == 49 ? maker.Pick(100, 160) : maker.Pick(1, 24);
        std::unique_ptr<CZone> zone = maker.Make(strokes);
        // Both copies are taken before the sort. The reference computation changes the strokes of
        // the first, and the second keeps the original values. The pointers in expected lead into
        // the first copy, so it has to stay alive through the comparison.
        const CZone reference(*zone);
        const CZone before(*zone);
        zone->SortStrokes();
        const std::vector<CStroke*> expected = ReferenceSortStrokes(reference);
        ASSERT_EQ(zone->GetStrokes().size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << "trial " << trial << ", stroke " << i);
            const CStroke& got = *zone->GetStrokes()[i];
            EXPECT_EQ(got.GetGlobalId(), expected[i]->GetGlobalId());
            // Ids may repeat within a zone, so the start is compared as well to tell strokes
            // apart.
            EXPECT_EQ(got.GetParam(StrokeParam::kStart).GetNumber(),
                      expected[i]->GetParam(StrokeParam::kStart).GetNumber());
            EXPECT_EQ(got.GetParam(StrokeParam::kRelStrength).GetNumber(),
                      expected[i]->GetParam(StrokeParam::kRelStrength).GetNumber());
            EXPECT_EQ(got.GetParam(StrokeParam::kRelStrengthTop).GetNumber(),
                      expected[i]->GetParam(StrokeParam::kRelStrengthTop).GetNumber());
            // Marked modified when its values end other than they were, not
            // when they only passed through other values.
            const auto& unsorted = reference.GetStrokes();
            const auto at = std::find_if(unsorted.begin(), unsorted.end(),
                                         [&](const auto& s) { return s.get() == expected[i]; });
            // The two copies have the same list order, so the position found in one gives the same
            // stroke, with its old values, in the other.
            const CStroke& was = *before.GetStrokes()[static_cast<size_t>(at - unsorted.begin())];
            const bool changed =
                was.GetParam(StrokeParam::kRelStrength) != got.GetParam(StrokeParam::kRelStrength) ||
                was.GetParam(StrokeParam::kRelStrengthTop) != got.GetParam(StrokeParam::kRelStrengthTop);
            EXPECT_EQ(got.IsModified(), changed);
        }
        // Stops after the first trial that fails, so its messages are not buried under those of
        // later ones.
        if (::testing::Test::HasFailure())
            return;
    }
}

// The cases the computation is known by: equal strengths, and two strokes
// that both hold the highest value.
TEST(RelativeStrengths, KnownCases)
{
    CZone zone(60);
    for (int i = 0; i < 3; ++i) {
        auto s = std::make_unique<CStroke>(i + 1);
        s->StoreParam(StrokeParam::kStart, ParamValue::Double(i));
        zone.AdoptStroke(std::move(s));
    }
    zone.SortStrokes();
    // All three values start at 1, which gives tops of 16384, 1 and 1. Then the first rises to 2,
    // since others hold 1; the second passes 2, now taken, and stops at 3; the third finds 1 free.
    const int expected[3][2] = {{2, 16384}, {3, 1}, {1, 1}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(zone.GetStrokeAt(i)->GetParam(StrokeParam::kRelStrength).AsInt(), expected[i][0]);
        EXPECT_EQ(zone.GetStrokeAt(i)->GetParam(StrokeParam::kRelStrengthTop).AsInt(), expected[i][1]);
    }

    for (int i = 0; i < 3; ++i) {
        CStroke* s = zone.GetStrokeAt(i);
        // The edited flag keeps these values from being replaced by scaled ones. Neither stroke at
        // 65535 can rise, so both stay, and 65534 has no rival.
        s->StoreParam(StrokeParam::kRelStrength, ParamValue::UInt16(i == 2 ? 65534 : 65535));
        s->StoreParam(StrokeParam::kRelStrengthEdited, ParamValue::Bool(true));
    }
    zone.SortStrokes();
    EXPECT_EQ(zone.GetStrokeAt(0)->GetParam(StrokeParam::kRelStrength).AsInt(), 65535);
    EXPECT_EQ(zone.GetStrokeAt(1)->GetParam(StrokeParam::kRelStrength).AsInt(), 65535);
    EXPECT_EQ(zone.GetStrokeAt(2)->GetParam(StrokeParam::kRelStrength).AsInt(), 65534);
}
