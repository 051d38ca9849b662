// The focus and selection operations of the project: each runs a core of the
// focus record inside a change and reports the moves as focus records.
#include <algorithm>

#include "project/change_record.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"

namespace Project {

const CFocusIds& CProject::GetFocusIds() const
{
    // One record shared by the whole program: callers copy what they keep.
    static CFocusIds shared;
    // Each call overwrites the shared record, so a reference kept from an earlier call shows the
    // newest ids, even when the later call came through another project.
    m_focus.CopyOut(shared);
    return shared;
}

// With no zone focused (id -1) the caller gets the project's placeholder rather than null. A set
// id still goes through GetZone, whose result can be null, so the pointer needs a check. The
// stroke, note and media getters below follow the same pattern.
CZone* CProject::GetFocusedZone()
{
    return m_focus.GetZoneId() == -1 ? &m_placeholderZone : GetZone(m_focus.GetZoneId());
}

CStroke* CProject::GetFocusedStroke()
{
    return m_focus.GetStrokeId() == -1 ? &m_placeholderStroke : GetStroke(m_focus.GetStrokeId());
}

CNote* CProject::GetFocusedNote()
{
    return m_focus.GetNoteNumber() == -1 ? &m_placeholderNote : GetNote(m_focus.GetNoteNumber());
}

CMediaFile* CProject::GetFocusedMedia()
{
    return m_focus.GetMediaId() == -1 ? &m_placeholderMedia : GetMedia(m_focus.GetMediaId());
}

bool CProject::HasFocus() const
{
    // True needs all four ids to be set and each one to resolve to an object. StepFocus and
    // ExtendStrokeSelection rely on this when they dereference the focused zone without a null
    // test.
    return m_focus.GetZoneId() != -1 && m_focus.GetStrokeId() != -1 && m_focus.GetNoteNumber() != -1 &&
           m_focus.GetMediaId() != -1 && GetZone(m_focus.GetZoneId()) && GetStroke(m_focus.GetStrokeId()) &&
           GetNote(m_focus.GetNoteNumber()) && GetMedia(m_focus.GetMediaId());
}

bool CProject::HasFocusedMedia() const
{
    return m_focus.GetMediaId() != -1 && GetMedia(m_focus.GetMediaId());
}

bool CProject::IsOnlyMediaFocused() const
{
    return m_focus.GetZoneId() == -1 && m_focus.GetStrokeId() == -1 && m_focus.GetNoteNumber() == -1 &&
           HasFocusedMedia();
}

// Turns the bit mask returned by a focus core into change records, one per set bit, in the order
// note, zone, stroke, media, selection. A mask of 0 posts nothing, so callers pass the mask on
// without testing it first.
void CProject::PostFocusChanges(unsigned mask)
{
    if (mask & kFocusNoteChanged)
        AddChange(CChangeRecord::FocusParam(FocusParam::kNoteID));
    if (mask & kFocusZoneChanged)
        AddChange(CChangeRecord::FocusParam(FocusParam::kZoneID));
    if (mask & kFocusStrokeChanged)
        AddChange(CChangeRecord::FocusParam(FocusParam::kStrokeID));
    if (mask & kFocusMediaChanged)
        AddChange(CChangeRecord::FocusParam(FocusParam::kMediaID));
    if (mask & kFocusSelectionChanged)
        AddChange(CChangeRecord::FocusParam(FocusParam::kSelection));
}

void CProject::SelectZoneStroke(int zoneId, int strokeId)
{
    CSyncScope scope(this);
    CZone* zone = GetZone(zoneId);
    if (!zone)
        return;
    // Each stroke of the zone is written, not just the matching one. With strokes 4, 5, 6 and id 5
    // the flags become off, on, off; an id that is not in the zone turns them all off.
    for (const auto& s : zone->GetStrokes())
        SetStrokeParam(s.get(), StrokeParam::kIsEnabled, ParamValue::Bool(s->GetGlobalId() == strokeId));
}

// Moves the focus to a stroke and, unless focusOnly is set, also makes it the one enabled stroke
// of its zone. The result tells whether the core reported a change, and says nothing about the
// enabled flags. An id of -1 or one without a zone leaves the mask at 0.
bool CProject::FocusStroke(int strokeId, bool focusOnly)
{
    CSyncScope scope(this);
    CZone* zone = strokeId == -1 ? nullptr : GetZoneOfStroke(strokeId);
    const CStroke* stroke = zone ? zone->FindStroke(strokeId) : nullptr;
    const unsigned mask = stroke ? m_focus.FocusStroke(*zone, *stroke, -1) : 0;
    PostFocusChanges(mask);
    // Tests the zone and not the mask, so the enabled flags are rewritten even when the core
    // reported no move.
    if (zone && !focusOnly)
        SelectZoneStroke(zone->GetId(), strokeId);
    return mask != 0;
}

bool CProject::FocusZone(int zoneId)
{
    CSyncScope scope(this);
    const CZone* zone = GetZone(zoneId);
    const unsigned mask = zone ? m_focus.FocusZone(*zone, -1) : 0;
    PostFocusChanges(mask);
    return mask != 0;
}

bool CProject::FocusKey(int key, bool keepSelection)
{
    CSyncScope scope(this);
    // Runs before the focus moves, so the selection is reset around the old focus. That step posts
    // its own records, and its outcome is not part of this method's return value.
    if (!keepSelection)
        ResetSelectionToFocus();
    const unsigned mask = m_focus.FocusKey(key);
    PostFocusChanges(mask);
    return mask != 0;
}

bool CProject::FocusMedia(int mediaId)
{
    CSyncScope scope(this);
    const unsigned mask = m_focus.FocusMedia(mediaId);
    PostFocusChanges(mask);
    return mask != 0;
}

void CProject::ClearFocus()
{
    CSyncScope scope(this);
    PostFocusChanges(m_focus.Clear());
}

// Picks the way back to a focus: 1 looks for the stroke that uses the given media, 2 focuses the
// media alone, 0 focuses the key, and other values do nothing.
void CProject::Refocus(int how, int key, int mediaId)
{
    switch (how) {
    case 1: {
        // The first stroke in the zone whose file id equals mediaId wins. It is focused with
        // focusOnly, which leaves the enabled flags of the zone's strokes alone.
        if (const CZone* zone = GetZoneByRootKey(key))
            for (const auto& s : zone->GetStrokes())
                if (s->GetParam(StrokeParam::kFileID).AsInt() == mediaId) {
                    FocusStroke(s->GetGlobalId(), true);
                    return;
                }
        // Reached when the key has no zone or none of its strokes uses the media, so the key at
        // least gets the focus.
        FocusKey(key, false);
        break;
    }
    case 2:
        FocusMedia(mediaId);
        break;
    case 0:
        FocusKey(key, false);
        break;
    default:
        break;
    }
}

namespace {

bool Counts(const CZone& zone, bool includeDisabled)
{
    return includeDisabled || zone.GetParam(ZoneParam::kIsEnabled).AsBool();
}

} // namespace

// Steps through the strokes of the focused zone first and moves to a neighbouring zone when no
// stroke step is possible. The selection is then reset to the focus, even if nothing moved. No
// scope is opened here; each method it calls opens its own.
void CProject::StepFocus(int count, bool includeDisabled)
{
    if (HasFocus()) {
        CZone* zone = GetZone(m_focus.GetZoneId());
        const int n = zone->GetStrokeCount();
        bool stepped = false;
        if (n > 1) {
            int i = 0;
            // Stops at n if the focused stroke is not in this zone; the step then falls through to
            // the zones.
            while (i < n && zone->GetStrokeAt(i)->GetGlobalId() != m_focus.GetStrokeId())
                ++i;
            if (i < n) {
                // The count is cut off at the ends of the zone. With 5 strokes, index 3 and a
                // count of 4, the sum 7 becomes 4. A further call from index 4 gives the target 4
                // again, which counts as no step and leads to the zone search.
                const int target = std::clamp(i + count, 0, n - 1);
                if (target != i) {
                    FocusStroke(zone->GetStrokeAt(target)->GetGlobalId(), true);
                    stepped = true;
                }
            }
        }
        if (!stepped) {
            const int key = zone->GetRootKey();
            const int size = static_cast<int>(m_zones.size());
            int at = 0;
            while (at < size && m_zones[at]->GetRootKey() != key)
                ++at;
            CZone* next = nullptr;
            if (at < size && count <= 0) {
                // The direction is reversed for zones: a count of zero or less looks at higher
                // indexes, a positive one at lower indexes. The size of the count plays no part
                // here; the nearest zone that Counts accepts is taken.
                for (int j = at + 1; j < size && !next; ++j)
                    if (Counts(*m_zones[j], includeDisabled))
                        next = m_zones[j].get();
            } else if (at < size) {
                for (int j = at - 1; j >= 0 && !next; --j)
                    if (Counts(*m_zones[j], includeDisabled))
                        next = m_zones[j].get();
            }
            if (next) {
                const int before = m_focus.GetZoneId();
                FocusZone(next->GetId());
                // The focus is read again because FocusZone may leave it where it was. If it did
                // move, a positive count enters at the first stroke and the others at the last, so
                // repeated steps keep walking through the new zone in the same direction.
                if (m_focus.GetZoneId() != before && next->GetStrokeCount() > 0) {
                    const CStroke* s =
                        count <= 0 ? next->GetStrokeAt(next->GetStrokeCount() - 1) : next->GetStrokeAt(0);
                    FocusStroke(s->GetGlobalId(), true);
                }
            }
        }
    }
    ResetSelectionToFocus();
}

// Moves the focus to the nearest lower index whose zone Counts accepts, without wrapping round.
// The starting point is found by root key, and the scan from the end takes the highest index among
// equal keys.
void CProject::FocusPreviousZone(bool includeDisabled)
{
    const int key = GetFocusedZone() ? GetFocusedZone()->GetRootKey() : -1;
    const int size = static_cast<int>(m_zones.size());
    int at = size; // a reference of -1 starts from the end
    if (key != -1) {
        at = -1;
        for (int j = size - 1; j >= 0; --j)
            if (m_zones[j]->GetRootKey() == key) {
                at = j;
                break;
            }
        // Covers both a key that no zone has (-1) and a zone already at index 0.
        if (at <= 0)
            return;
    }
    for (int j = at - 1; j >= 0; --j)
        if (Counts(*m_zones[j], includeDisabled)) {
            FocusZone(m_zones[j]->GetId());
            return;
        }
}

void CProject::FocusNextZone(bool includeDisabled)
{
    const int key = GetFocusedZone() ? GetFocusedZone()->GetRootKey() : -1;
    const int size = static_cast<int>(m_zones.size());
    int at = -1; // a reference of -1 starts from the start
    if (key != -1) {
        at = size;
        for (int j = 0; j < size; ++j)
            if (m_zones[j]->GetRootKey() == key) {
                at = j;
                break;
            }
        // Covers the last zone and a key that was not found, where at is still size. It also holds
        // for an empty list, since 0 >= -1.
        if (at >= size - 1)
            return;
    }
    for (int j = at + 1; j < size; ++j)
        if (Counts(*m_zones[j], includeDisabled)) {
            FocusZone(m_zones[j]->GetId());
            return;
        }
}

bool CProject::FocusLastZone()
{
    // Calling back() on an empty vector is undefined, hence the test.
    if (!m_zones.empty())
        FocusZone(m_zones.back()->GetId());
    return false;
}

// Kind 0 stands for zone ids and kind 1 for stroke ids, as SelectAll shows by the lists it passes.
bool CProject::AddToSelection(int kind, int id)
{
    CSyncScope scope(this);
    const unsigned mask = m_focus.AddToSelection(kind, id, kind == 1);
    PostFocusChanges(mask);
    return mask != 0;
}

bool CProject::RemoveFromSelection(int kind, int id)
{
    CSyncScope scope(this);
    const unsigned mask = m_focus.RemoveFromSelection(kind, id);
    PostFocusChanges(mask);
    return mask != 0;
}

bool CProject::SetSelection(int kind, const std::vector<int>& ids)
{
    CSyncScope scope(this);
    const unsigned mask = m_focus.SetSelection(kind, ids);
    PostFocusChanges(mask);
    return mask != 0;
}

// Builds the list of ids between two ends and hands it to the core. Zones are chosen by root key
// across the project, strokes by position within the focused zone. If an end needed for the search
// is unknown, the list stays empty and is still passed on.
bool CProject::SelectRange(int kind, int fromId, int toId)
{
    std::vector<int> range;
    if (kind == 0) {
        const CZone* from = GetZone(fromId);
        const CZone* to = GetZone(toId);
        if (from && to) {
            // The ends may come in either order and both are included: root keys 60 and 55 select
            // the zones from 55 to 60, listed in m_zones order.
            const int lo = std::min(from->GetRootKey(), to->GetRootKey());
            const int hi = std::max(from->GetRootKey(), to->GetRootKey());
            for (const auto& z : m_zones)
                if (z->GetRootKey() >= lo && z->GetRootKey() <= hi)
                    range.push_back(z->GetId());
        }
    } else {
        const CZone* zone = GetZone(m_focus.GetZoneId());
        if (zone && zone->FindStroke(fromId)) {
            const auto& strokes = zone->GetStrokes();
            bool inside = false, metTo = false;
            for (const auto& s : strokes) {
                if (s->GetGlobalId() == fromId)
                    inside = true;
                if (inside)
                    range.push_back(s->GetGlobalId());
                if (inside && s->GetGlobalId() == toId) {
                    metTo = true;
                    break;
                }
            }
            // toId was not met at or after fromId, so the walk is repeated backwards. With strokes
            // 4, 5, 6, 7, from 6 to 4, the first walk collects 6, 7, which is dropped, and the
            // second gives 6, 5, 4. The list therefore starts at fromId in both directions.
            if (!metTo) {
                range.clear();
                inside = false;
                for (auto it = strokes.rbegin(); it != strokes.rend(); ++it) {
                    if ((*it)->GetGlobalId() == fromId)
                        inside = true;
                    if (inside)
                        range.push_back((*it)->GetGlobalId());
                    if (inside && (*it)->GetGlobalId() == toId)
                        break;
                }
            }
        }
    }
    CSyncScope scope(this);
    const unsigned mask = m_focus.SelectRange(kind, range, kind == 1);
    PostFocusChanges(mask);
    return mask != 0;
}

bool CProject::SelectAll()
{
    std::vector<int> zones, strokes;
    for (const auto& z : m_zones) {
        zones.push_back(z->GetId());
        for (const auto& s : z->GetStrokes())
            strokes.push_back(s->GetGlobalId());
    }
    // The bitwise | matters: with || the stroke selection would be skipped whenever the zone
    // selection had changed.
    const unsigned mask = m_focus.SetSelection(0, zones) | m_focus.SetSelection(1, strokes);
    CSyncScope scope(this);
    PostFocusChanges(mask);
    return mask != 0;
}

bool CProject::ResetSelectionToFocus()
{
    CSyncScope scope(this);
    const unsigned mask = m_focus.ResetSelectionToFocus();
    PostFocusChanges(mask);
    return mask != 0;
}

// Grows or shrinks the selected run around the focus by one item. Strokes of the focused zone are
// tried first; when they offer no change, the run of zones is altered instead.
void CProject::ExtendStrokeSelection(int direction)
{
    if (direction == 0 || !HasFocus())
        return;
    CSyncScope scope(this);
    CZone* zone = GetZone(m_focus.GetZoneId());
    const int n = zone->GetStrokeCount();
    // Once more than one zone is selected, the stroke step is skipped and the call works on zones.
    if (n > 1 && m_focus.Selection(0).size() <= 1) {
        const int last = n - 1;
        int i = 0;
        while (i < n && zone->GetStrokeAt(i)->GetGlobalId() != m_focus.GetStrokeId())
            ++i;
        auto selectedAt = [&](int k) { return IsSelected(1, zone->GetStrokeAt(k)->GetGlobalId()); };
        // hi and lo become the ends of the unbroken selected run that contains the focused stroke.
        // If that stroke is not selected, they start one step to either side of it, and the clamps
        // keep them valid as indexes.
        int hi = i - 1;
        if (i < n && selectedAt(i)) {
            hi = i;
            while (hi + 1 <= last && selectedAt(hi + 1))
                ++hi;
        }
        hi = std::clamp(hi, 0, last);
        int lo = i + 1;
        if (i < n && selectedAt(i)) {
            lo = i;
            while (lo - 1 >= 0 && selectedAt(lo - 1))
                --lo;
        }
        lo = std::clamp(lo, 0, last);
        int target;
        bool removing;
        if (direction < 0) {
            // A run that reaches past the focus on the far side is shortened before the near side
            // grows. With focus 2, strokes 2 to 4 selected and direction -1, stroke 4 is removed;
            // with just 2 selected, stroke 1 is added.
            removing = hi > i;
            target = removing ? hi : std::clamp(lo + direction, 0, last);
        } else {
            removing = lo < i;
            target = removing ? lo : std::clamp(hi + direction, 0, last);
        }
        // At the edge of the zone the target is the focus itself or a stroke already selected.
        // Neither branch returns then, and control goes on to the zones.
        if (target != i && i < n) {
            const int id = zone->GetStrokeAt(target)->GetGlobalId();
            if (removing && IsSelected(1, id)) {
                RemoveFromSelection(1, id);
                return;
            }
            if (!removing && !IsSelected(1, id)) {
                AddToSelection(1, id);
                return;
            }
        }
    }
    // Zones.
    const int key = zone->GetRootKey();
    const int size = static_cast<int>(m_zones.size());
    int at = 0;
    while (at < size && m_zones[at]->GetRootKey() != key)
        ++at;
    if (at == size)
        return;
    int first = at;
    // Widens the run from the focused zone in both directions while the neighbours are selected.
    while (first - 1 >= 0 && IsSelected(0, m_zones[first - 1]->GetId()))
        --first;
    int lastRun = at;
    while (lastRun + 1 < size && IsSelected(0, m_zones[lastRun + 1]->GetId()))
        ++lastRun;
    const int startKey = m_zones[first]->GetRootKey();
    const int endKey = m_zones[lastRun]->GetRootKey();
    // As in StepFocus, a negative direction goes towards higher zone indexes. With the focus at
    // index 3 and a run of 3 to 4, it adds 5; with a run of 2 to 3, it removes 2, so the run
    // shrinks back to the focus before it grows on the other side.
    if (direction < 0) {
        if (startKey == key) {
            if (lastRun + 1 < size)
                AddToSelection(0, m_zones[lastRun + 1]->GetId());
        } else if (const CZone* z = GetZoneByRootKey(startKey)) {
            RemoveFromSelection(0, z->GetId());
        }
    } else {
        if (endKey == key) {
            if (first - 1 >= 0)
                AddToSelection(0, m_zones[first - 1]->GetId());
        } else if (const CZone* z = GetZoneByRootKey(endKey)) {
            RemoveFromSelection(0, z->GetId());
        }
    }
}

// Previous means the entry before this one in the selection list. An id that is first or absent is
// returned unchanged, so a caller sees the end of the walk when it gets its own id back.
int CProject::GetPreviousSelected(int kind, int id) const
{
    const std::vector<int>& list = m_focus.Selection(kind);
    auto it = std::find(list.begin(), list.end(), id);
    if (it == list.end() || it == list.begin())
        return id;
    return *(it - 1);
}

bool CProject::IsKeySelected(int key) const
{
    const CZone* zone = GetZoneAtKey(key);
    return zone && IsSelected(0, zone->GetId());
}

bool CProject::IsSelectionContiguous(int kind)
{
    // Runs are counted by position in m_zones, so the sort has to come first.
    SortZones();
    int runs = 0;
    bool previousSelected = false;
    for (const auto& z : m_zones) {
        const bool selected = IsSelected(0, z->GetId());
        if (selected && !previousSelected)
            ++runs;
        previousSelected = selected;
    }
    // Flags of 1, 1, 0, 1 make two runs and give false. An empty selection has no run and counts
    // as contiguous.
    return runs < 2;
}

} // namespace Project
