/*
 * Reads and writes disk files through a C stream and presents them as instrument input streams.
 * CBufferedFile keeps the handle, the last system error and a state; the stream classes turn that
 * state and their own m_error into stream error codes. The base constructor opens the file, and
 * the plain-file class then fills the metadata from the path and the file's length. Suspend gives
 * the handle up, and Resume reopens the same path at the saved position.
 */
#include "kestor/filestream/file_streams.h"

#include "kestor/base/file_calls.h"
#include "kestor/base/file_system.h"
#include "kestor/base/safe_file_writer.h"

#include <wx/datetime.h>
#include <wx/filename.h>

#include <cerrno>

#include <sys/stat.h>

namespace Kestor::FileStream {

bool CBufferedFile::Open(const wxString& path, const char* mode)
{
    Close();
    m_state = GOOD;
    m_error = 0;
    m_lastRead = m_lastWrite = 0;
    const wxCharBuffer name = path.fn_str();
    if (name.length() == 0) {
        m_error = ENOENT;
        return false;
    }
    m_file = Kestor::FileSystem::FileCalls().OpenStream(name.data(), mode);
    if (!m_file) {
        m_error = errno;
        return false;
    }
    // A folder opens for reading on Linux but cannot be read.
    struct stat st {};
    const bool status = Kestor::FileSystem::FileCalls().Stat(m_file, &st) == 0;
    if (!status || S_ISDIR(st.st_mode)) {
        // The error is taken before fclose, which may change errno.
        m_error = status ? EISDIR : errno;
        std::fclose(m_file);
        m_file = nullptr;
    }
    return m_file != nullptr;
}

bool CBufferedFile::OpenReadBack(const wxString& path)
{
    Close();
    m_state = GOOD;
    m_error = 0;
    m_lastRead = m_lastWrite = 0;
    m_file = Kestor::FileSystem::OpenReadBack(path);
    if (!m_file)
        m_error = errno;
    return m_file != nullptr;
}

bool CBufferedFile::Close()
{
    if (!m_file)
        return true;
    // fclose flushes buffered bytes, so a failed write may first show here. The handle is invalid
    // afterwards even on failure, hence the unconditional reset.
    const bool ok = std::fclose(m_file) == 0;
    m_file = nullptr;
    return ok;
}

std::size_t CBufferedFile::Read(void* buffer, std::size_t count)
{
    m_lastRead = 0;
    if (!m_file || count == 0)
        return 0;
    m_lastRead = std::fread(buffer, 1, count, m_file);
    // A short count alone does not tell the end from a failure, so ferror decides. With 10 bytes
    // left, asking for 16 returns 10 and sets END_OF_FILE.
    if (m_lastRead < count && std::ferror(m_file)) {
        m_error = errno;
        m_state = READ_FAILED;
    } else if (m_lastRead < count) {
        m_state = END_OF_FILE;
    }
    return m_lastRead;
}

std::size_t CBufferedFile::Write(const void* buffer, std::size_t count)
{
    m_lastWrite = 0;
    if (!m_file || count == 0)
        return 0;
    m_lastWrite = std::fwrite(buffer, 1, count, m_file);
    if (m_lastWrite < count)
        m_state = WRITE_FAILED;
    return m_lastWrite;
}

int64_t CBufferedFile::Seek(int64_t position)
{
    if (!m_file || position < 0 || ::fseeko(m_file, static_cast<off_t>(position), SEEK_SET) != 0)
        return -1;
    // A seek lifts only the end-of-file state; READ_FAILED and WRITE_FAILED stay until the file is
    // opened again.
    if (m_state == END_OF_FILE)
        m_state = GOOD;
    std::clearerr(m_file);
    return position;
}

int64_t CBufferedFile::Tell() const
{
    return m_file ? static_cast<int64_t>(::ftello(m_file)) : -1;
}

int64_t CBufferedFile::GetLength() const
{
    if (!m_file)
        return -1;
    // Bytes still in the stream's buffer do not count in st_size until they are flushed.
    std::fflush(m_file);
    struct stat st {};
    if (Kestor::FileSystem::FileCalls().Stat(m_file, &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

wxString CopyPath(const wxString& path)
{
    // Builds the result from the raw characters instead of copy-constructing it from path.
    return wxString(path.wc_str());
}

// ---------------------------------------------------------------------------

CVeskFileInputStreamBase::CVeskFileInputStreamBase(const wxString& path, CMetaData* meta)
    : CVeskFileStreamBase(path), m_meta(meta)
{
    m_file.Open(path, "rb");
    m_error = STREAM_SUCCESS;
}

bool CVeskFileInputStreamBase::IsOk() const
{
    return m_file.IsGood() && m_error == STREAM_SUCCESS;
}

Kestor::Stream::IInput& CVeskFileInputStreamBase::Read(void* buffer, std::size_t count)
{
    m_file.Read(buffer, count);
    return *this;
}

uint32_t CVeskFileInputStreamBase::GetStreamError() const
{
    // An error set by the stream itself outranks the state of the file.
    if (m_error != STREAM_SUCCESS)
        return m_error;
    switch (m_file.GetState()) {
    case CBufferedFile::GOOD:
        return STREAM_SUCCESS;
    case CBufferedFile::END_OF_FILE:
        return STREAM_EOF_ERROR;
    case CBufferedFile::READ_FAILED:
        return STREAM_READ_ERROR;
    default:
        return STREAM_ERROR;
    }
}

uint32_t CVeskFileInputStreamBase::Suspend()
{
    if (!m_file.IsOpen())
        return STREAM_SUCCESS;
    // Taken before Close, because Tell answers -1 once the handle is gone.
    m_savedPosition = m_file.Tell();
    return m_file.Close() ? STREAM_SUCCESS : STREAM_CLOSE_ERROR;
}

uint32_t CVeskFileInputStreamBase::Resume()
{
    if (m_file.IsOpen())
        return STREAM_SUCCESS;
    // Open resets the state, so an end of file reached before Suspend is forgotten.
    if (!m_file.Open(m_path, "rb"))
        return STREAM_OPEN_ERROR;
    return m_file.Seek(m_savedPosition) == m_savedPosition ? STREAM_SUCCESS : STREAM_SEEK_ERROR;
}

void CVeskFileInputStreamBase::FillNameAndDate()
{
    if (!m_meta)
        return;
    m_meta->SetName(wxFileName(m_path).GetName());
    const wxDateTime date = Kestor::FileSystem::GetModificationTime(m_path);
    m_meta->SetDateTime(date.IsValid() ? date.GetValue().GetValue() : CMetaData::NO_DATE);
}

CVeskFileInputStream::CVeskFileInputStream(const wxString& path, CMetaData* meta)
    : CVeskFileInputStreamBase(path, meta)
{
    if (m_meta) {
        FillNameAndDate();
        m_meta->SetSize(static_cast<uint32_t>(GetLength()));
        m_meta->SetBank(-1);
        m_meta->SetLocation(-1);
        m_meta->SetCategory(-1);
        m_meta->SetVersion(0);
        // The tag comes from the extension without its dot, cut to four characters.
        m_meta->SetTypeTag(CTag(wxFileName(path).GetExt().Left(4)));
    }
    m_error = (!m_file.IsGood() || m_error != STREAM_SUCCESS) ? STREAM_NOT_USABLE : STREAM_SUCCESS;
}

} // namespace Kestor::FileStream
