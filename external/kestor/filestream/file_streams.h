// The common bases of every instrument file stream, the buffered file under
// them, and the stream of a file without a container.
#pragma once

#include "kestor/filestream/meta_data.h"
#include "kestor/filestream/stream.h"
#include "kestor/filestream/stream_errors.h"

#include <wx/string.h>

#include <cstdio>

namespace Kestor::FileStream {

// A binary file over stdio that keeps its state (good, end of file, read or
// write error) and the count of its last transfer. Never throws.
class CBufferedFile {
public:
    enum EState { GOOD, END_OF_FILE, READ_FAILED, WRITE_FAILED };

    CBufferedFile() = default;
    CBufferedFile(const wxString& path, const char* mode) { Open(path, mode); }
    ~CBufferedFile() { Close(); }
    CBufferedFile(const CBufferedFile&) = delete;
    CBufferedFile& operator=(const CBufferedFile&) = delete;

    bool Open(const wxString& path, const char* mode);
    // Opens the synced temporary file that a safe writer's read-back is
    // given, as read-backs read (Kestor::FileSystem::OpenReadBack).
    bool OpenReadBack(const wxString& path);
    bool IsOpen() const { return m_file != nullptr; }
    // True when the file closed without error (or was not open).
    bool Close();

    std::size_t Read(void* buffer, std::size_t count);
    std::size_t Write(const void* buffer, std::size_t count);
    std::size_t LastRead() const { return m_lastRead; }
    std::size_t LastWrite() const { return m_lastWrite; }
    // From the start of the file; the new position or -1. Clears end of file.
    int64_t Seek(int64_t position);
    int64_t Tell() const;
    int64_t GetLength() const;
    // A file that is not open is in READ_FAILED.
    EState GetState() const { return m_file ? m_state : READ_FAILED; }
    bool IsGood() const { return m_file && m_state == GOOD; }
    // The system's error number of the open or read that failed last; 0
    // when none did.
    int GetSystemError() const { return m_error; }

private:
    std::FILE* m_file = nullptr;
    EState m_state = GOOD;
    int m_error = 0;
    std::size_t m_lastRead = 0;
    std::size_t m_lastWrite = 0;
};

// A copy of a path; the librarian passes every path through it before opening a stream.
wxString CopyPath(const wxString& path);

class CVeskFileStreamBase {
public:
    explicit CVeskFileStreamBase(const wxString& path) : m_path(path) {}
    virtual ~CVeskFileStreamBase() = default;
    // 0 plain file, 1 CBIN container, 2 CVBP container.
    virtual int GetStreamType() const = 0;

    wxString GetPath() const { return m_path; }
    uint32_t GetError() const { return m_error; }
    void SetError(uint32_t code) { m_error = code; }

protected:
    wxString m_path;
    uint32_t m_error = STREAM_INTERNAL_ERROR;
};

class CVeskFileInputStreamBase : public Kestor::Stream::IInput, public CVeskFileStreamBase {
public:
    // Opens the file; a failure shows through IsOk and the derived constructor's code.
    // The record is not owned and must outlive the stream.
    CVeskFileInputStreamBase(const wxString& path, CMetaData* meta);

    bool IsOk() const override;
    IInput& Read(void* buffer, std::size_t count) override;
    std::size_t LastRead() const override { return m_file.LastRead(); }
    int64_t Seek(int64_t position) override { return m_file.Seek(position); }
    int64_t Tell() const override { return m_file.Tell(); }
    int64_t GetLength() const override { return m_file.GetLength(); }

    // The code, or when it is 0 what the file's state tells.
    uint32_t GetStreamError() const;
    // Closes the file, keeping the read position (no file handle stays open).
    uint32_t Suspend();
    // Opens it again at the kept position.
    uint32_t Resume();
    bool IsOpen() const { return m_file.IsOpen(); }

    CBufferedFile& GetFile() { return m_file; }
    CMetaData* GetMetaData() const { return m_meta; }

protected:
    // Name (file name without folder and extension) and date of the file.
    void FillNameAndDate();

    CBufferedFile m_file;
    int64_t m_savedPosition = 0;
    CMetaData* m_meta;
};

// A file without a container: bank, location and category -1, version 0, the
// type tag from the extension.
class CVeskFileInputStream : public CVeskFileInputStreamBase {
public:
    CVeskFileInputStream(const wxString& path, CMetaData* meta);
    int GetStreamType() const override { return 0; }
};

} // namespace Kestor::FileStream
