/*
 * Gives the preset, program and style blocks their behaviour beyond plain access. A preset write
 * marks the block modified only when the value set reports a real change, and a copied program
 * gets a buffer of its own, so neither copy sees later writes to the other.
 */
#include "project/embedded_blocks.h"

#include <cstring>

#include "project/param_tables.h"

namespace Project {

CEmbeddedPreset::CEmbeddedPreset() : m_params(PresetParamTable()) {}

ParamSetResult CEmbeddedPreset::SetParam(int id, const ParamValue& value)
{
    const ParamSetResult result = m_params.Set(id, value);
    if (result == ParamSetResult::kSet)
        SetModified(true);
    return result;
}

CEmbeddedProgram::CEmbeddedProgram(const CEmbeddedProgram& other) : CModifiable(other), m_count(other.m_count)
{
    if (other.m_buffer) {
        m_buffer = std::make_unique<uint8_t[]>(m_count);
        std::memcpy(m_buffer.get(), other.m_buffer.get(), m_count);
    } else {
        m_count = other.m_count;
    }
}

uint8_t* CEmbeddedProgram::Allocate(uint64_t count)
{
    m_buffer.reset();
    m_count = count;
    // make_unique zeroes the array, so bytes the caller does not fill read as 0.
    m_buffer = std::make_unique<uint8_t[]>(count);
    return m_buffer.get();
}

void CEmbeddedProgram::SetBytes(const uint8_t* bytes, uint64_t count)
{
    uint8_t* buffer = Allocate(count);
    if (bytes && count)
        std::memcpy(buffer, bytes, count);
    SetModified(true);
}

// Indexed by EValue: kKeys[kFltCutoff] is entry 11, "fltcutoff".
const char* const CEmbeddedStyle::kKeys[kValueCount] = {
    "attack1",  "attack2",   "decay1",    "decay2",    "sustain", "release1", "release2", "release3",
    "release4", "ampvelamt", "fltvelamt", "fltcutoff", "fltkbt",  "fltslope", "monomode", "monomodearg"};

} // namespace Project
