#include "kestor/audiofile/byte_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace Kestor::RIFF {

CFileByteSource::CFileByteSource(const wxString& path, const char* mode)
{
    // The C library's file, not the toolkit's: renders read recordings on
    // worker threads, and opening a file touches no shared toolkit state
    // (logging, per-thread records). Callers test IsOpen and report failures
    // their own way.
    errno = 0;
    std::FILE* file = std::fopen(path.fn_str(), mode);
    if (!file) {
        m_openError = wxString::FromUTF8(std::strerror(errno));
        return;
    }
    m_file.reset(file);
    // A file only read goes through the block below, in large reads of the
    // sizes asked: the C library's own small buffer would only split them.
    if (mode[0] == 'r' && !std::strchr(mode, '+'))
        std::setvbuf(file, nullptr, _IONBF, 0);
    struct stat st {};
    m_length = ::fstat(::fileno(file), &st) == 0 && st.st_size > 0 ? static_cast<int64_t>(st.st_size) : 0;
}

CFileByteSource::~CFileByteSource() = default;

void CFileByteSource::SClose::operator()(std::FILE* file) const
{
    std::fclose(file);
}

int CFileByteSource::GetDescriptor() const
{
    return m_file ? ::fileno(m_file.get()) : -1;
}

bool CFileByteSource::IsOpen() const
{
    return m_file != nullptr;
}

bool CFileByteSource::MoveTo(int64_t position)
{
    if (position == m_position)
        return true;
    if (::fseeko(m_file.get(), static_cast<off_t>(position), SEEK_SET) != 0) {
        m_position = -1;
        return false;
    }
    m_position = position;
    return true;
}

namespace {
constexpr size_t kFirstBlock = 8 * 1024;
constexpr size_t kLargestBlock = 1024 * 1024;
} // namespace

size_t CFileByteSource::ReadAt(int64_t position, void* buffer, size_t length)
{
    if (!IsOpen() || position < 0 || position >= m_length || length == 0)
        return 0;
    const int64_t available = m_length - position;
    if (static_cast<uint64_t>(length) > static_cast<uint64_t>(available))
        length = static_cast<size_t>(available);
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < length) {
        const int64_t at = position + static_cast<int64_t>(done);
        const size_t wanted = length - done;
        if (at >= m_blockStart && at < m_blockStart + static_cast<int64_t>(m_blockLength)) {
            const size_t offset = static_cast<size_t>(at - m_blockStart);
            const size_t n = std::min(wanted, m_blockLength - offset);
            std::memcpy(out + done, m_block.data() + offset, n);
            done += n;
            continue;
        }
        if (wanted >= kLargestBlock) {
            // Large enough to go to the file at once; a read that goes on
            // from its end takes the largest block.
            const size_t n = ReadFile(at, out + done, wanted);
            m_blockSize = kLargestBlock;
            m_blockEnd = n == wanted ? at + static_cast<int64_t>(n) : -1;
            done += n;
            break;
        }
        m_blockSize = at == m_blockEnd ? std::min(2 * m_blockSize, kLargestBlock) : kFirstBlock;
        const auto size =
            static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(m_blockSize), m_length - at));
        if (m_block.size() < size)
            m_block.resize(size);
        m_blockStart = at;
        m_blockLength = ReadFile(at, m_block.data(), size);
        m_blockEnd = m_blockLength == size ? at + static_cast<int64_t>(size) : -1;
        if (m_blockLength == 0)
            break;
    }
    // A block read ahead may end early with the caller's bytes all there:
    // only a read that the caller gets short of is a failure.
    if (done < length)
        m_readError = m_shortRead;
    return done;
}

size_t CFileByteSource::ReadFile(int64_t position, void* buffer, size_t length)
{
    // The C library needs a positioning call between a write and a read.
    if (m_lastWasWrite)
        m_position = -1;
    m_lastWasWrite = false;
    if (!MoveTo(position)) {
        m_shortRead = wxString::FromUTF8(std::strerror(errno));
        return 0;
    }
    errno = 0;
    const size_t n = std::fread(buffer, 1, length, m_file.get());
    m_position = n == length ? position + static_cast<int64_t>(n) : -1;
    // Reads stay inside the size the system gave at the open: a read that
    // ends early is a failure of the file or of its file system (a file
    // system through FUSE may report a size whose bytes it cannot give).
    if (n < length) {
        if (std::ferror(m_file.get()) && errno != 0)
            m_shortRead = wxString::FromUTF8(std::strerror(errno));
        else
            m_shortRead = wxString::Format("only %lld of its %lld bytes could be read",
                                           static_cast<long long>(position) + static_cast<long long>(n),
                                           static_cast<long long>(m_length));
        std::clearerr(m_file.get());
    }
    return n;
}

size_t CFileByteSource::WriteAt(int64_t position, const void* buffer, size_t length)
{
    if (!IsOpen() || position < 0 || position > m_length || length == 0)
        return 0;
    m_blockLength = 0;
    m_blockEnd = -1;
    if (!m_lastWasWrite)
        m_position = -1;
    m_lastWasWrite = true;
    if (!MoveTo(position))
        return 0;
    const size_t n = std::fwrite(buffer, 1, length, m_file.get());
    // After a short write the file position is not known.
    m_position = n == length ? position + static_cast<int64_t>(n) : -1;
    if (position + static_cast<int64_t>(n) > m_length)
        m_length = position + static_cast<int64_t>(n);
    return n;
}

bool CFileByteSource::Flush()
{
    // A write the system refused while the library emptied its buffer (a
    // full disk) shows only in the file's error state.
    return IsOpen() && std::fflush(m_file.get()) == 0 && !std::ferror(m_file.get());
}

size_t CMemoryByteSource::ReadAt(int64_t position, void* buffer, size_t length)
{
    if (position < 0 || static_cast<uint64_t>(position) >= m_size || length == 0)
        return 0;
    const size_t available = m_size - static_cast<size_t>(position);
    if (length > available)
        length = available;
    std::memcpy(buffer, m_data + position, length);
    return length;
}

} // namespace Kestor::RIFF
