/*
 * Builds CBIN and CVBP images in memory, moves whole files to and from disk, and makes repeatable
 * filler bytes. Both builders start from a zeroed header, set its fields and append the content
 * before taking a sum over it. CBIN numbers are little-endian and go through the PutLE helpers,
 * while the CVBP versions and byte sum are big-endian and written byte by byte.
 */
#include "file_bytes.h"

#include "protocol/crc.h"

#include <cstring>
#include <fstream>

namespace FileStreamTest {

void WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

wxString Wx(const std::filesystem::path& path)
{
    return wxString::FromUTF8(path.string());
}

void PutLE16(Bytes& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void PutLE32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t LE32(const Bytes& b, std::size_t at)
{
    // The top byte is widened to unsigned first: a uint8_t promotes to int, and 0x80 shifted by 24
    // would land in the sign bit.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

std::uint16_t LE16(const Bytes& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

Bytes MakeCBIN(std::uint32_t layout, const char* tag, std::uint16_t bank, std::uint16_t location,
               std::int32_t category, std::int32_t version, const Bytes& payload)
{
    const std::size_t h = layout == 1 ? 44 : 24;
    Bytes b(h, 0);
    std::memcpy(b.data(), "CBIN", 4);
    PutLE32(b, 4, layout);
    // A short tag leaves its remaining bytes zero, so "AB" is stored as 41 42 00 00.
    for (std::size_t i = 0; i < 4 && tag[i]; ++i)
        b[8 + i] = static_cast<std::uint8_t>(tag[i]);
    PutLE16(b, 12, bank);
    PutLE16(b, 14, location);
    PutLE32(b, 16, static_cast<std::uint32_t>(category));
    PutLE32(b, 20, static_cast<std::uint32_t>(version));
    if (layout == 1)
        PutLE32(b, 24, Druvo::CRC::CCRC32X(payload.data(), payload.size()).GetValue());
    b.insert(b.end(), payload.begin(), payload.end());
    // The CRC-16 covers header and payload, so it must be taken before its own two bytes are
    // appended, low byte first.
    if (layout == 0) {
        std::uint16_t reg = 0;
        Druvo::CRC::Crc16(&reg, b.data(), b.size());
        b.push_back(static_cast<std::uint8_t>(reg));
        b.push_back(static_cast<std::uint8_t>(reg >> 8));
    }
    return b;
}

Bytes MakeCVBP(std::uint16_t headerVersion, std::uint16_t blockVersion, std::uint8_t bank, std::uint8_t minor,
               std::uint8_t locationByte, const Bytes& extra)
{
    // A 22-byte header and a 103-byte block, so the location byte at block offset 102 is the last
    // one, index 124, and extra begins at 125.
    Bytes b(22 + 103, 0);
    std::memcpy(b.data(), "CVBP", 4);
    b[4] = static_cast<std::uint8_t>(headerVersion >> 8);
    b[5] = static_cast<std::uint8_t>(headerVersion);
    b[22] = static_cast<std::uint8_t>(blockVersion >> 8);
    b[23] = static_cast<std::uint8_t>(blockVersion);
    b[24] = bank;
    b[26] = minor;
    b[22 + 102] = locationByte;
    b.insert(b.end(), extra.begin(), extra.end());
    // Summing starts behind the header, so storing the result in bytes 6 to 9 does not change it.
    const std::uint32_t sum = Druvo::CRC::ByteSum(b.data() + 22, b.size() - 22);
    b[6] = static_cast<std::uint8_t>(sum >> 24);
    b[7] = static_cast<std::uint8_t>(sum >> 16);
    b[8] = static_cast<std::uint8_t>(sum >> 8);
    b[9] = static_cast<std::uint8_t>(sum);
    return b;
}

Bytes Pattern(std::size_t size, std::uint32_t seed)
{
    Bytes b(size);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& v : b) {
        x = x * 1664525u + 1013904223u;
        v = static_cast<std::uint8_t>(x >> 24);
    }
    return b;
}

} // namespace FileStreamTest
