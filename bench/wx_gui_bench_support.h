// Benchmarks that draw: a GUI application started once per process, at the
// display scale 1, with the program's colours and fonts, its log to stderr
// (no modal log box waits for a click when the benchmark ends), and a
// scratch folder for their files. Needs a display (run.sh gives them a
// virtual one).
#pragma once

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
