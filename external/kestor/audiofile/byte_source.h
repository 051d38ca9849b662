// Random-access byte sources that the chunk parsers read from: an open file
// or a block of memory. A read never goes past the end of the source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <wx/string.h>

class wxFFile;

namespace Kestor::RIFF {

class IByteSource {
public:
    virtual ~IByteSource() = default;
    // Total length in bytes.
    virtual int64_t GetLength() const = 0;
    // Reads up to length bytes at an absolute position; returns the count read
    // (short at the end of the source, 0 for a position outside it).
    virtual size_t ReadAt(int64_t position, void* buffer, size_t length) = 0;
};

class CFileByteSource : public IByteSource {
public:
    // Opens the file with the C mode given ("rb"); IsOpen tells whether that worked.
    CFileByteSource(const wxString& path, const char* mode);
    ~CFileByteSource() override;

    bool IsOpen() const;
    // The C library's text of the error that made the open fail.
    const wxString& GetOpenError() const { return m_openError; }

    int64_t GetLength() const override { return m_length; }
    size_t ReadAt(int64_t position, void* buffer, size_t length) override;

private:
    std::unique_ptr<wxFFile> m_file;
    int64_t m_length = 0;
    wxString m_openError;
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
