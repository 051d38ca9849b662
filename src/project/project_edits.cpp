// The edits of the project: media files, notes, instrument and preset values,
// strokes and zones. Each runs inside a change of the project.
#include <algorithm>
#include <cmath>
#include <limits>

#include <wx/filename.h>

#include "kestor/product/limits.h"
#include "project/change_record.h"
#include "project/model_limits.h"
#include "project/param_tables.h"
#include "project/proj_man.h"
#include "project/project.h"
#include "project/stroke_editor.h"
#include "project/sync_scope.h"
#include "project/zone_layout.h"
#include "project/zone_stroke_fixers.h"

namespace Project {

namespace {

// Turns edit requests into changed objects plus the change records that describe them. An edit
// typically looks its object up by id or root key, returns early when it is missing, opens a
// CSyncScope and then records and applies; scopes nest, so an edit built from others still closes
// as one change. New strokes flow from CreateStroke through InsertStroke to AddZone, and removals
// from RemoveMediaFile through RemoveStrokesOfMedia and RemoveStroke to RemoveZone. Key ranges are
// left to m_layout, and SortZones restores the list order after changes to it. Steps that can
// destroy or reorder objects carry ids and copied values forward instead of pointers.
constexpr int kParkingKey = CZoneLayout::kParkingKey;

// The root keys a zone can hold (the range of its root-key parameter).
bool IsZoneKey(int key)
{
    // Both ends count: 0 and 128 pass, -1 and 129 do not.
    return key >= 0 && key <= 128;
}

bool SameValue(const ParamValue& a, const ParamValue& b)
{
    // The type of a alone decides how both are read, so the two values should come from the same
    // parameter id. Numbers compare exactly, with no tolerance, and a NaN differs even from
    // itself.
    if (a.GetType() == ParamType::kString)
        return a.GetText() == b.GetText();
    return a.GetNumber() == b.GetNumber();
}

} // namespace

// Media files, notes, instrument and preset ----------------------------------

int CProject::AddMediaFile(const CMediaFile& media)
{
    // The full name identifies a file. A second file of the same name returns -1 before a scope is
    // opened or an id is spent.
    if (FindMediaByName(media.GetParam(AudioFileParam::kFullName).GetText()))
        return -1;
    CSyncScope scope(this);
    auto copy = std::make_unique<CMediaFile>(media);
    const int id = NewMediaId();
    // The copy drops whatever id the argument carried. By the time the record, the focus and the
    // manager use the new id, the list already holds the file.
    copy->SetId(id);
    // The qualified call sets the flag of the project object itself and bypasses the override in
    // CProject.
    CModifiable::SetModified(true);
    AdoptMedia(std::move(copy));
    AddChange(CChangeRecord(kAdded, kMedia, id));
    FocusMedia(id);
    if (m_projMan)
        m_projMan->OnMediaAdded(id);
    return id;
}

CMediaFile* CProject::GetMediaOfStroke(int strokeId) const
{
    const CStroke* stroke = GetStroke(strokeId);
    // Null has two causes here: the stroke does not exist, or its file id names no file of the
    // project.
    return stroke ? GetMedia(stroke->GetParam(StrokeParam::kFileID).AsInt()) : nullptr;
}

int CProject::GetMediaFolders(std::vector<wxString>& folders) const
{
    folders.clear();
    for (const auto& m : m_media) {
        // The volume is kept so that equal folder paths on two drives stay apart. The comparison
        // is case-sensitive, and folders come out in the order in which they are first met.
        const wxString folder = wxFileName(m->GetFullName()).GetPath(wxPATH_GET_VOLUME);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    return static_cast<int>(folders.size());
}

void CProject::SetMediaParam(int mediaId, int id, const ParamValue& value)
{
    CMediaFile* media = GetMedia(mediaId);
    if (!media)
        return;
    CSyncScope scope(this);
    // Recorded in every case, before the set.
    AddChange(CChangeRecord::MediaParam(mediaId, id));
    media->SetParam(id, value);
}

void CProject::SetMediaEnabled(int mediaId, bool enable)
{
    if (GetMedia(mediaId))
        SetMediaParam(mediaId, AudioFileParam::kIsEnabled, ParamValue::Bool(enable));
}

void CProject::SetFocusedMediaParam(int id, const ParamValue& value)
{
    if (HasFocus())
        SetMediaParam(m_focus.GetMediaId(), id, value);
}

bool CProject::RemoveMediaFile(int mediaId)
{
    if (!GetMedia(mediaId))
        return false;
    CSyncScope scope(this);
    AddChange(CChangeRecord(kRemoved, kMedia, mediaId));
    // Strokes go while their file is still in the list, so no stroke is left naming a file that is
    // gone. This path reaches RemoveZone with removeMedia 0, so it cannot call back into
    // RemoveMediaFile.
    RemoveStrokesOfMedia(mediaId, 0, nullptr);
    FocusKey(-1, false);
    // The released pointer is not kept, so the file object is destroyed here and any CMediaFile
    // pointer to it ends with this line.
    ReleaseMedia(mediaId);
    CModifiable::SetModified(true);
    SortZones();
    return true;
}

void CProject::SetNoteParam(int key, int id, const ParamValue& value)
{
    CNote* note = GetNote(key);
    if (!note)
        return;
    CSyncScope scope(this);
    // Recorded before the set and whatever its outcome, so a note value written again unchanged
    // still gives a record.
    AddChange(CChangeRecord::NoteParam(key, id));
    note->SetParam(id, value);
}

void CProject::SetNoteParamAt(CInstrument::NoteList::const_iterator note, int id, const ParamValue& value)
{
    // The iterator supplies just the note number; the change then takes the same route as an edit
    // by key.
    SetNoteParam((*note)->GetNo(), id, value);
}

void CProject::ResetNoteParamAt(CInstrument::NoteList::const_iterator noteAt, int id)
{
    const int key = (*noteAt)->GetNo();
    CNote* note = GetNote(key);
    if (!note)
        return;
    CSyncScope scope(this);
    AddChange(CChangeRecord::NoteParam(key, id));
    note->ResetParam(id);
}

void CProject::SetFocusedNoteParam(int id, const ParamValue& value)
{
    if (HasFocus())
        SetNoteParam(m_focus.GetNoteNumber(), id, value);
}

void CProject::SetPresetParam(int id, const ParamValue& value)
{
    CSyncScope scope(this);
    AddChange(CChangeRecord::PresetParam(id));
    m_instrument->GetPreset().SetParam(id, value);
}

// Strokes --------------------------------------------------------------------

int CProject::CreateStroke(int mediaId, float strength, int key, int strokeType, double begin, double end,
                           double start, double stop, bool loopEnabled, double loopStart, double loopLength,
                           bool exactKey, int direction, bool keepKey)
{
    // Works in three stages: check key and file, build a complete stroke outside the model, then
    // choose a key and insert. The status starts as pending and each way out replaces it, so a
    // caller that gets -1 can read the reason from GetAddStatus.
    const Kestor::Product::CLimits& limits = ModelLimits();
    m_addStatus = kAddPending;
    // The parking key is accepted even where it lies outside the keyboard range of the limits.
    if ((key < limits.GetLowestKey() || key > limits.GetHighestKey()) && key != kParkingKey) {
        m_addStatus = kAddNoKey;
        return -1;
    }
    if (!GetMedia(mediaId)) {
        m_addStatus = kAddNoMedia;
        return -1;
    }
    CSyncScope scope(this);
    CStroke stroke;
    {
        CStrokeEditor e(this, &stroke);
        // Later steps read values back from the stroke instead of reusing the arguments, so they
        // build on what was really stored if a set adjusted the value.
        auto num = [&stroke](int id) { return stroke.GetParam(id).GetNumber(); };
        auto d = [](double v) { return ParamValue::Double(v); };
        e.SetParam(StrokeParam::kIsEnabled, ParamValue::Bool(false));
        // The file id goes in before the positions because GetSecondaryStartDistance finds the
        // file's rate through it; without the id it would get the distance for an unknown file.
        e.SetParam(StrokeParam::kFileID, ParamValue::Int32(mediaId));
        e.SetParam(StrokeParam::kStrokeType, ParamValue::Int32(strokeType));
        e.SetParam(StrokeParam::kBegin, d(begin));
        e.SetParam(StrokeParam::kEnd, d(end));
        // Exactly -1 means "not given": start then falls back to the stored begin, and stop to the
        // stored end. Any other number, negative ones included, is taken as a position.
        e.SetParam(StrokeParam::kStart, d(start == -1 ? num(StrokeParam::kBegin) : start));
        e.SetParam(StrokeParam::kStartSecondary, d(start == -1 ? num(StrokeParam::kBegin) : start));
        e.SetParam(StrokeParam::kStop, d(stop == -1 ? num(StrokeParam::kEnd) : stop));
        e.SetParam(StrokeParam::kLoopEnabled, ParamValue::Bool(loopEnabled));
        // Both loop values must be given; if either is -1, the branch below derives a loop from
        // start and stop. The crossfade is 15 percent of the loop length in both branches, so a
        // length of 400 gives 60.
        if (loopStart != -1 && loopLength != -1) {
            const double length = loopEnabled ? loopLength : stop - loopStart;
            e.SetParam(StrokeParam::kLoopStart, d(loopStart));
            e.SetParam(StrokeParam::kLoopLengthLong, d(length));
            e.SetParam(StrokeParam::kLoopDecay, d(20));
            e.SetParam(StrokeParam::kLoopXFadeLengthLong, d(length * 0.15));
        } else {
            // The default loop is the last quarter between start and stop. Start 0 and stop 1000
            // give u = 250, a loop from 750 of length 250 and a crossfade of 37.5. When stop does
            // not lie after start, the length becomes 1 so that the loop is not empty or negative.
            double u = (num(StrokeParam::kStop) - num(StrokeParam::kStart)) * 0.25;
            if (u <= 0)
                u = 1;
            e.SetParam(StrokeParam::kLoopStart, d(num(StrokeParam::kStop) - u));
            e.SetParam(StrokeParam::kLoopLengthLong, d(u));
            e.SetParam(StrokeParam::kLoopDecay, d(20));
            e.SetParam(StrokeParam::kLoopXFadeLengthLong, d(u * 0.15));
        }
        const double s = num(StrokeParam::kStart);
        // Replaces the provisional secondary start set above, which had to wait for the loop
        // start. It lies a quarter of the way from start to loop start: 0 and 750 give 187.5. The
        // minimum matters when the loop start lies before the start: 100 and 60 would give 90, and
        // 60 is used.
        const double secondary =
            std::min(s + (num(StrokeParam::kLoopStart) - s) * 0.25, num(StrokeParam::kLoopStart));
        e.SetParam(StrokeParam::kStartSecondary, d(secondary));
        // A level of 0 or less (or not a number) has no logarithm: the lowest strength.
        int32_t level = std::numeric_limits<int32_t>::min();
        if (strength > 0) {
            // Twenty thousand times the decimal logarithm, cut toward zero: 1.0 gives 0, 0.5 gives
            // -6020 and 10 gives 20000. The clamp comes before the cast because converting a
            // double outside the int32 range is undefined; an infinite strength ends at the
            // largest int.
            const double v = std::trunc(std::log10(static_cast<double>(strength)) * 20000.0);
            level = static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
        }
        e.SetParam(StrokeParam::kStrength, ParamValue::Int32(level));
    }

    // Walks from the wanted key, up for direction 0 and down for 1, to the first key without a
    // zone or with room in it. Any other direction finds nothing and ends in kAddNoKey. If 60 is
    // full and 61 has room, n becomes 61: with keepKey the call fails with kAddNotPlaced,
    // otherwise the stroke goes to 61. With exactKey the search is skipped and InsertStroke
    // decides.
    if (!exactKey) {
        int n = key;
        bool found = false;
        if (direction == 0 || direction == 1) {
            const int step = direction == 0 ? 1 : -1;
            found = true;
            for (;;) {
                const CZone* z = GetZoneByRootKey(n);
                if (!z || z->GetStrokeCount() < limits.GetMaxStrokesPerZone())
                    break;
                n += step;
                if (n > limits.GetHighestKey() || n < limits.GetLowestKey()) {
                    found = false;
                    break;
                }
            }
        }
        if (!found) {
            m_addStatus = kAddNoKey;
            return -1;
        }
        if (n != key && keepKey) {
            m_addStatus = kAddNotPlaced;
            return -1;
        }
        key = n;
    }
    // With exactKey a full zone is first noticed inside InsertStroke, whose -1 becomes
    // kAddNotPlaced here.
    const int id = InsertStroke(key, stroke, false);
    if (id == -1) {
        m_addStatus = kAddNotPlaced;
        return -1;
    }
    m_addStatus = kAddOk;
    SortZones();
    FocusStroke(id, true);
    // The manager hears of the stroke last, when it is placed, sorted and focused.
    if (m_projMan)
        m_projMan->OnStrokeAdded(id);
    return id;
}

int CProject::InsertStroke(int key, const CStroke& stroke, bool focusOnly)
{
    CSyncScope scope(this);
    // -2: a stroke whose id is not assigned yet; recorded even when the insertion fails.
    AddChange(CChangeRecord(kAdded, kStroke, -2));
    // A zone cannot hold such a root key: a new zone would keep the default
    // key and share it with another zone.
    if (!IsZoneKey(key))
        return -1;
    CZone* zone = GetZoneByRootKey(key);
    bool newZone = false;
    if (!zone) {
        zone = AddZone(CZone(key), false);
        zone->SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(true));
        // The parking key does not count as a new zone even when its zone was just made, so a
        // stroke arriving there is switched off below like one joining an existing zone.
        newZone = key != kParkingKey;
    }
    CStroke copy(stroke);
    // The copy gets an id of its own whatever the source carried. The id is spent even if the zone
    // proves full below, so gaps in the numbering are normal.
    copy.SetGlobalId(NewStrokeId());
    // A stroke joining an existing zone arrives switched off, so it does not compete with the one
    // enabled stroke a zone may have. In a new zone it keeps its own flag.
    if (!newZone)
        copy.SetParam(StrokeParam::kIsEnabled, ParamValue::Bool(false), GetSecondaryStartDistance(copy));
    const int strength = copy.GetParam(StrokeParam::kStrength).AsInt();
    // The two bounds only widen here. They start at 0 and the largest int, so a first stroke of
    // strength -6020 leaves the maximum at 0 and sets the minimum to -6020.
    m_maxStrength = std::max(m_maxStrength, strength);
    m_minStrength = std::min(m_minStrength, strength);
    copy.SetModified(true);
    if (zone->GetStrokeCount() >= ModelLimits().GetMaxStrokesPerZone())
        return -1;
    zone->AddStrokeCopy(copy);
    FocusStroke(copy.GetGlobalId(), newZone ? focusOnly : true);
    return copy.GetGlobalId();
}

int CProject::InsertStrokeScoped(int key, const CStroke& stroke, bool focusOnly)
{
    CSyncScope scope(this);
    const int id = InsertStroke(key, stroke, focusOnly);
    // InsertStroke leaves sorting to its caller; this variant does it, inside the same change.
    SortZones();
    return id;
}

bool CProject::DuplicateFocusedStroke(int key, bool keepFocus)
{
    if (!HasFocus())
        return false;
    return DuplicateStroke(m_focus.GetStrokeId(), key, keepFocus);
}

bool CProject::DuplicateStroke(int strokeId, int key, bool keepFocus)
{
    const CStroke* stroke = GetStroke(strokeId);
    if (!stroke)
        return false;
    CSyncScope scope(this);
    // The copy stands apart from the model, so nothing the insertion does to zones and strokes can
    // alter what is being inserted.
    const CStroke copy(*stroke);
    const int id = InsertStrokeScoped(key, copy, false);
    if (id == -1)
        return false;
    if (!keepFocus)
        FocusStroke(id, true);
    return true;
}

bool CProject::MoveStrokeToKey(int strokeId, int key, bool keepFocus)
{
    CSyncScope scope(this);
    const CStroke* stroke = GetStroke(strokeId);
    CZone* zone = GetZoneOfStroke(strokeId);
    if (!stroke || !zone)
        return false;
    // A zone's only stroke moves to a free key by moving the whole zone, which keeps the zone's
    // settings and the stroke's id. In the other cases the stroke is removed and inserted again,
    // and so gets a new id: callers must not go on using strokeId after that.
    if (zone->GetStrokeCount() == 1) {
        // The zone's only stroke onto its own key: nothing to do. Removing and
        // inserting it again would rebuild the zone with default settings.
        if (zone->GetRootKey() == key)
            return true;
        if (!GetZoneByRootKey(key)) {
            m_layout->MoveZone(*zone, key, false, false);
            if (!keepFocus)
                FocusStroke(strokeId, false);
            return true;
        }
    }
    // Room on the target is checked before anything is removed, so a full zone refuses the move
    // with the stroke still in its old place.
    const CZone* target = GetZoneByRootKey(key);
    if (target && target->GetStrokeCount() >= ModelLimits().GetMaxStrokesPerZone())
        return false;
    // The enabled count, the root key and the stroke itself are copied out first, because
    // RemoveStroke destroys the stroke and, if it was the last one, its zone. The old zone is
    // therefore looked up again by root key afterwards.
    const int enabled = zone->GetEnabledStrokeCount();
    const int root = zone->GetRootKey();
    const CStroke copy(*stroke);
    RemoveStroke(strokeId, 3);
    if (const CZone* left = GetZoneByRootKey(root); left && enabled != 0)
        CFixZoneStrokes(this, left->GetId(), 1);
    const int id = InsertStrokeScoped(key, copy, false);
    if (id == -1)
        return false;
    if (!keepFocus)
        FocusStroke(id, false);
    return true;
}

bool CProject::MoveSelectedStrokesToKey(int key, bool keepFocus)
{
    if (!HasFocus())
        return false;
    CSyncScope scope(this);
    // A copy of the selection, because the moves shift focus and selection while the loop runs.
    // The &= below still calls MoveStrokeToKey after a failure, so one refused stroke does not
    // stop the others.
    const std::vector<int> ids = m_focus.Selection(1);
    bool all = true;
    for (int id : ids)
        all &= MoveStrokeToKey(id, key, keepFocus);
    return all;
}

void CProject::SetStrokeEnabled(int strokeId, bool enable)
{
    CStroke* stroke = GetStroke(strokeId);
    CZone* zone = GetZoneOfStroke(strokeId);
    // All three objects must exist, even for switching off; a stroke whose file is not in the
    // project is left untouched.
    CMediaFile* media = stroke ? GetMedia(stroke->GetParam(StrokeParam::kFileID).AsInt()) : nullptr;
    if (!stroke || !zone || !media)
        return;
    CSyncScope scope(this);
    // Every value that changes is recorded, so that a stroke switched on or
    // off on its own reaches the views like any other edit.
    if (stroke->SetParam(StrokeParam::kIsEnabled, ParamValue::Bool(enable),
                         GetSecondaryStartDistance(*stroke)) == ParamSetResult::kSet)
        AddChange(CChangeRecord::StrokeParam(strokeId, StrokeParam::kIsEnabled));
    // Switching a stroke on also switches on its zone and its file, without which it would not be
    // playable. Switching off reaches the zone only when no enabled stroke remains, and it leaves
    // the file as it is.
    if (enable || zone->GetEnabledStrokeCount() == 0) {
        if (zone->SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(enable)) == ParamSetResult::kSet)
            AddChange(CChangeRecord::ZoneParam(zone->GetId(), ZoneParam::kIsEnabled));
    }
    if (enable && media->SetParam(AudioFileParam::kIsEnabled, ParamValue::Bool(true)) == ParamSetResult::kSet)
        AddChange(CChangeRecord::MediaParam(media->GetId(), AudioFileParam::kIsEnabled));
    // Also brings the zone back to at most one enabled stroke after another one was switched on.
    SortZones();
}

