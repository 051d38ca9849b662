// Helpers shared by the unit tests.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace VeskTest {

// Runs every event queued on the application and its handlers until none is left.
void PumpPendingEvents();
// Runs queued events until the condition holds, for work that other threads
// finish; false once a generous bound (30 s) has passed without it.
bool PumpUntil(const std::function<bool()>& done);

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

// Runs a command through the shell, its standard output; its exit status
// in status (-1 when it did not exit normally).
std::string RunCommand(const std::string& command, int* status = nullptr);

// A fresh, empty folder under the system's temporary folder, removed with the object.
class CScratchDir {
public:
    CScratchDir();
    ~CScratchDir();
    CScratchDir(const CScratchDir&) = delete;
    CScratchDir& operator=(const CScratchDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// An environment variable set (or, with no value, unset) while the object
// lives; the old value comes back with it.
class CScopedEnv {
public:
    CScopedEnv(const char* name, const char* value);
    ~CScopedEnv();
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;

private:
    std::string m_name;
    std::string m_old;
    bool m_hadOld = false;
};

// While it lives, files of this process cannot grow beyond `bytes`: the
// writes that would are refused as on a full disk (no signal is raised).
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(unsigned long bytes);
    ~CFileSizeLimit();
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;
    bool IsSet() const { return m_set; }

private:
    bool m_set = false;
    unsigned long m_oldLimit = 0;
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace VeskTest
