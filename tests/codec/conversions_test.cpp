/*
 * Checks the small conversions around the codec against worked values: levels, pitches, decay
 * times and mantissas in integer form, sample file names split into parts and versions, and preset
 * codes turned into value sets and back. The tests share no state and call the functions directly.
 * Most results return through reference parameters, some of which get a recognisable start value
 * first, so an output the function leaves alone can be told from one it writes.
 */
#include "kestor/codec/instrument.h"
#include "kestor/codec/preset_codes.h"
#include "kestor/codec/sample_file_name.h"
#include "kestor/codec/value_conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using namespace Kestor::Codec;

TEST(ValueConversions, FixedPointVectors)
{
    // A level is stored as its factor times 2^20: 0 dB is factor 1, hence 1048576, and -6.0206 dB
    // is one half, hence 524288. Factor 0 comes back as an infinite level.
    EXPECT_EQ(1048576, DbToQ20(0));
    EXPECT_EQ(524288, DbToQ20(-6.0206));
    EXPECT_NEAR(-6.0206, Q20ToDb(524288), 5e-5);
    EXPECT_TRUE(std::isinf(Q20ToDb(0)));
    EXPECT_EQ(-128, CentsToQ8(-50));
    EXPECT_EQ(-50, Q8ToCents(-128));
    // One cent is 2.56 steps and is cut to 2, while the way back rounds to nearest: 2 * 100 / 256
    // = 0.78 gives 1, so the cent survives the round trip.
    EXPECT_EQ(2, CentsToQ8(1));
    EXPECT_EQ(1, Q8ToCents(2));
    EXPECT_EQ(0, Q8ToCents(-1));
    EXPECT_EQ(-8388608, DecayToQ23(0, 21700));
    EXPECT_EQ(0.0, DecayFromQ23(DecayToQ23(0, 21700), 21700));
    EXPECT_NEAR(0.9995, DecayFromQ23(DecayToQ23(1, 21700), 21700), 5e-5);
    EXPECT_EQ(0.0, DecayFromQ23(0, 21700)); // a factor of 0 has no decay time

    struct {
        double x;
        std::int32_t m, e;
    } const splits[] = {
        {1, 4194304, 1}, {0.75, 6291456, 0}, {8192, 4194304, 14}, {0, 0, 0}, {-3, -6291456, 2}};
    for (const auto& c : splits) {
        // The value is m / 2^23 * 2^e, so -3 is -0.75 * 2^2. Starting both outputs at 1 proves
        // that the zero row really writes 0 into them.
        std::int32_t m = 1, e = 1;
        SplitMantissaExponent(c.x, m, e);
        EXPECT_EQ(c.m, m) << c.x;
        EXPECT_EQ(c.e, e) << c.x;
        EXPECT_DOUBLE_EQ(c.x, JoinMantissaExponent(m, e));
    }
    // The exponent counts one higher than usual: 4 gives 2^3, and 0 gives 0.5.
    EXPECT_EQ(8.0, PowerOfTwo(4));
}

TEST(ValueConversions, ExtremeInputsKeepTheirMagnitude)
{
    // Cents in 1/256 semitone outgrow 32 bits; the value must not wrap into the field's range.
    EXPECT_EQ(4294967296ll, CentsToQ8(1677721600));
    EXPECT_EQ(-5497558138ll, CentsToQ8(INT32_MIN));
    EXPECT_EQ(5497558136ll, CentsToQ8(INT32_MAX));
    // Levels beyond the field stop at INT32_MAX instead of wrapping.
    EXPECT_EQ(INT32_MAX, DbToQ20(1e9));
    EXPECT_EQ(0, DbToQ20(-1e9));
    EXPECT_EQ(-838860800, Q8ToCents(INT32_MIN));
    EXPECT_EQ(0.0, PowerOfTwo(INT32_MIN));
    EXPECT_TRUE(std::isinf(PowerOfTwo(INT32_MAX)));
    EXPECT_EQ(0.5, PowerOfTwo(0));
}

