// Helpers shared by the unit tests.
#pragma once

#include <filesystem>
#include <string>

namespace VeskTest {

// Runs every event queued on the application and its handlers until none is left.
void PumpPendingEvents();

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

}  // namespace VeskTest
