// Result codes of every project-file operation, their texts, and the rules
// that say which file-format versions can be read.
#pragma once

#include <cstdint>

#include <wx/string.h>

namespace Project {

// 0 is success; every reader and writer stops at the first other code and
// passes it up unchanged. Other values than those below may travel too (they
// get the "Undefined error" texts).
enum class ProjectFileError : int32_t {
    kSuccess = 0,
    kFileExists = 1,
    kFileNotFound = 2,
    kCannotOpen = 3,
    kParseError = 4,
    kWriteError = 5,
    kUnsupportedFormat = 6,
    kUnsupportedVersion = 7,
    kOutOfRange = 8,
    kInvalidParameter = 9,
    kObsoleteBeta = 10,
};

// The short text and the advice shown to the user for a code.
wxString ProjectFileErrorText(ProjectFileError code);
wxString ProjectFileErrorAdvice(ProjectFileError code);

// The version every file is written in, and the oldest one that can be read.
inline constexpr int32_t kProjectFileVersion = 54;
inline constexpr int32_t kOldestProjectFileVersion = 12;
// Versions 38 to 48 were beta formats that are no longer read.
inline constexpr int32_t kFirstObsoleteBetaVersion = 38;
inline constexpr int32_t kLastObsoleteBetaVersion = 48;

// kSuccess for a version that can be read; kObsoleteBeta for 38 to 48;
// kUnsupportedVersion below 12 and above 54.
ProjectFileError CheckProjectFileVersion(int32_t version);

} // namespace Project
