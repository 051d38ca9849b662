// Helpers shared by the project-file tests.
#pragma once

#include <ostream>

#include "project/file/project_file_error.h"

namespace Project {
// Readable codes in failure messages.
inline void PrintTo(ProjectFileError e, std::ostream* os)
{
    *os << "ProjectFileError " << static_cast<int>(e);
}
} // namespace Project
