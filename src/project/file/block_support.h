// Shared by the block readers and writers of the project file (not for use
// outside this folder).
#pragma once

#include "project/file/project_file_error.h"
#include "project/param_value.h"

// Returns the code of the expression when it is not success.
#define PF_TRY(expr)                                                                                         \
    do {                                                                                                     \
        const ::Project::ProjectFileError pf_error = (expr);                                                 \
        if (pf_error != ::Project::ProjectFileError::kSuccess)                                               \
            return pf_error;                                                                                 \
    } while (false)

namespace Project {

// Direct access to a model object's parameter set for the readers, which
// store values as the file holds them: no modification marks, no change
// records and no position clamps.
template <typename T> ParamSet& StoredParams(T& object)
{
    return const_cast<ParamSet&>(static_cast<const T&>(object).GetParams());
}

} // namespace Project
