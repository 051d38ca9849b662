// Four floats side by side in one register (the vector extensions of GCC and
// clang; SSE registers, which every x86-64 processor has). Arithmetic on
// them is lane by lane, each lane rounded exactly as the same scalar float
// operation, so a loop that keeps one independent sum per lane gives the
// sums a scalar loop gives, to the bit.
#pragma once

#include <cstring>

namespace VAudio {

typedef float Float4 __attribute__((vector_size(16)));

inline Float4 LoadFloat4(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void StoreFloat4(float* p, Float4 v)
{
    std::memcpy(p, &v, sizeof v);
}

inline Float4 SplatFloat4(float s)
{
    return Float4{s, s, s, s};
}

} // namespace VAudio
