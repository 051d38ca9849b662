/*
 * Opens, verifies and writes instrument files in CBIN and CVBP containers. OpenFileStream probes
 * the first bytes, builds the matching input stream and has ConvertFileStream adjust bank and
 * location in the caller's metadata. A CBIN input stream shows only the payload and checks it
 * either by a CRC-32 in the header (layout 1) or by a CRC-16 trailer over header and payload
 * (layout 0); a CVBP stream shows the whole file and checks a byte sum. The output stream reserves
 * its header, follows the CRC-32 while the payload arrives, and completes and commits the file in
 * Close.
 */
#include "kestor/filestream/container_streams.h"

#include "kestor/base/file_system.h"
#include "kestor/base/parallel_for.h"
#include "protocol/crc.h"

#include <wx/datetime.h>
#include <wx/filename.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace Kestor::FileStream {

namespace {

// Also the grain to which ReadPayload rounds its pieces, so that a piece other than the last is
// read in full steps of this size.
constexpr std::size_t CRC_PIECE = 512 * 1024;
constexpr std::size_t SUM_PIECE = 64 * 1024;

// CVBP numbers are big-endian, so the bytes 04 23 read as 0x0423, whereas the CBIN header is
// written little-endian by Put32.
uint16_t Big16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint32_t Big32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Reads count bytes at a position of the stream and returns to where it was;
// false when fewer arrived.
bool ReadAt(Kestor::Stream::IInput& stream, int64_t position, uint8_t* buffer, std::size_t count)
{
    // Cleared first, so that after a short read the buffer holds zeros and not leftovers of the
    // caller's stack.
    std::memset(buffer, 0, count);
    const int64_t kept = stream.Tell();
    if (stream.Seek(position) != position) {
        stream.Seek(kept);
        return false;
    }
    stream.Read(buffer, count);
    const bool complete = stream.LastRead() == count;
    stream.Seek(kept);
    return complete;
}

// The CVBP header and block of a stream: 7 no tag, 8 a version outside its window.
uint32_t ReadVBPParts(Kestor::Stream::IInput& stream, uint8_t* header, uint8_t* block)
{
    // Position 0 is the stream's own: in a CBIN stream it is the first payload byte, so a CVBP
    // header wrapped in a CBIN container is found as well. A block that is cut short answers the
    // version error too.
    if (!ReadAt(stream, 0, header, CVBPFileInputStream::HEADER_SIZE) || std::memcmp(header, "CVBP", 4) != 0)
        return STREAM_TAG_ERROR;
    if (!CVBPFileInputStream::IsHeaderVersion(Big16(header + 4)))
        return STREAM_VERSION_ERROR;
    if (!ReadAt(stream, CVBPFileInputStream::HEADER_SIZE, block, CVBPFileInputStream::BLOCK_SIZE) ||
        !CVBPFileInputStream::IsBlockVersion(Big16(block)))
        return STREAM_VERSION_ERROR;
    return STREAM_SUCCESS;
}

// Lets ComputeChecksums see the raw file, header and trailer included, past the payload window
// that the input stream's own Read and Seek keep. It only borrows the file, which must outlive it.
class CFileSource final : public IChecksumSource {
public:
    explicit CFileSource(CBufferedFile& file) : m_file(file) {}
    int64_t Length() const override { return m_file.GetLength(); }
    int64_t Position() const override { return m_file.Tell(); }
    bool SeekTo(int64_t position) override { return m_file.Seek(position) == position; }
    std::size_t ReadSome(void* buffer, std::size_t count) override { return m_file.Read(buffer, count); }

private:
    CBufferedFile& m_file;
};

} // namespace

bool SCBINHeader::HasMagic() const
{
    return std::memcmp(bytes.data(), "CBIN", 4) == 0;
}

// The fifth, zero character ends the text, since a four-letter tag fills its field completely. A
// shorter tag such as vbp is padded with a zero byte by Set.
CTag SCBINHeader::GetTag() const
{
    char chars[5] = {};
    std::memcpy(chars, bytes.data() + 8, 4);
    return CTag(chars);
}

// Lays out the whole header anew, numbers little-endian: bank 0x0102 becomes the bytes 02 01. Bank
// and location keep only their low 16 bits, category and version all 32.
void SCBINHeader::Set(uint32_t layout, const CTag& tag, int32_t bank, int32_t location, int32_t category,
                      int32_t version, uint32_t crc32)
{
    bytes.fill(0);
    std::memcpy(bytes.data(), "CBIN", 4);
    Put32(&bytes[4], layout);
    const wxCharBuffer text = tag.ToString().mb_str(wxConvISO8859_1);
    for (std::size_t i = 0; i < 4 && i < text.length(); ++i)
        bytes[8 + i] = static_cast<uint8_t>(text.data()[i]);
    bytes[12] = static_cast<uint8_t>(bank);
    bytes[13] = static_cast<uint8_t>(bank >> 8);
    bytes[14] = static_cast<uint8_t>(location);
    bytes[15] = static_cast<uint8_t>(location >> 8);
    Put32(&bytes[16], static_cast<uint32_t>(category));
    Put32(&bytes[20], static_cast<uint32_t>(version));
    // Only layout 1 has a CRC field. Layout 0 keeps its check in a trailer behind the payload.
    if (layout == 1)
        Put32(&bytes[24], crc32);
    status = 0;
}

