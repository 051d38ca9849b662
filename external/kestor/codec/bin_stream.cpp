/*
 * Reads and writes big-endian numbers and byte runs through one window of WINDOW_SIZE bytes, while
 * derived streams supply StoreBlock and LoadBlock for the store behind it. m_base is the window's
 * place in the store, m_cursor the offset within the window and m_fill the number of loaded bytes.
 * Small writes gather in the window until it fills or Flush runs, as on a distant seek or a
 * reload. CBinStreamMemory keeps its store in a growing block; Util::CBinStreamRef reads bytes
 * held elsewhere.
 */
#include "kestor/codec/bin_stream.h"

#include "kestor/codec/byte_order.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Kestor::Codec {

CBinStream::CBinStream() : m_window(new std::uint8_t[WINDOW_SIZE]()) {}

// Pending bytes are not stored here, since the derived StoreBlock is already gone; a derived class
// that writes must flush in its own destructor, as CBinStreamMemory does.
CBinStream::~CBinStream()
{
    delete[] m_window;
}

void CBinStream::Flush()
{
    if (m_dirty) {
        // After writing up to offset 110 and seeking back to 50, all 110 bytes are stored, though
        // m_base advances by only 50, which keeps the stream's position.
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
    // The first test keeps the unsigned subtraction from wrapping. A target at or beyond m_fill
    // moves the window, even if bytes were just written there.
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
        // Stores pending writes before the load overwrites the window, and brings m_base to the
        // current position.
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
    if (m_cursor + 2 <= m_fill) {
        const std::uint8_t* p = m_window + m_cursor;
        m_cursor += 2;
        return static_cast<std::uint16_t>(LoadBE16(p));
    }
    // Byte by byte across a window's edge or the end of the data: if only 0x12 is left, the result
    // is 0x1200 and the position still advances by two.
    std::uint32_t v = ReadU8();
    v = (v << 8) | ReadU8();
    return static_cast<std::uint16_t>(v);
}

std::uint32_t CBinStream::ReadU24()
{
    if (m_cursor + 3 <= m_fill) {
        const std::uint8_t* p = m_window + m_cursor;
        m_cursor += 3;
        return LoadBE24(p);
    }
    std::uint32_t v = ReadU8();
    v = (v << 8) | ReadU8();
    v = (v << 8) | ReadU8();
    return v;
}

std::int32_t CBinStream::ReadS24()
{
    const std::uint32_t v = ReadU24();
    // Moves bit 23 into the sign bit, then shifts back with sign: 0xFFFFFE becomes 0xFFFFFE00 and
    // then -2.
    return static_cast<std::int32_t>(v << 8) >> 8;
}

std::uint32_t CBinStream::ReadU32()
{
    if (m_cursor + 4 <= m_fill) {
        const std::uint8_t* p = m_window + m_cursor;
        m_cursor += 4;
        return LoadBE32(p);
    }
    std::uint32_t v = ReadU8();
    v = (v << 8) | ReadU8();
    v = (v << 8) | ReadU8();
    v = (v << 8) | ReadU8();
    return v;
}

void CBinStream::ReadBytes(std::uint8_t* destination, std::uint32_t count)
{
    while (count > 0) {
        if (m_cursor >= m_fill) {
            Flush();
            m_fill = LoadBlock(m_base, WINDOW_SIZE, m_window);
            if (m_fill == 0) {
                m_base += count; // past the end of the data
                std::memset(destination, 0, count);
                return;
            }
        }
        const std::uint32_t n = std::min(count, m_fill - m_cursor);
        std::memcpy(destination, m_window + m_cursor, n);
        m_cursor += n;
        destination += n;
        count -= n;
    }
}

const std::uint8_t* CBinStream::ViewBytes(std::uint32_t count, std::uint32_t slack)
{
    if (m_dirty)
        return nullptr; // the store lags behind the window
    const std::uint32_t position = GetPosition();
    // The slack bytes must exist behind the view but are not consumed. On null the position has
    // not moved, so the caller can fall back to ReadBytes.
    const std::uint8_t* bytes = DirectData(position, count + slack);
    if (bytes)
        Seek(position + count);
    return bytes;
}

float CBinStream::ReadF32()
{
    return std::bit_cast<float>(ReadU32());
}

void CBinStream::WriteU8(std::uint32_t value)
{
    m_window[m_cursor++] = static_cast<std::uint8_t>(value);
    m_dirty = true;
    if (m_cursor == WINDOW_SIZE)
        StoreFullWindow();
}

void CBinStream::StoreFullWindow()
{
    StoreBlock(m_window, WINDOW_SIZE, m_base);
    m_base += WINDOW_SIZE;
    m_cursor = 0;
    m_fill = 0;
    m_dirty = false;
    m_dirtyEnd = 0;
}

void CBinStream::WriteU16(std::uint32_t value)
{
    // Strictly less, so this path never fills the window; the write that does goes through
    // WriteU8, which stores it.
    if (m_cursor + 2 < WINDOW_SIZE) {
        StoreBE16(m_window + m_cursor, value);
        m_cursor += 2;
        m_dirty = true;
        return;
    }
    // WriteU8 keeps the low eight bits, so no mask is needed: 0x1234 goes out as 0x12, then 0x34.
    WriteU8(value >> 8);
    WriteU8(value);
}

void CBinStream::WriteU24(std::uint32_t value)
{
    if (m_cursor + 3 < WINDOW_SIZE) {
        StoreBE24(m_window + m_cursor, value);
        m_cursor += 3;
        m_dirty = true;
        return;
    }
    WriteU8(value >> 16);
    WriteU8(value >> 8);
    WriteU8(value);
}

void CBinStream::WriteU32(std::uint32_t value)
{
    if (m_cursor + 4 < WINDOW_SIZE) {
        StoreBE32(m_window + m_cursor, value);
        m_cursor += 4;
        m_dirty = true;
        return;
    }
    WriteU8(value >> 24);
    WriteU8(value >> 16);
    WriteU8(value >> 8);
    WriteU8(value);
}

void CBinStream::WriteBytes(const std::uint8_t* source, std::uint32_t count)
{
    while (count > 0) {
        // Two and a half windows of data send two straight to the store and leave half a window to
        // be copied below. Only an empty window allows this, or earlier bytes would be overtaken.
        if (m_cursor == 0 && !m_dirty && count >= WINDOW_SIZE) {
            // Whole windows go to the store as they are, without passing the window.
            const std::uint32_t n = count - count % WINDOW_SIZE;
            StoreBlock(source, n, m_base);
            m_base += n;
            m_fill = 0;
            source += n;
            count -= n;
            continue;
        }
        const std::uint32_t n = std::min(count, WINDOW_SIZE - m_cursor);
        std::memcpy(m_window + m_cursor, source, n);
        m_cursor += n;
        m_dirty = true;
        source += n;
        count -= n;
        if (m_cursor == WINDOW_SIZE)
            StoreFullWindow();
    }
}

void CBinStream::WriteBytes(const std::uint8_t* source, std::uint32_t count, std::uint32_t crc32)
{
    // A short block goes through the window and its crc32 is not passed on.
    if (count < WINDOW_SIZE) {
        WriteBytes(source, count);
        return;
    }
    // The block goes to the store in one piece, after whatever the window holds.
    Flush();
    StoreBlock(source, count, m_base, crc32);
    m_base += count;
}

void CBinStream::WriteF32(float value)
{
    WriteU32(std::bit_cast<std::uint32_t>(value));
}

// Inserts at this stream's current position, overwriting what is there, not necessarily at its
// end. The source is taken whole, and its own position is the same afterwards.
void CBinStream::AppendStream(CBinStream& source)
{
    if (auto* memory = dynamic_cast<CBinStreamMemory*>(&source)) {
        // Memory holds the bytes in one block already.
        const std::uint32_t n = memory->GetSize();
        WriteBytes(memory->GetData(), n);
        return;
    }
    const std::uint32_t n = source.GetSize();
    const std::uint32_t remembered = source.GetPosition();
    source.Seek(0);
    std::uint8_t chunk[WINDOW_SIZE];
    for (std::uint32_t done = 0; done < n;) {
        const std::uint32_t k = std::min(n - done, WINDOW_SIZE);
        source.ReadBytes(chunk, k);
        WriteBytes(chunk, k);
        done += k;
    }
    source.Seek(remembered);
}

// ---------------------------------------------------------------------------

CBinStreamMemory::CBinStreamMemory() = default;

CBinStreamMemory::~CBinStreamMemory()
{
    Flush();
}

std::uint32_t CBinStreamMemory::GetSize()
{
    // m_size counts stored bytes only, so pending ones must go out first.
    Flush();
    return m_size;
}

void CBinStreamMemory::Reserve(std::uint32_t bytes)
{
    if (bytes <= m_capacity)
        return;
    // Only the m_size bytes in use are copied; the rest of the new block is not cleared here,
    // which is why StoreBlock zeroes gaps itself.
    TBlock<std::uint8_t> bigger = TakeBlock<std::uint8_t>(bytes);
    if (m_size)
        std::memcpy(bigger.get(), m_data.get(), m_size);
    m_data = std::move(bigger);
    m_capacity = bytes;
}

void CBinStreamMemory::StoreBlock(const std::uint8_t* bytes, std::uint32_t count, std::uint32_t position)
{
    // Summed in 64 bits, because a 32-bit sum could wrap and pass the limit test.
    const std::uint64_t end = std::uint64_t(position) + count;
    if (end > 0xFFFFFFFFull)
        return; // a stream holds at most 4 GiB less one byte
    if (end > m_capacity) {
        // Doubling keeps repeated appends from copying the block each time: from empty, an end of
        // 200000 gives 65536, 131072, then 262144. The last doubling is cut to what 32 bits hold.
        std::uint64_t capacity = std::max<std::uint64_t>(m_capacity, 65536);
        while (capacity < end)
            capacity *= 2;
        Reserve(static_cast<std::uint32_t>(std::min<std::uint64_t>(capacity, 0xFFFFFFFFull)));
    }
    // Bytes skipped over by a seek past the end read as zeros.
    if (position > m_size)
        std::memset(m_data.get() + m_size, 0, position - m_size);
    std::memcpy(m_data.get() + position, bytes, count);
    // Overwriting bytes in the middle must not shrink the stream.
    m_size = std::max<std::uint32_t>(m_size, static_cast<std::uint32_t>(end));
}

std::uint32_t CBinStreamMemory::LoadBlock(std::uint32_t position, std::uint32_t count,
                                          std::uint8_t* destination)
{
    // Zero tells the readers that the data has ended; a shorter count near the end is normal.
    if (position >= m_size)
        return 0;
    const std::uint32_t n = std::min(m_size - position, count);
    std::memcpy(destination, m_data.get() + position, n);
    return n;
}

void CBinStreamMemory::Adopt(TBlock<std::uint8_t> data, std::uint32_t size)
{
    // Nothing of the old content may stay in the window.
    Flush();
    // Done before the block is replaced, so pending old bytes go to the old block and not into the
    // new data.
    Seek(0);
    m_data = std::move(data);
    m_capacity = size;
    m_size = size;
}

const std::uint8_t* CBinStreamMemory::DirectData(std::uint32_t position, std::uint32_t count)
{
    return std::uint64_t(position) + count <= m_size ? m_data.get() + position : nullptr;
}

// The pointer holds only until Reserve or Adopt replaces the block, and later writes may sit in
// the window until the next flush.
const std::uint8_t* CBinStreamMemory::GetData()
{
    Flush();
    return m_data.get();
}

// ---------------------------------------------------------------------------

namespace Util {

// Borrows the source's block, so the source must outlive this object and keep that block. GetData
// flushes first, so pending bytes are included; m_size does not follow later growth.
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
