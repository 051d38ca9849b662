// GoogleTest main for tests of the GUI-free layers: starts wxBase with a
// console application object, so queued events can be pumped explicitly
// (VeskTest::PumpPendingEvents) without an event loop or a display.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include "test_exit_code.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    wxAppConsole::SetInstance(new wxAppConsole);
    wxInitializer init(argc, argv);
    if (!init.IsOk())
        return 2;
    return VeskTest::ExitCode(RUN_ALL_TESTS());
}