// Reads the part both layouts share first, because the layout number in it tells whether the
// longer header has to be fetched. The result is also kept in the header's status.
uint32_t SCBINHeader::Read(SCBINHeader& header, CBufferedFile& file)
{
    header.bytes.fill(0);
    const int64_t length = file.GetLength();
    uint32_t result = STREAM_SUCCESS;
    if (length < MIN_FILE_SIZE) {
        result = STREAM_TOO_SMALL;
    } else if (file.Seek(0) != 0 || file.Read(header.bytes.data(), SIZE_LAYOUT0) != SIZE_LAYOUT0) {
        result = STREAM_READ_ERROR;
    } else if (header.GetLayout() == 1 && header.HasMagic()) {
        // A layout-1 header needs its 44 bytes; a shorter file would leave a
        // negative payload.
        if (length < SIZE_LAYOUT1)
            result = STREAM_TOO_SMALL;
        else if (file.Seek(0) != 0 || file.Read(header.bytes.data(), SIZE_LAYOUT1) != SIZE_LAYOUT1)
            result = STREAM_READ_ERROR;
    }
    // The magic is tested before the layout: a foreign file gives the tag error, a CBIN file of an
    // unknown layout the version error. OpenFileStream relies on this to tell the two apart.
    if (result == STREAM_SUCCESS) {
        if (!header.HasMagic())
            result = STREAM_TAG_ERROR;
        else if (header.GetLayout() > 1)
            result = STREAM_VERSION_ERROR;
    }
    header.status = result;
    return result;
}

// One pass over the source feeds both checksums: the CRC-16 from byte 0, the CRC-32 from skip,
// both up to tail bytes before the end. The source's position is put back afterwards. A stop
// request answers the read error, like a failed read, and the checksums then cover only the part
// that was read, so the result must be looked at first.
uint32_t ComputeChecksums(IChecksumSource& source, int64_t skip, int64_t tail, uint16_t* crc16,
                          uint32_t* crc32, const StopRequest& stop)
{
    const int64_t kept = source.Position();
    const int64_t total = source.Length() - tail;
    uint16_t reg16 = 0;
    Druvo::CRC::Crc16Init(&reg16);
    Druvo::CRC::CCRC32X reg32;
    uint32_t result = STREAM_SUCCESS;
    if (total < 0 || !source.SeekTo(0)) {
        result = STREAM_READ_ERROR;
    } else {
        // The extra byte keeps the buffer from being empty when there is nothing to check.
        std::vector<uint8_t> piece(static_cast<std::size_t>(std::min<int64_t>(total, CRC_PIECE)) + 1);
        int64_t done = 0;
        while (done < total) {
            const std::size_t want = static_cast<std::size_t>(std::min<int64_t>(total - done, CRC_PIECE));
            if ((stop && stop()) || source.ReadSome(piece.data(), want) != want) {
                result = STREAM_READ_ERROR;
                break;
            }
            // Each checksum only where it is asked for: a layout-1 file needs no CRC-16.
            if (crc16)
                Druvo::CRC::Crc16Update(&reg16, piece.data(), want);
            if (crc32) {
                // Cuts the header out of the CRC-32. With skip 44 the first piece starts at byte
                // 44; for the next one skip - done is negative and clamps to 0, so it counts
                // whole. A piece that lies entirely before skip adds nothing.
                const int64_t from = std::clamp<int64_t>(skip - done, 0, static_cast<int64_t>(want));
                reg32.Update(piece.data() + from, want - static_cast<std::size_t>(from));
            }
            done += static_cast<int64_t>(want);
        }
    }
    source.SeekTo(kept);
    if (crc16)
        *crc16 = static_cast<uint16_t>(Druvo::CRC::Crc16Value(&reg16));
    if (crc32)
        *crc32 = reg32.GetValue();
    return result;
}

// ---------------------------------------------------------------------------

CBINFileInputStream::CBINFileInputStream(const wxString& path, CMetaData* meta, int lazy)
    : CVeskFileInputStreamBase(path, meta), m_localPath(path.fn_str())
{
    m_length = m_file.GetLength();
    if (!m_file.IsOpen()) {
        m_error = STREAM_FILE_ERROR;
        return;
    }
    const uint32_t read = SCBINHeader::Read(m_header, m_file);
    if (read != STREAM_SUCCESS) {
        m_error = read;
        return;
    }
    // Must come before the checksum is verified: VerifyLayout0 puts the CRC-32 it computes into
    // the metadata, and setting NO_CRC afterwards would wipe it. Layout 0 records no CRC-32, so
    // the stream offers itself as hook instead.
    if (m_meta) {
        if (m_header.GetLayout() == 1) {
            m_meta->SetCRC(m_header.GetCRC32());
        } else {
            m_meta->SetCRC(CMetaData::NO_CRC);
            m_meta->SetCRCHook(this);
        }
    }
    if (lazy == 0 && !VerifyChecksum()) {
        m_error = STREAM_CHECKSUM_ERROR;
        return;
    }
    if (!IsOk()) {
        m_error = GetStreamError();
        return;
    }
    const int h = m_header.GetHeaderSize();
    const int t = m_header.GetTrailerSize();
    if (m_meta) {
        FillNameAndDate();
        // What is left without header and trailer: a layout-1 file of 1068 bytes has 1068 - 44 =
        // 1024 bytes of payload.
        m_meta->SetSize(static_cast<uint32_t>(static_cast<int32_t>(m_length - t - h)));
        m_meta->SetBank(m_header.GetBank());
        m_meta->SetLocation(m_header.GetLocation());
        m_meta->SetCategory(m_header.GetCategory());
        m_meta->SetVersion(m_header.GetVersion());
        m_meta->SetTypeTag(m_header.GetTag());
    }
    // m_position counts from the start of the file, header included. The file is positioned
    // directly because Seek(0) refuses an empty payload.
    m_position = h;
    m_file.Seek(h);
    if (!IsOk())
        m_error = STREAM_NOT_USABLE;
}

