/*
 * Builds stored zip archives field by field, with no check on names, modes or flags, so a test
 * decides exactly what a reader meets. One pass over the entries writes local headers and data to
 * the output and collects the central directory beside it; the directory and its end record follow
 * last. Small helpers write and read whole files and let Python's zipfile serve as a second
 * reader.
 */
#include "raw_zip.h"

#include "protocol/crc.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

namespace FeatureTest {

namespace {

// Zip numbers are little-endian whatever the host is: 0x1234 goes out as the bytes 34 12. Higher
// bits of v are dropped.
void Put16(std::string& out, std::uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

} // namespace

std::string BuildRawZip(const std::vector<SRawEntry>& entries)
{
    std::string out;
    std::string central;
    for (const SRawEntry& e : entries) {
        const std::uint32_t crc = Druvo::CRC::CCRC32(e.data.data(), e.data.size()).GetValue();
        // Taken before the local header is written, since the central directory must point at the
        // header's first byte. The first entry has offset 0.
        const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
        // Only the local header uses this name; the central directory keeps e.name, so the two can
        // be made to disagree.
        const std::string& localName = e.localName.empty() ? e.name : e.localName;
        Put32(out, 0x04034b50);
        Put16(out, 20);
        Put16(out, e.flags);
        Put16(out, 0); // stored
        Put16(out, e.dosTime);
        Put16(out, e.dosDate);
        Put32(out, crc);
        // Compressed and uncompressed size are the same because the data is stored.
        Put32(out, static_cast<std::uint32_t>(e.data.size()));
        Put32(out, static_cast<std::uint32_t>(e.data.size()));
        Put16(out, static_cast<std::uint32_t>(localName.size()));
        Put16(out, static_cast<std::uint32_t>(e.extra.size()));
        out += localName;
        out += e.extra;
        out += e.data;

        Put32(central, 0x02014b50);
        // The high byte names the host system, and readers take the Unix mode from the attributes
        // only for a host such as Unix: (3 << 8) | 30 is 0x031E.
        Put16(central, e.unixMode ? (3u << 8) | 30 : 20); // made by Unix 3.0, or MS-DOS
        Put16(central, 20);
        Put16(central, e.flags);
        Put16(central, 0);
        Put16(central, e.dosTime);
        Put16(central, e.dosDate);
        Put32(central, crc);
        Put32(central, static_cast<std::uint32_t>(e.data.size()));
        Put32(central, static_cast<std::uint32_t>(e.data.size()));
        Put16(central, static_cast<std::uint32_t>(e.name.size()));
        Put16(central, static_cast<std::uint32_t>(e.extra.size()));
        Put16(central, 0); // comment
        Put16(central, 0); // disk
        Put16(central, 0); // internal attributes
        const bool dir = !e.name.empty() && e.name.back() == '/';
        // The mode sits in the upper half: 0100644 is 0x81A4 and gives 0x81A40000. A name that
        // ends in a slash also gets the MS-DOS directory bit.
        Put32(central, (e.unixMode << 16) | (dir ? 0x10u : 0u));
        Put32(central, offset);
        central += e.name;
        central += e.extra;
    }
    // Measured before the directory is appended, as the end record needs the place where it
    // starts.
    const std::uint32_t centralOffset = static_cast<std::uint32_t>(out.size());
    out += central;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<std::uint32_t>(entries.size()));
    Put16(out, static_cast<std::uint32_t>(entries.size()));
    Put32(out, static_cast<std::uint32_t>(central.size()));
    Put32(out, centralOffset);
    Put16(out, 0);
    return out;
}

void WriteRawFile(const std::filesystem::path& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes can be read back once
    // the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadRawFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool HasPython()
{
    int status = 0;
    RunCommand("python3 -c 'import zipfile' 2>/dev/null", &status);
    return status == 0;
}

std::string RunZipScript(const std::string& script, const std::string& archive, int* status)
{
    // Script and archive path both stand in single quotes for the shell, so neither may contain
    // one; scripts use double quotes for their strings.
    return RunCommand("python3 -c 'import zipfile,sys\n" + script + "' '" + archive + "'", status);
}

} // namespace FeatureTest
