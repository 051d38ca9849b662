// Projects built in code for the project-file tests, with a fixed clock and
// a fixed application identity so that written files are reproducible.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <wx/string.h>

#include "project/project.h"

namespace ProjectFileTest {

// The modification date every object gets while a SFixedIdentity lives.
inline constexpr int64_t kFixedDate = 1700000000;

class SFixedIdentity {
public:
    SFixedIdentity();
    ~SFixedIdentity();
};

// An empty new project at the path.
std::unique_ptr<Project::CProject> NewProject(const std::filesystem::path& path);

// A project of three media files (one in "Media" below the project folder
// with a "=" in its name, one disabled, one outside the folder), three zones
// of one to four strokes with values away from their defaults, a changed
// instrument, notes, preset and program. Sorted as after loading.
std::unique_ptr<Project::CProject> RichProject(const std::filesystem::path& path);

// A project of one media file, one zone with one stroke and two notes: small
// enough that its whole file can be read by eye.
std::unique_ptr<Project::CProject> SmallProject(const std::filesystem::path& path);

// A project of zones x strokes (the large case is 88 x 16).
std::unique_ptr<Project::CProject> LargeProject(const std::filesystem::path& path, int zones, int strokes);

std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

// The file text of the project as saved at the path.
std::string SavedText(Project::CProject& project, const std::filesystem::path& path);

inline wxString Wx(const std::filesystem::path& p)
{
    return wxString::FromUTF8(p.string());
}

} // namespace ProjectFileTest
