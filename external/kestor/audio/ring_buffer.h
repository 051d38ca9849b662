// A ring of fixed-size elements with one read and one write position. It
// always keeps 4 elements free, so it is never full. One thread may write
// while another reads (the positions are published with release/acquire).
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

namespace Kestor::Audio {

class alignas(64) CRingBuffer {
public:
    static constexpr size_t kMinCapacity = 64;
    static constexpr size_t kReserve = 4;

    // capacity elements (at least 64) of elementSize bytes, zeroed.
    CRingBuffer(size_t capacity, size_t elementSize);
    virtual ~CRingBuffer();
    CRingBuffer(const CRingBuffer&) = delete;
    CRingBuffer& operator=(const CRingBuffer&) = delete;

    size_t GetCapacity() const { return m_capacity; }
    size_t GetElementSize() const { return m_elementSize; }
    size_t GetUsed() const
    {
        return (m_capacity + m_write.load(std::memory_order_acquire) - m_read.load(std::memory_order_acquire)) %
               m_capacity;
    }
    size_t GetWritable() const
    {
        const size_t free = m_capacity - GetUsed();
        return free > kReserve ? free - kReserve : 0;
    }

    // Copies min(n, writable) elements in; returns the count written.
    size_t Write(const void* source, size_t n);
    // Copies min(n, used) elements out (source null: discards them); returns
    // the count read.
    size_t Read(void* destination, size_t n);
    // Discards min(n, used) elements.
    size_t Skip(size_t n) { return Read(nullptr, n); }
    // Writes min(n, writable) zeroed elements.
    size_t WriteSilence(size_t n);

private:
    size_t Put(const unsigned char* source, size_t n);

    alignas(64) std::atomic<size_t> m_read{0};
    alignas(64) std::atomic<size_t> m_write{0};
    alignas(64) size_t m_capacity;
    size_t m_elementSize;
    std::unique_ptr<unsigned char[]> m_data;
};

} // namespace Kestor::Audio
