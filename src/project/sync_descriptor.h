// The payload of a change notification: a level, the change records in the
// order they were made, and one filter per object type that the receivers
// narrow to what they show.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "project/change_record.h"

namespace Project {

class CFocusIds;

enum class ESync : int32_t {
    kNone = 0,  // only the records say what changed
    kGraph = 1, // drawn views must also be redrawn
    kAll = 2,   // everything counts as changed
};

// Filter values besides object ids.
inline constexpr int32_t kFilterAllChanged = -3; // every object of the type counts as changed
inline constexpr int32_t kFilterAnyRecord = -2;  // every record of the type counts
inline constexpr int32_t kFilterNothing = -1;    // nothing of the type counts

class CSyncDescriptor {
public:
    explicit CSyncDescriptor(ESync level = ESync::kNone);
    CSyncDescriptor(const CSyncDescriptor& other) = default;
    // Copies level and records; the target keeps its own filters.
    CSyncDescriptor& operator=(const CSyncDescriptor& other);

    ESync GetLevel() const { return m_level; }
    const std::vector<CChangeRecord>& GetRecords() const { return m_records; }
    int32_t GetFilter(EObjectType type) const { return m_filters[type]; }

    void AddRecord(const CChangeRecord& record) { m_records.push_back(record); }
    void RaiseLevel(ESync level);
    void ClearRecords() { m_records.clear(); }

    bool IsEmpty() const { return m_records.empty(); }
    bool IsGraphLevel() const { return m_level == ESync::kGraph; }
    bool IsAllLevel() const { return m_level == ESync::kAll; }
    wxString GetLevelName() const;

    void SetFilter(EObjectType type, int32_t value) { m_filters[type] = value; }
    void ClearFilter(EObjectType type) { m_filters[type] = kFilterNothing; }
    void MarkSomeChanged(EObjectType type);
    void MarkAllChanged(EObjectType type) { m_filters[type] = kFilterAllChanged; }
    void MarkEverythingChanged();
    void SetFocusFilters(const CFocusIds& focus);

    bool IsSystemParamChanged(int paramId) const { return IsParamChanged(kSystem, paramId); }
    bool IsFocusParamChanged(int paramId) const { return IsParamChanged(kFocus, paramId); }
    bool IsInstrumentParamChanged(int paramId) const { return IsParamChanged(kInstrument, paramId); }
    bool IsPresetParamChanged(int paramId) const { return IsParamChanged(kPreset, paramId); }
    bool IsZoneParamChanged(int paramId) const { return IsParamChanged(kZone, paramId); }
    bool IsStrokeParamChanged(int paramId) const { return IsParamChanged(kStroke, paramId); }
    bool IsNoteParamChanged(int paramId) const { return IsParamChanged(kNote, paramId); }
    bool IsMediaParamChanged(int paramId) const { return IsParamChanged(kMedia, paramId); }
    // The zone's root key or one of the stroke values that change how the
    // stroke sounds (loop, fades, start and stop points, their tuning).
    bool IsPlaybackParamChanged() const;

    bool WasParamChanged(EObjectType type) const { return HasRecord(type, kParam); }
    bool WasAdded(EObjectType type) const { return HasRecord(type, kAdded); }
    bool WasRemoved(EObjectType type) const { return HasRecord(type, kRemoved); }
    bool WasMoved(EObjectType type) const { return HasRecord(type, kMoved); }
    bool HasRecord(EObjectType type, EChangeKind kind) const;

private:
    bool IsParamChanged(EObjectType type, int paramId) const;
    bool Counts(const CChangeRecord& record, int32_t filter) const;

    ESync m_level;
    std::vector<CChangeRecord> m_records;
    int32_t m_filters[kObjectTypeCount];
};

} // namespace Project
