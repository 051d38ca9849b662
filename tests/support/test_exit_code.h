// The exit code of the test mains (wx_test_main.cpp, wx_gui_test_main.cpp).
#pragma once

namespace VeskTest {

// The exit code of a test process, from the result of RUN_ALL_TESTS(). Under
// CTest (the environment variable VESK_CTEST_SKIP_REPORT names a file, see
// cmake/VeskTestSuites.cmake) the cases the run skipped go into that file,
// one line each, "Suite.Case: reason", which CTest lists after its run; and
// a run that skipped cases and ran nothing else (no case passed, none
// failed) ends with kSkippedExitCode, which CTest shows as skipped. A run
// with a failure keeps its failure and one that also passed cases is a pass
// (its skips are listed all the same): a skip never hides what ran. Run by
// hand, the result stays as it is.
constexpr int kSkippedExitCode = 77;
int ExitCode(int result);

} // namespace VeskTest
