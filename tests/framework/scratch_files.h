// Files and paths for the framework's file tests.
#pragma once

#include <wx/string.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace FrameworkTest {

inline wxString W(const std::filesystem::path& p)
{
    return wxString(p.string());
}

// Writes a small file, making its folders.
inline void Touch(const std::filesystem::path& p, const std::string& content = "x")
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << content;
}

} // namespace FrameworkTest
