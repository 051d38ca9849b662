/*
 * Turns the chunk tree into flat records: each reading or walking call builds a short-lived tree
 * over the caller's source, copies what it needs into an SForm or SChunk and drops the tree on
 * return. ReadRootForm records the form at position 0, WalkChildren parses a recorded form again
 * at its offset and hands its direct children to a callback, and ReadChunkData goes from a child's
 * record to its bytes. Offsets in the records are absolute in the source, so they outlive the
 * tree.
 */
#include "kestor/audiofile/chunk_walker.h"

#include <algorithm>

#include "kestor/audiofile/byte_source.h"
#include "kestor/audiofile/riff_tree.h"

namespace Kestor::RIFF {

namespace {

// The bytes of a source from a base position on, without owning it: lets a
// tree stand on a form anywhere in the source.
class CSourceView : public IByteSource {
public:
    CSourceView(IByteSource& source, int64_t base) : m_source(source), m_base(base) {}
    int64_t GetLength() const override { return std::max<int64_t>(0, m_source.GetLength() - m_base); }
    size_t ReadAt(int64_t position, void* buffer, size_t length) override
    {
        // A negative position is refused here, since adding the base could turn it into a valid
        // position before the form.
        return position < 0 ? 0 : m_source.ReadAt(m_base + position, buffer, length);
    }

private:
    IByteSource& m_source;
    int64_t m_base;
};

int32_t ByteOrderFlag(EByteOrder order)
{
    return order == EByteOrder::kLittleEndian ? kByteOrderLittle : kByteOrderBig;
}

SChunk Record(const CChunk& chunk, int64_t base)
{
    SChunk record;
    record.id = chunk.GetId();
    // The tree counts from the view's base: a child at 12 in a form at 1000 is recorded at 1012.
    record.offset = base + chunk.GetOffset();
    record.declaredSize = chunk.GetDeclaredDataSize();
    record.availableSize = static_cast<uint32_t>(std::max(0, chunk.GetDataSize()));
    return record;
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
    TplFile<CForm> file(std::make_unique<CSourceView>(source, 0));
    const CForm* root = file.ParseForm(ByteOrderFlag(order));
    // A complete form header holds the type too.
    if (!root || !root->IsHeaderComplete() || file.GetLength() < 12)
        return form;
    form.chunk = Record(*root, 0);
    form.formType = root->GetFormType();
    form.valid = true;
    return form;
}

void WalkChildren(IByteSource& source, const SForm& form, EByteOrder order,
                  const std::function<bool(const SChunk&)>& visit)
{
    if (!form.valid)
        return;
    const int64_t base = form.chunk.offset;
    TplFile<CForm> file(std::make_unique<CSourceView>(source, base));
    CForm* node = file.ParseForm(ByteOrderFlag(order));
    if (!node)
        return;
    for (auto child = node->begin(); child != node->end(); ++child)
        if (!visit(Record(*child, base)))
            return;
}

size_t ReadChunkData(IByteSource& source, const SChunk& chunk, uint32_t offset, void* buffer, size_t length)
{
    // Tested before the subtraction below, which is unsigned and would wrap. With 10 bytes
    // available, offset 8 and length 16, 2 bytes are read.
    if (offset >= chunk.availableSize)
        return 0;
    length = std::min<size_t>(length, chunk.availableSize - offset);
    return source.ReadAt(chunk.DataOffset() + offset, buffer, length);
}

} // namespace Kestor::RIFF
