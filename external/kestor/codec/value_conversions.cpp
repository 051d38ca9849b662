/*
 * Scales doubles to fixed-point integers and back; conversions whose result could leave the 32-bit
 * range go through one saturating helper.
 */
#include "kestor/codec/value_conversions.h"

#include <cmath>
#include <limits>

namespace Kestor::Codec {

namespace {
std::int32_t Saturate(double v)
{
    // NaN would pass both range tests below and reach an undefined cast, so it becomes 0 first.
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<std::int32_t>(v);
}
} // namespace

std::int32_t DbToQ20(double db)
{
    // Adding 0.5 turns the cast's truncation into rounding: 0 dB gives 1048576.5, hence 1048576.
    return Saturate(std::pow(10.0, db / 20.0) * 1048576.0 + 0.5);
}

double Q20ToDb(std::int32_t value)
{
    if (value == 0)
        return -std::numeric_limits<double>::infinity();
    return 20.0 * std::log10(value / 1048576.0);
}

std::int64_t CentsToQ8(std::int32_t cents)
{
    // Widened first because the product can overflow 32 bits. The division truncates: 1 cent gives
    // 2, which Q8ToCents rounds back to 1.
    return static_cast<std::int64_t>(cents) * 256 / 100;
}

std::int32_t Q8ToCents(std::int32_t value)
{
    const double v = static_cast<double>(static_cast<std::int64_t>(value) * 100) / 256.0;
    return Saturate(v < 0 ? v - 0.5 : v + 0.5);
}

std::int32_t DecayToQ23(double time, double rate)
{
    if (!(time > 0) || !(rate > 0))
        return -8388608;
    // Two steps need a factor of 0.1 each, stored as -838860.
    return Saturate(std::trunc(-std::pow(0.01, 1.0 / (time * rate)) * 8388608.0));
}

double DecayFromQ23(std::int32_t word, double rate)
{
    const std::uint32_t low = static_cast<std::uint32_t>(word) & 0xFFFFFFu;
    if (low == 0x800000u)
        return 0.0;
    // Sign-extends the 24-bit value; a word with bit 23 clear gives m above 1 and is rejected
    // below.
    const auto negative = static_cast<std::int32_t>(low | 0xFF000000u);
    const double m = -static_cast<double>(negative) / 8388608.0;
    if (m <= 0 || m >= 1 || !(rate > 0))
        return 0.0; // a factor of 0 or 1 has no finite decay time
    return 1.0 / ((std::log10(m) / std::log10(0.01)) * rate);
}

void SplitMantissaExponent(double x, std::int32_t& mantissa, std::int32_t& exponent)
{
    exponent = 0;
    // Zero would double forever and infinity would halve forever.
    if (x == 0 || !std::isfinite(x)) {
        mantissa = 0;
        return;
    }
    // 3.0 halves twice to 0.75: exponent 2, mantissa 6291456.
    while (std::fabs(x) >= 1) {
        x /= 2;
        ++exponent;
    }
    while (std::fabs(x) < 0.5) {
        x *= 2;
        --exponent;
    }
    mantissa = static_cast<std::int32_t>(x * 8388608.0);
}

double JoinMantissaExponent(std::int32_t mantissa, std::int32_t exponent)
{
    return std::ldexp(mantissa / 8388608.0, exponent);
}

double PowerOfTwo(int n)
{
    return std::ldexp(0.5, n); // 2^(n-1) without forming n - 1
}

} // namespace Kestor::Codec
