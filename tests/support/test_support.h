// Helpers shared by the unit tests (and by the benchmarks that drive the
// program as the tests do): no GoogleTest here, which the benchmark build
// does not have; the test mains' own helper is test_exit_code.h.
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
