// Project files from disk: any bytes must decode and load (or fail with a
// code) without fault. Seed with tests/project_file/data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <wx/init.h>

#include "project/file/project_file.h"
#include "project/file/project_file_context.h"
#include "project/project.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static wxInitializer initializer;
    Project::ProjectFileContext context(L"/fuzz/project.vsmpproj");
    context.OpenForReadFromMemory(data, size);
    Project::CProject project(L"/fuzz/project.vsmpproj");
    const Project::ProjectFileError error = Project::LoadProject(context, project);
    if (error == Project::ProjectFileError::kSuccess && project.IsModified())
        std::abort(); // a loaded project starts unmodified
    return 0;
}