bool CProject::RemoveStroke(int strokeId, int refocusMode)
{
    const CStroke* stroke = GetStroke(strokeId);
    if (!stroke)
        return false;
    // Read now because the stroke is gone once its zone has removed it, while Refocus still needs
    // the file id.
    const int media = stroke->GetParam(StrokeParam::kFileID).AsInt();
    CSyncScope scope(this);
    for (size_t i = 0; i < m_zones.size(); ++i) {
        CZone* zone = m_zones[i].get();
        // Counted before the removal: the zone is repaired afterwards only if it had an enabled
        // stroke, so a zone with all strokes off stays that way.
        const int enabled = zone->GetEnabledStrokeCount();
        if (!zone->RemoveStroke(strokeId))
            continue;
        // The root key is saved because RemoveZone may destroy the zone. The loop index is no
        // longer valid either after that, which is why this branch returns and does not go on
        // looping.
        const int root = zone->GetRootKey();
        AddChange(CChangeRecord(kRemoved, kStroke, strokeId));
        CModifiable::SetModified(true);
        // The stroke's own zone goes, not another one on the same key.
        if (zone->GetStrokeCount() == 0)
            RemoveZone(*zone, 3, 0, false);
        else if (enabled > 0)
            CFixZoneStrokes(this, zone->GetId(), 1);
        SortZones();
        Refocus(refocusMode, root, media);
        if (m_projMan)
            m_projMan->OnStrokeRemoved(strokeId);
        return true;
    }
    return false;
}

