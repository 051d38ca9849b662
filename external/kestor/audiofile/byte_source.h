// Random-access byte sources that the chunk parsers read from: an open file
// or a block of memory. A read never goes past the end of the source. A file
// opened for writing also takes writes; memory is read only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include <wx/string.h>


namespace Kestor::RIFF {

class IByteSource {
public:
    virtual ~IByteSource() = default;
    // Total length in bytes.
    virtual int64_t GetLength() const = 0;
    // Reads up to length bytes at an absolute position; returns the count read
    // (short at the end of the source, 0 for a position outside it).
    virtual size_t ReadAt(int64_t position, void* buffer, size_t length) = 0;
    // Writes length bytes at an absolute position (at most at the end, which
    // appends); returns the count written. Read-only sources write nothing.
    virtual size_t WriteAt(int64_t position, const void* buffer, size_t length) { return 0; }
    // Hands buffered writes to the system, so another reader of the file sees
    // them. True when nothing failed.
    virtual bool Flush() { return true; }
    // The system's descriptor of the open file (to ask the system about the
    // file read: fstat); -1 for a source that is no file.
    virtual int GetDescriptor() const { return -1; }
    // Why the last read inside the source gave fewer bytes than asked for
    // (the system's reason, or that the file holds fewer bytes than its size
    // says); empty while every read got all it asked for.
    virtual wxString GetReadError() const { return wxString(); }
};

class CFileByteSource : public IByteSource {
public:
    // Opens the file with the C mode given ("rb" to read, "wb" to create,
    // "r+b" to change); IsOpen tells whether that worked.
    CFileByteSource(const wxString& path, const char* mode);
    ~CFileByteSource() override;

    bool IsOpen() const;
    // The C library's text of the error that made the open fail.
    const wxString& GetOpenError() const { return m_openError; }

    int64_t GetLength() const override { return m_length; }
    size_t ReadAt(int64_t position, void* buffer, size_t length) override;
    size_t WriteAt(int64_t position, const void* buffer, size_t length) override;
    bool Flush() override;
    int GetDescriptor() const override;
    wxString GetReadError() const override { return m_readError; }

private:
    // Moves the file position unless it is there already: sequential reads
    // then keep the C library's buffer.
    bool MoveTo(int64_t position);
    // Reads from the file itself (through the C library) at a position.
    size_t ReadFile(int64_t position, void* buffer, size_t length);

    struct SClose {
        void operator()(std::FILE* file) const;
    };
    std::unique_ptr<std::FILE, SClose> m_file;
    int64_t m_length = 0;
    int64_t m_position = -1; // -1: unknown, seek before the next access
    bool m_lastWasWrite = false;
    wxString m_openError;
    wxString m_readError; // why the last read the caller got short of ended
    wxString m_shortRead; // why the last read from the file ended early
    // Reads smaller than a megabyte are served from a block read ahead of
    // them: 8 KB at first, twice as much each time a read goes on where
    // the last block ended, up to a megabyte, so that a file read through
    // in small pieces costs one system call per megabyte, while a reader
    // that only looks at a header reads little. Writes drop the block.
    std::vector<uint8_t> m_block;
    int64_t m_blockStart = 0;
    size_t m_blockLength = 0; // bytes of the file the block holds
    size_t m_blockSize = 0;   // the size the last block was read at
    int64_t m_blockEnd = -1;  // where the last read from the file ended (-1: none)
};

class CMemoryByteSource : public IByteSource {
public:
    CMemoryByteSource(const void* data, size_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(size)
    {
    }

    int64_t GetLength() const override { return static_cast<int64_t>(m_size); }
    size_t ReadAt(int64_t position, void* buffer, size_t length) override;

private:
    const uint8_t* m_data;
    size_t m_size;
};

} // namespace Kestor::RIFF