// The metadata belongs to the caller and may live on, so it must not keep a hook to a stream that
// is gone. A hook that someone else has set since is left alone.
CBINFileInputStream::~CBINFileInputStream()
{
    if (m_meta && m_meta->GetCRCHook() == this)
        m_meta->SetCRCHook(&CDummyHook::Get());
}

// Cuts the request at the end of the payload, so that the CRC-16 trailer of layout 0 is never
// handed out as content. With 10 bytes left, a request for 64 reads 10.
Kestor::Stream::IInput& CBINFileInputStream::Read(void* buffer, std::size_t count)
{
    const int64_t end = m_length - m_header.GetTrailerSize();
    const int64_t left = std::max<int64_t>(end - m_position, 0);
    const std::size_t n = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(count), left));
    m_position += static_cast<int64_t>(n);
    m_file.Read(buffer, n);
    return *this;
}

// Positions count from the first payload byte. The end itself is refused, so an empty payload has
// no valid position at all and even Seek(0) answers -1.
int64_t CBINFileInputStream::Seek(int64_t position)
{
    if (position < 0 || position >= GetLength())
        return -1;
    m_position = position + m_header.GetHeaderSize();
    if (m_file.Seek(m_position) != m_position)
        return -1;
    return position;
}

int64_t CBINFileInputStream::Tell() const
{
    return m_file.Tell() - m_header.GetHeaderSize();
}

int64_t CBINFileInputStream::GetLength() const
{
    return m_length - m_header.GetTrailerSize() - m_header.GetHeaderSize();
}

// The CRC-32 covers the payload alone, so the header's bank or location can differ between two
// files with the same CRC. m_payloadCRC is set before the comparison and holds good only when the
// answer is true.
bool CBINFileInputStream::VerifyLayout1(const StopRequest& stop)
{
    CFileSource source(m_file);
    uint32_t crc = 0;
    m_payloadCRC = m_header.GetCRC32();
    return ComputeChecksums(source, SCBINHeader::SIZE_LAYOUT1, 0, nullptr, &crc, stop) == STREAM_SUCCESS &&
           crc == m_header.GetCRC32();
}

// The same pass yields the CRC-16 that the trailer is compared with and a CRC-32 of the payload,
// which layout 0 does not record. The trailer itself stays out of both.
bool CBINFileInputStream::VerifyLayout0(const StopRequest& stop)
{
    CFileSource source(m_file);
    uint16_t crc16 = 0;
    uint32_t crc32 = 0;
    if (ComputeChecksums(source, SCBINHeader::SIZE_LAYOUT0, 2, &crc16, &crc32, stop) != STREAM_SUCCESS)
        return false;
    m_payloadCRC = crc32;
    if (m_meta)
        m_meta->SetCRC(crc32);
    if (m_length < 2)
        return false;
    const int64_t kept = m_file.Tell();
    uint8_t trailer[2] = {};
    const bool read = m_file.Seek(m_length - 2) == m_length - 2 && m_file.Read(trailer, 2) == 2;
    m_file.Seek(kept);
    // The trailer is little-endian: the bytes 34 12 stand for 0x1234.
    return read && static_cast<uint16_t>(trailer[0] | (trailer[1] << 8)) == crc16;
}

// Reads the whole payload into a buffer of exactly its length and answers true only when the
// checksum holds too. A layout-1 file not verified yet is read by several threads that compute the
// CRC-32 as they go, which saves a second pass over the file.
bool CBINFileInputStream::ReadPayload(uint8_t* buffer, std::size_t count, int threads)
{
    const int64_t length = GetLength();
    if (!m_file.IsOpen() || length < 0 || static_cast<uint64_t>(length) != count)
        return false;
    // From the first payload byte (which Seek refuses for an empty payload).
    m_position = m_header.GetHeaderSize();
    if (m_file.Seek(m_position) != m_position)
        return false;
    if (m_checksumState == 1 || m_header.GetLayout() != 1) {
        // Verified already, or a layout-0 file (its CRC-16 covers the header
        // and has a trailer of its own): the payload is read as it is.
        if (m_checksumState != 1 && !VerifyChecksum())
            return false;
        Read(buffer, count);
        return LastRead() == count;
    }
    // Pieces of at least 4 MiB, each read through its own handle on the file
    // and its CRC-32 taken while the bytes are still in the cache.
    constexpr std::size_t LEAST_PIECE = 4 << 20;
    // For 10000000 bytes and 4 threads there is room for two pieces. Half the count, 5000000,
    // rounds up to ten steps of CRC_PIECE, so the first piece has 5242880 bytes and the last the
    // remaining 4757120.
    const std::size_t pieces =
        std::max<std::size_t>(1, std::min<std::size_t>(std::max(threads, 1), count / LEAST_PIECE));
    const std::size_t step = (count / pieces + CRC_PIECE - 1) / CRC_PIECE * CRC_PIECE;
    std::vector<std::pair<uint32_t, std::size_t>> crcs(pieces, {0, 0});
    // Each thread writes the element of its own piece. With bool the vector would pack several
    // flags into one byte, and the threads would write over each other.
    std::vector<char> complete(pieces, 0);
    Kestor::Thread::ParallelFor(pieces, static_cast<int>(pieces), [&](std::size_t p) {
        // Because step is rounded up, later pieces of a long list can start past the end; they are
        // cut to empty ones, which add nothing to the CRC.
        const std::size_t from = std::min(count, p * step);
        const std::size_t to = p + 1 == pieces ? count : std::min(count, from + step);
        crcs[p].second = to - from;
        complete[p] = ReadPayloadPiece(buffer, from, to, crcs[p].first);
    });
    if (std::find(complete.begin(), complete.end(), 0) != complete.end()) {
        m_checksumState = 2;
        return false;
    }
    return VerifyPieces(crcs);
}