// Opens no scope of its own: to have all removals end in one change, the caller holds one, as
// RemoveMediaFile does.
void CProject::RemoveStrokesOfMedia(int mediaId, int refocusMode, std::vector<int>* removed)
{
    // Taken before the removals, since the focused zone may be among those that disappear; -1
    // stands for no focus.
    const int key = HasFocus() ? GetZone(m_focus.GetZoneId())->GetRootKey() : -1;
    std::vector<int> ids;
    // Ids are collected first because RemoveStroke can take strokes and whole zones out of the
    // lists. Each removal passes mode 3, and the caller's refocus mode is applied once at the end,
    // if anything was removed.
    GetStrokesOfMedia(mediaId, ids);
    if (removed)
        removed->clear();
    bool any = false;
    for (int id : ids) {
        if (RemoveStroke(id, 3)) {
            any = true;
            if (removed)
                removed->push_back(id);
        }
    }
    if (any)
        Refocus(refocusMode, key, mediaId);
}

void CProject::SetStrokeParamAs(CStroke* stroke, int id, const ParamValue& value, int mode)
{
    // Mode 1 selects the setter that keeps the positions in order; every other value takes the
    // plain one.
    if (mode == 1)
        SetStrokePosition(stroke, id, value);
    else
        SetStrokeParam(stroke, id, value);
}

