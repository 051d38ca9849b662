// Small WAV and AIFF files built in memory for the tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace AudioFixtures {

using Bytes = std::vector<uint8_t>;

inline void PutLe16(Bytes& b, uint16_t v)
{
    b.push_back(v & 0xFF);
    b.push_back(v >> 8);
}
inline void PutLe32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back((v >> (8 * i)) & 0xFF);
}

// Overwrite a field of bytes already built.
inline void SetLe16(Bytes& b, size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void SetLe32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void SetBe16(Bytes& b, size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}
inline void SetBe32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * (3 - i)));
}
inline void PutBe16(Bytes& b, uint16_t v)
{
    b.push_back(v >> 8);
    b.push_back(v & 0xFF);
}
inline void PutBe32(Bytes& b, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        b.push_back((v >> (8 * i)) & 0xFF);
}
inline void PutId(Bytes& b, const char* id)
{
    b.insert(b.end(), id, id + 4);
}

struct SWaveShape {
    uint16_t format = 1;
    uint16_t channels = 2;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    uint32_t frames = 10;
    bool listChunkBetween = false;
    bool dataFirst = false;
    uint32_t fmtSize = 16;
    // When not empty: the data chunk's bytes (frames is then ignored).
    Bytes payload;
};

inline Bytes MakeWave(const SWaveShape& s)
{
    const uint16_t align = static_cast<uint16_t>(s.channels * s.bits / 8);
    Bytes fmt;
    PutId(fmt, "fmt ");
    PutLe32(fmt, s.fmtSize);
    PutLe16(fmt, s.format);
    PutLe16(fmt, s.channels);
    PutLe32(fmt, s.rate);
    PutLe32(fmt, s.rate * align);
    PutLe16(fmt, align);
    PutLe16(fmt, s.bits);
    for (uint32_t i = 16; i < s.fmtSize; ++i)
        fmt.push_back(0);
    Bytes data;
    PutId(data, "data");
    const uint32_t dataSize = s.payload.empty() ? s.frames * align : static_cast<uint32_t>(s.payload.size());
    PutLe32(data, dataSize);
    for (uint32_t i = 0; i < dataSize; ++i)
        data.push_back(s.payload.empty() ? static_cast<uint8_t>(i) : s.payload[i]);
    if (dataSize & 1)
        data.push_back(0);
    Bytes list;
    if (s.listChunkBetween) {
        PutId(list, "LIST");
        PutLe32(list, 9);
        PutId(list, "INFO");
        list.insert(list.end(), {'a', 'b', 'c', 'd', 'e'});
        list.push_back(0); // pad byte of the odd length
    }
    Bytes body;
    PutId(body, "WAVE");
    const Bytes& first = s.dataFirst ? data : fmt;
    const Bytes& second = s.dataFirst ? fmt : data;
    body.insert(body.end(), first.begin(), first.end());
    body.insert(body.end(), list.begin(), list.end());
    body.insert(body.end(), second.begin(), second.end());
    Bytes file;
    PutId(file, "RIFF");
    PutLe32(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// The extensible form of the plain shape (format code 0xFFFE, a 40-byte
// chunk) with those valid bits and that sub-format; a GUID byte other than
// 0x10 makes the GUID one of another kind.
inline Bytes MakeExtensibleWave(const SWaveShape& plain, uint16_t validBits, uint16_t subFormat,
                                uint8_t guidByte = 0x10)
{
    SWaveShape shape = plain;
    shape.format = 0xFFFE;
    shape.fmtSize = 40;
    Bytes b = MakeWave(shape);
    // The extension after the 16 plain bytes (the chunk's data starts at 20).
    SetLe16(b, 36, 22);
    SetLe16(b, 38, validBits);
    SetLe32(b, 40, plain.channels == 1 ? 0x4 : 0x3);
    const uint8_t guid[16] = {0, 0, 0, 0, 0, 0, guidByte, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    std::copy(std::begin(guid), std::end(guid), b.begin() + 44);
    SetLe16(b, 44, subFormat);
    return b;
}

// 80-bit extended field of a whole rate.
inline void PutExtendedRate(Bytes& b, uint32_t rate)
{
    int exponent = 31;
    uint32_t m = rate;
    while (!(m & 0x80000000u)) {
        m <<= 1;
        --exponent;
    }
    PutBe16(b, static_cast<uint16_t>(0x3FFF + exponent));
    PutBe32(b, m);
    PutBe32(b, 0);
}

struct SAiffShape {
    uint16_t channels = 2;
    uint16_t bits = 16;
    uint32_t rate = 44100;
    uint32_t frames = 10;
    bool ssndFirst = false;
    const char* formType = "AIFF";
    // When not empty: the sample bytes after the SSND offset and block size.
    Bytes payload;
};

inline Bytes MakeAiff(const SAiffShape& s)
{
    Bytes comm;
    PutId(comm, "COMM");
    PutBe32(comm, 18);
    PutBe16(comm, s.channels);
    PutBe32(comm, s.frames);
    PutBe16(comm, s.bits);
    PutExtendedRate(comm, s.rate);
    Bytes ssnd;
    PutId(ssnd, "SSND");
    const uint32_t dataSize =
        s.payload.empty() ? s.frames * s.channels * s.bits / 8 : static_cast<uint32_t>(s.payload.size());
    PutBe32(ssnd, 8 + dataSize);
    PutBe32(ssnd, 0);
    PutBe32(ssnd, 0);
    for (uint32_t i = 0; i < dataSize; ++i)
        ssnd.push_back(s.payload.empty() ? static_cast<uint8_t>(i) : s.payload[i]);
    if (dataSize & 1)
        ssnd.push_back(0);
    Bytes body;
    PutId(body, s.formType);
    const Bytes& first = s.ssndFirst ? ssnd : comm;
    const Bytes& second = s.ssndFirst ? comm : ssnd;
    body.insert(body.end(), first.begin(), first.end());
    body.insert(body.end(), second.begin(), second.end());
    Bytes file;
    PutId(file, "FORM");
    PutBe32(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline uint32_t Le32At(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

} // namespace AudioFixtures
