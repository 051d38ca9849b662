// The three blocks embedded in the instrument: the preset (playing settings of
// the generated library, a parameter set), the program (opaque bytes carried
// through the project file) and the style (sixteen values of an older format).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "project/modifiable.h"
#include "project/param_value.h"

namespace Project {

class CEmbeddedPreset : public CModifiable {
public:
    CEmbeddedPreset();
    CEmbeddedPreset(const CEmbeddedPreset& other) = default;
    CEmbeddedPreset& operator=(const CEmbeddedPreset&) = delete;

    const ParamValue& GetParam(int id) const { return m_params.Value(id); }
    const ParamValue& GetDefault(int id) const { return m_params.Descriptor(id).defaultValue; }
    // Marks the preset modified when the value changed.
    ParamSetResult SetParam(int id, const ParamValue& value);
    ParamSetResult ResetParam(int id) { return SetParam(id, GetDefault(id)); }
    void DiffParams(const CEmbeddedPreset& other, std::vector<int>& ids) const
    {
        m_params.Diff(other.m_params, ids);
    }
    const ParamSet& GetParams() const { return m_params; }
    // For the file readers, which store values as the file holds them: writes
    // through it mark nothing modified, record nothing and clamp nothing.
    ParamSet& GetStoredParams() { return m_params; }

private:
    ParamSet m_params;
};

class CEmbeddedProgram : public CModifiable {
public:
    CEmbeddedProgram() = default;
    CEmbeddedProgram(const CEmbeddedProgram& other);
    CEmbeddedProgram& operator=(const CEmbeddedProgram&) = delete;

    // Replaces the buffer with one of count bytes for the caller to fill.
    uint8_t* Allocate(uint64_t count);
    // Replaces the buffer with a copy of the bytes and marks the program modified.
    void SetBytes(const uint8_t* bytes, uint64_t count);
    uint8_t* GetBuffer() { return m_buffer.get(); }
    const uint8_t* GetBuffer() const { return m_buffer.get(); }
    uint64_t GetCount() const { return m_count; }

private:
    std::unique_ptr<uint8_t[]> m_buffer;
    uint64_t m_count = 0;
};

class CEmbeddedStyle : public CModifiable {
public:
    enum EValue {
        kAttack1,
        kAttack2,
        kDecay1,
        kDecay2,
        kSustain,
        kRelease1,
        kRelease2,
        kRelease3,
        kRelease4,
        kAmpVelAmt,
        kFltVelAmt,
        kFltCutoff,
        kFltKbt,
        kFltSlope,
        kMonoMode,
        kMonoModeArg,
        kValueCount
    };
    // The keys of the values, in order.
    static const char* const kKeys[kValueCount];

    CEmbeddedStyle() = default;
    CEmbeddedStyle(const CEmbeddedStyle& other) = default;
    CEmbeddedStyle& operator=(const CEmbeddedStyle&) = delete;

    int32_t GetValue(int index) const { return index >= 0 && index < kValueCount ? m_values[index] : 0; }
    void SetValue(int index, int32_t value)
    {
        if (index >= 0 && index < kValueCount)
            m_values[index] = value;
    }

private:
    int32_t m_values[kValueCount] = {};
};

} // namespace Project