void CProject::ResetStrokeParam(CStroke* stroke, int id)
{
    // The default goes through the normal setter, so it is clamped and recorded like a value
    // entered by the user.
    if (stroke)
        SetStrokeParam(stroke, id, stroke->GetParamDescriptor(id).defaultValue);
}

void CProject::SetSelectedStrokesParam(int id, const ParamValue& value, int mode)
{
    // Works from a copy of the ids and looks each stroke up afresh, so an id that no longer names
    // a stroke is skipped.
    const std::vector<int> ids = m_focus.Selection(1);
    for (int strokeId : ids)
        if (CStroke* stroke = GetStroke(strokeId))
            SetStrokeParamAs(stroke, id, value, mode);
}

void CProject::ResetSelectedStrokesParam(int id, int mode)
{
    const std::vector<int> ids = m_focus.Selection(1);
    for (int strokeId : ids)
        if (CStroke* stroke = GetStroke(strokeId))
            SetStrokeParamAs(stroke, id, stroke->GetParamDescriptor(id).defaultValue, mode);
}

bool CProject::GetCommonStrokeParam(int id, ParamValue& out) const
{
    // The out value is written during the walk. Values 5, 5, 7 return false with out left at 5,
    // and an empty selection returns true with out untouched, so callers should set out beforehand
    // and trust it as common only on true.
    bool first = true;
    for (int strokeId : m_focus.Selection(1)) {
        const CStroke* stroke = GetStroke(strokeId);
        if (!stroke)
            continue;
        if (!first && !SameValue(stroke->GetParam(id), out))
            return false;
        out = stroke->GetParam(id);
        first = false;
    }
    return true;
}

