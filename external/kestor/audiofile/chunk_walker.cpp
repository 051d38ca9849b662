#include "kestor/audiofile/chunk_walker.h"

#include <algorithm>

#include "kestor/audiofile/byte_order.h"
#include "kestor/audiofile/byte_source.h"

namespace Kestor::RIFF {

namespace {

uint32_t ToSize(const uint8_t b[4], EByteOrder order)
{
    const uint32_t v = order == EByteOrder::kLittleEndian ? ReadLe32(b) : ReadBe32(b);
    // Sizes are signed 32-bit values: a stored value of 2^31 or more counts as 0.
    return v >= 0x80000000u ? 0 : v;
}

// Reads a chunk header at offset; the data is bounded by end.
bool ReadHeader(IByteSource& source, int64_t offset, int64_t end, EByteOrder order, SChunk& chunk)
{
    uint8_t header[8];
    if (offset < 0 || offset + 8 > end || source.ReadAt(offset, header, 8) != 8)
        return false;
    chunk.id = ReadLe32(header); // as FourCC: first byte lowest
    chunk.offset = offset;
    chunk.declaredSize = ToSize(header + 4, order);
    const int64_t room = std::max<int64_t>(0, end - (offset + 8));
    chunk.availableSize = static_cast<uint32_t>(std::min<int64_t>(chunk.declaredSize, room));
    return true;
}

} // namespace

wxString FourCCText(uint32_t id)
{
    wxString text;
    for (int i = 0; i < 4; ++i) {
        // Bytes as Latin-1 characters; control bytes, which a damaged file
        // may hold, show as '?'.
        const unsigned int byte = (id >> (8 * i)) & 0xFF;
        text += byte < 0x20 || byte == 0x7F ? wxUniChar('?') : wxUniChar(byte);
    }
    return text;
}

bool IsFormId(uint32_t id)
{
    return id == FourCC("RIFF") || id == FourCC("FORM") || id == FourCC("LIST") || id == FourCC("AIFF");
}

SForm ReadRootForm(IByteSource& source, EByteOrder order)
{
    SForm form;
    if (!ReadHeader(source, 0, source.GetLength(), order, form.chunk))
        return form;
    uint8_t type[4];
    if (source.ReadAt(8, type, 4) != 4)
        return form;
    form.formType = ReadLe32(type);
    form.valid = true;
    return form;
}

void WalkChildren(IByteSource& source, const SForm& form, EByteOrder order,
                  const std::function<bool(const SChunk&)>& visit)
{
    if (!form.valid)
        return;
    // The children lie after the form type, up to the form's declared end,
    // and never beyond the source.
    const int64_t formEnd =
        std::min<int64_t>(form.chunk.DataOffset() + form.chunk.declaredSize, source.GetLength());
    int64_t position = form.chunk.DataOffset() + 4;
    SChunk child;
    while (position + 8 <= formEnd && ReadHeader(source, position, formEnd, order, child)) {
        if (!visit(child))
            return;
        // An odd data length is followed by one pad byte.
        position = child.DataOffset() + int64_t(child.declaredSize) + (child.declaredSize & 1);
    }
}

size_t ReadChunkData(IByteSource& source, const SChunk& chunk, uint32_t offset, void* buffer, size_t length)
{
    if (offset >= chunk.availableSize)
        return 0;
    length = std::min<size_t>(length, chunk.availableSize - offset);
    return source.ReadAt(chunk.DataOffset() + offset, buffer, length);
}

} // namespace Kestor::RIFF