TEST(SampleFileName, SplitsNamePartsAndVersions)
{
    struct SCase {
        const char* text;
        const char* main;
        const char* sub;
        const char* aux;
        int major;
        int minor;
    };
    // A lone minor digit counts as tenths, so "1.2" gives 20 while "3.05" gives 5. A bare "v2"
    // becomes 1.20: its digit goes to the minor number.
    const SCase cases[] = {
        {"Choir_v2", "Choir", " ", "", 1, 20},
        {"Choir_v", "Choir", "S", "v", 9, 9},
        {"Choir_Soft_Warm 1.25", "Choir", "Soft", "Warm", 1, 25},
        {"Choir_Soft_Warm 1.2", "Choir", "Soft", "Warm", 1, 20},
        {"Choir_Soft_Warm x.y5", "Choir", "Soft", "Warm", 9, 9},
        {"Choir.vsmp3", "Choir.vsmp3", "S", "A", 9, 9},
        {"/lib/Grand_Bright_Close.vsmp4", "Grand", "Bright", "Close", 9, 9},
        {"Grand_Bright.VSMP", "Grand", "S", "Bright", 9, 9},
        {"Grand_Bright 2.5", "Grand", "S", "Bright", 2, 50},
        {"a_b_c_d", "a_b_c_d", "S", "A", 9, 9},
        {"Choir_Soft_v3", "Choir", "Soft", "", 1, 30},
        {"Choir_Soft_.5 ", "Choir", "Soft", "", 9, 50},
        {"Choir_Soft_Warm vx", "Choir", "Soft", "Warm vx", 1, 9},
        // Two parts know no "v" suffix and keep trailing blanks unless a suffix is cut.
        {"Grand_Bright v2", "Grand", "S", "Bright v2", 9, 9},
        {"Grand_Bright  ", "Grand", "S", "Bright  ", 9, 9},
        {"Grand_Bright 3.05  ", "Grand", "S", "Bright 3.05  ", 9, 9},
        {"Grand_Bright 3.05", "Grand", "S", "Bright", 3, 5},
        {"Grand_.5", "Grand", "S", ".5", 9, 9},
    };
    for (const SCase& c : cases) {
        // An expected "S", "A" or 9 below is usually this start value, meaning that the name had
        // no such part and the output stayed as it was.
        wxString main = "M", sub = "S", aux = "A";
        int major = 9, minor = 9;
        EXPECT_TRUE(SplitSampleFileName(c.text, main, sub, aux, major, minor));
        EXPECT_EQ(c.main, main) << c.text;
        EXPECT_EQ(c.sub, sub) << c.text;
        EXPECT_EQ(c.aux, aux) << c.text;
        EXPECT_EQ(c.major, major) << c.text;
        EXPECT_EQ(c.minor, minor) << c.text;
    }
}

TEST(PresetCodes, ConversionsBetweenTheForms)
{
    SPresetCodes codes;
    codes.m_codes = {1, 2, 0, 1, 1, 2, 0, 0, 0};
    SPresetValues values;
    ToPresetValues(codes, values);
    const auto& v = values.m_values;
    EXPECT_EQ(102u, v[1]);
    EXPECT_EQ(0u, v[2]);
    EXPECT_EQ(43u, v[3]);
    EXPECT_EQ(32u, v[4]);
    EXPECT_EQ(0u, v[10]);
    EXPECT_EQ(41u, v[12]);
    EXPECT_EQ(3u, v[14]);
    EXPECT_EQ(87u, v[16]);
    SPresetExtended extended;
    ToPresetValuesB(codes, extended);
    EXPECT_EQ(v, extended.m_x);

    SPresetValues in;
    in.m_values[1] = 59;
    in.m_values[2] = 0;
    in.m_values[3] = 22;
    in.m_values[4] = 127;
    in.m_values[12] = 127;
    SPresetCodes out;
    ToCodes(in, out);
    EXPECT_EQ((std::array<std::uint32_t, 9>{2, 0, 0, 1, 2, 0, 0, 0, 0}), out.m_codes);

    SPresetExtended e;
    ToExtended(in, e);
    EXPECT_EQ(6u, e.m_mode);
    EXPECT_EQ(1u, e.m_e1);
    EXPECT_EQ(3u, e.m_e2);
    // Entry 12 drops from 127 to 100 and the mode moves from 6 to 5; e is reused, so the second
    // call must overwrite the first result.
    in.m_values[12] = 100;
    in.m_values[10] = 7;
    in.m_values[11] = 0;
    in.m_values[14] = 3;
    ToExtended(in, e);
    EXPECT_EQ(5u, e.m_mode);
    EXPECT_EQ((std::array<std::uint32_t, 3>{100, 124, 127}), e.m_u3);
    EXPECT_EQ((std::array<std::uint32_t, 3>{22, 22, 22}), e.m_u1);
}

TEST(PresetCodes, CategoryComparisons)
{
    // -1 sorts behind a known key, and equal keys compare false both ways, as a sort predicate
    // must.
    EXPECT_FALSE(CompareByName(-1, 5 << 16));
    EXPECT_TRUE(CompareByName(5 << 16, -1));
    EXPECT_FALSE(CompareByName(5 << 16, 5 << 16));
    // Unknown keys stand at the end of the list.
    EXPECT_FALSE(CompareByListPosition(999 << 16, 998 << 16));
}
