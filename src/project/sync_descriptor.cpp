/*
 * Answers what a change notification means for one receiver. The sender fills the level and the
 * records, the receiver sets one filter per object type, and the queries match the records against
 * the filter of the type asked about. Parameter queries look at the level first, then the filter,
 * then the records; HasRecord leaves the level out.
 */
#include "project/sync_descriptor.h"

#include <algorithm>

#include "project/focus.h"
#include "project/param_tables.h"

namespace Project {

CSyncDescriptor::CSyncDescriptor(ESync level) : m_level(level)
{
    // Types with a single object match their records from the start; the other four count nothing
    // until a filter is set.
    m_filters[kSystem] = kSingleObjectId;
    m_filters[kFocus] = kSingleObjectId;
    m_filters[kInstrument] = kSingleObjectId;
    m_filters[kPreset] = kSingleObjectId;
    m_filters[kZone] = kFilterNothing;
    m_filters[kStroke] = kFilterNothing;
    m_filters[kNote] = kFilterNothing;
    m_filters[kMedia] = kFilterNothing;
}

CSyncDescriptor& CSyncDescriptor::operator=(const CSyncDescriptor& other)
{
    if (this != &other) {
        m_level = other.m_level;
        m_records = other.m_records;
    }
    return *this;
}

void CSyncDescriptor::RaiseLevel(ESync level)
{
    // The level can rise but not fall here: kGraph raised onto kAll leaves kAll.
    if (static_cast<int32_t>(level) > static_cast<int32_t>(m_level))
        m_level = level;
}

wxString CSyncDescriptor::GetLevelName() const
{
    switch (m_level) {
    case ESync::kNone:
        return "ESync::kNone";
    case ESync::kGraph:
        return "ESync::kGraph";
    case ESync::kAll:
        return "ESync::kAll";
    }
    return wxString();
}

void CSyncDescriptor::MarkSomeChanged(EObjectType type)
{
    // Replaces an object id or kFilterNothing, but keeps kFilterAllChanged, which already covers
    // more.
    if (m_filters[type] != kFilterAllChanged)
        m_filters[type] = kFilterAnyRecord;
}

void CSyncDescriptor::MarkEverythingChanged()
{
    std::fill(std::begin(m_filters), std::end(m_filters), kFilterAllChanged);
}

void CSyncDescriptor::SetFocusFilters(const CFocusIds& focus)
{
    // Narrows these four types to one object each and leaves the other filters alone. An id of -1
    // equals kFilterNothing, so nothing of that type counts.
    m_filters[kZone] = focus.zoneId;
    m_filters[kStroke] = focus.strokeId;
    m_filters[kNote] = focus.noteNumber;
    m_filters[kMedia] = focus.mediaId;
}

bool CSyncDescriptor::Counts(const CChangeRecord& record, int32_t filter) const
{
    // Callers deal with kFilterAllChanged and kFilterNothing beforehand; here a filter is either
    // the wildcard or an object id.
    return filter == kFilterAnyRecord || record.GetObjectId() == filter;
}

bool CSyncDescriptor::IsParamChanged(EObjectType type, int paramId) const
{
    // Comes before the filters, so at kAll even a type set to kFilterNothing reports a change.
    if (static_cast<int32_t>(m_level) >= static_cast<int32_t>(ESync::kAll))
        return true;
    const int32_t f = m_filters[type];
    if (f == kFilterAllChanged)
        return true;
    if (f == kFilterNothing)
        return false;
    // Kind, type, parameter and object must all match in one record: a loop start record of stroke
    // 12 counts for filter 12 or kFilterAnyRecord, not for filter 13.
    for (const CChangeRecord& r : m_records)
        if (r.GetKind() == kParam && r.GetType() == type && r.GetParamId() == paramId && Counts(r, f))
            return true;
    return false;
}

bool CSyncDescriptor::IsPlaybackParamChanged() const
{
    // A stroke parameter missing from this list does not make the playback query true by its own
    // record.
    static const int kStrokeParams[] = {
        StrokeParam::kLoopXFadeLengthLong, StrokeParam::kLoopXFModeLong, StrokeParam::kLoopStart,
        StrokeParam::kLoopLengthLong,      StrokeParam::kLoopLengthShort, StrokeParam::kLoopXFadeShort,
        StrokeParam::kLoopDecay,           StrokeParam::kLoopDecayEnabled, StrokeParam::kRelease,
        StrokeParam::kFadeInEnable,        StrokeParam::kFadeInLength,    StrokeParam::kFadeOutEnable,
        StrokeParam::kFadeOutLength,       StrokeParam::kLoopDetune,      StrokeParam::kBegin,
        StrokeParam::kEnd,                 StrokeParam::kStart,           StrokeParam::kStartSecondary,
        StrokeParam::kStop,                StrokeParam::kLoopEnabled,     StrokeParam::kShortLoopEnabled,
    };
    if (IsZoneParamChanged(ZoneParam::kRootKey))
        return true;
    for (int id : kStrokeParams)
        if (IsStrokeParamChanged(id))
            return true;
    return false;
}

// A descriptor at level kAll without records still gives false here, unless the type's filter is
// kFilterAllChanged.
bool CSyncDescriptor::HasRecord(EObjectType type, EChangeKind kind) const
{
    const int32_t f = m_filters[type];
    if (f == kFilterAllChanged)
        return true;
    if (f == kFilterNothing)
        return false;
    for (const CChangeRecord& r : m_records)
        if (r.GetType() == type && r.GetKind() == kind && Counts(r, f))
            return true;
    return false;
}

} // namespace Project
