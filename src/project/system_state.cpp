/*
 * Keeps the program-wide parameters in one instance made on first use, which SetParam marks
 * modified only when the set answers kSet.
 */
#include "project/system_state.h"

#include "project/param_tables.h"

namespace Project {

CSystem::CSystem() : m_params(SystemParamTable()) {}

CSystem& CSystem::Instance()
{
    static CSystem instance;
    return instance;
}

bool CSystem::SetParam(int id, const ParamValue& value)
{
    if (m_params.Set(id, value) != ParamSetResult::kSet)
        return false;
    SetModified(true);
    return true;
}

} // namespace Project
