// A blocking parallel loop for short work the calling thread waits for (a
// file read in pieces): job(i) for every i in [0, count), on up to `threads`
// threads of which the caller is one. Jobs share nothing but what they are
// given; the call returns once every job has ended. Long work that must not
// block its caller belongs on the worker pool (thread_pool.h) instead.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace Kestor::Thread {

template <class F> void ParallelFor(std::size_t count, int threads, F&& job)
{
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;)
            job(i);
    };
    std::vector<std::thread> helpers;
    const std::size_t extra = threads > 1 ? std::min<std::size_t>(static_cast<std::size_t>(threads), count) - 1 : 0;
    for (std::size_t t = 0; t < extra; ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers)
        helper.join();
}

} // namespace Kestor::Thread
