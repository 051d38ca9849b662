// Comparing thumbnail point tables to the bit, for the thumbnail tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "audio/thumbnails.h"

namespace AudioTest {

// Reads thumbnail points out and compares them exactly: PointsOf copies a thumbnail's points into
// a table, and ExpectSamePoints checks such a table against a thumbnail through the bit patterns
// Bits returns.
inline uint32_t Bits(float v)
{
    uint32_t u;
    // Copying the bytes keeps what == would hide: 0.0f and -0.0f compare equal but differ in the
    // top bit.
    std::memcpy(&u, &v, sizeof u);
    return u;
}

inline std::vector<VAudio::CAThumbBase::SPoint> PointsOf(const VAudio::CAThumbBase& thumb)
{
    std::vector<VAudio::CAThumbBase::SPoint> points;
    for (unsigned i = 0; i < thumb.GetPointCount(); ++i)
        points.push_back(thumb.GetPoint(i));
    return points;
}

// The same points to the bit (a zero's sign included).
inline void ExpectSamePoints(const std::vector<VAudio::CAThumbBase::SPoint>& points, float fpp,
                             const VAudio::CAThumbBase& reference)
{
    // The sizes must match before the loop, which indexes both sides by the table's size.
    ASSERT_EQ(points.size(), reference.GetPointCount());
    EXPECT_EQ(Bits(fpp), Bits(reference.GetFramesPerPoint()));
    for (unsigned i = 0; i < points.size(); ++i) {
        const VAudio::CAThumbBase::SPoint& a = points[i];
        const VAudio::CAThumbBase::SPoint& b = reference.GetPoint(i);
        ASSERT_EQ(a.computed, b.computed) << "point " << i;
        for (int c = 0; c < 2; ++c) {
            ASSERT_EQ(Bits(a.mins[c]), Bits(b.mins[c])) << "point " << i << " channel " << c;
            ASSERT_EQ(Bits(a.maxs[c]), Bits(b.maxs[c])) << "point " << i << " channel " << c;
        }
    }
}

} // namespace AudioTest
