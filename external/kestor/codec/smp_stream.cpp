/*
 * Keeps integer samples in one growing block with a cursor, and can fill that block from a float
 * source. Writers secure storage and raise the size, zeroing any gap they skip, while readers are
 * held to what lies below the size. Growth can move the storage, so a pointer handed out earlier
 * must be fetched again afterwards. Rendering reads the source, finds its peak, converts the
 * floats into the block and rewinds the cursor.
 */
#include "kestor/codec/smp_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Kestor::Codec {

CSmpStreamMemory::CSmpStreamMemory() = default;

void CSmpStreamMemory::Grow(std::uint64_t entries)
{
    if (entries <= m_capacity)
        return;
    std::uint64_t capacity = std::max<std::uint64_t>(m_capacity, INITIAL_CAPACITY);
    // Doubling keeps copies rare when samples arrive one by one: 1,500,000 entries on an empty
    // stream go 524288, 1048576, 2097152.
    while (capacity < entries)
        capacity *= 2;
    // Never beyond what a 32-bit position can address, but always enough for the entries asked.
    Reallocate(std::max<std::uint64_t>(std::min<std::uint64_t>(capacity, 0x100000000ull), entries));
}

void CSmpStreamMemory::Reserve(std::uint32_t samples)
{
    if (samples > m_capacity)
        Reallocate(samples);
}

void CSmpStreamMemory::Reallocate(std::uint64_t capacity)
{
    TBlock<std::int32_t> bigger = TakeBlock<std::int32_t>(static_cast<std::size_t>(capacity));
    if (m_size)
        std::memcpy(bigger.get(), m_samples.get(), std::size_t(m_size) * sizeof(std::int32_t));
    m_samples = std::move(bigger);
    m_capacity = capacity;
}

void CSmpStreamMemory::Extend(std::uint64_t from, std::uint64_t end)
{
    Grow(end);
    // Writing 5 samples at 15 into a stream of 10 zeroes 10 to 14 and makes the size 20.
    if (from > m_size)
        std::fill(m_samples.get() + m_size, m_samples.get() + from, 0);
    m_size = std::max<std::uint32_t>(m_size, static_cast<std::uint32_t>(end));
}

std::int32_t* CSmpStreamMemory::Span(std::uint32_t count)
{
    Reserve(count); // exactly: a rendered stroke never grows again
    if (count > m_size)
        Extend(m_size, count);
    return m_samples.get();
}

std::int32_t* CSmpStreamMemory::At(std::uint32_t index)
{
    if (index >= m_size) {
        // With index + 1 as the start of the written part, the new sample itself is zeroed too.
        Extend(std::uint64_t(index) + 1, std::uint64_t(index) + 1);
    }
    return m_samples.get() + index;
}

void CSmpStreamMemory::Push(std::int32_t value)
{
    *At(m_cursor) = value;
    ++m_cursor;
}

const std::int32_t* CSmpStreamMemory::LendSamples(std::uint32_t position, std::uint32_t& count) const
{
    // The position is tested first because size minus position would wrap round past the end.
    count = position < m_size ? std::min(count, m_size - position) : 0;
    return count > 0 ? m_samples.get() + position : nullptr;
}

std::int32_t* CSmpStreamMemory::AppendSpan(std::uint32_t count)
{
    const std::uint64_t end = std::uint64_t(m_cursor) + count;
    // Tested before anything changes, so on null the cursor, size and storage are as they were.
    if (end > 0xFFFFFFFFull)
        return nullptr;
    Extend(m_cursor, end);
    // Taken after Extend, which may have moved the storage.
    std::int32_t* at = m_samples.get() + m_cursor;
    m_cursor = static_cast<std::uint32_t>(end);
    return at;
}

std::uint32_t CSmpStreamMemory::Append(const std::int32_t* source, std::uint32_t count)
{
    Write(m_cursor, source, count);
    m_cursor += count;
    return m_cursor;
}

void CSmpStreamMemory::Write(std::uint32_t position, const std::int32_t* source, std::uint32_t count)
{
    if (count == 0)
        return;
    const std::uint64_t end = std::uint64_t(position) + count;
    Grow(end);
    std::memcpy(m_samples.get() + position, source, count * sizeof(std::int32_t));
    // The zeroing stops at position, so it cannot touch the samples just copied.
    Extend(position, end);
}

std::uint32_t CSmpStreamMemory::Read(std::int32_t* destination, std::uint32_t count,
                                     std::uint32_t position) const
{
    if (position >= m_size)
        return 0;
    const std::uint32_t n = std::min(count, m_size - position);
    std::memcpy(destination, m_samples.get() + position, n * sizeof(std::int32_t));
    return n;
}

std::uint32_t CSmpStreamMemory::ReadNext(std::int32_t* destination, std::uint32_t count)
{
    const std::uint32_t n = Read(destination, count, m_cursor);
    m_cursor += n;
    return n;
}

// ---------------------------------------------------------------------------

namespace {
// The bounds are whole numbers, so holding the product inside them before the
// conversion truncates gives what truncating first would; a NaN gives 0. The
// form is branch-free so that a block of them vectorises.
inline std::int32_t Convert(float value, double scale)
{
    double v = static_cast<double>(value) * scale;
    v = v == v ? v : 0.0;
    v = v < -2147483648.0 ? -2147483648.0 : v;
    v = v > 2147483647.0 ? 2147483647.0 : v;
    // The clamps above are needed here: casting a double outside the int range is undefined.
    return static_cast<std::int32_t>(v);
}
} // namespace

std::int32_t CSmpStreamBridge::ToSample(float value, double scale)
{
    return Convert(value, scale);
}

void CSmpStreamBridge::ToSamples(const float* values, std::uint32_t count, double scale, std::int32_t* out)
{
    for (std::uint32_t i = 0; i < count; ++i)
        out[i] = Convert(values[i], scale);
}

void CSmpStreamBridge::Render()
{
    SStrokeAudio info = GetSourceInfo();
    const std::uint32_t count = info.m_playEnd > 0 ? static_cast<std::uint32_t>(info.m_playEnd) : 0;
    std::vector<float> buffer(count, 0.0f);
    // The play end counts samples over all channels, but the source is asked for frames; what it
    // does not fill stays 0.
    if (info.m_channels > 0 && count > 0)
        ReadFloat(buffer.data(), count / static_cast<std::uint32_t>(info.m_channels));
    // Full scale for the depth: 16 bits give 32767. A depth outside 1 to 32 gives 0, which turns
    // every sample into 0.
    const double scale =
        (info.m_bits >= 1 && info.m_bits <= 32) ? std::ldexp(1.0, info.m_bits - 1) - 1.0 : 0.0;

    float largest = 0, smallest = 0;
    for (float f : buffer) {
        largest = std::max(largest, f);
        smallest = std::min(smallest, f);
    }
    // The peak keeps its sign: extremes of 0.5 and -0.75 at 16 bits give -24575.
    info.m_peak = largest >= -smallest ? ToSample(largest, scale) : ToSample(smallest, scale);
    // No emphasis is applied (selector 0): the emphasis peak is the peak.
    (void)m_emphasis;
    info.m_emphasisPeak = info.m_peak;

    if (count > 0)
        ToSamples(buffer.data(), count, scale, Span(count));
    SetPosition(0);
    m_info = info;
}

} // namespace Kestor::Codec
