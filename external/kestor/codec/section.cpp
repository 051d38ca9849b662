/*
 * Frames sections with a tag, version and size header, and walks such sections in a file. The
 * writer puts out a provisional size, lets the caller write the body, then pads and patches the
 * size in Finish. The reader starts with the header at position 0 and hops from body end to next
 * header, so it moves forward only. Both work on the caller's stream and move its position.
 */
#include "kestor/codec/section.h"

#include "kestor/codec/bin_stream.h"
#include "kestor/codec/coder_profile.h"

namespace Kestor::Codec {

namespace {
// 9 bytes are u24 tag, u16 version and u32 size; 12 bytes are three u32 words. 0 stands for a kind
// without headers.
std::uint32_t HeaderLength(int kind)
{
    if (kind == 1 || kind == 2)
        return 9;
    if (kind == 3 || kind == 4)
        return 12;
    return 0;
}

// In kind-1 files a "map" section of version 8 stores a size too large by three
// times the 24-bit value found this many bytes into its body.
constexpr std::uint32_t LEGACY_MAP_COUNT_OFFSET = 783;
} // namespace

// Holds references to the profile and stream, so both must outlive the writer. For a kind without
// headers nothing is written, here or in Finish.
CSectionHeaderWriter::CSectionHeaderWriter(const SCoderProfile& profile, const SFormat& format,
                                           const SSectionId& id, CBinStream& stream)
    : m_profile(profile), m_stream(stream), m_framed(HeaderLength(format.kind) != 0)
{
    if (format.kind == 1 || format.kind == 2) {
        stream.WriteU24(static_cast<std::uint32_t>(id.tag));
        stream.WriteU16(static_cast<std::uint32_t>(id.version));
        stream.WriteU32(static_cast<std::uint32_t>(id.size));
    } else if (format.kind == 3 || format.kind == 4) {
        stream.WriteU32(static_cast<std::uint32_t>(id.tag));
        stream.WriteU32(static_cast<std::uint32_t>(id.version));
        stream.WriteU32(static_cast<std::uint32_t>(id.size));
    }
    m_bodyStart = stream.GetPosition();
}

CSectionHeaderWriter::~CSectionHeaderWriter()
{
    if (!m_finished)
        Finish();
}

void CSectionHeaderWriter::Finish()
{
    m_finished = true;
    if (!m_framed)
        return;
    const auto word = static_cast<std::uint32_t>(m_profile.bytesPerWord);
    // Alignment follows the absolute stream position, not the body length, and bytesPerWord must
    // not be 0. The fill counts into the size, so the next header starts right at the body end.
    while (m_stream.GetPosition() % word != 0)
        m_stream.WriteU8(0);
    const std::uint32_t reached = m_stream.GetPosition();
    // The size is the last header word in both layouts, hence 4 bytes before the body; afterwards
    // the stream returns to the end for the next section.
    m_stream.Seek(m_bodyStart - 4);
    m_stream.WriteU32(reached - m_bodyStart);
    m_stream.Seek(reached);
}

// ---------------------------------------------------------------------------

CSectionReader::CSectionReader(int formatKind, CBinStream& stream)
    : m_stream(stream), m_kind(formatKind), m_headerLength(HeaderLength(formatKind))
{
    m_remembered = stream.GetPosition();
    m_end = stream.GetSize();
    stream.Seek(0);
    ReadHeaderAt(0);
}

void CSectionReader::RestorePosition()
{
    m_stream.Seek(m_remembered);
}

// On failure no section is current, and NextSection keeps returning false from then on.
bool CSectionReader::ReadHeaderAt(std::uint32_t position)
{
    m_valid = false;
    m_tag = 0;
    m_version = 0;
    m_size = 0;
    // Summed in 64 bits so that a position near the 32-bit limit cannot wrap past the test.
    if (m_headerLength == 0 || std::uint64_t(position) + m_headerLength > m_end)
        return false;
    m_stream.Seek(position);
    if (m_headerLength == 9) {
        m_tag = static_cast<std::int32_t>(m_stream.ReadU24());
        m_version = m_stream.ReadU16();
    } else {
        m_tag = static_cast<std::int32_t>(m_stream.ReadU32());
        m_version = static_cast<std::int32_t>(m_stream.ReadU32());
    }
    m_size = m_stream.ReadU32();
    m_bodyStart = m_stream.GetPosition();
    m_valid = true;
    // With 10 as the value found, the size shrinks by 30. If the data ends before that value, the
    // stored size stays.
    if (m_kind == 1 && m_tag == Tags::MAP && m_version == 8) {
        const std::uint64_t at = std::uint64_t(m_bodyStart) + LEGACY_MAP_COUNT_OFFSET;
        if (at + 3 <= m_end) {
            m_stream.Seek(static_cast<std::uint32_t>(at));
            const std::uint64_t excess = 3ull * m_stream.ReadU24();
            m_stream.Seek(m_bodyStart);
            if (excess > m_size)
                m_size = 0xFFFFFFFFu; // a size that points backwards ends the scan here
            else
                m_size -= static_cast<std::uint32_t>(excess);
        }
    }
    return true;
}

bool CSectionReader::NextSection()
{
    if (!m_valid)
        return false;
    const std::uint64_t next = GetBodyEnd();
    if (next >= m_end) {
        m_valid = false;
        return false;
    }
    return ReadHeaderAt(static_cast<std::uint32_t>(next));
}

// Starts behind the current section: the header at position 0 is never matched, and a repeated
// call finds the next section with the same tag.
bool CSectionReader::FindSection(std::int32_t tag)
{
    while (NextSection()) {
        if (m_tag == tag)
            return true;
    }
    return false;
}

int CSectionReader::CheckSection(std::int32_t tag, std::int32_t lowest, std::int32_t highest,
                                 std::int32_t expectedSize, std::int32_t* versionFound)
{
    if (!FindSection(tag))
        return SECTION_MISSING;
    // Set before the range test, so the caller learns the version even when it is refused.
    if (versionFound)
        *versionFound = m_version;
    if (m_version < lowest || m_version > highest)
        return SECTION_BAD_VERSION;
    // -1 accepts any size.
    if (expectedSize != -1 && static_cast<std::uint32_t>(expectedSize) != m_size)
        return SECTION_BAD_SIZE;
    if (!IsBodyInside())
        return SECTION_BAD_SIZE;
    m_stream.Seek(m_bodyStart);
    return SECTION_OK;
}

void CSectionReader::SkipToWordBoundary(int bytesPerWord)
{
    if (bytesPerWord <= 0)
        return;
    while (m_stream.GetPosition() % static_cast<std::uint32_t>(bytesPerWord) != 0)
        m_stream.ReadU8();
}

std::uint32_t CSectionReader::GetRemaining() const
{
    const std::uint32_t position = m_stream.GetPosition();
    if (!m_valid || position < m_bodyStart || position >= GetBodyEnd())
        return 0;
    return static_cast<std::uint32_t>(GetBodyEnd() - position);
}

} // namespace Kestor::Codec
