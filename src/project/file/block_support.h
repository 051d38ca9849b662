// Shared by the block readers and writers of the project file (not for use
// outside this folder).
#pragma once

#include "project/file/project_file_error.h"

// Returns the code of the expression when it is not success.
#define PF_TRY(expr)                                                                                         \
    do {                                                                                                     \
        const ::Project::ProjectFileError pf_error = (expr);                                                 \
        if (pf_error != ::Project::ProjectFileError::kSuccess)                                               \
            return pf_error;                                                                                 \
    } while (false)
