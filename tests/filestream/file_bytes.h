// Byte-level builders of CBIN and CVBP files for the stream tests.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace FileStreamTest {

using Bytes = std::vector<std::uint8_t>;

void WriteFile(const std::filesystem::path& path, const Bytes& bytes);
Bytes ReadFile(const std::filesystem::path& path);
wxString Wx(const std::filesystem::path& path);

void PutLE16(Bytes& b, std::size_t at, std::uint16_t v);
void PutLE32(Bytes& b, std::size_t at, std::uint32_t v);
std::uint32_t LE32(const Bytes& b, std::size_t at);
std::uint16_t LE16(const Bytes& b, std::size_t at);

// A CBIN file by hand: layout 0 gets its CRC-16 trailer, layout 1 the CRC-32 of the payload.
Bytes MakeCBIN(std::uint32_t layout, const char* tag, std::uint16_t bank, std::uint16_t location,
               std::int32_t category, std::int32_t version, const Bytes& payload);
// A CVBP file: header version, block version, bank (block byte 2), minor (block
// byte 4), location byte (block byte 102), extra content after the block; the
// byte sum is right.
Bytes MakeCVBP(std::uint16_t headerVersion, std::uint16_t blockVersion, std::uint8_t bank, std::uint8_t minor,
               std::uint8_t locationByte, const Bytes& extra = Bytes{1, 2, 3});

Bytes Pattern(std::size_t size, std::uint32_t seed = 1);

} // namespace FileStreamTest
