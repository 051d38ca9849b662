// Memory for the codec's large blocks: a stroke's samples, its coded bytes, a
// library file held whole. Faulting fresh pages in costs more than filling
// them (on some machines far more), and a run whose threads map and unmap
// memory make each other wait, so large blocks that are freed are kept for
// reuse, up to a limit, and handed out again to the next stroke or the next
// run; a large block that has to be made afresh is laid out so that the
// system can back it with huge pages where it offers them. Blocks below
// LARGE_BLOCK are ordinary heap memory.
#pragma once

#include <cstddef>
#include <memory>

namespace Kestor::Codec {

struct SBlockRelease {
    void operator()(void* block) const noexcept;
};

// A block of memory; its content is not cleared when it is taken.
template <class T> using TBlock = std::unique_ptr<T[], SBlockRelease>;

namespace BlockMemory {

constexpr std::size_t LARGE_BLOCK = std::size_t(256) << 10;
// Freed large blocks kept for reuse at most (the most recently freed stay):
// a sixteenth of the machine's memory, at least 64 MiB and at most 1 GiB,
// enough for the blocks of a whole encode or decode run.
std::size_t KeepLimit();

// A block of `bytes` bytes, aligned for any element type; SBlockRelease
// gives it back. Any thread; throws std::bad_alloc.
void* Take(std::size_t bytes);

struct SFigures {
    std::size_t inUse = 0; // bytes of large blocks handed out and not yet released
    std::size_t kept = 0;  // bytes of freed large blocks kept for reuse
    std::size_t peak = 0;  // the most bytes in use since the last ResetPeak
};
SFigures GetFigures();
// The peak starts again from the bytes in use now (a benchmark's memory figures).
void ResetPeak();
// Gives every kept block back to the system.
void ReleaseKept();

} // namespace BlockMemory

// A block for `count` elements of T.
template <class T> TBlock<T> TakeBlock(std::size_t count)
{
    return TBlock<T>(static_cast<T*>(BlockMemory::Take(count * sizeof(T))));
}

} // namespace Kestor::Codec
