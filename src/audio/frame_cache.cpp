#include "audio/frame_cache.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace VAudio {

// Frames are read only inside the held range, which a stage fills before it
// is read: a new array needs no zeroing (zeroing large arrays cost more than
// half of a stroke's first rendering).
CFrameCache::SArray::SArray(int n) : capacity(n), frames(new float[2 * static_cast<size_t>(n)]) {}

// The empty array holds one share of its own: it is never freed.
CFrameCache::SArray::SArray() : capacity(0) {}

CFrameCache::SArray* CFrameCache::Empty()
{
    static SArray* empty = new SArray();
    empty->shares.fetch_add(1, std::memory_order_acq_rel);
    return empty;
}

CFrameCache::CFrameCache() : m_array(Empty()) {}

CFrameCache::CFrameCache(bool keepFrames) : m_array(Empty()), m_keepFrames(keepFrames) {}

CFrameCache::CFrameCache(const CFrameCache& other)
    : m_array(other.m_array), m_keepFrames(other.m_keepFrames), m_first(other.m_first), m_end(other.m_end),
      m_home(other.m_home)
{
    m_array->shares.fetch_add(1, std::memory_order_acq_rel);
}

CFrameCache& CFrameCache::operator=(const CFrameCache& other)
{
    if (this != &other) {
        other.m_array->shares.fetch_add(1, std::memory_order_acq_rel);
        Drop(m_array);
        m_array = other.m_array;
        m_keepFrames = other.m_keepFrames;
        m_first = other.m_first;
        m_end = other.m_end;
        m_home = other.m_home;
    }
    return *this;
}

CFrameCache::~CFrameCache()
{
    Drop(m_array);
}

void CFrameCache::Drop(SArray* array)
{
    if (array->shares.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete array;
}

void CFrameCache::Replace(int capacity, int keepEnd)
{
    auto* fresh = new SArray(capacity);
    const int64_t keep = std::min<int64_t>(static_cast<int64_t>(keepEnd) - m_first, capacity);
    if (keep > 0)
        std::memcpy(fresh->frames.get(), m_array->frames.get(),
                    sizeof(float) * 2 * static_cast<size_t>(std::min<int64_t>(keep, m_array->capacity)));
    // The copy is complete before the old array's count drops: the other side
    // may write into it as soon as it sees itself alone.
    Drop(m_array);
    m_array = fresh;
}

void CFrameCache::Plan(int kind, int s, int e, int& c, int& d)
{
    int newFirst = s;
    c = s;
    d = e;
    if (kind != 0 && m_end > m_first && s >= m_first && e > m_end &&
        static_cast<int64_t>(e) - m_first <= kMaxContinuedFrames) {
        newFirst = m_first;
        c = m_end;
    }
    const int64_t length = static_cast<int64_t>(e) - newFirst;
    const bool keepsFirst = newFirst == m_first;
    const int keepEnd = keepsFirst ? m_end : m_first;
    // A range no cache can hold (or no memory for it) leaves the cache empty
    // and computes nothing; readers find the range not held and read silence.
    auto refuse = [&]() {
        Reset();
        c = d = 0;
    };
    if (length <= 0 || length > kMaxCacheFrames) {
        refuse();
        return;
    }
    if (!m_keepFrames) {
        m_first = newFirst;
        m_end = e;
        return;
    }
    try {
        if (length > m_array->capacity) {
            // A quarter more than asked: a range that grows slice by slice
            // is copied a few times, and never holds much room it does not use.
            const int64_t grown =
                std::max<int64_t>(length, static_cast<int64_t>(m_array->capacity) + m_array->capacity / 4);
            Replace(static_cast<int>(std::min<int64_t>(grown, kMaxCacheFrames)), keepEnd);
        } else if (GetShareCount() > 1) {
            const int capacity = length >= 8192 ? static_cast<int>(length) + 128 : kInitialCapacity;
            Replace(capacity, keepEnd);
        }
    } catch (const std::bad_alloc&) {
        refuse();
        return;
    }
    m_first = newFirst;
    m_end = e;
}

bool CFrameCache::Reserve(int length)
{
    if (!m_keepFrames || length <= m_array->capacity)
        return false;
    if (length > kMaxCacheFrames)
        return false;
    const int64_t grown = length;
    try {
        Replace(static_cast<int>(std::min<int64_t>(grown, kMaxCacheFrames)), m_end);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void CFrameCache::Truncate(int s, int e)
{
    if (s == m_first && e <= m_end)
        m_end = std::max(e, m_first);
    else
        Reset();
}

void CFrameCache::Reset()
{
    m_first = m_home;
    m_end = m_home;
}

void CFrameCache::Free()
{
    Reset();
    if (m_array->capacity > 0) {
        Drop(m_array);
        m_array = Empty();
    }
}

} // namespace VAudio
