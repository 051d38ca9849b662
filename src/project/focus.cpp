/*
 * Keeps track of what is focused and which zones and strokes are selected, and reports changes as
 * a bit mask. The focus operations edit the live ids and lists; Commit then writes the ids and the
 * selection counter into m_params, and the values that differed become the mask. The lists have no
 * parameter of their own, so a list change shows through the counter alone. FocusKey and
 * FocusMedia pick a target and pass it on towards FocusStroke, which collapses the selection to
 * the focus unless the target is already selected. A commit on the way uses up its bits, so its
 * mask must be combined with later ones to survive.
 */
#include "project/focus.h"

#include <algorithm>
#include <cstdlib>

#include "project/param_tables.h"
#include "project/project.h"

namespace Project {

// The project is held by plain pointer and used without a null check, so it must outlive the
// focus. The parameters hold the table's defaults until the first Commit.
CFocus::CFocus(CProject* project) : m_project(project), m_params(FocusParamTable()) {}

// With the zone id going from 3 to 5 and the counter from 8 to 9, the mask is 1 | 16 = 17; a
// second call straight after gives 0.
unsigned CFocus::Commit()
{
    unsigned mask = 0;
    if (m_params.Set(FocusParam::kZoneID, ParamValue::Int32(m_zoneId)) == ParamSetResult::kSet)
        mask |= kFocusZoneChanged;
    if (m_params.Set(FocusParam::kStrokeID, ParamValue::Int32(m_strokeId)) == ParamSetResult::kSet)
        mask |= kFocusStrokeChanged;
    if (m_params.Set(FocusParam::kNoteID, ParamValue::Int32(m_noteNumber)) == ParamSetResult::kSet)
        mask |= kFocusNoteChanged;
    if (m_params.Set(FocusParam::kMediaID, ParamValue::Int32(m_mediaId)) == ParamSetResult::kSet)
        mask |= kFocusMediaChanged;
    if (m_params.Set(FocusParam::kSelection, ParamValue::Int32(m_selectionCounter)) == ParamSetResult::kSet)
        mask |= kFocusSelectionChanged;
    return mask;
}

// The counter is taken over as well and may go back to a lower value, so it identifies a state and
// does not just grow.
void CFocus::CopyIn(const CFocusIds& ids)
{
    m_mediaId = ids.mediaId;
    m_zoneId = ids.zoneId;
    m_noteNumber = ids.noteNumber;
    m_strokeId = ids.strokeId;
    m_selectionCounter = ids.selectionCounter;
    m_strokeSelection = ids.strokeSelection;
    m_strokeRange = ids.strokeRange;
    m_zoneSelection = ids.zoneSelection;
    m_zoneRange = ids.zoneRange;
    Commit();
}

void CFocus::CopyOut(CFocusIds& ids) const
{
    ids.mediaId = m_mediaId;
    ids.zoneId = m_zoneId;
    ids.noteNumber = m_noteNumber;
    ids.strokeId = m_strokeId;
    ids.selectionCounter = m_selectionCounter;
    ids.strokeSelection = m_strokeSelection;
    ids.strokeRange = m_strokeRange;
    ids.zoneSelection = m_zoneSelection;
    ids.zoneRange = m_zoneRange;
}

} // namespace Project

// Focus and selection cores ---------------------------------------------------

