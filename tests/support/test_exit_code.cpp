/*
 * Walks the outcomes that RUN_ALL_TESTS() left in GoogleTest's UnitTest singleton, so it has to be
 * called after it, writes the skipped cases to a report file and chooses the process's exit code.
 */
#include "test_exit_code.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace VeskTest {

int ExitCode(int result)
{
    const char* report = std::getenv("VESK_CTEST_SKIP_REPORT");
    if (!report || !*report)
        return result;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    std::string lines;
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo& info = *suite.GetTestInfo(t);
            const ::testing::TestResult& outcome = *info.result();
            if (!info.should_run() || !outcome.Skipped())
                continue;
            std::string reason;
            // A skip without a message does not end the search: the first skipped part that has
            // one gives the reason.
            for (int p = 0; p < outcome.total_part_count() && reason.empty(); ++p)
                if (outcome.GetTestPartResult(p).skipped())
                    reason = outcome.GetTestPartResult(p).message();
            // One line a case.
            for (char& c : reason)
                if (c == '\n' || c == '\r')
                    c = ' ';
            lines += std::string(suite.name()) + "." + info.name() + ": " +
                     (reason.empty() ? std::string("(no reason given)") : reason) + "\n";
        }
    }
    if (!lines.empty()) {
        std::error_code ignored;
        // A bare file name has an empty parent path, which is an error here; the error code keeps
        // it from throwing.
        std::filesystem::create_directories(std::filesystem::path(report).parent_path(), ignored);
        std::ofstream(report, std::ios::trunc) << lines;
    }
    // With 3 cases skipped, none passed and a result of 0 the code is 77; one passed case leaves
    // it at 0.
    const bool onlySkips = result == 0 && unit.skipped_test_count() > 0 &&
                           unit.successful_test_count() == 0 && unit.failed_test_count() == 0;
    return onlySkips ? kSkippedExitCode : result;
}

} // namespace VeskTest