// Runs on several threads at once, so it opens a handle of its own and leaves the position of
// m_file and the members alone. from and to count payload bytes and index the shared buffer as
// well; the pieces do not overlap. The CRC starts afresh for each piece, to be joined by
// VerifyPieces.
bool CBINFileInputStream::ReadPayloadPiece(uint8_t* buffer, std::size_t from, std::size_t to,
                                           uint32_t& crc) const
{
    std::FILE* file = std::fopen(m_localPath.c_str(), "rb");
    if (!file)
        return false;
    Druvo::CRC::CCRC32 piece;
    const int64_t start = m_header.GetHeaderSize();
    bool ok = ::fseeko(file, static_cast<off_t>(start + static_cast<int64_t>(from)), SEEK_SET) == 0;
    for (std::size_t at = from; ok && at < to;) {
        const std::size_t want = std::min(to - at, CRC_PIECE);
        ok = std::fread(buffer + at, 1, want, file) == want;
        piece.Update(buffer + at, want);
        at += want;
    }
    std::fclose(file);
    crc = piece.GetValue();
    return ok;
}

// Joins the CRCs of the pieces into that of the whole payload from their values and lengths,
// without touching the bytes again. The pieces must therefore come in file order.
bool CBINFileInputStream::VerifyPieces(const std::vector<std::pair<uint32_t, std::size_t>>& pieces)
{
    Druvo::CRC::CCRC32X crc;
    std::size_t count = 0;
    for (const auto& [pieceCrc, length] : pieces) {
        crc.Append(pieceCrc, length);
        count += length;
    }
    if (static_cast<int64_t>(count) != GetLength()) {
        m_checksumState = 2;
        return false;
    }
    // Leaves the stream at the end of the payload, where a plain Read of all of it would have left
    // it.
    m_position = m_header.GetHeaderSize() + static_cast<int64_t>(count);
    m_file.Seek(m_position);
    m_payloadCRC = m_header.GetCRC32();
    m_checksumState = crc.GetValue() == m_header.GetCRC32() ? 1 : 2;
    return m_checksumState == 1;
}

// Only success is remembered (state 1). After a mismatch, a failed read or a stop request the
// state is 2, and the next call goes through the file again.
bool CBINFileInputStream::VerifyChecksum(const StopRequest& stop)
{
    if (m_checksumState == 1)
        return true;
    const bool ok = m_header.GetLayout() == 1 ? VerifyLayout1(stop) : VerifyLayout0(stop);
    m_checksumState = ok ? 1 : 2;
    return ok;
}

// Answers the CRC-32 of the payload for both layouts, so a layout-0 file can be compared with a
// layout-1 file although it records only a CRC-16 over header and payload. When the checksum does
// not hold, crc is NO_CRC.
int32_t CBINFileInputStream::ComputeCRC(uint32_t& crc)
{
    if (m_checksumState == 1) {
        CFileSource source(m_file);
        ComputeChecksums(source, m_header.GetHeaderSize(), m_header.GetTrailerSize(), nullptr, &crc);
        return 0;
    }
    if (VerifyChecksum()) {
        crc = m_payloadCRC;
        return 0;
    }
    crc = CMetaData::NO_CRC;
    return STREAM_CHECKSUM_ERROR;
}

// Works on the payload of a CBIN stream as on a CVBP file. bank gets one byte of the block and is
// left untouched when the header cannot be read.
uint32_t CBINFileInputStream::ReadVBPHeader(Kestor::Stream::IInput& stream, int32_t& bank)
{
    uint8_t header[CVBPFileInputStream::HEADER_SIZE];
    uint8_t block[CVBPFileInputStream::BLOCK_SIZE];
    const uint32_t result = ReadVBPParts(stream, header, block);
    if (result == STREAM_SUCCESS)
        bank = block[2];
    return result;
}

uint32_t CBINFileInputStream::ReadVBPVersion(Kestor::Stream::IInput& stream, int32_t& version)
{
    uint8_t header[CVBPFileInputStream::HEADER_SIZE];
    uint8_t block[CVBPFileInputStream::BLOCK_SIZE];
    const uint32_t result = ReadVBPParts(stream, header, block);
    if (result != STREAM_SUCCESS)
        return result;
    const uint16_t v = Big16(header + 4);
    // Reads the hexadecimal digits of the version as decimal ones: 0x0450 gives 4 * 100 + 5 * 10 +
    // 0 = 450.
    const int decimal = ((v >> 8) & 0xF) * 100 + ((v >> 4) & 0xF) * 10 + (v & 0xF);
    int major = 0;
    switch (decimal) {
    case 440:
        major = 4;
        break;
    case 450:
        major = 5;
        break;
    case 464:
        major = 6;
        break;
    default:
        return STREAM_VERSION_ERROR;
    }
    // Joins the major number with a byte of the block: major 5 and 3 in the block give (50 + 3) *
    // 10 = 530.
    version = (major * 10 + block[4]) * 10;
    return STREAM_SUCCESS;
}

