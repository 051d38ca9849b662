/*
 * Shares the cache handling of the render stages: a request is checked against the cache, planned,
 * and only then handed to the stage's own Compute. Fill serves the primary cache alone, while
 * Reserve, Truncate and Reset act on both.
 */
#include "audio/vector_base.h"

#include <climits>
#include <cmath>

namespace VAudio {

int ClampToInt(double value)
{
    // NaN, the one value unequal to itself, becomes 0. The range tests come before the cast
    // because casting an out-of-range double is undefined: 3e9 gives INT_MAX, -2.9 gives -2.
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return INT_MAX;
    if (value <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(value);
}

CVectorBase::CVectorBase(int kind, const char* owner) : m_kind(kind) {}

bool CVectorBase::Reserve(const int range[2])
{
    const int64_t length = static_cast<int64_t>(range[1]) - range[0];
    if (length <= 0 || length > kMaxContinuedFrames)
        return false;
    // Two statements, so that the || below cannot skip growing the second cache.
    const bool a = m_primary.Reserve(static_cast<int>(length));
    const bool b = m_secondary.Reserve(static_cast<int>(length));
    return a || b;
}

void CVectorBase::Fill(const int range[2])
{
    FillCache(m_primary, range);
}

void CVectorBase::Truncate(const int range[2])
{
    m_primary.Truncate(range[0], range[1]);
    m_secondary.Truncate(range[0], range[1]);
}

void CVectorBase::Reset()
{
    m_primary.Reset();
    m_secondary.Reset();
}

void CVectorBase::FillCache(CFrameCache& cache, const int range[2])
{
    if (range[1] <= range[0] || cache.Holds(range[0], range[1]))
        return;
    int c = 0;
    int d = 0;
    cache.Plan(m_kind, range[0], range[1], c, d);
    if (d > c) {
        Compute(cache, c, d);
        m_computed += d - c;
    }
}

} // namespace VAudio
