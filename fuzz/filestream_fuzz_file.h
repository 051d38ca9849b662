// The fuzz input as a file: the container streams read files, not memory.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

namespace FuzzFile {

inline wxString Write(const uint8_t* data, size_t size, const char* extension)
{
    static const std::string path = "/tmp/vesk-fuzz-" + std::to_string(::getpid()) + extension;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return wxString();
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    return wxString::FromUTF8(path);
}

} // namespace FuzzFile