const ParamDescriptor& CProject::GetStrokeParamDescriptor(const CStroke* stroke, int id) const
{
    return stroke ? stroke->GetParamDescriptor(id) : UnknownParamDescriptor();
}

void CProject::GetStrokesOfMedia(int mediaId, std::vector<int>& ids) const
{
    ids.clear();
    for (const auto& z : m_zones)
        for (const auto& s : z->GetStrokes())
            if (s->GetParam(StrokeParam::kFileID).AsInt() == mediaId)
                ids.push_back(s->GetGlobalId());
}

std::vector<int> CProject::FitStrokesOfMedia(int mediaId, double frames)
{
    std::vector<int> fitted;
    for (const auto& z : m_zones)
        for (const auto& s : z->GetStrokes())
            if (s->GetParam(StrokeParam::kFileID).AsInt() == mediaId && s->FitToFrames(frames))
                fitted.push_back(s->GetGlobalId());
    return fitted;
}

CStroke* CProject::GetFirstStrokeAtKey(int key) const
{
    const CZone* zone = GetZoneByRootKey(key);
    return zone ? zone->GetStrokeAt(0) : nullptr;
}

// Zones ----------------------------------------------------------------------

std::pair<CZone*, CZone*> CProject::GetZoneNeighbours(const CZone* zone) const
{
    if (!zone)
        return {nullptr, nullptr};
    // The neighbours are found from the root key, not from the zone object, so two zones on one
    // key get the same answer.
    return m_layout->GetNeighbours(zone->GetRootKey());
}

