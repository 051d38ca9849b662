#include "kestor/codec/bin_stream.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Kestor::Codec {

CBinStream::CBinStream() : m_window(new std::uint8_t[WINDOW_SIZE]()) {}

CBinStream::~CBinStream()
{
    delete[] m_window;
}

void CBinStream::Flush()
{
    if (m_dirty) {
        StoreBlock(m_window, std::max(m_cursor, m_dirtyEnd), m_base);
        m_dirty = false;
        m_dirtyEnd = 0;
    }
    // The window no longer matches the store once it moves, so it is loaded again on the next read.
    m_base += m_cursor;
    m_cursor = 0;
    m_fill = 0;
}

void CBinStream::Seek(std::uint32_t position)
{
    if (position >= m_base && position - m_base < m_fill) {
        // Inside the loaded window: only the cursor moves. Written bytes beyond the
        // new cursor stay covered by m_dirtyEnd.
        if (m_dirty)
            m_dirtyEnd = std::max(m_dirtyEnd, m_cursor);
        m_cursor = position - m_base;
        return;
    }
    Flush();
    m_base = position;
}

std::uint8_t CBinStream::ReadU8()
{
    if (m_cursor >= m_fill) {
        Flush();
        m_fill = LoadBlock(m_base, WINDOW_SIZE, m_window);
        if (m_fill == 0) {
            ++m_base; // past the end of the data
            return 0;
        }
    }
    return m_window[m_cursor++];
}

std::uint16_t CBinStream::ReadU16()
{
    std::uint32_t v = ReadU8();
    v = (v << 8) | ReadU8();
    return static_cast<std::uint16_t>(v);
}

std::uint32_t CBinStream::ReadU24()
{
    std::uint32_t v = ReadU8();
    v = (v << 8) | ReadU8();
    v = (v << 8) | ReadU8();
    return v;
}

std::int32_t CBinStream::ReadS24()
{
    const std::uint32_t v = ReadU24();
    return static_cast<std::int32_t>(v << 8) >> 8;
}

std::uint32_t CBinStream::ReadU32()
{
    std::uint32_t v = ReadU8();
    v = (v << 8) | ReadU8();
    v = (v << 8) | ReadU8();
    v = (v << 8) | ReadU8();
    return v;
}

float CBinStream::ReadF32()
{
    return std::bit_cast<float>(ReadU32());
}

void CBinStream::WriteU8(std::uint32_t value)
{
    m_window[m_cursor++] = static_cast<std::uint8_t>(value);
    m_dirty = true;
    if (m_cursor == WINDOW_SIZE) {
        StoreBlock(m_window, WINDOW_SIZE, m_base);
        m_base += WINDOW_SIZE;
        m_cursor = 0;
        m_fill = 0;
        m_dirty = false;
        m_dirtyEnd = 0;
    }
}

void CBinStream::WriteU16(std::uint32_t value)
{
    WriteU8(value >> 8);
    WriteU8(value);
}

void CBinStream::WriteU24(std::uint32_t value)
{
    WriteU8(value >> 16);
    WriteU8(value >> 8);
    WriteU8(value);
}

void CBinStream::WriteU32(std::uint32_t value)
{
    WriteU8(value >> 24);
    WriteU8(value >> 16);
    WriteU8(value >> 8);
    WriteU8(value);
}

void CBinStream::WriteF32(float value)
{
    WriteU32(std::bit_cast<std::uint32_t>(value));
}

void CBinStream::AppendStream(CBinStream& source)
{
    const std::uint32_t n = source.GetSize();
    const std::uint32_t remembered = source.GetPosition();
    source.Seek(0);
    for (std::uint32_t i = 0; i < n; ++i)
        WriteU8(source.ReadU8());
    source.Seek(remembered);
}

// ---------------------------------------------------------------------------

CBinStreamMemory::CBinStreamMemory() : m_data(65536) {}

CBinStreamMemory::~CBinStreamMemory()
{
    Flush();
}

std::uint32_t CBinStreamMemory::GetSize()
{
    Flush();
    return m_size;
}

void CBinStreamMemory::StoreBlock(const std::uint8_t* bytes, std::uint32_t count, std::uint32_t position)
{
    const std::uint64_t end = std::uint64_t(position) + count;
    if (end > 0xFFFFFFFFull)
        return; // a stream holds at most 4 GiB less one byte
    if (end > m_data.size()) {
        std::size_t capacity = m_data.size();
        while (capacity < end)
            capacity *= 2;
        m_data.resize(capacity);
    }
    std::memcpy(m_data.data() + position, bytes, count);
    m_size = std::max<std::uint32_t>(m_size, static_cast<std::uint32_t>(end));
}

std::uint32_t CBinStreamMemory::LoadBlock(std::uint32_t position, std::uint32_t count,
                                          std::uint8_t* destination)
{
    if (position >= m_size)
        return 0;
    const std::uint32_t n = std::min(m_size - position, count);
    std::memcpy(destination, m_data.data() + position, n);
    return n;
}

const std::uint8_t* CBinStreamMemory::GetData()
{
    Flush();
    return m_data.data();
}

// ---------------------------------------------------------------------------

namespace Util {

CBinStreamRef::CBinStreamRef(CBinStreamMemory& source)
{
    m_data = source.GetData();
    m_size = source.GetSize();
}

CBinStreamRef::CBinStreamRef(const std::uint8_t* data, std::uint32_t size) : m_data(data), m_size(size) {}

std::uint32_t CBinStreamRef::LoadBlock(std::uint32_t position, std::uint32_t count, std::uint8_t* destination)
{
    if (position >= m_size)
        return 0;
    const std::uint32_t n = std::min(m_size - position, count);
    std::memcpy(destination, m_data + position, n);
    return n;
}

} // namespace Util
} // namespace Kestor::Codec
