// Benchmarks that draw: a GUI application started once per process, at the
// display scale 1, with the program's colours and fonts, its log to stderr
// (no modal log box waits for a click when the benchmark ends), a data
// folder of its own, and a scratch folder for their files. Needs a display
// (run.sh gives them a virtual one).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <wx/app.h>
#include <wx/crt.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>

#include "widgets/gui_style.h"

namespace VeskBench {

inline void StartGuiBench(const char* name)
{
    static bool started = [name] {
        // The toolkit keeps the recently used files in the user's data
        // folder and writes the whole list again after every open and save:
        // a folder of the benchmark's own keeps the machine's list (which
        // grows with every run of the tests) out of the figures.
        static const std::filesystem::path data =
            std::filesystem::temp_directory_path() / ("vesk-bench-data-" + std::to_string(getpid()));
        std::filesystem::create_directories(data);
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(data, ignored);
        });
        int argc = 1;
        static char program[64];
        wxStrlcpy(program, name, sizeof(program));
        char* argv[] = {program, nullptr};
        wxApp::SetInstance(new wxApp);
        wxEntryStart(argc, argv);
        delete wxLog::SetActiveTarget(new wxLogStderr);
        wxTheApp->CallOnInit();
        SetAppContentScaleFactor(1.0);
        (new CGuiStyle)->Init();
        return true;
    }();
    (void)started;
}

// A new empty folder under the system's temporary folder.
inline wxString MakeScratchFolder()
{
    wxString folder = wxFileName::CreateTempFileName("vesk-bench");
    wxRemoveFile(folder);
    wxFileName::Mkdir(folder);
    return folder;
}

} // namespace VeskBench
