// Feeds arbitrary bytes to the reader of "sect" chunk data, as the SECT
// importer hands it the first bytes of every such chunk: it must never read
// past the data, and what it accepts must be usable without further checks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "import/importer_sect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so the sanitizer sees any read beyond the input.
    std::vector<uint8_t> bytes(data, data + size);
    Sect::SChunkData chunk;
    wxString reason;
    const bool ok = Sect::ParseChunk(bytes.data(), bytes.size(), chunk, reason);
    if (ok) {
        if (chunk.entries.size() > static_cast<size_t>(Sect::kMaxEntries))
            std::abort();
        if (!chunk.entries.empty() && chunk.reference <= 0)
            std::abort();
        for (const Sect::SEntry& e : chunk.entries)
            if (e.level <= 0)
                std::abort();
    } else if (reason.empty()) {
        std::abort();
    }
    return 0;
}
