/*
 * Keeps the document model of zones with strokes, media files and an instrument, and tells the
 * registered views what changed in it. Parameter setters open a change, write the value and add a
 * record; nested changes share one descriptor, and closing the outermost one sends it as a
 * CSyncEvent, at once or through the event queue, to OnSyncEvent, which calls the views. Lookups
 * by id go through maps that depend on NoteIdChange being called when objects or ids change. Diff
 * describes the difference between two projects with the same kind of descriptor.
 */
#include "project/project.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "kestor/product/limits.h"
#include "project/change_record.h"
#include "project/id_maps.h"
#include "project/model_limits.h"
#include "project/param_tables.h"
#include "project/proj_man.h"
#include "project/sync_event.h"
#include "project/sync_scope.h"
#include "project/system_state.h"
#include "project/zone_layout.h"
#include "project/zone_stroke_fixers.h"

namespace Project {

CProject::CProject(const wxString& path)
    : m_path(path), m_instrument(std::make_unique<CInstrument>()), m_focus(this),
      m_layout(std::make_unique<CZoneLayout>(*this)), m_idMaps(std::make_unique<CIdMaps>())
{
    const Kestor::Product::CLimits& limits = ModelLimits();
    m_creatorName = limits.GetApplicationName();
    m_creatorVersion = limits.GetVersionText();
    CSystem::Instance();
}

// Clones the zones, media and instrument, so the two projects share none of these objects. The
// layout and the id maps are made new because they work on one project's own objects. Views,
// queued events and an open change stay with the source.
CProject::CProject(const CProject& other)
    : wxEvtHandler(), ISyncHandler(), CModifiable(), m_addStatus(other.m_addStatus),
      m_strokeIdCounter(other.m_strokeIdCounter), m_zoneIdCounter(other.m_zoneIdCounter),
      m_mediaIdCounter(other.m_mediaIdCounter), m_maxStrength(other.m_maxStrength),
      m_minStrength(other.m_minStrength), m_path(other.m_path), m_creatorName(other.m_creatorName),
      m_creatorVersion(other.m_creatorVersion),
      m_instrument(std::make_unique<CInstrument>(*other.m_instrument)), m_focus(this),
      m_layout(std::make_unique<CZoneLayout>(*this)), m_idMaps(std::make_unique<CIdMaps>())
{
    m_zones.reserve(other.m_zones.size());
    for (const auto& z : other.m_zones)
        m_zones.push_back(std::make_unique<CZone>(*z));
    m_media.reserve(other.m_media.size());
    for (const auto& m : other.m_media)
        m_media.push_back(std::make_unique<CMediaFile>(*m));
    CFocusIds ids;
    other.m_focus.CopyOut(ids);
    m_focus.CopyIn(ids);
    // Takes the source's own date. The unqualified GetModifyDate would take in its parts too: with
    // an own date of 100 and a zone at 250, the copy itself would be stamped 250.
    SetModifyDate(other.CModifiable::GetModifyDate());
}

CProject::~CProject()
{
    CSyncScope::CancelScopesOf(this);
}

// Change machinery -----------------------------------------------------------

void CProject::BeginChange()
{
    // Only the outermost call makes a descriptor; inner ones just count, so their records end up
    // in the same event.
    if (m_nesting > 0) {
        ++m_nesting;
        return;
    }
    m_openDescriptor = std::make_unique<CSyncDescriptor>();
    m_deliverNow = 0;
    m_nesting = 1;
}

void CProject::AddChange(const CChangeRecord& record)
{
    // Without an open change the record is dropped silently, which is why the setters create their
    // CSyncScope before they write.
    if (m_nesting <= 0 || !m_openDescriptor)
        return;
    m_openDescriptor->AddRecord(record);
}

// Sends the collected descriptor when the outermost change closes. A close with deliverNow 1 at
// any level decides for the whole change: Begin, Begin, End(1), End(0) counts 1, 2, 1, 0 and still
// delivers at once. Otherwise the event waits in the queue. A change with no records and level
// kNone sends nothing.
void CProject::EndChange(int deliverNow)
{
    --m_nesting;
    if (m_deliverNow == 0 && deliverNow == 1)
        m_deliverNow = 1;
    if (m_nesting > 0)
        return;
    bool libraryChanged = false;
    // An unmatched close finds no open change: nothing to send.
    if (m_openDescriptor && (!m_openDescriptor->IsEmpty() || m_openDescriptor->GetLevel() != ESync::kNone)) {
        // Read before the event goes out: the nesting count is already 0, so a view that makes a
        // change while it is told puts a new descriptor in place of this one.
        libraryChanged = m_openDescriptor->IsInstrumentParamChanged(InstrumentParam::kCrc) ||
                         m_openDescriptor->IsSystemParamChanged(SystemParam::kVsmpSize);
        CSyncEvent event(this, *m_openDescriptor);
        if (m_deliverNow == 1)
            ProcessEvent(event);
        else
            AddPendingEvent(event);
    }
    // Also brings the count back from -1 after an unmatched close.
    m_nesting = 0;
    m_deliverNow = 0;
    m_openDescriptor.reset();
    // Runs once the state is reset, so that the write inside opens a change of its own. That
    // change closes through here again, finds the size at 0 and ends the recursion.
    if (libraryChanged)
        ForgetSizeOfNoLibrary();
}

void CProject::ForgetSizeOfNoLibrary()
{
    // The checksum is forgotten when the project changes after its library
    // was made (a new project, or one saved without a library, has none);
    // the size goes with it, in a change of its own, so that nothing shows
    // the size of a library that holds another state of the project, or
    // another project.
    if (GetInstrumentParam(InstrumentParam::kCrc).AsUInt() == InstrumentParam::kNoLibraryCrc &&
        GetSystemParam(SystemParam::kVsmpSize).AsUInt() != 0)
        SetSystemParam(SystemParam::kVsmpSize, ParamValue::UInt32(0));
}

// Tells the views to update without a record of what changed; the raised level alone makes the
// descriptor worth sending. Inside an open change the level joins it and goes out with the outer
// close.
void CProject::Refresh(ESync level)
{
    BeginChange();
    m_openDescriptor->RaiseLevel(level);
    EndChange(0);
}

void CProject::PostSync(const CSyncDescriptor& descriptor)
{
    if (m_nesting > 0 && m_openDescriptor) {
        // Inside an open change the records join it instead of replacing
        // what the change has recorded so far.
        for (const CChangeRecord& r : descriptor.GetRecords())
            m_openDescriptor->AddRecord(r);
        m_openDescriptor->RaiseLevel(descriptor.GetLevel());
        return;
    }
    m_openDescriptor = std::make_unique<CSyncDescriptor>();
    *m_openDescriptor = descriptor; // level and records; the filters stay fresh
    m_deliverNow = 0;
    m_nesting = 1;
    EndChange(0);
}

void CProject::DeliverQueuedSyncs()
{
    // The toolkit delivers one queued event per call, and none while a
    // yield holds the first back: then the first stays where it was.
    while (true) {
        const wxEvent* first = nullptr;
        {
            // Held only while looking at the queue. ProcessPendingEvents takes the lock itself,
            // and handlers that run from it may queue further events.
            wxCriticalSectionLocker lock(m_pendingEventsLock);
            if (!m_pendingEvents || m_pendingEvents->IsEmpty())
                return;
            first = static_cast<const wxEvent*>(m_pendingEvents->GetFirst()->GetData());
        }
        ProcessPendingEvents();
        wxCriticalSectionLocker lock(m_pendingEventsLock);
        // The pointer serves for comparison only, as a delivered event has been deleted by now.
        // With A and B queued, the first pass leaves B in front and the loop goes on; if A is
        // still in front, nothing was delivered and another pass would spin for ever.
        if (m_pendingEvents && !m_pendingEvents->IsEmpty() && m_pendingEvents->GetFirst()->GetData() == first)
            return;
    }
}

bool CProject::RemoveView(const IView* view)
{
    auto it = std::find(m_views.begin(), m_views.end(), view);
    if (it == m_views.end())
        return false;
    m_views.erase(it);
    return true;
}

// The outer change stays open while the views are told, so whatever they change on opening joins
// the full refresh in a single event, sent after the OnProjectOpened calls.
void CProject::NotifyProjectOpened()
{
    BeginChange();
    for (size_t i = 0; i < m_views.size(); ++i)
        m_views[i]->OnProjectOpened(this);
    BeginChange();
    m_openDescriptor->RaiseLevel(ESync::kAll);
    EndChange(0);
    EndChange(0);
}

void CProject::NotifyProjectClosed()
{
    for (size_t i = 0; i < m_views.size(); ++i)
        m_views[i]->OnProjectClosed(this);
}

void CProject::OnSyncEvent(CSyncEvent& event)
{
    if (event.GetSender() != this)
        return;
    // The count is read again before each call: a view added meanwhile is told too.
    for (size_t i = 0; i < m_views.size(); ++i)
        m_views[i]->OnSync(this, event.GetDescriptor());
}

// Modification ---------------------------------------------------------------

int64_t CProject::GetModifyDate() const
{
    int64_t date = std::max(CModifiable::GetModifyDate(), m_instrument->GetModifyDate());
    for (const auto& z : m_zones)
        date = std::max(date, z->GetModifyDate());
    return date;
}

bool CProject::IsModified() const
{
    if (CModifiable::IsModified() || m_instrument->IsModified())
        return true;
    for (const auto& m : m_media)
        if (m->IsModified())
            return true;
    for (const auto& z : m_zones)
        if (z->IsModified())
            return true;
    return false;
}

void CProject::SetModified(bool modified)
{
    CModifiable::SetModified(modified);
    for (const auto& z : m_zones)
        z->SetModified(modified);
    m_instrument->SetModified(modified);
    for (const auto& m : m_media)
        m->SetModified(modified);
}

// Document data --------------------------------------------------------------

void CProject::SetCreatorProduct(const wxString& name, const wxString& version)
{
    m_creatorName = name;
    m_creatorVersion = version;
}

double CProject::GetLoopDecayHi() const
{
    return GetInstrumentParam(InstrumentParam::kLoopDecayHi).GetNumber();
}
double CProject::GetLoopDecayLo() const
{
    return GetInstrumentParam(InstrumentParam::kLoopDecayLo).GetNumber();
}
int CProject::GetCategory() const
{
    return GetInstrumentParam(InstrumentParam::kCategoryCategory).AsInt();
}
int CProject::GetSubCategory() const
{
    return GetInstrumentParam(InstrumentParam::kCategorySubCategory).AsInt();
}
int CProject::GetCategoryTimbre() const
{
    return GetInstrumentParam(InstrumentParam::kCategoryTimbre).AsInt();
}
int CProject::GetCategoryEnvelope() const
{
    return GetInstrumentParam(InstrumentParam::kCategoryEnvelope).AsInt();
}
int CProject::GetCategoryMotion() const
{
    return GetInstrumentParam(InstrumentParam::kCategoryMotion).AsInt();
}
wxString CProject::GetCategoryOrigin() const
{
    return GetInstrumentParam(InstrumentParam::kCategoryOrigin).GetText();
}
wxString CProject::GetCategoryProduction() const
{
    return GetInstrumentParam(InstrumentParam::kCategoryProduction).GetText();
}
int CProject::GetDetune() const
{
    return GetInstrumentParam(InstrumentParam::kDetune).AsInt();
}
double CProject::GetGain() const
{
    return GetInstrumentParam(InstrumentParam::kGain).GetNumber();
}

void CProject::SetInstrumentParam(int id, const ParamValue& value)
{
    CSyncScope scope(this);
    if (m_instrument->SetParam(id, value))
        AddChange(CChangeRecord::InstrumentParam(id));
}

// System parameters sit in the CSystem instance and not in the project, so projects in the same
// process share them.
const ParamValue& CProject::GetSystemParam(int id) const
{
    return CSystem::Instance().GetParam(id);
}

void CProject::SetSystemParam(int id, const ParamValue& value)
{
    CSyncScope scope(this);
    if (CSystem::Instance().SetParam(id, value))
        AddChange(CChangeRecord::SystemParam(id));
}

// Ids and lookups ------------------------------------------------------------

void CProject::RecomputeIdCounters()
{
    // Ids may have been stored without notice (the file reader writes them
    // into the stored values): the maps are built afresh.
    NoteIdChange();
    m_mediaIdCounter = 0;
    for (const auto& m : m_media)
        m_mediaIdCounter = std::max(m_mediaIdCounter, m->GetId());
    // Starts at the base, so the counter is at least that even without zones. The other two start
    // at 0 and end at the highest id: strokes 3, 9 and 4 give 9.
    m_zoneIdCounter = CZone::GetIdBase();
    m_strokeIdCounter = 0;
    for (const auto& z : m_zones) {
        m_zoneIdCounter = std::max(m_zoneIdCounter, z->GetId());
        for (const auto& s : z->GetStrokes())
            m_strokeIdCounter = std::max(m_strokeIdCounter, s->GetGlobalId());
    }
}

// The maps are handed the lists with each lookup. Code that adds, removes or renumbers objects has
// to call NoteIdChange, or the maps may answer from the former state.
CZone* CProject::GetZone(int zoneId) const
{
    return m_idMaps->FindZone(m_zones, m_media, zoneId);
}

// Both ends of the key range belong to the zone. Where enabled zones overlap, the first in list
// order wins, so sorting can change the result.
CZone* CProject::GetZoneAtKey(int key) const
{
    for (const auto& z : m_zones)
        if (z->GetParam(ZoneParam::kIsEnabled).AsBool() && z->GetParam(ZoneParam::kBtmNote).AsInt() <= key &&
            key <= z->GetParam(ZoneParam::kTopNote).AsInt())
            return z.get();
    return nullptr;
}

// Unlike GetZoneAtKey, this also finds disabled zones, and it matches the root key only.
CZone* CProject::GetZoneByRootKey(int key) const
{
    for (const auto& z : m_zones)
        if (z->GetRootKey() == key)
            return z.get();
    return nullptr;
}

CZone* CProject::GetZoneOfStroke(int strokeId) const
{
    return m_idMaps->FindZoneOfStroke(m_zones, m_media, strokeId);
}

CStroke* CProject::GetStroke(int strokeId) const
{
    return m_idMaps->FindStroke(m_zones, m_media, strokeId);
}

CMediaFile* CProject::GetMedia(int mediaId) const
{
    return m_idMaps->FindMedia(m_zones, m_media, mediaId);
}

CMediaFile* CProject::FindMediaByName(const wxString& path) const
{
    for (const auto& m : m_media) {
        const wxString& name = m->GetParam(AudioFileParam::kFullName).GetText();
        if (name.length() == path.length() && name.compare(path) == 0)
            return m.get();
    }
    return nullptr;
}

int CProject::GetEnabledZoneCount() const
{
    return static_cast<int>(std::count_if(m_zones.begin(), m_zones.end(), [](const auto& z) {
        return z->GetParam(ZoneParam::kIsEnabled).AsBool();
    }));
}

int CProject::GetStrokeCount() const
{
    int count = 0;
    for (const auto& z : m_zones)
        count += z->GetStrokeCount();
    return count;
}

int CProject::GetEnabledStrokeCount() const
{
    int count = 0;
    for (const auto& z : m_zones)
        if (z->GetParam(ZoneParam::kIsEnabled).AsBool())
            count += z->GetEnabledStrokeCount();
    return count;
}

// True only if the stroke, its zone and its media file are all enabled. A stroke whose kFileID
// matches no media counts as not playable.
bool CProject::IsStrokePlayable(int strokeId) const
{
    const CZone* zone = GetZoneOfStroke(strokeId);
    const CStroke* stroke = zone ? zone->FindStroke(strokeId) : nullptr;
    if (!stroke)
        return false;
    const CMediaFile* media = GetMedia(stroke->GetParam(StrokeParam::kFileID).AsInt());
    return media && stroke->GetParam(StrokeParam::kIsEnabled).AsBool() &&
           zone->GetParam(ZoneParam::kIsEnabled).AsBool() &&
           media->GetParam(AudioFileParam::kIsEnabled).AsBool();
}

// Takes ownership; the returned pointer stays valid while the project holds the zone, because
// growth of the list moves the owners and not the zones. The id is not checked for duplicates, and
// no change is recorded here.
CZone* CProject::AdoptZone(std::unique_ptr<CZone> zone)
{
    if (!zone)
        return nullptr;
    NoteIdChange();
    m_zones.push_back(std::move(zone));
    return m_zones.back().get();
}

// Finds the zone by address, so it takes out exactly this object even if another has the same id.
// The caller becomes the owner; null means that the project does not hold it.
std::unique_ptr<CZone> CProject::ReleaseZone(const CZone& zone)
{
    for (auto it = m_zones.begin(); it != m_zones.end(); ++it) {
        if (it->get() == &zone) {
            // Moved out before the erase, which would otherwise destroy the zone with its list
            // entry.
            std::unique_ptr<CZone> released = std::move(*it);
            m_zones.erase(it);
            NoteIdChange();
            return released;
        }
    }
    return nullptr;
}

std::unique_ptr<CZone> CProject::ReleaseZone(int zoneId)
{
    for (auto it = m_zones.begin(); it != m_zones.end(); ++it) {
        if ((*it)->GetId() == zoneId) {
            std::unique_ptr<CZone> zone = std::move(*it);
            m_zones.erase(it);
            NoteIdChange();
            return zone;
        }
    }
    return nullptr;
}

CMediaFile* CProject::AdoptMedia(std::unique_ptr<CMediaFile> media)
{
    if (!media)
        return nullptr;
    NoteIdChange();
    m_media.push_back(std::move(media));
    return m_media.back().get();
}

// Strokes keep their kFileID when the file goes. Once no media has that id, IsStrokePlayable gives
// false for them and GetFileRate gives 0.
std::unique_ptr<CMediaFile> CProject::ReleaseMedia(int mediaId)
{
    for (auto it = m_media.begin(); it != m_media.end(); ++it) {
        if ((*it)->GetId() == mediaId) {
            std::unique_ptr<CMediaFile> media = std::move(*it);
            m_media.erase(it);
            NoteIdChange();
            return media;
        }
    }
    return nullptr;
}

// Orders the zones, then the strokes in each, and only then lets the layout normalise the sorted
// list. The stable sort leaves zones that compare equal in their former order.
void CProject::SortZones()
{
    NoteIdChange();
    std::stable_sort(m_zones.begin(), m_zones.end(),
                     [](const auto& a, const auto& b) { return CZone::HigherRootKey(a.get(), b.get()); });
    for (const auto& z : m_zones)
        z->SortStrokes();
    m_layout->Normalise();
    CValidateZones validate(this);
    CFixAllZoneStrokes fix(this, 0);
}

void CProject::SetZoneParamPlain(CZone* zone, int id, const ParamValue& value)
{
    if (!zone)
        return;
    CSyncScope scope(this);
    if (zone->SetParam(id, value) == ParamSetResult::kSet)
        AddChange(CChangeRecord::ZoneParam(zone->GetId(), id));
}

// Routes key parameters through the layout as whole numbers, so 60.7 arrives as 60. The rest go
// straight to SetZoneParamPlain, which skips the layout.
void CProject::SetZoneParam(CZone* zone, int id, const ParamValue& value)
{
    if (!zone)
        return;
    if (CZoneLayout::IsKeyParam(id)) {
        m_layout->SetKeyParam(*zone, id, value.AsInt());
        return;
    }
    SetZoneParamPlain(zone, id, value);
}

// Moves two parameters by the same amount, leading with the one ahead in the direction of travel.
// With a at 40, b at 45 and delta 10, b is asked to go to 55 before a goes to 50, so a need not
// pass b on the way; with delta -10, a goes first. This relies on a not lying above b.
void CProject::ShiftZoneParamPair(CZone* a, int paramA, CZone* b, int paramB, int delta)
{
    if (!a || !b)
        return;
    auto shift = [this, delta](CZone* z, int p) {
        const ParamValue& v = z->GetParam(p);
        SetZoneParam(z, p, ParamValue(v.GetType(), v.GetNumber() + delta));
    };
    if (delta < 0) {
        shift(a, paramA);
        shift(b, paramB);
    } else {
        shift(b, paramB);
        shift(a, paramA);
    }
}

// Steps from key upward for direction 0 and downward for 1 until a key has no zone or one with
// room for another stroke. With single set, and zones at 60 and 61 holding one stroke each, key 60
// and direction 0 give 62. A bad direction or running off the key range gives -1.
int CProject::FindFreeRootKey(int key, int direction, bool single) const
{
    if (direction != 0 && direction != 1)
        return -1;
    const Kestor::Product::CLimits& limits = ModelLimits();
    const int capacity = single ? 1 : limits.GetMaxStrokesPerZone();
    for (;;) {
        const CZone* zone = GetZoneByRootKey(key);
        if (!zone || zone->GetStrokeCount() < capacity)
            return key;
        key += direction == 0 ? 1 : -1;
        if (key > limits.GetHighestKey() || key < limits.GetLowestKey())
            return -1;
    }
}

// Stroke parameters ----------------------------------------------------------

ParamSetResult CProject::SetStrokeParam(CStroke* stroke, int id, const ParamValue& value)
{
    if (!stroke)
        return ParamSetResult::kInvalid;
    CSyncScope scope(this);
    const ParamSetResult result = stroke->SetParam(id, value, GetSecondaryStartDistance(*stroke));
    if (result != ParamSetResult::kSet)
        return result;
    AddChange(CChangeRecord::StrokeParam(stroke->GetGlobalId(), id));
    // The distance used above came from the loop state before the write. Switching a loop on can
    // give the stroke a short loop and so another distance, and the secondary start is then
    // checked again.
    if ((id == StrokeParam::kLoopEnabled || id == StrokeParam::kShortLoopEnabled) && stroke->HasShortLoop())
        KeepSecondaryStartDistance(*stroke);
    return result;
}

// Acts only if the secondary start is closer to the start than the distance and the move is
// reported to fit. With start 1000 and a distance of 256, a secondary start of 1100 is below 1256
// and is handled, while 1300 is left. None of the ids written is a loop switch, so SetStrokeParam
// does not call back here.
void CProject::KeepSecondaryStartDistance(CStroke& stroke)
{
    const double distance = GetSecondaryStartDistance(stroke);
    const double start = stroke.GetParam(StrokeParam::kStart).GetNumber();
    if (!(stroke.GetParam(StrokeParam::kStartSecondary).GetNumber() < start + distance) ||
        !stroke.KeepsSecondaryStartWithinEnd(distance))
        return;
    // Each written as it stands: the clamps move it (under an edit lock, at its release).
    for (int id : {StrokeParam::kStartSecondary, StrokeParam::kLoopStart, StrokeParam::kStop,
                   StrokeParam::kLoopLengthShort, StrokeParam::kLoopLengthLong})
        SetStrokeParam(&stroke, id, stroke.GetParam(id));
}

// Moves one position and drags neighbours along to keep the markers in order, then lets the stroke
// clamp the result at UnlockEdit. Values derived here carry the tag of the given value. Ids
// without a case are written as they are.
void CProject::SetStrokePosition(CStroke* stroke, int id, const ParamValue& value)
{
    if (!stroke)
        return;
    CSyncScope scope(this);
    auto num = [stroke](int p) { return stroke->GetParam(p).GetNumber(); };
    auto set = [this, stroke, &value](int p, double v) {
        SetStrokeParam(stroke, p, ParamValue(value.GetType(), v));
    };
    const double v = value.GetNumber();
    const bool locked =
        id == StrokeParam::kStart || id == StrokeParam::kStartSecondary || id == StrokeParam::kLoopStart;
    // Holds back the clamping while several markers are written one by one, since they may be out
    // of order between two writes. The lock needs the unlock after the switch, so a case must not
    // return early.
    if (locked)
        stroke->LockEdit();
    switch (id) {
    case StrokeParam::kStart: {
        double w = v;
        if (w < num(StrokeParam::kBegin))
            w = num(StrokeParam::kBegin);
        else if (w > num(StrokeParam::kEnd))
            w = num(StrokeParam::kEnd);
        set(StrokeParam::kStart, w);
        if (num(StrokeParam::kStartSecondary) < w)
            set(StrokeParam::kStartSecondary, w);
        if (num(StrokeParam::kLoopStart) < w)
            set(StrokeParam::kLoopStart, w);
        break;
    }
    case StrokeParam::kStartSecondary: {
        double w = v;
        if (w < num(StrokeParam::kStart))
            w = num(StrokeParam::kStart);
        else if (w > num(StrokeParam::kStop))
            w = num(StrokeParam::kStop);
        // With the loop on, the loop start is not touched here; with it off, it is pushed along.
        if (!stroke->GetParam(StrokeParam::kLoopEnabled).AsBool() && num(StrokeParam::kLoopStart) < w)
            set(StrokeParam::kLoopStart, w);
        set(StrokeParam::kStartSecondary, w);
        break;
    }
    case StrokeParam::kLoopStart: {
        double w = v;
        if (w < num(StrokeParam::kStart))
            w = num(StrokeParam::kStart);
        else if (w > num(StrokeParam::kEnd))
            w = num(StrokeParam::kEnd);
        // Here the neighbours yield both ways: with a secondary start of 500 and a stop of 2000, a
        // loop start of 400 pulls the former back to 400, and one of 2500 pushes the stop to 2500.
        if (w < num(StrokeParam::kStartSecondary))
            set(StrokeParam::kStartSecondary, w);
        if (num(StrokeParam::kStop) < w)
            set(StrokeParam::kStop, w);
        set(StrokeParam::kLoopStart, w);
        break;
    }
    case StrokeParam::kLoopLengthLong:
        SetStrokeParam(stroke, id, value);
        // The crossfade may not be longer than the loop: with a crossfade of 300, a new length of
        // 200 shortens it to 200.
        if (num(StrokeParam::kLoopXFadeLengthLong) > v)
            SetStrokeParam(stroke, StrokeParam::kLoopXFadeLengthLong, value);
        break;
    default:
        SetStrokeParam(stroke, id, value);
        break;
    }
    if (locked)
        stroke->UnlockEdit(GetSecondaryStartDistance(*stroke));
}

double CProject::GetSecondaryStartDistance(const CStroke& stroke) const
{
    return GetSecondaryStartDistance(stroke, stroke.HasShortLoop());
}

double CProject::GetSecondaryStartDistance(const CStroke& stroke, bool shortLoop) const
{
    return CStroke::SecondaryStartDistance(GetFileRate(stroke), shortLoop);
}

double CProject::GetFileRate(const CStroke& stroke) const
{
    const CMediaFile* media = GetMedia(stroke.GetParam(StrokeParam::kFileID).AsInt());
    // A rate of 0 means that the stroke's media is not in the project.
    return media ? media->GetParam(AudioFileParam::kSampleRate).GetNumber() : 0.0;
}

// Comparison -----------------------------------------------------------------

void CProject::TakeDatesOf(const CProject& other)
{
    // Copies dates only, no values, and records no change. Notes pair by position; media, zones
    // and strokes pair by id, and one without a partner keeps its date. The qualified calls take
    // an object's own date.
    SetModifyDate(other.CModifiable::GetModifyDate());
    CInstrument& instrument = *m_instrument;
    const CInstrument& otherInstrument = *other.m_instrument;
    instrument.SetModifyDate(otherInstrument.CModifiable::GetModifyDate());
    instrument.GetProgram().SetModifyDate(otherInstrument.GetProgram().GetModifyDate());
    instrument.GetStyle().SetModifyDate(otherInstrument.GetStyle().GetModifyDate());
    instrument.GetPreset().SetModifyDate(otherInstrument.GetPreset().GetModifyDate());
    const auto& notes = instrument.GetNotes();
    const auto& otherNotes = otherInstrument.GetNotes();
    for (size_t i = 0; i < notes.size() && i < otherNotes.size(); ++i)
        notes[i]->SetModifyDate(otherNotes[i]->GetModifyDate());
    for (const auto& m : m_media)
        if (const CMediaFile* o = other.GetMedia(m->GetId()))
            m->SetModifyDate(o->GetModifyDate());
    for (const auto& z : m_zones) {
        const CZone* o = other.GetZone(z->GetId());
        if (!o)
            continue;
        z->SetModifyDate(o->CModifiable::GetModifyDate());
        for (const auto& s : z->GetStrokes())
            if (const CStroke* os = o->FindStroke(s->GetGlobalId()))
                s->SetModifyDate(os->GetModifyDate());
    }
}

// Describes the way from this project to the other: kAdded means present only in the other,
// kRemoved only here. Former contents of out are lost. Records name ids and no values, so a reader
// has to fetch those from the projects.
void CProject::Diff(const CProject& other, CSyncDescriptor& out) const
{
    out = CSyncDescriptor();
    for (EObjectType t : {kSystem, kFocus, kInstrument, kPreset})
        out.SetFilter(t, kSingleObjectId);
    for (EObjectType t : {kZone, kStroke, kNote, kMedia})
        out.ClearFilter(t);
    std::vector<int> ids;

    m_focus.GetParams().Diff(other.m_focus.GetParams(), ids);
    for (int id : ids)
        out.AddRecord(CChangeRecord::FocusParam(id));

    // Diff appends to the list, so it is emptied before each reuse.
    ids.clear();
    m_instrument->Diff(*other.m_instrument, ids);
    for (int id : ids)
        out.AddRecord(CChangeRecord::InstrumentParam(id));

    ids.clear();
    m_instrument->GetPreset().DiffParams(other.m_instrument->GetPreset(), ids);
    for (int id : ids)
        out.AddRecord(CChangeRecord::PresetParam(id));

    // Notes pair by position; a longer list's extra notes have no partner.
    const auto& notes = m_instrument->GetNotes();
    const auto& otherNotes = other.m_instrument->GetNotes();
    for (size_t i = 0; i < notes.size() && i < otherNotes.size(); ++i) {
        ids.clear();
        notes[i]->Diff(*otherNotes[i], ids);
        for (int id : ids)
            out.AddRecord(CChangeRecord::NoteParam(notes[i]->GetNo(), id));
    }

    // Lookups by id through maps built once (the first object with an id
    // wins, as in GetMedia and GetZone): a large project has thousands of media files.
    std::unordered_map<int, const CMediaFile*> mediaHere, mediaThere;
    for (const auto& m : m_media)
        mediaHere.emplace(m->GetId(), m.get());
    for (const auto& m : other.m_media)
        mediaThere.emplace(m->GetId(), m.get());
    for (const auto& m : m_media) {
        auto found = mediaThere.find(m->GetId());
        if (found == mediaThere.end()) {
            out.AddRecord(CChangeRecord(kRemoved, kMedia, m->GetId()));
            continue;
        }
        ids.clear();
        m->Diff(*found->second, ids);
        for (int id : ids)
            out.AddRecord(CChangeRecord::MediaParam(m->GetId(), id));
    }
    for (const auto& m : other.m_media)
        if (!mediaHere.count(m->GetId()))
            out.AddRecord(CChangeRecord(kAdded, kMedia, m->GetId()));

    std::unordered_map<int, const CZone*> zonesHere, zonesThere;
    for (const auto& z : m_zones)
        zonesHere.emplace(z->GetId(), z.get());
    for (const auto& z : other.m_zones)
        zonesThere.emplace(z->GetId(), z.get());
    // Strokes are compared only inside zones with the same id. If zones 1 and 2 exist on both
    // sides and stroke 7 lies in zone 1 here but in zone 2 there, it is reported both as removed
    // and as added, in the order in which the zones come.
    for (const auto& z : m_zones) {
        auto found = zonesThere.find(z->GetId());
        const CZone* o = found == zonesThere.end() ? nullptr : found->second;
        if (!o) {
            out.AddRecord(CChangeRecord(kRemoved, kZone, z->GetId()));
            for (const auto& s : z->GetStrokes())
                out.AddRecord(CChangeRecord(kRemoved, kStroke, s->GetGlobalId()));
            continue;
        }
        ids.clear();
        z->DiffParams(*o, ids);
        for (int id : ids)
            out.AddRecord(CChangeRecord::ZoneParam(z->GetId(), id));
        for (const auto& s : z->GetStrokes()) {
            const CStroke* os = o->FindStroke(s->GetGlobalId());
            if (!os) {
                out.AddRecord(CChangeRecord(kRemoved, kStroke, s->GetGlobalId()));
                continue;
            }
            ids.clear();
            s->DiffParams(*os, ids);
            for (int id : ids)
                out.AddRecord(CChangeRecord::StrokeParam(s->GetGlobalId(), id));
        }
        // The loop above sees only the strokes on this side; new ones need the way back.
        for (const auto& s : o->GetStrokes())
            if (!z->FindStroke(s->GetGlobalId()))
                out.AddRecord(CChangeRecord(kAdded, kStroke, s->GetGlobalId()));
    }
    for (const auto& z : other.m_zones) {
        if (zonesHere.count(z->GetId()))
            continue;
        out.AddRecord(CChangeRecord(kAdded, kZone, z->GetId()));
        for (const auto& s : z->GetStrokes())
            out.AddRecord(CChangeRecord(kAdded, kStroke, s->GetGlobalId()));
    }
}

namespace {
// The table below binds EVT_SYNC with any id to OnSyncEvent, where events end up both from
// ProcessEvent and from the queue. The cast checks the handler against this signature.
typedef void (wxEvtHandler::*SyncEventFunction)(CSyncEvent&);
} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CProject, wxEvtHandler)
    wx__DECLARE_EVT1(EVT_SYNC, wxID_ANY, wxEVENT_HANDLER_CAST(SyncEventFunction, CProject::OnSyncEvent))
wxEND_EVENT_TABLE()

} // namespace Project
