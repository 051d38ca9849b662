/*
 * Writes a key's gain and detune through one gate, which refuses an empty note and stamps the note
 * only when a value changed.
 */
#include "project/note.h"

#include "project/param_tables.h"

namespace Project {

CNote::CNote() : m_params(NoteParamTable()) {}

CNote::CNote(int keyNumber) : m_keyNumber(keyNumber), m_params(NoteParamTable()) {}

ParamSetResult CNote::SetParam(int id, const ParamValue& value)
{
    if (m_keyNumber == -1)
        return ParamSetResult::kInvalid;
    const ParamSetResult result = m_params.Set(id, value);
    if (result == ParamSetResult::kSet)
        SetModified(true);
    return result;
}

} // namespace Project
