// One recorded change of the model, as carried by a sync event.
#pragma once

#include <cstdint>

namespace Project {

// The fixed int32_t base gives the kind the same width as the ids beside it in a record.
enum EChangeKind : int32_t {
    kParam = 0, // a parameter of the object changed
    kAdded = 1,
    kRemoved = 2,
    kMoved = 3,
};

enum EObjectType : int32_t {
    kSystem = 0,
    kFocus = 1,
    kInstrument = 2,
    kPreset = 3,
    kZone = 4,
    kStroke = 5,
    kNote = 6,
    kMedia = 7,
};

// One more than the highest type value, kMedia = 7, so an array indexed by type has a place for
// each. A new type has to raise it.
inline constexpr int kObjectTypeCount = 8;

// Object id of the four single objects (system, focus, instrument, preset).
inline constexpr int32_t kSingleObjectId = -4;

// Holds plain numbers and no pointer, so a record can be copied freely and may outlive the object
// it names. It tells which value changed but not the new value.
class CChangeRecord {
public:
    // An added, removed or moved object.
    CChangeRecord(EChangeKind kind, EObjectType type, int32_t objectId)
        : m_kind(kind), m_type(type), m_objectId(objectId), m_paramId(0)
    {
    }

    // A single object is told apart by its type alone: SystemParam(7) gives kind kParam, type
    // kSystem, object id -4 and parameter 7.
    static CChangeRecord SystemParam(int32_t paramId) { return Param(kSystem, kSingleObjectId, paramId); }
    static CChangeRecord FocusParam(int32_t paramId) { return Param(kFocus, kSingleObjectId, paramId); }
    static CChangeRecord InstrumentParam(int32_t paramId)
    {
        return Param(kInstrument, kSingleObjectId, paramId);
    }
    static CChangeRecord PresetParam(int32_t paramId) { return Param(kPreset, kSingleObjectId, paramId); }
    static CChangeRecord ZoneParam(int32_t zoneId, int32_t paramId) { return Param(kZone, zoneId, paramId); }
    static CChangeRecord StrokeParam(int32_t strokeId, int32_t paramId)
    {
        return Param(kStroke, strokeId, paramId);
    }
    // The note number takes the place of the object id.
    static CChangeRecord NoteParam(int32_t noteNumber, int32_t paramId)
    {
        return Param(kNote, noteNumber, paramId);
    }
    static CChangeRecord MediaParam(int32_t mediaId, int32_t paramId)
    {
        return Param(kMedia, mediaId, paramId);
    }

    EChangeKind GetKind() const { return m_kind; }
    EObjectType GetType() const { return m_type; }
    int32_t GetObjectId() const { return m_objectId; }
    // Means something only for records made by the factories above; the public constructor leaves
    // it at 0.
    int32_t GetParamId() const { return m_paramId; }

    bool operator==(const CChangeRecord& o) const
    {
        return m_kind == o.m_kind && m_type == o.m_type && m_objectId == o.m_objectId &&
               m_paramId == o.m_paramId;
    }
    bool operator!=(const CChangeRecord& o) const { return !(*this == o); }

private:
    static CChangeRecord Param(EObjectType type, int32_t objectId, int32_t paramId)
    {
        // The constructor sets the parameter id to 0, so the real one is filled in afterwards.
        CChangeRecord r(kParam, type, objectId);
        r.m_paramId = paramId;
        return r;
    }

    EChangeKind m_kind;
    EObjectType m_type;
    int32_t m_objectId;
    int32_t m_paramId;
};

} // namespace Project
