// The project the keyboard works on: always the project manager's current one.
#pragma once

#include "project/manager/project_manager.h"
#include "project/param_value.h"

namespace Kbd {

inline Project::CProject* CurrentProject()
{
    CProjectManager* manager = CProjectManager::Get();
    return manager ? manager->GetProject() : nullptr;
}

// A flag parameter that is set.
inline bool IsOn(const Project::ParamValue& value)
{
    return value.GetNumber() != 0;
}

} // namespace Kbd
