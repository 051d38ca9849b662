// Zip files written byte by byte, for archives our writer would never make:
// hostile names, links and devices, odd extra fields, damaged data.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

namespace FeatureTest {

struct SRawEntry {
    SRawEntry(std::string n, std::string d, std::uint32_t mode = 0100644, std::string x = {})
        : name(std::move(n)), data(std::move(d)), unixMode(mode), extra(std::move(x))
    {
    }
    std::string name;
    std::string data;
    std::uint32_t unixMode = 0100644; // 0: made by MS-DOS without a mode
    std::string extra;
    std::uint16_t dosTime = 0x6000; // 12:00:00
    std::uint16_t dosDate = 0x5A21; // 2025-01-01
    std::uint16_t flags = 0;        // general purpose bits (1: encrypted)
    std::string localName;          // the local header's name when it differs
};

// A stored zip of the entries (local headers, data, central directory).
std::string BuildRawZip(const std::vector<SRawEntry>& entries);
void WriteRawFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadRawFile(const std::filesystem::path& path);

using VeskTest::RunCommand;
bool HasPython();
// Runs a Python script with the archive as sys.argv[1] and zipfile imported;
// its output and exit status.
std::string RunZipScript(const std::string& script, const std::string& archive, int* status);

} // namespace FeatureTest
