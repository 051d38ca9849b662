// Whether a library file is whole, learnt without holding up the GUI thread:
// the whole file is read on a worker thread of its own, and its bytes must
// hold the checksum its header records (a USB stick can keep a rewritten
// header over older bytes). A large library on a slow stick takes seconds;
// which library a file is, its header alone tells at once
// (Kestor::FileStream::ReadRecordedCrc).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "kestor/base/thread_pool.h"

namespace Kestor::Codec::Util {

class CLibraryCheck : private Kestor::Thread::IThreadHandler {
public:
    // On the GUI thread, once the file was read: whether its bytes hold the
    // checksum (and the header records it).
    using Answer = std::function<void(bool whole)>;

    CLibraryCheck() = default;
    // Stops a read still running and waits for it.
    ~CLibraryCheck() override;
    CLibraryCheck(const CLibraryCheck&) = delete;
    CLibraryCheck& operator=(const CLibraryCheck&) = delete;

    // Reads the file at the path whole on a worker thread; the answer comes
    // from the event loop. A check still running is stopped first and never
    // answers.
    void Start(const wxString& path, std::uint32_t crc, Answer answer);
    // Ends the read (at its next block) and waits for it: no answer comes.
    void Stop();
    bool IsRunning() const { return m_pool != nullptr; }

private:
    void OnThreadDone(int result, Kestor::Thread::CThreadBase* thread) override;
    void OnThreadsStopped() override {}

    std::unique_ptr<Kestor::Thread::CThreadHandler> m_pool;
    Answer m_answer;
};

} // namespace Kestor::Codec::Util
