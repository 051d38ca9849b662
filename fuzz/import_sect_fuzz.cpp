// Feeds arbitrary bytes to the reader of "sect" chunk data, as the SECT
// importer hands it the first bytes of every such chunk: it must never read
// past the data, and it accepts exactly the chunks that hold their header and
// every entry their count names (0 to 250 entries), with a reference level
// above 0 when there are entries. What it accepts it keeps as stored, entries
// with a level of 0 or below too (the import skips those with a warning);
// what it refuses comes with a reason.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "import/importer_sect.h"

namespace {

int32_t Le32(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

int16_t Le16(const uint8_t* p)
{
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so the sanitizer sees any read beyond the input.
    std::vector<uint8_t> bytes(data, data + size);
    Sect::SChunkData chunk;
    wxString reason;
    const bool ok = Sect::ParseChunk(bytes.data(), bytes.size(), chunk, reason);

    // The rule, read here on its own from the bytes the reader looks at.
    const size_t seen = std::min(size, Sect::kLayoutSize);
    int entries = 0;
    bool acceptable = seen >= Sect::kHeaderSize;
    if (acceptable) {
        entries = std::clamp(static_cast<int>(Le16(data + 298)), 0, Sect::kMaxEntries);
        acceptable = seen >= Sect::kHeaderSize + static_cast<size_t>(entries) * Sect::kEntrySize &&
                     (entries == 0 || Le32(data + 2) > 0);
    }
    Check(ok == acceptable);
    if (!ok) {
        Check(!reason.empty());
        return 0;
    }
    Check(chunk.reference == Le32(data + 2));
    Check(chunk.decayA == Le32(data + 148));
    Check(chunk.decayB == Le32(data + 152));
    Check(chunk.count == Le16(data + 298));
    Check(chunk.entries.size() == static_cast<size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        const uint8_t* e = data + Sect::kHeaderSize + static_cast<size_t>(i) * Sect::kEntrySize;
        const Sect::SEntry& entry = chunk.entries[static_cast<size_t>(i)];
        Check(entry.start == Le32(e) && entry.loopStart == Le32(e + 4) && entry.crossFadeStart == Le32(e + 8) &&
              entry.loopEnd == Le32(e + 12) && entry.end == Le32(e + 16) && entry.level == Le32(e + 32) &&
              entry.loop == (e[40] != 0));
    }
    return 0;
}
