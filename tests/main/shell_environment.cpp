// Every test of the shell runs with the compiled-in layouts loaded, as the
// program does at start-up; the global progress sink goes at the end.
#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/xrc/xmlres.h>

#include "app.h"
#include "framework/progress.h"

namespace {

class CShellEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Logged errors go to the test's output, not to a message box.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        // What the application base installs before the layouts are loaded.
        wxInitAllImageHandlers();
        wxXmlResource::Get()->InitAllHandlers();
        CApp::LoadLayouts();
        CApp::AddProgramLayoutHandlers();
    }
    void TearDown() override { Progress::CProgress::Destroy(); }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new CShellEnvironment);

} // namespace