// ---------------------------------------------------------------------------

bool CVBPFileInputStream::IsHeaderVersion(uint32_t v)
{
    return (v >= 0x0423 && v <= 0x0430) || v == 0x0440 || v == 0x0450 || v == 0x0460;
}

bool CVBPFileInputStream::IsBlockVersion(uint32_t v)
{
    return (v >= 0x0407 && v <= 0x0430) || v == 0x0440 || v == 0x0450 || v == 0x0464;
}

// Looks at the tag and header version only. A file recognised here can still be refused by the
// constructor, for its length, its block or its byte sum.
bool CVBPFileInputStream::IsVBPStream(Kestor::Stream::IInput& stream)
{
    uint8_t header[HEADER_SIZE];
    return ReadAt(stream, 0, header, HEADER_SIZE) && std::memcmp(header, "CVBP", 4) == 0 &&
           IsHeaderVersion(Big16(header + 4));
}

// With lazy 0 the bytes behind the header are added up and compared with the big-endian sum at
// offset 6 of the header. Unlike a CBIN stream this one does not hide its header: position 0 is
// the start of the file.
CVBPFileInputStream::CVBPFileInputStream(const wxString& path, CMetaData* meta, int lazy)
    : CVeskFileInputStreamBase(path, meta)
{
    m_length = m_file.GetLength();
    // The checksum loop and the block read need the whole header and block.
    if (m_file.IsOpen() && m_length < HEADER_SIZE + BLOCK_SIZE) {
        m_error = STREAM_HEADER_ERROR;
        return;
    }
    if (lazy == 0 && m_file.IsOpen()) {
        uint8_t header[HEADER_SIZE];
        if (!ReadAt(*this, 0, header, HEADER_SIZE)) {
            m_error = STREAM_HEADER_ERROR;
        } else {
            const int64_t kept = m_file.Tell();
            uint32_t sum = 0;
            std::vector<uint8_t> piece(SUM_PIECE);
            bool complete = m_file.Seek(HEADER_SIZE) == HEADER_SIZE;
            for (int64_t done = HEADER_SIZE; complete && done < m_length;) {
                const std::size_t want =
                    static_cast<std::size_t>(std::min<int64_t>(m_length - done, SUM_PIECE));
                complete = m_file.Read(piece.data(), want) == want;
                sum = Druvo::CRC::ByteSum(piece.data(), want, sum);
                done += static_cast<int64_t>(want);
            }
            m_file.Seek(kept);
            if (!complete)
                m_error = STREAM_READ_ERROR;
            else if (sum != Big32(header + 6))
                m_error = STREAM_CHECKSUM_ERROR;
        }
    }
    if (!IsOk())
        m_error = GetStreamError();
    m_file.Seek(0);
    m_error = ReadHeader();
    if (m_error == STREAM_SUCCESS && !m_file.IsGood())
        m_error = STREAM_NOT_USABLE;
}

uint32_t CVBPFileInputStream::ReadHeader()
{
    // The constructor assigns this method's result to m_error, so an error found earlier, such as
    // a wrong sum, has to be passed through or it would be lost. The metadata then stays unfilled.
    if (m_error != STREAM_SUCCESS)
        return m_error;
    uint8_t header[HEADER_SIZE];
    uint8_t block[BLOCK_SIZE];
    if (!ReadAt(*this, 0, header, HEADER_SIZE) || std::memcmp(header, "CVBP", 4) != 0 ||
        !IsHeaderVersion(Big16(header + 4)) || !ReadAt(*this, HEADER_SIZE, block, BLOCK_SIZE) ||
        !IsBlockVersion(Big16(block)))
        return STREAM_HEADER_ERROR;
    if (m_meta) {
        FillNameAndDate();
        m_meta->SetSize(static_cast<uint32_t>(m_length));
        m_meta->SetBank(block[2]);
        // The block counts locations from 1 and uses 0 for none: 5 becomes 4, and 0 becomes -1.
        m_meta->SetLocation(block[102] == 0 ? -1 : block[102] - 1);
        m_meta->SetCategory(-1);
        m_meta->SetVersion(Big16(header + 4));
        m_meta->SetTypeTag(CTag("vbp"));
    }
    m_file.Seek(0);
    return STREAM_SUCCESS;
}

// ---------------------------------------------------------------------------

class CBINFileOutputStream::CSource final : public IChecksumSource {
public:
    // Reads the file being written back through its writer, so that checksums can be taken before
    // the file is committed.
    explicit CSource(Kestor::FileSystem::CSafeFileWriter& file) : m_file(file) {}
    int64_t Length() const override { return m_file.GetLength(); }
    int64_t Position() const override { return m_file.Tell(); }
    // A negative position is refused before the cast, which would turn it into a huge unsigned
    // one.
    bool SeekTo(int64_t position) override { return position >= 0 && m_file.Seek(uint64_t(position)); }
    std::size_t ReadSome(void* buffer, std::size_t count) override { return m_file.Read(buffer, count); }

private:
    Kestor::FileSystem::CSafeFileWriter& m_file;
};

