#include "kestor/codec/block_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTOR_BLOCKS_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(KESTOR_BLOCKS_ASAN)
#define KESTOR_BLOCKS_ASAN 1
#endif
#ifdef KESTOR_BLOCKS_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace Kestor::Codec {

namespace {

constexpr std::size_t HEADER = 64; // keeps the block aligned for any element type
constexpr std::size_t HUGE_PAGE = std::size_t(2) << 20;
constexpr std::uint32_t MAPPED = 0x4D415050;

// In front of every block.
struct SHeader {
    void* base;         // the mapping (mapped) or the heap allocation
    std::size_t length; // of the mapping
    std::size_t handed; // bytes handed out
    std::uint32_t kind; // MAPPED or 0
};
static_assert(sizeof(SHeader) <= HEADER);

SHeader* HeaderOf(void* block)
{
    return reinterpret_cast<SHeader*>(static_cast<char*>(block) - HEADER);
}

void* BlockOf(SHeader* header)
{
    return reinterpret_cast<char*>(header) + HEADER;
}

// The part of a mapping a block may use is marked usable for the address
// sanitizer, the rest (and a kept block) unusable, so that it still catches
// reads and writes past a block or after its release.
void MarkHanded([[maybe_unused]] SHeader* header)
{
#ifdef KESTOR_BLOCKS_ASAN
    char* block = static_cast<char*>(BlockOf(header));
    char* end = static_cast<char*>(header->base) + header->length;
    ASAN_UNPOISON_MEMORY_REGION(block, header->handed);
    ASAN_POISON_MEMORY_REGION(block + header->handed, static_cast<std::size_t>(end - block) - header->handed);
#endif
}

void MarkKept([[maybe_unused]] SHeader* header)
{
#ifdef KESTOR_BLOCKS_ASAN
    char* block = static_cast<char*>(BlockOf(header));
    ASAN_POISON_MEMORY_REGION(block, header->length - HEADER);
#endif
}

std::size_t RoundUp(std::size_t value, std::size_t step)
{
    return (value + step - 1) / step * step;
}

// A fresh mapping for a block of `bytes`; one of a huge page or more starts
// on a huge-page boundary and asks for huge pages.
SHeader* Map(std::size_t bytes)
{
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t length = RoundUp(HEADER + bytes, page);
    const bool huge = length >= HUGE_PAGE;
    const std::size_t asked = huge ? length + HUGE_PAGE : length;
    void* mapped = ::mmap(nullptr, asked, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    char* base = static_cast<char*>(mapped);
    if (huge) {
        char* aligned = reinterpret_cast<char*>(RoundUp(reinterpret_cast<std::uintptr_t>(base), HUGE_PAGE));
        if (aligned > base)
            ::munmap(base, static_cast<std::size_t>(aligned - base));
        const std::size_t tail = static_cast<std::size_t>(base + asked - (aligned + length));
        if (tail > 0)
            ::munmap(aligned + length, tail);
        base = aligned;
        // Only a hint: where the system has no huge pages to give, ordinary ones serve.
        ::madvise(base, length, MADV_HUGEPAGE);
    }
    auto* header = reinterpret_cast<SHeader*>(base);
    header->base = base;
    header->length = length;
    header->kind = MAPPED;
    return header;
}

void Unmap(SHeader* header)
{
#ifdef KESTOR_BLOCKS_ASAN
    ASAN_UNPOISON_MEMORY_REGION(header->base, header->length);
#endif
    ::munmap(header->base, header->length);
}

class CKeep {
public:
    // A kept block that fits `bytes` without wasting much of it, or null.
    SHeader* Take(std::size_t bytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::size_t best = m_blocks.size();
        for (std::size_t i = 0; i < m_blocks.size(); ++i) {
            const std::size_t usable = m_blocks[i]->length - HEADER;
            if (usable >= bytes && usable <= 2 * bytes + HUGE_PAGE &&
                (best == m_blocks.size() || usable < m_blocks[best]->length - HEADER))
                best = i;
        }
        SHeader* header = nullptr;
        if (best < m_blocks.size()) {
            header = m_blocks[best];
            m_blocks.erase(m_blocks.begin() + static_cast<std::ptrdiff_t>(best));
            m_kept -= header->length;
        }
        m_inUse += bytes;
        m_peak = std::max(m_peak, m_inUse);
        return header;
    }

    // Keeps the block, dropping the longest-kept ones beyond the limit.
    void Give(SHeader* header)
    {
        std::vector<SHeader*> dropped;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_inUse -= header->handed;
            if (header->length > BlockMemory::KeepLimit()) {
                dropped.push_back(header);
            } else {
                MarkKept(header);
                m_blocks.push_back(header);
                m_kept += header->length;
                std::size_t drop = 0;
                while (m_kept > BlockMemory::KeepLimit()) {
                    m_kept -= m_blocks[drop]->length;
                    dropped.push_back(m_blocks[drop++]);
                }
                m_blocks.erase(m_blocks.begin(), m_blocks.begin() + static_cast<std::ptrdiff_t>(drop));
            }
        }
        // Unmapping waits for every thread of the process: outside the lock.
        for (SHeader* d : dropped)
            Unmap(d);
    }

    void Cancel(std::size_t bytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_inUse -= bytes;
    }

    BlockMemory::SFigures Figures()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return {m_inUse, m_kept, m_peak};
    }

    void ResetPeak()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_peak = m_inUse;
    }

    void ReleaseAll()
    {
        std::vector<SHeader*> dropped;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            dropped.swap(m_blocks);
            m_kept = 0;
        }
        for (SHeader* d : dropped)
            Unmap(d);
    }

private:
    std::mutex m_mutex;
    std::vector<SHeader*> m_blocks; // the longest kept first
    std::size_t m_kept = 0;
    std::size_t m_inUse = 0;
    std::size_t m_peak = 0;
};

// Never destroyed: blocks may be released by objects that outlive every static.
CKeep& Keep()
{
    static CKeep* keep = new CKeep;
    return *keep;
}

} // namespace

namespace BlockMemory {

std::size_t KeepLimit()
{
    static const std::size_t limit = [] {
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        const long page = ::sysconf(_SC_PAGESIZE);
        const std::size_t memory = pages > 0 && page > 0 ? std::size_t(pages) * std::size_t(page) : 0;
        return std::clamp<std::size_t>(memory / 16, std::size_t(64) << 20, std::size_t(1) << 30);
    }();
    return limit;
}

void* Take(std::size_t bytes)
{
    if (bytes < LARGE_BLOCK) {
        auto* header = static_cast<SHeader*>(::operator new(HEADER + bytes));
        header->base = header;
        header->length = HEADER + bytes;
        header->handed = bytes;
        header->kind = 0;
        return BlockOf(header);
    }
    SHeader* header = Keep().Take(bytes);
    if (!header) {
        try {
            header = Map(bytes);
        } catch (...) {
            Keep().Cancel(bytes);
            throw;
        }
    }
    header->handed = bytes;
    MarkHanded(header);
    return BlockOf(header);
}

SFigures GetFigures()
{
    return Keep().Figures();
}

void ResetPeak()
{
    Keep().ResetPeak();
}

void ReleaseKept()
{
    Keep().ReleaseAll();
}

} // namespace BlockMemory

void SBlockRelease::operator()(void* block) const noexcept
{
    if (!block)
        return;
    SHeader* header = HeaderOf(block);
    if (header->kind != MAPPED) {
        ::operator delete(header);
        return;
    }
    Keep().Give(header);
}

} // namespace Kestor::Codec
