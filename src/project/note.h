// One key of the instrument: its key number with a gain factor and a detune.
#pragma once

#include <cstdint>
#include <vector>

#include "project/modifiable.h"
#include "project/param_value.h"

namespace Project {

class CNote : public CModifiable {
public:
    // Key number -1: an empty note (the file reader's fresh note, the placeholder).
    CNote();
    explicit CNote(int keyNumber);
    CNote(const CNote& other) = default;
    CNote& operator=(const CNote&) = delete;

    int GetNo() const { return m_keyNumber; }
    const ParamValue& GetParam(int id) const { return m_params.Value(id); }
    const ParamSet& GetParams() const { return m_params; }
    // For the file readers, which store values as the file holds them: writes
    // through it mark nothing modified, record nothing and clamp nothing.
    ParamSet& GetStoredParams() { return m_params; }
    // Does nothing on an empty note; marks the note modified when the value changed.
    ParamSetResult SetParam(int id, const ParamValue& value);
    ParamSetResult ResetParam(int id) { return SetParam(id, m_params.Descriptor(id).defaultValue); }
    void Diff(const CNote& other, std::vector<int>& ids) const { m_params.Diff(other.m_params, ids); }

private:
    int32_t m_keyNumber = -1;
    ParamSet m_params;
};

} // namespace Project