CZone* CProject::AddZone(const CZone& templ, bool expand)
{
    CSyncScope scope(this);
    auto zone = std::make_unique<CZone>(templ);
    zone->SetId(NewZoneId());
    CModifiable::SetModified(true);
    // The layout adjusts the zone while the project's list does not hold it yet. The pointer
    // returned below stays owned by the project and ends when the zone is released.
    m_layout->ExpandZone(*zone, expand);
    CZone* added = AdoptZone(std::move(zone));
    AddChange(CChangeRecord(kAdded, kZone, added->GetId()));
    return added;
}

bool CProject::AddZoneAtKey(const CZone* templ, int key)
{
    if (!templ || !IsZoneKey(key) || GetZoneByRootKey(key))
        return false;
    CSyncScope scope(this);
    CZone copy(*templ);
    // Root, bottom and top are all set to the key, so the zone enters the layout one key wide
    // whatever range the template had.
    copy.SetParam(ZoneParam::kRootKey, ParamValue::Int32(key));
    copy.SetParam(ZoneParam::kBtmNote, ParamValue::Int32(key));
    copy.SetParam(ZoneParam::kTopNote, ParamValue::Int32(key));
    CZone* zone = AddZone(copy, false);
    // The strokes came over with the ids of the template's strokes. Without new ones, a lookup by
    // id could not tell the original from the copy.
    for (const auto& s : zone->GetStrokes())
        s->SetGlobalId(NewStrokeId());
    FocusKey(key, true);
    SortZones();
    return true;
}

bool CProject::CopySelectedZonesToKey(int key)
{
    // Without a focus there is nothing to copy, which counts as success.
    if (!HasFocus())
        return true;
    CZone* focused = GetZone(m_focus.GetZoneId());
    if (!HasMultipleSelected(0))
        return AddZoneAtKey(focused, key);
    const Kestor::Product::CLimits& limits = ModelLimits();
    // All copies shift by the distance from the focused zone to the wanted key: with the focus on
    // 60 and key 65, a selected zone on 62 is copied to 67.
    const int delta = key - focused->GetRootKey();
    m_focus.SortSelectedZones(delta <= 0);
    const std::vector<int> ids = m_focus.Selection(0);
    bool all = true;
    for (int id : ids) {
        const CZone* zone = GetZone(id);
        if (!zone) {
            all = false;
            continue;
        }
        const int target = zone->GetRootKey() + delta;
        // A source zone that was copied leaves the selection, while one whose target was off the
        // keyboard or taken stays selected. The loop runs over a copy of the ids because of this
        // removal.
        if (target >= limits.GetLowestKey() && target <= limits.GetHighestKey() && AddZoneAtKey(zone, target))
            RemoveFromSelection(0, id);
        else
            all = false;
    }
    return all;
}

bool CProject::PasteZone(const CZone& zoneCopy, int key)
{
    CSyncScope scope(this);
    if (!AddZoneAtKey(&zoneCopy, key))
        return false;
    CZone* zone = GetZoneByRootKey(key);
    // A pasted zone that is already playable is left alone. One that is off, or has no playable
    // stroke, is switched on with its strokes; on the parking key this applies in any case.
    if (zone && !(zone->GetRootKey() != kParkingKey && zone->IsEnabled() && IsZonePlayable(zone)))
        SetZoneEnabledWithStrokes(zone, true, false);
    FocusKey(key, false);
    return true;
}

bool CProject::MoveZoneToKey(int oldRoot, int newRoot, int mode, bool leaveGap, bool stretch)
{
    CZone* zone = GetZoneByRootKey(oldRoot);
    if (!zone)
        return false;
    if (!GetZoneByRootKey(newRoot)) {
        if (mode == 1)
            m_layout->SetRootKey(*zone, newRoot, leaveGap, stretch);
        else
            m_layout->MoveZone(*zone, newRoot, leaveGap, stretch);
        return true;
    }
    // Merge into the zone already on the key, stroke by stroke.
    CSyncScope scope(this);
    // Ids are collected first because each move takes a stroke out of this zone, and the last one
    // takes the zone with it. If the target fills up on the way, the remaining strokes stay here
    // and the result is false.
    std::vector<int> ids;
    for (const auto& s : zone->GetStrokes())
        ids.push_back(s->GetGlobalId());
    bool all = true;
    for (int id : ids)
        all &= MoveStrokeToKey(id, newRoot, false);
    return all;
}

