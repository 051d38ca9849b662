// Section framing: the header before every section body, the zero fill to whole
// coder words, and the scan that finds sections by tag.
#pragma once

#include "kestor/codec/format.h"

#include <cstdint>

namespace Kestor::Codec {

class CBinStream;
struct SCoderProfile;

// Writes a section header on construction; Finish pads the body to whole coder
// words and patches the size word. The destructor finishes an unfinished section.
class CSectionHeaderWriter {
public:
    CSectionHeaderWriter(const SCoderProfile& profile, const SFormat& format, const SSectionId& id,
                         CBinStream& stream);
    ~CSectionHeaderWriter();
    CSectionHeaderWriter(const CSectionHeaderWriter&) = delete;
    CSectionHeaderWriter& operator=(const CSectionHeaderWriter&) = delete;

    void Finish();
    std::uint32_t GetBodyStart() const { return m_bodyStart; }

private:
    const SCoderProfile& m_profile;
    CBinStream& m_stream;
    bool m_framed;
    bool m_finished = false;
    std::uint32_t m_bodyStart;
};

// Result codes of CSectionReader::CheckSection.
enum ESectionResult {
    SECTION_OK = 0,
    SECTION_BAD_KIND = 1,
    SECTION_BAD_VERSION = 2,
    SECTION_MISSING = 3,
    SECTION_BAD_SIZE = 4,  // also a body running past the end of the data
    SECTION_NO_STROKE = 5, // stroke sections exist, none with the id asked for
};

// Scans the sections of a file from the file header at position 0. A section
// whose size wraps or runs past the end of the data ends the scan.
class CSectionReader {
public:
    CSectionReader(int formatKind, CBinStream& stream);

    bool NextSection();
    bool FindSection(std::int32_t tag);
    int CheckSection(std::int32_t tag, std::int32_t lowest, std::int32_t highest, std::int32_t expectedSize,
                     std::int32_t* versionFound = nullptr);
    int CheckSection(std::int32_t tag, std::int32_t version, std::int32_t expectedSize)
    {
        return CheckSection(tag, version, version, expectedSize);
    }
    void SkipToWordBoundary(int bytesPerWord);
    // Bytes between the position and the end of the current body (0 outside it).
    std::uint32_t GetRemaining() const;

    bool IsValid() const { return m_valid; } // a section header is current
    std::int32_t GetTag() const { return m_tag; }
    std::int32_t GetVersion() const { return m_version; }
    std::uint32_t GetSize() const { return m_size; }
    std::uint32_t GetBodyStart() const { return m_bodyStart; }
    std::uint64_t GetBodyEnd() const { return std::uint64_t(m_bodyStart) + m_size; }
    // The body of the current section lies wholly inside the data.
    bool IsBodyInside() const { return m_valid && GetBodyEnd() <= m_end; }
    std::uint32_t GetDataEnd() const { return m_end; }
    std::uint32_t GetStartPosition() const { return m_remembered; }
    void RestorePosition();

private:
    bool ReadHeaderAt(std::uint32_t position);

    CBinStream& m_stream;
    int m_kind;
    std::uint32_t m_headerLength;
    std::uint32_t m_remembered;
    std::uint32_t m_end;
    bool m_valid = false;
    std::int32_t m_tag = 0;
    std::int32_t m_version = 0;
    std::uint32_t m_size = 0;
    std::uint32_t m_bodyStart = 0;
};

} // namespace Kestor::Codec
