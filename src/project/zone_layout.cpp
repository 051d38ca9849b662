/*
 * Keeps the key ranges of a project's zones consistent while roots and edges move. Fitting,
 * joining and detaching go through SetKeyParam, which clamps against the enabled neighbours,
 * pushes one that is overlapped and then calls Normalise; SetPlain writes without these steps.
 * Operations with several writes bracket them with BeginLayoutChange and EndLayoutChange, so that
 * sorting and normalising wait for the outermost end. Neighbours come from a walk over the
 * project's zones, which must be in descending root order. Root changes hold a CSyncScope and end
 * with kMoved records.
 */
#include "project/zone_layout.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "kestor/product/limits.h"
#include "project/change_record.h"
#include "project/model_limits.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"

namespace Project {

namespace {

// Rounds towards zero, so a distance of 7 gives 3 and one of -7 gives -3.
int Half(int difference)
{
    return static_cast<int>(std::trunc(difference * 0.5));
}

} // namespace

bool CZoneLayout::IsKeyParam(int paramId)
{
    return paramId == ZoneParam::kRootKey || paramId == ZoneParam::kTopNote || paramId == ZoneParam::kBtmNote;
}

void CZoneLayout::SetPlain(CZone& zone, int paramId, int value)
{
    m_project.SetZoneParamPlain(&zone, paramId, ParamValue::Int32(value));
}

// Relies on the descending root order: upper is overwritten until the first smaller root ends the
// walk, which leaves the nearest zone on each side. With roots 72, 64 and 60, key 62 gives 60 and
// 64. A zone on the key itself is neither, and a side without an enabled zone is null.
std::pair<CZone*, CZone*> CZoneLayout::GetNeighbours(int key) const
{
    CZone* lower = nullptr;
    CZone* upper = nullptr;
    for (const auto& z : m_project.GetZones()) {
        if (!z->IsEnabled())
            continue;
        if (z->GetRootKey() > key) {
            upper = z.get();
        } else if (z->GetRootKey() < key) {
            lower = z.get();
            break;
        }
    }
    return {lower, upper};
}

bool CZoneLayout::HasEnabledZoneBetween(int a, int b) const
{
    const int lo = std::min(a, b);
    const int hi = std::max(a, b);
    for (const auto& z : m_project.GetZones())
        if (z->IsEnabled() && z->GetRootKey() > lo && z->GetRootKey() < hi)
            return true;
    return false;
}

// An edge counts as attached when the neighbour's edge is exactly one key further, as with a top
// of 63 and a bottom of 64, or when it lies on the keyboard's end. A gap or an overlap is not
// attached.
bool CZoneLayout::IsEdgeAttached(int rootKey, ESide side) const
{
    const CZone* zone = m_project.GetZoneByRootKey(rootKey);
    if (!zone)
        return false;
    const Kestor::Product::CLimits& limits = ModelLimits();
    auto [lower, upper] = GetNeighbours(rootKey);
    if (side == kUpperSide)
        return (upper && upper->GetBottomKey() == zone->GetTopKey() + 1) ||
               zone->GetTopKey() == limits.GetHighestKey();
    return (lower && lower->GetTopKey() == zone->GetBottomKey() - 1) ||
           zone->GetBottomKey() == limits.GetLowestKey();
}

int CZoneLayout::ComputeBottomEdge(const CZone* lower, const CZone& zone, bool keepEdge) const
{
    int proposal;
    if (!lower) {
        proposal = ModelLimits().GetLowestKey();
    } else if (keepEdge && zone.GetBottomKey() != 0) {
        proposal = lower->GetTopKey() + 1;
    } else {
        // The zone reaches down to the key above the lower zone's top, but takes at least half the
        // distance between the roots. With roots 60 and 67 and a lower top of 66, the first
        // proposal is 67; half of 7 is 3, more than 67 - 67, so the bottom becomes 64.
        const int root = zone.GetRootKey();
        proposal = lower->GetTopKey() + 1 < root ? lower->GetTopKey() + 1 : root;
        const int half = Half(root - lower->GetRootKey());
        if (half > root - proposal)
            proposal = root - half;
    }
    return zone.ClampBottomEdge(lower, proposal);
}

int CZoneLayout::ComputeTopEdge(const CZone& zone, const CZone* upper, bool keepEdge) const
{
    const int root = zone.GetRootKey();
    const int span = ModelLimits().GetDefaultZoneSpan();
    int proposal;
    if (!upper) {
        proposal = root + span;
    } else if (keepEdge && zone.GetTopKey() != 0) {
        proposal = upper->GetBottomKey() - 1;
    } else {
        // Mirrors the bottom edge, with the span as a further limit. For roots 60 and 67 and an
        // upper bottom of 61, the proposal 60 is raised to 60 + 3 = 63. The clamp below cuts the
        // half distance again where it exceeds the span.
        proposal = upper->GetBottomKey() - 1 < root + span ? upper->GetBottomKey() - 1 : root + span;
        const int half = Half(upper->GetRootKey() - root);
        if (half > proposal - root)
            proposal = root + half;
    }
    return zone.ClampTopEdge(upper, proposal);
}

void CZoneLayout::SetKeyParam(CZone& zone, int paramId, int value)
{
    if (paramId == ZoneParam::kRootKey) {
        // Looks the zone up by its id and moves the one the project holds; an id the project does
        // not have changes nothing.
        if (CZone* z = m_project.GetZone(zone.GetId()))
            MoveZone(*z, value, false, false);
        return;
    }
    // A zone on the parking key takes any edge as given, and no neighbour is clamped against or
    // pushed.
    if (zone.GetRootKey() == kParkingKey) {
        SetPlain(zone, paramId, value);
        return;
    }
    auto [lower, upper] = GetNeighbours(zone.GetRootKey());
    int c = value;
    if (paramId == ZoneParam::kTopNote)
        c = zone.ClampTopEdge(upper, c);
    else if (paramId == ZoneParam::kBtmNote)
        c = zone.ClampBottomEdge(lower, c);
    SetPlain(zone, paramId, c);
    // Push the neighbour that the new edge overlaps; its value is not clamped.
    if (paramId == ZoneParam::kTopNote && upper && zone.GetTopKey() >= upper->GetBottomKey())
        SetPlain(*upper, ZoneParam::kBtmNote, zone.GetTopKey() + 1);
    else if (paramId == ZoneParam::kBtmNote && lower && lower->GetTopKey() >= zone.GetBottomKey())
        SetPlain(*lower, ZoneParam::kTopNote, zone.GetBottomKey() - 1);
    // Does nothing inside an open layout change; there the outermost EndLayoutChange normalises
    // once for all the writes.
    Normalise();
}

void CZoneLayout::FitBottomEdge(CZone& zone, const CZone* lower, bool keepEdge)
{
    SetKeyParam(zone, ZoneParam::kBtmNote, ComputeBottomEdge(lower, zone, keepEdge));
}

void CZoneLayout::FitTopEdge(CZone& zone, const CZone* upper, bool keepEdge)
{
    SetKeyParam(zone, ZoneParam::kTopNote, ComputeTopEdge(zone, upper, keepEdge));
}

void CZoneLayout::FitBetween(CZone* lower, CZone& zone, CZone* upper, bool keepEdge)
{
    // Both edges are worked out from the layout as it stands before either write, since each write
    // may push a neighbour. The layout change keeps Normalise from running between the two.
    const int bottom = ComputeBottomEdge(lower, zone, keepEdge);
    const int top = ComputeTopEdge(zone, upper, keepEdge);
    BeginLayoutChange();
    SetKeyParam(zone, ZoneParam::kBtmNote, bottom);
    SetKeyParam(zone, ZoneParam::kTopNote, top);
    EndLayoutChange();
}

void CZoneLayout::ExpandZone(CZone& zone, bool keepEdge)
{
    if (zone.GetRootKey() == kParkingKey)
        return;
    auto [lower, upper] = GetNeighbours(zone.GetRootKey());
    FitBetween(lower, zone, upper, keepEdge);
}

// A rootKey of -1 takes every enabled zone, another value only the zone on that root. With
// keepOuter the lowest and highest zones are not fitted themselves; the one neighbour each has is
// drawn to it instead.
void CZoneLayout::FitRanges(int rootKey, bool keepOuter)
{
    std::vector<int> keys;
    for (const auto& z : m_project.GetZones())
        if (z->IsEnabled())
            keys.push_back(z->GetRootKey());
    std::sort(keys.begin(), keys.end(), std::greater<int>());
    const int n = static_cast<int>(keys.size());
    for (int i = 0; i < n; ++i) {
        if (rootKey != -1 && keys[i] != rootKey)
            continue;
        CZone* zone = m_project.GetZoneByRootKey(keys[i]);
        if (!zone)
            continue;
        // The keys are in descending order, so the entry before is the upper neighbour and the one
        // after is the lower.
        CZone* up = i > 0 ? m_project.GetZoneByRootKey(keys[i - 1]) : nullptr;
        CZone* lo = i + 1 < n ? m_project.GetZoneByRootKey(keys[i + 1]) : nullptr;
        if ((lo && up) || !keepOuter)
            FitBetween(lo, *zone, up, false);
        else if (up)
            SetKeyParam(*up, ZoneParam::kBtmNote, zone->GetTopKey());
        else if (lo)
            SetKeyParam(*lo, ZoneParam::kTopNote, zone->GetBottomKey());
    }
}

void CZoneLayout::FillGap(int rootKey)
{
    if (const CZone* zone = m_project.GetZoneByRootKey(rootKey))
        FillGap(*zone);
}

// Hands the keys of the zone to the neighbours that touch or overlap it; when neither does,
// nothing changes. The zone itself is only read, but while it is still enabled in the list its
// root goes on limiting both neighbours, because SetKeyParam looks the neighbours up afresh.
void CZoneLayout::FillGap(const CZone& zone)
{
    auto [lower, upper] = GetNeighbours(zone.GetRootKey());
    const bool lowerAttached = lower && zone.GetBottomKey() - lower->GetTopKey() < 2;
    const bool upperAttached = upper && upper->GetBottomKey() - zone.GetTopKey() < 2;
    if (lowerAttached && !upperAttached) {
        SetKeyParam(*lower, ZoneParam::kTopNote, zone.GetTopKey());
    } else if (upperAttached && !lowerAttached) {
        SetKeyParam(*upper, ZoneParam::kBtmNote, zone.GetBottomKey());
    } else if (lowerAttached && upperAttached) {
        // The lower zone takes the gap first, then the upper one claims at least half the root
        // distance. With roots 60 and 72, an upper bottom of 67, a wide enough span and no enabled
        // zone left between them, the lower top goes to 66; the upper bottom then becomes 72 - 6 =
        // 66 and pushes the lower top back to 65.
        FitTopEdge(*lower, upper, false);
        FitBottomEdge(*upper, lower, false);
    }
}

// Either zone may be null: the other then extends towards the keyboard's end, a top no further
// than the span. Two zones with an enabled zone between their roots are left alone.
void CZoneLayout::JoinZones(CZone* lower, CZone* upper)
{
    if (lower && upper && HasEnabledZoneBetween(lower->GetRootKey(), upper->GetRootKey()))
        return;
    // The order matters, as the upper zone's bottom is computed from the top set here. For roots
    // 60 and 66 an even distance can put both edges on 63; the second write then pushes the lower
    // top to 62.
    if (lower)
        FitTopEdge(*lower, upper, false);
    if (upper)
        FitBottomEdge(*upper, lower, false);
}

void CZoneLayout::JoinWithLower(CZone& zone)
{
    JoinZones(GetNeighbours(zone.GetRootKey()).first, &zone);
}

void CZoneLayout::JoinWithUpper(CZone& zone)
{
    JoinZones(&zone, GetNeighbours(zone.GetRootKey()).second);
}

// Shrinks the two facing edges to their own roots, so the keys between the roots belong to neither
// zone.
void CZoneLayout::DetachFromLower(CZone& zone)
{
    CZone* lower = GetNeighbours(zone.GetRootKey()).first;
    BeginLayoutChange();
    SetKeyParam(zone, ZoneParam::kBtmNote, zone.GetRootKey());
    if (lower)
        SetKeyParam(*lower, ZoneParam::kTopNote, lower->GetRootKey());
    EndLayoutChange();
}

void CZoneLayout::DetachFromUpper(CZone& zone)
{
    CZone* upper = GetNeighbours(zone.GetRootKey()).second;
    BeginLayoutChange();
    SetKeyParam(zone, ZoneParam::kTopNote, zone.GetRootKey());
    if (upper)
        SetKeyParam(*upper, ZoneParam::kBtmNote, upper->GetRootKey());
    EndLayoutChange();
}

// Call it while a change is open, since records added outside one are dropped. The strokes are
// reported too because they move with their zone.
void CZoneLayout::PostMoved(const CZone& zone)
{
    m_project.AddChange(CChangeRecord(kMoved, kZone, zone.GetId()));
    for (const auto& s : zone.GetStrokes())
        m_project.AddChange(CChangeRecord(kMoved, kStroke, s->GetGlobalId()));
}

void CZoneLayout::MoveZone(CZone& zone, int newRoot, bool leaveGap, bool stretch)
{
    CSyncScope scope(&m_project);
    ShiftZone(zone, newRoot - zone.GetRootKey(), leaveGap, stretch);
    m_project.SortZones();
    PostMoved(zone);
}

void CZoneLayout::ShiftZone(CZone& zone, int d, bool leaveGap, bool stretch)
{
    const int r = zone.GetRootKey();
    const int b0 = zone.GetBottomKey();
    const int t0 = zone.GetTopKey();
    // Attachment and neighbours are read before the root changes, as they describe the place the
    // zone is leaving.
    bool below = IsEdgeAttached(r, kLowerSide);
    bool above = IsEdgeAttached(r, kUpperSide);
    auto [lo, up] = GetNeighbours(r);
    // Landing exactly on a neighbour's root does not count as passing it.
    const bool passed = (up && r + d > up->GetRootKey()) || (lo && r + d < lo->GetRootKey());
    if (passed) {
        // Looks at the place of arrival. If the zones there are attached, the moved zone is joined
        // on both sides whatever it was attached to before, and its edges shift with the root
        // instead of stretching.
        auto [lo2, up2] = GetNeighbours(r + d);
        bool arrival = false;
        if (lo2)
            arrival = IsEdgeAttached(lo2->GetRootKey(), kUpperSide);
        else if (up2)
            arrival = IsEdgeAttached(up2->GetRootKey(), kLowerSide);
        if (arrival) {
            below = above = true;
            stretch = false;
        }
    }
    BeginLayoutChange();
    SetPlain(zone, ZoneParam::kRootKey, r + d);
    if (stretch) {
        // An attached edge stays put when the root moves away from it, so the range stretches. A
        // zone 58 to 62 on root 60, attached below and moved by 2, becomes 58 to 64 on root 62.
        // The other edge shifts by the full distance.
        if (!(below && d >= 0))
            SetPlain(zone, ZoneParam::kBtmNote, b0 + d);
        if (!(above && d <= 0))
            SetPlain(zone, ZoneParam::kTopNote, t0 + d);
    } else {
        SetPlain(zone, ZoneParam::kTopNote, t0 + d);
        SetPlain(zone, ZoneParam::kBtmNote, b0 + d);
        auto [lo3, up3] = GetNeighbours(zone.GetRootKey());
        if (below)
            JoinZones(lo3, &zone);
        if (above)
            JoinZones(&zone, up3);
    }
    if (passed && !leaveGap) {
        // Close the hole the zone left between its old neighbours.
        if (above && below)
            JoinZones(lo, up);
        else if (above && up)
            SetPlain(*up, ZoneParam::kBtmNote, b0);
        else if (below && lo)
            SetPlain(*lo, ZoneParam::kTopNote, t0);
    }
    EndLayoutChange();
}

// A new root within the current range leaves both edges alone. One that passes an enabled zone
// becomes a full move, which sorts and posts for itself. Otherwise the range grows to the new
// root: 58 to 62 with new root 65 becomes 58 to 65.
void CZoneLayout::SetRootKey(CZone& zone, int newRoot, bool leaveGap, bool stretch)
{
    CSyncScope scope(&m_project);
    const int oldRoot = zone.GetRootKey();
    if (zone.GetBottomKey() <= newRoot && newRoot <= zone.GetTopKey()) {
        SetPlain(zone, ZoneParam::kRootKey, newRoot);
    } else if (HasEnabledZoneBetween(oldRoot, newRoot)) {
        MoveZone(zone, newRoot, leaveGap, stretch);
        return;
    } else {
        SetPlain(zone, ZoneParam::kRootKey, newRoot);
        if (newRoot < oldRoot)
            SetPlain(zone, ZoneParam::kBtmNote, newRoot);
        else
            SetPlain(zone, ZoneParam::kTopNote, newRoot);
    }
    m_project.SortZones();
    PostMoved(zone);
}

void CZoneLayout::MoveEdge(CZone& zone, int paramId, double value, bool alone)
{
    const int span = ModelLimits().GetDefaultZoneSpan();
    // A value far off the keyboard is taken as the nearest far key (and a NaN as 0).
    const double far = CZone::kFarKey;
    // The clamp has to come before the cast, because converting a double that does not fit an int
    // is undefined.
    int c = std::isnan(value) ? 0 : static_cast<int>(std::trunc(std::clamp(value, -far, far)));
    if (paramId == ZoneParam::kTopNote && c - zone.GetRootKey() > span)
        c = zone.GetRootKey() + span;
    if (!alone) {
        auto [lo, up] = GetNeighbours(zone.GetRootKey());
        if (paramId == ZoneParam::kTopNote && up && up->GetBottomKey() == zone.GetTopKey() + 1) {
            // The touching edges move by the same distance in one call, so they stay one key
            // apart.
            m_project.ShiftZoneParamPair(&zone, ZoneParam::kTopNote, up, ZoneParam::kBtmNote,
                                         c - zone.GetTopKey());
            return;
        }
        if (paramId == ZoneParam::kBtmNote && lo && lo->GetTopKey() == zone.GetBottomKey() - 1) {
            int e = c - zone.GetBottomKey();
            // Raising this bottom also raises the lower zone's top, which must stay within that
            // zone's span. With a span of 12, a lower root of 60 and a top of 70, a step of 5
            // would reach 75, so it is cut to 12 + 60 - 70 = 2.
            if (e > 0 && lo->GetTopKey() + e - lo->GetRootKey() > span)
                e = span + lo->GetRootKey() - lo->GetTopKey();
            m_project.ShiftZoneParamPair(lo, ZoneParam::kTopNote, &zone, ZoneParam::kBtmNote, e);
            return;
        }
    }
    m_project.SetZoneParam(&zone, paramId, ParamValue::Int32(c));
}

// Moves all zones when fromKey is -1; otherwise going down takes the roots below fromKey and going
// up those from it upwards. Nothing moves if the lowest or highest root in the whole list would
// leave the keyboard, even when fromKey leaves that zone out.
void CZoneLayout::Transpose(int semitones, int fromKey)
{
    if (semitones == 0)
        return;
    const auto& zones = m_project.GetZones();
    const Kestor::Product::CLimits& limits = ModelLimits();
    if (!zones.empty()) {
        if (semitones < 0 && zones.back()->GetRootKey() + semitones < limits.GetLowestKey())
            return;
        if (semitones > 0 && zones.front()->GetRootKey() + semitones > limits.GetHighestKey())
            return;
    }
    CSyncScope scope(&m_project);
    // Ids in walk order: the lowest zones first going down, the highest first going up.
    std::vector<int> ids;
    // Ids are collected first because each move sorts the list being walked. The zone in front
    // moves first so that the next finds its key free: going up by 2, 62 goes to 64 before 60 goes
    // to 62.
    for (const auto& z : zones)
        ids.push_back(z->GetId());
    if (semitones < 0)
        std::reverse(ids.begin(), ids.end());
    for (int id : ids) {
        CZone* zone = m_project.GetZone(id);
        if (!zone)
            continue;
        const int root = zone->GetRootKey();
        // The zone of strokes not placed on the keyboard stays on its key.
        if (root == kParkingKey)
            continue;
        const bool take = fromKey == -1 || (semitones < 0 ? root < fromKey : root >= fromKey);
        if (take)
            MoveZone(*zone, root + semitones, false, false);
    }
    m_project.SortZones();
}

void CZoneLayout::EndLayoutChange()
{
    --m_nesting;
    if (m_nesting == 0) {
        // Sorting comes first, since Normalise takes the first zone in list order where several
        // share a root.
        m_project.SortZones();
        Normalise();
    }
}

void CZoneLayout::Normalise()
{
    if (m_fitting)
        return;
    // Clears the flag on every way out, including the return just below for an open layout change.
    struct SGuard {
        bool& flag;
        explicit SGuard(bool& f) : flag(f) { flag = true; }
        ~SGuard() { flag = false; }
    } guard(m_fitting);
    if (m_nesting > 0)
        return;
    const Kestor::Product::CLimits& limits = ModelLimits();
    const int lowest = limits.GetLowestKey();
    const int highest = limits.GetHighestKey();
    const int span = limits.GetDefaultZoneSpan();
    // The zone of each key as a lookup by key finds it (the first in list
    // order), for the keys of the enabled zones in ascending order: built in
    // one pass, so the whole normalisation takes n log n.
    std::unordered_map<int, CZone*> firstOfKey;
    std::vector<int> keys;
    for (const auto& z : m_project.GetZones()) {
        firstOfKey.try_emplace(z->GetRootKey(), z.get());
        if (z->IsEnabled() && z->GetRootKey() != kParkingKey)
            keys.push_back(z->GetRootKey());
    }
    std::sort(keys.begin(), keys.end());
    std::vector<CZone*> zones;
    zones.reserve(keys.size());
    // The lookup cannot fail, as every collected key was entered in the map in the same pass.
    for (int key : keys)
        zones.push_back(firstOfKey.at(key));
    CSyncScope scope(&m_project);
    // The first pass treats each zone by itself: the top is held between the root and the nearer
    // of root plus span and the highest key, the bottom between the lowest key and the root. With
    // root 60 and a span of 12, a top of 80 becomes 72.
    for (CZone* zone : zones) {
        const int r = zone->GetRootKey();
        const int ceiling = r + span < highest ? r + span : highest;
        const int top = zone->GetTopKey();
        const int t = top < r ? r : (top <= ceiling ? top : ceiling);
        if (t != top)
            SetPlain(*zone, ZoneParam::kTopNote, t);
        const int floor = lowest < r ? lowest : r;
        const int bottom = zone->GetBottomKey();
        const int b = bottom < floor ? floor : std::min(bottom, r);
        if (b != bottom)
            SetPlain(*zone, ZoneParam::kBtmNote, b);
    }
    const size_t n = zones.size();
    // The second pass settles overlaps from the lowest zone upwards, so each bottom is checked
    // against a top that is already final. With roots 60 and 64, a top of 66 is cut to 63 and a
    // bottom of 62 is then raised to 64. Gaps between zones are left open.
    for (size_t i = 0; i < n; ++i) {
        CZone* zone = zones[i];
        const CZone* next = i + 1 < n ? zones[i + 1] : nullptr;
        const CZone* previous = i > 0 ? zones[i - 1] : nullptr;
        if (next && zone->GetTopKey() >= next->GetRootKey())
            SetPlain(*zone, ZoneParam::kTopNote, next->GetRootKey() - 1);
        if (previous && previous->GetTopKey() >= zone->GetBottomKey())
            SetPlain(*zone, ZoneParam::kBtmNote, previous->GetTopKey() + 1);
    }
}

} // namespace Project
