/*
 * Maps nodes onto byte ranges of one file and keeps their size fields in step as data is inserted.
 * A node knows its offset, position and size; each read, write or seek climbs the parent links to
 * CFile, which owns the source and the one shared cursor. Parsing and creating both start at the
 * parent's current position, so the parent must be placed before a child is built. Walks make one
 * child at a time and step on from that child's own offset. CParser runs such walks recursively
 * and sends what it finds up the same links.
 */
#include "kestor/audiofile/riff_tree.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <vector>

#include "kestor/audiofile/audio_status.h"
#include "kestor/audiofile/byte_order.h"
#include "kestor/audiofile/byte_source.h"
#include "kestor/audiofile/chunk_walker.h"

namespace Kestor::RIFF {

namespace {

constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();

void PutSize(uint8_t out[4], uint32_t value, int32_t byteOrder)
{
    for (int i = 0; i < 4; ++i) {
        const int shift = byteOrder == kByteOrderLittle ? 8 * i : 8 * (3 - i);
        out[i] = static_cast<uint8_t>(value >> shift);
    }
}

void PutId(uint8_t out[4], uint32_t id)
{
    // Ids keep their file order: the first byte is the lowest.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(id >> (8 * i));
}

} // namespace

// ---- CMedia ---------------------------------------------------------------

bool CMedia::SeekData(int32_t dataOffset)
{
    // Summed in 64 bits, because an offset near 2^31 plus the data offset would overflow int32_t
    // before the range test could refuse it.
    const int64_t target = int64_t(m_offset) + 8 + dataOffset;
    if (target < 0 || target > kMaxPosition)
        return false;
    return Seek(static_cast<int32_t>(target));
}

int32_t CMedia::Read(void* buffer, int32_t length)
{
    const int32_t n = m_parent ? m_parent->Read(buffer, length) : 0;
    m_position += n;
    return n;
}

int32_t CMedia::ReadAt(int32_t position, void* buffer, int32_t length)
{
    return m_parent ? m_parent->ReadAt(position, buffer, length) : 0;
}

int32_t CMedia::Write(const void* buffer, int32_t length)
{
    const int32_t n = m_parent ? m_parent->Write(buffer, length) : 0;
    m_position += n;
    return n;
}

int32_t CMedia::WriteAt(int32_t position, const void* buffer, int32_t length)
{
    return m_parent ? m_parent->WriteAt(position, buffer, length) : 0;
}

int32_t CMedia::Insert(const void* buffer, int32_t length)
{
    const int32_t n = m_parent ? m_parent->Insert(buffer, length) : 0;
    m_position += n;
    return n;
}

int32_t CMedia::Tell()
{
    return m_parent ? m_parent->Tell() : 0;
}

bool CMedia::Seek(int32_t position)
{
    // Each node subtracts its own offset from the same absolute target: Seek(20) on a chunk at 12
    // inside a form at 0 leaves the chunk at 8 and the form at 20.
    m_position = position - m_offset;
    return m_parent && m_parent->Seek(position);
}

void CMedia::OnForm(uint32_t id, int32_t dataSize, uint32_t formType)
{
    if (m_parent)
        m_parent->OnForm(id, dataSize, formType);
}

void CMedia::OnChunk(uint32_t id, int32_t dataSize)
{
    if (m_parent)
        m_parent->OnChunk(id, dataSize);
}

int32_t CMedia::GetLimit() const
{
    return m_parent ? m_parent->GetLimit() : 0;
}

// ---- CChunk ---------------------------------------------------------------

CChunk::CChunk(int32_t byteOrder, CMedia* parent) : CMedia(parent), m_byteOrder(byteOrder)
{
    ParseAt(parent);
}

CChunk::CChunk(int32_t byteOrder, CMedia* parent, uint32_t id)
    : CMedia(parent), m_byteOrder(byteOrder), m_id(id)
{
    CreateAt(parent, 0);
}

CChunk::CChunk(int32_t byteOrder, CMedia* parent, uint32_t id, int32_t size)
    : CMedia(parent), m_byteOrder(byteOrder), m_id(id)
{
    CreateAt(parent, std::max(0, size));
}

void CChunk::ParseAt(CMedia* parent)
{
    m_parent = parent;
    m_offset = parent ? parent->GetOffset() + parent->GetPosition() : 0;
    m_position = 0;
    m_size = 0;
    m_id = 0;
    m_declaredSize = 0;
    m_headerComplete = false;
    if (!parent)
        return;
    parent->AttachChild(this);
    uint8_t header[8] = {};
    Seek(m_offset);
    int32_t n = Read(header, 4);
    Seek(m_offset + m_position);
    n += Read(header + 4, 4);
    if (n < 8) {
        // The file ends inside the header: an empty chunk whose id (0)
        // matches nothing.
        m_size = 8;
        return;
    }
    m_headerComplete = true;
    m_id = ReadLe32(header);
    uint32_t size = m_byteOrder == kByteOrderLittle ? ReadLe32(header + 4) : ReadBe32(header + 4);
    // Sizes are signed: a stored value of 2^31 or more is taken as 0.
    if (size >= 0x80000000u)
        size = 0;
    m_declaredSize = size;
    // The chunk holds only the bytes that exist inside its parent.
    const int64_t room = std::max<int64_t>(8, int64_t(parent->GetLimit()) - m_offset);
    // A chunk at 80 that claims 50 bytes in a form ending at 100 has room for 20: its size becomes
    // 20 and its data size 12. The floor of 8 in room keeps the data size from going negative.
    m_size = static_cast<int32_t>(std::min<int64_t>(int64_t(size) + 8, room));
}

void CChunk::CreateAt(CMedia* parent, int32_t size)
{
    m_parent = parent;
    m_offset = parent ? parent->GetOffset() + parent->GetPosition() : 0;
    m_position = 0;
    m_size = size;
    m_declaredSize = 0;
    m_headerComplete = true;
    if (!parent)
        return;
    parent->AttachChild(this);
    uint8_t id[4];
    PutId(id, m_id);
    // With size 0 both header fields are inserted, which grows this chunk and the forms around it
    // by 8; with size 20 they replace existing bytes and the size field gets 12.
    WriteData(id, 4);
    // The size field: 0 for a new chunk (rewritten as data is inserted), the
    // data size for a chunk laid over existing bytes.
    uint8_t field[4];
    PutSize(field, m_size >= 8 ? static_cast<uint32_t>(m_size - 8) : 0, m_byteOrder);
    WriteData(field, 4);
}

wxString CChunk::GetIdText() const
{
    return FourCCText(m_id);
}

bool CChunk::IsForm() const
{
    return IsFormId(m_id);
}

int32_t CChunk::GetLimit() const
{
    const int64_t end = int64_t(m_offset) + m_size;
    const int64_t parentLimit = m_parent ? m_parent->GetLimit() : end;
    return static_cast<int32_t>(std::min(end, parentLimit));
}

void CChunk::WriteSizeField()
{
    uint8_t field[4];
    PutSize(field, static_cast<uint32_t>(m_size - 8), m_byteOrder);
    // WriteAt moves neither the cursor nor a node's position, so size fields can be rewritten in
    // the middle of an insert.
    WriteAt(m_offset + 4, field, 4);
}

int32_t CChunk::Insert(const void* buffer, int32_t length)
{
    // Each chunk tests its own growth before passing the call up, so a refusal by an enclosing
    // form comes before a byte is written.
    if (length <= 0 || int64_t(m_size) + length > kMaxPosition)
        return 0;
    const int32_t n = CMedia::Insert(buffer, length);
    m_size += n;
    // While a new chunk's id is being inserted the size is still below 8 and there is no size
    // field to rewrite.
    if (n > 0 && m_size >= 8)
        WriteSizeField();
    return n;
}

int32_t CChunk::ReadData(void* buffer, int32_t length, int32_t pad)
{
    if (!buffer || length <= 0 || !Seek(m_offset + m_position))
        return 0;
    const int64_t room = int64_t(GetLimit()) - (int64_t(m_offset) + m_position);
    const int32_t wanted = static_cast<int32_t>(std::clamp<int64_t>(room, 0, length));
    const int32_t n = wanted > 0 ? Read(buffer, wanted) : 0;
    // The pad byte is skipped only if it lies inside the chunk: a read of 5 with 6 bytes left
    // moves the position by 6 and still returns 5.
    if (pad == 1 && (length & 1) && n == length && room > length) {
        uint8_t skipped;
        Seek(m_offset + m_position);
        Read(&skipped, 1);
    }
    return n;
}

int32_t CChunk::WriteData(const void* buffer, int32_t length)
{
    if (!buffer || length <= 0 || !Seek(m_offset + m_position))
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    // For a chunk of size 20 at position 16, a write of 10 replaces 4 bytes and inserts 6, and the
    // size becomes 26.
    const int32_t inside = static_cast<int32_t>(std::clamp<int64_t>(int64_t(m_size) - m_position, 0, length));
    const int32_t written = inside > 0 ? Write(bytes, inside) : 0;
    // A complete overwrite leaves the cursor at the chunk's end, where the insert has to land;
    // after a short one it would land inside the chunk.
    if (written < inside)
        return written;
    return written + (length > inside ? Insert(bytes + inside, length - inside) : 0);
}

int32_t CChunk::WriteData(const void* buffer, int32_t length, int32_t pad)
{
    int32_t n = WriteData(buffer, length);
    if (pad == 1 && (length & 1) && n == length) {
        const uint8_t zero = 0;
        n += WriteData(&zero, 1);
    }
    return n;
}

bool CChunk::ParseHeader(CMedia* parent)
{
    if (!parent || !parent->Seek(parent->GetOffset() + parent->GetPosition()))
        return false;
    ParseAt(parent);
    return m_headerComplete;
}

bool CChunk::WriteHeader(CMedia* parent)
{
    if (!parent)
        return false;
    m_parent = parent;
    uint8_t header[8];
    PutId(header, m_id);
    PutSize(header + 4, static_cast<uint32_t>(std::max(0, m_size - 8)), m_byteOrder);
    return WriteAt(m_offset, header, 8) == 8;
}

// ---- CForm ----------------------------------------------------------------

CForm::CForm(int32_t byteOrder, CMedia* parent) : CChunk(byteOrder, parent)
{
    ReadFormType();
}

CForm::CForm(int32_t byteOrder, CMedia* parent, uint32_t formType, uint32_t id)
    : CChunk(byteOrder, parent, id), m_formType(formType)
{
    uint8_t type[4];
    PutId(type, formType);
    // Counted as data: a new form ends up with size 12 and a size field of 4.
    WriteData(type, 4);
}

void CForm::ReadFormType()
{
    m_formType = 0;
    if (!m_headerComplete)
        return;
    // The type follows the header even when the size field leaves no room
    // for it (such a form has no children); only the file bounds the read.
    uint8_t type[4];
    Seek(m_offset + 8);
    if (Read(type, 4) == 4)
        m_formType = ReadLe32(type);
}

bool CForm::ParseHeader(CMedia* parent)
{
    const bool complete = CChunk::ParseHeader(parent);
    ReadFormType();
    return complete;
}

bool CForm::WriteHeader(CMedia* parent)
{
    uint8_t type[4];
    PutId(type, m_formType);
    return CChunk::WriteHeader(parent) && WriteAt(m_offset + 8, type, 4) == 4;
}

CForm::CChildIterator::CChildIterator(CForm* form) : m_form(form)
{
    if (m_form && m_form->Rewind())
        ParseCurrent();
}

void CForm::CChildIterator::ParseCurrent()
{
    m_current.reset();
    const int64_t position = int64_t(m_form->GetOffset()) + m_form->GetPosition();
    // Fewer than 8 bytes left cannot hold a header, so the walk ends; a null m_current is what
    // compares equal to end().
    if (position + 8 > m_form->GetLimit())
        return;
    auto child = std::make_unique<CChunk>(m_form->GetByteOrder(), m_form);
    // A header cut short ends the walk: nothing follows it in the file.
    if (!child->IsHeaderComplete())
        return;
    if (child->IsForm()) {
        // Moves the form back from the end of the header to the child's first byte, so that the
        // CForm parses the same header again.
        child->SeekData(-8);
        child.reset();
        child = std::make_unique<CForm>(m_form->GetByteOrder(), m_form);
    }
    m_current = std::move(child);
}

CForm::CChildIterator& CForm::CChildIterator::operator++()
{
    if (!m_current)
        return *this;
    // To the end of the child and past its pad byte, if its length is odd.
    const int32_t pad = static_cast<int32_t>(m_current->GetDeclaredDataSize() & 1);
    // The target comes from the child's own offset, so reads made in between do not matter: a
    // child at 12 with 5 data bytes leads to 12 + 8 + 5 + 1 = 26. The data size is not negative,
    // so each step moves on by at least 8 bytes and the walk must end.
    const bool moved = m_current->SeekData(m_current->GetDataSize() + pad);
    m_current.reset();
    if (moved)
        ParseCurrent();
    return *this;
}

// ---- CFile ----------------------------------------------------------------

CFile::CFile(const wxString& path, const char* mode)
{
    // A file created to write is read too: inserting before its end moves
    // the rest of it through memory.
    const bool create = mode && std::string_view(mode) == "wb";
    auto file = std::make_unique<CFileByteSource>(path, create ? "w+b" : mode);
    if (!file->IsOpen()) {
        m_openError = file->GetOpenError();
        return;
    }
    Adopt(std::move(file));
}

CFile::CFile(std::unique_ptr<IByteSource> source)
{
    if (source)
        Adopt(std::move(source));
    else
        m_openError = "No file.";
}

CFile::~CFile() = default;

void CFile::Adopt(std::unique_ptr<IByteSource> source)
{
    // Tested at the only place that sets m_source, because lengths and positions are later cast to
    // int32_t. A refused source is destroyed on return and m_source stays null.
    if (source->GetLength() >= kMaxRiffFileLength) {
        m_openError = "The file is 2 GiB or larger, more than RIFF and IFF files can address.";
        return;
    }
    m_source = std::move(source);
}

bool CFile::IsOpen() const
{
    return m_source != nullptr;
}

int32_t CFile::GetLength() const
{
    return m_source ? static_cast<int32_t>(m_source->GetLength()) : 0;
}

bool CFile::Flush()
{
    return m_source && m_source->Flush();
}

int32_t CFile::Read(void* buffer, int32_t length)
{
    const int32_t n = ReadAt(static_cast<int32_t>(m_cursor), buffer, length);
    m_cursor += n;
    return n;
}

int32_t CFile::ReadAt(int32_t position, void* buffer, int32_t length)
{
    if (!m_source || !buffer || length <= 0 || position < 0)
        return 0;
    return static_cast<int32_t>(m_source->ReadAt(position, buffer, static_cast<size_t>(length)));
}

int32_t CFile::Write(const void* buffer, int32_t length)
{
    const int32_t n = WriteAt(static_cast<int32_t>(m_cursor), buffer, length);
    m_cursor += n;
    return n;
}

int32_t CFile::WriteAt(int32_t position, const void* buffer, int32_t length)
{
    if (!m_source || !buffer || length <= 0 || position < 0 || int64_t(position) + length > kMaxPosition)
        return 0;
    return static_cast<int32_t>(m_source->WriteAt(position, buffer, static_cast<size_t>(length)));
}

int32_t CFile::Insert(const void* buffer, int32_t length)
{
    const int64_t end = m_source ? m_source->GetLength() : 0;
    if (!m_source || !buffer || length <= 0 || end + length > kMaxPosition)
        return 0;
    const int64_t at = m_cursor;
    if (at == end) {
        const int32_t n = WriteAt(static_cast<int32_t>(at), buffer, length);
        m_cursor += n;
        return n;
    }
    if (at > end)
        return 0;
    // Move the rest of the file behind the inserted bytes.
    std::vector<uint8_t> rest(static_cast<size_t>(end - at));
    // The tail must be in memory before the write below covers it; if it cannot be read whole,
    // nothing has changed yet.
    if (m_source->ReadAt(at, rest.data(), rest.size()) != rest.size())
        return 0;
    const int32_t n = WriteAt(static_cast<int32_t>(at), buffer, length);
    // Inserting 10 bytes at 40 in a file of 100 puts them at 40 to 49 and the 60 saved bytes from
    // 50 on. The order matters: at + n may lie past the old end, where a source takes no write
    // until the first one has extended it.
    if (n == length)
        WriteAt(static_cast<int32_t>(at + n), rest.data(), static_cast<int32_t>(rest.size()));
    m_cursor = at + n;
    return n;
}

bool CFile::Seek(int32_t position)
{
    if (!m_source || position < 0)
        return false;
    m_cursor = position;
    return true;
}

// ---- CParser --------------------------------------------------------------

CParser::CParser(const wxString& path, int32_t byteOrder) : CFile(path, "rb"), m_byteOrder(byteOrder) {}

CParser::CParser(std::unique_ptr<IByteSource> source, int32_t byteOrder)
    : CFile(std::move(source)), m_byteOrder(byteOrder)
{
}

bool CParser::Parse()
{
    if (!IsOpen() || !Seek(0))
        return false;
    // The constructor does the whole walk, so the notifications have been sent once this line is
    // done. Call Parse only on a fully constructed object: from a base class constructor the
    // overrides of a derived class are not reached.
    ParserForm root(m_byteOrder, this, 0);
    return root.IsHeaderComplete();
}

CParser::ParserForm::ParserForm(int32_t byteOrder, CMedia* parent, int depth) : CForm(byteOrder, parent)
{
    if (!IsHeaderComplete())
        return;
    OnForm(GetId(), GetDataSize(), GetFormType());
    for (auto child = begin(); child != end(); ++child) {
        // The root has depth 0, so forms at depths 0 to 31 are entered and one at 32 goes out as a
        // chunk; this bounds the recursion however deep the file nests.
        if (child->IsForm() && depth + 1 < CParser::kMaxDepth) {
            // Places this form at the child's first byte, where the nested form parses. The nested
            // walk leaves the cursor elsewhere, which ++child corrects by its own seek.
            child->SeekData(-8);
            ParserForm nested(byteOrder, this, depth + 1);
        } else {
            OnChunk(child->GetId(), child->GetDataSize());
        }
    }
}

} // namespace Kestor::RIFF
