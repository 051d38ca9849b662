/*
 * Copies elements in and out of a circular block, in up to two pieces when a run crosses its end.
 * The writing side moves only m_write and the reading side only m_read, which is what lets two
 * threads share the ring without a lock.
 */
#include "kestor/audio/ring_buffer.h"

#include <algorithm>
#include <cstring>

namespace Kestor::Audio {

// m_data is sized from the two members declared before it, so their order in the class matters.
CRingBuffer::CRingBuffer(size_t capacity, size_t elementSize)
    : m_capacity(std::max(capacity, kMinCapacity)), m_elementSize(std::max<size_t>(elementSize, 1)),
      m_data(new unsigned char[m_capacity * m_elementSize]())
{
}

CRingBuffer::~CRingBuffer() = default;

size_t CRingBuffer::Put(const unsigned char* source, size_t n)
{
    n = std::min(n, GetWritable());
    const size_t write = m_write.load(std::memory_order_relaxed);
    // With capacity 64, position 60 and 10 elements, 4 go to the end, 6 to the start, and the
    // position becomes 6.
    const size_t first = std::min(n, m_capacity - write);
    if (source) {
        std::memcpy(m_data.get() + write * m_elementSize, source, first * m_elementSize);
        std::memcpy(m_data.get(), source + first * m_elementSize, (n - first) * m_elementSize);
    } else {
        std::memset(m_data.get() + write * m_elementSize, 0, first * m_elementSize);
        std::memset(m_data.get(), 0, (n - first) * m_elementSize);
    }
    // Stored last, so a reader that sees the new position also sees the data.
    m_write.store((write + n) % m_capacity, std::memory_order_release);
    return n;
}

size_t CRingBuffer::Write(const void* source, size_t n)
{
    // Null is refused here, since Put would take it as silence.
    return source ? Put(static_cast<const unsigned char*>(source), n) : 0;
}

size_t CRingBuffer::WriteSilence(size_t n)
{
    return Put(nullptr, n);
}

size_t CRingBuffer::Read(void* destination, size_t n)
{
    n = std::min(n, GetUsed());
    const size_t read = m_read.load(std::memory_order_relaxed);
    if (destination) {
        auto* out = static_cast<unsigned char*>(destination);
        const size_t first = std::min(n, m_capacity - read);
        std::memcpy(out, m_data.get() + read * m_elementSize, first * m_elementSize);
        std::memcpy(out + first * m_elementSize, m_data.get(), (n - first) * m_elementSize);
    }
    // Gives the space back only after the copy, or the writer could overwrite it.
    m_read.store((read + n) % m_capacity, std::memory_order_release);
    return n;
}

} // namespace Kestor::Audio
