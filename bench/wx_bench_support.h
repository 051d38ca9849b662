// Benchmarks that post toolkit events need wxBase started once per process.
#pragma once

#include <wx/app.h>
#include <wx/init.h>

namespace VeskBench {

inline void EnsureWx()
{
    static wxInitializer* init = [] {
        wxAppConsole::SetInstance(new wxAppConsole);
        return new wxInitializer;
    }();
    (void)init;
}

}  // namespace VeskBench
