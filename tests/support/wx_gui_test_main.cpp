// GoogleTest main for GUI tests: starts a wxWidgets GUI application without
// running its event loop (tests pump events explicitly). Needs a display;
// CTest runs these under xvfb-run. A failed wxWidgets assertion or check fails
// the running test instead of opening the toolkit's assertion dialog.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include "test_exit_code.h"

namespace {
class CTestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "wxWidgets assertion failed in " << func.utf8_str().data() << ": " << cond.utf8_str().data()
        << (msg.empty() ? "" : " - ") << msg.utf8_str().data();
}
} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS(); // listing needs no display
    wxApp::SetInstance(new CTestApp);
    if (!wxEntryStart(argc, argv))
        return 2;
    wxSetAssertHandler(FailOnAssert);
    if (!wxTheApp->CallOnInit())
        return 2;
    const int rc = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return VeskTest::ExitCode(rc);
}
