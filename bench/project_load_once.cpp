// One project load in a process of its own, the case of opening a project:
//   project_load_once write PATH ZONES [keyboard]
//                                        saves a project of ZONES zones of 16 strokes
//                                        (with "keyboard": enabled zones laid out on keys)
//   project_load_once load PATH          loads it once and prints the milliseconds
//                                        of wall-clock time and of processor time
//   project_load_once copy PATH OUT      loads PATH and saves it as OUT, to compare
//                                        what two builds read from the same file
// The write and the load run in separate processes, so that the load finds
// nothing of the project in the heap or the caches of its process.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <wx/init.h>

#include "large_project.h"
#include "project/file/project_file.h"
#include "project/project.h"

int main(int argc, char** argv)
{
    const bool write = argc >= 4 && std::strcmp(argv[1], "write") == 0;
    const bool copy = argc >= 4 && std::strcmp(argv[1], "copy") == 0;
    if (!write && !copy && !(argc >= 3 && std::strcmp(argv[1], "load") == 0)) {
        std::fprintf(stderr, "usage: %s write PATH ZONES | load PATH | copy PATH OUT\n", argv[0]);
        return 2;
    }
    wxInitializer initializer;
    const wxString path = wxString::FromUTF8(argv[2]);
    if (write) {
        const bool keyboard = argc >= 5 && std::strcmp(argv[4], "keyboard") == 0;
        auto project = BenchProject::LargeProject(path, std::atoi(argv[3]), 16, keyboard);
        return Project::SaveProjectFile(*project, path) == Project::ProjectFileError::kSuccess ? 0 : 1;
    }
    auto cpuMs = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    };
    const double cpuStart = cpuMs();
    const auto start = std::chrono::steady_clock::now();
    Project::ProjectFileError error = Project::ProjectFileError::kSuccess;
    auto project = Project::LoadProjectFile(path, error);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double cpu = cpuMs() - cpuStart;
    if (!project) {
        std::fprintf(stderr, "load failed: %d\n", static_cast<int>(error));
        return 1;
    }
    if (copy)
        return Project::SaveProjectFile(*project, wxString::FromUTF8(argv[3])) ==
                       Project::ProjectFileError::kSuccess
                   ? 0
                   : 1;
    std::printf("%.3f %.3f\n", ms, cpu);
    return 0;
}
