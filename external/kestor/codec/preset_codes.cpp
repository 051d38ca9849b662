/*
 * Translates a preset between coarse codes and finer values, derives the extended form from the
 * values, and orders packed category keys. Going from codes to values picks one representative per
 * code, chosen so that ToCodes maps it back: codes that came from ToCodes survive the round trip.
 * ToExtended starts from a full copy of the values, and CopyBlocks carries that copy back over
 * them. The conversions keep no state of their own.
 */
#include "kestor/codec/preset_codes.h"

#include "kestor/codec/instrument.h"
#include "kestor/product/categories.h"

#include <algorithm>
#include <cstring>

namespace Kestor::Codec {

void ToCodes(const SPresetValues& values, SPresetCodes& codes)
{
    const auto& v = values.m_values;
    auto& c = codes.m_codes;
    c.fill(0);
    // v[2] == 127 wins over v[1]: with v[1] = 60 the code is 0 when v[2] is 127 and 2 otherwise.
    c[0] = v[2] == 127 ? 0 : (v[1] < 76 ? 2 : 1);
    c[1] = v[3] <= 22 ? 0 : v[3] <= 38 ? 1 : v[3] <= 49 ? 2 : 3;
    // CodesToValues looks at c[4] and c[5] only when this is 1.
    c[3] = 1;
    c[4] = v[4] <= 31 ? 0 : v[4] <= 126 ? 1 : 2;
    c[5] = v[12] >= 101 ? 0 : v[12] >= 51 ? 1 : 2;
}

namespace {
void CodesToValues(const SPresetCodes& codes, std::array<std::uint32_t, 24>& v)
{
    // Defaults go in first, so a code beyond its table leaves the default standing instead of
    // indexing past the array.
    v = SPresetValues().m_values;
    const auto& c = codes.m_codes;
    if (c[3] == 1) {
        // Codes 2 and 3 share 127, which ToCodes turns back into 2.
        const std::uint32_t amplitude[4] = {0, 32, 127, 127};
        if (c[4] < 4)
            v[4] = amplitude[c[4]];
        v[10] = 0;
        v[14] = 3;
        const std::uint32_t timbre[3][2] = {{127, 0}, {65, 63}, {41, 87}};
        if (c[5] < 3) {
            v[12] = timbre[c[5]][0];
            v[16] = timbre[c[5]][1];
        }
    }
    // The second and third rows straddle the limit of 76 in ToCodes: 102 gives code 1 again, 75
    // gives code 2.
    const std::uint32_t decay[3][2] = {{127, 127}, {102, 0}, {75, 0}};
    if (c[0] < 3) {
        v[1] = decay[c[0]][0];
        v[2] = decay[c[0]][1];
    }
    const std::uint32_t release[4] = {11, 32, 43, 62};
    if (c[1] < 4)
        v[3] = release[c[1]];
}
} // namespace

void ToPresetValues(const SPresetCodes& codes, SPresetValues& values)
{
    CodesToValues(codes, values.m_values);
}

void ToPresetValuesB(const SPresetCodes& codes, SPresetExtended& extended)
{
    CodesToValues(codes, extended.m_x);
}

void ToExtended(const SPresetValues& values, SPresetExtended& e)
{
    const auto& v = values.m_values;
    e.m_x = v;
    // Decided before v[10] and v[11] are looked at, so they have no effect on the mode here.
    if (v[12] == 127) {
        e.m_mode = 6;
    } else {
        const std::uint32_t c = v[10], b = v[11];
        if (c == 0)
            e.m_mode = b == 0 ? 2 : b == 1 ? 1 : 0;
        else if (c == 6)
            e.m_mode = 3;
        else if (c == 7)
            e.m_mode = b == 0 ? 5 : 4;
        else
            e.m_mode = 1;
    }
    // Scales 0..127 to 0..3: 32 gives 128 >> 7 = 1, and 127 gives 508 >> 7 = 3.
    e.m_e2 = (v[4] * 4) >> 7;
    e.m_e1 = v[2] == 0 ? 1 : 0;
    e.m_f2 = false;
    e.m_u1 = {v[3], v[3], v[3]};
    e.m_u2 = {0, 0, 0};
    // Step for three rising levels capped at 127: v[12] = 65 with v[14] = 3 gives 65, 89, 113,
    // while 110 gives 110, 127, 127.
    const std::uint32_t s = v[14] == 1 ? 4 : v[14] == 2 ? 8 : v[14] == 3 ? 12 : 0;
    e.m_u3 = {v[12], std::min<std::uint32_t>(v[12] + 2 * s, 127),
              std::min<std::uint32_t>(v[12] + 4 * s, 127)};
    e.m_f1 = false;
    e.m_e5 = 0;
}

void CopyBlocks(SPresetBlock& block)
{
    block.m_values.m_values = block.m_extended.m_x;
}

namespace {
// Linear search; bits 8 to 15 of the key take no part in the match, and -1 means the key is not
// listed.
int ListPosition(std::int32_t key)
{
    using namespace Kestor::Product;
    for (SCategoryIndex i = SCategoryIndex::Begin(); i != SCategoryIndex::End(); ++i) {
        const SCategoryPair pair = i.GetEntry();
        if (static_cast<std::int64_t>(pair.category) == (key >> 16) && pair.subcategory == (key & 0xFF))
            return i.position;
    }
    return -1;
}
} // namespace

bool CompareByListPosition(std::int32_t a, std::int32_t b)
{
    int pa = ListPosition(a);
    if (pa < 0)
        pa = 25;
    const int pb = ListPosition(b);
    // Two unlisted keys both count as 25 and so compare as equal.
    if (pb < 0)
        return pa < 25;
    return pa < pb;
}

bool CompareByName(std::int32_t a, std::int32_t b)
{
    // Testing a first makes -1 sort last and keeps two -1 keys equal.
    if (a == -1)
        return false;
    if (b == -1)
        return true;
    if (a == b)
        return false;
    using Kestor::Product::CategorySubcategoryText;
    // The buffers are named locals because sa and sb point into them until the loop ends.
    const wxScopedCharBuffer ta = CategorySubcategoryText(static_cast<std::uint32_t>(a) >> 16,
                                                          static_cast<std::uint32_t>(a) & 0xFF, true)
                                      .To8BitData();
    const wxScopedCharBuffer tb = CategorySubcategoryText(static_cast<std::uint32_t>(b) >> 16,
                                                          static_cast<std::uint32_t>(b) & 0xFF, true)
                                      .To8BitData();
    const char* sa = ta.data() ? ta.data() : "";
    const char* sb = tb.data() ? tb.data() : "";
    // Unsigned bytes put codes above 127 after ASCII; texts that agree in their first 24 bytes
    // count as equal.
    for (int i = 0; i < 24; ++i) {
        const auto ca = static_cast<unsigned char>(sa[i]);
        const auto cb = static_cast<unsigned char>(sb[i]);
        if (ca != cb)
            return ca < cb;
        if (ca == 0)
            return false;
    }
    return false;
}

} // namespace Kestor::Codec