// A layout other than 1 is written as 0. The metadata is only pointed to and is read when Close
// writes the header, so it must live until then and may still be changed up to that moment.
CBINFileOutputStream::CBINFileOutputStream(const wxString& path, CMetaData* meta, int layout)
    : CVeskFileStreamBase(path), m_layout(layout == 1 ? 1 : 0),
      m_headerSize(layout == 1 ? SCBINHeader::SIZE_LAYOUT1 : SCBINHeader::SIZE_LAYOUT0), m_meta(meta)
{
    if (m_file.Open(path) != Kestor::FileSystem::CSafeFileWriter::EOpen::Ok) {
        m_error = STREAM_FILE_ERROR;
        return;
    }
    // The header's space, written on Close.
    const uint8_t zero[SCBINHeader::SIZE_LAYOUT1] = {};
    m_file.Write(zero, static_cast<std::size_t>(m_headerSize));
    m_error = m_file.HasFailed() ? STREAM_FILE_ERROR : STREAM_SUCCESS;
}

bool CBINFileOutputStream::IsOk() const
{
    return m_file.IsOpen() && !m_file.HasFailed();
}

// FollowWrite comes first because it may have to read the old bytes at this position, which the
// write replaces. m_lastWrite is all or nothing: a failed write counts as 0.
Kestor::Stream::IOutput& CBINFileOutputStream::Write(const void* buffer, std::size_t count)
{
    FollowWrite(static_cast<const uint8_t*>(buffer), count);
    m_lastWrite = m_file.Write(buffer, count) ? count : 0;
    return *this;
}

// crc32 must be the CRC-32 of exactly these bytes. It is taken on trust when they are appended,
// and can end up in the header.
Kestor::Stream::IOutput& CBINFileOutputStream::Write(const void* buffer, std::size_t count, uint32_t crc32)
{
    FollowWrite(static_cast<const uint8_t*>(buffer), count, &crc32);
    m_lastWrite = m_file.Write(buffer, count) ? count : 0;
    return *this;
}

// Keeps m_crc equal to the CRC-32 of the payload from 0 to m_crcEnd while it is written. Bytes at
// the end are appended, bytes before it are exchanged, and a write beyond it ends the running CRC
// for good. A known CRC is used only for a pure append.
void CBINFileOutputStream::FollowWrite(const uint8_t* bytes, std::size_t count, const uint32_t* known)
{
    if (!m_crcRunning || count == 0)
        return;
    const int64_t at = Tell();
    if (at < 0 || at > m_crcEnd) {
        m_crcRunning = false; // a gap: Close computes the CRC from the file
        return;
    }
    if (known && at == m_crcEnd) {
        m_crc.Append(*known, count);
        m_crcEnd += static_cast<int64_t>(count);
        return;
    }
    // Bytes written again (a size field completed after its section) change
    // the CRC by what they differ in.
    const auto again =
        static_cast<std::size_t>(std::min<int64_t>(m_crcEnd - at, static_cast<int64_t>(count)));
    // With m_crcEnd at 1000, 4 bytes written at 100 replace 4 old ones that 896 more follow, and
    // the end stays. Written at 998, they replace 2 and append 2, and the end moves to 1002.
    if (again > 0) {
        std::vector<uint8_t> old(again);
        // Reading the old bytes moves the file on, so it is set back for the write that follows.
        const bool read =
            m_file.Read(old.data(), again) == again && m_file.Seek(static_cast<uint64_t>(at + m_headerSize));
        if (!read) {
            m_crcRunning = false;
            return;
        }
        m_crc.Replace(old.data(), bytes, again, static_cast<uint64_t>(m_crcEnd - at) - again);
    }
    m_crc.Update(bytes + again, count - again);
    m_crcEnd = std::max(m_crcEnd, at + static_cast<int64_t>(count));
}

int64_t CBINFileOutputStream::Seek(int64_t position)
{
    if (position < 0 || !m_file.Seek(uint64_t(position + m_headerSize)))
        return -1;
    return m_file.Tell() - m_headerSize;
}

int64_t CBINFileOutputStream::Tell() const
{
    return m_file.Tell() - m_headerSize;
}

// Includes the header, unlike Seek and Tell, whose 0 is the first payload byte.
int64_t CBINFileOutputStream::GetLength() const
{
    return m_file.GetLength();
}

uint32_t CBINFileOutputStream::WriteHeader()
{
    uint32_t result = STREAM_SUCCESS;
    uint32_t crc = 0;
    if (m_layout == 1) {
        // A CRC already in the metadata goes into the header as it is. Whoever writes a different
        // payload under copied metadata has to set NO_CRC first, as CreateTempCopy does.
        crc = m_meta ? m_meta->GetCRC() : CMetaData::NO_CRC;
        // The CRC taken while the payload was written, when it covers it all.
        if (crc == CMetaData::NO_CRC && m_crcRunning && m_crcEnd == m_file.GetLength() - m_headerSize)
            crc = m_crc.GetValue();
        else if (crc == CMetaData::NO_CRC) {
            CSource source(m_file);
            if (ComputeChecksums(source, m_headerSize, 0, nullptr, &crc) != STREAM_SUCCESS)
                result = STREAM_NOT_USABLE;
        }
    }
    const CMetaData none;
    const CMetaData& meta = m_meta ? *m_meta : none;
    m_header.Set(static_cast<uint32_t>(m_layout), meta.GetTypeTag(), meta.GetBank(), meta.GetLocation(),
                 meta.GetCategory(), meta.GetVersion(), crc);
    if (!m_file.Seek(0))
        result = STREAM_SEEK_ERROR;
    else if (!m_file.Write(m_header.bytes.data(), static_cast<std::size_t>(m_headerSize)))
        result = STREAM_SHORT_WRITE;
    m_header.status = result;
    m_error = result;
    return result;
}

