// How the backup tells which partition or bank a folder of its archive (or
// of its working folder) stands for, by the folder's name.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <functional>

namespace Kestor::FileManager::Feature {

// Which of count names (nameOf gives each) a folder of that name stands
// for: the first of that very name, else the only one whose name it is in
// another letter case (an archive packed again by another tool, or on a
// disk that keeps no case); -1 when none, or when several meet in case.
std::int32_t IndexOfFolder(std::uint32_t count, const std::function<wxString(std::uint32_t)>& nameOf,
                           const wxString& folder);

} // namespace Kestor::FileManager::Feature