namespace Project {

bool CFocus::IsSelected(int kind, int id) const
{
    const std::vector<int>& list = Selection(kind);
    return std::find(list.begin(), list.end(), id) != list.end();
}

// Keeps each list free of duplicates. It leaves the counter alone; a true result tells the caller
// to advance it.
bool CFocus::Append(int kind, int id)
{
    if (IsSelected(kind, id))
        return false;
    Selection(kind).push_back(id);
    return true;
}

// Takes the ids of the previous range out of the selection and puts the new ones in, leaving the
// rest alone. With selection 1, 2, 3 and range 2, 3, a new range 3, 4 gives 1, 3, 4. Ids that stay
// in the range are erased and appended again, so the result can be true although the selection
// ends up the same.
bool CFocus::ReplaceRange(int kind, const std::vector<int>& ids)
{
    std::vector<int>& list = Selection(kind);
    for (int id : Range(kind)) {
        auto it = std::find(list.begin(), list.end(), id);
        if (it != list.end())
            list.erase(it);
    }
    Range(kind) = ids;
    bool added = false;
    for (int id : ids)
        added |= Append(kind, id);
    return added;
}

unsigned CFocus::AddToSelection(int kind, int id, bool noCascade)
{
    unsigned mask = 0;
    // A single add ends the current range: a later SelectRange then has no old range to take out.
    Range(kind).clear();
    if (Append(kind, id))
        AdvanceSelectionCounter();
    // The strokes of a zone come along unless noCascade is set. The zone is already in the list
    // here, so the nested calls find it selected and do not come back to it.
    if (kind == 0 && !noCascade) {
        if (const CZone* zone = m_project->GetZone(id))
            for (const auto& s : zone->GetStrokes())
                mask |= AddToSelection(1, s->GetGlobalId(), true);
    } else if (kind == 1) {
        // A stroke brings its zone whatever noCascade says, but not its siblings: adding stroke 7
        // of zone 3 with strokes 7 and 8 selects 7 and 3, not 8.
        const CZone* zone = m_project->GetZoneOfStroke(id);
        if (zone && !IsSelected(0, zone->GetId()))
            mask |= AddToSelection(0, zone->GetId(), true);
    }
    return mask | Commit();
}

unsigned CFocus::RemoveFromSelection(int kind, int id)
{
    return RemoveFromSelection(kind, id, true);
}

// cascadeToStrokes is false when a zone is dropped because its strokes are gone, which stops the
// two kinds from calling each other in turn.
unsigned CFocus::RemoveFromSelection(int kind, int id, bool cascadeToStrokes)
{
    unsigned mask = 0;
    Range(kind).clear();
    std::vector<int>& list = Selection(kind);
    auto it = std::find(list.begin(), list.end(), id);
    // The last id of a list is never removed.
    if (it != list.end() && list.size() >= 2) {
        list.erase(it);
        AdvanceSelectionCounter();
    }
    if (kind == 0 && cascadeToStrokes) {
        if (const CZone* zone = m_project->GetZone(id))
            for (const auto& s : zone->GetStrokes())
                mask |= RemoveFromSelection(1, s->GetGlobalId(), true);
    } else if (kind == 1) {
        // The nested calls erase from the zone list, so the loop runs over a copy.
        const std::vector<int> zones = Selection(0);
        for (int zoneId : zones) {
            const CZone* zone = m_project->GetZone(zoneId);
            bool anySelected = false;
            if (zone)
                for (const auto& s : zone->GetStrokes())
                    anySelected |= IsSelected(1, s->GetGlobalId());
            // None of the zone's strokes is selected, so there is nothing to
            // cascade back to; doing so would recurse without end when the
            // zone is the last selected one and cannot be removed.
            if (!anySelected)
                mask |= RemoveFromSelection(0, zoneId, false);
        }
    }
    return mask | Commit();
}

// The counter moves once for the whole list, even when the same ids are set again, because the
// list was emptied first.
unsigned CFocus::SetSelection(int kind, const std::vector<int>& ids)
{
    Range(kind).clear();
    Selection(kind).clear();
    bool added = false;
    for (int id : ids)
        added |= Append(kind, id);
    if (added)
        AdvanceSelectionCounter();
    // The zones of the strokes are added to the zone selection; zones selected before stay in it.
    if (kind == 1) {
        for (int id : ids) {
            const CZone* zone = m_project->GetZoneOfStroke(id);
            if (zone && Append(0, zone->GetId()))
                AdvanceSelectionCounter();
        }
    }
    return Commit();
}

unsigned CFocus::SelectRange(int kind, const std::vector<int>& ids, bool noCascade)
{
    // The old zone list is compared below, since the result of ReplaceRange cannot tell whether
    // the selection really differs.
    const std::vector<int> before = kind == 0 ? m_zoneSelection : std::vector<int>();
    if (ReplaceRange(kind, ids))
        AdvanceSelectionCounter();
    if (kind == 0 && !noCascade && m_zoneSelection != before) {
        // Rebuild the stroke selection from the selected zones.
        m_strokeRange.clear();
        m_strokeSelection.clear();
        // The focused stroke goes in first, so it leads the rebuilt list, and its zone stays
        // selected even when the new range leaves it out.
        if (m_strokeId != -1) {
            if (Append(1, m_strokeId))
                AdvanceSelectionCounter();
            const CZone* zone = m_project->GetZoneOfStroke(m_strokeId);
            if (zone && Append(0, zone->GetId()))
                AdvanceSelectionCounter();
        }
        Commit();
        AdvanceSelectionCounter();
        Commit();
        const std::vector<int> zones = m_zoneSelection;
        for (int zoneId : zones) {
            if (const CZone* zone = m_project->GetZone(zoneId))
                for (const auto& s : zone->GetStrokes())
                    if (Append(1, s->GetGlobalId()))
                        AdvanceSelectionCounter();
            Commit();
        }
        // The masks of the commits above are dropped; this last step makes the final Commit see a
        // changed counter and report the selection.
        AdvanceSelectionCounter();
    }
    return Commit();
}

unsigned CFocus::ResetSelectionToFocus()
{
    unsigned mask = 0;
    m_zoneRange.clear();
    m_zoneSelection.clear();
    if (m_zoneId != -1 && Append(0, m_zoneId))
        AdvanceSelectionCounter();
    // Advanced even when nothing was appended, because emptying a list does not move the counter
    // by itself.
    AdvanceSelectionCounter();
    mask |= Commit();
    m_strokeRange.clear();
    m_strokeSelection.clear();
    if (m_strokeId != -1) {
        if (Append(1, m_strokeId))
            AdvanceSelectionCounter();
        // The focused stroke may lie in another zone than the focused one; that zone is then
        // selected too, without its other strokes.
        const CZone* zone = m_project->GetZoneOfStroke(m_strokeId);
        if (zone && !IsSelected(0, zone->GetId()))
            mask |= AddToSelection(0, zone->GetId(), true);
    }
    AdvanceSelectionCounter();
    return mask | Commit();
}

unsigned CFocus::Clear()
{
    m_mediaId = m_zoneId = m_noteNumber = m_strokeId = -1;
    m_zoneSelection.clear();
    m_zoneRange.clear();
    m_strokeSelection.clear();
    m_strokeRange.clear();
    return Commit();
}

unsigned CFocus::FocusStroke(const CZone& zone, const CStroke& stroke, int note)
{
    unsigned mask = 0;
    bool zoneChanged = false;
    if (zone.GetId() != m_zoneId) {
        zoneChanged = true;
        m_zoneId = zone.GetId();
        // A zone that is already selected keeps the selection, so the focus can move within a
        // multiple selection. Otherwise the reset runs while m_strokeId is still the previous
        // stroke and selects that one for a moment; the reset below, with the new id, drops it
        // again.
        if (!IsSelected(0, m_zoneId)) {
            mask |= ResetSelectionToFocus();
            if (Append(0, m_zoneId))
                AdvanceSelectionCounter();
            mask |= Commit();
        }
    }
    // A note of -1 stands for the zone's root key.
    m_noteNumber = note == -1 ? zone.GetRootKey() : note;
    if (stroke.GetGlobalId() != m_strokeId || zoneChanged) {
        m_strokeId = stroke.GetGlobalId();
        if (!IsSelected(1, m_strokeId)) {
            mask |= ResetSelectionToFocus();
            if (Append(1, m_strokeId))
                AdvanceSelectionCounter();
            if (!IsSelected(0, zone.GetId()))
                mask |= AddToSelection(0, zone.GetId(), true);
            mask |= Commit();
        }
        m_mediaId = stroke.GetParam(StrokeParam::kFileID).AsInt();
    }
    return mask | Commit();
}

// Chooses the stroke to focus: a selected one when several strokes are selected, which keeps that
// selection, then the first playable one, then the first of all. A zone without strokes changes
// nothing and gives 0.
unsigned CFocus::FocusZone(const CZone& zone, int note)
{
    if (m_strokeSelection.size() > 1)
        for (const auto& s : zone.GetStrokes())
            if (IsSelected(1, s->GetGlobalId()))
                return FocusStroke(zone, *s, note);
    for (const auto& s : zone.GetStrokes())
        if (m_project->IsStrokePlayable(s->GetGlobalId()))
            return FocusStroke(zone, *s, note);
    if (zone.GetStrokeCount() > 0)
        return FocusStroke(zone, *zone.GetStrokeAt(0), note);
    return 0;
}

unsigned CFocus::FocusKey(int key)
{
    if (const CZone* zone = m_project->GetZoneAtKey(key))
        return FocusZone(*zone, key);
    const CZone* nearest = nullptr;
    for (const auto& z : m_project->GetZones()) {
        if (!z->GetParam(ZoneParam::kIsEnabled).AsBool())
            continue;
        // The strict comparison keeps the earlier zone on a tie: for key 60, roots 55 and 65 are
        // both 5 away and the first in the list wins.
        if (!nearest || std::abs(z->GetRootKey() - key) < std::abs(nearest->GetRootKey() - key))
            nearest = z.get();
    }
    // The key itself is passed as the note, so the note number stays the requested key and not the
    // root of the zone found.
    if (nearest)
        return FocusZone(*nearest, key);
    return Clear();
}

unsigned CFocus::FocusMedia(int mediaId)
{
    // Playable strokes are searched through all zones first, so one in a later zone wins over an
    // unplayable one in an earlier zone.
    for (const auto& z : m_project->GetZones())
        for (const auto& s : z->GetStrokes())
            if (s->GetParam(StrokeParam::kFileID).AsInt() == mediaId &&
                m_project->IsStrokePlayable(s->GetGlobalId()))
                return FocusStroke(*z, *s, -1);
    for (const auto& z : m_project->GetZones())
        for (const auto& s : z->GetStrokes())
            if (s->GetParam(StrokeParam::kFileID).AsInt() == mediaId)
                return FocusStroke(*z, *s, -1);
    // No stroke uses the file: it is focused alone, and the selection lists stay as they are.
    m_zoneId = m_noteNumber = m_strokeId = -1;
    m_mediaId = mediaId;
    return Commit();
}

void CFocus::SortSelectedZones(bool ascending)
{
    auto root = [this](int id) {
        const CZone* z = m_project->GetZone(id);
        // An id without a zone sorts as root key 0.
        return z ? z->GetRootKey() : 0;
    };
    // Swapping the comparison, instead of reversing the result, keeps zones with equal root keys
    // in their existing order both ways.
    std::stable_sort(m_zoneSelection.begin(), m_zoneSelection.end(),
                     [&](int a, int b) { return ascending ? root(a) < root(b) : root(a) > root(b); });
}

} // namespace Project