// The order matters: the header first, because the CRC-16 of layout 0 covers it; then the
// content's CRC-32, while the file still ends with the payload; then the trailer; and last the
// commit, which puts the file in place.
bool CBINFileOutputStream::Close()
{
    if (!m_file.IsOpen())
        return false;
    if (WriteHeader() != STREAM_SUCCESS)
        return false;
    // The content's checksum as it was written: taken as the bytes came, else
    // from the file before it is closed.
    uint32_t contentCrc = 0;
    // The running CRC counts only when it reaches exactly to the end of the payload. Otherwise the
    // content is read again here, before the trailer adds two bytes that are not part of it.
    if (m_readBack && !(m_crcRunning && m_crcEnd == m_file.GetLength() - m_headerSize)) {
        CSource source(m_file);
        m_error = ComputeChecksums(source, m_headerSize, 0, nullptr, &contentCrc);
        if (m_error != STREAM_SUCCESS)
            return false;
    } else if (m_readBack) {
        contentCrc = m_crc.GetValue();
    }
    if (m_layout == 0) {
        CSource source(m_file);
        uint16_t crc16 = 0;
        m_error = ComputeChecksums(source, 0, 0, &crc16, nullptr);
        if (m_error != STREAM_SUCCESS)
            return false;
        m_trailer[0] = static_cast<uint8_t>(crc16);
        m_trailer[1] = static_cast<uint8_t>(crc16 >> 8);
        const int64_t end = m_file.GetLength();
        if (end < 0 || !m_file.Seek(uint64_t(end)) || !m_file.Write(m_trailer, 2)) {
            m_error = STREAM_SHORT_WRITE;
            return false;
        }
    }
    // Taken after the trailer is written, so that ReadsBack compares the length of the complete
    // file.
    const int64_t length = m_file.GetLength();
    Kestor::FileSystem::CSafeFileWriter::ReadBack readBack;
    if (m_readBack)
        readBack = [&](const wxString& written) { return ReadsBack(written, length, contentCrc); };
    if (!m_file.Commit(readBack)) {
        // A full disk or a removed folder: the target is left as it was.
        m_error = STREAM_ERROR;
        return false;
    }
    // The times are set on the file at its final path, after the commit. Close does not ask
    // whether that worked.
    if (m_meta && m_meta->GetDateTime() != CMetaData::NO_DATE) {
        const wxDateTime date(wxLongLong(m_meta->GetDateTime()));
        Kestor::FileSystem::SetFileTimes(m_path, &date, &date, &date);
    }
    return m_error == STREAM_SUCCESS;
}

// Answers 0 when length, header, trailer and content all match what was written, the system's
// error number when a read failed, and NOT_KEPT when the bytes differ. The cheap comparisons come
// before the pass over the whole content.
int CBINFileOutputStream::ReadsBack(const wxString& path, int64_t length, uint32_t contentCrc) const
{
    CBufferedFile file;
    if (!file.OpenReadBack(path))
        return file.GetSystemError() != 0 ? file.GetSystemError() : EIO;
    // A read that failed, not bytes that differ: the system's reason.
    const auto notAsWritten = [&] {
        return file.GetState() == CBufferedFile::READ_FAILED && file.GetSystemError() != 0
                   ? file.GetSystemError()
                   : Kestor::FileSystem::CSafeFileWriter::NOT_KEPT;
    };
    if (file.GetLength() != length || length < m_headerSize + m_header.GetTrailerSize())
        return notAsWritten();
    uint8_t bytes[SCBINHeader::SIZE_LAYOUT1] = {};
    const auto headerSize = static_cast<std::size_t>(m_headerSize);
    if (file.Seek(0) != 0 || file.Read(bytes, headerSize) != headerSize ||
        !std::equal(bytes, bytes + headerSize, m_header.bytes.begin()))
        return notAsWritten();
    if (m_layout == 0 && (file.Seek(length - 2) != length - 2 || file.Read(bytes, 2) != 2 ||
                          !std::equal(bytes, bytes + 2, m_trailer)))
        return notAsWritten();
    CFileSource source(file);
    uint32_t crc = 0;
    if (ComputeChecksums(source, m_headerSize, m_header.GetTrailerSize(), nullptr, &crc) != STREAM_SUCCESS ||
        crc != contentCrc)
        return notAsWritten();
    return 0;
}

// ---------------------------------------------------------------------------

