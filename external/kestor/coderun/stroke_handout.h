// The strokes of a multi-threaded codec run handed out to a few long-lived
// workers, one per thread of the run: a worker takes the next stroke as soon
// as it is free, so no thread is made and no event of the GUI thread is
// waited for between two strokes.
#pragma once

#include "kestor/base/thread_pool.h"

#include <wx/thread.h>

#include <algorithm>
#include <atomic>
#include <cstddef>

namespace Kestor::Codec::Util {

class CStrokeHandout {
public:
    // A new run of `count` strokes; before any worker starts.
    void Reset(std::size_t count)
    {
        m_count = count;
        m_next.store(0, std::memory_order_relaxed);
    }
    // The index of the next stroke (in the order the run lists them); false
    // once every stroke has been taken. Any thread.
    bool Take(std::size_t& index)
    {
        index = m_next.fetch_add(1, std::memory_order_relaxed);
        return index < m_count;
    }

    // Workers of a run of `strokes` on `threads` threads (0: one per
    // processor, as the worker pool counts them).
    static int WorkerCount(int threads, std::size_t strokes)
    {
        if (threads <= 0)
            threads = std::max(1, wxThread::GetCPUCount());
        return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::min(threads, Kestor::Thread::CThreadHandler::MAX_THREADS)), strokes));
    }

private:
    std::size_t m_count = 0;
    std::atomic<std::size_t> m_next{0};
};

} // namespace Kestor::Codec::Util