bool CProject::MoveSelectedZonesToKey(int key, int mode, bool leaveGap, bool stretch)
{
    if (!HasFocus())
        return true;
    const CZone* focused = GetZone(m_focus.GetZoneId());
    if (!HasMultipleSelected(0))
        return MoveZoneToKey(focused->GetRootKey(), key, mode, leaveGap, stretch);
    const Kestor::Product::CLimits& limits = ModelLimits();
    const CZone* underPointer = GetZoneByRootKey(key);
    // Pointing at a selected zone gathers the whole selection on that key; otherwise it shifts as
    // a block. With 60, 64 and 67 selected and the focus on 60, key 64 sends all three to 64,
    // while key 62 gives 62, 66 and 69. The answer is kept as a bool because the zone may be gone
    // once the moves begin.
    const bool merge = underPointer && IsSelected(0, underPointer->GetId());
    const int delta = key - focused->GetRootKey();
    // The order follows the direction of the move. Shifting 60 and 62 up by 2 has to move 62
    // first, or the zone from 60 would meet it on 62 and merge.
    m_focus.SortSelectedZones(delta <= 0);
    const std::vector<int> ids = m_focus.Selection(0);
    bool all = true;
    for (int id : ids) {
        const CZone* zone = GetZone(id);
        if (!zone) {
            all = false;
            continue;
        }
        const int old = zone->GetRootKey();
        const int target = merge ? key : old + delta;
        // A zone that would leave the keyboard stays where it is and makes the result false; the
        // others still move.
        if (target < limits.GetLowestKey() || target > limits.GetHighestKey()) {
            all = false;
            continue;
        }
        all &= MoveZoneToKey(old, target, mode, leaveGap, stretch);
    }
    return all;
}

void CProject::MoveFocusedZoneEdge(int id, double value, bool alone)
{
    if (HasFocus())
        m_layout->MoveEdge(*GetZone(m_focus.GetZoneId()), id, value, alone);
}

void CProject::TransposeZones(int semitones, int fromKey)
{
    m_layout->Transpose(semitones, fromKey);
}

void CProject::SetZoneEnabled(CZone* zoneIn, bool enable, bool closeGap)
{
    // The id decides, not the pointer: a copy leads to the project's own zone, and an id the
    // project does not hold is ignored.
    CZone* zone = zoneIn ? GetZone(zoneIn->GetId()) : nullptr;
    if (!zone)
        return;
    zone->SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(enable));
    AddChange(CChangeRecord::ZoneParam(zone->GetId(), ZoneParam::kIsEnabled));
    const int root = zone->GetRootKey();
    if (closeGap && !enable) {
        m_layout->FillGap(root);
    } else if (closeGap) {
        m_layout->FitRanges(root, true);
        m_layout->FitRanges(root, true);
    } else {
        m_layout->FitRanges(root, false);
    }
}

void CProject::SetZoneEnabledWithStrokes(CZone* zoneIn, bool enable, bool closeGap)
{
    CZone* zone = zoneIn ? GetZone(zoneIn->GetId()) : nullptr;
    // Switching off a zone that is already off does nothing. Switching on runs even for an enabled
    // zone, because its strokes or their files may still be off.
    if (!zone || (!enable && !zone->IsEnabled()))
        return;
    zone->SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(enable));
    AddChange(CChangeRecord::ZoneParam(zone->GetId(), ZoneParam::kIsEnabled));
    if (enable) {
        std::vector<int> ids;
        for (const auto& s : zone->GetStrokes())
            ids.push_back(s->GetGlobalId());
        // The zone's flag is already on here, so a stroke fails the test only through its own flag
        // or its file. Ids are used because SetStrokeEnabled sorts the strokes on each call.
        for (int id : ids)
            if (!IsStrokePlayable(id))
                SetStrokeEnabled(id, true);
    }
    const int root = zone->GetRootKey();
    if (closeGap && !enable) {
        m_layout->FillGap(root);
    } else if (closeGap) {
        m_layout->FitRanges(root, true);
        m_layout->FitRanges(root, true);
    } else {
        m_layout->FitRanges(root, false);
    }
}

bool CProject::IsZonePlayable(const CZone* zoneIn) const
{
    // One playable stroke is enough, but a zone on the parking key does not count as playable
    // whatever its strokes are.
    const CZone* zone = zoneIn ? GetZone(zoneIn->GetId()) : nullptr;
    if (!zone || zone->GetRootKey() == kParkingKey || !zone->IsEnabled())
        return false;
    for (const auto& s : zone->GetStrokes())
        if (IsStrokePlayable(s->GetGlobalId()))
            return true;
    return false;
}

