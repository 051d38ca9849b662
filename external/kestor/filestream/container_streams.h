// The CBIN container (a header with type tag, bank, location, category,
// version and a checksum around any payload; read in both layouts, written in
// the 44-byte one) and the instrument's CVBP header (read only), and the
// opener that recognises a file's container.
#pragma once

#include "kestor/base/safe_file_writer.h"
#include "kestor/filestream/file_convert.h"
#include "kestor/filestream/file_streams.h"
#include "protocol/crc.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Kestor::FileStream {

// The 44 header bytes of a CBIN file (little-endian) and the result of the
// last read or write of them.
struct SCBINHeader {
    static constexpr int64_t MIN_FILE_SIZE = 26;
    static constexpr int SIZE_LAYOUT0 = 24;
    static constexpr int SIZE_LAYOUT1 = 44;

    std::array<uint8_t, 44> bytes{};
    uint32_t status = 0;

    uint32_t GetLayout() const { return Get32(4); }
    bool HasMagic() const;
    CTag GetTag() const;
    uint16_t GetBank() const { return static_cast<uint16_t>(bytes[12] | (bytes[13] << 8)); }
    int16_t GetLocation() const { return static_cast<int16_t>(GetBank16(14)); }
    int32_t GetCategory() const { return static_cast<int32_t>(Get32(16)); }
    int32_t GetVersion() const { return static_cast<int32_t>(Get32(20)); }
    uint32_t GetCRC32() const { return Get32(24); }
    int GetHeaderSize() const { return GetLayout() == 1 ? SIZE_LAYOUT1 : SIZE_LAYOUT0; }
    int GetTrailerSize() const { return GetLayout() == 0 ? 2 : 0; }

    // Fills every field (magic, zero bytes 28 to 43 included); the CRC-32 only in layout 1.
    void Set(uint32_t layout, const CTag& tag, int32_t bank, int32_t location, int32_t category,
             int32_t version, uint32_t crc32);

    // 17 shorter than 26 bytes (or a layout-1 header longer than the file),
    // 7 wrong magic, 8 layout above 1, 11 a short read, else 0. Kept in status.
    static uint32_t Read(SCBINHeader& header, CBufferedFile& file);

    uint32_t Get32(int offset) const
    {
        return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 |
               uint32_t(bytes[offset + 2]) << 16 | uint32_t(bytes[offset + 3]) << 24;
    }
    uint16_t GetBank16(int offset) const
    {
        return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
    }
};

// Where the checksum loops read from: the file being read, or the new file being written.
class IChecksumSource {
public:
    virtual ~IChecksumSource() = default;
    virtual int64_t Length() const = 0;
    virtual int64_t Position() const = 0;
    virtual bool SeekTo(int64_t position) = 0;
    virtual std::size_t ReadSome(void* buffer, std::size_t count) = 0;
};

// Asked between the blocks of a long read whether to stop it (empty: never).
using StopRequest = std::function<bool()>;

// CRC-16 of the first length - tail bytes and CRC-32 of those from skip on,
// in blocks of 512 KiB; the position is kept. 0, or 11 on a short read or
// when stop asked for the end before the last block.
uint32_t ComputeChecksums(IChecksumSource& source, int64_t skip, int64_t tail, uint16_t* crc16,
                          uint32_t* crc32, const StopRequest& stop = {});

class CBINFileInputStream : public CVeskFileInputStreamBase, public CMetaData::ILazyCRC {
public:
    // lazy 0: the checksum is verified now; else on the record's first CRC request.
    CBINFileInputStream(const wxString& path, CMetaData* meta, int lazy);
    ~CBINFileInputStream() override;

    int GetStreamType() const override { return 1; }
    IInput& Read(void* buffer, std::size_t count) override;
    // Payload positions: 0 is the first payload byte; the payload's end is refused.
    int64_t Seek(int64_t position) override;
    int64_t Tell() const override;
    int64_t GetLength() const override;

    // Reads the whole file: whether its bytes hold its checksum. A read that
    // stop ended says no (a later call reads again).
    bool VerifyChecksum(const StopRequest& stop = {});
    // The whole payload (count must be its length) into buffer, the checksum
    // verified on the way in one pass over the file; false on a short read or
    // a checksum that does not match (the state then says which). A layout-1
    // payload is read in pieces on up to `threads` threads, each piece's
    // CRC-32 taken while it is in the cache and the pieces' CRCs joined.
    bool ReadPayload(uint8_t* buffer, std::size_t count, int threads = 1);
    // The same read done piece by piece by the caller (on threads of its
    // own, overlapping other work): only a layout-1 payload whose checksum
    // is not verified yet is read this way.
    bool ReadsInPieces() const
    {
        return m_file.IsOpen() && m_header.GetLayout() == 1 && m_checksumState == 0;
    }
    // Payload bytes [from, to) into buffer + from through a handle of their
    // own, and their CRC-32 taken while they are in the cache; false on a
    // short read. Several threads at once.
    bool ReadPayloadPiece(uint8_t* buffer, std::size_t from, std::size_t to, uint32_t& crc) const;
    // Once every piece of the payload was read: the pieces' CRC-32s (with
    // their lengths, in payload order) joined and checked against the
    // header's; the state says so afterwards.
    bool VerifyPieces(const std::vector<std::pair<uint32_t, std::size_t>>& pieces);
    int32_t ComputeCRC(uint32_t& crc) override;
    const SCBINHeader& GetHeader() const { return m_header; }