uint32_t ConvertFileStream(CVeskFileInputStreamBase& stream, CMetaData* meta, IConvert& converter)
{
    // The result tells only whether the CVBP header inside could be read. Even when it could not,
    // the converter is still asked, and a converter that answers other than 0 leaves bank and
    // location as they are.
    uint32_t result = STREAM_SUCCESS;
    if (!meta)
        return result;
    const CTag tag = meta->GetTypeTag();
    // For these two tags in a CBIN container the bank of the CVBP header inside replaces the one
    // from the container's header, before the converter sees it.
    if (stream.GetStreamType() == 1 && (tag == CTag("vbp") || tag == CTag("vklt"))) {
        int32_t bank = 0;
        result = CBINFileInputStream::ReadVBPHeader(stream, bank);
        if (result == STREAM_SUCCESS)
            meta->SetBank(bank);
        if (meta->GetVersion() == -1) {
            int32_t version = 0;
            result = CBINFileInputStream::ReadVBPVersion(stream, version);
            if (result == STREAM_SUCCESS)
                meta->SetVersion(version);
        }
    }
    int32_t newBank = 0;
    int32_t newLocation = 0;
    if (converter.ConvertLocation(meta->GetTypeTag(), stream.GetStreamType(), meta->GetCategory(),
                                  meta->GetBank(), meta->GetLocation(), newBank, newLocation) == 0) {
        meta->SetBank(newBank);
        meta->SetLocation(newLocation);
    }
    return result;
}

// The caller owns the stream. It stays null when the probe fails, but a container that turns out
// damaged is handed over with its error set, so a result other than 0 does not mean that there is
// nothing to free.
uint32_t OpenFileStream(const wxString& path, Kestor::Stream::IInput*& stream, CMetaData* meta,
                        IConvert& converter, int lazy, int* systemError)
{
    stream = nullptr;
    if (systemError)
        *systemError = 0;
    // A read of the file that failed (its disk's) is a read failure, however
    // far it got: never a file without a container because its header did
    // not arrive, nor a header error or a checksum that does not match.
    const auto readFailed = [](CVeskFileInputStreamBase& file) {
        return file.IsOpen() && file.GetFile().GetState() == CBufferedFile::READ_FAILED;
    };
    // 1 is a CBIN container, 2 a CVBP file, and 0 a file without a container, which is opened as
    // it is.
    int kind = 0;
    {
        // The probe fills metadata of its own, so the caller's is untouched by it, and the block
        // closes the probe before the file is opened again.
        CMetaData probeMeta;
        CVeskFileInputStream probe(path, &probeMeta);
        if (probe.IsOpen() && probe.GetError() == STREAM_SUCCESS) {
            SCBINHeader header;
            const uint32_t read = SCBINHeader::Read(header, probe.GetFile());
            // The magic decides; a layout whose header is longer than the file
            // is refused by the CBIN stream itself.
            if (read == STREAM_SUCCESS || read == STREAM_VERSION_ERROR ||
                (read == STREAM_TOO_SMALL && header.HasMagic()))
                kind = 1;
            else if (CVBPFileInputStream::IsVBPStream(probe))
                kind = 2;
            if (readFailed(probe))
                probe.SetError(STREAM_READ_ERROR);
        }
        if (probe.GetError() != STREAM_SUCCESS) {
            if (systemError)
                *systemError = probe.GetFile().GetSystemError();
            return probe.GetError();
        }
    }
    CVeskFileInputStreamBase* opened = nullptr;
    if (kind == 1)
        opened = new CBINFileInputStream(path, meta, lazy);
    else if (kind == 2)
        opened = new CVBPFileInputStream(path, meta, lazy);
    else
        opened = new CVeskFileInputStream(path, meta);
    stream = opened;
    if (readFailed(*opened))
        opened->SetError(STREAM_READ_ERROR);
    // Reported on success too, where a caller may find 0.
    if (systemError)
        *systemError = opened->GetFile().GetSystemError();
    if (opened->GetError() != STREAM_SUCCESS)
        return opened->GetError();
    return ConvertFileStream(*opened, meta, converter);
}

namespace {

// The instrument file at path with its header read (its bytes are not):
// null when it is none, or is no CBIN file, the one container that records
// a checksum.
std::unique_ptr<CBINFileInputStream> OpenCBINHeader(const wxString& path, CMetaData& meta)
{
    if (!Kestor::FileSystem::FileExists(path))
        return nullptr;
    Kestor::Stream::IInput* raw = nullptr;
    // Opened lazily, so the payload is not checked here. Any error counts, including a CVBP header
    // inside the container that cannot be read.
    const uint32_t code = OpenFileStream(path, raw, &meta, IConvert::GetDefault(), 1);
    std::unique_ptr<Kestor::Stream::IInput> stream(raw);
    if (code != 0 || !dynamic_cast<CBINFileInputStream*>(raw))
        return nullptr;
    // The cast above has shown the type, so ownership can move to the narrower pointer.
    return std::unique_ptr<CBINFileInputStream>(static_cast<CBINFileInputStream*>(stream.release()));
}

} // namespace

uint32_t ReadFileCrc(const wxString& path, const StopRequest& stop)
{
    CMetaData meta;
    const std::unique_ptr<CBINFileInputStream> file = OpenCBINHeader(path, meta);
    // VerifyChecksum has to run before GetCRC, since for layout 0 only the check puts a CRC-32
    // into the metadata. A stop request gives NO_CRC, like a file that does not match.
    return file && file->VerifyChecksum(stop) ? meta.GetCRC() : CMetaData::NO_CRC;
}

uint32_t ReadRecordedCrc(const wxString& path)
{
    CMetaData meta;
    const std::unique_ptr<CBINFileInputStream> file = OpenCBINHeader(path, meta);
    // Answers the header's word without reading the payload, so it says what was recorded and not
    // whether the content still matches. Layout 0 has no such field.
    return file && file->GetHeader().GetLayout() == 1 ? file->GetHeader().GetCRC32() : CMetaData::NO_CRC;
}

} // namespace Kestor::FileStream
