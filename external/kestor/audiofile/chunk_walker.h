// Walking a RIFF (little-endian sizes) or IFF (big-endian sizes) file without
// keeping a tree: the root form header and its children in file order, as
// plain records. The walk runs on the chunk tree (riff_tree.h), so every size
// is checked against the form and the source in one place and a malformed
// file never makes a reader look outside the bytes that exist.
#pragma once

#include <cstdint>
#include <functional>

#include <wx/string.h>

namespace Kestor::RIFF {

class IByteSource;

enum class EByteOrder { kLittleEndian, kBigEndian };

// Four-character code as its bytes lie in the file (first byte lowest).
constexpr uint32_t FourCC(const char (&s)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24;
}

// The four characters of a code, in file order (control bytes as '?').
wxString FourCCText(uint32_t id);

// True for the ids that are walked as forms: "RIFF", "FORM", "LIST" and "AIFF".
bool IsFormId(uint32_t id);

struct SChunk {
    uint32_t id = 0;
    int64_t offset = 0;         // absolute position of the chunk header
    uint32_t declaredSize = 0;  // data size as stored (2^31 and above read as 0)
    uint32_t availableSize = 0; // the part of the data that lies inside the form and the source

    int64_t DataOffset() const { return offset + 8; }
};

struct SForm {
    SChunk chunk;
    uint32_t formType = 0;
    bool valid = false; // a complete 12-byte form header was read
};

// Reads the form header at the start of the source.
SForm ReadRootForm(IByteSource& source, EByteOrder order);

// Visits the children of a form in file order, stopping when visit returns
// false, at the end of the form, at the end of the source or at a header cut
// short. The form's header is read again at its offset.
void WalkChildren(IByteSource& source, const SForm& form, EByteOrder order,
                  const std::function<bool(const SChunk&)>& visit);

// Reads up to length bytes of a chunk's data from offset within it; never
// beyond the chunk's available data. Returns the count read.
size_t ReadChunkData(IByteSource& source, const SChunk& chunk, uint32_t offset, void* buffer, size_t length);

} // namespace Kestor::RIFF