    // Static looks into a CVBP file through any stream whose data begins with it.
    // 0 and the bank (block byte 2); 7 no CVBP tag, 8 a version outside its window.
    static uint32_t ReadVBPHeader(Kestor::Stream::IInput& stream, int32_t& bank);
    // 0 and the version (major x 10 + minor) x 10; the same failures, and 8 for
    // a header version without a major number.
    static uint32_t ReadVBPVersion(Kestor::Stream::IInput& stream, int32_t& version);

private:
    bool VerifyLayout1(const StopRequest& stop);
    bool VerifyLayout0(const StopRequest& stop);

    int m_checksumState = 0; // 0 not verified, 1 verified, 2 failed
    std::string m_localPath; // the path in the file system's encoding, for the piece readers
    SCBINHeader m_header;
    int64_t m_length = 0;
    int64_t m_position = 0;
    uint32_t m_payloadCRC = CMetaData::NO_CRC;
};

class CVBPFileInputStream : public CVeskFileInputStreamBase {
public:
    static constexpr int HEADER_SIZE = 22;
    static constexpr int BLOCK_SIZE = 103;

    CVBPFileInputStream(const wxString& path, CMetaData* meta, int lazy);
    int GetStreamType() const override { return 2; }

    // The stream's data begins with a CVBP header of an accepted version (position kept).
    static bool IsVBPStream(Kestor::Stream::IInput& stream);
    static bool IsHeaderVersion(uint32_t version);
    static bool IsBlockVersion(uint32_t version);

private:
    uint32_t ReadHeader();

    int64_t m_length = 0;
};

// Writes a CBIN file. The new content goes to a temporary file beside the
// target, which Close completes (header, trailer) and renames over the
// target; deleting the stream without a successful Close leaves the target as
// it was and removes the temporary file.
class CBINFileOutputStream : public Kestor::Stream::IOutput, public CVeskFileStreamBase {
public:
    // layout 1 when the flag is 1 (the system passes 1), else layout 0.
    CBINFileOutputStream(const wxString& path, CMetaData* meta, int layout);
    ~CBINFileOutputStream() override = default;

    int GetStreamType() const override { return 1; }
    bool IsOk() const override;
    IOutput& Write(const void* buffer, std::size_t count) override;
    // Write of bytes whose CRC-32 the caller knows (taken on another thread).
    IOutput& Write(const void* buffer, std::size_t count, uint32_t crc32);
    std::size_t LastWrite() const override { return m_lastWrite; }
    int64_t Seek(int64_t position) override;
    int64_t Tell() const override;
    // The whole file, header included.
    int64_t GetLength() const override;
    bool Close() override;
    // The system's reason of the first step on the disk that failed.
    int GetSystemError() const override { return m_file.GetError(); }
    // Starts putting the bytes written so far on the disk (see CSafeFileWriter).
    void StartWriteBack() { m_file.StartWriteBack(); }

    uint32_t WriteHeader();

    // Close then reads the file back from the disk before it takes its
    // name: a file whose length, header, trailer or content's checksum (the
    // one taken as the bytes were written) differs from what was written
    // fails, and GetSystemError tells CSafeFileWriter::NOT_KEPT; one that
    // cannot be opened or read, the system's reason.
    void ReadBackOnClose() { m_readBack = true; }

private:
    class CSource;
    // Whether the file at path holds the header, the content of that
    // checksum, and the trailer written, in that length, as a safe writer's
    // read-back answers.
    int ReadsBack(const wxString& path, int64_t length, uint32_t contentCrc) const;
    // Keeps the payload's CRC-32 up to date with a write about to happen at the position.
    // known: the bytes' CRC-32 when the caller has it.
    void FollowWrite(const uint8_t* bytes, std::size_t count, const uint32_t* known = nullptr);

    Kestor::FileSystem::CSafeFileWriter m_file;
    // The CRC-32 of payload bytes [0, m_crcEnd), taken while they are written;
    // a write it cannot follow stops it and Close reads the file instead.
    Druvo::CRC::CCRC32X m_crc;
    int64_t m_crcEnd = 0;
    bool m_crcRunning = true;
    SCBINHeader m_header;
    int m_layout;
    int m_headerSize;
    CMetaData* m_meta;
    std::size_t m_lastWrite = 0;
    bool m_readBack = false;
    uint8_t m_trailer[2] = {};
};

// Opens a file as the stream of its container (the caller deletes `stream`,
// which is set whenever one was made, also with a code other than 0).
// systemError (when given) holds the system's error number of the open or
// read that failed, 0 when none did. A read that failed on the way (the
// look at its container, its header, its checksum) answers 11, and the
// stream made then says so too: never a file without a container, a
// header error or a checksum that does not match.
uint32_t OpenFileStream(const wxString& path, Kestor::Stream::IInput*& stream, CMetaData* meta,
                        IConvert& converter, int lazy, int* systemError = nullptr);
// The checksum the header of the instrument file at path records, once the
// whole file was read and its bytes hold it; NO_CRC when they do not, when
// the file cannot be read as an instrument file, or when stop ended the
// read. A large library on a slow USB stick takes seconds.
uint32_t ReadFileCrc(const wxString& path, const StopRequest& stop = {});
// The checksum the header of the instrument file at path records, from the
// header alone: which library the file is, not that its bytes still hold
// it. NO_CRC when the file cannot be read as an instrument file or its
// header records no checksum (the 24-byte layout).
uint32_t ReadRecordedCrc(const wxString& path);
// The CVBP look into a CBIN payload and the converter, for a stream already open.
uint32_t ConvertFileStream(CVeskFileInputStreamBase& stream, CMetaData* meta, IConvert& converter);

} // namespace Kestor::FileStream
