#include "kestor/coderun/library_check.h"

#include "kestor/filestream/container_streams.h"

namespace Kestor::Codec::Util {

namespace {

// The read on the worker: 0 when the file is whole, 1 when it is not.
class CReadLibrary final : public Kestor::Thread::CThreadBase {
public:
    // The path is copied whole: the toolkit's strings share their buffers.
    CReadLibrary(const wxString& path, std::uint32_t crc) : m_path(path.wc_str()), m_crc(crc) {}
    int Run() override
    {
        const std::uint32_t crc =
            Kestor::FileStream::ReadFileCrc(m_path, [this] { return IsStopRequested(); });
        return crc == m_crc && crc != Kestor::FileStream::CMetaData::NO_CRC ? 0 : 1;
    }

private:
    const wxString m_path;
    const std::uint32_t m_crc;
};

} // namespace

CLibraryCheck::~CLibraryCheck()
{
    Stop();
}

void CLibraryCheck::Start(const wxString& path, std::uint32_t crc, Answer answer)
{
    Stop();
    m_pool = std::make_unique<Kestor::Thread::CThreadHandler>(
        1, static_cast<Kestor::Thread::IThreadHandler*>(this));
    m_answer = std::move(answer);
    if (m_pool->Start(new CReadLibrary(path, crc)) != 0) {
        // No thread to read on: nothing is known, and nothing is answered.
        Stop();
    }
}

void CLibraryCheck::Stop()
{
    // The pool asks the read to stop, joins it and drops its report.
    m_pool.reset();
    m_answer = nullptr;
}

void CLibraryCheck::OnThreadDone(int result, Kestor::Thread::CThreadBase*)
{
    Answer answer = std::move(m_answer);
    // The pool is deleted from its own report, as it allows.
    m_pool.reset();
    if (answer)
        answer(result == 0);
}

} // namespace Kestor::Codec::Util