bool CProject::ExpandZone(int key, bool keepEdge)
{
    // A focus is required although the zone is chosen by key and need not be the focused one.
    CZone* zone = HasFocus() ? GetZoneByRootKey(key) : nullptr;
    if (!zone)
        return false;
    m_layout->ExpandZone(*zone, keepEdge);
    return true;
}

bool CProject::DetachZoneFromLower(int key)
{
    CZone* zone = HasFocus() ? GetZoneByRootKey(key) : nullptr;
    if (!zone)
        return false;
    m_layout->DetachFromLower(*zone);
    return true;
}

bool CProject::DetachZoneFromUpper(int key)
{
    CZone* zone = HasFocus() ? GetZoneByRootKey(key) : nullptr;
    if (!zone)
        return false;
    m_layout->DetachFromUpper(*zone);
    return true;
}

bool CProject::JoinZoneWithLower(int key)
{
    if (!HasFocus())
        return false;
    // Unlike the detach calls, a key without a zone still returns true; false means just that
    // nothing is focused.
    if (CZone* zone = GetZoneByRootKey(key))
        m_layout->JoinWithLower(*zone);
    return true;
}

bool CProject::JoinZoneWithUpper(int key)
{
    if (!HasFocus())
        return false;
    if (CZone* zone = GetZoneByRootKey(key))
        m_layout->JoinWithUpper(*zone);
    return true;
}

void CProject::FitZoneRanges(int key)
{
    m_layout->FitRanges(key, false);
}

void CProject::FitZoneRangesKeepOuter(int key)
{
    m_layout->FitRanges(key, true);
}

void CProject::FillZoneGap(int key)
{
    m_layout->FillGap(key);
}

void CProject::SetZoneParamAt(ZoneList::const_iterator zone, int id, const ParamValue& value)
{
    SetZoneParam(zone->get(), id, value);
}

void CProject::SetSelectedZonesParam(int id, const ParamValue& value)
{
    const std::vector<int> ids = m_focus.Selection(0);
    for (int zoneId : ids)
        if (CZone* zone = GetZone(zoneId))
            SetZoneParam(zone, id, value);
}

bool CProject::GetCommonZoneParam(int id, ParamValue& out) const
{
    bool first = true;
    // The out value follows the same rule as in GetCommonStrokeParam: untouched for an empty
    // selection, and the earlier value when two zones differ.
    for (int zoneId : m_focus.Selection(0)) {
        const CZone* zone = GetZone(zoneId);
        if (!zone)
            continue;
        if (!first && !SameValue(zone->GetParam(id), out))
            return false;
        out = zone->GetParam(id);
        first = false;
    }
    return true;
}

bool CProject::RemoveZone(int key, int refocusMode, int removeMedia, bool keepGap)
{
    CSyncScope scope(this);
    // When zones share a root key, this removes the one the lookup finds; callers that mean a
    // particular zone use the overload below.
    CZone* zone = GetZoneByRootKey(key);
    return zone && RemoveZone(*zone, refocusMode, removeMedia, keepGap);
}

bool CProject::RemoveZone(CZone& zone, int refocusMode, int removeMedia, bool keepGap)
{
    CSyncScope scope(this);
    // Saved for the refocus, which runs after the zone has been destroyed.
    const int key = zone.GetRootKey();
    // The zone is switched off before its gap is filled, and is passed as an object because
    // another zone may share its root key. With keepGap the neighbours' ranges are not touched
    // here.
    if (!keepGap && zone.IsEnabled()) {
        zone.SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(false));
        AddChange(CChangeRecord::ZoneParam(zone.GetId(), ZoneParam::kIsEnabled));
        m_layout->FillGap(zone);
    }
    // Compares addresses, since zones may share an id, and must run while the zone is still in the
    // list.
    const bool wasFocused = GetZone(m_focus.GetZoneId()) == &zone;
    if (IsSelected(0, zone.GetId()))
        RemoveFromSelection(0, zone.GetId());
    // Starts as the focused file and ends as the file of the zone's last stroke, if it has any.
    // That single file is the one considered for removal below.
    int media = m_focus.GetMediaId();
    for (const auto& s : zone.GetStrokes()) {
        AddChange(CChangeRecord(kRemoved, kStroke, s->GetGlobalId()));
        media = s->GetParam(StrokeParam::kFileID).AsInt();
    }
    AddChange(CChangeRecord(kRemoved, kZone, zone.GetId()));
    // Destroys the zone together with its strokes; the zone reference must not be used after this
    // line.
    ReleaseZone(zone);
    CModifiable::SetModified(true);
    SortZones();
    if (wasFocused)
        Refocus(refocusMode, key, media);
    if (removeMedia == 1) {
        std::vector<int> users;
        GetStrokesOfMedia(media, users);
        // The file goes only when no stroke in the project plays it any more, so RemoveMediaFile
        // finds no strokes to remove. It does move the focus, hence the second Refocus, with -1
        // because the file no longer exists.
        if (users.empty()) {
            RemoveMediaFile(media);
            if (wasFocused)
                Refocus(refocusMode, key, -1);
        }
    }
    return true;
}

} // namespace Project
